#include "agent/LoadFileThread.h"

#include <string>
#include <system_error>

#include "agent/AgentHandOvers.h"

LoadFileThread::LoadFileThread()
    : key("jobs"), running(0), terminated(0), generation(RegisterListLoader())
{
    cursor.Reset();
}

LoadFileThread::~LoadFileThread()
{
    UnregisterListLoader(generation);
    terminated = 1;
    WaitFor();
}

void LoadFileThread::SetFilter(const char* text)
{
    const std::string given = text ? text : "";
    if (given == key.c_str())
        return;
    key = given.c_str();
    cursor.Reset();
}

void LoadFileThread::Resume()
{
    if (thread.joinable())
        return;
    try {
        thread = std::thread([this]() { Execute(); });
    } catch (const std::system_error&) {
        terminated = 1;
    }
}

void LoadFileThread::WaitFor()
{
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}

void LoadFileThread::Execute()
{
    running = 1;
    PostClearGroupList(generation);
    int count = 0;
    while (server.NextListedGroup(cursor, key, 0) == 1 && !terminated) {
        PostAddGroupName(generation, cursor.name);
        ++count;
    }
    if (count > 0) {
        server.GetGroupListDate(listDate);
        PostShowListDate(generation, listDate);
    }
    terminated = 1;
    running = 0;
}
