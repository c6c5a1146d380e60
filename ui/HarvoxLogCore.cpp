/*
 * Keeps the activity window's state apart from its widgets. Log lines are queued under a lock by
 * QueueMessage. Tick, called repeatedly, drains them into counters, status and group texts and the
 * line list, watches the agent and the schedule, starts an armed run when its time comes, and
 * refreshes the clock. Each visible change sets a flag in changes_. The view collects these flags
 * with TakeChanges and redraws only what changed.
 */
#include "ui/HarvoxLogCore.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "agent/ioSetupInfo.h"
#include "agent/uHarvThread.h"
#include "platform/WindowServices.h"

const char* const HarvoxLogCore::Colons = ":::::::::::::::::::::::::::::::::::::::";

namespace {

const int HelpContext = 115;

// The text of the line from its last occurrence of c on; the whole line when
// it has none.
const char* FromLast(const char* line, char c) {
    const char* p = std::strrchr(line, c);
    return p ? p : line;
}

// The number between the last '[' and the last ']' of the line; 0 without ']'.
std::uint32_t BracketCount(const char* line) {
    const char* close = std::strrchr(line, ']');
    if (!close) return 0;
    std::string cut(line, close);
    std::size_t open = cut.rfind('[');
    if (open == std::string::npos) return 0;
    return HarvoxLogCore::ReadCount(cut.c_str() + open + 1);
}

// The text after the first "===== ", up to its last " ==" (the blank kept);
// empty when there is none.
zstring GroupName(const char* line) {
    const char* start = std::strstr(line, "===== ");
    if (!start) return zstring();
    std::string rest(start + 6);
    std::size_t end = rest.rfind(" ==");
    if (end == std::string::npos) return zstring();
    rest.resize(end + 1);
    return zstring(rest.c_str());
}

}  // namespace

ScheduledExecutionInfo& TheSchedule() { return CreateSetupInfo().schedule; }

HarvoxLogCore::HarvoxLogCore(HarvoxLogActions* actions)
    : runStart(platform::Services().Now()),
      idle(1),
      groupShown(Colons),
      statusShown(Colons),
      timerCaption("Elapsed Time"),
      elapsedText("00:00:00"),
      elapsedColour(Yellow),
      stopEnabled(false),
      searchEnabled(true),
      getNewListEnabled(true),
      searchCaption("Search"),
      actions_(actions),
      inTick_(false) {
    // Labels start as six zeros, the form FormatCounter gives for 0, and counts equal shown, so
    // the first Tick flags no counter.
    for (int c = 0; c < CounterCount; ++c) {
        counts[c] = 0;
        shown[c] = 0;
        counterLabel[c] = "000000";
    }
}

HarvoxLogCore::~HarvoxLogCore() = default;

int HarvoxLogCore::QueueMessage(const zstring& line, LogKind kind) {
    // The lock lets lines be queued while Tick drains the queue; a queued line takes effect only
    // at the next Tick.
    std::lock_guard<std::mutex> hold(queueLock);
    messageQueue.push_back(QueuedLine{line, kind});
    return 1;
}

std::size_t HarvoxLogCore::QueuedCount() const {
    std::lock_guard<std::mutex> hold(queueLock);
    return messageQueue.size();
}

void HarvoxLogCore::Tick() {
    // Guards against re-entry, for example when an action called from Tick leads back into it; the
    // flag is cleared only at the end.
    if (inTick_) return;
    inTick_ = true;
    ScheduledExecutionInfo& schedule = TheSchedule();

    // Agent watch.
    if (!IsAgentRunning()) {
        // With the agent stopped but a schedule pending, Stop stays enabled, Get New List is
        // disabled and the button reads "Search Now"; with no schedule the buttons return to their
        // idle state.
        if (schedule.state != ScheduledExecutionInfo::Idle) {
            SetRunButtons(true, true, false);
            SetSearchCaption("Search Now");
        } else {
            // stopEnabled still being true means a run has just ended, so the state is reported
            // once; SetRunButtons then clears it, and later ticks skip this call.
            if (stopEnabled && actions_) actions_->SetAgentState(2);
            SetRunButtons(false, true, true);
        }
    }

    // Scheduled start.
    if (schedule.state == ScheduledExecutionInfo::Armed &&
        platform::Services().Now() >= schedule.nextRun) {
        // The armed time has come, so the run starts as if Search Now had been clicked.
        if (actions_) actions_->btnSearchNowClick();
        // An interval of 0 means a single run, so the schedule is reset. Otherwise the state is
        // checked again after the click; if it is still not idle, the next run is computed, with
        // nextRun seeded from StartTime when it is 0.
        if (schedule.interval == 0) {
            schedule.Reset();
        } else if (schedule.state != ScheduledExecutionInfo::Idle) {
            if (schedule.nextRun == 0) schedule.nextRun = schedule.StartTime();
            schedule.UpdateNextRun();
        }
    }

    // Clock.
    if (idle == 0 || schedule.state != ScheduledExecutionInfo::Idle) ShowClock();

    // Queue: taken under the lock, applied after it.
    {
        // The swap holds the lock only briefly, so lines can still be queued while they are
        // applied. messageQueue receives taking_'s old contents, which the clear below keeps
        // empty.
        std::lock_guard<std::mutex> hold(queueLock);
        taking_.swap(messageQueue);
    }
    for (const QueuedLine& q : taking_) ApplyMessage(q.line, q.kind);
    taking_.clear();

    // Texts.
    if (!groupText.is_null()) {
        // A pending text replaces the shown one and is then reset, so each report is copied and
        // flagged once.
        groupShown = groupText;
        groupText = "";
        changes_.group = true;
    }
    if (!statusText.is_null()) {
        statusShown = statusText;
        statusText = "";
        changes_.status = true;
    }

    // Counters.
    for (int c = 0; c < CounterCount; ++c) {
        // Only counters that moved since the last tick are reformatted; bit c of changes_.counters
        // marks counter c.
        if (counts[c] != shown[c]) {
            shown[c] = counts[c];
            counterLabel[c] = FormatCounter(counts[c]);
            changes_.counters |= 1u << c;
        }
    }
    inTick_ = false;
}

void HarvoxLogCore::ShowClock() {
    ScheduledExecutionInfo& schedule = TheSchedule();
    const std::time_t now = platform::Services().Now();
    long long seconds;
    const char* caption;
    ClockColour colour;
    // Armed: a countdown to nextRun. Otherwise: the time elapsed since runStart. FormatClock shows
    // a negative value as 00:00:00.
    if (schedule.state == ScheduledExecutionInfo::Armed) {
        caption = "Next Run Time";
        colour = Aqua;
        seconds = static_cast<long long>(schedule.nextRun) - now;
    } else {
        caption = "Elapsed Time";
        colour = Yellow;
        seconds = static_cast<long long>(now) - runStart;
    }
    zstring text = FormatClock(seconds);
    // The flag is raised only when the caption, colour or text differs.
    if (timerCaption != caption || colour != elapsedColour || text != elapsedText) {
        timerCaption = caption;
        elapsedColour = colour;
        elapsedText = text;
        changes_.clock = true;
    }
}

void HarvoxLogCore::ApplyMessage(const zstring& line, LogKind kind) {
    const char* text = line.c_str();
    switch (kind) {
    case LogKind::Rejected:
        AddCount(Rejected, 1);
        statusText = " Rejecting...";
        break;
    case LogKind::Matched:
        AddCount(Qualified, 1);
        statusText = " Matching...";
        break;
    case LogKind::Error:
        AddCount(Errors, 1);
        statusText = " Error...";
        break;
    case LogKind::NotWritten:
        // A line that was not written takes back one qualified match, never going below zero, and
        // counts as an error.
        if (counts[Qualified] > 0) --counts[Qualified];
        AddCount(Errors, 1);
        statusText = " Error...";
        break;
    case LogKind::Skipped:
        AddCount(Duplicates, 1);
        statusText = " Skipping...";
        break;
    case LogKind::ListPackage:
        // The article count is the number after the line's last blank.
        AddCount(Qualified, ReadCount(FromLast(text, ' ')));
        statusText = " Copying...";
        break;
    case LogKind::GroupStart:
        AddCount(GroupsSearched, 1);
        // Remaining is clamped at 0 when more groups have been searched than were announced, for
        // example while the total is still 0.
        counts[GroupsRemaining] = counts[GroupsTotal] > counts[GroupsSearched]
                                      ? counts[GroupsTotal] - counts[GroupsSearched]
                                      : 0;
        statusText = " Group status...";
        groupText = GroupName(text);
        groupWalked_ = true;
        break;
    case LogKind::Aborted:
        // Each way a run ends clears the group walk and lets the actions step the schedule.
        statusText = "   >> ABORTED <<";
        groupText = Colons;
        groupWalked_ = false;
        if (actions_) actions_->StepScheduleAfterRun();
        break;
    case LogKind::Terminated:
        statusText = "   >> HALTED <<";
        groupText = Colons;
        groupWalked_ = false;
        if (actions_) actions_->StepScheduleAfterRun();
        break;
    case LogKind::Deactivated:
        counts[GroupsRemaining] = 0;
        statusText = "   [ DONE ]";
        groupText = Colons;
        groupWalked_ = false;
        if (actions_) actions_->StepScheduleAfterRun();
        break;
    case LogKind::Activated:
        // A new run zeroes the group counters and, through MarkRunActive, restarts the elapsed
        // clock.
        counts[GroupsSearched] = counts[GroupsTotal] = counts[GroupsRemaining] = 0;
        statusText = " Connecting...";
        groupText = Colons;
        groupWalked_ = false;
        MarkRunActive();
        break;
    case LogKind::SearchStart: counts[GroupsTotal] = BracketCount(text); break;
    case LogKind::Connecting: {
        // The host and port being connected to, while the run connects.
        const char* at = std::strstr(text, "Connecting to ");
        std::string status = " ";
        status += at ? at : "Connecting...";
        statusText = status.c_str();
        // A reopen within a run goes on with the group being walked.
        if (idle || !groupWalked_) groupText = Colons;
        break;
    }
    case LogKind::Plain: break;
    }
    ListLine(line);
}

void HarvoxLogCore::MarkRunActive() {
    runStart = platform::Services().Now();
    idle = 0;
}

void HarvoxLogCore::AddCount(Counter c, std::uint32_t n) {
    // Saturates: with counts[c] at the maximum minus 2 and n at 5, room is 2, so the counter stops
    // at the maximum.
    const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - counts[c];
    counts[c] += n < room ? n : room;
}

void HarvoxLogCore::ListLine(const zstring& line) {
    // Newest first; lines past MaxLines drop off, and newLines, capped the same way, counts how
    // many lines at the top are new.
    lines.push_front(line);
    while (lines.size() > MaxLines) lines.pop_back();
    if (changes_.newLines < MaxLines) ++changes_.newLines;
}

void HarvoxLogCore::btnResetTimerClick() {
    const std::time_t now = platform::Services().Now();
    runStart = now;
    elapsedText = "00:00:00";
    changes_.clock = true;
    statusText = Colons;
    groupText = Colons;
    ScheduledExecutionInfo& schedule = TheSchedule();
    // A pending schedule moves on as well. If UpdateNextRun leaves nextRun unchanged, the next run
    // is set one interval in minutes from now; an interval of 15 gives now + 900 seconds.
    if (schedule.state != ScheduledExecutionInfo::Idle) {
        const std::time_t old = schedule.nextRun;
        if (schedule.nextRun == 0) schedule.nextRun = schedule.StartTime();
        schedule.UpdateNextRun();
        if (schedule.nextRun == old)
            schedule.nextRun = now + static_cast<std::time_t>(60) * schedule.interval;
    }
}

void HarvoxLogCore::btnResetCountersClick() {
    // Only the groups-searched counter is reset. shown is zeroed with it so Tick does not flag it
    // again, and the label and flag are set here directly.
    counts[GroupsSearched] = 0;
    shown[GroupsSearched] = 0;
    counterLabel[GroupsSearched] = "000000";
    changes_.counters |= 1u << GroupsSearched;
}

void HarvoxLogCore::btnResetResultsClick() {
    for (Counter c : {Rejected, Qualified, Duplicates, Errors}) {
        counts[c] = 0;
        shown[c] = 0;
        counterLabel[c] = "000000";
        changes_.counters |= 1u << c;
    }
}

void HarvoxLogCore::btnHelpClick() { platform::Services().ShowHelp(HelpContext); }

void HarvoxLogCore::SetRunButtons(bool stop, bool search, bool getNewList) {
    // Returns early when nothing differs, because Tick calls this on every tick.
    if (stop == stopEnabled && search == searchEnabled && getNewList == getNewListEnabled) return;
    stopEnabled = stop;
    searchEnabled = search;
    getNewListEnabled = getNewList;
    changes_.buttons = true;
}

void HarvoxLogCore::SetSearchCaption(const zstring& caption) {
    if (caption == searchCaption) return;
    searchCaption = caption;
    changes_.buttons = true;
}

HarvoxLogCore::Changes HarvoxLogCore::TakeChanges() {
    // Hands over the accumulated flags and starts a fresh set, so each change is reported once.
    Changes c = changes_;
    changes_ = Changes();
    return c;
}

zstring HarvoxLogCore::FormatCounter(std::uint32_t value) {
    char text[16];
    // Values over 999999 keep their last five digits behind a '+'. For 1234567, n is 7, so the
    // copy starts at index 1 and a '+' is written there, giving "+34567".
    std::snprintf(text, sizeof text, "%06lu", static_cast<unsigned long>(value));
    std::size_t n = std::strlen(text);
    if (n > 6) {
        char* last = text + n - 6;
        *last = '+';
        return zstring(last);
    }
    return zstring(text);
}

zstring HarvoxLogCore::FormatClock(long long seconds) {
    // Example: 3725 seconds are 1 hour, 2 minutes and 5 seconds, shown as "01:02:05"; from 100
    // hours on, the hours show as "**".
    if (seconds < 0) seconds = 0;
    const long long hours = seconds / 3600;
    const long long minutes = (seconds - hours * 3600) / 60;
    const long long rest = seconds - hours * 3600 - minutes * 60;
    char text[48];
    if (hours < 100)
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", hours, minutes, rest);
    else
        std::snprintf(text, sizeof text, "**:%02lld:%02lld", minutes, rest);
    return zstring(text);
}

std::uint32_t HarvoxLogCore::ReadCount(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    const char* end = text;
    while (*end >= '0' && *end <= '9') ++end;
    if (end == text) return 0;
    std::uint64_t value = 0;
    if (negative) return 0;
    auto r = std::from_chars(text, end, value);
    // A digit run too long for 64 bits, or a value above 32 bits, gives the 32-bit maximum.
    if (r.ec == std::errc::result_out_of_range) return std::numeric_limits<std::uint32_t>::max();
    return value > std::numeric_limits<std::uint32_t>::max()
               ? std::numeric_limits<std::uint32_t>::max()
               : static_cast<std::uint32_t>(value);
}
