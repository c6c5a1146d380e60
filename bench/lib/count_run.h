// Runs a command that prints a count (grep -c, rg -c) with LC_ALL=C, its
// output into a file, and reads the count back.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// The count that args[0] (found on PATH) prints into `out`, 0 when it prints
// nothing; -1 with `error` set when it cannot start or exits above 1 (1 is
// grep's and rg's "nothing found").
inline long RunCounting(std::vector<std::string> args, const std::string& out, std::string& error) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LC_ALL=", 7) != 0) env.emplace_back(*e);
    env.emplace_back("LC_ALL=C");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = "cannot start " + args[0] + ": " + std::strerror(rc);
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        error = args[0] + " failed (wait status " + std::to_string(status) + ")";
        return -1;
    }
    std::ifstream f(out, std::ios::binary);
    const std::string printed((std::istreambuf_iterator<char>(f)),
                              std::istreambuf_iterator<char>());
    return printed.empty() ? 0 : std::strtol(printed.c_str(), nullptr, 10);
}

}  // namespace bench
