// Runs against the private INN2 server through a relay that cuts the
// connection in the middle of an article. Cut once: the run reopens it and
// saves exactly the files, and keeps exactly the resume state, of a run
// without the cut. Cut again on the reopened connection: that one article
// is skipped once a new connection has read an article whole, and the rest
// of the run is as without the cuts.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "agent/NewsSearch.h"
#include "agent/uHarvThread.h"
#include "platform/FileSystem.h"
#include "tests/agent/HarvRunSupport.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/InnServer.h"
#include "tests/support/TestHome.h"

namespace {

struct TwiceCut;

class ReconnectInnTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(inn_.Ok()) << inn_.Error();
        MessageLevel = 1;
        AgentStopFlag = 0;
    }
    void TearDown() override { EXPECT_TRUE(WaitForAgentEnd()); }

    // A Download New run of the group from no resume state; the saved files
    // by name with their bytes, and the group's resume state afterwards.
    struct Result {
        std::map<std::string, std::string> files;
        int32_t highest = 0, lowest = 0, total = 0;
    };
    Result RunThrough(const std::string& host, int port, const std::string& group,
                      const std::string& dir) {
        platform::RemoveFile(NewsSearch::GroupStatePath().c_str());
        RunSettings(host, port, dir);
        log_.Clear();
        Result r;
        EXPECT_EQ(RunToEnd(1, Inputs({group}, {}, 1)), 1);
        std::vector<platform::FileEntry> entries;
        platform::ListDirectory(dir, entries);
        for (auto& e : entries)
            if (e.name != "." && e.name != "..")
                r.files[e.name] = ReadFileBytes(dir + "/" + e.name);
        Array<NewsGroup, unsigned int> groups;
        groups[0].SetName(group.c_str());
        NewsSearch().LoadGroupState(groups);
        r.highest = groups[0].highestSeen;
        r.lowest = groups[0].lowestSeen;
        r.total = groups[0].examinedTotal;
        return r;
    }

    // A group of five articles of 4000 bytes each.
    std::string FiveArticles(const char* name) {
        const std::string g = InnServer::UniqueGroupName(name);
        EXPECT_TRUE(inn_.CreateGroup(g)) << inn_.Error();
        for (int i = 1; i <= 5; ++i) {
            InnArticle a{.subject = std::string(name) + " " + std::to_string(i),
                         .body = InnServer::MakeBody(4000, std::to_string(i))};
            EXPECT_GT(inn_.Post(g, a), 0) << inn_.Error();
        }
        return g;
    }

    void CutTwice(const TwiceCut& c);

    InnServer inn_;
    TestHome home_;
    FakeWindowServices services_;
    RecordingLogSink log_;
};

TEST_F(ReconnectInnTest, ACutInsideAnArticleChangesNothingSaved) {
    const std::string g = InnServer::UniqueGroupName("cut");
    ASSERT_TRUE(inn_.CreateGroup(g)) << inn_.Error();
    for (int i = 1; i <= 5; ++i) {
        InnArticle a{.subject = "cut " + std::to_string(i),
                     .body = InnServer::MakeBody(4000, std::to_string(i))};
        ASSERT_GT(inn_.Post(g, a), 0) << inn_.Error();
    }

    const Result plain = RunThrough(inn_.Host(), inn_.Port(), g, home_.path("plain"));
    ASSERT_EQ(plain.files.size(), 5u) << log_.Dump();
    EXPECT_EQ(log_.CountHolding("lost; reopening"), 0);

    // The first connection is cut 200 bytes into the second article the
    // server sends; the second passes everything.
    FakeNntpServer relay(60000, 10000);
    relay.AddConnection(FakeNntpServer::Script().Relay(
        inn_.Host(), inn_.Port(), [](const std::string& fromServer) -> size_t {
            size_t at = fromServer.find("\r\n220 ");
            if (at != std::string::npos) at = fromServer.find("\r\n220 ", at + 1);
            if (at == std::string::npos || fromServer.size() < at + 200) return std::string::npos;
            return at + 200;
        }));
    relay.AddConnection(FakeNntpServer::Script().Relay(inn_.Host(), inn_.Port()));
    ASSERT_TRUE(relay.Start()) << relay.Error();

    const Result cut = RunThrough(relay.Host(), relay.Port(), g, home_.path("cut"));
    EXPECT_EQ(relay.Connections(), 2u);
    EXPECT_EQ(relay.Problems(), std::vector<std::string>{});
    EXPECT_EQ(log_.CountHolding("Connection to `127.0.0.1` lost; reopening it (1 of 3)."), 1)
        << log_.Dump();
    EXPECT_EQ(log_.Count(LogKind::Skipped), 0);
    EXPECT_EQ(log_.Count(LogKind::Error), 0);  // nothing was lost
    EXPECT_EQ(log_.Texts().back(), "Harvox Deactivated.");
    EXPECT_EQ(cut.files, plain.files);
    EXPECT_EQ(cut.highest, plain.highest);
    EXPECT_EQ(cut.lowest, plain.lowest);
    EXPECT_EQ(cut.total, plain.total);
}

// Where to cut a server's stream: 200 bytes into the reply of the nth
// article it sends (npos: not yet).
size_t IntoArticle(const std::string& fromServer, int nth) {
    size_t at = std::string::npos;
    for (int i = 0; i < nth; ++i) {
        at = fromServer.find("\r\n220 ", at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos) return std::string::npos;
    }
    return fromServer.size() < at + 200 ? std::string::npos : at + 200;
}

TEST_F(ReconnectInnTest, AnArticleCutOnTheReopenedConnectionTooIsSkipped) {
    const std::string g = FiveArticles("skip");
    const Result plain = RunThrough(inn_.Host(), inn_.Port(), g, home_.path("plain"));
    ASSERT_EQ(plain.files.size(), 5u) << log_.Dump();

    // Article 2 is cut on the first connection and again when the reopened
    // one fetches it; the third connection passes everything.
    FakeNntpServer relay(60000, 10000);
    relay.AddConnection(FakeNntpServer::Script().Relay(
        inn_.Host(), inn_.Port(), [](const std::string& s) { return IntoArticle(s, 2); }));
    relay.AddConnection(FakeNntpServer::Script().Relay(
        inn_.Host(), inn_.Port(), [](const std::string& s) { return IntoArticle(s, 1); }));
    relay.AddConnection(FakeNntpServer::Script().Relay(inn_.Host(), inn_.Port()));
    ASSERT_TRUE(relay.Start()) << relay.Error();

    const Result cut = RunThrough(relay.Host(), relay.Port(), g, home_.path("cut"));
    EXPECT_EQ(relay.Connections(), 3u);
    EXPECT_EQ(relay.Problems(), std::vector<std::string>{});
    EXPECT_EQ(log_.CountHolding("! ERROR: Article 2 of " + g +
                                " skipped: it broke the connection again. The resume point does "
                                "not wait for it."),
              1)
        << log_.Dump();
    EXPECT_EQ(log_.Count(LogKind::Error), 1);
    EXPECT_EQ(log_.CountHolding("could not reopen"), 0);
    EXPECT_EQ(log_.Texts().back(), "Harvox Deactivated.");
    std::map<std::string, std::string> expected = plain.files;
    ASSERT_EQ(expected.erase("skip 2.TXT"), 1u);
    EXPECT_EQ(cut.files, expected);
    EXPECT_EQ(cut.highest, plain.highest);  // the resume point is past the skipped article
    EXPECT_EQ(cut.total, plain.total - 1);
}

// Where to cut a server's stream: a few bytes into the nth reply that
// begins with the prefix (npos: not yet).
size_t IntoReply(const std::string& fromServer, const std::string& prefix, int nth) {
    size_t at = std::string::npos;
    for (int i = 0; i < nth; ++i) {
        at = fromServer.find("\r\n" + prefix, at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos) return std::string::npos;
    }
    return at + 2 + prefix.size();
}

// How the relay cuts a bad item on the first connection and again on the
// reopened one, and what that costs.
struct TwiceCut {
    std::function<size_t(const std::string&)> first, again;
    const char* missing;  // the file not saved; "" for all
    std::string line;     // the error line, with %g for the group
    size_t connections;
};

// The bad item alone is missing, the resume point is past it, and a second
// run over the group fetches nothing again.
void ReconnectInnTest::CutTwice(const TwiceCut& c) {
    const std::string g = FiveArticles("bad");
    const Result plain = RunThrough(inn_.Host(), inn_.Port(), g, home_.path("plain"));
    ASSERT_EQ(plain.files.size(), 5u) << log_.Dump();

    FakeNntpServer relay(60000, 10000);
    relay.AddConnection(FakeNntpServer::Script().Relay(inn_.Host(), inn_.Port(), c.first));
    relay.AddConnection(FakeNntpServer::Script().Relay(inn_.Host(), inn_.Port(), c.again));
    relay.AddConnection(FakeNntpServer::Script().Relay(inn_.Host(), inn_.Port()));
    ASSERT_TRUE(relay.Start()) << relay.Error();
    const std::string dir = home_.path("cut");
    const Result cut = RunThrough(relay.Host(), relay.Port(), g, dir);
    std::string line = c.line;
    line.replace(line.find("%g"), 2, g);
    EXPECT_EQ(log_.CountHolding(line), 1) << log_.Dump();
    EXPECT_EQ(log_.Count(LogKind::Error), 1);
    EXPECT_EQ(log_.CountHolding("could not reopen"), 0);
    EXPECT_EQ(log_.Texts().back(), "Harvox Deactivated.");
    EXPECT_EQ(relay.Connections(), c.connections) << log_.Dump();
    if (!*c.missing) {
        EXPECT_TRUE(cut.files.empty());
        EXPECT_EQ(cut.highest, 0);  // the group was not walked
        return;
    }
    std::map<std::string, std::string> expected = plain.files;
    ASSERT_EQ(expected.erase(c.missing), 1u);
    EXPECT_EQ(cut.files, expected);
    EXPECT_EQ(cut.highest, plain.highest);  // past the skipped one
    EXPECT_EQ(cut.total, plain.total - 1);

    // A second run from that resume point, straight to the server.
    RunSettings(inn_.Host(), inn_.Port(), dir);
    log_.Clear();
    ASSERT_EQ(RunToEnd(1, Inputs({g}, {}, 1)), 1);
    EXPECT_EQ(log_.Count(LogKind::Error), 0) << log_.Dump();
    EXPECT_EQ(log_.Count(LogKind::Matched), 0);
    EXPECT_EQ(log_.CountHolding("Starting at"), 0);
}

// The third connection reads article 4 whole again: article 5 is at fault.
TEST_F(ReconnectInnTest, TheLastArticleCutTwiceIsSkippedForGood) {
    CutTwice({[](const std::string& s) { return IntoArticle(s, 5); },
              [](const std::string& s) { return IntoArticle(s, 1); }, "bad 5.TXT",
              "! ERROR: Article 5 of %g skipped: it broke the connection again. The resume point "
              "does not wait for it.",
              3});
}

TEST_F(ReconnectInnTest, AStatCutTwiceSkipsItsNumber) {
    auto stat3 = [](const std::string& s) { return IntoReply(s, "223 3 ", 1); };
    CutTwice({stat3, stat3, "bad 3.TXT",
              "! ERROR: Article 3 of %g skipped: its STAT broke the connection again. The resume "
              "point does not wait for it.",
              3});
}

TEST_F(ReconnectInnTest, AGroupCutTwiceIsSkipped) {
    auto group = [](const std::string& s) { return IntoReply(s, "211 ", 1); };
    CutTwice({group, group, "", "! ERROR: Group %g skipped: it broke the connection again.", 2});
}

}  // namespace
