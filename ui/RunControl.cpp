/*
 * Runs of the agent are started, stopped and force-ended here, and the search schedule is stepped
 * between runs. The constructor installs the RunControl, its log core and its main window in the
 * agent's hand-over slots. Start, reached directly or through StartAgent, checks the main window's
 * inputs, publishes a new HarvThread in TheHarvThread under AgentLock and starts it. StopAgent and
 * KillAgent reach that thread only under AgentLock. The button handlers combine these calls with
 * the schedule from TheSchedule.
 */
#include "ui/RunControl.h"

#include <mutex>
#include <string>

#include "agent/SearchTypes.h"
#include "agent/ioSetupInfo.h"
#include "agent/uHarvThread.h"
#include "platform/WindowServices.h"

// Set by Start under AgentLock before its thread starts; cleared when a forced end succeeds or a
// start fails.
HarvThread* TheHarvThread = nullptr;
int StopPressCount = 0;

namespace {

RunControl* theRunControl = nullptr;

// Every refusal box goes through here, on top of other windows; returning 0 lets a refusal be
// written as return Notice(...).
int Notice(const char* text) {
    platform::Services().MessageBox("NOTICE", text, platform::MsgButtons::Ok,
                                    platform::MsgIcon::None, true);
    return 0;
}

void SaveSettings() { CreateSetupInfo().Save(); }

// The closing line of a run that was ended by force, so the window ends the
// run's clock and state as for any other run.
void QueueForcedEndLine() { HarvThread::Log("Harvox Terminated.", 0, 0, LogKind::Terminated); }

// With AgentLock held and a run active.
int ForceEndLocked() {
    // A 0 from ForceEnd leaves the pointer set, so a later request can still reach the run.
    if (!TheHarvThread) return 0;
    const int ended = TheHarvThread->ForceEnd();
    if (ended) TheHarvThread = nullptr;
    return ended;
}

}  // namespace

int StartAgent(int mode) { return theRunControl ? theRunControl->Start(mode) : 0; }

int StopAgent() {
    int result = 0;
    {
        std::lock_guard<std::mutex> hold(AgentLock);
        if (!IsAgentRunning()) return 0;
        // A run still connecting has nothing to finish: it ends at once.
        if (TheHarvThread && TheHarvThread->IsConnecting()) {
            ++StopPressCount;
            result = ForceEndLocked();
        } else if (StopPressCount < 3) {
            ++StopPressCount;
            if (TheHarvThread) return TheHarvThread->Stop();
            AgentStopFlag = 1;
            return 0;
        } else {
            result = ForceEndLocked();
        }
    }
    // The closing line is queued only after AgentLock is released, and only when a run was really
    // ended.
    if (result) QueueForcedEndLine();
    return result;
}

int KillAgent() {
    int ended = 0;
    {
        std::lock_guard<std::mutex> hold(AgentLock);
        if (IsAgentRunning()) ended = ForceEndLocked();
    }
    if (ended) QueueForcedEndLine();
    return ended;
}

RunControl::RunControl(HarvoxLogCore& logCore, MainWindowLink& mainWindow)
    : log(logCore), main(mainWindow) {
    log.SetActions(this);
    theRunControl = this;
    SetRunStartSink(this);
    SetAgentLogSink(&log);
    SetRunInputProvider(&main);
    SetLocalSearchResultSink(&main);
}

// Each slot is cleared only if it still holds what the constructor put there, so services
// installed later by another owner stay installed.
RunControl::~RunControl() {
    if (&GetLocalSearchResultSink() == &main) SetLocalSearchResultSink(nullptr);
    if (&GetRunInputProvider() == &main) SetRunInputProvider(nullptr);
    if (&GetAgentLogSink() == &log) SetAgentLogSink(nullptr);
    if (&GetRunStartSink() == this) SetRunStartSink(nullptr);
    if (theRunControl == this) theRunControl = nullptr;
    log.SetActions(nullptr);
}

int RunControl::Start(int mode) {
    // A local search needs no server, so host and port are checked only for the other modes;
    // IsValidPort refuses "0" or "70000".
    if (mode != RunLocalSearch) {
        if (main.HostText().is_null()) return Notice("Cannot start Harvox: Undefined host name.");
        if (main.PortText().is_null()) return Notice("Cannot start Harvox: Undefined host port.");
        if (!IsValidPort(main.PortText()))
            return Notice(
                "Cannot start Harvox: Invalid host port. A port is a number from 1 to 65535 "
                "(news servers use 119).");
    }
    // A group-list run skips the group and filter checks, and a search type that downloads
    // everything needs no filter lines.
    if (mode != RunLocalSearch && mode != RunGroupList) {
        if (main.SelectedGroupCount() == 0)
            return Notice("ERROR: No `Search Groups` to get articles from. Please select same.");
        if (!SearchTypeDownloads(main.CurrentSearchType()) && main.FilterLineCount() == 0)
            return Notice(
                "ERROR: No search filter defined. Please create a search filter, or select 'Get "
                "All Articles'.");
    }
    if (IsAgentRunning()) return Notice("Cannot start Harvox: program is already running.");

    main.StoreProgramOptions();

    if (mode == RunSearch) {
        const zstring directory = CreateSetupInfo().resultDirectory;
        zstring reason;
        if (!HarvThread::CheckResultDirectory(directory, reason)) {
            std::string text = "Cannot start Harvox: the result directory \"";
            text += directory.c_str();
            text += "\" cannot be used: ";
            text += reason.c_str();
            text += ".";
            return Notice(text.c_str());
        }
    }

    StopPressCount = 0;
    HarvThread* run = new HarvThread();
    {
        std::lock_guard<std::mutex> hold(AgentLock);
        TheHarvThread = run;
    }
    log.SetRunButtons(false, log.searchEnabled, log.getNewListEnabled);

    std::uint64_t generation = 0;
    // The generation is kept so that OnStartFailed can tell whether a failure belongs to this
    // start.
    if (run->Start(mode, main.GetRunInputs(), &generation)) {
        // The object is its thread's now and may be gone already: it frees
        // itself when the run ends.
        startGeneration_ = generation;
        main.SetAgentState(1);
        return 1;
    }
    platform::Services().MessageBox("Error",
                                    "Harvox not started. Are you connected to your service "
                                    "provider?",
                                    platform::MsgButtons::Ok, platform::MsgIcon::Error, true);
    {
        std::lock_guard<std::mutex> hold(AgentLock);
        // Cleared only if it still holds this run, since a forced end may already have cleared it.
        if (TheHarvThread == run) TheHarvThread = nullptr;
    }
    delete run;
    return 0;
}

void RunControl::btnSearchNowClick() {
    ScheduledExecutionInfo& schedule = TheSchedule();
    if (schedule.state == ScheduledExecutionInfo::Running) {
        platform::Services().Beep();
        return;
    }
    bool scheduled = false;
    // An armed schedule first loads its next search file; if none loads, the schedule is stepped
    // and saved and no run starts.
    if (schedule.state == ScheduledExecutionInfo::Armed) {
        if (!StartScheduledSearch(schedule)) {
            // Nothing started: the schedule moves on instead of waiting for Stop.
            StepScheduleAfterRun();
            SaveSettings();
            return;
        }
        scheduled = true;
    }
    int mode = RunSearch;
    if (main.CurrentSearchType() == LocalSearch) {
        main.ShowLocalResultsWindow();
        mode = RunLocalSearch;
    }
    // Set before Start and kept only if the run started, so OnStartFailed steps the schedule only
    // for a scheduled start.
    startScheduled_ = scheduled;
    const int started = Start(mode);
    startScheduled_ = started && scheduled;
    if (started) {
        log.SetRunButtons(true, false, false);
    } else if (scheduled) {
        StepScheduleAfterRun();
        SaveSettings();
    }
}

void RunControl::btnStopClick() {
    ScheduledExecutionInfo& schedule = TheSchedule();
    // With no schedule, Stop stops the run; with one, it only cancels the schedule and leaves a
    // current run going.
    if (schedule.state == ScheduledExecutionInfo::Idle) {
        StopAgent();
        return;
    }
    schedule.Reset();
    SaveSettings();
    // A run still going keeps the editing controls off; the tick turns them
    // on when it ends.
    if (!IsAgentRunning()) main.SetAgentState(2);
}

void RunControl::btnGetNewListClick() {
    startScheduled_ = false;
    if (Start(RunGroupList)) log.SetRunButtons(true, false, false);
}

void RunControl::OnStartFailed(std::uint64_t generation, const zstring& text) {
    platform::Services().MessageBox("Error", text.c_str(), platform::MsgButtons::Ok,
                                    platform::MsgIcon::Error, true);
    platform::Services().MessageBox("Error",
                                    "Harvox not started. Are you connected to your service "
                                    "provider?",
                                    platform::MsgButtons::Ok, platform::MsgIcon::Error, true);
    // A failure of an older start, or of an unscheduled one, leaves the schedule alone; setting
    // log.idle only counts the run as ended.
    if (generation == startGeneration_ && startScheduled_) {
        startScheduled_ = false;
        StepScheduleAfterRun();
        SaveSettings();
    } else {
        log.idle = 1;
    }
}

int IsValidPort(const zstring& text) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    long value = 0;
    int digits = 0;
    // Values past 65535 end the scan at once, which also keeps value from overflowing on long
    // digit strings. Example: " 119 " gives 119 and returns 1; "+5" and "12a" return 0.
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 65535) return 0;
        ++digits;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return digits > 0 && *p == '\0' && value >= 1 ? 1 : 0;
}

int RunControl::StartScheduledSearch(ScheduledExecutionInfo& schedule) {
    // A file handed out for the previous run is passed over first, so each run loads the next one.
    if (schedule.taken) schedule.Advance();
    log.runStart = platform::Services().Now();
    zstring path;
    // No file left means the schedule has run through; the 0 makes the caller step it and save it.
    if (!schedule.NextSearchFile(path)) {
        log.QueueMessage("Scheduled Search Operations Completed.");
        return 0;
    }
    const int loaded = main.LoadSearchFile(path);
    zstring line = path;
    line.append(": ");
    line.append(loaded ? "Loaded search file: " : "UNABLE TO LOAD SEARCH FILE: ");
    line.append('"');
    line.append(path);
    line.append('"');
    line.append('.');
    log.QueueMessage(line);
    return loaded ? 1 : 0;
}

void RunControl::StepScheduleAfterRun() {
    ScheduledExecutionInfo& schedule = TheSchedule();
    // Only a running schedule whose file was taken moves on; log.idle is set in every case.
    if (schedule.state == ScheduledExecutionInfo::Running && schedule.taken) schedule.Advance();
    log.idle = 1;
}

void RunControl::SetAgentState(int state) { main.SetAgentState(state); }
