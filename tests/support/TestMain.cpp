// main of every test program: fills in the environment the tests expect when
// the runner did not set it, gives every test a home of its own, then runs
// the tests.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestHome.h"

namespace {

std::string Lines(const std::vector<std::string>& items) {
    std::string list;
    for (size_t i = 0; i < items.size() && i < 10; ++i) list += "\n  " + items[i];
    if (items.size() > 10) list += "\n  ...";
    return list;
}

// The user's own folders as this program sees them: from before any static
// initialiser on, TMPDIR, XDG_CONFIG_HOME, XDG_DATA_HOME and HOME name a home
// of this program's own. Only the program itself (and what it starts) knows
// that home, so whatever changes there is the tests' doing, and no other
// program of the user (a benchmark, another test run) writing the user's
// real folders meanwhile fails a test.
TestHome* standIn = nullptr;

__attribute__((constructor(101))) void StandInForTheUsersFolders() {
    try {
        standIn = new TestHome();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "test program: no home of its own (%s)\n", e.what());
        std::_Exit(1);
    }
}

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
        ADD_FAILURE() << "the test wrote where the program keeps the user's own files "
                         "(a test has its own TMPDIR, XDG_CONFIG_HOME, XDG_DATA_HOME and HOME):"
                      << Lines(changes);
    }

private:
    PlaceWatch watch_;
    std::unique_ptr<TestHome> home_;
};

}  // namespace

int main(int argc, char** argv) {
    const EnvRoots& user = UserRoots();  // the stand-in, before any test changes it
    ::setenv("HARVOX_TEST_DATA", HARVOX_TEST_DATA_DEFAULT, 0);
    ::setenv("HARVOX_INN_STATE", HARVOX_INN_STATE_DEFAULT, 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Appended after the result printer: its end of test comes first, so a
    // failure it adds is printed with the test.
    ::testing::UnitTest::GetInstance()->listeners().Append(new OwnHomeForEachTest(user));
    const int status = RUN_ALL_TESTS();
    delete standIn;
    return status;
}
