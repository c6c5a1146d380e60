// The activity window while a run connects, offscreen against the real
// window: a server that accepts and never greets does not hold the window's
// thread, Stop is enabled and ends the attempt at once, and a failed connect
// shows its two boxes after the window went on working.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "agent/SearchTypes.h"
#include "agent/ioSetupInfo.h"
#include "agent/uHarvThread.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "tests/ui/BoxRecordingServices.h"
#include "tests/ui/FakeMainWindowLink.h"
#include "tests/ui/WindowTestHelpers.h"
#include "ui/QtWindowServices.h"
#include "ui/uHarvoxLog.h"

namespace {

using Clock = std::chrono::steady_clock;

// A 50 ms timer on the window's thread: how often it fired, and the longest
// time between two firings.
struct Heartbeat {
    QTimer timer;
    int beats = 0;
    long long longestGapMs = 0;
    Clock::time_point last = Clock::now();

    Heartbeat() {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const long long gap = MsSince(last);
            if (gap > longestGapMs) longestGapMs = gap;
            last = Clock::now();
            ++beats;
        });
        timer.start();
    }
};

class ActivityConnectTest : public ::testing::Test {
protected:
    ActivityConnectTest() {
        QtTestApp();
        services_.Install();
        DestroySetupInfo();
        CreateSetupInfo();
        main_.groups = {"harvox.t.connect"};
        main_.filterLines = {" <must contain> word"};
        main_.searchType = SearchAll;
        main_.resultDirectory = home_.path("NEWS");
    }
    ~ActivityConnectTest() override {
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (IsAgentRunning() && Clock::now() < until) ProcessQtEvents(10);
        DestroySetupInfo();
    }

    TestHome home_;
    BoxRecordingServices services_;
    FakeMainWindowLink main_;
};

TEST_F(ActivityConnectTest, ASilentServerNeverHoldsTheWindowAndStopEndsTheAttempt) {
    FakeNntpServer srv(60000, 30000);
    srv.AddConnection(FakeNntpServer::Script().StaySilent(50000));  // accepts, never greets
    ASSERT_TRUE(srv.Start()) << srv.Error();
    main_.host = srv.Host();
    main_.port = std::to_string(srv.Port());

    THarvoxLog window(main_);
    window.show();
    ProcessQtEvents();
    Heartbeat heart;

    const auto pressed = Clock::now();
    window.btnSearchNow->click();
    EXPECT_LT(MsSince(pressed), 1000);  // the click returns; the connect goes on elsewhere
    EXPECT_TRUE(window.btnStop->isEnabled());
    EXPECT_FALSE(window.btnSearchNow->isEnabled());
    ASSERT_TRUE(srv.WaitForConnections(1, 5000));

    ProcessQtEvents(1000);
    EXPECT_EQ(IsAgentRunning(), 1);
    EXPECT_GE(heart.beats, 10);
    EXPECT_LT(heart.longestGapMs, 500);
    const std::string connecting = " Connecting to " + srv.Host() + ":" + main_.port + "...";
    EXPECT_EQ(window.ebpwStatus->text().toStdString(), connecting);
    EXPECT_TRUE(window.btnStop->isEnabled());

    const auto stop = Clock::now();
    window.btnStop->click();
    while ((IsAgentRunning() || window.btnStop->isEnabled()) && MsSince(stop) < 5000)
        ProcessQtEvents(5);
    const long long stopMs = MsSince(stop);
    std::printf("Stop ended the silent connect in %lld ms\n", stopMs);
    RecordProperty("StopMs", static_cast<int>(stopMs));
    EXPECT_LT(stopMs, 1000);
    EXPECT_EQ(IsAgentRunning(), 0);
    EXPECT_FALSE(window.btnStop->isEnabled());
    EXPECT_TRUE(window.btnSearchNow->isEnabled());

    // The socket was shut down: the server sees the client go.
    for (int i = 0; i < 200 && !srv.ClientClosed(0); ++i) ProcessQtEvents(10);
    EXPECT_TRUE(srv.ClientClosed(0));
    // The end's lines come with the window's next ticks.
    for (int i = 0; i < 1000 && window.ebpwStatus->text() != "   >> HALTED <<"; ++i)
        ProcessQtEvents(10);
    EXPECT_TRUE(services_.boxes.empty()) << services_.boxes.front();
    EXPECT_EQ(window.ebpwStatus->text(), "   >> HALTED <<");
    ASSERT_GT(window.lbHarvoxMessages->count(), 0);
    EXPECT_TRUE(window.lbHarvoxMessages->item(0)->text().endsWith("Harvox Terminated."));
    EXPECT_EQ(main_.agentStates, (std::vector<int>{1, 2}));
    EXPECT_GE(heart.beats, 20);
}

TEST_F(ActivityConnectTest, AFailedConnectShowsItsTwoBoxesInOrder) {
    main_.host = "127.0.0.1";
    main_.port = std::to_string(ClosedPort());
    THarvoxLog window(main_);
    window.show();
    ProcessQtEvents();
    window.btnSearchNow->click();
    const auto until = Clock::now() + std::chrono::seconds(10);
    while ((services_.boxes.size() < 2 || window.btnStop->isEnabled()) && Clock::now() < until)
        ProcessQtEvents(10);
    EXPECT_EQ(services_.boxes,
              (std::vector<std::string>{
                  "Error: Cannot connect to host.",
                  "Error: Harvox not started. Are you connected to your service provider?"}));
    EXPECT_EQ(IsAgentRunning(), 0);
    EXPECT_FALSE(window.btnStop->isEnabled());
    EXPECT_TRUE(window.btnSearchNow->isEnabled());
    bool cause = false;
    for (int i = 0; i < window.lbHarvoxMessages->count(); ++i)
        cause |= window.lbHarvoxMessages->item(i)->text().endsWith(
            "port " + QString::fromStdString(main_.port) + ": connection refused.");
    EXPECT_TRUE(cause);
}

// A connection lost in the middle of an article is reopened like the first
// connect: the window shows the host and port being connected to with Stop
// enabled, and one press of Stop ends a reopened connection that never greets.
TEST_F(ActivityConnectTest, AReopenShowsConnectingAndStopEndsItAtOnce) {
    const std::string half =
        "220 1 <t.1@fake> article\r\nFrom: a@b.invalid\r\nSubject: s\r\nMessage-ID: "
        "<t.1@fake>\r\n\r\nthe first half\r\n";
    FakeNntpServer srv(60000, 30000);
    srv.AddConnection(FakeNntpServer::Script()
                          .Send("200 hello\r\n")
                          .Reply("SLAVE", "202 ok\r\n")
                          .Reply("GROUP harvox.t.connect", "211 1 1 1 harvox.t.connect\r\n")
                          .Reply("STAT 1", "223 1 <t.1@fake>\r\n")
                          .ExpectLine("ARTICLE 1")
                          .Send(half)
                          .Reset());
    srv.AddConnection(FakeNntpServer::Script().StaySilent(50000));  // accepts, never greets
    ASSERT_TRUE(srv.Start()) << srv.Error();
    main_.host = srv.Host();
    main_.port = std::to_string(srv.Port());

    THarvoxLog window(main_);
    window.show();
    ProcessQtEvents();
    window.btnSearchNow->click();
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (srv.Connections() < 2 && Clock::now() < until) ProcessQtEvents(10);
    ASSERT_EQ(srv.Connections(), 2u);
    // Inside the second connect, once a tick has shown it.
    const std::string connecting = " Connecting to " + srv.Host() + ":" + main_.port + "...";
    for (int i = 0; i < 1000 && window.ebpwStatus->text().toStdString() != connecting; ++i)
        ProcessQtEvents(10);
    EXPECT_EQ(IsAgentRunning(), 1);
    EXPECT_EQ(window.ebpwStatus->text().toStdString(), connecting);
    EXPECT_TRUE(window.btnStop->isEnabled());

    const auto stop = Clock::now();
    window.btnStop->click();
    while ((IsAgentRunning() || window.btnStop->isEnabled() || !srv.ClientClosed(1)) &&
           MsSince(stop) < 5000)
        ProcessQtEvents(5);
    const long long stopMs = MsSince(stop);
    std::printf("Stop ended the reopen in %lld ms\n", stopMs);
    RecordProperty("StopMs", static_cast<int>(stopMs));
    EXPECT_LT(stopMs, 1000) << "Stop during the reopen took " << stopMs << " ms";
    EXPECT_EQ(IsAgentRunning(), 0);
    EXPECT_TRUE(srv.ClientClosed(1));
    EXPECT_FALSE(window.btnStop->isEnabled());
    EXPECT_TRUE(window.btnSearchNow->isEnabled());
    EXPECT_TRUE(services_.boxes.empty());
    EXPECT_EQ(window.ebpwStatus->text(), "   >> HALTED <<");
    ASSERT_GT(window.lbHarvoxMessages->count(), 0);
    EXPECT_TRUE(window.lbHarvoxMessages->item(0)->text().endsWith("Harvox Terminated."));
    EXPECT_EQ(main_.agentStates, (std::vector<int>{1, 2}));
}

}  // namespace
