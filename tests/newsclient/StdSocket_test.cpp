/*
 * Exercises StdSocket against FakeNntpServer scripts on the loopback address, driving one socket
 * per test through Connect, Send, Receive, ReceiveLine, Transact or TransactLine and checking
 * return codes, ErrorText, IsBroken and the trace. Time-outs are counts of secondMs milliseconds,
 * so tests shrink secondMs to kTestSecondMs and assert on measured waits. Once a read fails inside
 * a reply or a line passes maxLine, IsBroken is 1 and later sends put nothing on the wire. Trace
 * text goes to a TraceRecorder or to LowLevelSocketStatusProbe, which feeds a RecordingStatus and
 * StdLog.Log, and the secret given to SetSecret is masked in each of them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include "_H/StdLogger.h"
#include "newsclient/StdSocket.h"
#include "tests/newsclient/NewsClientHarness.h"
#include "tests/newsclient/RecordingStatus.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestResolver.h"

namespace {

// A StdSocket already connected to the given server, using the test time unit and, unless traced
// is false, with its trace lines collected in trace.
struct Connected {
    StdSocket socket;
    std::vector<std::string> trace;

    explicit Connected(FakeNntpServer& server, bool traced = true) {
        socket.secondMs = kTestSecondMs;
        // SetLogger hands back the logger it replaces, which is deleted here; the TraceRecorder
        // appends to this object's trace.
        if (traced) delete socket.SetLogger(new TraceRecorder(&trace));
        EXPECT_TRUE(socket.Connect(server.Host().c_str(), server.Port(), AF_INET));
    }
};

}  // namespace

TEST(StdSocket, ErrorTextNamesTheWinSockCodes) {
    // The first ten codes have names; the remaining rows, 0 included, must give "Unknown error".
    const std::pair<int, const char*> table[] = {
        {6, "Observed host and / or service name mis-match"},
        {10035, "WSAEWOULDBLOCK"},
        {10054, "WSAECONNRESET"},
        {10060, "WSAETIMEDOUT"},
        {10061, "WSAECONNREFUSED"},
        {10071, "WSAEREMOTE"},
        {10091, "WSASYSNOTREADY"},
        {10092, "WSAVERNOTSUPPORTED"},
        {10093, "WSANOTINITIALISED"},
        {10101, "WSAEDISCON"},
        {0, "Unknown error"},
        {10004, "Unknown error"},
        {10022, "Unknown error"},
        {10072, "Unknown error"},
        {11001, "Unknown error"},
        {11004, "Unknown error"},
    };
    StdSocket s;
    for (const auto& [code, name] : table) {
        // ErrorText reads lastError, so setting the field alone exercises the mapping; the
        // streamed code identifies a failing row.
        s.lastError = code;
        EXPECT_STREQ(s.ErrorText(), name) << code;
    }
}

TEST(StdSocket, RefusedAndUnresolvedConnectsFailCleanly) {
    TestResolver resolver;
    StdSocket s;
    // Failure is reported as 0 and leaves connected at 0, so the Close below has nothing to do.
    EXPECT_EQ(s.Connect("127.0.0.1", ClosedPort(), AF_INET), 0);
    EXPECT_STREQ(s.ErrorText(), "WSAECONNREFUSED");
    EXPECT_EQ(s.connected, 0);

    // ErrorText has no name for the lookup failure; CauseText turns the same lastError into the
    // lookup's reason.
    EXPECT_EQ(s.Connect("no-such-host.invalid", 119, AF_INET), 0);
    EXPECT_STREQ(s.ErrorText(), "Unknown error");
    EXPECT_STREQ(StdSocket::CauseText(s.lastError), "host not found");
    EXPECT_EQ(s.connected, 0);
    s.Close();  // not connected: nothing happens

    FakeNntpServer server;
    server.AddConnection(FakeNntpServer::Script().Send("200 hi\r\n").Close());
    ASSERT_TRUE(server.Start()) << server.Error();
    // The same object, after two failed connects and a Close, still connects and reads normally.
    EXPECT_EQ(s.Connect(server.Host().c_str(), server.Port(), AF_INET), 1);
    zstring text;
    // Arguments are the size limit and the time-out.
    EXPECT_EQ(s.Receive(text, 100, 100), 1);
    EXPECT_STREQ(text.c_str(), "200 hi\r\n");
}

TEST(StdSocket, SilenceTimesOutAndLeavesTheTextAlone) {
    FakeNntpServer server;
    server.AddConnection(FakeNntpServer::Script().StaySilent(3000));
    ASSERT_TRUE(server.Start()) << server.Error();
    Connected c(server);
    zstring text = "before";
    // On silence Receive returns 0 after the time-out without touching text.
    EXPECT_EQ(c.socket.Receive(text, 100, 100), 0);
    EXPECT_STREQ(text.c_str(), "before");
    EXPECT_STREQ(c.socket.ErrorText(), "WSAETIMEDOUT");
    // The only trace line is the select time-out, which names the time-out argument.
    ASSERT_EQ(c.trace.size(), 1u);
    EXPECT_EQ(c.trace[0], "StdSocket::select(TIMEOUT) next timeout is 100");
}

TEST(StdSocket, ShortTimeoutArgumentWaitsLessThanTheDefault) {
    FakeNntpServer server;
    server.AddConnection(FakeNntpServer::Script().StaySilent(5000));
    ASSERT_TRUE(server.Start()) << server.Error();
    Connected c(server);
    // With secondMs 10, a time-out argument of 15 waits about 15 × 10 = 150 ms and one of 100
    // about 1000 ms: the argument counts secondMs units.
    c.socket.secondMs = 10;
    zstring text;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.socket.Receive(text, 100, 15), 0);
    long long shortWait = ElapsedMs(t0);
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.socket.Receive(text, 100, 100), 0);
    long long longWait = ElapsedMs(t0);
    // The lower bounds leave 10 ms of slack under 150 and 1000; the upper bound on the short wait
    // rules out the long one.
    EXPECT_GE(shortWait, 140);
    EXPECT_LT(shortWait, 700);
    EXPECT_GE(longWait, 990);
}

TEST(StdSocket, TransactLineJoinsPiecesAndKeepsWhatFollows) {
    FakeNntpServer server;
    // Both replies are sent in one stream as soon as GROUP a arrives, cut after 6 bytes with 30 ms
    // between the pieces, before STAT 1 is sent.
    server.AddConnection(FakeNntpServer::Script()
                             .ExpectLine("GROUP a")
                             .SendSplitAt("211 1 1 1 a\r\n223 1 <x> s\r\n", {6}, 30)
                             .ExpectLine("STAT 1")
                             .StaySilent(2000));
    ASSERT_TRUE(server.Start()) << server.Error();
    Connected c(server);
    zstring cmd = "GROUP a\r\n";
    zstring reply;
    // TransactLine gathers pieces up to the '\n' terminator, joining "211 1" with the rest of the
    // first line; the bytes behind that LF stay in the socket.
    EXPECT_EQ(c.socket.TransactLine(cmd, reply, '\n', 100), 1);
    EXPECT_STREQ(reply.c_str(), "211 1 1 1 a\r\n");
    // The second line arrived with the first: it is the next reply, not lost.
    cmd = "STAT 1\r\n";
    // cmd serves as both command and reply: the command goes out before the reply is written into
    // it.
    EXPECT_EQ(c.socket.TransactLine(cmd, cmd, '\n', 100), 1);
    EXPECT_STREQ(cmd.c_str(), "223 1 <x> s\r\n");
    // Problems is empty only if each ExpectLine matched, so STAT 1 did reach the server.
    EXPECT_TRUE(server.Problems().empty());
}

TEST(StdSocket, ReplySplitAtEveryByteIsReadWhole) {
    FakeNntpServer server;
    // The reply is sent one byte per piece, so each read may see a single byte.
    server.AddConnection(
        FakeNntpServer::Script().ExpectLine("SLAVE").SendPieces("202 slave ok\r\n", 1, 2));
    ASSERT_TRUE(server.Start()) << server.Error();
    Connected c(server, false);
    zstring line = "SLAVE\r\n";
    EXPECT_EQ(c.socket.TransactLine(line, line, '\n', 100), 1);
    EXPECT_STREQ(line.c_str(), "202 slave ok\r\n");
}

TEST(StdSocket, ClosedConnectionEndsTransactLineAndBreaksTheConnection) {
    FakeNntpServer server;
    // The reply stops at "223 1" with no LF, then the server closes.
    server.AddConnection(FakeNntpServer::Script().ExpectLine("STAT 1").Send("223 1").Close());
    ASSERT_TRUE(server.Start()) << server.Error();
    Connected c(server);
    zstring cmd = "STAT 1\r\n";
    zstring reply = "^";
    auto t0 = std::chrono::steady_clock::now();
    // TransactLine returns 0 as soon as the peer closes, and the partial line never reaches reply.
    EXPECT_EQ(c.socket.TransactLine(cmd, reply, '\n', 100), 0);
    EXPECT_LT(ElapsedMs(t0), 400);  // not a wait for LF to the time-out
    EXPECT_STREQ(reply.c_str(), "^");
    EXPECT_STREQ(c.socket.ErrorText(), "WSAEDISCON");
    EXPECT_EQ(c.trace.back(), "StdSocket::Receive(ERROR) WSAEDISCON");
    // Nothing more goes out on a broken connection.
    EXPECT_EQ(c.socket.IsBroken(), 1);
    // Send refuses at once on the broken socket, so the server records only the first command.
    EXPECT_EQ(c.socket.Send("STAT 2\r\n", 100), 0);
    EXPECT_EQ(c.trace.back(), "StdSocket::Send(ERROR) WSAEDISCON");
    // WaitDone lets the server's thread finish before its record is read.
    server.WaitDone(2000);
    EXPECT_EQ(server.Received(0), "STAT 1\r\n");
}

TEST(StdSocket, TimeoutInsideAReplyBreaksTheConnection) {
    FakeNntpServer server;
    // The reply stops mid-line, then 1.5 s of silence outlasts the 100-unit wait.
    server.AddConnection(FakeNntpServer::Script()
                             .ExpectLine("STAT 1")
                             .Send("223 1 <a")
                             .StaySilent(1500)
                             .Send("> late\r\n"));
    ASSERT_TRUE(server.Start()) << server.Error();
    Connected c(server);
    zstring cmd = "STAT 1\r\n";
    EXPECT_EQ(c.socket.TransactLine(cmd, cmd, '\n', 100), 0);
    EXPECT_STREQ(c.socket.ErrorText(), "WSAETIMEDOUT");
    zstring again = "STAT 1\r\n";
    // The second TransactLine fails too, and the server's record shows its command never went out:
    // a time-out inside a reply breaks the connection, unlike the plain silence earlier.
    EXPECT_EQ(c.socket.TransactLine(again, again, '\n', 100), 0);
    server.Stop();
    EXPECT_EQ(server.Received(0), "STAT 1\r\n");
}

TEST(StdSocket, ReceiveHandsOutAtMostSizeBytes) {
    // 148 bytes plus CRLF make a 150-byte reply, more than the 100-byte size passed to Receive.
    std::string reply(148, 'x');
    reply += "\r\n";
    FakeNntpServer server;
    server.AddConnection(FakeNntpServer::Script().Send(reply).StaySilent(2000));
    ASSERT_TRUE(server.Start()) << server.Error();
    Connected c(server, false);
    zstring first, rest;
    ASSERT_EQ(c.socket.Receive(first, 100, 100), 1);
    // The reply may arrive in pieces; gather up to 150 bytes.
    std::string got = first.c_str();
    EXPECT_LE(got.size(), 100u);
    while (got.size() < 150 && c.socket.Receive(rest, 100, 100)) got += rest.c_str();
    EXPECT_EQ(got, reply);
}

TEST(StdSocket, NulBytesBecomeBlanksInsteadOfCuttingTheText) {
    FakeNntpServer server;
    // Built with an explicit length of 7 so the NUL after "ab" stays in the string instead of
    // ending the literal.
    server.AddConnection(
        FakeNntpServer::Script().Send(std::string("ab\0cd\r\n", 7)).StaySilent(2000));
    ASSERT_TRUE(server.Start()) << server.Error();
    Connected c(server, false);
    zstring line;
    ASSERT_EQ(c.socket.ReceiveLine(line, 100), 1);
    // ReceiveLine turns the NUL into a blank, so c_str() shows the whole line.
    EXPECT_STREQ(line.c_str(), "ab cd\r\n");
}

TEST(StdSocket, OverlongLineBreaksTheConnection) {
    FakeNntpServer server;
    server.AddConnection(FakeNntpServer::Script().Send(std::string(5000, 'x')).StaySilent(2000));
    ASSERT_TRUE(server.Start()) << server.Error();
    Connected c(server, false);
    // 5000 bytes with no LF against a maxLine of 1000: ReceiveLine fails with WSAEMSGSIZE instead
    // of waiting for a line end.
    c.socket.maxLine = 1000;
    zstring line;
    EXPECT_EQ(c.socket.ReceiveLine(line, 100), 0);
    EXPECT_STREQ(c.socket.ErrorText(), "WSAEMSGSIZE");
    EXPECT_EQ(c.socket.IsBroken(), 1);
}

TEST(StdSocket, PasswordIsMaskedInEveryTrace) {
    struct Case {
        const char* sent;
        int traceCount;
        const char* traced;
    };
    // 14 is the length of "AUTHINFO PASS ": with it the prefix shows and the secret is masked;
    // with 0 the whole line is the secret; with -1 a line holding no secret is traced unchanged.
    const Case cases[] = {
        {"AUTHINFO PASS s3cret\r\n", 14, "StdSocket::Send(RESULT) AUTHINFO PASS ********\r\n"},
        {"s3cret\r\n", 0, "StdSocket::Send(RESULT) ********\r\n"},
        {"GROUP a\r\n", -1, "StdSocket::Send(RESULT) GROUP a\r\n"},
    };
    FakeNntpServer server;
    // The server reads the three lines, then answers with a reply that quotes the secret, so
    // masking on receive is checked as well.
    server.AddConnection(FakeNntpServer::Script()
                             .ReadLine()
                             .ReadLine()
                             .ReadLine()
                             .Send("481 s3cret is wrong\r\n")
                             .StaySilent(2000));
    ASSERT_TRUE(server.Start()) << server.Error();
    Connected c(server);
    // From here each trace replaces the secret with eight asterisks whatever its length:
    // six-character "s3cret" and three-character "pw9" both become "********".
    c.socket.SetSecret("s3cret");
    for (const Case& k : cases) {
        // Cleared per case so each Send must add exactly one trace line.
        c.trace.clear();
        EXPECT_EQ(c.socket.Send(k.sent, 100, k.traceCount), 1);
        ASSERT_EQ(c.trace.size(), 1u);
        EXPECT_EQ(c.trace[0], k.traced);
    }
    c.trace.clear();
    zstring reply;
    ASSERT_EQ(c.socket.ReceiveLine(reply, 100), 1);
    ASSERT_EQ(c.trace.size(), 1u);
    EXPECT_EQ(c.trace[0], "StdSocket::Receive(RESULT) 481 ******** is wrong\r\n");
    server.Stop();
    // Only the trace is masked: the bytes on the wire carry the secret unchanged.
    EXPECT_EQ(server.Received(0), "AUTHINFO PASS s3cret\r\ns3cret\r\nGROUP a\r\n");
}

TEST(StdSocket, ProbeReportsMaskedLinesToStatusAndStdLog) {
    // TestHome gives the test its own directories, so the StdLog.Log read below holds this test's
    // lines.
    TestHome home;
    FakeNntpServer server;
    server.AddConnection(FakeNntpServer::Script().ReadLine().Send("281 ok\r\n").StaySilent(2000));
    ASSERT_TRUE(server.Start()) << server.Error();
    std::vector<LoggedLine> lines;
    RecordingStatus status(&lines);
    StdSocket s;
    s.secondMs = kTestSecondMs;
    // The probe passes each trace line to the status object, recorded with a "SOCKET: " prefix,
    // two trailing blanks and level 1; the same lines reach StdLog.Log.
    delete s.SetLogger(new LowLevelSocketStatusProbe(&status));
    ASSERT_EQ(s.Connect(server.Host().c_str(), server.Port(), AF_INET), 1);
    s.SetSecret("pw9");
    zstring cmd = "AUTHINFO PASS pw9\r\n";
    // traceCount 14 as in the previous test; the reply overwrites cmd.
    ASSERT_EQ(s.Transact(cmd, cmd, 100, 14), 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "SOCKET: StdSocket::Send(RESULT) AUTHINFO PASS ********  ");
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_EQ(lines[1].text, "SOCKET: StdSocket::Receive(RESULT) 281 ok  ");

    StdLogger plain;  // names "StdLog.Log" in the temporary directory
    // A StdLogger constructed here only supplies the file name; the file holds each line indented
    // by four blanks and ended by CR.
    std::string file = ReadFileBytes(plain.FileName());
    EXPECT_NE(file.find("    StdSocket::Send(RESULT) AUTHINFO PASS ********\r"), std::string::npos);
    EXPECT_NE(file.find("    StdSocket::Receive(RESULT) 281 ok\r"), std::string::npos);
    // The password appears nowhere in the file, masked or otherwise.
    EXPECT_EQ(file.find("pw9"), std::string::npos);
}

// A status object that refuses the outputs of the trace once told to, as the
// agent's does once its run was abandoned.
class RefusingStatus : public RecordingStatus {
public:
    using RecordingStatus::RecordingStatus;
    // With refuse set the output callback is never run, so neither the recorded lines nor the log
    // file get the probe's writes.
    int GuardedOutput(const std::function<int()>& output) override { return refuse ? 0 : output(); }
    bool refuse = false;
};

// What the status object refuses reaches neither its lines nor "StdLog.Log".
TEST(StdSocket, ProbeWritesNothingTheStatusRefuses) {
    TestHome home;
    FakeNntpServer server;
    server.AddConnection(
        FakeNntpServer::Script().Reply("HELP", "100 one\r\n").Reply("HELP", "100 two\r\n"));
    ASSERT_TRUE(server.Start()) << server.Error();
    std::vector<LoggedLine> lines;
    RefusingStatus status(&lines);
    StdSocket s;
    s.secondMs = kTestSecondMs;
    delete s.SetLogger(new LowLevelSocketStatusProbe(&status));
    ASSERT_EQ(s.Connect(server.Host().c_str(), server.Port(), AF_INET), 1);
    zstring cmd = "HELP\r\n";
    ASSERT_EQ(s.Transact(cmd, cmd, 100), 1);
    ASSERT_EQ(lines.size(), 2u);
    StdLogger plain;
    const std::string file = ReadFileBytes(plain.FileName());
    EXPECT_NE(file.find("StdSocket::Receive(RESULT) 100 one"), std::string::npos);

    // From here GuardedOutput refuses; the socket itself keeps working and returns the second
    // reply.
    status.refuse = true;
    cmd = "HELP\r\n";
    ASSERT_EQ(s.Transact(cmd, cmd, 100), 1);
    EXPECT_STREQ(cmd.c_str(), "100 two\r\n");
    EXPECT_EQ(lines.size(), 2u);
    // The log file is byte for byte what it was before the refused transact.
    EXPECT_EQ(ReadFileBytes(plain.FileName()), file);
}

TEST(StdSocket, WithoutLoggerNothingIsTraced) {
    TestHome home;
    FakeNntpServer server;
    server.AddConnection(FakeNntpServer::Script().ReadLine().Send("200 x\r\n").StaySilent(2000));
    ASSERT_TRUE(server.Start()) << server.Error();
    StdSocket s;
    EXPECT_EQ(s.HasLogger(), 0);
    ASSERT_EQ(s.Connect(server.Host().c_str(), server.Port(), AF_INET), 1);
    zstring cmd = "HELP\r\n";
    EXPECT_EQ(s.Transact(cmd, cmd, 100), 1);
    StdLogger plain;
    // With no logger the log file is never even created.
    EXPECT_FALSE(PathExists(plain.FileName()));
}

TEST(StdSocket, DestructorClosesTheConnection) {
    FakeNntpServer server;
    server.AddConnection(FakeNntpServer::Script().StaySilent(3000));
    ASSERT_TRUE(server.Start()) << server.Error();
    {
        StdSocket s;
        ASSERT_EQ(s.Connect(server.Host().c_str(), server.Port(), AF_INET), 1);
        // Waiting until the server has accepted makes the close at the end of the scope reach a
        // live connection.
        ASSERT_TRUE(server.WaitForConnections(1, 2000));
    }
    // The destructor closed the socket: the server sees the client close well before its 3 s
    // silence would end.
    EXPECT_TRUE(server.WaitDone(2500));
    EXPECT_TRUE(server.ClientClosed(0));
}

TEST(StdSocket, PromptWithoutLineEndIsTakenAsTheReply) {
    FakeNntpServer server;
    server.AddConnection(
        FakeNntpServer::Script().ExpectLine("bob").Send("Password: ").StaySilent(3000));
    ASSERT_TRUE(server.Start()) << server.Error();
    Connected c(server, false);
    zstring cmd = "bob\r\n";
    // Transact accepts text with no line end as the reply, so a prompt completes it and the
    // connection stays usable.
    EXPECT_EQ(c.socket.Transact(cmd, cmd, 100), 1);
    EXPECT_STREQ(cmd.c_str(), "Password: ");
    EXPECT_EQ(c.socket.IsBroken(), 0);
}

TEST(StdSocket, AnInjectedResolverAnswersTheNames) {
    FakeNntpServer server;
    server.AddConnection(FakeNntpServer::Script().Send("200 hi\r\n").Close());
    ASSERT_TRUE(server.Start()) << server.Error();
    TestResolver resolver(std::map<std::string, std::string>{{"news.test", "127.0.0.1"}});
    StdSocket s;
    EXPECT_EQ(s.Connect("news.test", server.Port(), AF_INET), 1);
    zstring text;
    EXPECT_EQ(s.Receive(text, 100, 100), 1);
    EXPECT_STREQ(text.c_str(), "200 hi\r\n");
    s.Close();
    EXPECT_EQ(s.Connect("other.test", server.Port(), AF_INET), 0);
    EXPECT_STREQ(StdSocket::CauseText(s.lastError), "host not found");
}

// Shutdown from another thread ends a connect that hangs (a listener whose
// queue is full drops the handshake) and every later Connect of the socket.
TEST(StdSocket, ShutdownEndsAHangingConnectAtOnce) {
    // A listener with backlog 0 that never calls accept: once one connection fills its queue, a
    // second handshake can hang.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    // Port 0 lets the system pick a free port, read back with getsockname.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
    const int port = ntohs(a.sin_port);
    // Fill the listener's queue: it takes one, never accepts it.
    StdSocket filler;
    ASSERT_EQ(filler.Connect("127.0.0.1", port, AF_INET), 1);

    StdSocket s;
    std::atomic<int> result{-1};
    const auto start = std::chrono::steady_clock::now();
    // Connect runs on its own thread; result stays -1 while it blocks.
    std::thread t([&] { result = s.Connect("127.0.0.1", port, AF_INET); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Whether the connect still runs after 300 ms decides if this run can check the hanging case;
    // it depends on how the system treats a full queue.
    const bool hung = result.load() == -1;
    // Shutdown from the main thread must end the Connect blocked in the other thread.
    s.Shutdown();
    t.join();
    const long long ms = ElapsedMs(start);
    // The outcome goes into the test report either way.
    RecordProperty("ConnectHung", hung ? 1 : 0);
    if (hung) {
        EXPECT_EQ(result.load(), 0);
        EXPECT_LT(ms, 5000);  // the handshake's retries run for minutes
    }
    EXPECT_EQ(s.connected, 0);
    EXPECT_EQ(s.Connect("127.0.0.1", port, AF_INET), 0);  // cancelled for good
    ::close(listener);
    // The checks above run in both cases; only the hanging case is reported as skipped.
    if (!hung)
        GTEST_SKIP() << "the connect did not hang (it gave " << result.load()
                     << "): the end of a hanging connect was not checked";
}

// The secret is set before the first byte and kept by Close: the greeting of
// a connection opened again is masked too.
TEST(StdSocket, TheSecretOutlivesACloseAndMasksTheNextGreeting) {
    FakeNntpServer server;
    for (int i = 0; i < 2; ++i)
        server.AddConnection(FakeNntpServer::Script().Send("200 hi pw9\r\n").StaySilent(2000));
    ASSERT_TRUE(server.Start()) << server.Error();
    std::vector<std::string> trace;
    StdSocket s;
    s.secondMs = kTestSecondMs;
    delete s.SetLogger(new TraceRecorder(&trace));
    // SetSecret before the first Connect, so masking covers the greeting; the Close between rounds
    // keeps it for the second connection.
    s.SetSecret("pw9");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(s.Connect(server.Host().c_str(), server.Port(), AF_INET), 1);
        zstring greeting;
        ASSERT_EQ(s.ReceiveLine(greeting, 100), 1);
        s.Close();
    }
    // Exactly two lines: Connect and Close add no trace, and both greetings are masked.
    EXPECT_EQ(trace, (std::vector<std::string>{"StdSocket::Receive(RESULT) 200 hi ********\r\n",
                                               "StdSocket::Receive(RESULT) 200 hi ********\r\n"}));
}

// Shutdown from another thread ends a receive that waits for a silent
// server at once, long before its time-out, and breaks the connection.
TEST(StdSocket, ShutdownEndsABlockedReceiveAtOnce) {
    FakeNntpServer server;
    server.AddConnection(FakeNntpServer::Script().StaySilent(20000));
    ASSERT_TRUE(server.Start()) << server.Error();
    Connected c(server, false);
    c.socket.secondMs = 1000;  // a wait of 100 s
    std::atomic<int> result{-1};
    const auto start = std::chrono::steady_clock::now();
    std::thread reader([&] {
        zstring text;
        result = c.socket.Receive(text, 100, 100);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Shutdown after 100 ms, with the reader blocked in its wait.
    c.socket.Shutdown();
    reader.join();
    EXPECT_EQ(result.load(), 0);
    // 10 s is a tenth of the 100 s wait: Receive ended early, not by time-out.
    EXPECT_LT(ElapsedMs(start), 10000);
    // Shutdown leaves the connection broken, as a failed read does.
    EXPECT_EQ(c.socket.IsBroken(), 1);
}

namespace {
// An empty handler: the default action of SIGUSR1 ends the process, while a handler installed
// without SA_RESTART lets the signal interrupt the socket's wait.
void IgnoreTheSignal(int) {}
}  // namespace

// A signal that breaks a wait neither ends it early nor lengthens it: the
// wait goes on for what is left of it and then times out once.
TEST(StdSocket, ASignalInsideAWaitLeavesItsLength) {
    FakeNntpServer server;
    server.AddConnection(FakeNntpServer::Script().StaySilent(5000));
    ASSERT_TRUE(server.Start()) << server.Error();
    Connected c(server);
    struct sigaction quiet {};
    quiet.sa_handler = IgnoreTheSignal;  // no SA_RESTART: the receive returns EINTR
    struct sigaction old {};
    // The old action is saved and restored after the reader joins, so later tests get it back.
    ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &old), 0);
    std::atomic<bool> done{false};
    long long waited = 0;
    int result = -1;
    std::thread reader([&] {
        zstring text;
        const auto start = std::chrono::steady_clock::now();
        result = c.socket.Receive(text, 100, 100);  // 1 s in the tests
        waited = ElapsedMs(start);
        done = true;
    });
    // pthread_kill on this handle sends the signal to the reader thread, not to whichever thread
    // the process-wide delivery would pick.
    const pthread_t target = reader.native_handle();
    // Up to five signals, 100 ms apart, all landing inside the reader's 1 s wait.
    for (int i = 0; i < 5 && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) ::pthread_kill(target, SIGUSR1);
    }
    reader.join();
    ::sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(result, 0);
    // The 990 ms floor shows the interruptions shortened nothing.
    EXPECT_GE(waited, 990);
    EXPECT_LT(waited, 5000);
    EXPECT_STREQ(c.socket.ErrorText(), "WSAETIMEDOUT");
    // A single time-out trace: the interruptions add no lines of their own.
    EXPECT_EQ(c.trace, std::vector<std::string>{"StdSocket::select(TIMEOUT) next timeout is 100"});
}
