// What the run control needs of the main window: the texts and lists a run
// is checked against and started with, storing the program options, the
// editing controls' state, loading a search file and the local results.
// The main window implements it; tests fake it.
#pragma once

#include "_H/File.h"
#include "_H/array"
#include "_H/zstring.h"
#include "agent/AgentHandOvers.h"

class MainWindowLink : public RunInputProvider, public LocalSearchResultSink {
public:
    ~MainWindowLink() override = default;

    // The texts of ebHost and ebPort.
    virtual zstring HostText() = 0;
    virtual zstring PortText() = 0;
    // Lines of lbNewsGroupsSelected and of lbSearchFilter.
    virtual unsigned int SelectedGroupCount() = 0;
    virtual unsigned int FilterLineCount() = 0;
    // The current search's type, 0-6.
    virtual int CurrentSearchType() = 0;
    // RunInputProvider::GetRunInputs: groups, filter lines, type, maximum.

    // Copies the Program Options page into the settings and saves them.
    virtual void StoreProgramOptions() = 0;
    // 1 started (editing controls off), 2 stopped (on again).
    virtual void SetAgentState(int state) = 0;
    // Loads a search file into the window; shows its own box on failure.
    // 1 when loaded.
    virtual int LoadSearchFile(const zstring& path) = 0;
    // Shows the local results window unless it has been shown before.
    virtual void ShowLocalResultsWindow() = 0;
    // LocalSearchResultSink::ShowLocalSearchResults: takes the list over.
};
