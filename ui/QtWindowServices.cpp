#include "ui/QtWindowServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <ctime>

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

std::string S(const QString& s) { return s.toUtf8().toStdString(); }

QWidget* BoxParent() { return QApplication::activeWindow(); }

// A topic of the help resources that ship with the program ("" without one).
QString ShippedHelpTopic(int context) {
    QFile f(context == 0 ? QString(":/help/contents.txt") : QString(":/help/%1.txt").arg(context));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

}  // namespace

QtWindowServices::QtWindowServices() = default;

QtWindowServices::~QtWindowServices() {
    if (installed_ && &platform::Services() == this) platform::SetServices(nullptr);
    // A window outliving the application cannot be deleted any more.
    if (help_ && QCoreApplication::instance()) delete help_;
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
    case platform::MsgButtons::YesNo: qbuttons = QMessageBox::Yes | QMessageBox::No; break;
    case platform::MsgButtons::YesNoCancel:
        qbuttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    QMessageBox box(qicon, Q(caption), Q(text), qbuttons, BoxParent());
    // The text is shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    if (onTop) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    switch (box.exec()) {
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
    if (!help_) {
        help_ = new QDialog();
        help_->setObjectName("HelpWindow");
        help_->setWindowTitle("Help");
        helpText_ = new QTextBrowser(help_);
        helpText_->setObjectName("HelpText");
        auto* layout = new QVBoxLayout(help_);
        layout->addWidget(helpText_);
        help_->resize(480, 360);
    }
    auto topic = topics_.find(context);
    if (topic != topics_.end())
        helpText_->setPlainText(Q(topic->second));
    else if (const QString shipped = ShippedHelpTopic(context); !shipped.isEmpty())
        helpText_->setPlainText(shipped);
    else if (context == 0)
        helpText_->setPlainText("Help contents");
    else
        helpText_->setPlainText(QString("Help topic %1").arg(context));
    help_->show();
    help_->raise();
}

bool QtWindowServices::OpenFolder(const std::string& path) {
    QFileInfo info(Q(path));
    if (path.empty() || !info.isDir()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool QtWindowServices::OpenFile(const std::string& path) {
    QFileInfo info(Q(path));
    if (path.empty() || !info.isFile()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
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
    return S(QFileDialog::getOpenFileName(BoxParent(), Q(title), Q(dir), Q(QtFilter(filter))));
}

std::string QtWindowServices::SaveFileDialog(const std::string& title, const std::string& dir,
                                             const std::string& filter) {
    return S(QFileDialog::getSaveFileName(BoxParent(), Q(title), Q(dir), Q(QtFilter(filter))));
}

void QtWindowServices::PostToGui(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !work) return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

std::time_t QtWindowServices::Now() { return std::time(nullptr); }
