// Saving articles without duplicates, creating the result directory, and the
// maximum of a group walk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/NewsSearch.h"
#include "newsclient/EMail.h"
#include "newsclient/EMailFilter.h"
#include "platform/FileSystem.h"
#include "tests/newsclient/RecordingStatus.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/TestHome.h"

namespace {

// Builds an article with the given subject and Message-ID and a fixed sender; the body is the
// given text preceded by a CRLF.
EMail Article(const std::string& subject, const std::string& id, const std::string& body = "x") {
    EMail a;
    a.subject = subject.c_str();
    a.messageId = id.c_str();
    a.from = "a@b.invalid";
    a.body = ("\r\n" + body).c_str();
    return a;
}

// Each test gets a fresh news directory under a temporary home, and a LineStatus that records the
// status lines the search writes while saving.
class SaveArticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = home_.path("news");
        ASSERT_TRUE(platform::MakeDirectory(dir_, 0700));
        status_ = new LineStatus;
        search_.SetStatusObject(status_);
    }
    // SaveArticle returns 1 both when it writes the article and when it skips a repeat, and 0 when
    // nothing could be written, as the tests below expect.
    int Save(EMail article) { return search_.SaveArticle(dir_.c_str(), article, filter_); }
    bool Exists(const std::string& name) { return platform::IsRegularFile(dir_ + "/" + name); }

    TestHome home_;
    std::string dir_;
    NewsSearch search_;
    LineStatus* status_ = nullptr;  // owned by search
    EMailFilter filter_;
};

// Three different IDs under one subject take Hello.TXT, then Hello.001.TXT, then Hello.002.TXT;
// saving IDs already stored writes nothing new.
TEST_F(SaveArticleTest, ClashesGoToTheLowestFreeNumberAndRepeatsAreSkipped) {
    EXPECT_EQ(Save(Article("Hello", "<1@x>")), 1);
    EXPECT_EQ(Save(Article("Hello", "<2@x>")), 1);
    EXPECT_EQ(Save(Article("Hello", "<3@x>")), 1);
    EXPECT_TRUE(Exists("Hello.TXT"));
    EXPECT_TRUE(Exists("Hello.001.TXT"));
    EXPECT_TRUE(Exists("Hello.002.TXT"));
    // The second save, with <2@x>, is the one in Hello.001.TXT, found by its Message-ID header.
    EXPECT_NE(ReadFileBytes(dir_ + "/Hello.001.TXT").find("Message-ID: <2@x>"), std::string::npos);

    status_->lines.clear();
    EXPECT_EQ(Save(Article("Hello", "<2@x>")), 1);
    EXPECT_EQ(Save(Article("Hello", "<1@x>")), 1);
    // Each repeat is reported under Hello.TXT, even <2@x>, which lies in Hello.001.TXT.
    EXPECT_EQ(status_->lines,
              (std::vector<std::string>{
                  "*** Article already downloaded (SKIPPED)", "*** \"" + dir_ + "/Hello.TXT\"",
                  "*** Article already downloaded (SKIPPED)", "*** \"" + dir_ + "/Hello.TXT\""}));
    EXPECT_FALSE(Exists("Hello.003.TXT"));
}

TEST_F(SaveArticleTest, ARenamedArticleIsReportedUnderItsFirstName) {
    Save(Article("Hello", "<1@x>"));
    status_->lines.clear();
    Save(Article("Hello", "<2@x>"));
    // The clash line names the first name, which is taken, and the written line names the numbered
    // file actually used.
    EXPECT_EQ(status_->lines,
              (std::vector<std::string>{"*** Subject of file exists: Article renamed.",
                                        "*** \"" + dir_ + "/Hello.TXT\"",
                                        "Article " + dir_ + "/Hello.001.TXT written to disk."}));
}

TEST_F(SaveArticleTest, AStoredFileWithoutMessageIdIsNeverTheSameArticle) {
    // A Message-ID field of blanks matches no incoming article, so the new one goes to the next
    // number instead of being skipped.
    ASSERT_TRUE(WriteFileBytes(dir_ + "/Hello.TXT", "Subject: Hello\r\nMessage-ID:  \r\n\r\n"));
    EXPECT_EQ(Save(Article("Hello", "<1@x>")), 1);
    EXPECT_TRUE(Exists("Hello.001.TXT"));
}

// Message-IDs are compared case for case, so the second ID takes a numbered file.
TEST_F(SaveArticleTest, MessageIdsDifferingInCaseAreDifferentArticles) {
    Save(Article("Hello", "<abc@x>"));
    Save(Article("Hello", "<ABC@x>"));
    EXPECT_TRUE(Exists("Hello.001.TXT"));
}

TEST_F(SaveArticleTest, ADotInTheDirectoryIsNotTheExtensions) {
    dir_ = home_.path("my.news");
    ASSERT_TRUE(platform::MakeDirectory(dir_, 0700));
    // With no extension the number is appended to the bare name, giving Hello then Hello.001; the
    // dot in my.news must not be taken for an extension.
    filter_.extension = "";
    Save(Article("Hello", "<1@x>"));
    Save(Article("Hello", "<2@x>"));
    EXPECT_TRUE(Exists("Hello"));
    EXPECT_TRUE(Exists("Hello.001"));
}

TEST_F(SaveArticleTest, ANameTakenByADirectoryOrALinkMovesOn) {
    // Hello.TXT is a directory and Hello.001.TXT a dangling symlink; both names are passed over
    // and the article takes Hello.002.TXT.
    ASSERT_TRUE(platform::MakeDirectory(dir_ + "/Hello.TXT", 0700));
    ASSERT_EQ(symlink((dir_ + "/nowhere").c_str(), (dir_ + "/Hello.001.TXT").c_str()), 0);
    EXPECT_EQ(Save(Article("Hello", "<1@x>")), 1);
    EXPECT_TRUE(Exists("Hello.002.TXT"));
    EXPECT_FALSE(platform::IsRegularFile(dir_ + "/nowhere"));
}

TEST_F(SaveArticleTest, AnUnwritableDirectoryReportsTheWriteFailure) {
    // The parent directory absent does not exist, so the write fails, and the one NotWritten line
    // names the file it would have been.
    dir_ = home_.path("absent/deeper");
    EXPECT_EQ(Save(Article("Hello", "<1@x>")), 0);
    ASSERT_EQ(status_->kinds.size(), 1u);
    EXPECT_EQ(status_->kinds[0], LogKind::NotWritten);
    EXPECT_EQ(status_->lines[0],
              "! ERROR: Article " + dir_ + "/Hello.TXT was not written to disk!");
}

TEST_F(SaveArticleTest, WithoutAResultDirectoryNothingIsWritten) {
    // With an empty directory the name would land at the filesystem root; the check there shows
    // that nothing was written.
    dir_ = "";
    EXPECT_EQ(Save(Article("harvox-root-test", "<1@x>")), 0);
    EXPECT_FALSE(platform::IsRegularFile("/harvox-root-test.TXT"));
    ASSERT_EQ(status_->kinds.size(), 1u);
    EXPECT_EQ(status_->kinds[0], LogKind::NotWritten);
}

// MakeDirectoryPath makes every missing level with mode 0700; the cases share one root and run in
// order, so the second finds A/B already made and returns 0.
TEST(MakeDirectoryPathTest, CreatesEveryMissingLevel) {
    TestHome home;
    const std::string root = home.path("r");
    struct Case {
        std::string path;
        int result;
        std::vector<std::string> made;
    } cases[] = {
        {root + "/A/B", 1, {root, root + "/A", root + "/A/B"}},
        {root + "/A/B", 0, {root + "/A/B"}},  // there already
        {root + "/C/D/", 0, {root + "/C", root + "/C/D"}},
        {root + "/A/B/E", 1, {root + "/A/B/E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The trailing-slash case still makes both C and C/D, though it expects 0.
        EXPECT_EQ(MakeDirectoryPath(c.path.c_str()), c.result);
        for (const auto& d : c.made) {
            struct stat st;
            ASSERT_EQ(stat(d.c_str(), &st), 0) << d;
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
    }
    ASSERT_TRUE(WriteFileBytes(root + "/file", "x"));
    // A path through a regular file, and an empty path, both give 0.
    EXPECT_EQ(MakeDirectoryPath((root + "/file/X").c_str()), 0);
    EXPECT_EQ(MakeDirectoryPath(""), 0);
}

// A maximum counts the articles located, fetched or not: with a maximum of 3
// and one of them gone from the server, the backward walk locates three,
// fetches two, and asks for no fourth.
TEST(SearchGroupTest, AMaximumOfThreeWithAnArticleThatCannotBeFetched) {
    TestHome home;
    const std::string dir = home.path("news");
    ASSERT_TRUE(platform::MakeDirectory(dir, 0700));
    // GROUP reports articles 1 to 10 and every STAT succeeds; ARTICLE 9 alone is refused with 430,
    // other ARTICLEs come back whole with subject "number n", and anything else gets 500.
    auto handler = [](const std::string& line) -> std::optional<std::string> {
        if (line == "GROUP t.max") return std::string("211 10 1 10 t.max\r\n");
        if (line.rfind("STAT ", 0) == 0) {
            const std::string n = line.substr(5);
            return "223 " + n + " <" + n + "@fake>\r\n";
        }
        if (line == "ARTICLE 9") return std::string("430 no such article\r\n");
        if (line.rfind("ARTICLE ", 0) == 0) {
            const std::string n = line.substr(8);
            return "220 " + n + " <" + n + "@fake> article\r\nFrom: a@b.invalid\r\n" +
                   "Newsgroups: t.max\r\nSubject: number " + n + "\r\nMessage-ID: <" + n +
                   "@fake>\r\n\r\nbody\r\n.\r\n";
        }
        return std::string("500 what\r\n");
    };
    FakeNntpServer server;
    server.AddConnection(FakeNntpServer::Script().Send("200 hello\r\n").Serve(handler, 3000));
    ASSERT_TRUE(server.Start()) << server.Error();

    Array<NewsGroup, unsigned int> groups;
    // The status lines are read inside the block while search still exists, since the fixture's
    // note says search owns its status object.
    auto* status = new LineStatus;
    {
        NewsSearch search;
        search.SetStatusObject(status);
        search.socket.secondMs = 10;
        HostName host;
        host.host = server.Host().c_str();
        host.port = static_cast<uint16_t>(server.Port());
        ASSERT_EQ(search.Connect(host), 1);
        groups[0].SetName("t.max");
        EMailFilter filter;
        filter.SetMode(DownloadRange);  // newest first
        filter.maxArticles = 3;
        EXPECT_EQ(search.SearchGroups(dir.c_str(), groups, filter), 1);

        // There are three Located lines, for 10, 9 and 8, but the group's end line counts only 2
        // examined, since 9 was refused.
        int located = 0, examined = 0;
        for (const auto& l : status->lines) {
            located += l.rfind("Located Article #", 0) == 0;
            examined += l == "= Examined 2 articles from t.max";
        }
        EXPECT_EQ(located, 3);
        EXPECT_EQ(examined, 1);
        EXPECT_EQ(groups[0].examinedNow, 2);
    }
    server.Stop();
    std::vector<std::string> asked;
    for (const auto& l : server.Lines(0))
        if (l.rfind("STAT ", 0) == 0 || l.rfind("ARTICLE ", 0) == 0) asked.push_back(l);
    // STAT and ARTICLE are sent for 10, 9 and 8 in that order, and nothing for 7 once three are
    // located.
    EXPECT_EQ(asked, (std::vector<std::string>{"STAT 10", "ARTICLE 10", "STAT 9", "ARTICLE 9",
                                               "STAT 8", "ARTICLE 8"}));
    EXPECT_EQ(FileNamesIn(dir), (std::vector<std::string>{"number 10.TXT", "number 8.TXT"}));
}

}  // namespace
