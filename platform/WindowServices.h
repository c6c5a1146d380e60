// Services the program takes from the desktop: message boxes, beep, help,
// opening files and folders, file dialogs, the clock, and posting work to the
// GUI thread. The agent and the Qt-free window logic call them through this
// interface; ui/ installs the Qt implementation, tests install a fake.
#pragma once

#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace platform {

// YesNoDefaultNo: Yes and No with No as the default, for a question whose
// Yes deletes.
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo };
enum class MsgIcon { None, Information, Warning, Error, Question };

// Button results, numbered as the form library numbers its modal results.
enum MsgResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class WindowServices {
public:
    virtual ~WindowServices() = default;

    // Shows a modal box and returns the pressed button (an MsgResult). A
    // Yes/No box closed without an answer (Escape) gives mrCancel; Return
    // in an OK/Cancel box answers Cancel.
    virtual int MessageBox(const std::string& caption, const std::string& text,
                           MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                           bool onTop = false) = 0;
    virtual void Beep() = 0;
    // Help topic by context number; 0 opens the contents.
    virtual void ShowHelp(int context) = 0;
    // Opens a folder or a file with the desktop's handler; false when it could not.
    virtual bool OpenFolder(const std::string& path) = 0;
    virtual bool OpenFile(const std::string& path) = 0;
    // File dialogs; an empty result means cancelled.
    virtual std::string OpenFileDialog(const std::string& title, const std::string& dir,
                                       const std::string& filter) = 0;
    virtual std::string SaveFileDialog(const std::string& title, const std::string& dir,
                                       const std::string& filter) = 0;
    // An open dialog whose accept button reads `accept`; by default the
    // open dialog with its own button.
    virtual std::string ChooseFileDialog(const std::string& title, const std::string& accept,
                                         const std::string& dir, const std::string& filter) {
        (void)accept;
        return OpenFileDialog(title, dir, filter);
    }
    // Posts work to the GUI thread: carried out there in the order posted; never waits.
    virtual void PostToGui(std::function<void()> work) = 0;
    // Seconds since 1970.
    virtual std::time_t Now() = 0;
};

// The installed services. Without an installed one, a headless set is used:
// boxes go to standard error and answer OK, posted work waits in an in-order
// queue.
WindowServices& Services();
// Installs (or, with nullptr, removes) the services; not owned.
void SetServices(WindowServices* services);

// An in-order, thread-safe queue of posted work.
class PostQueue {
public:
    void Post(std::function<void()> work);
    // Runs everything posted so far (and what that posts), in order; returns the count.
    int Drain();
    std::size_t Pending() const;

private:
    mutable std::mutex lock_;
    std::deque<std::function<void()>> work_;
};

}  // namespace platform
