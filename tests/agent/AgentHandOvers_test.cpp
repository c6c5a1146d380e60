// The seams between the agent and the windows: each getter gives the
// installed object, else a null one that drops what it is given.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "agent/AgentHandOvers.h"
#include "tests/support/FakeWindowServices.h"

namespace {

// Answers 7 rather than the null sink's 1, so a call through the getter shows which sink is
// installed.
struct LogSink : AgentLogSink {
    int QueueMessage(const zstring&, LogKind) override { return 7; }
};
// Reports LocalSearch, unlike the null provider's SearchNew, so the two can be told apart.
struct InputProvider : RunInputProvider {
    RunWindowInputs GetRunInputs() override {
        RunWindowInputs in;
        in.searchType = LocalSearch;
        return in;
    }
};
// This sink and the two below do nothing; the test compares only their addresses.
struct ResultSink : LocalSearchResultSink {
    void ShowLocalSearchResults(Array<Node, unsigned int>&) override {}
};
struct GroupSink : GroupListSink {
    void ClearList(std::uint64_t) override {}
    void AddGroupName(std::uint64_t, const zstring&) override {}
    void ShowListDate(std::uint64_t, const zstring&) override {}
};
struct StartSink : RunStartSink {
    void OnStartFailed(std::uint64_t, const zstring&) override {}
};

// One seam: installs `fake`, then nothing; the address the getter gives each time.
struct Seam {
    const char* name;
    // Called with true to install the fake and with false to install nullptr.
    std::function<void(bool install)> set;
    std::function<const void*()> get;
    // Held as the Interface pointer, so it compares equal to the address the getter returns even
    // if the Interface base is not at the start of Fake.
    const void* fake;
};

// The lambdas keep a reference to fake, so each fake must outlive the Seam built from it.
template <class Interface, class Fake>
Seam MakeSeam(const char* name, void (*set)(Interface*), Interface& (*get)(), Fake& fake) {
    return {name, [set, &fake](bool install) { set(install ? &fake : nullptr); },
            [get]() -> const void* { return &get(); }, static_cast<Interface*>(&fake)};
}

}  // namespace

TEST(AgentHandOvers, EachGetterGivesTheInstalledObjectElseItsNullOne) {
    LogSink log;
    InputProvider inputs;
    ResultSink results;
    GroupSink groups;
    StartSink start;
    const Seam seams[] = {
        MakeSeam("log", SetAgentLogSink, GetAgentLogSink, log),
        MakeSeam("inputs", SetRunInputProvider, GetRunInputProvider, inputs),
        MakeSeam("results", SetLocalSearchResultSink, GetLocalSearchResultSink, results),
        MakeSeam("groups", SetGroupListSink, GetGroupListSink, groups),
        MakeSeam("start", SetRunStartSink, GetRunStartSink, start),
    };
    // With nothing installed, the getter must give a real object that is not the fake. Installing
    // must give the fake, and removing it must give back the same null object, so the null object
    // stays one fixed instance.
    for (const Seam& s : seams) {
        SCOPED_TRACE(s.name);
        s.set(false);
        const void* null = s.get();
        ASSERT_NE(null, nullptr);
        EXPECT_NE(null, s.fake);
        s.set(true);
        EXPECT_EQ(s.get(), s.fake);
        s.set(false);
        EXPECT_EQ(s.get(), null);  // the same null object again
    }
    // Installing one seam leaves the others alone.
    SetAgentLogSink(&log);
    // 7 shows that the installed log sink is the one answering.
    EXPECT_EQ(GetAgentLogSink().QueueMessage("x", LogKind::Activated), 7);
    // Only the log sink is installed, so the input provider is still the null one and reports
    // SearchNew.
    EXPECT_EQ(GetRunInputProvider().GetRunInputs().searchType, SearchNew);
    // Removed so later tests start from the null sink.
    SetAgentLogSink(nullptr);
}

TEST(AgentHandOvers, NullObjectsDropWhatTheyAreGiven) {
    FakeWindowServices services;
    // The null log sink answers 1 and keeps nothing.
    EXPECT_EQ(GetAgentLogSink().QueueMessage("a line", LogKind::Activated), 1);
    RunWindowInputs in = GetRunInputProvider().GetRunInputs();
    EXPECT_EQ(in.groups.Count(), 0u);
    EXPECT_EQ(in.filterLines.Count(), 0u);
    EXPECT_EQ(in.searchType, SearchNew);
    Array<Node, unsigned int> none;
    GetLocalSearchResultSink().ShowLocalSearchResults(none);
    GetGroupListSink().ClearList(1);
    GetGroupListSink().AddGroupName(1, "alt.test");
    GetGroupListSink().ShowListDate(1, "01-02-2003");
    // None of the result or group-list calls above shows a box.
    EXPECT_TRUE(services.boxes.empty());
    // Without a run control, a failed start still shows the agent's box.
    GetRunStartSink().OnStartFailed(1, "Cannot connect to host.");
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].caption, "Error");
    EXPECT_EQ(services.boxes[0].text, "Cannot connect to host.");
}
