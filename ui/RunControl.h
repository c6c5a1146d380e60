// The run control: starts, stops and force-ends runs of the agent, and steps
// the search schedule. Everything here runs on the GUI thread.
#pragma once

#include <cstdint>

#include "_H/zstring.h"
#include "agent/AgentHandOvers.h"
#include "ui/HarvoxLogCore.h"
#include "ui/MainWindowLink.h"

class HarvThread;
class ScheduledExecutionInfo;

// The thread object of the current or last run: used only under AgentLock
// while AgentRunning is set (the object frees itself when its run ends).
extern HarvThread* TheHarvThread;
// Polite stop requests made in the current run; 0 at every start.
extern int StopPressCount;

// Starts a run (a RunMode of the agent thread) with the installed run
// control's windows; 1 when the agent runs, 0 when refused or failed (each
// with its box).
int StartAgent(int mode);
// Asks the running agent to stop; the fourth request of a run force-ends it.
// 0 when no run is active, else the result of the request or of the end.
int StopAgent();
// Ends the running agent at once (the agent's forced end) and queues its
// closing line; nothing when no run is active. 1 when a run was ended.
int KillAgent();

// The activity window's Search, Stop and "Get new list" buttons and the
// schedule steps. Constructing one installs it as the run control that
// StartAgent uses, and installs the main window as the agent's run-input
// provider and local-result sink; destroying it removes them.
class RunControl : public HarvoxLogActions, public RunStartSink {
public:
    RunControl(HarvoxLogCore& log, MainWindowLink& main);
    ~RunControl() override;
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    void btnSearchNowClick() override;
    void btnStopClick();
    void btnGetNewListClick();
    // Hands out the schedule's next search file and loads it; 1 when loaded.
    int StartScheduledSearch(ScheduledExecutionInfo& schedule);
    // A run-end line: a running schedule whose file was taken moves on; the
    // run counts as ended.
    void StepScheduleAfterRun() override;
    void SetAgentState(int state) override;
    // A start that failed on the agent thread: the agent's box, then the run
    // control's, then the run-end step of a scheduled start.
    void OnStartFailed(std::uint64_t generation, const zstring& text) override;

    HarvoxLogCore& log;
    MainWindowLink& main;

    int Start(int mode);

private:
    // The run being started is a scheduled one.
    bool startScheduled_ = false;
    std::uint64_t startGeneration_ = 0;
};

// 1 when the text is a port number from 1 to 65535 (blanks around it allowed).
int IsValidPort(const zstring& text);
