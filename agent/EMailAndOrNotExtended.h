// The boolean word filter: every filter line must hold at once. One keyword
// scan of an article's search text serves all lines.
#pragma once

#include <memory>
#include <vector>

#include "_H/array"
#include "_H/zstring.h"
#include "agent/SearchDataManager.h"
#include "newsclient/EMailFilter.h"

class HyperTextSearch01;

class EMailAndOrNotExtended : public EMailFilter {
public:
    // One term per filter line, in the order of the lines. Set them through
    // SetTerms: the scanner is built from them once, at the first article.
    Array<SearchDataManager, unsigned int> terms;

    EMailAndOrNotExtended();
    ~EMailAndOrNotExtended() override;
    EMailAndOrNotExtended(const EMailAndOrNotExtended&) = delete;
    EMailAndOrNotExtended& operator=(const EMailAndOrNotExtended&) = delete;

    int SetMode(unsigned char newMode) override;
    // 1 when the article holds for every term.
    int Qualify(EMail& article) override;
    // Rebuilds the terms from the filter lines; 0 when a line cannot be taken.
    virtual int SetTerms(const Array<zstring, unsigned int>& lines);
    int SetTerms(const Array<n_stream, unsigned int>& lines);

    // Qualifies a search text (an article's write_search_text) of `length` bytes.
    int QualifyText(const char* text, unsigned int length);

private:
    // Loads every term's words into one scanner, once per set of terms.
    void Compile();
    // One qualification over texts scanned in turn: the hits cleared, each
    // text's hits marked (0 when a term can no longer hold), the result.
    void BeginScan();
    int Scan(const char* text, unsigned int length);
    int EndScan();

    struct SearchText;

    std::unique_ptr<HyperTextSearch01> scanner_;
    std::unique_ptr<SearchText> searchText_;  // reused for every article
    std::vector<SearchKeyOwner> owners_;      // scanner id -> term and word
    std::size_t longestKey_ = 0;              // bytes of the scanner's longest key
    bool compiled_ = false;
    bool rejectAll_ = false;  // a term without words rejects every article
};
