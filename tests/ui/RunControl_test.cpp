// The run control without a display: the start checks and their boxes, Stop
// and the forced end, and the schedule stepped on a manual clock.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "_H/StdLogger.h"
#include "agent/NewsSearch.h"
#include "agent/SearchTypes.h"
#include "agent/ioSearchInfo.h"
#include "agent/ioSetupInfo.h"
#include "agent/uHarvThread.h"
#include "platform/FileSystem.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestHome.h"
#include "tests/ui/FakeMainWindowLink.h"
#include "ui/HarvoxLogCore.h"
#include "ui/RunControl.h"

namespace {

// The activity window's log, except that the agent thread's lines that the
// picker chooses wait until Release, or until the watched run's forced end
// has waited for them a while (a forced end lets an output under way finish).
// Then they are passed on, or dropped when drop is set. A run whose line
// waits goes no further, for as long as the test wants.
class HoldingLogSink : public AgentLogSink {
public:
    using Picker = std::function<bool(const std::string& line)>;

    HoldingLogSink(AgentLogSink& next, Picker holds, bool drop)
        : next_(next), holds_(std::move(holds)), drop_(drop), gui_(std::this_thread::get_id()) {
        SetAgentLogSink(this);
    }
    ~HoldingLogSink() override {
        Release();
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return inside_ == 0; });
        SetAgentLogSink(&next_);
    }
    int QueueMessage(const zstring& line, LogKind kind) override {
        if (std::this_thread::get_id() == gui_ || !holds_(line.c_str()))
            return next_.QueueMessage(line, kind);
        {
            std::unique_lock<std::mutex> hold(lock_);
            ++inside_;
            changed_.notify_all();
            std::chrono::steady_clock::time_point forcedAt{};
            while (!released_) {
                if (HarvThread::WasForceEnded(watched_.load())) {
                    const auto now = std::chrono::steady_clock::now();
                    if (forcedAt == std::chrono::steady_clock::time_point{})
                        forcedAt = now;
                    else if (now - forcedAt > std::chrono::milliseconds(200))
                        break;
                }
                changed_.wait_for(hold, std::chrono::milliseconds(2));
            }
            --inside_;
            changed_.notify_all();
        }
        return drop_ ? 0 : next_.QueueMessage(line, kind);
    }
    // The run whose forced end frees the waiting lines.
    void Watch(std::uint64_t run) { watched_ = run; }
    // True once a line waits.
    bool WaitForHeldLine(int ms) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::milliseconds(ms),
                                 [this] { return inside_ > 0; });
    }
    void Release() {
        std::lock_guard<std::mutex> hold(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    AgentLogSink& next_;
    const Picker holds_;
    const bool drop_;
    const std::thread::id gui_;
    std::atomic<std::uint64_t> watched_{0};
    std::mutex lock_;
    std::condition_variable changed_;
    int inside_ = 0;
    bool released_ = false;
};

// The number of the active run, read as the run control may: under AgentLock
// while the run is active.
std::uint64_t ActiveRunNumber() {
    std::lock_guard<std::mutex> hold(AgentLock);
    return IsAgentRunning() && TheHarvThread ? TheHarvThread->Generation() : 0;
}

// Threads of this process.
int ThreadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

bool Listed(const HarvoxLogCore& core, const std::string& text) {
    for (const zstring& l : core.lines)
        if (std::string(l.c_str()) == text) return true;
    return false;
}

class RunControlTest : public ::testing::Test {
protected:
    RunControlTest() {
        DestroySetupInfo();
        CreateSetupInfo();
        resultDir_ = home_.path("NEWS");
        mkdir(resultDir_.c_str(), 0700);
        main_.resultDirectory = resultDir_;
    }
    ~RunControlTest() override {
        WaitForRunEnd();
        DestroySetupInfo();
    }

    // Ticks (and carries out the agent's hand-overs) until no run is active
    // and its lines are shown.
    bool WaitForRunEnd() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            const bool running = IsAgentRunning();
            services_.Drain();
            core_.Tick();
            if (!running) {
                services_.Drain();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // A Search All of one group on the server, with one filter line.
    void SearchAllOn(const FakeNntpServer& srv, const char* group) {
        main_.host = srv.Host();
        main_.port = std::to_string(srv.Port());
        main_.groups = {group};
        main_.filterLines = {" <must contain> word"};
        main_.searchType = SearchAll;
    }

    std::string SearchFile(const char* name, int type, std::vector<std::string> groups = {}) {
        ioSearchInfo info;
        info.searchType = type;
        for (const std::string& g : groups) info.groups[info.groups.Count()] = g.c_str();
        std::string path = home_.path(name);
        EXPECT_EQ(info.Save(path.c_str()), 1);
        return path;
    }

    // Every 60 minutes through the given files, first run due one minute on.
    ScheduledExecutionInfo& Schedule(const std::vector<std::string>& files) {
        ScheduledExecutionInfo& s = TheSchedule();
        for (const std::string& f : files) s.searchFiles[s.searchFiles.Count()] = f.c_str();
        s.interval = 60;
        s.SetStartTime(StdDateTime(services_.clock + 60));
        s.Arm();
        return s;
    }

    TestHome home_;
    FakeWindowServices services_;
    std::string resultDir_;
    FakeMainWindowLink main_;
    HarvoxLogCore core_;
    RunControl control_{core_, main_};
};

struct StartCase {
    int mode;
    const char* host;
    const char* port;  // "closed": a loopback port nobody listens on
    int groups, filters, type;
    bool running;
    const char* box;  // the NOTICE box, or nullptr when the checks pass
};

TEST_F(RunControlTest, StartChecksInOrderWithTheirBoxes) {
    const char* const noHost = "Cannot start Harvox: Undefined host name.";
    const char* const noPort = "Cannot start Harvox: Undefined host port.";
    const char* const noGroups =
        "ERROR: No `Search Groups` to get articles from. Please select same.";
    const char* const noFilter =
        "ERROR: No search filter defined. Please create a search filter, or select 'Get All "
        "Articles'.";
    const char* const running = "Cannot start Harvox: program is already running.";
    const StartCase cases[] = {
        {1, "", "119", 1, 1, SearchNew, false, noHost},
        {1, "", "", 0, 0, SearchNew, true, noHost},
        {1, "127.0.0.1", "", 1, 1, SearchNew, false, noPort},
        {1, "127.0.0.1", "closed", 0, 1, SearchNew, false, noGroups},
        {1, "127.0.0.1", "closed", 1, 0, SearchNew, false, noFilter},
        {1, "127.0.0.1", "closed", 1, 0, SearchRange, false, noFilter},
        {1, "127.0.0.1", "closed", 1, 0, DownloadAll, false, nullptr},
        {1, "127.0.0.1", "closed", 1, 0, DownloadNew, false, nullptr},
        {1, "127.0.0.1", "closed", 1, 0, DownloadRange, false, nullptr},
        {1, "127.0.0.1", "closed", 1, 1, SearchAll, true, running},
        {2, "", "closed", 0, 0, SearchNew, false, noHost},
        {2, "127.0.0.1", "", 0, 0, SearchNew, false, noPort},
        {2, "127.0.0.1", "closed", 0, 0, SearchNew, false, nullptr},
        {2, "127.0.0.1", "closed", 0, 0, SearchNew, true, running},
        {4, "", "", 0, 0, LocalSearch, true, running},
        {4, "", "", 0, 0, LocalSearch, false, nullptr},
    };
    const std::string closed = std::to_string(ClosedPort());
    for (const StartCase& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " host '" + c.host + "' port '" + c.port +
                     "' groups " + std::to_string(c.groups) + " filters " +
                     std::to_string(c.filters) + " type " + std::to_string(c.type) +
                     (c.running ? " running" : ""));
        main_.host = c.host;
        main_.port = std::string(c.port) == "closed" ? closed : c.port;
        main_.groups.assign(c.groups, "harvox.t.none");
        main_.filterLines.assign(c.filters, " <must contain> word");
        main_.searchType = c.type;
        main_.stores = 0;
        main_.agentStates.clear();
        services_.boxes.clear();
        core_.TakeChanges();
        if (c.running) AgentRunning = 1;

        const int started = StartAgent(c.mode);
        if (c.running) AgentRunning = 0;

        if (c.box) {
            EXPECT_EQ(started, 0);
            ASSERT_EQ(services_.boxes.size(), 1u);
            EXPECT_EQ(services_.boxes[0].caption, "NOTICE");
            EXPECT_EQ(services_.boxes[0].text, c.box);
            EXPECT_EQ(services_.boxes[0].buttons, platform::MsgButtons::Ok);
            EXPECT_TRUE(services_.boxes[0].onTop);
            EXPECT_EQ(main_.stores, 0);
            EXPECT_FALSE(core_.TakeChanges().buttons);
        } else if (c.mode == 4) {
            EXPECT_EQ(started, 1);
            EXPECT_TRUE(services_.boxes.empty());
            EXPECT_EQ(main_.stores, 1);
            EXPECT_EQ(main_.agentStates, std::vector<int>{1});
            ASSERT_TRUE(WaitForRunEnd());
            EXPECT_STREQ(core_.statusShown.c_str(), "   [ DONE ]");
            EXPECT_EQ(main_.resultLists, 1);
        } else {
            // Past the checks: the settings are stored and the run starts;
            // its connect fails on the agent thread, whose boxes come after.
            EXPECT_EQ(started, 1);
            EXPECT_EQ(main_.stores, 1);
            EXPECT_EQ(CreateSetupInfo().port, main_.port.c_str());
            EXPECT_TRUE(services_.boxes.empty());
            ASSERT_TRUE(WaitForRunEnd());
            ASSERT_EQ(services_.boxes.size(), 2u);
            EXPECT_EQ(services_.boxes[0].caption, "Error");
            EXPECT_EQ(services_.boxes[0].text, "Cannot connect to host.");
            EXPECT_EQ(services_.boxes[1].caption, "Error");
            EXPECT_EQ(services_.boxes[1].text,
                      "Harvox not started. Are you connected to your service provider?");
            EXPECT_TRUE(services_.boxes[1].onTop);
            EXPECT_EQ(main_.agentStates, std::vector<int>{1});
            EXPECT_EQ(IsAgentRunning(), 0);
            EXPECT_EQ(core_.idle, 1);
        }
    }
}

// A port that is not a number from 1 to 65535 is refused like an empty one.
TEST_F(RunControlTest, APortOutsideOneTo65535IsRefused) {
    const char* const invalid =
        "Cannot start Harvox: Invalid host port. A port is a number from 1 to 65535 (news "
        "servers use 119).";
    main_.host = "127.0.0.1";
    main_.groups = {"harvox.t.none"};
    main_.filterLines = {" <must contain> word"};
    for (const char* port : {"abc", "0", "70000", "65536", "119x", "-5", "+119", "1 19"}) {
        for (int mode : {1, 2}) {
            SCOPED_TRACE(std::string("port '") + port + "' mode " + std::to_string(mode));
            main_.port = port;
            services_.boxes.clear();
            main_.stores = 0;
            EXPECT_EQ(StartAgent(mode), 0);
            ASSERT_EQ(services_.boxes.size(), 1u);
            EXPECT_EQ(services_.boxes[0].caption, "NOTICE");
            EXPECT_EQ(services_.boxes[0].text, invalid);
            EXPECT_TRUE(services_.boxes[0].onTop);
            EXPECT_EQ(main_.stores, 0);
            EXPECT_EQ(IsAgentRunning(), 0);
        }
    }
    for (const char* port : {"1", "119", " 119 ", "65535", "00119"})
        EXPECT_EQ(IsValidPort(port), 1) << port;
    for (const char* port : {"", " ", "0", "65536", "99999999999999999999", "1.5"})
        EXPECT_EQ(IsValidPort(port), 0) << port;
}

// A search run checks its result directory before anything connects.
TEST_F(RunControlTest, AnUnusableResultDirectoryRefusesTheStart) {
    FakeNntpServer srv;  // any connection would be counted
    ASSERT_TRUE(srv.Start()) << srv.Error();
    SearchAllOn(srv, "harvox.t.none");

    const std::string file = home_.path("a-file");
    ASSERT_TRUE(WriteFileBytes(file, "x"));
    const std::string locked = home_.path("locked");
    ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
    const bool root = geteuid() == 0;  // root may write anywhere

    struct Case {
        std::string directory;
        const char* reason;
    };
    std::vector<Case> cases = {
        {file, "it is not a directory"},
        {file + "/sub", "Not a directory"},
    };
    if (!root) {
        cases.push_back({locked, "Permission denied"});
        cases.push_back({locked + "/new", "Permission denied"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        main_.resultDirectory = c.directory;
        services_.boxes.clear();
        EXPECT_EQ(StartAgent(RunSearch), 0);
        ASSERT_EQ(services_.boxes.size(), 1u);
        EXPECT_EQ(services_.boxes[0].caption, "NOTICE");
        EXPECT_EQ(services_.boxes[0].text, "Cannot start Harvox: the result directory \"" +
                                               c.directory + "\" cannot be used: " + c.reason +
                                               ".");
        EXPECT_EQ(IsAgentRunning(), 0);
    }
    EXPECT_EQ(srv.Connections(), 0u);

    // A missing directory is created, as before, and the run starts.
    main_.resultDirectory = home_.path("made/for/the/run");
    services_.boxes.clear();
    EXPECT_EQ(StartAgent(RunSearch), 1);
    EXPECT_TRUE(platform::IsDirectory(main_.resultDirectory));
    ASSERT_TRUE(WaitForRunEnd());
    chmod(locked.c_str(), 0700);
}

TEST_F(RunControlTest, LocalSearchButtonShowsResultsWindowAndTurnsButtons) {
    main_.searchType = LocalSearch;
    control_.btnSearchNowClick();
    EXPECT_EQ(main_.localWindowShown, 1);
    EXPECT_TRUE(core_.stopEnabled);
    EXPECT_FALSE(core_.searchEnabled);
    EXPECT_FALSE(core_.getNewListEnabled);
    ASSERT_TRUE(WaitForRunEnd());
    core_.Tick();
    EXPECT_FALSE(core_.stopEnabled);
    EXPECT_TRUE(core_.searchEnabled);
    EXPECT_TRUE(core_.getNewListEnabled);
    EXPECT_EQ(main_.agentStates, (std::vector<int>{1, 2}));
    ASSERT_FALSE(core_.lines.empty());
    EXPECT_NE(std::string(core_.lines[0].c_str()).find("Harvox Deactivated."), std::string::npos);
    EXPECT_EQ(core_.idle, 1);
}

TEST_F(RunControlTest, FourthStopEndsTheRunByForce) {
    // A server that greets, takes SLAVE and then never answers the GROUP;
    // once stopped, the run is held in its next line.
    HoldingLogSink holding(
        core_, [](const std::string&) { return AgentStopFlag.load() == 1; }, true);
    FakeNntpServer srv(60000, 30000);
    srv.AddConnection(FakeNntpServer::Script()
                          .Send("200 hello\r\n")
                          .ExpectLine("SLAVE")
                          .Send("202 slave\r\n")
                          .ReadLine()
                          .StaySilent(50000));
    ASSERT_TRUE(srv.Start()) << srv.Error();
    SearchAllOn(srv, "harvox.t.stop");

    control_.btnSearchNowClick();
    ASSERT_EQ(IsAgentRunning(), 1);
    holding.Watch(ActiveRunNumber());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (srv.Lines(0).size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(srv.Lines(0).size(), 2u);
    EXPECT_EQ(srv.Lines(0)[1], "GROUP harvox.t.stop");

    for (int press = 1; press <= 3; ++press) {
        control_.btnStopClick();
        EXPECT_EQ(StopPressCount, press);
        EXPECT_EQ(IsAgentRunning(), 1) << "press " << press;
        EXPECT_EQ(AgentStopFlag.load(), 1);
    }
    control_.btnStopClick();
    EXPECT_EQ(IsAgentRunning(), 0);  // at once, not at the agent's next check
    EXPECT_EQ(StopAgent(), 0);       // nothing left to stop
    EXPECT_EQ(KillAgent(), 0);
    EXPECT_TRUE(srv.WaitDone(10000));
    holding.Release();

    core_.Tick();
    ASSERT_FALSE(core_.lines.empty());
    EXPECT_NE(std::string(core_.lines[0].c_str()).find("Harvox Terminated."), std::string::npos);
    EXPECT_STREQ(core_.statusShown.c_str(), "   >> HALTED <<");
    EXPECT_EQ(core_.idle, 1);
    EXPECT_EQ(main_.agentStates, (std::vector<int>{1, 2}));
    EXPECT_FALSE(core_.stopEnabled);
}

TEST_F(RunControlTest, ScheduleOfThreeFilesEverySixtyMinutes) {
    const std::vector<std::string> files = {SearchFile("one.sea", LocalSearch),
                                            SearchFile("two.sea", LocalSearch),
                                            SearchFile("three.sea", LocalSearch)};
    ScheduledExecutionInfo& s = Schedule(files);
    core_.Tick();
    EXPECT_TRUE(main_.loadedFiles.empty());  // due in a minute
    EXPECT_TRUE(core_.stopEnabled);
    EXPECT_STREQ(core_.searchCaption.c_str(), "Search Now");

    const int order[] = {0, 1, 2, 0, 1};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("scheduled run " + std::to_string(i + 1));
        services_.clock = s.nextRun + 1;  // the tick comes a moment late
        core_.Tick();
        ASSERT_EQ(main_.loadedFiles.size(), static_cast<std::size_t>(i + 1));
        const std::string& path = files[order[i]];
        EXPECT_EQ(main_.loadedFiles.back(), path);
        ASSERT_TRUE(WaitForRunEnd());
        EXPECT_TRUE(Listed(core_, path + ": Loaded search file: \"" + path + "\"."));
        EXPECT_EQ(s.state, ScheduledExecutionInfo::Armed);
        EXPECT_EQ(s.fileIndex, static_cast<unsigned>(order[i] + 1) % 3u);
        EXPECT_EQ(s.nextRun, services_.clock + 3600);  // one interval after the run's end
        core_.Tick();
        EXPECT_EQ(main_.loadedFiles.size(), static_cast<std::size_t>(i + 1));
    }
    EXPECT_EQ(main_.localWindowShown, 5);

    // Search while a scheduled search runs only beeps; Stop cancels the schedule.
    s.state = ScheduledExecutionInfo::Running;
    control_.btnSearchNowClick();
    EXPECT_EQ(services_.beeps, 1);
    EXPECT_EQ(main_.loadedFiles.size(), 5u);
    main_.agentStates.clear();
    control_.btnStopClick();
    EXPECT_EQ(s.state, ScheduledExecutionInfo::Idle);
    EXPECT_EQ(main_.agentStates, std::vector<int>{2});
}

TEST_F(RunControlTest, UnloadableFileMidScheduleMovesOn) {
    const std::vector<std::string> files = {SearchFile("one.sea", LocalSearch),
                                            home_.path("missing.sea"),
                                            SearchFile("three.sea", LocalSearch)};
    ScheduledExecutionInfo& s = Schedule(files);
    services_.clock = s.nextRun + 1;  // the tick comes a moment late
    core_.Tick();
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_EQ(s.fileIndex, 1u);

    services_.clock = s.nextRun + 1;  // the tick comes a moment late
    const int stores = main_.stores;
    services_.boxes.clear();
    core_.Tick();
    EXPECT_EQ(main_.loadedFiles.back(), files[1]);
    EXPECT_EQ(main_.stores, stores);  // nothing started
    EXPECT_EQ(IsAgentRunning(), 0);
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].caption, "Unable to read this file.");
    EXPECT_EQ(services_.boxes[0].text, files[1]);
    EXPECT_TRUE(Listed(core_, files[1] + ": UNABLE TO LOAD SEARCH FILE: \"" + files[1] + "\"."));
    // Not stranded: armed for the third file, one interval on, and saved so.
    EXPECT_EQ(s.state, ScheduledExecutionInfo::Armed);
    EXPECT_EQ(s.fileIndex, 2u);
    EXPECT_EQ(s.nextRun, services_.clock + 3600);
    ioSetupInfo saved("Quenbarrow Edition", 1.0);
    ASSERT_EQ(saved.Load(), 1);
    EXPECT_EQ(saved.schedule.fileIndex, 2u);
    EXPECT_EQ(saved.schedule.state, ScheduledExecutionInfo::Armed);

    services_.clock = s.nextRun + 1;  // the tick comes a moment late
    core_.Tick();
    EXPECT_EQ(main_.loadedFiles.back(), files[2]);
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(s.fileIndex, 0u);
    EXPECT_EQ(s.state, ScheduledExecutionInfo::Armed);
}

TEST_F(RunControlTest, RefusedScheduledStartMovesOn) {
    // A search file without groups: the start is refused.
    const std::vector<std::string> files = {SearchFile("nogroups.sea", SearchAll),
                                            SearchFile("two.sea", LocalSearch)};
    main_.host = "127.0.0.1";
    main_.port = "119";
    ScheduledExecutionInfo& s = Schedule(files);
    services_.clock = s.nextRun + 1;  // the tick comes a moment late
    core_.Tick();
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].text,
              "ERROR: No `Search Groups` to get articles from. Please select same.");
    EXPECT_EQ(IsAgentRunning(), 0);
    EXPECT_EQ(s.state, ScheduledExecutionInfo::Armed);
    EXPECT_EQ(s.fileIndex, 1u);
    EXPECT_EQ(s.nextRun, services_.clock + 3600);
    ioSetupInfo saved("Quenbarrow Edition", 1.0);
    ASSERT_EQ(saved.Load(), 1);
    EXPECT_EQ(saved.schedule.fileIndex, 1u);
}

TEST_F(RunControlTest, StopDuringScheduledRunKeepsControlsOffUntilTheRunEnds) {
    ScheduledExecutionInfo& s = TheSchedule();
    s.interval = 60;
    s.state = ScheduledExecutionInfo::Running;
    s.taken = 1;
    core_.SetRunButtons(true, false, false);
    AgentRunning = 1;  // a run still going
    control_.btnStopClick();
    EXPECT_EQ(s.state, ScheduledExecutionInfo::Idle);
    EXPECT_TRUE(main_.agentStates.empty());
    core_.Tick();
    EXPECT_TRUE(core_.stopEnabled);  // the run goes on
    AgentRunning = 0;                // ... and ends
    core_.Tick();
    EXPECT_EQ(main_.agentStates, std::vector<int>{2});
    EXPECT_FALSE(core_.stopEnabled);

    // Stop with an armed schedule and no run: the controls come back at once.
    main_.agentStates.clear();
    s.state = ScheduledExecutionInfo::Armed;
    control_.btnStopClick();
    EXPECT_EQ(s.state, ScheduledExecutionInfo::Idle);
    EXPECT_EQ(main_.agentStates, std::vector<int>{2});
}

}  // namespace

namespace {

// A run whose connect hangs (the server accepts and never greets) ends at
// once on the first Stop and on the forced end of a quit, without a box.
TEST_F(RunControlTest, StopAndQuitEndAHangingConnectAtOnce) {
    for (int quit = 0; quit < 2; ++quit) {
        SCOPED_TRACE(quit ? "quit" : "stop");
        FakeNntpServer srv(60000, 30000);
        srv.AddConnection(FakeNntpServer::Script().StaySilent(50000));
        ASSERT_TRUE(srv.Start()) << srv.Error();
        SearchAllOn(srv, "harvox.t.hang");
        services_.boxes.clear();

        control_.btnSearchNowClick();
        EXPECT_EQ(IsAgentRunning(), 1);
        EXPECT_TRUE(core_.stopEnabled);
        ASSERT_TRUE(srv.WaitForConnections(1, 5000));
        if (quit)
            EXPECT_EQ(KillAgent(), 1);
        else
            control_.btnStopClick();
        EXPECT_EQ(IsAgentRunning(), 0);  // at once, not after the greeting's time-outs
        for (int i = 0; i < 500 && !srv.ClientClosed(0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(srv.ClientClosed(0));  // the socket was shut down
        ASSERT_TRUE(WaitForRunEnd());
        services_.Drain();
        EXPECT_TRUE(services_.boxes.empty());
        EXPECT_STREQ(core_.statusShown.c_str(), "   >> HALTED <<");
        EXPECT_EQ(core_.idle, 1);
    }
}

// A scheduled start whose connect fails shows the two boxes and still moves
// the schedule on to its next file.
TEST_F(RunControlTest, AScheduledStartWhoseConnectFailsTakesItsRunEndStep) {
    const std::vector<std::string> files = {
        SearchFile("first.sea", DownloadAll, {"harvox.t.one"}),
        SearchFile("second.sea", DownloadAll, {"harvox.t.two"})};
    main_.host = "127.0.0.1";
    main_.port = std::to_string(ClosedPort());
    ScheduledExecutionInfo& s = Schedule(files);
    services_.clock = s.nextRun + 1;
    core_.Tick();
    EXPECT_EQ(s.state, ScheduledExecutionInfo::Running);
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_EQ(services_.boxes.size(), 2u);
    EXPECT_EQ(services_.boxes[0].text, "Cannot connect to host.");
    EXPECT_EQ(services_.boxes[1].text,
              "Harvox not started. Are you connected to your service provider?");
    EXPECT_EQ(s.state, ScheduledExecutionInfo::Armed);
    EXPECT_EQ(s.fileIndex, 1u);
    ioSetupInfo saved("Quenbarrow Edition", 1.0);
    ASSERT_EQ(saved.Load(), 1);
    EXPECT_EQ(saved.schedule.fileIndex, 1u);
}

}  // namespace

// While a StartsWaitForTheirRun lives, a thread that is detached is joined
// instead: its start returns only once the thread has ended, the worst order
// a run that ends at once can take. Otherwise the detach is passed on.
namespace {
std::atomic<bool> joinDetached{false};
}  // namespace

extern "C" int pthread_detach(pthread_t thread) {
    using Detach = int (*)(pthread_t);
    static const Detach next = reinterpret_cast<Detach>(dlsym(RTLD_NEXT, "pthread_detach"));
    if (joinDetached.load()) {
        timespec until{};
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_sec += 20;
        if (pthread_timedjoin_np(thread, nullptr, &until) == 0) return 0;
    }
    return next(thread);
}

namespace {

class StartsWaitForTheirRun {
public:
    StartsWaitForTheirRun() { joinDetached = true; }
    ~StartsWaitForTheirRun() { joinDetached = false; }
    StartsWaitForTheirRun(const StartsWaitForTheirRun&) = delete;
    StartsWaitForTheirRun& operator=(const StartsWaitForTheirRun&) = delete;
};

// Starts whose run ends before the start returns (a quick local search, a
// refused connect, a scheduled start whose connect is refused), many times
// over: each one shows its boxes, leaves no run active and, when scheduled,
// moves the schedule on. The starter never reads the run once its thread
// owns it.
TEST_F(RunControlTest, StartsWhoseRunEndsAtOnceAreRightEveryTime) {
    main_.host = "127.0.0.1";
    main_.port = std::to_string(ClosedPort());
    main_.groups = {"harvox.t.quick"};
    const std::vector<std::string> files = {
        SearchFile("first.sea", DownloadAll, {"harvox.t.one"}),
        SearchFile("second.sea", DownloadAll, {"harvox.t.two"})};
    const char* const notStarted =
        "Harvox not started. Are you connected to your service provider?";
    StartsWaitForTheirRun waiting;
    for (int kind = 0; kind < 3; ++kind) {
        if (kind == 2) Schedule(files);
        for (int i = 0; i < 50; ++i) {
            SCOPED_TRACE(std::string(kind == 0   ? "local search"
                                     : kind == 1 ? "refused connect"
                                                 : "scheduled, refused connect") +
                         ", start " + std::to_string(i));
            services_.boxes.clear();
            main_.agentStates.clear();
            ScheduledExecutionInfo& s = TheSchedule();
            if (kind == 0) {
                main_.searchType = LocalSearch;
                control_.btnSearchNowClick();
            } else if (kind == 1) {
                control_.btnGetNewListClick();
            } else {
                services_.clock = s.nextRun + 1;
                core_.Tick();
                EXPECT_EQ(s.state, ScheduledExecutionInfo::Running);
            }
            EXPECT_EQ(main_.agentStates, std::vector<int>{1});
            ASSERT_TRUE(WaitForRunEnd());
            EXPECT_EQ(IsAgentRunning(), 0);
            if (kind == 0) {
                EXPECT_TRUE(services_.boxes.empty());
                EXPECT_STREQ(core_.statusShown.c_str(), "   [ DONE ]");
                continue;
            }
            ASSERT_EQ(services_.boxes.size(), 2u);
            EXPECT_EQ(services_.boxes[0].text, "Cannot connect to host.");
            EXPECT_EQ(services_.boxes[1].text, notStarted);
            EXPECT_EQ(core_.idle, 1);
            if (kind == 2) {
                EXPECT_EQ(s.state, ScheduledExecutionInfo::Armed);
                EXPECT_EQ(s.fileIndex, static_cast<unsigned>(i + 1) % 2u);
            }
        }
    }
}

}  // namespace

namespace {

// The first Stop during the logon ends the run by force while its trace
// line of the SLAVE reply is under way; a new run starts at once. From the
// forced end on, nothing of the old run reaches the window, "HarvLog.TXT" or
// "StdLog.Log", it reads no resume state (a damaged "LRU_NG.BIN" would be
// set aside) and it posts no box, though its logon went through.
TEST_F(RunControlTest, AForcedEndDuringTheLogonSilencesTheRunForGood) {
    const int level = MessageLevel.load();
    MessageLevel = 3;                        // every line to the window and to "HarvLog.TXT"
    CreateSetupInfo().logonOptions = "1-+";  // the logon's socket trace
    CreateSetupInfo().appendLogs = 1;        // the new run keeps the old run's file
    const std::string state = NewsSearch::GroupStatePath().c_str();
    ASSERT_TRUE(WriteFileBytes(state, "no resume state"));
    const std::string trace = StdLogger().FileName();
    const std::string agentLog = HarvThread::GetLogFileName().c_str();

    HoldingLogSink holding(
        core_,
        [](const std::string& line) {
            return line.find("SOCKET: ") != std::string::npos &&
                   line.find("202 slave ok") != std::string::npos;
        },
        false);
    FakeNntpServer srv(60000, 30000);
    srv.AddConnection(FakeNntpServer::Script()
                          .Send("200 hello\r\n")
                          .Reply("SLAVE", "202 slave ok\r\n")
                          .StaySilent(20000));
    ASSERT_TRUE(srv.Start()) << srv.Error();
    SearchAllOn(srv, "harvox.t.logon");
    const int threads = ThreadCount();

    control_.btnSearchNowClick();
    holding.Watch(ActiveRunNumber());
    ASSERT_TRUE(holding.WaitForHeldLine(10000));
    control_.btnStopClick();
    EXPECT_EQ(IsAgentRunning(), 0);
    EXPECT_EQ(StopPressCount, 1);
    const std::string traced = ReadFileBytes(trace);
    const std::size_t logged = ReadFileBytes(agentLog).size();
    holding.Release();

    // The next run, while the old thread may still be on its way out.
    main_.searchType = LocalSearch;
    control_.btnSearchNowClick();
    ASSERT_TRUE(WaitForRunEnd());
    for (int i = 0; i < 2000 && ThreadCount() > threads; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(ThreadCount(), threads) << "the old run's thread did not end";
    services_.Drain();
    core_.Tick();

    // Newest first: the new run's lines, then the old run's closing line.
    std::size_t closing = 0;
    while (closing < core_.lines.size() &&
           std::string(core_.lines[closing].c_str()).find("Harvox Terminated.") ==
               std::string::npos)
        ++closing;
    ASSERT_LT(closing, core_.lines.size());
    for (std::size_t i = 0; i < closing; ++i) {
        const std::string line = core_.lines[i].c_str();
        EXPECT_EQ(line.find("SOCKET"), std::string::npos) << line;
        EXPECT_EQ(line.find("LRU_NG"), std::string::npos) << line;
    }
    EXPECT_EQ(ReadFileBytes(trace), traced);
    const std::string later = ReadFileBytes(agentLog).substr(logged);
    EXPECT_EQ(later.find("SOCKET"), std::string::npos) << later;
    EXPECT_NE(later.find("Harvox Deactivated."), std::string::npos) << later;  // the new run's
    EXPECT_EQ(ReadFileBytes(state), "no resume state");
    EXPECT_FALSE(PathExists(state + ".damaged"));
    EXPECT_TRUE(services_.boxes.empty());
    EXPECT_EQ(srv.Lines(0), std::vector<std::string>{"SLAVE"});
    MessageLevel = level;
}

}  // namespace
