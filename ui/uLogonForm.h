// The window TLogonForm (Logon Information): the news-server logon data of
// the settings, the user id, the password and the logon options.
#pragma once

#include <QDialog>

#include "_H/zstring.h"
#include "ui/LogonCore.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TLogonForm : public QDialog {
    Q_OBJECT

public:
    explicit TLogonForm(QWidget* parent = nullptr);

    QLabel* stUser;
    QLineEdit* ebUser;
    QLabel* stPass1;
    QLineEdit* ebPass1;
    QLabel* stPass2;
    QLineEdit* ebPass2;
    QCheckBox* ckMustLogon;
    QCheckBox* ckShowLogon;
    QPushButton* btnLogonOkay;
    QPushButton* btnLogonHelp;
    QPushButton* btnLogonCancel;

    // Reads the dialog.
    void GetLogon(zstring& user, zstring& password, zstring& options);
    // Fills the dialog; the check boxes run their click handlers.
    void SetLogon(const zstring& user, const zstring& password, const zstring& options);

public slots:
    void FormCreate();
    void ckMustLogonClick();
    void ckShowLogonClick();
    void btnLogonOkayClick();
    void btnLogonCancelClick();
    void btnLogonHelpClick();

protected:
    void showEvent(QShowEvent* event) override;
    // Escape and the window's close button do what Cancel does.
    void reject() override;

private:
    LogonState ReadState() const;
    // Shows the state; the boxes change without running their handlers.
    void ShowState(const LogonState& state);
    bool centred_ = false;
};

// The one instance, created at start-up.
extern TLogonForm* LogonForm;
