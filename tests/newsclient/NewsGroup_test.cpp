/*
 * Checks NewsGroup, the record of one news group: how it takes its name and figures from a GROUP
 * reply or a LIST line, how Tally keeps the range of examined article numbers, and how it is
 * stored and copied. The parsers are fed literal reply lines, and the fields are read back
 * directly. Failure cases first preset fields, to show which ones a failed parse clears and which
 * it keeps. The stored record is checked byte by byte, and a read of any truncated prefix must
 * fail the stream. Copies, whether by assignment, by copy construction or by Array growth, are
 * shown to drop only the posting flag.
 */
#include "newsclient/NewsGroup.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "_H/array"
#include "newsclient/Rfc977NewsGroupServer.h"

using namespace std::string_literals;

namespace {

TEST(NewsGroup, SetNameDropsLineEndAndOuterBlanks) {
    NewsGroup g;
    // The CR LF is cut first and the blanks on both ends after it; blanks inside a name, as in the
    // third case, stay.
    g.SetName("misc.test\r\n");
    EXPECT_STREQ(g.name.c_str(), "misc.test");
    g.SetName("  misc.test  ");
    EXPECT_STREQ(g.name.c_str(), "misc.test");
    g.SetName(" alt.a b \r\n");
    EXPECT_STREQ(g.name.c_str(), "alt.a b");
    // Everything from the last LF, then from the last CR, goes.
    g.SetName("one\ntwo");
    EXPECT_STREQ(g.name.c_str(), "one");
    // A name of blanks only trims to an empty name.
    g.SetName("   ");
    EXPECT_STREQ(g.name.c_str(), "");
}

TEST(NewsGroup, ParseGroupReplyReadsCountRangeAndName) {
    // Runs of blanks or tabs between fields, text after the name and a bare LF all give the same
    // figures.
    const char* replies[] = {
        "211 40 101 150 misc.test\r\n",
        "211 40 101 150 misc.test group is selected\r\n",
        "211  40\t101 150   misc.test\n",
    };
    for (const char* reply : replies) {
        NewsGroup g;
        EXPECT_EQ(g.ParseGroupReply(reply), 1) << reply;
        EXPECT_EQ(g.replyCode, 211);
        EXPECT_EQ(g.articleCount, 40);
        EXPECT_EQ(g.firstArticle, 101);
        EXPECT_EQ(g.lastArticle, 150);
        EXPECT_STREQ(g.name.c_str(), "misc.test") << reply;
    }
}

TEST(NewsGroup, ParseGroupReplyFailuresClearTheFigures) {
    struct Case {
        const char* reply;
        int32_t code;  // replyCode afterwards (it started at 7)
    } cases[] = {
        {"211 40 101\r\n", 211},  // only three numbers
        {"411 no such news group\r\n", 411},
        {"", 7},
        {"garbage", 7},
        {"211 40 101 99999999999 misc.test\r\n", 211},  // overflow
        {"211 40 101 150x misc.test\r\n", 211},         // number glued to text
        {"211 -40 101 150 misc.test\r\n", 211},         // negative count
        {"211 40 101\r\n150 misc.test\r\n", 211},       // the reply is one line
        {"99999999999 1 2 3 x\r\n", 7},
    };
    // Each case starts from preset figures and a preset name. A failed parse zeroes the three
    // figures but keeps the name. replyCode changes only when a code could be read, so an empty,
    // garbage or overflowing code leaves the 7.
    for (const auto& c : cases) {
        NewsGroup g;
        g.replyCode = 7;
        g.articleCount = g.firstArticle = g.lastArticle = 5;
        g.name = "asked.for";
        EXPECT_EQ(g.ParseGroupReply(c.reply), 0) << c.reply;
        EXPECT_EQ(g.replyCode, c.code) << c.reply;
        EXPECT_EQ(g.articleCount, 0);
        EXPECT_EQ(g.firstArticle, 0);
        EXPECT_EQ(g.lastArticle, 0);
        EXPECT_STREQ(g.name.c_str(), "asked.for");
    }
}

TEST(NewsGroup, ParseGroupReplyWithoutNameKeepsTheAskedName) {
    NewsGroup g;
    g.SetName("misc.test");
    // With no name after the numbers, the name set before stays, and zero figures still count as
    // success. The second reply shows that 2147483647, the largest int32_t, fits, while
    // 99999999999 in the failure cases does not.
    EXPECT_EQ(g.ParseGroupReply("211 0 0 0\r\n"), 1);
    EXPECT_STREQ(g.name.c_str(), "misc.test");
    EXPECT_EQ(g.ParseGroupReply("211 2147483647 1 2147483647 big.group"), 1);
    EXPECT_EQ(g.lastArticle, 2147483647);
    EXPECT_STREQ(g.name.c_str(), "big.group");
}

TEST(NewsGroup, ParseListLineReadsNameRangeCountAndFlag) {
    NewsGroup g;
    // A LIST line gives the last number before the first, and leading zeros still read as decimal.
    // articleCount is last minus first, 150 - 101 = 49, with no one added.
    EXPECT_EQ(g.ParseListLine("misc.test 0150 0101 y\r\n"), 1);
    EXPECT_STREQ(g.name.c_str(), "misc.test");
    EXPECT_EQ(g.lastArticle, 150);
    EXPECT_EQ(g.firstArticle, 101);
    EXPECT_EQ(g.articleCount, 49);
    EXPECT_EQ(g.postingFlag, 'y');

    // An empty group lists its last number below its first.
    EXPECT_EQ(g.ParseListLine("\talt.empty 0000000100 0000000101 m\n"), 1);
    EXPECT_STREQ(g.name.c_str(), "alt.empty");
    // articleCount is 100 - 101 = -1; the parser does not clamp it to zero.
    EXPECT_EQ(g.articleCount, -1);
    EXPECT_EQ(g.postingFlag, 'm');
}

TEST(NewsGroup, ParseListLineKeepsNameBytesAbove127AndBlanksControls) {
    struct Case {
        const char* line;
        const char* name;
    } cases[] = {
        {"alt.caf\xe9 0002 0001 y\r\n", "alt.caf\xe9"},          // Latin-1
        {"alt.caf\xc3\xa9 0002 0001 y\r\n", "alt.caf\xc3\xa9"},  // UTF-8
        {"\xff\x80.x 0002 0001 y\r\n", "\xff\x80.x"},
        {"alt.a\x01b 0002 0001 y\r\n", "alt.a"},  // a control byte still ends it
        {"alt.a\x7f 0002 0001 y\r\n", "alt.a"},
    };
    for (const Case& c : cases) {
        NewsGroup g;
        // Bytes above 127 stay in the name, but a control byte such as 1 or 127 ends it, as the
        // last two cases show.
        g.ParseListLine(c.line);
        EXPECT_STREQ(g.name.c_str(), c.name) << c.line;
    }
    NewsGroup g;
    // A high byte in the name does not shift the numbers read after it.
    EXPECT_EQ(g.ParseListLine("alt.caf\xe9 0150 0101 y\r\n"), 1);
    EXPECT_EQ(g.lastArticle, 150);
    EXPECT_EQ(g.firstArticle, 101);
    EXPECT_EQ(g.postingFlag, 'y');
}

TEST(NewsGroup, ParseListLineWithoutBlankChangesNothing) {
    NewsGroup g;
    g.SetName("kept");
    g.lastArticle = 9;
    g.postingFlag = 'n';
    // A line with no blank after the name, an empty line and a line of blanks all fail before any
    // field is written.
    for (const char* line : {"misc.test\r\n", "", "   \r\n"}) {
        EXPECT_EQ(g.ParseListLine(line), 0) << line;
        EXPECT_STREQ(g.name.c_str(), "kept");
        EXPECT_EQ(g.lastArticle, 9);
        EXPECT_EQ(g.postingFlag, 'n');
    }
}

TEST(NewsGroup, ParseListLineWithMissingOrBadNumbers) {
    struct Case {
        const char* line;
        int32_t last, first;
    } cases[] = {
        {"misc.test 150 101\r\n", 150, 101}, {"misc.test 150\r\n", 150, 0},
        {"misc.test x 101 y\r\n", 0, 0},     {"misc.test 150 4294967296 y\r\n", 150, 0},
        {"misc.test 150x 101 y\r\n", 0, 0},
    };
    // The numbers read before the first bad or missing field stay in lastArticle and firstArticle.
    // articleCount is reset from 3 to 0, postingFlag stays 0, and the name is set even though the
    // line fails. 4294967296 is one past the uint32_t range, so it fails as firstArticle.
    for (const auto& c : cases) {
        NewsGroup g;
        g.articleCount = 3;
        EXPECT_EQ(g.ParseListLine(c.line), 0) << c.line;
        EXPECT_STREQ(g.name.c_str(), "misc.test");
        EXPECT_EQ(g.lastArticle, c.last) << c.line;
        EXPECT_EQ(g.firstArticle, c.first) << c.line;
        EXPECT_EQ(g.articleCount, 0);
        EXPECT_EQ(g.postingFlag, 0);
    }
}

TEST(NewsGroup, TallyKeepsRangeAndCounts) {
    NewsGroup g;
    // Tally widens highestSeen and lowestSeen to take in each number, and counts it in both
    // examinedNow and examinedTotal; 50, 40 and 60 give 60, 40 and 3.
    for (int32_t n : {50, 40, 60}) g.Tally(n);
    EXPECT_EQ(g.highestSeen, 60);
    EXPECT_EQ(g.lowestSeen, 40);
    EXPECT_EQ(g.examinedNow, 3);
    EXPECT_EQ(g.examinedTotal, 3);
}

TEST(NewsGroup, TallyTakesTheThunksNumberAsUnsigned) {
    NewsGroup g;
    ArticleThunk thunk;
    thunk.number = 7;
    g.Tally(thunk);
    EXPECT_EQ(g.highestSeen, 7);
    EXPECT_EQ(g.lowestSeen, 7);
    // Above 2147483647 a number is still the highest, never the lowest.
    g.Tally(static_cast<int32_t>(0x80000001u));
    // Compared as unsigned, 0x80000001 beats 7 for the highest. Read back as int32_t it is
    // negative, hence the cast before the comparison.
    EXPECT_EQ(static_cast<uint32_t>(g.highestSeen), 0x80000001u);
    EXPECT_EQ(g.lowestSeen, 7);
    EXPECT_EQ(g.examinedTotal, 2);
}

TEST(NewsGroup, GrownArrayKeepsEveryFieldButThePostingFlag) {
    Array<NewsGroup, unsigned int> groups;
    // Index 0 grows the array to one element, and index 5 below grows it again. The checks after
    // that growth show the moved element keeps its figures and loses only its posting flag, while
    // gap elements such as index 3 start empty.
    groups[0].ParseListLine("misc.test 150 101 y");
    groups[0].Tally(120);
    EXPECT_EQ(groups[0].postingFlag, 'y');
    groups[5].SetName("alt.test");
    EXPECT_STREQ(groups[0].name.c_str(), "misc.test");
    EXPECT_EQ(groups[0].lastArticle, 150);
    EXPECT_EQ(groups[0].highestSeen, 120);
    EXPECT_EQ(groups[0].examinedNow, 1);
    EXPECT_EQ(groups[0].postingFlag, 0);
    EXPECT_STREQ(groups[3].name.c_str(), "");
    EXPECT_STREQ(groups[5].name.c_str(), "alt.test");
}

TEST(NewsGroup, ResumeFromLastOnlyWhenAsked) {
    // Any nonzero argument, negative ones included, moves lowestSeen up to highestSeen; zero
    // leaves both as they were.
    for (int resume : {0, 1, 2, -1}) {
        NewsGroup g;
        g.highestSeen = 500;
        g.lowestSeen = 300;
        g.ResumeFromLast(resume);
        EXPECT_EQ(g.lowestSeen, resume ? 500 : 300) << resume;
        EXPECT_EQ(g.highestSeen, 500);
    }
}

TEST(NewsGroup, WriteIsTheStoredRecord) {
    NewsGroup g;
    g.SetName("misc.test");
    g.highestSeen = 7;
    g.lowestSeen = 3;
    g.examinedTotal = 5;
    g.examinedNow = 2;
    g.lastArticle = 99;
    std::ostringstream os;
    g.write(os);
    // The record is highestSeen, lowestSeen and examinedTotal as four little-endian bytes each,
    // then the name's length in decimal, a blank and the name: 7, 3 and 5, then 9 for the nine
    // bytes of misc.test. examinedNow and lastArticle are not stored.
    const std::string expected =
        "\x07\0\0\0\x03\0\0\0\x05\0\0\0"
        "9 misc.test"s;
    EXPECT_EQ(os.str(), expected);

    // Fields preset on the target show that read resets examinedNow, lastArticle and postingFlag
    // to 0 rather than keeping them.
    NewsGroup back;
    back.lastArticle = 12;
    back.postingFlag = 'y';
    back.examinedNow = 4;
    std::istringstream is(expected);
    back.read(is);
    EXPECT_FALSE(is.fail());
    EXPECT_STREQ(back.name.c_str(), "misc.test");
    EXPECT_EQ(back.highestSeen, 7);
    EXPECT_EQ(back.lowestSeen, 3);
    EXPECT_EQ(back.examinedTotal, 5);
    EXPECT_EQ(back.examinedNow, 0);
    EXPECT_EQ(back.lastArticle, 0);
    EXPECT_EQ(back.postingFlag, 0);
}

TEST(NewsGroup, WriteKeepsNegativeAndLargeNumbersLittleEndian) {
    NewsGroup g;
    g.highestSeen = 0x01020304;
    g.lowestSeen = -2;
    std::ostringstream os;
    g.write(os);
    // -2 is stored as its two's complement, and an empty name still writes its length 0 and the
    // blank.
    EXPECT_EQ(os.str(),
              "\x04\x03\x02\x01\xfe\xff\xff\xff\0\0\0\0"
              "0 "s);
}

TEST(NewsGroup, ReadOfATruncatedRecordFailsTheStream) {
    const std::string whole =
        "\x07\0\0\0\x03\0\0\0\x05\0\0\0"
        "9 misc.test"s;
    // The whole record is 23 bytes. The cuts stop inside an integer, right after the integers,
    // after the length and blank, and one byte short of the name; each must fail the stream and
    // leave the name empty.
    for (std::size_t n : {0u, 3u, 11u, 12u, 14u, 22u}) {
        std::istringstream is(whole.substr(0, n));
        NewsGroup g;
        g.read(is);
        EXPECT_TRUE(is.fail()) << n;
        EXPECT_STREQ(g.name.c_str(), "") << n;
    }
}

// A group with every copied member set: misc.test, 40 articles 101 to 150,
// article 120 examined, at list position 77, posting flag 'y'.
NewsGroup CopySource() {
    NewsGroup a;
    // The LIST line sets postingFlag, which the later GROUP reply leaves alone. The GROUP reply
    // then sets replyCode and an articleCount of 40 in place of the 49 the LIST line gave.
    a.ParseListLine("misc.test 150 101 y");
    a.ParseGroupReply("211 40 101 150 misc.test");
    a.Tally(120);
    // listPosition has no parser here, so it is set directly to give every copied member a
    // non-default value.
    a.listPosition = std::streampos(77);
    return a;
}

// Every member of CopySource() but the posting flag.
void ExpectCopiedMembers(const NewsGroup& b) {
    EXPECT_STREQ(b.name.c_str(), "misc.test");
    EXPECT_EQ(b.replyCode, 211);
    EXPECT_EQ(b.articleCount, 40);
    EXPECT_EQ(b.firstArticle, 101);
    EXPECT_EQ(b.lastArticle, 150);
    EXPECT_EQ(b.highestSeen, 120);
    EXPECT_EQ(b.lowestSeen, 120);
    EXPECT_EQ(b.examinedNow, 1);
    EXPECT_EQ(b.examinedTotal, 1);
    EXPECT_EQ(b.listPosition, std::streampos(77));
}

TEST(NewsGroup, AssignmentCopiesAllButThePostingFlag) {
    const NewsGroup a = CopySource();
    NewsGroup b;
    b.postingFlag = 'n';
    // b's own flag 'n' survives the assignment, so assignment leaves the target's posting flag as
    // it was.
    b = a;
    EXPECT_EQ(b.postingFlag, 'n');
    ExpectCopiedMembers(b);
    // Self-assignment must leave the name intact.
    b = b;
    EXPECT_STREQ(b.name.c_str(), "misc.test");
}

}  // namespace

TEST(NewsGroup, ACopyTakesAllButThePostingFlag) {
    const NewsGroup a = CopySource();
    // The copy constructor starts the flag at 0 rather than taking the source's 'y'.
    const NewsGroup b(a);
    EXPECT_EQ(a.postingFlag, 'y');
    EXPECT_EQ(b.postingFlag, 0);
    ExpectCopiedMembers(b);
}
