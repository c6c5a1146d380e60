// Reading the downloaded group list: NextListedGroup, the list date and the
// list loader's hand-overs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <string>
#include <vector>

#include "agent/LoadFileThread.h"
#include "agent/NewsSearch.h"
#include "tests/agent/HarvRunSupport.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestHome.h"

namespace {

const char kList[] =
    "\n"
    "comp.jobs.offered 120 1 y\r\n"
    "comp.lang.c 900 2 y\r\n"
    "misc.jobs.resumes 55 5 m\r\n"
    "comp.Jobs 4 1 y\r\n"
    "alt.jobsearch 7 3 n\r\n"
    "jobs.broken x\r\n"
    "\r\n"
    "local.blank 1 1 y\r\n"
    ".\r\n";

// SetUp writes kList to the group list path before each test, after home_ and services_ are
// constructed. Tests that need other contents overwrite the file.
class GroupListReadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WriteFileBytes(ListPath(), kList)); }
    std::string ListPath() { return NewsSearch::GroupListPath().c_str(); }
    // Collects names for as long as NextListedGroup returns 1. Any other return value ends the
    // walk and leaves the cursor at position 0.
    std::vector<std::string> Listed(const char* key) {
        NewsSearch search;
        NewsGroup cursor;
        std::vector<std::string> names;
        while (search.NextListedGroup(cursor, key, 0) == 1) names.push_back(cursor.name.c_str());
        EXPECT_EQ(cursor.listPosition, std::streampos(0));  // back at the top at the end
        return names;
    }

    TestHome home_;
    FakeWindowServices services_;
};

TEST_F(GroupListReadTest, KeysAreCaseSensitiveSubstringsOfTheLine) {
    struct Case {
        const char* key;
        std::vector<std::string> names;
    } cases[] = {
        // A line holding the key that does not parse still counts; the name is its
        // text before the first blank.
        {"jobs", {"comp.jobs.offered", "misc.jobs.resumes", "alt.jobsearch", "jobs.broken"}},
        {"Jobs", {"comp.Jobs"}},
        // Without a key every line that parses as a group.
        {"",
         {"comp.jobs.offered", "comp.lang.c", "misc.jobs.resumes", "comp.Jobs", "alt.jobsearch",
          "local.blank"}},
        {"comp jobs", {}},
        {" 1 y", {"comp.jobs.offered", "comp.Jobs", "local.blank"}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Listed(c.key), c.names);
    }
}

TEST_F(GroupListReadTest, TheCursorContinuesWhereTheLastCallStopped) {
    NewsSearch search;
    NewsGroup cursor;
    ASSERT_EQ(search.NextListedGroup(cursor, "jobs", 0), 1);
    EXPECT_STREQ(cursor.name.c_str(), "comp.jobs.offered");
    EXPECT_EQ(cursor.lastArticle, 120);
    // The position is 28: 1 byte for the leading newline plus 27 for "comp.jobs.offered 120 1
    // y\r\n". That is just past the matched line, where the next call resumes.
    EXPECT_EQ(cursor.listPosition, std::streampos(28));
    ASSERT_EQ(search.NextListedGroup(cursor, "jobs", 0), 1);
    EXPECT_STREQ(cursor.name.c_str(), "misc.jobs.resumes");
}

TEST_F(GroupListReadTest, NoFileListsNothingAndHasTheZeroDate) {
    ASSERT_EQ(std::remove(ListPath().c_str()), 0);
    EXPECT_EQ(Listed("jobs"), std::vector<std::string>{});
    NewsSearch search;
    // The preset "x" shows that the date is overwritten even when the file is missing.
    zstring date = "x";
    EXPECT_STREQ(search.GetGroupListDate(date).c_str(), "00-00-0000");
}

TEST_F(GroupListReadTest, TheListDateIsTheFilesLocalDate) {
    struct tm t {};
    t.tm_year = 2002 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 12;
    // tm_mon 2 is March, because months count from zero. tm_isdst -1 lets mktime decide on
    // daylight saving, so the stamp is local noon on the 7th, which is shown as month-day-year.
    t.tm_isdst = -1;
    struct utimbuf times;
    times.actime = times.modtime = mktime(&t);
    ASSERT_EQ(utime(ListPath().c_str(), &times), 0);
    NewsSearch search;
    zstring date;
    EXPECT_STREQ(search.GetGroupListDate(date).c_str(), "03-07-2002");
}

TEST_F(GroupListReadTest, ALineAtTheReadLimitEndsTheReading) {
    // The longest line that is read holds 10239 characters.
    const std::string longest = "x.jobs " + std::string(10239 - 7, 'j');
    // "x.jobs " is 7 characters, so longest holds 10239 and tooLong holds 10240. Reading stops at
    // tooLong, so c.jobs is never listed.
    const std::string tooLong = "y.jobs " + std::string(10240 - 7, 'j');
    ASSERT_TRUE(WriteFileBytes(ListPath(), "a.jobs 1 1 y\n" + longest + "\nb.jobs 1 1 y\n" +
                                               tooLong + "\nc.jobs 1 1 y\n"));
    EXPECT_EQ(Listed("jobs"), (std::vector<std::string>{"a.jobs", "x.jobs", "b.jobs"}));
}

TEST_F(GroupListReadTest, TheLoaderHandsOverTheNamesAndTheDate) {
    RecordingGroupListSink sink;
    {
        LoadFileThread loader;
        // A new loader starts with the key "jobs".
        EXPECT_STREQ(loader.key.c_str(), "jobs");
        loader.Resume();
        loader.WaitFor();
        EXPECT_EQ(loader.IsRunning(), 0);
        // Hand-overs are only queued until Drain delivers them. Here there are 6: one clear, four
        // names and the date.
        EXPECT_EQ(services_.Drain(), 6);  // clear, four names, date
    }
    EXPECT_EQ(sink.clears, 1);
    EXPECT_EQ(sink.names, (std::vector<std::string>{"comp.jobs.offered", "misc.jobs.resumes",
                                                    "alt.jobsearch", "jobs.broken"}));
    NewsSearch search;
    zstring date;
    EXPECT_EQ(sink.date, search.GetGroupListDate(date).c_str());
}

// With no match, the clear is still handed over but no date is, so the earlier "old" stays.
TEST_F(GroupListReadTest, ALookupThatFindsNothingShowsNoDate) {
    RecordingGroupListSink sink;
    sink.date = "old";
    LoadFileThread loader;
    loader.SetFilter("nothing.here");
    loader.Resume();
    loader.WaitFor();
    services_.Drain();
    EXPECT_EQ(sink.clears, 1);
    EXPECT_TRUE(sink.names.empty());
    EXPECT_EQ(sink.date, "old");
}

// The first loader is destroyed before Drain, so none of its queued hand-overs reach the sink.
// Only the second loader's clear and name arrive.
TEST_F(GroupListReadTest, HandOversOfADestroyedLoaderAreDropped) {
    RecordingGroupListSink sink;
    {
        LoadFileThread loader;
        loader.SetFilter("comp");
        loader.Resume();
        loader.WaitFor();
    }
    LoadFileThread next;
    next.SetFilter("misc");
    next.Resume();
    next.WaitFor();
    services_.Drain();
    EXPECT_EQ(sink.clears, 1);
    EXPECT_EQ(sink.names, std::vector<std::string>{"misc.jobs.resumes"});
}

TEST_F(GroupListReadTest, ALoaderAskedToStopAddsNoFurtherName) {
    std::string big;
    // 20000 matching lines keep the loader reading long enough for the stop to land partway
    // through.
    for (int i = 0; i < 20000; ++i) big += "alt.jobs" + std::to_string(i) + " 1 1 y\r\n";
    ASSERT_TRUE(WriteFileBytes(ListPath(), big));
    RecordingGroupListSink sink;
    LoadFileThread loader;
    loader.Resume();
    while (services_.posted.Pending() < 3) std::this_thread::yield();
    loader.Terminate();
    loader.WaitFor();
    services_.Drain();
    // The names that do arrive are an unbroken prefix of the file, in order. The date arrives
    // exactly when at least one name did.
    for (std::size_t i = 0; i < sink.names.size(); ++i)
        ASSERT_EQ(sink.names[i], "alt.jobs" + std::to_string(i));
    EXPECT_EQ(sink.date.empty(), sink.names.empty());
}

TEST_F(GroupListReadTest, ALoaderAskedToStopBeforeItsFirstNameAddsNone) {
    RecordingGroupListSink sink;
    LoadFileThread loader;
    // Terminate is called before Resume, yet the clear still arrives while no name or date does.
    loader.Terminate();
    loader.Resume();
    loader.WaitFor();
    services_.Drain();
    EXPECT_EQ(sink.clears, 1);
    EXPECT_TRUE(sink.names.empty());
    EXPECT_TRUE(sink.date.empty());
}

TEST_F(GroupListReadTest, SetFilterWithTheSameKeyKeepsTheCursor) {
    LoadFileThread loader;
    // 27 is an arbitrary position, used only to see whether SetFilter resets the cursor.
    loader.cursor.listPosition = 27;
    loader.SetFilter("jobs");
    EXPECT_EQ(loader.cursor.listPosition, std::streampos(27));
    // A null filter empties the key and moves the cursor back to the top.
    loader.SetFilter(nullptr);
    EXPECT_STREQ(loader.key.c_str(), "");
    EXPECT_EQ(loader.cursor.listPosition, std::streampos(0));
}

}  // namespace
