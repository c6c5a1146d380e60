/*
 * Tests zstring, a NUL-terminated byte string with unsigned int lengths and the npos sentinel. The
 * areas covered are: growth (capacity is length + 12 + 4, grown only when needed); searches with
 * an ASCII-only fold flag; substring and edit calls that clamp out-of-range positions; byte
 * classification; word and line reads bounded by iomax; and a "length, one separator byte, bytes"
 * stream form checked against a golden file. Boundary tests cover lengths near 4 GiB, huge
 * announced lengths, corrupted stream input, overwrite and adopted buffers. The helpers at the top
 * serve the stream-form and memory-limit tests.
 */
#include "_H/zstring.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/support/Sanitized.h"
#include "tests/support/TestHome.h"

namespace {

// npos serves both as the "not found" result and as a -1 argument. Depending on the call, that
// argument means "to the end", "restore the default" or "treat as 0".
constexpr unsigned int kNone = zstring::npos;

std::string StreamForm(const zstring& z) {
    std::ostringstream os;
    z.write_stream(os);
    return os.str();
}

// Reads a stream form announcing 4000000000 bytes where a buffer for the
// announced length cannot exist (256 MiB of address space to spare; under the
// sanitizer, which needs its address space, a largest allocation of 256 MiB);
// exits 0 on a clean failure.
void ReadHugeLengthUnderAddressLimit() {
    // Without the sanitizer, the address space is capped at the current size plus 256 MiB. The
    // first field of /proc/self/statm is that size in pages. Under this cap, a 4000000000-byte
    // buffer cannot be obtained. With the sanitizer, the cap comes from ASAN_OPTIONS set by the
    // caller instead.
    if (!kSanitized) {
        std::ifstream statm("/proc/self/statm");
        unsigned long pages = 0;
        statm >> pages;
        const rlim_t cap =
            pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + (256ul << 20);
        const rlimit lim{cap, cap};
        // Soft and hard limits are equal, so the cap cannot be raised again in this process.
        setrlimit(RLIMIT_AS, &lim);
    }
    std::istringstream in("4000000000 ab");
    zstring z;
    z.read_stream(in);
    // _Exit ends the child at once, without destructors. Code 0 means the stream failed and z was
    // left empty, not filled or crashed.
    std::_Exit(in.fail() && z.is_null() ? 0 : 1);
}

}  // namespace

// ---- construction, assignment and growth -----------------------------------

TEST(ZString, DefaultStateAndAssignGrowth) {
    // The default capacity of 16 is an empty text plus 12 bytes of growth space plus 4.
    zstring z;
    EXPECT_STREQ(z.c_str(), "");
    EXPECT_EQ(z.capacity(), 16u);
    EXPECT_EQ(z.iomax(), 10240u);
    EXPECT_EQ(z.instance_growth_space(), 12u);
    EXPECT_EQ(z.is_null(), 1);

    z = "hello";  // new length + 12 + 4
    EXPECT_EQ(z.capacity(), 21u);
    // A null source empties the text and returns the capacity to the default of 16.
    z.assign(static_cast<const char*>(nullptr));
    EXPECT_STREQ(z.c_str(), "");
    EXPECT_EQ(z.capacity(), 16u);

    zstring own("abcdef");
    own.assign(own.c_str() + 2);  // source inside the own text
    EXPECT_STREQ(own.c_str(), "cdef");
}

TEST(ZString, NumberAndCharacterAssignment) {
    zstring z;
    // Numbers are stored as decimal text, and a long beyond 32 bits keeps all its digits.
    z = -42;
    EXPECT_STREQ(z.c_str(), "-42");
    z.assign(1234567890123L);
    EXPECT_STREQ(z.c_str(), "1234567890123");
    z = 'x';
    EXPECT_STREQ(z.c_str(), "x");
    // append and prepend return the string itself, so calls can be chained.
    z.append('y').prepend('w');
    EXPECT_STREQ(z.c_str(), "wxy");
}

TEST(ZString, FromStringStreamTakesTextAndEmptiesStream) {
    std::ostringstream os;
    os << "n=" << 17 << ' ' << 2.5;
    // Building from an ostringstream takes its text and leaves the stream empty.
    zstring z(os);
    EXPECT_STREQ(z.c_str(), "n=17 2.5");
    EXPECT_EQ(os.str(), "");
}

// Growth happens only when length + 4 exceeds the capacity. The new capacity is then length + 12 +
// 4, not a doubling of the old one.
TEST(ZString, AppendGrowsOnlyBelowThreshold) {
    zstring z;                 // capacity 16
    z.append("abcdefghijkl");  // 12 + 4 = 16: fits
    EXPECT_EQ(z.capacity(), 16u);
    z.append("m");  // 13 + 4 > 16: 13 + 12 + 4
    EXPECT_EQ(z.capacity(), 29u);
    EXPECT_STREQ(z.c_str(), "abcdefghijklm");
    z.append("").append(static_cast<const char*>(nullptr));
    EXPECT_STREQ(z.c_str(), "abcdefghijklm");
}

TEST(ZString, AppendingToItselfDoubles) {
    zstring z("abcdefghij");
    // Each self-append reads the source before the buffer grows: 10, 20, 40, 80, then 160 bytes.
    // 160 / 10 gives 16 copies of the pattern.
    for (int i = 0; i < 4; ++i) z.append(z);
    EXPECT_EQ(z.length(), 160u);
    EXPECT_EQ(z.tally("abcdefghij"), 16u);
    z.prepend(z);
    EXPECT_EQ(z.length(), 320u);
}

TEST(ZString, PrependAndInsert) {
    struct Case {
        const char* text;
        unsigned int pos;
        const char* add;
        const char* want;
    } cases[] = {
        {"world", 0, "hello ", "hello world"},
        {"ad", 1, "bc", "abcd"},
        {"ab", 2, "cd", "abcd"},   // at the end: appends
        {"ab", 99, "cd", "abcd"},  // past the end: appends
        {"", 0, "x", "x"},
        {"abc", 1, "", "abc"},
    };
    for (const Case& c : cases) {
        zstring z(c.text);
        z.insert(c.pos, c.add);
        EXPECT_STREQ(z.c_str(), c.want) << c.text << " @" << c.pos;
    }
    zstring self("ab");
    // Inserting "ab" into itself at 1 gives "a" + "ab" + "b".
    self.insert(1, self);
    EXPECT_STREQ(self.c_str(), "aabb");
    zstring p("def");
    p.prepend("abc");
    EXPECT_STREQ(p.c_str(), "abcdef");
}

TEST(ZString, AsInt) {
    struct Case {
        const char* text;
        long want;
    } cases[] = {{"  42abc", 42}, {"-17", -17}, {"abc", 0}, {"", 0}, {"007", 7}};
    // as_int skips leading spaces, takes an optional sign and stops at the first non-digit. It
    // gives 0 when there are no digits, and "007" reads as decimal 7.
    for (const Case& c : cases) EXPECT_EQ(zstring(c.text).as_int(), c.want) << c.text;
}

TEST(ZString, IomaxIgnoresZeroAndRestoresOnMinusOne) {
    zstring z;
    // iomax(n) sets and returns the limit. 0 keeps the old value, here 5, and npos restores the
    // default of 10240.
    EXPECT_EQ(z.iomax(5), 5u);
    EXPECT_EQ(z.iomax(0), 5u);
    EXPECT_EQ(z.iomax(kNone), 10240u);
    EXPECT_EQ(z.iomax(1), 1u);
    std::istringstream in("word");
    z.read(in);  // room for no character
    EXPECT_STREQ(z.c_str(), "");
}

TEST(ZString, IndexingStaysInsideBuffer) {
    zstring z("abc");
    EXPECT_EQ(z[0], 'a');
    EXPECT_EQ(z[3], '\0');
    const unsigned int cap = z.capacity();
    z[cap + 1000] = 'Q';  // held to the buffer's last byte
    // npos is clamped like any other large index, so neither write reaches the text.
    z[kNone] = 'R';
    EXPECT_STREQ(z.c_str(), "abc");
    // Filling the whole capacity still leaves a terminated text.
    for (unsigned int i = 0; i < cap; ++i) z[i] = 'x';
    // Filling indices 0 to cap - 1 gives a length of cap, so the terminator lies past the
    // capacity.
    EXPECT_EQ(z.length(), cap);
    const zstring& cz = z;
    // On a const string, npos reads a byte inside the filled text, 'x', not a terminator.
    EXPECT_EQ(cz[kNone], 'x');
}

// ---- comparison and search -------------------------------------------------

TEST(ZString, CiStrcmp) {
    // Signs follow byte order, except that when one text is a prefix of the other, the shorter one
    // gives 1: "abc" against "abcd" is 1, "x" against "" is -1. Folded, "[" against "a" is -1,
    // which fits folding letters to lower case. A null text compares equal to "".
    struct Case {
        const char* a;
        const char* b;
        int flag;
        int want;
    } cases[] = {
        // Bytes >= 0x80 order first; '[' (0x5B) is not folded.
        {"abc", "abc", 0, 0}, {"abc", "abcd", 0, 1}, {"abcd", "abc", 0, -1}, {"", "x", 0, 1},
        {"x", "", 0, -1},     {"", "", 0, 0},        {"B", "a", 1, 1},       {"B", "a", 0, -1},
        {"ABC", "abc", 1, 0}, {"ABC", "abc", 0, -1}, {"\xe9", "a", 0, -1},   {"[", "a", 1, -1},
        {nullptr, "", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zstring::ci_strcmp(c.a, c.b, c.flag), c.want)
            << (c.a ? c.a : "(null)") << " vs " << c.b << " flag " << c.flag;

    // equals returns 1 or 0, with flag 1 folding case. == and != compare without folding.
    zstring a("Hello");
    EXPECT_EQ(a.equals("hello", 1), 1);
    EXPECT_EQ(a.equals("hello", 0), 0);
    EXPECT_TRUE(a == "Hello");
    EXPECT_TRUE(a != zstring("hello"));
    EXPECT_EQ(a.cmp(zstring("Hello")), 0);
}

// equals is ci_strcmp giving 0, with and without folding.
TEST(ZString, EqualsIsCiStrcmpOfZero) {
    const char* const texts[] = {"", "a", "A", "ab", "aB", "abc", "\xe9", "\xc9", "[", "{", "a b"};
    for (const char* a : texts)
        for (const char* b : texts)
            for (int flag = 0; flag <= 1; ++flag) {
                // The expected value comes from ci_strcmp on all 121 pairs for both flags, so the
                // two calls cannot drift apart.
                const int want = zstring::ci_strcmp(a, b, flag) == 0;
                EXPECT_EQ(zstring(a).equals(b, flag), want) << a << " vs " << b << " " << flag;
                EXPECT_EQ(zstring(a).equals(zstring(b), flag), want) << a << " vs " << b;
            }
    // A null argument counts as "": equal to an empty text and unequal to "x" even with folding.
    EXPECT_EQ(zstring("").equals(static_cast<const char*>(nullptr)), 1);
    EXPECT_EQ(zstring("x").equals(static_cast<const char*>(nullptr), 1), 0);
}

TEST(ZString, CiStrstrAndStrchr) {
    // An empty pattern never matches, unlike strstr, which returns the haystack. Likewise
    // ci_strchr of '\0' gives null, unlike strchr.
    EXPECT_EQ(zstring::ci_strstr("abc", "", 0), nullptr);
    EXPECT_EQ(zstring::ci_strstr("", "a", 0), nullptr);
    EXPECT_EQ(zstring::ci_strstr(static_cast<const char*>(nullptr), "a", 1), nullptr);
    const char* t = "xxABcab";
    // Without folding, only the lowercase "ab" at 5 in "xxABcab" matches. With folding, "AB" at 2
    // comes first.
    EXPECT_EQ(zstring::ci_strstr(t, "ab", 0), t + 5);
    EXPECT_EQ(zstring::ci_strstr(t, "ab", 1), t + 2);
    EXPECT_EQ(zstring::ci_strchr(t, '\0', 0), nullptr);
    EXPECT_EQ(zstring::ci_strchr(t, 'b', 1), t + 3);
    EXPECT_EQ(zstring::ci_strchr(t, 'B', 0), t + 3);
    EXPECT_EQ(zstring::ci_strchr(t, 'q', 1), nullptr);
    char s[] = "abc";
    // strrev reverses in place and returns its argument.
    EXPECT_STREQ(zstring::strrev(s), "cba");
}

TEST(ZString, FindForward) {
    struct Case {
        const char* text;
        const char* pattern;
        unsigned int start;
        int flag;
        unsigned int want;
    } cases[] = {
        {"", "a", 0, 0, kNone},    {"", "", 0, 0, kNone},        {"abc", "", 0, 0, kNone},
        {"abc", "c", 3, 0, kNone},  // start at the length
        {"abc", "c", 2, 0, 2},     {"ABC", "b", 0, 1, 1},        {"ABC", "b", 0, 0, kNone},
        {"abcabc", "bc", 2, 0, 4}, {"abc", "abcd", 0, 0, kNone}, {"abc", "a", kNone, 0, kNone},
    };
    // find gives npos for an empty pattern, a start at or past the length, and a start of npos.
    // Starting at 2 in "abcabc" skips the "bc" at 1 and finds the one at 4. The zstring and char
    // overloads must agree.
    for (const Case& c : cases) {
        const zstring z(c.text);
        EXPECT_EQ(z.find(c.pattern, c.start, c.flag), c.want)
            << c.text << " / " << c.pattern << " from " << c.start;
        EXPECT_EQ(z.find(zstring(c.pattern), c.start, c.flag), c.want);
        if (std::strlen(c.pattern) == 1) {
            EXPECT_EQ(z.find(c.pattern[0], c.start, c.flag), c.want);
        }
    }
}

TEST(ZString, FindBackward) {
    struct Case {
        const char* text;
        const char* pattern;
        unsigned int lowest;
        int flag;
        unsigned int want;
    } cases[] = {
        {"abcab", "ab", 0, 0, 3},     {"abcab", "ab", 4, 0, kNone}, {"abcab", "ab", 3, 0, 3},
        {"abcab", "ab", 1, 0, 3},     {"abcab", "ab", kNone, 0, 3},  // -1 counts as 0
        {"abcab", "ab", 6, 0, kNone}, {"abcab", "", 0, 0, kNone},   {"ABcab", "ab", 0, 1, 3},
        {"ABcxx", "ab", 0, 1, 0},     {"ABcxx", "ab", 0, 0, kNone}, {"aaa", "aa", 0, 0, 1},
        {"", "a", 0, 0, kNone},       {"ab", "abc", 0, 0, kNone},
    };
    // rfind returns the last match that starts at or above lowest. In "abcab", lowest 4 excludes
    // the "ab" at 3, and lowest 6 is past the text. Matches may overlap, so "aa" in "aaa" is found
    // at 1.
    for (const Case& c : cases)
        EXPECT_EQ(zstring(c.text).rfind(c.pattern, c.lowest, c.flag), c.want)
            << c.text << " / " << c.pattern << " lowest " << c.lowest;

    struct CharCase {
        const char* text;
        char c;
        unsigned int start;
        int flag;
        unsigned int want;
    } chars[] = {
        {"abcabc", 'a', 0, 0, 3},  {"abcabc", 'a', 2, 0, 3}, {"abcabc", 'a', 3, 0, 0},
        {"abcabc", 'c', 1, 0, 2},  {"abcabc", 'A', 0, 1, 3}, {"abcabc", 'A', 0, 0, kNone},
        {"abc", 'a', 3, 0, kNone}, {"", 'a', 0, 0, kNone},
    };
    // For the char form, start counts bytes skipped at the end. In "abcabc", start 2 searches
    // "abca" and gives 3, start 3 searches "abc" and gives 0, and start 3 on "abc" leaves nothing
    // to search.
    for (const CharCase& c : chars)
        EXPECT_EQ(zstring(c.text).rfind(c.c, c.start, c.flag), c.want)
            << c.text << " / " << c.c << " start " << c.start;
}

TEST(ZString, FindLastAndTally) {
    // find_last follows rfind: the second argument is the lowest allowed start, so "ab" at 2 in
    // "abab" is rejected when it is 3.
    EXPECT_EQ(zstring("aaa").find_last("aa", 0, 0), 1u);
    EXPECT_EQ(zstring("abab").find_last("ab", 3, 0), kNone);
    EXPECT_EQ(zstring("abAB").find_last("ab", 0, 1), 2u);
    EXPECT_EQ(zstring("a.b.c").find_last('.', 0, 0), 3u);
    EXPECT_EQ(zstring("abc").find_last("x", 0, 0), kNone);

    struct Case {
        const char* text;
        const char* pattern;
        int flag;
        unsigned int want;
    } cases[] = {
        {"aaa", "aa", 0, 2}, {"aaaa", "a", 0, 4},  {"abc", "", 0, 0},
        {"", "a", 0, 0},     {"AbAB", "ab", 1, 2}, {"AbAB", "ab", 0, 0},
    };
    // tally counts overlapping matches: "aa" starts at 0 and at 1 in "aaa", giving 2. An empty
    // pattern counts 0.
    for (const Case& c : cases)
        EXPECT_EQ(zstring(c.text).tally(c.pattern, c.flag), c.want) << c.text;
}

TEST(ZString, SearchesDoNotWriteIntoConstText) {
    const zstring z("the quick brown fox jumps over the lazy dog");
    // The snapshot covers the whole capacity, not just the text, so a search that left any changed
    // byte in the buffer would fail the comparison below.
    const std::string before(z.c_str(), z.capacity());
    const char* buffer = z.c_str();
    EXPECT_EQ(z.rfind("the", 0, 0), 31u);
    EXPECT_EQ(z.rfind('o', 0, 0), 41u);
    EXPECT_EQ(z.find("fox", 0, 0), 16u);
    EXPECT_EQ(z.find_last("o", 0, 0), 41u);
    EXPECT_EQ(z.tally("o", 0), 4u);
    EXPECT_EQ(z.c_str(), buffer);
    EXPECT_EQ(std::string(z.c_str(), z.capacity()), before);

    // Many threads searching one shared const string see the same answers.
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&z, &wrong, t] {
            for (int i = 0; i < 5000; ++i) {
                if (z.rfind("the", 0, 0) != 31u || z.find("lazy", 0, 0) != 35u ||
                    z.rfind('q', 0, 0) != 4u || z.length() != 43u)
                    ++wrong[t];
            }
        });
    for (std::thread& th : threads) th.join();
    for (int w : wrong) EXPECT_EQ(w, 0);
}

TEST(ZString, CaseFoldingIsAsciiOnlyInAnyLocale) {
    // The locale is saved and restored so later tests run under the old one. Under a UTF-8 locale,
    // bytes above 0x7F are still neither folded nor alphabetic, and to_upper and to_lower change
    // only ASCII letters.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_NE(zstring::ci_strcmp("\xc9t\xc9", "\xe9t\xe9", 1), 0);
    EXPECT_EQ(zstring("\xc9").find('\xe9', 0, 1), kNone);
    zstring up("\xe9t\xe9 abc");
    up.to_upper();
    EXPECT_STREQ(up.c_str(), "\xe9T\xe9 ABC");
    zstring low("\xc9T\xc9 ABC");
    low.to_lower();
    EXPECT_STREQ(low.c_str(), "\xc9t\xc9 abc");
    EXPECT_EQ(zstring("\xe9").is_alpha(0), 0);
    std::setlocale(LC_ALL, saved.c_str());
}

// ---- pieces ----------------------------------------------------------------

TEST(ZString, Substrings) {
    struct Case {
        const char* text;
        unsigned int start;
        unsigned int count;
        const char* want;
    } cases[] = {
        {"hello", 2, kNone, "llo"},
        {"hello", 5, 1, ""},
        {"hello", 0, 0, ""},
        {"hello", 1, 3, "ell"},
        {"hello", 3, 4000000000u, "lo"},
        {"hello", kNone, 2, ""},
        {"", 0, kNone, ""},
    };
    // substr(start, count) clamps count to the bytes left, and a start at or past the length gives
    // "". copy_bytes must produce the same text in dest, replacing its old "junk".
    for (const Case& c : cases) {
        const zstring z(c.text);
        EXPECT_STREQ(z.substr(c.start, c.count).c_str(), c.want) << c.text << " " << c.start;
        zstring dest("junk");
        z.copy_bytes(dest, c.start, c.count);
        EXPECT_STREQ(dest.c_str(), c.want) << "copy_bytes " << c.text << " " << c.start;
    }

    const zstring h("hello");
    zstring d("junk");
    // This overload fills d and returns its text. The object itself may be the destination, as
    // with self below.
    EXPECT_STREQ(h.substr(d, 3), "lo");
    EXPECT_STREQ(h.substr(d, 5), "");
    zstring self("hello");
    self.substr(self, 2);
    EXPECT_STREQ(self.c_str(), "llo");

    struct PosCase {
        unsigned int start;
        unsigned int end;
        const char* subpos;
        const char* copy_pos;
    } pos[] = {
        {1, 3, "el", "el"}, {0, 99, "hello", "hello"}, {3, 3, "", ""}, {4, 2, "", ""},
        {5, 9, "", ""},     {2, kNone, "llo", "llo"},
    };
    // subpos and copy_pos take an exclusive end. An end past the text is clamped, npos means to
    // the end, and a start at or after the end gives "".
    for (const PosCase& c : pos) {
        EXPECT_STREQ(h.subpos(c.start, c.end).c_str(), c.subpos) << c.start << "-" << c.end;
        zstring dest2("junk");
        h.copy_pos(dest2, c.start, c.end);
        EXPECT_STREQ(dest2.c_str(), c.copy_pos) << c.start << "-" << c.end;
    }
}

TEST(ZString, HeapSubstr) {
    // _substr returns a new[] array, here "el" from [1, 3), which the caller frees with delete[].
    // It gives null when start is at or past the length, start is not below end, or the text is
    // null.
    char* p = zstring::_substr("hello", 1, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "el");
    delete[] p;
    p = zstring::_substr("hello", 2, 100);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "llo");
    delete[] p;
    EXPECT_EQ(zstring::_substr("hello", 6, 9), nullptr);
    EXPECT_EQ(zstring::_substr("hello", 5, 9), nullptr);
    EXPECT_EQ(zstring::_substr("hello", 3, 3), nullptr);
    EXPECT_EQ(zstring::_substr(nullptr, 0, 3), nullptr);
}

// ---- editing ---------------------------------------------------------------

TEST(ZString, Removing) {
    zstring z("abcdef");
    // remove(n) keeps only the first n bytes, and an n past the length changes nothing.
    z.remove(9);
    EXPECT_STREQ(z.c_str(), "abcdef");
    z.remove(4);
    EXPECT_STREQ(z.c_str(), "abcd");

    struct Case {
        unsigned int pos;
        unsigned int n;
        const char* bytes;
    } bytes[] = {
        {1, 2, "adef"}, {4, 100, "abcd"}, {0, 0, "abcdef"}, {6, 1, "abcdef"}, {0, kNone, ""}};
    // remove_bytes clamps n to the bytes left. A pos at the length does nothing, and npos as n
    // removes everything from pos.
    for (const Case& c : bytes) {
        zstring t("abcdef");
        t.remove_bytes(c.pos, c.n);
        EXPECT_STREQ(t.c_str(), c.bytes) << c.pos << "," << c.n;
    }
    struct PosCase {
        unsigned int start;
        unsigned int end;
        const char* want;
    } pos[] = {
        {1, 3, "adef"}, {3, 100, "abc"}, {3, 3, "abcdef"}, {4, 2, "abcdef"}, {7, 9, "abcdef"}};
    // remove_pos removes [start, end) with the end clamped. An empty or reversed range, or one
    // past the text, changes nothing.
    for (const PosCase& c : pos) {
        zstring t("abcdef");
        t.remove_pos(c.start, c.end);
        EXPECT_STREQ(t.c_str(), c.want) << c.start << "-" << c.end;
    }
}

TEST(ZString, RemovePrefixPatternAndReplace) {
    zstring p("News.Group.Name");
    // remove_prefix removes the longest common prefix, not only a full match. "News.G" matches
    // "news.g" when folded, so 6 bytes go even though "xx" then differs.
    EXPECT_EQ(p.remove_prefix("news.gxx", 1), 6u);
    EXPECT_STREQ(p.c_str(), "roup.Name");
    zstring q("abc");
    EXPECT_EQ(q.remove_prefix("ABC", 0), 0u);
    EXPECT_STREQ(q.c_str(), "abc");

    struct Case {
        const char* text;
        const char* pattern;
        unsigned int count;
        const char* want;
    } removes[] = {
        {"abab", "ab", 2, ""},    // resumes at the deletion point
        {"aabb", "ab", 1, "ab"},  // an occurrence before that point is not revisited
        {"a--b--c", "--", 2, "abc"}, {"abc", "", 0, "abc"}, {"abc", "x", 0, "abc"},
    };
    for (const Case& c : removes) {
        zstring z(c.text);
        EXPECT_EQ(z.remove_pattern(c.pattern, 0), c.count) << c.text;
        EXPECT_STREQ(z.c_str(), c.want) << c.text;
    }
    zstring ci("xAbyab");
    EXPECT_EQ(ci.remove_pattern("ab", 1), 2u);
    EXPECT_STREQ(ci.c_str(), "xy");

    struct Rep {
        const char* text;
        const char* from;
        const char* to;
        unsigned int count;
        const char* want;
    } reps[] = {
        {"aa", "a", "aa", 2, "aaaa"},  // resumes after the inserted text
        {"a.b.c", ".", "::", 2, "a::b::c"}, {"abc", "", "x", 0, "abc"},
        {"aXbX", "x", "", 0, "aXbX"},       {"aaa", "a", "", 3, ""},
    };
    // replace returns the number of replacements. An empty search text does nothing, and without
    // folding "x" does not match "X".
    for (const Rep& c : reps) {
        zstring z(c.text);
        EXPECT_EQ(z.replace(c.from, c.to, 0), c.count) << c.text;
        EXPECT_STREQ(z.c_str(), c.want) << c.text;
    }
    zstring self("ab");
    // With the object itself as the search text, the pattern is taken before the text changes, so
    // "ab" becomes "<ab>" once.
    EXPECT_EQ(self.replace(self, zstring("<ab>")), 1u);
    EXPECT_STREQ(self.c_str(), "<ab>");
}

TEST(ZString, SnipAndStrip) {
    zstring s("abc::def");
    // snip removes everything up to the last ':', here "abc::", and returns 1. When the character
    // is absent, it returns 0 and changes nothing.
    EXPECT_EQ(s.snip(':'), 1);
    EXPECT_STREQ(s.c_str(), "def");
    zstring n("abc");
    EXPECT_EQ(n.snip(':'), 0);
    EXPECT_STREQ(n.c_str(), "abc");

    struct Case {
        const char* text;
        int type;
        char c;
        const char* want;
        unsigned int removed;
    } cases[] = {
        {"  a  ", 1, ' ', "  a", 2},   {"  a  ", 0, ' ', "a  ", 2}, {"  a  ", 2, ' ', "a", 4},
        {"xxx", 2, 'x', "", 3},        {"xxx", 0, 'x', "", 3},      {"xxx", 1, 'x', "", 3},
        {"  a  ", 3, ' ', "  a  ", 0}, {"a", 2, ' ', "a", 0},       {"", 2, ' ', "", 0},
    };
    // For strip, type 0 works on the front, 1 on the back and 2 on both; type 3 removes nothing.
    // The return value counts the bytes removed.
    for (const Case& c : cases) {
        zstring z(c.text);
        EXPECT_EQ(z.strip(c.type, c.c), c.removed) << "'" << c.text << "' type " << c.type;
        EXPECT_STREQ(z.c_str(), c.want) << "'" << c.text << "' type " << c.type;
    }
    zstring line("  Subject: x \n\r");
    // Each back strip removes only its own character from the very end. The strips of ' ' and '\n'
    // find '\r' last and do nothing, so only '\r' goes and " \n" stays.
    line.strip(0, ' ');
    line.strip(1, ' ');
    line.strip(1, '\n');
    line.strip(1, '\r');
    EXPECT_STREQ(line.c_str(), "Subject: x \n");
}

TEST(ZString, MkwhiteCaseAndReverse) {
    zstring z("a\tb\xe9");
    // mkwhite turns tabs, DEL and bytes above 0x7F into spaces and returns 1 when any byte
    // changed.
    EXPECT_EQ(z.mkwhite(), 1);
    EXPECT_STREQ(z.c_str(), "a b ");
    zstring plain("ab");
    EXPECT_EQ(plain.mkwhite(), 0);
    zstring del("x\x7fy");
    del.mkwhite();
    EXPECT_STREQ(del.c_str(), "x y");

    zstring u("Hello 1");
    // to_upper and to_lower return the text length, 7, not the number of letters changed.
    EXPECT_EQ(u.to_upper(), 7u);
    EXPECT_STREQ(u.c_str(), "HELLO 1");
    EXPECT_EQ(u.to_lower(), 7u);
    EXPECT_STREQ(u.c_str(), "hello 1");
    u.reverse();
    EXPECT_STREQ(u.c_str(), "1 olleh");
}

// ---- classification --------------------------------------------------------

TEST(ZString, Classification) {
    struct Case {
        const char* text;
        int is_space;
        int is_white;
        int is_ascii;
    } cases[] = {
        {"", 1, 1, 1},  {" \t\r\n\v\f", 1, 0, 1}, {"\t\r\n", 1, 1, 1}, {"\x01\x7f\xe9", 0, 1, 0},
        {"a", 0, 0, 1}, {"\xa0", 0, 1, 0},
    };
    // An empty text passes all three checks. is_white means every byte is a control, DEL or high
    // byte; a plain space fails it, so " \t\r\n\v\f" gives 0.
    for (const Case& c : cases) {
        const zstring z(c.text);
        EXPECT_EQ(z.is_space(), c.is_space) << testing::PrintToString(c.text);
        EXPECT_EQ(z.is_white(), c.is_white) << testing::PrintToString(c.text);
        EXPECT_EQ(z.is_ascii(), c.is_ascii) << testing::PrintToString(c.text);
    }
    EXPECT_EQ(zstring::is_white('\x1f'), 1);
    EXPECT_EQ(zstring::is_white(' '), 0);
    EXPECT_EQ(zstring::is_white('\x7f'), 1);
    EXPECT_EQ(zstring::is_white('\x80'), 1);
    const zstring z("a1 \x01");
    // The positional forms test a single byte. At 3 lies the control byte; 4 is the terminator,
    // and 9 is past the text, and both give 0.
    EXPECT_EQ(z.is_white(3u), 1);
    EXPECT_EQ(z.is_white(2u), 0);
    EXPECT_EQ(z.is_white(4u), 0);
    EXPECT_EQ(z.is_alnum(0), 1);
    EXPECT_EQ(z.is_alnum(1), 1);
    EXPECT_EQ(z.is_alnum(2), 0);
    EXPECT_EQ(z.is_alpha(1), 0);
    EXPECT_EQ(z.is_alpha(9), 0);
}

TEST(ZString, SeekBinary) {
    struct Case {
        const char* text;
        int allow;
        unsigned int want;
    } cases[] = {
        {"plain text", 0, kNone}, {"a\tb", 0, 1},  {"a\tb", 1, kNone},
        {"a\r\n\vb", 1, kNone},   {"a\fb", 1, 1},  {"ab\xe9", 1, 2},
        {"a\x7f", 0, kNone},      {"a\x01", 1, 1}, {"", 0, kNone},
    };
    // seek_binary returns the index of the first byte counted as binary. With allow 0, a tab
    // counts but DEL does not. With allow 1, \t, \r, \n and \v are allowed, while \f, control
    // bytes and high bytes count.
    for (const Case& c : cases)
        EXPECT_EQ(zstring(c.text).seek_binary(c.allow), c.want) << testing::PrintToString(c.text);
}

// ---- tokens and lines ------------------------------------------------------

TEST(ZString, Tokens) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* token;
        const char* rest;
    } cases[] = {
        {"one two three", "w", "two", "one  three"},
        {" two", "w", "two", " "},
        {"a b", " ", " ", "ab"},
        {"abc", "x", "", "abc"},
        {"mail me@host.org now", "@", "me@host.org", "mail  now"},
        {"x\ty", "x", "x", "\ty"},
    };
    // get_token returns the whitespace-delimited word that contains the pattern, or "" when there
    // is none. remove_token returns the same word and cuts it out, leaving the spaces around it. A
    // pattern that is itself a space yields just " ".
    for (const Case& c : cases) {
        zstring z(c.text);
        EXPECT_STREQ(z.get_token(c.pattern).c_str(), c.token) << c.text;
        EXPECT_STREQ(z.remove_token(c.pattern).c_str(), c.token) << c.text;
        EXPECT_STREQ(z.c_str(), c.rest) << c.text;
    }
}

TEST(ZString, WordAndTokenReads) {
    std::istringstream in("  alpha\tbeta\n");
    zstring z;
    // read skips leading whitespace and reads one word. At the end of input it fails the stream
    // and gives "", and it also gives "" on a stream that has already failed.
    z.read(in);
    EXPECT_STREQ(z.c_str(), "alpha");
    z.read(in);
    EXPECT_STREQ(z.c_str(), "beta");
    z.read(in);
    EXPECT_STREQ(z.c_str(), "");
    EXPECT_TRUE(in.fail());
    z = "kept";
    z.read(in);  // already failed: empty, nothing read
    EXPECT_STREQ(z.c_str(), "");

    // A word longer than the limit is cut; the rest stays in the stream.
    zstring w;
    // A limit of 4 allows 3 characters, since one byte is kept for the terminator.
    w.iomax(4);
    std::istringstream longword("abcdefg");
    w.read(longword);
    EXPECT_STREQ(w.c_str(), "abc");
    w.read(longword);
    EXPECT_STREQ(w.c_str(), "def");

    const std::string big(3000, 'x');
    std::istringstream tok(big + " next");
    zstring t;
    // read_token stops at 1023 bytes whatever iomax is, and the next call continues the same run
    // of x.
    t.read_token(tok);
    EXPECT_EQ(t.length(), 1023u);
    t.read_token(tok);
    EXPECT_EQ(t.length(), 1023u);
}

TEST(ZString, DefaultWordReadLimit) {
    std::istringstream in(std::string(20000, 'w'));
    zstring z;
    // The default limit gives 10240 - 1 = 10239 bytes, and a cut word does not fail the stream.
    z.read(in);
    EXPECT_EQ(z.length(), 10239u);
    EXPECT_FALSE(in.fail());
}

TEST(ZString, LineReads) {
    std::istringstream in("first line\nsecond;third\n\nlast");
    zstring z;
    // readline, read_to_delim and read_line consume their delimiter. read_string then meets the
    // empty line and gives "" without failing.
    z.readline(in);
    EXPECT_STREQ(z.c_str(), "first line");
    z.read_to_delim(in, ';');
    EXPECT_STREQ(z.c_str(), "second");
    z.read_line(in);
    EXPECT_STREQ(z.c_str(), "third");
    z.read_string(in);
    EXPECT_STREQ(z.c_str(), "");
    EXPECT_FALSE(in.fail());
    // The last line has no line end but is still read; only the read after it fails.
    z.readline(in);
    EXPECT_STREQ(z.c_str(), "last");
    z.readline(in);
    EXPECT_TRUE(in.fail());
    EXPECT_STREQ(z.c_str(), "");

    // A line longer than the limit fails the stream; the text is what was read.
    zstring l;
    l.iomax(6);
    std::istringstream longline("abcdefgh\n");
    // A limit of 6 keeps 5 bytes. Unlike a word read, a cut line fails the stream.
    l.readline(longline);
    EXPECT_STREQ(l.c_str(), "abcde");
    EXPECT_TRUE(longline.fail());
}

// ---- stream forms ----------------------------------------------------------

TEST(ZString, StreamFormGolden) {
    TestHome home;
    // The golden file holds the stream forms of the six texts in order, "3 abc" then "0 " and so
    // on, 37 bytes in all.
    const std::string golden = ReadFileBytes(TestDataDir() + "/_H/zstring_stream.bin");
    ASSERT_FALSE(golden.empty());
    const char* texts[] = {"abc", "", "a", "bc", "two words\r\nline", "\xe9t\xe9"};

    std::ostringstream os;
    for (const char* t : texts) zstring(t).write_stream(os);
    EXPECT_EQ(os.str(), golden);

    // n_stream's plain write is the stream form.
    std::ostringstream ns;
    // n_stream's read and write use the same form, so they must reproduce the golden bytes and
    // texts.
    for (const char* t : texts) n_stream(t).write(ns);
    EXPECT_EQ(ns.str(), golden);

    std::istringstream in(golden);
    for (const char* t : texts) {
        n_stream n;
        n.read(in);
        ASSERT_FALSE(in.fail()) << t;
        EXPECT_STREQ(n.c_str(), t);
    }
    zstring after;
    // With all six records read, the stream is at its end and one more read fails.
    after.read_stream(in);
    EXPECT_TRUE(in.fail());
}

TEST(ZString, PlainAndNulTerminatedWrites) {
    std::ostringstream os;
    zstring("ab c").write(os);
    zstring("").write(os);
    zstring("xy").write_string(os);
    zstring("").write_string(os);
    // write emits the bytes alone and write_string adds a NUL after each text, so "" contributes
    // just one NUL.
    EXPECT_EQ(os.str(), std::string("ab cxy\0\0", 8));
    EXPECT_EQ(StreamForm(zstring("")), "0 ");
    EXPECT_EQ(StreamForm(zstring("abc")), "3 abc");
}

TEST(ZString, StreamReadFailures) {
    struct Case {
        const char* input;
        bool ok;
        const char* text;
    } cases[] = {
        {"5 ab", false, ""},
        {"-1 ab", false, ""},
        {"abc", false, ""},
        {"", false, ""},
        {"3", false, ""},
        {"0", false, ""},
        {"0 ", true, ""},
        {"  2 ab", true, "ab"},
        {"2\nab", true, "ab"},
        {"2xab", true, "ab"},  // any one byte separates
        {"99999999999999999999999 a", false, ""},
        {"2000000000 ab", false, ""},
        {"4294967295 ab", false, ""},
    };
    // Leading whitespace before the length is allowed, and exactly one byte of any value must
    // follow it. A missing separator, too few bytes, a negative, non-numeric or overflowing
    // length, and lengths of 2000000000 or more without that many bytes all fail. Every failure
    // empties z rather than keeping "previous".
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        zstring z("previous");
        z.read_stream(in);
        EXPECT_EQ(!in.fail(), c.ok) << testing::PrintToString(c.input);
        EXPECT_STREQ(z.c_str(), c.text) << testing::PrintToString(c.input);
    }
    std::istringstream failed("3 abc");
    // A stream that has already failed also empties the text.
    failed.setstate(std::ios::failbit);
    zstring z("previous");
    z.read_stream(failed);
    EXPECT_STREQ(z.c_str(), "");
}

TEST(ZString, HugeAnnouncedLengthTakesNoMemoryForIt) {
    // The sanitizer reads its limit from the environment when a program
    // starts: there the death test starts this program afresh.
    const char* old = std::getenv("ASAN_OPTIONS");
    const std::string options = old ? old : "";
    const std::string style = GTEST_FLAG_GET(death_test_style);
    if (kSanitized) {
        // The sanitizer is told to refuse allocations over 256 MiB. The threadsafe style starts
        // the program afresh, so the new ASAN_OPTIONS takes effect in the child.
        setenv("ASAN_OPTIONS", (options + ":max_allocation_size_mb=256").c_str(), 1);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    EXPECT_EXIT(ReadHugeLengthUnderAddressLimit(), testing::ExitedWithCode(0), "");
    if (kSanitized) {
        // The flag and the variable are restored so later death tests and tests in the same
        // process see the old settings.
        GTEST_FLAG_SET(death_test_style, style);
        if (old)
            setenv("ASAN_OPTIONS", options.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
    }
}

TEST(ZString, LongAndOddTextsSurviveStreamForm) {
    // A 50000-byte text with an embedded space, line end and 0xFF byte survives the round trip.
    // Reading is governed by the length, not by delimiters, so the following "tail" record still
    // parses.
    std::string big(50000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    big[100] = ' ';
    big[200] = '\n';
    big[300] = '\xff';
    const zstring original(big.c_str());
    std::stringstream ss;
    original.write_stream(ss);
    zstring("tail").write_stream(ss);
    zstring back;
    back.read_stream(ss);
    ASSERT_FALSE(ss.fail());
    EXPECT_EQ(back.length(), 50000u);
    EXPECT_TRUE(back == original);
    back.read_stream(ss);
    EXPECT_STREQ(back.c_str(), "tail");
}

TEST(ZString, RandomAndTruncatedStreamInputNeverCrashes) {
    const std::string golden = ReadFileBytes(TestDataDir() + "/_H/zstring_stream.bin");
    ASSERT_FALSE(golden.empty());
    // Every truncation reads the whole texts before the cut, then fails and leaves it empty.
    const std::size_t ends[] = {5, 7, 10, 14, 32, 37};
    const char* texts[] = {"abc", "", "a", "bc", "two words\r\nline", "\xe9t\xe9"};
    ASSERT_EQ(golden.size(), 37u);
    for (std::size_t cut = 0; cut < golden.size(); ++cut) {
        std::istringstream in(golden.substr(0, cut));
        std::size_t whole = 0;
        zstring z;
        // read_stream returns the stream, so the loop stops at the first failed read.
        while (z.read_stream(in)) {
            ASSERT_LT(whole, 6u);
            EXPECT_STREQ(z.c_str(), texts[whole]);
            ++whole;
        }
        std::size_t expected = 0;
        while (expected < 6 && ends[expected] <= cut) ++expected;
        EXPECT_EQ(whole, expected) << "cut at " << cut;
        EXPECT_TRUE(z.is_null());
    }
    // A fixed seed makes the 2000 corrupted inputs the same on every run.
    std::mt19937 rng(12345);
    const char alphabet[] =
        "0123456789 -+\n\xff"
        "ab";
    for (int round = 0; round < 2000; ++round) {
        std::string input = golden;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e)
            input[rng() % input.size()] = alphabet[rng() % (sizeof alphabet - 1)];
        input.resize(rng() % (input.size() + 1));
        std::istringstream in(input);
        zstring z;
        while (z.read_stream(in)) EXPECT_LE(z.length(), input.size());
        EXPECT_TRUE(z.is_null());
    }
}

namespace {

// A read-only text of `size` bytes 'a' that costs little memory: one shared
// block mapped again and again, then the tail and the NUL. The first pass
// over it takes the page faults; later passes are quick.
class HugeText {
public:
    // Reserves the whole span without access, fills a 64 MiB memfd block with 'a', and maps that
    // block read-only into every slot but the last. The last slot is a private zeroed mapping
    // filled only up to size. For 0xFFFFFFF6: 63 full slots plus 67108854 bytes, with the 10 zero
    // bytes after them giving the NUL.
    explicit HugeText(std::size_t size) : size_(size) {
        const std::size_t slots = size / kSlot + 1;
        span_ = slots * kSlot;
        void* base =
            mmap(nullptr, span_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) return;
        base_ = static_cast<char*>(base);
        const int fd = memfd_create("zstring-huge", MFD_CLOEXEC);
        // Any failure leaves ok_ false, and the test asserts on it before using the text.
        if (fd < 0 || ftruncate(fd, kSlot) != 0) return;
        void* block = mmap(nullptr, kSlot, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (block == MAP_FAILED) return;
        std::memset(block, 'a', kSlot);
        // The 'a' bytes stay in the memfd after this writable view is unmapped, and every later
        // read-only mapping shares them.
        munmap(block, kSlot);
        for (std::size_t i = 0; i + 1 < slots; ++i)
            if (mmap(base_ + i * kSlot, kSlot, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) ==
                MAP_FAILED) {
                close(fd);
                return;
            }
        close(fd);
        char* tail = base_ + (slots - 1) * kSlot;
        // MAP_FIXED replaces the reserved pages in place, so the text stays contiguous from base_.
        if (mmap(tail, kSlot, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0) == MAP_FAILED)
            return;
        // Anonymous pages start zeroed, so only the text bytes are written and the byte at size is
        // already NUL.
        std::memset(tail, 'a', size - (slots - 1) * kSlot);
        ok_ = true;
    }
    // One munmap over span_ removes the reservation and every slot mapped into it.
    ~HugeText() {
        if (base_) munmap(base_, span_);
    }
    bool ok() const { return ok_; }
    const char* c_str() const { return base_; }

private:
    static constexpr std::size_t kSlot = 1u << 26;
    std::size_t size_;
    std::size_t span_ = 0;
    char* base_ = nullptr;
    bool ok_ = false;
};

TEST(zstring, SizesThatCannotBeHeldDoNotWrap) {
    // fits(held, added) is 1 only when the sum is at most max_length, computed without wrapping.
    // In 32 bits, 100 + 0xFFFFFFF6 would wrap to 90, which is why that case must give 0.
    const std::size_t max = zstring::max_length;
    struct Case {
        std::size_t held, added;
        int fits;
    } cases[] = {
        {0, 0, 1},           {0, max, 1}, {1, max - 1, 1},       {max, 0, 1},
        {max, 1, 0},         {1, max, 0}, {100, 0xFFFFFFF6u, 0}, {0, 0x100000000ull, 0},
        {0xFFFFFFFFu, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zstring::fits(c.held, c.added), c.fits) << c.held << " + " << c.added;
}

// A text near 4 GiB: the sum of the two lengths would wrap a 32-bit number
// (a tiny buffer, then a huge copy). It fails cleanly instead: an assignment
// leaves the text empty, the other operations leave the text unchanged.
TEST(zstring, TextsNearFourGibibytesFailCleanly) {
    HugeText huge(0xFFFFFFF6u);
    ASSERT_TRUE(huge.ok());
    // strlen confirms the mapping reads as one text of exactly 0xFFFFFFF6 bytes before any zstring
    // sees it.
    ASSERT_EQ(std::strlen(huge.c_str()), 0xFFFFFFF6u);

    zstring z("keep");
    z.append(huge.c_str());
    EXPECT_STREQ(z.c_str(), "keep");
    z.prepend(huge.c_str());
    EXPECT_STREQ(z.c_str(), "keep");
    z.insert(1, huge.c_str());
    EXPECT_STREQ(z.c_str(), "keep");
    // A failed assignment empties the text and keeps only a small buffer rather than one sized for
    // the huge source.
    z.assign(huge.c_str());
    EXPECT_TRUE(z.is_null());
    EXPECT_LE(z.capacity(), 64u);
}

}  // namespace

TEST(ZString, OverwriteHoldsTheTextAsAssignWould) {
    for (const std::string text : {"", "x", "a longer text of some bytes"}) {
        zstring z = "old text that goes";
        // overwrite(n) hands back room for exactly n bytes with the length already set to n. The
        // capacity matches a fresh assignment and every byte past the text is zero, so the caller
        // only copies the text in.
        char* room = z.overwrite(text.size());
        ASSERT_NE(room, nullptr);
        std::memcpy(room, text.data(), text.size());
        const zstring assigned(text.c_str());
        EXPECT_STREQ(z.c_str(), text.c_str());
        EXPECT_EQ(z.length(), text.size());
        EXPECT_EQ(z.capacity(), assigned.capacity());
        for (unsigned int i = static_cast<unsigned int>(text.size()); i < z.capacity(); ++i)
            EXPECT_EQ(z[i], '\0') << i;
    }
    zstring big = "kept?";
    // A size over max_length gives null and empties the text.
    EXPECT_EQ(big.overwrite(std::size_t(zstring::max_length) + 1), nullptr);
    EXPECT_STREQ(big.c_str(), "");
}

// A text assigned over one of its own length, or over a buffer a growth left
// of just the size it needs, ends as a fresh assignment: its bytes, its
// capacity, the room past it cleared. So does a text of the own buffer.
TEST(ZString, AssignmentOverABufferOfTheSameSizeEndsAsAFreshOne) {
    // same checks the bytes, a capacity equal to a fresh zstring of the same text, and zeros from
    // the length through the capacity inclusive.
    const auto same = [](const zstring& z, const char* text) {
        const zstring fresh(text);
        EXPECT_STREQ(z.c_str(), text);
        EXPECT_EQ(z.capacity(), fresh.capacity()) << text;
        for (unsigned int i = static_cast<unsigned int>(std::strlen(text)); i <= z.capacity(); ++i)
            EXPECT_EQ(z.c_str()[i], '\0') << text << " " << i;
    };
    zstring z = "abcdefgh";
    z = "12345678";
    same(z, "12345678");
    z = "";
    same(z, "");
    z = "";
    same(z, "");
    z.append("0123456789abcdef");  // grown to 16 + 16
    z.assign("0123456789abcdef");
    same(z, "0123456789abcdef");
    // Assigning the object's own c_str must read the source before the buffer is reset.
    z = z.c_str();
    same(z, "0123456789abcdef");
    zstring tail = "0123456789";
    tail.append("ab");              // 12 bytes, in the capacity 26 of 10
    tail.assign(tail.c_str() + 2);  // 10 bytes of its own text, moved down
    same(tail, "23456789ab");
    char* room = z.overwrite(16);
    ASSERT_NE(room, nullptr);
    std::memcpy(room, "fedcba9876543210", 16);
    same(z, "fedcba9876543210");
    z.assign(7L);
    same(z, "7");
}

// adopted() holds while the text lies in the buffer adopt took: an edit in
// place keeps it, a new buffer (an assignment, a growth, a copy) ends it, and
// a buffer adopt had to copy was never held.
TEST(ZString, AdoptedHoldsWhileTheTextIsInTheTakenBuffer) {
    // The buffer gets the text without a NUL and is handed over with its length and allocated
    // size. It is returned so the test can compare c_str against it.
    auto adoptInto = [](zstring& z, const char* text, std::size_t allocated) {
        const std::size_t n = std::strlen(text);
        char* buffer = new char[allocated];
        std::memcpy(buffer, text, n);
        z.adopt(buffer, n, allocated);
        return buffer;
    };
    zstring z;
    EXPECT_FALSE(z.adopted());
    const char* buffer = adoptInto(z, "body", 64);
    EXPECT_TRUE(z.adopted());
    EXPECT_EQ(z.c_str(), buffer);
    // A write through an index and an append that fits in the 64-byte room both keep the text in
    // the adopted buffer.
    z[0] = 'B';
    z.append("!");
    EXPECT_TRUE(z.adopted());
    EXPECT_STREQ(z.c_str(), "Body!");
    z.append(std::string(100, 'x').c_str());  // past the room: a new buffer
    EXPECT_FALSE(z.adopted());

    adoptInto(z, "body", 64);
    // A copy gets its own buffer, so it never reports adopted.
    EXPECT_FALSE(zstring(z).adopted());
    z = "other";
    EXPECT_FALSE(z.adopted());
    adoptInto(z, "body", 64);
    ASSERT_NE(z.overwrite(3), nullptr);
    EXPECT_FALSE(z.adopted());

    // Too small to hold the text and its room: copied, and freed.
    adoptInto(z, "body", 5);
    EXPECT_FALSE(z.adopted());
    EXPECT_STREQ(z.c_str(), "body");
}
