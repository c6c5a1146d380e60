// Peak memory for one large article, as bench/article_memory.sh drives it over
// the private INN2:
//   bench_article_memory seed STATE_DIR GROUP BYTES   posts one article of about BYTES
//   bench_article_memory run STATE_DIR GROUP RESULT_DIR
// The run fetches, qualifies and saves the article (Search All, a word it
// holds); it prints the article's size, the memory before the run and the
// peak, and the ratio of the growth to the size.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/lib/agent_bench.h"

namespace {

class CountingSink : public AgentLogSink {
public:
    int QueueMessage(const zstring&, LogKind kind) override {
        if (kind == LogKind::Error) ++errors;
        return 1;
    }
    std::atomic<long> errors{0};
};

int Seed(const char* state, const char* group, long bytes) {
    InnServer inn(state);
    if (!inn.Ok()) {
        std::fprintf(stderr, "bench_article_memory: %s\n", inn.Error().c_str());
        return 1;
    }
    InnArticle a;
    a.subject = "One large article";
    a.body = "It mentions the kettle.\n" + InnServer::MakeBody(static_cast<size_t>(bytes), "big");
    if (inn.Post(group, a) < 0) {
        std::fprintf(stderr, "bench_article_memory: %s\n", inn.Error().c_str());
        return 1;
    }
    return 0;
}

int Run(const char* state, const char* group, const char* directory) {
    InnServer inn(state);
    if (!inn.Ok()) {
        std::fprintf(stderr, "bench_article_memory: %s\n", inn.Error().c_str());
        return 1;
    }
    bench::UseServer(inn, directory);
    CountingSink sink;
    SetAgentLogSink(&sink);
    const long before = bench::StatusKb("VmRSS:");
    const long hwmBefore = bench::StatusKb("VmHWM:");
    double cpu = 0;
    const double seconds =
        bench::SearchAll("bench_article_memory", group, " <must contain> kettle", &cpu);
    SetAgentLogSink(nullptr);
    if (seconds < 0) return 1;
    long size = 0;
    const long saved = bench::SavedFiles(directory, &size);
    std::printf(
        "saved=%ld size_kb=%ld rss_before_kb=%ld hwm_before_kb=%ld peak_kb=%ld "
        "seconds=%.4f cpu_seconds=%.4f errors=%ld\n",
        saved, size / 1024, before, hwmBefore, bench::StatusKb("VmHWM:"), seconds, cpu,
        sink.errors.load());
    return sink.errors.load() || saved != 1 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "seed") == 0)
        return Seed(argv[2], argv[3], std::atol(argv[4]));
    if (argc >= 5 && std::strcmp(argv[1], "run") == 0) return Run(argv[2], argv[3], argv[4]);
    std::printf("bench_article_memory: run by bench/article_memory.sh (needs a news server)\n");
    return 0;
}
