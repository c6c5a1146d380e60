// Every Help button and menu entry shows the topic of its own window: the
// help window's text, as the user reads it, begins with the window's heading.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTextBrowser>

#include <functional>
#include <string>

#include "agent/ioSetupInfo.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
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
    QtTestApp();
    LoadShippedHelp();
    TestHome home;
    QtWindowServices services;
    services.Install();
    HarvoxWindows windows;
    windows.Create(CreateSetupInfo());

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

    windows.Destroy();
    DestroySetupInfo();
}

}  // namespace
