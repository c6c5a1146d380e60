// main of every test program: fills in the environment the tests expect when
// the runner did not set it, gives every test a home of its own, then runs
// the tests.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestHome.h"

namespace {

// Each test runs with its own TMPDIR, XDG_CONFIG_HOME, XDG_DATA_HOME and HOME;
// one that writes where the program keeps the user's own files fails.
class OwnHomeForEachTest : public ::testing::EmptyTestEventListener {
public:
    explicit OwnHomeForEachTest(const EnvRoots& user) : watch_(user) {}

    void OnTestStart(const ::testing::TestInfo&) override {
        watch_.Mark();
        home_ = std::make_unique<TestHome>();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        home_.reset();
        const std::vector<std::string> changes = watch_.Changes();
        if (changes.empty()) return;
        std::string list;
        for (size_t i = 0; i < changes.size() && i < 10; ++i) list += "\n  " + changes[i];
        if (changes.size() > 10) list += "\n  ...";
        ADD_FAILURE() << "the test wrote where the program keeps the user's own files "
                         "(a test has its own TMPDIR, XDG_CONFIG_HOME, XDG_DATA_HOME and HOME;"
                         " or another program wrote there meanwhile):"
                      << list;
    }

private:
    PlaceWatch watch_;
    std::unique_ptr<TestHome> home_;
};

}  // namespace

int main(int argc, char** argv) {
    const EnvRoots& user = UserRoots();  // before any test changes them
    ::setenv("HARVOX_TEST_DATA", HARVOX_TEST_DATA_DEFAULT, 0);
    ::setenv("HARVOX_INN_STATE", HARVOX_INN_STATE_DEFAULT, 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Appended after the result printer: its end of test comes first, so a
    // failure it adds is printed with the test.
    ::testing::UnitTest::GetInstance()->listeners().Append(new OwnHomeForEachTest(user));
    return RUN_ALL_TESTS();
}
