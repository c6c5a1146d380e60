// One term of the word filter: a filter line with the hit flags of its words
// for the article being qualified.
#pragma once

#include <cstdint>
#include <vector>

#include "_H/array"
#include "_H/zstring.h"
#include "agent/SearchData.h"

class HyperTextSearch01;

// Which term and which of its words a scanner id stands for.
struct SearchKeyOwner {
    unsigned int term;
    unsigned int word;
};

class SearchDataManager {
public:
    int32_t anyHit;                 // 1 once any word was found in the article
    Array<int, unsigned int> hits;  // per word: 1 once found
    EnhancedSearchData line;        // the term's filter line

    SearchDataManager();
    SearchDataManager(const SearchDataManager& other) = default;
    SearchDataManager& operator=(const SearchDataManager& other) = default;
    virtual ~SearchDataManager() = default;

    // Takes the filter line apart; 1 on success.
    virtual int SetTerm(const zstring& text);

    // Adds the term's words to the scanner, each with the id of its entry in
    // `owners` (appended here), and clears the hit flags. 0 when the term
    // holds no word (an empty line or an empty word list).
    int LoadKeys(HyperTextSearch01& scanner, unsigned int term,
                 std::vector<SearchKeyOwner>& owners);
    // Clears the hit flags for the next article.
    void ClearHits();
    void MarkHit(unsigned int word);
    // 0 once a must-not-contain term of which one word suffices was met.
    int CanStillQualify() const;
    // 1 when the term holds for the article scanned.
    int Result() const;
};
