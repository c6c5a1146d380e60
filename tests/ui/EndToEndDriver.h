// Drives the program's windows as a user does: types into edits, clicks
// buttons, picks from lists, and lets the event loop run (the activity
// window's timer, the agent's hand-overs) until what the user waits for has
// happened, or a bounded time has passed.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agent/ioSetupInfo.h"
#include "agent/uHarvThread.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "tests/ui/WindowTestHelpers.h"
#include "ui/HarvoxLogCore.h"
#include "ui/uHXI.h"
#include "ui/uHarvoxLog.h"
#include "ui/uNGSelect.h"

namespace endtoend {

// Runs posted work and Qt's events until cond holds; false when it did not
// within the time.
inline bool WaitUntil(FakeWindowServices& services, const std::function<bool()>& cond,
                      int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        services.Drain();
        ProcessQtEvents();
        if (cond()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ProcessQtEvents(20);
    }
}

// One key pressed and released on the widget, as the keyboard sends it.
inline void PressKey(QWidget* widget, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Replaces the edit's text by typing it (ASCII), as the keyboard does: the
// edit's "edited" notifications and key handlers run for each key.
inline void TypeInto(QLineEdit* edit, const std::string& text) {
    edit->setFocus();
    edit->selectAll();
    PressKey(edit, Qt::Key_Backspace);
    for (char ch : text) {
        const char upper = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
        PressKey(edit, static_cast<unsigned char>(upper), QString(QChar::fromLatin1(ch)));
    }
}

inline std::string Text(const QLabel* label) { return label->text().toStdString(); }
inline std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

// True when the list view draws every line of its list (each has a place
// on the view), as the user needs to see and click them.
inline bool RowsShown(QListWidget* list) {
    for (int i = 0; i < list->count(); ++i)
        if (!list->visualItemRect(list->item(i)).isValid()) return false;
    return true;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The activity window's lines (newest first) that end with the text.
inline int LinesEndingWith(const QListWidget* list, const std::string& end) {
    int n = 0;
    for (const std::string& l : Lines(list))
        if (l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0) ++n;
    return n;
}

// A run that is over as the activity window shows it: no agent, its lines
// taken, the run clock stopped, Stop disabled (no schedule).
inline bool RunIsOver(FakeWindowServices& services, THarvoxLog& activity) {
    return !IsAgentRunning() && activity.Core().QueuedCount() == 0 && activity.Core().idle == 1 &&
           !activity.btnStop->isEnabled() && services.posted.Pending() == 0;
}

inline bool WaitForRunEnd(FakeWindowServices& services, THarvoxLog& activity, int seconds = 90) {
    return WaitUntil(
        services, [&] { return RunIsOver(services, activity); }, seconds);
}

// The names of the files in a directory, sorted.
inline std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The value of a header line of a saved article ("" without it).
inline std::string HeaderValue(const std::string& file, const std::string& name) {
    const std::string bytes = ReadFileBytes(file);
    const std::string key = name + ": ";
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        if (end == at) break;  // the empty line after the header
        if (bytes.compare(at, key.size(), key) == 0)
            return bytes.substr(at + key.size(), end - at - key.size());
        at = end + 2;
    }
    return "";
}

// The Message-IDs of the articles saved in a directory, sorted.
inline std::vector<std::string> SavedMessageIds(const std::string& dir) {
    std::vector<std::string> ids;
    for (const std::string& name : FilesIn(dir))
        ids.push_back(HeaderValue(dir + "/" + name, "Message-ID"));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The captions and texts of the boxes shown since `from`, for messages.
inline std::string BoxesSince(const FakeWindowServices& services, std::size_t from) {
    std::string all;
    for (std::size_t i = from; i < services.boxes.size(); ++i)
        all += "[" + services.boxes[i].caption + ": " + services.boxes[i].text + "] ";
    return all;
}

// Program Options: the news server's host and port typed in.
inline void SetServer(THXI01& main, const std::string& host, int port) {
    main.TabbedNotebook1->setCurrentIndex(3);
    TypeInto(main.ebHost, host);
    TypeInto(main.ebPort, std::to_string(port));
}

// Search Groups: "Add" opens the picker; the key is looked up and the group
// picked with "Select"; "Close" hides the picker. False (with the reason)
// when a step did not happen.
inline bool PickGroup(FakeWindowServices& services, THXI01& main, TNGSelect& picker,
                      const std::string& key, const std::string& group, std::string& why) {
    main.TabbedNotebook1->setCurrentIndex(1);
    main.btnNGAdd->click();
    auto settled = [&] { return !picker.Core().LoaderRunning() && services.posted.Pending() == 0; };
    if (!WaitUntil(
            services, [&] { return picker.isVisible() && settled(); }, 30)) {
        why = "the picker did not open and settle";
        return false;
    }
    TypeInto(picker.ebMatch, key);
    picker.btnLookupKeyNow->click();
    if (!WaitUntil(
            services, [&] { return settled() && Contains(Lines(picker.lbNewsGroups), group); },
            30)) {
        why = "the look-up of " + key + " did not list " + group;
        return false;
    }
    const std::vector<std::string> listed = Lines(picker.lbNewsGroups);
    const int row =
        static_cast<int>(std::find(listed.begin(), listed.end(), group) - listed.begin());
    picker.lbNewsGroups->setCurrentRow(row);
    picker.btnSelect->click();
    picker.btnDone->click();
    ProcessQtEvents();
    return true;
}

// Search Filter: a "must contain" line for the word, with "Add".
inline void AddMustContain(THXI01& main, const std::string& word) {
    main.TabbedNotebook1->setCurrentIndex(2);
    main.rbMustContain->click();
    TypeInto(main.edContains3, word);
    main.btnAdd->click();
}

// Chooses a search type from the box with the keyboard, as a user does.
inline void ChooseSearchType(THXI01& main, int type) {
    main.TabbedNotebook1->setCurrentIndex(2);
    QComboBox* box = main.cbSearchNames;
    box->setFocus();
    PressKey(box, Qt::Key_Home);
    for (int i = 0; i < type; ++i) PressKey(box, Qt::Key_Down);
}

// Before a first start: no server from the environment, the clock at the
// present, no settings.
inline void BeforeProgramStart(FakeWindowServices& services) {
    QtTestApp();
    ::unsetenv("NNTPSERVER");
    services.clock = std::time(nullptr);
    DestroySetupInfo();
}

// After the test: a run that a failed step left going ends as at the
// program's exit, then the windows and the settings go.
inline void AfterProgramEnd(std::unique_ptr<HarvoxWindows>& windows) {
    if (IsAgentRunning()) AgentStopFlag = 1;
    for (int i = 0; i < 50 && IsAgentRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    HarvThread::ForceEndActiveRun();
    if (windows) windows->Destroy();
    windows.reset();
    DestroySetupInfo();
}

}  // namespace endtoend
