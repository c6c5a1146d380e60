/*
 * Supplies the process-wide services object and a headless fallback whose posted work waits in a
 * PostQueue until a caller drains it. Services returns whatever SetServices last stored, or else
 * one headless instance built on first use. PostQueue guards its deque with a mutex, so Post and
 * Pending may run on any thread.
 */
#include "platform/WindowServices.h"

#include <atomic>
#include <cstdio>

namespace platform {

void PostQueue::Post(std::function<void()> work) {
    std::lock_guard<std::mutex> g(lock_);
    work_.push_back(std::move(work));
}

int PostQueue::Drain() {
    int n = 0;
    for (;;) {
        std::function<void()> next;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (work_.empty()) return n;
            next = std::move(work_.front());
            work_.pop_front();
        }
        // An empty function is popped and counted but not called.
        if (next) next();
        ++n;
    }
}

std::size_t PostQueue::Pending() const {
    std::lock_guard<std::mutex> g(lock_);
    return work_.size();
}

namespace {

class HeadlessServices : public WindowServices {
public:
    int MessageBox(const std::string& caption, const std::string& text, MsgButtons buttons, MsgIcon,
                   bool) override {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        // Every Yes/No kind of box answers No; Ok and OkCancel boxes answer OK.
        return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ||
                       buttons == MsgButtons::YesNoDefaultNo
                   ? mrNo
                   : mrOk;
    }
    void Beep() override {}
    void ShowHelp(int) override {}
    bool OpenFolder(const std::string&) override { return false; }
    bool OpenFile(const std::string&) override { return false; }
    std::string OpenFileDialog(const std::string&, const std::string&,
                               const std::string&) override {
        return {};
    }
    std::string SaveFileDialog(const std::string&, const std::string&,
                               const std::string&) override {
        return {};
    }
    void PostToGui(std::function<void()> work) override { queue.Post(std::move(work)); }
    std::time_t Now() override { return std::time(nullptr); }

    PostQueue queue;
};

HeadlessServices& Headless() {
    // A function-local static is built on first call only, so a program that installs its own
    // services never builds this one.
    static HeadlessServices h;
    return h;
}

std::atomic<WindowServices*> installed{nullptr};

}  // namespace

WindowServices& Services() {
    WindowServices* s = installed.load();
    return s ? *s : Headless();
}

void SetServices(WindowServices* services) { installed.store(services); }

}  // namespace platform
