// The private INN2 server of the test fixture, seen through a raw NNTP client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/InnServer.h"
#include "tests/support/NntpTestClient.h"

namespace {

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// The body of an ARTICLE reply (after the empty line), undotted, CR LF ends.
std::string BodyOf(const std::string& article) {
    size_t at = article.find("\r\n\r\n");
    return at == std::string::npos ? "" : article.substr(at + 4);
}

}  // namespace

TEST(InnServer, MissingStateIsAClearFailure) {
    InnServer inn("/nonexistent/inn2-state");
    EXPECT_FALSE(inn.Ok());
    EXPECT_NE(inn.Error().find("/nonexistent/inn2-state/env"), std::string::npos) << inn.Error();
    EXPECT_FALSE(inn.CreateGroup("a.b"));
}

TEST(InnServer, PostedArticlesAreReadWithoutModeReader) {
    InnServer inn;
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    const std::string g = InnServer::UniqueGroupName(TestName());
    ASSERT_TRUE(inn.CreateGroup(g)) << inn.Error();
    EXPECT_EQ(inn.GroupLine(g), "211 0 1 0 " + g);
    EXPECT_FALSE(inn.CreateGroup("Bad Name;rm"));

    const std::string body = "first line\n.leading dot\n..two dots\n.\nlast\n";
    std::vector<std::string> ids;
    for (int i = 1; i <= 3; ++i) {
        InnArticle a{.subject = "Subject " + std::to_string(i), .body = body};
        ASSERT_EQ(inn.Post(g, a), i) << inn.Error();
        ids.push_back(a.messageId);
    }

    NntpTestClient c;
    ASSERT_TRUE(c.Connect(inn.Host(), inn.Port())) << c.Error();
    EXPECT_EQ(NntpReplyCode(c.Greeting()), 200) << c.Greeting();
    EXPECT_EQ(c.Command("GROUP " + g), "211 3 1 3 " + g);
    EXPECT_EQ(c.Command("STAT 2").substr(0, 6 + ids[1].size()), "223 2 " + ids[1]);
    ASSERT_EQ(NntpReplyCode(c.Command("ARTICLE 1")), 220);
    std::string art;
    ASSERT_TRUE(c.ReadMultiline(art)) << c.Error();
    EXPECT_NE(art.find("Subject: Subject 1\r\n"), std::string::npos);
    EXPECT_NE(art.find("Message-ID: " + ids[0] + "\r\n"), std::string::npos);
    EXPECT_EQ(BodyOf(art), "first line\r\n.leading dot\r\n..two dots\r\n.\r\nlast\r\n");
    c.Close();

    ASSERT_TRUE(inn.Cancel(ids[1])) << inn.Error();
    ASSERT_TRUE(c.Connect(inn.Host(), inn.Port())) << c.Error();
    EXPECT_EQ(NntpReplyCode(c.Command("GROUP " + g)), 211);
    EXPECT_EQ(NntpReplyCode(c.Command("STAT 2")), 423);
    EXPECT_EQ(NntpReplyCode(c.Command("STAT 3")), 223);
}

TEST(InnServer, AuthenticatingReader) {
    InnServer inn;
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    const std::string g = InnServer::UniqueGroupName(TestName());
    ASSERT_TRUE(inn.CreateGroup(g)) << inn.Error();

    NntpTestClient c;
    ASSERT_TRUE(c.Connect(inn.Host(), inn.AuthPort())) << c.Error();
    EXPECT_EQ(NntpReplyCode(c.Greeting()), 200) << c.Greeting();
    EXPECT_EQ(NntpReplyCode(c.Command("GROUP " + g)), 480);
    EXPECT_EQ(NntpReplyCode(c.Command("AUTHINFO USER " + inn.User())), 381);
    EXPECT_EQ(NntpReplyCode(c.Command("AUTHINFO PASS wrong" + inn.Password())), 481);
    c.Close();

    ASSERT_TRUE(c.Connect(inn.Host(), inn.AuthPort())) << c.Error();
    EXPECT_EQ(NntpReplyCode(c.Command("AUTHINFO USER " + inn.User())), 381);
    EXPECT_EQ(NntpReplyCode(c.Command("AUTHINFO PASS " + inn.Password())), 281);
    EXPECT_EQ(c.Command("GROUP " + g), "211 0 1 0 " + g);
}

TEST(InnServer, LargeArticleAndBulkFeed) {
    InnServer inn;
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    const std::string g = InnServer::UniqueGroupName(TestName());
    ASSERT_TRUE(inn.CreateGroup(g)) << inn.Error();

    ASSERT_EQ(inn.PostBulk(g, 500, 3000), 500u) << inn.Error();
    EXPECT_EQ(inn.GroupLine(g), "211 500 1 500 " + g);

    InnArticle big{.subject = "Big", .body = InnServer::MakeBody(1 << 20)};
    ASSERT_EQ(inn.Post(g, big), 501) << inn.Error();

    NntpTestClient c;
    ASSERT_TRUE(c.Connect(inn.Host(), inn.Port())) << c.Error();
    EXPECT_EQ(NntpReplyCode(c.Command("GROUP " + g)), 211);
    ASSERT_EQ(NntpReplyCode(c.Command("ARTICLE 501")), 220);
    std::string art;
    ASSERT_TRUE(c.ReadMultiline(art)) << c.Error();
    EXPECT_TRUE(BodyOf(art) == big.body);
    ASSERT_EQ(NntpReplyCode(c.Command("ARTICLE 250")), 220);
    ASSERT_TRUE(c.ReadMultiline(art)) << c.Error();
    EXPECT_NE(art.find("Subject: Article 250\r\n"), std::string::npos);
    EXPECT_GT(art.size(), 2900u);
}
