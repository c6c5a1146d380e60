// The program's windows as a user meets them, every window created as at
// start-up on the offscreen platform: the first screen, Return in the
// dialogs, group names that are not UTF-8 on their way from the list file
// to the run, the filter list's double click and enhanced lines, the boxes
// when the desktop cannot open a path, and where the file dialogs start.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "agent/NewsSearch.h"
#include "agent/ioSearchInfo.h"
#include "agent/ioSetupInfo.h"
#include "agent/uHarvThread.h"
#include "platform/Directories.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "tests/ui/FakeMainWindowLink.h"
#include "tests/ui/WindowTestHelpers.h"
#include "ui/DesktopOpen.h"
#include "ui/uAbout.h"
#include "ui/uExtendedSearch.h"
#include "ui/uHXI.h"
#include "ui/uHarvScheduler.h"
#include "ui/uHarvoxLog.h"
#include "ui/uLocalSearch.h"
#include "ui/uLogonForm.h"
#include "ui/uNGSelect.h"

namespace {

// Also records where each file dialog starts.
class DialogRecordingServices : public FakeWindowServices {
public:
    // The start folder or file passed to each open or save dialog, in call order; the answer still
    // comes from the base fake.
    std::vector<std::string> dialogStarts;
    std::string OpenFileDialog(const std::string& title, const std::string& dir,
                               const std::string& filter) override {
        dialogStarts.push_back(dir);
        return FakeWindowServices::OpenFileDialog(title, dir, filter);
    }
    std::string SaveFileDialog(const std::string& title, const std::string& dir,
                               const std::string& filter) override {
        dialogStarts.push_back(dir);
        return FakeWindowServices::SaveFileDialog(title, dir, filter);
    }
};

// Press and release go straight to the widget with "\r" as text, without a window system in
// between.
void PressReturn(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(widget, &release);
}

// A double click with the left button as the mouse sends it: press,
// release, double click, release.
void DoubleClick(QWidget* widget, QPoint at) {
    const QPointF local(at), global(widget->mapToGlobal(at));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // Both releases report no button held, because the button is already up when they arrive.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &e);
    }
}

// A stored enhanced line: the display part "ENHANCE(Qt, Rust)", 29 spaces of padding, a tab and
// the rest; the tests expect only the display part in the edit and the list.
const std::string kEnhancedPart = "ENHANCE(Qt, Rust)" + std::string(29, ' ') + "\t2 2 Qt4 Rust\v+-";

// Start creates the windows as at start-up and shows the main window; Quit destroys them and the
// setup info.
class WindowsTest : public ::testing::Test {
protected:
    TestHome home_;
    DialogRecordingServices services_;
    std::unique_ptr<HarvoxWindows> windows_;

    void SetUp() override {
        QtTestApp();
        DestroySetupInfo();
    }
    // TearDown always calls Quit; Quit works without a Start, so a test that failed early still
    // cleans up.
    void TearDown() override { Quit(); }

    void Start() {
        windows_ = std::make_unique<HarvoxWindows>();
        windows_->Create(CreateSetupInfo());
        windows_->main->show();
        ProcessQtEvents();
    }
    void Quit() {
        if (windows_) windows_->Destroy();
        windows_.reset();
        DestroySetupInfo();
    }
    THXI01& main() { return *windows_->main; }

    // Each round runs the fake services' posted work, then Qt events, for up to 20 seconds; it
    // returns true as soon as cond holds.
    bool WaitUntil(const std::function<bool()>& cond) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            services_.Drain();
            ProcessQtEvents(10);
            if (cond()) return true;
        }
        return false;
    }
    std::string BoxTexts() const {
        std::string all;
        // Each box becomes "[caption: text]", giving an empty string when no box appeared; used in
        // failure messages.
        for (const auto& b : services_.boxes) all += "[" + b.caption + ": " + b.text + "]";
        return all;
    }
    std::string ConfigFolder() const { return home_.config() + "/harvox"; }
};

TEST_F(WindowsTest, TheNotebookShowsTheStoredPageAtStartUp) {
    // -1: a first start, without a settings file (the default page).
    for (int stored : {-1, 0, 1, 2, 3}) {
        // -1 must come first: every later iteration leaves a settings file behind from its Quit.
        if (stored >= 0) {
            // Saved before Start so that Create loads this page.
            ioSetupInfo settings("Quenbarrow Edition", 1.0);
            settings.notebookPage = stored;
            ASSERT_EQ(settings.Save(), 1);
        }
        Start();
        const int page = stored < 0 ? 3 : stored;
        QTabWidget* book = main().TabbedNotebook1;
        EXPECT_EQ(book->currentIndex(), page) << stored;
        EXPECT_EQ(book->tabBar()->currentIndex(), page) << stored;
        EXPECT_EQ(book->currentWidget(), book->widget(page)) << stored;
        // Only the current page's widget may be visible.
        for (int i = 0; i < book->count(); ++i)
            EXPECT_EQ(book->widget(i)->isVisible(), i == page) << stored << " page " << i;
        // Clicking another tab turns the page, and the page is stored on quit.
        const int other = (page + 1) % 4;
        // other = (page + 1) % 4, e.g. 3 becomes 0; turning the tab bar must also turn the shown
        // page.
        book->tabBar()->setCurrentIndex(other);
        EXPECT_TRUE(book->widget(other)->isVisible()) << stored;
        EXPECT_FALSE(book->widget(page)->isVisible()) << stored;
        main().close();
        // Quit writes the settings, so reloading them shows the page last turned to.
        Quit();
        ioSetupInfo saved("Quenbarrow Edition", 1.0);
        ASSERT_EQ(saved.Load(), 1);
        EXPECT_EQ(saved.notebookPage, other) << stored;
    }
}

// Logon and the scheduler answer Return with Okay instead (keyboard_user_test).
TEST_F(WindowsTest, ReturnPressesNoButtonOfADialog) {
    Start();
    struct Case {
        QDialog* dialog;
        QWidget* focus;
    } cases[] = {
        {windows_->activity.get(), windows_->activity->lbHarvoxMessages},
        {windows_->picker.get(), windows_->picker->lbNewsGroups},
        {windows_->enhancedSearch.get(), windows_->enhancedSearch->ebWord},
        {windows_->about.get(), windows_->about.get()},
    };
    for (const Case& c : cases) {
        c.dialog->show();
        ProcessQtEvents();
        int clicks = 0;
        // The lambdas capture this iteration's clicks by reference, so the connections are removed
        // before clicks goes out of scope.
        std::vector<QMetaObject::Connection> watched;
        for (QPushButton* b : c.dialog->findChildren<QPushButton*>()) {
            EXPECT_FALSE(b->isDefault())
                << c.dialog->objectName().toStdString() << " " << b->text().toStdString();
            watched.push_back(QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; }));
        }
        c.focus->setFocus();
        PressReturn(c.focus);
        ProcessQtEvents();
        EXPECT_EQ(clicks, 0) << c.dialog->objectName().toStdString();
        EXPECT_TRUE(c.dialog->isVisible()) << c.dialog->objectName().toStdString();
        for (const auto& w : watched) QObject::disconnect(w);
        c.dialog->hide();
    }
    // No box appeared and no group was picked while Return was pressed in any dialog.
    EXPECT_EQ(BoxTexts(), "");
    EXPECT_EQ(main().SelectedGroupCount(), 0u);
}

TEST_F(WindowsTest, ReturnInTheLookupKeyLooksUpAndPicksNothing) {
    // A group list of three groups for the picker to load.
    ASSERT_TRUE(WriteFileBytes(NewsSearch::GroupListPath().c_str(),
                               "\nalt.cafe 0000000002 0000000001 y\r\n"
                               "alt.cafe.plain 0000000002 0000000001 y\r\n"
                               "comp.lang.c 0000000100 0000000001 y\r\n.\r\n"));
    Start();
    TNGSelect& picker = *windows_->picker;
    main().btnNGAdd->click();
    // Settled means the picker's loader has finished and no posted work is waiting.
    auto settled = [&] {
        return !picker.Core().LoaderRunning() && services_.posted.Pending() == 0;
    };
    ASSERT_TRUE(WaitUntil(settled));
    // Row 0 is selected before Return, so a Return that selected would add a group and
    // SelectedGroupCount would not be 0.
    picker.lbNewsGroups->setCurrentRow(0);
    picker.ebMatch->setText("comp");
    picker.ebMatch->setFocus();
    PressReturn(picker.ebMatch);
    // Return looks up "comp", leaving only comp.lang.c in the list.
    ASSERT_TRUE(WaitUntil([&] { return settled() && Lines(picker.lbNewsGroups).size() == 1; }));
    EXPECT_EQ(Lines(picker.lbNewsGroups), std::vector<std::string>{"comp.lang.c"});
    EXPECT_EQ(main().SelectedGroupCount(), 0u);
}

TEST_F(WindowsTest, GroupNamesKeepTheirBytesOnlyTheirDisplayIsDecoded) {
    const std::string cafe = "alt.caf\xe9";  // Latin-1, not UTF-8
    // The same bytes decoded as Latin-1: what the list should display, while the stored name keeps
    // the raw bytes.
    const QString shown = QString::fromLatin1(cafe.data(), static_cast<qsizetype>(cafe.size()));
    const std::string loaded = home_.path("loaded.sea"), resaved = home_.path("resaved.sea");
    {
        // Written and released before Start, so the file is loaded the way a user's file would be.
        ioSearchInfo sea;
        sea.groups[0] = cafe.c_str();
        sea.groups[1] = "comp.lang.c";
        sea.filterLines[0] = " <must contain> caf\xe9";
        ASSERT_EQ(sea.Save(loaded.c_str()), 1);
    }
    ASSERT_TRUE(WriteFileBytes(NewsSearch::GroupListPath().c_str(),
                               "\nalt.jobs.cafe 0000000002 0000000001 y\r\n.\r\n"));
    Start();
    ASSERT_EQ(main().LoadSearchFile(loaded.c_str()), 1);
    QListWidget* groups = main().lbNewsGroupsSelected;
    ASSERT_EQ(groups->count(), 2);
    EXPECT_EQ(groups->item(0)->text(), shown);
    EXPECT_EQ(main().lbSearchFilter->item(0)->text(), QString(" <must contain> caf") + QChar(0xe9));

    // A group picked in the picker, then the list changed: the bytes stay.
    TNGSelect& picker = *windows_->picker;
    // The picker's list has a single group, alt.jobs.cafe; Select and Done add it to the chosen
    // groups.
    main().btnNGAdd->click();
    ASSERT_TRUE(WaitUntil([&] {
        return !picker.Core().LoaderRunning() && services_.posted.Pending() == 0 &&
               picker.lbNewsGroups->count() == 1;
    }));
    picker.lbNewsGroups->setCurrentRow(0);
    picker.btnSelect->click();
    picker.btnDone->click();
    groups->setCurrentRow(1);
    main().lbNewsGroupsSelectedClick();
    main().btnMoveDownClick();
    groups->setCurrentRow(2);
    main().btnMoveUpClick();
    const std::vector<std::string> expected = {cafe, "alt.jobs.cafe", "comp.lang.c"};
    // After the add and both moves, the core's groups are compared as bytes, so any re-encoding
    // along the way shows here.
    ASSERT_EQ(main().Core().c.groups.lines, expected);
    EXPECT_EQ(groups->item(0)->text(), shown);

    // The run takes the bytes, and so does the search file.
    RunWindowInputs in = main().GetRunInputs();
    // The run inputs and the saved file must carry the original bytes, not the decoded display
    // text.
    ASSERT_EQ(in.groups.Count(), 3u);
    EXPECT_EQ(std::string(in.groups[0].c_str()), cafe);
    EXPECT_EQ(std::string(in.filterLines[0].c_str()), " <must contain> caf\xe9");
    // The fake save dialog answers with this path.
    services_.saveAnswers = {resaved};
    main().SaveSearch1->trigger();
    ioSearchInfo saved;
    ASSERT_EQ(saved.Load(resaved.c_str()), 1);
    ASSERT_EQ(saved.groups.Count(), 3u);
    EXPECT_EQ(std::string(saved.groups[0].c_str()), cafe);
    EXPECT_EQ(std::string(saved.filterLines[0].c_str()), " <must contain> caf\xe9");
}

TEST_F(WindowsTest, FilterListDoubleClickActsAsEditOnAndOffTheLines) {
    Start();
    main().TabbedNotebook1->tabBar()->setCurrentIndex(2);
    for (const char* word : {"apple", "pear", "plum"}) {
        main().Core().SetWords(word);
        main().btnAddClick();
    }
    QListWidget* list = main().lbSearchFilter;
    ASSERT_EQ(list->count(), 3);
    // Lets the list lay out, so visualItemRect gives real positions.
    ProcessQtEvents();

    // On a line: that line is taken into the edit, once.
    DoubleClick(list->viewport(), list->visualItemRect(list->item(1)).center());
    // Double clicking pear moves it into the edit and removes only that line; Add then appends it,
    // giving apple, plum, pear.
    EXPECT_EQ(Lines(list),
              (std::vector<std::string>{" <must contain> apple", " <must contain> plum"}));
    EXPECT_EQ(main().edContains3->text(), "pear");
    main().btnAddClick();

    // Off the lines: the selected line is taken.
    list->setCurrentRow(0);
    // Cleared first, so a change made by the off-line double click reads as 1.
    main().SetSearchChanged(0);
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    const QPoint below(last.left() + 5, last.bottom() + 20);
    // The point must still be inside the viewport below the last line, or the click would miss the
    // list.
    ASSERT_LT(below.y(), list->viewport()->height());
    DoubleClick(list->viewport(), below);
    EXPECT_EQ(main().SearchChanged(), 1);
    // The selected row 0, apple, is taken, leaving plum and pear.
    EXPECT_EQ(main().edContains3->text(), "apple");
    EXPECT_EQ(Lines(list),
              (std::vector<std::string>{" <must contain> plum", " <must contain> pear"}));
}

TEST_F(WindowsTest, EnhancedLinesShowTheirDisplayPartAndAreStoredUnchanged) {
    Start();
    // Refresh shows only the display part in the edit.
    main().Core().SetWords(kEnhancedPart);
    main().Refresh();
    EXPECT_EQ(main().edContains3->text(), "ENHANCE(Qt, Rust)");
    main().btnAddClick();
    main().Core().SetWords("apple");
    main().btnAddClick();
    const std::string stored = " <must contain> " + kEnhancedPart;
    EXPECT_EQ(main().Core().c.filter.lines,
              (std::vector<std::string>{stored, " <must contain> apple"}));
    EXPECT_EQ(
        Lines(main().lbSearchFilter),
        (std::vector<std::string>{" <must contain> ENHANCE(Qt, Rust)", " <must contain> apple"}));

    // Edit, then Cancel in the dialog: the disabled edit shows the display
    // part; Add puts the stored line back unchanged.
    main().lbSearchFilter->setCurrentRow(0);
    // The zero timer fires once btnEditClick shows the dialog; it records that it was visible and
    // rejects it, acting as Cancel.
    bool dialogShown = false;
    QTimer::singleShot(0, windows_->enhancedSearch.get(), [&] {
        dialogShown = windows_->enhancedSearch->isVisible();
        windows_->enhancedSearch->reject();
    });
    main().btnEditClick();
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(main().edContains3->text(), "ENHANCE(Qt, Rust)");
    EXPECT_FALSE(main().edContains3->isEnabled());
    main().btnAddClick();
    // Edit removed row 0 and Add appended it, so the stored enhanced line is now last and
    // unchanged.
    EXPECT_EQ(main().Core().c.filter.lines.back(), stored);
    EXPECT_EQ(Lines(main().lbSearchFilter).back(), " <must contain> ENHANCE(Qt, Rust)");

    const std::string sea = home_.path("enhanced.sea");
    services_.saveAnswers = {sea};
    main().SaveSearch1->trigger();
    ioSearchInfo saved;
    ASSERT_EQ(saved.Load(sea.c_str()), 1);
    ASSERT_EQ(saved.filterLines.Count(), 2u);
    // Index 1 because the enhanced line moved behind apple.
    EXPECT_EQ(std::string(saved.filterLines[1].c_str()), stored);
}

TEST_F(WindowsTest, LongActivityLinesScrollIntoViewAndShowAsTooltips) {
    // A standalone activity window without Start; the setup info it needs is created here, and
    // TearDown's Quit destroys it.
    CreateSetupInfo();
    FakeMainWindowLink link;
    THarvoxLog log(link);
    log.show();
    const std::string longLine = "12/16/26  00:10:00    Saved " + std::string(300, 'x') + ".TXT";
    log.Core().QueueMessage(longLine.c_str());
    log.HarvLogTimerTimer();
    log.Core().QueueMessage("short");
    log.HarvLogTimerTimer();
    ProcessQtEvents(50);
    QListWidget* list = log.lbHarvoxMessages;
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "short");
    const int needed = list->fontMetrics().horizontalAdvance(QString::fromStdString(longLine));
    // The scroll range plus the visible width must reach the long line's full pixel width.
    EXPECT_GE(list->horizontalScrollBar()->maximum() + list->viewport()->width(), needed);
    for (int i = 0; i < list->count(); ++i)
        EXPECT_EQ(list->item(i)->toolTip(), list->item(i)->text()) << i;
}

TEST_F(WindowsTest, APathTheDesktopCannotOpenGetsABoxThatSaysWhy) {
    Start();
    // The results folder is created if missing, and mkdir's result is ignored because it may
    // already exist.
    std::string results = main().ebOutputDirectory->text().toStdString();
    ::mkdir(results.c_str(), 0700);
    std::string temp;
    ASSERT_TRUE(platform::TempDirectory(temp));
    const std::string log = HarvThread::GetLogFileName().c_str();
    ASSERT_TRUE(WriteFileBytes(log, "a line\r\n"));
    // Makes every desktop open fail, so each press below must explain the failure in a box.
    services_.openSucceeds = false;

    struct Case {
        std::function<void()> press;
        std::string path, reason;
    } cases[] = {
        {[&] { main().btnLocalSearch->click(); }, results, NoOpenerReason},
        {[&] { main().Matches1->trigger(); }, results, NoOpenerReason},
        {[&] { main().EditLog->click(); }, log, NoOpenerReason},
        {[&] {
             main().ebOutputDirectory->setText(QString::fromStdString(results + "/gone"));
             // setText does not emit textEdited, so the signal is sent by hand to act as a user's
             // edit.
             emit main().ebOutputDirectory->textEdited(main().ebOutputDirectory->text());
             main().btnLocalSearch->click();
         },
         results + "/gone", "It does not exist."},
    };
    for (const Case& c : cases) {
        services_.boxes.clear();
        c.press();
        // Exactly one Notice per press, naming the path and the reason.
        ASSERT_EQ(services_.boxes.size(), 1u) << c.path;
        EXPECT_EQ(services_.boxes[0].caption, "Notice");
        EXPECT_NE(services_.boxes[0].text.find(c.path), std::string::npos) << BoxTexts();
        EXPECT_NE(services_.boxes[0].text.find(c.reason), std::string::npos) << BoxTexts();
    }

    // A double click on a local result.
    const std::string article = results + "/0001.TXT";
    // A single local result whose file exists, so the box must give the opener reason, not a
    // missing file.
    ASSERT_TRUE(WriteFileBytes(article, "From: a@b.invalid\r\nSubject: s\r\n\r\nbody\r\n"));
    Array<Node, unsigned int> found;
    found[0].SetPath(article.c_str());
    main().ShowLocalSearchResults(found);
    services_.boxes.clear();
    windows_->localResults->lbLocalFilesDblClick();
    ASSERT_EQ(services_.boxes.size(), 1u) << BoxTexts();
    EXPECT_NE(services_.boxes[0].text.find(article), std::string::npos) << BoxTexts();
    EXPECT_NE(services_.boxes[0].text.find(NoOpenerReason), std::string::npos);
    // A failed open shows a box and does not beep.
    EXPECT_EQ(services_.beeps, 0);
}

TEST_F(WindowsTest, FileDialogsStartInTheSearchFileFolderElseTheConfiguration) {
    Start();
    main().LoadSearch1->trigger();
    main().SaveSearch1->trigger();
    main().DeleteSearch1->trigger();
    windows_->scheduler->Button1->click();
    const std::string config = ConfigFolder();
    // With no search file yet, the main menu's dialogs start at Default.sea in the configuration
    // folder and the scheduler's "+" at DEFAULT.SEA.
    EXPECT_EQ(services_.dialogStarts,
              (std::vector<std::string>{config + "/Default.sea", config + "/Default.sea",
                                        config + "/Default.sea", config + "/DEFAULT.SEA"}));

    // After a save into a folder, every dialog starts there.
    ASSERT_EQ(::mkdir(home_.path("searches").c_str(), 0700), 0);
    const std::string sea = home_.path("searches/jobs.sea");
    services_.saveAnswers = {sea};
    main().Core().SetWords("engineer");
    main().btnAddClick();
    // Saving into searches makes that folder the start for every dialog after it.
    main().SaveSearch1->trigger();
    services_.dialogStarts.clear();
    main().LoadSearch1->trigger();
    windows_->scheduler->Button1->click();
    EXPECT_EQ(services_.dialogStarts,
              (std::vector<std::string>{sea, home_.path("searches/DEFAULT.SEA")}));
    // A file chosen in the scheduler from another folder: the next "+" starts
    // in the search file's folder again, as Load does.
    ASSERT_EQ(::mkdir(home_.path("elsewhere").c_str(), 0700), 0);
    // The next "+" is answered with a file in another folder.
    services_.openAnswers = {home_.path("elsewhere/cars.sea")};
    windows_->scheduler->Button1->click();
    services_.dialogStarts.clear();
    windows_->scheduler->Button1->click();
    windows_->scheduler->Button1->click();
    main().LoadSearch1->trigger();
    // Both later "+" presses start at the chosen file's name in the search file's folder, and Load
    // starts at the saved search file itself.
    EXPECT_EQ(services_.dialogStarts,
              (std::vector<std::string>{home_.path("searches/cars.sea"),
                                        home_.path("searches/cars.sea"), sea}));
}

}  // namespace
