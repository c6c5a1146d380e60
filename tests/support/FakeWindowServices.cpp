/*
 * Records each call of the window services under lock_ into the public fields the test reads
 * afterwards. Message boxes and the two file dialogs take their answers from queues the test
 * filled, front first, so answers are handed out in call order. Opening a folder or file reports
 * openSucceeds, and Now reports the manual clock.
 */
#include "tests/support/FakeWindowServices.h"

int FakeWindowServices::MessageBox(const std::string& caption, const std::string& text,
                                   platform::MsgButtons buttons, platform::MsgIcon icon,
                                   bool onTop) {
    std::lock_guard<std::mutex> g(lock_);
    boxes.push_back({caption, text, buttons, icon, onTop});
    if (!boxAnswers.empty()) {
        int a = boxAnswers.front();
        boxAnswers.pop_front();
        return a;
    }
    // With no queued answer, the three Yes/No button sets get mrNo and every other set gets mrOk,
    // so a test that prepared nothing declines questions rather than confirming them.
    bool yesNo = buttons == platform::MsgButtons::YesNo ||
                 buttons == platform::MsgButtons::YesNoCancel ||
                 buttons == platform::MsgButtons::YesNoDefaultNo;
    return yesNo ? platform::mrNo : platform::mrOk;
}

void FakeWindowServices::Beep() {
    std::lock_guard<std::mutex> g(lock_);
    ++beeps;
}

void FakeWindowServices::ShowHelp(int context) {
    std::lock_guard<std::mutex> g(lock_);
    helpContexts.push_back(context);
}

bool FakeWindowServices::OpenFolder(const std::string& path) {
    std::lock_guard<std::mutex> g(lock_);
    openedFolders.push_back(path);
    return openSucceeds;
}

bool FakeWindowServices::OpenFile(const std::string& path) {
    std::lock_guard<std::mutex> g(lock_);
    openedFiles.push_back(path);
    return openSucceeds;
}

// An empty queue yields an empty string, which callers of the dialogs read as cancelled.
static std::string Pop(std::deque<std::string>& q) {
    if (q.empty()) return {};
    std::string s = q.front();
    q.pop_front();
    return s;
}

std::string FakeWindowServices::OpenFileDialog(const std::string&, const std::string&,
                                               const std::string&) {
    std::lock_guard<std::mutex> g(lock_);
    return Pop(openAnswers);
}

std::string FakeWindowServices::SaveFileDialog(const std::string&, const std::string&,
                                               const std::string&) {
    std::lock_guard<std::mutex> g(lock_);
    return Pop(saveAnswers);
}

// The time moves only when the test assigns clock; nothing here advances it.
std::time_t FakeWindowServices::Now() {
    std::lock_guard<std::mutex> g(lock_);
    return clock;
}
