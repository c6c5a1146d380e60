// Stop pressed once, or quitting, in each phase of a run ends the run within
// a second, whatever wait the run is in: the time-outs (100 s and more) stay
// as they are, the stop wakes the wait.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "agent/SearchTypes.h"
#include "agent/ioSetupInfo.h"
#include "agent/uHarvThread.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestHome.h"
#include "tests/ui/FakeMainWindowLink.h"
#include "tests/ui/WindowTestHelpers.h"
#include "ui/HarvoxLogCore.h"
#include "ui/RunControl.h"

namespace {

using Clock = std::chrono::steady_clock;
using Script = FakeNntpServer::Script;

// A loopback listener whose queue is full: a connect to it hangs in the
// handshake. Holds the one connection the queue takes.
class HangingListener {
public:
    // Binding to port 0 lets the system choose the port, and getsockname reads it back into a. The
    // listener never accepts, so filler_'s connection stays in the queue.
    HangingListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // Closes both sockets; each phase builds its own listener.
    ~HangingListener() {
        ::close(filler_);
        ::close(listener_);
    }
    int Port() const { return port_; }

private:
    int listener_ = -1;
    int filler_ = -1;
    int port_ = 0;
};

// A STAT reply for article n. For example, 3 gives "223 3 <t.stop.3@fake>".
std::string Stat(int n) {
    return "223 " + std::to_string(n) + " <t.stop." + std::to_string(n) + "@fake>\r\n";
}

// An ARTICLE reply with headers and one body line but no line ending the article, so the run stays
// reading the body.
std::string HalfArticle(int n) {
    const std::string a = "220 " + std::to_string(n) + " <t.stop." + std::to_string(n) +
                          "@fake> article\r\nFrom: a@b.invalid\r\nNewsgroups: t.stop\r\n"
                          "Subject: half\r\nMessage-ID: <t.stop." +
                          std::to_string(n) + "@fake>\r\n\r\nthe first lines of the body\r\n";
    return a;
}

// Greeting and SLAVE, as a run without logon goes through them.
Script Greeted() { return Script().Send("200 hello\r\n").Reply("SLAVE", "202 ok\r\n"); }

// Adds a GROUP reply for articles 1 to 3, after which the run asks for STAT 3.
Script InGroup() { return Greeted().Reply("GROUP t.stop", "211 3 1 3 t.stop\r\n"); }

// One phase of a run. mode picks the button to press, and hangingConnect points the run at the
// HangingListener instead of the fake server. logon sets a user and password, and scripts are the
// server's connections in order.
struct Phase {
    const char* name;
    int mode;  // RunSearch or RunGroupList
    bool hangingConnect;
    bool logon;
    std::vector<Script> scripts;
    // The run is in the phase once the last connection received this.
    std::string reached;
};

// Rebuilds the setup info for each test and points the main window link at group t.stop, searching
// all of it into the test home's NEWS directory. The destructor waits up to 20 s for any run to
// end before destroying the setup info.
class StopPhasesTest : public ::testing::Test {
protected:
    StopPhasesTest() {
        DestroySetupInfo();
        CreateSetupInfo();
        main_.resultDirectory = home_.path("NEWS");
        main_.groups = {"t.stop"};
        main_.filterLines = {" <must contain> word"};
        main_.searchType = SearchAll;
    }
    ~StopPhasesTest() override {
        WaitForRunEnd(20000);
        DestroySetupInfo();
    }

    // Ticks the window's core until no run is active; false after ms.
    bool WaitForRunEnd(int ms) {
        const auto start = Clock::now();
        while (MsSince(start) < ms) {
            // Sampled before the drain and tick, so one more tick runs after the run ends and
            // takes in what it posted.
            const bool running = IsAgentRunning();
            services_.Drain();
            core_.Tick();
            if (!running) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    TestHome home_;
    FakeWindowServices services_;
    FakeMainWindowLink main_;
    HarvoxLogCore core_;
    RunControl control_{core_, main_};
};

TEST_F(StopPhasesTest, OneStopOrQuittingEndsTheRunWithinASecondInEveryPhase) {
    // Each phase leaves the server silent for 50 s at its point, far past the 5 s wait, so only
    // the stop can end the run. In the reopen phase, the first connection is reset mid-article and
    // the second one stays silent.
    const std::vector<Phase> phases = {
        {"connect", RunSearch, true, false, {}, ""},
        {"greeting", RunSearch, false, false, {Script().StaySilent(50000)}, ""},
        {"logon",
         RunSearch,
         false,
         true,
         {Script().Send("200 hello\r\n").ReadLine().StaySilent(50000)},
         "bob\r\n"},
        {"GROUP",
         RunSearch,
         false,
         false,
         {Greeted().ReadLine().StaySilent(50000)},
         "GROUP t.stop\r\n"},
        {"STAT", RunSearch, false, false, {InGroup().ReadLine().StaySilent(50000)}, "STAT 3\r\n"},
        {"an article half read",
         RunSearch,
         false,
         false,
         {InGroup()
              .Reply("STAT 3", Stat(3))
              .ExpectLine("ARTICLE 3")
              .Send(HalfArticle(3))
              .StaySilent(50000)},
         "ARTICLE 3\r\n"},
        {"the group-list download",
         RunGroupList,
         false,
         false,
         {Greeted()
              .ExpectLine("LIST")
              .Send("215 list follows\r\nt.stop 3 1 y\r\n")
              .ReadLine()
              .StaySilent(50000)},
         "LIST\r\n\r\n"},
        {"a reopen",
         RunSearch,
         false,
         false,
         {InGroup().Reply("STAT 3", Stat(3)).ExpectLine("ARTICLE 3").Send(HalfArticle(3)).Reset(),
          Script().StaySilent(50000)},
         ""},
    };
    long long longest = 0;
    std::string longestPhase;
    // Every phase runs twice: first with btnStopClick, then with KillAgent as on quitting.
    for (int quit = 0; quit < 2; ++quit)
        for (const Phase& p : phases) {
            const std::string name = std::string(quit ? "quitting" : "Stop") + " during " + p.name;
            SCOPED_TRACE(name);
            FakeNntpServer srv(60000, 50000);
            HangingListener hanging;
            for (const Script& s : p.scripts) srv.AddConnection(s);
            ASSERT_TRUE(srv.Start()) << srv.Error();
            main_.host = srv.Host();
            main_.port = std::to_string(p.hangingConnect ? hanging.Port() : srv.Port());
            // Returns the settings the run reads. The logon is filled only for the logon phase and
            // cleared otherwise.
            ioSetupInfo& settings = CreateSetupInfo();
            settings.logonUser = p.logon ? "bob" : "";
            settings.logonPassword = p.logon ? "pw" : "";
            // Log lines, counts and boxes are cleared so each phase's checks see only its own run.
            core_.lines.clear();
            for (std::uint32_t& c : core_.counts) c = 0;
            services_.boxes.clear();

            if (p.mode == RunGroupList)
                control_.btnGetNewListClick();
            else
                control_.btnSearchNowClick();
            ASSERT_EQ(IsAgentRunning(), 1);
            // Into the phase: the last connection accepted and, when given, its text received.
            const std::size_t conns = p.scripts.size();
            if (conns > 0) {
                ASSERT_TRUE(srv.WaitForConnections(conns, 10000));
            }
            // Waits up to 10 s for the reached text on the last connection. Phases with no such
            // text skip the wait.
            const auto reach = Clock::now();
            while (!p.reached.empty() && MsSince(reach) < 10000 &&
                   srv.Received(conns - 1).find(p.reached) == std::string::npos)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!p.reached.empty()) {
                ASSERT_NE(srv.Received(conns - 1).find(p.reached), std::string::npos);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // waiting inside it
            ASSERT_EQ(IsAgentRunning(), 1);

            // Timing starts just before the stop, so ms covers the stop, the run's end and the
            // close seen by the server.
            const auto stop = Clock::now();
            if (quit)
                KillAgent();
            else
                control_.btnStopClick();
            const bool ended = WaitForRunEnd(5000);
            // The socket of the run was shut down: the server sees the client go.
            while (conns > 0 && !srv.ClientClosed(conns - 1) && MsSince(stop) < 5000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const long long ms = MsSince(stop);
            // A run still alive after 5 s is killed so the next phase starts without it.
            if (!ended) KillAgent();
            EXPECT_TRUE(ended) << "the run did not end in 5 s after " << name;
            EXPECT_LT(ms, 1000) << name << " took " << ms
                                << " ms to end the run (the bound is 1000 ms)";
            if (conns > 0) {
                EXPECT_TRUE(srv.ClientClosed(conns - 1));
            }
            if (ms > longest) {
                longest = ms;
                longestPhase = name;
            }
            // Ticks again after the end so the log lines and status the run posted reach core_.
            ASSERT_TRUE(WaitForRunEnd(5000));
            services_.Drain();
            core_.Tick();
            EXPECT_TRUE(services_.boxes.empty()) << name;  // a stopped run posts no box
            ASSERT_FALSE(core_.lines.empty());
            EXPECT_NE(std::string(core_.lines[0].c_str()).find("Harvox Terminated."),
                      std::string::npos)
                << name;
            EXPECT_STREQ(core_.statusShown.c_str(), "   >> HALTED <<") << name;
            // What the stop broke off is no error.
            EXPECT_EQ(core_.counts[HarvoxLogCore::Errors], 0u) << name;
        }
    // The slowest stop over all phases is printed and recorded as a test property.
    std::printf("Longest time from Stop to the run's end: %lld ms (%s)\n", longest,
                longestPhase.c_str());
    RecordProperty("LongestStopMs", static_cast<int>(longest));
}

}  // namespace
