/*
 * Gives each test a private temporary tree and points TMPDIR, XDG_CONFIG_HOME, XDG_DATA_HOME and
 * HOME into it; the destructor restores the old values and deletes the tree. PlaceWatch works out
 * the program's file places from a set of roots, records everything under them with lstat at
 * Mark(), and reports differences found by a second scan. The file and fixture helpers report
 * failure through empty results or gtest checks.
 */
#include "tests/support/TestHome.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"

namespace {
const char* const kVars[4] = {"TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"};
}

TestHome::TestHome() {
    // TMPDIR is read before it is replaced, so the new tree goes under whatever TMPDIR the process
    // had, including an outer test home's.
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/harvox-test-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    const std::string dirs[4] = {tmp(), config(), data(), home()};
    for (int i = 0; i < 4; ++i) {
        ::mkdir(dirs[i].c_str(), 0700);
        const char* old = std::getenv(kVars[i]);
        had_[i] = old != nullptr;
        if (old) saved_[i] = old;
        ::setenv(kVars[i], dirs[i].c_str(), 1);
    }
}

TestHome::~TestHome() {
    for (int i = 0; i < 4; ++i) {
        if (had_[i])
            ::setenv(kVars[i], saved_[i].c_str(), 1);
        else
            ::unsetenv(kVars[i]);
    }
    std::error_code ec;
    // The root and every real directory below it first get owner read, write and search, so
    // remove_all can also delete what a test left read-only; symlinks are not followed. Errors go
    // into ec and are ignored, so the destructor never throws.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(root_, ec);
}

namespace {

std::string AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? std::string(v) : std::string();
}

// Example: "/tmp//" gives "/tmp". "/" and "//" both end as "/", since one character always stays.
std::string WithoutTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

}  // namespace

EnvRoots EnvRoots::FromEnvironment() {
    return {AbsoluteEnv("TMPDIR"), AbsoluteEnv("XDG_CONFIG_HOME"), AbsoluteEnv("XDG_DATA_HOME"),
            AbsoluteEnv("HOME")};
}

const EnvRoots& UserRoots() {
    static const EnvRoots roots = EnvRoots::FromEnvironment();
    return roots;
}

PlaceWatch::PlaceWatch(const EnvRoots& roots) {
    std::string home = WithoutTrailingSlashes(roots.home);
    // Falls back to the passwd home of the effective user, and to "/" when that home is missing or
    // not absolute.
    if (home.empty()) {
        // as the program finds the home without HOME
        if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
            home = WithoutTrailingSlashes(pw->pw_dir);
        else
            home = "/";
    }
    auto under = [](const std::string& dir, const std::string& name) {
        return dir == "/" ? "/" + name : dir + "/" + name;
    };
    const std::string tmp = roots.tmpdir.empty() ? "/tmp" : WithoutTrailingSlashes(roots.tmpdir);
    // Example: with no TMPDIR and uid 1000 this gives "/tmp/harvox-1000". A home of "/" with no
    // XDG variables gives "/.config/harvox", not "//.config/harvox".
    places_ = {under(tmp, "harvox-" + std::to_string(::geteuid())),
               under(roots.configHome.empty() ? under(home, ".config")
                                              : WithoutTrailingSlashes(roots.configHome),
                     "harvox"),
               under(roots.dataHome.empty() ? under(home, ".local/share")
                                            : WithoutTrailingSlashes(roots.dataHome),
                     "harvox")};
}

void PlaceWatch::Mark() { marked_ = Scan(); }

std::map<std::string, PlaceWatch::Entry> PlaceWatch::Scan() const {
    std::map<std::string, Entry> out;
    // Records a path by lstat, so a link is listed as itself and not followed. It returns true
    // only for a directory, so only a place that is a directory gets walked, and a missing place
    // adds nothing.
    auto add = [&out](const std::string& path) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return false;
        out[path] =
            Entry{static_cast<unsigned>(st.st_mode), static_cast<std::uint64_t>(st.st_ino),
                  static_cast<std::uint64_t>(st.st_size),
                  static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
        return S_ISDIR(st.st_mode);
    };
    for (const std::string& place : places_) {
        if (!add(place)) continue;
        std::error_code ec;
        // Directories that deny permission are skipped; any other error ends the walk of this
        // place with what was found so far.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 place, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            add(it->path().string());
    }
    return out;
}

std::vector<std::string> PlaceWatch::Changes() const {
    const std::map<std::string, Entry> now = Scan();
    std::vector<std::pair<std::string, std::string>> changes;  // path, what
    // An entry counts as changed when its mode, inode, size or mtime differs from the marked one.
    for (const auto& [path, entry] : now) {
        auto was = marked_.find(path);
        if (was == marked_.end())
            changes.emplace_back(path, "created");
        else if (!(was->second == entry))
            changes.emplace_back(path, "changed");
    }
    for (const auto& [path, entry] : marked_)
        if (!now.count(path)) changes.emplace_back(path, "removed");
    std::sort(changes.begin(), changes.end());
    std::vector<std::string> out;
    for (const auto& [path, what] : changes) out.push_back(what + " " + path);
    return out;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that did not open inserts nothing, so the result is empty.
    out << in.rdbuf();
    return out.str();
}

bool PathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> FileNamesIn(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
         it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> TemporaryFilesIn(const std::string& directory) {
    std::vector<std::string> names = FileNamesIn(directory);
    // Keeps only the names platform::IsTemporaryName accepts, in the sorted order FileNamesIn
    // gives.
    std::erase_if(names, [](const std::string& n) { return !platform::IsTemporaryName(n); });
    return names;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string TestDataDir() {
    const char* d = std::getenv("HARVOX_TEST_DATA");
    return d ? d : "tests/data";
}

std::string FixtureBytes(const std::string& relativePath) {
    return ReadFileBytes(TestDataDir() + "/" + relativePath);
}

std::string HexFixture(const std::string& relativePath) {
    std::istringstream in(FixtureBytes(relativePath));
    std::string bytes, line;
    while (std::getline(in, line)) {
        // Text from '#' on is dropped before splitting. Example: "0a ff # end" gives the two bytes
        // 0x0a and 0xff. std::stoi throws on a token that is not hex.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string h;
        while (words >> h) bytes += static_cast<char>(std::stoi(h, nullptr, 16));
    }
    EXPECT_FALSE(bytes.empty()) << relativePath;
    return bytes;
}

void SetMtime(const std::string& path, std::time_t t) {
    struct timespec ts[2];
    // Access and modification times both become t with zero nanoseconds. AT_SYMLINK_NOFOLLOW
    // changes a link itself, not its target.
    ts[0].tv_sec = ts[1].tv_sec = t;
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    // A failing ASSERT returns only from this helper. The calling test goes on unless it checks
    // for fatal failures.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW), 0) << path;
}
