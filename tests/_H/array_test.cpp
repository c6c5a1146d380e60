/*
 * Tests for Array, a growable array indexed by an unsigned type whose non-const operator[] grows
 * it with default elements, along with Extend, Insert, Remove, copying and a text stream form. A
 * new or emptied array has no elements and one spare slot. Spare slots are used before any
 * reallocation, and a slot freed by Remove comes back default-constructed. The stream form is a
 * count and a blank, then each element's own form, as in "2 1 a2 bc". A read clears the array
 * first, checks the count against the input and keeps the elements read before any failure.
 */
#include "_H/array"
#include "_H/zstring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestHome.h"

namespace {

using TextArray = Array<zstring, unsigned int>;
using StreamArray = Array<n_stream, unsigned int>;
using IntArray = Array<int, unsigned int>;

// An element type without a stream form of its own.
struct PlainRecord {
    // A non-zero default value shows whether a slot was default-constructed.
    int value = 7;
};

template <class A>
std::vector<std::string> Texts(const A& a) {
    std::vector<std::string> out;
    for (unsigned int i = 0; i < a.Count(); ++i) out.emplace_back(a[i].c_str());
    return out;
}

template <class A>
void Fill(A& a, std::initializer_list<const char*> texts) {
    // Assigns through operator[], so Fill grows the array one element at a time, starting with the
    // spare slot.
    unsigned int i = 0;
    for (const char* t : texts) a[i++] = t;
}

std::string Written(const StreamArray& a) {
    std::ostringstream os;
    a.write(os);
    return os.str();
}

using V = std::vector<std::string>;

}  // namespace

TEST(Array, NewArrayUsesItsSpareSlotFirst) {
    IntArray a;
    // Extend(n) adds n + 1 elements and returns 1 only when it reallocates. b's first call uses
    // its spare slot (0), the second has none (1), and Extend(2) takes b from 2 to 5.
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.Spare(), 1u);
    a[0] = 9;
    EXPECT_EQ(a.Count(), 1u);
    EXPECT_EQ(a.Spare(), 0u);
    IntArray b;
    EXPECT_EQ(b.Extend(0), 0);  // the spare slot: no reallocation
    EXPECT_EQ(b.Extend(0), 1);
    EXPECT_EQ(b.Count(), 2u);
    EXPECT_EQ(b.Extend(2), 1);  // n + 1 more
    EXPECT_EQ(b.Count(), 5u);
}

TEST(Array, IndexingPastTheEndGrowsWithDefaults) {
    IntArray n;
    // Writing index 5 of an empty array grows it to 6, with 0..4 as default ints. Merely naming
    // n[7] through the non-const operator also grows it, to 8.
    n[5] = 1;
    EXPECT_EQ(n.Count(), 6u);
    for (unsigned int i = 0; i < 5; ++i) EXPECT_EQ(n[i], 0) << i;
    n[7];
    EXPECT_EQ(n.Count(), 8u);

    TextArray t;
    t[2] = "c";
    EXPECT_EQ(Texts(t), (V{"", "", "c"}));

    const IntArray& cn = n;
    // The const operator[] returns a default value past the end instead of growing the array.
    EXPECT_EQ(cn[100], 0);  // read-only indexing does not grow
    EXPECT_EQ(n.Count(), 8u);
}

TEST(Array, GetReportsPastTheEnd) {
    TextArray a;
    Fill(a, {"a", "b", "c"});
    zstring out("junk");
    // Get returns 1 and the element when the index is in range. Past the end it returns 0 and
    // resets out to an empty string rather than leaving "junk".
    EXPECT_EQ(a.Get(2, out), 1);
    EXPECT_STREQ(out.c_str(), "c");
    out = "junk";
    EXPECT_EQ(a.Get(3, out), 0);
    EXPECT_STREQ(out.c_str(), "");
}

TEST(Array, Insert) {
    struct Case {
        V start;
        const char* x;
        unsigned int pos;
        V want;
    } cases[] = {
        {{"a", "b"}, "x", 0, {"x", "a", "b"}},
        {{"a", "b"}, "x", 1, {"a", "x", "b"}},
        {{"a", "b"}, "x", 2, {"a", "b", "x"}},
        {{"a", "b"}, "x", 4, {"a", "b", "", "", "x"}},
        {{}, "x", 0, {"x"}},
    };
    // A position beyond the end pads with default strings: inserting at 4 into two elements gives
    // five, with two blanks between.
    for (const Case& c : cases) {
        TextArray a;
        for (unsigned int i = 0; i < c.start.size(); ++i) a[i] = c.start[i].c_str();
        a.Insert(c.x, c.pos);
        EXPECT_EQ(Texts(a), c.want) << c.x << " at " << c.pos;
    }

    TextArray far;
    Fill(far, {"a", "b"});
    far.Insert("x", 10);
    EXPECT_EQ(far.Count(), 11u);
    EXPECT_STREQ(far[10].c_str(), "x");
    // The padding elements are null strings, not strings holding an empty text.
    for (unsigned int i = 2; i < 10; ++i) EXPECT_TRUE(far[i].is_null()) << i;
}

TEST(Array, InsertInTheMiddleKeepsSpareSlots) {
    TextArray a;
    Fill(a, {"a", "b"});
    a.Insert("x", 0);  // reallocates with 99 spare slots
    EXPECT_EQ(a.Count(), 3u);
    EXPECT_EQ(a.Spare(), 99u);
    a.Insert("y", 1);  // takes a spare slot
    EXPECT_EQ(a.Count(), 4u);
    EXPECT_EQ(a.Spare(), 98u);
    EXPECT_EQ(Texts(a), (V{"x", "y", "a", "b"}));
    a[5] = "z";  // growth by index uses the spare slots too
    EXPECT_EQ(a.Spare(), 96u);
    EXPECT_EQ(Texts(a), (V{"x", "y", "a", "b", "", "z"}));
}

TEST(Array, InsertOfOwnElementSurvivesReallocation) {
    TextArray a;
    Fill(a, {"first", "second"});
    // With at most one spare slot, the middle insert must reallocate, and its argument refers into
    // the storage being replaced. The result shows the value survives.
    ASSERT_LE(a.Spare(), 1u);
    a.Insert(a[1], 0);  // the middle insert reallocates
    EXPECT_EQ(Texts(a), (V{"second", "first", "second"}));

    TextArray b;
    Fill(b, {"only"});
    b.Insert(b[0], 3);  // past the end: growth by index reallocates
    EXPECT_EQ(Texts(b), (V{"only", "", "", "only"}));

    TextArray c;
    Fill(c, {"p", "q"});
    c.Insert("r", 0);
    // With several spare slots no reallocation happens. c[2] is "q" before the insert and is
    // shifted to index 3 during it, yet "q" is what lands at index 0.
    ASSERT_GT(c.Spare(), 1u);
    c.Insert(c[2], 0);  // spare slot; the element itself moves during the shift
    EXPECT_EQ(Texts(c), (V{"q", "r", "p", "q"}));
}

TEST(Array, ClearAssignAndCopy) {
    StreamArray a;
    Fill(a, {"a", "b", "c"});
    StreamArray b;
    // Assignment copies the elements deeply and leaves no spare slot. Assigning from an empty
    // array returns b to zero elements and one spare slot.
    b = a;
    EXPECT_EQ(Texts(b), (V{"a", "b", "c"}));
    EXPECT_EQ(b.Spare(), 0u);
    b[0] = "changed";
    EXPECT_STREQ(a[0].c_str(), "a");  // deep copy

    const StreamArray& same = b;
    b = same;  // self-assignment changes nothing
    EXPECT_EQ(b.Count(), 3u);

    const StreamArray empty;
    b = empty;
    EXPECT_EQ(b.Count(), 0u);
    EXPECT_EQ(b.Spare(), 1u);

    StreamArray copy(a);
    EXPECT_EQ(Texts(copy), (V{"a", "b", "c"}));

    // Clear and Empty both return to zero elements with one spare slot.
    a.Clear();
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.Spare(), 1u);
    copy.Empty();
    EXPECT_EQ(copy.Count(), 0u);
    EXPECT_EQ(copy.Spare(), 1u);
}

TEST(Array, CopyElementsCopiesOnlyWhatBothHold) {
    IntArray big;
    for (unsigned int i = 0; i < 5; ++i) big[i] = static_cast<int>(i) + 1;
    IntArray small;
    small[1] = 0;  // count 2
    // CopyElements assigns only as many elements as both arrays hold, and never changes either
    // count.
    small.CopyElements(big);
    EXPECT_EQ(small.Count(), 2u);
    EXPECT_EQ(small[0], 1);
    EXPECT_EQ(small[1], 2);

    IntArray fewer;
    fewer[0] = 42;
    big.CopyElements(fewer);  // only element 0 changes; nothing is read past fewer's end
    EXPECT_EQ(big.Count(), 5u);
    EXPECT_EQ(big[0], 42);
    EXPECT_EQ(big[4], 5);
}

TEST(Array, Remove) {
    struct Case {
        unsigned int index;
        V want;
    } cases[] = {
        {1, {"a", "c"}},
        {0, {"b", "c"}},
        {2, {"a", "b"}},
        {3, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        TextArray a;
        Fill(a, {"a", "b", "c"});
        // Index 3 is past the last of three elements, so it changes nothing. Other indices close
        // the gap.
        a.Remove(c.index);
        EXPECT_EQ(Texts(a), c.want) << c.index;
    }
    // The slot given up by Remove comes back as a default element.
    TextArray a;
    Fill(a, {"a", "b", "c"});
    a.Remove(1);
    // After Remove the freed last slot becomes one spare. Growth by index reuses it as a default
    // element, not the "c" that was there before.
    EXPECT_EQ(a.Spare(), 1u);
    a[2];
    EXPECT_EQ(Texts(a), (V{"a", "c", ""}));
}

TEST(Array, IdsCountPerElementType) {
    struct Fresh {
        int v = 0;
    };
    // Ids count per element type from 0, in construction order. A type local to this test means no
    // other array of it exists before these three.
    Array<Fresh> first;
    Array<Fresh> second;
    Array<Fresh> third;
    EXPECT_EQ(first.Id(), 0);
    EXPECT_EQ(second.Id(), 1);
    EXPECT_EQ(third.Id(), 2);
}

TEST(ArrayDeathTest, GrowOutsideExtendStops) {
    IntArray a;
    // Calling Grow directly, outside Extend, ends the process with a message containing
    // "hyper_safe".
    EXPECT_DEATH(a.Grow(1), "hyper_safe");
}

// ---- list stream form ------------------------------------------------------

TEST(Array, StreamFormGolden) {
    TestHome home;
    // The stored golden form must be 22 bytes long, and the empty list's form must be exactly "0
    // ".
    const std::string golden = ReadFileBytes(TestDataDir() + "/_H/array_nstream.bin");
    const std::string empty = ReadFileBytes(TestDataDir() + "/_H/array_empty.bin");
    ASSERT_EQ(golden.size(), 22u);
    ASSERT_EQ(empty, "0 ");

    StreamArray a;
    Fill(a, {"a", "", "two words", "\r\n"});
    EXPECT_EQ(Written(a), golden);
    EXPECT_EQ(Written(StreamArray()), empty);

    StreamArray back;
    // A read replaces whatever the array held, so "stale" does not survive.
    back[0] = "stale";
    std::istringstream in(golden);
    back.read(in);
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(Texts(back), (V{"a", "", "two words", "\r\n"}));

    std::istringstream ein(empty);
    back.read(ein);
    EXPECT_FALSE(ein.fail());
    EXPECT_EQ(back.Count(), 0u);
}

TEST(Array, WorkedExample) {
    StreamArray a;
    Fill(a, {"a", "bc"});
    // Count 2 and a blank, then "1 a" and "2 bc": each element is its length, a blank and its
    // bytes, with no separator between elements.
    EXPECT_EQ(Written(a), "2 1 a2 bc");
    // The count promises three elements but only two follow. The stream fails and the two elements
    // read stay.
    std::istringstream in("3 1 a2 bc");
    StreamArray b;
    b.read(in);
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(Texts(b), (V{"a", "bc"}));
}

TEST(Array, ElementsWithoutStreamFormWriteOnlyTheCount) {
    Array<PlainRecord> p;
    p[2].value = 1;
    std::ostringstream os;
    // PlainRecord has no stream form, so only the count is written. Reading "4 " yields four
    // default records, each with value 7.
    p.write(os);
    EXPECT_EQ(os.str(), "3 ");

    std::istringstream in("4 ");
    p.read(in);
    EXPECT_FALSE(in.fail());
    ASSERT_EQ(p.Count(), 4u);
    EXPECT_EQ(p[3].value, 7);

    std::istringstream huge("4000000000 ");
    p.read(huge);  // no input backs these elements: refused, nothing allocated
    EXPECT_TRUE(huge.fail());
    // The refused read also leaves the array empty.
    EXPECT_EQ(p.Count(), 0u);
}

TEST(Array, BadCountsFailWithoutElements) {
    struct Case {
        const char* input;
        bool ok;
        V want;
    } cases[] = {
        {"-1 ", false, {}},
        {"-1 1 a", false, {}},
        {"abc", false, {}},
        {"", false, {}},
        {"2", false, {}},
        {"0 ", true, {}},
        {" 1\n1 a", true, {"a"}},
        {"99999999999999999999999 1 a", false, {}},
        {"4294967296 1 a", false, {}},
        {"4000000000 1 a1 b", false, {"a", "b"}},  // elements arrive as they are read
        {"2000000000 1 a", false, {"a"}},
        {"2 1 a9 bc", false, {"a"}},
    };
    // Every case starts from {"old"}, and even a failing read clears it. Negative, non-numeric,
    // blank-less and over-range counts fail with no elements. A large count in range fails at the
    // first missing element and keeps those already read. "9 bc" fails because only two bytes
    // follow.
    for (const Case& c : cases) {
        StreamArray a;
        Fill(a, {"old"});
        std::istringstream in(c.input);
        a.read(in);
        EXPECT_EQ(!in.fail(), c.ok) << testing::PrintToString(c.input);
        EXPECT_EQ(Texts(a), c.want) << testing::PrintToString(c.input);
    }

    StreamArray a;
    Fill(a, {"old"});
    std::istringstream failed("1 1 a");
    // The stream has already failed on entry, so nothing is read, yet the array is still emptied.
    failed.setstate(std::ios::failbit);
    a.read(failed);
    EXPECT_EQ(a.Count(), 0u);
}

TEST(Array, TruncatedAndRandomInputNeverCrashes) {
    const std::string golden = ReadFileBytes(TestDataDir() + "/_H/array_nstream.bin");
    ASSERT_EQ(golden.size(), 22u);
    // Ends of the count and of each element in the golden bytes.
    const std::size_t ends[] = {5, 7, 18, 22};
    const V all{"a", "", "two words", "\r\n"};
    // Every proper prefix of the golden bytes must fail, keeping only the elements complete before
    // the cut; a cut at 7 keeps the first two.
    for (std::size_t cut = 0; cut < golden.size(); ++cut) {
        StreamArray a;
        std::istringstream in(golden.substr(0, cut));
        a.read(in);
        EXPECT_TRUE(in.fail()) << cut;
        std::size_t expected = 0;
        while (expected < 4 && ends[expected] <= cut) ++expected;
        EXPECT_EQ(Texts(a), V(all.begin(), all.begin() + expected)) << "cut at " << cut;
    }

    // A fixed seed keeps the edits reproducible. Doubled golden input gets random bytes
    // overwritten and is truncated at random, then read until failure. No read may leave more
    // elements than there are input bytes.
    std::mt19937 rng(2024);
    const char alphabet[] =
        "0123456789 -\n\xff"
        "a";
    for (int round = 0; round < 3000; ++round) {
        std::string input = golden + golden;
        const int edits = 1 + static_cast<int>(rng() % 5);
        for (int e = 0; e < edits; ++e)
            input[rng() % input.size()] = alphabet[rng() % (sizeof alphabet - 1)];
        input.resize(rng() % (input.size() + 1));
        std::istringstream in(input);
        StreamArray a;
        while (a.read(in)) EXPECT_LE(a.Count(), input.size());
        EXPECT_LE(a.Count(), input.size());
    }
}

TEST(Array, LongListsRoundTrip) {
    StreamArray a;
    for (unsigned int i = 0; i < 300; ++i) {
        zstring t;
        // Assigning an int gives its decimal text, so elements such as "17 item\n" hold a blank
        // and a newline that the length-prefixed form must carry through.
        t = static_cast<int>(i);
        t.append(" item\n");
        a[i] = t;
    }
    std::stringstream ss;
    a.write(ss);
    StreamArray b;
    b.read(ss);
    ASSERT_FALSE(ss.fail());
    EXPECT_EQ(Texts(b), Texts(a));
}

// ---- growth ------------------------------------------------------------------

namespace {

// Counts how often elements are copied rather than moved.
struct Tracked {
    static inline int copies = 0;
    int value = 0;
    Tracked() = default;
    explicit Tracked(int v) : value(v) {}
    Tracked(const Tracked& o) : value(o.value) { ++copies; }
    Tracked(Tracked&& o) noexcept : value(o.value) {}
    Tracked& operator=(const Tracked& o) {
        value = o.value;
        ++copies;
        return *this;
    }
    Tracked& operator=(Tracked&& o) noexcept {
        value = o.value;
        return *this;
    }
};

}  // namespace

TEST(Array, AppendingOneAtATimeReallocatesRarely) {
    IntArray a;
    int reallocations = 0;
    // 100000 single appends with at most 40 reallocations require capacity to grow by a factor,
    // not by a fixed step.
    for (unsigned int i = 0; i < 100000; ++i) reallocations += a.Extend(0);
    EXPECT_EQ(a.Count(), 100000u);
    EXPECT_LE(reallocations, 40);

    // Growth moves the elements; it does not copy them.
    Tracked::copies = 0;
    Array<Tracked> t;
    // The temporary is move-assigned into the slot. Any copy made while assigning or growing would
    // raise Tracked::copies.
    for (int i = 0; i < 5000; ++i) t[static_cast<unsigned int>(i)] = Tracked(i);
    EXPECT_EQ(Tracked::copies, 0);
    for (unsigned int i = 0; i < 5000; ++i) ASSERT_EQ(t[i].value, static_cast<int>(i));

    // Slots handed out again start as default elements, whatever they held.
    TextArray s;
    for (unsigned int i = 0; i < 1000; ++i) s[i] = "full";
    // Removing index 0 500 times leaves 500 elements plus freed slots that once held "full".
    // Growing back to 900 must give null strings in 500..899.
    for (unsigned int i = 0; i < 500; ++i) s.Remove(0);
    s[899];
    EXPECT_EQ(s.Count(), 900u);
    for (unsigned int i = 500; i < 900; ++i) ASSERT_TRUE(s[i].is_null()) << i;
}

TEST(Array, InsertingItsOwnElementsAtAnySize) {
    // Against a vector, at sizes where the insert reallocates and where it uses spare slots.
    std::mt19937 rng(16);
    TextArray a;
    std::vector<std::string> model;
    for (int step = 0; step < 3000; ++step) {
        // pos ranges up to n + 2, so some inserts land past the end and pad. The model pads the
        // same way with resize before its insert.
        const unsigned int n = a.Count();
        const unsigned int from = n ? static_cast<unsigned int>(rng() % n) : 0;
        const unsigned int pos = static_cast<unsigned int>(rng() % (n + 3));
        const std::string item = n ? model[from] : "first";
        if (n)
            a.Insert(a[from], pos);
        else
            a.Insert("first", pos);
        if (pos >= model.size()) model.resize(pos);
        model.insert(model.begin() + std::min<std::size_t>(pos, model.size()), item);
        if (step % 7 == 0) {
            const std::string fresh = "e" + std::to_string(step);
            // Every seventh step appends through a[a.Count()], mixing growth by index into the
            // sequence.
            a[a.Count()] = fresh.c_str();
            model.push_back(fresh);
        }
        ASSERT_EQ(a.Count(), model.size()) << step;
    }
    EXPECT_EQ(Texts(a), model);
}
