// The group resume state "LRU_NG.BIN": reading, merging, the 60-day drop and
// damaged files, against golden byte fixtures.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "_H/array"
#include "agent/NG.h"
#include "agent/NewsSearch.h"
#include "newsclient/NewsGroup.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestHome.h"

namespace {

const std::time_t kNow = 1700000000;

std::string Fixture(const std::string& name)
{
    return ReadFileBytes(TestDataDir() + "/agent/lru/" + name);
}

NewsGroup Group(const char* name, int highest = 0, int lowest = 0, int total = 0)
{
    NewsGroup g;
    g.SetName(name);
    g.highestSeen = highest;
    g.lowestSeen = lowest;
    g.examinedTotal = total;
    return g;
}

Array<NewsGroup, unsigned int> Groups(std::vector<NewsGroup> list)
{
    Array<NewsGroup, unsigned int> groups;
    for (auto& g : list)
        groups[groups.Count()] = g;
    return groups;
}

class GroupStateTest : public ::testing::Test {
protected:
    void SetUp() override { services.clock = kNow; }
    std::string StatePath() { return NewsSearch::GroupStatePath().c_str(); }
    void Install(const std::string& fixture)
    {
        ASSERT_TRUE(WriteFileBytes(StatePath(), Fixture(fixture)));
    }

    TestHome home;
    FakeWindowServices services;
    NewsSearch search;
};

TEST_F(GroupStateTest, PathIsInTheProgramsDataDirectory)
{
    EXPECT_EQ(StatePath(), home.data() + "/harvox/LRU_NG.BIN");
}

TEST_F(GroupStateTest, FirstRunWritesOneEntryPerGroupInRunOrder)
{
    auto groups = Groups({Group("b.group", 5, 1, 5), Group("a.group")});
    EXPECT_EQ(search.LoadGroupState(groups), 1);
    EXPECT_EQ(groups[0].highestSeen, 5);  // nothing to apply: unchanged
    ASSERT_EQ(search.SaveGroupState(groups), 1);

    std::string bytes = ReadFileBytes(StatePath());
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "2 ");
    EXPECT_NE(bytes.find("7 b.group"), std::string::npos);
    EXPECT_LT(bytes.find("7 b.group"), bytes.find("7 a.group"));
}

TEST_F(GroupStateTest, LoadAppliesEntriesByExactName)
{
    Install("two.bin");
    auto groups = Groups({Group("comp.lang.c"), Group("Comp.Lang.C"), Group("alt.test")});
    ASSERT_EQ(search.LoadGroupState(groups), 1);
    EXPECT_EQ(groups[0].highestSeen, 300);
    EXPECT_EQ(groups[0].lowestSeen, 250);
    EXPECT_EQ(groups[0].examinedTotal, 51);
    EXPECT_EQ(groups[1].highestSeen, 0);  // letter case makes another group
    EXPECT_EQ(groups[2].highestSeen, 10);
    EXPECT_EQ(groups[2].examinedTotal, 6);
}

TEST_F(GroupStateTest, SaveUpdatesInPlaceAndAppendsNewGroups)
{
    Install("two.bin");
    auto groups = Groups(
        {Group("comp.lang.c", 320, 300, 72), Group("Comp.Lang.C", 7, 1, 7), Group("new.group")});
    ASSERT_EQ(search.SaveGroupState(groups), 1);
    EXPECT_EQ(ReadFileBytes(StatePath()), Fixture("two-merged.bin"));
}

TEST_F(GroupStateTest, TheLaterOfTwoEqualGroupsWins)
{
    auto groups = Groups({Group("same", 4, 1, 4), Group("same", 9, 2, 8)});
    ASSERT_EQ(search.SaveGroupState(groups), 1);
    auto again = Groups({Group("same")});
    ASSERT_EQ(search.LoadGroupState(again), 1);
    EXPECT_EQ(again[0].highestSeen, 9);
    EXPECT_EQ(ReadFileBytes(StatePath()).substr(0, 2), "1 ");
}

TEST_F(GroupStateTest, EntriesUnusedForMoreThanSixtyDaysAreDropped)
{
    Install("aged.bin");
    auto groups = Groups({Group("run.group")});
    ASSERT_EQ(search.SaveGroupState(groups), 1);
    EXPECT_EQ(ReadFileBytes(StatePath()), Fixture("aged-saved.bin"));
}

TEST_F(GroupStateTest, TimesPast2038KeepWorking)
{
    services.clock = static_cast<std::time_t>(0x90000000u) + 10;
    Install("late.bin");
    auto groups = Groups({Group("other.group")});
    ASSERT_EQ(search.SaveGroupState(groups), 1);
    EXPECT_EQ(ReadFileBytes(StatePath()), Fixture("late-saved.bin"));
}

TEST_F(GroupStateTest, ACountOfZeroReadsAsNoEntries)
{
    Install("zero.bin");
    auto groups = Groups({Group("x.y", 3, 1, 3)});
    EXPECT_EQ(search.LoadGroupState(groups), 1);
    EXPECT_EQ(groups[0].highestSeen, 3);
    ASSERT_EQ(search.SaveGroupState(groups), 1);
    EXPECT_EQ(ReadFileBytes(StatePath()).substr(0, 2), "1 ");
}

// A damaged file is neither applied (not even its readable entries) nor rewritten.
TEST_F(GroupStateTest, DamagedFilesAreLeftAlone)
{
    for (const char* fixture : {"damaged.bin", "cut.bin"}) {
        SCOPED_TRACE(fixture);
        Install(fixture);
        auto groups = Groups({Group("alt.test"), Group("new.group", 5, 5, 1)});
        EXPECT_EQ(search.LoadGroupState(groups), 0);
        EXPECT_EQ(groups[0].highestSeen, 0);
        EXPECT_EQ(search.SaveGroupState(groups), 0);
        EXPECT_EQ(ReadFileBytes(StatePath()), Fixture(fixture));
    }
    ASSERT_TRUE(WriteFileBytes(StatePath(), "x "));
    auto groups = Groups({Group("a")});
    EXPECT_EQ(search.LoadGroupState(groups), 0);
    EXPECT_EQ(search.SaveGroupState(groups), 0);
    EXPECT_EQ(ReadFileBytes(StatePath()), "x ");
}

TEST_F(GroupStateTest, NoTemporaryFileIsLeftBehind)
{
    auto groups = Groups({Group("a.b")});
    ASSERT_EQ(search.SaveGroupState(groups), 1);
    EXPECT_EQ(ReadFileBytes(StatePath() + ".tmp"), "");
    EXPECT_FALSE(ReadFileBytes(StatePath()).empty());
}

TEST(NGTest, StreamFormRoundTrips)
{
    NG entry;
    entry.SetName("alt.x");
    entry.highestSeen = -2;
    entry.lowestSeen = 1;
    entry.examinedTotal = 3;
    entry.lastUsed = 0xFFFFFFFFu;
    std::ostringstream os;
    entry.write(os);
    EXPECT_EQ(os.str(), std::string("\xFE\xFF\xFF\xFF\x01\0\0\0\x03\0\0\0" "5 alt.x\xFF\xFF\xFF\xFF", 23));
    std::istringstream is(os.str());
    NG back;
    back.read(is);
    ASSERT_TRUE(is);
    EXPECT_EQ(back.lastUsed, 0xFFFFFFFFu);
    EXPECT_EQ(back.highestSeen, -2);
    EXPECT_STREQ(back.name.c_str(), "alt.x");
}

}  // namespace
