#include "ui/uLogonForm.h"

TLogonForm* LogonForm = nullptr;

TLogonForm::TLogonForm(QWidget* parent) : QDialog(parent) {
    setObjectName("LogonForm");
    setWindowTitle("Logon Information");
}
