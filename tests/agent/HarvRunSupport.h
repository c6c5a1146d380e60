// Recording sinks and run helpers for the agent-thread tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent/AgentHandOvers.h"
#include "agent/ioSetupInfo.h"
#include "agent/uHarvThread.h"

// Every line the agent queued, with its kind.
class RecordingLogSink : public AgentLogSink {
public:
    // text drops the first kStamp characters of the stamped line, so tests can compare the bare
    // message.
    struct Line {
        std::string text;  // without the stamp
        std::string stamped;
        LogKind kind;
    };

    // Construction registers this sink with the agent and destruction sets the registration to
    // null, without restoring a sink registered earlier.
    RecordingLogSink() { SetAgentLogSink(this); }
    ~RecordingLogSink() override { SetAgentLogSink(nullptr); }

    // Called from the agent thread, hence the lock; a line shorter than kStamp is kept whole as
    // its text. Every line is accepted with 1.
    int QueueMessage(const zstring& line, LogKind kind) override {
        std::lock_guard<std::mutex> guard(lock_);
        std::string stamped = line.c_str();
        lines_.push_back(
            {stamped.size() >= kStamp ? stamped.substr(kStamp) : stamped, stamped, kind});
        return 1;
    }

    // Returns a copy taken under the lock, so callers can iterate while the agent keeps queuing;
    // the helpers below all work on such a copy.
    std::vector<Line> Lines() const {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& l : Lines()) out.push_back(l.text);
        return out;
    }
    int Count(LogKind kind) const {
        int n = 0;
        for (const auto& l : Lines()) n += l.kind == kind;
        return n;
    }
    // Lines whose text holds the part.
    int CountHolding(const std::string& part) const {
        int n = 0;
        for (const auto& l : Lines()) n += l.text.find(part) != std::string::npos;
        return n;
    }
    // The group lines the package lines of a list download tell of, summed
    // as the activity window's Qualified count does.
    long ListedGroups() const {
        long n = 0;
        for (const auto& l : Lines())
            if (l.kind == LogKind::ListPackage)
                n += std::stol(l.text.substr(l.text.rfind(' ') + 1));
        return n;
    }
    std::string Dump() const {
        std::string out;
        for (const auto& l : Lines())
            out += "  [" + std::to_string(static_cast<int>(l.kind)) + "] " + l.text + "\n";
        return out;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.clear();
    }

    // The 22 characters of the date and time stamp laid out as shown, spaces included.
    static constexpr std::size_t kStamp = 22;  // "%m/%d/%y  %H:%M:%S    "

private:
    mutable std::mutex lock_;
    std::vector<Line> lines_;
};

class RecordingResultSink : public LocalSearchResultSink {
public:
    RecordingResultSink() { SetLocalSearchResultSink(this); }
    ~RecordingResultSink() override { SetLocalSearchResultSink(nullptr); }
    // Each hand-over counts one call and replaces the names, so names holds the latest results
    // only.
    void ShowLocalSearchResults(Array<Node, unsigned int>& results) override {
        ++calls;
        names.clear();
        for (unsigned int i = 0; i < results.Count(); ++i) names.push_back(results[i].name.c_str());
    }
    int calls = 0;
    std::vector<std::string> names;
};

class RecordingGroupListSink : public GroupListSink {
public:
    RecordingGroupListSink() { SetGroupListSink(this); }
    ~RecordingGroupListSink() override { SetGroupListSink(nullptr); }
    // Each clear is counted and empties the names the sink collected.
    void ClearList(std::uint64_t) override {
        ++clears;
        names.clear();
    }
    void AddGroupName(std::uint64_t, const zstring& name) override {
        names.push_back(name.c_str());
    }
    void ShowListDate(std::uint64_t, const zstring& text) override { date = text.c_str(); }
    int clears = 0;
    std::vector<std::string> names;
    std::string date;
};

// The settings a run reads, with no logon and a fresh result directory.
inline ioSetupInfo& RunSettings(const std::string& host, int port, const std::string& directory) {
    // Fills the shared setup object every run reads; appendLogs 0 makes each start delete the log,
    // as EachStartDeletesTheLogUnlessLogsAreAppended shows.
    ioSetupInfo& s = CreateSetupInfo();
    s.host = host.c_str();
    s.port = std::to_string(port).c_str();
    s.resultDirectory = directory.c_str();
    s.resultExtension = ".TXT";
    s.logonUser = "";
    s.logonPassword = "";
    s.logonOptions = "1--";
    s.appendLogs = 0;
    return s;
}

// Packs groups and filter lines into the run window's arrays, writing each at index Count(), in
// the given order.
inline RunWindowInputs Inputs(std::vector<std::string> groups, std::vector<std::string> lines,
                              int searchType, const std::string& maxArticles = "") {
    RunWindowInputs in;
    for (auto& g : groups) in.groups[in.groups.Count()] = g.c_str();
    for (auto& l : lines) in.filterLines[in.filterLines.Count()] = l.c_str();
    in.searchType = searchType;
    in.maxArticles = maxArticles.c_str();
    return in;
}

// Waits (bounded) until no run is active.
inline bool WaitForAgentEnd(int timeoutMs = 60000) {
    // Polls every 5 ms and gives false after timeoutMs, so a run that never ends fails the test
    // instead of blocking it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (IsAgentRunning()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Starts a run as the run control does; 1 when it started.
inline int StartRun(int mode, const RunWindowInputs& inputs, HarvThread** started = nullptr) {
    // A refused start deletes the object here; a started one is not deleted here, and its pointer
    // is handed out only when asked for.
    auto* thread = new HarvThread;
    if (!thread->Start(mode, inputs)) {
        delete thread;
        return 0;
    }
    if (started) *started = thread;
    return 1;
}

// Starts a run and waits for its end.
inline int RunToEnd(int mode, const RunWindowInputs& inputs) {
    if (!StartRun(mode, inputs)) return 0;
    return WaitForAgentEnd() ? 1 : 0;
}
