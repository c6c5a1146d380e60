// Shared by the benchmarks that run the agent against the private INN2:
// its settings, one whole run, the saved files and the process's memory.
#pragma once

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
#include "bench/lib/rounds.h"
#include "platform/FileSystem.h"
#include "tests/support/InnServer.h"

namespace bench {

// A field of /proc/self/status in KB ("VmRSS:", "VmHWM:").
inline long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
    return 0;
}

// Feeds the articles to the group over one streaming connection; 0 when every
// one was taken, else 1 (said on stderr as from `who`).
inline int PostAll(const char* who, InnServer& inn, const char* group,
                   std::vector<InnArticle>& articles) {
    const size_t accepted = inn.PostMany(group, articles);
    if (accepted == articles.size()) return 0;
    std::fprintf(stderr, "%s: seeded %zu of %zu: %s\n", who, accepted, articles.size(),
                 inn.Error().c_str());
    return 1;
}

// The agent reads from the server's reader port and saves into directory.
inline void UseServer(const InnServer& inn, const char* directory) {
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
}

// A run of the search type over one group with one filter line (none when
// empty), to its end: its seconds, or -1 when it did not start (said on
// stderr as from `who`); its CPU seconds in `cpu`.
inline double RunOver(const char* who, const char* group, const std::string& filterLine,
                      SearchType type, double* cpu = nullptr) {
    RunWindowInputs inputs;
    inputs.groups[0] = group;
    if (!filterLine.empty()) inputs.filterLines[0] = filterLine.c_str();
    inputs.searchType = type;
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = CpuSeconds();
    auto* thread = new HarvThread;
    if (!thread->Start(RunSearch, inputs)) {
        delete thread;
        std::fprintf(stderr, "%s: the run did not start\n", who);
        return -1;
    }
    // Looked at often at first, then seldom, so that a long run's waiting
    // takes little from the agent's thread.
    for (int waits = 0; IsAgentRunning(); ++waits)
        std::this_thread::sleep_for(std::chrono::microseconds(waits < 200 ? 1000 : 5000));
    if (cpu) *cpu = CpuSeconds() - cpu0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double SearchAll(const char* who, const char* group, const std::string& filterLine,
                        double* cpu = nullptr) {
    return RunOver(who, group, filterLine, SearchType::SearchAll, cpu);
}

// Regular files in the directory; their bytes in `bytes`.
inline long SavedFiles(const char* directory, long* bytes = nullptr) {
    std::vector<platform::FileEntry> entries;
    platform::ListDirectory(directory, entries);
    long saved = 0, total = 0;
    for (auto& e : entries)
        if (e.IsRegular()) {
            ++saved;
            total += static_cast<long>(e.size);
        }
    if (bytes) *bytes = total;
    return saved;
}

}  // namespace bench
