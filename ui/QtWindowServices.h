// The window services on Qt: message boxes, beep, help, opening files and
// folders with the desktop's handler, file dialogs, the clock, and posting
// work to the GUI thread through Qt's queued invocation.
#pragma once

#include <QPointer>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowServices.h"

class QDialog;
class QProcess;
class QTextBrowser;

class QtWindowServices : public platform::WindowServices {
public:
    QtWindowServices();
    ~QtWindowServices() override;
    QtWindowServices(const QtWindowServices&) = delete;
    QtWindowServices& operator=(const QtWindowServices&) = delete;

    // Makes these the installed services (and removes them on destruction).
    void Install();

    int MessageBox(const std::string& caption, const std::string& text,
                   platform::MsgButtons buttons = platform::MsgButtons::Ok,
                   platform::MsgIcon icon = platform::MsgIcon::None, bool onTop = false) override;
    // Not modal, shown without taking the keyboard from the window typed in.
    void Beep() override;
    // Shows the topic's text in the help window: the one set, else the one
    // shipped in the help resources (its paragraphs flowed), else "Help
    // topic N". Opened from a
    // modal dialog, the help window is that dialog's own: it shows above it
    // and takes the keyboard (Escape closes it alone).
    void ShowHelp(int context) override;
    // Only an existing directory, or an existing regular file, is opened, by
    // the desktop's opener (xdg-open) run in the background: true once it
    // started. When it ends with a failure, a box names the path and why.
    bool OpenFolder(const std::string& path) override;
    bool OpenFile(const std::string& path) override;
    // The file dialogs are Qt's own, never the desktop's: F1 in them opens
    // the help of the window they belong to, as it does in a box.
    // The filter may be in the "Text (*.txt)|*.txt|..." form or Qt's own.
    std::string OpenFileDialog(const std::string& title, const std::string& dir,
                               const std::string& filter) override;
    // Its title and its accept button's text as given.
    std::string ChooseFileDialog(const std::string& title, const std::string& accept,
                                 const std::string& dir, const std::string& filter) override;
    std::string SaveFileDialog(const std::string& title, const std::string& dir,
                               const std::string& filter) override;
    // Queued to the application object: run by its event loop in order.
    // Dropped when there is no application.
    void PostToGui(std::function<void()> work) override;
    std::time_t Now() override;

    // The help texts by context number (0: the contents).
    void SetHelpTopics(std::map<int, std::string> topics);
    // The context last shown, -1 before any.
    int LastHelpContext() const { return lastHelp_; }
    // Openers started and not yet ended.
    std::size_t OpenersRunning() const { return openers_.size(); }

    // A help text as the window shows it: the lines of a paragraph joined
    // into one, to be wrapped at the window's width; blank lines and
    // indented lines (table rows) stay as they are.
    static QString FlowedHelpText(const QString& text);

    // "Text (*.txt)|*.txt|All (*.*)|*.*" as Qt's "Text (*.txt);;All (*.*)".
    static std::string QtFilter(const std::string& filter);

    // The bytes for printf's %b: letters, digits and "/._-" as they are,
    // every other byte as \0 and three octal digits.
    static std::string PrintfEscaped(const std::string& bytes);

private:
    bool StartOpener(const std::string& path);

    std::map<int, std::string> topics_;
    // The help window dies with the dialog it was opened over.
    QPointer<QDialog> help_;
    QPointer<QTextBrowser> helpText_;
    // Openers still running.
    std::vector<QProcess*> openers_;
    int lastHelp_ = -1;
    bool installed_ = false;
};
