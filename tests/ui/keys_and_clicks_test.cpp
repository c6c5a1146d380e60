// Keys as a user types them into the windows: every key reaches the field
// typed in, Return does what the button beside the field does, and F1 opens
// the window's help.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "agent/ioSetupInfo.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "tests/ui/WindowTestHelpers.h"
#include "ui/EnhancedSearchCore.h"
#include "ui/LogonCore.h"
#include "ui/QtWindowServices.h"
#include "ui/SchedulerCore.h"
#include "ui/uExtendedSearch.h"
#include "ui/uHXI.h"
#include "ui/uHarvScheduler.h"
#include "ui/uHarvoxLog.h"
#include "ui/uLogonForm.h"

namespace {

// Types each character into whatever has the keyboard at that moment, one
// key per turn of the event loop, as a user typing on does; then closes any
// box still up.
void TypeOn(const std::string& keys) {
    std::function<void(std::size_t)> next;
    bool done = false;
    next = [&](std::size_t i) {
        if (i == keys.size()) {
            // Boxes still up, one inside the other, are closed in turn.
            auto* closer = new QTimer(QApplication::instance());
            QObject::connect(closer, &QTimer::timeout, [closer] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    box->done(QMessageBox::Ok);
                else
                    closer->deleteLater();
            });
            closer->start(5);
            done = true;
            return;
        }
        // The next key comes whether or not this one returns at once.
        QTimer::singleShot(5, [&next, i] { next(i + 1); });
        QWidget* target = QApplication::focusWidget();
        if (!target) target = QApplication::activeModalWidget();
        if (!target) target = QApplication::activeWindow();
        if (target) QTest::keyClick(target, keys[i]);
    };
    QTimer::singleShot(0, [&next] { next(0); });
    for (int turns = 0; !done && turns < 2000; ++turns) ProcessQtEvents(5);
    ProcessQtEvents(20);
}

class KeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        QtTestApp();
        DestroySetupInfo();
        services_.Install();
        windows_.Create(CreateSetupInfo());
        main_ = windows_.main.get();
        main_->show();
        main_->activateWindow();
        ProcessQtEvents(20);
    }
    void TearDown() override {
        windows_.Destroy();
        DestroySetupInfo();
    }

    TestHome home_;
    QtWindowServices services_;
    HarvoxWindows windows_;
    THXI01* main_ = nullptr;
};

TEST_F(KeysTest, NoKeyTypedAfterABlankInAFilterWordIsLost) {
    main_->TabbedNotebook1->setCurrentIndex(2);
    main_->edContains3->setFocus();
    ProcessQtEvents(20);
    ASSERT_EQ(QApplication::focusWidget(), main_->edContains3);
    TypeOn("remote work, now");
    EXPECT_EQ(main_->edContains3->text(), "remote work, now");
    // The warning still says what it says, in a line under the field.
    ASSERT_TRUE(main_->pnPhraseWarning->isVisible());
    EXPECT_EQ(main_->stPhraseWarning->text(),
              "Phrases are treated as literal search blocks. Use another qualifier to separate "
              "search words.");
    // Return adds the line, as "Add" does.
    QTest::keyClick(main_->edContains3, Qt::Key_Return);
    EXPECT_EQ(Lines(main_->lbSearchFilter),
              std::vector<std::string>{" <must contain> remote work, now"});
    EXPECT_EQ(main_->edContains3->text(), "");
}

// Return in Enhanced Search's word field adds the word, as ">>" does.
TEST_F(KeysTest, ReturnInTheEnhancedSearchWordFieldAddsTheWord) {
    TuEnhancedSearch& dialog = *windows_.enhancedSearch;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.ebWord->setFocus();
    QTest::keyClicks(dialog.ebWord, "remote");
    QTest::keyClick(dialog.ebWord, Qt::Key_Return);
    QTest::keyClicks(dialog.ebWord, "contract");
    QTest::keyClick(dialog.ebWord, Qt::Key_Enter);
    EXPECT_EQ(Lines(dialog.lbWordList), (std::vector<std::string>{"remote", "contract"}));
    EXPECT_EQ(dialog.ebWord->text(), "");
    EXPECT_TRUE(dialog.isVisible());  // Return did not close the dialog
    dialog.hide();
}

// F1 in each window opens the topic its Help button opens.
TEST_F(KeysTest, F1OpensTheHelpOfEveryWindowAsItsHelpButtonDoes) {
    struct Case {
        const char* window;
        std::function<QWidget*()> show;
        std::function<QPushButton*()> help;
    } cases[] = {
        {"Search Operations",
         [&] {
             main_->TabbedNotebook1->setCurrentIndex(0);
             return main_;
         },
         [&] { return main_->btnSOHelp; }},
        {"Search Groups",
         [&] {
             main_->TabbedNotebook1->setCurrentIndex(1);
             return main_;
         },
         [&] { return main_->btnSGHelp; }},
        {"Search Filter",
         [&] {
             main_->TabbedNotebook1->setCurrentIndex(2);
             return main_;
         },
         [&] { return main_->btnSFHelp; }},
        {"Program Options",
         [&] {
             main_->TabbedNotebook1->setCurrentIndex(3);
             return main_;
         },
         [&] { return main_->btnPOHelp; }},
        {"activity", [&] { return static_cast<QWidget*>(windows_.activity.get()); },
         [&] { return windows_.activity->btnHelp; }},
        {"scheduler", [&] { return static_cast<QWidget*>(windows_.scheduler.get()); },
         [&] { return windows_.scheduler->btnHelp; }},
        {"logon", [&] { return static_cast<QWidget*>(windows_.logon.get()); },
         [&] { return windows_.logon->btnLogonHelp; }},
        {"enhanced search", [&] { return static_cast<QWidget*>(windows_.enhancedSearch.get()); },
         [&] { return windows_.enhancedSearch->btnHelp; }},
    };
    auto hideHelp = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "HelpWindow") w->hide();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        services_.ShowHelp(0);  // the contents, which no Help button opens
        hideHelp();
        QWidget* window = c.show();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(keys, Qt::Key_F1);
        const int byKey = services_.LastHelpContext();
        EXPECT_NE(byKey, 0);
        c.help()->click();
        EXPECT_EQ(byKey, services_.LastHelpContext());
        hideHelp();
        if (window != main_) window->hide();
    }
}

}  // namespace
