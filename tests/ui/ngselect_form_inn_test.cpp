// The newsgroup picker on a group list downloaded from the private INN2
// server by the agent's group-list run, and with the main window.
#include <sys/stat.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "agent/NewsSearch.h"
#include "agent/SearchTypes.h"
#include "agent/ioSearchInfo.h"
#include "agent/uHarvThread.h"
#include "tests/agent/HarvRunSupport.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/InnServer.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "ui/uHXI.h"
#include "ui/uNGSelect.h"

namespace {

class NGSelectFormTest : public ::testing::Test {
protected:
    void SetUp() override { QtTestApp(); }
    void TearDown() override { DestroySetupInfo(); }

    // Lets the loader end and its hand-overs (and a deferred activation) run.
    void Settle(TNGSelect& picker) {
        for (int i = 0; i < 3; ++i) {
            picker.Core().WaitForLoader();
            services_.Drain();
            ProcessQtEvents();
        }
    }
    void Lookup(TNGSelect& picker, const char* key) {
        picker.ebMatch->setText(key);
        picker.btnLookupKeyNow->click();
        Settle(picker);
    }
    static std::vector<std::string> Names(TNGSelect& picker) {
        std::vector<std::string> names;
        for (int i = 0; i < picker.lbNewsGroups->count(); ++i)
            names.push_back(picker.lbNewsGroups->item(i)->text().toStdString());
        return names;
    }
    static bool Has(const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    static void AllHold(const std::vector<std::string>& names, const std::string& key) {
        for (const std::string& n : names) EXPECT_NE(n.find(key), std::string::npos) << n;
    }

    TestHome home_;
    FakeWindowServices services_;
};

TEST_F(NGSelectFormTest, TheDownloadedListByKeyAndAPickForTheMainWindow) {
    InnServer inn;
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    const std::string jobs = InnServer::UniqueGroupName("Jobs");
    const std::string comp = InnServer::UniqueGroupName("comp");
    ASSERT_TRUE(inn.CreateGroup(jobs)) << inn.Error();
    ASSERT_TRUE(inn.CreateGroup(comp)) << inn.Error();
    RunSettings(inn.Host(), inn.Port(), home_.path("news"));
    ASSERT_EQ(RunToEnd(2, Inputs({}, {}, 0)), 1);
    ASSERT_NE(ReadFileBytes(NewsSearch::GroupListPath().c_str()).find("\n" + jobs + " "),
              std::string::npos);

    HarvoxWindows windows;
    windows.Create(*SetupInfo);
    THXI01& main = *windows.main;
    TNGSelect& picker = *windows.picker;
    EXPECT_EQ(picker.windowTitle(), "News group list");
    EXPECT_EQ(picker.txtListDate->text(), "00/00/0000");
    EXPECT_EQ(picker.ebMatch->text(), "job");

    // "Add" shows the picker; becoming active it lists the default key.
    main.btnNGAdd->click();
    ProcessQtEvents(50);
    EXPECT_TRUE(picker.isVisible());
    Settle(picker);
    std::vector<std::string> names = Names(picker);
    EXPECT_TRUE(Has(names, jobs));
    EXPECT_FALSE(Has(names, comp));
    AllHold(names, "jobs");
    const QString date = picker.txtListDate->text();
    EXPECT_EQ(date.toStdString(), NGSelectCore::ListFileDate());
    EXPECT_NE(date, "00/00/0000");

    // "Select" puts the picked group at the top of the selected groups.
    main.SetSearchChanged(0);
    const int row = static_cast<int>(std::find(names.begin(), names.end(), jobs) - names.begin());
    picker.lbNewsGroups->setCurrentRow(row);
    picker.btnSelect->click();
    ASSERT_GE(main.lbNewsGroupsSelected->count(), 1);
    EXPECT_EQ(main.lbNewsGroupsSelected->item(0)->text().toStdString(), jobs);
    EXPECT_EQ(main.SearchChanged(), 1);
    // Without a selection only the change mark is set.
    main.SetSearchChanged(0);
    picker.lbNewsGroups->clearSelection();
    picker.btnSelect->click();
    EXPECT_EQ(main.lbNewsGroupsSelected->count(), 1);
    EXPECT_EQ(main.SearchChanged(), 1);

    Lookup(picker, "comp");
    names = Names(picker);
    EXPECT_TRUE(Has(names, comp));
    EXPECT_FALSE(Has(names, jobs));
    AllHold(names, "comp");

    // An empty key, or one with a blank, empties the list; the date stays.
    for (const char* key : {"", "t comp"}) {
        Lookup(picker, "comp");
        ASSERT_FALSE(Names(picker).empty());
        Lookup(picker, key);
        EXPECT_TRUE(Names(picker).empty()) << '"' << key << '"';
        EXPECT_EQ(picker.txtListDate->text(), date);
        EXPECT_FALSE(picker.Core().LoaderExists());
    }

    // The next activation lists the default key's groups again.
    picker.FormActivate();
    Settle(picker);
    EXPECT_TRUE(Has(Names(picker), jobs));

    picker.btnDone->click();
    EXPECT_FALSE(picker.isVisible());
    windows.Destroy();
}

// Names with bytes above 127, as INN2 lists them: one in Latin-1, one in
// UTF-8. The picker shows both decoded; Select and the search file keep the
// server's bytes.
TEST_F(NGSelectFormTest, GroupNamesWithBytesAbove127KeepThemFromTheListToTheSearchFile) {
    InnServer inn;
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    const std::string tail = InnServer::UniqueGroupName("x").substr(9);  // "x.<pid>.<n>"
    const std::string latin1 = "alt.caf\xe9." + tail;
    const std::string utf8 = "alt.caf\xc3\xa9." + tail;
    ASSERT_TRUE(inn.CreateGroup(latin1)) << inn.Error();
    ASSERT_TRUE(inn.CreateGroup(utf8)) << inn.Error();
    ASSERT_GT(inn.Post(latin1, {.subject = "Latin-1 one"}), 0) << inn.Error();
    inn = InnServer();  // a reader connection lists the groups there when it opens
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    const std::string results = home_.path("news");
    ASSERT_EQ(::mkdir(results.c_str(), 0700), 0);
    RunSettings(inn.Host(), inn.Port(), results);
    ASSERT_EQ(RunToEnd(2, Inputs({}, {}, 0)), 1);
    const std::string list = ReadFileBytes(NewsSearch::GroupListPath().c_str());
    ASSERT_NE(list.find("\n" + latin1 + " "), std::string::npos);
    ASSERT_NE(list.find("\n" + utf8 + " "), std::string::npos);

    HarvoxWindows windows;
    windows.Create(*SetupInfo);
    THXI01& main = *windows.main;
    TNGSelect& picker = *windows.picker;
    main.btnNGAdd->click();
    Lookup(picker, tail.c_str());
    const QString shown = QString::fromUtf8("alt.caf\xc3\xa9.") + QString::fromStdString(tail);
    ASSERT_EQ(picker.lbNewsGroups->count(), 2);
    EXPECT_EQ(picker.lbNewsGroups->item(0)->text(), shown);
    EXPECT_EQ(picker.lbNewsGroups->item(1)->text(), shown);

    for (int row : {0, 1}) {
        picker.lbNewsGroups->setCurrentRow(row);
        picker.btnSelect->click();
    }
    std::vector<std::string> picked = main.Core().c.groups.lines;
    std::sort(picked.begin(), picked.end());
    EXPECT_EQ(picked, (std::vector<std::string>{utf8, latin1}));  // 0xC3 sorts before 0xE9
    for (int i = 0; i < main.lbNewsGroupsSelected->count(); ++i)
        EXPECT_EQ(main.lbNewsGroupsSelected->item(i)->text(), shown) << i;

    const std::string sea = home_.path("cafe.sea");
    main.Core().SaveSearchFile(sea.c_str());
    ioSearchInfo saved;
    ASSERT_EQ(saved.Load(sea.c_str()), 1);
    std::vector<std::string> inFile;
    for (unsigned int i = 0; i < saved.groups.Count(); ++i)
        inFile.push_back(saved.groups[i].c_str());
    std::sort(inFile.begin(), inFile.end());
    EXPECT_EQ(inFile, picked);

    // A run over the picked groups finds both, and saves the article of the
    // Latin-1 one.
    main.Core().cbSearchNamesChange(DownloadAll);
    ASSERT_EQ(RunToEnd(1, main.GetRunInputs()), 1);
    const std::string log = ReadFileBytes(HarvThread::GetLogFileName().c_str());
    EXPECT_EQ(log.find("Unable to locate news-group"), std::string::npos) << log;
    EXPECT_FALSE(ReadFileBytes(results + "/Latin-1 one.TXT").empty()) << log;
    windows.Destroy();
}

// A list written in the downloaded form, long enough to be still listing
// when the look-up is pressed.
TEST_F(NGSelectFormTest, LookupNowWhileALoaderIsListingDropsItsGroups) {
    std::string list = "\n";
    list.reserve(200000 * 32);
    for (int i = 0; i < 200000; ++i)
        list += "alt.jobs.n" + std::to_string(i) + " 0000000002 0000000001 y\r\n";
    list += "comp.Lang 0000000002 0000000001 y\r\ncomp.jobs 0000000002 0000000001 y\r\n.\r\n";
    ASSERT_TRUE(WriteFileBytes(NewsSearch::GroupListPath().c_str(), list));

    TNGSelect picker;
    auto activateAndWaitForListing = [&] {
        services_.Drain();
        picker.FormActivate();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (services_.posted.Pending() < 50 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(picker.Core().LoaderRunning());
    };
    // The queued groups of the ended loader do not come after the emptying.
    activateAndWaitForListing();
    Lookup(picker, "no key");
    EXPECT_TRUE(Names(picker).empty());
    EXPECT_EQ(picker.txtListDate->text(), "00/00/0000");

    activateAndWaitForListing();
    Lookup(picker, "comp");
    EXPECT_EQ(Names(picker), (std::vector<std::string>{"comp.jobs", "comp.Lang"}));
    EXPECT_EQ(picker.txtListDate->text().toStdString(), NGSelectCore::ListFileDate());
}

}  // namespace
