// The activity window's behaviour without widgets: the message queue, the
// counters and their labels, the status and working-group texts, the clock,
// the run buttons' states, the 150-line list and the tick that drives them.
// The form (THarvoxLog) only shows what this holds.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <vector>

#include "_H/zstring.h"
#include "agent/AgentHandOvers.h"
#include "newsclient/RfcObjectStatus.h"

class ScheduledExecutionInfo;

// What the tick and the lines do outside the window: press Search for a due
// schedule, take the run-end step, turn the main window's editing controls
// back on. The run control implements it; tests may fake it.
class HarvoxLogActions {
public:
    virtual ~HarvoxLogActions() = default;
    virtual void btnSearchNowClick() = 0;
    virtual void StepScheduleAfterRun() = 0;
    virtual void SetAgentState(int state) = 0;
};

class HarvoxLogCore : public AgentLogSink {
public:
    enum Counter {
        Rejected,
        Qualified,
        Duplicates,
        Errors,
        GroupsSearched,
        GroupsTotal,
        GroupsRemaining,
        CounterCount
    };
    enum ClockColour { Yellow, Aqua };
    enum { MaxLines = 150 };

    // 39 colons: the empty working group and status.
    static const char* const Colons;

    // What changed since the form last looked (TakeChanges).
    struct Changes {
        bool group = false;
        bool status = false;
        bool clock = false;
        bool buttons = false;
        unsigned counters = 0;  // bit per Counter
        unsigned newLines = 0;  // lines inserted at the top of the list
    };

    explicit HarvoxLogCore(HarvoxLogActions* actions = nullptr);
    HarvoxLogCore(const HarvoxLogCore&) = delete;
    HarvoxLogCore& operator=(const HarvoxLogCore&) = delete;
    ~HarvoxLogCore() override;

    void SetActions(HarvoxLogActions* a) { actions_ = a; }

    // Any thread: appends a copy of the line to the queue; 1.
    int QueueMessage(const zstring& line, LogKind kind) override;
    int QueueMessage(const zstring& line) { return QueueMessage(line, LogKind::Plain); }
    std::size_t QueuedCount() const;

    // GUI thread: one tick (agent watch, scheduled start, clock, queue, texts,
    // counters). A tick that starts while another runs (a message box of the
    // first one runs a nested loop) does nothing.
    void Tick();
    // Interprets one line by its kind and lists it.
    void ApplyMessage(const zstring& line, LogKind kind);
    // "Harvox Activated": the run clock restarts and the run counts as active.
    void MarkRunActive();

    // The window's own buttons.
    void btnResetTimerClick();
    void btnResetCountersClick();
    void btnResetResultsClick();
    void btnHelpClick();

    // Run buttons, as the run control and the main window set them.
    void SetRunButtons(bool stop, bool search, bool getNewList);
    void SetSearchCaption(const zstring& caption);

    Changes TakeChanges();

    // "%06lu", with '+' and the last five digits past six digits.
    static zstring FormatCounter(std::uint32_t value);
    // "%02d:%02d:%02d", hours past 99 as "**"; a negative span shows 00:00:00.
    static zstring FormatClock(long long seconds);
    // The decimal number at the start of text: blanks skipped, an optional
    // sign; 0 without digits; clamped to 0..UINT32_MAX.
    static std::uint32_t ReadCount(const char* text);

    // The window's fields.
    zstring statusText;  // waiting for ebpwStatus; empty: nothing waiting
    zstring groupText;   // waiting for ebpwGroup; empty: nothing waiting
    std::time_t runStart;
    std::uint32_t counts[CounterCount];
    std::uint32_t shown[CounterCount];
    int idle;

    // What the controls show.
    zstring groupShown, statusShown;
    zstring counterLabel[CounterCount];
    zstring timerCaption;  // stTimerCaption
    zstring elapsedText;   // stElapsedTime
    ClockColour elapsedColour;
    bool stopEnabled, searchEnabled, getNewListEnabled;
    zstring searchCaption;
    std::deque<zstring> lines;  // lbHarvoxMessages, newest first

private:
    struct QueuedLine {
        zstring line;
        LogKind kind;
    };

    void AddCount(Counter c, std::uint32_t n);
    void ListLine(const zstring& line);
    void ShowClock();

    HarvoxLogActions* actions_;
    mutable std::mutex queueLock;
    std::vector<QueuedLine> messageQueue;
    std::vector<QueuedLine> taking_;  // the tick's batch, kept for its storage
    Changes changes_;
    bool inTick_;
    // A group line came in the run now active: a reopen keeps its name.
    bool groupWalked_ = false;
};

// The schedule of the settings (creating the settings object when missing).
ScheduledExecutionInfo& TheSchedule();
