// A private home for one test: fresh TMPDIR, XDG_CONFIG_HOME, XDG_DATA_HOME
// and HOME under one temporary directory, removed again at the end. The main
// of the test programs gives every test one, and the whole program one that
// stands for the user's own folders (see TestMain.cpp); a test that writes
// into the latter fails.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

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

// The values of TMPDIR, XDG_CONFIG_HOME, XDG_DATA_HOME and HOME ("" when unset
// or not absolute, as the program takes them).
struct EnvRoots {
    std::string tmpdir, configHome, dataHome, home;
    static EnvRoots FromEnvironment();
};

// The user's own roots as a test program sees them: a home of the program's
// own, made before any static initialiser runs (see TestMain.cpp), in place
// of the environment it was started with.
const EnvRoots& UserRoots();

// The places where the program keeps its files under a set of roots:
// ${TMPDIR:-/tmp}/harvox-<uid>, ${XDG_CONFIG_HOME:-$HOME/.config}/harvox and
// ${XDG_DATA_HOME:-$HOME/.local/share}/harvox, with everything in them.
class PlaceWatch {
public:
    explicit PlaceWatch(const EnvRoots& roots);

    const std::vector<std::string>& Places() const { return places_; }
    // Takes what is there now as the state to compare with.
    void Mark();
    // Every path created, changed or removed since Mark(), as
    // "created <path>", "changed <path>" or "removed <path>", sorted by path.
    std::vector<std::string> Changes() const;

private:
    struct Entry {
        unsigned mode = 0;
        std::uint64_t inode = 0, size = 0;
        std::int64_t mtimeNs = 0;
        bool operator==(const Entry&) const = default;
    };
    std::map<std::string, Entry> Scan() const;

    std::vector<std::string> places_;
    std::map<std::string, Entry> marked_;
};

// Whole file as bytes; empty when it cannot be read, so also for a missing
// file: where a test means "absent", it asks PathExists.
std::string ReadFileBytes(const std::string& path);
// True when anything (a file, a directory, a dangling link) has the name.
bool PathExists(const std::string& path);
// The names in a directory ("." and ".." left out), sorted; empty when it
// cannot be listed.
std::vector<std::string> FileNamesIn(const std::string& directory);
// The names of the program's temporary files in a directory, sorted.
std::vector<std::string> TemporaryFilesIn(const std::string& directory);
// Writes bytes to a file (truncating); false on failure.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
// Directory of the checked-in test fixtures (tests/data).
std::string TestDataDir();
// The bytes of a fixture under tests/data, "" when it cannot be read.
std::string FixtureBytes(const std::string& relativePath);
// The bytes of a hex fixture under tests/data: blank-separated hex bytes, '#'
// starting a comment that runs to the end of the line. Fails the test when empty.
std::string HexFixture(const std::string& relativePath);
// Sets a file's (or a link's own) modification time; fails the test when it cannot.
void SetMtime(const std::string& path, std::time_t t);
