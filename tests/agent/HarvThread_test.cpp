// The agent thread without a real server: its log, its start and stop,
// local search runs, and runs against the scripted fake server (group-list
// downloads in odd pieces, time-outs, a forced end while the server is silent).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "_H/StdLogger.h"
#include "agent/NewsSearch.h"
#include "agent/SearchTypes.h"
#include "agent/uHarvThread.h"
#include "platform/FileSystem.h"
#include "tests/agent/HarvRunSupport.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestGuards.h"
#include "tests/support/TestHome.h"

namespace {

// The agent reports its lines through LogText; the run's Log is no public
// operation.
template <class Status>
concept HasPublicLog = requires(Status& s) {
    // True when Log can be called on the object with a text, a level and a kind; the assert
    // requires FormLog to offer no such public call.
    s.Log("x", 0, LogKind::Plain);
};
static_assert(!HasPublicLog<FormLog>);

// Each test starts with MessageLevel 1, the stop flag clear and no run active; TearDown waits for
// any run the test began and puts the shared MessageLevel back to 1.
class HarvThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        MessageLevel = 1;
        AgentStopFlag = 0;
        ASSERT_EQ(IsAgentRunning(), 0);
    }
    void TearDown() override {
        EXPECT_TRUE(WaitForAgentEnd());
        MessageLevel = 1;
    }
    // The log file path as HarvThread reports it; DeleteLogFileTellsWhetherOneWasDeleted pins
    // where it lies.
    std::string LogFile() { return HarvThread::GetLogFileName().c_str(); }

    TestHome home_;
    FakeWindowServices services_;
    RecordingLogSink log_;
};

// Writes a minimal article: three headers, the empty header-ending line, one more empty line, then
// the body, all with CRLF.
void WriteArticle(const std::string& path, const std::string& id, const std::string& subject,
                  const std::string& body) {
    ASSERT_TRUE(WriteFileBytes(path, "From: a@b.invalid\r\nSubject: " + subject +
                                         "\r\nMessage-ID: " + id + "\r\n\r\n\r\n" + body + "\r\n"));
}

// ---- the log

TEST_F(HarvThreadTest, MessageLevelsDecideWhatIsQueuedAndWritten) {
    // In these rows a line is queued at message level 1 only at line level 0, 3 or 4, and at every
    // line level shown from message level 2; it reaches the file only at message level 3.
    struct Case {
        int messageLevel;
        int lineLevel;
        bool queued;
        bool written;
    } cases[] = {
        {1, 0, true, false}, {1, 1, false, false}, {1, 2, false, false},
        {1, 3, true, false}, {1, 4, true, false},  {2, 1, true, false},
        {2, 4, true, false}, {3, 1, true, true},   {3, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.messageLevel) + "/" + std::to_string(c.lineLevel));
        // The file is deleted before each case so a line written by an earlier case cannot satisfy
        // "written".
        HarvThread::DeleteLogFile();
        log_.Clear();
        MessageLevel = c.messageLevel;
        EXPECT_EQ(HarvThread::Log("a line", c.lineLevel), c.queued ? 1 : 0);
        EXPECT_EQ(log_.Lines().size(), c.queued ? 1u : 0u);
        const std::string file = ReadFileBytes(LogFile());
        EXPECT_EQ(file.find("a line\r\n") != std::string::npos, c.written) << file;
    }
}

TEST_F(HarvThreadTest, LinesAreStampedAndKeepTheirKind) {
    HarvThread::Log("Harvox Activated.", 0, 0, LogKind::Activated);
    auto lines = log_.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, LogKind::Activated);
    EXPECT_EQ(lines[0].text, "Harvox Activated.");
    // "12/15/26  19:39:45    "
    const std::string& s = lines[0].stamped;
    // The 22-character stamp plus the 17 of "Harvox Activated."; the checks pin the slash, the
    // two-space gap, the colon and the four trailing spaces.
    ASSERT_EQ(s.size(), RecordingLogSink::kStamp + 17);
    EXPECT_EQ(s[2], '/');
    EXPECT_EQ(s.substr(8, 2), "  ");
    EXPECT_EQ(s[12], ':');
    EXPECT_EQ(s.substr(18, 4), "    ");
}

static std::time_t May2002Clock() { return 1022768707; }  // 30 May 2002 14:25:07 UTC

// The activity lines take their stamp from the logger's clock, as the log files do.
TEST_F(HarvThreadTest, TheStampFollowsTheLoggersClock) {
    // The zone guard fixes UTC so the fixed clock formats as the expected stamp; the logger's
    // clock is set back to null right after the one line.
    ZoneGuard zone("UTC0");
    StdLogger::SetClock(May2002Clock);
    HarvThread::Log("Harvox Activated.", 0, 0, LogKind::Activated);
    StdLogger::SetClock(nullptr);
    ASSERT_EQ(log_.Lines().size(), 1u);
    EXPECT_EQ(log_.Lines()[0].stamped, "05/30/02  14:25:07    Harvox Activated.");
}

TEST_F(HarvThreadTest, AnExplicitMessageLevelAppliesToOneLineOnly) {
    MessageLevel = 1;
    HarvThread::DeleteLogFile();
    // The third argument is the message level for this line alone: at 3 it reaches the file, while
    // the shared MessageLevel stays 1 and the next line stays out of the file.
    EXPECT_EQ(HarvThread::Log("Log deleted.", 0, 3), 1);
    EXPECT_EQ(MessageLevel.load(), 1);
    EXPECT_NE(ReadFileBytes(LogFile()).find("Log deleted.\r\n"), std::string::npos);
    HarvThread::Log("next", 0);
    EXPECT_EQ(ReadFileBytes(LogFile()).find("next"), std::string::npos);
    EXPECT_EQ(log_.Lines().back().kind, LogKind::Plain);
}

TEST_F(HarvThreadTest, DeleteLogFileTellsWhetherOneWasDeleted) {
    // The log lies in a per-user directory under the test's temporary directory, named by the uid.
    EXPECT_EQ(LogFile(), home_.tmp() + "/harvox-" + std::to_string(getuid()) + "/HarvLog.TXT");
    HarvThread::Log("x", 0, 3);
    // 1 when there was a file to delete, 0 the second time, when nothing remains.
    EXPECT_EQ(HarvThread::DeleteLogFile(), 1);
    EXPECT_EQ(HarvThread::DeleteLogFile(), 0);
}

// Two threads log 200 lines each of 300 equal letters; every CRLF-ended line must end in one full
// run of a single letter, and all 400 must be there.
TEST_F(HarvThreadTest, LinesFromTwoThreadsNeverInterleaveInTheFile) {
    HarvThread::DeleteLogFile();
    const std::string a(300, 'a'), b(300, 'b');
    auto writer = [](const std::string& text) {
        for (int i = 0; i < 200; ++i) HarvThread::Log(text.c_str(), 0, 3);
    };
    std::thread t1(writer, a), t2(writer, b);
    t1.join();
    t2.join();
    const std::string file = ReadFileBytes(LogFile());
    int lines = 0;
    for (std::size_t at = 0, end; (end = file.find("\r\n", at)) != std::string::npos;
         at = end + 2, ++lines) {
        const std::string text = file.substr(at, end - at);
        ASSERT_GE(text.size(), 300u);
        const std::string tail = text.substr(text.size() - 300);
        EXPECT_TRUE(tail == a || tail == b) << text;
    }
    EXPECT_EQ(lines, 400);
}

// ---- start and stop

TEST_F(HarvThreadTest, StartIsRefusedWhileARunIsActive) {
    RunSettings("127.0.0.1", 119, home_.path("news"));
    // Pretends a run is active with its stop flag set; a refused start must change neither flag,
    // keep the log file and queue no line.
    AgentRunning = 1;
    AgentStopFlag = 1;
    HarvThread::Log("kept", 0, 3);
    log_.Clear();
    auto* refused = new HarvThread;
    EXPECT_EQ(refused->Start(RunLocalSearch, Inputs({}, {}, 6)), 0);
    // Start refused with 0 leaves the object with the caller, hence the delete.
    delete refused;  // the active run keeps its flag
    EXPECT_EQ(IsAgentRunning(), 1);
    EXPECT_EQ(AgentStopFlag.load(), 1);
    EXPECT_NE(ReadFileBytes(LogFile()).find("kept"), std::string::npos);
    EXPECT_TRUE(log_.Lines().size() == 0);
    AgentRunning = 0;
}

// The connect runs on the agent thread: Start returns at once with the run
// active, and the failure's box is posted to the GUI thread.
TEST_F(HarvThreadTest, AHostThatCannotBeReachedPostsTheConnectBox) {
    // The run's log must report the refused connection on the closed port.
    RunSettings("127.0.0.1", ClosedPort(), home_.path("news"));
    // Set beforehand to check that Start clears it before the connect.
    AgentStopFlag = 1;
    auto* thread = new HarvThread;
    EXPECT_EQ(thread->Start(RunSearch, Inputs({"a.b"}, {" <must contain> x"}, 0)), 1);
    EXPECT_EQ(AgentStopFlag.load(), 0);  // cleared before the connect
    ASSERT_TRUE(WaitForAgentEnd());
    EXPECT_TRUE(services_.boxes.empty());  // not shown on the agent thread
    // Drain runs the work posted for the GUI thread here; the one box appears only then.
    EXPECT_EQ(services_.Drain(), 1);
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].caption, "Error");
    EXPECT_EQ(services_.boxes[0].text, "Cannot connect to host.");
    EXPECT_TRUE(services_.boxes[0].onTop);
    EXPECT_EQ(log_.Count(LogKind::Error), 1) << log_.Dump();
    EXPECT_EQ(log_.CountHolding("Unable to connect to"), 1);
    EXPECT_EQ(log_.CountHolding(": connection refused."), 1);
    ASSERT_FALSE(log_.Lines().empty());
    // The connecting line comes first and names host and port as the settings hold them.
    EXPECT_EQ(log_.Lines()[0].kind, LogKind::Connecting);
    EXPECT_EQ(log_.Lines()[0].text,
              "Connecting to 127.0.0.1:" + std::string(CreateSetupInfo().port.c_str()) + "...");
    // A failed start opens no run: no opening or closing line.
    EXPECT_EQ(log_.Count(LogKind::Activated), 0);
    EXPECT_EQ(log_.Count(LogKind::Deactivated), 0);
}

// The user name holds a tab; the server's script expects it as a space both in the bare user line
// and in AUTHINFO USER, and answers the password with 481.
TEST_F(HarvThreadTest, ARefusedLogonPostsTheLogonBoxAndSendsTheUserCleaned) {
    FakeNntpServer srv;
    srv.AddConnection(FakeNntpServer::Script()
                          .Send("200 hello\r\n")
                          .Reply("bob x", "500 what\r\n")
                          .Reply("AUTHINFO USER bob x", "381 more\r\n")
                          .Reply("AUTHINFO PASS secret", "481 no\r\n"));
    ASSERT_TRUE(srv.Start()) << srv.Error();
    ioSetupInfo& s = RunSettings(srv.Host(), srv.Port(), home_.path("news"));
    s.logonUser = "bob\tx";
    s.logonPassword = "secret";
    auto* thread = new HarvThread;
    EXPECT_EQ(thread->Start(RunSearch, Inputs({"a.b"}, {" <must contain> x"}, 0)), 1);
    ASSERT_TRUE(WaitForAgentEnd());
    EXPECT_EQ(services_.Drain(), 1);
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].text, "Cannot log-on to host.");
    EXPECT_EQ(services_.boxes[0].caption, "Error");
    // The refusal line quotes the server's own reply to the password.
    EXPECT_EQ(log_.CountHolding("! ERROR: Logon refused by the server: 481 no"), 1) << log_.Dump();
    // WaitDone lets the server finish its script before Problems is read.
    EXPECT_TRUE(srv.WaitDone(5000));
    EXPECT_EQ(srv.Problems(), std::vector<std::string>{});
}

// ---- local search (run mode 4)

TEST_F(HarvThreadTest, LocalSearchHandsTheQualifyingEntriesOver) {
    // Three articles, one holding apple, a file without headers and a subdirectory: five entries
    // examined, one matched, four rejected.
    const std::string dir = home_.path("news");
    ASSERT_TRUE(platform::MakeDirectory(dir, 0700));
    WriteArticle(dir + "/one.TXT", "<1@x>", "first", "nothing here");
    WriteArticle(dir + "/two.TXT", "<2@x>", "second", "an apple a day");
    WriteArticle(dir + "/three.TXT", "<3@x>", "third", "pears only");
    ASSERT_TRUE(WriteFileBytes(dir + "/!plain.txt", "no header at all\r\n"));
    ASSERT_TRUE(platform::MakeDirectory(dir + "/sub", 0700));
    RunSettings("", 0, dir);
    // MessageLevel 2 lets the "Opened article" lines through; StandardMessagesHideTheOpenedLines
    // shows them hidden at level 1.
    MessageLevel = 2;
    RecordingResultSink results;

    ASSERT_EQ(RunToEnd(4, Inputs({}, {" <must contain> apple"}, 6)), 1);
    EXPECT_EQ(services_.boxes.size(), 0u);
    // The results reach the sink only through work posted to the GUI thread, so calls is read
    // after Drain.
    EXPECT_EQ(services_.Drain(), 1);
    ASSERT_EQ(results.calls, 1);
    EXPECT_EQ(results.names, std::vector<std::string>{"two.TXT"});

    EXPECT_EQ(log_.Count(LogKind::Activated), 1);
    EXPECT_EQ(log_.Count(LogKind::GroupStart), 1);
    EXPECT_EQ(log_.Count(LogKind::Matched), 1);
    EXPECT_EQ(log_.Count(LogKind::Rejected), 4)
        << log_.Dump();  // two articles, the text, the directory
    EXPECT_EQ(log_.CountHolding("= Examined 5 articles from " + dir), 1) << log_.Dump();
    // Opened lines only for the three articles; the plain text and the directory are rejected
    // without one.
    EXPECT_EQ(log_.CountHolding("Opened article"), 3);
    EXPECT_EQ(log_.Texts().back(), "Harvox Deactivated.");
    EXPECT_EQ(log_.Lines().back().kind, LogKind::Deactivated);
}

TEST_F(HarvThreadTest, StandardMessagesHideTheOpenedLines) {
    const std::string dir = home_.path("news");
    ASSERT_TRUE(platform::MakeDirectory(dir, 0700));
    WriteArticle(dir + "/a.TXT", "<1@x>", "apple", "x");
    RunSettings("", 0, dir);
    ASSERT_EQ(RunToEnd(4, Inputs({}, {" <must contain> apple"}, 6)), 1);
    EXPECT_EQ(log_.CountHolding("Opened article"), 0);
    EXPECT_EQ(log_.Count(LogKind::Matched), 1);
}

TEST_F(HarvThreadTest, EachStartDeletesTheLogUnlessLogsAreAppended) {
    MessageLevel = 3;
    // With appendLogs 0 the start deletes the log, so the line written before is gone; with 1 it
    // stays. MessageLevel 3 lets the lines reach the file.
    for (int append : {0, 1}) {
        SCOPED_TRACE(append);
        RunSettings("", 0, home_.path("absent")).appendLogs = append;
        HarvThread::Log("before", 0);
        // No filter and a missing directory still give a whole run with its opening and closing
        // lines.
        ASSERT_EQ(RunToEnd(4, Inputs({}, {}, 6)), 1);
        const std::string file = ReadFileBytes(LogFile());
        EXPECT_EQ(file.find("before") != std::string::npos, append == 1);
        EXPECT_NE(file.find("Harvox Activated.\r\n"), std::string::npos);
        EXPECT_NE(file.find("Harvox Deactivated.\r\n"), std::string::npos);
    }
}

TEST_F(HarvThreadTest, LocalSearchOfAMissingDirectoryShowsTheBox) {
    const std::string dir = home_.path("absent");
    RunSettings("", 0, dir);
    RecordingResultSink results;
    ASSERT_EQ(RunToEnd(4, Inputs({}, {" <must contain> apple"}, 6)), 1);
    EXPECT_EQ(services_.boxes.size(), 0u);  // posted, not shown from the agent thread
    services_.Drain();
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].caption, "ERROR");
    EXPECT_EQ(services_.boxes[0].text, "Unable to locate directory \"" + dir + "\".");
    EXPECT_TRUE(services_.boxes[0].onTop);
    EXPECT_EQ(results.calls, 0);
    // A missing directory gives only the opening and closing lines and no result hand-over.
    EXPECT_EQ(log_.Texts(), (std::vector<std::string>{"Harvox Activated.", "Harvox Deactivated."}));
}

TEST_F(HarvThreadTest, StopDuringALocalSearchKeepsWhatWasFound) {
    const std::string dir = home_.path("news");
    ASSERT_TRUE(platform::MakeDirectory(dir, 0700));
    // 400 matching articles make the walk long enough for the stop to land inside it.
    for (int i = 0; i < 400; ++i)
        WriteArticle(dir + "/a" + std::to_string(1000 + i) + ".TXT",
                     "<" + std::to_string(i) + "@x>", "apple " + std::to_string(i), "apple");
    RunSettings("", 0, dir);
    RecordingResultSink results;
    HarvThread* thread = nullptr;
    ASSERT_EQ(StartRun(4, Inputs({}, {" <must contain> apple"}, 6), &thread), 1);
    // Stop once the first article was matched.
    while (IsAgentRunning() && log_.Count(LogKind::Matched) == 0) std::this_thread::yield();
    {
        // Checked and stopped under AgentLock, so Stop is called only while IsAgentRunning still
        // reports the run.
        std::lock_guard<std::mutex> guard(AgentLock);
        if (IsAgentRunning()) thread->Stop();
    }
    ASSERT_TRUE(WaitForAgentEnd());
    services_.Drain();
    ASSERT_EQ(results.calls, 1);
    EXPECT_GE(results.names.size(), 1u);
    // If all 400 were found the stop came too late to cut anything; otherwise the run must report
    // one abort and end with "Harvox Terminated.".
    if (results.names.size() < 400u) {
        EXPECT_EQ(log_.Count(LogKind::Aborted), 1);
        EXPECT_EQ(log_.Texts().back(), "Harvox Terminated.");
    }
    // The handed-over names are exactly the matched ones, whether or not the stop cut the walk.
    EXPECT_EQ(static_cast<int>(results.names.size()), log_.Count(LogKind::Matched));
}

// ---- against the fake server

// Greeting and the SLAVE of a logon without user.
FakeNntpServer::Script Session() {
    return FakeNntpServer::Script().Send("200 hello\r\n").Reply("SLAVE", "202 ok\r\n");
}

// Group lines "alt.groupN <100+N> 1 y" with CRLF, so GroupList(2) gives alt.group0 with 100 and
// alt.group1 with 101.
std::string GroupList(int groups) {
    std::string list;
    for (int i = 0; i < groups; ++i)
        list += "alt.group" + std::to_string(i) + " " + std::to_string(100 + i) + " 1 y\r\n";
    return list;
}

class GroupListRunTest : public HarvThreadTest {
protected:
    std::string ListFile() { return NewsSearch::GroupListPath().c_str(); }
    // Starts a list run on the server; the waits of the run are shortened.
    void RunList(FakeNntpServer& srv, int secondMs = 1000, int timeout = 100) {
        ASSERT_TRUE(srv.Start()) << srv.Error();
        RunSettings(srv.Host(), srv.Port(), home_.path("news"));
        auto* thread = new HarvThread;
        // secondMs and timeout are set on the thread before Start, since the run reads them once
        // it is under way.
        thread->server.socket.secondMs = secondMs;
        thread->server.timeout = timeout;
        ASSERT_EQ(thread->Start(RunGroupList, Inputs({}, {}, 0)), 1) << log_.Dump();
        ASSERT_TRUE(WaitForAgentEnd());
    }
    // The lines the server received after LIST, the asks for further parts; empty when the whole
    // list came in one read.
    std::vector<std::string> ReceivedAfterList(FakeNntpServer& srv) {
        auto lines = srv.Lines(0);
        std::vector<std::string> out;
        bool after = false;
        for (auto& l : lines) {
            if (after) out.push_back(l);
            // after is raised only after the check, so the LIST line itself is not returned.
            after = after || l == "LIST";
        }
        return out;
    }
};

TEST_F(GroupListRunTest, AListInManyPiecesIsStoredAsReceived) {
    const std::string list = GroupList(300) + ".\r\n";
    FakeNntpServer srv;
    // Each further piece is sent only once the client asked for it, so the run
    // sees several parts however slowly it reads.
    const std::string head = "215 list follows\r\n" + list.substr(0, 997);
    srv.AddConnection(Session()
                          .ExpectLine("LIST")
                          .Send(head)
                          .ExpectLine("")
                          .Send(list.substr(997, 997))
                          .ExpectLine("")
                          .Send(list.substr(1994)));
    RunList(srv);
    // The stored file starts with a newline and then holds the list bytes exactly, end line
    // included.
    EXPECT_EQ(ReadFileBytes(ListFile()), "\n" + list);
    EXPECT_EQ(log_.CountHolding("New newsgroup list retrieved."), 1) << log_.Dump();
    EXPECT_EQ(log_.Count(LogKind::Error), 0);
    EXPECT_GE(log_.Count(LogKind::ListPackage), 1);
    EXPECT_EQ(log_.ListedGroups(), 300);
    // Every further part was asked for with an empty line.
    const auto after = ReceivedAfterList(srv);
    // At least the two asks the script waits for; any extra asks must also be empty lines.
    EXPECT_GE(after.size(), 2u);
    for (auto& l : after) EXPECT_EQ(l, "");
    EXPECT_EQ(log_.Texts().front(),
              "Connecting to " + srv.Host() + ":" + std::to_string(srv.Port()) + "...");
    // Connecting comes before the opening line: the connect runs before the run is activated.
    EXPECT_EQ(log_.Texts()[1], "Harvox Activated.");
    EXPECT_EQ(log_.Texts()[2], "Downloading new newsgroup list.");
    EXPECT_EQ(log_.Texts().back(), "Harvox Deactivated.");
}

TEST_F(GroupListRunTest, AnEndLineSplitAcrossTwoPiecesIsFound) {
    const std::string all = "215 list\r\n" + GroupList(3) + ".\r\n";
    // The end line is split 1, 2 or 3 bytes from the end, so the last piece is "\n", "\r\n" or
    // ".\r\n"; each split must still end the list.
    for (std::size_t back : {1u, 2u, 3u}) {
        SCOPED_TRACE(back);
        log_.Clear();
        FakeNntpServer srv;
        srv.AddConnection(Session().ExpectLine("LIST").SendSplitAt(all, {all.size() - back}, 50));
        RunList(srv);
        EXPECT_EQ(ReadFileBytes(ListFile()), "\n" + GroupList(3) + ".\r\n");
        EXPECT_EQ(log_.CountHolding("New newsgroup list retrieved."), 1) << log_.Dump();
    }
}

TEST_F(GroupListRunTest, TheStatusLineAndGroupsInOnePieceAndNothingAfterTheEnd) {
    FakeNntpServer srv;
    // Everything arrives in the first read, so no further part is asked for and the one package
    // line counts one group.
    srv.AddConnection(Session().ExpectLine("LIST").Send("215 list\r\na.b 2 1 y\r\n.\r\n"));
    RunList(srv);
    EXPECT_EQ(ReadFileBytes(ListFile()), "\na.b 2 1 y\r\n.\r\n");
    EXPECT_EQ(log_.Count(LogKind::ListPackage), 1);
    EXPECT_EQ(log_.ListedGroups(), 1);
    EXPECT_EQ(ReceivedAfterList(srv).size(), 0u);
}

TEST_F(GroupListRunTest, ThirteenTimeOutsAreToleratedTheFourteenthEndsTheDownload) {
    // The status line and two groups form the first part; the later part only finishes the list.
    const std::string first = "215 list\r\n" + GroupList(2);
    // Time-outs of 20 ms: silent long enough for some, but far fewer than 14.
    {
        FakeNntpServer srv;
        srv.AddConnection(
            Session().ExpectLine("LIST").Send(first).StaySilent(120).Send(GroupList(1) + ".\r\n"));
        RunList(srv, 20, 1);
        EXPECT_EQ(log_.CountHolding("New newsgroup list retrieved."), 1) << log_.Dump();
        EXPECT_EQ(log_.ListedGroups(), 3);  // a time-out repeats no part
        EXPECT_EQ(ReadFileBytes(ListFile()), "\n" + GroupList(2) + GroupList(1) + ".\r\n");
    }
    ASSERT_TRUE(WriteFileBytes(ListFile(), "old list\n"));
    log_.Clear();
    {
        FakeNntpServer srv;
        // 3000 ms of silence is 150 time-outs of 20 ms, far beyond fourteen, so the download ends
        // on the fourteenth.
        srv.AddConnection(Session().ExpectLine("LIST").Send(first).StaySilent(3000));
        RunList(srv, 20, 1);
        EXPECT_EQ(log_.CountHolding("! ERROR: Too many timeouts. Newsgroup list download aborted!"),
                  1)
            << log_.Dump();
        EXPECT_EQ(log_.Count(LogKind::Error), 1);
        // The first part only: the failed reads brought nothing.
        EXPECT_EQ(log_.Count(LogKind::ListPackage), 1);
        EXPECT_EQ(log_.ListedGroups(), 2);
        EXPECT_EQ(ReadFileBytes(ListFile()), "old list\n");  // nothing that looks complete
        // The aborted download leaves no temporary file beside the list file.
        EXPECT_EQ(TemporaryFilesIn(platform::DirectoryOf(ListFile())), std::vector<std::string>());
        EXPECT_EQ(log_.Texts().back(), "Harvox Deactivated.");
    }
}

TEST_F(GroupListRunTest, ARefusedListTouchesNoFile) {
    ASSERT_TRUE(WriteFileBytes(ListFile(), "old list\n"));
    FakeNntpServer srv;
    // 502 to LIST: the run ends with no error line, no package line and the old list untouched.
    srv.AddConnection(Session().Reply("LIST", "502 no\r\n"));
    RunList(srv);
    EXPECT_EQ(ReadFileBytes(ListFile()), "old list\n");
    EXPECT_EQ(log_.Texts(),
              (std::vector<std::string>{
                  "Connecting to " + srv.Host() + ":" + std::to_string(srv.Port()) + "...",
                  "Harvox Activated.", "Downloading new newsgroup list.", "Harvox Deactivated."}))
        << log_.Dump();
}

// The status line comes alone, as INN2 sends it, then nine groups and the
// end line in one piece: the count is the group lines received.
TEST_F(GroupListRunTest, TheCountIsTheGroupLinesReceived) {
    FakeNntpServer srv;
    srv.AddConnection(Session()
                          .Reply("LIST", "215 list follows\r\n")
                          .ExpectLine("")
                          .Send(GroupList(9) + ".\r\n"));
    RunList(srv);
    EXPECT_EQ(srv.Problems(), std::vector<std::string>{});
    EXPECT_EQ(ReadFileBytes(ListFile()), "\n" + GroupList(9) + ".\r\n");
    EXPECT_EQ(log_.CountHolding("New newsgroup list retrieved."), 1) << log_.Dump();
    EXPECT_EQ(log_.ListedGroups(), 9) << log_.Dump();
    EXPECT_EQ(log_.CountHolding("Listing package # 1 contains # 9"), 1);
    EXPECT_EQ(log_.Count(LogKind::Error), 0);
}

// A list cut by a close or a reset ends at once with one error line naming
// the cause; the old list file stays whole.
TEST_F(GroupListRunTest, AListCutByACloseOrAResetEndsAtOnce) {
    const struct {
        const char* name;
        bool reset;
        const char* line;
    } cuts[] = {
        {"close", false,
         "! ERROR: Newsgroup list download aborted: the server closed the connection."},
        {"reset", true, "! ERROR: Newsgroup list download aborted: the connection was reset."},
    };
    // Nine groups ride with the 215 reply; the next part brings groups 9 to 11 and a half group
    // line without CRLF, and the script then closes or resets after the next ask.
    const std::string twelve = GroupList(12);
    // The byte length of the first nine group lines, the cut point within twelve.
    const std::size_t nine = GroupList(9).size();
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(ListFile(), "old list\n"));
        log_.Clear();
        FakeNntpServer::Script script = Session()
                                            .Reply("LIST", "215 list\r\n" + twelve.substr(0, nine))
                                            .ExpectLine("")
                                            .Send(twelve.substr(nine) + "alt.cut.half 1")
                                            .ExpectLine("");
        if (c.reset)
            script.Reset();
        else
            script.Close();
        FakeNntpServer srv;
        srv.AddConnection(script);
        // Short waits: were the cut taken for silence, the time-outs would come fast and the "Too
        // many timeouts" check would catch it.
        RunList(srv, 20, 1);
        EXPECT_EQ(srv.Problems(), std::vector<std::string>{});
        EXPECT_EQ(log_.CountHolding(c.line), 1) << log_.Dump();
        EXPECT_EQ(log_.Count(LogKind::Error), 1);
        EXPECT_EQ(log_.CountHolding("Too many timeouts"), 0);
        EXPECT_EQ(log_.ListedGroups(), 12);  // whole group lines; the cut one is none
        EXPECT_EQ(ReadFileBytes(ListFile()), "old list\n");
        EXPECT_EQ(TemporaryFilesIn(platform::DirectoryOf(ListFile())), std::vector<std::string>());
        // Nothing more was asked on the dead connection.
        EXPECT_EQ(ReceivedAfterList(srv), (std::vector<std::string>{"", ""}));
        EXPECT_EQ(log_.Texts().back(), "Harvox Deactivated.");
    }
}

// A forced end returns at once although the server is silent; the abandoned
// run hands nothing more over, saves no state, and its late end leaves the
// running flag of the next run alone.
TEST_F(HarvThreadTest, AForcedEndWhileTheServerIsSilent) {
    FakeNntpServer srv(60000, 30000);
    // One connection per run, each silent after GROUP, so each run blocks there.
    srv.AddConnection(Session().ExpectLine("GROUP silent.group").StaySilent(30000));
    srv.AddConnection(Session().ExpectLine("GROUP silent.group").StaySilent(30000));
    ASSERT_TRUE(srv.Start()) << srv.Error();
    RunSettings(srv.Host(), srv.Port(), home_.path("news"));

    ASSERT_EQ(StartRun(1, Inputs({"silent.group"}, {" <must contain> x"}, 2)), 1);
    // Waits up to 2000 × 5 ms until connection conn has received the GROUP line, meaning that run
    // is blocked in the silence.
    auto waitFor = [&](std::size_t conn) {
        for (int i = 0; i < 2000; ++i) {
            if (srv.Connections() > conn &&
                srv.Received(conn).find("GROUP silent.group\r\n") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    ASSERT_TRUE(waitFor(0));
    // Lines up to here belong to the first run before its end; lines from here to the second run's
    // block are checked for late lines of it.
    const auto before = log_.Lines().size();
    // The forced end returns 1 and the run no longer counts as running while its thread is still
    // blocked; a second call finds no run and gives 0.
    EXPECT_EQ(HarvThread::ForceEndActiveRun(), 1);
    EXPECT_EQ(IsAgentRunning(), 0);
    EXPECT_EQ(HarvThread::ForceEndActiveRun(), 0);

    // The next run starts at once and blocks on the same silence.
    ASSERT_EQ(StartRun(1, Inputs({"silent.group"}, {" <must contain> x"}, 2)), 1);
    ASSERT_TRUE(waitFor(1));
    const auto second = log_.Lines().size();
    // The first run's connection closes when its object ends.
    for (int i = 0; i < 2000 && !srv.ClientClosed(0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(srv.ClientClosed(0));
    // The abandoned run's late end must leave the running flag the second run set.
    EXPECT_EQ(IsAgentRunning(), 1);  // still the second run's
    EXPECT_EQ(HarvThread::ForceEndActiveRun(), 1);
    for (int i = 0; i < 2000 && !srv.ClientClosed(1); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(srv.ClientClosed(1));

    auto lines = log_.Lines();
    // Nothing from the first run after its end but the second run's start lines.
    for (std::size_t i = before; i < second; ++i)
        EXPECT_NE(lines[i].kind, LogKind::Terminated) << lines[i].text;
    EXPECT_EQ(log_.Count(LogKind::Terminated), 0) << log_.Dump();
    EXPECT_EQ(log_.Count(LogKind::Deactivated), 0);
    // A forced end saves no group state, so no state file exists.
    EXPECT_FALSE(PathExists(NewsSearch::GroupStatePath().c_str()));
    // And no work it posted waits for the GUI thread.
    EXPECT_EQ(services_.posted.Pending(), 0u);
}

// A stop while a group is walked ends the walk with the group's end line; the
// run says "Harvox Aborted." once, right after it, and selects no further
// group. The server sets the stop flag, as the Stop button does, while it
// answers the walk's second STAT.
TEST_F(HarvThreadTest, AStopInsideAGroupWalkIsReportedOnceAfterTheGroupsEnd) {
    // GROUP reports three articles; the STAT for article 2 sets the stop flag before its reply, as
    // a Stop press would in the middle of the walk.
    auto handler = [](const std::string& line) -> std::optional<std::string> {
        if (line == "GROUP t.a") return std::string("211 3 1 3 t.a\r\n");
        if (line.rfind("STAT ", 0) == 0) {
            const std::string n = line.substr(5);
            if (n == "2") AgentStopFlag = 1;
            return "223 " + n + " <t.a." + n + "@fake>\r\n";
        }
        if (line.rfind("ARTICLE ", 0) == 0) {
            const std::string n = line.substr(8);
            const std::string id = "<t.a." + n + "@fake>";
            return "220 " + n + " " + id + " article\r\nFrom: a@b.invalid\r\nNewsgroups: t.a\r\n" +
                   "Subject: t.a " + n + "\r\nMessage-ID: " + id + "\r\n\r\nbody\r\n.\r\n";
        }
        return std::string("500 what\r\n");
    };
    FakeNntpServer srv;
    srv.AddConnection(Session().Serve(handler, 3000));
    ASSERT_TRUE(srv.Start()) << srv.Error();
    RunSettings(srv.Host(), srv.Port(), home_.path("news"));

    // Two groups; the stop inside t.a must keep t.b from being selected at all.
    ASSERT_EQ(RunToEnd(1, Inputs({"t.a", "t.b"}, {}, 3)), 1);
    const std::vector<std::string> texts = log_.Texts();
    EXPECT_EQ(log_.Count(LogKind::Aborted), 1) << log_.Dump();
    std::size_t end = 0;
    while (end < texts.size() && texts[end] != "= Examined 1 articles from t.a") ++end;
    ASSERT_LT(end + 1, texts.size()) << log_.Dump();
    EXPECT_EQ(texts[end + 1], "Harvox Aborted.");
    EXPECT_EQ(log_.CountHolding("t.b"), 0);
    srv.Stop();
    // The walk runs from the top down: STAT 3 and ARTICLE 3, then STAT 2, after which nothing more
    // is sent.
    EXPECT_EQ(srv.Lines(0),
              (std::vector<std::string>{"SLAVE", "GROUP t.a", "STAT 3", "ARTICLE 3", "STAT 2"}));
}

// A log sink that throws once, from the first line holding `trigger`.
class ThrowingLogSink : public RecordingLogSink {
public:
    ThrowingLogSink(std::string trigger, std::function<void()> raise)
        : trigger_(std::move(trigger)), raise_(std::move(raise)) {}
    // Records the line first, then throws once from inside the agent's log call when the line
    // holds trigger_; later lines are only recorded.
    int QueueMessage(const zstring& line, LogKind kind) override {
        RecordingLogSink::QueueMessage(line, kind);
        if (!thrown_ && std::string(line.c_str()).find(trigger_) != std::string::npos) {
            thrown_ = true;
            raise_();
        }
        return 1;
    }

private:
    std::string trigger_;
    std::function<void()> raise_;
    bool thrown_ = false;
};

// An exception inside the walk ends the run with one line, the resume state
// as far as the run got (the article in hand is fetched again), and the
// closing line of any run.
TEST_F(HarvThreadTest, AnExceptionInTheWalkEndsTheRunWithOneLineAndItsState) {
    const struct Case {
        const char* name;
        std::function<void()> raise;
        const char* line;
    } cases[] = {
        {"with a text", [] { throw std::runtime_error("out of gremlins"); },
         "! ERROR: The run ended on an internal error: out of gremlins."},
        {"without one", [] { throw 7; }, "! ERROR: The run ended on an internal error."},
    };
    // GROUP reports five articles, and every STAT and ARTICLE is answered, so only the thrown
    // exception ends the walk.
    auto handler = [](const std::string& line) -> std::optional<std::string> {
        if (line == "GROUP t.x") return std::string("211 5 1 5 t.x\r\n");
        if (line.rfind("STAT ", 0) == 0) {
            const std::string n = line.substr(5);
            return "223 " + n + " <t.x." + n + "@fake>\r\n";
        }
        if (line.rfind("ARTICLE ", 0) == 0) {
            const std::string n = line.substr(8);
            const std::string id = "<t.x." + n + "@fake>";
            return "220 " + n + " " + id + " article\r\nFrom: a@b.invalid\r\n" + "Subject: t.x " +
                   n + "\r\nMessage-ID: " + id + "\r\n\r\nbody\r\n.\r\n";
        }
        return std::string("500 what\r\n");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh home per case, so the state file and articles of one case cannot reach the next.
        TestHome home;
        const std::string dir = home.path("news");
        FakeNntpServer srv;
        srv.AddConnection(Session().Serve(handler, 3000));
        ASSERT_TRUE(srv.Start()) << srv.Error();
        RunSettings(srv.Host(), srv.Port(), dir);
        {
            // The throw comes while the line for article 3 is logged, after that article was
            // written to disk.
            ThrowingLogSink log("t.x 3.TXT written to disk.", c.raise);
            ASSERT_EQ(RunToEnd(RunSearch, Inputs({"t.x"}, {}, DownloadNew)), 1);
            EXPECT_EQ(log.Count(LogKind::Error), 1) << log.Dump();
            EXPECT_EQ(log.CountHolding(c.line), 1) << log.Dump();
            ASSERT_FALSE(log.Lines().empty());
            EXPECT_EQ(log.Lines().back().text, "Harvox Deactivated.");
            EXPECT_EQ(log.Count(LogKind::Deactivated), 1);
        }
        // Article 3 is on disk, article 4 is not, and the reloaded state below gives 3 as the
        // highest seen.
        EXPECT_TRUE(platform::IsRegularFile(dir + "/t.x 3.TXT"));
        EXPECT_FALSE(platform::IsRegularFile(dir + "/t.x 4.TXT"));
        NewsSearch state;
        Array<NewsGroup, unsigned int> groups;
        groups[0].SetName("t.x");
        ASSERT_EQ(state.LoadGroupState(groups), 1);
        EXPECT_EQ(groups[0].highestSeen, 3);
        EXPECT_EQ(services_.Drain(), 0);  // no box: the run had started
        srv.Stop();
    }
}

// An exception of the connect ends the start as a failed connect does:
// its line and the connect box, no opening or closing line.
TEST_F(HarvThreadTest, AnExceptionInTheConnectEndsTheStartWithItsBox) {
    RunSettings("127.0.0.1", ClosedPort(), home_.path("news"));
    {
        // Throws on the very first line, the connecting line, before any run has opened.
        ThrowingLogSink log("Connecting to ", [] { throw std::runtime_error("no gremlins"); });
        ASSERT_EQ(RunToEnd(RunSearch, Inputs({"t.x"}, {}, DownloadNew)), 1);
        // Only the connecting line and the error line: no opening or closing line for a start that
        // never became a run.
        EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                                   log.Texts().front(),
                                   "! ERROR: The run ended on an internal error: no gremlins.",
                               }));
    }
    EXPECT_EQ(services_.Drain(), 1);
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].text, "Cannot connect to host.");
}

// Whatever the logon password, the activity lines show the program's own
// words, counts, group names and paths as they are.
TEST_F(HarvThreadTest, ThePasswordNeverChangesTheProgramsOwnLines) {
    auto handler = [](const std::string& line) -> std::optional<std::string> {
        if (line == "GROUP t.ate") return std::string("211 1 1 1 t.ate\r\n");
        if (line == "STAT 1") return std::string("223 1 <only@fake>\r\n");
        if (line == "ARTICLE 1")
            return std::string(
                "220 1 <only@fake> article\r\nFrom: a@b.invalid\r\nSubject: t.ate 1\r\n"
                "Message-ID: <only@fake>\r\n\r\nbody\r\n.\r\n");
        return std::string("500 what\r\n");
    };
    // Each password also occurs in the run's own lines, "1" in counts, "ate" in t.ate, "Activated"
    // in the opening line, so any change it made to them would fail the comparison.
    for (const std::string password : {"1", "ate", "Server", "t.ate", "Activated"}) {
        SCOPED_TRACE(password);
        TestHome home;
        const std::string dir = home.path("news");
        FakeNntpServer srv;
        // A bare user line refused with 500, then AUTHINFO USER and PASS, then SLAVE, before the
        // handler serves the walk.
        srv.AddConnection(FakeNntpServer::Script()
                              .Send("200 hello\r\n")
                              .Reply("bob", "500 what\r\n")
                              .Reply("AUTHINFO USER bob", "381 more\r\n")
                              .Reply("AUTHINFO PASS " + password, "281 ok\r\n")
                              .Reply("SLAVE", "202 ok\r\n")
                              .Serve(handler, 3000));
        ASSERT_TRUE(srv.Start()) << srv.Error();
        ioSetupInfo& settings = RunSettings(srv.Host(), srv.Port(), dir);
        settings.logonUser = "bob";
        settings.logonPassword = password.c_str();
        log_.Clear();
        ASSERT_EQ(RunToEnd(RunSearch, Inputs({"t.ate"}, {}, DownloadNew)), 1);
        std::vector<std::string> texts = log_.Texts();
        ASSERT_GE(texts.size(), 2u) << log_.Dump();
        EXPECT_EQ(texts[0].rfind("Connecting to ", 0), 0u) << log_.Dump();
        // The connecting line holds host and port, so only its start is checked and it is removed
        // before the comparison.
        texts.erase(texts.begin());
        EXPECT_EQ(texts, (std::vector<std::string>{
                             "Harvox Activated.",
                             "= Searching [1] news groups.",
                             "===== t.ate =====",
                             "t.ate: 1 postings. From 1 to 1.",
                             "Starting at 1.",
                             "* MATCHED   article <only@fake>",
                             "Article " + dir + "/t.ate 1.TXT written to disk.",
                             "= Examined 1 articles from t.ate",
                             "= Examined a total of 1 articles from [1] news groups.",
                             "Harvox Deactivated.",
                         }));
        srv.Stop();
    }
}

}  // namespace
