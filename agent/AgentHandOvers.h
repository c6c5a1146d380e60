// The seams through which the agent and the list loader reach the windows
// without knowing them. The windows install their sinks at start-up; tests
// install recording fakes. Every getter returns a usable sink: with none
// installed a null sink that drops what it is given.
#pragma once

#include <cstdint>

#include "_H/File.h"
#include "_H/array"
#include "_H/zstring.h"
#include "agent/SearchTypes.h"
#include "newsclient/RfcObjectStatus.h"

// The activity window's message queue. QueueMessage is called directly from
// whatever thread logs the line (the agent thread during a run, the GUI thread
// otherwise); the window takes a copy under its own lock. The kind travels
// with the line so the window counts by kind, not by the words in the text.
class AgentLogSink {
public:
    virtual ~AgentLogSink() = default;
    // The stamped line, as shown; returns 1 when queued.
    virtual int QueueMessage(const zstring& line, LogKind kind) = 0;
};

// What the main window contributes to a run: read on the GUI thread by
// HarvThread::Start, copied into the run and only read afterwards.
struct RunWindowInputs {
    Array<zstring, unsigned int> groups;       // selected groups, in the window's order
    Array<zstring, unsigned int> filterLines;  // filter lines, in the window's order
    int searchType = SearchNew;                // the current search type, 0-6
    zstring maxArticles;                       // text of the maximum-articles field
};

class RunInputProvider {
public:
    virtual ~RunInputProvider() = default;
    // Called on the GUI thread, inside Start.
    virtual RunWindowInputs GetRunInputs() = 0;
};

// The main window's side of a local search. Called on the GUI thread (the
// agent posts it); the window takes the list over.
class LocalSearchResultSink {
public:
    virtual ~LocalSearchResultSink() = default;
    virtual void ShowLocalSearchResults(Array<Node, unsigned int>& results) = 0;
};

// The newsgroup picker's side of a list loader. Called on the GUI thread, in
// the order the loader posted them, and only while the loader that posted
// them still exists (see IsListLoaderAlive). generation names the loader.
class GroupListSink {
public:
    virtual ~GroupListSink() = default;
    virtual void ClearList(std::uint64_t generation) = 0;
    virtual void AddGroupName(std::uint64_t generation, const zstring& name) = 0;
    virtual void ShowListDate(std::uint64_t generation, const zstring& date) = 0;
};

// The run control's side of a start whose connect or logon failed on the
// agent thread. Called on the GUI thread with the agent's box text ("Cannot
// connect to host." or "Cannot log-on to host."); not called for a run that
// was ended by force meanwhile. Without a sink only the agent's box is shown.
class RunStartSink {
public:
    virtual ~RunStartSink() = default;
    virtual void OnStartFailed(std::uint64_t generation, const zstring& text) = 0;
};

// Installing nullptr restores the null sink. Sinks are not owned and must
// outlive their use; install them before any run or loader starts.
void SetAgentLogSink(AgentLogSink* sink);
AgentLogSink& GetAgentLogSink();
void SetRunInputProvider(RunInputProvider* provider);
RunInputProvider& GetRunInputProvider();
void SetLocalSearchResultSink(LocalSearchResultSink* sink);
LocalSearchResultSink& GetLocalSearchResultSink();
void SetGroupListSink(GroupListSink* sink);
GroupListSink& GetGroupListSink();
void SetRunStartSink(RunStartSink* sink);
RunStartSink& GetRunStartSink();

// List loaders are numbered from 1 as they are created; a loader is alive from
// its construction to its destruction. Hand-overs of a dead loader are dropped.
std::uint64_t RegisterListLoader();
void UnregisterListLoader(std::uint64_t generation);
bool IsListLoaderAlive(std::uint64_t generation);

// The hand-overs themselves, as the agent and the loader make them: each is
// posted to the GUI thread with platform::Services().PostToGui and never waits.
void PostLocalSearchResults(Array<Node, unsigned int> results);
// The box "Unable to locate directory "<dir>"." with the caption "ERROR".
void PostMissingDirectoryBox(const zstring& directory);
// The failed start of the run numbered generation; dropped on the GUI thread
// when that run was ended by force before it is carried out.
void PostStartFailure(std::uint64_t generation, const zstring& text);
void PostClearGroupList(std::uint64_t generation);
void PostAddGroupName(std::uint64_t generation, const zstring& name);
void PostShowListDate(std::uint64_t generation, const zstring& date);
