/*
 * Tests how EnhancedSearchData and SearchData read and build filter lines. A plain line of the
 * form " <qualifier> word" sets kind 1, a positive flag and one word. A line whose word part holds
 * a length-prefixed word list and two '+'/'-' flags sets kind 3. Words and Enhanced build the
 * inputs, and Strings turns word arrays back into vectors for comparison. The cases cover reading
 * back, round trips of awkward words, damaged lists, empty text and Reset.
 */
#include "agent/SearchData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/agent/StringArrays.h"

namespace {

// Puts each string at its own index from 0 to n-1, so an empty list gives an empty array.
Array<n_stream, unsigned int> Words(const std::vector<std::string>& list) {
    Array<n_stream, unsigned int> a;
    for (unsigned int i = 0; i < list.size(); ++i) a[i] = list[i].c_str();
    return a;
}

// Builds the text SetWords is expected to write: the fixed display head with 29 blanks of padding,
// a tab, the list part, a vertical tab and the two flags. The head always names apple and pie tin,
// so it fits only those words. Their list part, "2 5 apple7 pie tin", is the count 2, then each
// word as its length, a blank and its bytes.
std::string Enhanced(const std::string& listPart, const std::string& flags) {
    return "ENHANCE(apple, pie tin)" + std::string(29, ' ') + "\t" + listPart + "\v" + flags;
}

}  // namespace

// A plain line gives kind 1, anyWord 1 and one word, the text after the first '>' less one blank.
// positive is 0 only when the qualifier holds " not " in lower case.
TEST(SearchData, PlainLinesTakeQualifierAndWord) {
    struct Case {
        const char* line;
        int positive;
        const char* word;
    };
    const Case cases[] = {
        {" <must contain> apple", 1, "apple"},
        {" <must not contain> apple pie", 0, "apple pie"},
        {" <can contain> pear", 1, "pear"},
        {" <must NOT contain> apple", 1, "apple"},  // " not " is exact in case
        {" <Must not Contain> apple", 0, "apple"},
        {" <must contain> ", 1, ""},            // ends with its '>' and blank
        {" <must contain>", 1, ""},             // ends with its '>'
        {" <must contain> a > b", 1, "a > b"},  // only the first '>' counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EnhancedSearchData d;
        EXPECT_EQ(d.SetText(c.line), 1);
        EXPECT_EQ(d.kind, 1);
        EXPECT_EQ(d.positive, c.positive);
        EXPECT_EQ(d.anyWord, 1);
        Array<n_stream, unsigned int> words;
        EXPECT_EQ(d.GetWords(words), 1);
        EXPECT_EQ(Strings(words), std::vector<std::string>{c.word});
        zstring text;
        EXPECT_EQ(d.GetText(text), 1);
        // GetText gives back the line exactly as it was set, blanks included.
        EXPECT_STREQ(text.c_str(), c.line);
    }
}

TEST(SearchData, LineWithoutQualifierIsMustNotContainOfItsWholeText) {
    EnhancedSearchData d;
    // With no '>' the whole text becomes the word, and the enhanced class reads it as must not
    // contain.
    d.SetText("apple");
    EXPECT_EQ(d.kind, 1);
    EXPECT_EQ(d.positive, 0);
    Array<n_stream, unsigned int> words;
    EXPECT_EQ(d.GetWords(words), 1);
    EXPECT_EQ(Strings(words), std::vector<std::string>{"apple"});

    // The plain SearchData keeps its earlier sense when there is no '>'.
    SearchData s;
    s.SetText(" <must contain> x");
    s.SetText("apple");
    // positive is 1 here only because the first line set it.
    EXPECT_EQ(s.positive, 1);
}

TEST(SearchData, EmptyTextGivesNothing) {
    EnhancedSearchData d;
    zstring out("untouched");
    EXPECT_EQ(d.GetText(out), 0);
    EXPECT_STREQ(out.c_str(), "untouched");
    // The array is filled first to show that GetWords empties it even when it returns 0.
    Array<n_stream, unsigned int> words = Words({"stale"});
    EXPECT_EQ(d.GetWords(words), 0);
    EXPECT_EQ(words.Count(), 0u);
    EXPECT_EQ(d.kind, 0);
}

TEST(SearchData, SetWordsBuildsTheWordListPart) {
    EnhancedSearchData d;
    d.anyWord = 1;
    d.wordsInWords = 0;
    d.kind = 1;
    d.positive = 1;
    EXPECT_EQ(d.SetWords(Words({"apple", "pie tin"})), 1);
    // The flags come in the order anyWord, wordsInWords, so 1 and 0 give "+-".
    EXPECT_EQ(std::string(d.text.c_str()), Enhanced("2 5 apple7 pie tin", "+-"));
    EXPECT_EQ(d.kind, 1);  // left as it was
    EXPECT_EQ(d.positive, 1);

    d.anyWord = 0;
    d.wordsInWords = 1;
    d.SetWords(Words({"apple", "pie tin"}));
    EXPECT_EQ(std::string(d.text.c_str()), Enhanced("2 5 apple7 pie tin", "-+"));
}

TEST(SearchData, EnhancedLineReadsBack) {
    struct Case {
        std::string flags;
        int anyWord;
        int wordsInWords;
    };
    const Case cases[] = {{"+-", 1, 0}, {"-+", 0, 1}, {"++", 1, 1}, {"--", 0, 0},
                          {"+", 1, 0},  {"", 0, 0}};  // missing flags count as not '+'
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EnhancedSearchData d;
        d.SetText((" <must not contain> " + Enhanced("2 5 apple7 pie tin", c.flags)).c_str());
        // The list part after the tab makes the line enhanced, kind 3, while the qualifier still
        // sets positive.
        EXPECT_EQ(d.kind, 3);
        EXPECT_EQ(d.positive, 0);
        EXPECT_EQ(d.IsAnyWord(), c.anyWord);
        EXPECT_EQ(d.IsWordsInWords(), c.wordsInWords);
        Array<n_stream, unsigned int> words;
        EXPECT_EQ(d.GetWords(words), 1);
        EXPECT_EQ(Strings(words), (std::vector<std::string>{"apple", "pie tin"}));
    }
}

TEST(SearchData, WordListRoundTripsAwkwardWords) {
    // Words holding the display separators, blanks, digits, bytes >= 0x80.
    const std::vector<std::string> list = {"a, b",        "x)",   "  two  blanks ", "12 3",
                                           "caf\xC3\xA9", "\xFF", "tab\there"};
    EnhancedSearchData d;
    d.anyWord = 0;
    d.SetWords(Words(list));
    // SetWords writes only the part after the qualifier, so a qualifier is put in front to make a
    // whole filter line.
    zstring line(" <must contain> ");
    line.append(d.text);

    EnhancedSearchData back;
    back.SetText(line);
    EXPECT_EQ(back.kind, 3);
    EXPECT_EQ(back.positive, 1);
    // anyWord 0 was written as a '-' first flag and is read back from it.
    EXPECT_EQ(back.anyWord, 0);
    Array<n_stream, unsigned int> words;
    EXPECT_EQ(back.GetWords(words), 1);
    // Each word comes back whole because its length, not a separator, marks where it ends.
    EXPECT_EQ(Strings(words), list);
}

TEST(SearchData, DamagedWordListsKeepWhatCouldBeRead) {
    struct Case {
        const char* listPart;
        std::vector<std::string> words;
        int result;
    };
    // In these cases GetWords returns 1 when it read at least one word and keeps the words read
    // before the list broke. For "2 1 a9 bc" it reads "a", then length 9 asks for more than the 2
    // bytes left.
    const Case cases[] = {
        {"0 ", {}, 0},
        {"3 1 a2 bc", {"a", "bc"}, 1},  // announced more than it holds
        {"2 1 a9 bc", {"a"}, 1},        // second word runs past the end
        {"x", {}, 0},
        {"", {}, 0},
        {"99999999999 ", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listPart);
        EnhancedSearchData d;
        // The head holds no words, so the list is read from after the tab alone.
        d.SetText((std::string(" <must contain> ENHANCE()\t") + c.listPart).c_str());
        Array<n_stream, unsigned int> words;
        EXPECT_EQ(d.GetWords(words), c.result);
        EXPECT_EQ(Strings(words), c.words);
    }
}

TEST(SearchData, ResetClearsEverything) {
    EnhancedSearchData d;
    d.SetText((" <must not contain> " + Enhanced("1 1 a", "-+")).c_str());
    // After Reset, anyWord goes back to 1 and every other field to 0 or null.
    d.Reset();
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(d.positive, 0);
    EXPECT_EQ(d.anyWord, 1);
    EXPECT_EQ(d.wordsInWords, 0);
    EXPECT_TRUE(d.text.is_null());
}
