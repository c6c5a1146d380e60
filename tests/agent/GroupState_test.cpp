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
#include "platform/FileSystem.h"
#include "tests/newsclient/RecordingStatus.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestHome.h"

namespace {

// The fixed clock of every GroupStateTest; SetUp hands it to the fake services, and the fixtures'
// lastUsed stamps are built relative to it, so changing it changes the bytes
// FixturesAreTheseEntries compares.
const std::time_t kNow = 1700000000;

// Reads a golden fixture from the agent/lru test data directory as raw bytes; the tests compare
// whole files against it.
std::string Fixture(const std::string& name) {
    return ReadFileBytes(TestDataDir() + "/agent/lru/" + name);
}

// Builds a run group with the given name and resume numbers; the zero defaults stand for a group
// that has seen nothing yet.
NewsGroup Group(const char* name, int highest = 0, int lowest = 0, int total = 0) {
    NewsGroup g;
    g.SetName(name);
    g.highestSeen = highest;
    g.lowestSeen = lowest;
    g.examinedTotal = total;
    return g;
}

// Copies the groups into the Array form the load and save calls take, writing each at index
// Count() so the run order is kept.
Array<NewsGroup, unsigned int> Groups(std::vector<NewsGroup> list) {
    Array<NewsGroup, unsigned int> groups;
    for (auto& g : list) groups[groups.Count()] = g;
    return groups;
}

// One entry of the state file; last used now unless given.
NG Entry(const char* name, int32_t highest, int32_t lowest, int32_t total,
         uint32_t lastUsed = static_cast<uint32_t>(kNow)) {
    NG e;
    e.SetName(name);
    e.highestSeen = highest;
    e.lowestSeen = lowest;
    e.examinedTotal = total;
    e.lastUsed = lastUsed;
    return e;
}

// Writes entries as the state file holds them: the entry count in decimal, a space, then each
// entry's own write form back to back, so two entries begin with "2 ", which several tests check
// on saved files.
std::string StateFile(std::vector<NG> entries) {
    std::ostringstream os;
    os << entries.size() << ' ';
    for (NG& e : entries) e.write(os);
    return os.str();
}

// Sixty days in seconds, 60 × 24 × 3600 = 5184000; on save, entries whose lastUsed lies further
// back than this from the clock are dropped.
const uint32_t kSixtyDays = 60 * 24 * 3600;
// A lastUsed stamp above 0x7FFFFFFF, held as uint32_t, so the tests check that such stamps still
// round-trip and still count as recent.
const uint32_t kPast2038 = 0x90000000u;

// The fixture files as entries; FixturesAreTheseEntries pins their bytes.
std::string Two() {
    // alt.test was last used 1000 s before kNow and comp.lang.c 100 s before it, both well inside
    // the sixty days.
    return StateFile(
        {Entry("alt.test", 10, 5, 6, kNow - 1000), Entry("comp.lang.c", 300, 250, 51, kNow - 100)});
}
// two.bin after a run of comp.lang.c, Comp.Lang.C and new.group.
std::string TwoMerged() {
    // comp.lang.c is rewritten in place with the run's numbers and a fresh stamp of kNow, alt.test
    // keeps its old stamp, and the two groups the file lacked are appended in run order.
    return StateFile({Entry("alt.test", 10, 5, 6, kNow - 1000), Entry("comp.lang.c", 320, 300, 72),
                      Entry("Comp.Lang.C", 7, 1, 7), Entry("new.group", 0, 0, 0)});
}
// Five entries around the sixty-day edge: one second past it, 500 s past it, exactly at it, five
// seconds old, and one stamped 12, far back.
std::string Aged() {
    return StateFile({Entry("old.one", 1, 1, 1, kNow - kSixtyDays - 1),
                      Entry("old.two", 2, 2, 2, kNow - kSixtyDays - 500),
                      Entry("exactly.sixty", 3, 3, 3, kNow - kSixtyDays),
                      Entry("young", 4, 4, 4, kNow - 5), Entry("old.three", 5, 5, 5, 12)});
}
// aged.bin after a run of run.group: the entries older than 60 days are gone.
std::string AgedSaved() {
    // Only the entry exactly sixty days old and the young one remain, so an entry is dropped only
    // when its age is strictly greater than kSixtyDays; run.group is appended behind them.
    return StateFile({Entry("exactly.sixty", 3, 3, 3, kNow - kSixtyDays),
                      Entry("young", 4, 4, 4, kNow - 5), Entry("run.group", 0, 0, 0)});
}
std::string Late() { return StateFile({Entry("late.group", 9, 8, 7, kPast2038)}); }
// late.bin after a run of other.group with the clock 10 s after it.
std::string LateSaved() {
    // With the clock at kPast2038 + 10, the appended entry carries that clock as its stamp, and
    // late.group, ten seconds old, is kept.
    return StateFile(
        {Entry("late.group", 9, 8, 7, kPast2038), Entry("other.group", 0, 0, 0, kPast2038 + 10)});
}

// Each test gets its own TestHome, a fake clock at kNow and a NewsSearch whose status lines are
// recorded into lines_, which the damage and drop tests read.
class GroupStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.clock = kNow;
        // The status object collects the lines LoadGroupState and SaveGroupState report, such as
        // the damage and drop notices.
        search_.SetStatusObject(new RecordingStatus(&lines_));
    }
    // The path comes from NewsSearch itself, so the tests follow wherever it is placed;
    // PathIsInTheProgramsDataDirectory pins that place.
    std::string StatePath() { return NewsSearch::GroupStatePath().c_str(); }
    // Puts a named fixture in place as the state file before a load or save.
    void Install(const std::string& fixture) {
        ASSERT_TRUE(WriteFileBytes(StatePath(), Fixture(fixture)));
    }

    TestHome home_;
    FakeWindowServices services_;
    NewsSearch search_;
    std::vector<LoggedLine> lines_;
};

// Ties the golden files to the entry builders: if a fixture or the NG write form changes, the
// failing case names the file that no longer matches.
TEST(GroupStateFixtures, FixturesAreTheseEntries) {
    struct Case {
        const char* file;
        std::string entries;
    } cases[] = {
        {"two.bin", Two()},   {"two-merged.bin", TwoMerged()},
        {"aged.bin", Aged()}, {"aged-saved.bin", AgedSaved()},
        {"late.bin", Late()}, {"late-saved.bin", LateSaved()},
    };
    for (const Case& c : cases) EXPECT_EQ(Fixture(c.file), c.entries) << c.file;
}

TEST_F(GroupStateTest, PathIsInTheProgramsDataDirectory) {
    EXPECT_EQ(StatePath(), home_.data() + "/harvox/LRU_NG.BIN");
}

// With no state file yet, the load has nothing to apply and still returns 1; the save writes count
// 2 and b.group before a.group, following the run order, each name after its length as "7 b.group"
// shows.
TEST_F(GroupStateTest, FirstRunWritesOneEntryPerGroupInRunOrder) {
    auto groups = Groups({Group("b.group", 5, 1, 5), Group("a.group")});
    EXPECT_EQ(search_.LoadGroupState(groups), 1);
    EXPECT_EQ(groups[0].highestSeen, 5);  // nothing to apply: unchanged
    ASSERT_EQ(search_.SaveGroupState(groups), 1);

    std::string bytes = ReadFileBytes(StatePath());
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "2 ");
    EXPECT_NE(bytes.find("7 b.group"), std::string::npos);
    EXPECT_LT(bytes.find("7 b.group"), bytes.find("7 a.group"));
}

// Matching is by exact, case-sensitive name: Comp.Lang.C gets nothing from the comp.lang.c entry,
// while alt.test, last in the run, still finds its entry.
TEST_F(GroupStateTest, LoadAppliesEntriesByExactName) {
    Install("two.bin");
    auto groups = Groups({Group("comp.lang.c"), Group("Comp.Lang.C"), Group("alt.test")});
    ASSERT_EQ(search_.LoadGroupState(groups), 1);
    EXPECT_EQ(groups[0].highestSeen, 300);
    EXPECT_EQ(groups[0].lowestSeen, 250);
    EXPECT_EQ(groups[0].examinedTotal, 51);
    EXPECT_EQ(groups[1].highestSeen, 0);  // letter case makes another group
    EXPECT_EQ(groups[2].highestSeen, 10);
    EXPECT_EQ(groups[2].examinedTotal, 6);
}

// Compared byte for byte with TwoMerged, which pins both the in-place update and the order of the
// appended groups.
TEST_F(GroupStateTest, SaveUpdatesInPlaceAndAppendsNewGroups) {
    Install("two.bin");
    auto groups = Groups(
        {Group("comp.lang.c", 320, 300, 72), Group("Comp.Lang.C", 7, 1, 7), Group("new.group")});
    ASSERT_EQ(search_.SaveGroupState(groups), 1);
    EXPECT_EQ(ReadFileBytes(StatePath()), TwoMerged());
}

// Two run groups share a name; the save keeps a single entry, count "1 ", holding the second
// group's numbers, as the reload's highestSeen of 9 shows.
TEST_F(GroupStateTest, TheLaterOfTwoEqualGroupsWins) {
    auto groups = Groups({Group("same", 4, 1, 4), Group("same", 9, 2, 8)});
    ASSERT_EQ(search_.SaveGroupState(groups), 1);
    auto again = Groups({Group("same")});
    ASSERT_EQ(search_.LoadGroupState(again), 1);
    EXPECT_EQ(again[0].highestSeen, 9);
    EXPECT_EQ(ReadFileBytes(StatePath()).substr(0, 2), "1 ");
}

// Only entries older than sixty days against the fake clock go; the result must equal AgedSaved
// byte for byte.
TEST_F(GroupStateTest, EntriesUnusedForMoreThanSixtyDaysAreDropped) {
    Install("aged.bin");
    auto groups = Groups({Group("run.group")});
    ASSERT_EQ(search_.SaveGroupState(groups), 1);
    EXPECT_EQ(ReadFileBytes(StatePath()), AgedSaved());
}

TEST_F(GroupStateTest, TimesPast2038KeepWorking) {
    // The clock is moved past kPast2038 before the fixture is installed, so both the age test and
    // the new stamp work on that clock.
    services_.clock = static_cast<std::time_t>(0x90000000u) + 10;
    Install("late.bin");
    auto groups = Groups({Group("other.group")});
    ASSERT_EQ(search_.SaveGroupState(groups), 1);
    EXPECT_EQ(ReadFileBytes(StatePath()), LateSaved());
}

// zero.bin holds a count of zero: the load leaves the group as it was and returns 1, unlike the
// damaged cases, which return 0; the save then writes one entry.
TEST_F(GroupStateTest, ACountOfZeroReadsAsNoEntries) {
    Install("zero.bin");
    auto groups = Groups({Group("x.y", 3, 1, 3)});
    EXPECT_EQ(search_.LoadGroupState(groups), 1);
    EXPECT_EQ(groups[0].highestSeen, 3);
    ASSERT_EQ(search_.SaveGroupState(groups), 1);
    EXPECT_EQ(ReadFileBytes(StatePath()).substr(0, 2), "1 ");
}

// A damaged file is not applied (not even its readable entries); it is kept
// as "LRU_NG.BIN.damaged", replacing an older one, and the run's end writes a
// fresh file.
TEST_F(GroupStateTest, DamagedFilesAreKeptAsideAndTheStateStartsAfresh) {
    struct Case {
        std::string name;
        std::string bytes;
    } cases[] = {
        {"damaged.bin", Fixture("damaged.bin")},
        {"cut.bin", Fixture("cut.bin")},
        {"no count", "x "},
        {"signed count", "+1 "},
        {"count past 32 bits", "99999999999 "},
    };
    // An older .damaged file exists before the first case, and each later case finds the previous
    // case's bytes there, so every case checks that the new damaged bytes replace what was there.
    ASSERT_TRUE(WriteFileBytes(StatePath() + ".damaged", "an older one"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines_.clear();
        ASSERT_TRUE(WriteFileBytes(StatePath(), c.bytes));
        auto groups = Groups({Group("alt.test"), Group("new.group", 5, 5, 1)});
        // A return of 0 marks a damaged file; alt.test stays at zero even for fixtures whose
        // readable entries name it.
        EXPECT_EQ(search_.LoadGroupState(groups), 0);
        EXPECT_EQ(groups[0].highestSeen, 0);
        EXPECT_EQ(ReadFileBytes(StatePath() + ".damaged"), c.bytes);
        // Exactly one status line per damaged file; lines_ is cleared at the top of each case.
        ASSERT_EQ(lines_.size(), 1u);
        EXPECT_EQ(lines_[0].text,
                  "! LRU_NG.BIN is damaged: kept as LRU_NG.BIN.damaged; its groups start afresh.");
        // The save after a damaged load writes a fresh file with both run groups, so the next load
        // succeeds and new.group gets its 5 back.
        ASSERT_EQ(search_.SaveGroupState(groups), 1);
        auto again = Groups({Group("new.group")});
        ASSERT_EQ(search_.LoadGroupState(again), 1);
        EXPECT_EQ(again[0].highestSeen, 5);
        EXPECT_EQ(ReadFileBytes(StatePath()).substr(0, 2), "2 ");
    }
}

// A file damaged after the run loaded it is set aside the same way at its end.
TEST_F(GroupStateTest, SavingOverADamagedFileKeepsItAside) {
    // cut.bin is never loaded here; the save itself finds the file damaged, sets it aside and
    // writes one entry.
    ASSERT_TRUE(WriteFileBytes(StatePath(), Fixture("cut.bin")));
    auto groups = Groups({Group("a.b", 3, 1, 3)});
    ASSERT_EQ(search_.SaveGroupState(groups), 1);
    EXPECT_EQ(ReadFileBytes(StatePath() + ".damaged"), Fixture("cut.bin"));
    EXPECT_EQ(ReadFileBytes(StatePath()).substr(0, 2), "1 ");
}

// An entry whose numbers cannot be right is dropped with one line; the others
// load, and the next save leaves it out.
TEST_F(GroupStateTest, EntriesWithImpossibleNumbersAreDropped) {
    // Each case names an entry and whether the load keeps it: any negative number, or lowest above
    // highest, drops it; all zeros and all at 2147483647 are kept.
    struct Case {
        const char* name;
        int32_t highest, lowest, total;
        bool kept;
    } cases[] = {
        {"highest.negative", -1, 0, 4, false},
        {"lowest.negative", 10, -5, 4, false},
        {"total.negative", 10, 5, -1, false},
        {"lowest.above.highest", 10, 11, 4, false},
        {"nothing.yet", 0, 0, 0, true},
        {"at.the.top", 2147483647, 2147483647, 2147483647, true},
        {"plain", 300, 250, 51, true},
    };
    std::vector<NG> entries;
    for (const Case& c : cases) entries.push_back(Entry(c.name, c.highest, c.lowest, c.total));
    ASSERT_TRUE(WriteFileBytes(StatePath(), StateFile(entries)));

    std::vector<NewsGroup> list;
    for (const Case& c : cases) list.push_back(Group(c.name));
    auto groups = Groups(list);
    // The load still returns 1: a bad entry is dropped alone and does not make the whole file
    // count as damaged.
    ASSERT_EQ(search_.LoadGroupState(groups), 1);
    int dropped = 0;
    for (unsigned int i = 0; i < groups.Count(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(groups[i].highestSeen, c.kept ? c.highest : 0);
        EXPECT_EQ(groups[i].lowestSeen, c.kept ? c.lowest : 0);
        if (!c.kept) {
            // Drop lines come in file order, one per bad entry, so the dropped counter indexes
            // lines_.
            ASSERT_LT(static_cast<std::size_t>(dropped), lines_.size());
            EXPECT_EQ(lines_[dropped].text, std::string("! LRU_NG.BIN: the resume state of ") +
                                                c.name + " cannot be right and was dropped.");
            ++dropped;
        }
    }
    EXPECT_EQ(lines_.size(), static_cast<std::size_t>(dropped));

    // The next run walks the dropped groups afresh and stores sound numbers.
    auto one = Groups({Group("plain", 301, 300, 52)});
    ASSERT_EQ(search_.SaveGroupState(one), 1);
    const std::string saved = ReadFileBytes(StatePath());
    // Count 3: plain updated in place, nothing.yet and at.the.top kept, the four unsound entries
    // left out.
    EXPECT_EQ(saved.substr(0, 2), "3 ");
    EXPECT_EQ(saved.find("negative"), std::string::npos);
}

// Counts stop at the largest number: a state file at the top keeps counting
// without overflow.
TEST_F(GroupStateTest, ExaminedCountsSaturate) {
    // The stored total is already 2147483647, the largest int32_t.
    ASSERT_TRUE(WriteFileBytes(StatePath(), StateFile({Entry("full", 5, 1, 2147483647)})));
    auto groups = Groups({Group("full")});
    ASSERT_EQ(search_.LoadGroupState(groups), 1);
    groups[0].examinedNow = 2147483647;
    // Tally(6) with both counts at the top leaves them at 2147483647 rather than wrapping
    // negative, and still raises highestSeen from 5 to 6.
    groups[0].Tally(6);
    EXPECT_EQ(groups[0].examinedTotal, 2147483647);
    EXPECT_EQ(groups[0].examinedNow, 2147483647);
    EXPECT_EQ(groups[0].highestSeen, 6);
}

// A file that holds one name twice: the first entry is the group's, for
// reading and for the update; the second stays as it was.
TEST_F(GroupStateTest, OfTwoEntriesWithOneNameTheFirstIsUsed) {
    ASSERT_TRUE(WriteFileBytes(StatePath(),
                               StateFile({Entry("twice", 300, 250, 51), Entry("twice", 9, 2, 8)})));
    auto groups = Groups({Group("twice")});
    ASSERT_EQ(search_.LoadGroupState(groups), 1);
    EXPECT_EQ(groups[0].highestSeen, 300);
    EXPECT_EQ(groups[0].lowestSeen, 250);
    EXPECT_EQ(groups[0].examinedTotal, 51);

    auto after = Groups({Group("twice", 320, 300, 72)});
    ASSERT_EQ(search_.SaveGroupState(after), 1);
    // Only the first entry takes the update; the second "twice" entry is written back unchanged,
    // so the count stays 2.
    EXPECT_EQ(ReadFileBytes(StatePath()),
              StateFile({Entry("twice", 320, 300, 72), Entry("twice", 9, 2, 8)}));
}

// Whatever temporary file the save uses, none may remain in the state file's directory once it
// returns.
TEST_F(GroupStateTest, NoTemporaryFileIsLeftBehind) {
    auto groups = Groups({Group("a.b")});
    ASSERT_EQ(search_.SaveGroupState(groups), 1);
    EXPECT_FALSE(ReadFileBytes(StatePath()).empty());
    EXPECT_EQ(TemporaryFilesIn(platform::DirectoryOf(StatePath())), std::vector<std::string>());
}

// NG's own write and read: a negative highestSeen and the largest uint32_t lastUsed must come back
// unchanged.
TEST(NGTest, StreamFormRoundTrips) {
    NG entry;
    entry.SetName("alt.x");
    entry.highestSeen = -2;
    entry.lowestSeen = 1;
    entry.examinedTotal = 3;
    entry.lastUsed = 0xFFFFFFFFu;
    std::ostringstream os;
    entry.write(os);
    // The expected string is given with its length of 23 because it holds zero bytes, which would
    // otherwise end the literal early.
    EXPECT_EQ(os.str(), std::string("\xFE\xFF\xFF\xFF\x01\0\0\0\x03\0\0\0"
                                    "5 alt.x\xFF\xFF\xFF\xFF",
                                    23));
    std::istringstream is(os.str());
    NG back;
    back.read(is);
    // The stream must still be good after read, so read did not run short of input.
    ASSERT_TRUE(is);
    EXPECT_EQ(back.lastUsed, 0xFFFFFFFFu);
    EXPECT_EQ(back.highestSeen, -2);
    EXPECT_STREQ(back.name.c_str(), "alt.x");
}

}  // namespace

// A large state file of every kind of entry: kept, aged, at the 60-day edge,
// named twice, unsound; a run of old, new and repeated groups. What the load
// gives the groups and what the save writes are the golden bytes.
TEST_F(GroupStateTest, AMixedLargeStateLoadsAndSavesAsTheGoldenBytes) {
    // 5184000 s, the same sixty days as kSixtyDays.
    const uint32_t keep = 5184000;
    std::vector<NG> entries;
    // Entries g0.group to g599.group; the later ifs override the earlier ones, so i = 3 is aged, i
    // = 5 sits at the edge, and i = 8 is 8 days old by the %13 rule.
    for (int i = 0; i < 600; ++i) {
        NG e = Entry(("g" + std::to_string(i) + ".group").c_str(), 100 + i, 50 + i, 51);
        if (i % 7 == 3 || i == 0 || i == 599) e.lastUsed = static_cast<uint32_t>(kNow) - keep - 1;
        if (i % 11 == 5) e.lastUsed = static_cast<uint32_t>(kNow) - keep;  // kept: at the edge
        if (i % 13 == 8) e.lastUsed = static_cast<uint32_t>(kNow) - 86400 * (i % 50);
        // Entries 10 and 450 both become twice.group; 10 is also aged by the %7 rule, while 450
        // falls under the %13 rule with 450 % 50 = 0 days.
        if (i == 10 || i == 450) e.SetName("twice.group");
        // lowestSeen one above highestSeen makes entry 300 fail the load's check; its drop line is
        // the single status line the load must write.
        if (i == 300) e.lowestSeen = e.highestSeen + 1;  // unsound
        entries.push_back(e);
    }
    ASSERT_TRUE(WriteFileBytes(StatePath(), StateFile(entries)));

    std::vector<NewsGroup> list;
    // Every second group from g599 down to g1, 300 groups, odd numbers only, so the even-numbered
    // entries are in the file but not in the run.
    for (int i = 599; i >= 0; i -= 2)
        list.push_back(Group(("g" + std::to_string(i) + ".group").c_str()));
    // Forty new groups go in at positions 0, 7, 14 and on, each into the list as it has grown by
    // then.
    for (int i = 0; i < 40; ++i)
        list.insert(list.begin() + 7 * i, Group(("new" + std::to_string(i) + ".group").c_str()));
    list.push_back(Group("twice.group"));
    // Differs from g1.group only in letter case, so it is a new group.
    list.push_back(Group("G1.group"));
    list.push_back(Group("g24.group"));   // aged in the file, refreshed by the run
    list.push_back(Group("g301.group"));  // twice in the run
    auto groups = Groups(list);
    ASSERT_EQ(search_.LoadGroupState(groups), 1);
    EXPECT_EQ(lines_.size(), 1u);
    std::ostringstream loaded;
    // What the load gave every group, in the NewsGroup write form, must equal the golden
    // mixed-loaded file.
    for (unsigned int i = 0; i < groups.Count(); ++i) groups[i].write(loaded);
    EXPECT_EQ(loaded.str(), Fixture("mixed-loaded.bin"));

    // Every third group tallies article 1000 + i before the save, so the saved numbers of those
    // groups differ from the loaded ones.
    for (unsigned int i = 0; i < groups.Count(); i += 3)
        groups[i].Tally(static_cast<int32_t>(1000 + i));
    ASSERT_EQ(search_.SaveGroupState(groups), 1);
    EXPECT_EQ(ReadFileBytes(StatePath()), Fixture("mixed-saved.bin"));
}
