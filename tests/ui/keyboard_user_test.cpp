// The windows by keys alone: a list's row opens by Return, Enter and Space
// as by a double click, F1 opens the help of the window in front, Return
// answers Logon and the scheduler, the scheduler's list is reached by Tab,
// a cancelled "Enhanced search" leaves the word edit usable, and the phrase
// warning goes away by a key.
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "_H/File.h"
#include "_H/array"
#include "agent/NewsSearch.h"
#include "agent/ioSetupInfo.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "tests/ui/WindowTestHelpers.h"
#include "ui/uAbout.h"
#include "ui/uExtendedSearch.h"
#include "ui/uHXI.h"
#include "ui/uHarvScheduler.h"
#include "ui/uLocalSearch.h"
#include "ui/uLogonForm.h"
#include "ui/uNGSelect.h"

namespace {

const char kPhraseWarningText[] =
    "Phrases are treated as literal search blocks. Use another qualifier to separate search "
    "words.";

// The window shown, active and with the keyboard.
void KbFront(QWidget* window) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// The widget that has the keyboard, else the window itself.
QWidget* KbTarget(QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    return focus && window->isAncestorOf(focus) ? focus : window;
}

class KeyboardUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        QtTestApp();
        DestroySetupInfo();
        dir_ = home_.path("NEWS");
        ASSERT_EQ(::mkdir(dir_.c_str(), 0700), 0);
        windows_.Create(CreateSetupInfo());
        SetupInfo->resultDirectory = dir_.c_str();
        main_ = windows_.main.get();
        KbFront(main_);
    }
    void TearDown() override {
        windows_.Destroy();
        DestroySetupInfo();
    }

    // Lets the picker's loader list and its hand-overs run.
    void SettlePicker() {
        for (int i = 0; i < 3; ++i) {
            windows_.picker->Core().WaitForLoader();
            services_.Drain();
            ProcessQtEvents();
        }
    }

    TestHome home_;
    FakeWindowServices services_;
    HarvoxWindows windows_;
    THXI01* main_ = nullptr;
    std::string dir_;
};

// Return, Enter and Space on the selected row do what a double click on it
// does, in every list where a double click does something; without a
// selected row they open nothing.
TEST_F(KeyboardUserTest, KeysOnASelectedRowActAsADoubleClick) {
    // A name in Latin-1: the opener gets its bytes.
    const std::string article = dir_ + "/Ing\xe9nieur wanted.TXT";
    ASSERT_TRUE(WriteFileBytes(article,
                               "From: Ann <ann@example.org>\r\nSubject: Ing\xe9nieur\r\n"
                               "Date: Fri, 14 Jun 2024 10:15:00 +0000\r\n\r\nBody.\r\n"));
    ASSERT_TRUE(WriteFileBytes(NewsSearch::GroupListPath().c_str(),
                               "\ncomp.jobs.offered 0000000010 0000000001 y\r\n"
                               "misc.jobs.resumes 0000000005 0000000001 y\r\n.\r\n"));
    TLocalSearchResults& results = *windows_.localResults;
    TNGSelect& picker = *windows_.picker;
    TuEnhancedSearch& enhanced = *windows_.enhancedSearch;

    struct Case {
        const char* list;
        std::function<QListWidget*()> prepare;  // shows the window, selects a row
        std::function<std::string()> outcome;
        std::string expected;
    } cases[] = {
        {"local results",
         [&] {
             services_.openedFiles.clear();
             Array<Node, unsigned int> found;
             found[0].SetPath(article.c_str());
             results.ShowResults(found);
             KbFront(&results);
             return results.lbLocalFiles;
         },
         [&] {
             std::string opened;
             for (const std::string& path : services_.openedFiles) opened += path + "|";
             return opened;
         },
         article + "|"},
        {"picker",
         [&] {
             main_->Core().c.groups = HXIList{};
             main_->Refresh();
             KbFront(&picker);
             SettlePicker();
             picker.lbNewsGroups->setFocus();
             picker.lbNewsGroups->setCurrentRow(1);
             return picker.lbNewsGroups;
         },
         [&] {
             return Lines(main_->lbNewsGroupsSelected).size() == 1
                        ? Lines(main_->lbNewsGroupsSelected)[0]
                        : std::to_string(main_->lbNewsGroupsSelected->count()) + " groups";
         },
         "misc.jobs.resumes"},
        {"enhanced search words",
         [&] {
             enhanced.ebWord->clear();
             enhanced.lbWordList->clear();
             enhanced.lbWordList->addItems({"remote", "pie tin"});
             KbFront(&enhanced);
             enhanced.lbWordList->setFocus();
             enhanced.lbWordList->setCurrentRow(1);
             return enhanced.lbWordList;
         },
         [&] {
             return enhanced.ebWord->text().toStdString() + "|" +
                    std::to_string(enhanced.lbWordList->count());
         },
         "pie tin|1"},
        {"filter lines",
         [&] {
             main_->Core().c.filter.lines = {" <must contain> welder", " <must not contain> spam"};
             main_->Core().c.filter.selected = 1;
             main_->Core().SetWords("");
             main_->TabbedNotebook1->setCurrentIndex(2);
             main_->Refresh();
             KbFront(main_);
             main_->lbSearchFilter->setFocus();
             return main_->lbSearchFilter;
         },
         [&] {
             return main_->edContains3->text().toStdString() + "|" +
                    std::to_string(main_->lbSearchFilter->count());
         },
         "spam|1"},
    };
    for (const Case& c : cases) {
        // The keys, then the mouse's double click they stand for.
        for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Space), 0}) {
            SCOPED_TRACE(std::string(c.list) + (key ? ", key " + std::to_string(key) : ", mouse"));
            QListWidget* list = c.prepare();
            ASSERT_FALSE(list->selectedItems().isEmpty());
            if (key == 0) {
                const QPoint row = list->visualItemRect(list->selectedItems()[0]).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
            } else {
                QTest::keyClick(list, static_cast<Qt::Key>(key),
                                key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            }
            EXPECT_EQ(c.outcome(), c.expected);
            if (list->window() != main_) list->window()->hide();
        }
    }

    // A row only framed (the list just got the keyboard) is selected and
    // opened; an empty list opens nothing.
    services_.openedFiles.clear();
    results.lbLocalFiles->clearSelection();
    KbFront(&results);
    ASSERT_EQ(results.lbLocalFiles->currentRow(), 0);
    QTest::keyClick(results.lbLocalFiles, Qt::Key_Space);
    EXPECT_EQ(services_.openedFiles, std::vector<std::string>{article});
    EXPECT_TRUE(results.lbLocalFiles->item(0)->isSelected());
    Array<Node, unsigned int> none;
    results.ShowResults(none);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) QTest::keyClick(results.lbLocalFiles, key);
    EXPECT_EQ(services_.openedFiles.size(), 1u);
    results.hide();
}

// F1 opens the help of the window in front; a window without a topic of its
// own opens the topic of the one it belongs to.
TEST_F(KeyboardUserTest, F1InTheWindowsWithoutAHelpButton) {
    struct Case {
        const char* window;
        QWidget* shown;
        int topic;
    } cases[] = {
        {"newsgroup picker (Search Groups)", windows_.picker.get(), 120},
        {"local results (the search types)", windows_.localResults.get(), 119},
        {"about box (the Help menu's contents)", windows_.about.get(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        services_.helpContexts.clear();
        KbFront(c.shown);
        QTest::keyClick(KbTarget(c.shown), Qt::Key_F1);
        EXPECT_EQ(services_.helpContexts, std::vector<int>{c.topic});
        c.shown->hide();
    }
}

// Return in a field answers Logon and the scheduler with Okay; a button
// that has the focus takes Return itself.
TEST_F(KeyboardUserTest, ReturnAnswersLogonAndTheSchedulerWithOkay) {
    TLogonForm& logon = *windows_.logon;
    THarvSchedulerForm& scheduler = *windows_.scheduler;
    struct Case {
        const char* where;
        QDialog* dialog;
        std::function<QWidget*()> prepare;  // the widget Return goes to
        int result;
    } cases[] = {
        {"logon, user field", &logon,
         [&] {
             logon.ckMustLogon->setChecked(true);
             logon.ebUser->setFocus();
             QTest::keyClicks(logon.ebUser, "ann");
             return logon.ebUser;
         },
         1},
        {"logon, second password field", &logon,
         [&] {
             logon.ebPass1->setFocus();
             QTest::keyClicks(logon.ebPass1, "pw");
             logon.ebPass2->setFocus();
             QTest::keyClicks(logon.ebPass2, "pw");
             return logon.ebPass2;
         },
         1},
        {"logon, Cancel focused", &logon,
         [&] {
             logon.btnLogonCancel->setFocus();
             return logon.btnLogonCancel;
         },
         9},
        {"scheduler, interval field", &scheduler,
         [&] {
             scheduler.ebIntervalInMinutes->setFocus();
             return scheduler.ebIntervalInMinutes;
         },
         1},
        {"scheduler, minute field", &scheduler,
         [&] {
             scheduler.ebMin->setFocus();
             return scheduler.ebMin;
         },
         1},
        {"scheduler, Cancel focused", &scheduler,
         [&] {
             scheduler.btnCancel->setFocus();
             return scheduler.btnCancel;
         },
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        c.dialog->setResult(-1);
        KbFront(c.dialog);
        QWidget* target = c.prepare();
        ASSERT_EQ(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_FALSE(c.dialog->isVisible());
        EXPECT_EQ(c.dialog->result(), c.result);
        c.dialog->hide();
    }
    // Okay by Return stored what was typed.
    EXPECT_EQ(std::string(SetupInfo->GetLogonUser().c_str()), "ann");
}

// Tab reaches the scheduler's list, the arrow keys choose its rows, and "-"
// is disabled while no row is chosen.
TEST_F(KeyboardUserTest, TheSchedulersListByTabAndArrowsAndMinusOnlyForAChosenRow) {
    THarvSchedulerForm& form = *windows_.scheduler;
    services_.openAnswers = {"/d/jobs.sea", "/e/cars.sea"};
    form.Button1->click();
    form.Button1->click();
    form.lbSearches->clearSelection();
    KbFront(&form);
    form.ebIntervalInMinutes->setFocus();
    EXPECT_FALSE(form.Button2->isEnabled());

    QTest::keyClick(form.ebIntervalInMinutes, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form.lbSearches);
    QTest::keyClick(form.lbSearches, Qt::Key_End);
    EXPECT_EQ(form.lbSearches->currentRow(), 1);
    EXPECT_TRUE(form.Button2->isEnabled());
    QTest::keyClick(form.lbSearches, Qt::Key_Home);
    EXPECT_EQ(form.lbSearches->currentRow(), 0);
    ASSERT_TRUE(form.Button2->isEnabled());
    form.Button2->setFocus();
    QTest::keyClick(form.Button2, Qt::Key_Space);  // "-" pressed by the keys
    EXPECT_EQ(Lines(form.lbSearches), std::vector<std::string>{"cars.sea\t/e/"});
    EXPECT_TRUE(form.isVisible());

    // The last row removed: nothing is chosen and "-" is disabled.
    ASSERT_TRUE(form.Button2->isEnabled());  // the row left is chosen
    QTest::keyClick(form.Button2, Qt::Key_Space);
    EXPECT_EQ(form.lbSearches->count(), 0);
    EXPECT_FALSE(form.Button2->isEnabled());
    form.hide();
}

// Escape or Cancel in "Enhanced search" leaves the word edit as it was: a
// word can be typed and added at once; only a word list keeps it disabled.
TEST_F(KeyboardUserTest, ACancelledEnhancedSearchLeavesTheWordEditAsItWas) {
    TuEnhancedSearch& dialog = *windows_.enhancedSearch;
    main_->TabbedNotebook1->setCurrentIndex(2);
    KbFront(main_);
    struct Case {
        const char* how;
        std::string before;  // typed into the word edit first
        bool escape;         // else Cancel
    } cases[] = {
        {"Escape on an empty edit", "", true},
        {"Cancel on an empty edit", "", false},
        {"Escape on a typed word", "pear", true},
        {"Cancel on a phrase with '>' in it", "a > b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        main_->Core().c.filter.lines.clear();
        main_->Core().SetWords("");
        main_->Refresh();
        main_->edContains3->setFocus();
        QTest::keyClicks(main_->edContains3, QString::fromStdString(c.before));
        QTest::keyClick(main_->edContains3, Qt::Key_Escape);  // the phrase warning goes
        services_.boxes.clear();
        bool shown = false;
        QTimer::singleShot(0, &dialog, [&] {
            shown = QTest::qWaitForWindowActive(&dialog);
            if (c.escape)
                QTest::keyClick(KbTarget(&dialog), Qt::Key_Escape);
            else
                dialog.btnCancel->click();
        });
        main_->btnMoreWords->click();
        ProcessQtEvents(20);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(main_->edContains3->isEnabled());
        EXPECT_EQ(main_->edContains3->text().toStdString(), c.before);

        main_->edContains3->setFocus();
        QTest::keyClicks(main_->edContains3, "x");
        main_->btnAdd->click();
        EXPECT_TRUE(services_.boxes.empty()) << services_.boxes[0].text;
        EXPECT_EQ(Lines(main_->lbSearchFilter),
                  std::vector<std::string>{" <must contain> " + c.before + "x"});
    }

    // A word list made by Okay stays in a disabled edit after a Cancel, and
    // "Add" takes it.
    main_->Core().c.filter.lines.clear();
    main_->Core().SetWords("");
    main_->Refresh();
    QTimer::singleShot(0, &dialog, [&] {
        dialog.ebWord->setText("remote");
        dialog.btnButton1->click();
        dialog.btnOkay->click();
    });
    main_->btnMoreWords->click();
    const std::string list = main_->Core().c.words;
    ASSERT_NE(list.find('\t'), std::string::npos);
    QTimer::singleShot(0, &dialog, [&] { dialog.btnCancel->click(); });
    main_->btnMoreWords->click();
    EXPECT_FALSE(main_->edContains3->isEnabled());
    EXPECT_EQ(main_->Core().c.words, list);
    main_->btnAdd->click();
    EXPECT_EQ(main_->Core().c.filter.lines, std::vector<std::string>{" <must contain> " + list});
}

// The phrase warning is a line under the word edit: every key typed reaches
// the edit, no window comes up, and Escape or its time takes it away.
TEST_F(KeyboardUserTest, ThePhraseWarningGoesByEscapeOrByItself) {
    main_->TabbedNotebook1->setCurrentIndex(2);
    KbFront(main_);
    main_->edContains3->setFocus();
    const QWidgetList before = QApplication::topLevelWidgets();
    auto warningShown = [&] { return main_->pnPhraseWarning->isVisible(); };

    QTest::keyClicks(main_->edContains3, "remote work");
    EXPECT_EQ(main_->edContains3->text(), "remote work");
    ASSERT_TRUE(warningShown());
    EXPECT_EQ(main_->stPhraseWarning->text().toStdString(), kPhraseWarningText);
    auto* caption = main_->pnPhraseWarning->findChild<QLabel*>("stPhraseWarningCaption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "Warning");
    EXPECT_EQ(QApplication::topLevelWidgets(), before);
    EXPECT_EQ(QApplication::focusWidget(), main_->edContains3);

    QTest::keyClick(main_->edContains3, Qt::Key_Escape);
    EXPECT_FALSE(warningShown());
    EXPECT_EQ(main_->edContains3->text(), "remote work");
    // Escape with no warning up changes nothing.
    QTest::keyClick(main_->edContains3, Qt::Key_Escape);
    EXPECT_EQ(main_->edContains3->text(), "remote work");

    // By itself: its time is up.
    auto* time = main_->findChild<QTimer*>("PhraseWarningTime");
    ASSERT_NE(time, nullptr);
    QTest::keyClicks(main_->edContains3, ",");
    ASSERT_TRUE(warningShown());
    EXPECT_TRUE(time->isActive());
    time->setInterval(0);
    time->start();
    for (int turn = 0; turn < 200 && warningShown(); ++turn) ProcessQtEvents(5);
    EXPECT_FALSE(warningShown());
    EXPECT_EQ(main_->edContains3->text(), "remote work,");
    time->setInterval(8000);
}

}  // namespace
