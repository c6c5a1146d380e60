// The agent at the edges of its rules: the highest port, a Stop between
// groups and in a local search, a key file made by a process racing this
// one, and saved files without a Message-ID.
#include <gtest/gtest.h>

#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agent/NewsSearch.h"
#include "agent/PasswordVault.h"
#include "agent/SavedNames.h"
#include "agent/uHarvThread.h"
#include "newsclient/EMail.h"
#include "newsclient/EMailFilter.h"
#include "platform/FileSystem.h"
#include "tests/agent/HarvRunSupport.h"
#include "tests/newsclient/RecordingStatus.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestHome.h"

namespace {

// 65535 is the highest port a run connects to; one more is no port.
TEST(AgentBoundaries, ARunConnectsToPortsUpTo65535) {
    struct Case {
        int port;
        const char* connecting;
    } cases[] = {
        {65535, "Connecting to 127.0.0.1:65535..."},
        {65536, "Connecting to 127.0.0.1:0..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        TestHome home;
        FakeWindowServices services;
        RecordingLogSink log;
        MessageLevel = 1;
        RunSettings("127.0.0.1", c.port, home.path("news"));
        auto* thread = new HarvThread;  // frees itself when its run ends
        ASSERT_EQ(thread->Start(RunSearch, Inputs({"a.b"}, {" <must contain> x"}, 0)), 1);
        ASSERT_TRUE(WaitForAgentEnd());
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_EQ(log.Lines()[0].text, c.connecting) << log.Dump();
    }
}

// Stops at its first question after the first group ended.
class StopAfterFirstGroup : public RecordingStatus {
public:
    using RecordingStatus::RecordingStatus;
    void OnGroupEnd(const NewsGroup& group) override {
        RecordingStatus::OnGroupEnd(group);
        ended = true;
    }
    int IsStopRequested() override { return ended ? 1 : 0; }
    bool ended = false;
};

// One group "t.one" of one article.
std::optional<std::string> BoundaryOneArticleGroup(const std::string& line) {
    if (line.empty()) return std::string();  // the reader's request for a further part
    if (line == "GROUP t.one") return std::string("211 1 1 1 t.one\r\n");
    if (line == "STAT 1") return std::string("223 1 <1@one> status\r\n");
    if (line == "ARTICLE 1")
        return std::string(
            "220 1 <1@one>\r\nSubject: One\r\nMessage-ID: <1@one>\r\n\r\nbody\r\n.\r\n");
    if (line.rfind("STAT ", 0) == 0 || line.rfind("ARTICLE ", 0) == 0)
        return std::string("423 no such article\r\n");
    return std::string("411 no such group\r\n");
}

// The article of the first group cannot be written (there is no result
// directory); a Stop before the second group still ends the run with the
// count of articles not written.
TEST(AgentBoundaries, AStopBetweenGroupsStillReportsTheArticlesNotWritten) {
    TestHome home;
    FakeWindowServices services;
    FakeNntpServer server;
    server.AddConnection(
        FakeNntpServer::Script().Send("200 fake\r\n").Serve(BoundaryOneArticleGroup, 3000));
    ASSERT_TRUE(server.Start()) << server.Error();
    std::vector<LoggedLine> lines;
    NewsSearch search;
    search.SetStatusObject(new StopAfterFirstGroup(&lines));
    search.socket.secondMs = 10;
    HostName host;
    host.host = server.Host().c_str();
    host.port = static_cast<uint16_t>(server.Port());
    ASSERT_EQ(search.Connect(host), 1);

    Array<NewsGroup, unsigned int> groups;
    groups[0].SetName("t.one");
    groups[1].SetName("t.two");
    EMailFilter filter;
    filter.mode = DownloadNew;
    EXPECT_EQ(search.SearchGroups("", groups, filter), 0);
    std::vector<std::string> texts;
    for (const auto& l : lines) texts.push_back(l.text);
    ASSERT_GE(texts.size(), 3u) << testing::PrintToString(texts);
    EXPECT_EQ(texts[texts.size() - 3], "= Examined 1 articles from t.one");
    EXPECT_EQ(texts[texts.size() - 2], "Harvox Aborted.");
    EXPECT_EQ(texts.back(), "! ERROR: 1 qualifying article was not written to disk.");
    search.Disconnect();
    server.Stop();
    EXPECT_EQ(server.Received(0).find("t.two"), std::string::npos);
}

// A Stop during a local search ends it at once: no file after it is read.
TEST(AgentBoundaries, AStopEndsALocalSearchAtOnce) {
    TestHome home;
    const std::string dir = home.path("news");
    ASSERT_TRUE(platform::MakeDirectory(dir, 0700));
    for (const char* name : {"a.TXT", "b.TXT", "c.TXT"})
        ASSERT_TRUE(WriteFileBytes(dir + "/" + name, "Subject: s\r\nMessage-ID: <" +
                                                         std::string(name) + ">\r\n\r\n\r\nx\r\n"));
    struct Case {
        int stopAfter;  // the stop question that first answers yes
        unsigned int found;
    } cases[] = {{1, 0}, {2, 1}, {3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAfter);
        std::vector<LoggedLine> lines;
        auto* status = new RecordingStatus(&lines);
        status->stopAfter = c.stopAfter;
        NewsSearch search;
        search.SetStatusObject(status);
        Array<Node, unsigned int> results;
        EMailFilter filter;
        filter.mode = LocalSearch;
        ASSERT_EQ(search.LocalSearch(dir.c_str(), results, filter, 0), 1);
        EXPECT_EQ(results.Count(), c.found);
        int opened = 0, aborted = 0;
        for (const auto& l : lines) {
            opened += l.text.rfind("Opened article", 0) == 0;
            aborted += l.kind == LogKind::Aborted;
        }
        EXPECT_EQ(opened, static_cast<int>(c.found));
        EXPECT_EQ(aborted, 1);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().text,
                  "= Examined " + std::to_string(c.found) + " articles from " + dir);
    }
}

// Vaults of one directory start at once with no key file: each makes a key,
// one file wins, and every password sealed by any of them opens with the key
// that stayed. A key file made by another in between is never replaced.
TEST(AgentBoundaries, AKeyFileMadeByAnotherIsNeverReplaced) {
    constexpr int kVaults = 8;
    TestHome home;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const std::string dir = home.path("keys" + std::to_string(round));
        ASSERT_TRUE(platform::MakeDirectory(dir, 0700));
        std::vector<std::string> sealed(kVaults);
        std::vector<int> done(kVaults, 0);
        std::latch start(kVaults);
        std::vector<std::thread> vaults;
        for (int i = 0; i < kVaults; ++i)
            vaults.emplace_back([&, i] {
                PasswordVault vault(dir);
                start.arrive_and_wait();
                done[i] = vault.Protect("pw" + std::to_string(i), sealed[i]);
            });
        for (std::thread& t : vaults) t.join();
        for (int i = 0; i < kVaults; ++i) {
            ASSERT_EQ(done[i], 1) << i;
            std::string plain;
            EXPECT_EQ(PasswordVault(dir).Reveal(sealed[i], plain), 1) << i;
            EXPECT_EQ(plain, "pw" + std::to_string(i));
        }
    }
}

// A saved file without a Message-ID never holds an article, not even one
// that has none either: each such article gets a name of its own.
TEST(AgentBoundaries, ArticlesWithoutMessageIdNeverMatchAFileWithoutOne) {
    TestHome home;
    const std::string dir = home.path("news");
    ASSERT_TRUE(platform::MakeDirectory(dir, 0700));
    ASSERT_TRUE(WriteFileBytes(dir + "/Hello.TXT", "Subject: Hello\r\n\r\n\r\nx\r\n"));
    NewsSearch search;
    search.SetStatusObject(new LineStatus);
    EMailFilter filter;
    for (const char* expected : {"Hello.001.TXT", "Hello.002.TXT", "Hello.003.TXT"}) {
        SCOPED_TRACE(expected);
        EMail article;
        article.subject = "Hello";
        article.from = "a@b.invalid";
        article.body = "\r\nx";
        ASSERT_EQ(search.SaveArticle(dir.c_str(), article, filter), 1);
        EXPECT_TRUE(platform::IsRegularFile(dir + "/" + expected));
    }
    EXPECT_EQ(FileNamesIn(dir).size(), 4u);

    // The index of names alone, after a run wrote into the family.
    SavedNames names;
    const SavedNames::Choice choice =
        names.Choose((dir + "/Hello.TXT").c_str(), ".TXT", zstring(""));
    EXPECT_EQ(choice.kind, SavedNames::Free);
    EXPECT_EQ(std::string(choice.path.c_str()), dir + "/Hello.004.TXT");
}

}  // namespace
