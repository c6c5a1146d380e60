// Nothing lost under hostile replies and failed writes: the walk's resume
// point, the count of articles not written, and the program's temporary files.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "agent/NewsSearch.h"
#include "newsclient/EMail.h"
#include "newsclient/EMailFilter.h"
#include "platform/FileSystem.h"
#include "tests/newsclient/RecordingStatus.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestHome.h"

namespace {

using Script = FakeNntpServer::Script;

// A group "t.safe" of articles first..last; STAT answers come from `stat`
// where it holds a number. Article n has the Subject "Article n" and a body
// of `bodyBytes[n]` bytes (3 when not given).
struct FakeGroup {
    long first = 1;
    long last = 5;
    std::map<long, std::string> stat;
    std::map<long, std::size_t> bodyBytes;

    FakeNntpServer::Handler Handler() const {
        FakeGroup g = *this;
        return [g](const std::string& line) -> std::optional<std::string> {
            if (line.empty())  // the reader's request for a further part
                return std::string();
            if (line == "GROUP t.safe")
                return "211 " + std::to_string(g.last - g.first + 1) + " " +
                       std::to_string(g.first) + " " + std::to_string(g.last) + " t.safe\r\n";
            const long n = std::atol(line.c_str() + line.find(' ') + 1);
            const std::string id = "<" + std::to_string(n) + "@safe>";
            if (line.rfind("STAT ", 0) == 0) {
                auto s = g.stat.find(n);
                if (s != g.stat.end()) return s->second;
                if (n < g.first || n > g.last) return std::string("423 no such article\r\n");
                return "223 " + std::to_string(n) + " " + id + "\r\n";
            }
            if (line.rfind("ARTICLE ", 0) == 0) {
                if (n < g.first || n > g.last) return std::string("423 no such article\r\n");
                auto b = g.bodyBytes.find(n);
                const std::size_t size = b == g.bodyBytes.end() ? 3 : b->second;
                return "220 " + std::to_string(n) + " " + id + "\r\nSubject: Article " +
                       std::to_string(n) + "\r\nMessage-ID: " + id + "\r\n\r\n" +
                       std::string(size, 'b') + "\r\n.\r\n";
            }
            return std::string("500 what\r\n");
        };
    }
};

// A size-limited file system over a directory, when this process may mount
// one (as root); unmounted when it goes.
class SmallDisk {
public:
    SmallDisk(const std::string& directory, long bytes) : directory_(directory) {
        mounted_ = mount("harvox-test", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                         ("size=" + std::to_string(bytes) + ",mode=0700").c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(directory_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    // Gives the mounted file system room; true too when none is mounted.
    bool Grow(long bytes) {
        return !mounted_ ||
               mount("harvox-test", directory_.c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV,
                     ("size=" + std::to_string(bytes)).c_str()) == 0;
    }

private:
    std::string directory_;
    bool mounted_ = false;
};

class SafeSavingTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.clock = 1700000000;
        dir_ = home_.path("news");
        ASSERT_TRUE(platform::MakeDirectory(dir_, 0700));
    }

    // One Download New run over t.safe; the group keeps its state between runs.
    void Run(const FakeGroup& fg, rlim_t fileSizeLimit = RLIM_INFINITY) {
        lines_.clear();
        FakeNntpServer server;
        server.AddConnection(Script().Send("200 fake\r\n").Serve(fg.Handler(), 3000));
        ASSERT_TRUE(server.Start());
        NewsSearch search;
        search.SetStatusObject(new RecordingStatus(&lines_));
        search.socket.secondMs = 10;
        HostName host;
        host.host = server.Host().c_str();
        host.port = static_cast<uint16_t>(server.Port());
        ASSERT_EQ(search.Connect(host), 1);

        Array<NewsGroup, unsigned int> groups;
        groups[0] = group_;
        search.LoadGroupState(groups);
        EMailFilter filter;
        filter.mode = DownloadNew;

        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        limited.rlim_cur = fileSizeLimit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        search.SearchGroups(dir_.c_str(), groups, filter);
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);

        search.SaveGroupState(groups);
        group_ = groups[0];
        group_.examinedNow = 0;
    }

    int Count(LogKind kind) const {
        int n = 0;
        for (const auto& l : lines_) n += l.kind == kind;
        return n;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& l : lines_) out.push_back(l.text);
        return out;
    }
    bool Saved(long n) const {
        return platform::IsRegularFile(dir_ + "/Article " + std::to_string(n) + ".TXT");
    }

    TestHome home_;
    FakeWindowServices services_;
    std::string dir_;
    std::vector<LoggedLine> lines_;
    NewsGroup group_ = [] {
        NewsGroup g;
        g.SetName("t.safe");
        return g;
    }();
};

// Article 3 cannot be written: it counts as an error, the resume point stays
// at it, the last line says so, and the next run saves it.
TEST_F(SafeSavingTest, AnArticleNotWrittenIsFetchedAgainByTheNextRun) {
    FakeGroup fg;
    fg.bodyBytes[3] = 200000;
    Run(fg, 65536);
    EXPECT_TRUE(Saved(1));
    EXPECT_TRUE(Saved(2));
    EXPECT_FALSE(Saved(3));
    EXPECT_TRUE(Saved(5));
    EXPECT_EQ(Count(LogKind::Matched), 5) << testing::PrintToString(Texts());
    EXPECT_EQ(Count(LogKind::NotWritten), 1);
    ASSERT_GE(lines_.size(), 2u);
    EXPECT_EQ(lines_[lines_.size() - 2].text,
              "= Examined a total of 5 articles from [1] news groups.");
    EXPECT_EQ(lines_.back().text, "! ERROR: 1 qualifying article was not written to disk.");
    EXPECT_EQ(group_.highestSeen, 3);

    Run(fg);
    EXPECT_TRUE(Saved(3));
    EXPECT_EQ(Count(LogKind::NotWritten), 0);
    EXPECT_EQ(Count(LogKind::Skipped), 2);  // 4 and 5 were saved before
    EXPECT_EQ(group_.highestSeen, 5);
    EXPECT_NE(lines_.back().text.find("Examined a total of 3 articles"), std::string::npos);
}

// A run on a full disk, then one with room: the article that failed is saved
// by the second run wherever it stands in the group, the newest and the only
// one too. The disk is a small file system where the test may mount one,
// else a file-size limit.
TEST_F(SafeSavingTest, TheArticleNotWrittenIsSavedWhereverItStands) {
    struct Case {
        const char* name;
        long first, last, failing;
        long resume;  // the resume point the full run leaves
    } cases[] = {
        {"the first article", 1, 5, 1, 1},
        {"a middle article", 1, 5, 3, 3},
        {"the last article", 1, 5, 5, 4},
        {"the group's only article", 5, 5, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_ = home_.path(std::string("disk-") + std::to_string(&c - cases));
        ASSERT_TRUE(platform::MakeDirectory(dir_, 0700));
        group_ = NewsGroup();
        group_.SetName("t.safe");
        platform::RemoveFile(NewsSearch::GroupStatePath().c_str());
        FakeGroup fg;
        fg.first = c.first;
        fg.last = c.last;
        fg.bodyBytes[c.failing] = 200000;

        SmallDisk disk(dir_, 65536);
        Run(fg, disk.Mounted() ? RLIM_INFINITY : 65536);
        EXPECT_FALSE(Saved(c.failing));
        EXPECT_EQ(Count(LogKind::NotWritten), 1) << testing::PrintToString(Texts());
        for (long n = c.first; n <= c.last; ++n) {
            if (n != c.failing) {
                EXPECT_TRUE(Saved(n)) << n;
            }
        }
        EXPECT_EQ(group_.highestSeen, c.resume);

        ASSERT_TRUE(disk.Grow(4 << 20));
        Run(fg);
        EXPECT_TRUE(Saved(c.failing)) << testing::PrintToString(Texts());
        EXPECT_EQ(Count(LogKind::NotWritten), 0);
        EXPECT_EQ(group_.highestSeen, c.last);

        // Nothing is held any more: the next run finds nothing new.
        Run(fg);
        EXPECT_EQ(Count(LogKind::Matched), 0) << testing::PrintToString(Texts());
    }
}

TEST_F(SafeSavingTest, EveryArticleNotWrittenIsCounted) {
    FakeGroup fg;
    fg.bodyBytes[2] = fg.bodyBytes[4] = 200000;
    Run(fg, 65536);
    EXPECT_EQ(Count(LogKind::NotWritten), 2);
    EXPECT_EQ(lines_.back().text, "! ERROR: 2 qualifying articles were not written to disk.");
    EXPECT_EQ(group_.highestSeen, 2);
}

// A STAT reply with an impossible number does not reach the resume state:
// it ends the walk out of step, and the next Search New still walks the
// group's new articles.
TEST_F(SafeSavingTest, AHostileStatReplyLeavesTheResumeStateUsable) {
    FakeGroup fg;
    fg.stat[3] = "223 -1 <x@safe> hostile\r\n";
    Run(fg);
    EXPECT_EQ(group_.highestSeen, 2);
    EXPECT_EQ(group_.lowestSeen, 1);
    EXPECT_EQ(Count(LogKind::Matched), 2);

    fg.last = 7;
    fg.stat.clear();
    Run(fg);
    EXPECT_TRUE(Saved(6));
    EXPECT_TRUE(Saved(7));
    EXPECT_EQ(group_.highestSeen, 7);
}

// Leftovers of killed writes go the next time the program writes in their
// directory; other files, and temporary files of running processes, stay.
TEST_F(SafeSavingTest, LeftoverTemporaryFilesAreRemovedByTheNextWrite) {
    // A process id that no longer runs.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child);
    const std::string live = std::to_string(getppid());

    const std::string leftovers[] = {".harvox-" + dead + "-0123456789ab.tmp",
                                     ".harvox-" + dead + "-ffffffffffff.tmp"};
    const std::string kept[] = {
        ".harvox-" + live + "-0123456789ab.tmp",  // a process that runs
        ".harvox-" + dead + "-0123456789AB.tmp",  // not the program's pattern
        ".harvox-" + dead + "-0123456789a.tmp",  ".harvox-" + dead + "-0123456789ab.tmp~",
        "harvox-" + dead + "-0123456789ab.tmp",  ".harvox--0123456789ab.tmp",
        ".LRU_NG.BIN.0123456789ab.tmp",          "notes.tmp",
    };
    auto plant = [&](const std::string& where) {
        for (const auto& n : leftovers) ASSERT_TRUE(WriteFileBytes(where + "/" + n, "partial"));
        for (const auto& n : kept) ASSERT_TRUE(WriteFileBytes(where + "/" + n, "keep"));
    };
    auto check = [&](const std::string& where) {
        for (const auto& n : leftovers)
            EXPECT_FALSE(platform::IsRegularFile(where + "/" + n)) << where << "/" << n;
        for (const auto& n : kept)
            EXPECT_EQ(ReadFileBytes(where + "/" + n), "keep") << where << "/" << n;
    };

    // An article.
    plant(dir_);
    EMail article;
    article.subject = "s";
    ASSERT_EQ(article.Save((dir_ + "/s.TXT").c_str()), 1);
    check(dir_);

    // The resume state.
    const std::string state = NewsSearch::GroupStatePath().c_str();
    const std::string stateDir = platform::DirectoryOf(state);
    ASSERT_TRUE(platform::MakeDirectory(stateDir, 0700) || platform::IsDirectory(stateDir));
    plant(stateDir);
    NewsSearch search;
    Array<NewsGroup, unsigned int> groups;
    groups[0] = group_;
    ASSERT_EQ(search.SaveGroupState(groups), 1);
    check(stateDir);

    // Settings and search files: the whole-file replace.
    const std::string other = home_.path("searches");
    ASSERT_TRUE(platform::MakeDirectory(other, 0700));
    plant(other);
    ASSERT_TRUE(platform::SaveWholeFile(other + "/a.sea", "bytes", {.mode = 0600}));
    check(other);
    EXPECT_EQ(ReadFileBytes(other + "/a.sea"), "bytes");
}

// A result folder is any folder the system takes, whatever bytes its name
// holds: every article is saved, and under the name its Subject gives.
TEST_F(SafeSavingTest, AResultFolderNamedWithAnyBytesGetsItsArticles) {
    for (const char* name : {"C:news", "what? *now*", "\"q\" <a> |b|"}) {
        SCOPED_TRACE(name);
        dir_ = home_.path(name);
        ASSERT_TRUE(platform::MakeDirectory(dir_, 0700));
        group_ = NewsGroup();
        group_.SetName("t.safe");
        platform::RemoveFile(NewsSearch::GroupStatePath().c_str());
        Run(FakeGroup());
        for (long n = 1; n <= 5; ++n) {
            EXPECT_TRUE(Saved(n)) << n << testing::PrintToString(Texts());
        }
        EXPECT_EQ(Count(LogKind::NotWritten), 0);
        EXPECT_EQ(lines_.back().text, "= Examined a total of 5 articles from [1] news groups.");
    }
}

// Local Search reads every saved file, whatever bytes its name holds.
TEST_F(SafeSavingTest, LocalSearchFindsFilesNamedWithAnyBytes) {
    const char* const names[] = {"\"q\" <a>.TXT", "C:x.TXT", "a|b*.TXT", "what?.TXT"};
    for (const char* name : names) {
        ASSERT_TRUE(WriteFileBytes(dir_ + "/" + name, "Subject: s\r\n\r\n\r\nbody"));
    }
    NewsSearch search;
    search.SetStatusObject(new RecordingStatus(&lines_));
    Array<Node, unsigned int> results;
    EMailFilter filter;
    filter.mode = LocalSearch;
    ASSERT_EQ(search.LocalSearch(dir_.c_str(), results, filter, 0), 1);
    ASSERT_EQ(results.Count(), std::size(names));
    for (unsigned int i = 0; i < results.Count(); ++i) {
        EXPECT_STREQ(results[i].name.c_str(), names[i]);
    }
    EXPECT_EQ(Count(LogKind::Matched), 4);
    EXPECT_EQ(Count(LogKind::Rejected), 0);
}

// A save killed between the link of its named temporary file and the unlink
// leaves a second link to the article. The next run clears it when it starts,
// though it has nothing to save.
TEST_F(SafeSavingTest, ARunThatSavesNothingClearsLeftoversWhenItStarts) {
    Run(FakeGroup());
    ASSERT_TRUE(Saved(5));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string leftover = dir_ + "/.harvox-" + std::to_string(child) + "-0123456789ab.tmp";
    ASSERT_EQ(::link((dir_ + "/Article 5.TXT").c_str(), leftover.c_str()), 0);

    Run(FakeGroup());
    EXPECT_EQ(Count(LogKind::Matched), 0) << testing::PrintToString(Texts());
    EXPECT_FALSE(platform::IsRegularFile(leftover));
    EXPECT_TRUE(Saved(5));
}

// A file larger than an article can be is skipped with one line, not read.
TEST_F(SafeSavingTest, LocalSearchSkipsFilesLargerThanAnArticle) {
    auto article = [](std::size_t size) {
        std::string text = "Subject: s\r\n\r\n\r\n";
        return text + std::string(size - text.size(), 'w');
    };
    ASSERT_TRUE(WriteFileBytes(dir_ + "/a.TXT", article(100)));
    ASSERT_TRUE(WriteFileBytes(dir_ + "/big.TXT", article(4097)));
    ASSERT_TRUE(WriteFileBytes(dir_ + "/edge.TXT", article(4096)));
    ASSERT_TRUE(WriteFileBytes(dir_ + "/.harvox-999999-0123456789ab.tmp", article(100)));

    NewsSearch search;
    search.SetStatusObject(new RecordingStatus(&lines_));
    search.maxArticle = 4096;
    Array<Node, unsigned int> results;
    EMailFilter filter;
    filter.mode = LocalSearch;
    ASSERT_EQ(search.LocalSearch(dir_.c_str(), results, filter, 0), 1);
    ASSERT_EQ(results.Count(), 2u);
    EXPECT_STREQ(results[0].name.c_str(), "a.TXT");
    EXPECT_STREQ(results[1].name.c_str(), "edge.TXT");
    const auto texts = Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "! Skipped " + dir_ + "/big.TXT: larger than 4096 bytes."),
              1);
    EXPECT_EQ(Count(LogKind::Matched), 2);
    EXPECT_EQ(Count(LogKind::Rejected), 1);  // the temporary file
    EXPECT_EQ(texts.back(), "= Examined 4 articles from " + dir_);
}

}  // namespace
