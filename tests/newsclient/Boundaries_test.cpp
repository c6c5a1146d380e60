// The edges of the client's limits: the largest article number, the control
// bytes of a listed name, the byte limit of a file name, and the password's
// mask across two traces.
#include <gtest/gtest.h>

#include <netinet/in.h>

#include <algorithm>
#include <string>
#include <vector>

#include "newsclient/EMailHeader.h"
#include "newsclient/NewsGroup.h"
#include "newsclient/StdSocket.h"
#include "tests/newsclient/NewsClientHarness.h"
#include "tests/support/FakeNntpServer.h"

namespace {

// 2147483647 is the largest article number; one more is refused, in a GROUP
// reply and in a line of the group list alike.
TEST(NewsClientBoundaries, TheLargestArticleNumberIsTakenAndOneMoreRefused) {
    struct Case {
        const char* number;
        bool taken;
    } cases[] = {{"2147483646", true}, {"2147483647", true}, {"2147483648", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const std::string n = c.number;
        NewsGroup g;
        EXPECT_EQ(g.ParseGroupReply(("211 5 1 " + n + " t.big\r\n").c_str()), c.taken ? 1 : 0);
        EXPECT_EQ(g.lastArticle, c.taken ? std::stoll(n) : 0);
        EXPECT_EQ(g.ParseGroupReply(("211 5 " + n + " 1 t.big\r\n").c_str()), c.taken ? 1 : 0);
        EXPECT_EQ(g.firstArticle, c.taken ? std::stoll(n) : 0);

        NewsGroup listed;
        EXPECT_EQ(listed.ParseListLine(("t.big " + n + " 1 y\r\n").c_str()), c.taken ? 1 : 0);
        EXPECT_EQ(listed.lastArticle, c.taken ? std::stoll(n) : 0);
        EXPECT_EQ(listed.ParseListLine(("t.big 1 " + n + " y\r\n").c_str()), c.taken ? 1 : 0);
        EXPECT_EQ(listed.firstArticle, c.taken ? std::stoll(n) : 0);
    }
}

// Every byte below the blank and DEL end a listed name; the blank's
// neighbours above stay in it.
TEST(NewsClientBoundaries, EveryControlByteEndsAListedName) {
    struct Case {
        char byte;
        const char* name;
    } cases[] = {
        {'\x01', "alt.a"}, {'\x1e', "alt.a"}, {'\x1f', "alt.a"},
        {'\x7f', "alt.a"}, {'!', "alt.a!b"},  {'~', "alt.a~b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        const std::string line = std::string("alt.a") + c.byte + "b 0002 0001 y\r\n";
        NewsGroup g;
        g.ParseListLine(line.c_str());
        EXPECT_STREQ(g.name.c_str(), c.name);
    }
}

// A subject cut to 200 bytes loses a 4-byte UTF-8 character whole, wherever
// the limit falls inside it, and keeps one that ends at the limit.
TEST(NewsClientBoundaries, TheFileNameCutNeverSplitsAFourByteCharacter) {
    const std::string wide = "\xf0\x9f\x93\xb0";  // U+1F4F0, a newspaper
    for (std::size_t lead = 193; lead <= 200; ++lead) {
        SCOPED_TRACE(lead);
        std::string subject(lead, 's');
        for (int i = 0; i < 4; ++i) subject += wide;
        // The characters before the limit stay; the one it falls into goes.
        const std::size_t whole = lead + (200 - lead) / 4 * 4;
        EMailHeader h;
        h.subject = subject.c_str();
        const zstring path = MakeArticleFileName("/r", h, ".TXT");
        EXPECT_EQ(std::string(path.c_str()), "/r/" + subject.substr(0, whole) + ".TXT");
    }
}

// A prompt traced before its line ends, ending in the first one to four
// bytes of the password: that beginning is masked, and so is the rest at the
// start of the next trace.
TEST(NewsClientBoundaries, APieceEndingInThePasswordsBeginningIsMaskedWithTheRest) {
    const std::string password = "Zq7!x";
    for (std::size_t k = 1; k < password.size(); ++k) {
        SCOPED_TRACE(k);
        const std::string begun = password.substr(0, k);
        FakeNntpServer server;
        server.AddConnection(FakeNntpServer::Script()
                                 .ExpectLine("bob")
                                 .Send("Password for " + begun)
                                 .ExpectLine(password)
                                 .Send(password.substr(k) + " is what you typed\r\n")
                                 .StaySilent(3000));
        ASSERT_TRUE(server.Start()) << server.Error();
        std::vector<std::string> trace;
        StdSocket s;
        s.secondMs = kTestSecondMs;
        delete s.SetLogger(new TraceRecorder(&trace));
        s.SetSecret(password.c_str());
        ASSERT_EQ(s.Connect(server.Host().c_str(), server.Port(), AF_INET), 1);
        zstring line = "bob\r\n";
        ASSERT_EQ(s.Transact(line, line, 100), 1);
        EXPECT_EQ(std::string(line.c_str()), "Password for " + begun);
        ASSERT_EQ(s.Send((password + "\r\n").c_str(), 100, 0), 1);
        ASSERT_EQ(s.ReceiveLine(line, 100), 1);
        std::vector<std::string> received;
        for (const std::string& t : trace)
            if (t.rfind("StdSocket::Receive(RESULT) ", 0) == 0) received.push_back(t);
        EXPECT_EQ(received, (std::vector<std::string>{
                                "StdSocket::Receive(RESULT) Password for ********",
                                "StdSocket::Receive(RESULT) ******** is what you typed\r\n",
                            }));
        EXPECT_NE(std::find(trace.begin(), trace.end(), "StdSocket::Send(RESULT) ********\r\n"),
                  trace.end());
    }
}

}  // namespace
