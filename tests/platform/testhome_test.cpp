// The homes of the tests: each test has its own, and a test that writes where
// the program keeps the user's own files fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/Directories.h"
#include "tests/support/TestHome.h"

// The parent environment, copied into the child minus the four root variables.
extern char** environ;

namespace {

// Gives "" for an unset variable, so comparisons never see a null pointer.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool StatIsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Uid() { return std::to_string(::geteuid()); }

// Result of one run of the child program.
struct ChildRun {
    int status = -1;  // exit status, -1 when it did not exit
    std::string output;
};

// This test program once more, running `test` (a disabled one) with `roots`
// as the user's own. `during(pid)` runs while it does.
ChildRun RunThisProgram(const std::string& test, const EnvRoots& roots, const std::string& outFile,
                        const std::function<void(pid_t)>& during = nullptr) {
    // /proc/self/exe runs this same test binary again. --gtest_also_run_disabled_tests is needed
    // because every child test is DISABLED_.
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + test,
                                     "--gtest_also_run_disabled_tests"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // These four are dropped from the inherited environment and set again from roots, so the
        // child takes roots as the user's own places. Leaving the old entries would give each
        // variable two values.
        const char* kept[] = {"TMPDIR=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "HOME="};
        bool replaced = false;
        for (const char* k : kept) replaced = replaced || std::strncmp(*e, k, std::strlen(k)) == 0;
        if (!replaced) env.emplace_back(*e);
    }
    env.push_back("TMPDIR=" + roots.tmpdir);
    env.push_back("XDG_CONFIG_HOME=" + roots.configHome);
    env.push_back("XDG_DATA_HOME=" + roots.dataHome);
    env.push_back("HOME=" + roots.home);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // stdout opens outFile, and then fd 2 is made a copy of fd 1, so the child's whole gtest
    // report lands in outFile.
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    ChildRun run;
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // A failed spawn returns status -1 and empty output.
    if (rc != 0) return run;
    // during runs while the child is alive, before the wait.
    if (during) during(pid);
    int status = 0;
    // waitpid is retried until it returns the child's status.
    while (::waitpid(pid, &status, 0) < 0) {}
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.output = ReadFileBytes(outFile);
    return run;
}

// Runs a shell command line, $1 being `arg`; its exit status, -1 when it
// did not exit.
int Shell(const std::string& line, const std::string& arg) {
    // Writable copies give argv the char* it needs. "sh" becomes $0, so arg is $1 in the command
    // line.
    std::string sh = "/bin/sh", c = "-c", name = "sh", a = arg, l = line;
    char* argv[] = {sh.data(), c.data(), l.data(), name.data(), a.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, sh.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(TestHome, EveryTestRunsInAHomeOfItsOwn) {
    const EnvRoots& user = UserRoots();
    const std::string own[4] = {Env("TMPDIR"), Env("XDG_CONFIG_HOME"), Env("XDG_DATA_HOME"),
                                Env("HOME")};
    const std::string real[4] = {user.tmpdir, user.configHome, user.dataHome, user.home};
    // base is TMPDIR's parent. TMPDIR=/tmp/harvox-test-ab12/tmp gives /tmp/harvox-test-ab12.
    const std::string base = own[0].substr(0, own[0].rfind('/'));
    // An empty user TMPDIR means /tmp.
    const std::string userTmp = user.tmpdir.empty() ? "/tmp" : user.tmpdir;
    // 13 is the length of "/harvox-test-", so only the prefix up to it is compared.
    EXPECT_EQ(base.compare(0, userTmp.size() + 13, userTmp + "/harvox-test-"), 0) << base;
    const char* names[4] = {"/tmp", "/config", "/data", "/home"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(own[i], real[i]);
        EXPECT_EQ(own[i], base + names[i]);
        EXPECT_TRUE(StatIsDirectory(own[i])) << own[i];
    }
}

TEST(PlaceWatch, SeesWritesWhereTheProgramKeepsItsFilesOnly) {
    struct Case {
        const char* what;
        const char* write;   // file written, relative to the roots' folder
        const char* expect;  // first change reported, "" for none
    };
    const std::string log = "t/harvox-" + Uid() + "/StdLog.Log";
    const std::string news = "t/harvox-" + Uid() + "/NEWS/art.txt";
    const Case cases[] = {
        {"append to the log", log.c_str(), "changed t/harvox-UID/StdLog.Log"},
        {"new result file", news.c_str(), "changed t/harvox-UID/NEWS"},
        {"settings", "c/harvox/QMS_HX.zYz", "created c/harvox"},
        {"state by the home", "h/.local/share/harvox/LRU_NG.BIN", "created h/.local/share/harvox"},
        {"elsewhere in the temporary directory", "t/other.txt", ""},
        {"the home's config, not used", "h/.config/harvox/x", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestHome h;
        const std::string dir = h.path("case" + std::to_string(++n));
        // Builds the case folder and its t, c and h roots, with "UID" replaced by the effective
        // uid.
        for (const char* sub : {"", "/t", "/t/harvox-UID", "/t/harvox-UID/NEWS", "/c", "/h"}) {
            std::string d = dir + sub;
            if (size_t at = d.find("UID"); at != std::string::npos) d.replace(at, 3, Uid());
            ASSERT_EQ(::mkdir(d.c_str(), 0700), 0) << d;
        }
        // The log exists before Mark, so appending to it reports "changed". The settings case has
        // no folder yet and reports "created".
        ASSERT_TRUE(WriteFileBytes(dir + "/" + log, "old line\r\n"));
        // The tmp root has a trailing slash and the data root is empty. The expected changes still
        // name dir + "/t/..." as they are written.
        PlaceWatch watch(EnvRoots{dir + "/t/", dir + "/c", "", dir + "/h"});
        watch.Mark();
        EXPECT_TRUE(watch.Changes().empty());

        const std::string target = dir + "/" + c.write;
        std::error_code ec;
        // Creates the parent folders of targets such as c/harvox, ignoring any error.
        std::filesystem::create_directories(target.substr(0, target.rfind('/')), ec);
        std::ofstream(target, std::ios::app) << "new line\r\n";

        const std::vector<std::string> changes = watch.Changes();
        std::string expect = c.expect;
        if (expect.empty()) {
            // changes.front() is evaluated only when the expectation fails, that is when changes
            // is not empty.
            EXPECT_TRUE(changes.empty()) << changes.front();
            continue;
        }
        if (size_t at = expect.find("UID"); at != std::string::npos) expect.replace(at, 3, Uid());
        // Puts the case folder after the first space: "changed t/x" becomes "changed <dir>/t/x".
        expect.insert(expect.find(' ') + 1, dir + "/");
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.front(), expect);
    }
}

TEST(PlaceWatch, SeesARemovedFile) {
    TestHome h;
    const std::string place = h.path("t/harvox-" + Uid());
    ASSERT_EQ(::mkdir(h.path("t").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(place.c_str(), 0700), 0);
    ASSERT_TRUE(WriteFileBytes(place + "/StdLog.Log", "x"));
    PlaceWatch watch(EnvRoots{h.path("t"), h.path("c"), h.path("d"), h.path("h")});
    watch.Mark();
    ASSERT_EQ(::unlink((place + "/StdLog.Log").c_str()), 0);
    // A removal reports the parent folder as changed first, then the file as removed.
    EXPECT_EQ(watch.Changes(),
              (std::vector<std::string>{"changed " + place, "removed " + place + "/StdLog.Log"}));
}

// Run only by the tests below, in a program of their own.
TEST(TestHomeChild, DISABLED_WritesTheUsersLog) {
    // Writes under UserRoots().tmpdir, the user's own place, which the test home must catch.
    const std::string dir = UserRoots().tmpdir + "/harvox-" + Uid();
    ::mkdir(dir.c_str(), 0700);
    std::ofstream(dir + "/StdLog.Log", std::ios::app) << "a line\r\n";
}

TEST(TestHomeChild, DISABLED_WritesThroughTheProgramsPlaces) {
    std::string tmp, config;
    // Writes through the program's own directory functions. Under a TestHome these must resolve
    // inside the test's home.
    ASSERT_TRUE(platform::TempDirectory(tmp));
    ASSERT_TRUE(platform::ConfigDirectory(config));
    std::ofstream(tmp + "/StdLog.Log", std::ios::app) << "a line\r\n";
    std::ofstream(config + "/QMS_HX.zYz") << "x";
}

TEST(OwnHomeForEachTest, FailsATestThatWritesTheUsersFilesOnly) {
    TestHome h;
    const EnvRoots user{h.path("user/tmp"), h.path("user/config"), h.path("user/data"),
                        h.path("user/home")};
    std::error_code ec;
    // create_directories returns false for a folder that already exists. Here every folder is new.
    for (const std::string& d : {user.tmpdir, user.configHome, user.dataHome, user.home})
        ASSERT_TRUE(std::filesystem::create_directories(d, ec)) << d;

    ChildRun ok = RunThisProgram("TestHomeChild.DISABLED_WritesThroughTheProgramsPlaces", user,
                                 h.path("ok.out"));
    EXPECT_EQ(ok.status, 0) << ok.output;
    // The passing child wrote only into its own home, so nothing appeared under the user's roots.
    EXPECT_FALSE(StatIsDirectory(user.tmpdir + "/harvox-" + Uid()));
    EXPECT_FALSE(StatIsDirectory(user.configHome + "/harvox"));

    // the user's own files as the program sees them are a home of its own:
    // the failure names that, and the user's real folder stays untouched
    ChildRun bad =
        RunThisProgram("TestHomeChild.DISABLED_WritesTheUsersLog", user, h.path("bad.out"));
    // Status 1 is the child's gtest run failing. Its output must name the file written and the
    // message.
    EXPECT_EQ(bad.status, 1) << bad.output;
    EXPECT_NE(bad.output.find("/harvox-" + Uid() + "/StdLog.Log"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("the test wrote where the program keeps the user's own files"),
              std::string::npos)
        << bad.output;
    // After the failing child ends, nothing is left under the user's temporary place.
    EXPECT_FALSE(PathExists(user.tmpdir + "/harvox-" + Uid()));
    EXPECT_NE(bad.output.find("[  FAILED  ] TestHomeChild.DISABLED_WritesTheUsersLog"),
              std::string::npos)
        << bad.output;
}

// Waits until the file HARVOX_TEST_OTHER_WRITE names is there (10 s at most).
TEST(TestHomeChild, DISABLED_WaitsForAnotherProgramsWrite) {
    const char* path = std::getenv("HARVOX_TEST_OTHER_WRITE");
    ASSERT_TRUE(path && *path);
    // 1000 waits of 10 ms give the 10 s limit.
    for (int i = 0; i < 1000 && !PathExists(path); ++i) ::usleep(10000);
    EXPECT_TRUE(PathExists(path)) << path;
}

TEST(OwnHomeForEachTest, AnotherProgramWritingTheUsersFilesFailsNoTest) {
    TestHome h;
    const EnvRoots user{h.path("user/tmp"), h.path("user/config"), h.path("user/data"),
                        h.path("user/home")};
    std::error_code ec;
    for (const std::string& d : {user.tmpdir, user.configHome, user.dataHome, user.home})
        ASSERT_TRUE(std::filesystem::create_directories(d, ec)) << d;
    // The folder the other program writes, under the user's tmp root.
    const std::string place = user.tmpdir + "/harvox-" + Uid();
    struct Case {
        const char* what;
        const char* line;  // run by another program while the test runs, $1 its place
    };
    // Order matters: the third case removes the file the first one made.
    const Case cases[] = {
        {"a new folder and file", "mkdir -p \"$1/NEWS\" && echo x >\"$1/NEWS/bench.txt\""},
        {"a changed log", "echo line >>\"$1/StdLog.Log\""},
        {"a removed file", "rm \"$1/NEWS/bench.txt\""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string done = h.path("written" + std::to_string(++n));
        ::setenv("HARVOX_TEST_OTHER_WRITE", done.c_str(), 1);
        ChildRun run = RunThisProgram(
            "TestHomeChild.DISABLED_WaitsForAnotherProgramsWrite", user,
            h.path("run" + std::to_string(n) + ".out"), [&](pid_t) {
                // the child's test has begun once its output names it
                for (int i = 0; i < 1000; ++i) {
                    // Polls the child's output for "[ RUN" for up to 10 s, so the shell writes
                    // only after the child's test has begun.
                    if (ReadFileBytes(h.path("run" + std::to_string(n) + ".out")).find("[ RUN") !=
                        std::string::npos)
                        break;
                    ::usleep(10000);
                }
                EXPECT_EQ(Shell(c.line, place), 0);
                // The done file ends the child's wait.
                WriteFileBytes(done, "");
            });
        ::unsetenv("HARVOX_TEST_OTHER_WRITE");
        // Status 0: a write by another program during the test failed no test.
        EXPECT_EQ(run.status, 0) << run.output;
    }
}
