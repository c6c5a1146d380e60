// Whole search runs whose connection breaks on the scripted fake server: the
// run reopens it and goes on with the article that broke, at most three
// times, and ends with one error line when it cannot.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent/NewsSearch.h"
#include "agent/uHarvThread.h"
#include "platform/FileSystem.h"
#include "tests/agent/HarvRunSupport.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestHome.h"

namespace {

using Script = FakeNntpServer::Script;

std::string Article(const std::string& group, int n) {
    const std::string id = "<" + group + "." + std::to_string(n) + "@fake>";
    return "220 " + std::to_string(n) + " " + id + " article\r\n" +
           "Path: fake!not-for-mail\r\nFrom: a@b.invalid\r\nNewsgroups: " + group +
           "\r\nSubject: " + group + " " + std::to_string(n) + "\r\nMessage-ID: " + id +
           "\r\n\r\nbody of " + std::to_string(n) + "\r\n.\r\n";
}

std::string Stat(const std::string& group, int n) {
    return "223 " + std::to_string(n) + " <" + group + "." + std::to_string(n) + "@fake>\r\n";
}

// Greeting, SLAVE and the GROUP of a group of articles 1 to 3.
Script Opened(const std::string& group) {
    return Script()
        .Send("200 hello\r\n")
        .Reply("SLAVE", "202 ok\r\n")
        .Reply("GROUP " + group, "211 3 1 3 " + group + "\r\n");
}

// The backward walk of t.a up to the ARTICLE 2 that breaks off halfway.
Script UpToTheBreak() {
    const std::string two = Article("t.a", 2);
    return Opened("t.a")
        .Reply("STAT 3", Stat("t.a", 3))
        .Reply("ARTICLE 3", Article("t.a", 3))
        .Reply("STAT 2", Stat("t.a", 2))
        .ExpectLine("ARTICLE 2")
        .Send(two.substr(0, two.size() / 2));
}

// A reopened connection that fetches article 2 again, walks on to 1, and
// then serves the group t.b of one article.
Script Resumed() {
    return Opened("t.a")
        .Reply("ARTICLE 2", Article("t.a", 2))
        .Reply("STAT 1", Stat("t.a", 1))
        .Reply("ARTICLE 1", Article("t.a", 1))
        .Reply("GROUP t.b", "211 1 1 1 t.b\r\n")
        .Reply("STAT 1", Stat("t.b", 1))
        .Reply("ARTICLE 1", Article("t.b", 1));
}

class ReconnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        MessageLevel = 1;
        AgentStopFlag = 0;
        dir_ = home_.path("news");
    }
    void TearDown() override { EXPECT_TRUE(WaitForAgentEnd()); }

    // A Download All run over t.a and t.b, with the time-outs shortened
    // (a time-out second lasts 10 ms: the 15 s pause inside an article, 150 ms).
    void Run(FakeNntpServer& srv) {
        ASSERT_TRUE(srv.Start()) << srv.Error();
        RunSettings(srv.Host(), srv.Port(), dir_);
        log_.Clear();
        auto* thread = new HarvThread;
        thread->server.socket.secondMs = 10;
        ASSERT_EQ(thread->Start(RunSearch, Inputs({"t.a", "t.b"}, {}, 3)), 1);
        ASSERT_TRUE(WaitForAgentEnd());
        EXPECT_TRUE(srv.WaitDone(5000));
    }
    std::vector<std::string> Files() { return FileNamesIn(dir_); }
    NewsGroup State(const char* group) {
        Array<NewsGroup, unsigned int> groups;
        groups[0].SetName(group);
        NewsSearch().LoadGroupState(groups);
        return groups[0];
    }

    TestHome home_;
    std::string dir_;
    FakeWindowServices services_;
    RecordingLogSink log_;
};

const char kLost[] = "Connection to `127.0.0.1` lost; reopening it (";

TEST_F(ReconnectTest, ABrokenArticleIsFetchedAgainOnANewConnection) {
    // How the first connection breaks inside ARTICLE 2.
    enum Break { Reset, Close, Pause };
    const struct {
        const char* name;
        Break how;
    } breaks[] = {
        {"reset", Reset},
        {"close", Close},
        {"pause of more than 15 s", Pause},
    };
    for (const auto& b : breaks) {
        SCOPED_TRACE(b.name);
        dir_ = home_.path(std::string("news-") + std::to_string(b.how));
        platform::RemoveFile(NewsSearch::GroupStatePath().c_str());
        FakeNntpServer srv;
        Script first = UpToTheBreak();
        if (b.how == Reset)
            first.Reset();
        else if (b.how == Close)
            first.Close();
        else
            first.StaySilent(3000);
        srv.AddConnection(first);
        srv.AddConnection(Resumed());
        Run(srv);
        EXPECT_EQ(srv.Problems(), std::vector<std::string>{});
        EXPECT_EQ(srv.Connections(), 2u);
        EXPECT_EQ(Files(),
                  (std::vector<std::string>{"t.a 1.TXT", "t.a 2.TXT", "t.a 3.TXT", "t.b 1.TXT"}))
            << log_.Dump();
        EXPECT_EQ(log_.CountHolding(kLost), 1) << log_.Dump();
        EXPECT_EQ(log_.CountHolding(std::string(kLost) + "1 of 3)."), 1);
        EXPECT_EQ(log_.CountHolding("Unable to locate news-group"), 0);
        EXPECT_EQ(log_.Count(LogKind::Matched), 4);
        EXPECT_EQ(log_.Count(LogKind::Skipped), 0);
        EXPECT_EQ(log_.CountHolding("= Examined 3 articles from t.a"), 1);
        EXPECT_EQ(log_.CountHolding("= Examined 1 articles from t.b"), 1);
        EXPECT_EQ(log_.Texts().back(), "Harvox Deactivated.");
        // The article that broke is counted once.
        EXPECT_EQ(State("t.a").examinedTotal, 3);
        EXPECT_EQ(State("t.a").highestSeen, 3);
        EXPECT_EQ(State("t.a").lowestSeen, 1);
    }
}

TEST_F(ReconnectTest, AFourthBreakEndsTheRunWithOneErrorLine) {
    FakeNntpServer srv;
    for (int i = 0; i < 4; ++i) {
        Script s = i == 0 ? UpToTheBreak()
                          : Opened("t.a").ExpectLine("ARTICLE 2").Send("220 2 <t.a.2@fake>\r\n");
        srv.AddConnection(s.Reset());
    }
    Run(srv);
    EXPECT_EQ(srv.Problems(), std::vector<std::string>{});
    EXPECT_EQ(srv.Connections(), 4u);
    EXPECT_EQ(Files(), std::vector<std::string>{"t.a 3.TXT"});
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(log_.CountHolding(std::string(kLost) + std::to_string(i) + " of 3)."), 1)
            << log_.Dump();
    EXPECT_EQ(log_.CountHolding("! ERROR: Lost the connection to `127.0.0.1` and could not "
                                "reopen it: it was reopened 3 times already. The run ends."),
              1);
    // The group that was not reached is not reported missing.
    EXPECT_EQ(log_.CountHolding("Unable to locate news-group"), 0);
    EXPECT_EQ(log_.CountHolding("===== t.b ====="), 0);
    EXPECT_EQ(log_.Texts().back(), "Harvox Deactivated.");
    EXPECT_EQ(State("t.a").examinedTotal, 1);
    EXPECT_STREQ(State("t.b").name.c_str(), "t.b");  // its state is still stored
}

TEST_F(ReconnectTest, AConnectionThatCannotBeReopenedEndsTheRun) {
    FakeNntpServer srv;
    srv.AddConnection(UpToTheBreak().Reset());  // a second connection is closed at once
    Run(srv);
    EXPECT_EQ(srv.Connections(), 2u);
    EXPECT_EQ(Files(), std::vector<std::string>{"t.a 3.TXT"});
    EXPECT_EQ(log_.CountHolding(std::string(kLost) + "1 of 3)."), 1) << log_.Dump();
    EXPECT_EQ(log_.CountHolding("! ERROR: Lost the connection to `127.0.0.1` and could not "
                                "reopen it: the server closed the connection. The run ends."),
              1);
    EXPECT_EQ(log_.CountHolding("Unable to connect"), 0);
    EXPECT_EQ(log_.CountHolding("Unable to locate news-group"), 0);
}

// A stop while the article breaks off reopens nothing.
TEST_F(ReconnectTest, AStoppedRunDoesNotReopen) {
    FakeNntpServer srv;
    srv.AddConnection(UpToTheBreak().StaySilent(3000));
    ASSERT_TRUE(srv.Start()) << srv.Error();
    RunSettings(srv.Host(), srv.Port(), dir_);
    auto* thread = new HarvThread;
    thread->server.socket.secondMs = 50;  // the pause inside the article: 750 ms
    ASSERT_EQ(thread->Start(RunSearch, Inputs({"t.a", "t.b"}, {}, 3)), 1);
    for (int i = 0; i < 1000 && srv.Received(0).find("ARTICLE 2") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    {
        std::lock_guard<std::mutex> hold(AgentLock);
        ASSERT_EQ(IsAgentRunning(), 1);
        thread->Stop();
    }
    ASSERT_TRUE(WaitForAgentEnd());
    EXPECT_EQ(srv.Connections(), 1u);
    EXPECT_EQ(log_.CountHolding(kLost), 0) << log_.Dump();
    EXPECT_EQ(log_.Texts().back(), "Harvox Terminated.");
}

}  // namespace
