// main of every test program: fills in the environment the tests expect when
// the runner did not set it, gives every test a home of its own, then runs
// the tests.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestHome.h"

namespace {

// The build directory of this program (<build>/tests/<program>).
std::string BuildDirectory() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("/nonexistent") : exe.parent_path().parent_path().string();
}

std::string Lines(const std::vector<std::string>& items) {
    std::string list;
    for (size_t i = 0; i < items.size() && i < 10; ++i) list += "\n  " + items[i];
    if (items.size() > 10) list += "\n  ...";
    return list;
}

// Each test runs with its own TMPDIR, XDG_CONFIG_HOME, XDG_DATA_HOME and HOME;
// one that writes where the program keeps the user's own files fails. When
// another harvox or test run of the user could have written there meanwhile,
// the change is only reported.
class OwnHomeForEachTest : public ::testing::EmptyTestEventListener {
public:
    explicit OwnHomeForEachTest(const EnvRoots& user) : watch_(user), build_(BuildDirectory()) {}

    void OnTestStart(const ::testing::TestInfo&) override {
        watch_.Mark();
        others_ = OtherWriters(watch_, build_);
        home_ = std::make_unique<TestHome>();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        home_.reset();
        const std::vector<std::string> changes = watch_.Changes();
        if (changes.empty()) return;
        for (const std::string& o : OtherWriters(watch_, build_))
            if (std::find(others_.begin(), others_.end(), o) == others_.end()) others_.push_back(o);
        if (!others_.empty()) {
            std::fprintf(stderr,
                         "note: the user's own files changed during the test, and other programs"
                         " may have written them:%s\nthose programs:%s\n",
                         Lines(changes).c_str(), Lines(others_).c_str());
            return;
        }
        ADD_FAILURE() << "the test wrote where the program keeps the user's own files "
                         "(a test has its own TMPDIR, XDG_CONFIG_HOME, XDG_DATA_HOME and HOME):"
                      << Lines(changes);
    }

private:
    PlaceWatch watch_;
    std::string build_;
    std::vector<std::string> others_;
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
