#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <unistd.h>
#include <vector>

#include "newsclient/Rfc822Server.h"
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
    const Case cases[] = {
        {"211 5 1 5 misc.test\r\n", 1, 211, "5 1 5 misc.test\r\n"},
        {"423 No such article\r\nmore", 1, 423, "No such article\r\nmore"},
        {"1x9 odd", 1, 1, "odd"},
        {"500\r\n", 0, 0, ""},
        {"2110 x", 0, 0, ""},
        {"600 no", 0, 0, ""},
        {"abc def", 0, 0, ""},
        {"200 ", 0, 0, ""},
        {"", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RfcStatusCode code;
        EXPECT_EQ(code.Parse(c.line), c.ok);
        EXPECT_EQ(code.Code(), c.code);
        EXPECT_STREQ(code.Text(), c.text);
    }
    RfcStatusCode kept;
    ASSERT_EQ(kept.Parse("480 auth\r\n"), 1);
    EXPECT_EQ(kept.Parse("junk"), 0);
    EXPECT_EQ(kept.Code(), 480);
    EXPECT_STREQ(kept.Text(), "auth\r\n");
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zstring t = c.text;
        EXPECT_EQ(Rfc822Server::IsEndOfMultiLine(t, '#'), c.end);
        EXPECT_STREQ(t.c_str(), c.after);
    }
}

TEST(Rfc822Server, SetStatusObjectTakesOverAndCarriesVerbose) {
    Rfc822Server server;
    EXPECT_STREQ(server.status->name.c_str(), "StatusObject.Log");
    EXPECT_EQ(server.SetStatusObject(nullptr), 0);
    server.status->verbose = 1;
    std::vector<LoggedLine> lines;
    auto* mine = new RecordingStatus(&lines);
    EXPECT_EQ(server.SetStatusObject(mine), 1);
    EXPECT_EQ(server.status.get(), mine);
    EXPECT_EQ(mine->verbose, 1);
}

TEST(Rfc822Server, ConnectAcceptsAnyGreetingCodeEvenInPieces) {
    const char* greetings[] = {"200 news ready\r\n", "502 go away\r\n"};
    for (const char* g : greetings) {
        FakeNntpServer server;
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
    delete t.client.socket.SetLogger(new TraceRecorder(&trace));
    EXPECT_EQ(t.Connect(), 1);
    int timeouts = 0;
    for (const auto& l : trace) timeouts += l == "StdSocket::select(TIMEOUT) next timeout is 100";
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
        if (!c.listen) server.Stop();
        EXPECT_EQ(t.Connect(), 0);
        ASSERT_FALSE(t.lines.empty());
        const LoggedLine& last = t.lines.back();
        EXPECT_EQ(last.text, "Cannot connect to `" + std::string(t.host.host.c_str()) + "` port " +
                                 std::to_string(t.host.port) + ": " + c.cause + ".");
        EXPECT_EQ(last.level, 0);
        int errors = 0;
        for (const LoggedLine& l : t.lines) errors += l.kind == LogKind::Error;
        EXPECT_EQ(errors, 1);
    }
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
    t.client.traceSocket = 1;
    HostName bad;
    bad.host = "no-such-host.invalid";
    bad.port = 119;
    EXPECT_EQ(t.client.Connect(bad), 0);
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
    EXPECT_EQ(t.client.ReceiveChunk(chunk), 0);
    long long afterRequest = ElapsedMs(t0);
    chunk = "ARTICLE 1\r\n";
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(t.client.ReceiveChunk(chunk), 0);
    long long firstRead = ElapsedMs(t0);
    EXPECT_LT(afterRequest, 700);
    EXPECT_GE(firstRead, 990);
}
