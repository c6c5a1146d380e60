/*
 * A byte string that owns a heap buffer of capacity_ bytes plus one hidden byte, and is always
 * NUL-terminated. Its length is recounted with strlen on each call, so a NUL stored inside ends
 * the text. assign and the piece-copying members go through assign_bytes, which sizes the buffer
 * as the length plus growth_ plus 4 and keeps the old buffer when that size is unchanged;
 * set_buffer allocates afresh, and appending grows the buffer through reserve_for. Searches,
 * comparisons and removals take a flag that, when set, folds only ASCII A-Z to a-z. Several
 * editing members copy their argument first, because it may point into this string's own buffer.
 */
#include "_H/zstring.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Folds A-Z to a-z when the flag is set; no other byte changes.
inline unsigned char fold(unsigned char c, int flag) {
    return (flag && c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

inline bool same(char a, char b, int flag) {
    return fold(static_cast<unsigned char>(a), flag) == fold(static_cast<unsigned char>(b), flag);
}

// White space of the classic locale: blank, TAB, LF, VT, FF, CR.
inline bool classic_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// These tests are ASCII only, so their results do not depend on the locale, and bytes 0x80 and up
// are never letters or digits.
inline bool ascii_alpha(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// A null text counts as an empty text.
inline const char* safe(const char* text) { return text ? text : ""; }

// Bytes of the pattern at `pos` of `text` match `pattern` (of length plen).
inline bool match_at(const char* text, const char* pattern, unsigned int plen, int flag) {
    // A text shorter than the pattern fails at its own NUL, so no byte past that NUL is read.
    for (unsigned int k = 0; k < plen; ++k)
        if (!same(text[k], pattern[k], flag)) return false;
    return true;
}

}  // namespace

// ---- construction and assignment -------------------------------------------

zstring::zstring() { _init(); }

// The constructors from a text make its buffer at once: the members start
// as _init leaves them, with no buffer that assign could keep.
zstring::zstring(const zstring& other) { assign(other); }

zstring::zstring(const char* text) { assign(text); }

zstring::zstring(std::ostringstream& os) {
    const std::string written = os.str();
    assign(written.c_str());
    // The stream's buffer is emptied once its text is taken, so the stream can be written again
    // from the start.
    os.str(std::string());
}

// The buffer is released with delete[], adopted buffers included, so adopt needs a buffer
// allocated with new[].
zstring::~zstring() { delete[] text_; }

void zstring::_init() {
    // An empty text in a 16-byte buffer.
    set_buffer(16, "", 0);
    iomax_ = default_iomax;
    growth_ = growth_space;
}

void zstring::set_buffer(unsigned int size, const char* src, unsigned int len) {
    // One hidden byte past the capacity stays NUL, so the text is always terminated.
    char* fresh = new char[static_cast<std::size_t>(size) + 1]();
    // The copy is made before the old buffer is freed, so src may point into that buffer, as it
    // does in reserve_for's call.
    if (len) std::memcpy(fresh, src, len);
    delete[] text_;
    text_ = fresh;
    capacity_ = size;
    adopted_ = false;
}

bool zstring::reuse_buffer(unsigned int size, const char* src, unsigned int len) {
    // Only an exact capacity match is reused, so reassigning a text of the same length keeps its
    // buffer; an adopted buffer is always replaced.
    if (size != capacity_ || adopted_) return false;
    // memmove is used because src may lie inside the current buffer.
    if (src && len) std::memmove(text_, src, len);
    // Clears everything after the text, up to and including the hidden byte.
    std::memset(text_ + len, 0, static_cast<std::size_t>(size) + 1 - len);
    return true;
}

void zstring::assign_bytes(const char* src, std::size_t n) {
    // A length that fits rejects leaves the text empty instead.
    if (!fits(0, n)) {
        set_buffer(16, "", 0);
        return;
    }
    const unsigned int len = static_cast<unsigned int>(n);
    // For example, a 10-byte text gets a capacity of 14 plus growth_.
    const unsigned int size = len + growth_ + 4;
    if (!reuse_buffer(size, src, len)) set_buffer(size, src, len);
}

// The caller must write the first n bytes of the returned buffer; bytes from n onward are NUL, and
// on reuse the first n bytes still hold the old text. The result is null, with the text emptied,
// when n does not fit.
char* zstring::overwrite(std::size_t n) {
    if (!fits(0, n)) {
        set_buffer(16, "", 0);
        return nullptr;
    }
    const unsigned int len = static_cast<unsigned int>(n);
    const unsigned int size = len + growth_ + 4;
    if (reuse_buffer(size, nullptr, len)) return text_;
    char* fresh = new char[static_cast<std::size_t>(size) + 1];
    std::memset(fresh + len, 0, static_cast<std::size_t>(size) + 1 - len);
    delete[] text_;
    text_ = fresh;
    capacity_ = size;
    adopted_ = false;
    return fresh;
}

void zstring::adopt(char* buffer, std::size_t n, std::size_t allocated) {
    // From here on the buffer is owned: each path either keeps it or deletes it.
    if (!buffer || !fits(0, n)) {
        delete[] buffer;
        set_buffer(16, "", 0);
        return;
    }
    const std::size_t size = n + growth_ + 4;
    // The buffer must hold the text, the slack and the hidden NUL. If it does not, or if its size
    // would pass the allowed maximum, the text is copied out and the buffer freed.
    if (allocated < size + 1 || size > max_length + growth_space + 4) {
        assign_bytes(buffer, n);
        delete[] buffer;
        return;
    }
    // Zeroes the slack and the hidden byte, so the text ends at n.
    std::memset(buffer + n, 0, size + 1 - n);
    delete[] text_;
    text_ = buffer;
    capacity_ = static_cast<unsigned int>(size);
    adopted_ = true;
}

// Keeps at least 4 spare bytes beyond total. Otherwise it regrows with growth_ slack, copying the
// current text before the old buffer goes.
void zstring::reserve_for(unsigned int total) {
    // total is at most max_length, so neither sum wraps.
    if (static_cast<std::size_t>(capacity_) < static_cast<std::size_t>(total) + 4)
        set_buffer(total + growth_ + 4, text_, length());
}

zstring& zstring::assign(const char* text) {
    text = safe(text);
    assign_bytes(text, std::strlen(text));
    return *this;
}

zstring& zstring::assign(const zstring& other) { return assign(other.text_); }

zstring& zstring::assign(int n) {
    char buf[32];
    // Written in base 10, so -42 gives "-42"; 32 bytes hold any int or long.
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    assign_bytes(buf, static_cast<unsigned int>(r.ptr - buf));
    return *this;
}

zstring& zstring::assign(long n) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    assign_bytes(buf, static_cast<unsigned int>(r.ptr - buf));
    return *this;
}

zstring& zstring::assign(char c) {
    assign_bytes(&c, 1);
    return *this;
}

zstring& zstring::operator=(const zstring& other) { return assign(other); }

zstring& zstring::operator=(const char* text) { return assign(text); }

zstring& zstring::operator=(int n) { return assign(n); }

zstring& zstring::operator=(char c) { return assign(c); }

zstring& zstring::append(const char* text) {
    text = safe(text);
    const std::size_t size = std::strlen(text);
    const unsigned int old = length();
    // An empty or too long text leaves the string unchanged, and nothing reports it.
    if (size == 0 || !fits(old, size)) return *this;
    const unsigned int add = static_cast<unsigned int>(size);
    const std::string added(text, add);  // the text may be our own
    reserve_for(old + add);
    std::memcpy(text_ + old, added.data(), add);
    text_[old + add] = '\0';
    return *this;
}

zstring& zstring::append(const zstring& other) { return append(other.text_); }

zstring& zstring::append(char c) {
    const char one[2] = {c, '\0'};
    return append(one);
}

zstring& zstring::prepend(const char* text) {
    text = safe(text);
    const std::size_t size = std::strlen(text);
    const unsigned int old = length();
    if (size == 0 || !fits(old, size)) return *this;
    const unsigned int add = static_cast<unsigned int>(size);
    // For example, "b" with "a" prepended: joined holds "a" then "b", giving "ab".
    std::string joined(text, add);
    joined.append(text_, old);
    const unsigned int total = old + add;
    if (static_cast<std::size_t>(capacity_) < static_cast<std::size_t>(total) + 4)
        set_buffer(total + growth_ + 4, joined.data(), total);
    else {
        std::memcpy(text_, joined.data(), total);
        text_[total] = '\0';
    }
    return *this;
}

zstring& zstring::prepend(const zstring& other) { return prepend(other.text_); }

zstring& zstring::prepend(char c) {
    const char one[2] = {c, '\0'};
    return prepend(one);
}

zstring& zstring::insert(unsigned int pos, const char* text) {
    const unsigned int len = length();
    // A position at or past the end appends.
    if (pos >= len) return append(text);
    // Checked before the cut, so a refusal leaves the text unchanged.
    if (!fits(len, std::strlen(safe(text)))) return *this;
    const std::string added(safe(text));
    const std::string rest(text_ + pos, len - pos);
    // Cuts at pos, then appends the text and the saved rest: "abcd" with insert(1, "X") becomes
    // "a", then "aX", then "aXbcd".
    text_[pos] = '\0';
    append(added.c_str());
    append(rest.c_str());
    return *this;
}

zstring& zstring::insert(unsigned int pos, const zstring& other) {
    return insert(pos, other.text_);
}

// ---- access and conversion -------------------------------------------------

unsigned int zstring::length() const { return static_cast<unsigned int>(std::strlen(text_)); }

// An index at or past capacity_ is clamped to the last byte of the capacity, so it stays inside
// the buffer.
char& zstring::operator[](unsigned int i) { return text_[i < capacity_ ? i : capacity_ - 1]; }

const char& zstring::operator[](unsigned int i) const {
    return text_[i < capacity_ ? i : capacity_ - 1];
}

// strtol in base 10 skips leading white space and stops at the first non-digit: "12ab" gives 12
// and "" gives 0.
long zstring::as_int() const { return std::strtol(text_, nullptr, 10); }

unsigned int zstring::iomax(unsigned int n) {
    // npos restores the default and 0 is ignored, so iomax_ stays at least 1.
    if (n == npos)
        iomax_ = default_iomax;
    else if (n >= 1)
        iomax_ = n;
    return iomax_;
}

// ---- comparison, search and counting ---------------------------------------

int zstring::ci_strcmp(const char* a, const char* b, int flag) {
    a = safe(a);
    b = safe(b);
    // An empty text sorts after any non-empty one.
    if (!*a && !*b) return 0;
    if (!*a) return 1;
    if (!*b) return -1;
    for (; *a && *b; ++a, ++b) {
        // Bytes are compared as signed char, so bytes 0x80 and up sort before ASCII.
        const int d = static_cast<signed char>(fold(static_cast<unsigned char>(*a), flag)) -
                      static_cast<signed char>(fold(static_cast<unsigned char>(*b), flag));
        if (d) return d < 0 ? -1 : 1;
    }
    // A longer text sorts before its own prefix: "abc" against "ab" gives -1.
    if (*a) return -1;
    if (*b) return 1;
    return 0;
}

int zstring::cmp(const zstring& other, int flag) const {
    return ci_strcmp(text_, other.text_, flag);
}

int zstring::cmp(const char* other, int flag) const { return ci_strcmp(text_, other, flag); }

int zstring::equals(const zstring& other, int flag) const { return equals(other.text_, flag); }

int zstring::equals(const char* other, int flag) const {
    // Without folding, equal is equal byte for byte.
    if (!flag) return std::strcmp(text_, safe(other)) == 0;
    return cmp(other, flag) == 0;
}

const char* zstring::ci_strstr(const char* text, const char* pattern, int flag) {
    // Unlike strstr, an empty pattern or an empty text finds nothing.
    if (!text || !pattern || !*text || !*pattern) return nullptr;
    if (!flag) return std::strstr(text, pattern);
    const unsigned int plen = static_cast<unsigned int>(std::strlen(pattern));
    for (; *text; ++text)
        if (same(*text, *pattern, flag) && match_at(text, pattern, plen, flag)) return text;
    return nullptr;
}

char* zstring::ci_strstr(char* text, const char* pattern, int flag) {
    return const_cast<char*>(ci_strstr(static_cast<const char*>(text), pattern, flag));
}

const char* zstring::ci_strchr(const char* text, char c, int flag) {
    // Looking for NUL finds nothing.
    if (!text || c == '\0') return nullptr;
    for (; *text; ++text)
        if (same(*text, c, flag)) return text;
    return nullptr;
}

char* zstring::ci_strchr(char* text, char c, int flag) {
    return const_cast<char*>(ci_strchr(static_cast<const char*>(text), c, flag));
}

char* zstring::strrev(char* s) {
    if (!s) return s;
    std::size_t n = std::strlen(s);
    for (std::size_t i = 0; i < n / 2; ++i) {
        const char t = s[i];
        s[i] = s[n - 1 - i];
        s[n - 1 - i] = t;
    }
    return s;
}

unsigned int zstring::find(char c, unsigned int start, int flag) const {
    // A start at or past the end finds nothing.
    if (start >= length()) return npos;
    const char* hit = ci_strchr(text_ + start, c, flag);
    return hit ? static_cast<unsigned int>(hit - text_) : npos;
}

unsigned int zstring::find(const char* text, unsigned int start, int flag) const {
    if (start >= length()) return npos;
    const char* hit = ci_strstr(text_ + start, text, flag);
    return hit ? static_cast<unsigned int>(hit - text_) : npos;
}

unsigned int zstring::find(const zstring& text, unsigned int start, int flag) const {
    return find(text.text_, start, flag);
}

unsigned int zstring::rfind(char c, unsigned int start, int flag) const {
    const unsigned int len = length();
    if (start >= len || c == '\0') return npos;
    // start counts the bytes skipped at the end. In "a/b/c", rfind('/') is 3; with start 2 only
    // "a/b" is searched, giving 1.
    for (unsigned int i = len - start; i-- > 0;)
        if (same(text_[i], c, flag)) return i;
    return npos;
}

unsigned int zstring::rfind(const char* text, unsigned int lowest, int flag) const {
    // npos as lowest means 0.
    if (lowest == npos) lowest = 0;
    const unsigned int len = length();
    const unsigned int plen = static_cast<unsigned int>(std::strlen(safe(text)));
    // Finds the last match that begins at or after lowest: for "ab" in "abab" it gives 2, and with
    // lowest 3 it gives npos, since no 2 bytes fit there.
    if (plen == 0 || lowest > len || plen > len - lowest) return npos;
    for (unsigned int i = len - plen + 1; i-- > lowest;)
        if (match_at(text_ + i, text, plen, flag)) return i;
    return npos;
}

unsigned int zstring::rfind(const zstring& text, unsigned int lowest, int flag) const {
    return rfind(text.text_, lowest, flag);
}

unsigned int zstring::find_last(const char* text, unsigned int start, int flag) const {
    unsigned int last = npos;
    // Each search starts one past the last hit, so matches may overlap: the last "aa" in "aaa" is
    // at 1.
    for (unsigned int hit = find(text, start, flag); hit != npos; hit = find(text, hit + 1, flag))
        last = hit;
    return last;
}

unsigned int zstring::find_last(const zstring& text, unsigned int start, int flag) const {
    return find_last(text.text_, start, flag);
}

unsigned int zstring::find_last(char c, unsigned int start, int flag) const {
    unsigned int last = npos;
    for (unsigned int hit = find(c, start, flag); hit != npos; hit = find(c, hit + 1, flag))
        last = hit;
    return last;
}

unsigned int zstring::tally(const char* pattern, int flag) const {
    unsigned int n = 0;
    if (!pattern || !*pattern) return 0;
    // Overlapping matches count, so "aa" occurs twice in "aaa".
    for (unsigned int hit = find(pattern, 0, flag); hit != npos; hit = find(pattern, hit + 1, flag))
        ++n;
    return n;
}

unsigned int zstring::tally(const zstring& pattern, int flag) const {
    return tally(pattern.text_, flag);
}

// ---- pieces of the text ----------------------------------------------------

zstring zstring::substr(unsigned int start, unsigned int count) const {
    zstring out;
    const unsigned int len = length();
    if (start >= len || count == 0) return out;
    const unsigned int avail = len - start;
    // count is cut to what remains: "hello".substr(1, 3) is "ell".
    out.assign_bytes(text_ + start, count < avail ? count : avail);
    return out;
}

const char* zstring::substr(zstring& dest, unsigned int start) const {
    if (start >= length())
        dest.assign("");
    else
        dest.assign(text_ + start);
    return dest.c_str();
}

zstring zstring::subpos(unsigned int start, unsigned int end) const {
    zstring out;
    const unsigned int len = length();
    if (end > len) end = len;
    // The range is half-open: "hello".subpos(1, 3) is "el". An end past the text is cut to its
    // length.
    if (start < end) out.assign_bytes(text_ + start, end - start);
    return out;
}

zstring& zstring::copy_bytes(zstring& dest, unsigned int start, unsigned int n) const {
    const unsigned int len = length();
    if (start >= len) {
        dest.assign("");
        return dest;
    }
    const unsigned int avail = len - start;
    dest.assign_bytes(text_ + start, n < avail ? n : avail);
    return dest;
}

zstring& zstring::copy_pos(zstring& dest, unsigned int start, unsigned int end) const {
    const unsigned int len = length();
    if (start >= len) {
        dest.assign("");
        return dest;
    }
    if (end >= len) end = len;
    // An end at or before start copies nothing.
    dest.assign_bytes(text_ + start, end > start ? end - start : 0);
    return dest;
}

char* zstring::_substr(const char* text, unsigned int start, unsigned int end) {
    if (!text) return nullptr;
    const unsigned int len = static_cast<unsigned int>(std::strlen(text));
    if (end > len) end = len;
    if (start > len || start >= end) return nullptr;
    // The caller owns the result and must free it with delete[]. An empty range gives null.
    char* out = new char[end - start + 1];
    std::memcpy(out, text + start, end - start);
    out[end - start] = '\0';
    return out;
}

// ---- editing in place ------------------------------------------------------

void zstring::remove(unsigned int pos) {
    // Truncates the text at pos.
    if (pos < length()) text_[pos] = '\0';
}

void zstring::remove_bytes(unsigned int pos, unsigned int n) {
    const unsigned int len = length();
    if (n == 0 || pos >= len) return;
    if (n > len - pos) n = len - pos;
    // Moves the tail and its NUL down over the removed bytes, after n has been cut to what
    // remains.
    std::memmove(text_ + pos, text_ + pos + n, len - pos - n + 1);
}

void zstring::remove_pos(unsigned int start, unsigned int end) {
    const unsigned int len = length();
    if (end > len) end = len;
    if (start >= end) return;
    remove_bytes(start, end - start);
}

unsigned int zstring::remove_prefix(const char* other, int flag) {
    other = safe(other);
    // The common prefix is removed even when other is not a full match: "abcd" with "abx" loses
    // "ab" and the result is 2.
    unsigned int n = 0;
    while (text_[n] && other[n] && same(text_[n], other[n], flag)) ++n;
    remove_bytes(0, n);
    return n;
}

unsigned int zstring::remove_prefix(const zstring& other, int flag) {
    // Copied, since other may be this string.
    const zstring copy(other);
    return remove_prefix(copy.text_, flag);
}

unsigned int zstring::remove_pattern(const char* pattern, int flag) {
    const std::string pat(safe(pattern));
    if (pat.empty()) return 0;
    unsigned int n = 0;
    unsigned int pos = 0;
    // The search resumes where the removed match began, because the following bytes moved there:
    // "xabx" without "ab" becomes "xx".
    for (unsigned int hit; (hit = find(pat.c_str(), pos, flag)) != npos; pos = hit) {
        remove_bytes(hit, static_cast<unsigned int>(pat.size()));
        ++n;
    }
    return n;
}

unsigned int zstring::remove_pattern(const zstring& pattern, int flag) {
    return remove_pattern(pattern.text_, flag);
}

unsigned int zstring::replace(const char* from, const char* to, int flag) {
    const std::string f(safe(from));
    const std::string t(safe(to));
    if (f.empty()) return 0;
    unsigned int n = 0;
    unsigned int pos = 0;
    for (unsigned int hit; (hit = find(f.c_str(), pos, flag)) != npos;) {
        remove_bytes(hit, static_cast<unsigned int>(f.size()));
        insert(hit, t.c_str());
        // The search resumes after the inserted text, so a replacement that contains from is not
        // replaced again: "aa" with "a" replaced by "aa" becomes "aaaa", and the result is 2.
        pos = hit + static_cast<unsigned int>(t.size());
        ++n;
    }
    return n;
}

unsigned int zstring::replace(const zstring& from, const zstring& to, int flag) {
    return replace(from.text_, to.text_, flag);
}

int zstring::snip(char c) {
    const char* hit = ci_strchr(text_, c, 0);
    if (!hit) return 0;
    // Drops everything before the first c, then the run of c itself: "key: val" with ':' becomes "
    // val". An absent c leaves the text unchanged and returns 0.
    remove_bytes(0, static_cast<unsigned int>(hit - text_));
    strip(strip_leading, c);
    return 1;
}

unsigned int zstring::strip(int type, char c) {
    if (c == '\0') return 0;
    switch (type) {
    case strip_leading: {
        unsigned int n = 0;
        while (text_[n] == c) ++n;
        remove_bytes(0, n);
        return n;
    }
    case strip_trailing: {
        const unsigned int len = length();
        unsigned int i = len;
        while (i > 0 && text_[i - 1] == c) --i;
        // Truncates after the last byte that is not c.
        text_[i] = '\0';
        return len - i;
    }
    case strip_both: {
        const unsigned int back = strip(strip_trailing, c);
        // strip_both returns the sum of both counts.
        return back + strip(strip_leading, c);
    }
    default: return 0;
    }
}

int zstring::mkwhite() {
    int changed = 0;
    // is_white counts every byte below 32 as a signed char, so DEL and all bytes 0x80 and up
    // become spaces too.
    for (char* p = text_; *p; ++p)
        if (is_white(*p)) {
            *p = ' ';
            changed = 1;
        }
    return changed;
}

unsigned int zstring::to_upper() {
    unsigned int n = 0;
    // Returns the text's length, not the number of letters changed.
    for (char* p = text_; *p; ++p, ++n)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - ('a' - 'A'));
    return n;
}

unsigned int zstring::to_lower() {
    unsigned int n = 0;
    for (char* p = text_; *p; ++p, ++n)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + ('a' - 'A'));
    return n;
}

void zstring::reverse() { strrev(text_); }

// ---- classification --------------------------------------------------------

int zstring::is_space() const {
    // An empty text counts as all space.
    for (const char* p = text_; *p; ++p)
        if (!classic_space(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

int zstring::is_white(char c) { return static_cast<signed char>(c) < 32 || c == 127; }

int zstring::is_white() const {
    for (const char* p = text_; *p; ++p)
        if (!is_white(*p)) return 0;
    return 1;
}

int zstring::is_white(unsigned int pos) const { return pos < length() ? is_white(text_[pos]) : 0; }

int zstring::is_alnum(unsigned int pos) const {
    if (pos >= length()) return 0;
    const unsigned char c = static_cast<unsigned char>(text_[pos]);
    return ascii_alpha(c) || ascii_digit(c);
}

int zstring::is_alpha(unsigned int pos) const {
    return pos < length() ? ascii_alpha(static_cast<unsigned char>(text_[pos])) : 0;
}

int zstring::is_ascii() const {
    for (const char* p = text_; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return 0;
    return 1;
}

unsigned int zstring::seek_binary(int allow) const {
    for (unsigned int i = 0; text_[i]; ++i) {
        const char c = text_[i];
        // Bytes 0x80 and up are negative as signed char, so they count as binary. allow lets TAB,
        // LF, VT and CR pass, but not FF.
        if (static_cast<signed char>(c) >= 32) continue;
        if (allow && (c == '\t' || c == '\n' || c == '\v' || c == '\r')) continue;
        return i;
    }
    return npos;
}

// ---- tokens and lines ------------------------------------------------------

unsigned int zstring::token_bounds(const char* pattern, unsigned int& begin) const {
    // The pattern is found case-sensitively, then widened both ways to classic white space: in
    // "get foo.bar now", the pattern "o.b" at 6 gives begin 4 and length 7, which is "foo.bar".
    const unsigned int hit = find(pattern, 0, 0);
    if (hit == npos) return 0;
    // A match that starts on white space gives that one byte.
    if (classic_space(static_cast<unsigned char>(text_[hit]))) {
        begin = hit;
        return 1;
    }
    unsigned int b = hit;
    while (b > 0 && !classic_space(static_cast<unsigned char>(text_[b - 1]))) --b;
    unsigned int e = hit;
    while (text_[e] && !classic_space(static_cast<unsigned char>(text_[e]))) ++e;
    begin = b;
    return e - b;
}

zstring zstring::get_token(const char* pattern) const {
    unsigned int begin = 0;
    const unsigned int n = token_bounds(pattern, begin);
    zstring out;
    if (n) out.assign_bytes(text_ + begin, n);
    return out;
}

zstring zstring::get_token(const zstring& pattern) const { return get_token(pattern.text_); }

zstring zstring::remove_token(const char* pattern) {
    unsigned int begin = 0;
    const unsigned int n = token_bounds(pattern, begin);
    zstring out;
    if (n) {
        out.assign_bytes(text_ + begin, n);
        // The white space around the token stays.
        remove_bytes(begin, n);
    }
    return out;
}

zstring zstring::remove_token(const zstring& pattern) {
    // Copied, since pattern may be this string.
    const zstring copy(pattern);
    return remove_token(copy.text_);
}

std::istream& zstring::read_word(std::istream& is, unsigned int max_chars) {
    if (!is) {
        assign("");
        return is;
    }
    std::istream::sentry ok(is);  // skips leading white space
    if (!ok) {
        assign("");
        return is;
    }
    std::string word;
    std::streambuf* sb = is.rdbuf();
    // Bytes after max_chars stay in the stream for the next read.
    while (word.size() < max_chars) {
        const int ch = sb->sgetc();
        if (ch == std::char_traits<char>::eof()) {
            is.setstate(std::ios::eofbit);
            break;
        }
        if (classic_space(ch)) break;
        word.push_back(static_cast<char>(ch));
        sb->sbumpc();
    }
    // Reading nothing sets failbit and leaves the text empty.
    if (word.empty()) {
        is.setstate(std::ios::failbit);
        assign("");
    } else
        assign(word.c_str());
    return is;
}

std::istream& zstring::read_token(std::istream& is) { return read_word(is, token_limit); }

std::istream& zstring::readline(std::istream& is, char delim) {
    // getline stores at most iomax_ - 1 bytes and drops the delimiter; a longer line sets failbit
    // and keeps its first iomax_ - 1 bytes.
    std::vector<char> buf(iomax_ ? iomax_ : 1, '\0');
    is.getline(buf.data(), static_cast<std::streamsize>(buf.size()), delim);
    assign(buf.data());
    return is;
}

// ---- stream forms ----------------------------------------------------------

std::ostream& zstring::write(std::ostream& os) const { return os.write(text_, length()); }

// One byte fewer than iomax_, the same limit that readline keeps.
std::istream& zstring::read(std::istream& is) { return read_word(is, iomax_ - 1); }

std::ostream& zstring::write_stream(std::ostream& os) const {
    const unsigned int len = length();
    char num[16];
    auto r = std::to_chars(num, num + sizeof num, len);
    *r.ptr++ = ' ';
    // For example, "abc" is written as "3 abc", which read_stream reads back.
    os.write(num, r.ptr - num);
    return os.write(text_, len);
}

std::istream& zstring::read_stream(std::istream& is) {
    // Emptied first, so any failure below leaves the text empty.
    assign("");
    if (!is) return is;
    long announced = 0;
    if (!(is >> announced)) return is;
    // Consumes the one separator byte after the number.
    if (is.get() == std::char_traits<char>::eof()) return is;
    // The bound keeps want + growth_ + 4, and the hidden byte that set_buffer adds, from wrapping
    // in unsigned int.
    if (announced < 0 || static_cast<unsigned long>(announced) > UINT_MAX - growth_ - 5) {
        is.setstate(std::ios::failbit);
        return is;
    }
    // Memory follows the bytes that actually arrive, not the announced length.
    const std::size_t want = static_cast<std::size_t>(announced);
    std::string data;
    while (data.size() < want) {
        // At most 64 KiB more than has arrived is allocated, so a large announced length over a
        // short stream costs little.
        const std::size_t chunk = want - data.size() < 65536 ? want - data.size() : 65536;
        const std::size_t old = data.size();
        data.resize(old + chunk);
        is.read(&data[old], static_cast<std::streamsize>(chunk));
        if (static_cast<std::size_t>(is.gcount()) != chunk) {
            is.setstate(std::ios::failbit);
            return is;
        }
    }
    // NUL bytes in the data are kept, but length() then stops at the first one.
    set_buffer(static_cast<unsigned int>(want) + growth_ + 4, data.data(),
               static_cast<unsigned int>(want));
    return is;
}

std::ostream& zstring::write_string(std::ostream& os) const {
    // The terminating NUL is written too, so "abc" takes 4 bytes.
    return os.write(text_, static_cast<std::streamsize>(length()) + 1);
}
