// Whole search runs whose connection breaks on the scripted fake server: the
// run reopens it and goes on with the article that broke, skips an article
// that breaks the new connection too, reopens at most three times in a row,
// and ends with one error line and the usual closing lines when it cannot.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "_H/StdLogger.h"
#include "agent/NewsSearch.h"
#include "agent/SearchTypes.h"
#include "agent/uHarvThread.h"
#include "platform/FileSystem.h"
#include "tests/agent/HarvRunSupport.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestHome.h"

namespace {

using Script = FakeNntpServer::Script;

std::string ArticleText(const std::string& group, int n) {
    const std::string id = "<" + group + "." + std::to_string(n) + "@fake>";
    return "220 " + std::to_string(n) + " " + id + " article\r\n" +
           "Path: fake!not-for-mail\r\nFrom: a@b.invalid\r\nNewsgroups: " + group +
           "\r\nSubject: " + group + " " + std::to_string(n) + "\r\nMessage-ID: " + id +
           "\r\n\r\nbody of " + std::to_string(n) + "\r\n.\r\n";
}

std::string Stat(const std::string& group, int n) {
    return "223 " + std::to_string(n) + " <" + group + "." + std::to_string(n) + "@fake>\r\n";
}

// Greeting, SLAVE and the GROUP of a group of articles 1 to last.
Script Opened(const std::string& group, int last = 3) {
    const std::string n = std::to_string(last);
    return Script()
        .Send("200 hello\r\n")
        .Reply("SLAVE", "202 ok\r\n")
        .Reply("GROUP " + group, "211 " + n + " 1 " + n + " " + group + "\r\n");
}

// The first half of an article's reply.
std::string Half(const std::string& group, int n) {
    const std::string a = ArticleText(group, n);
    return a.substr(0, a.size() / 2);
}

// The backward walk of t.a up to the ARTICLE 2 that breaks off halfway.
Script UpToTheBreak() {
    const std::string two = ArticleText("t.a", 2);
    return Opened("t.a")
        .Reply("STAT 3", Stat("t.a", 3))
        .Reply("ARTICLE 3", ArticleText("t.a", 3))
        .Reply("STAT 2", Stat("t.a", 2))
        .ExpectLine("ARTICLE 2")
        .Send(two.substr(0, two.size() / 2));
}

// A reopened connection that fetches article 2 again, walks on to 1, and
// then serves the group t.b of one article.
Script Resumed() {
    return Opened("t.a")
        .Reply("ARTICLE 2", ArticleText("t.a", 2))
        .Reply("STAT 1", Stat("t.a", 1))
        .Reply("ARTICLE 1", ArticleText("t.a", 1))
        .Reply("GROUP t.b", "211 1 1 1 t.b\r\n")
        .Reply("STAT 1", Stat("t.b", 1))
        .Reply("ARTICLE 1", ArticleText("t.b", 1));
}

class ReconnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        MessageLevel = 1;
        AgentStopFlag = 0;
        dir_ = home_.path("news");
    }
    void TearDown() override { EXPECT_TRUE(WaitForAgentEnd()); }

    // A Download All run (or the given type) over t.a and t.b, with the
    // time-outs shortened (a time-out second lasts 10 ms: the 15 s pause
    // inside an article, 150 ms).
    void Run(FakeNntpServer& srv, int type = DownloadAll) {
        ASSERT_TRUE(srv.Start()) << srv.Error();
        RunSettings(srv.Host(), srv.Port(), dir_);
        log_.Clear();
        auto* thread = new HarvThread;
        thread->server.socket.secondMs = 10;
        ASSERT_EQ(thread->Start(RunSearch, Inputs({"t.a", "t.b"}, {}, type)), 1);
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
        MessageLevel = 2;  // every line, also those of level 1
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
        // A cut that lost nothing is no error; its reopen line tells of it.
        EXPECT_EQ(log_.Count(LogKind::Error), 0) << log_.Dump();
        EXPECT_EQ(log_.Count(LogKind::NotWritten), 0);
        // The reopen is a connect like the first.
        EXPECT_EQ(log_.CountHolding("Connecting to 127.0.0.1:" + std::to_string(srv.Port())), 2);
        EXPECT_EQ(log_.Count(LogKind::Connecting), 2);
        EXPECT_EQ(log_.CountHolding("= Examined 3 articles from t.a"), 1);
        EXPECT_EQ(log_.CountHolding("= Examined 1 articles from t.b"), 1);
        EXPECT_EQ(log_.Texts().back(), "Harvox Deactivated.");
        // The article that broke is counted once.
        EXPECT_EQ(State("t.a").examinedTotal, 3);
        EXPECT_EQ(State("t.a").highestSeen, 3);
        EXPECT_EQ(State("t.a").lowestSeen, 1);
    }
}

// Article 2 breaks the first connection and the reopened one: it is
// skipped, and every later connection breaks at its first STAT. The fourth
// break in a row ends the run, with the closing lines of any run.
TEST_F(ReconnectTest, AServerThatBreaksEveryConnectionEndsTheRunAfterThreeReopens) {
    FakeNntpServer srv;
    srv.AddConnection(UpToTheBreak().Reset());
    srv.AddConnection(Opened("t.a").ExpectLine("ARTICLE 2").Send("220 2 <t.a.2@fake>\r\n").Reset());
    for (int i = 0; i < 2; ++i) srv.AddConnection(Opened("t.a").ExpectLine("STAT 1").Reset());
    Run(srv);
    EXPECT_EQ(srv.Problems(), std::vector<std::string>{});
    EXPECT_EQ(srv.Connections(), 4u);
    EXPECT_EQ(Files(), std::vector<std::string>{"t.a 3.TXT"});
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(log_.CountHolding(std::string(kLost) + std::to_string(i) + " of 3)."), 1)
            << log_.Dump();
    const char skipped[] =
        "! ERROR: Article 2 of t.a skipped: it broke the connection again. The resume point "
        "does not wait for it.";
    EXPECT_EQ(log_.CountHolding(skipped), 1);
    const char gone[] =
        "! ERROR: Lost the connection to `127.0.0.1` and could not reopen it: it was reopened 3 "
        "times already. The run ends.";
    EXPECT_EQ(log_.CountHolding(gone), 1);
    EXPECT_EQ(log_.Count(LogKind::Error), 2);  // the skip and the end
    // The group that was not reached is not reported missing.
    EXPECT_EQ(log_.CountHolding("Unable to locate news-group"), 0);
    EXPECT_EQ(log_.CountHolding("===== t.b ====="), 0);
    const std::vector<std::string> texts = log_.Texts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()),
              (std::vector<std::string>{gone, "= Examined 1 articles from t.a",
                                        "= Examined a total of 1 articles from [2] news groups.",
                                        "Harvox Deactivated."}));
    EXPECT_EQ(State("t.a").examinedTotal, 1);
    EXPECT_STREQ(State("t.b").name.c_str(), "t.b");  // its state is still stored
}

// One bad article in a longer group costs only itself: a forward walk over
// 1 to 5 where article 2 breaks two connections and article 4 one. The
// limit counts reopens in a row, so the second cut starts again at 1 of 3.
TEST_F(ReconnectTest, AnArticleThatBreaksEveryConnectionIsSkipped) {
    FakeNntpServer srv;
    srv.AddConnection(Opened("t.a", 5)
                          .Reply("STAT 1", Stat("t.a", 1))
                          .Reply("ARTICLE 1", ArticleText("t.a", 1))
                          .Reply("STAT 2", Stat("t.a", 2))
                          .ExpectLine("ARTICLE 2")
                          .Send(Half("t.a", 2))
                          .Close());
    srv.AddConnection(Opened("t.a", 5).ExpectLine("ARTICLE 2").Send(Half("t.a", 2)).Reset());
    srv.AddConnection(Opened("t.a", 5)
                          .Reply("STAT 3", Stat("t.a", 3))
                          .Reply("ARTICLE 3", ArticleText("t.a", 3))
                          .Reply("STAT 4", Stat("t.a", 4))
                          .ExpectLine("ARTICLE 4")
                          .Send(Half("t.a", 4))
                          .Close());
    srv.AddConnection(Opened("t.a", 5)
                          .Reply("ARTICLE 4", ArticleText("t.a", 4))
                          .Reply("STAT 5", Stat("t.a", 5))
                          .Reply("ARTICLE 5", ArticleText("t.a", 5))
                          .Reply("GROUP t.b", "211 1 1 1 t.b\r\n")
                          .Reply("STAT 1", Stat("t.b", 1))
                          .Reply("ARTICLE 1", ArticleText("t.b", 1)));
    Run(srv, DownloadNew);
    EXPECT_EQ(srv.Problems(), std::vector<std::string>{});
    EXPECT_EQ(srv.Connections(), 4u);
    EXPECT_EQ(Files(), (std::vector<std::string>{"t.a 1.TXT", "t.a 3.TXT", "t.a 4.TXT", "t.a 5.TXT",
                                                 "t.b 1.TXT"}))
        << log_.Dump();
    EXPECT_EQ(log_.CountHolding(std::string(kLost) + "1 of 3)."), 2) << log_.Dump();
    EXPECT_EQ(log_.CountHolding(std::string(kLost) + "2 of 3)."), 1);
    EXPECT_EQ(log_.CountHolding(std::string(kLost) + "3 of 3)."), 0);
    EXPECT_EQ(log_.CountHolding("! ERROR: Article 2 of t.a skipped: it broke the connection "
                                "again. The resume point does not wait for it."),
              1);
    EXPECT_EQ(log_.Count(LogKind::Error), 1);
    EXPECT_EQ(log_.CountHolding("could not reopen"), 0);
    EXPECT_EQ(log_.CountHolding("= Examined 4 articles from t.a"), 1);
    EXPECT_EQ(log_.CountHolding("= Examined a total of 5 articles from [2] news groups."), 1);
    EXPECT_EQ(log_.Texts().back(), "Harvox Deactivated.");
    // The skipped article does not hold the resume point back.
    EXPECT_EQ(State("t.a").highestSeen, 5);
    EXPECT_EQ(State("t.a").examinedTotal, 4);
}

// The run ends after the one error line with the closing lines of any run:
// here the article fetched could not be written (the result directory lies
// under a file).
TEST_F(ReconnectTest, AConnectionThatCannotBeReopenedEndsTheRunWithItsClosingLines) {
    ASSERT_TRUE(WriteFileBytes(home_.path("file"), "x"));
    dir_ = home_.path("file/news");
    FakeNntpServer srv;
    srv.AddConnection(UpToTheBreak().Reset());  // a second connection is closed at once
    Run(srv);
    EXPECT_EQ(srv.Connections(), 2u);
    EXPECT_EQ(log_.CountHolding(std::string(kLost) + "1 of 3)."), 1) << log_.Dump();
    const char gone[] =
        "! ERROR: Lost the connection to `127.0.0.1` and could not reopen it: the server closed "
        "the connection. The run ends.";
    EXPECT_EQ(log_.CountHolding(gone), 1);
    EXPECT_EQ(log_.CountHolding("Unable to connect"), 0);
    EXPECT_EQ(log_.CountHolding("Unable to locate news-group"), 0);
    EXPECT_EQ(log_.Count(LogKind::NotWritten), 1);
    EXPECT_EQ(log_.Count(LogKind::Error), 1);
    const std::vector<std::string> texts = log_.Texts();
    ASSERT_GE(texts.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 5, texts.end()),
              (std::vector<std::string>{gone, "= Examined 1 articles from t.a",
                                        "= Examined a total of 1 articles from [2] news groups.",
                                        "! ERROR: 1 qualifying article was not written to disk.",
                                        "Harvox Deactivated."}))
        << log_.Dump();
    EXPECT_EQ(State("t.a").examinedTotal, 1);  // what was examined is stored
}

// A password that a server sends back in its greeting is masked in the
// socket trace of the first connection and of the reopened one: in the
// activity lines, in "HarvLog.TXT" and in "StdLog.Log".
TEST_F(ReconnectTest, ThePasswordIsMaskedFromTheFirstByteAcrossAReopen) {
    const std::string secret = "pw9sec";
    auto loggedOn = [&] {
        return Script()
            .Send("200 hi " + secret + "\r\n")
            .Reply("bob", "500 what\r\n")
            .Reply("AUTHINFO USER bob", "381 more\r\n")
            .Reply("AUTHINFO PASS " + secret, "281 ok " + secret + "\r\n")
            .Reply("SLAVE", "202 ok\r\n")
            .Reply("GROUP t.a", "211 1 3 3 t.a\r\n");
    };
    FakeNntpServer srv;
    srv.AddConnection(loggedOn()
                          .Reply("STAT 3", Stat("t.a", 3))
                          .ExpectLine("ARTICLE 3")
                          .Send(Half("t.a", 3))
                          .Reset());
    srv.AddConnection(loggedOn()
                          .Reply("ARTICLE 3", ArticleText("t.a", 3))
                          .Reply("GROUP t.b", "211 1 1 1 t.b\r\n")
                          .Reply("STAT 1", Stat("t.b", 1))
                          .Reply("ARTICLE 1", ArticleText("t.b", 1)));
    ASSERT_TRUE(srv.Start()) << srv.Error();
    ioSetupInfo& s = RunSettings(srv.Host(), srv.Port(), dir_);
    s.logonUser = "bob";
    s.logonPassword = secret.c_str();
    s.logonOptions = "1-+";  // the socket trace of connect and logon
    MessageLevel = 3;
    log_.Clear();
    auto* thread = new HarvThread;
    thread->server.socket.secondMs = 10;
    ASSERT_EQ(thread->Start(RunSearch, Inputs({"t.a", "t.b"}, {}, DownloadAll)), 1);
    ASSERT_TRUE(WaitForAgentEnd());
    EXPECT_TRUE(srv.WaitDone(5000));
    EXPECT_EQ(srv.Problems(), std::vector<std::string>{});
    EXPECT_EQ(srv.Connections(), 2u);
    EXPECT_EQ(log_.CountHolding(std::string(kLost) + "1 of 3)."), 1) << log_.Dump();
    EXPECT_EQ(log_.CountHolding("SOCKET: StdSocket::Receive(RESULT) 200 hi ********"), 2)
        << log_.Dump();
    EXPECT_EQ(log_.CountHolding("SOCKET: StdSocket::Receive(RESULT) 281 ok ********"), 2);
    EXPECT_EQ(log_.CountHolding(secret), 0) << log_.Dump();
    const std::string harvLog = ReadFileBytes(HarvThread::GetLogFileName().c_str());
    EXPECT_NE(harvLog.find("200 hi ********"), std::string::npos);
    EXPECT_EQ(harvLog.find(secret), std::string::npos) << harvLog;
    StdLogger plain;  // names "StdLog.Log" in the temporary directory
    const std::string stdLog = ReadFileBytes(plain.FileName());
    EXPECT_NE(stdLog.find("200 hi ********"), std::string::npos);
    EXPECT_EQ(stdLog.find(secret), std::string::npos) << stdLog;
    MessageLevel = 1;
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
