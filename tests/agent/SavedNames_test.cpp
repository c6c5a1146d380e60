// Numbered names of saved articles: the run-long index gives the names and
// the duplicate decisions that probing every number gives, reading each file once.
#include "agent/SavedNames.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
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
        return search_.SaveArticle(dir_.c_str(), a, filter_);
    }
    std::string Id(const std::string& name) {
        return SavedNames::StoredMessageId((dir_ + "/" + name).c_str());
    }
    std::vector<std::string> Files() { return FileNamesIn(dir_); }

    TestHome home_;
    std::string dir_;
    NewsSearch search_;
    LineStatus* status_ = nullptr;  // owned by search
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

namespace {

// A child that saves the article "Hello" with a placeholder way and is
// killed (or, with stopOnly, stopped) once its placeholder holds the name.
class PlaceholderSaver {
public:
    PlaceholderSaver(NewsSearch& search, const std::string& dir, platform::PublishWay way,
                     bool stopOnly) {
        pid_ = fork();
        if (pid_ != 0) return;
        platform::UsePublishWay(way);
        platform::OnPlaceholderTaken(stopOnly ? [] { raise(SIGSTOP); } : [] { raise(SIGKILL); });
        EMail a;
        a.subject = "Hello";
        a.messageId = "<placeholder@x>";
        a.body = "\r\nx";
        EMailFilter filter;
        search.SaveArticle(dir.c_str(), a, filter);
        _exit(0);
    }
    ~PlaceholderSaver() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // True once the child is killed (or stopped) where it was meant to be.
    bool Held(bool stopOnly) {
        int status = 0;
        if (waitpid(pid_, &status, stopOnly ? WUNTRACED : 0) != pid_) return false;
        if (!stopOnly) pid_ = -1;
        return stopOnly ? WIFSTOPPED(status) : WIFSIGNALED(status);
    }

private:
    pid_t pid_ = -1;
};

}  // namespace

// A save killed between a placeholder and its rename leaves the placeholder
// under the article's name: a link to the save's temporary file that never
// resolves, or, where there are no links, an empty file stamped with the
// saving process. The next save removes it and takes the name. Only that
// placeholder goes: one whose process still runs, one changed since, or a
// link or empty 0600 file of the user's stays, and the article is saved
// under the next number.
TEST_F(SavedNamesTest, ThePlaceholderOfAKilledSaveGivesBackTheName) {
    using platform::PublishWay;
    enum Own { None, EmptyFile, LinkToFile, LinkLikeOurs };
    const struct {
        const char* what;
        PublishWay way;
        bool stopOnly;         // the saver still runs
        unsigned int chmodTo;  // 0: left as it is
        bool grows;            // a byte is written into it
        Own own;               // a file of the user's instead
        const char* savedAs;
    } cases[] = {
        {"killed save's empty placeholder", PublishWay::EmptyPlaceholder, false, 0, false, None,
         "Hello.TXT"},
        {"empty placeholder of a save still running", PublishWay::EmptyPlaceholder, true, 0, false,
         None, "Hello.001.TXT"},
        {"empty placeholder made 0644", PublishWay::EmptyPlaceholder, false, 0644, false, None,
         "Hello.001.TXT"},
        {"empty placeholder written into", PublishWay::EmptyPlaceholder, false, 0, true, None,
         "Hello.001.TXT"},
        {"killed save's link placeholder", PublishWay::LinkPlaceholder, false, 0, false, None,
         "Hello.TXT"},
        {"link placeholder of a save still running", PublishWay::LinkPlaceholder, true, 0, false,
         None, "Hello.001.TXT"},
        {"user's empty 0600 file", PublishWay::Best, false, 0, false, EmptyFile, "Hello.001.TXT"},
        {"user's dangling link", PublishWay::Best, false, 0, false, LinkToFile, "Hello.001.TXT"},
        {"user's link to a temporary's name", PublishWay::Best, false, 0, false, LinkLikeOurs,
         "Hello.001.TXT"},
    };
    // A process id that no longer runs.
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);

    const std::string top = dir_;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir_ = top + "/" + std::to_string(++n);
        ASSERT_TRUE(platform::MakeDirectory(dir_, 0700));
        const std::string first = dir_ + "/Hello.TXT";
        std::unique_ptr<PlaceholderSaver> saver;
        if (c.own == EmptyFile) {
            const int fd = platform::CreateExclusive(first, 0600);
            ASSERT_GE(fd, 0);
            platform::CloseDescriptor(fd);
        } else if (c.own == LinkToFile) {
            ASSERT_EQ(symlink("missing.TXT", first.c_str()), 0);
        } else if (c.own == LinkLikeOurs) {
            const std::string text = ".harvox-" + std::to_string(gone) + "-0123456789ab.tmp";
            ASSERT_EQ(symlink(text.c_str(), first.c_str()), 0);
        } else {
            saver = std::make_unique<PlaceholderSaver>(search_, dir_, c.way, c.stopOnly);
            ASSERT_TRUE(saver->Held(c.stopOnly));
        }
        platform::FileEntry e;
        ASSERT_TRUE(platform::StatEntry(first, e));
        if (c.way == PublishWay::EmptyPlaceholder) {
            ASSERT_EQ(e.size, 0u);
            ASSERT_EQ(e.mode & 07777, 0600u);
        }
        if (c.way == PublishWay::LinkPlaceholder) {
            ASSERT_TRUE(e.IsSymlink());
            // It names the save's temporary file and never resolves.
            EXPECT_FALSE(platform::IsRegularFile(first));
        }
        if (c.chmodTo) {
            ASSERT_EQ(chmod(first.c_str(), c.chmodTo), 0);
        }
        if (c.grows) {
            const int fd = platform::OpenForAppend(first);
            ASSERT_TRUE(platform::WriteAll(fd, "x", 1));
            platform::CloseDescriptor(fd);
        }

        ASSERT_EQ(Save("Hello", "<placeholder@x>"), 1);
        EXPECT_EQ(Id(c.savedAs), "<placeholder@x>");
        std::vector<std::string> names = Files();
        std::erase_if(names, [](const std::string& f) { return platform::IsTemporaryName(f); });
        EXPECT_EQ(names.size(), std::string(c.savedAs) == "Hello.TXT" ? 1u : 2u);
    }
}
