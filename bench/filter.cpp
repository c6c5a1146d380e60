// The word filter's speed: 3 KB articles qualified against a 50-word filter
// of must, must-not and enhanced lines, next to `grep -F -i -c` over the same
// search texts and words, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "agent/EMailAndOrNotExtended.h"
#include "agent/SearchData.h"
#include "bench/lib/gbench_rounds.h"
#include "newsclient/EMail.h"

namespace {

// Each benchmark iteration qualifies all of these articles, and each reported item is one of them.
const int kArticles = 8000;
// Bodies are filled until they pass this size less 300 bytes (2772 bytes), then get one more line
// of at most about 70 characters.
const size_t kArticleBytes = 3 * 1024;

// Built once by TheCorpus and shared by the three benchmarks and main; BM_FilterQualify writes
// qualified, and main reads it only after the runs.
struct Corpus {
    std::vector<EMail> articles;
    std::vector<std::string> lines;  // the filter lines
    std::vector<std::string> words;  // every word of the filter
    size_t bytes = 0;                // search text bytes of all articles
    // The temporary directory and the three files grep reads; main deletes them after the
    // benchmarks.
    std::string dir, textFile, joinedFile, wordFile;
    int qualified = 0;
};

// A made-up word of 2 to 4 syllables: n = 2 + rng() % 3, so a draw of 7 gives 2 + 1 = 3 syllables,
// each one of the 20 in the table.
std::string MakeWord(std::mt19937& rng) {
    static const char* const syllables[] = {"ka",  "lo",  "mi",   "ne",  "ru",  "sa",  "ti",
                                            "vo",  "ber", "dan",  "fel", "gor", "han", "jus",
                                            "per", "qui", "ston", "wex", "yal", "zen"};
    std::string w;
    const int n = 2 + static_cast<int>(rng() % 3);
    for (int i = 0; i < n; ++i) w += syllables[rng() % 20];
    return w;
}

// A filter line as the filter parses it: a blank, the qualifier in angle brackets, a blank, then
// the word or list text.
std::string Line(const char* qualifier, const std::string& part) {
    return std::string(" <") + qualifier + "> " + part;
}

// A list line: EnhancedSearchData turns the words and the any/all flag into its text form, which
// becomes the part of an ordinary qualifier line.
std::string ListLine(const char* qualifier, bool any, const std::vector<std::string>& words) {
    EnhancedSearchData d;
    d.anyWord = any ? 1 : 0;
    Array<n_stream, unsigned int> a;
    for (unsigned int i = 0; i < words.size(); ++i) a[i] = words[i].c_str();
    d.SetWords(a);
    return Line(qualifier, d.text.c_str());
}

Corpus& TheCorpus() {
    // A function-local static, so the corpus and its files are made on the first call and reused
    // after it.
    static Corpus c = [] {
        Corpus c;
        // A fixed seed gives the same vocabulary, filter and articles on every run.
        std::mt19937 rng(2026);
        std::vector<std::string> vocabulary;
        for (int i = 0; i < 3000; ++i) vocabulary.push_back(MakeWord(rng));

        // 50 words: 5 must, 15 must-not, and three lists of 10.
        auto common = [&](int i) { return vocabulary[i * 7]; };  // often present
        // Every absent word starts with zq, a pair that no sequence of MakeWord's syllables forms,
        // so bodies built from the vocabulary never hold it.
        auto absent = [&](int i) { return "zq" + vocabulary[i * 11 + 1]; };
        std::vector<std::string> anyMust, allMustNot, anyMustNot;
        // common(i) is vocabulary[7i]: the must words are indexes 0 to 28, the any-must list 70 to
        // 133 and the all-must-not list 210 to 273, all below 2000, so every article's body can
        // draw them.
        for (int i = 0; i < 5; ++i) c.lines.push_back(Line("must contain", common(i)));
        for (int i = 0; i < 15; ++i) c.lines.push_back(Line("must not contain", absent(i)));
        for (int i = 0; i < 10; ++i) anyMust.push_back(common(10 + i));
        for (int i = 0; i < 10; ++i) allMustNot.push_back(common(30 + i));
        for (int i = 0; i < 9; ++i) anyMustNot.push_back(absent(20 + i));
        // vocabulary[2999] can only turn up in the bodies of every fourth article, which draw from
        // all 3000 words; the others draw from the first 2000.
        anyMustNot.push_back("rare word " + vocabulary[2999]);
        c.lines.push_back(ListLine("must contain", true, anyMust));
        c.lines.push_back(ListLine("must not contain", false, allMustNot));
        c.lines.push_back(ListLine("must not contain", true, anyMustNot));
        // Each line is parsed back into its words, so the word file grep reads holds the words the
        // filter extracts, list words included.
        for (const std::string& l : c.lines) {
            EnhancedSearchData d;
            d.SetText(l.c_str());
            Array<n_stream, unsigned int> w;
            d.GetWords(w);
            for (unsigned int i = 0; i < w.Count(); ++i) c.words.push_back(w[i].c_str());
        }

        std::string all, joined;
        c.articles.resize(kArticles);
        for (int a = 0; a < kArticles; ++a) {
            EMail& m = c.articles[a];
            m.path = "news.example.org!feeder.example.net!not-for-mail";
            m.newsgroups = "alt.test,comp.misc";
            std::string id(1, '<');
            id += std::to_string(a);
            id += '.';
            id += MakeWord(rng);
            id += "@example.org>";
            // The article number in the ID keeps every Message-ID distinct.
            m.messageId = id.c_str();
            m.from = (MakeWord(rng) + "@" + MakeWord(rng) + ".example").c_str();
            m.subject = ("Re: " + MakeWord(rng) + " " + MakeWord(rng)).c_str();
            m.date = "Tue, 15 Dec 2026 19:25:06 +0000";
            std::string body, line;
            // Words go into line until it would pass 70 characters; only finished lines reach
            // body, each after a CRLF, so the body opens with a line break.
            while (body.size() < kArticleBytes - 300) {
                std::string w = vocabulary[rng() % (a % 4 == 0 ? 3000 : 2000)];
                // About one word in nine gets an upper-case first letter, which both the filter
                // and grep -i must fold.
                if (rng() % 9 == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
                if (line.size() + w.size() > 70) {
                    body += "\r\n" + line;
                    line.clear();
                }
                line += (line.empty() ? "" : " ") + w;
            }
            body += "\r\n" + line;
            m.body = body.c_str();
            std::ostringstream os;
            m.write_search_text(os);
            // grep reads the same search texts, line breaks included.
            std::string text = os.str();
            all += text + "\n";
            // c.bytes leaves out the newline added after each text; the filter and grep byte rates
            // are both computed from it.
            c.bytes += text.size();
            // And each text as one line, which lets grep -c leave a line at
            // its first match.
            for (char& ch : text)
                if (ch == '\n' || ch == '\r') ch = ' ';
            joined += text + "\n";
        }

        // TMPDIR when set and non-empty, else /tmp; mkdtemp fills in the XXXXXX in place, and the
        // program exits if it cannot make the directory.
        const char* base = std::getenv("TMPDIR");
        std::string t = std::string(base && *base ? base : "/tmp") + "/harvox-bench-XXXXXX";
        if (!mkdtemp(t.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        c.dir = t;
        c.textFile = c.dir + "/texts";
        c.joinedFile = c.dir + "/joined";
        c.wordFile = c.dir + "/words";
        // The unnamed streams flush and close at the end of their statements, and the named word
        // stream closes when the lambda returns, so the files are complete before any grep runs.
        std::ofstream(c.textFile, std::ios::binary) << all;
        std::ofstream(c.joinedFile, std::ios::binary) << joined;
        std::ofstream words(c.wordFile, std::ios::binary);
        for (const std::string& w : c.words) words << w << "\n";
        return c;
    }();
    return c;
}

void BM_FilterQualify(benchmark::State& state) {
    Corpus& c = TheCorpus();
    // The filter is set up outside the timed loop, so each iteration times only Qualify over the
    // articles.
    EMailAndOrNotExtended filter;
    Array<zstring, unsigned int> lines;
    for (unsigned int i = 0; i < c.lines.size(); ++i) lines[i] = c.lines[i].c_str();
    filter.SetTerms(lines);
    filter.SetMode(SearchAll);
    int qualified = 0;
    for (auto _ : state) {
        qualified = 0;
        // DoNotOptimize keeps this loop from being dropped; the last iteration's sum is what main
        // prints.
        for (EMail& m : c.articles) qualified += filter.Qualify(m);
        benchmark::DoNotOptimize(qualified);
    }
    c.qualified = qualified;
    // The library divides these totals by the measured time into items_per_second and
    // bytes_per_second, which RoundsReporter keeps per repetition.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.articles.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.bytes));
    state.counters["qualified"] = qualified;
}
BENCHMARK(BM_FilterQualify)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration starts a shell and grep through popen, so the time includes process start-up; -F
// takes the words literally, -i ignores case, -c prints the number of matching lines.
void Grep(benchmark::State& state, const std::string& file) {
    Corpus& c = TheCorpus();
    const std::string cmd = "LC_ALL=C grep -F -i -c -f '" + c.wordFile + "' '" + file + "'";
    long matched = -1;
    for (auto _ : state) {
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) {
            state.SkipWithError("cannot run grep");
            return;
        }
        // matched becomes -1 when grep prints no number, and the counter shows the last
        // iteration's value.
        if (std::fscanf(p, "%ld", &matched) != 1) matched = -1;
        pclose(p);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.articles.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.bytes));
    state.counters["matching_lines"] = static_cast<double>(matched);
}

// grep over the search texts as they are, one text line per line.
void BM_GrepFixedIgnoreCase(benchmark::State& state) { Grep(state, TheCorpus().textFile); }
BENCHMARK(BM_GrepFixedIgnoreCase)->Unit(benchmark::kMillisecond)->UseRealTime();

// grep over the same texts with each article joined into one line.
void BM_GrepFixedIgnoreCaseJoined(benchmark::State& state) { Grep(state, TheCorpus().joinedFile); }
BENCHMARK(BM_GrepFixedIgnoreCaseJoined)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// n counts the arguments without the trailing null pointer that RoundsArguments appends.
int main(int argc, char** argv) {
    std::vector<std::string> storage;
    std::vector<char*> args = bench::RoundsArguments(argc, argv, storage);
    int n = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&n, args.data());
    // Building the corpus here, before any benchmark runs, keeps its cost out of every timing.
    Corpus& c = TheCorpus();
    std::printf(
        "%d articles of %zu bytes of search text on average, %zu filter words in %zu lines\n",
        kArticles, c.bytes / kArticles, c.words.size(), c.lines.size());
    bench::RoundsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The filter's bytes and items per second, one value per repetition in the order the reporter
    // received them.
    const std::vector<double> fb = bench::Find(reporter.bytes, "BM_FilterQualify");
    const std::vector<double> fi = bench::Find(reporter.items, "BM_FilterQualify");
    std::printf("filter: median %.0f articles/s, %.1f MB/s (%d of %d qualify)\n",
                bench::SpreadOf(fi).median, bench::SpreadOf(fb).median / 1e6, c.qualified,
                kArticles);
    // The trailing slash on the first name keeps that prefix from also matching
    // BM_GrepFixedIgnoreCaseJoined.
    const struct {
        const char* name;
        const char* label;
    } yardsticks[] = {{"BM_GrepFixedIgnoreCase/", "grep -F -i -c, texts as they are"},
                      {"BM_GrepFixedIgnoreCaseJoined", "grep -F -i -c, one line per text"}};
    for (const auto& y : yardsticks) {
        const std::vector<double> gb = bench::Find(reporter.bytes, y.name);
        std::printf("%s: median %.1f MB/s\n", y.label, bench::SpreadOf(gb).median / 1e6);
        // Ratios pairs the filter's i-th repetition with grep's i-th; with atMost false and goal
        // 0.5, the median filter byte rate must be at least half grep's.
        bench::Judge(std::string("filter / ") + y.label + ", per byte", bench::Ratios(fb, gb),
                     false, 0.5);
    }
    // The files go first because rmdir removes only an empty directory.
    std::remove(c.textFile.c_str());
    std::remove(c.joinedFile.c_str());
    std::remove(c.wordFile.c_str());
    rmdir(c.dir.c_str());
    benchmark::Shutdown();
    return 0;
}
