/*
 * Implements the hand-over seams and the list-loader registry declared in the header. Each seam
 * stores an installed interface pointer atomically, and its getter returns that pointer or a null
 * object kept inside the seam. Loader numbers come from a counter and are held in a set guarded by
 * one mutex. The Post functions copy what they are given into closures for the GUI thread. The
 * start-failure and group-list closures check the run or loader when they execute, not when they
 * are posted.
 */
#include "agent/AgentHandOvers.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "agent/uHarvThread.h"
#include "platform/WindowServices.h"

namespace {

class NullLogSink : public AgentLogSink {
public:
    int QueueMessage(const zstring&, LogKind) override { return 1; }
};

class NullInputProvider : public RunInputProvider {
public:
    RunWindowInputs GetRunInputs() override { return RunWindowInputs(); }
};

class NullResultSink : public LocalSearchResultSink {
public:
    void ShowLocalSearchResults(Array<Node, unsigned int>&) override {}
};

class NullGroupListSink : public GroupListSink {
public:
    void ClearList(std::uint64_t) override {}
    void AddGroupName(std::uint64_t, const zstring&) override {}
    void ShowListDate(std::uint64_t, const zstring&) override {}
};

class NullStartSink : public RunStartSink {
public:
    // With no sink installed, a failed start still reaches the user as a modal error box carrying
    // the agent's text.
    void OnStartFailed(std::uint64_t, const zstring& text) override {
        platform::Services().MessageBox("Error", text.c_str(), platform::MsgButtons::Ok,
                                        platform::MsgIcon::Error, true);
    }
};

// One seam: the installed object, else the null one.
template <class Interface, class Null>
class Seam {
public:
    void Set(Interface* installed) { installed_ = installed; }
    Interface& Get() {
        // The atomic pointer is loaded once, so the null test and the dereference see the same
        // value even if Set runs concurrently.
        Interface* installed = installed_;
        return installed ? *installed : null_;
    }

private:
    std::atomic<Interface*> installed_{nullptr};
    // The null object lives inside the seam, so the reference Get returns stays valid as long as
    // the seam does.
    Null null_;
};

Seam<AgentLogSink, NullLogSink> logSink;
Seam<RunInputProvider, NullInputProvider> inputProvider;
Seam<LocalSearchResultSink, NullResultSink> resultSink;
Seam<GroupListSink, NullGroupListSink> groupListSink;
Seam<RunStartSink, NullStartSink> startSink;

std::mutex loadersLock;
std::set<std::uint64_t> liveLoaders;
std::uint64_t lastLoader = 0;

}  // namespace

void SetAgentLogSink(AgentLogSink* sink) { logSink.Set(sink); }
AgentLogSink& GetAgentLogSink() { return logSink.Get(); }
void SetRunInputProvider(RunInputProvider* provider) { inputProvider.Set(provider); }
RunInputProvider& GetRunInputProvider() { return inputProvider.Get(); }
void SetLocalSearchResultSink(LocalSearchResultSink* sink) { resultSink.Set(sink); }
LocalSearchResultSink& GetLocalSearchResultSink() { return resultSink.Get(); }
void SetGroupListSink(GroupListSink* sink) { groupListSink.Set(sink); }
GroupListSink& GetGroupListSink() { return groupListSink.Get(); }
void SetRunStartSink(RunStartSink* sink) { startSink.Set(sink); }
RunStartSink& GetRunStartSink() { return startSink.Get(); }

std::uint64_t RegisterListLoader() {
    std::lock_guard<std::mutex> guard(loadersLock);
    // The number is incremented before insertion, so 0 is never handed out. Three registrations
    // return 1, 2 and 3; unregistering 2 leaves {1, 3}.
    liveLoaders.insert(++lastLoader);
    return lastLoader;
}

void UnregisterListLoader(std::uint64_t generation) {
    std::lock_guard<std::mutex> guard(loadersLock);
    liveLoaders.erase(generation);
}

bool IsListLoaderAlive(std::uint64_t generation) {
    std::lock_guard<std::mutex> guard(loadersLock);
    return liveLoaders.count(generation) != 0;
}

void PostLocalSearchResults(Array<Node, unsigned int> results) {
    // The results are copied into shared storage, so the closure holds only a pointer. The sink's
    // reference refers to that copy.
    auto list = std::make_shared<Array<Node, unsigned int>>(results);
    platform::Services().PostToGui(
        [list]() { GetLocalSearchResultSink().ShowLocalSearchResults(*list); });
}

void PostMissingDirectoryBox(const zstring& directory) {
    // The text is built here and captured by value, so the caller's zstring may be gone before the
    // box is shown.
    std::string text = "Unable to locate directory \"";
    text += directory.c_str();
    text += "\".";
    platform::Services().PostToGui([text]() {
        platform::Services().MessageBox("ERROR", text, platform::MsgButtons::Ok,
                                        platform::MsgIcon::Error, true);
    });
}

void PostStartFailure(std::uint64_t generation, const zstring& text) {
    // The text is copied into a std::string because the closure runs later, possibly after the
    // caller's zstring is destroyed.
    std::string copy = text.c_str();
    platform::Services().PostToGui([generation, copy]() {
        // The force-ended test runs on the GUI thread when the closure executes. A run ended
        // between posting and execution is therefore skipped.
        if (!HarvThread::WasForceEnded(generation))
            GetRunStartSink().OnStartFailed(generation, zstring(copy.c_str()));
    });
}

void PostClearGroupList(std::uint64_t generation) {
    platform::Services().PostToGui([generation]() {
        // Aliveness is checked at execution time, so posts from a loader destroyed in the meantime
        // are dropped.
        if (IsListLoaderAlive(generation)) GetGroupListSink().ClearList(generation);
    });
}

void PostAddGroupName(std::uint64_t generation, const zstring& name) {
    std::string copy = name.c_str();
    platform::Services().PostToGui([generation, copy]() {
        if (IsListLoaderAlive(generation))
            GetGroupListSink().AddGroupName(generation, zstring(copy.c_str()));
    });
}

void PostShowListDate(std::uint64_t generation, const zstring& date) {
    std::string copy = date.c_str();
    platform::Services().PostToGui([generation, copy]() {
        if (IsListLoaderAlive(generation))
            GetGroupListSink().ShowListDate(generation, zstring(copy.c_str()));
    });
}
