/*
 * Builds the Logon Information dialog and moves its data between the controls and a LogonState
 * that LogonCore reads and changes. Each handler takes the same path: ReadState collects the
 * controls' values, a LogonCore function works on them or on the settings, and ShowState writes a
 * changed state back with the boxes' signals blocked, then applies ckMustLogon's visibility rule
 * directly. FormCreate loads the state from the settings at construction and again after Cancel,
 * so a cancelled edit does not survive to the next showing. Okay closes the dialog only when
 * LogonCore::LogonOkay accepts the state.
 */
#include "ui/uLogonForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "agent/ioSetupInfo.h"
#include "platform/WindowServices.h"
#include "ui/FormButtons.h"
#include "ui/WindowText.h"

TLogonForm* LogonForm = nullptr;

using wintext::CentreOnFirstShow;
using wintext::Q;
using wintext::S;

namespace {

// Hidden controls keep their place: the dialog does not change its size.
template <class W>
W* Keeping(W* w) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
    // Each control starts hidden; ShowState, reached from FormCreate at the end of the
    // constructor, decides through ckMustLogonClick whether they appear.
    w->hide();
    return w;
}

}  // namespace

TLogonForm::TLogonForm(QWidget* parent) : QDialog(parent) {
    setObjectName("LogonForm");
    setWindowTitle("Logon Information");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    stUser = Keeping(new QLabel("User ID:", this));
    stUser->setObjectName("stUser");
    ebUser = Keeping(new QLineEdit(this));
    ebUser->setObjectName("ebUser");
    stPass1 = Keeping(new QLabel("Password:", this));
    stPass1->setObjectName("stPass1");
    ebPass1 = Keeping(new QLineEdit(this));
    ebPass1->setObjectName("ebPass1");
    ebPass1->setEchoMode(QLineEdit::Password);
    stPass2 = Keeping(new QLabel("Verify Password:", this));
    stPass2->setObjectName("stPass2");
    ebPass2 = Keeping(new QLineEdit(this));
    ebPass2->setObjectName("ebPass2");
    ebPass2->setEchoMode(QLineEdit::Password);
    // Both password fields mask their text and ask input methods not to predict or keep what is
    // typed.
    for (QLineEdit* pass : {ebPass1, ebPass2}) {
        pass->setStyleSheet("lineedit-password-character: 42;");  // '*'
        pass->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText |
                                  Qt::ImhSensitiveData);
    }
    stUser->setBuddy(ebUser);
    stPass1->setBuddy(ebPass1);
    stPass2->setBuddy(ebPass2);

    ckMustLogon = new QCheckBox("My ISP requires me to log-on to my news-server.", this);
    ckMustLogon->setObjectName("ckMustLogon");
    ckShowLogon = new QCheckBox("DEBUG: Capture and record the log-on process.", this);
    ckShowLogon->setObjectName("ckShowLogon");

    btnLogonOkay = new QPushButton("Okay", this);
    btnLogonOkay->setObjectName("btnLogonOkay");
    btnLogonHelp = new QPushButton("Help", this);
    btnLogonHelp->setObjectName("btnLogonHelp");
    btnLogonCancel = new QPushButton("Cancel", this);
    btnLogonCancel->setObjectName("btnLogonCancel");

    auto* fields = new QGridLayout;
    fields->addWidget(stUser, 0, 0);
    fields->addWidget(ebUser, 0, 1);
    fields->addWidget(stPass1, 1, 0);
    fields->addWidget(ebPass1, 1, 1);
    fields->addWidget(stPass2, 2, 0);
    fields->addWidget(ebPass2, 2, 1);
    // Keeps the edit column at least 220 pixels wide, so the fixed-size dialog leaves room to
    // type.
    fields->setColumnMinimumWidth(1, 220);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnLogonOkay);
    buttons->addWidget(btnLogonHelp);
    buttons->addWidget(btnLogonCancel);

    auto* all = new QVBoxLayout(this);
    all->addWidget(ckMustLogon);
    all->addLayout(fields);
    all->addWidget(ckShowLogon);
    all->addLayout(buttons);
    all->setSizeConstraint(QLayout::SetFixedSize);

    // toggled, unlike clicked, also follows a state set from code.
    connect(ckMustLogon, &QCheckBox::toggled, this, &TLogonForm::ckMustLogonClick);
    connect(ckShowLogon, &QCheckBox::toggled, this, &TLogonForm::ckShowLogonClick);
    connect(btnLogonOkay, &QPushButton::clicked, this, &TLogonForm::btnLogonOkayClick);
    connect(btnLogonHelp, &QPushButton::clicked, this, &TLogonForm::btnLogonHelpClick);
    wintext::HelpKey(this, [this] { return btnLogonHelp; });
    connect(btnLogonCancel, &QPushButton::clicked, this, &TLogonForm::btnLogonCancelClick);
    // Return in a field answers Okay; a button with the focus takes it itself.
    OkayIsDefault(this, btnLogonOkay);
    wintext::TabOrder({ckMustLogon, ebUser, ebPass1, ebPass2, ckShowLogon, btnLogonOkay,
                       btnLogonHelp, btnLogonCancel});

    // Runs last, once every control exists, because it reads and writes all of them.
    FormCreate();
}

LogonState TLogonForm::ReadState() const {
    LogonState state;
    state.user = S(ebUser->text());
    state.password1 = S(ebPass1->text());
    state.password2 = S(ebPass2->text());
    state.mustLogon = ckMustLogon->isChecked();
    state.showLogon = ckShowLogon->isChecked();
    return state;
}

void TLogonForm::GetLogon(zstring& user, zstring& password, zstring& options) {
    std::string u, p, o;
    // The core works on std::string; its three results reach the caller's zstrings through c_str.
    LogonCore::GetLogon(ReadState(), u, p, o);
    user = u.c_str();
    password = p.c_str();
    options = o.c_str();
}

void TLogonForm::SetLogon(const zstring& user, const zstring& password, const zstring& options) {
    // Starts from the controls' current values, so whatever SetLogon leaves unchanged in the state
    // keeps its shown value.
    LogonState state = ReadState();
    LogonCore::SetLogon(state, user.c_str(), password.c_str(), options.c_str());
    ShowState(state);
}

void TLogonForm::ShowState(const LogonState& state) {
    ebUser->setText(Q(state.user));
    ebPass1->setText(Q(state.password1));
    ebPass2->setText(Q(state.password2));
    {
        // The core has already run the boxes' click handling.
        const QSignalBlocker mustLogon(ckMustLogon);
        const QSignalBlocker showLogon(ckShowLogon);
        ckMustLogon->setChecked(state.mustLogon);
        ckShowLogon->setChecked(state.showLogon);
    }
    // Called directly because the blocked toggled signal did not run it; it shows or hides the
    // user fields for the new state.
    ckMustLogonClick();
}

void TLogonForm::FormCreate() {
    // Without settings, the controls keep their current values.
    if (!SetupInfo) return;
    LogonState state = ReadState();
    LogonCore::FillFromSettings(state, *SetupInfo);
    ShowState(state);
}

void TLogonForm::ckMustLogonClick() {
    // Visibility comes from LogonCore applied to the whole state, not from the box's check mark
    // alone.
    const bool on = LogonCore::UserControlsVisible(ReadState());
    for (QWidget* w :
         std::initializer_list<QWidget*>{stUser, stPass1, stPass2, ebUser, ebPass1, ebPass2})
        w->setVisible(on);
}

void TLogonForm::ckShowLogonClick() {
    LogonState state = ReadState();
    // On a false result, ShowState writes the state as the core left it back to the controls; on
    // true, the controls stay as the user set them.
    if (!LogonCore::ShowLogonClick(state)) ShowState(state);
}

void TLogonForm::btnLogonOkayClick() {
    if (!SetupInfo) return;
    // When LogonOkay refuses the state, the dialog stays open; otherwise exec returns 1.
    if (LogonCore::LogonOkay(ReadState(), *SetupInfo)) done(1);
}

void TLogonForm::btnLogonCancelClick() {
    // Closes first and then reloads from the settings, dropping any edits made since the last
    // load.
    done(9);
    FormCreate();
}

void TLogonForm::reject() { btnLogonCancelClick(); }

void TLogonForm::btnLogonHelpClick() { platform::Services().ShowHelp(LogonCore::HelpContext); }

void TLogonForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres only the first time; centred_ records that this has been done.
    CentreOnFirstShow(this, centred_);
}
