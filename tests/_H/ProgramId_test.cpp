/*
 * Tests ProgramId and ProductVersion against the running test binary and a temporary home from
 * TestHome. It covers the module path checked against /proc/self/exe, the home directory under the
 * data directory, names resolved inside it, entering it, and the product strings.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "_H/ProgramId.h"
#include "_H/zstring.h"
#include "tests/support/TestHome.h"

namespace {

std::string SelfExe() {
    char buf[PATH_MAX];
    // readlink does not terminate the buffer, so n is used as the length; on failure the result is
    // empty.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string Cwd() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

}  // namespace

TEST(ProgramId, ModuleOfThisProgram) {
    ProgramId id;
    zstring path, name;
    EXPECT_EQ(&id.ModulePath(path), &path);
    EXPECT_EQ(std::string(path.c_str()), SelfExe());
    id.ModuleName(name);
    EXPECT_STREQ(name.c_str(), "test_foundation");
}

TEST(ProgramId, HomeIsTheDataDirectory) {
    TestHome h;
    ProgramId id;
    zstring dir;
    id.HomeDirectory(dir);
    EXPECT_EQ(std::string(dir.c_str()), h.data() + "/harvox");
    struct stat st;
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The home directory is created private to the user, mode 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"LRU_NG.BIN", h.data() + "/harvox/LRU_NG.BIN"},
        {"newsgroup.list.download", h.data() + "/harvox/newsgroup.list.download"},
        {"", h.data() + "/harvox/"},
    };
    for (const Case& c : cases) {
        zstring file(c.name);
        // HomeFile rewrites its argument in place and returns it, and an empty name gives the
        // directory with a trailing slash.
        EXPECT_EQ(&id.HomeFile(file), &file);
        EXPECT_EQ(std::string(file.c_str()), c.path);
    }
}

TEST(ProgramId, EnterHomeDirectory) {
    TestHome h;
    const std::string before = Cwd();
    ProgramId id;
    EXPECT_EQ(id.EnterHomeDirectory(), 1);
    EXPECT_EQ(Cwd(), h.data() + "/harvox");
    // The previous directory is restored so later checks and tests run from where they started.
    ASSERT_EQ(::chdir(before.c_str()), 0);

    // A home that cannot be made leaves the current directory alone.
    ASSERT_TRUE(WriteFileBytes(h.data() + "/blocked", "x"));
    ::setenv("XDG_DATA_HOME", (h.data() + "/blocked").c_str(), 1);
    // The data directory is set to a regular file, so the program's directory cannot be created
    // beneath it; the call returns 0 without a chdir.
    EXPECT_EQ(id.EnterHomeDirectory(), 0);
    EXPECT_EQ(Cwd(), before);
}

TEST(ProductVersion, NameAndVersionShareTheCaption) {
    ProductVersion pv;
    EXPECT_STREQ(pv.ProductName(), "Dov*Rane");
    const char* version = pv.VersionText();
    EXPECT_STREQ(version, "Professional 3.5");
    // ProductName is asked again after VersionText to show that reading the version leaves the
    // name intact.
    EXPECT_STREQ(pv.ProductName(), "Dov*Rane");
    EXPECT_STREQ(pv.VersionText(), "Professional 3.5");
}

TEST(ProductVersion, HelpFileIsFixedAtFirstCall) {
    TestHome h;
    ProductVersion pv;
    const std::string first = pv.HelpFileName();
    EXPECT_EQ(first, h.data() + "/harvox/DOVRANE2.HLP");
    // Later calls do not look at the paths again.
    ::setenv("XDG_DATA_HOME", h.path("elsewhere").c_str(), 1);
    // The changed data directory is ignored because the first call's path is kept.
    EXPECT_EQ(std::string(pv.HelpFileName()), first);
}

TEST(ProductVersion, GlobalIdentity) {
    EXPECT_STREQ(TheProductVersion.ProductName(), "Dov*Rane");
    zstring name;
    TheProductVersion.ModuleName(name);
    EXPECT_STREQ(name.c_str(), "test_foundation");
}
