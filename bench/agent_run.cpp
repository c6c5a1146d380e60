// A whole Search All run of the agent over one INN2 group, as bench/agent_run.sh
// drives it, and a whole Download All run, as bench/download_all.sh does:
//   bench_agent_run seed STATE_DIR GROUP COUNT BYTES    fills the group
//   bench_agent_run run STATE_DIR GROUP RESULT_DIR       one run, one result line
//   bench_agent_run download STATE_DIR GROUP RESULT_DIR  one Download All, one result line
//   bench_agent_run words                                the filter's words, comma-separated
// Every tenth article holds one of the filter's 20 words; each has a Subject
// of its own.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/lib/agent_bench.h"

namespace {

const char* const kWords[20] = {"zanzibar",  "quokka",   "marmalade", "vortex",   "peregrine",
                                "obsidian",  "tamarind", "xylophone", "juniper",  "kestrel",
                                "labyrinth", "nebula",   "ocelot",    "pavilion", "quasar",
                                "rhubarb",   "saffron",  "tundra",    "umbrella", "walrus"};

// Counts the examined articles and notes the memory at the tenth of them.
class CountingSink : public AgentLogSink {
public:
    explicit CountingSink(long expected) : tenth(expected / 10) {}
    int QueueMessage(const zstring&, LogKind kind) override {
        if (kind == LogKind::Matched || kind == LogKind::Rejected) {
            const long n = ++examined;
            if (n == tenth) rssAtTenth = bench::StatusKb("VmRSS:");
            if (kind == LogKind::Matched) ++matched;
        }
        if (kind == LogKind::Error) ++errors;
        return 1;
    }
    const long tenth;
    std::atomic<long> examined{0}, matched{0}, errors{0}, rssAtTenth{0};
};

std::string FilterLine() {
    std::string display = " <must contain> ENHANCE(";
    std::string list = "20 ";
    for (int i = 0; i < 20; ++i) {
        display += std::string(i ? ", " : "") + kWords[i];
        list += std::to_string(std::strlen(kWords[i])) + " " + kWords[i];
    }
    return display + ")" + std::string(29, ' ') + "\t" + list + "\v+-";
}

int Seed(const char* state, const char* group, long count, long bytes) {
    InnServer inn(state);
    if (!inn.Ok()) {
        std::fprintf(stderr, "bench_agent_run: %s\n", inn.Error().c_str());
        return 1;
    }
    std::vector<InnArticle> articles;
    for (long i = 0; i < count; ++i) {
        InnArticle a;
        a.subject = "Article " + std::to_string(i + 1);
        std::string body = InnServer::MakeBody(static_cast<size_t>(bytes), std::to_string(i));
        if (i % 10 == 0)
            body += std::string("This one mentions the ") + kWords[(i / 10) % 20] + ".\n";
        a.body = body;
        articles.push_back(a);
    }
    return bench::PostAll("bench_agent_run", inn, group, articles);
}

// count: list the saved files afterwards (a traced run leaves it out: the
// listing's calls are the benchmark's, not the program's).
int Run(const char* state, const char* group, const char* directory, bool download,
        bool count = true) {
    InnServer inn(state);
    if (!inn.Ok()) {
        std::fprintf(stderr, "bench_agent_run: %s\n", inn.Error().c_str());
        return 1;
    }
    bench::UseServer(inn, directory);

    const std::string line = inn.GroupLine(group);  // "211 count low high name"
    const long expected = std::atol(line.c_str() + 4);
    CountingSink sink(expected);
    SetAgentLogSink(&sink);

    double cpu = 0;
    const double seconds =
        download ? bench::RunOver("bench_agent_run", group, "", SearchType::DownloadAll, &cpu)
                 : bench::SearchAll("bench_agent_run", group, FilterLine(), &cpu);
    if (seconds < 0) return 1;
    SetAgentLogSink(nullptr);

    const long saved = count ? bench::SavedFiles(directory) : -1;
    std::printf(
        "articles=%ld saved=%ld matched=%ld seconds=%.4f cpu_seconds=%.4f peak_rss_kb=%ld "
        "rss_at_tenth_kb=%ld rss_end_kb=%ld errors=%ld\n",
        sink.examined.load(), saved, sink.matched.load(), seconds, cpu, bench::StatusKb("VmHWM:"),
        sink.rssAtTenth.load(), bench::StatusKb("VmRSS:"), sink.errors.load());
    return sink.errors.load() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 6 && std::strcmp(argv[1], "seed") == 0)
        return Seed(argv[2], argv[3], std::atol(argv[4]), std::atol(argv[5]));
    if (argc >= 5 && std::strcmp(argv[1], "run") == 0) return Run(argv[2], argv[3], argv[4], false);
    if (argc >= 5 && std::strcmp(argv[1], "download") == 0)
        return Run(argv[2], argv[3], argv[4], true);
    if (argc >= 5 && std::strcmp(argv[1], "download-uncounted") == 0)
        return Run(argv[2], argv[3], argv[4], true, false);
    if (argc >= 2 && std::strcmp(argv[1], "words") == 0) {
        for (int i = 0; i < 20; ++i) std::printf("%s%s", i ? "," : "", kWords[i]);
        std::printf("\n");
        return 0;
    }
    std::printf("bench_agent_run: run by bench/agent_run.sh (needs a news server)\n");
    return 0;
}
