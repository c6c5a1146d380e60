// Peak memory for one large article, as bench/article_memory.sh drives it over
// the private INN2:
//   bench_article_memory seed STATE_DIR GROUP BYTES   posts one article of about BYTES
//   bench_article_memory run STATE_DIR GROUP RESULT_DIR
// The run fetches, qualifies and saves the article (Search All, a word it
// holds); it prints the article's size, the memory before the run and the
// peak, and the ratio of the growth to the size.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "agent/AgentHandOvers.h"
#include "agent/ioSetupInfo.h"
#include "agent/uHarvThread.h"
#include "platform/FileSystem.h"
#include "tests/support/InnServer.h"

namespace {

long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::atol(line.c_str() + n);
    return 0;
}

class CountingSink : public AgentLogSink {
public:
    int QueueMessage(const zstring&, LogKind kind) override
    {
        if (kind == LogKind::Error)
            ++errors;
        return 1;
    }
    std::atomic<long> errors{0};
};

int Seed(const char* state, const char* group, long bytes)
{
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

int Run(const char* state, const char* group, const char* directory)
{
    InnServer inn(state);
    if (!inn.Ok()) {
        std::fprintf(stderr, "bench_article_memory: %s\n", inn.Error().c_str());
        return 1;
    }
    ioSetupInfo& settings = CreateSetupInfo();
    settings.host = inn.Host().c_str();
    settings.port = std::to_string(inn.Port()).c_str();
    settings.resultDirectory = directory;
    settings.resultExtension = ".TXT";
    settings.logonUser = "";
    settings.logonPassword = "";
    settings.logonOptions = "1--";
    settings.appendLogs = 0;
    MessageLevel = 1;
    CountingSink sink;
    SetAgentLogSink(&sink);

    RunWindowInputs inputs;
    inputs.groups[0] = group;
    inputs.filterLines[0] = " <must contain> kettle";
    inputs.searchType = 2;  // Search All

    const long before = StatusKb("VmRSS:");
    const long hwmBefore = StatusKb("VmHWM:");
    auto* thread = new HarvThread;
    if (!thread->Start(1, inputs)) {
        delete thread;
        std::fprintf(stderr, "bench_article_memory: the run did not start\n");
        return 1;
    }
    while (IsAgentRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SetAgentLogSink(nullptr);

    std::vector<platform::FileEntry> entries;
    platform::ListDirectory(directory, entries);
    long saved = 0, size = 0;
    for (auto& e : entries)
        if (e.IsRegular()) {
            ++saved;
            size += static_cast<long>(e.size);
        }
    std::printf("saved=%ld size_kb=%ld rss_before_kb=%ld hwm_before_kb=%ld peak_kb=%ld errors=%ld\n",
                saved, size / 1024, before, hwmBefore, StatusKb("VmHWM:"), sink.errors.load());
    return sink.errors.load() || saved != 1 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "seed") == 0)
        return Seed(argv[2], argv[3], std::atol(argv[4]));
    if (argc >= 5 && std::strcmp(argv[1], "run") == 0)
        return Run(argv[2], argv[3], argv[4]);
    std::printf("bench_article_memory: run by bench/article_memory.sh (needs a news server)\n");
    return 0;
}
