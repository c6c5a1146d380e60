/*
 * Tests Rfc977NewsGroupServer against FakeNntpServer, which plays a Script of sends and expected
 * lines on one connection. Each test starts the server, connects a TestClient, drives one client
 * method, then compares its result, the lines it logged and what the server received. RunLogon,
 * RunWalk and RunRead wrap that sequence: the client lives in an inner scope, and the server's
 * records are read only after WaitDone. FakeGroup builds a handler that answers GROUP and STAT
 * from a range of numbers. The cases cover the logon dialogue and password masking in the trace,
 * group selection, the STAT walk and replies out of step, reading ARTICLE replies that arrive
 * split, stalled or cut off, and posting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "_H/StdLogger.h"
#include "newsclient/EMail.h"
#include "newsclient/NewsGroup.h"
#include "newsclient/Rfc977NewsGroupServer.h"
#include "tests/newsclient/NewsClientHarness.h"
#include "tests/newsclient/RecordingStatus.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/TestHome.h"

using Script = FakeNntpServer::Script;

namespace {

// Each script sends this greeting first, before the client's first command.
const std::string kGreeting = "200 fake news\r\n";

// Runs one logon against a scripted server; returns Logon's result and
// what the server received after the greeting.
struct LogonRun {
    // -1 stays when the server failed to start and Logon never ran.
    int result = -1;
    std::string received;
    std::vector<LoggedLine> lines;
};

// trace turns on the socket trace, so its lines show up in lines; secondMs sets the length of the
// client's time-out second.
LogonRun RunLogon(Script script, const char* user, const char* password, int trace = 0,
                  int secondMs = kTestSecondMs) {
    LogonRun run;
    FakeNntpServer server;
    server.AddConnection(std::move(script));
    // On a failed start the run comes back with result -1 and nothing received, which fails the
    // caller's checks.
    if (!server.Start()) return run;
    {
        auto t = std::make_unique<TestClient>(server, secondMs);
        t->client.traceSocket = trace;
        EXPECT_EQ(t->Connect(), 1);
        UserData u;
        u.user = user;
        u.password = password;
        run.result = t->client.Logon(u);
        // The lines are copied out before the client goes out of scope.
        run.lines = t->lines;
    }
    // After the client's scope, WaitDone lets the script finish, so Received(0) holds everything
    // the client sent.
    server.WaitDone(3000);
    run.received = server.Received(0);
    return run;
}

// A group on the fake server: GROUP answers with its range, STAT with 223,
// 423 for the missing numbers, or a reply of its own for chosen numbers.
struct FakeGroup {
    std::string name = "t.walk";
    long first = 1;
    long last = 10;
    std::set<long> missing;
    std::map<long, std::string> special;  // number -> reply
    std::string otherwise;                // reply to any other number, when set

    // The lambda captures a copy of the group, so the handler outlives this FakeGroup, and changes
    // made after Handler() never reach a running server.
    FakeNntpServer::Handler Handler() const {
        FakeGroup g = *this;
        return [g](const std::string& line) -> std::optional<std::string> {
            if (line.rfind("GROUP ", 0) == 0) {
                // A GROUP line gets "211 count first last name", where count is last - first + 1;
                // for 5 to 8 that is "211 4 5 8 t.walk", and for the empty range 1 to 0 it is "211
                // 0 1 0 t.walk".
                if (line.substr(6) != g.name) return std::string("411 no such group\r\n");
                return "211 " + std::to_string(g.last - g.first + 1) + " " +
                       std::to_string(g.first) + " " + std::to_string(g.last) + " " + g.name +
                       "\r\n";
            }
            if (line.rfind("STAT ", 0) == 0) {
                // atol reads the digits after "STAT "; a number it cannot read gives 0, which lies
                // below any range starting at 1 and so draws 423.
                long n = std::atol(line.c_str() + 5);
                // Precedence: a special reply for the number, then the otherwise reply for every
                // number, then 423 for missing or out-of-range numbers, else a 223 with the number
                // and a made-up message id.
                auto s = g.special.find(n);
                if (s != g.special.end()) return s->second;
                if (!g.otherwise.empty()) return g.otherwise;
                if (g.missing.count(n) || n < g.first || n > g.last)
                    return std::string("423 no such article number\r\n");
                return "223 " + std::to_string(n) + " <" + std::to_string(n) + "@fake> status\r\n";
            }
            // Every other command is answered with 500.
            return std::string("500 what\r\n");
        };
    }
};

struct WalkRun {
    std::vector<long> located;
    // Kept in the order sent, so the tests can check both which numbers were asked and the
    // direction.
    std::vector<std::string> stats;  // the STAT numbers sent
    std::vector<LoggedLine> lines;
    bool broken = false;  // the walk left the connection broken off
};

// Selects the group, then FirstArticle and LocateArticle until the walk ends.
WalkRun RunWalk(const FakeGroup& fg, int forward, long lowestSeen = 0, int stopAfter = 0) {
    WalkRun run;
    FakeNntpServer server;
    server.AddConnection(Script().Send(kGreeting).Serve(fg.Handler(), 3000));
    if (!server.Start()) return run;
    {
        TestClient t(server);
        EXPECT_EQ(t.Connect(), 1);
        NewsGroup g;
        g.SetName(fg.name.c_str());
        EXPECT_EQ(t.client.SelectGroup(g), 1);
        g.lowestSeen = lowestSeen;
        t.status->stopAfter = stopAfter;
        ArticleThunk th;
        // The cap of 100 located numbers ends a walk that would otherwise never stop, so a failing
        // test still finishes.
        for (int ok = t.client.FirstArticle(g, th, forward); ok && run.located.size() < 100;
             ok = t.client.LocateArticle(g, th, forward))
            run.located.push_back(th.number);
        run.lines = t.lines;
        run.broken = t.client.socket.IsBroken() != 0;
    }
    server.WaitDone(3000);
    for (const auto& l : server.Lines(0))
        if (l.rfind("STAT ", 0) == 0) run.stats.push_back(l.substr(5));
    return run;
}

// A group "t.walk" of articles 1 to last that the client has selected.
NewsGroup SelectWalkGroup(TestClient& t, long last) {
    NewsGroup g;
    g.SetName("t.walk");
    g.firstArticle = 1;
    g.lastArticle = last;
    g.articleCount = last;
    t.client.currentGroup = g;
    return g;
}

std::vector<std::string> TextsOf(const std::vector<LoggedLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

// The body holds a dot-stuffed line, so a reader that undid dot-stuffing would change the text.
const std::string kArticle =
    "Path: fake!not-for-mail\r\n"
    "From: a@b.invalid\r\n"
    "Newsgroups: t.walk\r\n"
    "Subject: Hello there\r\n"
    "Message-ID: <5@fake>\r\n"
    "\r\n"
    "body one\r\n"
    "..dotted line\r\n"
    "last\r\n";
const std::string kStatus = "220 5 <5@fake> article\r\n";
const std::string kReply = kStatus + kArticle + ".\r\n";
// What ReadArticle writes for kReply.
const std::string kText = "\n" + kArticle + "#\r\n" + std::string(1, '\0');

struct ReadRun {
    int result = -1;
    std::string text;
    std::string received;
    ArticleThunk thunk;
    std::vector<LoggedLine> lines;
    bool broken = false;  // the exchange left the connection broken off
};

// Selects t.walk (unless selected is false), then ReadArticle of number 5.
ReadRun RunRead(Script script, std::function<void(TestClient&)> tune = nullptr,
                bool selected = true, int secondMs = 10) {
    ReadRun run;
    FakeNntpServer server;
    server.AddConnection(std::move(script));
    if (!server.Start()) return run;
    {
        TestClient t(server, secondMs);
        EXPECT_EQ(t.Connect(), 1);
        if (selected) t.client.currentGroup.SetName("t.walk");
        if (tune) tune(t);
        NewsGroup g;
        g.SetName("t.walk");
        run.thunk.number = 5;
        std::ostringstream out;
        // The thunk carries number 5, so the command sent is "ARTICLE 5".
        run.result = t.client.ReadArticle(g, run.thunk, out);
        run.text = out.str();
        run.lines = t.lines;
        run.broken = t.client.socket.IsBroken() != 0;
    }
    server.WaitDone(3000);
    run.received = server.Received(0);
    return run;
}

}  // namespace

// With a user and a password the client first sends the bare user name. A status line in answer
// leads to AUTHINFO USER and PASS; free text leads to the password sent as a bare line; an
// unreadable answer to USER leads to HELP, whose multi-line reply is read through. SLAVE ends a
// dialogue that succeeded, whatever its answer. 483, 481, 482 and 502 refuse and log the cause,
// and with no user or no password only SLAVE is sent.
TEST(Rfc977NewsGroupServer, LogonDialogues) {
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        std::function<Script()> script;
        int result;
        const char* received;
        // Lines logged besides the socket trace: the cause of a failure.
        std::vector<std::string> logged = {};
    };
    // The message expected for a 483, whether it comes to USER or to PASS.
    const char* const encryption =
        "! ERROR: Logon refused: the server requires an encrypted connection, which this "
        "program does not speak (483 Encryption required).";
    const Case cases[] = {
        {"no user: SLAVE alone", "", "pw",
         [] { return Script().Send(kGreeting).Reply("SLAVE", "202 ok\r\n"); }, 1, "SLAVE\r\n"},
        {"no password: SLAVE alone", "bob", "",
         [] { return Script().Send(kGreeting).Reply("SLAVE", "500 not implemented\r\n"); }, 1,
         "SLAVE\r\n"},
        {"status lines: AUTHINFO USER and PASS", "bob", "pw",
         [] {
             return Script()
                 .Send(kGreeting)
                 .Reply("bob", "500 What?\r\n")
                 .Reply("AUTHINFO USER bob", "381 more\r\n")
                 .Reply("AUTHINFO PASS pw", "281 welcome\r\n")
                 .Reply("SLAVE", "500 \"SLAVE\" not implemented\r\n");
         },
         1, "bob\r\nAUTHINFO USER bob\r\nAUTHINFO PASS pw\r\nSLAVE\r\n"},
        {"answers split at every byte", "bob", "pw",
         [] {
             // Every answer arrives in one-byte pieces, so the client has to gather each line
             // across many reads.
             return Script()
                 .Send(kGreeting)
                 .ExpectLine("bob")
                 .SendPieces("500 What?\r\n", 1, 1)
                 .ExpectLine("AUTHINFO USER bob")
                 .SendPieces("381 more\r\n", 1, 1)
                 .ExpectLine("AUTHINFO PASS pw")
                 .SendPieces("281 ok\r\n", 1, 1)
                 .ExpectLine("SLAVE")
                 .SendPieces("202 ok\r\n", 1, 1);
         },
         1, "bob\r\nAUTHINFO USER bob\r\nAUTHINFO PASS pw\r\nSLAVE\r\n"},
        {"free text: password as a bare line", "bob", "pw",
         [] {
             return Script()
                 .Send(kGreeting)
                 .Reply("bob", "Password: ")
                 .Reply("pw", "welcome\r\n")
                 .Reply("SLAVE", "202 ok\r\n");
         },
         1, "bob\r\npw\r\nSLAVE\r\n"},
        {"unparsable answer to USER: HELP instead of PASS", "bob", "pw",
         [] {
             return Script()
                 .Send(kGreeting)
                 .Reply("bob", "500 What?\r\n")
                 .Reply("AUTHINFO USER bob", "who are you?\r\n")
                 .ExpectLine("HELP")
                 .SendSplitAt("100 help follows\r\nGROUP\r\n.\r\n", {27}, 20)
                 .Reply("SLAVE", "202 ok\r\n");
         },
         1, "bob\r\nAUTHINFO USER bob\r\nHELP\r\nSLAVE\r\n"},
        {"483 to USER: encryption required refuses before PASS",
         "bob",
         "pw",
         [] {
             return Script()
                 .Send(kGreeting)
                 .Reply("bob", "500 What?\r\n")
                 .Reply("AUTHINFO USER bob", "483 Encryption required\r\n");
         },
         0,
         "bob\r\nAUTHINFO USER bob\r\n",
         {encryption}},
        {"483 to PASS refuses, no SLAVE",
         "bob",
         "pw",
         [] {
             return Script()
                 .Send(kGreeting)
                 .Reply("bob", "500 What?\r\n")
                 .Reply("AUTHINFO USER bob", "381 more\r\n")
                 .Reply("AUTHINFO PASS pw", "483 Encryption required\r\n");
         },
         0,
         "bob\r\nAUTHINFO USER bob\r\nAUTHINFO PASS pw\r\n",
         {encryption}},
        {"481 to PASS fails, no SLAVE",
         "bob",
         "pw",
         [] {
             return Script()
                 .Send(kGreeting)
                 .Reply("bob", "500 What?\r\n")
                 .Reply("AUTHINFO USER bob", "381 more\r\n")
                 .Reply("AUTHINFO PASS pw", "481 Authentication failed\r\n");
         },
         0,
         "bob\r\nAUTHINFO USER bob\r\nAUTHINFO PASS pw\r\n",
         {"! ERROR: Logon refused by the server: 481 Authentication failed"}},
        {"482 to PASS fails",
         "bob",
         "pw",
         [] {
             return Script()
                 .Send(kGreeting)
                 .Reply("bob", "500 What?\r\n")
                 .Reply("AUTHINFO USER bob", "381 more\r\n")
                 .Reply("AUTHINFO PASS pw", "482 out of sequence\r\n");
         },
         0,
         "bob\r\nAUTHINFO USER bob\r\nAUTHINFO PASS pw\r\n",
         {"! ERROR: Logon refused by the server: 482 out of sequence"}},
        {"502 to PASS fails",
         "bob",
         "pw",
         [] {
             return Script()
                 .Send(kGreeting)
                 .Reply("bob", "500 What?\r\n")
                 .Reply("AUTHINFO USER bob", "381 more\r\n")
                 .Reply("AUTHINFO PASS pw", "502 permission denied\r\n");
         },
         0,
         "bob\r\nAUTHINFO USER bob\r\nAUTHINFO PASS pw\r\n",
         {"! ERROR: Logon refused by the server: 502 permission denied"}},
        {"502 to USER fails before PASS",
         "bob",
         "pw",
         [] {
             return Script()
                 .Send(kGreeting)
                 .Reply("bob", "500 What?\r\n")
                 .Reply("AUTHINFO USER bob", "502 no access\r\n");
         },
         0,
         "bob\r\nAUTHINFO USER bob\r\n",
         {"! ERROR: Logon refused by the server: 502 no access"}},
        {"connection closed after the bare user name",
         "bob",
         "pw",
         [] { return Script().Send(kGreeting).ExpectLine("bob").Close(); },
         0,
         "bob\r\n",
         {"Logon failed: the server closed the connection."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh script from its factory, since a Script is moved into the run.
        LogonRun run = RunLogon(c.script(), c.user, c.password);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.received, c.received);
        std::vector<std::string> logged;
        for (const auto& l : run.lines) {
            // Socket trace lines are left out, so the comparison covers only the causes the client
            // reports.
            if (l.text.rfind("SOCKET: ", 0) == 0) continue;
            logged.push_back(l.text);
            EXPECT_EQ(l.level, 0) << l.text;  // shown under "Standard" too
        }
        EXPECT_EQ(logged, c.logged);
    }
}

TEST(Rfc977NewsGroupServer, LogonTraceNeverShowsThePassword) {
    // TestHome is set up before the logon, so the StdLogger file read below holds this run's log.
    TestHome home;
    LogonRun run = RunLogon(Script()
                                .Send(kGreeting)
                                .Reply("bob", "500 What?\r\n")
                                .Reply("AUTHINFO USER bob", "381 more\r\n")
                                .Reply("AUTHINFO PASS Zq7!x", "481 Zq7!x is wrong\r\n"),
                            "bob", "Zq7!x", 1);
    EXPECT_EQ(run.result, 0);
    std::vector<std::string> texts = TextsOf(run.lines);
    // The password is shown as eight asterisks, whatever its length: here five characters become
    // "********", in the command sent and in the server's echo alike.
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "SOCKET: StdSocket::Send(RESULT) AUTHINFO PASS ********  "),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "SOCKET: StdSocket::Receive(RESULT) 481 ******** is wrong  "),
              texts.end());
    for (const auto& l : run.lines) {
        EXPECT_EQ(l.text.find("Zq7!x"), std::string::npos) << l.text;
        // Socket trace lines are at level 1, every other line at level 0.
        EXPECT_EQ(l.level, l.text.rfind("SOCKET: ", 0) == 0 ? 1 : 0) << l.text;
    }
    EXPECT_EQ(TextsOf(run.lines).back(),
              "! ERROR: Logon refused by the server: 481 ******** is wrong");
    StdLogger plain;
    std::string file = ReadFileBytes(plain.FileName());
    EXPECT_NE(file.find("AUTHINFO PASS ********"), std::string::npos);
    EXPECT_EQ(file.find("Zq7!x"), std::string::npos);
    // Masking only touches the trace: the server still received the real password.
    EXPECT_NE(run.received.find("AUTHINFO PASS Zq7!x\r\n"), std::string::npos);

    LogonRun bare = RunLogon(Script()
                                 .Send(kGreeting)
                                 .Reply("bob", "Password?\r\n")
                                 .Reply("Zq7!x", "ok\r\n")
                                 .Reply("SLAVE", "202 ok\r\n"),
                             "bob", "Zq7!x", 1);
    EXPECT_EQ(bare.result, 1);
    texts = TextsOf(bare.lines);
    // With a free-text prompt the password goes out as a bare line, which the trace shows as the
    // mask alone.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SOCKET: StdSocket::Send(RESULT) ********  "),
              texts.end());
    for (const auto& t : texts) EXPECT_EQ(t.find("Zq7!x"), std::string::npos) << t;
}

// Long enough a pause before a reply counts as ended without its line end
// (15 such seconds) that the split pieces below always arrive within it.
constexpr int kPatientSecondMs = 50;

// No piece of the password may reach a log line, however it was split.
void ExpectNoPieceOfThePassword(const LogonRun& run, const std::string& file) {
    // Each two-character slice of the password: a mask applied to only one side of a split line
    // would leave one of them visible.
    const std::string pieces[] = {"Zq", "q7", "7!", "!x"};
    for (const auto& piece : pieces) {
        for (const auto& l : run.lines) EXPECT_EQ(l.text.find(piece), std::string::npos) << l.text;
        EXPECT_EQ(file.find(piece), std::string::npos) << file;
    }
}

// The server's echo of the password line, split between two reads at every
// byte: the trace shows the whole line masked, in the activity lines and in
// "StdLog.Log".
TEST(Rfc977NewsGroupServer, AnEchoSplitAnywhereIsMaskedWhole) {
    const std::string echo = "481 AUTHINFO PASS Zq7!x rejected\r\n";
    // The cuts run from 1 to size - 1, so each split point in the echo is tried once; exactly one
    // receive line may show the whole line, masked.
    for (std::size_t cut = 1; cut < echo.size(); ++cut) {
        SCOPED_TRACE(cut);
        TestHome home;
        LogonRun run = RunLogon(Script()
                                    .Send(kGreeting)
                                    .Reply("bob", "500 What?\r\n")
                                    .Reply("AUTHINFO USER bob", "381 more\r\n")
                                    .ExpectLine("AUTHINFO PASS Zq7!x")
                                    .SendSplitAt(echo, {cut}, 30),
                                "bob", "Zq7!x", 1, kPatientSecondMs);
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(RecordingStatus::Starting(
                      run.lines,
                      "SOCKET: StdSocket::Receive(RESULT) 481 AUTHINFO PASS ******** "
                      "rejected  ")
                      .size(),
                  1u);
        StdLogger plain;
        ExpectNoPieceOfThePassword(run, ReadFileBytes(plain.FileName()));
    }
}

// The password inside other server text, also in a prompt without a line end
// that is traced before the rest of its line arrives.
TEST(Rfc977NewsGroupServer, ThePasswordInOtherServerTextIsMasked) {
    struct Case {
        const char* name;
        Script script;
        const char* shown;  // one of the traced receive lines
    } cases[] = {
        {"twice in a refusal",
         Script()
             .Send(kGreeting)
             .Reply("bob", "500 What? Zq7!xZq7!x\r\n")
             .Reply("AUTHINFO USER bob", "381 more\r\n")
             .Reply("AUTHINFO PASS Zq7!x", "481 no\r\n"),
         "SOCKET: StdSocket::Receive(RESULT) 500 What? ****************  "},
        {"a prompt that ends in the password's beginning",
         Script()
             .Send(kGreeting)
             .ReadLine()
             .Send("Password for Zq")
             .ExpectLine("Zq7!x")
             .SendSplitAt("7!x is what you typed\r\n202 ok\r\n", {1, 2}, 30)
             .Reply("SLAVE", "202 ok\r\n"),
         "SOCKET: StdSocket::Receive(RESULT) ******** is what you typed  202 ok  "},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        LogonRun run = RunLogon(c.script, "bob", "Zq7!x", 1, kPatientSecondMs);
        EXPECT_EQ(RecordingStatus::Starting(run.lines, c.shown).size(), 1u)
            << testing::PrintToString(TextsOf(run.lines));
        StdLogger plain;
        ExpectNoPieceOfThePassword(run, ReadFileBytes(plain.FileName()));
    }
}

// The trace masks the secret in what the server sent, and in what the
// client sent only where it carries the password: the program's own
// commands and words show as they are, whatever the password.
TEST(Rfc977NewsGroupServer, TheTraceMasksOnlyTheServersTextAndThePassword) {
    // Each password equals a word the client itself sends or logs; masking it must not hide those
    // words, only the password in the PASS command and in the server's text.
    for (const std::string password : {"SLAVE", "USER", "Send(RESULT)", "Receive"}) {
        SCOPED_TRACE(password);
        TestHome home;
        LogonRun run = RunLogon(Script()
                                    .Send(kGreeting)
                                    .Reply("bob", "500 What?\r\n")
                                    .Reply("AUTHINFO USER bob", "381 more\r\n")
                                    .Reply("AUTHINFO PASS " + password, "281 " + password + "\r\n")
                                    .Reply("SLAVE", "202 ok\r\n"),
                                "bob", password.c_str(), 1);
        EXPECT_EQ(run.result, 1);
        std::vector<std::string> sent;
        for (const auto& t : TextsOf(run.lines))
            if (t.rfind("SOCKET: StdSocket::Send(RESULT) ", 0) == 0) sent.push_back(t.substr(32));
        EXPECT_EQ(sent, (std::vector<std::string>{"bob  ", "AUTHINFO USER bob  ",
                                                  "AUTHINFO PASS ********  ", "SLAVE  "}));
        EXPECT_EQ(RecordingStatus::Starting(run.lines,
                                            "SOCKET: StdSocket::Receive(RESULT) 281 ********  ")
                      .size(),
                  1u)
            << testing::PrintToString(TextsOf(run.lines));
    }
}

TEST(Rfc977NewsGroupServer, SelectGroupKeepsTheGroupOrResetsIt) {
    FakeGroup fg;
    fg.name = "t.sel";
    fg.first = 101;
    fg.last = 150;
    FakeNntpServer server;
    server.AddConnection(Script().Send(kGreeting).Serve(fg.Handler(), 3000));
    ASSERT_TRUE(server.Start()) << server.Error();
    TestClient t(server);
    ASSERT_EQ(t.Connect(), 1);
    NewsGroup g;
    g.SetName("t.sel");
    // Worked: a range of 101 to 150 gives 50 articles; on success the client names the group as
    // current and sets lastResult to 1.
    EXPECT_EQ(t.client.SelectGroup(g), 1);
    EXPECT_EQ(g.firstArticle, 101);
    EXPECT_EQ(g.lastArticle, 150);
    EXPECT_EQ(g.articleCount, 50);
    EXPECT_STREQ(t.client.currentGroup.name.c_str(), "t.sel");
    EXPECT_EQ(t.client.lastResult, 1);

    NewsGroup missing;
    missing.SetName("t.none");
    // A refusal clears the current group's name and sets lastResult to 0.
    EXPECT_EQ(t.client.SelectGroup(missing), 0);
    EXPECT_STREQ(t.client.currentGroup.name.c_str(), "");
    EXPECT_EQ(t.client.lastResult, 0);
    EXPECT_TRUE(t.lines.empty());  // the agent reports a missing group

    NewsGroup injected;
    // The name holds a CR LF; SelectGroup must refuse it, and the server must never see the QUIT
    // after it.
    injected.name = "t.sel\r\nQUIT";  // never sent: it would be two commands
    EXPECT_EQ(t.client.SelectGroup(injected), 0);
    EXPECT_EQ(server.Received(0).find("QUIT"), std::string::npos);
}

// Only the group's figures or a refusal answer GROUP. Any other reply puts
// the connection out of step: it is broken off, so the agent reopens it
// instead of calling the group missing.
TEST(Rfc977NewsGroupServer, AGroupReplyOutOfStepBreaksTheConnection) {
    // selected is the expected result of SelectGroup; broken is whether the reply broke off the
    // connection. A 211 with readable figures and the refusals 411, 480 and 502 keep the
    // connection; everything else breaks it.
    const struct {
        const char* reply;
        int selected;
        bool broken;
    } cases[] = {
        {"211 3 1 3 t.sel\r\n", 1, false},
        {"411 no such group\r\n", 0, false},
        {"480 authentication required\r\n", 0, false},
        {"502 no permission\r\n", 0, false},
        {"garbage\r\n", 0, true},
        {"XX0 garbled\r\n", 0, true},
        {"211 garbled figures\r\n", 0, true},
        {"223 7 <7@fake>\r\n", 0, true},
        {"200 hello\r\n", 0, true},
        {"100 help\r\n", 0, true},
        {"340 send it\r\n", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        FakeNntpServer server;
        server.AddConnection(Script().Send(kGreeting).Reply("GROUP t.sel", c.reply));
        ASSERT_TRUE(server.Start()) << server.Error();
        TestClient t(server);
        ASSERT_EQ(t.Connect(), 1);
        NewsGroup g;
        g.SetName("t.sel");
        EXPECT_EQ(t.client.SelectGroup(g), c.selected);
        EXPECT_EQ(t.client.socket.IsBroken() != 0, c.broken);
        EXPECT_STREQ(t.client.currentGroup.name.c_str(), c.selected ? "t.sel" : "");
    }
}

TEST(Rfc977NewsGroupServer, FirstArticleStartsWhereTheWalkBegins) {
    struct Case {
        long first, last, lowestSeen;
        int forward;
        std::vector<std::string> firstStats;  // empty: nothing walked
    };
    // Forward, the walk starts at lowestSeen when it is set, else at the first article; a
    // lowestSeen equal to the last article leaves nothing to walk. Backward it always starts at
    // the last article.
    const Case cases[] = {
        {1, 10, 0, 1, {"1"}},
        {1, 10, 7, 1, {"7"}},
        {1, 10, 10, 1, {}},
        {5, 5, 5, 1, {}},
        // Never examined: a group of one article is walked.
        {5, 5, 0, 1, {"5"}},
        {1, 10, 0, 0, {"10"}},
        {1, 10, 4, 0, {"10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last) + " seen " +
                     std::to_string(c.lowestSeen) + " fwd " + std::to_string(c.forward));
        FakeGroup fg;
        fg.first = c.first;
        fg.last = c.last;
        FakeNntpServer server;
        server.AddConnection(Script().Send(kGreeting).Serve(fg.Handler(), 3000));
        ASSERT_TRUE(server.Start());
        {
            TestClient t(server);
            ASSERT_EQ(t.Connect(), 1);
            NewsGroup g;
            g.SetName(fg.name.c_str());
            ASSERT_EQ(t.client.SelectGroup(g), 1);
            g.lowestSeen = static_cast<int32_t>(c.lowestSeen);
            ArticleThunk th;
            // A stale message id and a set done flag check that FirstArticle clears both, even
            // when there is nothing to walk.
            th.messageId = "<old>";
            th.done = 1;
            int ok = t.client.FirstArticle(g, th, c.forward);
            EXPECT_EQ(ok, c.firstStats.empty() ? 0 : 1);
            EXPECT_STREQ(th.messageId.c_str(), "");
            EXPECT_EQ(th.done, 0);
            if (c.firstStats.empty())
                EXPECT_TRUE(t.lines.empty());
            else
                EXPECT_EQ(t.lines.at(1).text, "Starting at " + c.firstStats[0] + ".");
        }
        server.WaitDone(3000);
        std::vector<std::string> stats;
        for (const auto& l : server.Lines(0))
            if (l.rfind("STAT ", 0) == 0) stats.push_back(l.substr(5));
        EXPECT_EQ(stats, c.firstStats);
    }
}

TEST(Rfc977NewsGroupServer, WalkSkipsGapsForwardAndBackward) {
    FakeGroup fg;
    fg.first = 5;
    fg.last = 8;
    fg.missing = {6};
    WalkRun fwd = RunWalk(fg, 1);
    EXPECT_EQ(fwd.located, (std::vector<long>{5, 7, 8}));
    // A STAT goes out for the missing number 6 as well, but its 423 is skipped without an error
    // line.
    EXPECT_EQ(fwd.stats, (std::vector<std::string>{"5", "6", "7", "8"}));
    EXPECT_EQ(TextsOf(fwd.lines),
              (std::vector<std::string>{"t.walk: 4 postings. From 5 to 8.", "Starting at 5.",
                                        "Located Article #5", "Located Article #7",
                                        "Located Article #8"}));

    WalkRun back = RunWalk(fg, 0);
    EXPECT_EQ(back.located, (std::vector<long>{8, 7, 5}));
    EXPECT_EQ(back.stats, (std::vector<std::string>{"8", "7", "6", "5"}));
}

TEST(Rfc977NewsGroupServer, WalkErrorLimits) {
    FakeGroup refused;
    // A 412 at number 3 ends the walk after 1 and 2, with a single error line.
    refused.special[3] = "412 no newsgroup selected\r\n";
    WalkRun r = RunWalk(refused, 1);
    EXPECT_EQ(r.located, (std::vector<long>{1, 2}));
    EXPECT_EQ(r.stats, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(RecordingStatus::Starting(r.lines, "! ERROR: Server reports ").size(), 1u);

    FakeGroup failing;
    failing.last = 100;
    // A 503 for every number: the walk sends 26 STATs, logs each reply, locates nothing and then
    // gives up, with the connection still in step.
    failing.otherwise = "503 program fault\r\n";
    r = RunWalk(failing, 1);
    EXPECT_TRUE(r.located.empty());
    EXPECT_EQ(r.stats.size(), 26u);
    EXPECT_EQ(RecordingStatus::Starting(r.lines, "! ERROR: Server reports program fault").size(),
              26u);

    EXPECT_FALSE(r.broken);
}

// A reply that cannot answer the STAT sent (no status line, a code STAT
// never gives, a 223 for another number) puts the connection out of step:
// the replies after it could belong to other commands. It is logged once,
// the walk ends there and the connection is broken off, never read on.
TEST(Rfc977NewsGroupServer, AReplyOutOfStepEndsTheWalkAndBreaksTheConnection) {
    // Each reply answers STAT 6 in a group of 5 to 10. Forward, the walk locates 5 and then meets
    // it; backward it locates 10, 9, 8 and 7 first. Numbers outside the range, beyond 32 bits,
    // negative, or for another article all count as out of step.
    const char* outOfStep[] = {
        "garbage\r\n",
        "XX0 garbled\r\n",
        "^\r\n",
        "\r\n",
        "223 -1 <x@fake> status\r\n",
        "223 0 <x@fake> status\r\n",
        "223 11 <x@fake> outside\r\n",
        "223 2147483648 <x@fake> too big\r\n",
        "223 99999999999999 <x@fake> huge\r\n",
        "223 -2147483649 <x@fake> status\r\n",
        "223 4 <x@fake> below the range\r\n",
        "223 7 <x@fake> the next one\r\n",
        "223 <x@fake> no number\r\n",
        "220 6 <x@fake> article follows\r\n",
        "211 6 5 10 t.walk\r\n",
        "100 help follows\r\n",
        "340 send it\r\n",
    };
    for (const char* reply : outOfStep) {
        SCOPED_TRACE(reply);
        FakeGroup fg;
        fg.first = 5;
        fg.last = 10;
        fg.special[6] = reply;
        for (int forward : {1, 0}) {
            WalkRun r = RunWalk(fg, forward);
            EXPECT_EQ(r.located,
                      forward ? (std::vector<long>{5}) : (std::vector<long>{10, 9, 8, 7}));
            EXPECT_EQ(r.stats.back(), "6");
            EXPECT_TRUE(r.broken);
            auto bad = RecordingStatus::Starting(r.lines, "! ERROR: Bad-buffer result.");
            EXPECT_EQ(bad.size(), 1u);
            // The reply without its CRLF is logged on its own line; the bare "\r\n" leaves nothing
            // to look for, so that check is skipped.
            const std::string shown(reply, std::strlen(reply) - 2);
            if (!shown.empty()) {
                EXPECT_EQ(RecordingStatus::Starting(r.lines, shown).size(), 1u);
            }
        }
    }
    // The reply for the number asked is the answer, whatever its text.
    FakeGroup fg;
    fg.first = 5;
    fg.last = 10;
    fg.special[6] = "223 6 <x@fake> any text\r\n";
    WalkRun r = RunWalk(fg, 1);
    EXPECT_EQ(r.located, (std::vector<long>{5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(r.broken);
}

// Numbers at the top of the range end the walk there instead of overflowing.
TEST(Rfc977NewsGroupServer, WalkEndsAtTheHighestArticleNumber) {
    FakeGroup fg;
    // 2147483647 is the largest 32-bit signed value; forward, the walk stops after STAT 2147483647
    // and sends nothing past it.
    fg.first = 2147483645;
    fg.last = 2147483647;
    WalkRun fwd = RunWalk(fg, 1);
    EXPECT_EQ(fwd.located, (std::vector<long>{2147483645, 2147483646, 2147483647}));
    EXPECT_EQ(fwd.stats.back(), "2147483647");
    WalkRun resumed = RunWalk(fg, 1, 2147483646);
    EXPECT_EQ(resumed.located, (std::vector<long>{2147483646, 2147483647}));

    FakeGroup low;
    low.first = 1;
    low.last = 2;
    WalkRun back = RunWalk(low, 0);
    EXPECT_EQ(back.located, (std::vector<long>{2, 1}));
    // Backward from 2, the walk stops at 1 without a STAT for 0.
    EXPECT_EQ(back.stats, (std::vector<std::string>{"2", "1"}));
}

TEST(Rfc977NewsGroupServer, WalkStopsOnRequestAndOnEmptyGroups) {
    FakeGroup fg;
    // Article 1 is located, then the second stop question ends the walk with "Harvox Aborted.",
    // before STAT 2 is sent.
    WalkRun r = RunWalk(fg, 1, 0, 2);  // the second stop question says stop
    EXPECT_EQ(r.located, (std::vector<long>{1}));
    EXPECT_EQ(RecordingStatus::Starting(r.lines, "Harvox Aborted.").size(), 1u);
    EXPECT_EQ(r.stats, (std::vector<std::string>{"1"}));

    FakeGroup empty;
    empty.first = 1;
    // first 1, last 0 is an empty group: no STAT goes out at all.
    empty.last = 0;
    r = RunWalk(empty, 0);
    EXPECT_TRUE(r.located.empty());
    EXPECT_TRUE(r.stats.empty());
}

TEST(Rfc977NewsGroupServer, StalledStatReplyIsNotResentOnTheSameConnection) {
    FakeNntpServer server;
    // The STAT reply stops partway, then stays silent longer than the client waits, so its
    // time-out breaks the connection.
    server.AddConnection(Script()
                             .Send(kGreeting)
                             .Reply("GROUP t.walk", "211 3 1 3 t.walk\r\n")
                             .ExpectLine("STAT 1")
                             .Send("223 1 <1@")
                             .StaySilent(2000)
                             .Send("fake>\r\n"));
    ASSERT_TRUE(server.Start());
    {
        TestClient t(server);
        ASSERT_EQ(t.Connect(), 1);
        NewsGroup g;
        g.SetName("t.walk");
        ASSERT_EQ(t.client.SelectGroup(g), 1);
        ArticleThunk th;
        EXPECT_EQ(t.client.FirstArticle(g, th, 1), 0);
        EXPECT_EQ(t.client.socket.IsBroken(), 1);
        // Once broken, the connection is not used again: LocateArticle fails without sending the
        // STAT a second time.
        EXPECT_EQ(t.client.LocateArticle(g, th, 1), 0);
    }
    // Stop ends the server without waiting out the rest of the silent script.
    server.Stop();
    EXPECT_EQ(server.Received(0), "GROUP t.walk\r\nSTAT 1\r\n");
}

// Every reply gives the thunk what the stream form's reader gives for the
// reply cut after its code.
TEST(Rfc977NewsGroupServer, ThunkReadsEveryReplyAsTheStreamForm) {
    const char* const replies[] = {"223 4711 <a@b> status\r\n",
                                   "223 4711 <a@b>",
                                   "223 4711",
                                   "223 4711 ",
                                   "223 4711\r\n",
                                   "223   17 <x@y>\r\n",
                                   "223 0042 <x@y>",
                                   "223 12 1 <x@y>",
                                   "223 12 1 5 <x@y>",
                                   "223 12 -3 <x@y>",
                                   "223 12  1 <x@y>",
                                   "223 12\t<x@y>",
                                   "223 12 +1",
                                   "223 12 x",
                                   "223 +12 <x@y>",
                                   "223 -12 <x@y>",
                                   "223 99999999999999999999 <x@y>",
                                   "223 x <x@y>",
                                   "223",
                                   "223 ",
                                   "2234711",
                                   "220 5 <x@y> article",
                                   "211 3 1 3 g"};
    for (const char* reply : replies) {
        // The expected fields come from read() on the reply cut with snip(' '); the thunk's fields
        // are preset to 9, 7 and "old" first, so a field either parse leaves alone shows up.
        zstring cut = reply;
        cut.snip(' ');
        std::istringstream is(cut.c_str());
        ArticleThunk want;
        want.number = 9;
        want.done = 7;
        want.messageId = "old";
        want.read(is);

        ArticleThunk got;
        got.number = 9;
        got.done = 7;
        got.messageId = "old";
        zstring text = reply;
        // ParseReply returns 1 for each of these replies, cuts its text the same way in place, and
        // must fill the same fields as read().
        EXPECT_EQ(got.ParseReply(text), 1) << reply;
        EXPECT_STREQ(text.c_str(), cut.c_str()) << reply;
        EXPECT_EQ(got.number, want.number) << reply;
        EXPECT_EQ(got.done, want.done) << reply;
        EXPECT_STREQ(got.messageId.c_str(), want.messageId.c_str()) << reply;
    }
}

TEST(Rfc977NewsGroupServer, ThunkParsesTheNumberOfAStatReply) {
    ArticleThunk th;
    zstring reply = "223 4711 <a@b> status";
    EXPECT_EQ(th.ParseReply(reply), 1);
    EXPECT_EQ(th.number, 4711);
    // The message id is cleared, not taken from the reply.
    EXPECT_STREQ(th.messageId.c_str(), "");
    zstring refused = "423 no";
    // A refusal returns 0 and leaves the number as it was.
    EXPECT_EQ(th.ParseReply(refused), 0);
    EXPECT_EQ(th.number, 4711);

    std::istringstream form("12 1 5 <x@y>");
    ArticleThunk read;
    read.read(form);
    EXPECT_EQ(read.number, 12);
    EXPECT_EQ(read.done, 1);
    EXPECT_STREQ(read.messageId.c_str(), "<x@y>");

    ArticleThunk copy;
    copy.position = 99;
    copy.statusText = "kept";
    // Assignment carries over number, done and message id, but keeps the target's position and
    // statusText, here 99 and "kept".
    copy = read;
    EXPECT_EQ(copy.position, 99);
    EXPECT_STREQ(copy.statusText.c_str(), "kept");
    EXPECT_EQ(copy.number, 12);
}

TEST(Rfc977NewsGroupServer, ReadArticleGathersTheReplyHoweverItArrives) {
    struct Case {
        const char* name;
        std::vector<size_t> cuts;
        int furtherRequests;  // empty lines sent before further reads, when known
    };
    // kStatus is 24 bytes, so the "status line alone" cut sends the status line as one piece.
    const size_t statusEnd = kStatus.size();
    const size_t endLine = kReply.size() - 3;  // where ".\r\n" starts
    // furtherRequests counts the empty lines the client sends before each further read of the
    // text; -1 leaves the count unchecked where the timing of the pieces decides it. A cut at 6
    // falls inside the status line, before its LF.
    const Case cases[] = {
        {"one piece", {}, 0},
        {"three pieces", {statusEnd + 20, statusEnd + 60}, 2},
        {"status line without its LF first", {6}, -1},
        {"end line split after its CR", {kReply.size() - 1}, 1},
        {"end line split after its dot", {endLine + 1}, 1},
        {"end line alone", {endLine}, 1},
        {"status line alone", {statusEnd}, 1},
        {"every byte", {}, -1},
        {"slow trickle", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script s = Script().Send(kGreeting).ExpectLine("ARTICLE 5");
        // The case name picks the script's shape: one byte per piece, 16-byte pieces, or cuts at
        // the listed offsets.
        if (std::string(c.name) == "every byte")
            s.SendPieces(kReply, 1, 0);
        else if (std::string(c.name) == "slow trickle")
            s.SendPieces(kReply, 16, 15);
        else
            s.SendSplitAt(kReply, c.cuts, 40);
        ReadRun run = RunRead(std::move(s));
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(run.text, kText);
        EXPECT_EQ(run.thunk.done, 1);
        EXPECT_TRUE(run.lines.empty());
        if (c.furtherRequests >= 0) {
            std::string expected = "ARTICLE 5\r\n";
            for (int i = 0; i < c.furtherRequests; ++i) expected += "\r\n";
            EXPECT_EQ(run.received, expected);
        }
    }
}

TEST(Rfc977NewsGroupServer, ReadArticleRefusalsAndBadReplies) {
    ReadRun refused =
        RunRead(Script().Send(kGreeting).Reply("ARTICLE 5", "430 No such article\r\n"));
    EXPECT_EQ(refused.result, 0);
    // A refusal logs the server's text with its code in parentheses, and the connection stays
    // usable.
    EXPECT_EQ(TextsOf(refused.lines),
              (std::vector<std::string>{"! ERROR: Server reports No such article   (430)."}));

    EXPECT_FALSE(refused.broken);

    // Replies that cannot answer ARTICLE 5, with and without the text after
    // them: the connection is out of step and broken off, the text unread.
    const char* outOfStep[] = {
        "garbage\r\n",
        "XX0 garbled\r\n",
        "223 5 <5@fake> status\r\n",
        "220 6 <6@fake> article\r\n",
        "220 <5@fake> article\r\n",
        "222 5 <5@fake> body\r\n",
        "100 help\r\n",
        "340 send it\r\n",
    };
    for (const char* status : outOfStep) {
        for (bool withText : {false, true}) {
            SCOPED_TRACE(std::string(status) + (withText ? " with the text" : ""));
            ReadRun spoiled = RunRead(Script().Send(kGreeting).Reply(
                "ARTICLE 5", status + (withText ? kArticle + ".\r\n" : std::string())));
            EXPECT_EQ(spoiled.result, 0);
            EXPECT_TRUE(spoiled.broken);
            EXPECT_EQ(spoiled.text, "");
            // statusText keeps the raw status line with its CRLF, while the log shows it with the
            // line end as two spaces.
            EXPECT_STREQ(spoiled.thunk.statusText.c_str(), status);
            const std::string shown(status, std::strlen(status) - 2);
            EXPECT_EQ(TextsOf(spoiled.lines),
                      (std::vector<std::string>{"! ERROR: Bad-buffer result (ARTICLE 5).",
                                                shown + "  "}));
        }
    }
}

TEST(Rfc977NewsGroupServer, ReadArticleSelectsItsGroupFirst) {
    ReadRun other = RunRead(Script()
                                .Send(kGreeting)
                                .Reply("GROUP t.walk", "211 1 5 5 t.walk\r\n")
                                .Reply("ARTICLE 5", kReply),
                            nullptr, false);
    EXPECT_EQ(other.result, 1);
    // With no group selected, the client sends GROUP before ARTICLE.
    EXPECT_EQ(other.received, "GROUP t.walk\r\nARTICLE 5\r\n");

    ReadRun gone = RunRead(Script().Send(kGreeting).Reply("GROUP t.walk", "411 no such group\r\n"),
                           nullptr, false);
    EXPECT_EQ(gone.result, 0);
    // When the group is gone, ARTICLE is never sent.
    EXPECT_EQ(gone.received, "GROUP t.walk\r\n");
}

TEST(Rfc977NewsGroupServer, ReadArticleByMessageId) {
    FakeNntpServer server;
    server.AddConnection(Script().Send(kGreeting).Reply("ARTICLE <5@fake>", kReply));
    ASSERT_TRUE(server.Start());
    TestClient t(server);
    ASSERT_EQ(t.Connect(), 1);
    t.client.currentGroup.SetName("t.walk");
    NewsGroup g;
    g.SetName("t.walk");
    ArticleThunk th;
    // With a message id in the thunk, the command names the id.
    th.messageId = "<5@fake>";
    std::ostringstream out;
    EXPECT_EQ(t.client.ReadArticle(g, th, out), 1);
    EXPECT_EQ(out.str(), kText);
}

TEST(Rfc977NewsGroupServer, StalledArticleFailsWithoutResending) {
    // The first 60 bytes arrive, then 1500 ms of silence; with a 10 ms second the 15-second wait
    // for the next part runs out after 150 ms, and the rest is never read.
    ReadRun run = RunRead(Script()
                              .Send(kGreeting)
                              .ExpectLine("ARTICLE 5")
                              .Send(kReply.substr(0, 60))
                              .StaySilent(1500)
                              .Send(kReply.substr(60)));
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(TextsOf(run.lines),
              (std::vector<std::string>{"! ERROR (TIMEOUT): t.walk ARTICLE 5"}));
    // One empty line follows the command: the single further request before the time-out.
    EXPECT_EQ(run.received, "ARTICLE 5\r\n\r\n");
}

// Each further read of an article's text waits 15 time-out seconds. A second
// of 300 ms keeps 15 apart from 14 and 16: the stalled reply breaks off
// after 4.5 s and before 4.8 s; the rest, sent at 6 s, comes too late.
TEST(Rfc977NewsGroupServer, AStalledArticleWaitsFifteenSecondsForItsNextPart) {
    constexpr int kSecondMs = 300;
    FakeNntpServer server;
    server.AddConnection(Script()
                             .Send(kGreeting)
                             .ExpectLine("ARTICLE 5")
                             .Send(kReply.substr(0, 60))
                             .StaySilent(20 * kSecondMs)
                             .Send(kReply.substr(60)));
    ASSERT_TRUE(server.Start());
    {
        TestClient t(server, kSecondMs);
        ASSERT_EQ(t.Connect(), 1);
        // 15 is the default number of time-out seconds the client waits for each further part.
        EXPECT_EQ(t.client.partTimeout, 15);
        t.client.currentGroup.SetName("t.walk");
        NewsGroup g;
        g.SetName("t.walk");
        ArticleThunk th;
        th.number = 5;
        std::ostringstream out;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(t.client.ReadArticle(g, th, out), 0);
        const long long waited = ElapsedMs(t0);
        EXPECT_GE(waited, 15 * kSecondMs);
        EXPECT_LT(waited, 16 * kSecondMs);
        EXPECT_EQ(TextsOf(t.lines),
                  (std::vector<std::string>{"! ERROR (TIMEOUT): t.walk ARTICLE 5"}));
    }
    server.WaitDone(3000);
    EXPECT_EQ(server.Received(0), "ARTICLE 5\r\n\r\n");
}

TEST(Rfc977NewsGroupServer, ClosedConnectionInsideAnArticle) {
    // A close inside the text is reported with the same TIMEOUT line as a stall.
    ReadRun run = RunRead(
        Script().Send(kGreeting).ExpectLine("ARTICLE 5").Send(kReply.substr(0, 60)).Close());
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(TextsOf(run.lines),
              (std::vector<std::string>{"! ERROR (TIMEOUT): t.walk ARTICLE 5"}));
}

TEST(Rfc977NewsGroupServer, OversizedArticleIsRefusedAndTheConnectionStaysInStep) {
    std::string big = kStatus + "Subject: big\r\n\r\n";
    // 200 lines of 42 bytes each come to 8400 bytes, well over the 2000-byte limit set below.
    for (int i = 0; i < 200; ++i) big += "0123456789012345678901234567890123456789\r\n";
    big += ".\r\n";
    FakeNntpServer server;
    server.AddConnection(Script()
                             .Send(kGreeting)
                             .Reply("ARTICLE 5", big)
                             .Reply("STAT 6", "223 6 <6@fake> status\r\n"));
    ASSERT_TRUE(server.Start());
    TestClient t(server, 10);
    ASSERT_EQ(t.Connect(), 1);
    t.client.maxArticle = 2000;
    NewsGroup g = SelectWalkGroup(t, 9);
    ArticleThunk th;
    th.number = 5;
    std::ostringstream out;
    EXPECT_EQ(t.client.ReadArticle(g, th, out), 0);
    EXPECT_EQ(TextsOf(t.lines),
              (std::vector<std::string>{"! ERROR: Article 5 of t.walk is over the article size "
                                        "limit of 2000 bytes: skipped."}));
    // LocateArticle starts from the thunk's position: STAT 6 draws its own 223, which shows that
    // the rest of the oversized reply was read past, not mistaken for the answer.
    th.position = 6;
    EXPECT_EQ(t.client.LocateArticle(g, th, 1), 1);
    EXPECT_EQ(th.number, 6);
}

TEST(Rfc977NewsGroupServer, StopWhileReadingGivesAbortedAfterACompleteText) {
    ReadRun run = RunRead(Script().Send(kGreeting).Reply("ARTICLE 5", kReply),
                          [](TestClient& t) { t.status->stopAfter = 3; });
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.text, kText);
    EXPECT_EQ(run.thunk.done, 0);
    EXPECT_EQ(TextsOf(run.lines), (std::vector<std::string>{"Harvox Aborted."}));

    ReadRun before =
        RunRead(Script().Send(kGreeting), [](TestClient& t) { t.status->stopAfter = 1; });
    EXPECT_EQ(before.result, 0);
    EXPECT_EQ(before.received, "");
    // Stopped at the first question, nothing is sent, and the output holds only the closing NUL.
    EXPECT_EQ(before.text, std::string(1, '\0'));
}

TEST(Rfc977NewsGroupServer, FetchArticleParsesCountsAndReports) {
    FakeNntpServer server;
    server.AddConnection(Script()
                             .Send(kGreeting)
                             .Reply("ARTICLE 5", kReply)
                             .Reply("ARTICLE 6", "430 no such article\r\n")
                             .Reply("ARTICLE 7", "220 7 <7@fake>\r\nno header here\r\n.\r\n"));
    ASSERT_TRUE(server.Start());
    TestClient t(server);
    ASSERT_EQ(t.Connect(), 1);
    t.client.currentGroup.SetName("t.walk");
    NewsGroup g;
    g.SetName("t.walk");
    EMail article;
    ArticleThunk th;
    th.number = 5;
    // A complete article fills subject and message id, keeps the dot-stuffing in the body, counts
    // in examinedNow and raises highestSeen to 5.
    ASSERT_EQ(t.client.FetchArticle(g, article, th), ArticleEnd::Complete);
    EXPECT_EQ(t.client.lastResult, 1);
    EXPECT_STREQ(article.subject.c_str(), "Hello there");
    EXPECT_STREQ(article.messageId.c_str(), "<5@fake>");
    EXPECT_NE(std::string(article.body.c_str()).find("\r\n..dotted line"), std::string::npos);
    EXPECT_EQ(g.examinedNow, 1);
    EXPECT_EQ(g.highestSeen, 5);
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_EQ(t.lines[0].text, "Opened article #5.");
    EXPECT_EQ(t.lines[0].level, 1);

    t.lines.clear();
    th.number = 6;
    // A refusal logs the server's text, then a level-1 line naming the thunk's number.
    EXPECT_EQ(t.client.FetchArticle(g, article, th), ArticleEnd::Failed);
    EXPECT_EQ(t.client.lastResult, 0);
    EXPECT_EQ(TextsOf(t.lines),
              (std::vector<std::string>{"! ERROR: Server reports no such article   (430).",
                                        "! ERROR: On thunk 6"}));
    EXPECT_EQ(t.lines[1].level, 1);

    t.lines.clear();
    th.number = 7;
    // A 220 whose text has no header fails the RFC822 check: Invalid, logged with RFC_ERROR, and
    // not counted in examinedNow.
    EXPECT_EQ(t.client.FetchArticle(g, article, th), ArticleEnd::Invalid);
    EXPECT_EQ(t.client.lastResult, 0);
    EXPECT_EQ(TextsOf(t.lines),
              (std::vector<std::string>{
                  "! ERROR (RFC_ERROR): Buffer for article 7 is not a valid message (RFC822)."}));
    EXPECT_EQ(g.examinedNow, 1);
}

TEST(Rfc977NewsGroupServer, TransactMultiLineReadsToTheEndLine) {
    FakeNntpServer server;
    server.AddConnection(Script()
                             .Send(kGreeting)
                             .Reply("DATE", "211 20261215000000\r\n")
                             .ExpectLine("HELP")
                             .SendSplitAt("100 help\r\nARTICLE\r\n.\r\n200 next\r\n", {20}, 30)
                             .Reply("MODE READER", "")
                             .StaySilent(500));
    ASSERT_TRUE(server.Start());
    TestClient t(server);
    ASSERT_EQ(t.Connect(), 1);
    zstring cmd = "DATE\r\n";
    // A single-line reply is returned as the line alone.
    EXPECT_EQ(t.client.TransactMultiLine(cmd, cmd), 1);
    EXPECT_STREQ(cmd.c_str(), "211 20261215000000\r\n");
    cmd = "HELP\r\n";
    EXPECT_EQ(t.client.TransactMultiLine(cmd, cmd), 1);
    // The cut at 20 falls right after the dot of the end line; the reply is read up to that line,
    // which comes back as "#\r\n".
    EXPECT_STREQ(cmd.c_str(), "100 help\r\nARTICLE\r\n#\r\n");
    // What followed the end line is the next reply.
    cmd = "MODE READER\r\n";
    // The server sends nothing to MODE READER; the "200 next" that followed the end line was kept
    // and is returned as this reply.
    EXPECT_EQ(t.client.TransactLine(cmd, cmd), 1);
    EXPECT_STREQ(cmd.c_str(), "200 next\r\n");
}

TEST(Rfc977NewsGroupServer, ServerTextEchoingThePasswordIsMasked) {
    FakeNntpServer server;
    server.AddConnection(Script()
                             .Send(kGreeting)
                             .Reply("bob", "500 What?\r\n")
                             .Reply("AUTHINFO USER bob", "381 more\r\n")
                             .Reply("AUTHINFO PASS hunter2", "281 ok\r\n")
                             .Reply("SLAVE", "202 ok\r\n")
                             .Reply("STAT 1", "503 hunter2 rejected\r\n")
                             .Reply("STAT 2", "223 2 <2@x>\r\n"));
    ASSERT_TRUE(server.Start());
    TestClient t(server);
    ASSERT_EQ(t.Connect(), 1);
    UserData u;
    u.user = "bob";
    u.password = "hunter2";
    ASSERT_EQ(t.client.Logon(u), 1);
    NewsGroup g = SelectWalkGroup(t, 2);
    ArticleThunk th;
    th.position = 1;
    // STAT 1 is refused with the password echoed, which is logged masked; the walk goes on and
    // locates article 2.
    EXPECT_EQ(t.client.LocateArticle(g, th, 1), 1);
    EXPECT_EQ(TextsOf(t.lines),
              (std::vector<std::string>{"! ERROR: Server reports ******** rejected   (503).",
                                        "Located Article #2"}));
}

// Each reply the client reports, from the walk and from the article
// exchange, shows a password the server echoes masked.
TEST(Rfc977NewsGroupServer, EveryReportedReplyShowsThePasswordMasked) {
    std::string big = "220 5 <Zq7!x@x>\r\n\r\n";
    // 60 lines of 42 bytes come to 2520 bytes, over the 2000-byte limit, and the message id holds
    // the password: the skip message must show neither.
    for (int i = 0; i < 60; ++i) big += std::string(40, 'x') + "\r\n";
    big += ".\r\n";
    struct Case {
        const char* name;
        std::function<Script(Script)> replies;
        bool read;  // ReadArticle of number 5, else the walk from 1
        std::vector<std::string> logged;
    } cases[] = {
        {"a STAT reply for another number",
         [&](Script s) { return s.Reply("STAT 1", "223 9 <Zq7!x@x>\r\n"); },
         false,
         {"! ERROR: Bad-buffer result.", "223 9 <********@x>  "}},
        {"a STAT refusal",
         [](Script s) { return s.Reply("STAT 1", "412 Zq7!x no group\r\n"); },
         false,
         {"! ERROR: Server reports ******** no group   (412)."}},
        {"a STAT reply that is no status line",
         [&](Script s) { return s.Reply("STAT 1", "Zq7!x?\r\n"); },
         false,
         {"! ERROR: Bad-buffer result.", "********?  "}},
        {"an ARTICLE refusal",
         [](Script s) { return s.Reply("ARTICLE 5", "430 Zq7!x gone\r\n"); },
         true,
         {"! ERROR: Server reports ******** gone   (430)."}},
        {"an ARTICLE reply that is no status line",
         [](Script s) { return s.Reply("ARTICLE 5", "Zq7!x\r\n"); },
         true,
         {"! ERROR: Bad-buffer result (ARTICLE 5).", "********  "}},
        {"an article too long to read",
         [&](Script s) { return s.Reply("ARTICLE 5", big); },
         true,
         {"! ERROR: Article 5 of t.walk is over the article size limit of 2000 bytes: skipped."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNntpServer server;
        server.AddConnection(c.replies(Script()
                                           .Send(kGreeting)
                                           .Reply("bob", "500 What?\r\n")
                                           .Reply("AUTHINFO USER bob", "381 more\r\n")
                                           .Reply("AUTHINFO PASS Zq7!x", "281 ok\r\n")
                                           .Reply("SLAVE", "202 ok\r\n")));
        ASSERT_TRUE(server.Start());
        TestClient t(server);
        ASSERT_EQ(t.Connect(), 1);
        UserData u;
        u.user = "bob";
        u.password = "Zq7!x";
        ASSERT_EQ(t.client.Logon(u), 1);
        t.client.maxArticle = 2000;
        NewsGroup g = SelectWalkGroup(t, 2);
        ArticleThunk th;
        if (c.read) {
            th.number = 5;
            std::ostringstream out;
            EXPECT_EQ(t.client.ReadArticle(g, th, out), 0);
        } else {
            th.position = 1;
            t.client.LocateArticle(g, th, 1);
        }
        // Whatever the reply, the logged lines must match exactly, with every occurrence of the
        // password masked.
        EXPECT_EQ(TextsOf(t.lines), c.logged);
    }
}

TEST(Rfc977NewsGroupServer, PostSendsTheArticleDotStuffed) {
    FakeNntpServer server;
    server.AddConnection(Script()
                             .Send(kGreeting)
                             .Reply("post", "340 send it\r\n")
                             .ExpectLine("Newsgroups: t.walk")
                             .ExpectLine("From: a@b.invalid")
                             .ExpectLine("Subject: Hi there")
                             .ExpectLine("")
                             .ExpectLine("")
                             .ExpectLine("one")
                             .ExpectLine("..dot")
                             .Reply(".", "240 posted\r\n"));
    ASSERT_TRUE(server.Start());
    TestClient t(server);
    ASSERT_EQ(t.Connect(), 1);
    EMail a;
    a.newsgroups = "t.walk";
    a.from = "a@b.invalid";
    // The lone CR in the subject reaches the server as a space.
    a.subject = "Hi\rthere";
    a.body = "\r\none\r\n.dot";
    zstring result;
    EXPECT_EQ(t.client.Post(a, result), 1);
    // The result holds the server's reply to the end line, prefixed with "POST: ".
    EXPECT_STREQ(result.c_str(), "POST: 240 posted\r\n");
    // No problems means each expected line arrived in order.
    EXPECT_TRUE(server.Problems().empty());
}
