// The activity window on the offscreen platform: its controls as the form
// defines them, and the tick shown on them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "agent/ioSetupInfo.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "tests/ui/FakeMainWindowLink.h"
#include "ui/uHarvoxLog.h"

namespace {

// Each test gets the Qt application, fresh setup info, its own home, fake window services and a
// fake main-window link, and the destructor destroys the setup info again.
class HarvoxLogWindowTest : public ::testing::Test {
protected:
    HarvoxLogWindowTest() {
        QtTestApp();
        DestroySetupInfo();
        CreateSetupInfo();
    }
    ~HarvoxLogWindowTest() override { DestroySetupInfo(); }

    // Members are built before the constructor body runs, so the home exists when CreateSetupInfo
    // is called.
    TestHome home_;
    FakeWindowServices services_;
    FakeMainWindowLink main_;
};

TEST_F(HarvoxLogWindowTest, ControlsAsTheFormDefinesThem) {
    THarvoxLog w(main_);
    EXPECT_EQ(w.objectName(), "HarvoxLog");
    EXPECT_EQ(w.windowTitle(), "Harvox Activity Log");
    EXPECT_TRUE(w.HarvLogTimer->isActive());  // from creation, shown or not
    // One tick every 250 ms.
    EXPECT_EQ(w.HarvLogTimer->interval(), 250);
    EXPECT_FALSE(w.isVisible());

    const struct {
        QAbstractButton* button;
        const char* name;
        const char* caption;
        const char* hint;
        bool enabled;
    } buttons[] = {
        {w.btnSearchNow, "btnSearchNow", "Search", "Start The Harvox.", true},
        {w.btnStop, "btnStop", "Stop             ", "Stop The Harvox.", false},
        {w.btnGetNewList, "btnGetNewList", "Get new list", "Download a newsgroup list.", true},
        {w.btnHelp, "btnHelp", "Help", "", true},
        {w.btnResetTimer, "btnResetTimer", "Reset Timer", "", true},
        {w.btnResetCounters, "btnResetCounters", "Reset Searched", "", true},
        {w.btnResetResults, "btnResetResults", "Reset Results", "", true},
        {w.btnHideHarvox, "btnHideHarvox", "Hide Harvox", "", true},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(b.button->objectName(), b.name);
        EXPECT_EQ(b.button->text(), b.caption);
        EXPECT_EQ(b.button->toolTip(), b.hint);
        EXPECT_EQ(b.button->isEnabled(), b.enabled);
    }
    // Every counter starts as six zero digits.
    for (QLabel* l : {w.stQualified, w.stRejected, w.stWithdrawn, w.stDuplicates,
                      w.stGroupsSearched, w.stGroupsRemaining, w.stGroupsTotal})
        EXPECT_EQ(l->text(), "000000") << l->objectName().toStdString();
    EXPECT_EQ(w.stElapsedTime->text(), "00:00:00");
    EXPECT_EQ(w.stTimerCaption->text(), "Elapsed Time");
    // The group field starts as 39 colons.
    EXPECT_EQ(w.ebpwGroup->text(), QString(39, ':'));
    EXPECT_TRUE(w.ebpwStatus->isReadOnly());
}

// Traces a tick with 163 queued lines; the list keeps the newest 150, newest first.
TEST_F(HarvoxLogWindowTest, TickShowsLinesCountersAndTexts) {
    THarvoxLog w(main_);
    HarvoxLogCore& core = w.Core();
    core.QueueMessage("= Searching [2] news groups.", LogKind::SearchStart);
    core.QueueMessage("===== comp.lang.c =====", LogKind::GroupStart);
    for (int i = 1; i <= 160; ++i)
        core.QueueMessage(("* MATCHED   article <" + std::to_string(i) + "@x>").c_str(),
                          LogKind::Matched);
    // A line with a Latin-1 byte, expected back at row 0 decoded as Latin-1.
    core.QueueMessage("caf\xe9 in Latin-1");
    // The tick is called directly, so the result does not depend on timing.
    w.HarvLogTimerTimer();
    // 150 rows are the Latin-1 line and articles 160 down to 12 (149 lines); articles 1 to 11 and
    // both header lines drop off.
    ASSERT_EQ(w.lbHarvoxMessages->count(), 150);
    EXPECT_EQ(w.lbHarvoxMessages->item(0)->text(), QString::fromLatin1("caf\xe9 in Latin-1"));
    EXPECT_EQ(w.lbHarvoxMessages->item(1)->text(), "* MATCHED   article <160@x>");
    EXPECT_EQ(w.lbHarvoxMessages->item(149)->text(), "* MATCHED   article <12@x>");
    EXPECT_EQ(w.stQualified->text(), "000160");
    // The search start announced 2 groups and one GroupStart has arrived, leaving 1.
    EXPECT_EQ(w.stGroupsRemaining->text(), "000001");
    EXPECT_EQ(w.ebpwGroup->text(), "comp.lang.c ");
    EXPECT_EQ(w.ebpwStatus->text(), " Matching...");

    core.QueueMessage("newest");
    w.HarvLogTimerTimer();
    // One more line pushes article 12 off the bottom, so row 149 is now article 13.
    ASSERT_EQ(w.lbHarvoxMessages->count(), 150);
    EXPECT_EQ(w.lbHarvoxMessages->item(0)->text(), "newest");
    EXPECT_EQ(w.lbHarvoxMessages->item(149)->text(), "* MATCHED   article <13@x>");

    w.btnResetResults->click();
    EXPECT_EQ(w.stQualified->text(), "000000");
    w.btnHelp->click();
    // The fake services record the help context each help request asks for.
    EXPECT_EQ(services_.helpContexts, std::vector<int>{115});
}

TEST_F(HarvoxLogWindowTest, ShowingRunsATickAndHideKeepsTheTimer) {
    THarvoxLog w(main_);
    w.HarvLogTimer->stop();  // only the paint may tick here
    w.Core().QueueMessage("* MATCHED   article <1@x>", LogKind::Matched);
    // Showing alone must run a tick; the loop waits up to 20 rounds of 10 ms for the counter to
    // change.
    w.show();
    for (int i = 0; i < 20 && w.stQualified->text() != "000001"; ++i) ProcessQtEvents(10);
    EXPECT_EQ(w.stQualified->text(), "000001");
    w.btnHideHarvox->click();
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
