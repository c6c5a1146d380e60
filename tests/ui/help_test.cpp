// Every Help button and menu entry shows the topic of its own window: the
// help window's text, as the user reads it, begins with the window's heading.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>

#include <functional>
#include <string>

#include "agent/ioSetupInfo.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "tests/ui/ProgramWindows.h"
#include "ui/QtWindowServices.h"
#include "ui/uExtendedSearch.h"
#include "ui/uHXI.h"
#include "ui/uHarvScheduler.h"
#include "ui/uHarvoxLog.h"
#include "ui/uLogonForm.h"

// The help topics as the program ships them.
static void LoadShippedHelp() { Q_INIT_RESOURCE(help); }

namespace {

std::string ShownHelp() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpWindow" && w->isVisible())
            if (auto* text = w->findChild<QTextBrowser*>("HelpText"))
                return text->toPlainText().toStdString();
    return "(no help window)";
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(Help, EachWindowsHelpShowsItsOwnTopic) {
    LoadShippedHelp();
    ProgramWindows<QtWindowServices> program;
    HarvoxWindows& windows = program.windows;

    THXI01& main = *windows.main;
    struct Case {
        const char* window;
        std::function<void()> press;
        const char* heading;
        const char* section;  // a shared topic: the part about this window
    } cases[] = {
        {"Program Options", [&] { main.btnPOHelp->click(); }, "Program Options", ""},
        {"Search Groups", [&] { main.btnSGHelp->click(); }, "Search Groups", ""},
        {"Search Filter", [&] { main.btnSFHelp->click(); }, "Search Filter", ""},
        {"Search Operations", [&] { main.btnSOHelp->click(); }, "Search Operations", ""},
        {"Help menu", [&] { main.Help1->trigger(); }, "The Harvox - Help contents", ""},
        {"Related Products", [&] { main.RelatedProducts1->trigger(); }, "Related Products", ""},
        {"activity window", [&] { windows.activity->btnHelp->click(); }, "Activity window", ""},
        {"enhanced search", [&] { windows.enhancedSearch->btnHelp->click(); }, "Enhanced search",
         ""},
        {"scheduler", [&] { windows.scheduler->btnHelp->click(); },
         "Scheduler and logon information", "\nSearch Scheduler\n"},
        {"logon dialog", [&] { windows.logon->btnLogonHelp->click(); },
         "Scheduler and logon information", "\nLogon Information\n"},
    };
    for (const Case& c : cases) {
        c.press();
        const std::string shown = ShownHelp();
        EXPECT_EQ(FirstLine(shown), c.heading) << c.window;
        EXPECT_NE(shown.find(c.section), std::string::npos) << c.window;
    }

    // The scheduler's topic says what an interval of 0 does.
    windows.scheduler->btnHelp->click();
    const std::string scheduler = ShownHelp();
    EXPECT_EQ(scheduler.find("runs once"), std::string::npos);
    EXPECT_NE(scheduler.find("With an interval of 0 nothing is armed and no search runs"),
              std::string::npos);
}

// Each entry of the Help menu has a key of its own, and the key chooses it.
TEST(Help, EveryHelpMenuEntryHasAMnemonicOfItsOwn) {
    LoadShippedHelp();
    ProgramWindows<QtWindowServices> program;
    THXI01& main = *program.windows.main;
    main.show();

    auto* menu = main.findChild<QMenu*>("Help2");
    ASSERT_NE(menu, nullptr);
    QSet<QKeySequence> keys;
    for (QAction* entry : menu->actions()) {
        if (entry->isSeparator() || !entry->isEnabled()) continue;  // the dashed line
        const QKeySequence key = QKeySequence::mnemonic(entry->text());
        EXPECT_FALSE(key.isEmpty()) << entry->text().toStdString();
        EXPECT_FALSE(keys.contains(key)) << entry->text().toStdString();
        keys.insert(key);
    }
    EXPECT_EQ(QKeySequence::mnemonic(main.Website1->text()), QKeySequence(Qt::ALT | Qt::Key_W));
    EXPECT_EQ(main.Website1->text().remove('&'), "Website...");
    EXPECT_EQ(main.RelatedProducts1->text().remove('&'), "Related Products...");

    // In the open menu, R opens the Related Products topic.
    menu->popup(main.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::keyClick(menu, Qt::Key_R);
    EXPECT_EQ(program.services.LastHelpContext(), 124);
    EXPECT_FALSE(menu->isVisible());
}

// The rows of a table in a shipped topic (indented lines, their columns
// made with spaces or dot leaders) line up: each column of a table starts
// at one place across its rows.
TEST(Help, TheColumnsOfTheHelpTablesLineUp) {
    QtTestApp();
    LoadShippedHelp();
    QtWindowServices services;
    // Where the second column of a row begins: after its first gap of two
    // spaces or of a dot leader.
    const QRegularExpression gap("^\\s+\\S.*?(?:\\s{2,}|\\s\\.{2,}\\s)(?=\\S)");
    int tables = 0;
    for (int context : {0, 101, 104, 115, 119, 120, 121, 124, 125}) {
        SCOPED_TRACE(context);
        services.ShowHelp(context);
        QTextBrowser* text = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "HelpWindow") text = w->findChild<QTextBrowser*>("HelpText");
        ASSERT_NE(text, nullptr);
        // Narrow enough that a row would wrap: a row stays one line.
        text->window()->resize(240, 360);
        ProcessQtEvents(20);
        text->document()->documentLayout()->documentSize();
        std::vector<int> columns;  // the x of each row of the table at hand
        auto endTable = [&] {
            if (columns.size() > 1) ++tables;
            for (int x : columns) EXPECT_EQ(x, columns.front());
            columns.clear();
        };
        for (QTextBlock row = text->document()->begin(); row.isValid(); row = row.next()) {
            const QRegularExpressionMatch m = gap.match(row.text());
            if (!m.hasMatch()) {
                endTable();
                continue;
            }
            EXPECT_EQ(row.layout()->lineCount(), 1) << row.text().toStdString();
            QTextCursor at(row);
            at.setPosition(row.position() + static_cast<int>(m.capturedLength()));
            columns.push_back(text->cursorRect(at).x());
        }
        endTable();
    }
    EXPECT_GE(tables, 3);
}

}  // namespace
