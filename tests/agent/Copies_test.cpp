// Copies of a resume-state entry and of a filter term hold every member and
// share nothing with their source.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "_H/HyperTextSearch01.h"
#include "agent/NG.h"
#include "agent/SearchDataManager.h"

namespace {

NG UsedEntry() {
    NewsGroup group;
    group.ParseListLine("misc.test 150 101 y");
    group.Tally(120);
    NG entry;
    entry.SetUsed(group, 1700000000u);
    return entry;
}

void ExpectUsedEntry(const NG& e) {
    EXPECT_STREQ(e.name.c_str(), "misc.test");
    EXPECT_EQ(e.lastArticle, 150);
    EXPECT_EQ(e.firstArticle, 101);
    EXPECT_EQ(e.highestSeen, 120);
    EXPECT_EQ(e.examinedTotal, 1);
    EXPECT_EQ(e.lastUsed, 1700000000u);
}

// As for a group, the posting flag is the one member a copy does not take.
TEST(Copies, AnEntryCopiesTheGroupAndWhenItWasUsed) {
    NG source = UsedEntry();
    source.postingFlag = 'y';
    const NG copy(source);
    ExpectUsedEntry(copy);
    EXPECT_EQ(copy.postingFlag, 0);

    NG assigned;
    assigned.postingFlag = 'n';
    assigned = source;
    ExpectUsedEntry(assigned);
    EXPECT_EQ(assigned.postingFlag, 'n');
    assigned = static_cast<const NG&>(assigned);
    ExpectUsedEntry(assigned);

    NG moved(std::move(source));
    ExpectUsedEntry(moved);
    EXPECT_EQ(NG().lastUsed, 0u);
}

TEST(Copies, ATermCopiesItsLineAndHitsApart) {
    SearchDataManager term;
    ASSERT_EQ(term.SetTerm(" <must contain> alpha"), 1);
    HyperTextSearch01 scanner;
    std::vector<SearchKeyOwner> owners;
    ASSERT_EQ(term.LoadKeys(scanner, 0, owners), 1);
    term.MarkHit(0);

    SearchDataManager copy(term);
    SearchDataManager assigned;
    assigned = term;
    for (const SearchDataManager* c : {&copy, &assigned}) {
        EXPECT_EQ(c->anyHit, 1);
        ASSERT_EQ(c->hits.Count(), 1u);
        EXPECT_EQ(c->hits[0], 1);
        EXPECT_STREQ(c->line.text.c_str(), " <must contain> alpha");
        EXPECT_EQ(c->line.positive, 1);
        EXPECT_EQ(c->Result(), 1);
    }
    // The copies' hits are their own.
    term.ClearHits();
    EXPECT_EQ(term.Result(), 0);
    EXPECT_EQ(copy.Result(), 1);
    EXPECT_EQ(assigned.Result(), 1);
    assigned = static_cast<const SearchDataManager&>(assigned);
    EXPECT_EQ(assigned.Result(), 1);
}

}  // namespace
