// The scheduler dialog without its widgets: the dialog's state, the schedule
// shown in it and taken back from it, and the corrections of the hour and
// minute edits. Hours are shown on the twelve-hour clock: 12 AM is 00:xx,
// 12 PM is 12:xx.
#pragma once

#include <cstdint>
#include <string>

#include "agent/ioSetupInfo.h"
#include "ui/HXICore.h"

// A calendar date (month 1-12).
struct SchedulerDate {
    int year = 1970;
    int month = 1;
    int day = 1;
};

// What the dialog shows; the form copies its controls in and out.
struct SchedulerDialogState {
    SchedulerDate startDate;     // dtStartDate
    std::string hour = "00";     // ebHour
    std::string minute = "00";   // ebMin
    bool pm = false;             // ckPM selected (else ckAM)
    std::string interval = "0";  // ebIntervalInMinutes
    HXIList searches;            // lbSearches, items in display form
    int okay = 0;                // the Okay flag
};

class SchedulerCore {
public:
    // Shows the schedule: the date and time of its next run (hour "%2d" on
    // the twelve-hour clock, minute "%02d"), the Okay flag (1 unless idle),
    // the interval and the search files in display form.
    static void SetSchedule(SchedulerDialogState& state, ScheduledExecutionInfo& schedule);

    // Stores the dialog into the schedule: start date and time, interval
    // (a negative one counts as 0, a huge one is capped), the search files.
    // Armed from its first file when the Okay flag is 1, the interval is not
    // 0 and the list holds a file; a start in the past is then due at once.
    // Otherwise idle. Returns 1 when the schedule was armed.
    static int GetSchedule(const SchedulerDialogState& state, ScheduledExecutionInfo& schedule);

    // FormCreate: a default schedule (start and next run now, interval 0,
    // no files, idle).
    static void ShowDefaultSchedule(SchedulerDialogState& state);

    // The user's own edit of ebHour: above 12 selects PM (13-23 become
    // h - 12, 24 or more 0); 0 to 11 select AM; 12, and a lone "1" that
    // may still become 12, keep the choice; a negative number becomes 0.
    // 1 when the edit's text was rewritten.
    static int HourChange(SchedulerDialogState& state);
    // The user's own edit of ebMin: a text longer than two characters, or a
    // number of 60 or more (a negative number counts as such), is rewritten
    // "%02d" (0 for 60 or more). 1 when the text was rewritten.
    static int MinuteChange(SchedulerDialogState& state);

    // "+": a chosen search file goes to the end of the list in display form.
    static void AddSearchFile(SchedulerDialogState& state, const std::string& path);
    // "-": deletes the selected item; nothing without a selection.
    static void RemoveSelectedSearchFile(SchedulerDialogState& state);
    // "Empty".
    static void EmptySearchFiles(SchedulerDialogState& state);
    // "Okay" and "Cancel": set the Okay flag; the modal result (1 or 9).
    static int OkayClick(SchedulerDialogState& state);
    static int CancelClick(SchedulerDialogState& state);

    // The hour on the 24-hour clock for the hour edit's number and the
    // AM/PM choice.
    static int DayHour(int64_t twelveHour, bool pm);
    // A number as the edits read it: leading white space, an optional sign,
    // digits up to the first other character; no digits give 0. Saturates.
    static int64_t ReadNumber(const std::string& text);
    // The interval in minutes for the interval edit's number.
    static int32_t IntervalOf(int64_t minutes);

    // The range of the date edit: 1 January 1970 to the last local date a
    // 4-byte time holds.
    static SchedulerDate FirstStartDate();
    static SchedulerDate LastStartDate();

    // 60 times this still fits a 4-byte time.
    static constexpr int32_t MaxInterval = INT32_MAX / 60;
    static constexpr int HelpContext = 125;
    static constexpr int OkayResult = 1;
    static constexpr int CancelResult = 9;
};
