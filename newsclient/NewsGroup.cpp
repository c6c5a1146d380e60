/*
 * Turns a server's GROUP reply and LIST lines into a group's figures, counts the articles
 * examined, and stores and loads what must outlast a run. Both parsers read numbers through
 * ScanNumber, so a signed, oversized or glued number fails the whole line. Tally keeps the
 * examined counts and the highest and lowest numbers seen. write and read must keep the same
 * order: highestSeen, lowestSeen, examinedTotal, then the name.
 */
#include "newsclient/NewsGroup.h"

#include "_H/ByteOrder.h"

#include <cstdint>
#include <string>

#include "newsclient/Rfc977NewsGroupServer.h"

namespace {

// The blank plus TAB, LF, VT, FF and CR, the characters "%ld" skips.
bool IsScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads one decimal number the way "%ld" would at `pos` (white space
// skipped first), but refuses a sign, a value above 2147483647 and a number
// glued to other characters. On success `pos` is just past the digits.
bool ScanNumber(const std::string& text, std::size_t& pos, int32_t& value) {
    std::size_t p = pos;
    while (p < text.size() && IsScanSpace(text[p])) ++p;
    std::size_t digits = p;
    int64_t v = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        v = v * 10 + (text[p] - '0');
        // v stays at most INT32_MAX before each multiply, so the int64_t never overflows:
        // "2147483648" fails at its last digit.
        if (v > INT32_MAX) return false;
        ++p;
    }
    if (p == digits) return false;
    // "12" at the text's end or "12 x" pass; "12ab" fails and leaves pos unchanged.
    if (p < text.size() && !IsScanSpace(text[p])) return false;
    value = static_cast<int32_t>(v);
    pos = p;
    return true;
}

// The text up to its first CR or LF.
std::string FirstLine(const char* text) {
    std::string s = text ? text : "";
    std::size_t end = s.find_first_of("\r\n");
    if (end != std::string::npos) s.erase(end);
    return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

NewsGroup::NewsGroup() : listPosition(0) { Reset(); }

NewsGroup::~NewsGroup() {}

void NewsGroup::Reset() {
    postingFlag = 0;
    replyCode = 0;
    articleCount = 0;
    lastArticle = 0;
    firstArticle = 0;
    examinedNow = 0;
    examinedTotal = 0;
    highestSeen = 0;
    lowestSeen = 0;
    name = "";
    listPosition = std::streampos(0);
}

void NewsGroup::SetName(const char* text) {
    std::string s = text ? text : "";
    // Everything from the last LF on goes, then everything from the last CR on, then the blanks at
    // both ends: "comp.lang \r\n" becomes "comp.lang".
    std::size_t lf = s.rfind('\n');
    if (lf != std::string::npos) s.erase(lf);
    std::size_t cr = s.rfind('\r');
    if (cr != std::string::npos) s.erase(cr);
    std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        s.clear();
    } else {
        s.erase(s.find_last_not_of(' ') + 1);
        s.erase(0, first);
    }
    name = s.c_str();
}

void NewsGroup::SetName(const zstring& text) { SetName(text.c_str()); }

int NewsGroup::ParseGroupReply(const char* reply) {
    const std::string line = FirstLine(reply);
    std::size_t pos = 0;
    int32_t code = 0;
    int32_t count = 0;
    int32_t first = 0;
    int32_t last = 0;
    bool ok = ScanNumber(line, pos, code);
    // The code is kept even when a later number fails, so a refusal such as "411 no such group"
    // still sets replyCode.
    if (ok) replyCode = code;
    ok = ok && ScanNumber(line, pos, count) && ScanNumber(line, pos, first) &&
         ScanNumber(line, pos, last);
    if (!ok) {
        articleCount = 0;
        firstArticle = 0;
        lastArticle = 0;
        return 0;
    }
    articleCount = count;
    firstArticle = first;
    lastArticle = last;

    // The group's name is the word after the four numbers; text after it is
    // the server's description. Without a name the group keeps its own.
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    std::size_t end = pos;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    if (end > pos) SetName(line.substr(pos, end - pos).c_str());
    return 1;
}

int NewsGroup::ParseGroupReply(const zstring& reply) { return ParseGroupReply(reply.c_str()); }

int NewsGroup::ParseListLine(const char* line) {
    std::string s = line ? line : "";
    for (char& c : s) {
        // Bytes above 127 belong to the name.
        const unsigned char uc = static_cast<unsigned char>(c);
        // Control bytes become blanks, so a TAB separates fields like a blank does.
        if (uc < 32 || uc == 127) c = ' ';
    }
    std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return 0;
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, first);

    std::size_t blank = s.find(' ');
    if (blank == std::string::npos) return 0;
    // The name and the zeroed figures are set before the numbers are checked, so a line failing
    // later still leaves them changed.
    SetName(s.substr(0, blank).c_str());
    lastArticle = 0;
    firstArticle = 0;
    articleCount = 0;

    std::size_t pos = blank + 1;
    int32_t value = 0;
    if (!ScanNumber(s, pos, value)) return 0;
    lastArticle = value;
    if (!ScanNumber(s, pos, value)) return 0;
    firstArticle = value;
    while (pos < s.size() && IsScanSpace(s[pos])) ++pos;
    if (pos >= s.size()) return 0;
    // "comp.lang.c 4233 3000 y" gives last 4233, first 3000 and the letter 'y'.
    postingFlag = s[pos];

    // The difference is taken in 64 bits, 4233 - 3000 = 1233 here; a result past int32 wraps when
    // cast back.
    articleCount = static_cast<int32_t>(static_cast<int64_t>(lastArticle) - firstArticle);
    return 1;
}

int NewsGroup::ParseListLine(const zstring& line) { return ParseListLine(line.c_str()); }

void NewsGroup::ResumeFromLast(int resume) {
    if (resume) lowestSeen = highestSeen;
}

void NewsGroup::Tally(const ArticleThunk& thunk) { Tally(static_cast<int32_t>(thunk.number)); }

void NewsGroup::Tally(int32_t number) {
    const uint32_t n = static_cast<uint32_t>(number);
    // The counts stop at the highest number they can hold.
    if (examinedTotal < INT32_MAX) examinedTotal += 1;
    if (examinedNow < INT32_MAX) examinedNow += 1;
    // The numbers compare as unsigned, so a negative number counts as higher than any positive
    // one.
    if (n > static_cast<uint32_t>(highestSeen)) highestSeen = number;
    if (n < static_cast<uint32_t>(lowestSeen)) lowestSeen = number;
    // A lowestSeen of 0 means none yet: no unsigned n is below 0, so the first article seen sets
    // it here.
    if (lowestSeen == 0) lowestSeen = number;
}

std::ostream& NewsGroup::write(std::ostream& os) {
    WriteInt32(os, highestSeen);
    WriteInt32(os, lowestSeen);
    WriteInt32(os, examinedTotal);
    name.write_stream(os);
    return os;
}

std::istream& NewsGroup::read(std::istream& is) {
    Reset();
    int32_t highest = 0;
    int32_t lowest = 0;
    int32_t total = 0;
    // A stream too short for the three numbers leaves the group as Reset made it, with an empty
    // name.
    if (!ReadInt32(is, highest) || !ReadInt32(is, lowest) || !ReadInt32(is, total)) return is;
    highestSeen = highest;
    lowestSeen = lowest;
    examinedTotal = total;
    name.read_stream(is);
    return is;
}
