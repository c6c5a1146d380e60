// Tab goes through each window's controls as the form reads, top to bottom
// and, within a row, left to right.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "agent/ioSetupInfo.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "ui/uAbout.h"
#include "ui/uExtendedSearch.h"
#include "ui/uHXI.h"
#include "ui/uHarvScheduler.h"
#include "ui/uHarvoxLog.h"
#include "ui/uLocalSearch.h"
#include "ui/uLogonForm.h"
#include "ui/uNGSelect.h"

namespace {

// The names of the controls Tab reaches from `first`, in turn, until it
// comes back; unnamed ones by their class.
std::vector<std::string> TabChain(QWidget* window, QWidget* first) {
    std::vector<std::string> chain;
    // Focus is read back from the application because `first` may hand focus elsewhere or refuse
    // it; then the chain is empty.
    first->setFocus(Qt::TabFocusReason);
    QWidget* start = QApplication::focusWidget();
    if (!start) return chain;
    QWidget* at = start;
    // At most 60 presses, so a cycle that never returns to `start` still ends.
    for (int i = 0; i < 60; ++i) {
        // A date edit takes Tab through its own sections first.
        const std::string name = at->objectName().isEmpty() ? at->metaObject()->className()
                                                            : at->objectName().toStdString();
        // Consecutive repeats are collapsed, so dtStartDate is listed once however many presses
        // stay inside it.
        if (chain.empty() || chain.back() != name) chain.push_back(name);
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
        // Stops on returning to the start, on focus being lost, or on focus moving to a widget
        // outside `window`.
        if (!at || at == start || !window->isAncestorOf(at)) break;
    }
    return chain;
}

using Chain = std::vector<std::string>;

TEST(TabOrder, EveryWindowFromTopToBottom) {
    QtTestApp();
    TestHome home;
    FakeWindowServices services;
    // Clears any setup info left by an earlier test, so Create gets the one CreateSetupInfo builds
    // now.
    DestroySetupInfo();
    HarvoxWindows windows;
    windows.Create(CreateSetupInfo());
    THXI01& m = *windows.main;
    // Turns the notebook and returns the main window, so all four pages are walked inside the same
    // top-level window.
    auto page = [&](int index) {
        m.TabbedNotebook1->setCurrentIndex(index);
        return &m;
    };
    // show makes the window ready and returns it, first gives the widget Tab starts from, and
    // chain lists the expected names in Tab order.
    struct Case {
        const char* window;
        std::function<QWidget*()> show;
        std::function<QWidget*()> first;
        Chain chain;
    } cases[] = {
        {"Search Operations",
         [&] { return page(0); },
         [&] { return m.TabbedNotebook1->tabBar(); },
         {"qt_tabwidget_tabbar", "btnSearchNow", "btnLocalSearch", "btnSearchScheduler",
          "btnCleanup", "btnExit", "btnSOHelp"}},
        {"Search Groups",
         [&] { return page(1); },
         [&] { return m.TabbedNotebook1->tabBar(); },
         {"qt_tabwidget_tabbar", "lbNewsGroupsSelected", "btnNGAdd", "btnNGRemove", "btnNGEmpty",
          "btnSGHelp"}},
        {"Search Filter",
         [&] { return page(2); },
         [&] { return m.TabbedNotebook1->tabBar(); },
         {"qt_tabwidget_tabbar", "cbSearchNames", "lbSearchFilter", "rbMustContain",
          "cbAndOrNotSelection", "edContains3", "btnAdd", "btnEdit", "btnDelete", "btnEmpty",
          "btnMoreWords", "btnSFHelp"}},
        {"Program Options",
         [&] { return page(3); },
         [&] { return m.TabbedNotebook1->tabBar(); },
         {"qt_tabwidget_tabbar", "ebHost", "ebPort", "ebOutputDirectory", "cbExtension", "ckNormal",
          "ckLogAppend", "RestoreDefaults", "EditLog", "Button1", "btnShowLogonForm", "btnPOHelp"}},
        {"logon",
         [&] {
             // Checked before showing; the expected chain for this window runs through ebUser,
             // ebPass1 and ebPass2.
             windows.logon->ckMustLogon->setChecked(true);
             return windows.logon.get();
         },
         [&] { return windows.logon->ckMustLogon; },
         {"ckMustLogon", "ebUser", "ebPass1", "ebPass2", "ckShowLogon", "btnLogonOkay",
          "btnLogonHelp", "btnLogonCancel"}},
        {"activity",
         [&] { return windows.activity.get(); },
         [&] { return windows.activity->lbHarvoxMessages; },
         {"lbHarvoxMessages", "btnResetTimer", "btnResetCounters", "btnResetResults",
          "btnHideHarvox", "btnSearchNow", "btnGetNewList", "btnHelp"}},
        {"scheduler",
         [&] { return windows.scheduler.get(); },
         [&] { return windows.scheduler->ebHour; },
         // "-" is disabled while no row of the empty list is chosen.
         {"ebHour", "ebMin", "ckAM", "ebIntervalInMinutes", "lbSearches", "Button1", "btnEmpty",
          "btnOkay", "btnHelp", "btnCancel", "dtStartDate"}},
        {"enhanced search",
         [&] { return windows.enhancedSearch.get(); },
         [&] { return windows.enhancedSearch->ckOneOrMore; },
         {"ckOneOrMore", "ebWord", "btnButton1", "btnButton2", "btnButton3", "lbWordList",
          "btnOkay", "btnCancel", "btnHelp"}},
        {"newsgroup picker",
         [&] { return windows.picker.get(); },
         [&] { return windows.picker->lbNewsGroups; },
         {"lbNewsGroups", "ebMatch", "btnLookupKeyNow", "btnSelect", "btnDone"}},
        {"local results",
         [&] { return windows.localResults.get(); },
         [&] { return windows.localResults->ebFrom; },
         {"ebFrom", "ebDate", "ebSubject", "lbLocalFiles"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        QWidget* window = c.show();
        window->show();
        window->activateWindow();
        // Keys go to the active window, so the case cannot run until activation is seen; ASSERT
        // ends the test here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_EQ(TabChain(window, c.first()), c.chain);
        // The main window stays shown across its four pages; every other window is hidden so the
        // next one can become active.
        if (window != &m) window->hide();
    }
    // The windows are destroyed before the setup info they were created from.
    windows.Destroy();
    DestroySetupInfo();
}

}  // namespace
