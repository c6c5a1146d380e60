// Keyword scanner throughput over a 64 KiB article-like text with 1, 10 and 100
// case-folded keys, next to `grep -F -i -c` over the same text and keys, measured
// in the same run.
//
// grep runs as its own process (LC_ALL=C, byte semantics like the scanner's) on
// the text repeated to 32 MiB, so that its start-up, measured separately on an
// empty file and subtracted, is a small part of each run. Its output goes to a
// file: with /dev/null as its output grep stops at the first match.

#include "_H/HyperTextSearch01.h"
#include "bench/lib/count_run.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kTextSize = 64 * 1024;
constexpr int kCopies = 512;  // grep's file: 32 MiB

// Common words first: drawn with falling frequency.
const char* const kWords[] = {
    "the",       "of",         "and",       "to",         "a",          "in",         "is",
    "that",      "it",         "for",       "you",        "was",        "on",         "with",
    "as",        "have",       "be",        "at",         "not",        "this",       "but",
    "by",        "from",       "or",        "are",        "they",       "we",         "an",
    "which",     "there",      "if",        "can",        "all",        "would",      "one",
    "will",      "what",       "about",     "so",         "my",         "has",        "do",
    "more",      "been",       "any",       "some",       "when",       "who",        "no",
    "out",       "up",         "just",      "like",       "then",       "than",       "only",
    "other",     "also",       "into",      "could",      "time",       "use",        "how",
    "these",     "people",     "your",      "know",       "see",        "think",      "because",
    "does",      "should",     "get",       "post",       "group",      "article",    "news",
    "server",    "message",    "reply",     "thread",     "question",   "answer",     "problem",
    "program",   "system",     "version",   "windows",    "file",       "files",      "line",
    "mail",      "address",    "software",  "free",       "code",       "source",     "compiler",
    "library",   "network",    "modem",     "disk",       "memory",     "driver",     "board",
    "card",      "price",      "sale",      "offer",      "job",        "jobs",       "contract",
    "position",  "experience", "salary",    "apply",      "resume",     "company",    "engineer",
    "developer", "manager",    "support",   "service",    "provider",   "account",    "access",
    "internet",  "connection", "download",  "upload",     "archive",    "list",       "subject",
    "follow",    "thanks",     "please",    "anyone",     "someone",    "help",       "need",
    "looking",   "find",       "found",     "read",       "write",      "written",    "book",
    "books",     "review",     "paper",     "research",   "university", "student",    "course",
    "project",   "team",       "meeting",   "conference", "schedule",   "month",      "week",
    "year",      "today",      "yesterday", "tomorrow",   "morning",    "evening",    "night",
    "home",      "office",     "city",      "country",    "world",      "government", "policy",
    "law",       "right",      "wrong",     "true",       "false",      "fact",       "opinion",
    "idea",      "reason",     "example",   "result",     "report",     "data",       "number",
    "value",     "table",      "chart",     "graph",      "image",      "picture",    "sound",
    "music",     "movie",      "game",      "games",      "player",     "score",      "season",
    "weather",   "travel",     "car",       "engine",     "repair",     "parts",      "manual",
    "guide",     "tutorial",   "lesson",    "chapter",    "page",       "screen",     "keyboard",
    "mouse",     "printer",    "scanner",   "monitor",    "battery",    "power",      "supply",
    "cable",     "port",       "serial",    "parallel",   "protocol",   "packet",     "router",
    "gateway",   "firewall",   "password",  "security",   "privacy",    "encryption", "license",
    "patent",    "copyright",  "trademark", "vendor",     "customer",   "order",      "shipping",
    "warranty",  "refund",
};
// The count follows the array, so words added to kWords reach both the weights in ArticleText and
// the index range in Keys without other edits; the list now holds 247 words.
constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];

// Builds a fixed header block and then sentences of random words wrapped at 72 columns until the
// text reaches kTextSize, then cuts it to exactly that size.
std::string ArticleText(std::mt19937& rng) {
    std::vector<double> weight;
    for (std::size_t i = 0; i < kWordCount; ++i)
        weight.push_back(1.0 / (static_cast<double>(i) + 3.0));
    std::discrete_distribution<std::size_t> pick(weight.begin(), weight.end());

    std::string text =
        "Path: news.example.net!feed.example.org!not-for-mail\n"
        "From: Some One <someone@example.org>\n"
        "Newsgroups: misc.jobs.offered,comp.software.misc\n"
        "Subject: Re: Looking for a C++ developer (long reply)\n"
        "Message-ID: <bench.0001@example.org>\n"
        "Date: Tue, 15 Dec 1998 10:00:00 GMT\n\n";
    std::string line;
    bool quote = false;
    while (text.size() < kTextSize) {
        // One sentence.
        const int words = 5 + static_cast<int>(rng() % 16);
        for (int w = 0; w < words; ++w) {
            std::string word = kWords[pick(rng)];
            // Capitalised by shifting from lower case, which holds because every word in kWords
            // starts with a lower-case letter.
            if (w == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
            // The last word ends in "." four times in five (any nonzero remainder of 5) and "?"
            // otherwise; a word inside the sentence gets a comma one time in nine.
            if (w == words - 1)
                word += rng() % 5 ? "." : "?";
            else if (rng() % 9 == 0)
                word += ",";
            // When the word and its space would pass 72 columns, the line is flushed and the next
            // one starts with "> " inside a quoted paragraph.
            if (line.size() + word.size() + 1 > 72) {
                text += line + "\n";
                line = quote ? "> " : "";
            }
            // No space after an empty line or a bare quote prefix, so a quoted line reads ">
            // Word".
            if (!line.empty() && line != "> ") line += ' ';
            line += word;
        }
        // One sentence in six ends its paragraph with an empty line.
        if (rng() % 6 == 0) {
            // Paragraph break; some paragraphs quote an earlier article.
            text += line + "\n\n";
            // A quarter of the new paragraphs are quoted.
            quote = rng() % 4 == 0;
            line = quote ? "> " : "";
        }
    }
    // The loop stops once the text passes kTextSize, so resize drops the overflow and the text may
    // end partway through a line, without a newline.
    text.resize(kTextSize);
    return text;
}

// Keys in another case than the text's: words of the text and words it lacks.
std::vector<std::string> Keys(std::size_t n) {
    static const char* const absent[] = {
        "SHAREWARE",  "Consultant", "TELECOMMUTE", "Relocation", "MAINFRAME",  "Cobol",
        "Unix Admin", "FORTRAN",    "Benefits",    "Full-Time",  "Internship", "Freelance",
    };
    std::vector<std::string> keys;
    // A single key is "SoftWare", which matches "software" in the text only when case is folded.
    if (n == 1) return {"SoftWare"};
    for (std::size_t i = 0; keys.size() < n; ++i) {
        // Every fifth key (i = 4, 9, 14, ...) comes from absent; once all 12 are used (i/5 >= 12),
        // i is appended so keys stay distinct: i = 64 gives "SHAREWARE64".
        if (i % 5 == 4) {
            keys.push_back(absent[(i / 5) % (sizeof absent / sizeof absent[0])]);
            if (i / 5 >= sizeof absent / sizeof absent[0]) keys.back() += std::to_string(i);
            continue;
        }
        // Spread over the frequency ranks, skipping the commonest words.
        std::string w = kWords[40 + (i * 37) % (kWordCount - 40)];
        // Even positions go to upper case: "has" becomes "HaS" and "server" becomes "SeRvEr", so
        // the keys differ in case from the text.
        for (char& c : w)
            if ((&c - w.data()) % 2 == 0) c = static_cast<char>(c - 'a' + 'A');
        keys.push_back(w);
    }
    return keys;
}

// ---- grep as a yardstick ---------------------------------------------------------

struct Files {
    // The temporary directory holding all the files below, removed at the end of main.
    std::string dir;
    std::string big;
    std::string empty;
    std::string out;
    // One key-list file per key count (1, 10, 100), one key per line.
    std::map<std::size_t, std::string> keys;
};

// Writes bytes copies times into a truncated file; false once any write has failed, with later
// copies skipped.
bool WriteFile(const std::string& path, const std::string& bytes, int copies = 1) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < copies && f; ++i)
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

// Runs grep -F -i -c -f KEYS FILE with LC_ALL=C; its count, or -1 on failure.
long RunGrep(const Files& files, const std::string& keys, const std::string& input) {
    std::string error;
    // grep's output goes to files.out, as the header explains; the error text is not used.
    return bench::RunCounting({"grep", "-F", "-i", "-c", "-f", keys, input}, files.out, error);
}

// ---- the benchmarks --------------------------------------------------------------

struct Fixture {
    std::string text;
    Files files;
    // Subtracted from each timed grep run in GrepBench.
    double grep_startup_s = 0;
    // Filled by the benchmarks per key count and printed in the final table.
    std::map<std::size_t, long> scanner_hits, grep_lines;
};

// Global because the registered benchmark functions receive only the state and the key count.
Fixture* fx = nullptr;

void ScannerBench(benchmark::State& state, std::size_t n) {
    HyperTextSearch01 s;
    int id = 0;
    for (const std::string& k : Keys(n)) s.AddKey(k.c_str(), id++);
    const unsigned len = static_cast<unsigned>(fx->text.size());
    long hits = 0;
    // The count restarts each iteration, so the value stored afterwards is one full scan's match
    // count.
    for (auto _ : state) {
        hits = 0;
        for (int r = s.FindFirst(fx->text.data(), len); r != -1; r = s.FindNext()) ++hits;
        benchmark::DoNotOptimize(hits);
    }
    fx->scanner_hits[n] = hits;
    state.counters["matches"] = static_cast<double>(hits);
    // Bytes are iterations times 65536, which makes bytes_per_second the scanner's throughput over
    // the text.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * len);
}

void GrepBench(benchmark::State& state, std::size_t n) {
    long lines = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        lines = RunGrep(fx->files, fx->files.keys[n], fx->files.big);
        const auto t1 = std::chrono::steady_clock::now();
        if (lines < 0) {
            state.SkipWithError("grep did not run");
            return;
        }
        // Wall time of the whole process minus the start-up estimate: a 12 ms run with 2 ms
        // start-up records 10 ms.
        const double s = std::chrono::duration<double>(t1 - t0).count() - fx->grep_startup_s;
        // Clamped at 1 microsecond so that a run faster than the start-up estimate gives no zero
        // or negative time.
        state.SetIterationTime(s > 1e-6 ? s : 1e-6);
    }
    // Lines per one 64 KiB copy, for comparison with the scanner's match count.
    fx->grep_lines[n] = lines / kCopies;
    state.counters["lines/64KiB"] = static_cast<double>(lines) / kCopies;
    // grep reads all 32 MiB each iteration, so its bytes per second are on the same scale as the
    // scanner's.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fx->text.size()) * kCopies);
}

// Building a scanner of 100 keys (done once per text by a caller that does not keep it).
void BuildBench(benchmark::State& state) {
    const std::vector<std::string> keys = Keys(100);
    for (auto _ : state) {
        HyperTextSearch01 s;
        int id = 0;
        for (const std::string& k : keys) s.AddKey(k.c_str(), id++);
        // The result of a call on the built scanner is kept observed so that the build is not
        // optimised away.
        benchmark::DoNotOptimize(s.FindFirst(""));
    }
}

// Prints like the console reporter and also keeps each benchmark's bytes_per_second, keyed by its
// short name, for the summary table.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rate;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // Errored runs and aggregate rows are skipped; only plain iteration runs give a rate.
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const auto it = r.counters.find("bytes_per_second");
            if (it == r.counters.end()) continue;
            const std::string name = r.benchmark_name();
            // Strips the "/min_time" suffix that MinTime adds to the name, so that lookups by
            // "Scanner/keys:N" find the entry.
            rate[name.substr(0, name.find("/min_time"))] = it->second.value;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Benchmark flags are taken out of argv before anything else runs.
    benchmark::Initialize(&argc, argv);

    Fixture fixture;
    fx = &fixture;
    // A fixed seed gives the same text, and so comparable counts, on every run.
    std::mt19937 rng(1998);
    fixture.text = ArticleText(rng);

    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_scanner.XXXXXX";
    // mkdtemp replaces the XXXXXX in place, which needs the writable buffer from
    // std::string::data.
    if (mkdtemp(templ.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    Files& files = fixture.files;
    files.dir = templ;
    files.big = files.dir + "/text.txt";
    files.empty = files.dir + "/empty.txt";
    files.out = files.dir + "/grep.out";
    // Once ok is false, the && skips the remaining writes.
    bool ok = WriteFile(files.big, fixture.text, kCopies) && WriteFile(files.empty, "");
    for (std::size_t n : {1, 10, 100}) {
        std::string list;
        for (const std::string& k : Keys(n)) list += k + "\n";
        files.keys[n] = files.dir + "/keys" + std::to_string(n) + ".txt";
        ok = ok && WriteFile(files.keys[n], list);
    }

    // grep's start-up: the best of a few runs on an empty file.
    double best = 1e9;
    // The least time over 10 runs on an empty file, using the 100-key list, so the estimate
    // includes reading that list; a failed run stops the loop.
    for (int i = 0; ok && i < 10; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        ok = RunGrep(files, files.keys[100], files.empty) >= 0;
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    if (!ok) {
        std::fprintf(stderr, "bench_scanner: cannot write the files or run grep\n");
        return 1;
    }
    fixture.grep_startup_s = best;

    for (std::size_t n : {1, 10, 100}) {
        benchmark::RegisterBenchmark(("Scanner/keys:" + std::to_string(n)).c_str(), ScannerBench, n)
            ->MinTime(0.3);
        benchmark::RegisterBenchmark(("Grep/keys:" + std::to_string(n)).c_str(), GrepBench, n)
            ->UseManualTime()
            ->MinTime(0.5);
    }
    benchmark::RegisterBenchmark("ScannerBuild/keys:100", BuildBench)->MinTime(0.2);

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::printf(
        "\nKeyword scanner vs grep -F -i -c (LC_ALL=C), 64 KiB article text; "
        "grep over %d copies (%d MiB), its start-up of %.2f ms subtracted\n",
        kCopies, static_cast<int>(kCopies * kTextSize >> 20), best * 1e3);
    std::printf("%6s %14s %12s %8s %14s %12s\n", "keys", "scanner MB/s", "grep MB/s", "ratio",
                "scanner hits", "grep lines");
    for (std::size_t n : {1, 10, 100}) {
        const std::string k = std::to_string(n);
        const auto s = collector.rate.find("Scanner/keys:" + k);
        const auto g = collector.rate.find("Grep/keys:" + k);
        // A key count is left out of the table when either benchmark reported no rate, for example
        // after grep failed.
        if (s == collector.rate.end() || g == collector.rate.end()) continue;
        // A ratio above 1 means the scanner scanned faster than grep.
        std::printf("%6zu %14.1f %12.1f %8.2f %14ld %12ld\n", n, s->second / 1e6, g->second / 1e6,
                    s->second / g->second, fixture.scanner_hits[n], fixture.grep_lines[n]);
    }

    std::remove(files.big.c_str());
    std::remove(files.empty.c_str());
    std::remove(files.out.c_str());
    for (const auto& [n, path] : files.keys) std::remove(path.c_str());
    // The directory is removed last, once the files above have emptied it, as rmdir needs.
    rmdir(files.dir.c_str());
    return 0;
}
