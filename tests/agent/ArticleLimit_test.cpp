// An article over the article size limit is skipped with one line that
// names it, its group and the limit, and the walk goes on to the others.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/NewsSearch.h"
#include "newsclient/EMailFilter.h"
#include "platform/FileSystem.h"
#include "tests/newsclient/RecordingStatus.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/TestHome.h"

namespace {

// Articles 1 to 3 of "t.big"; article `big` has a body of `bigBytes`.
FakeNntpServer::Handler ServeGroup(int big, size_t bigBytes) {
    // The handler answers one command line at a time and replies 500 to any command it does not
    // know. A STAT of any number gets a 223 reply, so every number in the walk looks present.
    return [big, bigBytes](const std::string& line) -> std::optional<std::string> {
        // The group reply reports three articles, numbered 1 to 3.
        if (line == "GROUP t.big") return std::string("211 3 1 3 t.big\r\n");
        if (line.rfind("STAT ", 0) == 0) {
            const std::string n = line.substr(5);
            return "223 " + n + " <" + n + "@fake>\r\n";
        }
        if (line.rfind("ARTICLE ", 0) == 0) {
            const std::string n = line.substr(8);
            std::string body = "body\r\n";
            // Only the chosen article is padded. Whole lines are added until the body reaches at
            // least bigBytes, so a case of 3000 ends a little over 3000 bytes, above the 2000-byte
            // limit set below. The other articles keep a short body.
            if (std::stoi(n) == big)
                while (body.size() < bigBytes) body += "a line of the large article\r\n";
            return "220 " + n + " <" + n + "@fake> article\r\nFrom: a@b.invalid\r\n" +
                   "Newsgroups: t.big\r\nSubject: number " + n + "\r\nMessage-ID: <" + n +
                   "@fake>\r\n\r\n" + body + ".\r\n";
        }
        return std::string("500 what\r\n");
    };
}

}  // namespace

TEST(ArticleLimit, AnArticleOverTheLimitIsSkippedWithOneLineAndTheWalkGoesOn) {
    struct Case {
        const char* name;
        int big;          // the large article's number (the walk goes 3, 2, 1)
        size_t bigBytes;  // past twice the limit the connection is reopened
    } cases[] = {
        {"first of the walk", 3, 3000},
        {"middle", 2, 3000},
        {"last of the walk", 1, 3000},
        {"far over the limit", 2, 9000},
    };
    // Each case gets a fresh home, result directory and server, so no saved file or connection
    // carries over from an earlier case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        const std::string dir = home.path("news");
        ASSERT_TRUE(platform::MakeDirectory(dir, 0700));
        FakeNntpServer server;
        // Two identical connections are queued, so a reopened connection is served the same group
        // again.
        for (int i = 0; i < 2; ++i)
            server.AddConnection(FakeNntpServer::Script()
                                     .Send("200 hello\r\n")
                                     .Serve(ServeGroup(c.big, c.bigBytes), 3000));
        ASSERT_TRUE(server.Start()) << server.Error();

        Array<NewsGroup, unsigned int> groups;
        auto* status = new LineStatus;
        {
            // The search lives in its own block, and the status lines are checked inside it while
            // the search still exists.
            NewsSearch search;
            search.SetStatusObject(status);
            search.socket.secondMs = 10;
            // This limit is the 2000 named in the expected skip line below.
            search.maxArticle = 2000;
            HostName host;
            host.host = server.Host().c_str();
            host.port = static_cast<uint16_t>(server.Port());
            ASSERT_EQ(search.Connect(host), 1);
            UserData user;
            search.AllowReconnect(host, user, 1);
            groups[0].SetName("t.big");
            EMailFilter filter;
            filter.SetMode(5);  // download a range, newest first
            EXPECT_EQ(search.SearchGroups(dir.c_str(), groups, filter), 1);

            const std::string n = std::to_string(c.big);
            std::vector<std::string> about;
            // Every line that speaks of the large article in any of these wordings is collected.
            // Exactly one is expected, so a second warning about the same article fails the case.
            for (size_t i = 0; i < status->lines.size(); ++i) {
                const std::string& l = status->lines[i];
                if (l.find("Bad-buffer") != std::string::npos ||
                    l.find("On thunk") != std::string::npos ||
                    l.find("longer than") != std::string::npos ||
                    l.find("size limit") != std::string::npos)
                    about.push_back(l);
                // The skip line must be logged as an error, not as a plain message.
                if (l.find("size limit") != std::string::npos) {
                    EXPECT_EQ(status->kinds[i], LogKind::Error);
                }
            }
            // The line names the case's article, for example "Article 2 of t.big" in the middle
            // case.
            EXPECT_EQ(about, std::vector<std::string>{"! ERROR: Article " + n +
                                                      " of t.big is over the article size "
                                                      "limit of 2000 bytes: skipped."});
        }
        server.Stop();
        // Only the two other articles are saved. For big = 2 the list is "number 1.TXT" then
        // "number 3.TXT", named from their subjects.
        std::vector<std::string> expected;
        for (int k : {1, 2, 3})
            if (k != c.big) expected.push_back("number " + std::to_string(k) + ".TXT");
        EXPECT_EQ(FileNamesIn(dir), expected);
    }
}
