// A main window for run-control tests: holds the texts and lists a run is
// checked against, stores them into the settings like the Program Options
// page, loads search files with ioSearchInfo, and records every call.
#pragma once

#include <string>
#include <vector>

#include "agent/ioSearchInfo.h"
#include "agent/ioSetupInfo.h"
#include "platform/WindowServices.h"
#include "ui/MainWindowLink.h"

// The public fields serve both ways: tests set the window's contents, then check the recorded
// calls and the settings written.
class FakeMainWindowLink : public MainWindowLink {
public:
    // The window's contents.
    std::string host, port;
    std::vector<std::string> groups, filterLines;
    int searchType = 0;
    std::string maxArticles = "400";
    std::string resultDirectory;  // "" keeps the settings' directory

    // Recorded calls.
    int stores = 0;
    std::vector<int> agentStates;
    std::vector<std::string> loadedFiles;  // every LoadSearchFile, loaded or not
    int localWindowShown = 0;
    int resultLists = 0;
    // The count of the results in the latest ShowLocalSearchResults call.
    unsigned int lastResultCount = 0;

    zstring HostText() override { return host.c_str(); }
    zstring PortText() override { return port.c_str(); }
    unsigned int SelectedGroupCount() override { return static_cast<unsigned>(groups.size()); }
    unsigned int FilterLineCount() override { return static_cast<unsigned>(filterLines.size()); }
    int CurrentSearchType() override { return searchType; }

    RunWindowInputs GetRunInputs() override {
        RunWindowInputs in;
        // Each entry is written at the index equal to the current count, so the groups and lines
        // are appended in window order.
        for (const std::string& g : groups) in.groups[in.groups.Count()] = g.c_str();
        for (const std::string& f : filterLines) in.filterLines[in.filterLines.Count()] = f.c_str();
        in.searchType = searchType;
        in.maxArticles = maxArticles.c_str();
        return in;
    }

    void StoreProgramOptions() override {
        ++stores;
        // Writes host, port and maximum articles into the shared settings and saves them. The
        // result directory is written only when one is set. Each call is counted in stores.
        ioSetupInfo& s = CreateSetupInfo();
        s.host = host.c_str();
        s.port = port.c_str();
        s.maxArticles = maxArticles.c_str();
        if (!resultDirectory.empty()) s.resultDirectory = resultDirectory.c_str();
        s.Save();
    }

    void SetAgentState(int state) override { agentStates.push_back(state); }

    int LoadSearchFile(const zstring& path) override {
        // The path is recorded before loading, so files that fail to load are listed too.
        loadedFiles.push_back(path.c_str());
        ioSearchInfo info;
        // On failure a box names the path, the window's contents stay as they were, and 0 is
        // returned.
        if (!info.Load(path.c_str())) {
            platform::Services().MessageBox("Unable to read this file.", path.c_str());
            return 0;
        }
        // On success the search type, groups and filter lines are replaced by the file's, never
        // merged with the old ones.
        searchType = info.searchType;
        groups.clear();
        filterLines.clear();
        for (unsigned int i = 0; i < info.groups.Count(); ++i)
            groups.push_back(info.groups[i].c_str());
        for (unsigned int i = 0; i < info.filterLines.Count(); ++i)
            filterLines.push_back(info.filterLines[i].c_str());
        return 1;
    }

    void ShowLocalResultsWindow() override { ++localWindowShown; }

    void ShowLocalSearchResults(Array<Node, unsigned int>& results) override {
        ++resultLists;
        lastResultCount = results.Count();
    }
};
