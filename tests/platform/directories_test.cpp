/*
 * Checks the platform directory helpers inside a TestHome, which supplies the tmp, home, config
 * and data paths they read. TempDirectory must yield tmp plus "/harvox-" and the effective uid as
 * a 0700 directory, tightening a looser mode and refusing a symbolic link, a plain file or another
 * user's directory. ConfigDirectory and DataDirectory follow the XDG variables or fall back under
 * home, creating missing parents. ExecutablePath must give the running binary's absolute path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Directories.h"
#include "tests/support/TestHome.h"

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return 0;
    // lstat reports a symbolic link as itself; the mask keeps permission and special bits and
    // drops the file type, and 0 on failure never equals 0700.
    return st.st_mode & 07777;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string TempName(const TestHome& h) {
    // The name TempDirectory is expected to build: one directory per effective user under tmp.
    return h.tmp() + "/harvox-" + std::to_string(::geteuid());
}

}  // namespace

TEST(Directories, TempDirectoryIsCreatedPrivate) {
    TestHome h;
    std::string path, error;
    ASSERT_TRUE(platform::TempDirectory(path, &error)) << error;
    EXPECT_EQ(path, TempName(h));
    EXPECT_TRUE(IsDirectory(path));
    EXPECT_EQ(ModeOf(path), 0700u);
    // A second call finds it again.
    std::string again;
    // The error argument is optional; a second call reuses the existing directory.
    EXPECT_TRUE(platform::TempDirectory(again));
    EXPECT_EQ(again, path);
}

TEST(Directories, TempDirectoryTightensLooseMode) {
    TestHome h;
    ASSERT_EQ(::mkdir(TempName(h).c_str(), 0700), 0);
    // chmod after mkdir, since the mode given to mkdir is cut by the umask.
    ASSERT_EQ(::chmod(TempName(h).c_str(), 0777), 0);
    std::string path;
    ASSERT_TRUE(platform::TempDirectory(path));
    EXPECT_EQ(ModeOf(path), 0700u);
}

TEST(Directories, TempDirectoryRefusesSymlink) {
    TestHome h;
    ASSERT_EQ(::mkdir(h.path("elsewhere").c_str(), 0700), 0);
    // The name is a link to a real 0700 directory, yet it is refused; path is still set to the
    // name examined.
    ASSERT_EQ(::symlink(h.path("elsewhere").c_str(), TempName(h).c_str()), 0);
    std::string path, error;
    EXPECT_FALSE(platform::TempDirectory(path, &error));
    EXPECT_EQ(path, TempName(h));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
}

TEST(Directories, TempDirectoryRefusesPlainFile) {
    TestHome h;
    ASSERT_TRUE(WriteFileBytes(TempName(h), "x"));
    std::string path, error;
    EXPECT_FALSE(platform::TempDirectory(path, &error));
    EXPECT_FALSE(error.empty());
}

TEST(Directories, TempDirectoryRefusesOtherOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a directory of another user";
    TestHome h;
    ASSERT_EQ(::mkdir(TempName(h).c_str(), 0700), 0);
    ASSERT_EQ(::chown(TempName(h).c_str(), 12345, 12345), 0);
    std::string path, error;
    EXPECT_FALSE(platform::TempDirectory(path, &error));
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
}

TEST(Directories, TrailingSlashOfTmpdirIsDropped) {
    TestHome h;
    ::setenv("TMPDIR", (h.tmp() + "//").c_str(), 1);
    std::string path;
    ASSERT_TRUE(platform::TempDirectory(path));
    EXPECT_EQ(path, TempName(h));
}

TEST(Directories, XdgDirectoriesFollowTheirVariables) {
    TestHome h;
    std::string config, data, error;
    ASSERT_TRUE(platform::ConfigDirectory(config, &error)) << error;
    ASSERT_TRUE(platform::DataDirectory(data, &error)) << error;
    EXPECT_EQ(config, h.config() + "/harvox");
    EXPECT_EQ(data, h.data() + "/harvox");
    EXPECT_TRUE(IsDirectory(config));
    EXPECT_TRUE(IsDirectory(data));
    EXPECT_EQ(ModeOf(config), 0700u);
    EXPECT_EQ(ModeOf(data), 0700u);
}

TEST(Directories, XdgDirectoriesFallBackToHome) {
    TestHome h;
    // Unset and relative values both fall back to the home's standard places,
    // whose missing parents are created too.
    for (const char* value : {static_cast<const char*>(nullptr), "not/absolute"}) {
        if (value) {
            ::setenv("XDG_CONFIG_HOME", value, 1);
            ::setenv("XDG_DATA_HOME", value, 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
            ::unsetenv("XDG_DATA_HOME");
        }
        std::string config, data;
        ASSERT_TRUE(platform::ConfigDirectory(config));
        ASSERT_TRUE(platform::DataDirectory(data));
        EXPECT_EQ(config, h.home() + "/.config/harvox");
        EXPECT_EQ(data, h.home() + "/.local/share/harvox");
        // Only the harvox level is checked for 0700; .local is only checked to exist.
        EXPECT_EQ(ModeOf(h.home() + "/.local/share/harvox"), 0700u);
        EXPECT_TRUE(IsDirectory(h.home() + "/.local"));
    }
}

TEST(Directories, XdgDirectoryBlockedByFileFails) {
    TestHome h;
    // A file at config/harvox blocks the directory; ConfigDirectory fails but still reports the
    // path it tried.
    ASSERT_TRUE(WriteFileBytes(h.config() + "/harvox", "not a directory"));
    std::string config, error;
    EXPECT_FALSE(platform::ConfigDirectory(config, &error));
    EXPECT_EQ(config, h.config() + "/harvox");
    EXPECT_FALSE(error.empty());
}

TEST(Directories, ExecutablePathIsThisProgram) {
    std::string path;
    ASSERT_TRUE(platform::ExecutablePath(path));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    // test_platform is the name of this test binary, so the path belongs to the running program.
    EXPECT_NE(path.find("test_platform"), std::string::npos) << path;
    EXPECT_EQ(::access(path.c_str(), X_OK), 0);
}
