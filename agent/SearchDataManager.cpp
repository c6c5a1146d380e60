/*
 * Tracks, for one filter term, which of its words the scanner found in the current article and
 * turns those flags into the term's verdict. LoadKeys registers the words, ClearHits resets the
 * flags between articles, MarkHit records each find, and Result decides.
 */
#include "agent/SearchDataManager.h"

#include "_H/HyperTextSearch01.h"

SearchDataManager::SearchDataManager() : anyHit(0) {}

int SearchDataManager::SetTerm(const zstring& text) { return line.SetText(text) != 0 ? 1 : 0; }

// Each word's scanner id is the index of its owners entry, so a found id leads back to term and
// word; a failed AddKey returns 0 after the earlier words were already added.
int SearchDataManager::LoadKeys(HyperTextSearch01& scanner, unsigned int term,
                                std::vector<SearchKeyOwner>& owners) {
    Array<n_stream, unsigned int> words;
    if (!line.GetWords(words)) return 0;
    hits.Empty();
    const unsigned int n = words.Count();
    hits[n - 1] = 0;
    for (unsigned int k = 0; k < n; ++k) {
        if (!scanner.AddKey(words[k], static_cast<int>(owners.size()))) return 0;
        owners.push_back(SearchKeyOwner{term, k});
        hits[k] = 0;
    }
    anyHit = 0;
    return 1;
}

void SearchDataManager::ClearHits() {
    anyHit = 0;
    for (unsigned int k = 0; k < hits.Count(); ++k) hits[k] = 0;
}

void SearchDataManager::MarkHit(unsigned int word) {
    if (word < hits.Count()) hits[word] = 1;
    anyHit = 1;
}

int SearchDataManager::CanStillQualify() const {
    return anyHit == 1 && line.positive == 0 && line.anyWord == 1 ? 0 : 1;
}

// Example: all words needed, must contain, hits {1,0}: the loop stops at word 1 and the result is
// 0; an empty hits list gives 0 when one word suffices and 1 when all are needed, before the sign
// is applied.
int SearchDataManager::Result() const {
    if (!CanStillQualify()) return 0;
    int matched;
    if (line.anyWord == 1) {
        matched = 0;
        for (unsigned int k = 0; k < hits.Count() && !matched; ++k) matched = hits[k] == 1;
    } else {
        matched = 1;
        for (unsigned int k = 0; k < hits.Count() && matched; ++k) matched = hits[k] == 1;
    }
    return line.positive == 1 ? matched : !matched;
}
