// A private home for one test: fresh TMPDIR, XDG_CONFIG_HOME, XDG_DATA_HOME
// and HOME under one temporary directory, removed again at the end.
#pragma once

#include <ctime>
#include <string>

class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::string& root() const { return root_; }
    std::string tmp() const { return root_ + "/tmp"; }
    std::string config() const { return root_ + "/config"; }
    std::string data() const { return root_ + "/data"; }
    std::string home() const { return root_ + "/home"; }
    // A path under the root (no leading '/').
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }

private:
    std::string root_;
    std::string saved_[4];
    bool had_[4] = {};
};

// Whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Writes bytes to a file (truncating); false on failure.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
// Directory of the checked-in test fixtures (tests/data).
std::string TestDataDir();
// The bytes of a hex fixture under tests/data: blank-separated hex bytes, '#'
// starting a comment that runs to the end of the line. Fails the test when empty.
std::string HexFixture(const std::string& relativePath);
// Sets a file's (or a link's own) modification time; fails the test when it cannot.
void SetMtime(const std::string& path, std::time_t t);
