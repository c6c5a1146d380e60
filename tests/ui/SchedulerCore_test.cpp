/*
 * Exercises SchedulerCore, which carries a schedule between ScheduledExecutionInfo and the
 * dialog's SchedulerDialogState. SetSchedule fills the dialog's text fields and twelve-hour clock
 * from a schedule. GetSchedule reads them back and either arms the schedule or leaves it idle.
 * HourChange and MinuteChange correct the edits as they are typed. FakeWindowServices supplies the
 * clock, so "now" is fixed in each test and decides which starts count as past. Search files
 * travel through the dialog as list lines of the form name, tab, directory.
 */
#include "ui/SchedulerCore.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "_H/StdDateTime.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/ui/WindowTestHelpers.h"

namespace {

// Checks the start time to the minute and requires zero seconds. AsTime_t is called before the
// date and time parts are read, and its result is not used.
void ExpectStart(ScheduledExecutionInfo& schedule, int year, int month, int day, int hour,
                 int minute) {
    unsigned int y, mo, d, h, mi, s;
    schedule.start.AsTime_t();
    schedule.start.GetDate(y, mo, d);
    schedule.start.GetTime(h, mi, s);
    EXPECT_EQ(static_cast<int>(y), year);
    EXPECT_EQ(static_cast<int>(mo), month);
    EXPECT_EQ(static_cast<int>(d), day);
    EXPECT_EQ(static_cast<int>(h), hour);
    EXPECT_EQ(static_cast<int>(mi), minute);
    EXPECT_EQ(s, 0u);
}

// Hour 0 shows as 12 AM and hour 12 as 12 PM. For example, 15:30 shows " 3", "30" and PM. Hours
// under ten are padded with a space and minutes with a zero.
TEST(SchedulerCore, SetScheduleShowsTheTwelveHourClock) {
    FakeWindowServices services;
    struct Case {
        int hour, minute;
        const char* shownHour;
        const char* shownMinute;
        bool pm;
    } cases[] = {
        {0, 5, "12", "05", false},  // 12 AM is midnight
        {9, 7, " 9", "07", false},  {11, 59, "11", "59", false},
        {12, 30, "12", "30", true},  // 12 PM is noon
        {15, 30, " 3", "30", true}, {23, 0, "11", "00", true},
    };
    for (const Case& c : cases) {
        ScheduledExecutionInfo schedule;
        schedule.nextRun = LocalTime(2024, 6, 14, c.hour, c.minute);
        SchedulerDialogState state;
        // Starting from the opposite choice shows that SetSchedule sets pm itself rather than
        // keeping what was there.
        state.pm = !c.pm;
        SchedulerCore::SetSchedule(state, schedule);
        EXPECT_EQ(state.hour, c.shownHour) << c.hour;
        EXPECT_EQ(state.minute, c.shownMinute) << c.hour;
        EXPECT_EQ(state.pm, c.pm) << c.hour;
        EXPECT_EQ(state.startDate.year, 2024);
        EXPECT_EQ(state.startDate.month, 6);
        EXPECT_EQ(state.startDate.day, 14);
    }
}

// okay mirrors the schedule's state: 1 for Armed, 0 for Idle. Each path is split after its last
// slash into name, tab, directory, so "/jobs2.sea" keeps "/" as its directory.
TEST(SchedulerCore, SetScheduleShowsStateIntervalAndFiles) {
    FakeWindowServices services;
    ScheduledExecutionInfo schedule;
    schedule.interval = 45;
    schedule.state = ScheduledExecutionInfo::Armed;
    schedule.searchFiles[0] = "/home/u/Searches/jobs.sea";
    schedule.searchFiles[1] = "/jobs2.sea";
    SchedulerDialogState state;
    SchedulerCore::SetSchedule(state, schedule);
    EXPECT_EQ(state.okay, 1);
    EXPECT_EQ(state.interval, "45");
    ASSERT_EQ(state.searches.lines.size(), 2u);
    EXPECT_EQ(state.searches.lines[0], "jobs.sea\t/home/u/Searches/");
    EXPECT_EQ(state.searches.lines[1], "jobs2.sea\t/");

    schedule.state = ScheduledExecutionInfo::Idle;
    SchedulerCore::SetSchedule(state, schedule);
    EXPECT_EQ(state.okay, 0);
}

// Confirmed unchanged, a schedule keeps its time whatever the AM/PM choice
// was when the dialog was last closed.
TEST(SchedulerCore, ConfirmedUnchangedKeepsTheTime) {
    FakeWindowServices services;
    services.clock = LocalTime(2024, 6, 1, 8, 0);
    // Hours 0, 12 and 23 sit on the AM/PM edges, while 1, 11, 13 and 15 lie inside each half. With
    // the clock on June 1, the June 14 start lies ahead, so it comes back as entered.
    for (int hour : {0, 1, 11, 12, 13, 15, 23}) {
        for (bool pmBefore : {false, true}) {
            ScheduledExecutionInfo schedule;
            schedule.nextRun = LocalTime(2024, 6, 14, hour, 30);
            SchedulerDialogState state;
            state.pm = pmBefore;
            SchedulerCore::SetSchedule(state, schedule);
            SchedulerCore::GetSchedule(state, schedule);
            ExpectStart(schedule, 2024, 6, 14, hour, 30);
        }
    }
}

// DayHour turns a shown hour and the PM flag into 0..23. 12 gives 0 in the morning and 12 in the
// afternoon, and 0 with pm also gives 12. 1..11 gain 12 when pm is set. Hours already past 12,
// such as 15, pass unchanged whatever pm is. 24 gives 12 and a negative hour gives 0.
TEST(SchedulerCore, DayHour) {
    struct Case {
        int64_t hour;
        bool pm;
        int expected;
    } cases[] = {
        {12, false, 0}, {12, true, 12},  {0, false, 0},  {0, true, 12},
        {1, false, 1},  {1, true, 13},   {11, true, 23}, {15, false, 15},
        {15, true, 15}, {24, false, 12}, {-3, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SchedulerCore::DayHour(c.hour, c.pm), c.expected) << c.hour << " " << c.pm;
}

// HourChange returns 1 only when it rewrote the text. An hour over 12 becomes afternoon: "15"
// turns into " 3" PM, while 24 and 99 turn into " 0" PM. "007" becomes " 7" and "-2" becomes " 0".
// "1" and "12" keep the earlier choice, because "1" may still grow into 12. "0", "01" and "11"
// switch to AM, and empty or non-numeric text stays as typed and sets AM.
TEST(SchedulerCore, HourEditCorrections) {
    struct Case {
        const char* typed;
        bool pmBefore;
        const char* shown;
        bool pm;
        int rewritten;
    } cases[] = {
        {"7", true, "7", false, 0},    {"15", false, " 3", true, 1},
        {"24", false, " 0", true, 1},  {"99", false, " 0", true, 1},
        {"007", true, " 7", false, 1}, {"12", true, "12", true, 0},  // a typed 12 keeps the choice
        {"12", false, "12", false, 0}, {"1", true, "1", true, 0},    // on its way to 12
        {"01", true, "01", false, 0},  {"11", true, "11", false, 0},
        {"0", true, "0", false, 0},    {"-2", true, " 0", false, 1},
        {"", true, "", false, 0},      {"x", true, "x", false, 0},
    };
    for (const Case& c : cases) {
        SchedulerDialogState state;
        state.hour = c.typed;
        state.pm = c.pmBefore;
        EXPECT_EQ(SchedulerCore::HourChange(state), c.rewritten) << c.typed;
        EXPECT_EQ(state.hour, c.shown) << c.typed;
        EXPECT_EQ(state.pm, c.pm) << c.typed;
    }
}

// Typed key by key, 12 still keeps the half of the day chosen before.
TEST(SchedulerCore, TwelveTypedKeyByKeyKeepsTheChoice) {
    // Each half of the day is tried, typing "1" and then "12" as two separate edits.
    for (bool pm : {false, true}) {
        SchedulerDialogState state;
        state.pm = pm;
        for (const char* text : {"1", "12"}) {
            state.hour = text;
            SchedulerCore::HourChange(state);
        }
        EXPECT_EQ(state.hour, "12");
        EXPECT_EQ(state.pm, pm);
    }
}

// Text of up to two characters is left as typed when in range. Longer text is rewritten as two
// digits: "007" becomes "07". Values over 59 or below 0 become "00", as with "60", "075" and "-1".
// "abc" reads as 0 and so becomes "00".
TEST(SchedulerCore, MinuteEditCorrections) {
    struct Case {
        const char* typed;
        const char* shown;
        int rewritten;
    } cases[] = {
        {"5", "5", 0},   {"59", "59", 0}, {"60", "00", 1},  {"007", "07", 1}, {"075", "00", 1},
        {"-1", "00", 1}, {"ab", "ab", 0}, {"abc", "00", 1}, {"", "", 0},
    };
    for (const Case& c : cases) {
        SchedulerDialogState state;
        state.minute = c.typed;
        EXPECT_EQ(SchedulerCore::MinuteChange(state), c.rewritten) << c.typed;
        EXPECT_EQ(state.minute, c.shown) << c.typed;
    }
}

// ReadNumber skips leading whitespace and accepts a sign only when a digit follows it. It stops at
// the first non-digit and gives 0 when no digit starts the number. On overflow it saturates at
// INT64_MAX.
TEST(SchedulerCore, ReadNumber) {
    EXPECT_EQ(SchedulerCore::ReadNumber("  42abc"), 42);
    EXPECT_EQ(SchedulerCore::ReadNumber("\t-7"), -7);
    EXPECT_EQ(SchedulerCore::ReadNumber("+8"), 8);
    EXPECT_EQ(SchedulerCore::ReadNumber("x1"), 0);
    EXPECT_EQ(SchedulerCore::ReadNumber("- 1"), 0);
    EXPECT_EQ(SchedulerCore::ReadNumber("99999999999999999999999"), INT64_MAX);
}

// Builds a confirmed dialog (okay = 1) whose files /s/file0.sea, /s/file1.sea and so on go through
// AddSearchFile, so they take the list's line format.
SchedulerDialogState Dialog(int year, int month, int day, const char* hour, const char* minute,
                            bool pm, const char* interval, int files) {
    SchedulerDialogState state;
    state.startDate = SchedulerDate{year, month, day};
    state.hour = hour;
    state.minute = minute;
    state.pm = pm;
    state.interval = interval;
    for (int i = 0; i < files; ++i)
        SchedulerCore::AddSearchFile(state, "/s/file" + std::to_string(i) + ".sea");
    state.okay = 1;
    return state;
}

// With the clock at June 1 08:00, a June 2 start at 10:15 PM lies ahead. It is armed with 22:15 as
// both nextRun and start, the file cursor and taken count are reset, and the list lines come back
// as full paths.
TEST(SchedulerCore, GetScheduleArmsAFutureStart) {
    FakeWindowServices services;
    services.clock = LocalTime(2024, 6, 1, 8, 0);
    ScheduledExecutionInfo schedule;
    EXPECT_EQ(SchedulerCore::GetSchedule(Dialog(2024, 6, 2, "10", "15", true, "30", 2), schedule),
              1);
    EXPECT_EQ(schedule.state, ScheduledExecutionInfo::Armed);
    EXPECT_EQ(schedule.interval, 30);
    EXPECT_EQ(schedule.fileIndex, 0u);
    EXPECT_EQ(schedule.taken, 0);
    EXPECT_EQ(schedule.nextRun, LocalTime(2024, 6, 2, 22, 15));
    ExpectStart(schedule, 2024, 6, 2, 22, 15);
    ASSERT_EQ(schedule.searchFiles.Count(), 2u);
    EXPECT_STREQ(schedule.searchFiles[0].c_str(), "/s/file0.sea");
    EXPECT_STREQ(schedule.searchFiles[1].c_str(), "/s/file1.sea");
}

// A start already past runs at once, not one old interval later; the
// interval just entered counts from there.
TEST(SchedulerCore, GetScheduleWithAStartInThePastIsDueAtOnce) {
    FakeWindowServices services;
    services.clock = LocalTime(2024, 6, 1, 8, 0);
    ScheduledExecutionInfo schedule;
    // A leftover 120-minute interval, which must not decide the next run.
    schedule.interval = 120;
    ASSERT_EQ(SchedulerCore::GetSchedule(Dialog(2024, 5, 30, " 7", "00", false, "30", 1), schedule),
              1);
    EXPECT_EQ(schedule.nextRun, services.clock);

    zstring path;
    // Taking the one file and then calling Advance moves nextRun on by the new 30 minutes, 1800
    // seconds past the clock.
    ASSERT_EQ(schedule.NextSearchFile(path), 1);
    schedule.Advance();
    EXPECT_EQ(schedule.nextRun, services.clock + 30 * 60);
}

// Every case returns 0 and leaves the schedule Idle, yet still stores the entered start, June 2 at
// 1:00 AM, as nextRun. A positive interval is stored even when no run follows; zero, negative or
// unreadable text stores 0.
TEST(SchedulerCore, GetScheduleLeavesItIdle) {
    FakeWindowServices services;
    services.clock = LocalTime(2024, 6, 1, 8, 0);
    struct Case {
        const char* name;
        SchedulerDialogState state;
        int32_t interval;
    } cases[] = {
        {"no interval", Dialog(2024, 6, 2, "1", "00", false, "0", 1), 0},
        {"negative interval", Dialog(2024, 6, 2, "1", "00", false, "-5", 1), 0},
        {"no number", Dialog(2024, 6, 2, "1", "00", false, "soon", 1), 0},
        {"no files", Dialog(2024, 6, 2, "1", "00", false, "30", 0), 30},
        {"cancelled before", Dialog(2024, 6, 2, "1", "00", false, "30", 1), 30},
    };
    // Set after building, since Dialog always confirms.
    cases[4].state.okay = 0;
    for (Case& c : cases) {
        ScheduledExecutionInfo schedule;
        schedule.state = ScheduledExecutionInfo::Armed;
        EXPECT_EQ(SchedulerCore::GetSchedule(c.state, schedule), 0) << c.name;
        EXPECT_EQ(schedule.state, ScheduledExecutionInfo::Idle) << c.name;
        EXPECT_EQ(schedule.interval, c.interval) << c.name;
        EXPECT_EQ(schedule.nextRun, LocalTime(2024, 6, 2, 1, 0)) << c.name;
    }
}

// An interval too large is capped at MaxInterval, whether it comes from overflowing text
// (ReadNumber saturates) or from IntervalOf given 2^32 + 5.
TEST(SchedulerCore, HugeIntervalIsCapped) {
    FakeWindowServices services;
    services.clock = LocalTime(2024, 6, 1, 8, 0);
    ScheduledExecutionInfo schedule;
    ASSERT_EQ(SchedulerCore::GetSchedule(
                  Dialog(2024, 5, 1, "1", "00", false, "99999999999999999999", 1), schedule),
              1);
    EXPECT_EQ(schedule.interval, SchedulerCore::MaxInterval);
    EXPECT_EQ(SchedulerCore::IntervalOf(4294967296LL + 5), SchedulerCore::MaxInterval);
    zstring path;
    schedule.NextSearchFile(path);
    schedule.Advance();
    // Far ahead, never already due.
    EXPECT_GT(schedule.nextRun, services.clock + static_cast<time_t>(60) * 60 * 24 * 365 * 60);
}

// A date before the first allowed day falls back to the clock's date, June 1, while 9:45 PM is
// kept as 21:45.
TEST(SchedulerCore, DateBefore1970KeepsTodayWithTheEnteredTime) {
    FakeWindowServices services;
    services.clock = LocalTime(2024, 6, 1, 8, 0);
    ScheduledExecutionInfo schedule;
    SchedulerCore::GetSchedule(Dialog(1969, 12, 31, "9", "45", true, "0", 1), schedule);
    ExpectStart(schedule, 2024, 6, 1, 21, 45);
}

// FirstStartDate is 1970-01-01. LastStartDate is the last day whose local midnight still fits a
// signed 32-bit time, so the following midnight passes INT32_MAX.
TEST(SchedulerCore, DateRangeEndsWithTheFourByteTime) {
    const SchedulerDate first = SchedulerCore::FirstStartDate();
    EXPECT_EQ(first.year, 1970);
    EXPECT_EQ(first.month, 1);
    EXPECT_EQ(first.day, 1);
    const SchedulerDate last = SchedulerCore::LastStartDate();
    const time_t lastMidnight = LocalTime(last.year, last.month, last.day, 0, 0);
    const time_t nextMidnight = LocalTime(last.year, last.month, last.day + 1, 0, 0);
    EXPECT_LE(lastMidnight, static_cast<time_t>(INT32_MAX));
    EXPECT_GT(nextMidnight, static_cast<time_t>(INT32_MAX));
}

// AddSearchFile ignores an empty path but keeps duplicates, so four adds give three lines.
// Removing with no selection (-1) does nothing, and removing the last line selects the new last.
// OkayClick returns 1 and CancelClick returns 9, setting okay to 1 and 0.
TEST(SchedulerCore, ListButtons) {
    SchedulerDialogState state;
    SchedulerCore::AddSearchFile(state, "/d/jobs.sea");
    SchedulerCore::AddSearchFile(state, "/d/jobs.sea");  // twice is allowed
    SchedulerCore::AddSearchFile(state, "");             // the open dialog was cancelled
    SchedulerCore::AddSearchFile(state, "/e/more.sea");
    ASSERT_EQ(state.searches.lines.size(), 3u);
    EXPECT_EQ(state.searches.lines[0], "jobs.sea\t/d/");

    state.searches.selected = -1;
    SchedulerCore::RemoveSelectedSearchFile(state);
    EXPECT_EQ(state.searches.lines.size(), 3u);

    state.searches.selected = 2;  // the last: the new last is selected
    SchedulerCore::RemoveSelectedSearchFile(state);
    EXPECT_EQ(state.searches.lines.size(), 2u);
    EXPECT_EQ(state.searches.selected, 1);

    SchedulerCore::EmptySearchFiles(state);
    EXPECT_TRUE(state.searches.lines.empty());
    EXPECT_EQ(state.searches.selected, -1);

    EXPECT_EQ(SchedulerCore::OkayClick(state), 1);
    EXPECT_EQ(state.okay, 1);
    EXPECT_EQ(SchedulerCore::CancelClick(state), 9);
    EXPECT_EQ(state.okay, 0);
}

// With the clock at 14:05, ShowDefaultSchedule shows today, " 2", "05" and PM, with interval "0",
// okay 0 and no files.
TEST(SchedulerCore, FormCreateShowsADefaultSchedule) {
    FakeWindowServices services;
    services.clock = LocalTime(2024, 6, 1, 14, 5);
    SchedulerDialogState state;
    SchedulerCore::ShowDefaultSchedule(state);
    EXPECT_EQ(state.startDate.year, 2024);
    EXPECT_EQ(state.hour, " 2");
    EXPECT_EQ(state.minute, "05");
    EXPECT_TRUE(state.pm);
    EXPECT_EQ(state.interval, "0");
    EXPECT_EQ(state.okay, 0);
    EXPECT_TRUE(state.searches.lines.empty());
}

}  // namespace
