/*
 * Tests the main Harvox window, built through HarvoxWindows with fake window services and a
 * temporary home: its first-start defaults, saving settings only when it closes, and how its
 * controls follow the search type, the agent run state and edits to the group list. Each test gets
 * a fresh fixture. SetUp starts the Qt test app, creates the setup info and the windows, and
 * records the settings path. TearDown destroys the windows and then the setup info. Tests that
 * must see what tearing down writes call those same two steps themselves, in the same order.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "_H/ProgramId.h"
#include "agent/SearchTypes.h"
#include "agent/ioSetupInfo.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "ui/uHXI.h"
#include "ui/uHarvoxLog.h"

namespace {

// access with F_OK asks only whether the path exists, so any failure, a missing directory
// included, reads as absent.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Gives 0 when stat fails, so a file that has gone compares unequal to a recorded inode; a
// different nonzero inode means the file was replaced rather than left in place.
ino_t Inode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class HXIWindowTest : public ::testing::Test {
protected:
    TestHome home_;
    FakeWindowServices services_;
    HarvoxWindows windows_;
    std::string settingsFile_;

    void SetUp() override {
        // Runs before Create so that the windows are built after it.
        QtTestApp();
        windows_.Create(CreateSetupInfo());
        // Copied into a std::string because tests destroy the setup info and then still check the
        // file at this path.
        settingsFile_ = SetupInfo->settingsPath.c_str();
    }
    // The windows go before the setup info they were created from.
    void TearDown() override {
        windows_.Destroy();
        DestroySetupInfo();
    }
    // Valid only between Create and Destroy.
    THXI01& w() { return *windows_.main; }
};

TEST_F(HXIWindowTest, FirstStartShowsTheDefaultsAndWritesNothing) {
    windows_.main->show();
    ProcessQtEvents(300);  // a few activity-window ticks
    // The global HXI01 points at the same window the fixture owns.
    EXPECT_EQ(HXI01, windows_.main.get());
    EXPECT_EQ(w().windowTitle(), "Harvox Interface");
    // Index 3 is the fourth page, the one the window opens on at first start.
    EXPECT_EQ(w().TabbedNotebook1->currentIndex(), 3);
    EXPECT_EQ(w().ebPort->text(), "119");
    EXPECT_EQ(w().ebHost->text().toStdString(), SetupInfo->host.c_str());
    EXPECT_TRUE(w().ebOutputDirectory->text().endsWith("/NEWS"));
    EXPECT_EQ(w().cbExtension->currentText(), ".TXT");
    EXPECT_TRUE(w().ckNormal->isChecked());
    EXPECT_EQ(w().cbSearchNames->count(), SearchTypeCount);
    EXPECT_EQ(w().cbSearchNames->currentIndex(), 0);
    EXPECT_TRUE(w().TrackBar1->isHidden());
    EXPECT_TRUE(w().btnLocalSearchResults->isHidden());
    EXPECT_TRUE(w().btnResponders->isHidden());
    EXPECT_FALSE(w().btnMoveUp->isEnabled());
    EXPECT_EQ(w().btnSearchNow->text(), "Show Harvox   ");
    EXPECT_EQ(w().stProgramTitle->text().toStdString(), TheProductVersion.ProductName());
    // Only the main window is shown.
    EXPECT_FALSE(windows_.activity->isVisible());
    // Neither showing the window nor letting its timers run writes the settings; destroying it
    // does not either.
    EXPECT_FALSE(Exists(settingsFile_));
    windows_.Destroy();
    DestroySetupInfo();
    EXPECT_FALSE(Exists(settingsFile_));
}

// Each edit is followed by an emitted textEdited, because QLineEdit::setText emits only
// textChanged and the window reacts to user edits.
TEST_F(HXIWindowTest, QuittingSavesTheSettingsOnceAndTheAgentReadsThem) {
    w().ebHost->setText("news.example");
    emit w().ebHost->textEdited("news.example");
    w().ebPort->setText("1119");
    emit w().ebPort->textEdited("1119");
    w().ckLevel2->setChecked(true);
    w().TabbedNotebook1->setCurrentIndex(1);
    windows_.main->show();
    ProcessQtEvents(100);
    // Edits alone, shown and settled, still write nothing.
    EXPECT_FALSE(Exists(settingsFile_));

    // close() returns true when the close is accepted; the save happens there.
    EXPECT_TRUE(w().close());
    ProcessQtEvents(0);
    ASSERT_TRUE(Exists(settingsFile_));
    std::string bytes = ReadFileBytes(settingsFile_);
    ino_t saved = Inode(settingsFile_);
    // Saving raised no message box.
    EXPECT_TRUE(services_.boxes.empty());

    windows_.Destroy();
    DestroySetupInfo();
    // Destroying after the close leaves the same inode and bytes, so the settings were written
    // only once.
    EXPECT_EQ(Inode(settingsFile_), saved);
    EXPECT_EQ(ReadFileBytes(settingsFile_), bytes);

    // A separate ioSetupInfo reads the same file, as the agent does; Load returning 1 means it was
    // read. Checking ckLevel2 reads back as messageLevel 3, and tab index 1 reads back as
    // notebookPage 1.
    ioSetupInfo agentSide("Quenbarrow Edition", 1.0);
    ASSERT_EQ(agentSide.Load(), 1);
    EXPECT_STREQ(agentSide.host.c_str(), "news.example");
    EXPECT_STREQ(agentSide.port.c_str(), "1119");
    EXPECT_EQ(agentSide.messageLevel, 3);
    EXPECT_EQ(agentSide.notebookPage, 1);
}

TEST_F(HXIWindowTest, ControlsFollowTheSearchTypeAndTheRunState) {
    windows_.main->show();
    // SearchRange shows the slider, and its short name becomes the label of the activity window's
    // button.
    emit w().cbSearchNames->activated(SearchRange);
    EXPECT_FALSE(w().TrackBar1->isHidden());
    EXPECT_EQ(w().SearchChanged(), 1);
    EXPECT_EQ(windows_.activity->btnSearchNow->text().toStdString(),
              SearchTypeEntry(SearchRange).shortName);
    // The slider's value is mirrored into the article-count edit as text, so 2500 reads back as
    // "2500".
    w().TrackBar1->setValue(2500);
    EXPECT_EQ(w().ebNGMaxArticles->text(), "2500");

    // DownloadAll hides the slider again and disables Add.
    emit w().cbSearchNames->activated(DownloadAll);
    EXPECT_FALSE(w().btnAdd->isEnabled());
    EXPECT_TRUE(w().TrackBar1->isHidden());

    // State 1 locks the host and both cleanup controls but leaves ckNormal usable. State 2 unlocks
    // them again, while Add stays disabled.
    w().SetAgentState(1);
    EXPECT_FALSE(w().ebHost->isEnabled());
    EXPECT_FALSE(w().btnCleanup->isEnabled());
    EXPECT_FALSE(w().Cleanup1->isEnabled());
    EXPECT_TRUE(w().ckNormal->isEnabled());
    w().SetAgentState(2);
    EXPECT_TRUE(w().ebHost->isEnabled());
    EXPECT_TRUE(w().Cleanup1->isEnabled());
    EXPECT_FALSE(w().btnAdd->isEnabled());

    // Groups: the picker's pick goes to the top; First/Last follow the count.
    w().InsertPickedGroup("alt.b");
    // Each pick goes to row 0, so after alt.b then alt.a the list reads alt.a, alt.b.
    w().InsertPickedGroup("alt.a");
    ASSERT_EQ(w().lbNewsGroupsSelected->count(), 2);
    EXPECT_EQ(w().lbNewsGroupsSelected->item(0)->text(), "alt.a");
    w().lbNewsGroupsSelected->setCurrentRow(1);
    // Selecting a row below the top enables Move Up. Moving alt.b up puts it at row 0, and the
    // selection follows it there.
    w().lbNewsGroupsSelectedClick();
    EXPECT_TRUE(w().btnMoveUp->isEnabled());
    w().btnMoveUpClick();
    EXPECT_EQ(w().lbNewsGroupsSelected->item(0)->text(), "alt.b");
    EXPECT_EQ(w().lbNewsGroupsSelected->currentRow(), 0);
    EXPECT_EQ(w().SelectedGroupCount(), 2u);
    // A window that inserts into the list directly is seen too.
    w().lbNewsGroupsSelected->insertItem(0, "alt.direct");
    // The count is taken from the list itself, so the directly inserted row makes 3.
    EXPECT_EQ(w().SelectedGroupCount(), 3u);
    w().btnNGEmptyClick();
    EXPECT_EQ(w().lbNewsGroupsSelected->count(), 0);
}

}  // namespace

// Fontconfig, loaded by Qt for the widgets, keeps a cache for the life of the
// process that LeakSanitizer reports at exit. Weak, so that another test file
// of this program may define the same hook.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}
