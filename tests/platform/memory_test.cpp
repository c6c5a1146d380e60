#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// The hint leaves the bytes alone, whatever the range: empty, inside one
// page, not aligned, many pages.
TEST(Memory, TheLargeBufferHintKeepsTheBytes) {
    std::vector<char> buffer(8 * 1024 * 1024 + 123, 'k');
    const struct {
        std::size_t offset, length;
    } cases[] = {{0, 0}, {1, 10}, {4095, 4098}, {17, buffer.size() - 17}, {0, buffer.size()}};
    for (const auto& c : cases) {
        platform::AdviseLargeBuffer(buffer.data() + c.offset, c.length);
        std::memset(buffer.data() + c.offset, 'w', c.length);
        for (std::size_t i = 0; i < buffer.size(); i += 4093)
            ASSERT_EQ(buffer[i], i >= c.offset && i < c.offset + c.length ? 'w' : 'k') << i;
        std::memset(buffer.data(), 'k', buffer.size());
    }
    platform::AdviseLargeBuffer(nullptr, 0);
}
