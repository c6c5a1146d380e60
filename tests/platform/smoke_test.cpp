#include <gtest/gtest.h>
#include <cstdlib>
#include "tests/support/TestHome.h"

TEST(TestHome, SetsPrivateDirectories) {
    std::string before = std::getenv("HOME") ? std::getenv("HOME") : "";
    {
        TestHome h;
        EXPECT_EQ(std::string(std::getenv("HOME")), h.home());
        EXPECT_EQ(std::string(std::getenv("TMPDIR")), h.tmp());
        EXPECT_TRUE(WriteFileBytes(h.path("tmp/x"), "ab\r\n"));
        EXPECT_EQ(ReadFileBytes(h.path("tmp/x")), "ab\r\n");
    }
    EXPECT_EQ(std::string(std::getenv("HOME") ? std::getenv("HOME") : ""), before);
}
