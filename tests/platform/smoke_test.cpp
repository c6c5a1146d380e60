/*
 * Checks that TestHome points HOME and TMPDIR at folders of its own, lets files be written and
 * read back there, and puts HOME back when it ends. Also checks that the fake window services hold
 * posted work until Drain and answer message boxes from a preset list.
 */
#include "tests/support/TestHome.h"
#include <cstdlib>
#include <gtest/gtest.h>

TEST(TestHome, SetsPrivateDirectories) {
    // HOME as it was before, or "" when unset, so the value after the scope can be compared with
    // it.
    std::string before = std::getenv("HOME") ? std::getenv("HOME") : "";
    {
        TestHome h;
        EXPECT_EQ(std::string(std::getenv("HOME")), h.home());
        EXPECT_EQ(std::string(std::getenv("TMPDIR")), h.tmp());
        EXPECT_TRUE(WriteFileBytes(h.path("tmp/x"), "ab\r\n"));
        EXPECT_EQ(ReadFileBytes(h.path("tmp/x")), "ab\r\n");
    }
    // The TestHome has been destroyed here, so HOME must be back to the value saved at the start.
    EXPECT_EQ(std::string(std::getenv("HOME") ? std::getenv("HOME") : ""), before);
}

#include "platform/WindowServices.h"
#include "tests/support/FakeWindowServices.h"
#include <thread>

TEST(WindowServices, PostedWorkRunsInOrderOnDrain) {
    FakeWindowServices fake;
    std::vector<int> order;
    std::thread t([&] {
        for (int i = 0; i < 100; ++i)
            platform::Services().PostToGui([&order, i] { order.push_back(i); });
    });
    t.join();
    // The posting thread has ended, yet none of the work has run: PostToGui only queues it until
    // Drain.
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(fake.Drain(), 100);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(WindowServices, FakeRecordsBoxesAndAnswers) {
    FakeWindowServices fake;
    fake.boxAnswers.push_back(platform::mrYes);
    EXPECT_EQ(platform::Services().MessageBox("Warning", "Sure?", platform::MsgButtons::YesNo),
              platform::mrYes);
    // The one queued answer was used by the first box, so this box gets mrNo.
    EXPECT_EQ(platform::Services().MessageBox("Error", "x", platform::MsgButtons::YesNo),
              platform::mrNo);
    ASSERT_EQ(fake.boxes.size(), 2u);
    EXPECT_EQ(fake.boxes[0].caption, "Warning");
    EXPECT_EQ(fake.boxes[1].text, "x");
}
