// Help opened from a modal dialog: the window stack as the desktop keeps it
// (each window above the one it belongs to), where the keyboard goes, and
// what Escape closes. And Escape in the logon dialog, which is Cancel. F1 in
// a box or a file dialog opens the help of the window it belongs to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "agent/ioSetupInfo.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "tests/ui/BoxRecordingServices.h"
#include "tests/ui/ProgramWindows.h"
#include "ui/QtWindowServices.h"
#include "ui/uExtendedSearch.h"
#include "ui/uHXI.h"
#include "ui/uHarvScheduler.h"
#include "ui/uLogonForm.h"

namespace {

QWidget* WidgetOf(const QWindow* window) {
    if (!window) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) return w;
    return nullptr;
}

// The window stack from the active window down: each window, then the one
// it belongs to (its transient parent), which a window manager keeps below.
std::vector<std::string> WindowStack() {
    std::vector<std::string> stack;
    for (QWidget* w = QApplication::activeWindow(); w && stack.size() < 8;
         w = WidgetOf(w->windowHandle() ? w->windowHandle()->transientParent() : nullptr))
        stack.push_back(w->objectName().toStdString());
    return stack;
}

QDialog* HelpWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpWindow") return qobject_cast<QDialog*>(w);
    return nullptr;
}

// A key as the keyboard sends it: to the widget that has the focus.
void PressKey(int key) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

class DialogHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        QtTestApp();
        DestroySetupInfo();
        // A topic long enough to scroll.
        std::string longTopic = "Long topic\n";
        for (int i = 0; i < 200; ++i) longTopic += "line " + std::to_string(i) + "\n";
        std::map<int, std::string> topics;
        for (int context :
             {EnhancedSearchCore::HelpContext, SchedulerCore::HelpContext, LogonCore::HelpContext})
            topics[context] = longTopic;
        services_.SetHelpTopics(topics);
        services_.Install();
        windows_.Create(CreateSetupInfo());
        windows_.main->show();
        ProcessQtEvents(20);
    }
    void TearDown() override {
        windows_.Destroy();
        DestroySetupInfo();
    }

    TestHome home_;
    BoxRecordingServices services_;
    HarvoxWindows windows_;
};

TEST_F(DialogHelpTest, HelpFromADialogIsAboveItTakesTheKeysAndEscapeClosesItAlone) {
    struct Case {
        const char* dialog;
        std::function<QDialog*()> window;
        std::function<QPushButton*()> help;
    } cases[] = {
        {"uEnhancedSearch", [&] { return windows_.enhancedSearch.get(); },
         [&] { return windows_.enhancedSearch->btnHelp; }},
        {"HarvSchedulerForm", [&] { return windows_.scheduler.get(); },
         [&] { return windows_.scheduler->btnHelp; }},
        {"LogonForm", [&] { return windows_.logon.get(); },
         [&] { return windows_.logon->btnLogonHelp; }},
    };
    for (const Case& c : cases) {
        QDialog* dialog = c.window();
        struct Seen {
            std::vector<std::string> stack;
            bool keysInHelp = false, scrolled = false;
            bool helpAfterEscape = true, dialogAfterEscape = false;
            std::vector<std::string> stackAfterEscape;
            bool dialogTakesKeysAgain = false;
        } seen;
        QTimer::singleShot(0, dialog, [&] {
            c.help()->click();
            ProcessQtEvents(20);
            QDialog* help = HelpWindow();
            ASSERT_NE(help, nullptr) << c.dialog;
            seen.stack = WindowStack();
            seen.keysInHelp = help->isAncestorOf(QApplication::focusWidget());
            auto* text = help->findChild<QTextBrowser*>("HelpText");
            // Once its text is laid out, PageDown scrolls it.
            for (int i = 0; i < 100 && text && text->verticalScrollBar()->maximum() == 0; ++i)
                ProcessQtEvents(10);
            PressKey(Qt::Key_PageDown);
            seen.scrolled = text && text->verticalScrollBar()->value() > 0;
            PressKey(Qt::Key_Escape);
            ProcessQtEvents(20);
            seen.helpAfterEscape = help->isVisible();
            seen.dialogAfterEscape = dialog->isVisible();
            seen.stackAfterEscape = WindowStack();
            seen.dialogTakesKeysAgain = dialog->isAncestorOf(QApplication::focusWidget());
            dialog->reject();
        });
        dialog->exec();  // modal, as the main window runs it
        ASSERT_GE(seen.stack.size(), 2u) << c.dialog;
        EXPECT_EQ(seen.stack[0], "HelpWindow") << c.dialog;
        EXPECT_EQ(seen.stack[1], c.dialog);
        EXPECT_TRUE(seen.keysInHelp) << c.dialog;
        EXPECT_TRUE(seen.scrolled) << c.dialog;
        EXPECT_FALSE(seen.helpAfterEscape) << c.dialog;
        EXPECT_TRUE(seen.dialogAfterEscape) << c.dialog << ": Escape closed the dialog";
        ASSERT_FALSE(seen.stackAfterEscape.empty()) << c.dialog;
        EXPECT_EQ(seen.stackAfterEscape[0], c.dialog);
        EXPECT_TRUE(seen.dialogTakesKeysAgain) << c.dialog;
        EXPECT_FALSE(dialog->isVisible()) << c.dialog;
    }

    // From the main window, Help is a window of its own again.
    windows_.main->btnSOHelp->click();
    ProcessQtEvents(20);
    QDialog* help = HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->parentWidget(), nullptr);
    EXPECT_EQ(WindowStack().front(), "HelpWindow");
}

TEST_F(DialogHelpTest, EscapeAndTheCloseButtonInTheLogonDialogDoWhatCancelDoes) {
    TLogonForm& logon = *windows_.logon;
    struct Case {
        const char* how;
        std::function<void()> leave;
    } cases[] = {
        {"Escape", [] { PressKey(Qt::Key_Escape); }},
        {"close button", [&] { logon.close(); }},
        {"Cancel", [&] { logon.btnLogonCancel->click(); }},
    };
    for (const Case& c : cases) {
        bool left = false;
        QTimer::singleShot(0, &logon, [&] {
            logon.activateWindow();
            ProcessQtEvents(20);
            logon.ckMustLogon->setChecked(true);
            logon.ebUser->setText("typed-user");
            logon.ckShowLogon->setChecked(true);
            logon.ebUser->setFocus();
            c.leave();
            left = !logon.isVisible();
            if (!left) logon.done(-1);  // still open: the test fails, not hangs
        });
        const int result = logon.exec();
        EXPECT_TRUE(left) << c.how;
        EXPECT_EQ(result, 9) << c.how;
        EXPECT_EQ(std::string(SetupInfo->GetLogonUser().c_str()), "") << c.how;
        // Opened again, it shows what the settings hold, not what was typed.
        QTimer::singleShot(0, &logon, [&] { logon.btnLogonCancel->click(); });
        logon.exec();
        EXPECT_FALSE(logon.ckMustLogon->isChecked()) << c.how;
        EXPECT_FALSE(logon.ckShowLogon->isChecked()) << c.how;
        EXPECT_EQ(logon.ebUser->text().toStdString(), "") << c.how;
    }
}

}  // namespace

namespace {

// F1 in the boxes and file dialogs, which have no topic of their own: the
// help of the window they belong to opens over them, with the keys.
class OwnersHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        windows_.main->show();
        windows_.main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(windows_.main.get()));
    }

    ProgramWindows<QtWindowServices> program_;
    QtWindowServices& services_ = program_.services;
    HarvoxWindows& windows_ = program_.windows;
};

// What F1 did in the first box or file dialog that came up.
struct HelpInModal {
    std::string kind = "(none)";
    int context = -1;
    bool helpOverIt = false, keysInHelp = false;
};

// Waits for a box or a file dialog to come up over `under`, presses F1 in
// it, notes what opened, then closes the help and the box or dialog
// without an answer.
void PressF1InNextModal(QWidget* under, HelpInModal& seen, QtWindowServices& services) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, under, &seen, &services] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == under) return;
        if (!qobject_cast<QMessageBox*>(modal) && !qobject_cast<QFileDialog*>(modal)) return;
        poll->stop();
        poll->deleteLater();
        seen.kind = qobject_cast<QMessageBox*>(modal) ? "box" : "file dialog";
        // The keys go to it once it is the active window, as a window
        // manager makes a new dialog.
        modal->activateWindow();
        if (!QTest::qWaitFor([modal] { return QApplication::activeWindow() == modal; }))
            seen.kind += " (never active)";
        QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_F1);
        ProcessQtEvents(20);
        seen.context = services.LastHelpContext();
        if (QDialog* help = HelpWindow(); help && help->isVisible()) {
            seen.helpOverIt = help->parentWidget() == modal;
            seen.keysInHelp = help->isAncestorOf(QApplication::focusWidget());
            help->hide();
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    poll->start(10);
}

TEST_F(OwnersHelpTest, F1InABoxOrAFileDialogOpensTheHelpOfItsWindow) {
    THXI01& main = *windows_.main;
    const std::string results = main.ebOutputDirectory->text().toStdString();
    ASSERT_EQ(::mkdir(results.c_str(), 0700), 0);
    // Runs `open` in the modal dialog `dialog` once it is up.
    auto inDialog = [](QDialog* dialog, std::function<void()> open) {
        QTimer::singleShot(0, dialog, [dialog, open] {
            dialog->activateWindow();
            if (QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }))
                open();
            dialog->reject();
        });
        dialog->exec();
    };
    struct Case {
        const char* what;
        int page;  // the main window's page shown
        QWidget* under;
        std::function<void()> open;
        const char* kind;
        int context;
    } cases[] = {
        {"Load search", 1, &main, [&] { main.LoadSearch1->trigger(); }, "file dialog", 120},
        {"Save search", 2, &main, [&] { main.SaveSearch1->trigger(); }, "file dialog", 119},
        {"Delete search", 3, &main, [&] { main.DeleteSearch1->trigger(); }, "file dialog", 101},
        {"Cleanup", 0, &main, [&] { main.Cleanup1->trigger(); }, "box", 121},
        {"the scheduler's +", 0, windows_.scheduler.get(),
         [&] { inDialog(windows_.scheduler.get(), [&] { windows_.scheduler->Button1->click(); }); },
         "file dialog", SchedulerCore::HelpContext},
        {"a box over the logon dialog", 0, windows_.logon.get(),
         [&] { inDialog(windows_.logon.get(), [&] { windows_.logon->ckShowLogon->click(); }); },
         "box", LogonCore::HelpContext},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main.TabbedNotebook1->setCurrentIndex(c.page);
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        HelpInModal seen;
        PressF1InNextModal(c.under, seen, services_);
        c.open();
        ProcessQtEvents(20);
        EXPECT_EQ(seen.kind, c.kind);
        EXPECT_EQ(seen.context, c.context);
        EXPECT_TRUE(seen.helpOverIt);
        EXPECT_TRUE(seen.keysInHelp);
    }
    // Cleanup was asked and not answered: nothing was deleted.
    EXPECT_EQ(::access(results.c_str(), F_OK), 0);
}

}  // namespace
