// A process that saves articles, a search file and the resume state in a
// loop is killed at random moments, a few hundred times. After every kill
// each article under its own name is whole, each replaced file holds one
// whole version, and the leftovers of the killed write go at the next start.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "_H/array"
#include "agent/NewsSearch.h"
#include "agent/PasswordVault.h"
#include "newsclient/EMail.h"
#include "platform/FileSystem.h"
#include "tests/support/TestHome.h"

namespace {

// The article of round r, number i: its size varies so that kills land in
// every part of the write.
EMail Article(int round, int i)
{
    EMail m;
    const std::string tag = std::to_string(round) + "-" + std::to_string(i);
    m.subject = ("kill " + tag).c_str();
    m.messageId = ("<" + tag + "@kill>").c_str();
    m.from = "k@kill.invalid";
    std::string body;
    const int lines = 20 + (round * 131 + i * 977) % 800;
    for (int n = 0; n < lines; ++n)
        body += "\r\nline " + std::to_string(n) + " of article " + tag;
    m.body = body.c_str();
    return m;
}

std::string Bytes(const EMail& m)
{
    std::ostringstream os;
    m.write(os);
    return os.str();
}

// A search file's content that tells whether it is whole.
std::string Version(long n)
{
    const std::string mark = "version " + std::to_string(n) + "\n";
    return mark + std::string(static_cast<std::size_t>(1000 + n % 50000), 'v') + "\n" + mark;
}

bool IsWholeVersion(const std::string& bytes)
{
    const std::size_t eol = bytes.find('\n');
    if (bytes.rfind("version ", 0) != 0 || eol == std::string::npos)
        return false;
    return bytes == Version(std::atol(bytes.c_str() + 8));
}

// Saves until killed, or ends after `limit` rounds of writes when it is not
// 0. One byte on `ready` tells that the writing begins.
[[noreturn]] void SaveForever(const std::string& dir, int round, int ready, int limit = 0)
{
    NewsSearch search;
    Array<NewsGroup, unsigned int> groups;
    groups[0].SetName("kill.group");
    if (write(ready, "r", 1) != 1)
        _exit(5);
    for (int i = 0;; ++i) {
        if (limit && i == limit)
            _exit(0);
        EMail m = Article(round, i);
        const std::string name = dir + "/k" + std::to_string(round) + "-" + std::to_string(i) +
                                 ".TXT";
        if (!m.Save(name.c_str()))
            _exit(2);
        if (!ReplaceFileSafely(dir + "/run.sea", Version(round * 1000L + i), 0600))
            _exit(3);
        groups[0].highestSeen = round * 1000 + i;
        if (!search.SaveGroupState(groups))
            _exit(4);
    }
}

// TestHome under the memory file system when there is one, so the writes'
// flushes to disk cost little.
class FastHome {
public:
    FastHome()
    {
        const char* old = std::getenv("TMPDIR");
        if (old)
            saved_ = old;
        had_ = old != nullptr;
        if (platform::IsDirectory("/dev/shm") && access("/dev/shm", W_OK) == 0)
            setenv("TMPDIR", "/dev/shm", 1);
        home_ = std::make_unique<TestHome>();
    }
    ~FastHome()
    {
        home_.reset();
        if (had_)
            setenv("TMPDIR", saved_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    TestHome& operator*() { return *home_; }

private:
    std::unique_ptr<TestHome> home_;
    std::string saved_;
    bool had_ = false;
};

TEST(SaveKill, EveryFileIsWholeAfterAKillAtAnyMoment)
{
    FastHome fast;
    TestHome& home = *fast;
    const std::string dir = home.path("news");
    ASSERT_TRUE(platform::MakeDirectory(dir, 0700));
    const std::string state = NewsSearch::GroupStatePath().c_str();
    const std::string stateDir = platform::DirectoryOf(state);
    ASSERT_TRUE(platform::MakeDirectory(stateDir, 0700) || platform::IsDirectory(stateDir));

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    auto waitReady = [&]() {
        char byte;
        return read(ready[0], &byte, 1) == 1;
    };

    // How long two rounds of writes take here: the kills fall anywhere
    // within that time after the writing began.
    ASSERT_TRUE(platform::MakeDirectory(home.path("timing"), 0700));
    const pid_t timed = fork();
    ASSERT_GE(timed, 0);
    if (timed == 0)
        SaveForever(home.path("timing"), 0, ready[1], 2);
    ASSERT_TRUE(waitReady());
    const auto start = std::chrono::steady_clock::now();
    int timedStatus = 0;
    ASSERT_EQ(waitpid(timed, &timedStatus, 0), timed);
    ASSERT_TRUE(WIFEXITED(timedStatus) && WEXITSTATUS(timedStatus) == 0);
    const int spanUs = std::clamp(
        static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count()),
        1000, 30000);

    std::mt19937 rng(1316);
    std::set<std::string> checked;
    int articles = 0;
    int leftoversSeen = 0;
    const int kills = 200;
    for (int round = 0; round < kills; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            SaveForever(dir, round, ready[1]);
        const bool began = waitReady();
        usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, spanUs)(rng)));
        // The child goes whatever happens next.
        const int killed = kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(began);
        ASSERT_EQ(killed, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended by itself: "
                                         << WEXITSTATUS(status);

        std::vector<platform::FileEntry> entries;
        ASSERT_TRUE(platform::ListDirectory(dir, entries));
        int leftovers = 0;
        for (const auto& e : entries) {
            if (e.name == "." || e.name == "..")
                continue;
            if (platform::IsTemporaryName(e.name)) {
                ++leftovers;
                continue;
            }
            const std::string bytes = ReadFileBytes(dir + "/" + e.name);
            if (e.name == "run.sea") {
                ASSERT_TRUE(IsWholeVersion(bytes)) << "round " << round;
                continue;
            }
            if (!checked.insert(e.name).second)
                continue;
            int r = -1, i = -1;
            ASSERT_EQ(std::sscanf(e.name.c_str(), "k%d-%d.TXT", &r, &i), 2) << e.name;
            ASSERT_EQ(bytes, Bytes(Article(r, i))) << e.name << " is not whole";
            ++articles;
        }
        // Each start clears what the killed one before it left.
        ASSERT_LE(leftovers, 3) << "round " << round;
        leftoversSeen += leftovers;

        if (platform::IsRegularFile(state)) {
            NewsSearch search;
            Array<NewsGroup, unsigned int> groups;
            groups[0].SetName("kill.group");
            ASSERT_EQ(search.LoadGroupState(groups), 1) << "round " << round;
        }
        ASSERT_FALSE(platform::IsRegularFile(state + ".damaged"));
    }
    close(ready[0]);
    close(ready[1]);
    EXPECT_GT(articles, kills / 4);
    EXPECT_GT(leftoversSeen, 0);  // some kills did land inside a write

    // The next write in each directory clears the last leftovers.
    EMail last = Article(kills, 0);
    ASSERT_EQ(last.Save((dir + "/last.TXT").c_str()), 1);
    NewsSearch search;
    Array<NewsGroup, unsigned int> groups;
    groups[0].SetName("kill.group");
    ASSERT_EQ(search.SaveGroupState(groups), 1);
    for (const std::string& where : {dir, stateDir}) {
        std::vector<platform::FileEntry> entries;
        ASSERT_TRUE(platform::ListDirectory(where, entries));
        for (const auto& e : entries)
            EXPECT_FALSE(platform::IsTemporaryName(e.name)) << where << "/" << e.name;
    }
}

}  // namespace
