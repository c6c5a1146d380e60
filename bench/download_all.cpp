// A whole Download All run of the agent over one INN2 group, as
// bench/download_all.sh drives it:
//   bench_download_all seed STATE_DIR GROUP COUNT BYTES   fills the group
//   bench_download_all run STATE_DIR GROUP RESULT_DIR      one run, one result line
// Every article has a Subject of its own, so each is saved under its first name.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/lib/agent_bench.h"

namespace {

class SavedCounter : public AgentLogSink {
public:
    int QueueMessage(const zstring&, LogKind kind) override {
        if (kind == LogKind::Error) ++errors;
        return 1;
    }
    std::atomic<long> errors{0};
};

int Seed(const char* state, const char* group, long count, long bytes) {
    InnServer inn(state);
    if (!inn.Ok()) {
        std::fprintf(stderr, "bench_download_all: %s\n", inn.Error().c_str());
        return 1;
    }
    std::vector<InnArticle> articles;
    for (long i = 0; i < count; ++i) {
        InnArticle a;
        a.subject = "Download " + std::to_string(i + 1);
        a.body = InnServer::MakeBody(static_cast<size_t>(bytes), std::to_string(i));
        articles.push_back(a);
    }
    return bench::PostAll("bench_download_all", inn, group, articles);
}

int Run(const char* state, const char* group, const char* directory) {
    InnServer inn(state);
    if (!inn.Ok()) {
        std::fprintf(stderr, "bench_download_all: %s\n", inn.Error().c_str());
        return 1;
    }
    bench::UseServer(inn, directory);
    SavedCounter sink;
    SetAgentLogSink(&sink);
    const double seconds = bench::RunOver("bench_download_all", group, "", SearchType::DownloadAll);
    SetAgentLogSink(nullptr);
    if (seconds < 0) return 1;
    long bytes = 0;
    const long saved = bench::SavedFiles(directory, &bytes);
    std::printf("saved=%ld bytes=%ld seconds=%.4f errors=%ld\n", saved, bytes, seconds,
                sink.errors.load());
    return sink.errors.load() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 6 && std::strcmp(argv[1], "seed") == 0)
        return Seed(argv[2], argv[3], std::atol(argv[4]), std::atol(argv[5]));
    if (argc >= 5 && std::strcmp(argv[1], "run") == 0) return Run(argv[2], argv[3], argv[4]);
    std::printf("bench_download_all: run by bench/download_all.sh (needs a news server)\n");
    return 0;
}
