/*
 * Translates between a ScheduledExecutionInfo and the widget-free state of the scheduler dialog.
 * SetSchedule fills the state from the schedule's next run, interval and search files. GetSchedule
 * reads the edits back through ReadNumber, DayHour and IntervalOf, then either arms or resets the
 * schedule. HourChange and MinuteChange correct the hour and minute texts while they are typed,
 * and the list handlers edit searches in place. All methods are static and share nothing but the
 * state passed in.
 */
#include "ui/SchedulerCore.h"

#include <cctype>
#include <cstdio>

#include "_H/StdDateTime.h"
#include "_H/zstring.h"
#include "platform/WindowServices.h"

namespace {

// The value arrives as long long to match the "%lld" conversions, whatever integer type the caller
// holds; 32 bytes hold any 64-bit value with its sign and padding.
std::string Format(const char* format, long long value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Compares year, then month, then day; equal dates give false, so the range test in GetSchedule
// accepts both end dates.
bool Before(const SchedulerDate& a, const SchedulerDate& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

}  // namespace

// Example: "  -42x" skips the blanks, notes the sign, reads 42, stops at 'x' and returns -42. Too
// many digits give INT64_MAX, or its negation with a minus sign.
int64_t SchedulerCore::ReadNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Detects that value * 10 + digit would pass INT64_MAX without computing it, then swallows
        // the remaining digits.
        if (value > (INT64_MAX - digit) / 10) {
            value = INT64_MAX;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// Examples: 7 with pm gives 19; 12 without pm gives 0 and with pm gives 12; 13 to 23 come back
// unchanged whatever pm says; 24 or more turn into 12.
int SchedulerCore::DayHour(int64_t hour, bool pm) {
    if (hour < 0) hour = 0;
    if (hour > 12 && hour < 24) return static_cast<int>(hour);
    if (hour >= 24) {
        hour = 0;
        pm = true;
    }
    return static_cast<int>(hour % 12) + (pm ? 12 : 0);
}

// Clamps to 0..MaxInterval, so the later multiplication by 60 in a 4-byte time cannot overflow.
int32_t SchedulerCore::IntervalOf(int64_t minutes) {
    if (minutes < 0) return 0;
    if (minutes > MaxInterval) return MaxInterval;
    return static_cast<int32_t>(minutes);
}

SchedulerDate SchedulerCore::FirstStartDate() { return SchedulerDate{1970, 1, 1}; }

SchedulerDate SchedulerCore::LastStartDate() {
    StdDateTime last(static_cast<time_t>(INT32_MAX));
    unsigned int year, month, day;
    last.GetDate(year, month, day);
    return SchedulerDate{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

// Example: a next run at 00:05 shows pm false, hour "12" and minute "05"; 13:30 shows pm true,
// hour " 1" (padded to two places) and minute "30". Any schedule state other than Idle sets the
// Okay flag, and the list starts with no selection.
void SchedulerCore::SetSchedule(SchedulerDialogState& state, ScheduledExecutionInfo& schedule) {
    StdDateTime next(schedule.nextRun);
    unsigned int year, month, day, hour, minute, second;
    next.GetDate(year, month, day);
    next.GetTime(hour, minute, second);
    state.startDate =
        SchedulerDate{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
    state.pm = hour >= 12;
    unsigned int shown = hour % 12;
    if (shown == 0) shown = 12;
    state.hour = Format("%2lld", shown);
    state.minute = Format("%02lld", minute);
    state.okay = schedule.state != ScheduledExecutionInfo::Idle ? 1 : 0;
    state.interval = Format("%lld", schedule.interval);
    CopyArrayToStrings(schedule.searchFiles, &state.searches.lines, 1);
    state.searches.selected = -1;
}

// Starts from the current time: a start date that is out of range, or has an impossible month or
// day, keeps today's date, and the error text from SetDate is not looked at. Returns 1 only when
// the schedule was armed, else 0 after Reset.
int SchedulerCore::GetSchedule(const SchedulerDialogState& state,
                               ScheduledExecutionInfo& schedule) {
    const time_t now = platform::Services().Now();
    StdDateTime when(now);
    const SchedulerDate& date = state.startDate;
    if (!Before(date, FirstStartDate()) && !Before(LastStartDate(), date) && date.month >= 1 &&
        date.month <= 12 && date.day >= 1 && date.day <= 31) {
        zstring error;
        when.SetDate(static_cast<unsigned int>(date.year), static_cast<unsigned int>(date.month),
                     static_cast<unsigned int>(date.day), error);
    }
    int64_t minute = ReadNumber(state.minute);
    // A minute outside 0..59 becomes 0 instead of rejecting the dialog.
    if (minute < 0 || minute >= 60) minute = 0;
    when.SetTime(static_cast<unsigned int>(DayHour(ReadNumber(state.hour), state.pm)),
                 static_cast<unsigned int>(minute), 0);
    schedule.SetStartTime(when);

    schedule.interval = IntervalOf(ReadNumber(state.interval));
    CopyStringsToArray(schedule.searchFiles, &state.searches.lines, 1);

    // All three are needed to arm: an Okay flag of exactly 1, a nonzero interval after clamping,
    // and at least one search file.
    if (state.okay == 1 && schedule.interval != 0 && schedule.searchFiles.Count() > 0) {
        schedule.Arm();
        // A start already past runs at once; the interval counts from there.
        if (schedule.StartTime() < now) schedule.nextRun = now;
        return 1;
    }
    schedule.Reset();
    return 0;
}

// A fresh schedule whose start is set to now, shown through the same path as a stored one.
void SchedulerCore::ShowDefaultSchedule(SchedulerDialogState& state) {
    ScheduledExecutionInfo schedule;
    schedule.SetStartTime(StdDateTime(platform::Services().Now()));
    SetSchedule(state, schedule);
}

// Examples: "15" selects PM and is rewritten " 3"; "25" selects PM and becomes " 0"; "01" has two
// digits and selects AM; "-3" becomes " 0"; "007" is rewritten " 7". The return tells the caller
// whether to copy the text back into the edit.
int SchedulerCore::HourChange(SchedulerDialogState& state) {
    int64_t hour = ReadNumber(state.hour);
    bool rewrite = false;
    if (hour > 12) {
        state.pm = true;
        hour = hour < 24 ? hour - 12 : 0;
        rewrite = true;
    } else {
        // A lone "1" may still become 12, which keeps the choice.
        std::size_t digits = 0;
        for (char c : state.hour) digits += c >= '0' && c <= '9';
        if (hour != 12 && !(hour == 1 && digits == 1)) state.pm = false;
        if (hour < 0) {
            hour = 0;
            rewrite = true;
        } else if (state.hour.size() > 2) {
            rewrite = true;
        }
    }
    if (rewrite) state.hour = Format("%2lld", hour);
    return rewrite ? 1 : 0;
}

// Examples: "75" becomes "00"; "5" is left alone and returns 0; "005" becomes "05".
int SchedulerCore::MinuteChange(SchedulerDialogState& state) {
    const int64_t minute = ReadNumber(state.minute);
    const bool tooBig = minute < 0 || minute >= 60;
    if (state.minute.size() <= 2 && !tooBig) return 0;
    state.minute = Format("%02lld", tooBig ? 0 : minute);
    return 1;
}

void SchedulerCore::AddSearchFile(SchedulerDialogState& state, const std::string& path) {
    // An empty path, such as a dialog that was cancelled, adds nothing.
    if (path.empty()) return;
    state.searches.lines.push_back(PathDisplayForm(path));
}

void SchedulerCore::RemoveSelectedSearchFile(SchedulerDialogState& state) {
    HXIList& list = state.searches;
    // Only a selection that indexes an existing line reaches DeleteSelectedListItem.
    if (list.selected < 0 || static_cast<std::size_t>(list.selected) >= list.lines.size()) return;
    DeleteSelectedListItem(list);
}

void SchedulerCore::EmptySearchFiles(SchedulerDialogState& state) {
    state.searches.lines.clear();
    state.searches.selected = -1;
}

// GetSchedule arms only when this flag is 1, so Okay must come before it for a schedule to run.
int SchedulerCore::OkayClick(SchedulerDialogState& state) {
    state.okay = 1;
    return OkayResult;
}

int SchedulerCore::CancelClick(SchedulerDialogState& state) {
    state.okay = 0;
    return CancelResult;
}
