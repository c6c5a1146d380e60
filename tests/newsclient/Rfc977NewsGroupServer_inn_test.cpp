// The NNTP client against the private INN2 server of the test fixture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "newsclient/EMail.h"
#include "newsclient/EMailHeader.h"
#include "newsclient/NewsGroup.h"
#include "newsclient/Rfc977NewsGroupServer.h"
#include "tests/newsclient/RecordingStatus.h"
#include "tests/support/InnServer.h"

namespace {

// Fixture for tests against the INN server held in inn_; lines_ collects every line the client
// reports through its status object, so a test can look for error lines after its calls.
class InnClient : public ::testing::Test {
protected:
    // Asserting in SetUp ends the test before its body runs when the server did not start, and
    // shows the server's error text instead of a chain of connection failures.
    void SetUp() override { ASSERT_TRUE(inn_.Ok()) << inn_.Error(); }

    // A connected client on the open reader (or the authenticating one).
    std::unique_ptr<Rfc977NewsGroupServer> Connect(bool auth = false) {
        auto c = std::make_unique<Rfc977NewsGroupServer>();
        c->SetStatusObject(new RecordingStatus(&lines_));
        c->socket.secondMs = 100;  // no test waits a real 100 s
        HostName h;
        h.host = inn_.Host().c_str();
        // auth picks the authenticating reader's port, else the open reader's; EXPECT rather than
        // ASSERT still returns the client, so the test goes on and reports its own failures.
        h.port = static_cast<uint16_t>(auth ? inn_.AuthPort() : inn_.Port());
        EXPECT_EQ(c->Connect(h), 1);
        return c;
    }

    // Numbers the walk locates from the group's first (forward) or last article.
    std::vector<long> Walk(Rfc977NewsGroupServer& c, const std::string& name, int forward,
                           long lowestSeen = 0) {
        // The group must be selected before the walk, since FirstArticle and LocateArticle work on
        // the selection; a failed selection is reported with the group's name.
        std::vector<long> got;
        NewsGroup g;
        g.SetName(name.c_str());
        EXPECT_EQ(c.SelectGroup(g), 1) << name;
        // Set after SelectGroup has filled in the group, so it is the resume point the walk starts
        // from; forward, 7 starts at article 7 itself.
        g.lowestSeen = static_cast<int32_t>(lowestSeen);
        ArticleThunk th;
        // FirstArticle finds the starting article and each LocateArticle the next one in the
        // chosen direction; the first 0 ends the loop, so got holds the numbers in walk order.
        for (int ok = c.FirstArticle(g, th, forward); ok; ok = c.LocateArticle(g, th, forward))
            got.push_back(th.number);
        return got;
    }

    std::string NewGroup(const std::string& hint) {
        // A unique name per test keeps one test's articles out of another's walk; a failed
        // creation is reported, but the name is still returned.
        std::string g = InnServer::UniqueGroupName(hint);
        EXPECT_TRUE(inn_.CreateGroup(g)) << inn_.Error();
        return g;
    }

    InnServer inn_;
    std::vector<LoggedLine> lines_;
};

}  // namespace

// With no articles neither direction locates anything, and the empty walk must leave the
// connection usable.
TEST_F(InnClient, EmptyGroupHasNothingToWalk) {
    std::string g = NewGroup("empty");
    auto c = Connect();
    EXPECT_TRUE(Walk(*c, g, 1).empty());
    EXPECT_TRUE(Walk(*c, g, 0).empty());
    EXPECT_EQ(c->socket.IsBroken(), 0);
}

TEST_F(InnClient, SingleArticleGroupIsWalkedAndFetched) {
    std::string g = NewGroup("single");
    long n = inn_.Post(g, InnArticle{.subject = "only one", .body = "hello\n"});
    ASSERT_GT(n, 0) << inn_.Error();
    auto c = Connect();
    EXPECT_EQ(Walk(*c, g, 1), (std::vector<long>{n}));
    EXPECT_EQ(Walk(*c, g, 0), (std::vector<long>{n}));

    // A second selection, then the thunk FirstArticle fills in walking backward, which in a group
    // of one is that one article.
    NewsGroup group;
    group.SetName(g.c_str());
    ASSERT_EQ(c->SelectGroup(group), 1);
    ArticleThunk th;
    ASSERT_EQ(c->FirstArticle(group, th, 0), 1);
    EMail article;
    ASSERT_EQ(c->FetchArticle(group, article, th), ArticleEnd::Complete);
    EXPECT_STREQ(article.subject.c_str(), "only one");
    // The stored body starts with CRLF, keeps CRLF line ends, and ends in "#" where the end line
    // was.
    EXPECT_EQ(std::string(article.body.c_str()), "\r\nhello\r\n#");
    EXPECT_EQ(group.examinedNow, 1);
}

TEST_F(InnClient, CancelledArticlesLeaveGapsTheWalkSkips) {
    std::string g = NewGroup("gaps");
    std::vector<InnArticle> posted(6);
    std::vector<long> numbers;
    for (auto& a : posted) {
        numbers.push_back(inn_.Post(g, a));
        ASSERT_GT(numbers.back(), 0) << inn_.Error();
    }
    // Cancelling the second and fifth of six articles leaves two gaps; both walks must step over
    // them without logging an error, which the check at the end confirms.
    ASSERT_TRUE(inn_.Cancel(posted[1].messageId)) << inn_.Error();
    ASSERT_TRUE(inn_.Cancel(posted[4].messageId)) << inn_.Error();
    std::vector<long> kept = {numbers[0], numbers[2], numbers[3], numbers[5]};
    auto c = Connect();
    EXPECT_EQ(Walk(*c, g, 1), kept);
    EXPECT_EQ(Walk(*c, g, 0), std::vector<long>(kept.rbegin(), kept.rend()));
    // Resuming at the third article walks it again and what follows.
    EXPECT_EQ(Walk(*c, g, 1, numbers[2]), (std::vector<long>{numbers[2], numbers[3], numbers[5]}));
    EXPECT_TRUE(RecordingStatus::Starting(lines_, "! ERROR").empty());
}

TEST_F(InnClient, LargeAndDotStuffedArticlesArriveWhole) {
    std::string g = NewGroup("big");
    const std::string big = InnServer::MakeBody(1024 * 1024, "big");
    long nBig = inn_.Post(g, InnArticle{.subject = "one megabyte", .body = big});
    ASSERT_GT(nBig, 0) << inn_.Error();
    long nDots = inn_.Post(g, InnArticle{.subject = "dots", .body = ".leading\n..two\n.\nend\n"});
    ASSERT_GT(nDots, 0) << inn_.Error();

    auto c = Connect();
    NewsGroup group;
    group.SetName(g.c_str());
    ASSERT_EQ(c->SelectGroup(group), 1);

    ArticleThunk th;
    th.number = nBig;
    EMail article;
    ASSERT_EQ(c->FetchArticle(group, article, th), ArticleEnd::Complete);
    // Body lines arrive as the server sent them, dot-stuffing included.
    std::string expected;
    // The expected body is rebuilt from what was posted: each line is trimmed with
    // TrimArticleLine, a line starting with '.' gets a second dot, and each line is preceded by
    // CRLF.
    size_t at = 0;
    while (at < big.size()) {
        size_t end = big.find('\n', at);
        std::string l = big.substr(at, end - at);
        TrimArticleLine(l);
        // On an empty line l[0] is the terminating '\0' of std::string, so the line is added
        // unchanged.
        expected += "\r\n" + (l[0] == '.' ? "." + l : l);
        at = end + 1;
    }
    expected += "\r\n#";
    std::string body = article.body.c_str();
    // Comparing sizes first gives a short message on failure; EXPECT_TRUE on the whole body avoids
    // printing a megabyte of text.
    EXPECT_EQ(body.size(), expected.size());
    EXPECT_TRUE(body == expected);

    th.number = nDots;
    ASSERT_EQ(c->FetchArticle(group, article, th), ArticleEnd::Complete);
    // Worked: ".leading" arrives as "..leading", "..two" as "...two", and the lone "." as "..".
    EXPECT_EQ(std::string(article.body.c_str()), "\r\n..leading\r\n...two\r\n..\r\nend\r\n#");
    EXPECT_EQ(group.examinedNow, 2);
    EXPECT_EQ(c->socket.IsBroken(), 0);
}

TEST_F(InnClient, AuthenticatedReaderChecksThePassword) {
    std::string g = NewGroup("auth");
    ASSERT_GT(inn_.Post(g, InnArticle{.subject = "for members"}), 0) << inn_.Error();
    struct Case {
        std::string password;
        int logon;
    };
    // The right password must log on and let GROUP succeed; with the wrong one, both Logon and the
    // group selection are expected to fail on this reader.
    const Case cases[] = {{inn_.Password(), 1}, {"wrong-" + inn_.Password(), 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.logon ? "right password" : "wrong password");
        auto c = Connect(true);
        UserData u;
        u.user = inn_.User().c_str();
        u.password = k.password.c_str();
        EXPECT_EQ(c->Logon(u), k.logon);
        NewsGroup group;
        group.SetName(g.c_str());
        EXPECT_EQ(c->SelectGroup(group), k.logon);
    }
}

TEST_F(InnClient, AReaderThatWantsEncryptionRefusesTheLogon) {
    // The open reader answers AUTHINFO over plain TCP with 483.
    auto c = Connect();
    UserData u;
    u.user = "someone";
    u.password = "secret";
    EXPECT_EQ(c->Logon(u), 0);
    ASSERT_FALSE(lines_.empty());
    // rfind at position 0 is a prefix test: the server's own text after the 483 code varies, so
    // only the start of the message is fixed.
    EXPECT_EQ(lines_.back().text.rfind("! ERROR: Logon refused: the server requires an encrypted "
                                       "connection, which this program does not speak (483 ",
                                       0),
              0u)
        << lines_.back().text;
    // Level 0 is the level the unit tests expect of every logon failure line, as opposed to the
    // socket trace.
    EXPECT_EQ(lines_.back().level, 0);
}
