// Saving articles without duplicates, and creating the result directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "agent/NewsSearch.h"
#include "newsclient/EMail.h"
#include "newsclient/EMailFilter.h"
#include "platform/FileSystem.h"
#include "tests/support/TestHome.h"

namespace {

class RecordingStatus : public RfcObjectStatus {
public:
    int Log(const char* text, int, LogKind kind) override
    {
        lines.push_back(text);
        kinds.push_back(kind);
        return 1;
    }
    std::vector<std::string> lines;
    std::vector<LogKind> kinds;
};

EMail Article(const std::string& subject, const std::string& id, const std::string& body = "x")
{
    EMail a;
    a.subject = subject.c_str();
    a.messageId = id.c_str();
    a.from = "a@b.invalid";
    a.body = ("\r\n" + body).c_str();
    return a;
}

class SaveArticleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = home.path("news");
        ASSERT_TRUE(platform::MakeDirectory(dir, 0700));
        status = new RecordingStatus;
        search.SetStatusObject(status);
    }
    int Save(EMail article) { return search.SaveArticle(group, dir.c_str(), article, filter); }
    bool Exists(const std::string& name) { return platform::IsRegularFile(dir + "/" + name); }

    TestHome home;
    std::string dir;
    NewsSearch search;
    RecordingStatus* status = nullptr;  // owned by search
    NewsGroup group;
    EMailFilter filter;
};

TEST_F(SaveArticleTest, ClashesGoToTheLowestFreeNumberAndRepeatsAreSkipped)
{
    EXPECT_EQ(Save(Article("Hello", "<1@x>")), 1);
    EXPECT_EQ(Save(Article("Hello", "<2@x>")), 1);
    EXPECT_EQ(Save(Article("Hello", "<3@x>")), 1);
    EXPECT_TRUE(Exists("Hello.TXT"));
    EXPECT_TRUE(Exists("Hello.001.TXT"));
    EXPECT_TRUE(Exists("Hello.002.TXT"));
    EXPECT_NE(ReadFileBytes(dir + "/Hello.001.TXT").find("Message-ID: <2@x>"), std::string::npos);

    status->lines.clear();
    EXPECT_EQ(Save(Article("Hello", "<2@x>")), 1);
    EXPECT_EQ(Save(Article("Hello", "<1@x>")), 1);
    EXPECT_EQ(status->lines,
              (std::vector<std::string>{"*** Article already downloaded (SKIPPED)",
                                        "*** \"" + dir + "/Hello.TXT\"",
                                        "*** Article already downloaded (SKIPPED)",
                                        "*** \"" + dir + "/Hello.TXT\""}));
    EXPECT_FALSE(Exists("Hello.003.TXT"));
}

TEST_F(SaveArticleTest, ARenamedArticleIsReportedUnderItsFirstName)
{
    Save(Article("Hello", "<1@x>"));
    status->lines.clear();
    Save(Article("Hello", "<2@x>"));
    EXPECT_EQ(status->lines,
              (std::vector<std::string>{"*** Subject of file exists: Article renamed.",
                                        "*** \"" + dir + "/Hello.TXT\"",
                                        "Article " + dir + "/Hello.001.TXT written to disk."}));
}

TEST_F(SaveArticleTest, AStoredFileWithoutMessageIdIsNeverTheSameArticle)
{
    ASSERT_TRUE(WriteFileBytes(dir + "/Hello.TXT", "Subject: Hello\r\nMessage-ID:  \r\n\r\n"));
    EXPECT_EQ(Save(Article("Hello", "<1@x>")), 1);
    EXPECT_TRUE(Exists("Hello.001.TXT"));
}

TEST_F(SaveArticleTest, MessageIdsDifferingInCaseAreDifferentArticles)
{
    Save(Article("Hello", "<abc@x>"));
    Save(Article("Hello", "<ABC@x>"));
    EXPECT_TRUE(Exists("Hello.001.TXT"));
}

TEST_F(SaveArticleTest, ADotInTheDirectoryIsNotTheExtensions)
{
    dir = home.path("my.news");
    ASSERT_TRUE(platform::MakeDirectory(dir, 0700));
    filter.extension = "";
    Save(Article("Hello", "<1@x>"));
    Save(Article("Hello", "<2@x>"));
    EXPECT_TRUE(Exists("Hello"));
    EXPECT_TRUE(Exists("Hello.001"));
}

TEST_F(SaveArticleTest, ANameTakenByADirectoryOrALinkMovesOn)
{
    ASSERT_TRUE(platform::MakeDirectory(dir + "/Hello.TXT", 0700));
    ASSERT_EQ(symlink((dir + "/nowhere").c_str(), (dir + "/Hello.001.TXT").c_str()), 0);
    EXPECT_EQ(Save(Article("Hello", "<1@x>")), 1);
    EXPECT_TRUE(Exists("Hello.002.TXT"));
    EXPECT_FALSE(platform::IsRegularFile(dir + "/nowhere"));
}

TEST_F(SaveArticleTest, AnUnwritableDirectoryReportsTheWriteFailure)
{
    dir = home.path("absent/deeper");
    EXPECT_EQ(Save(Article("Hello", "<1@x>")), 0);
    ASSERT_EQ(status->kinds.size(), 1u);
    EXPECT_EQ(status->kinds[0], LogKind::NotWritten);
    EXPECT_EQ(status->lines[0], "! ERROR: Article " + dir + "/Hello.TXT was not written to disk!");
}

TEST_F(SaveArticleTest, WithoutAResultDirectoryNothingIsWritten)
{
    dir = "";
    EXPECT_EQ(Save(Article("harvox-root-test", "<1@x>")), 0);
    EXPECT_FALSE(platform::IsRegularFile("/harvox-root-test.TXT"));
    ASSERT_EQ(status->kinds.size(), 1u);
    EXPECT_EQ(status->kinds[0], LogKind::NotWritten);
}

TEST(MakeDirectoryPathTest, CreatesEveryMissingLevel)
{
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
        EXPECT_EQ(MakeDirectoryPath(c.path.c_str()), c.result);
        for (const auto& d : c.made) {
            struct stat st;
            ASSERT_EQ(stat(d.c_str(), &st), 0) << d;
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
    }
    ASSERT_TRUE(WriteFileBytes(root + "/file", "x"));
    EXPECT_EQ(MakeDirectoryPath((root + "/file/X").c_str()), 0);
    EXPECT_EQ(MakeDirectoryPath(""), 0);
}

}  // namespace
