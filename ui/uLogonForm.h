// The window TLogonForm (Logon Information).
#pragma once

#include <QDialog>

class TLogonForm : public QDialog {
    Q_OBJECT

public:
    explicit TLogonForm(QWidget* parent = nullptr);
};

// The one instance, created at start-up.
extern TLogonForm* LogonForm;
