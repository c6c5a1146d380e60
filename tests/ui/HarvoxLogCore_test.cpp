// The activity window's behaviour without a display: lines by kind, the
// counter and clock formats, the 150-line list and the tick.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "agent/ioSetupInfo.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestHome.h"
#include "ui/HarvoxLogCore.h"

namespace {

// The prefix that every fed line carries, like the stamps on the agent's lines. The list keeps it,
// as EachKindHasItsEffect checks.
const std::string Stamp = "12/15/26  19:46:12    ";

// Stands in for the window behind the core. It counts Search clicks and run ends and records agent
// states. onSearch lets a test run code inside the click, as a message box shown there would run
// further ticks.
class RecordingActions : public HarvoxLogActions {
public:
    int searchClicks = 0;
    int runEnds = 0;
    std::vector<int> agentStates;
    std::function<void()> onSearch;

    void btnSearchNowClick() override {
        ++searchClicks;
        if (onSearch) onSearch();
    }
    void StepScheduleAfterRun() override { ++runEnds; }
    void SetAgentState(int state) override { agentStates.push_back(state); }
};

class HarvoxLogCoreTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the settings are created with the test's own
    // home already in place. The settings are dropped on both sides, so no test sees another's.
    HarvoxLogCoreTest() {
        DestroySetupInfo();
        CreateSetupInfo();
    }
    ~HarvoxLogCoreTest() override { DestroySetupInfo(); }

    // Queues the stamped lines and runs one tick.
    void Feed(const std::vector<std::pair<std::string, LogKind>>& lines) {
        // Every line is queued first and one Tick then handles them in order, as lines arriving
        // between two timer ticks would be.
        for (const auto& [text, kind] : lines) core_.QueueMessage((Stamp + text).c_str(), kind);
        core_.Tick();
    }
    std::string Label(HarvoxLogCore::Counter c) const { return core_.counterLabel[c].c_str(); }

    TestHome home_;
    FakeWindowServices services_;
    RecordingActions actions_;
    // Declared after actions_, so the pointer it is given refers to an object that is already
    // built.
    HarvoxLogCore core_{&actions_};
};

TEST_F(HarvoxLogCoreTest, StartsIdleWithZeroedLabels) {
    // Before any line: each counter reads "000000", the core is idle, and the group field shows 39
    // colons. The clock reads 00:00:00, Stop is off, and Search and Get New List are on.
    core_.Tick();
    for (int c = 0; c < HarvoxLogCore::CounterCount; ++c)
        EXPECT_EQ(Label(static_cast<HarvoxLogCore::Counter>(c)), "000000");
    EXPECT_EQ(core_.idle, 1);
    EXPECT_STREQ(core_.groupShown.c_str(), HarvoxLogCore::Colons);
    EXPECT_EQ(std::string(HarvoxLogCore::Colons), std::string(39, ':'));
    EXPECT_STREQ(core_.elapsedText.c_str(), "00:00:00");
    EXPECT_FALSE(core_.stopEnabled);
    EXPECT_TRUE(core_.searchEnabled);
    EXPECT_TRUE(core_.getNewListEnabled);
}

struct KindCase {
    const char* text;
    LogKind kind;
    // CounterCount as the counter means the case expects every counter to stay 0.
    HarvoxLogCore::Counter counter;  // CounterCount: none changes
    std::uint32_t value;
    const char* status;  // nullptr: unchanged (colons)
};

TEST_F(HarvoxLogCoreTest, EachKindHasItsEffect) {
    // The count of a package line is read after the last "# ": 99999999999 is clamped to
    // 4294967295 and -7 reads as 0. A SearchStart count is read between "[" and "]", so a missing
    // "]" or a non-digit gives 0.
    const KindCase cases[] = {
        // The kind decides, not the words: a rejected article whose line also
        // reads " * MATCHED" counts one rejected and no qualified article.
        {"> Rejected  article <a * MATCHED b@x>", LogKind::Rejected, HarvoxLogCore::Rejected, 1,
         " Rejecting..."},
        {"* MATCHED   article <m@x>", LogKind::Matched, HarvoxLogCore::Qualified, 1,
         " Matching..."},
        {"! ERROR: Server reports no such article (423).", LogKind::Error, HarvoxLogCore::Errors, 1,
         " Error..."},
        {"! ERROR: Article x was not written to disk!", LogKind::NotWritten, HarvoxLogCore::Errors,
         1, " Error..."},
        {"*** Article already downloaded (SKIPPED)", LogKind::Skipped, HarvoxLogCore::Duplicates, 1,
         " Skipping..."},
        {"Listing package # 3 contains # 120", LogKind::ListPackage, HarvoxLogCore::Qualified, 120,
         " Copying..."},
        {"Listing package # 4 contains # 99999999999", LogKind::ListPackage,
         HarvoxLogCore::Qualified, 4294967295u, " Copying..."},
        {"Listing package # 5 contains # -7", LogKind::ListPackage, HarvoxLogCore::Qualified, 0,
         " Copying..."},
        {"= Searching [7] news groups.", LogKind::SearchStart, HarvoxLogCore::GroupsTotal, 7,
         nullptr},
        {"= Searching [12 news groups.", LogKind::SearchStart, HarvoxLogCore::GroupsTotal, 0,
         nullptr},
        {"= Searching [x] news groups.", LogKind::SearchStart, HarvoxLogCore::GroupsTotal, 0,
         nullptr},
        // Texts of other lines change nothing: a Subject or a server buffer.
        {"*** \"Harvox Deactivated. * MATCHED (SKIPPED).TXT\"", LogKind::Plain,
         HarvoxLogCore::CounterCount, 0, nullptr},
        {"Harvox Activated ! ERROR ===== x =====", LogKind::Plain, HarvoxLogCore::CounterCount, 0,
         nullptr},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh core and fresh actions for each case, so the counts of earlier cases do not add
        // up.
        RecordingActions local;
        HarvoxLogCore fresh(&local);
        fresh.QueueMessage((Stamp + c.text).c_str(), c.kind);
        fresh.Tick();
        for (int k = 0; k < HarvoxLogCore::CounterCount; ++k)
            EXPECT_EQ(fresh.counts[k], k == c.counter ? c.value : 0u) << "counter " << k;
        EXPECT_STREQ(fresh.statusShown.c_str(), c.status ? c.status : HarvoxLogCore::Colons);
        EXPECT_EQ(fresh.idle, 1);
        EXPECT_EQ(local.runEnds, 0);
        ASSERT_EQ(fresh.lines.size(), 1u);
        EXPECT_EQ(std::string(fresh.lines[0].c_str()), Stamp + c.text);
    }
}

// A qualified article that could not be written counts as an error instead.
TEST_F(HarvoxLogCoreTest, AnArticleNotWrittenIsAnErrorNotAQualifiedOne) {
    // Two matched lines and one not-written line give Qualified 1 and Errors 1. The not-written
    // line takes back the match before it, and the plain line between them changes nothing.
    Feed({{"* MATCHED   article <1@x>", LogKind::Matched},
          {"Article a written to disk.", LogKind::Plain},
          {"* MATCHED   article <2@x>", LogKind::Matched},
          {"! ERROR: Article b was not written to disk!", LogKind::NotWritten}});
    EXPECT_EQ(core_.counts[HarvoxLogCore::Qualified], 1u);
    EXPECT_EQ(core_.counts[HarvoxLogCore::Errors], 1u);
}

TEST_F(HarvoxLogCoreTest, GroupLinesCountDownTheRemainingGroups) {
    // The total of 3 also sets the remaining count. Each group line then lowers it by one and
    // raises the searched count, so the three lines give 2, 1 and 0 while searched reaches 3. The
    // shown group is the text between "===== " and " =====", followed by a space.
    Feed({{"= Searching [3] news groups.", LogKind::SearchStart}});
    EXPECT_EQ(Label(HarvoxLogCore::GroupsTotal), "000003");
    const char* expected[] = {"000002", "000001", "000000"};
    for (int i = 0; i < 3; ++i) {
        Feed({{"===== comp.lang.c =====", LogKind::GroupStart}});
        EXPECT_EQ(Label(HarvoxLogCore::GroupsRemaining), expected[i]);
    }
    EXPECT_EQ(Label(HarvoxLogCore::GroupsSearched), "000003");
    EXPECT_STREQ(core_.groupShown.c_str(), "comp.lang.c ");
    EXPECT_STREQ(core_.statusShown.c_str(), " Group status...");

    // A group line without the closing " ==" leaves the shown group alone.
    Feed({{"===== broken", LogKind::GroupStart}});
    EXPECT_STREQ(core_.groupShown.c_str(), "comp.lang.c ");
    EXPECT_EQ(Label(HarvoxLogCore::GroupsSearched), "000004");
    EXPECT_EQ(Label(HarvoxLogCore::GroupsRemaining), "000000");
}

TEST_F(HarvoxLogCoreTest, LocalSearchWithoutSearchStartKeepsNextAtZero) {
    // With no SearchStart the total stays 0, so the group line leaves the remaining count at 0 and
    // only the searched count becomes 1.
    Feed({{"Harvox Activated.", LogKind::Activated},
          {"===== /tmp/NEWS =====", LogKind::GroupStart},
          {"= Examined 4 articles from /tmp/NEWS", LogKind::Plain}});
    EXPECT_EQ(Label(HarvoxLogCore::GroupsRemaining), "000000");
    EXPECT_EQ(Label(HarvoxLogCore::GroupsSearched), "000001");
}

// The line of a run that connects shows where to; it counts nothing and
// starts no run clock (a failed connect opens no run).
TEST_F(HarvoxLogCoreTest, AConnectingLineShowsTheHostAndPort) {
    // The group is walked first so that the connecting line can be seen clearing it to colons
    // while the searched count stays 1.
    Feed({{"===== a.b =====", LogKind::GroupStart}});
    Feed({{"12/16/26  00:00:00    Connecting to news.example:119...", LogKind::Connecting}});
    EXPECT_STREQ(core_.statusShown.c_str(), " Connecting to news.example:119...");
    EXPECT_STREQ(core_.groupShown.c_str(), HarvoxLogCore::Colons);
    EXPECT_EQ(core_.idle, 1);
    EXPECT_EQ(core_.counts[HarvoxLogCore::Errors], 0u);
    EXPECT_EQ(core_.counts[HarvoxLogCore::GroupsSearched], 1u);
    EXPECT_EQ(actions_.runEnds, 0);
}

// A reopen's connecting line within a run keeps the group being walked in
// the Working Group field; the run's first one, and one after the run,
// show the colons.
TEST_F(HarvoxLogCoreTest, AReopenKeepsTheGroupBeingWalked) {
    // Outside a run the connecting line shows colons. Once Activated and SearchStart have come, a
    // later connecting line keeps the walked group and only changes the status.
    Feed({{"12/16/26  00:00:00    Connecting to news.example:119...", LogKind::Connecting},
          {"Harvox Activated.", LogKind::Activated},
          {"= Searching [2] news groups.", LogKind::SearchStart}});
    EXPECT_STREQ(core_.groupShown.c_str(), HarvoxLogCore::Colons);
    Feed({{"===== misc.jobs.offered =====", LogKind::GroupStart}});
    EXPECT_STREQ(core_.groupShown.c_str(), "misc.jobs.offered ");
    Feed({{"12/16/26  00:00:05    Connecting to news.example:119...", LogKind::Connecting}});
    EXPECT_STREQ(core_.groupShown.c_str(), "misc.jobs.offered ");
    EXPECT_STREQ(core_.statusShown.c_str(), " Connecting to news.example:119...");
    Feed({{"Harvox Deactivated.", LogKind::Deactivated}});
    // A new run's first connecting line, after the run before it was deactivated, shows colons
    // again.
    Feed({{"Harvox Activated.", LogKind::Activated},
          {"12/16/26  00:01:00    Connecting to news.example:119...", LogKind::Connecting}});
    EXPECT_STREQ(core_.groupShown.c_str(), HarvoxLogCore::Colons);
}

TEST_F(HarvoxLogCoreTest, RunStartAndRunEnds) {
    Feed({{"= Searching [5] news groups.", LogKind::SearchStart},
          {"===== a.b =====", LogKind::GroupStart}});
    // Moving the clock 100 seconds before Activated shows that runStart takes the time of
    // activation, not of the earlier lines. Activated also zeroes the total and searched counts
    // that those lines set.
    services_.clock += 100;
    Feed({{"Harvox Activated.", LogKind::Activated}});
    EXPECT_EQ(core_.idle, 0);
    EXPECT_EQ(core_.runStart, services_.clock);
    EXPECT_STREQ(core_.statusShown.c_str(), " Connecting...");
    EXPECT_STREQ(core_.groupShown.c_str(), HarvoxLogCore::Colons);
    EXPECT_EQ(core_.counts[HarvoxLogCore::GroupsTotal], 0u);
    EXPECT_EQ(core_.counts[HarvoxLogCore::GroupsSearched], 0u);

    const struct {
        const char* text;
        LogKind kind;
        const char* status;
    } ends[] = {{"Harvox Aborted.", LogKind::Aborted, "   >> ABORTED <<"},
                {"Harvox Terminated.", LogKind::Terminated, "   >> HALTED <<"},
                {"Harvox Deactivated.", LogKind::Deactivated, "   [ DONE ]"}};
    int runEnds = 0;
    // Each end line calls StepScheduleAfterRun once, sets its own status and clears the group.
    // Before each one, SearchStart [2] and one group line leave a remaining count of 1.
    for (const auto& e : ends) {
        SCOPED_TRACE(e.text);
        Feed({{"= Searching [2] news groups.", LogKind::SearchStart},
              {"===== a.b =====", LogKind::GroupStart}});
        Feed({{e.text, e.kind}});
        EXPECT_EQ(actions_.runEnds, ++runEnds);
        EXPECT_STREQ(core_.statusShown.c_str(), e.status);
        EXPECT_STREQ(core_.groupShown.c_str(), HarvoxLogCore::Colons);
    }
    EXPECT_EQ(core_.counts[HarvoxLogCore::GroupsRemaining], 0u);  // "Deactivated." zeroes it
}

TEST_F(HarvoxLogCoreTest, CounterAndClockFormats) {
    // Up to 999999 a counter shows six digits. From 1000000 on it shows "+" and the last five
    // digits, so 1234567 reads "+34567".
    const std::pair<std::uint32_t, const char*> counters[] = {
        {0, "000000"},       {42, "000042"},      {999999, "999999"},
        {1000000, "+00000"}, {1234567, "+34567"}, {4294967295u, "+67295"}};
    for (const auto& [value, text] : counters)
        EXPECT_STREQ(HarvoxLogCore::FormatCounter(value).c_str(), text) << value;

    // Hours show two digits up to 99, and from 100 hours "**": 360307 seconds is 100 h 5 min 7 s,
    // which reads "**:05:07". Negative times read 00:00:00.
    const std::pair<long long, const char*> clocks[] = {
        {0, "00:00:00"},      {65, "00:01:05"},     {3600, "01:00:00"}, {359999, "99:59:59"},
        {360000, "**:00:00"}, {360307, "**:05:07"}, {-1, "00:00:00"},   {-90000, "00:00:00"}};
    for (const auto& [seconds, text] : clocks)
        EXPECT_STREQ(HarvoxLogCore::FormatClock(seconds).c_str(), text) << seconds;

    // ReadCount skips leading blanks and accepts a "+", then stops at the first non-digit. A "-",
    // an empty text or letters give 0, and values beyond 32 bits are clamped to 4294967295.
    const std::pair<const char*, std::uint32_t> numbers[] = {
        {" 120", 120}, {"\t+5x", 5}, {"-3", 0}, {"", 0}, {"abc", 0}, {"4294967296", 4294967295u}};
    for (const auto& [text, value] : numbers)
        EXPECT_EQ(HarvoxLogCore::ReadCount(text), value) << text;
}

TEST_F(HarvoxLogCoreTest, ListKeepsTheNewest150) {
    for (int i = 1; i <= 150; ++i) core_.QueueMessage(("line " + std::to_string(i)).c_str());
    core_.Tick();
    ASSERT_EQ(core_.lines.size(), 150u);
    EXPECT_STREQ(core_.lines.back().c_str(), "line 1");
    EXPECT_EQ(core_.TakeChanges().newLines, 150u);

    core_.QueueMessage("line 151");
    core_.Tick();
    ASSERT_EQ(core_.lines.size(), 150u);
    EXPECT_STREQ(core_.lines.front().c_str(), "line 151");
    EXPECT_STREQ(core_.lines.back().c_str(), "line 2");
    EXPECT_EQ(core_.TakeChanges().newLines, 1u);
}

TEST_F(HarvoxLogCoreTest, LabelsChangeOnlyWithTheirCounters) {
    Feed({{"* MATCHED   article <m@x>", LogKind::Matched}});
    // TakeChanges reports and clears. counters is a bit mask with one bit per counter, so one
    // match sets only Qualified's bit. A later tick with nothing new reports nothing.
    HarvoxLogCore::Changes c = core_.TakeChanges();
    EXPECT_EQ(c.counters, 1u << HarvoxLogCore::Qualified);
    EXPECT_TRUE(c.status);
    core_.Tick();
    c = core_.TakeChanges();
    EXPECT_EQ(c.counters, 0u);
    EXPECT_FALSE(c.status);
    EXPECT_EQ(c.newLines, 0u);
}

TEST_F(HarvoxLogCoreTest, ClockCountsTheRunAndNeverGoesNegative) {
    core_.Tick();
    EXPECT_FALSE(core_.TakeChanges().clock);  // idle, no schedule: the clock stands
    // Activated starts the run clock. 3 h 65 s later it reads "03:01:05", under "Elapsed Time" in
    // yellow.
    Feed({{"Harvox Activated.", LogKind::Activated}});
    services_.clock += 3 * 3600 + 65;
    core_.Tick();
    EXPECT_STREQ(core_.elapsedText.c_str(), "03:01:05");
    EXPECT_STREQ(core_.timerCaption.c_str(), "Elapsed Time");
    EXPECT_EQ(core_.elapsedColour, HarvoxLogCore::Yellow);
    // Going back 10 hours puts runStart in the future, and the negative time shows as 00:00:00.
    services_.clock -= 10 * 3600;  // the system clock went back
    core_.Tick();
    EXPECT_STREQ(core_.elapsedText.c_str(), "00:00:00");

    Feed({{"Harvox Deactivated.", LogKind::Deactivated}});
    core_.idle = 1;  // what the run-end step does
    // Once the run is over and idle again, 50000 more seconds leave the clock at 00:00:00.
    services_.clock += 50000;
    core_.Tick();
    EXPECT_STREQ(core_.elapsedText.c_str(), "00:00:00");  // stands after the run
}

TEST_F(HarvoxLogCoreTest, ArmedScheduleCountsDownAndEnablesStopAndSearchNow) {
    ScheduledExecutionInfo& s = TheSchedule();
    s.interval = 60;
    s.SetStartTime(StdDateTime(services_.clock));
    s.state = ScheduledExecutionInfo::Armed;
    // nextRun is 3605 seconds ahead, so the countdown reads 01:00:05 under "Next Run Time" in
    // aqua. An armed schedule enables Stop and Search Now but disables Get New List.
    s.nextRun = services_.clock + 3600 + 5;
    core_.Tick();
    EXPECT_EQ(actions_.searchClicks, 0);
    EXPECT_STREQ(core_.timerCaption.c_str(), "Next Run Time");
    EXPECT_EQ(core_.elapsedColour, HarvoxLogCore::Aqua);
    EXPECT_STREQ(core_.elapsedText.c_str(), "01:00:05");
    EXPECT_TRUE(core_.stopEnabled);
    EXPECT_TRUE(core_.searchEnabled);
    EXPECT_FALSE(core_.getNewListEnabled);
    EXPECT_STREQ(core_.searchCaption.c_str(), "Search Now");

    // When the clock reaches nextRun the tick presses Search once, through btnSearchNowClick.
    services_.clock = s.nextRun;
    core_.Tick();
    EXPECT_EQ(actions_.searchClicks, 1);  // the due schedule presses Search

    // Back to idle: the tick turns the editing controls on once and Stop off.
    s.Reset();
    // Two ticks after Reset record agent state 2 only once, so the switch back to idle is reported
    // on the change and not on every tick.
    core_.Tick();
    core_.Tick();
    EXPECT_EQ(actions_.agentStates, std::vector<int>{2});
    EXPECT_FALSE(core_.stopEnabled);
    EXPECT_TRUE(core_.getNewListEnabled);
}

TEST_F(HarvoxLogCoreTest, TickInsideItsOwnMessageBoxDoesNothing) {
    ScheduledExecutionInfo& s = TheSchedule();
    s.interval = 60;
    s.SetStartTime(StdDateTime(services_.clock - 10));
    s.state = ScheduledExecutionInfo::Armed;
    // nextRun is already past, so the first tick starts the search.
    s.nextRun = services_.clock - 1;
    int nested = 0;
    // A box shown by the scheduled start runs further ticks before the
    // schedule has moved on.
    actions_.onSearch = [&] {
        core_.QueueMessage("queued meanwhile");
        if (++nested < 5) core_.Tick();
    };
    core_.Tick();
    EXPECT_EQ(actions_.searchClicks, 1);
    // The outer tick takes its queued lines after the click, so the line queued inside the click
    // is listed.
    ASSERT_EQ(core_.lines.size(), 1u);  // the outer tick took the line
    EXPECT_STREQ(core_.lines[0].c_str(), "queued meanwhile");
}

TEST_F(HarvoxLogCoreTest, ResetButtons) {
    Feed({{"* MATCHED   a", LogKind::Matched},
          {"> Rejected  b", LogKind::Rejected},
          {"! ERROR c", LogKind::Error},
          {"*** (SKIPPED)", LogKind::Skipped},
          {"===== g =====", LogKind::GroupStart}});
    // Reset Results zeroes the rejected, qualified, duplicate and error counters but leaves groups
    // searched at 1. Reset Counters then zeroes that too.
    core_.btnResetResultsClick();
    for (auto c : {HarvoxLogCore::Rejected, HarvoxLogCore::Qualified, HarvoxLogCore::Duplicates,
                   HarvoxLogCore::Errors}) {
        EXPECT_EQ(core_.counts[c], 0u);
        EXPECT_EQ(Label(c), "000000");
    }
    EXPECT_EQ(Label(HarvoxLogCore::GroupsSearched), "000001");
    core_.btnResetCountersClick();
    EXPECT_EQ(Label(HarvoxLogCore::GroupsSearched), "000000");

    // Reset Timer: the clock restarts, and an armed schedule's next run comes
    // one interval from now.
    ScheduledExecutionInfo& s = TheSchedule();
    s.interval = 30;
    s.SetStartTime(StdDateTime(services_.clock - 7200));
    s.state = ScheduledExecutionInfo::Armed;
    s.nextRun = services_.clock + 100;
    // With an interval of 30, the next run moves to now + 30 × 60 = 1800 seconds. It is counted
    // from the reset, not from the old nextRun or the start time.
    services_.clock += 40;
    core_.btnResetTimerClick();
    EXPECT_EQ(core_.runStart, services_.clock);
    EXPECT_STREQ(core_.elapsedText.c_str(), "00:00:00");
    EXPECT_EQ(s.nextRun, services_.clock + 1800);
    core_.Tick();
    // After the reset, the tick shows colons in the status field.
    EXPECT_STREQ(core_.statusShown.c_str(), HarvoxLogCore::Colons);

    core_.btnHelpClick();
    // Help opens context 115.
    EXPECT_EQ(services_.helpContexts, std::vector<int>{115});
}

TEST_F(HarvoxLogCoreTest, LinesFromManyThreadsAllArrive) {
    std::vector<std::thread> threads;
    // Four threads queue 500 matched lines each while 20 ticks run. After the joins a last tick
    // takes whatever is left. Qualified at 2000 and an empty queue show that no line was lost or
    // counted twice.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < 500; ++i) core_.QueueMessage("* MATCHED x", LogKind::Matched);
        });
    for (int i = 0; i < 20; ++i) core_.Tick();
    for (std::thread& t : threads) t.join();
    core_.Tick();
    EXPECT_EQ(core_.counts[HarvoxLogCore::Qualified], 2000u);
    EXPECT_EQ(core_.QueuedCount(), 0u);
}

}  // namespace
