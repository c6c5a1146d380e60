#include "ui/QtWindowServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeySequence>
#include <QMessageBox>
#include <QMetaObject>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/FileSystem.h"
#include "ui/DesktopOpen.h"
#include "ui/WindowText.h"

using wintext::Q;
using wintext::S;
using wintext::ShownParts;

namespace {

QWidget* BoxParent() { return QApplication::activeWindow(); }

// F1 in a box or a file dialog, which have no help topic of their own,
// opens the help of the window they belong to: the first of the owner and
// the windows above it that has a help key.
void OwnersHelpKey(QWidget* dialog, QWidget* owner) {
    auto* key = new QShortcut(QKeySequence::HelpContents, dialog);
    QObject::connect(key, &QShortcut::activated, dialog, [owner = QPointer<QWidget>(owner)] {
        const QList<QKeySequence> help = QKeySequence::keyBindings(QKeySequence::HelpContents);
        for (QWidget* w = owner ? owner->window() : nullptr; w;
             w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
            for (QShortcut* s : w->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly)) {
                if (s->isEnabled() && help.contains(s->key())) {
                    emit s->activated();
                    return;
                }
            }
        }
    });
}

// Table rows (indented lines) in a fixed-pitch font and unwrapped, so that
// the columns their spaces make line up.
void FixedPitchTableRows(QTextDocument* document) {
    QTextCharFormat fixed;
    fixed.setFontFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    fixed.setFontFixedPitch(true);
    fixed.setFontStyleHint(QFont::TypeWriter);
    QTextBlockFormat unwrapped;
    unwrapped.setNonBreakableLines(true);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        if (line.trimmed().isEmpty() || !line.front().isSpace()) continue;
        QTextCursor row(block);
        row.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        row.mergeCharFormat(fixed);
        row.mergeBlockFormat(unwrapped);
    }
}

// Qt's own file dialog, so that its keys and columns are the program's:
// F1 opens the owner's help, and the Size, Type and Date columns are as
// wide as what they show. A start that names a file opens its folder with
// the file chosen.
std::string RunFileDialog(const std::string& title, const std::string& accept,
                          const std::string& start, const std::string& filter, bool save) {
    QWidget* owner = BoxParent();
    QFileDialog dialog(owner, Q(title), QString(), Q(QtWindowServices::QtFilter(filter)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!accept.empty()) dialog.setLabelText(QFileDialog::Accept, Q(accept));
    if (const QFileInfo at(Q(start)); at.isDir()) {
        dialog.setDirectory(at.absoluteFilePath());
    } else if (!start.empty()) {
        dialog.setDirectory(at.absolutePath());
        dialog.selectFile(at.fileName());
    }
    OwnersHelpKey(&dialog, owner);
    if (auto* details = dialog.findChild<QTreeView*>()) {
        for (int column = 1; column < details->header()->count(); ++column)
            details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return "";
    return S(dialog.selectedFiles().front());
}

// A topic of the help resources that ship with the program ("" without one).
QString ShippedHelpTopic(int context) {
    QFile f(context == 0 ? QString(":/help/contents.txt") : QString(":/help/%1.txt").arg(context));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

}  // namespace

QString QtWindowServices::FlowedHelpText(const QString& text) {
    if (text.isEmpty()) return text;
    QString out;
    bool flowing = false;  // the last line was text of a paragraph
    for (const QString& line : text.split('\n')) {
        const bool blank = line.trimmed().isEmpty();
        // An indented line (a table row) keeps a line of its own.
        const bool indented = !blank && line.front().isSpace();
        if (flowing && !blank && !indented)
            out += ' ';
        else if (!out.isEmpty() || blank)
            out += '\n';
        if (!blank) out += indented ? line : line.trimmed();
        flowing = !blank && !indented;
    }
    return out;
}

QtWindowServices::QtWindowServices() = default;

QtWindowServices::~QtWindowServices() {
    if (installed_ && &platform::Services() == this) platform::SetServices(nullptr);
    // A window outliving the application cannot be deleted any more.
    if (help_ && QCoreApplication::instance()) delete help_;
    // An opener still running is left to run: deleting it would end it.
    for (QProcess* opener : openers_) opener->disconnect();
}

void QtWindowServices::Install() {
    platform::SetServices(this);
    installed_ = true;
}

int QtWindowServices::MessageBox(const std::string& caption, const std::string& text,
                                 platform::MsgButtons buttons, platform::MsgIcon icon, bool onTop) {
    if (!QApplication::instance()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return buttons == platform::MsgButtons::Ok || buttons == platform::MsgButtons::OkCancel
                   ? platform::mrOk
                   : platform::mrNo;
    }
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case platform::MsgIcon::None: qicon = QMessageBox::NoIcon; break;
    case platform::MsgIcon::Information: qicon = QMessageBox::Information; break;
    case platform::MsgIcon::Warning: qicon = QMessageBox::Warning; break;
    case platform::MsgIcon::Error: qicon = QMessageBox::Critical; break;
    case platform::MsgIcon::Question: qicon = QMessageBox::Question; break;
    }
    QMessageBox::StandardButtons qbuttons = QMessageBox::Ok;
    switch (buttons) {
    case platform::MsgButtons::Ok: qbuttons = QMessageBox::Ok; break;
    case platform::MsgButtons::OkCancel: qbuttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case platform::MsgButtons::YesNo:
    case platform::MsgButtons::YesNoDefaultNo: qbuttons = QMessageBox::Yes | QMessageBox::No; break;
    case platform::MsgButtons::YesNoCancel:
        qbuttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    // A path in the text need not be UTF-8: it shows as group names do,
    // and the rest of the text as what it is.
    QMessageBox box(qicon, Q(caption), ShownParts(text), qbuttons, BoxParent());
    OwnersHelpKey(&box, box.parentWidget());
    // The text is shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    if (onTop) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // OK of an OK/Cancel question does what cannot be undone: Return
    // answers Cancel.
    if (buttons == platform::MsgButtons::OkCancel) box.setDefaultButton(QMessageBox::Cancel);
    if (buttons == platform::MsgButtons::YesNoDefaultNo) box.setDefaultButton(QMessageBox::No);
    // Escape and the close button answer neither Yes nor No but Cancel,
    // through a button not shown.
    QPushButton* none = nullptr;
    if (buttons == platform::MsgButtons::YesNo || buttons == platform::MsgButtons::YesNoDefaultNo) {
        none = box.addButton(QString(), QMessageBox::RejectRole);
        none->hide();
        box.setEscapeButton(none);
    }
    const int pressed = box.exec();
    if (none && box.clickedButton() == none) return platform::mrCancel;
    switch (pressed) {
    case QMessageBox::Ok: return platform::mrOk;
    case QMessageBox::Cancel: return platform::mrCancel;
    case QMessageBox::Yes: return platform::mrYes;
    case QMessageBox::No: return platform::mrNo;
    default: return buttons == platform::MsgButtons::Ok ? platform::mrOk : platform::mrCancel;
    }
}

void QtWindowServices::Beep() { QApplication::beep(); }

void QtWindowServices::SetHelpTopics(std::map<int, std::string> topics) {
    topics_ = std::move(topics);
}

void QtWindowServices::ShowHelp(int context) {
    lastHelp_ = context;
    if (!QCoreApplication::instance()) return;
    // A modal dialog blocks every window but its own: over one, the help
    // window becomes the dialog's, above it and free to take input.
    QWidget* over = QApplication::activeModalWidget();
    if (help_ && help_->parentWidget() != over) {
        help_->hide();
        help_->setParent(over, help_->windowFlags() | Qt::Dialog);
    }
    if (!help_) {
        help_ = new QDialog(over);
        help_->setObjectName("HelpWindow");
        help_->setWindowTitle("Help");
        helpText_ = new QTextBrowser(help_);
        helpText_->setObjectName("HelpText");
        auto* layout = new QVBoxLayout(help_);
        layout->addWidget(helpText_);
        help_->resize(480, 360);
        // Closed, it gives the keyboard back to the dialog it was opened over.
        QDialog* help = help_;
        QObject::connect(help_, &QDialog::finished, help_, [help] {
            QWidget* owner = help->parentWidget();
            if (owner && owner->isVisible()) owner->activateWindow();
        });
    }
    // The shipped texts' paragraphs flow to the window's width.
    helpText_->setLineWrapMode(QTextEdit::WidgetWidth);
    auto topic = topics_.find(context);
    if (topic != topics_.end())
        helpText_->setPlainText(Q(topic->second));
    else if (const QString shipped = ShippedHelpTopic(context); !shipped.isEmpty())
        helpText_->setPlainText(FlowedHelpText(shipped));
    else if (context == 0)
        helpText_->setPlainText("Help contents");
    else
        helpText_->setPlainText(QString("Help topic %1").arg(context));
    FixedPitchTableRows(helpText_->document());
    help_->show();
    help_->raise();
    help_->activateWindow();
    helpText_->setFocus(Qt::OtherFocusReason);
}

// The path's own bytes, which need not be UTF-8, are checked here and
// reach the opener unchanged.
bool QtWindowServices::OpenFolder(const std::string& path) {
    platform::FileEntry entry;
    if (path.empty() || !platform::StatEntry(path, entry, true) || !entry.IsDirectory())
        return false;
    return StartOpener(path);
}

bool QtWindowServices::OpenFile(const std::string& path) {
    platform::FileEntry entry;
    if (path.empty() || !platform::StatEntry(path, entry, true) || !entry.IsRegular()) return false;
    return StartOpener(path);
}

std::string QtWindowServices::PrintfEscaped(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // ASCII only, whatever the locale.
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                           (u >= '0' && u <= '9') || (u != 0 && std::strchr("/._-", c));
        if (plain) {
            out += c;
        } else {
            const char octal[] = {'\\', '0', static_cast<char>('0' + (u >> 6)),
                                  static_cast<char>('0' + ((u >> 3) & 7)),
                                  static_cast<char>('0' + (u & 7))};
            out.append(octal, sizeof octal);
        }
    }
    return out;
}

bool QtWindowServices::StartOpener(const std::string& path) {
    if (!QCoreApplication::instance()) return false;
    std::string absolute = path;
    if (absolute[0] != '/') {
        std::string here;
        platform::CurrentDirectory(here);
        absolute = here + "/" + path;
    }
    auto* opener = new QProcess();
    // Qt's arguments are text, and a path that is not UTF-8 would not
    // survive them: the shell turns the escaped bytes back into the path
    // and becomes the opener. The "x" keeps trailing newlines of a name.
    opener->setProgram("/bin/sh");
    opener->setArguments({"-c", "p=$(printf '%bx' \"$1\") && exec xdg-open \"${p%x}\"", "xdg-open",
                          QString::fromLatin1(PrintfEscaped(absolute).c_str())});
    // Its output goes to the terminal; its messages are kept for the box.
    opener->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    openers_.push_back(opener);
    auto done = [this, opener, path](const std::string& reason) {
        std::erase(openers_, opener);
        opener->deleteLater();
        // The box comes after the opener's signal has been handled.
        if (!reason.empty())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [path, reason] { ReportNotOpened(path, reason); },
                Qt::QueuedConnection);
    };
    QObject::connect(
        opener, &QProcess::finished, opener, [opener, done](int code, QProcess::ExitStatus status) {
            if (status == QProcess::NormalExit && code == 0) return done("");
            // Its message keeps its bytes: it may quote a path that is not UTF-8.
            std::string message = opener->readAllStandardError().trimmed().toStdString();
            std::string reason = status == QProcess::NormalExit
                                     ? "The desktop's opener, xdg-open, ended with exit status " +
                                           std::to_string(code)
                                     : std::string("The desktop's opener, xdg-open, crashed");
            reason += message.empty() ? "." : ": " + message;
            // Status 3: no program is set up to open it.
            if (status == QProcess::NormalExit && code == 3)
                reason += std::string("\n\n") + NoOpenerReason;
            done(reason);
        });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, done](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             done("The desktop's opener, xdg-open, could not be started: " +
                                  S(opener->errorString()) + ".");
                     });
    // Not on the PATH: said here, not in the shell's words.
    if (QStandardPaths::findExecutable("xdg-open").isEmpty()) {
        done(OpenerNotFoundReason);
        return true;
    }
    opener->start();
    return true;
}

std::string QtWindowServices::QtFilter(const std::string& filter) {
    if (filter.find('|') == std::string::npos) return filter;
    std::string out;
    std::size_t pos = 0;
    while (pos <= filter.size()) {
        std::size_t bar = filter.find('|', pos);
        std::string description = filter.substr(pos, bar == std::string::npos ? bar : bar - pos);
        std::string patterns;
        if (bar != std::string::npos) {
            std::size_t next = filter.find('|', bar + 1);
            patterns = filter.substr(bar + 1, next == std::string::npos ? next : next - bar - 1);
            pos = next == std::string::npos ? filter.size() + 1 : next + 1;
        } else {
            pos = filter.size() + 1;
        }
        for (char& c : patterns)
            if (c == ';') c = ' ';
        if (description.empty() && patterns.empty()) continue;
        if (!out.empty()) out += ";;";
        if (patterns.empty() || description.find('(') != std::string::npos)
            out += description;
        else
            out += description + " (" + patterns + ")";
    }
    return out;
}

std::string QtWindowServices::OpenFileDialog(const std::string& title, const std::string& dir,
                                             const std::string& filter) {
    return RunFileDialog(title, "", dir, filter, false);
}

std::string QtWindowServices::ChooseFileDialog(const std::string& title, const std::string& accept,
                                               const std::string& dir, const std::string& filter) {
    return RunFileDialog(title, accept, dir, filter, false);
}

std::string QtWindowServices::SaveFileDialog(const std::string& title, const std::string& dir,
                                             const std::string& filter) {
    return RunFileDialog(title, "", dir, filter, true);
}

void QtWindowServices::PostToGui(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !work) return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

std::time_t QtWindowServices::Now() { return std::time(nullptr); }
