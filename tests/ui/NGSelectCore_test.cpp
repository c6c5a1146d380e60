#include "ui/NGSelectCore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "agent/NewsSearch.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestHome.h"

namespace {

class RecordingView : public NGSelectView {
public:
    int ListCount() const override { return static_cast<int>(names.size()); }
    std::string ListDateCaption() const override { return date; }
    void ClearList() override {
        names.clear();
        ++clears;
    }
    void AddGroupName(const std::string& name) override { names.push_back(name); }
    void SetListDate(const std::string& text) override { date = text; }

    std::vector<std::string> names;
    std::string date = "00/00/0000";
    int clears = 0;
};

const char kList[] =
    "\n"
    "comp.jobs.offered 0000000010 0000000001 y\r\n"
    "misc.jobs.resumes 0000000005 0000000001 y\r\n"
    "alt.jobsearch 0000000003 0000000001 m\r\n"
    "comp.Jobs 0000000002 0000000001 y\r\n"
    "comp.lang.c 0000000100 0000000001 y\r\n"
    ".\r\n";

const std::vector<std::string> kJobs = {"comp.jobs.offered", "misc.jobs.resumes", "alt.jobsearch"};

std::string ListPath() { return NewsSearch::GroupListPath().c_str(); }

// Writes the list file with the given last-write time.
void WriteList(const std::string& bytes, time_t when) {
    ASSERT_TRUE(WriteFileBytes(ListPath(), bytes));
    SetMtime(ListPath(), when);
}

time_t Noon() {
    struct tm t = {};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 5;
    t.tm_mday = 14;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

class NGSelectCoreTest : public ::testing::Test {
protected:
    // An activation as the GUI thread lives it: the loader lists, its
    // hand-overs are carried out, and so is a deferred activation.
    void Activate(NGSelectCore& core) {
        core.FormActivate();
        for (int i = 0; i < 2; ++i) {
            core.WaitForLoader();
            services_.Drain();
        }
    }
    void Lookup(NGSelectCore& core, const std::string& key) {
        core.LookupNow(key);
        core.WaitForLoader();
        services_.Drain();
    }

    TestHome home_;
    FakeWindowServices services_;
    RecordingView view_;
};

TEST_F(NGSelectCoreTest, FirstActivationListsTheDefaultKeyAndASecondChangesNothing) {
    WriteList(kList, Noon());
    NGSelectCore core(view_);
    Activate(core);
    EXPECT_EQ(view_.names, kJobs);
    EXPECT_EQ(view_.date, NGSelectCore::ListFileDate());
    EXPECT_EQ(view_.date, "06-14-2024");

    const int clears = view_.clears;
    Activate(core);
    EXPECT_EQ(view_.clears, clears);
    EXPECT_EQ(view_.names, kJobs);
    EXPECT_FALSE(core.LoaderExists());
}

// A list downloaded again on the same day is listed again: the file's time
// and size count, not only its date.
TEST_F(NGSelectCoreTest, ANewListOfTheSameDayIsListedAgain) {
    WriteList(kList, Noon());
    NGSelectCore core(view_);
    Activate(core);
    ASSERT_EQ(view_.names, kJobs);

    std::string same_size = kList;
    same_size.replace(same_size.find("misc.jobs.resumes"), 17, "misc.jobs.wanted_");
    WriteList(same_size, Noon() + 60);
    Activate(core);
    EXPECT_EQ(view_.names, (std::vector<std::string>{"comp.jobs.offered", "misc.jobs.wanted_",
                                                     "alt.jobsearch"}));

    WriteList(same_size + "sci.jobs 1 1 y\r\n", Noon() + 60);
    Activate(core);
    EXPECT_EQ(view_.names.back(), "sci.jobs");
    EXPECT_EQ(view_.date, "06-14-2024");
}

TEST_F(NGSelectCoreTest, LookupNowWithAKey) {
    WriteList(kList, Noon());
    NGSelectCore core(view_);
    Lookup(core, "comp");
    EXPECT_EQ(view_.names,
              (std::vector<std::string>{"comp.jobs.offered", "comp.Jobs", "comp.lang.c"}));
    EXPECT_EQ(view_.date, "06-14-2024");

    // The list is current: an activation keeps the key's groups.
    Activate(core);
    EXPECT_EQ(view_.names.size(), 3u);

    for (const char* key : {"", "comp jobs"}) {
        Lookup(core, "comp");
        ASSERT_FALSE(view_.names.empty());
        Lookup(core, key);
        EXPECT_TRUE(view_.names.empty()) << key;
        EXPECT_FALSE(core.LoaderExists()) << key;
    }
}

// An activation right after a loader ended waits for the hand-overs that
// loader still has queued, so its groups are not lost.
TEST_F(NGSelectCoreTest, ActivationAfterAnEndedLoaderKeepsItsQueuedGroups) {
    WriteList(kList, Noon());
    NGSelectCore core(view_);
    core.LookupNow("comp");
    core.WaitForLoader();
    core.FormActivate();
    EXPECT_TRUE(view_.names.empty());  // nothing carried out yet
    services_.Drain();
    core.WaitForLoader();
    services_.Drain();
    EXPECT_EQ(view_.names,
              (std::vector<std::string>{"comp.jobs.offered", "comp.Jobs", "comp.lang.c"}));
    EXPECT_FALSE(core.LoaderExists());
}

TEST_F(NGSelectCoreTest, ALookupThatFindsNothingLeavesTheDateAndTheNextActivationListsAgain) {
    WriteList(kList, Noon());
    NGSelectCore core(view_);
    Lookup(core, "nothing.like.this");
    EXPECT_TRUE(view_.names.empty());
    EXPECT_EQ(view_.date, "00/00/0000");
    Activate(core);
    EXPECT_EQ(view_.names, kJobs);
}

TEST_F(NGSelectCoreTest, NoListFile) {
    NGSelectCore core(view_);
    Activate(core);
    EXPECT_TRUE(view_.names.empty());
    EXPECT_EQ(view_.date, "00/00/0000");
    EXPECT_EQ(NGSelectCore::ListFileDate(), "00-00-0000");
    // The empty list is never current.
    const int clears = view_.clears;
    Activate(core);
    EXPECT_EQ(view_.clears, clears + 1);
}

// "Lookup Now" while a loader lists ends it first: the list then holds only
// the new key's groups.
TEST_F(NGSelectCoreTest, LookupNowWhileListingDropsTheOldLoader) {
    std::string big = "\n";
    for (int i = 0; i < 60000; ++i) big += "alt.jobs.group" + std::to_string(i) + " 10 1 y\r\n";
    big += "comp.lang.c 100 1 y\r\n.\r\n";
    WriteList(big, Noon());

    NGSelectCore core(view_);
    core.FormActivate();
    const std::uint64_t first = core.CurrentGeneration();
    Lookup(core, "comp");
    EXPECT_NE(core.CurrentGeneration(), first);
    EXPECT_EQ(view_.names, std::vector<std::string>{"comp.lang.c"});

    // A stray hand-over of the old loader is dropped.
    core.AddGroupName(first, "alt.jobs.stray");
    core.ClearList(first);
    EXPECT_EQ(view_.names, std::vector<std::string>{"comp.lang.c"});
}

TEST_F(NGSelectCoreTest, DestroyingThePickerJoinsItsLoaderAndDropsWhatIsQueued) {
    std::string big = "\n";
    for (int i = 0; i < 60000; ++i) big += "alt.jobs.g" + std::to_string(i) + " 10 1 y\r\n";
    WriteList(big, Noon());
    {
        NGSelectCore core(view_);
        core.FormActivate();
    }
    services_.Drain();
    EXPECT_TRUE(view_.names.empty());

    // A deferred activation of a picker that is gone does nothing.
    WriteList(kList, Noon());
    {
        NGSelectCore core(view_);
        Activate(core);
        ASSERT_EQ(view_.names, kJobs);
        WriteList(kList, Noon() + 1);
        core.FormActivate();
    }
    services_.Drain();
    EXPECT_EQ(view_.names, kJobs);
}

}  // namespace
