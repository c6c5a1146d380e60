// Saving articles that share one Subject against articles of distinct Subjects,
// as bench/same_subject.sh drives it over the private INN2:
//   bench_same_subject seed STATE_DIR GROUP COUNT same|distinct   fills the group
//   bench_same_subject run STATE_DIR GROUP RESULT_DIR             one run, one result line
// Every article holds the filter's word, so every one is saved.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/lib/agent_bench.h"

namespace {

class CountingSink : public AgentLogSink {
public:
    int QueueMessage(const zstring&, LogKind kind) override {
        if (kind == LogKind::Matched) ++matched;
        if (kind == LogKind::Error) ++errors;
        return 1;
    }
    std::atomic<long> matched{0}, errors{0};
};

int Seed(const char* state, const char* group, long count, bool same) {
    InnServer inn(state);
    if (!inn.Ok()) {
        std::fprintf(stderr, "bench_same_subject: %s\n", inn.Error().c_str());
        return 1;
    }
    std::vector<InnArticle> articles;
    for (long i = 0; i < count; ++i) {
        InnArticle a;
        a.subject = same ? "Re: help" : "Re: help " + std::to_string(i + 1);
        a.body = InnServer::MakeBody(1500, std::to_string(i)) + "Please help with the kettle.\n";
        articles.push_back(a);
    }
    return bench::PostAll("bench_same_subject", inn, group, articles);
}

int Run(const char* state, const char* group, const char* directory) {
    InnServer inn(state);
    if (!inn.Ok()) {
        std::fprintf(stderr, "bench_same_subject: %s\n", inn.Error().c_str());
        return 1;
    }
    bench::UseServer(inn, directory);
    CountingSink sink;
    SetAgentLogSink(&sink);
    const double seconds = bench::SearchAll("bench_same_subject", group, " <must contain> kettle");
    SetAgentLogSink(nullptr);
    if (seconds < 0) return 1;
    const long saved = bench::SavedFiles(directory);
    std::printf("matched=%ld saved=%ld seconds=%.4f errors=%ld\n", sink.matched.load(), saved,
                seconds, sink.errors.load());
    return sink.errors.load() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 6 && std::strcmp(argv[1], "seed") == 0)
        return Seed(argv[2], argv[3], std::atol(argv[4]), std::strcmp(argv[5], "same") == 0);
    if (argc >= 5 && std::strcmp(argv[1], "run") == 0) return Run(argv[2], argv[3], argv[4]);
    std::printf("bench_same_subject: run by bench/same_subject.sh (needs a news server)\n");
    return 0;
}
