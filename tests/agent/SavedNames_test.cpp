// Numbered names of saved articles: the run-long index gives the names and
// the duplicate decisions that probing every number gives, reading each file once.
#include "agent/SavedNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "agent/NewsSearch.h"
#include "newsclient/EMail.h"
#include "newsclient/EMailFilter.h"
#include "platform/FileSystem.h"
#include "tests/newsclient/RecordingStatus.h"
#include "tests/support/TestHome.h"

namespace {

std::string Saved(const std::string& id) {
    return "From: a@b.invalid\r\nSubject: Hello\r\nMessage-ID: " + id + "\r\n\r\n\r\nx\r\n";
}

class SavedNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = home_.path("news");
        ASSERT_TRUE(platform::MakeDirectory(dir_, 0700));
        status_ = new LineStatus;
        search_.SetStatusObject(status_);
    }
    int Save(const std::string& subject, const std::string& id) {
        EMail a;
        a.subject = subject.c_str();
        a.messageId = id.c_str();
        a.from = "a@b.invalid";
        a.body = "\r\nx";
        return search_.SaveArticle(group_, dir_.c_str(), a, filter_);
    }
    std::string Id(const std::string& name) {
        return SavedNames::StoredMessageId((dir_ + "/" + name).c_str());
    }
    std::vector<std::string> Files() { return FileNamesIn(dir_); }

    TestHome home_;
    std::string dir_;
    NewsSearch search_;
    LineStatus* status_ = nullptr;  // owned by search
    NewsGroup group_;
    EMailFilter filter_;
};

}  // namespace

TEST_F(SavedNamesTest, ManyArticlesOfOneSubjectAndTheirRepeats) {
    for (int i = 0; i < 60; ++i) ASSERT_EQ(Save("Hello", "<" + std::to_string(i) + "@x>"), 1);
    EXPECT_EQ(Files().size(), 60u);
    EXPECT_EQ(Id("Hello.TXT"), "<0@x>");
    EXPECT_EQ(Id("Hello.001.TXT"), "<1@x>");
    EXPECT_EQ(Id("Hello.059.TXT"), "<59@x>");
    // Repeats in any order are skipped and reported under the first name.
    status_->lines.clear();
    for (int i : {59, 0, 30, 1}) ASSERT_EQ(Save("Hello", "<" + std::to_string(i) + "@x>"), 1);
    EXPECT_EQ(Files().size(), 60u);
    for (std::size_t k = 0; k < status_->lines.size(); k += 2) {
        EXPECT_EQ(status_->lines[k], "*** Article already downloaded (SKIPPED)");
        EXPECT_EQ(status_->lines[k + 1], "*** \"" + dir_ + "/Hello.TXT\"");
    }
    EXPECT_EQ(status_->lines.size(), 8u);
    // A blank Message-ID is never the same article.
    ASSERT_EQ(Save("Hello", ""), 1);
    ASSERT_EQ(Save("Hello", ""), 1);
    EXPECT_EQ(Files().size(), 62u);
}

TEST_F(SavedNamesTest, FilesFoundInTheDirectoryCountAsTheProbeFindsThem) {
    // A hole at .001: the probe takes the lowest free number before a later same article.
    ASSERT_TRUE(WriteFileBytes(dir_ + "/Hello.TXT", Saved("<a@x>")));
    ASSERT_TRUE(WriteFileBytes(dir_ + "/Hello.002.TXT", Saved("<b@x>")));
    ASSERT_TRUE(WriteFileBytes(dir_ + "/Hello.003.TXT", Saved("<c@x>")));
    ASSERT_EQ(Save("Hello", "<b@x>"), 1);
    EXPECT_EQ(Id("Hello.001.TXT"), "<b@x>");
    ASSERT_EQ(Save("Hello", "<c@x>"), 1);  // now found at .003
    ASSERT_EQ(Save("Hello", "<b@x>"), 1);  // found at .001
    ASSERT_EQ(Save("Hello", "<d@x>"), 1);
    EXPECT_EQ(Id("Hello.004.TXT"), "<d@x>");
    EXPECT_EQ(Files().size(), 5u);
}

TEST_F(SavedNamesTest, NamesOfOtherSubjectsAndChangesBehindTheRun) {
    ASSERT_EQ(Save("Hello", "<1@x>"), 1);
    ASSERT_EQ(Save("Hello", "<2@x>"), 1);      // Hello.001.TXT
    ASSERT_EQ(Save("Hello.002", "<o@x>"), 1);  // its own first name is Hello.002.TXT
    ASSERT_EQ(Save("Hello", "<3@x>"), 1);      // .002 is taken: .003
    EXPECT_EQ(Id("Hello.003.TXT"), "<3@x>");
    ASSERT_EQ(Save("Hello", "<o@x>"), 1);  // the same article, at .002
    EXPECT_EQ(Files().size(), 4u);

    // A file rewritten behind the run's back is read again.
    ASSERT_TRUE(platform::RemoveFile(dir_ + "/Hello.001.TXT"));
    ASSERT_TRUE(WriteFileBytes(dir_ + "/Hello.001.TXT", Saved("<9@x>")));
    ASSERT_EQ(Save("Hello", "<2@x>"), 1);
    EXPECT_EQ(Id("Hello.004.TXT"), "<2@x>");
    ASSERT_EQ(Save("Hello", "<9@x>"), 1);
    EXPECT_EQ(Files().size(), 5u);

    // The first name deleted behind the run's back is taken again, then known.
    ASSERT_TRUE(platform::RemoveFile(dir_ + "/Hello.TXT"));
    ASSERT_EQ(Save("Hello", "<5@x>"), 1);
    EXPECT_EQ(Id("Hello.TXT"), "<5@x>");
    ASSERT_EQ(Save("Hello", "<5@x>"), 1);
    ASSERT_EQ(Save("Hello", "<1@x>"), 1);  // gone with its file: saved anew
    EXPECT_EQ(Id("Hello.005.TXT"), "<1@x>");
    EXPECT_EQ(Files().size(), 6u);
}

TEST(SavedNames, EachFileIsReadOnceForItsMessageId) {
    TestHome home;
    const std::string dir = home.path("news");
    ASSERT_TRUE(platform::MakeDirectory(dir, 0700));
    const zstring first = (dir + "/Re_ help.TXT").c_str();
    const zstring extension = ".TXT";
    ASSERT_TRUE(WriteFileBytes(first.c_str(), Saved("<0@x>")));

    SavedNames names;
    constexpr int kArticles = 300;
    for (int i = 1; i < kArticles; ++i) {
        const std::string id = "<" + std::to_string(i) + "@x>";
        const SavedNames::Choice c = names.Choose(first, extension, id.c_str());
        ASSERT_EQ(c.kind, SavedNames::Free) << i;
        ASSERT_EQ(c.number, static_cast<std::uint64_t>(i));
        ASSERT_TRUE(WriteFileBytes(c.path.c_str(), Saved(id)));
        names.Written(first, extension, c.number);
    }
    // The probe reads the first file once; every written one is read once.
    EXPECT_EQ(names.Reads(), static_cast<std::uint64_t>(kArticles));
    const SavedNames::Choice same = names.Choose(first, extension, "<150@x>");
    EXPECT_EQ(same.kind, SavedNames::Same);
    EXPECT_EQ(same.number, 150u);
    EXPECT_STREQ(same.path.c_str(), (dir + "/Re_ help.150.TXT").c_str());
    EXPECT_EQ(names.Reads(), static_cast<std::uint64_t>(kArticles) + 1);  // the one checked

    names.Clear();
    const SavedNames::Choice again = names.Choose(first, extension, "<299@x>");
    EXPECT_EQ(again.kind, SavedNames::Same);
    EXPECT_EQ(again.number, 299u);
}
