// One line of the search filter: a qualifier and a word or phrase, or a word
// list made in the enhanced search dialog, held as the line's text.
//
//   plain line:    " <must contain> apple pie"
//   enhanced line: " <must not contain> " + the word-list part:
//     "ENHANCE(apple, pie tin)", 29 blanks, TAB, the words as a list in the
//     stream form, VT, then '+'/'-' for any word and '+'/'-' for words in words.
#pragma once

#include <cstdint>

#include "_H/array"
#include "_H/zstring.h"

class SearchData {
public:
    int32_t kind;      // 0 empty, 1 a line, 3 an enhanced line (holds a VT)
    zstring text;      // the whole line
    int32_t positive;  // 1: the words must be present; 0: they must be absent

    SearchData();
    SearchData(const SearchData& other) = default;
    SearchData& operator=(const SearchData& other) = default;
    virtual ~SearchData();

    virtual void Reset();
    // 0 (out untouched) when the line is empty; else out := the line, 1.
    virtual int GetText(zstring& out);
    virtual int SetText(const zstring& line);
    // The line's one word (its text after "> "); 1 when there is a word.
    virtual int GetWords(Array<n_stream, unsigned int>& words);

    static const char* const MustContain;     // "must contain"
    static const char* const MustNotContain;  // "must not contain"
    static const char* const CanContain;      // "can contain"
};

class EnhancedSearchData : public SearchData {
public:
    int32_t anyWord;       // 1: one or more of the words suffices; 0: all are needed
    int32_t wordsInWords;  // "Match words in words"; carried, not used by the filter

    EnhancedSearchData();
    EnhancedSearchData(const EnhancedSearchData& other) = default;
    EnhancedSearchData& operator=(const EnhancedSearchData& other) = default;
    ~EnhancedSearchData() override;

    void Reset() override;
    int SetText(const zstring& line) override;
    // The words of the list after the TAB, or the plain line's one word.
    int GetWords(Array<n_stream, unsigned int>& words) override;
    // Replaces the text with the word-list part of `words` and the two flags.
    virtual int SetWords(const Array<n_stream, unsigned int>& words);

    int IsAnyWord() const { return anyWord; }
    int IsWordsInWords() const { return wordsInWords; }

    static const unsigned int DisplayPadding = 29;
};
