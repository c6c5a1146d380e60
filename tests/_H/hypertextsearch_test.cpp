#include "_H/HyperTextSearch01.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// ---- the plain scan: every key tried at every place, as the scanner is defined --

int PlainNormalize(unsigned char c) {
    if (c == '\t' || c == '\n' || c == '\v' || c == '\r') return ' ';
    if (c == 0xFF) return -1;
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    return c;
}

bool PlainMatchesAt(const std::string& key, const unsigned char* t) {
    if (*t == 0) return false;
    const unsigned char* k = reinterpret_cast<const unsigned char*>(key.c_str());
    for (;;) {
        if (*t == 0 || *k == 0) return *k == 0;
        const int ct = PlainNormalize(*t);
        if (ct == ' ')
            while (PlainNormalize(t[1]) == ' ') ++t;
        if (ct == -1) return false;
        const int ck = PlainNormalize(*k);
        if (ck == ' ')
            while (PlainNormalize(k[1]) == ' ') ++k;
        if (ck == -1 || ct != ck) return false;
        ++t;
        ++k;
    }
}

class PlainScanner {
public:
    int AddKey(const std::string& key, int id) {
        if (id == -1) return 0;
        keys_.push_back({key, id});
        return 1;
    }
    int FindFirst(const char* text, unsigned length) {
        if (text == nullptr || keys_.empty()) return -1;
        text_ = reinterpret_cast<const unsigned char*>(text);
        length_ = length;
        index_ = 0;
        position_ = 0;
        return Scan();
    }
    int FindNext() {
        if (text_ == nullptr || keys_.empty()) return -1;
        if (++index_ > keys_.size()) index_ = 0;
        return Scan();
    }
    unsigned Position() const { return position_; }
    unsigned KeyIndex() const { return index_; }

private:
    int Scan() {
        while (position_ <= length_) {
            for (unsigned k = index_; k < keys_.size(); ++k)
                if (PlainMatchesAt(keys_[k].first, text_ + position_)) {
                    index_ = k;
                    return keys_[k].second;
                }
            ++position_;
            index_ = 0;
        }
        return -1;
    }

    std::vector<std::pair<std::string, int>> keys_;
    const unsigned char* text_ = nullptr;
    unsigned length_ = 0;
    unsigned position_ = 0;
    unsigned index_ = 0;
};

// (place, key index, id) of one reported match.
using Hit = std::tuple<unsigned, unsigned, int>;

template <class Scanner>
std::vector<Hit> Collect(Scanner& s, const std::string& text) {
    std::vector<Hit> hits;
    for (int id = s.FindFirst(text.data(), static_cast<unsigned>(text.size())); id != -1;
         id = s.FindNext())
        hits.emplace_back(s.Position(), static_cast<unsigned>(s.KeyIndex()), id);
    // Once done, it stays done.
    EXPECT_EQ(s.FindNext(), -1);
    EXPECT_EQ(s.FindNext(), -1);
    return hits;
}

std::vector<Hit> Fast(const std::vector<std::string>& keys, const std::vector<int>& ids,
                      const std::string& text) {
    HyperTextSearch01 s;
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(s.AddKey(keys[i].c_str(), ids[i]), 1);
    return Collect(s, text);
}

std::vector<Hit> Plain(const std::vector<std::string>& keys, const std::vector<int>& ids,
                       const std::string& text) {
    PlainScanner s;
    for (std::size_t i = 0; i < keys.size(); ++i) s.AddKey(keys[i], ids[i]);
    return Collect(s, text);
}

std::vector<int> Ids(std::size_t n) {
    std::vector<int> ids;
    for (std::size_t i = 0; i < n; ++i) ids.push_back(static_cast<int>(i) * 7 + 3);
    return ids;
}

// ---- the defined cases ------------------------------------------------------

TEST(HyperTextSearch01, ReportsByPlaceThenKeyOrder) {
    HyperTextSearch01 s;
    ASSERT_EQ(s.AddKey("ab", 1), 1);
    ASSERT_EQ(s.AddKey("b", 2), 1);
    const char text[] = "xAB b";
    EXPECT_EQ(s.FindFirst(text), 1);
    EXPECT_EQ(s.Position(), 1u);
    EXPECT_EQ(s.FindNext(), 2);
    EXPECT_EQ(s.Position(), 2u);
    EXPECT_EQ(s.FindNext(), 2);
    EXPECT_EQ(s.Position(), 4u);
    EXPECT_EQ(s.FindNext(), -1);
    EXPECT_EQ(s.FindNext(), -1);
}

TEST(HyperTextSearch01, OverlappingAndRepeatedMatchesAreEachReported) {
    EXPECT_EQ(Fast({"AA"}, {5}, "aaa"), (std::vector<Hit>{{0, 0, 5}, {1, 0, 5}}));
    // Keys that are prefixes of each other, and duplicates, at one place: in the order added.
    EXPECT_EQ(Fast({"abc", "a", "ab", "a"}, {1, 2, 3, 4}, "zABC"),
              (std::vector<Hit>{{1, 0, 1}, {1, 1, 2}, {1, 2, 3}, {1, 3, 4}}));
    // A short key found before a long one that starts earlier still comes after it.
    EXPECT_EQ(Fast({"cd", "abcdef"}, {1, 2}, "abcdef"), (std::vector<Hit>{{0, 1, 2}, {2, 0, 1}}));
}

TEST(HyperTextSearch01, WhiteSpaceRunsCountAsOneBlank) {
    const std::vector<std::string> texts = {"A\tB", "a  b", "a\r\nb", "x a \t\r\n\v b"};
    for (const char* key : {"a b", "a  b", "a\tb"})
        for (const std::string& text : texts) {
            HyperTextSearch01 s;
            s.AddKey(key, 9);
            EXPECT_EQ(s.FindFirst(text.c_str()), 9) << '[' << key << "] in [" << text << ']';
            EXPECT_EQ(s.FindNext(), -1);
        }
    // Form feed is not white space here.
    HyperTextSearch01 s;
    s.AddKey("a b", 1);
    EXPECT_EQ(s.FindFirst("a\fb"), -1);
    // A key that begins with a blank matches at every byte of a blank run.
    EXPECT_EQ(Fast({" b"}, {1}, "a \t b"), (std::vector<Hit>{{1, 0, 1}, {2, 0, 1}, {3, 0, 1}}));
    // One that ends with a blank matches once before the run, not at each of its bytes.
    EXPECT_EQ(Fast({"a "}, {1}, "a   a"), (std::vector<Hit>{{0, 0, 1}}));
}

TEST(HyperTextSearch01, KeysNeverRunPastTheTextOrThroughByteFF) {
    EXPECT_EQ(Fast({"abcd"}, {1}, "xabc"), std::vector<Hit>{});
    EXPECT_EQ(Fast({"a "}, {1}, "a"), std::vector<Hit>{});
    EXPECT_EQ(Fast({"ab", "\xFF", "a\xFF"}, {1, 2, 3},
                   "a\xFF"
                   "b ab"),
              (std::vector<Hit>{{4, 0, 1}}));
    // Bytes 0x80 and up stand for themselves; only A-Z fold.
    EXPECT_EQ(Fast({"\xE9t\xC9"}, {1}, "\xE9T\xC9 \xC9t\xC9"), (std::vector<Hit>{{0, 0, 1}}));
}

TEST(HyperTextSearch01, EmptyKeyMatchesAtEveryByteBeforeTheEnd) {
    EXPECT_EQ(Fast({"", "b"}, {1, 2}, "ab\xFF"),
              (std::vector<Hit>{{0, 0, 1}, {1, 0, 1}, {1, 1, 2}, {2, 0, 1}}));
    EXPECT_EQ(Fast({""}, {1}, ""), std::vector<Hit>{});
    HyperTextSearch01 s;
    s.AddKey(nullptr, 4);
    EXPECT_EQ(s.FindFirst("x"), 4);
    EXPECT_EQ(s.FindNext(), -1);
}

TEST(HyperTextSearch01, AddKeyRefusesOnlyIdMinusOne) {
    HyperTextSearch01 s;
    EXPECT_EQ(s.AddKey("a", -1), 0);
    EXPECT_EQ(s.KeyCount(), 0u);
    EXPECT_EQ(s.FindFirst("a"), -1);
    for (int id : {0, 1999, 123456789, INT_MAX, INT_MIN, -2}) EXPECT_EQ(s.AddKey("a", id), 1);
    EXPECT_EQ(s.KeyCount(), 6u);
    EXPECT_EQ(s.Key(1).id, 1999);
    EXPECT_STREQ(s.Key(1).key.c_str(), "a");
    std::vector<int> got;
    for (int id = s.FindFirst("A"); id != -1; id = s.FindNext()) got.push_back(id);
    EXPECT_EQ(got, (std::vector<int>{0, 1999, 123456789, INT_MAX, INT_MIN, -2}));
}

TEST(HyperTextSearch01, NoTextOrNoKeysFindsNothing) {
    HyperTextSearch01 s;
    EXPECT_EQ(s.FindNext(), -1);
    EXPECT_EQ(s.FindFirst("abc"), -1);
    s.AddKey("b", 1);
    EXPECT_EQ(s.FindNext(), -1);
    EXPECT_EQ(s.FindFirst(nullptr), -1);
    EXPECT_EQ(s.FindFirst(nullptr, 3), -1);
    EXPECT_EQ(s.FindFirst(""), -1);
    EXPECT_EQ(s.FindNext(), -1);
}

TEST(HyperTextSearch01, LengthBoundsTheScanAndNulBytesSplitIt) {
    HyperTextSearch01 s;
    s.AddKey("ab", 1);
    const char text[] = "abab";
    EXPECT_EQ(s.FindFirst(text, 3), 1);
    EXPECT_EQ(s.Position(), 0u);
    EXPECT_EQ(s.FindNext(), -1);
    const std::string split("a\0b ab", 6);
    EXPECT_EQ(Fast({"ab", "a"}, {1, 2}, split),
              (std::vector<Hit>{{0, 1, 2}, {4, 0, 1}, {4, 1, 2}}));
}

TEST(HyperTextSearch01, OneScannerServesManyTexts) {
    HyperTextSearch01 s;
    s.AddKey("free software", 10);
    s.AddKey("gnu", 11);
    EXPECT_EQ(Collect(s, "Free  Software"), (std::vector<Hit>{{0, 0, 10}}));
    EXPECT_EQ(Collect(s, "a GNU"), (std::vector<Hit>{{2, 1, 11}}));
    // The first scan may be left unfinished.
    EXPECT_EQ(s.FindFirst("gnu gnu"), 11);
    EXPECT_EQ(Collect(s, "gnu"), (std::vector<Hit>{{0, 1, 11}}));
}

TEST(HyperTextSearch01, KeyAddedDuringAScanTakesPartFromThere) {
    const std::string text = "b ab ba";
    HyperTextSearch01 fast;
    PlainScanner plain;
    for (auto* k : {"b", "ab"}) {
        fast.AddKey(k, static_cast<int>(std::string(k).size()));
        plain.AddKey(k, static_cast<int>(std::string(k).size()));
    }
    EXPECT_EQ(fast.FindFirst(text.c_str()), plain.FindFirst(text.c_str(), 7));
    EXPECT_EQ(fast.FindNext(), plain.FindNext());
    fast.AddKey("a", 100);
    plain.AddKey("a", 100);
    for (;;) {
        const int want = plain.FindNext();
        ASSERT_EQ(fast.FindNext(), want);
        if (want == -1) break;
        EXPECT_EQ(fast.Position(), plain.Position());
    }
}

TEST(HyperTextKey01, MatchesAtAndNormalizeChar) {
    HyperTextKey01 k;
    EXPECT_EQ(k.id, 0);
    EXPECT_EQ(k.NormalizeChar('a'), 'A');
    EXPECT_EQ(k.NormalizeChar('Z'), 'Z');
    EXPECT_EQ(k.NormalizeChar('\t'), ' ');
    EXPECT_EQ(k.NormalizeChar('\v'), ' ');
    EXPECT_EQ(k.NormalizeChar('\f'), '\f');
    EXPECT_EQ(k.NormalizeChar(0xE9), 0xE9);
    EXPECT_EQ(k.NormalizeChar(0xFF), -1);
    struct Case {
        const char* key;
        const char* text;
        int want;
    } cases[] = {
        {"free software", "FREE  \r\nsoftware!", 1},
        {"free software", "freesoftware", 0},
        {"ab", "a", 0},
        {"", "x", 1},
        {"", "", 0},
        {"a\xFF", "a\xFF", 0},
        {" ", "\t\t", 1},
    };
    for (const Case& c : cases) {
        k.key = c.key;
        EXPECT_EQ(k.MatchesAt(c.text), c.want) << c.key << " / " << c.text;
    }
    EXPECT_EQ(k.MatchesAt(nullptr), 0);
}

// ---- the scanner against the plain scan on generated texts and keys ---------

// Bytes that make many matches, blank runs, folds, barriers and high bytes.
const std::string kPool = std::string("aAbBcC  \t\r\n\v\f\xFF\xE9\x80", 17);

std::string RandomBytes(std::mt19937& rng, std::size_t n, const std::string& pool) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += pool[rng() % pool.size()];
    return s;
}

// Flips letter case and swaps white-space bytes, which must not change the matches.
std::string Disguise(std::mt19937& rng, std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z' && rng() % 2)
            c = static_cast<char>(c - 'a' + 'A');
        else if (c == ' ' && rng() % 3 == 0)
            c = "\t\r\n\v"[rng() % 4];
    }
    return s;
}

struct Generated {
    std::vector<std::string> keys;
    std::vector<int> ids;
    std::string text;
};

Generated Generate(std::mt19937& rng, const std::string& pool, std::size_t text_len,
                   std::size_t key_count, std::size_t key_len, bool allow_nul) {
    Generated g;
    g.text = RandomBytes(rng, text_len, pool);
    if (allow_nul && !g.text.empty() && rng() % 2) g.text[rng() % g.text.size()] = '\0';
    for (std::size_t i = 0; i < key_count; ++i) {
        std::string k;
        const unsigned kind = rng() % 10;
        const std::size_t len = 1 + rng() % key_len;
        if (kind < 4 && g.text.size() > 0) {
            // Taken from the text, so it matches somewhere.
            const std::size_t at = rng() % g.text.size();
            k = Disguise(rng, g.text.substr(at, len));
            k = k.substr(0, k.find('\0'));
        } else if (kind < 6 && !g.keys.empty()) {
            // A prefix or an extension of an earlier key, or the same key again.
            const std::string& other = g.keys[rng() % g.keys.size()];
            if (kind == 4)
                k = other.substr(0, rng() % (other.size() + 1));
            else
                k = rng() % 2 ? other : other + RandomBytes(rng, 1 + rng() % 3, pool);
        } else if (kind == 6 && rng() % 8 == 0) {
            k = "";
        } else {
            k = RandomBytes(rng, len, pool);
        }
        g.keys.push_back(k);
        g.ids.push_back(static_cast<int>(rng() % 5000));  // ids may repeat
    }
    return g;
}

void ExpectSame(const Generated& g, const std::string& what) {
    const std::vector<Hit> want = Plain(g.keys, g.ids, g.text);
    const std::vector<Hit> got = Fast(g.keys, g.ids, g.text);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << what << " at hit " << i;
}

TEST(HyperTextSearch01, AgreesWithPlainScanOnSmallAlphabets) {
    std::mt19937 rng(20261215);
    for (int round = 0; round < 3000; ++round) {
        const Generated g = Generate(rng, kPool, rng() % 120, 1 + rng() % 12, 8, true);
        ExpectSame(g, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
}

TEST(HyperTextSearch01, AgreesWithPlainScanOnAllBytes) {
    std::string every;
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    std::mt19937 rng(77);
    for (int round = 0; round < 300; ++round) {
        const Generated g = Generate(rng, every + "  \t\r\n", 400, 1 + rng() % 40, 4, true);
        ExpectSame(g, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
}

TEST(HyperTextSearch01, AgreesWithPlainScanOnLongBlankRuns) {
    std::mt19937 rng(5);
    const std::string pool = std::string("ab        \t\r\n", 14);
    for (int round = 0; round < 300; ++round) {
        const Generated g = Generate(rng, pool, 300, 1 + rng() % 6, 6, false);
        ExpectSame(g, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
}

TEST(HyperTextSearch01, AgreesWithPlainScanOnLongTexts) {
    // Long enough to be fed in several chunks and streams, with matches and
    // blank runs across their borders.
    std::mt19937 rng(4242);
    const std::string pools[] = {kPool, std::string("abc   \t\r\n", 9), "ab"};
    for (int round = 0; round < 24; ++round) {
        const std::string& pool = pools[round % 3];
        Generated g = Generate(rng, pool, 1000 + rng() % 70000, 1 + rng() % 16, 10, round % 4 == 0);
        ExpectSame(g, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
    // A state deeper than a whole stream: the streams never agree on their own.
    Generated g;
    g.text.assign(5000, 'a').append(1, 'b').append(1000, 'a');
    g.keys = {std::string(2500, 'A').append(1, 'b'), "ab", "ba"};
    g.ids = {1, 2, 3};
    ExpectSame(g, "long repeat");
}

TEST(HyperTextSearch01, AgreesWithPlainScanWithFewKeysAndChangingHitRates) {
    // One to four keys are found from their byte pairs, sixteen places at a
    // time: texts long and short, keys at both ends, cases, blanks and barriers.
    std::mt19937 rng(1616);
    const std::string pools[] = {kPool, "abAB  \t\r\n@`", "aaaaaaab", std::string("ab\xff\0 ", 5)};
    for (int round = 0; round < 400; ++round) {
        const std::string& pool = pools[round % 4];
        const std::size_t len = round % 10 == 0 ? 20000 + rng() % 30000 : rng() % 300;
        Generated g = Generate(rng, pool, len, 1 + rng() % 4, 1 + rng() % 9, round % 3 == 0);
        if (round % 5 == 0 && !g.text.empty()) {
            // A key that ends the text, and one that begins it.
            const std::size_t n = 1 + rng() % std::min<std::size_t>(g.text.size(), 20);
            g.keys[0] = Disguise(rng, g.text.substr(g.text.size() - n));
            g.keys[0] = g.keys[0].substr(0, g.keys[0].find('\0'));
            g.keys.push_back(Disguise(rng, g.text.substr(0, n)));
            g.keys.back() = g.keys.back().substr(0, g.keys.back().find('\0'));
            g.ids.push_back(4999);
        }
        ExpectSame(g, "round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
    // More keys, over a text whose matches come thick, then not at all, then thick again.
    for (int round = 0; round < 6; ++round) {
        Generated g = Generate(rng, "abAB \n", 40000, 5 + rng() % 8, 6, false);
        g.text.replace(10000 + rng() % 5000, 20000, std::string(20000, 'x'));
        ExpectSame(g, "thick and thin " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
    // Pairs of bytes that fold alike without being letters.
    Generated g;
    g.text = std::string(40, 'x') + "@A`a@a`A" + std::string(40, 'x') + "@a";
    g.keys = {"@a", "`A"};
    g.ids = {1, 2};
    ExpectSame(g, "folded punctuation");
}

TEST(HyperTextSearch01, AgreesWithPlainScanWithUpToSixteenKeysAcrossChunks) {
    // Up to sixteen keys are found by a vector scan of 32 places at a time,
    // 64 KiB a chunk: matches across the chunks' borders, in the last places
    // of the text, keys with blanks after their first word, one-letter first
    // words, keys that never match (0xFF) and duplicates, 1 to 17 keys.
    std::mt19937 rng(6464);
    const std::string pool = "abcAB  \n\t";
    for (std::size_t count = 1; count <= 17; ++count) {
        Generated g = Generate(rng, pool, 131072 + 40 + rng() % 64, count, 12, count % 4 == 0);
        for (std::size_t i = 0; i < g.keys.size(); ++i) {
            if (g.keys[i].empty() || g.keys[i][0] == ' ' || g.keys[i][0] == '\t' ||
                g.keys[i][0] == '\n')
                g.keys[i] = "c" + g.keys[i];
        }
        // Keys planted across each border and at the very end.
        for (const std::size_t at :
             {std::size_t{65536 - 5}, std::size_t{131072 - 1}, g.text.size() - 9})
            g.text.replace(at, 9, "Cab bcAaB");
        g.keys.back() = count % 2 ? "cab BCAAB" : "CAB\xff";
        if (count > 2) g.keys[count - 2] = g.keys[0];
        if (count > 3) g.keys[count - 3] = "a ab";
        ExpectSame(g, std::to_string(count) + " keys");
        if (HasFatalFailure()) return;
    }
}

TEST(HyperTextSearch01, ReadsNoByteOutsideTheTextGiven) {
    // The text is exactly as long as given, with no NUL after it; under the
    // address sanitizer a read past its end fails. What follows the length in
    // memory never completes a match.
    for (const std::size_t n : {1u, 31u, 32u, 33u, 63u, 64u, 65u, 100u, 65536u + 77u}) {
        for (const std::size_t keys : {1u, 5u, 16u, 40u}) {
            std::vector<char> text(n + 3, 'x');
            for (std::size_t i = 0; i < 3 && i < n; ++i) text[n - 1 - i] = "ZQw"[2 - i];
            text[n] = 'k';
            const std::unique_ptr<char[]> exact(new char[n]);
            std::memcpy(exact.get(), text.data(), n);
            HyperTextSearch01 s;
            PlainScanner plain;
            for (std::size_t k = 0; k < keys; ++k) {
                const std::string key = k == 0 ? "zqwk" : k == 1 ? "zqw" : "zq" + std::to_string(k);
                s.AddKey(key.c_str(), static_cast<int>(k));
                plain.AddKey(key, static_cast<int>(k));
            }
            std::vector<Hit> got, want;
            for (int id = s.FindFirst(exact.get(), static_cast<unsigned>(n)); id != -1;
                 id = s.FindNext())
                got.emplace_back(s.Position(), static_cast<unsigned>(s.KeyIndex()), id);
            const std::string terminated(text.data(), n);
            for (int id = plain.FindFirst(terminated.c_str(), static_cast<unsigned>(n)); id != -1;
                 id = plain.FindNext())
                want.emplace_back(plain.Position(), plain.KeyIndex(), id);
            EXPECT_EQ(got, want) << n << " bytes, " << keys << " keys";
            if (n >= 3 && keys > 1) {
                EXPECT_FALSE(got.empty()) << n << " bytes, " << keys << " keys";
            }
        }
    }
}

TEST(HyperTextSearch01, FoldsOnlyAsciiLettersWithFewKeysAndMany) {
    // Bytes above 0x7F stand for themselves: a UTF-8 or Latin-1 capital never
    // matches its small letter, also where the two differ by the letter-case bit.
    for (const std::size_t extra : {0u, 30u}) {
        std::vector<std::string> keys = {"\xC3\xA9t\xC3\xA9", "caf\xE9"};
        for (std::size_t i = 0; i < extra; ++i) keys.push_back("qz" + std::to_string(i));
        const std::string text = "\xC3\x89T\xC3\x89 \xC3\xA9T\xC3\xA9 CAF\xC9 caf\xE9";
        EXPECT_EQ(Fast(keys, Ids(keys.size()), text), (std::vector<Hit>{{6, 0, 3}, {17, 1, 10}}))
            << keys.size() << " keys";
    }
}

TEST(HyperTextSearch01, AgreesWithPlainScanOnLargeKeySets) {
    // Key sets from a few thousand to a few hundred thousand states, over wide alphabets.
    std::string letters;
    for (int b = 0x21; b < 0x7F; ++b) letters += static_cast<char>(b);
    std::mt19937 rng(314);
    struct Size {
        std::size_t keys, len, text;
    } sizes[] = {{300, 10, 1500}, {3000, 12, 1500}, {20000, 30, 800}};
    for (const Size& size : sizes) {
        const Generated g =
            Generate(rng, letters + "   \t\r\n", size.text, size.keys, size.len, false);
        ExpectSame(g, std::to_string(size.keys) + " keys");
    }
}

TEST(HyperTextSearch01, ManyKeysKeepTheirOrderAndIds) {
    HyperTextSearch01 s;
    const std::vector<int> ids = Ids(2500);
    for (int i = 0; i < 2500; ++i) {
        const std::string key = std::string(1, 'w').append(std::to_string(i));
        ASSERT_EQ(s.AddKey(key.c_str(), ids[i]), 1);
    }
    EXPECT_EQ(s.KeyCount(), 2500u);
    EXPECT_STREQ(s.Key(1234).key.c_str(), "w1234");
    EXPECT_EQ(s.Key(1234).id, ids[1234]);
    // "w12" holds the keys w1 and w12, both starting at 0.
    EXPECT_EQ(Collect(s, "W12"), (std::vector<Hit>{{0, 1, ids[1]}, {0, 12, ids[12]}}));
}

}  // namespace
