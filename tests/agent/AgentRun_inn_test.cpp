// Whole runs of the agent against the private INN2 server: searches with
// their resume state and saved files, logon, missing groups, stop, and the
// group-list download with the list loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "_H/File.h"
#include "agent/LoadFileThread.h"
#include "agent/NG.h"
#include "agent/NewsSearch.h"
#include "agent/uHarvThread.h"
#include "platform/FileSystem.h"
#include "tests/agent/HarvRunSupport.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/InnServer.h"
#include "tests/support/TestHome.h"

namespace {

const char kApple[] = " <must contain> apple";

// Each test gets its own server connection, home directory, window services and recording log
// sink.
class AgentRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The whole test stops here if the INN2 server could not be reached or set up.
        ASSERT_TRUE(inn_.Ok()) << inn_.Error();
        MessageLevel = 1;
        // Cleared so that a stop left over from an earlier test cannot end this run at once.
        AgentStopFlag = 0;
        dir_ = home_.path("news");
        // Points the agent at this server and at the "news" folder, where saved articles are
        // written.
        RunSettings(inn_.Host(), inn_.Port(), dir_);
    }
    // Waits for the agent thread to finish, so no run carries over into the next test.
    void TearDown() override { EXPECT_TRUE(WaitForAgentEnd()); }

    std::string NewGroup(const std::string& hint) {
        // A unique name keeps the tests from seeing each other's articles.
        std::string g = InnServer::UniqueGroupName(hint);
        EXPECT_TRUE(inn_.CreateGroup(g)) << inn_.Error();
        return g;
    }
    long Post(const std::string& group, const std::string& subject, const std::string& body,
              std::string* id = nullptr) {
        InnArticle a{.subject = subject, .body = body + "\n"};
        // Returns the server's article number; the server's message id is read from a afterwards.
        long n = inn_.Post(group, a);
        EXPECT_GT(n, 0) << inn_.Error();
        if (id) *id = a.messageId;
        return n;
    }
    std::vector<std::string> Files() { return FileNamesIn(dir_); }
    int Run(const std::vector<std::string>& groups, int type,
            const std::vector<std::string>& lines = {kApple}, const std::string& max = "") {
        // Only the lines of this run are kept, so every count below covers the latest run alone.
        log_.Clear();
        // Mode 1 with the given search type; RunToEnd returns 1 when the run started and ended.
        return RunToEnd(1, Inputs(groups, lines, type, max));
    }
    // The group's entry of "LRU_NG.BIN".
    NewsGroup State(const std::string& group) {
        Array<NewsGroup, unsigned int> groups;
        // Only the name is set, and LoadGroupState fills in the rest of the saved entry.
        groups[0].SetName(group.c_str());
        NewsSearch().LoadGroupState(groups);
        return groups[0];
    }

    InnServer inn_;
    TestHome home_;
    std::string dir_;
    FakeWindowServices services_;
    RecordingLogSink log_;
};

TEST_F(AgentRunTest, SearchNewResumesFromTheHighestArticleSeen) {
    const std::string g = NewGroup("new");
    Post(g, "apple one", "first");
    Post(g, "pear two", "second");
    const long third = Post(g, "apple three", "third");

    // Type 0 is a search for new articles. The two apple articles match and the pear article is
    // rejected.
    ASSERT_EQ(Run({g}, 0), 1);
    EXPECT_EQ(log_.Count(LogKind::Matched), 2) << log_.Dump();
    EXPECT_EQ(log_.Count(LogKind::Rejected), 1);
    EXPECT_EQ(log_.Count(LogKind::GroupStart), 1);
    EXPECT_EQ(log_.Count(LogKind::SearchStart), 1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"apple one.TXT", "apple three.TXT"}));
    // highestSeen is the number of the last article and examinedTotal counts all three.
    EXPECT_EQ(State(g).highestSeen, third);
    EXPECT_EQ(State(g).examinedTotal, 3);

    Post(g, "apple four", "fourth");
    Post(g, "plum five", "fifth");
    // Three articles are examined. "apple three" matches but is skipped as already saved, "apple
    // four" matches, and "plum five" is rejected, giving 2 matched, 1 skipped and 1 rejected.
    ASSERT_EQ(Run({g}, 0), 1);
    // The third article is examined again (and found saved), then only the newer ones.
    EXPECT_EQ(log_.Count(LogKind::Matched), 2) << log_.Dump();
    EXPECT_EQ(log_.Count(LogKind::Skipped), 1);
    EXPECT_EQ(log_.Count(LogKind::Rejected), 1);
    EXPECT_EQ(log_.CountHolding("= Examined 3 articles from " + g), 1);
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"apple four.TXT", "apple one.TXT", "apple three.TXT"}));
    EXPECT_EQ(State(g).highestSeen, third + 2);
    // The total adds up across runs: 3 + 3 = 6.
    EXPECT_EQ(State(g).examinedTotal, 6);

    // Nothing newer: the group is selected but no article walked.
    ASSERT_EQ(Run({g}, 0), 1);
    EXPECT_EQ(log_.Count(LogKind::Matched), 0) << log_.Dump();
    EXPECT_EQ(log_.CountHolding("= Examined 0 articles from " + g), 1);
}

// Runs that differ only in their articles, type, filter and maximum.
TEST_F(AgentRunTest, SearchScenarios) {
    // Counts and files are checked after the last run only, because Run clears the log first.
    struct Scenario {
        const char* name;
        std::vector<std::pair<std::string, std::string>> articles;  // subject, body
        int type;
        std::vector<std::string> lines;
        std::string max;
        // The runs are repeated on the same group and folder.
        int runs;
        // of the last run
        int matched, rejected, skipped, examined;
        std::vector<std::string> files;
    } scenarios[] = {
        {"download all",
         {{"a", "x"}, {"b", "apple"}, {"c", "y"}},
         3,
         {kApple},
         "",
         1,
         3,
         0,
         0,
         3,
         {"a.TXT", "b.TXT", "c.TXT"}},
        // The filter is not asked: every article is taken.
        {"download new",
         {{"a", "x"}, {"b", "y"}},
         1,
         {kApple},
         "",
         1,
         2,
         0,
         0,
         2,
         {"a.TXT", "b.TXT"}},
        {"search all",
         {{"a", "apple"}, {"b", "pear"}, {"c", "apple pie"}},
         2,
         {kApple},
         "",
         1,
         2,
         1,
         0,
         3,
         {"a.TXT", "c.TXT"}},
        // Backward from the newest: the two newest articles.
        {"search range",
         {{"a", "apple"}, {"b", "apple"}, {"c", "apple"}, {"d", "apple"}},
         4,
         {kApple},
         " 2 articles",
         1,
         2,
         0,
         0,
         2,
         {"c.TXT", "d.TXT"}},
        {"download range of none", {{"a", "apple"}}, 5, {}, "none", 1, 0, 0, 0, -1, {}},
        {"duplicates across runs",
         {{"a", "apple"}, {"b", "apple"}},
         2,
         {kApple},
         "",
         2,
         2,
         0,
         2,
         2,
         {"a.TXT", "b.TXT"}},
        {"subject clash",
         {{"Clash", "apple 1"}, {"Clash", "apple 2"}, {"Clash", "apple 3"}},
         2,
         {kApple},
         "",
         1,
         3,
         0,
         0,
         3,
         {"Clash.001.TXT", "Clash.002.TXT", "Clash.TXT"}},
        {"must not contain",
         {{"a", "apple"}, {"b", "pear"}},
         2,
         {" <must not contain> apple"},
         "",
         1,
         1,
         1,
         0,
         2,
         {"b.TXT"}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        // A reader connection does not see groups created after it opened, so
        // each scenario posts through a fresh one.
        inn_ = InnServer();
        const std::string g = NewGroup("scenario");
        // Each scenario gets its own folder, named from its index, so saved files from earlier
        // scenarios do not show up.
        dir_ = home_.path(std::string("news-") + std::to_string(&s - scenarios));
        RunSettings(inn_.Host(), inn_.Port(), dir_);
        for (auto& [subject, body] : s.articles) Post(g, subject, body);
        // In "duplicates across runs" the second run matches both articles again and skips both,
        // since their files already exist.
        for (int r = 0; r < s.runs; ++r) ASSERT_EQ(Run({g}, s.type, s.lines, s.max), 1);
        EXPECT_EQ(log_.Count(LogKind::Matched), s.matched) << log_.Dump();
        EXPECT_EQ(log_.Count(LogKind::Rejected), s.rejected);
        EXPECT_EQ(log_.Count(LogKind::Skipped), s.skipped);
        EXPECT_EQ(log_.Count(LogKind::Error), 0);
        if (s.examined >= 0) {
            EXPECT_EQ(log_.CountHolding("= Examined " + std::to_string(s.examined) +
                                        " articles from " + g),
                      1);
        } else {
            EXPECT_EQ(log_.Count(LogKind::GroupStart), 0);  // a maximum of 0 skips the group
        }
        // In "subject clash" the second and third articles with the same subject get the suffixes
        // .001 and .002.
        EXPECT_EQ(Files(), s.files);
        EXPECT_STREQ(State(g).name.c_str(), g.c_str());  // stored, also when skipped
        // Every scenario must end with the normal closing line, including the skipped group.
        EXPECT_EQ(log_.Texts().back(), "Harvox Deactivated.");
    }
}

TEST_F(AgentRunTest, SearchAllWalksBackwardFromTheNewest) {
    const std::string g = NewGroup("backward");
    std::string id1, id2, id3;
    Post(g, "a", "apple", &id1);
    Post(g, "b", "apple", &id2);
    Post(g, "c", "apple", &id3);
    ASSERT_EQ(Run({g}, 2), 1);
    std::vector<std::string> matched;
    // The text from the first '<' onward is the article's message id.
    for (auto& l : log_.Lines())
        if (l.kind == LogKind::Matched) matched.push_back(l.text.substr(l.text.find('<')));
    // Search all walks from the newest article down, so the ids come out in reverse posting order.
    EXPECT_EQ(matched, (std::vector<std::string>{id3, id2, id1}));
}

TEST_F(AgentRunTest, ABlankSubjectIsSavedUnderTheMessageId) {
    const std::string g = NewGroup("blank");
    InnArticle a{.subject = " ", .body = "apple\n"};
    ASSERT_GT(inn_.Post(g, a), 0) << inn_.Error();
    ASSERT_EQ(Run({g}, 3), 1);
    std::string name = a.messageId;
    name.front() = '_';
    name.back() = '_';
    EXPECT_EQ(Files(), std::vector<std::string>{name + ".TXT"}) << log_.Dump();
}

// The skipped line of an article named after a marker text counts as skipped
// only; the run still has exactly one closing line.
TEST_F(AgentRunTest, AMarkerInASubjectChangesNoCount) {
    const std::string g = NewGroup("marker");
    Post(g, "x Deactivated.", "apple");
    // The second run skips the article that the first run saved.
    ASSERT_EQ(Run({g}, 3), 1);
    ASSERT_EQ(Run({g}, 3), 1);
    EXPECT_EQ(log_.Count(LogKind::Skipped), 1) << log_.Dump();
    // Only the second run's lines remain, and it has exactly one closing line.
    EXPECT_EQ(log_.Count(LogKind::Deactivated), 1);
    EXPECT_GE(log_.CountHolding("Deactivated."), 2);  // the file name holds it too
    // The subject's trailing dot is kept, so the name has two dots before TXT.
    EXPECT_EQ(Files(), std::vector<std::string>{"x Deactivated..TXT"});
}

TEST_F(AgentRunTest, ALocalSearchOverTheSavedArticles) {
    const std::string g = NewGroup("local");
    Post(g, "first", "pears");
    Post(g, "second", "an apple");
    Post(g, "third", "plums");
    // Downloads all three articles into the folder that the local search reads.
    ASSERT_EQ(Run({g}, 3), 1);
    ASSERT_EQ(Files().size(), 3u);
    RecordingResultSink results;
    log_.Clear();
    // Mode 4 with type 6 searches the saved files, not the server. The results reach the sink only
    // once the posted window work is drained.
    ASSERT_EQ(RunToEnd(4, Inputs({}, {kApple}, 6)), 1);
    services_.Drain();
    EXPECT_EQ(results.names, std::vector<std::string>{"second.TXT"});
    EXPECT_EQ(log_.Count(LogKind::Matched), 1);
    EXPECT_EQ(log_.Count(LogKind::Rejected), 2);
    // A local search names the folder where a group run would name the group.
    EXPECT_EQ(log_.CountHolding("= Examined 3 articles from " + dir_), 1) << log_.Dump();
}

TEST_F(AgentRunTest, AnAuthenticatedReader) {
    const std::string g = NewGroup("auth");
    Post(g, "apple", "apple");
    // The authenticated port of the same server; the logon fields point into strings held by inn_.
    ioSetupInfo& s = RunSettings(inn_.Host(), inn_.AuthPort(), dir_);
    s.logonUser = inn_.User().c_str();
    s.logonPassword = inn_.Password().c_str();
    // A higher message level, so the password check below also covers the more detailed lines.
    MessageLevel = 3;
    ASSERT_EQ(Run({g}, 2), 1);
    EXPECT_EQ(services_.boxes.size(), 0u);
    EXPECT_EQ(Files(), std::vector<std::string>{"apple.TXT"}) << log_.Dump();
    // The password appears in no line and not in the log file.
    for (auto& t : log_.Texts()) EXPECT_EQ(t.find(inn_.Password()), std::string::npos) << t;
    EXPECT_EQ(ReadFileBytes(HarvThread::GetLogFileName().c_str()).find(inn_.Password()),
              std::string::npos);

    // A wrong password: the start fails on the agent thread, says why and
    // posts the logon box.
    s.logonPassword = "wrong";
    log_.Clear();
    ASSERT_EQ(RunToEnd(1, Inputs({g}, {kApple}, 2)), 1);
    // Draining runs the single posted item, the logon box.
    EXPECT_EQ(services_.Drain(), 1);
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].text, "Cannot log-on to host.");
    EXPECT_EQ(log_.CountHolding("! ERROR: Logon refused by the server: 481 "), 1) << log_.Dump();
    // The run never reached the activated state.
    EXPECT_EQ(log_.Count(LogKind::Activated), 0);
}

TEST_F(AgentRunTest, AGroupThatDoesNotExistIsReportedAndTheRunGoesOn) {
    const std::string g = NewGroup("exists");
    Post(g, "apple", "apple");
    const std::string missing = InnServer::UniqueGroupName("missing");
    // The missing group comes first, so the run has to go on past the error to reach g.
    ASSERT_EQ(Run({missing, g}, 2), 1);
    EXPECT_EQ(log_.CountHolding("! ERROR " + missing + ": Unable to locate news-group."), 1)
        << log_.Dump();
    EXPECT_EQ(log_.Count(LogKind::Error), 1);
    EXPECT_EQ(Files(), std::vector<std::string>{"apple.TXT"});
    // An entry is saved even for the group the server does not have.
    EXPECT_STREQ(State(missing).name.c_str(), missing.c_str());
}

TEST_F(AgentRunTest, AStopMidWalkEndsTheRunTerminated) {
    const std::string g1 = NewGroup("stop");
    const std::string g2 = NewGroup("stop");
    // 200 articles of 2000 bytes each, enough that the stop comes while g1 is still being walked.
    ASSERT_EQ(inn_.PostBulk(g1, 200, 2000), 200u) << inn_.Error();
    Post(g2, "apple", "apple");
    HarvThread* thread = nullptr;
    ASSERT_EQ(StartRun(1, Inputs({g1, g2}, {" <must contain> Article"}, 3), &thread), 1);
    // The wait also ends if the run finishes on its own, and the check under the lock then fails.
    while (IsAgentRunning() && log_.Count(LogKind::Matched) < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        // The check and the Stop call are made together under AgentLock, so Stop is called only
        // while the run is still seen as running.
        std::lock_guard<std::mutex> guard(AgentLock);
        ASSERT_EQ(IsAgentRunning(), 1);
        EXPECT_EQ(thread->Stop(), 0);
    }
    ASSERT_TRUE(WaitForAgentEnd());
    auto texts = log_.Texts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.back(), "Harvox Terminated.");
    // A stop gives "Aborted." followed by "Terminated." instead of the normal closing line.
    EXPECT_EQ(texts[texts.size() - 2], "Harvox Aborted.") << log_.Dump();
    // Only g1 was started, and its walk was cut short.
    EXPECT_EQ(log_.Count(LogKind::GroupStart), 1);
    EXPECT_EQ(log_.CountHolding("= Examined "), 1);
    EXPECT_LT(log_.Count(LogKind::Matched), 200);
    // Both groups keep their state, the unvisited one too.
    EXPECT_GT(State(g1).examinedTotal, 0);
    EXPECT_STREQ(State(g2).name.c_str(), g2.c_str());
}

TEST_F(AgentRunTest, TheGroupListIsDownloadedAndLookedUp) {
    const std::string jobs = NewGroup("jobs");
    const std::string other = NewGroup("other");
    log_.Clear();
    // Mode 2 downloads the server's group list to the file read below.
    ASSERT_EQ(RunToEnd(2, Inputs({}, {}, 0)), 1);
    EXPECT_EQ(log_.CountHolding("New newsgroup list retrieved."), 1) << log_.Dump();
    EXPECT_EQ(log_.Texts().back(), "Harvox Deactivated.");
    const std::string list = ReadFileBytes(NewsSearch::GroupListPath().c_str());
    ASSERT_GE(list.size(), 5u);
    // The list starts with a newline and ends with the "\r\n.\r\n" terminator. Each group name
    // follows a newline and is followed by a space.
    EXPECT_EQ(list[0], '\n');
    EXPECT_EQ(list.substr(list.size() - 5), "\r\n.\r\n");
    EXPECT_NE(list.find("\n" + jobs + " "), std::string::npos);

    // The loader filters the saved list by key. Names reach the sink only after the posted window
    // work is drained.
    auto lookUp = [&](const char* key) {
        RecordingGroupListSink sink;
        LoadFileThread loader;
        loader.SetFilter(key);
        loader.Resume();
        loader.WaitFor();
        services_.Drain();
        return sink.names;
    };
    auto has = [](const std::vector<std::string>& names, const std::string& g) {
        return std::find(names.begin(), names.end(), g) != names.end();
    };
    auto found = lookUp("jobs");
    EXPECT_TRUE(has(found, jobs));
    EXPECT_FALSE(has(found, other));
    // Every name returned holds the key "jobs".
    for (auto& n : found) EXPECT_NE(n.find("jobs"), std::string::npos) << n;
    // An empty key returns every group in the list.
    auto all = lookUp("");
    EXPECT_TRUE(has(all, jobs));
    EXPECT_TRUE(has(all, other));
    EXPECT_TRUE(lookUp("t jobs").empty());
}

}  // namespace
