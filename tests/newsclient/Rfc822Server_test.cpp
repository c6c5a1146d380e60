/*
 * Tests the line-level NNTP client: how RfcStatusCode reads a status line, the end-of-reply check,
 * connecting to a scripted fake server, and reading multi-line replies. Each network test starts a
 * FakeNntpServer with a script of sends, silences, closes and expected lines. It then connects a
 * TestClient whose time-out seconds are shortened, and checks return values, the status lines
 * logged through RecordingStatus and the socket trace lines caught by TraceRecorder. Scripts that
 * expect lines are checked through the server's Problems list once the socket closes. The last
 * test counts platform network calls to bound waits, time-out settings and receives per article.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <unistd.h>
#include <vector>

#include "newsclient/Rfc822Server.h"
#include "newsclient/TextBuffer.h"
#include "platform/Net.h"
#include "tests/newsclient/NewsClientHarness.h"
#include "tests/newsclient/RecordingStatus.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestResolver.h"

TEST(RfcStatusCode, ParseTakesCodeAndTextWithItsLineEnd) {
    struct Case {
        const char* line;
        int ok;
        long code;
        const char* text;
    };
    // Only a code of at most three digits, below 600 and followed by text, passes. Where letters
    // follow the digits, the leading digits alone become the code. The text keeps its line end and
    // anything after it.
    const Case cases[] = {
        {"211 5 1 5 misc.test\r\n", 1, 211, "5 1 5 misc.test\r\n"},
        {"423 No such article\r\nmore", 1, 423, "No such article\r\nmore"},
        {"1x9 odd", 1, 1, "odd"},
        {"12x odd", 1, 12, "odd"},
        {"2 3 gap", 1, 2, "gap"},
        {"305 005", 1, 305, "005"},
        {"500\r\n", 0, 0, ""},
        {"2110 x", 0, 0, ""},
        {"600 no", 0, 0, ""},
        {"abc def", 0, 0, ""},
        {"200 ", 0, 0, ""},
        {"", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh parser for each case, so a failed parse shows code 0 and empty text only because
        // nothing was parsed before.
        RfcStatusCode code;
        EXPECT_EQ(code.Parse(c.line), c.ok);
        EXPECT_EQ(code.Code(), c.code);
        EXPECT_STREQ(code.Text(), c.text);
    }
    // A failed parse after a good one keeps the earlier code and text.
    RfcStatusCode kept;
    ASSERT_EQ(kept.Parse("480 auth\r\n"), 1);
    EXPECT_EQ(kept.Parse("junk"), 0);
    EXPECT_EQ(kept.Code(), 480);
    EXPECT_STREQ(kept.Text(), "auth\r\n");
}

// ReadCode takes the lines Parse takes, with the code Parse takes, and
// leaves the code alone for the others.
TEST(RfcStatusCode, ReadCodeAnswersAsParse) {
    const char* const lines[] = {"211 5 1 5 misc.test\r\n",
                                 "1x9 odd",
                                 "12x odd",
                                 "2 3 gap",
                                 "500\r\n",
                                 "500 ",
                                 "500 x",
                                 "2110 x",
                                 "600 no",
                                 "0ab c",
                                 "abc def",
                                 "",
                                 "5",
                                 "52",
                                 "523",
                                 "523 "};
    // code starts at -7, so a failed ReadCode is seen to leave it untouched. The extra lines, such
    // as 5, 52, 523 and 500 x, probe short and borderline inputs for both readers.
    for (const char* line : lines) {
        RfcStatusCode parsed;
        const int ok = parsed.Parse(line);
        long code = -7;
        EXPECT_EQ(RfcStatusCode::ReadCode(line, code), ok == 1) << line;
        EXPECT_EQ(code, ok ? parsed.Code() : -7) << line;
    }
}

TEST(Rfc822Server, IsEndOfMultiLineMarksTheEndLineDot) {
    struct Case {
        const char* text;
        int end;
        const char* after;
    };
    const Case cases[] = {
        {".", 0, "."},
        {".\r", 1, "#\r"},
        {".\r\nmore", 1, "#\r\nmore"},
        {"line\r\n.\r\n", 1, "line\r\n#\r\n"},
        {"\r\n.\r\n", 1, "\r\n#\r\n"},
        {"line\r\n.\r", 0, "line\r\n.\r"},
        {"line\r\n..\r\n", 0, "line\r\n..\r\n"},
        {"..\r\n", 0, "..\r\n"},
        {"ab", 0, "ab"},
    };
    // Only the dot of a line that is a lone dot before CR is replaced by the marker, with result
    // 1. At the very start, ".\r" already counts, but after a CR LF the dot needs its full CR LF.
    // A dot with no CR yet, and a dot-stuffed line, stay unchanged with result 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zstring t = c.text;
        EXPECT_EQ(Rfc822Server::IsEndOfMultiLine(t, '#'), c.end);
        EXPECT_STREQ(t.c_str(), c.after);
    }
}

TEST(Rfc822Server, SetStatusObjectTakesOverAndCarriesVerbose) {
    Rfc822Server server;
    // A new server has a default status object, and passing nullptr returns 0 and keeps it.
    EXPECT_STREQ(server.status->name.c_str(), "StatusObject.Log");
    EXPECT_EQ(server.SetStatusObject(nullptr), 0);
    server.status->verbose = 1;
    std::vector<LoggedLine> lines;
    auto* mine = new RecordingStatus(&lines);
    // The server holds the new object itself, so the test never deletes mine, and it carries the
    // old verbose setting over into it.
    EXPECT_EQ(server.SetStatusObject(mine), 1);
    EXPECT_EQ(server.status.get(), mine);
    EXPECT_EQ(mine->verbose, 1);
}

TEST(Rfc822Server, ConnectAcceptsAnyGreetingCodeEvenInPieces) {
    const char* greetings[] = {"200 news ready\r\n", "502 go away\r\n"};
    for (const char* g : greetings) {
        FakeNntpServer server;
        // The greeting arrives in small pieces, and the 502 refusal code is accepted as well; a
        // good connect logs no status line.
        server.AddConnection(FakeNntpServer::Script().SendPieces(g, 3, 5).StaySilent(2000));
        ASSERT_TRUE(server.Start()) << server.Error();
        TestClient t(server);
        EXPECT_EQ(t.Connect(), 1) << g;
        EXPECT_TRUE(t.lines.empty());
    }
}

TEST(Rfc822Server, GreetingAfterSeveralTimeoutsIsStillAccepted) {
    FakeNntpServer server;
    server.AddConnection(
        FakeNntpServer::Script().StaySilent(450).Send("200 late\r\n").StaySilent(2000));
    ASSERT_TRUE(server.Start()) << server.Error();
    TestClient t(server, 1);  // each greeting read waits 100 ms
    std::vector<std::string> trace;
    // SetLogger returns the previous logger, deleted here, and the recorder then catches each
    // select time-out trace line.
    delete t.client.socket.SetLogger(new TraceRecorder(&trace));
    EXPECT_EQ(t.Connect(), 1);
    int timeouts = 0;
    for (const auto& l : trace) timeouts += l == "StdSocket::select(TIMEOUT) next timeout is 100";
    // 450 ms of silence at 100 ms a read gives about four time-outs; the bounds allow for
    // scheduling delay.
    EXPECT_GE(timeouts, 2);
    EXPECT_LE(timeouts, 10);
}

TEST(Rfc822Server, SilentServerFailsAfterElevenGreetingReads) {
    FakeNntpServer server;
    server.AddConnection(FakeNntpServer::Script().StaySilent(5000));
    ASSERT_TRUE(server.Start()) << server.Error();
    TestClient t(server, 1);
    std::vector<std::string> trace;
    delete t.client.socket.SetLogger(new TraceRecorder(&trace));
    EXPECT_EQ(t.Connect(), 0);
    int timeouts = 0;
    for (const auto& l : trace) timeouts += l == "StdSocket::select(TIMEOUT) next timeout is 100";
    // Eleven reads of 100 ms end well before the 5 s silence does, so exactly eleven time-outs
    // occur. The client then gives up and logs an error line at level 4 followed by a summary
    // naming the cause.
    EXPECT_EQ(timeouts, 11);
    ASSERT_EQ(t.lines.size(), 2u);
    EXPECT_EQ(t.lines[0].text, "! ERROR: Unable to connect to `127.0.0.1`");
    EXPECT_EQ(t.lines[0].level, 4);
    EXPECT_EQ(t.lines[0].kind, LogKind::Error);
    EXPECT_EQ(t.lines[1].text, "Cannot connect to `127.0.0.1` port " +
                                   std::to_string(server.Port()) + ": timed out.");
}

// Every failed connect says why, at a level the "Standard" messages show,
// and counts as one error whatever its cause.
TEST(Rfc822Server, AFailedConnectLogsItsCause) {
    struct Case {
        const char* name;
        const char* host;  // "" for the fake server's address
        bool listen;       // false: nothing listens on the port
        FakeNntpServer::Script script;
        const char* cause;
    };
    using Script = FakeNntpServer::Script;
    // Each cause is brought about a different way. Stopping the server before the connect refuses
    // it, the unknown host fails to resolve, a silent script times out, and Close and Reset end
    // the connection before any greeting.
    const Case cases[] = {
        {"refused", "", false, Script(), "connection refused"},
        {"unknown host", "news.unknown.test", true, Script(), "host not found"},
        {"silent", "", true, Script().StaySilent(3000), "timed out"},
        {"closed before the greeting", "", true, Script().Close(),
         "the server closed the connection"},
        {"reset before the greeting", "", true, Script().Reset(), "the connection was reset"},
    };
    TestResolver resolver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNntpServer server;
        server.AddConnection(c.script);
        ASSERT_TRUE(server.Start()) << server.Error();
        TestClient t(server, 1);
        if (*c.host) t.host.host = c.host;
        // Stopping after Start leaves a port that nothing listens on.
        if (!c.listen) server.Stop();
        EXPECT_EQ(t.Connect(), 0);
        ASSERT_FALSE(t.lines.empty());
        const LoggedLine& last = t.lines.back();
        EXPECT_EQ(last.text, "Cannot connect to `" + std::string(t.host.host.c_str()) + "` port " +
                                 std::to_string(t.host.port) + ": " + c.cause + ".");
        // The last line is the summary at level 0, and across all the lines exactly one has the
        // Error kind.
        EXPECT_EQ(last.level, 0);
        int errors = 0;
        for (const LoggedLine& l : t.lines) errors += l.kind == LogKind::Error;
        EXPECT_EQ(errors, 1);
    }
    // These three codes share one cause text.
    for (int code : {10050, 10051, 10065})
        EXPECT_STREQ(StdSocket::CauseText(code), "network unreachable");
}

TEST(Rfc822Server, FailedConnectReportsTheHostAndLeavesNoProbe) {
    TestHome home;  // the socket trace also goes to StdLog.Log in the temporary directory
    FakeNntpServer server;
    server.AddConnection(FakeNntpServer::Script().Send("200 hi\r\n").StaySilent(2000));
    ASSERT_TRUE(server.Start()) << server.Error();
    TestResolver resolver;
    TestClient t(server);
    // With traceSocket set, both the failed connect and the later good one end with HasLogger at
    // 0.
    t.client.traceSocket = 1;
    HostName bad;
    bad.host = "no-such-host.invalid";
    bad.port = 119;
    EXPECT_EQ(t.client.Connect(bad), 0);
    // The host record itself carries the error text.
    EXPECT_STREQ(bad.error.c_str(), "Unknown error");
    EXPECT_EQ(t.client.socket.HasLogger(), 0);
    ASSERT_EQ(t.lines.size(), 2u);
    EXPECT_EQ(t.lines[0].text, "! ERROR: Unable to connect to `no-such-host.invalid`");
    EXPECT_EQ(t.lines[0].level, 4);
    EXPECT_EQ(t.lines[0].kind, LogKind::Error);
    EXPECT_EQ(t.lines[1].text,
              "Cannot connect to `no-such-host.invalid` port 119: host not found.");
    EXPECT_EQ(t.lines[1].level, 0);

    t.lines.clear();
    // The same client then connects to the fake server. Its socket trace reaches the status object
    // with a SOCKET: prefix, and also the StdLog.Log file under the temporary home's per-user
    // directory.
    EXPECT_EQ(t.Connect(), 1);
    EXPECT_EQ(t.client.socket.HasLogger(), 0);
    ASSERT_FALSE(t.lines.empty());
    EXPECT_EQ(t.lines.back().text, "SOCKET: StdSocket::Receive(RESULT) 200 hi  ");
    const std::string log =
        ReadFileBytes(home.tmp() + "/harvox-" + std::to_string(::geteuid()) + "/StdLog.Log");
    EXPECT_NE(log.find("StdSocket::Receive(RESULT) 200 hi"), std::string::npos) << log;
}

TEST(Rfc822Server, ReceiveChunkWaitsLessAfterAFurtherPartRequest) {
    FakeNntpServer server;
    server.AddConnection(FakeNntpServer::Script().Send("200 hi\r\n").StaySilent(5000));
    ASSERT_TRUE(server.Start()) << server.Error();
    TestClient t(server, 10);  // 15 s -> 150 ms, 100 s -> 1 s
    ASSERT_EQ(t.Connect(), 1);
    zstring chunk = "\r\n";
    auto t0 = std::chrono::steady_clock::now();
    // The chunk \r\n is a further-part request, so ReceiveChunk waits the short 15 s time-out, 150
    // ms here. Both reads return 0 because the server sends nothing more.
    EXPECT_EQ(t.client.ReceiveChunk(chunk), 0);
    long long afterRequest = ElapsedMs(t0);
    chunk = "ARTICLE 1\r\n";
    t0 = std::chrono::steady_clock::now();
    // A chunk holding a command waits the long 100 s time-out, 1 s here, so this read takes about
    // 990 ms or more.
    EXPECT_EQ(t.client.ReceiveChunk(chunk), 0);
    long long firstRead = ElapsedMs(t0);
    EXPECT_LT(afterRequest, 700);
    EXPECT_GE(firstRead, 990);
}

namespace {

// A client past the greeting that has sent HELP and read its status line.
struct MultiLineExchange {
    TestClient t;
    explicit MultiLineExchange(FakeNntpServer& server) : t(server) {}
    // Fails if the connect, the send or the read of the status line fails, which leaves the
    // multi-line body for the test to read.
    bool Ask() {
        if (t.Connect() != 1 || !t.client.SendLine("HELP\r\n")) return false;
        zstring status;
        return t.client.socket.ReceiveLine(status, 100) == 1;
    }
};

FakeNntpServer::Script HelpScript() {
    return FakeNntpServer::Script().Send("200 hi\r\n").ExpectLine("HELP").Send("100 help\r\n");
}

}  // namespace

// How a multi-line reply ends, and what it leaves: the next reply's bytes
// stay for the next read; a reply over the limit is read to its end unless
// it is far larger; a failure or a stop breaks the connection.
TEST(Rfc822Server, ReceiveMultiLineSaysHowTheReplyEnded) {
    using End = Rfc822Server::MultiLineEnd;
    const std::string big(60, 'b');
    struct Case {
        const char* name;
        FakeNntpServer::Script script;
        Rfc822Server::MultiLineRead how;
        int stopAfter;
        End end;
        std::string text;  // what the text holds when the reply is complete
        bool broken;
        std::string next;  // the line that a read after it gets
    };
    // Each case pairs a script with read options and the stopAfter count given to RecordingStatus.
    // A complete reply that arrives split up begins with the start string, keeps the dot-stuffed
    // ..b as sent and has its end dot replaced by #. The 62-byte line passes a limit of 40, and
    // the reader drains up to the end dot so the next reply stays readable. Against a limit of 10
    // it gives up and the socket breaks.
    Case cases[] = {
        {"complete, in pieces",
         HelpScript().SendSplitAt("a\r\n..b\r\n.\r\n223 next\r\n", {2, 9}, 20).StaySilent(2000),
         {.start = "\n", .limit = 1000},
         0,
         End::Complete,
         "\na\r\n..b\r\n#\r\n",
         false,
         "223 next\r\n"},
        {"over the limit, read to its end",
         HelpScript().Send(big + "\r\n").Send(".\r\n223 next\r\n").StaySilent(2000),
         {.start = "\n", .limit = 40},
         0,
         End::TooLarge,
         "",
         false,
         "223 next\r\n"},
        {"far over the limit",
         HelpScript().Send(big + "\r\n").StaySilent(2000),
         {.start = "\n", .limit = 10},
         0,
         End::TooLarge,
         "",
         true,
         ""},
        {"closed inside the reply",
         HelpScript().Send("abc\r\n").Close(),
         {.start = "\n", .limit = 1000},
         0,
         End::Failed,
         "",
         true,
         ""},
        {"stopped before a further read",
         HelpScript().Send("abc\r\n").StaySilent(2000),
         {.start = "\n", .limit = 1000, .stopCheck = true},
         1,
         End::Stopped,
         "",
         true,
         ""},
        {"no stop question unless asked",
         HelpScript().Send("abc\r\n").Send(".\r\n").StaySilent(2000),
         {.start = "\n", .limit = 1000},
         1,
         End::Complete,
         "\nabc\r\n#\r\n",
         false,
         ""},
        {"an empty line asks for each further part",
         HelpScript().Send("abc\r\n").ExpectLine("").Send(".\r\n").StaySilent(2000),
         {.start = "\n", .requestParts = true, .waitSeconds = 15, .limit = 1000},
         0,
         End::Complete,
         "\nabc\r\n#\r\n",
         false,
         ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNntpServer server;
        server.AddConnection(c.script);
        ASSERT_TRUE(server.Start()) << server.Error();
        MultiLineExchange x(server);
        ASSERT_TRUE(x.Ask());
        // stopAfter 1 makes the first stop question answer yes, but the question is asked only
        // when stopCheck is set.
        x.t.status->stopAfter = c.stopAfter;
        TextBuffer text;
        EXPECT_EQ(x.t.client.ReceiveMultiLine(text, c.how), c.end);
        if (c.end == End::Complete) {
            EXPECT_EQ(text.view(), c.text);
        }
        // Every outcome but Complete and the drained TooLarge case leaves the socket broken, as
        // each case's broken field states.
        EXPECT_EQ(x.t.client.socket.IsBroken(), c.broken ? 1 : 0);
        if (!c.next.empty()) {
            zstring line;
            EXPECT_EQ(x.t.client.socket.ReceiveLine(line, 100), 1);
            EXPECT_STREQ(line.c_str(), c.next.c_str());
        }
        // Closing lets the fake server finish its script, so any expected line it never got shows
        // up in Problems.
        x.t.client.socket.Close();
        server.WaitDone(2000);
        EXPECT_TRUE(server.Problems().empty()) << testing::PrintToString(server.Problems());
    }
}

// A reply that trickles in, a few bytes a read, moves its text to a new
// buffer only as often as its size doubles, not at every read.
TEST(Rfc822Server, ATrickledReplyGrowsItsBufferGeometrically) {
    std::string body;
    // About 1200 bytes of numbered lines, sent in tiny pieces, make many reads that each append a
    // few bytes.
    for (int i = 0; body.size() < 1200; ++i) body += "line " + std::to_string(i) + "\r\n";
    FakeNntpServer server;
    server.AddConnection(HelpScript().SendPieces(body + ".\r\n", 2, 1).StaySilent(2000));
    ASSERT_TRUE(server.Start()) << server.Error();
    MultiLineExchange x(server);
    ASSERT_TRUE(x.Ask());
    TextBuffer text;
    ASSERT_EQ(x.t.client.ReceiveMultiLine(text, {.start = "\n", .limit = 1 << 20}),
              Rfc822Server::MultiLineEnd::Complete);
    EXPECT_EQ(text.view(), "\n" + body + "#\r\n");
    // Doubling from a small start reaches 1200 bytes in a few steps, and five moves is the ceiling
    // allowed; growing at each read would take hundreds.
    EXPECT_LE(text.Allocations(), 5u);
}

// An exchange of STAT and ARTICLE, its articles whole or in two parts,
// reads with no wait before a read and sets the receive time-out once for
// its long waits and once for its short ones.
TEST(Rfc822Server, ReadsNeedNoWaitAndOneTimeoutSetting) {
    constexpr int kArticles = 20;
    FakeNntpServer::Script script = FakeNntpServer::Script().Send("200 hi\r\n");
    for (int i = 1; i <= kArticles; ++i) {
        const std::string n = std::to_string(i);
        const std::string article = "220 " + n + " <" + n + "@x>\r\nFrom: a@b\r\n\r\nbody " + n;
        // Each article gets a STAT exchange, then the ARTICLE status line and body. Odd articles
        // come whole; even ones send their end only after the client asks for a further part with
        // an empty line.
        script.Reply("STAT " + n, "223 " + n + " <" + n + "@x>\r\n").ExpectLine("ARTICLE " + n);
        if (i % 2)
            script.Send(article + "\r\n.\r\n");
        else
            script.Send(article).ExpectLine("").Send("\r\n.\r\n");
    }
    script.StaySilent(2000);
    FakeNntpServer server;
    server.AddConnection(script);
    ASSERT_TRUE(server.Start()) << server.Error();
    TestClient t(server);
    ASSERT_EQ(t.Connect(), 1);

    // Counts are taken after the connect, so only the article exchanges are measured.
    const platform::NetCallCounts before = platform::CountedNetCalls();
    for (int i = 1; i <= kArticles; ++i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i);
        zstring command = ("STAT " + n + "\r\n").c_str();
        zstring reply;
        ASSERT_EQ(t.client.TransactLine(command, reply), 1);
        ASSERT_EQ(t.client.SendLine(("ARTICLE " + n + "\r\n").c_str()), 1);
        zstring status;
        ASSERT_EQ(t.client.socket.ReceiveLine(status, 100), 1);
        TextBuffer text;
        // requestParts makes the client send the empty line that the even articles' scripts wait
        // for before their last part.
        ASSERT_EQ(t.client.ReceiveMultiLine(text, {.start = "\n",
                                                   .requestParts = true,
                                                   .waitSeconds = t.client.partTimeout,
                                                   .limit = 1 << 20}),
                  Rfc822Server::MultiLineEnd::Complete);
        EXPECT_NE(text.view().find("body " + n + "\r\n#\r\n"), std::string_view::npos);
    }
    const platform::NetCallCounts after = platform::CountedNetCalls();
    // The client makes no wait call before any read and sets the receive time-out at most twice,
    // for the long and the short wait. It makes between two and four receives per article.
    EXPECT_EQ(after.waits - before.waits, 0u);
    EXPECT_LE(after.receiveTimeouts - before.receiveTimeouts, 2u);
    EXPECT_GE(after.receives - before.receives, 2u * kArticles);
    EXPECT_LE(after.receives - before.receives, 4u * kArticles);
    t.client.socket.Close();
    server.WaitDone(2000);
    EXPECT_TRUE(server.Problems().empty()) << testing::PrintToString(server.Problems());
}
