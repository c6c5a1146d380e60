#include "agent/EMailAndOrNotExtended.h"

#include <algorithm>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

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
    longestKey_ = 0;
    for (unsigned int k = 0; k < scanner_->KeyCount(); ++k)
        longestKey_ = std::max<std::size_t>(longestKey_, scanner_->Key(k).key.length());
    compiled_ = true;
}

namespace {

// A byte the scanner takes as part of a run of white space (FF counted too,
// which only makes the reach longer).
bool IsRunByte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Bytes of text that hold `units` scanned characters, a run of white space
// counting as one.
std::size_t Reach(std::string_view text, std::size_t units) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size() && seen < units; ++seen) {
        if (IsRunByte(text[at]))
            while (at < text.size() && IsRunByte(text[at])) ++at;
        else
            ++at;
    }
    return at;
}

}  // namespace

// The body is scanned where it lies. The head is scanned with as much of the
// body as a match that begins in the head can reach; matches only mark, so
// one found twice counts once, as in one scan of the whole search text.
int EMailAndOrNotExtended::Qualify(EMail& article) {
    if (!compiled_) Compile();
    if (rejectAll_) return 0;
    SearchText& st = *searchText_;
    st.text.clear();
    st.stream.clear();
    article.write_search_head(st.stream);
    const std::string_view body = article.search_body();
    st.text.append(body.data(), Reach(body, longestKey_ + 2));
    BeginScan();
    int result = Scan(st.text.c_str(), static_cast<unsigned int>(st.text.size()));
    if (result && !body.empty()) result = Scan(body.data(), static_cast<unsigned int>(body.size()));
    if (result) result = EndScan();
    if (st.text.capacity() > (1u << 20)) std::string().swap(st.text);  // after a huge header
    return result;
}

int EMailAndOrNotExtended::QualifyText(const char* text, unsigned int length) {
    if (!compiled_) Compile();
    if (rejectAll_) return 0;
    BeginScan();
    return Scan(text, length) ? EndScan() : 0;
}

void EMailAndOrNotExtended::BeginScan() {
    const unsigned int n = terms.Count();
    for (unsigned int t = 0; t < n; ++t) terms[t].ClearHits();
}

int EMailAndOrNotExtended::Scan(const char* text, unsigned int length) {
    for (int id = scanner_->FindFirst(text, length); id != -1; id = scanner_->FindNext()) {
        const SearchKeyOwner& owner = owners_[static_cast<unsigned int>(id)];
        SearchDataManager& term = terms[owner.term];
        term.MarkHit(owner.word);
        if (!term.CanStillQualify()) return 0;
    }
    return 1;
}

int EMailAndOrNotExtended::EndScan() {
    const unsigned int n = terms.Count();
    for (unsigned int t = 0; t < n; ++t)
        if (!terms[t].Result()) return 0;
    return 1;
}
