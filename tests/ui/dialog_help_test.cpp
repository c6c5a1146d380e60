// Help opened from a modal dialog: the window stack as the desktop keeps it
// (each window above the one it belongs to), where the keyboard goes, and
// what Escape closes. And Escape in the logon dialog, which is Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "agent/ioSetupInfo.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "tests/ui/BoxRecordingServices.h"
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
