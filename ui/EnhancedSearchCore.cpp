/*
 * Converts between the word-list text of a filter line and the dialog's EnhancedSearchState, with
 * EnhancedSearchData parsing and building that text. LoadEnhancedSearch parses the text into the
 * state. AddWord and TakeWord move words between the word edit and the list. StoreEnhancedSearch
 * builds the text back and accepts it only when parsing it again gives the same words and choices.
 * IsStorableWord is the check that AddWord and StoreEnhancedSearch share.
 */
#include "ui/EnhancedSearchCore.h"

#include "_H/array"
#include "_H/zstring.h"
#include "agent/SearchData.h"
#include "platform/WindowServices.h"

void EnhancedSearchCore::LoadEnhancedSearch(const std::string& controlText,
                                            EnhancedSearchState& state) {
    state.words.clear();
    state.word.clear();
    // The empty case returns before anyWord and wordsInWords are set, so the earlier choices stay.
    if (controlText.empty()) return;

    EnhancedSearchData data;
    data.SetText(zstring(controlText.c_str()));
    state.anyWord = data.IsAnyWord() ? 1 : 0;
    state.wordsInWords = data.IsWordsInWords() ? 1 : 0;

    Array<n_stream, unsigned int> words;
    if (data.GetWords(words)) {
        for (unsigned int i = 0; i < words.Count(); ++i) state.words.push_back(words[i].c_str());
    } else {
        // Text that does not parse as a word list goes whole into the word edit, and the list
        // stays empty.
        state.word = controlText;
    }
}

int EnhancedSearchCore::StoreEnhancedSearch(const EnhancedSearchState& state,
                                            std::string& controlText) {
    if (state.words.empty()) {
        controlText.clear();
        return 1;
    }

    EnhancedSearchData data;
    data.anyWord = state.anyWord ? 1 : 0;
    data.wordsInWords = state.wordsInWords ? 1 : 0;
    Array<n_stream, unsigned int> words;
    bool storable = true;
    for (unsigned int i = 0; i < state.words.size(); ++i) {
        // One unstorable word is enough for the store to fail with a beep, since GetText is then
        // not even tried.
        if (!IsStorableWord(state.words[i])) storable = false;
        words[i] = state.words[i].c_str();
    }
    data.SetWords(words);

    zstring text;
    if (storable && data.GetText(text)) {
        // Only a text that reads back as the same words and choices may go
        // into the edit: "Add" turns whatever stands there into a filter line.
        EnhancedSearchData check;
        check.SetText(text);
        Array<n_stream, unsigned int> back;
        bool same = check.GetWords(back) && back.Count() == state.words.size() &&
                    check.IsAnyWord() == data.anyWord &&
                    check.IsWordsInWords() == data.wordsInWords;
        // The comparison goes in order, so ["a","b"] reading back as ["b","a"] fails.
        for (unsigned int i = 0; same && i < back.Count(); ++i)
            same = state.words[i] == back[i].c_str();
        if (same) {
            controlText = text.c_str();
            return 1;
        }
    }
    platform::Services().Beep();
    return 0;
}

int EnhancedSearchCore::AddWord(EnhancedSearchState& state) {
    if (state.word.empty()) return 0;
    if (!IsStorableWord(state.word)) {
        platform::Services().Beep();
        return 0;
    }
    state.words.push_back(state.word);
    state.word.clear();
    return 1;
}

int EnhancedSearchCore::TakeWord(EnhancedSearchState& state, int selected) {
    // The negative check comes before the size_t cast, so -1 cannot turn into a huge index.
    if (selected < 0 || static_cast<std::size_t>(selected) >= state.words.size()) return 0;
    state.word = state.words[static_cast<std::size_t>(selected)];
    state.words.erase(state.words.begin() + selected);
    return 1;
}

int EnhancedSearchCore::IsStorableWord(const std::string& word) {
    // The explicit length 3 keeps the NUL in the set; the literal alone would end before it.
    return word.find_first_of(std::string("\t\v\0", 3)) == std::string::npos ? 1 : 0;
}
