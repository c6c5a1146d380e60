/*
 * Tests the enhanced-search dialog's core without a display. StoreEnhancedSearch turns the state's
 * word list and its two flags into one counted text part, and LoadEnhancedSearch takes such a
 * part, a plain word or a whole filter line back apart into the state. AddWord, TakeWord and
 * EmptyList edit the list through the edit field. FakeWindowServices counts beeps, which is the
 * only sign of a refused word. A loaded part stored again must give back the same text.
 */
#include "ui/EnhancedSearchCore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/FakeWindowServices.h"
#include "tests/ui/WindowTestHelpers.h"

namespace {

// One store case: the words and the two flags put into the state, and the text that
// StoreEnhancedSearch must leave behind.
struct StoreCase {
    const char* name;
    std::vector<std::string> words;
    int anyWord;
    int wordsInWords;
    std::string expected;
};

TEST(EnhancedSearchCore, StoreBuildsTheExactWordListPart) {
    FakeWindowServices services;
    // The counted form is the word count, then each word after its length: {"apple", "pie tin"}
    // gives "2 5 apple7 pie tin". The first sign follows anyWord and the second wordsInWords, '+'
    // for 1 and '-' for 0. An empty list still returns 1 but leaves "".
    const StoreCase cases[] = {
        {"one word", {"apple"}, 1, 0, EnhancedPart("apple", "1 5 apple", "+-")},
        {"a phrase", {"apple pie"}, 1, 0, EnhancedPart("apple pie", "1 9 apple pie", "+-")},
        {"several, all",
         {"apple", "pie tin"},
         0,
         0,
         EnhancedPart("apple, pie tin", "2 5 apple7 pie tin", "--")},
        {"words in words", {"apple"}, 1, 1, EnhancedPart("apple", "1 5 apple", "++")},
        {"empty list", {}, 1, 0, ""},
    };
    for (const StoreCase& c : cases) {
        EnhancedSearchState state;
        state.words = c.words;
        state.anyWord = c.anyWord;
        state.wordsInWords = c.wordsInWords;
        // The text starts as "before", so each case shows that the store replaces it, with "" for
        // the empty list.
        std::string text = "before";
        EXPECT_EQ(EnhancedSearchCore::StoreEnhancedSearch(state, text), 1) << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
    }
    EXPECT_EQ(services.beeps, 0);
}

struct LoadCase {
    const char* name;
    std::string text;
    std::vector<std::string> words;
    int anyWord;
    int wordsInWords;
    std::string word;
};

TEST(EnhancedSearchCore, LoadTakesTheTextApart) {
    FakeWindowServices services;
    // A part that declares no words. Loading it leaves the list empty, and the whole text goes
    // into the edit field instead.
    const std::string bad = EnhancedPart("", "0 ", "+-");
    const LoadCase cases[] = {
        {"plain word", "apple", {"apple"}, 1, 0, ""},
        {"plain phrase", "apple pie", {"apple pie"}, 1, 0, ""},
        {"word-list part",
         EnhancedPart("apple, pie tin", "2 5 apple7 pie tin", "-+"),
         {"apple", "pie tin"},
         0,
         1,
         ""},
        {"whole enhanced line",
         " <must not contain> " + EnhancedPart("x", "1 1 x", "--"),
         {"x"},
         0,
         0,
         ""},
        {"plain line", " <must contain> apple", {"apple"}, 1, 0, ""},
        {"list without words", bad, {}, 1, 0, bad},
    };
    // Each case starts from a state unlike most expected results: flags 0 and 1, and "old" in both
    // list and edit. What the cases expect is therefore set by the load. The "list without words"
    // case shows the flags reset to 1 and 0 rather than kept.
    for (const LoadCase& c : cases) {
        EnhancedSearchState state;
        state.anyWord = 0;
        state.wordsInWords = 1;
        state.words = {"old"};
        state.word = "old";
        EnhancedSearchCore::LoadEnhancedSearch(c.text, state);
        EXPECT_EQ(state.words, c.words) << c.name;
        EXPECT_EQ(state.anyWord, c.anyWord) << c.name;
        EXPECT_EQ(state.wordsInWords, c.wordsInWords) << c.name;
        EXPECT_EQ(state.word, c.word) << c.name;
    }
}

// Unlike the "list without words" case, empty text clears the list and the edit but leaves both
// flags as they were.
TEST(EnhancedSearchCore, EmptyTextKeepsTheChoicesOfLastTime) {
    EnhancedSearchState state;
    state.anyWord = 0;
    state.wordsInWords = 1;
    state.words = {"a", "b"};
    state.word = "c";
    EnhancedSearchCore::LoadEnhancedSearch("", state);
    EXPECT_TRUE(state.words.empty());
    EXPECT_EQ(state.word, "");
    EXPECT_EQ(state.anyWord, 0);
    EXPECT_EQ(state.wordsInWords, 1);
}

TEST(EnhancedSearchCore, LoadThenStoreGivesTheSameText) {
    FakeWindowServices services;
    // A round trip with words of lengths 5, 7 and 1, which gives "3 5 apple7 pie tin1 x", and the
    // flags anyWord 0 and wordsInWords 1.
    const std::string text = EnhancedPart("apple, pie tin, x", "3 5 apple7 pie tin1 x", "-+");
    EnhancedSearchState state;
    EnhancedSearchCore::LoadEnhancedSearch(text, state);
    std::string back;
    ASSERT_EQ(EnhancedSearchCore::StoreEnhancedSearch(state, back), 1);
    EXPECT_EQ(back, text);
}

// A word holding a VT can come from a crafted search file; the text it would
// give does not read back, so the edit keeps its text and the dialog beeps.
TEST(EnhancedSearchCore, StoreRefusesAWordThatCannotBeStored) {
    FakeWindowServices services;
    // The declared length 3 counts the VT in "a\vb", so the load accepts this word.
    const std::string crafted = EnhancedPart("a b", "1 3 a\vb", "+-");
    // The NUL case needs the explicit length 3, because a plain literal would stop at the NUL.
    // Each of the three lists is refused with one beep, which makes three.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"a\vb"}, std::vector<std::string>{"ok", "a\tb"},
          std::vector<std::string>{std::string("a\0b", 3)}}) {
        EnhancedSearchState state;
        state.words = words;
        std::string text = " <must contain> kept";
        EXPECT_EQ(EnhancedSearchCore::StoreEnhancedSearch(state, text), 0);
        EXPECT_EQ(text, " <must contain> kept");
    }
    EXPECT_EQ(services.beeps, 3);

    EnhancedSearchState loaded;
    // A word that the load took in is still refused by the store: the text stays "kept" and the
    // beep count rises to 4.
    EnhancedSearchCore::LoadEnhancedSearch(crafted, loaded);
    ASSERT_EQ(loaded.words, std::vector<std::string>{"a\vb"});
    std::string text = "kept";
    EXPECT_EQ(EnhancedSearchCore::StoreEnhancedSearch(loaded, text), 0);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(services.beeps, 4);
}

TEST(EnhancedSearchCore, AddWordButton) {
    FakeWindowServices services;
    struct Case {
        const char* edit;
        int added;
        const char* editAfter;
        int beeps;
    } cases[] = {
        {"", 0, "", 0},         {"apple", 1, "", 0},    {"apple pie", 1, "", 0},
        {"a\tb", 0, "a\tb", 1}, {"a\vb", 0, "a\vb", 1},
    };
    for (const Case& c : cases) {
        // Beeps are zeroed for each case. An empty edit adds nothing and stays silent; a word or a
        // phrase is appended and the edit emptied; a tab or a VT is refused, the edit kept and one
        // beep given.
        services.beeps = 0;
        EnhancedSearchState state;
        state.words = {"first"};
        state.word = c.edit;
        EXPECT_EQ(EnhancedSearchCore::AddWord(state), c.added) << c.edit;
        EXPECT_EQ(state.word, c.editAfter) << c.edit;
        EXPECT_EQ(state.words.size(), 1u + c.added) << c.edit;
        if (c.added) {
            EXPECT_EQ(state.words.back(), c.edit);
        }
        EXPECT_EQ(services.beeps, c.beeps) << c.edit;
    }
}

TEST(EnhancedSearchCore, TakeWordButtonAndEmpty) {
    EnhancedSearchState state;
    state.words = {"a", "b", "c"};
    state.word = "typed";
    // Indexes -1 and 3, on a list of three words, return 0 and touch neither the edit nor the
    // list.
    EXPECT_EQ(EnhancedSearchCore::TakeWord(state, -1), 0);
    EXPECT_EQ(EnhancedSearchCore::TakeWord(state, 3), 0);
    EXPECT_EQ(state.word, "typed");
    EXPECT_EQ(state.words.size(), 3u);

    // A valid index moves that word into the edit, replacing what was typed, and removes it from
    // the list. EmptyList then clears only the list.
    EXPECT_EQ(EnhancedSearchCore::TakeWord(state, 1), 1);
    EXPECT_EQ(state.word, "b");
    EXPECT_EQ(state.words, (std::vector<std::string>{"a", "c"}));

    EnhancedSearchCore::EmptyList(state);
    EXPECT_TRUE(state.words.empty());
    EXPECT_EQ(state.word, "b");
}

}  // namespace
