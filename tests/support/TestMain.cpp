// main of every test program: fills in the environment the tests expect when
// the runner did not set it, then runs the tests.
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::setenv("HARVOX_TEST_DATA", HARVOX_TEST_DATA_DEFAULT, 0);
    ::setenv("HARVOX_INN_STATE", HARVOX_INN_STATE_DEFAULT, 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
