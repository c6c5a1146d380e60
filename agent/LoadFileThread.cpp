/*
 * Runs the group-list search on its own thread. Execute clears the picker's list, then takes each
 * group whose list line holds the key from server.NextListedGroup and posts its name. It posts the
 * list's date only when at least one group was found. Every post carries the generation registered
 * at construction, which the destructor unregisters before stopping and joining the thread.
 */
#include "agent/LoadFileThread.h"

#include <string>
#include <system_error>

#include "agent/AgentHandOvers.h"

LoadFileThread::LoadFileThread()
    : key("jobs"), running_(0), terminated_(0), generation_(RegisterListLoader()) {
    cursor.Reset();
}

LoadFileThread::~LoadFileThread() {
    UnregisterListLoader(generation_);
    terminated_ = 1;
    WaitFor();
}

void LoadFileThread::SetFilter(const char* text) {
    const std::string given = text ? text : "";
    if (given == key.c_str()) return;
    key = given.c_str();
    cursor.Reset();
}

void LoadFileThread::Resume() {
    if (thread_.joinable()) return;
    try {
        thread_ = std::thread([this]() { Execute(); });
    } catch (const std::system_error&) {
        terminated_ = 1;
    }
}

void LoadFileThread::WaitFor() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void LoadFileThread::Execute() {
    running_ = 1;
    PostClearGroupList(generation_);
    int count = 0;
    // Download 0 means only the file on disk is read. terminated_ is checked after a group is
    // found, so a stop drops that group unposted.
    while (server.NextListedGroup(cursor, key, 0) == 1 && !terminated_) {
        PostAddGroupName(generation_, cursor.name);
        ++count;
    }
    if (count > 0) {
        server.GetGroupListDate(listDate);
        PostShowListDate(generation_, listDate);
    }
    terminated_ = 1;
    running_ = 0;
}
