// The program started where no window system answers.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/TestHome.h"

// The test process's own environment, copied below into the child's environment minus the display
// variables.
extern char** environ;

namespace {

// Outcome of one run of the program; out and err hold the exact bytes the child wrote to its
// stdout and stderr files.
struct ProgramRun {
    // Also stays -1 when posix_spawn fails, because the untouched run is returned then.
    int exitCode = -1;  // -1: ended by a signal
    int signal = 0;
    std::string out, err;
};

// The program with the test's environment less the display variables, plus `extra`.
ProgramRun RunProgram(const TestHome& h, const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    // Matches by prefix including "=", so DISPLAY=:0 is dropped but a variable such as DISPLAYX=1
    // is kept.
    for (char** e = environ; *e; ++e) {
        bool dropped = false;
        for (const char* k : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="})
            dropped = dropped || std::strncmp(*e, k, std::strlen(k)) == 0;
        if (!dropped) env.emplace_back(*e);
    }
    // `extra` is appended after the filtering, so a case can bring back one display variable, e.g.
    // DISPLAY=:9753.
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    // envp points into env's strings, so env must stay unchanged until posix_spawn returns.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = HARVOX_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    const std::string out = h.path("out"), err = h.path("err");

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // stdin comes from /dev/null so the child never waits on input; O_TRUNC makes each run's files
    // start empty.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ProgramRun run;
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // On a failed spawn the caller sees exitCode -1 and signal 0, so the exit-code expectation
    // fails rather than the test hanging.
    if (rc != 0) return run;
    int status = 0;
    // Retries while waitpid fails, e.g. when interrupted by a signal.
    while (::waitpid(pid, &status, 0) < 0) {}
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.out = ReadFileBytes(out);
    run.err = ReadFileBytes(err);
    return run;
}

}  // namespace

TEST(Startup, WithoutADisplayOneLineSaysSoAndTheExitCodeIsOne) {
    struct Case {
        const char* what;
        std::vector<std::string> env;
    };
    const Case cases[] = {
        {"no display variable", {}},
        {"X asked for, no display variable", {"QT_QPA_PLATFORM=xcb"}},
        {"a display nobody serves", {"DISPLAY=:9753"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh home per case, so files from one case cannot hide or fake another's.
        TestHome h;
        const ProgramRun run = RunProgram(h, c.env);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err,
                  "harvox: no display: start it in a graphical session, or under Xvfb for tests\n");
        EXPECT_EQ(run.out, "");
        // nothing written: no temporary, settings or data folder
        for (const std::string& dir : {h.tmp(), h.config(), h.data(), h.home()})
            EXPECT_EQ(FileNamesIn(dir), std::vector<std::string>{}) << dir;
    }
}
