// The logon dialog on the settings: creation from the stored options, the
// capture rule, Okay, Cancel and Help, and the password kept out of sight.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "agent/ioSetupInfo.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "ui/uLogonForm.h"

namespace {

// The notice the form shows when capture is asked for without a logon or with a blank user id; the
// tests compare box texts against it exactly.
const char kNotice[] = "A user-id and password are required to use this option.";

// Each test starts the shared Qt application and ends by destroying the global setup info, so
// every test must create its own settings before it constructs a form.
class LogonFormTest : public ::testing::Test {
protected:
    void SetUp() override { QtTestApp(); }
    void TearDown() override { DestroySetupInfo(); }

    // Stores the three logon values in newly created global settings; a form built afterwards
    // fills itself from them. In the option strings the second character is the must-logon choice
    // and the third the capture choice, as the cases of the first test show.
    ioSetupInfo& Settings(const char* user, const char* password, const char* options) {
        ioSetupInfo& s = CreateSetupInfo();
        s.SetLogonUser(user);
        s.SetLogonPassword(password);
        s.SetLogonFlags(options);
        return s;
    }
    // True only when none of the six user and password labels and edits is hidden; a single hidden
    // control makes it false.
    static bool UserControlsShown(TLogonForm& f) {
        for (QWidget* w : {static_cast<QWidget*>(f.stUser), static_cast<QWidget*>(f.ebUser),
                           static_cast<QWidget*>(f.stPass1), static_cast<QWidget*>(f.ebPass1),
                           static_cast<QWidget*>(f.stPass2), static_cast<QWidget*>(f.ebPass2)})
            if (w->isHidden()) return false;
        return true;
    }
    // Searches both the text and the caption of every recorded box for the substring.
    bool AnyBoxHolds(const std::string& text) const {
        for (const auto& b : services_.boxes)
            if (b.text.find(text) != std::string::npos || b.caption.find(text) != std::string::npos)
                return true;
        return false;
    }

    TestHome home_;
    FakeWindowServices services_;
};

// The user controls follow the must-logon tick. "1x+" and "1+" show that any character other than
// '+', and a missing one, count as unset; "1-+" and a blank user id both clear the capture tick
// and bring up the notice.
TEST_F(LogonFormTest, CreationFollowsTheStoredOptions) {
    struct Case {
        const char* options;
        const char* user;
        bool mustLogon, showLogon, notice;
    } cases[] = {
        {"1++", "alice", true, true, false},
        {"1+-", "alice", true, false, false},
        {"1-+", "alice", false, false, true},  // capture without logon
        {"1++", "   ", true, false, true},     // a blank user id
        {"", "alice", false, false, false},
        {"1+", "alice", true, false, false},  // a missing character counts as '-'
        {"1x+", "alice", false, false, true},
    };
    for (const Case& c : cases) {
        Settings(c.user, "pw", c.options);
        // Boxes left by the previous case are dropped, so the count below sees only this form's
        // construction.
        services_.boxes.clear();
        TLogonForm form;
        EXPECT_EQ(form.ckMustLogon->isChecked(), c.mustLogon) << c.options;
        EXPECT_EQ(form.ckShowLogon->isChecked(), c.showLogon) << c.options;
        EXPECT_EQ(UserControlsShown(form), c.mustLogon) << c.options;
        // This is an ASSERT so that boxes[0] below is never read from an empty vector.
        ASSERT_EQ(services_.boxes.size(), c.notice ? 1u : 0u) << c.options;
        if (c.notice) {
            EXPECT_EQ(services_.boxes[0].caption, "Notice");
            EXPECT_EQ(services_.boxes[0].text, kNotice);
        }
        // Destroyed inside the loop because Settings creates the global settings again on the next
        // pass.
        DestroySetupInfo();
    }
}

TEST_F(LogonFormTest, RoundTripThroughTheSettingsFileKeepsThePasswordHidden) {
    Settings("alice", "s3cret-pw", "1++");
    {
        TLogonForm form;
        EXPECT_EQ(form.windowTitle(), "Logon Information");
        for (QLineEdit* pass : {form.ebPass1, form.ebPass2}) {
            EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
            EXPECT_EQ(pass->text(), "s3cret-pw");
            // Each edit holds the real text but displays nine asterisks, one for each character of
            // "s3cret-pw".
            EXPECT_EQ(pass->displayText(), QString(9, '*'));
        }
        zstring user, password, options;
        form.GetLogon(user, password, options);
        EXPECT_STREQ(user.c_str(), "alice");
        EXPECT_STREQ(password.c_str(), "s3cret-pw");
        EXPECT_STREQ(options.c_str(), "1++");

        form.ebUser->setText("bob");
        form.ebPass1->setText("n3w-pw");
        form.ebPass2->setText("n3w-pw");
        form.ckShowLogon->setChecked(false);
        // Okay with matching passwords closes with result 1 and saves; the form's scope ends here,
        // so the checks below see only the stored values.
        form.btnLogonOkay->click();
        EXPECT_EQ(form.result(), 1);
    }
    EXPECT_STREQ(SetupInfo->GetLogonUser().c_str(), "bob");
    EXPECT_STREQ(SetupInfo->GetLogonPassword().c_str(), "n3w-pw");
    // Unticking capture turned the third option character into '-', so "1++" became "1+-".
    EXPECT_STREQ(SetupInfo->GetLogonFlags().c_str(), "1+-");
    const std::string file = ReadFileBytes(SetupInfo->settingsPath.c_str());
    ASSERT_FALSE(file.empty());
    // The settings file must hold neither the new nor the old password as plain bytes.
    EXPECT_EQ(file.find("n3w-pw"), std::string::npos);
    EXPECT_EQ(file.find("s3cret-pw"), std::string::npos);
    EXPECT_FALSE(AnyBoxHolds("pw"));

    // A new start reads what Okay saved.
    DestroySetupInfo();
    // Load returns 1 on success; the form built next fills itself from the reloaded values.
    ASSERT_EQ(CreateSetupInfo().Load(), 1);
    TLogonForm again;
    EXPECT_EQ(again.ebUser->text(), "bob");
    EXPECT_TRUE(again.ckMustLogon->isChecked());
    EXPECT_FALSE(again.ckShowLogon->isChecked());
    // The password is compared only when the settings report that it was stored.
    if (SetupInfo->PasswordStored()) {
        EXPECT_EQ(again.ebPass1->text(), "n3w-pw");
    }
}

TEST_F(LogonFormTest, OkayRefusesDifferentPasswordsAndStoresNoLogonWhenUnticked) {
    ioSetupInfo& s = Settings("alice", "pw", "1++");
    TLogonForm form;
    // The result is set to 0 first, so a refused Okay can be told apart from an accepted one.
    form.setResult(0);
    form.ebPass2->setText("other");
    form.btnLogonOkay->click();
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].caption, "ERROR");
    EXPECT_EQ(services_.boxes[0].text, "Passwords are not the same: Please try again.");
    // The mismatch box is shown on top; the result stays 0, the stored password is kept and no
    // settings file is written.
    EXPECT_TRUE(services_.boxes[0].onTop);
    EXPECT_EQ(form.result(), 0);
    EXPECT_STREQ(s.GetLogonPassword().c_str(), "pw");
    EXPECT_FALSE(PathExists(s.settingsPath.c_str()));

    // Unticking the logon hides the controls; the passwords are compared
    // all the same.
    form.ckMustLogon->setChecked(false);
    EXPECT_FALSE(UserControlsShown(form));
    form.btnLogonOkay->click();
    EXPECT_EQ(form.result(), 0);
    form.ebPass2->setText("pw");
    form.btnLogonOkay->click();
    // Once the passwords match again Okay is accepted; with must-logon unticked it stores an empty
    // user and password, options "1-+", and writes the file.
    EXPECT_EQ(form.result(), 1);
    EXPECT_STREQ(s.GetLogonUser().c_str(), "");
    EXPECT_STREQ(s.GetLogonPassword().c_str(), "");
    EXPECT_STREQ(s.GetLogonFlags().c_str(), "1-+");
    EXPECT_FALSE(ReadFileBytes(s.settingsPath.c_str()).empty());
}

TEST_F(LogonFormTest, CaptureNeedsAUserIdAndCancelRestoresTheSettings) {
    Settings("alice", "pw", "1+-");
    TLogonForm form;
    // Blanks and a tab count as a blank user id, so the click that ticks capture is undone and the
    // notice is shown.
    form.ebUser->setText(" \t ");
    form.ckShowLogon->click();
    EXPECT_FALSE(form.ckShowLogon->isChecked());
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].text, kNotice);

    form.ebUser->setText("typed");
    form.ckShowLogon->click();
    EXPECT_TRUE(form.ckShowLogon->isChecked());
    // With a real user id the tick stays and no further box appears.
    EXPECT_EQ(services_.boxes.size(), 1u);

    form.btnLogonCancel->click();
    // Cancel closes with 9 and refills the form from the stored settings, so the typed id and the
    // tick are lost and nothing is saved.
    EXPECT_EQ(form.result(), 9);
    EXPECT_EQ(form.ebUser->text(), "alice");
    EXPECT_FALSE(form.ckShowLogon->isChecked());
    EXPECT_FALSE(PathExists(SetupInfo->settingsPath.c_str()));

    form.btnLogonHelp->click();
    EXPECT_EQ(services_.helpContexts, std::vector<int>{125});
}

// The dialog fills itself through the logon core: the capture test runs
// also when the capture box is already ticked, so stored options that ask
// for a capture without a logon never leave the box ticked.
TEST_F(LogonFormTest, FillingRunsTheCoresCaptureTestWhateverTheBoxShowed) {
    Settings("alice", "pw", "1++");
    TLogonForm form;
    ASSERT_TRUE(form.ckShowLogon->isChecked());
    ASSERT_TRUE(services_.boxes.empty());

    // The stored options change under the open form; Cancel then refills the form from them.
    SetupInfo->SetLogonFlags("1-+");
    form.btnLogonCancel->click();
    EXPECT_FALSE(form.ckMustLogon->isChecked());
    EXPECT_FALSE(form.ckShowLogon->isChecked());
    EXPECT_FALSE(UserControlsShown(form));
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].text, kNotice);

    // What the form shows is what the core gives for the same input.
    LogonState expected;
    services_.boxes.clear();
    // The core fills a LogonState from the same input, and the form's controls are compared with
    // it.
    LogonCore::SetLogon(expected, "bob", "secret", "1++");
    form.SetLogon("bob", "secret", "1++");
    EXPECT_EQ(form.ebUser->text().toStdString(), expected.user);
    EXPECT_EQ(form.ckMustLogon->isChecked(), expected.mustLogon);
    EXPECT_EQ(form.ckShowLogon->isChecked(), expected.showLogon);
    EXPECT_TRUE(UserControlsShown(form));
    EXPECT_TRUE(services_.boxes.empty());
}

}  // namespace
