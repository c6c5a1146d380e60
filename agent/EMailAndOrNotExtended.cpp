#include "agent/EMailAndOrNotExtended.h"

#include <ostream>
#include <streambuf>
#include <string>

#include "_H/HyperTextSearch01.h"
#include "newsclient/EMail.h"

// An article's search text, written into one buffer that keeps its memory
// from article to article.
struct EMailAndOrNotExtended::SearchText : public std::streambuf {
    SearchText() : stream(this) {}

    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) text.push_back(static_cast<char>(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text.append(s, static_cast<size_t>(n));
        return n;
    }

    std::string text;
    std::ostream stream;
};

EMailAndOrNotExtended::EMailAndOrNotExtended() : searchText_(std::make_unique<SearchText>()) {}

EMailAndOrNotExtended::~EMailAndOrNotExtended() {}

int EMailAndOrNotExtended::SetMode(unsigned char newMode) {
    mode = newMode;
    return 1;
}

int EMailAndOrNotExtended::SetTerms(const Array<zstring, unsigned int>& lines) {
    terms.Empty();
    compiled_ = false;
    for (unsigned int i = 0; i < lines.Count(); ++i)
        if (!terms[i].SetTerm(lines[i])) return 0;
    return 1;
}

int EMailAndOrNotExtended::SetTerms(const Array<n_stream, unsigned int>& lines) {
    Array<zstring, unsigned int> plain;
    for (unsigned int i = 0; i < lines.Count(); ++i) plain[i] = lines[i];
    return SetTerms(plain);
}

void EMailAndOrNotExtended::Compile() {
    scanner_ = std::make_unique<HyperTextSearch01>();
    owners_.clear();
    rejectAll_ = false;
    for (unsigned int t = 0; t < terms.Count(); ++t) {
        if (!terms[t].LoadKeys(*scanner_, t, owners_)) {
            rejectAll_ = true;
            break;
        }
    }
    compiled_ = true;
}

int EMailAndOrNotExtended::Qualify(EMail& article) {
    SearchText& st = *searchText_;
    st.text.clear();
    st.stream.clear();
    // Room for the body up front: a large article's text is not moved while it grows.
    st.text.reserve(static_cast<std::size_t>(article.body.length()) + 4096);
    article.write_search_text(st.stream);
    const int result = QualifyText(st.text.c_str(), static_cast<unsigned int>(st.text.size()));
    if (st.text.capacity() > (1u << 20)) std::string().swap(st.text);  // after a huge article
    return result;
}

int EMailAndOrNotExtended::QualifyText(const char* text, unsigned int length) {
    if (!compiled_) Compile();
    if (rejectAll_) return 0;
    const unsigned int n = terms.Count();
    for (unsigned int t = 0; t < n; ++t) terms[t].ClearHits();

    for (int id = scanner_->FindFirst(text, length); id != -1; id = scanner_->FindNext()) {
        const SearchKeyOwner& owner = owners_[static_cast<unsigned int>(id)];
        SearchDataManager& term = terms[owner.term];
        term.MarkHit(owner.word);
        if (!term.CanStillQualify()) return 0;
    }
    for (unsigned int t = 0; t < n; ++t)
        if (!terms[t].Result()) return 0;
    return 1;
}
