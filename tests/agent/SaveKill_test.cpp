// A process that saves articles, a search file and the resume state in a
// loop is killed at random moments, a few hundred times, for each way a file
// system lets a file be published. After every kill each article under its
// own name is whole, each replaced file holds one whole version, and the
// leftovers of the killed write go when the next run starts.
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
#include "newsclient/EMail.h"
#include "newsclient/EMailFilter.h"
#include "platform/FileSystem.h"
#include "tests/newsclient/RecordingStatus.h"
#include "tests/support/Sanitized.h"
#include "tests/support/TestHome.h"

namespace {

// The article of round r, number i: its size varies so that kills land in
// every part of the write; `scale` times as many lines.
EMail RoundArticle(int round, int i, int scale = 1) {
    EMail m;
    const std::string tag = std::to_string(round) + "-" + std::to_string(i);
    m.subject = ("kill " + tag).c_str();
    m.messageId = ("<" + tag + "@kill>").c_str();
    m.from = "k@kill.invalid";
    std::string body;
    const int lines = (20 + (round * 131 + i * 977) % 800) * scale;
    for (int n = 0; n < lines; ++n) body += "\r\nline " + std::to_string(n) + " of article " + tag;
    m.body = body.c_str();
    return m;
}

std::string Bytes(const EMail& m) {
    std::ostringstream os;
    m.write(os);
    return os.str();
}

// A search file's content that tells whether it is whole.
std::string Version(long n) {
    const std::string mark = "version " + std::to_string(n) + "\n";
    return mark + std::string(static_cast<std::size_t>(1000 + n % 5000), 'v') + "\n" + mark;
}

bool IsWholeVersion(const std::string& bytes) {
    const std::size_t eol = bytes.find('\n');
    if (bytes.rfind("version ", 0) != 0 || eol == std::string::npos) return false;
    return bytes == Version(std::atol(bytes.c_str() + 8));
}

// How a saver writes: the way files are published, and articles `scale`
// times as long. The placeholder ways write articles only.
struct SaveWays {
    platform::PublishWay way = platform::PublishWay::Best;
    int scale = 1;
    bool Placeholder() const {
        return way == platform::PublishWay::LinkPlaceholder ||
               way == platform::PublishWay::EmptyPlaceholder;
    }
};

// Saves until killed, or ends after `limit` rounds of writes when it is not
// 0. On `signal`: 'r' when the writing begins, then 'w' after each write.
[[noreturn]] void SaveForever(const std::string& dir, int round, int signal, int limit,
                              SaveWays ways) {
    platform::UsePublishWay(ways.way);
    NewsSearch search;
    Array<NewsGroup, unsigned int> groups;
    groups[0].SetName("kill.group");
    auto tell = [signal](const char* what) {
        if (write(signal, what, 1) != 1) _exit(5);
    };
    tell("r");
    for (int i = 0;; ++i) {
        if (limit && i == limit) _exit(0);
        EMail m = RoundArticle(round, i, ways.scale);
        const std::string name =
            dir + "/k" + std::to_string(round) + "-" + std::to_string(i) + ".TXT";
        if (!m.Save(name.c_str())) _exit(2);
        tell("w");
        if (ways.Placeholder()) continue;
        if (!platform::SaveWholeFile(dir + "/run.sea", Version(round * 1000L + i), {.mode = 0600}))
            _exit(3);
        tell("w");
        groups[0].highestSeen = round * 1000 + i;
        if (!search.SaveGroupState(groups)) _exit(4);
        tell("w");
    }
}

// A child that saves, and the pipe on which it tells how far it got.
struct Saver {
    int pipe[2] = {-1, -1};
    pid_t pid = -1;

    Saver(const std::string& dir, int round, int limit, SaveWays ways) {
        if (::pipe(pipe) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(pipe[0]);
            SaveForever(dir, round, pipe[1], limit, ways);
        }
        close(pipe[1]);
    }
    ~Saver() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(pipe[0]);
    }
    // Waits for the next signal; false when the child is gone.
    bool Next() {
        char byte;
        return read(pipe[0], &byte, 1) == 1;
    }
    // Kills the child now; true when it was still running.
    bool Kill() {
        int status = 0;
        kill(pid, SIGKILL);
        const bool gone = waitpid(pid, &status, 0) == pid;
        pid = -1;
        return gone && WIFSIGNALED(status);
    }
    int Wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// TestHome under the memory file system when there is one, so the writes'
// flushes to disk cost little.
class FastHome {
public:
    FastHome() {
        const char* old = std::getenv("TMPDIR");
        if (old) saved_ = old;
        had_ = old != nullptr;
        if (platform::IsDirectory("/dev/shm") && access("/dev/shm", W_OK) == 0)
            setenv("TMPDIR", "/dev/shm", 1);
        home_ = std::make_unique<TestHome>();
    }
    ~FastHome() {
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

// Kills savers `kills` times and checks what each left.
void KillSaversAndCheck(const SaveWays ways, const int kills) {
    FastHome fast;
    TestHome& home = *fast;
    const std::string dir = home.path("news");
    ASSERT_TRUE(platform::MakeDirectory(dir, 0700));
    const std::string state = NewsSearch::GroupStatePath().c_str();
    const std::string stateDir = platform::DirectoryOf(state);
    ASSERT_TRUE(platform::MakeDirectory(stateDir, 0700) || platform::IsDirectory(stateDir));

    // How long two rounds of writes take here.
    ASSERT_TRUE(platform::MakeDirectory(home.path("timing"), 0700));
    int spanUs = 0;
    {
        Saver timed(home.path("timing"), 0, 2, ways);
        ASSERT_TRUE(timed.Next());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(timed.Wait(), 0);
        spanUs = std::clamp(static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                 std::chrono::steady_clock::now() - start)
                                                 .count()),
                            600, 30000);
    }

    // Each round lets the child finish 0 to 3 writes, then kills it at a
    // random moment within about the next two.
    std::mt19937 rng(1316);
    std::set<std::string> checked;
    int articles = 0;
    int roundsPastASave = 0;
    for (int round = 0; round < kills; ++round) {
        Saver saver(dir, round, 0, ways);
        ASSERT_TRUE(saver.Next()) << "round " << round;
        const int writes = std::uniform_int_distribution<int>(0, 3)(rng);
        for (int w = 0; w < writes; ++w) ASSERT_TRUE(saver.Next()) << "round " << round;
        roundsPastASave += writes > 0;
        usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, spanUs / 3)(rng)));
        ASSERT_TRUE(saver.Kill()) << "the saving process ended by itself in round " << round;

        std::vector<platform::FileEntry> entries;
        ASSERT_TRUE(platform::ListDirectory(dir, entries));
        int leftovers = 0;
        for (const auto& e : entries) {
            if (e.name == "." || e.name == "..") continue;
            if (platform::IsTemporaryName(e.name)) {
                ++leftovers;
                continue;
            }
            const std::string bytes = ReadFileBytes(dir + "/" + e.name);
            if (e.name == "run.sea") {
                ASSERT_TRUE(IsWholeVersion(bytes)) << "round " << round;
                continue;
            }
            if (!checked.insert(e.name).second) continue;
            int r = -1, i = -1;
            ASSERT_EQ(std::sscanf(e.name.c_str(), "k%d-%d.TXT", &r, &i), 2) << e.name;
            // A placeholder way may leave what held the name, which no one
            // takes for the article.
            if (ways.Placeholder() && bytes.empty()) {
                EMailHeader header;
                EXPECT_EQ(header.Load((dir + "/" + e.name).c_str()), 0) << e.name;
                continue;
            }
            ASSERT_EQ(bytes, Bytes(RoundArticle(r, i, ways.scale))) << e.name << " is not whole";
            ++articles;
        }
        ASSERT_LE(leftovers, 3) << "round " << round;
        // A run that starts clears what the killed one left, though it
        // writes nothing.
        {
            std::vector<LoggedLine> lines;
            NewsSearch search;
            search.SetStatusObject(new RecordingStatus(&lines));
            Array<NewsGroup, unsigned int> none;
            EMailFilter filter;
            search.SearchGroups(dir.c_str(), none, filter);
        }
        ASSERT_EQ(TemporaryFilesIn(dir), std::vector<std::string>()) << "round " << round;

        if (platform::IsRegularFile(state)) {
            NewsSearch search;
            Array<NewsGroup, unsigned int> groups;
            groups[0].SetName("kill.group");
            ASSERT_EQ(search.LoadGroupState(groups), 1) << "round " << round;
        }
        ASSERT_FALSE(platform::IsRegularFile(state + ".damaged"));
    }
    EXPECT_GE(articles, roundsPastASave);
    if (ways.Placeholder()) return;

    // The next write in each directory clears the last leftovers.
    EMail last = RoundArticle(kills, 0);
    ASSERT_EQ(last.Save((dir + "/last.TXT").c_str()), 1);
    NewsSearch search;
    Array<NewsGroup, unsigned int> groups;
    groups[0].SetName("kill.group");
    ASSERT_EQ(search.SaveGroupState(groups), 1);
    for (const std::string& where : {dir, stateDir}) {
        EXPECT_EQ(TemporaryFilesIn(where), std::vector<std::string>()) << where;
    }
}

// One row per way of publishing: an unnamed file linked under its name; a
// named temporary file linked, then unlinked (no unnamed files); and, where
// there are no hard links nor a no-replace rename, a placeholder that holds
// the name until the whole file is renamed over it. Each row is a test of its
// own, so that the rows run side by side.
struct KillRow {
    const char* way;
    SaveWays ways;
    int kills;
};

const KillRow kKillRows[] = {
    {"UnnamedFile", {platform::PublishWay::Best, 1}, 200},
    {"NamedTemporaryFile", {platform::PublishWay::NamedTemporary, 1}, 100},
    {"LinkPlaceholder", {platform::PublishWay::LinkPlaceholder, 10}, 80},
    {"EmptyPlaceholder", {platform::PublishWay::EmptyPlaceholder, 10}, 80},
};

class SaveKill : public ::testing::TestWithParam<KillRow> {};

// A sanitized process forks and saves about five times slower: there a
// quarter of the kills checks the same code for memory faults, and the
// normal build makes the full count.
constexpr int KillsHere(int kills) { return kSanitized ? kills / 4 : kills; }

TEST_P(SaveKill, EveryFileIsWholeAfterAKillAtAnyMoment) {
    KillSaversAndCheck(GetParam().ways, KillsHere(GetParam().kills));
}

INSTANTIATE_TEST_SUITE_P(Ways, SaveKill, ::testing::ValuesIn(kKillRows),
                         [](const ::testing::TestParamInfo<KillRow>& row) {
                             return std::string(row.param.way);
                         });

}  // namespace
