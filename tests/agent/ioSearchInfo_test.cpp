/*
 * Tests ioSearchInfo, a saved search definition. It holds filter lines, group names, a search type
 * and reserved fields behind a header with a name, label and version. The tests also cover the
 * seven-row search type table behind ModeName and the SearchTypeResumes, Limited and Downloads
 * flags. Saved bytes are compared with hex fixtures, and loads of those fixtures are checked field
 * by field. A damaged, truncated, random or unreadable file must make Load return 0 and leave the
 * object unchanged. A file cut after its groups still loads, with the type falling back to Search
 * New, and a failed save must leave the old file in place.
 */
#include "agent/ioSearchInfo.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "agent/SearchTypes.h"
#include "tests/agent/StringArrays.h"
#include "tests/support/TestHome.h"

namespace {

// Magic, "18 Quenbarrow Edition", "7 Tal*WIK", the 8-byte version.
const size_t kSearchHeaderSize = 6 + 21 + 9 + 8;

// An enhanced filter line of the shape SearchData writes: display head, tab, list part for apple
// and pie tin, vertical tab and the flags "+-".
const std::string kEnhanced =
    " <must contain> ENHANCE(apple, pie tin)" + std::string(29, ' ') + "\t2 5 apple7 pie tin\v+-";

// The definition held by search-lines.sea.hex.
ioSearchInfo LinesDefinition() {
    // Two filter lines, two groups and Search Range, while the reserved fields keep their defaults
    // of 0 and an empty list.
    ioSearchInfo s;
    Fill(s.filterLines, {" <must not contain> spam", kEnhanced});
    Fill(s.groups, {"alt.test", "comp.lang.c++"});
    s.searchType = SearchRange;
    return s;
}

// Lists the entries of dir. A name is kept when it does not start with '.' or when its second
// character exists and is not '.', so "." and ".." drop out. A directory that cannot be opened
// gives an empty list.
std::vector<std::string> DirectoryNames(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.'))
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

}  // namespace

// Each row must agree with the shared table. ModeName returns the short name for selectors 0 and
// 5, the caption for 1 and the description for 2. The three flags mark the resuming, range-limited
// and downloading types.
TEST(SearchTypes, TableOfTheSevenTypes) {
    struct Row {
        const char* shortName;
        const char* caption;
        const char* description;
        int resumes, limited, downloads;
    };
    const Row rows[SearchTypeCount] = {
        {"Search New", "Search new articles", "Qualify any new articles.", 1, 0, 0},
        {"Download New", "Get new articles", "Download ALL new articles.", 1, 0, 1},
        {"Search All", "Search all articles", "Qualify all articles.", 0, 0, 0},
        {"Download All", "Get all articles", "Download absolutely ALL articles.", 0, 0, 1},
        {"Search Range", "Search limited range", "Qualify no more than ...", 0, 1, 0},
        {"Download Range", "Get limited range", "Download no more than ...", 0, 1, 1},
        {"Local Search", "LOCAL SEARCH", "Search result directory (only).", 0, 0, 0},
    };
    ioSearchInfo s;
    for (int i = 0; i < SearchTypeCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(s.ModeName(0, i), rows[i].shortName);
        EXPECT_STREQ(s.ModeName(5, i), rows[i].shortName);
        EXPECT_STREQ(s.ModeName(1, i), rows[i].caption);
        EXPECT_STREQ(s.ModeName(2, i), rows[i].description);
        EXPECT_EQ(SearchTypeResumes(i), rows[i].resumes);
        EXPECT_EQ(SearchTypeLimited(i), rows[i].limited);
        EXPECT_EQ(SearchTypeDownloads(i), rows[i].downloads);
    }
    // An index outside 0 to 6 gives "unknown.", but -1 means the object's own searchType.
    EXPECT_STREQ(s.ModeName(0, 7), "unknown.");
    EXPECT_STREQ(s.ModeName(1, -2), "unknown.");
    s.searchType = DownloadRange;
    EXPECT_STREQ(s.ModeName(2, -1), "Download no more than ...");
    // A type outside the table counts as Search New.
    s.searchType = 42;
    EXPECT_STREQ(s.ModeName(0, -1), "Search New");
    EXPECT_EQ(ValidSearchType(-1), 0);
    EXPECT_EQ(ValidSearchType(7), 0);
    EXPECT_STREQ(SearchTypeEntry(99).shortName, "Search New");

    // names starts with a stale item to show that FillModeNames replaces the content with the
    // seven short names in table order.
    Array<n_stream, unsigned int> names;
    Fill(names, {"stale"});
    s.FillModeNames(names);
    ASSERT_EQ(names.Count(), 7u);
    EXPECT_STREQ(names[0].c_str(), "Search New");
    EXPECT_STREQ(names[6].c_str(), "Local Search");
}

TEST(ioSearchInfo, NewDefinitionIsEmpty) {
    ioSearchInfo s;
    EXPECT_EQ(s.reserved1, 0);
    EXPECT_EQ(s.reserved2, 0);
    EXPECT_EQ(s.searchType, 0);
    EXPECT_EQ(s.filterLines.Count(), 0u);
    EXPECT_EQ(s.groups.Count(), 0u);
    EXPECT_EQ(s.reservedList.Count(), 0u);
    // A new definition already carries the header name and label that Load compares against.
    EXPECT_STREQ(s.header.Name().c_str(), "Tal*WIK");
    EXPECT_STREQ(s.header.Label().c_str(), "Quenbarrow Edition");
    EXPECT_EQ(s.header.Version(), 3.0);
}

TEST(ioSearchInfo, SavesGoldenBytes) {
    TestHome home;
    ioSearchInfo empty;
    empty.searchType = SearchAll;
    const std::string a = home.path("empty.sea");
    ASSERT_EQ(empty.Save(a.c_str()), 1);
    // The bytes must match the fixture exactly, so any change in the file layout shows here.
    EXPECT_EQ(ReadFileBytes(a), HexFixture("agent/search-empty.sea.hex"));

    const std::string b = home.path("lines.sea");
    ASSERT_EQ(LinesDefinition().Save(b.c_str()), 1);
    EXPECT_EQ(ReadFileBytes(b), HexFixture("agent/search-lines.sea.hex"));
    // Written whole, then renamed: nothing else is left in the directory.
    std::vector<std::string> names = DirectoryNames(home.root());
    // readdir gives entries in no set order, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"config", "data", "empty.sea", "home", "lines.sea",
                                               "tmp"}));
}

TEST(ioSearchInfo, LoadsGoldenFiles) {
    TestHome home;
    const std::string p = home.path("lines.sea");
    ASSERT_TRUE(WriteFileBytes(p, HexFixture("agent/search-lines.sea.hex")));
    ioSearchInfo s;
    ASSERT_EQ(s.Load(p.c_str()), 1);
    EXPECT_EQ(Strings(s.filterLines),
              (std::vector<std::string>{" <must not contain> spam", kEnhanced}));
    EXPECT_EQ(Strings(s.groups), (std::vector<std::string>{"alt.test", "comp.lang.c++"}));
    EXPECT_EQ(s.searchType, SearchRange);
    // The fixture holds no reserved items, so the list loads empty.
    EXPECT_EQ(s.reservedList.Count(), 0u);

    ASSERT_TRUE(WriteFileBytes(p, HexFixture("agent/search-empty.sea.hex")));
    // Loading a second file into the same object must replace its lists, not add to them.
    ASSERT_EQ(s.Load(p.c_str()), 1);
    EXPECT_EQ(s.filterLines.Count(), 0u);
    EXPECT_EQ(s.groups.Count(), 0u);
    EXPECT_EQ(s.searchType, SearchAll);
}

TEST(ioSearchInfo, KeepsReservedFieldsOfAFileItLoaded) {
    TestHome home;
    ioSearchInfo s = LinesDefinition();
    s.reserved1 = 7;
    s.reserved2 = -3;
    // An empty string among the reserved items checks that empty entries survive the round trip.
    Fill(s.reservedList, {"x", ""});
    const std::string p = home.path("r.sea");
    ASSERT_EQ(s.Save(p.c_str()), 1);
    ioSearchInfo back;
    ASSERT_EQ(back.Load(p.c_str()), 1);
    EXPECT_EQ(back.reserved1, 7);
    EXPECT_EQ(back.reserved2, -3);
    EXPECT_EQ(Strings(back.reservedList), (std::vector<std::string>{"x", ""}));
    // Saving it again gives the same bytes.
    const std::string q = home.path("r2.sea");
    ASSERT_EQ(back.Save(q.c_str()), 1);
    EXPECT_EQ(ReadFileBytes(q), ReadFileBytes(p));
}

TEST(ioSearchInfo, RefusesFilesThatAreNotSearchFiles) {
    const std::string good = HexFixture("agent/search-lines.sea.hex");
    std::string wrongCase = good;
    // The name comparison is exact in case, so a lowercase first letter is refused.
    wrongCase.replace(wrongCase.find("Tal*WIK"), 7, "tal*WIK");
    std::string otherKind = good;
    // "6 Harvox" has the same nine bytes as "7 Tal*WIK", so every later offset stays where it was.
    otherKind.replace(otherKind.find("7 Tal*WIK"), 9, "6 Harvox");
    std::string noMagic = good;
    noMagic[0] = 'X';
    // A fixed seed makes the random file the same on every run.
    std::mt19937 rng(5);
    std::string random(4000, '\0');
    for (char& c : random) c = static_cast<char>(rng());

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"kind differs in case", wrongCase},
        {"other kind", otherKind},
        {"no magic", noMagic},
        {"random bytes", random},
        {"empty file", ""},
        {"inside the magic", good.substr(0, 3)},
        {"inside the header", good.substr(0, 20)},
        {"before the filter lines", good.substr(0, kSearchHeaderSize)},
        {"inside the filter lines", good.substr(0, 80)},
        {"inside the groups", good.substr(0, good.find("comp.lang"))},
        {"huge list count", good.substr(0, kSearchHeaderSize + 4) + "4000000000 1 a"},
    };
    TestHome home;
    const std::string p = home.path("bad.sea");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileBytes(p, c.bytes));
        // Each case loads over a filled definition with reserved1 set to 5, so any partial change
        // from a refused file would show.
        ioSearchInfo s = LinesDefinition();
        s.reserved1 = 5;
        EXPECT_EQ(s.Load(p.c_str()), 0);
        // A refused file changes nothing.
        EXPECT_EQ(s.reserved1, 5);
        EXPECT_EQ(s.filterLines.Count(), 2u);
        EXPECT_EQ(Strings(s.groups), (std::vector<std::string>{"alt.test", "comp.lang.c++"}));
        EXPECT_EQ(s.searchType, SearchRange);
    }
    ioSearchInfo s;
    // A missing file, a directory and an empty path are refused as well.
    EXPECT_EQ(s.Load(home.path("missing.sea").c_str()), 0);
    EXPECT_EQ(s.Load(home.root().c_str()), 0);  // a directory
    EXPECT_EQ(s.Load(""), 0);
}

TEST(ioSearchInfo, FileEndingAfterItsGroupsLoadsWithSearchNew) {
    const std::string good = HexFixture("agent/search-lines.sea.hex");
    // Thirteen is the length of "comp.lang.c++", so afterGroups is the first byte past the last
    // group name.
    const size_t afterGroups = good.find("comp.lang.c++") + 13;
    // The search type is taken only when its 4 bytes are whole. A cut at +6 leaves 2 of them and
    // the type stays 0, while a cut at +8 holds it whole and gives Search Range.
    const struct {
        const char* what;
        size_t size;
        int type;
    } cases[] = {
        {"right after the groups", afterGroups, 0},
        {"inside reserved 2", afterGroups + 2, 0},
        {"inside the search type", afterGroups + 6, 0},
        {"before the reserved list", afterGroups + 8, SearchRange},
        {"whole file", good.size(), SearchRange},
    };
    TestHome home;
    const std::string p = home.path("short.sea");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileBytes(p, good.substr(0, c.size)));
        ioSearchInfo s;
        // reservedList starts with an item to show that Load clears it even when the file ends
        // early.
        Fill(s.reservedList, {"old"});
        ASSERT_EQ(s.Load(p.c_str()), 1);
        EXPECT_EQ(s.searchType, c.type);
        EXPECT_EQ(s.groups.Count(), 2u);
        EXPECT_EQ(s.reservedList.Count(), 0u);
    }
}

TEST(ioSearchInfo, SearchTypeOutsideTheTableCountsAsSearchNew) {
    TestHome home;
    std::string bytes = HexFixture("agent/search-lines.sea.hex");
    // The 4-byte search type starts six bytes before the end of the fixture.
    const size_t type = bytes.size() - 2 - 4;
    for (int value : {7, -1, 1000000}) {
        SCOPED_TRACE(value);
        // Writes the value low byte first, so 7 becomes 07 00 00 00 and -1 becomes FF FF FF FF.
        // All four bytes are rewritten on each pass.
        for (int k = 0; k < 4; ++k) bytes[type + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
        const std::string p = home.path("t.sea");
        ASSERT_TRUE(WriteFileBytes(p, bytes));
        ioSearchInfo s;
        s.searchType = SearchAll;
        ASSERT_EQ(s.Load(p.c_str()), 1);
        EXPECT_EQ(s.searchType, SearchNew);
    }
    ioSearchInfo s = LinesDefinition();
    // A type saved out of range is also read back as Search New.
    s.searchType = 12;
    const std::string p = home.path("w.sea");
    ASSERT_EQ(s.Save(p.c_str()), 1);
    ioSearchInfo back;
    back.searchType = SearchAll;
    ASSERT_EQ(back.Load(p.c_str()), 1);
    EXPECT_EQ(back.searchType, SearchNew);
}

TEST(ioSearchInfo, RandomFilesNeverCrash) {
    TestHome home;
    const std::string good = HexFixture("agent/search-lines.sea.hex");
    const std::string p = home.path("fuzz.sea");
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good;
        // Keep the header now and then so the body reader gets damaged input.
        const size_t from = round % 2 ? 0 : kSearchHeaderSize;
        // One to eight bytes are overwritten, then the file is cut to a random length from 0 up to
        // its full size.
        const int flips = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < flips; ++k)
            bytes[from + rng() % (bytes.size() - from)] = static_cast<char>(rng());
        bytes.resize(rng() % (bytes.size() + 1));
        ASSERT_TRUE(WriteFileBytes(p, bytes));
        ioSearchInfo s;
        const int loaded = s.Load(p.c_str());
        EXPECT_TRUE(loaded == 0 || loaded == 1);
        // Whatever Load returns, searchType must end inside the table.
        EXPECT_GE(s.searchType, 0);
        EXPECT_LT(s.searchType, SearchTypeCount);
    }
}

TEST(ioSearchInfo, FailedSaveLeavesTheOldFile) {
    TestHome home;
    const std::string dir = home.path("ro");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string p = dir + "/keep.sea";
    ASSERT_EQ(LinesDefinition().Save(p.c_str()), 1);
    const std::string before = ReadFileBytes(p);

    // Taking write permission from the directory makes the save there fail.
    ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
    ioSearchInfo other;
    if (access(dir.c_str(), W_OK) != 0) {  // root can write anyway
        EXPECT_EQ(other.Save(p.c_str()), 0);
        EXPECT_EQ(ReadFileBytes(p), before);
    }
    // Write permission is given back so that the later saves into this directory can work.
    chmod(dir.c_str(), 0700);
    // A missing parent directory and an empty path both make Save fail.
    EXPECT_EQ(other.Save(home.path("missing/dir/x.sea").c_str()), 0);
    EXPECT_EQ(other.Save(""), 0);

    // A save over an existing file replaces it.
    ASSERT_EQ(other.Save(p.c_str()), 1);
    std::string expected = HexFixture("agent/search-empty.sea.hex");
    expected[expected.size() - 2 - 4] = '\0';  // search type 0 instead of 2
    EXPECT_EQ(ReadFileBytes(p), expected);
}

TEST(ioSearchInfo, CopyAndAssignmentTakeEveryField) {
    ioSearchInfo a = LinesDefinition();
    a.reserved1 = 11;
    a.reserved2 = 22;
    Fill(a.reservedList, {"r"});
    // The header name is changed too, so a copy that kept the default name would fail the check.
    a.header.SetName("Other");
    ioSearchInfo copy(a);
    ioSearchInfo assigned;
    assigned = a;
    for (const ioSearchInfo* s : {&copy, &assigned}) {
        EXPECT_EQ(s->reserved1, 11);
        EXPECT_EQ(s->reserved2, 22);
        EXPECT_EQ(s->searchType, SearchRange);
        EXPECT_STREQ(s->header.Name().c_str(), "Other");
        EXPECT_STREQ(s->header.Label().c_str(), "Quenbarrow Edition");
        EXPECT_EQ(Strings(s->reservedList), std::vector<std::string>{"r"});
        EXPECT_EQ(Strings(s->filterLines), Strings(a.filterLines));
        EXPECT_EQ(Strings(s->groups), Strings(a.groups));
    }
}
