// Whole search runs whose connection breaks on the scripted fake server: the
// run reopens it and goes on with the article that broke, skips an article
// that breaks the new connection too, reopens at most three times in a row,
// and ends with one error line and the usual closing lines when it cannot.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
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

struct BadItemCase;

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
    // Stops the run as the Stop button does once the server got the line,
    // and waits for its end.
    void StopOnceAsked(FakeNntpServer& srv, HarvThread& thread, const std::string& line) {
        for (int i = 0; i < 1000 && srv.Received(0).find(line) == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        {
            std::lock_guard<std::mutex> hold(AgentLock);
            ASSERT_EQ(IsAgentRunning(), 1);
            thread.Stop();
        }
        ASSERT_TRUE(WaitForAgentEnd());
    }
    std::vector<std::string> Files() { return FileNamesIn(dir_); }
    // Two runs over t.a and t.b on a server that breaks or spoils the case's lines.
    void RunTwice(const BadItemCase& c);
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

// Article 2 breaks the first connection and the reopened one, and the
// article read before it breaks the third: the connection fails, not the
// article, so article 2 is not skipped for good. The fourth reopen in a
// row, which the next group needs, ends the run, with the closing lines of
// any run.
TEST_F(ReconnectTest, AServerThatBreaksEveryConnectionEndsTheRunAfterThreeReopens) {
    FakeNntpServer srv;
    srv.AddConnection(UpToTheBreak().Reset());
    srv.AddConnection(Opened("t.a").ExpectLine("ARTICLE 2").Send("220 2 <t.a.2@fake>\r\n").Reset());
    srv.AddConnection(Opened("t.a").ExpectLine("ARTICLE 3").Reset());
    srv.AddConnection(Script()
                          .Send("200 hello\r\n")
                          .Reply("SLAVE", "202 ok\r\n")
                          .ExpectLine("GROUP t.b")
                          .Reset());
    Run(srv);
    EXPECT_EQ(srv.Problems(), std::vector<std::string>{});
    EXPECT_EQ(srv.Connections(), 4u);
    EXPECT_EQ(Files(), std::vector<std::string>{"t.a 3.TXT"});
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(log_.CountHolding(std::string(kLost) + std::to_string(i) + " of 3)."), 1)
            << log_.Dump();
    EXPECT_EQ(log_.CountHolding("skipped"), 0);
    const char walkEnd[] =
        "! ERROR: The walk of t.a ends at article 2: the connection fails, not the article. The "
        "next run tries it again.";
    EXPECT_EQ(log_.CountHolding(walkEnd), 1);
    const char gone[] =
        "! ERROR: Lost the connection to `127.0.0.1` and could not reopen it: it was reopened 3 "
        "times already. The run ends.";
    EXPECT_EQ(log_.CountHolding(gone), 1);
    EXPECT_EQ(log_.Count(LogKind::Error), 2);
    // The group that was not reached is not reported missing.
    EXPECT_EQ(log_.CountHolding("Unable to locate news-group"), 0);
    EXPECT_EQ(log_.CountHolding("===== t.b ====="), 0);
    const std::vector<std::string> texts = log_.Texts();
    const auto end = std::find(texts.begin(), texts.end(), walkEnd);
    ASSERT_LT(end + 1, texts.end());
    EXPECT_EQ(end[1], "= Examined 1 articles from t.a");
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(
        std::vector<std::string>(texts.end() - 3, texts.end()),
        (std::vector<std::string>{gone, "= Examined a total of 1 articles from [2] news groups.",
                                  "Harvox Deactivated."}));
    EXPECT_EQ(State("t.a").examinedTotal, 1);
    EXPECT_STREQ(State("t.b").name.c_str(), "t.b");  // its state is still stored
}

// One bad article in a longer group costs only itself: a forward walk over
// 1 to 5 where article 2 breaks two connections and article 4 one. Article
// 1, read again whole on the third, shows the connection carries articles.
// The limit counts reopens in a row, so the second cut starts again at 1 of 3.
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
    // Article 1 comes whole on a new connection: article 2 is at fault.
    srv.AddConnection(Opened("t.a", 5)
                          .Reply("ARTICLE 1", ArticleText("t.a", 1))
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
    StopOnceAsked(srv, *thread, "ARTICLE 2");
    EXPECT_EQ(srv.Connections(), 1u);
    EXPECT_EQ(log_.CountHolding(kLost), 0) << log_.Dump();
    EXPECT_EQ(log_.Texts().back(), "Harvox Terminated.");
}

// An article over the size limit is skipped like one that breaks the
// connection: the resume point goes past it, so a second run, here of a
// group where it is the last, fetches nothing again.
TEST_F(ReconnectTest, AnArticleOverTheSizeLimitIsNotFetchedAgain) {
    std::string big = ArticleText("t.a", 3);
    big.insert(big.find("body of 3"), std::string(400, 'x') + "\r\n");
    FakeNntpServer srv;
    srv.AddConnection(Opened("t.a")
                          .Reply("STAT 1", Stat("t.a", 1))
                          .Reply("ARTICLE 1", ArticleText("t.a", 1))
                          .Reply("STAT 2", Stat("t.a", 2))
                          .Reply("ARTICLE 2", ArticleText("t.a", 2))
                          .Reply("STAT 3", Stat("t.a", 3))
                          .Reply("ARTICLE 3", big)
                          .Reply("GROUP t.b", "211 1 1 1 t.b\r\n")
                          .Reply("STAT 1", Stat("t.b", 1))
                          .Reply("ARTICLE 1", ArticleText("t.b", 1)));
    srv.AddConnection(Opened("t.a").Reply("GROUP t.b", "211 1 1 1 t.b\r\n"));
    ASSERT_TRUE(srv.Start()) << srv.Error();
    RunSettings(srv.Host(), srv.Port(), dir_);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        log_.Clear();
        auto* thread = new HarvThread;
        thread->server.maxArticle = 400;
        ASSERT_EQ(thread->Start(RunSearch, Inputs({"t.a", "t.b"}, {}, DownloadNew)), 1);
        ASSERT_TRUE(WaitForAgentEnd());
        EXPECT_EQ(log_.Count(LogKind::Error), run == 1 ? 1 : 0) << log_.Dump();
    }
    EXPECT_TRUE(srv.WaitDone(5000));
    EXPECT_EQ(srv.Problems(), std::vector<std::string>{});
    EXPECT_EQ(Files(), (std::vector<std::string>{"t.a 1.TXT", "t.a 2.TXT", "t.b 1.TXT"}));
    EXPECT_EQ(State("t.a").highestSeen, 3);
    EXPECT_EQ(State("t.a").examinedTotal, 2);
}

// A server of t.a (articles 1 to last) and t.b (article 1). It closes the
// connection at once on each bad line of t.a, and answers each spoiled line
// of t.a with the reply given; "STAT *" and "ARTICLE *" stand for every
// STAT or ARTICLE of either group.
FakeNntpServer::Script Serving(int last, std::set<std::string> bad,
                               std::map<std::string, std::string> spoiled) {
    FakeNntpServer::Handler answer =
        [last, bad, spoiled,
         group = std::string()](const std::string& line) mutable -> std::optional<std::string> {
        const bool stat = line.rfind("STAT ", 0) == 0;
        const bool article = line.rfind("ARTICLE ", 0) == 0;
        const bool ofA = group == "t.a" || line.rfind("GROUP ", 0) == 0;
        if (bad.count(line) && ofA) return std::nullopt;
        if ((stat && bad.count("STAT *")) || (article && bad.count("ARTICLE *")))
            return std::nullopt;
        const auto spoilt = spoiled.find(line);
        if (spoilt != spoiled.end() && ofA) return spoilt->second;
        if (line == "SLAVE") return std::string("202 ok\r\n");
        if (line == "GROUP t.a" || line == "GROUP t.b") {
            group = line.substr(6);
            const std::string n = std::to_string(group == "t.a" ? last : 1);
            return "211 " + n + " 1 " + n + " " + group + "\r\n";
        }
        if (stat || article) {
            const int n = std::stoi(line.substr(stat ? 5 : 8));
            if (n < 1 || n > (group == "t.a" ? last : 1)) return std::string("423 no\r\n");
            return stat ? Stat(group, n) : ArticleText(group, n);
        }
        return std::string("500 what\r\n");
    };
    return Script().Send("200 hello\r\n").Serve(answer, 3000);
}

// The numbers of the ARTICLE lines the client sent on connections from..to.
std::vector<int> ArticlesAsked(const FakeNntpServer& srv, size_t from, size_t to) {
    std::vector<int> out;
    for (size_t i = from; i < to; ++i)
        for (const std::string& l : srv.Lines(i))
            if (l.rfind("ARTICLE ", 0) == 0) out.push_back(std::stoi(l.substr(8)));
    return out;
}

std::vector<std::string> SavedFileNames(const std::string& group, std::vector<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers) out.push_back(group + " " + std::to_string(n) + ".TXT");
    return out;
}

std::vector<int> Numbers(int from, int to, std::set<int> without = {}) {
    std::vector<int> out;
    for (int n = from; n <= to; ++n)
        if (!without.count(n)) out.push_back(n);
    return out;
}

std::string SkipLine(int n, const char* what = "it") {
    return "! ERROR: Article " + std::to_string(n) + " of t.a skipped: " + what +
           " broke the connection again. The resume point does not wait for it.";
}

std::string WalkEndLine(const std::string& group, int n) {
    return "! ERROR: The walk of " + group + " ends at article " + std::to_string(n) +
           ": the connection fails, not the article. The next run tries it again.";
}

const std::string kRestOfGroup =
    "! ERROR: The rest of t.a skipped: 5 articles in a row broke the connection.";
const std::string kGroupSkipped = "! ERROR: Group t.a skipped: it broke the connection again.";
const std::string kGone =
    "! ERROR: Lost the connection to `127.0.0.1` and could not reopen it: it was reopened 3 "
    "times already. The run ends.";

struct BadItemCase {
    std::string name{};
    int last = 5;                                  // t.a holds 1 to last
    std::set<std::string> bad{};                   // lines that close the connection
    std::map<std::string, std::string> spoiled{};  // lines answered by these replies
    bool once = false;                             // only the first connection is bad
    int type = DownloadNew;
    std::string maxArticles{};          // per group; "" for no limit
    std::size_t maxArticle = 0;         // the article size limit, when not 0
    std::vector<int> saved{};           // of t.a
    bool savedB = true;                 // t.b 1 is saved
    std::vector<std::string> errors{};  // each logged once
    int errorCount = -1;                // error lines in all; -1: those listed
    size_t connections = 3;
    int32_t highest = 5;            // t.a's resume point after the first run
    bool second = true;             // a second run on the same server
    std::vector<int> asked{};       // ARTICLE numbers of the second run, of both groups
    std::vector<int> savedLater{};  // of t.a, by the second run
    int laterErrors = 0;
    int startsLater = -1;  // groups the second run walks; -1: t.a when it asks anything
};

void ReconnectTest::RunTwice(const BadItemCase& c) {
    SCOPED_TRACE(c.name);
    dir_ = home_.path("news-" + c.name);
    platform::RemoveFile(NewsSearch::GroupStatePath().c_str());
    FakeNntpServer srv(60000);
    for (int i = 0; i < 30; ++i) {
        const bool spoilt = !c.once || i == 0;
        srv.AddConnection(Serving(c.last, spoilt ? c.bad : std::set<std::string>(),
                                  spoilt ? c.spoiled : std::map<std::string, std::string>()));
    }
    ASSERT_TRUE(srv.Start()) << srv.Error();
    RunSettings(srv.Host(), srv.Port(), dir_);
    const bool ended = std::find(c.errors.begin(), c.errors.end(), kGone) != c.errors.end();
    const bool skipsGroup =
        !c.once && (c.bad.count("GROUP t.a") > 0 || c.spoiled.count("GROUP t.a") > 0);
    const bool bSaved = c.savedB && !ended;

    auto runOnce = [&] {
        log_.Clear();
        auto* thread = new HarvThread;
        thread->server.socket.secondMs = 10;
        if (c.maxArticle) thread->server.maxArticle = c.maxArticle;
        ASSERT_EQ(thread->Start(RunSearch, Inputs({"t.a", "t.b"}, {}, c.type, c.maxArticles)), 1);
        ASSERT_TRUE(WaitForAgentEnd());
    };
    runOnce();
    std::vector<std::string> files = SavedFileNames("t.a", c.saved);
    if (bSaved) files.push_back("t.b 1.TXT");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(Files(), files) << log_.Dump();
    for (const std::string& e : c.errors) EXPECT_EQ(log_.CountHolding(e), 1) << e;
    EXPECT_EQ(log_.Count(LogKind::Error),
              c.errorCount < 0 ? static_cast<int>(c.errors.size()) : c.errorCount)
        << log_.Dump();
    EXPECT_EQ(log_.CountHolding("Unable to locate news-group"), 0);
    EXPECT_EQ(log_.CountHolding("could not reopen"), ended ? 1 : 0);
    EXPECT_EQ(log_.CountHolding("===== t.a ====="), skipsGroup ? 0 : 1);
    EXPECT_EQ(log_.CountHolding("===== t.b ====="), ended ? 0 : 1);
    EXPECT_EQ(log_.Texts().back(), "Harvox Deactivated.");
    EXPECT_EQ(srv.Connections(), c.connections);
    EXPECT_EQ(State("t.a").highestSeen, c.highest);
    // Skipped articles are not counted as examined.
    EXPECT_EQ(State("t.a").examinedTotal, static_cast<int32_t>(c.saved.size()));
    if (!c.second) return;

    const size_t before = srv.Connections();
    runOnce();
    srv.Stop();
    EXPECT_EQ(ArticlesAsked(srv, before, srv.Connections()), c.asked) << log_.Dump();
    std::vector<int> all = c.saved;
    all.insert(all.end(), c.savedLater.begin(), c.savedLater.end());
    files = SavedFileNames("t.a", all);
    if (bSaved) files.push_back("t.b 1.TXT");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(Files(), files);
    EXPECT_EQ(log_.Count(LogKind::Error), c.laterErrors) << log_.Dump();
    EXPECT_EQ(log_.CountHolding("Starting at"),
              c.startsLater >= 0 ? c.startsLater : (c.asked.empty() ? 0 : 1));
    EXPECT_EQ(log_.Texts().back(), "Harvox Deactivated.");
}

// Two Download New runs over t.a and t.b on a server that breaks the
// connection on the bad lines, wherever they stand: each bad item costs
// only itself, and the second run fetches nothing skipped again.
TEST_F(ReconnectTest, ABadItemCostsOnlyItselfWhereverItStands) {
    const BadItemCase cases[] = {
        {.name = "first", .bad = {"ARTICLE 1"}, .saved = {2, 3, 4, 5}, .errors = {SkipLine(1)}},
        {.name = "middle", .bad = {"ARTICLE 3"}, .saved = {1, 2, 4, 5}, .errors = {SkipLine(3)}},
        {.name = "last", .bad = {"ARTICLE 5"}, .saved = {1, 2, 3, 4}, .errors = {SkipLine(5)}},
        // Nothing shows the connection could carry it: the next run tries again.
        {.name = "only",
         .last = 1,
         .bad = {"ARTICLE 1"},
         .errors = {WalkEndLine("t.a", 1)},
         .highest = 0,
         .asked = {1, 1},
         .laterErrors = 1},
        {.name = "two in a row",
         .bad = {"ARTICLE 2", "ARTICLE 3"},
         .saved = {1, 4, 5},
         .errors = {SkipLine(2), SkipLine(3)},
         .connections = 5},
        {.name = "three in a row",
         .bad = {"ARTICLE 2", "ARTICLE 3", "ARTICLE 4"},
         .saved = {1, 5},
         .errors = {SkipLine(2), SkipLine(3), SkipLine(4)},
         .connections = 7},
        {.name = "a bad STAT",
         .bad = {"STAT 3"},
         .saved = {1, 2, 4, 5},
         .errors = {SkipLine(3, "its STAT")}},
        // The group is skipped again by the second run; its state stays as it was.
        {.name = "a bad GROUP",
         .bad = {"GROUP t.a"},
         .errors = {kGroupSkipped},
         .highest = 0,
         .laterErrors = 1},
        // The walk of t.a ends after the fifth; the second run resumes at the
        // last one skipped, as at any resume point, and goes on to 7.
        {.name = "five in a row",
         .last = 7,
         .bad = {"ARTICLE 2", "ARTICLE 3", "ARTICLE 4", "ARTICLE 5", "ARTICLE 6"},
         .saved = {1},
         .errors = {SkipLine(2), SkipLine(3), SkipLine(4), SkipLine(5), SkipLine(6), kRestOfGroup},
         .connections = 11,
         .highest = 6,
         .asked = {6, 6, 7},
         .savedLater = {7},
         .laterErrors = 1},
        // No STAT is ever answered, so no number is passed.
        {.name = "a server that breaks every connection",
         .bad = {"STAT *"},
         .errors = {kGone},
         .connections = 4,
         .highest = 0,
         .second = false},
    };
    for (const BadItemCase& c : cases) RunTwice(c);
}

// A reply that cannot answer the command sent puts the connection out of
// step, as a cut does: it is reopened and the step tried once more, and an
// item spoiled on every connection is skipped with the one line of a cut.
// No reply is taken for another's, no text for replies, and no group that
// the server did not refuse is called missing.
TEST_F(ReconnectTest, AReplyOutOfStepIsTakenForABreak) {
    auto textOf = [](int n) {
        const std::string a = ArticleText("t.a", n);
        return a.substr(a.find("\r\n") + 2);
    };
    const struct {
        const char* name;
        bool stat;  // the STAT is spoiled, else the ARTICLE
        std::function<std::string(int)> reply;
    } spoils[] = {
        {"a garbled status line with the text", false,
         [&](int n) { return "XX0 garbled\r\n" + textOf(n); }},
        {"a garbled status line alone", false, [](int) { return std::string("XX0 garbled\r\n"); }},
        {"a code ARTICLE cannot give", false, [](int n) { return Stat("t.a", n); }},
        {"an article of another number", false,
         [](int n) { return ArticleText("t.a", n == 1 ? 2 : n - 1); }},
        {"a STAT reply for another number", true,
         [](int n) { return Stat("t.a", n == 1 ? 2 : n - 1); }},
    };
    std::vector<BadItemCase> cases;
    for (const auto& spoil : spoils) {
        for (int n : {1, 3, 5}) {
            const std::string line = (spoil.stat ? "STAT " : "ARTICLE ") + std::to_string(n);
            const std::string where = n == 1 ? "first" : n == 3 ? "middle" : "last";
            cases.push_back({.name = std::string(spoil.name) + ", " + where,
                             .spoiled = {{line, spoil.reply(n)}},
                             .saved = Numbers(1, 5, {n}),
                             .errors = {SkipLine(n, spoil.stat ? "its STAT" : "it")}});
        }
        // Spoiled on the first connection only: the reopened one gives it whole.
        cases.push_back({.name = std::string(spoil.name) + ", once",
                         .spoiled = {{spoil.stat ? "STAT 3" : "ARTICLE 3", spoil.reply(3)}},
                         .once = true,
                         .saved = Numbers(1, 5),
                         .connections = 2});
    }
    const struct {
        const char* name;
        const char* reply;
    } groupSpoils[] = {{"a garbled GROUP reply", "XX0 garbled\r\n"},
                       {"a STAT reply to GROUP", "223 1 <t.a.1@fake>\r\n"}};
    for (const auto& spoil : groupSpoils) {
        cases.push_back({.name = spoil.name,
                         .spoiled = {{"GROUP t.a", spoil.reply}},
                         .errors = {kGroupSkipped},
                         .highest = 0,
                         .laterErrors = 1});
        cases.push_back({.name = std::string(spoil.name) + ", once",
                         .spoiled = {{"GROUP t.a", spoil.reply}},
                         .once = true,
                         .saved = Numbers(1, 5),
                         .connections = 2});
    }
    for (const BadItemCase& c : cases) RunTwice(c);
}

// A connection that breaks at whatever article comes next is told apart
// from an article that breaks every connection: no article is passed that
// no connection carried, and the next run asks for them again; an article
// at fault among sound ones, also the newest, is passed once for good.
TEST_F(ReconnectTest, AConnectionThatCarriesNoArticleIsToldApartFromABadArticle) {
    std::vector<BadItemCase> cases;
    for (int last : {1, 3, 12}) {
        // Two connections for each article, at most five in a row; t.b alike.
        const int walked = std::min(last, 5);
        std::vector<int> asked;
        for (int n = 1; n <= walked; ++n) asked.insert(asked.end(), {n, n});
        asked.insert(asked.end(), {1, 1});
        cases.push_back({.name = "every article of " + std::to_string(last),
                         .last = last,
                         .bad = {"ARTICLE *"},
                         .savedB = false,
                         .errors = {WalkEndLine("t.a", 1), WalkEndLine("t.b", 1)},
                         .connections = static_cast<size_t>(2 * walked + 2),
                         .highest = 0,
                         .asked = asked,
                         .laterErrors = 2,
                         .startsLater = 2});
    }
    for (int bad : {1, 7, 12})
        cases.push_back({.name = "only article " + std::to_string(bad) + " of 12",
                         .last = 12,
                         .bad = {"ARTICLE " + std::to_string(bad)},
                         .saved = Numbers(1, 12, {bad}),
                         .errors = {SkipLine(bad)},
                         .highest = 12});
    for (const BadItemCase& c : cases) RunTwice(c);
}

// Search Range and Download Range count a skipped article alike whether its
// ARTICLE or its STAT broke the connection: as not examined, so a maximum
// of 3 over t.a (newest first) still takes three articles.
TEST_F(ReconnectTest, ARangeCountsNoSkippedArticle) {
    for (const char* line : {"ARTICLE 4", "STAT 4"}) {
        RunTwice({.name = std::string("range, ") + line,
                  .bad = {line},
                  .type = DownloadRange,
                  .maxArticles = "3",
                  .saved = {2, 3, 5},
                  .errors = {SkipLine(4, line[0] == 'S' ? "its STAT" : "it")},
                  .second = false});
    }
}

// A refused article, or one over the size limit, between bad ones ends the
// row of bad articles: five bad ones with another between them do not give
// up the rest of the group. An article more than twice over the limit
// breaks the connection; it is not asked for again on a new one.
TEST_F(ReconnectTest, OnlyArticlesThatBreakTheConnectionMakeARow) {
    std::string big = ArticleText("t.a", 4);
    big.insert(big.find("body of 4"), std::string(300, 'x') + "\r\n");
    std::string huge = ArticleText("t.a", 3);
    huge.insert(huge.find("body of 3"), std::string(2 << 20, 'x') + "\r\n");
    const std::set<std::string> fiveBad = {"ARTICLE 2", "ARTICLE 3", "ARTICLE 5", "ARTICLE 6",
                                           "ARTICLE 7"};
    const std::vector<std::string> skips = {SkipLine(2), SkipLine(3), SkipLine(5), SkipLine(6),
                                            SkipLine(7)};
    const std::string tooLarge4 =
        "! ERROR: Article 4 of t.a is over the article size limit of 400 bytes: skipped.";
    const std::string tooLarge3 =
        "! ERROR: Article 3 of t.a is over the article size limit of 400 bytes: skipped.";
    std::vector<std::string> withTooLarge = skips;
    withTooLarge.push_back(tooLarge4);
    const BadItemCase cases[] = {
        {.name = "a refused article between bad ones",
         .last = 9,
         .bad = fiveBad,
         .spoiled = {{"ARTICLE 4", "430 no such article\r\n"}},
         .saved = {1, 8, 9},
         .errors = skips,
         .errorCount = 6,  // and the refusal's line
         .connections = 11,
         .highest = 9},
        {.name = "an article over the limit between bad ones",
         .last = 9,
         .bad = fiveBad,
         .spoiled = {{"ARTICLE 4", big}},
         .maxArticle = 400,
         .saved = {1, 8, 9},
         .errors = withTooLarge,
         .connections = 11,
         .highest = 9},
        {.name = "an article more than twice over the limit",
         .spoiled = {{"ARTICLE 3", huge}},
         .maxArticle = 400,
         .saved = {1, 2, 4, 5},
         .errors = {tooLarge3},
         .connections = 2},
    };
    for (const BadItemCase& c : cases) RunTwice(c);
}

// A stop in the middle of an article is no error, at every message level:
// the run says "Harvox Aborted." once, after the group's end line, as for a
// stop between articles, and ends terminated.
TEST_F(ReconnectTest, AStopInsideAnArticleIsNoError) {
    for (int level : {1, 2, 3}) {
        SCOPED_TRACE(level);
        MessageLevel = level;
        dir_ = home_.path("stopped-" + std::to_string(level));
        FakeNntpServer srv;
        srv.AddConnection(UpToTheBreak().StaySilent(3000));
        ASSERT_TRUE(srv.Start()) << srv.Error();
        RunSettings(srv.Host(), srv.Port(), dir_);
        log_.Clear();
        auto* thread = new HarvThread;
        thread->server.socket.secondMs = 50;  // the pause inside the article: 750 ms
        ASSERT_EQ(thread->Start(RunSearch, Inputs({"t.a", "t.b"}, {}, DownloadAll)), 1);
        StopOnceAsked(srv, *thread, "ARTICLE 2");
        EXPECT_EQ(log_.Count(LogKind::Error), 0) << log_.Dump();
        EXPECT_EQ(log_.CountHolding("On thunk"), 0) << log_.Dump();
        EXPECT_EQ(log_.CountHolding("ERROR"), 0);
        EXPECT_EQ(log_.Count(LogKind::Aborted), 1);
        const std::vector<std::string> texts = log_.Texts();
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()),
                  (std::vector<std::string>{"= Examined 1 articles from t.a", "Harvox Aborted.",
                                            "Harvox Terminated."}));
        EXPECT_EQ(log_.CountHolding("===== t.b ====="), 0);
        EXPECT_EQ(log_.Texts().back(), "Harvox Terminated.");
        EXPECT_EQ(Files(), std::vector<std::string>{"t.a 3.TXT"});
    }
    MessageLevel = 1;
}

}  // namespace
