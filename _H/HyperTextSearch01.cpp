#include "_H/HyperTextSearch01.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// How the scanner works.
//
// A key matches at a place when its text, with every byte put through
// NormalizeChar and every run of blanks counted as one blank, begins the text
// from that place seen the same way. So both sides are compared as "collapsed"
// sequences, in which a whole blank run is one element, and NUL and 0xFF are
// barriers that no key spans.
//
// All keys are compiled into one Aho-Corasick automaton over the collapsed
// alphabet. A blank read right after a blank leaves the automaton where it is
// (the run is one element), which the transition table encodes directly, so the
// plain loop runs over raw bytes. The text is fed in chunks, each split into four
// streams run side by side; a stream that starts in the middle of a match is put
// right by running the exact state on until both agree.
//
// Up to sixteen keys that each begin with a word go without the automaton: a
// match can start only where two bytes of its key's first word (the rarest two
// in English text) stand at their places, in either case. A vector scan (AVX2
// where the processor has it, else SSE2) looks for those pairs 32 places at a
// time, and each key whose pair stands at a place is compared there in full.
//
// The automaton finds matches where they end; they are reported in order of where
// they start, then of key index. A found match waits in `found` until no match
// still unseen can start at or before it: the earliest such start is where the
// automaton's current string begins.

namespace {

// NormalizeChar as tables.
struct FoldTable {
    int norm[256];
    bool blank[256];
    FoldTable() {
        const HyperTextKey01 plain;
        for (int b = 0; b < 256; ++b) {
            norm[b] = plain.NormalizeChar(static_cast<unsigned char>(b));
            blank[b] = norm[b] == ' ';
        }
    }
};

const FoldTable& Fold() {
    static const FoldTable table;
    return table;
}

// Largest dense transition table built (cells); larger key sets use the sparse form.
constexpr std::size_t kDenseLimit = std::size_t{1} << 22;  // below 2^24: see div_mul
// Bytes fed per chunk, and the least a chunk needs to be split into streams.
constexpr unsigned kChunk = 16384;
constexpr unsigned kSplitMin = 1024;
// Up to this many keys are found by their byte pairs, without the automaton.
constexpr unsigned kPairKeys = 16;
// Bytes filtered per chunk on that path.
constexpr unsigned kFilterChunk = 65536;

// How common a folded byte is in news text (per mille, roughly); a pair of
// rare bytes lets the scan skip the most.
int Commonness(std::uint8_t c) {
    static const char kLetters[] = "ETAOINSHRDLCUMWFGYPBVKJXQZ";
    static const int kShare[] = {127, 91, 82, 75, 70, 67, 63, 61, 60, 43, 40, 28, 28,
                                 24,  24, 22, 20, 20, 19, 15, 10, 8,  2,  2,  1,  1};
    for (int k = 0; k < 26; ++k)
        if (kLetters[k] == c) return kShare[k];
    if (c >= '0' && c <= '9') return 5;
    if (c == '.' || c == ',') return 10;
    if (c == '-' || c == '\'' || c == '>') return 5;
    return c < 0x80 ? 2 : 1;
}

// A byte whose feeding entered a state that ends a key.
struct Hit {
    std::uint32_t pos;
    std::uint32_t state;
};

}  // namespace

// ---- HyperTextKey01 ----------------------------------------------------------

HyperTextKey01::HyperTextKey01() : id(0) {}

HyperTextKey01::~HyperTextKey01() = default;

int HyperTextKey01::NormalizeChar(unsigned char c) const {
    switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\r': return ' ';
    case 0xFF: return -1;
    default: break;
    }
    if (c >= 'a' && c <= 'z') return c - ('a' - 'A');
    return c;
}

int HyperTextKey01::MatchesAt(const char* place) const {
    if (place == nullptr || *place == '\0') return 0;
    const unsigned char* t = reinterpret_cast<const unsigned char*>(place);
    const unsigned char* k = reinterpret_cast<const unsigned char*>(key.c_str());
    for (;;) {
        if (*t == 0 || *k == 0) return *k == 0;
        const int ct = NormalizeChar(*t);
        if (ct == ' ')
            while (NormalizeChar(t[1]) == ' ') ++t;
        if (ct < 0) return 0;
        const int ck = NormalizeChar(*k);
        if (ck == ' ')
            while (NormalizeChar(k[1]) == ' ') ++k;
        if (ck < 0 || ct != ck) return 0;
        ++t;
        ++k;
    }
}

// ---- the automaton -----------------------------------------------------------

struct HyperTextSearch01::Machine {
    struct Builder;

    enum Mode { Dense16, Dense32, Sparse };

    Mode mode = Sparse;
    unsigned classes = 1;  // class 0: bytes no key holds (NUL and 0xFF among them)
    // Dense rows are `classes` cells wide; Id() divides by it with a multiply.
    std::uint64_t div_mul = 1;
    unsigned div_shift = 0;
    unsigned blank_class = 0;  // 0 when no key holds a blank
    std::uint8_t cls[256] = {};
    bool blank[256] = {};

    std::uint32_t first_out = 1;       // states from here on end at least one key; 0 is the root
    std::vector<std::uint32_t> depth;  // collapsed length of the state's string
    std::vector<std::uint8_t> spans_blank;  // the state's string holds a blank
    std::vector<std::uint32_t>
        own_begin;  // keys ending at state s: own[own_begin[s], own_begin[s+1])
    std::vector<std::uint32_t> own;
    std::vector<std::uint32_t>
        dict;  // next state down the fail chain with keys of its own; 0: none
    std::vector<std::uint8_t> starts_blank;  // per key index
    std::vector<std::uint32_t> empty_keys;

    // Few keys, each beginning with a word, are found without the automaton:
    // a vector scan finds the places where two bytes of a key's first word
    // stand, and each key is compared there (see Cursor::NextFiltered).
    enum Path { Automaton, Pairs };
    Path path = Automaton;
    struct Probe {
        std::uint32_t key;       // index in the order added
        std::uint32_t from, to;  // its collapsed bytes: probe_bytes[from, to)
        // Two bytes of its first word (folded, | 0x20) and their offsets.
        unsigned off1, off2;
        std::uint8_t byte1, byte2;
    };
    std::vector<Probe> probes;  // the live keys in the order added
    std::vector<std::uint8_t> probe_bytes;
    unsigned pair_reach = 0;       // the largest off2
    std::uint8_t norm8[256] = {};  // NormalizeChar, with 0 for -1

    // Whether the probe's key matches at t[s], within t[0, end).
    bool Matches(const Probe& k, const unsigned char* t, unsigned s, unsigned end) const {
        const std::uint8_t* b = probe_bytes.data() + k.from;
        const std::uint8_t* e = probe_bytes.data() + k.to;
        unsigned i = s;
        for (; b != e; ++b, ++i) {
            if (i >= end) return false;
            if (*b == ' ') {
                if (!blank[t[i]]) return false;
                while (i + 1 < end && blank[t[i + 1]]) ++i;
            } else if (norm8[t[i]] != *b) {
                return false;
            }
        }
        return true;
    }

    // Pairs: the first window start p in [p, last), stepping by 32, where
    // some probe's pair stands at one of p..p+31, with those places as bits;
    // `last` when none. The caller keeps last + pair_reach + 31 within the text.
    unsigned FindPairs(const unsigned char* t, unsigned p, unsigned last,
                       std::uint32_t& mask) const {
#if defined(__x86_64__) || defined(__i386__)
        static const bool avx2 = __builtin_cpu_supports("avx2");
        if (avx2) return FindPairsAvx2(t, p, last, mask);
#endif
#if defined(__SSE2__)
        return FindPairsSse2(t, p, last, mask);
#else
        for (; p < last; p += 32) {
            std::uint32_t bits = 0;
            for (unsigned i = 0; i < 32; ++i)
                for (const Probe& k : probes)
                    if ((t[p + i + k.off1] | 0x20) == k.byte1 &&
                        (t[p + i + k.off2] | 0x20) == k.byte2)
                        bits |= std::uint32_t{1} << i;
            if (bits != 0) {
                mask = bits;
                return p;
            }
        }
        return last;
#endif
    }

#if defined(__x86_64__) || defined(__i386__)
    __attribute__((target("avx2"))) unsigned FindPairsAvx2(const unsigned char* t, unsigned p,
                                                           unsigned last,
                                                           std::uint32_t& mask) const {
        const __m256i fold = _mm256_set1_epi8(0x20);
        if (probes.size() == 1) {
            const Probe& k = probes[0];
            const __m256i b1 = _mm256_set1_epi8(static_cast<char>(k.byte1));
            const __m256i b2 = _mm256_set1_epi8(static_cast<char>(k.byte2));
            const unsigned char* t1 = t + k.off1;
            const unsigned char* t2 = t + k.off2;
            for (; p < last; p += 32) {
                const __m256i a = _mm256_or_si256(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t1 + p)), fold);
                const __m256i b = _mm256_or_si256(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t2 + p)), fold);
                const unsigned bits = static_cast<unsigned>(_mm256_movemask_epi8(
                    _mm256_and_si256(_mm256_cmpeq_epi8(a, b1), _mm256_cmpeq_epi8(b, b2))));
                if (bits != 0) {
                    mask = bits;
                    return p;
                }
            }
            return last;
        }
        for (; p < last; p += 32) {
            __m256i any = _mm256_setzero_si256();
            for (const Probe& k : probes) {
                const __m256i a = _mm256_or_si256(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p + k.off1)), fold);
                const __m256i b = _mm256_or_si256(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + p + k.off2)), fold);
                any = _mm256_or_si256(
                    any, _mm256_and_si256(
                             _mm256_cmpeq_epi8(a, _mm256_set1_epi8(static_cast<char>(k.byte1))),
                             _mm256_cmpeq_epi8(b, _mm256_set1_epi8(static_cast<char>(k.byte2)))));
            }
            const unsigned bits = static_cast<unsigned>(_mm256_movemask_epi8(any));
            if (bits != 0) {
                mask = bits;
                return p;
            }
        }
        return last;
    }
#endif

#if defined(__SSE2__)
    unsigned FindPairsSse2(const unsigned char* t, unsigned p, unsigned last,
                           std::uint32_t& mask) const {
        const __m128i fold = _mm_set1_epi8(0x20);
        for (; p < last; p += 32) {
            __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
            for (const Probe& k : probes) {
                const __m128i b1 = _mm_set1_epi8(static_cast<char>(k.byte1));
                const __m128i b2 = _mm_set1_epi8(static_cast<char>(k.byte2));
                const unsigned char* t1 = t + p + k.off1;
                const unsigned char* t2 = t + p + k.off2;
                for (int h = 0; h < 2; ++h) {
                    const __m128i a = _mm_or_si128(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(t1 + 16 * h)), fold);
                    const __m128i b = _mm_or_si128(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(t2 + 16 * h)), fold);
                    const __m128i both =
                        _mm_and_si128(_mm_cmpeq_epi8(a, b1), _mm_cmpeq_epi8(b, b2));
                    (h == 0 ? lo : hi) = _mm_or_si128(h == 0 ? lo : hi, both);
                }
            }
            const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(lo)) |
                                  static_cast<unsigned>(_mm_movemask_epi8(hi)) << 16;
            if (bits != 0) {
                mask = bits;
                return p;
            }
        }
        return last;
    }
#endif

    // Pairs: each key that matches at t[pos], in the order added, into `found`.
    void TryPairsAt(const unsigned char* t, unsigned pos, unsigned end,
                    std::vector<std::uint64_t>& found) const {
        for (const Probe& k : probes)
            if (pos + k.off2 < end && (t[pos + k.off1] | 0x20) == k.byte1 &&
                (t[pos + k.off2] | 0x20) == k.byte2 && Matches(k, t, pos, end))
                found.push_back(std::uint64_t{pos} << 32 | k.key);
    }

    // Pairs: the matches that start in [from, to), in order.
    void FeedPairs(const unsigned char* t, unsigned from, unsigned to, unsigned end,
                   std::vector<std::uint64_t>& found) const {
        unsigned p = from;
        if (end >= pair_reach + 32) {
            const unsigned last = std::min(to, end - pair_reach - 32 + 1);
            while (p < last) {
                std::uint32_t mask = 0;
                p = FindPairs(t, p, last, mask);
                if (p >= last) break;
                for (; mask != 0; mask &= mask - 1) {
                    const unsigned pos = p + static_cast<unsigned>(__builtin_ctz(mask));
                    if (pos >= to) break;
                    TryPairsAt(t, pos, end, found);
                }
                p += 32;
            }
            // Windows cover 32 places each, the last one past `last`.
            if (p > last) p = std::min(to, p);
        }
        for (; p < to; ++p) TryPairsAt(t, p, end, found);
    }

    // Dense form: cell [s * classes + c] holds the next state times classes.
    std::vector<std::uint16_t> next16;
    std::vector<std::uint32_t> next32;

    // Sparse form: children sorted by class, and fail links.
    std::vector<std::uint32_t> kid_begin;
    std::vector<std::uint8_t> kid_class;
    std::vector<std::uint32_t> kid_state;
    std::vector<std::uint32_t> fail;
    std::vector<std::uint8_t> ends_blank;

    std::uint32_t Id(std::uint32_t row) const {
        return static_cast<std::uint32_t>((row * div_mul) >> div_shift);
    }

    std::uint32_t Step(std::uint32_t s, unsigned c) const {
        switch (mode) {
        case Dense16: return Id(next16[static_cast<std::size_t>(s) * classes + c]);
        case Dense32: return Id(next32[static_cast<std::size_t>(s) * classes + c]);
        case Sparse: break;
        }
        if (c == 0) return 0;
        for (;;) {
            if (c == blank_class && ends_blank[s]) return s;
            const std::uint8_t* b = kid_class.data() + kid_begin[s];
            const std::uint8_t* e = kid_class.data() + kid_begin[s + 1];
            const std::uint8_t* hit = std::lower_bound(b, e, static_cast<std::uint8_t>(c));
            if (hit != e && *hit == c) return kid_state[hit - kid_class.data()];
            if (s == 0) return 0;
            s = fail[s];
        }
    }

    // Feeds t[c0, c1) from `state`, appending a hit for every byte that enters a
    // state ending a key; returns the state after the chunk.
    std::uint32_t Chunk(const unsigned char* t, unsigned c0, unsigned c1, std::uint32_t state,
                        std::vector<Hit>& hits, std::vector<Hit> (&side)[4], bool many) const {
        switch (mode) {
        case Dense16:
            return many ? ChunkDense<true>(next16.data(), t, c0, c1, state, hits, side)
                        : ChunkDense<false>(next16.data(), t, c0, c1, state, hits, side);
        case Dense32:
            return many ? ChunkDense<true>(next32.data(), t, c0, c1, state, hits, side)
                        : ChunkDense<false>(next32.data(), t, c0, c1, state, hits, side);
        case Sparse: break;
        }
        std::uint32_t s = state;
        for (unsigned i = c0; i < c1; ++i) {
            s = Step(s, cls[t[i]]);
            if (s >= first_out) hits.push_back({i, s});
        }
        return s;
    }

    // many: hits are expected often, so every byte's state is written and
    // kept only when it ends a key (no branch to mispredict).
    template <bool many, class T>
    std::uint32_t ChunkDense(const T* next, const unsigned char* t, unsigned c0, unsigned c1,
                             std::uint32_t state, std::vector<Hit>& hits,
                             std::vector<Hit> (&side)[4]) const {
        const std::uint32_t out = first_out * classes;
        const unsigned n = c1 - c0;
        std::uint32_t s0 = state * classes;
        if (n < kSplitMin) {
            for (unsigned i = c0; i < c1; ++i) {
                s0 = next[s0 + cls[t[i]]];
                if (s0 >= out) hits.push_back({i, Id(s0)});
            }
            return Id(s0);
        }
        // Four streams; the last takes the odd bytes.
        const unsigned len = n / 4;
        const unsigned b1 = c0 + len, b2 = b1 + len, b3 = b2 + len;
        std::uint32_t s1 = 0, s2 = 0, s3 = 0;
        // The buffers only grow: their used length is n0 to n3.
        for (int k = 0; k < 4; ++k)
            if (side[k].size() < c1 - b3) side[k].resize(c1 - b3);
        Hit* h0 = side[0].data();
        Hit* h1 = side[1].data();
        Hit* h2 = side[2].data();
        Hit* h3 = side[3].data();
        std::size_t n0 = 0, n1 = 0, n2 = 0, n3 = 0;
        for (unsigned i = 0; i < len; ++i) {
            s0 = next[s0 + cls[t[c0 + i]]];
            s1 = next[s1 + cls[t[b1 + i]]];
            s2 = next[s2 + cls[t[b2 + i]]];
            s3 = next[s3 + cls[t[b3 + i]]];
            if constexpr (many) {
                h0[n0] = {c0 + i, s0};
                h1[n1] = {b1 + i, s1};
                h2[n2] = {b2 + i, s2};
                h3[n3] = {b3 + i, s3};
                n0 += s0 >= out;
                n1 += s1 >= out;
                n2 += s2 >= out;
                n3 += s3 >= out;
            } else if ((s0 >= out) | (s1 >= out) | (s2 >= out) | (s3 >= out)) {
                if (s0 >= out) h0[n0++] = {c0 + i, s0};
                if (s1 >= out) h1[n1++] = {b1 + i, s1};
                if (s2 >= out) h2[n2++] = {b2 + i, s2};
                if (s3 >= out) h3[n3++] = {b3 + i, s3};
            }
        }
        for (unsigned i = b3 + len; i < c1; ++i) {
            s3 = next[s3 + cls[t[i]]];
            h3[n3] = {i, s3};
            n3 += s3 >= out;
        }
        const std::size_t used[4] = {n0, n1, n2, n3};
        for (std::size_t j = 0; j < n0; ++j) hits.push_back({h0[j].pos, Id(h0[j].state)});
        // Streams 1 to 3 began at the root. Run the exact state on from each
        // start until it meets the stream's; from there the stream is right.
        const unsigned begin[4] = {c0, b1, b2, b3};
        const unsigned finish[4] = {b1, b2, b3, c1};
        const std::uint32_t last[4] = {s0, s1, s2, s3};
        std::uint32_t exact = s0;
        for (int k = 1; k < 4; ++k) {
            unsigned p = begin[k];
            std::uint32_t e = exact, f = 0;
            while (e != f && p < finish[k]) {
                const unsigned c = cls[t[p]];
                e = next[e + c];
                f = next[f + c];
                if (e >= out) hits.push_back({p, Id(e)});
                ++p;
            }
            if (e == f) {
                for (std::size_t j = 0; j < used[k]; ++j)
                    if (side[k][j].pos >= p) hits.push_back({side[k][j].pos, Id(side[k][j].state)});
                exact = last[k];
            } else {
                exact = e;
            }
        }
        return Id(exact);
    }
};

// ---- the scan position -------------------------------------------------------

struct HyperTextSearch01::Cursor {
    std::vector<Hit> hits;  // of the chunk fed last
    std::size_t hit_next = 0;
    std::vector<Hit> side[4];
    bool many_hits = false;  // the chunk fed last had a hit every 64 bytes or more often
    unsigned fed_to = 0;     // the text has been fed up to here
    std::uint32_t fed_state = 0;

    // Matches found and not yet reported, as place << 32 | key index, sorted;
    // those before `ready` can no longer be preceded by one still unseen.
    std::vector<std::uint64_t> found;
    std::size_t next = 0;
    std::size_t ready = 0;
    unsigned empty_to = 0;  // places before it have had their empty keys queued
    bool done = false;

    void Reset() {
        hits.clear();
        hit_next = 0;
        fed_to = 0;
        fed_state = 0;
        many_hits = false;
        found.clear();
        next = 0;
        ready = 0;
        empty_to = 0;
        done = false;
    }

    static std::uint64_t Entry(std::uint32_t place, std::uint32_t key) {
        return (std::uint64_t{place} << 32) | key;
    }

    // Where the string of state s begins, when the state was entered by the byte before `after`.
    static unsigned Start(const Machine& m, const unsigned char* t, unsigned after,
                          std::uint32_t s) {
        const std::uint32_t d = m.depth[s];
        // Without a blank run in it, the string is one byte per element.
        if (!m.spans_blank[s]) return after - d;
        unsigned i = after;
        for (std::uint32_t k = 0; k < d && i > 0; ++k) {
            --i;
            if (m.blank[t[i]])
                while (i > 0 && m.blank[t[i - 1]]) --i;
        }
        return i;
    }

    // Queues every key that ends with the byte of the hit.
    void AddHit(const Machine& m, const unsigned char* t, unsigned end, const Hit& h) {
        // Inside a blank run the state stays; its keys were queued at the run's first byte.
        if (m.blank[t[h.pos]] && h.pos > 0 && m.blank[t[h.pos - 1]]) return;
        for (std::uint32_t s = h.state; s != 0; s = m.dict[s]) {
            const std::uint32_t b = m.own_begin[s];
            const std::uint32_t e = m.own_begin[s + 1];
            if (b == e) continue;
            const unsigned first = Start(m, t, h.pos + 1, s);
            unsigned last = first;
            // A key that begins with a blank matches at every byte of the run.
            if (m.starts_blank[m.own[b]])
                while (last + 1 < end && m.blank[t[last + 1]]) ++last;
            for (unsigned p = first;; ++p) {
                for (std::uint32_t k = b; k < e; ++k) found.push_back(Entry(p, m.own[k]));
                if (p == last) break;
            }
        }
    }

    // Sorts found[from, end) into the sorted found[0, from). The new entries come
    // nearly in order, so this is an insertion sort while it stays cheap.
    void SortTail(std::size_t from) {
        std::size_t budget = 8 * (found.size() - from) + 64;
        for (std::size_t i = from; i < found.size(); ++i) {
            const std::uint64_t x = found[i];
            std::size_t j = i;
            while (j > 0 && found[j - 1] > x) {
                found[j] = found[j - 1];
                --j;
                if (--budget == 0) {
                    while (j > 0 && found[j - 1] > x) {
                        found[j] = found[j - 1];
                        --j;
                    }
                    found[j] = x;
                    std::sort(found.begin(), found.end());
                    return;
                }
            }
            found[j] = x;
        }
    }

    // The index of the next matching key, with its place; -1 at the end.
    long Next(const Machine& m, const unsigned char* t, unsigned end, unsigned& place) {
        for (;;) {
            if (next < ready) {
                const std::uint64_t x = found[next++];
                place = static_cast<unsigned>(x >> 32);
                return static_cast<long>(x & 0xFFFFFFFFu);
            }
            if (done) return -1;
            if (next > 0) {
                found.erase(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(next));
                next = 0;
                ready = 0;
            }
            if (m.path == Machine::Pairs)
                FeedFiltered(m, t, end);
            else
                FeedAutomaton(m, t, end);
        }
    }

    // Without the automaton the text is filtered chunk by chunk, each chunk's
    // matches found in order.
    void FeedFiltered(const Machine& m, const unsigned char* t, unsigned end) {
        if (fed_to < end) {
            const unsigned to = fed_to + std::min(kFilterChunk, end - fed_to);
            m.FeedPairs(t, fed_to, to, end, found);
            fed_to = to;
        }
        ready = found.size();
        done = ready == 0 && fed_to >= end;
    }

    // Feeds the automaton on and queues what it finds; `ready` tells how much
    // of it is final.
    void FeedAutomaton(const Machine& m, const unsigned char* t, unsigned end) {
        constexpr std::size_t kBatch = 64;
        const std::size_t before = found.size();
        // Any match still unseen starts at or after `frontier`.
        unsigned frontier = end;
        if (hit_next < hits.size()) {
            const std::size_t stop = std::min(hits.size(), hit_next + kBatch);
            for (; hit_next < stop; ++hit_next) AddHit(m, t, end, hits[hit_next]);
            if (stop < hits.size())
                frontier = Start(m, t, hits[stop - 1].pos + 1, hits[stop - 1].state);
            else if (fed_to < end)
                frontier = Start(m, t, fed_to, fed_state);
        } else if (fed_to < end) {
            hits.clear();
            hit_next = 0;
            const unsigned to = fed_to + std::min(kChunk, end - fed_to);
            fed_state = m.Chunk(t, fed_to, to, fed_state, hits, side, many_hits);
            many_hits = hits.size() * 64 > to - fed_to;
            fed_to = to;
            if (!hits.empty()) return;
            if (fed_to < end) frontier = Start(m, t, fed_to, fed_state);
        }
        if (!m.empty_keys.empty()) {
            for (unsigned q = empty_to; q < frontier; ++q)
                if (t[q] != 0)
                    for (std::uint32_t k : m.empty_keys) found.push_back(Entry(q, k));
            empty_to = std::max(empty_to, frontier);
        }
        SortTail(before);
        ready = static_cast<std::size_t>(
            std::lower_bound(found.begin(), found.end(), Entry(frontier, 0)) - found.begin());
        if (ready == 0 && frontier >= end) done = true;
    }
};

// ---- compiling the keys ------------------------------------------------------

// The phases of HyperTextSearch01::Compile, called in their order, and what
// each leaves for the next.
struct HyperTextSearch01::Machine::Builder {
    Builder(Machine& machine, const Array<HyperTextKey01, unsigned int>& keys, unsigned count)
        : m(&machine), keys(keys), n(count), fold(Fold()), from(count + 1, 0), live(count, 0) {
        std::memcpy(m->blank, fold.blank, sizeof m->blank);
    }

    // Each key as its collapsed sequence; keys holding 0xFF never match.
    void CollapseKeys() {
        for (unsigned i = 0; i < n; ++i) {
            const std::size_t base = flat.size();
            bool dead = false;
            for (const unsigned char* p =
                     reinterpret_cast<const unsigned char*>(keys[i].key.c_str());
                 *p; ++p) {
                const int c = fold.norm[*p];
                if (c < 0) {
                    dead = true;
                    break;
                }
                if (c == ' ' && flat.size() > base && flat.back() == ' ') continue;
                flat.push_back(static_cast<std::uint8_t>(c));
            }
            if (dead)
                flat.resize(base);
            else if (flat.size() == base)
                m->empty_keys.push_back(i);
            else
                live[i] = 1;
            from[i + 1] = static_cast<std::uint32_t>(flat.size());
        }
        for (std::uint8_t c : flat) used[c] = true;
    }

    // One class per byte value the keys hold, and the divide by the class count.
    void NumberClasses() {
        unsigned classes = 1;
        for (int c = 1; c < 256; ++c)
            if (used[c]) class_of[c] = static_cast<std::uint8_t>(classes++);
        m->classes = classes;
        // floor(x / classes) == (x * div_mul) >> div_shift for every x below 2^24,
        // which holds every cell index of a dense table.
        unsigned bits = 0;
        while ((1u << bits) < classes) ++bits;
        m->div_shift = 24 + bits;
        m->div_mul = ((std::uint64_t{1} << m->div_shift) + classes - 1) / classes;
        m->blank_class = used[' '] ? class_of[' '] : 0;
        for (int b = 0; b < 256; ++b) {
            const int c = fold.norm[b];
            m->cls[b] = (c > 0 && used[c]) ? class_of[c] : 0;
        }
    }

    // Whether the keys go without the automaton, and their probes: at most
    // kPairKeys keys, each beginning with a word (no empty key, none that
    // starts with a blank), each probed by the two rarest bytes of that word.
    void ChooseFilter() {
        if (!m->empty_keys.empty()) return;
        unsigned live_count = 0;
        for (unsigned i = 0; i < n; ++i) {
            if (!live[i]) continue;
            if (flat[from[i]] == ' ') return;
            ++live_count;
        }
        if (live_count == 0 || live_count > kPairKeys) return;
        m->path = Machine::Pairs;
        for (int b = 0; b < 256; ++b)
            m->norm8[b] = static_cast<std::uint8_t>(std::max(fold.norm[b], 0));
        for (unsigned i = 0; i < n; ++i) {
            if (!live[i]) continue;
            const std::uint8_t* k = flat.data() + from[i];
            unsigned word = 0;
            while (from[i] + word < from[i + 1] && k[word] != ' ') ++word;
            Machine::Probe probe{};
            probe.key = i;
            probe.from = static_cast<std::uint32_t>(m->probe_bytes.size());
            m->probe_bytes.insert(m->probe_bytes.end(), k, k + (from[i + 1] - from[i]));
            probe.to = static_cast<std::uint32_t>(m->probe_bytes.size());
            // The rarest byte, then the rarest other one (the same when the word has one).
            unsigned best = 0;
            for (unsigned j = 1; j < word; ++j)
                if (Commonness(k[j]) < Commonness(k[best])) best = j;
            unsigned second = best;
            for (unsigned j = 0; j < word; ++j)
                if (j != best && (second == best || Commonness(k[j]) < Commonness(k[second])))
                    second = j;
            probe.off1 = std::min(best, second);
            probe.off2 = std::max(best, second);
            probe.byte1 = static_cast<std::uint8_t>(k[probe.off1] | 0x20);
            probe.byte2 = static_cast<std::uint8_t>(k[probe.off2] | 0x20);
            m->pair_reach = std::max(m->pair_reach, probe.off2);
            m->probes.push_back(probe);
        }
    }

    // The trie, nodes numbered as created, children as sibling lists.
    void BuildTrie() {
        const std::size_t cap = flat.size() + 1;
        first_kid.reserve(cap);
        sibling.reserve(cap);
        node_depth.reserve(cap);
        edge.reserve(cap);
        node_blank.reserve(cap);
        node_span.reserve(cap);
        first_kid.push_back(0);
        sibling.push_back(0);
        node_depth.push_back(0);
        edge.push_back(0);
        node_blank.push_back(0);
        node_span.push_back(0);
        key_node.assign(n, 0);
        m->starts_blank.assign(n, 0);
        for (unsigned i = 0; i < n; ++i) {
            if (!live[i]) continue;
            std::uint32_t s = 0;
            for (std::uint32_t j = from[i]; j < from[i + 1]; ++j) {
                const std::uint8_t cc = class_of[flat[j]];
                std::uint32_t next = Child(s, cc);
                if (next == 0) {
                    next = static_cast<std::uint32_t>(first_kid.size());
                    first_kid.push_back(0);
                    sibling.push_back(first_kid[s]);
                    first_kid[s] = next;
                    if (s == 0) root_kid[cc] = next;
                    node_depth.push_back(node_depth[s] + 1);
                    edge.push_back(cc);
                    node_blank.push_back(flat[j] == ' ');
                    node_span.push_back(node_span[s] || flat[j] == ' ');
                }
                s = next;
            }
            key_node[i] = s;
            m->starts_blank[i] = flat[from[i]] == ' ';
        }
        count = first_kid.size();
        own_count.assign(count, 0);
        for (unsigned i = 0; i < n; ++i)
            if (live[i]) ++own_count[key_node[i]];
    }

    // Fail and dictionary links, breadth first.
    void LinkFailures() {
        order.reserve(count);
        order.push_back(0);
        fail.assign(count, 0);
        dict.assign(count, 0);
        for (std::size_t h = 0; h < order.size(); ++h) {
            const std::uint32_t u = order[h];
            for (std::uint32_t v = first_kid[u]; v != 0; v = sibling[v]) {
                std::uint32_t f = 0;
                if (u != 0) {
                    for (std::uint32_t g = fail[u];; g = fail[g]) {
                        const std::uint32_t w = Child(g, edge[v]);
                        if (w != 0) {
                            f = w;
                            break;
                        }
                        if (g == 0) break;
                    }
                }
                fail[v] = f;
                dict[v] = own_count[f] ? f : dict[f];
                order.push_back(v);
            }
        }
    }

    // Number the states that end no key first, so one comparison finds outputs.
    void NumberStates() {
        id.assign(count, 0);
        std::uint32_t next_id = 0;
        for (std::uint32_t u : order)
            if (own_count[u] == 0 && dict[u] == 0) id[u] = next_id++;
        m->first_out = next_id;
        for (std::uint32_t u : order)
            if (own_count[u] != 0 || dict[u] != 0) id[u] = next_id++;
    }

    // Per state under its number: its string's length and blank, its
    // dictionary link, and the keys it ends.
    void StoreOutputs() {
        m->depth.assign(count, 0);
        m->spans_blank.assign(count, 0);
        m->dict.assign(count, 0);
        m->own_begin.assign(count + 1, 0);
        for (std::size_t u = 0; u < count; ++u) {
            m->depth[id[u]] = node_depth[u];
            m->spans_blank[id[u]] = node_span[u];
            m->dict[id[u]] = dict[u] == 0 ? 0 : id[dict[u]];
            m->own_begin[id[u] + 1] = own_count[u];
        }
        for (std::size_t s = 0; s < count; ++s) m->own_begin[s + 1] += m->own_begin[s];
        m->own.assign(m->own_begin[count], 0);
        std::vector<std::uint32_t> at(m->own_begin.begin(), m->own_begin.end() - 1);
        for (unsigned i = 0; i < n; ++i)
            if (live[i]) m->own[at[id[key_node[i]]]++] = i;
    }

    // The transitions: a dense table where it fits, else the sparse form.
    void FillTransitions() {
        const std::size_t cells = count * m->classes;
        if (cells > kDenseLimit) {
            FillSparse();
        } else if (cells <= 65536) {
            m->mode = Machine::Dense16;
            FillDense(m->next16);
        } else {
            m->mode = Machine::Dense32;
            FillDense(m->next32);
        }
    }

    // The child of node s along class c, 0 for none.
    std::uint32_t Child(std::uint32_t s, std::uint8_t c) const {
        if (s == 0) return root_kid[c];
        for (std::uint32_t k = first_kid[s]; k != 0; k = sibling[k])
            if (edge[k] == c) return k;
        return 0;
    }

    // Each row starts as its fail state's row, filled earlier (breadth first).
    template <class T>
    void FillDense(std::vector<T>& table) const {
        const std::size_t width = m->classes;
        table.assign(count * width, 0);
        for (std::uint32_t u : order) {
            T* row = table.data() + static_cast<std::size_t>(id[u]) * width;
            if (u != 0)
                std::memcpy(row, table.data() + static_cast<std::size_t>(id[fail[u]]) * width,
                            width * sizeof(T));
            for (std::uint32_t v = first_kid[u]; v != 0; v = sibling[v])
                row[edge[v]] = static_cast<T>(id[v] * width);
            if (node_blank[u]) row[m->blank_class] = static_cast<T>(id[u] * width);
        }
    }

    void FillSparse() {
        m->mode = Machine::Sparse;
        m->fail.assign(count, 0);
        m->ends_blank.assign(count, 0);
        m->kid_begin.assign(count + 1, 0);
        for (std::size_t u = 0; u < count; ++u) {
            m->fail[id[u]] = id[fail[u]];
            m->ends_blank[id[u]] = node_blank[u];
            std::uint32_t kids = 0;
            for (std::uint32_t v = first_kid[u]; v != 0; v = sibling[v]) ++kids;
            m->kid_begin[id[u] + 1] = kids;
        }
        for (std::size_t s = 0; s < count; ++s) m->kid_begin[s + 1] += m->kid_begin[s];
        m->kid_class.assign(m->kid_begin[count], 0);
        m->kid_state.assign(m->kid_begin[count], 0);
        std::vector<std::pair<std::uint8_t, std::uint32_t>> kids;
        for (std::size_t u = 0; u < count; ++u) {
            kids.clear();
            for (std::uint32_t v = first_kid[u]; v != 0; v = sibling[v])
                kids.emplace_back(edge[v], id[v]);
            std::sort(kids.begin(), kids.end());
            std::uint32_t at = m->kid_begin[id[u]];
            for (const auto& [c, v] : kids) {
                m->kid_class[at] = c;
                m->kid_state[at] = v;
                ++at;
            }
        }
    }

    Machine* m;
    const Array<HyperTextKey01, unsigned int>& keys;
    const unsigned n;
    const FoldTable& fold;

    // CollapseKeys: key i is flat[from[i], from[i + 1]); live when it can match
    // and is not empty; used: the byte values the keys hold.
    std::vector<std::uint8_t> flat;
    std::vector<std::uint32_t> from;
    std::vector<std::uint8_t> live;
    bool used[256] = {};
    // NumberClasses: the class of each byte value, 0 for none.
    std::uint8_t class_of[256] = {};
    // BuildTrie: count nodes; the node each live key ends at, and how many keys end at each.
    std::vector<std::uint32_t> first_kid, sibling, node_depth;
    std::vector<std::uint8_t> edge, node_blank, node_span;
    std::uint32_t root_kid[256] = {};  // the root has the most children
    std::vector<std::uint32_t> key_node, own_count;
    std::size_t count = 0;
    // LinkFailures: the nodes breadth first, with their links.
    std::vector<std::uint32_t> order, fail, dict;
    // NumberStates: each node's state number.
    std::vector<std::uint32_t> id;
};

// ---- HyperTextSearch01 -------------------------------------------------------

HyperTextSearch01::HyperTextSearch01() = default;

HyperTextSearch01::~HyperTextSearch01() = default;

int HyperTextSearch01::AddKey(const char* key, int id) {
    if (id == -1) return 0;
    if (key_count_ >= keys_.Count()) {
        const unsigned int grow_to = key_count_ == 0             ? 1
                                     : key_count_ > UINT_MAX / 2 ? key_count_ + 1
                                                                 : key_count_ * 2;
        keys_[grow_to - 1];
    }
    HyperTextKey01& k = keys_[key_count_];
    k.key = key ? key : "";
    k.id = id;
    ++key_count_;
    stale_ = true;
    return 1;
}

int HyperTextSearch01::AddKey(const zstring& key, int id) { return AddKey(key.c_str(), id); }

int HyperTextSearch01::FindFirst(const char* text) {
    if (text == nullptr) return -1;
    const std::size_t n = std::strlen(text);
    return FindFirst(text, n > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(n));
}

int HyperTextSearch01::FindFirst(const char* text, unsigned int length) {
    if (text == nullptr || key_count_ == 0) return -1;
    text_ = text;
    length_ = length;
    key_index_ = 0;
    position_ = 0;
    if (stale_) Compile();
    cursor_->Reset();
    return Scan();
}

int HyperTextSearch01::FindNext() {
    if (text_ == nullptr || key_count_ == 0 || !cursor_) return -1;
    if (cursor_->done) return -1;
    if (stale_) {
        // Keys were added during the scan: scan again with them all and go on
        // after the match reported last.
        const unsigned int place = position_;
        const int index = key_index_;
        Compile();
        cursor_->Reset();
        for (;;) {
            unsigned int at = 0;
            const long k = cursor_->Next(*machine_, reinterpret_cast<const unsigned char*>(text_),
                                         length_, at);
            if (k < 0) {
                position_ = length_;
                return -1;
            }
            if (at > place || (at == place && k > index)) {
                position_ = at;
                key_index_ = static_cast<int>(k);
                return keys_[static_cast<unsigned int>(k)].id;
            }
        }
    }
    return Scan();
}

int HyperTextSearch01::Scan() {
    unsigned int at = 0;
    const long k =
        cursor_->Next(*machine_, reinterpret_cast<const unsigned char*>(text_), length_, at);
    if (k < 0) {
        position_ = length_;
        return -1;
    }
    position_ = at;
    key_index_ = static_cast<int>(k);
    return keys_[static_cast<unsigned int>(k)].id;
}

void HyperTextSearch01::Compile() {
    auto m = std::make_unique<Machine>();
    Machine::Builder build(*m, keys_, key_count_);
    build.CollapseKeys();
    build.NumberClasses();
    build.ChooseFilter();
    if (m->path == Machine::Automaton) {
        build.BuildTrie();
        build.LinkFailures();
        build.NumberStates();
        build.StoreOutputs();
        build.FillTransitions();
    }
    machine_ = std::move(m);
    if (!cursor_) cursor_ = std::make_unique<Cursor>();
    stale_ = false;
}
