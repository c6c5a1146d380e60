// The README's "First search" by the keys alone, against the private INN2
// server: every key goes to the widget that has the keyboard (or the open
// menu); Tab, the arrows, Ctrl+Tab, Space, Return and the menus' mnemonics
// are the only way through. Only the change of window that a window manager
// makes (Alt+Tab) is done for the keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "agent/NewsSearch.h"
#include "newsclient/SearchTypeNumbers.h"
#include "tests/support/InnServer.h"
#include "tests/ui/EndToEndDriver.h"
#include "ui/uExtendedSearch.h"
#include "ui/uLocalSearch.h"

using namespace endtoend;

namespace {

// Where the keys go: the open menu, else the widget with the keyboard,
// else the active window.
QWidget* KeyWalkTarget() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    return QApplication::activeWindow();
}

// One key pressed and released where the keys go, as the keyboard sends it.
void KeyWalkPress(int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                  const QString& text = QString()) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QWidget* target = KeyWalkTarget();
        if (!target) return;
        QKeyEvent event(type, key, mods, text);
        QApplication::sendEvent(target, &event);
    }
    ProcessQtEvents();
}

void KeyWalkType(const std::string& text) {
    for (char ch : text) {
        const char upper = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
        KeyWalkPress(static_cast<unsigned char>(upper), Qt::NoModifier,
                     QString(QChar::fromLatin1(ch)));
    }
}

// Tab until the control has the keyboard; false when Tab never reaches it.
bool KeyWalkTabTo(QWidget* control) {
    for (int i = 0; i < 40 && QApplication::focusWidget() != control; ++i)
        KeyWalkPress(Qt::Key_Tab);
    return QApplication::focusWidget() == control;
}

// Ctrl+Tab until the notebook shows the page.
bool KeyWalkPage(QTabWidget* book, int page) {
    for (int i = 0; i < 4 && book->currentIndex() != page; ++i)
        KeyWalkPress(Qt::Key_Tab, Qt::ControlModifier);
    return book->currentIndex() == page;
}

// Events run until the window is the active one.
bool KeyWalkActive(QWidget* window) {
    for (int i = 0; i < 200 && !window->isActiveWindow(); ++i) ProcessQtEvents(5);
    return window->isActiveWindow();
}

// What Alt+Tab does: the window manager makes the window the active one.
bool KeyWalkSwitchTo(QWidget* window) {
    if (QApplication::activeWindow() != window) window->activateWindow();
    return KeyWalkActive(window);
}

class FirstSearchByKeys : public ::testing::Test {
protected:
    void SetUp() override { BeforeProgramStart(services_); }
    void TearDown() override { AfterProgramEnd(windows_); }

    TestHome home_;
    FakeWindowServices services_;
    std::unique_ptr<HarvoxWindows> windows_;
};

TEST_F(FirstSearchByKeys, FromTheFirstStartToTheQuitWithoutTheMouse) {
    InnServer inn;
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    const std::string group = InnServer::UniqueGroupName("keys-walk");
    ASSERT_TRUE(inn.CreateGroup(group)) << inn.Error();
    inn = InnServer();  // a reader that lists the new group
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    const std::string word = "harvoxplum";
    for (int i = 1; i <= 2; ++i) {
        InnArticle a;
        a.subject = "Plum news " + std::to_string(i);
        a.body = i == 1 ? "the " + word + " is here\n" : "nothing of note\n";
        // A reader opened before a group's first article may not number it;
        // a new one does.
        if (inn.Post(group, a) <= 0) {
            ASSERT_GT(InnServer().ArticleNumber(group, a.messageId), 0);
        }
    }

    // 1. The first start shows Program Options: server and port typed in.
    CreateSetupInfo();
    windows_ = std::make_unique<HarvoxWindows>();
    windows_->Create(*SetupInfo);
    THXI01& main = *windows_->main;
    THarvoxLog& activity = *windows_->activity;
    TNGSelect& picker = *windows_->picker;
    main.show();
    ASSERT_TRUE(KeyWalkSwitchTo(&main));
    QTabWidget* book = main.TabbedNotebook1;
    ASSERT_EQ(book->currentIndex(), 3);
    ASSERT_TRUE(KeyWalkTabTo(main.ebHost));
    KeyWalkPress(Qt::Key_A, Qt::ControlModifier, "\x01");
    KeyWalkType(inn.Host());
    ASSERT_TRUE(KeyWalkTabTo(main.ebPort));
    KeyWalkPress(Qt::Key_A, Qt::ControlModifier, "\x01");
    KeyWalkType(std::to_string(inn.Port()));
    EXPECT_EQ(Text(main.ebHost), inn.Host());
    EXPECT_EQ(Text(main.ebPort), std::to_string(inn.Port()));
    const std::string results = Text(main.ebOutputDirectory);

    // 2. Search Operations: "Show Harvox", then "Get new list" there.
    ASSERT_TRUE(KeyWalkPage(book, 0));
    ASSERT_TRUE(KeyWalkTabTo(main.btnSearchNow));
    KeyWalkPress(Qt::Key_Space, Qt::NoModifier, " ");
    ASSERT_TRUE(activity.isVisible());
    ASSERT_TRUE(KeyWalkActive(&activity));
    ASSERT_TRUE(KeyWalkTabTo(activity.btnGetNewList));
    KeyWalkPress(Qt::Key_Space, Qt::NoModifier, " ");
    ASSERT_TRUE(WaitForRunEnd(services_, activity)) << BoxesSince(services_, 0);
    EXPECT_EQ(Text(activity.ebpwStatus), "   [ DONE ]");

    // 3. Search Groups: "Add" opens the picker; a key typed into "Lookup
    // Key:" and Return; the group chosen by the arrows and Return; "Close".
    ASSERT_TRUE(KeyWalkSwitchTo(&main));
    ASSERT_TRUE(KeyWalkPage(book, 1));
    ASSERT_TRUE(KeyWalkTabTo(main.btnNGAdd));
    KeyWalkPress(Qt::Key_Space, Qt::NoModifier, " ");
    auto settled = [&] {
        return !picker.Core().LoaderRunning() && services_.posted.Pending() == 0;
    };
    ASSERT_TRUE(WaitUntil(
        services_, [&] { return picker.isActiveWindow() && settled(); }, 30));
    ASSERT_TRUE(KeyWalkTabTo(picker.ebMatch));
    KeyWalkPress(Qt::Key_A, Qt::ControlModifier, "\x01");
    KeyWalkType("keys-walk");
    KeyWalkPress(Qt::Key_Return, Qt::NoModifier, "\r");
    ASSERT_TRUE(WaitUntil(
        services_, [&] { return settled() && Contains(Lines(picker.lbNewsGroups), group); }, 30));
    ASSERT_TRUE(KeyWalkTabTo(picker.lbNewsGroups));
    KeyWalkPress(Qt::Key_Home);
    for (int i = 0; i < picker.lbNewsGroups->count() &&
                    picker.lbNewsGroups->currentItem()->text().toStdString() != group;
         ++i)
        KeyWalkPress(Qt::Key_Down);
    KeyWalkPress(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(Lines(main.lbNewsGroupsSelected), std::vector<std::string>{group});
    ASSERT_TRUE(KeyWalkTabTo(picker.btnDone));
    KeyWalkPress(Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_FALSE(picker.isVisible());

    // 4. Search Filter: "must contain", the word typed and Return.
    ASSERT_TRUE(KeyWalkSwitchTo(&main));
    ASSERT_TRUE(KeyWalkPage(book, 2));
    ASSERT_TRUE(KeyWalkTabTo(main.rbMustContain));
    KeyWalkPress(Qt::Key_Space, Qt::NoModifier, " ");
    ASSERT_TRUE(KeyWalkTabTo(main.edContains3));
    KeyWalkType(word);
    KeyWalkPress(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(Lines(main.lbSearchFilter), std::vector<std::string>{" <must contain> " + word});

    // "Enhanced search": the word typed and added by Return, Okay, then
    // "Add" for the word-list line.
    TuEnhancedSearch& enhanced = *windows_->enhancedSearch;
    bool listMade = false;
    ASSERT_TRUE(KeyWalkTabTo(main.btnMoreWords));
    // The dialog's steps run once it is up (Space opens it modally).
    QTimer::singleShot(0, &enhanced, [&] {
        if (KeyWalkActive(&enhanced) && KeyWalkTabTo(enhanced.ebWord)) {
            KeyWalkType(word);
            KeyWalkPress(Qt::Key_Return, Qt::NoModifier, "\r");
            listMade = Lines(enhanced.lbWordList) == std::vector<std::string>{word};
            if (KeyWalkTabTo(enhanced.btnOkay)) KeyWalkPress(Qt::Key_Space, Qt::NoModifier, " ");
        }
        if (enhanced.isVisible()) enhanced.reject();  // a step failed: the walk goes on
    });
    KeyWalkPress(Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_TRUE(listMade);
    EXPECT_EQ(enhanced.result(), QDialog::Accepted);
    ASSERT_TRUE(KeyWalkSwitchTo(&main));  // the window manager's part when a dialog closes
    ASSERT_TRUE(KeyWalkTabTo(main.btnAdd));
    KeyWalkPress(Qt::Key_Space, Qt::NoModifier, " ");
    const std::vector<std::string> filter = Lines(main.lbSearchFilter);
    ASSERT_EQ(filter.size(), 2u);
    EXPECT_EQ(filter[1], " <must contain> ENHANCE(" + word + ")");

    // 5. The search type: "Search All" from the box at the top.
    ASSERT_TRUE(KeyWalkTabTo(main.cbSearchNames));
    KeyWalkPress(Qt::Key_Home);
    for (int i = 0; i < SearchAll && main.cbSearchNames->currentIndex() != SearchAll; ++i)
        KeyWalkPress(Qt::Key_Down);
    EXPECT_EQ(main.cbSearchNames->currentIndex(), SearchAll);

    // 6. The activity window's Search button carries the type's name.
    ASSERT_TRUE(KeyWalkPage(book, 0));
    ASSERT_TRUE(KeyWalkTabTo(main.btnSearchNow));
    KeyWalkPress(Qt::Key_Space, Qt::NoModifier, " ");
    ASSERT_TRUE(KeyWalkActive(&activity));
    EXPECT_EQ(activity.btnSearchNow->text().toStdString(), "Search All");
    ASSERT_TRUE(KeyWalkTabTo(activity.btnSearchNow));
    KeyWalkPress(Qt::Key_Space, Qt::NoModifier, " ");
    ASSERT_TRUE(WaitForRunEnd(services_, activity)) << BoxesSince(services_, 0);
    EXPECT_EQ(Text(activity.ebpwStatus), "   [ DONE ]");

    // 7. The article is saved; "Matches" opens the folder.
    EXPECT_EQ(FilesIn(results), std::vector<std::string>{"Plum news 1.TXT"});
    ASSERT_TRUE(KeyWalkSwitchTo(&main));
    ASSERT_TRUE(KeyWalkTabTo(main.btnLocalSearch));
    KeyWalkPress(Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(services_.openedFolders, std::vector<std::string>{results});

    // 8. File, "Save search" by Alt+F and S.
    const std::string seaFile = home_.path("plum.sea");
    services_.saveAnswers.push_back(seaFile);
    KeyWalkPress(Qt::Key_F, Qt::AltModifier, "f");
    ASSERT_NE(qobject_cast<QMenu*>(QApplication::activePopupWidget()), nullptr);
    KeyWalkPress(Qt::Key_S, Qt::NoModifier, "s");
    ProcessQtEvents(20);
    EXPECT_EQ(ReadFileBytes(seaFile).empty(), false);
    EXPECT_EQ(main.SearchChanged(), 0);

    // 9. "Quit" on Search Operations.
    ASSERT_TRUE(KeyWalkTabTo(main.btnExit));
    KeyWalkPress(Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(services_.boxes.empty()) << BoxesSince(services_, 0);
}

}  // namespace
