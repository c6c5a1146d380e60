/*
 * Holds one search condition as a single text line and reads its parts back out. SearchData takes
 * the line whole: the part before '>' decides positive, and the word starts two characters after
 * '>'. EnhancedSearchData adds a serialized word list after a TAB and, after a VT, two '+'/'-'
 * flags. SetWords builds that line, and SetText and GetWords parse it back.
 */
#include "agent/SearchData.h"

#include <sstream>
#include <string>

const char* const SearchData::MustContain = "must contain";
const char* const SearchData::MustNotContain = "must not contain";
const char* const SearchData::CanContain = "can contain";

// The qualified call runs SearchData's own Reset even if Reset is virtual.
SearchData::SearchData() { SearchData::Reset(); }

SearchData::~SearchData() {}

void SearchData::Reset() {
    kind = 0;
    text = "";
    positive = 0;
}

int SearchData::GetText(zstring& out) {
    if (text.is_null()) return 0;
    out = text;
    return 1;
}

int SearchData::SetText(const zstring& line) {
    kind = 1;
    unsigned int gt = line.find('>');
    // "subject must not contain> spam" gives positive 0 and the word "spam"; without '>', positive
    // keeps its earlier value.
    if (gt != zstring::npos) positive = line.substr(0, gt).find(" not ") == zstring::npos ? 1 : 0;
    text = line;
    return 1;
}

int SearchData::GetWords(Array<n_stream, unsigned int>& words) {
    words.Empty();
    if (text.is_null()) return 0;
    unsigned int gt = text.find('>');
    if (gt == zstring::npos)
        words[0] = text;
    else
        words[0] = text.substr(gt + 2);
    return 1;
}

EnhancedSearchData::EnhancedSearchData() { EnhancedSearchData::Reset(); }

EnhancedSearchData::~EnhancedSearchData() {}

void EnhancedSearchData::Reset() {
    SearchData::Reset();
    anyWord = 1;
    wordsInWords = 0;
}

int EnhancedSearchData::SetText(const zstring& line) {
    Reset();
    SearchData::SetText(line);
    unsigned int vt = text.find('\v');
    if (vt != zstring::npos) {
        kind = 3;
        unsigned int len = text.length();
        // "\v+-" gives anyWord 1 and wordsInWords 0; a flag character missing at the line's end
        // counts as '-'.
        anyWord = vt + 1 < len && text[vt + 1] == '+' ? 1 : 0;
        wordsInWords = vt + 2 < len && text[vt + 2] == '+' ? 1 : 0;
    }
    return 1;
}

int EnhancedSearchData::GetWords(Array<n_stream, unsigned int>& words) {
    words.Empty();
    unsigned int tab = text.find('\t');
    // Without a TAB the line holds no list, so the plain word after '>' is used.
    if (tab == zstring::npos) return SearchData::GetWords(words);
    std::istringstream in(std::string(text.c_str() + tab + 1));
    words.read(in);
    return words.Count() > 0 ? 1 : 0;
}

int EnhancedSearchData::SetWords(const Array<n_stream, unsigned int>& words) {
    zstring part("ENHANCE(");
    for (unsigned int i = 0; i < words.Count(); ++i) {
        if (i > 0) part.append(", ");
        // The display part is never parsed, but a TAB or VT in it would be
        // taken for the start of the list or of the flags.
        zstring shown(words[i]);
        for (unsigned int k = 0; k < shown.length(); ++k)
            if (shown[k] == '\t' || shown[k] == '\v') shown[k] = ' ';
        part.append(shown);
    }
    part.append(")");
    // Padding spaces then the TAB separate the display part from the list that GetWords reads
    // back.
    for (unsigned int i = 0; i < DisplayPadding; ++i) part.append(' ');
    part.append('\t');
    std::ostringstream list;
    words.write(list);
    part.append(list.str().c_str());
    part.append('\v');
    part.append(anyWord ? '+' : '-');
    part.append(wordsInWords ? '+' : '-');
    text = part;
    return 1;
}
