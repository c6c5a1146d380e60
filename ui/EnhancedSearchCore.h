// The enhanced search dialog without its widgets: the dialog's state, and
// the word-list part of a filter line to and from that state.
#pragma once

#include <string>
#include <vector>

// What the dialog shows; the form copies its controls in and out.
struct EnhancedSearchState {
    std::vector<std::string> words;  // lbWordList, in order
    int anyWord = 1;                 // 1: ckOneOrMore selected; 0: ckAllWords
    int wordsInWords = 0;            // ckWholeWords
    std::string word;                // ebWord
};

class EnhancedSearchCore {
public:
    // Fills the state from the text of the main window's word edit. An empty
    // text empties the list and the word edit and keeps the choices.
    static void LoadEnhancedSearch(const std::string& controlText, EnhancedSearchState& state);

    // Builds the word-list part of a filter line from the state. An empty
    // list gives "". 1 when controlText was written; 0 when no text that reads
    // back as the same words could be built: controlText is left as it was
    // and the dialog beeps.
    static int StoreEnhancedSearch(const EnhancedSearchState& state, std::string& controlText);

    // ">>": appends the word edit's text to the list and empties the edit.
    // Nothing for an empty edit; a word holding a TAB or a VT is refused with
    // a beep. 1 when a word was added.
    static int AddWord(EnhancedSearchState& state);

    // "<<" and a double click: the selected line goes back into the word edit
    // and leaves the list. Nothing without a selection (index out of range).
    // 1 when a line was taken.
    static int TakeWord(EnhancedSearchState& state, int selected);

    // "empty".
    static void EmptyList(EnhancedSearchState& state) { state.words.clear(); }

    // 1 when the word can stand in a word list (no TAB, VT or NUL).
    static int IsStorableWord(const std::string& word);

    static constexpr int HelpContext = 104;
};
