// The activity window runs a real search on the private INN2 server: Search
// is pressed on the offscreen window, and the counters show the qualified
// and rejected articles when the run has ended.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "agent/SearchTypes.h"
#include "agent/ioSetupInfo.h"
#include "agent/uHarvThread.h"
#include "tests/support/InnServer.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "tests/ui/BoxRecordingServices.h"
#include "tests/ui/FakeMainWindowLink.h"
#include "ui/QtWindowServices.h"
#include "ui/uHarvoxLog.h"

namespace {

// Counts the entries whose names do not start with '.', which skips "." and ".." and any hidden
// file. It returns 0 when the directory cannot be opened, so a missing result directory reads as
// no saved articles.
int VisibleFileCount(const std::string& dir) {
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// The window lives in its own block so that it is destroyed before the final DestroySetupInfo
// call. Setup info is destroyed and re-created first so the search starts from fresh setup data.
TEST(HarvoxLogInn, SearchFromTheWindowCountsTheQualifiedArticles) {
    QtTestApp();
    TestHome home;
    BoxRecordingServices services;
    services.Install();
    DestroySetupInfo();
    CreateSetupInfo();

    InnServer inn;
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    const std::string group = InnServer::UniqueGroupName("activity");
    ASSERT_TRUE(inn.CreateGroup(group)) << inn.Error();
    // Articles 0 to 2 carry the filter word and articles 3 and 4 do not. That split is what later
    // makes the counters read "000003" qualified and "000002" rejected, with three files saved.
    for (int i = 0; i < 5; ++i) {
        InnArticle a;
        a.subject = "Activity " + std::to_string(i);
        a.body = i < 3 ? "a line with the harvoxword in it\n" : "nothing to see\n";
        ASSERT_GT(inn.Post(group, a), 0) << inn.Error();
    }

    FakeMainWindowLink main;
    main.host = inn.Host();
    main.port = std::to_string(inn.Port());
    main.groups = {group};
    // The single filter line requires the word that only the first three posted bodies contain.
    main.filterLines = {" <must contain> harvoxword"};
    main.searchType = SearchAll;
    main.resultDirectory = home.path("NEWS");

    {
        THarvoxLog window(main);
        window.show();
        ProcessQtEvents();
        window.btnSearchNow->click();
        // The streamed message is evaluated only when the expectation fails, so front() is read
        // only when at least one box was recorded.
        EXPECT_TRUE(services.boxes.empty()) << services.boxes.front();
        EXPECT_FALSE(window.btnSearchNow->isEnabled());
        EXPECT_FALSE(window.btnGetNewList->isEnabled());

        // The loop waits up to 60 seconds, pumping Qt events between checks. It stops only when
        // three things are all true: the agent has stopped, the status reads DONE and Stop is
        // disabled. These change at different moments, so checking just one of them could end the
        // wait early.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline &&
               (IsAgentRunning() || window.ebpwStatus->text() != "   [ DONE ]" ||
                window.btnStop->isEnabled()))
            ProcessQtEvents(20);

        EXPECT_EQ(IsAgentRunning(), 0);
        EXPECT_EQ(window.ebpwStatus->text(), "   [ DONE ]");
        EXPECT_EQ(window.stQualified->text(), "000003");
        EXPECT_EQ(window.stRejected->text(), "000002");
        EXPECT_EQ(window.stWithdrawn->text(), "000000");
        EXPECT_EQ(window.stDuplicates->text(), "000000");
        EXPECT_EQ(window.stGroupsTotal->text(), "000001");
        EXPECT_EQ(window.stGroupsSearched->text(), "000001");
        EXPECT_EQ(window.stGroupsRemaining->text(), "000000");
        // Once the run has ended, the group field reads as a row of 39 colons.
        EXPECT_EQ(window.ebpwGroup->text(), QString(39, ':'));
        ASSERT_GT(window.lbHarvoxMessages->count(), 0);
        EXPECT_TRUE(window.lbHarvoxMessages->item(0)->text().endsWith("Harvox Deactivated."));
        EXPECT_FALSE(window.btnStop->isEnabled());
        EXPECT_TRUE(window.btnSearchNow->isEnabled());
        EXPECT_TRUE(window.btnGetNewList->isEnabled());
        // The link records each agent state it is told, in order. Exactly two reports, 1 then 2,
        // are expected for one search.
        EXPECT_EQ(main.agentStates, (std::vector<int>{1, 2}));
        // One saved file is expected for each qualified article.
        EXPECT_EQ(VisibleFileCount(home.path("NEWS")), 3);
    }
    DestroySetupInfo();
}

}  // namespace
