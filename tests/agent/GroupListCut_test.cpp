// Group-list downloads on the scripted fake server: the package lines count
// the group lines received, and a list cut by a close or a reset ends at
// once with one error line, the old list file left whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/NewsSearch.h"
#include "agent/uHarvThread.h"
#include "platform/FileSystem.h"
#include "tests/agent/HarvRunSupport.h"
#include "tests/support/FakeNntpServer.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestHome.h"

namespace {

using Script = FakeNntpServer::Script;

std::string ListLines(int from, int count) {
    std::string list;
    for (int i = from; i < from + count; ++i)
        list += "alt.cut" + std::to_string(i) + " " + std::to_string(100 + i) + " 1 y\r\n";
    return list;
}

class GroupListCutTest : public ::testing::Test {
protected:
    void SetUp() override {
        MessageLevel = 1;
        AgentStopFlag = 0;
    }
    void TearDown() override { EXPECT_TRUE(WaitForAgentEnd()); }

    void RunList(FakeNntpServer& srv) {
        ASSERT_TRUE(srv.Start()) << srv.Error();
        RunSettings(srv.Host(), srv.Port(), home_.path("news"));
        log_.Clear();
        auto* thread = new HarvThread;
        thread->server.socket.secondMs = 20;
        ASSERT_EQ(thread->Start(RunGroupList, Inputs({}, {}, 0)), 1) << log_.Dump();
        ASSERT_TRUE(WaitForAgentEnd());
    }
    // What the activity window's Qualified count adds up from the package lines.
    long Counted() {
        long n = 0;
        for (const auto& l : log_.Lines())
            if (l.kind == LogKind::ListPackage)
                n += std::stol(l.text.substr(l.text.rfind(' ') + 1));
        return n;
    }
    std::string ListFile() { return NewsSearch::GroupListPath().c_str(); }

    TestHome home_;
    FakeWindowServices services_;
    RecordingLogSink log_;
};

// The status line comes alone, as INN2 sends it, then nine groups and the
// end line in one piece.
TEST_F(GroupListCutTest, TheCountIsTheGroupLinesReceived) {
    FakeNntpServer srv;
    srv.AddConnection(Script()
                          .Send("200 hello\r\n")
                          .Reply("SLAVE", "202 ok\r\n")
                          .Reply("LIST", "215 list follows\r\n")
                          .ExpectLine("")
                          .Send(ListLines(0, 9) + ".\r\n"));
    RunList(srv);
    EXPECT_EQ(srv.Problems(), std::vector<std::string>{});
    EXPECT_EQ(ReadFileBytes(ListFile()), "\n" + ListLines(0, 9) + ".\r\n");
    EXPECT_EQ(log_.CountHolding("New newsgroup list retrieved."), 1) << log_.Dump();
    EXPECT_EQ(Counted(), 9) << log_.Dump();
    EXPECT_EQ(log_.CountHolding("Listing package # 1 contains # 9"), 1);
    EXPECT_EQ(log_.Count(LogKind::Error), 0);
}

TEST_F(GroupListCutTest, AListCutByACloseOrAResetEndsAtOnce) {
    const struct {
        const char* name;
        bool reset;
        const char* line;
    } cuts[] = {
        {"close", false,
         "! ERROR: Newsgroup list download aborted: the server closed the connection."},
        {"reset", true, "! ERROR: Newsgroup list download aborted: the connection was reset."},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileBytes(ListFile(), "old list\n"));
        Script script = Script()
                            .Send("200 hello\r\n")
                            .Reply("SLAVE", "202 ok\r\n")
                            .Reply("LIST", "215 list follows\r\n" + ListLines(0, 9))
                            .ExpectLine("")
                            .Send(ListLines(9, 3) + "alt.cut.half 1")
                            .ExpectLine("");
        if (c.reset)
            script.Reset();
        else
            script.Close();
        FakeNntpServer srv;
        srv.AddConnection(script);
        RunList(srv);
        EXPECT_EQ(srv.Problems(), std::vector<std::string>{});
        EXPECT_EQ(log_.CountHolding(c.line), 1) << log_.Dump();
        EXPECT_EQ(log_.Count(LogKind::Error), 1);
        EXPECT_EQ(log_.CountHolding("Too many timeouts"), 0);
        // Whole group lines only; the cut line is no group.
        EXPECT_EQ(Counted(), 12);
        EXPECT_EQ(ReadFileBytes(ListFile()), "old list\n");
        EXPECT_EQ(TemporaryFilesIn(platform::DirectoryOf(ListFile())), std::vector<std::string>());
        // Nothing more was asked on the dead connection.
        size_t asked = 0;
        for (const std::string& l : srv.Lines(0)) asked += l.empty();
        EXPECT_EQ(asked, 2u);
        EXPECT_EQ(log_.Texts().back(), "Harvox Deactivated.");
    }
}

}  // namespace
