#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

#include "_H/zstring.h"
#include "newsclient/TextBuffer.h"

// Text that arrives a few bytes at a time is moved to a new buffer a number
// of times that grows with the logarithm of its size, whatever room each
// piece asks for.
TEST(TextBuffer, PiecesAreMovedLogarithmicallyOften) {
    constexpr std::size_t kTotal = 1 << 20;
    for (const std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(700)}) {
        for (const std::size_t asked : {std::size_t(1), std::size_t(64 * 1024)}) {
            SCOPED_TRACE(testing::Message() << "piece " << piece << ", room asked " << asked);
            TextBuffer text;
            std::string want;
            while (text.size() < kTotal) {
                ASSERT_TRUE(text.MakeRoom(std::max(asked, piece)));
                ASSERT_GE(text.Room(), piece);
                for (std::size_t i = 0; i < piece; ++i) {
                    const char c = static_cast<char>('a' + (text.size() + i) % 26);
                    text.data()[text.size() + i] = c;
                    want.push_back(c);
                }
                ASSERT_TRUE(text.Extend(piece));
            }
            EXPECT_EQ(text.view(), want);
            // Doubling from the first allocation: 20 doublings reach 1 MiB from 1 byte.
            EXPECT_LE(text.Allocations(), 22u);
            EXPECT_LE(text.TextCapacity(), 2 * (kTotal + asked + piece));
        }
    }
}

// TextCapacity counts the text's bytes only; the spare bytes behind it are
// in what Release hands out, and a zstring takes that buffer as it is.
TEST(TextBuffer, CapacityLeavesOutTheSpareBytes) {
    TextBuffer text;
    EXPECT_EQ(text.TextCapacity(), 0u);
    EXPECT_EQ(text.allocated(), 0u);
    ASSERT_TRUE(text.ReserveText(100));
    EXPECT_EQ(text.TextCapacity(), 100u);
    EXPECT_EQ(text.Room(), 100u);
    EXPECT_GT(text.allocated(), text.TextCapacity());
    ASSERT_TRUE(text.Assign(std::string(100, 'x')));
    EXPECT_EQ(text.Room(), 0u);
    EXPECT_EQ(text.Allocations(), 1u);

    const std::size_t size = text.size();
    const std::size_t allocated = text.allocated();
    const char* buffer = text.data();
    zstring s;
    s.adopt(text.Release(), size, allocated);
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_TRUE(s.adopted());
    EXPECT_EQ(s.length(), 100u);
    EXPECT_EQ(text.data(), nullptr);
    EXPECT_EQ(text.TextCapacity(), 0u);
    EXPECT_EQ(text.Allocations(), 0u);
}

// A growth that cannot be had says so and leaves the text as it was; so
// does an Extend past the room. Truncate only ever shortens.
TEST(TextBuffer, NoFailureIsSilent) {
    constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();
    TextBuffer text;
    ASSERT_TRUE(text.Assign("abc"));
    const char* before = text.data();
    EXPECT_FALSE(text.ReserveText(kHuge));
    EXPECT_FALSE(text.MakeRoom(kHuge - 1));
    EXPECT_FALSE(text.Append("x", kHuge - 1));
    EXPECT_EQ(text.view(), "abc");
    EXPECT_EQ(text.data(), before);

    const std::size_t room = text.Room();
    EXPECT_FALSE(text.Extend(room + 1));
    EXPECT_EQ(text.view(), "abc");
    EXPECT_TRUE(text.Extend(room));
    EXPECT_EQ(text.size(), 3 + room);

    text.Truncate(2);
    EXPECT_EQ(text.view(), "ab");
    text.Truncate(10);
    EXPECT_EQ(text.view(), "ab");
    // A text assigned from its own bytes.
    ASSERT_TRUE(text.Assign(text.view().substr(1)));
    EXPECT_EQ(text.view(), "b");
}
