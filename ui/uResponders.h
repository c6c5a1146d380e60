// The window TResponders (Responder): a broadcast message and the e-mail
// addresses found in the results. Not reachable from the main window; its
// scan and send commands do nothing.
#pragma once

#include <QDialog>

#include "ui/FileOpenDialog.h"

class QAction;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;

class TResponders : public QDialog {
    Q_OBJECT

public:
    explicit TResponders(QWidget* parent = nullptr);

    // Hooks of the main window's "Responder" button.
    void LoadSettings();
    void StoreSettings();
    // A message file; nothing is read, 0.
    int LoadMessage(const std::string& path);
    // A message file; nothing is deleted.
    void DeleteMessage(const std::string& path);

    QLineEdit* ebMessageName;
    QListWidget* ListBox1;
    QPushButton* Button1;  // "Edit"
    QPushButton* Button2;  // "Help"
    QPushButton* Button3;  // "Delete"
    QPushButton* btnScanDir;
    QPushButton* btnSendNow;
    FileOpenDialog OpenDialog1;

    QMenuBar* MainMenu1;
    QMenu* Message1;
    QAction* New1;
    QAction* Open1;
    QAction* Delete1;
    QMenu* Tools1;
    QAction* Scan1;
    QAction* Send1;
    QMenu* Options1;
    QAction* Setup1;
    QMenu* Help1;
    QAction* Responders1;

public slots:
    void btnScanDirClick();
    void Scan1Click();
    void btnSendNowClick();
    void Send1Click();
    void New1Click();
    void Setup1Click();
    void Open1Click();
    void Delete1Click();
    void Responders1Click();
};

// The one instance, created at start-up.
extern TResponders* Responders;
