/*
 * Checks LogonCore, which converts between a LogonState and the three-character options text kept
 * in ioSetupInfo. The second character '+' sets mustLogon and the third '+' requests showLogon.
 * showLogon is granted only when mustLogon is set and the user is not blank; otherwise a "Notice"
 * box is raised. LogonOkay refuses mismatched password edits and leaves the settings untouched;
 * otherwise it stores the values and saves them. FillFromSettings brings the stored values back on
 * cancel. Boxes are counted through FakeWindowServices.
 */
#include "ui/LogonCore.h"

#include <gtest/gtest.h>

#include <string>

#include "agent/ioSetupInfo.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestHome.h"

namespace {

// The exact notice text raised whenever capture is requested without a usable user.
const char kCaptureNeedsUser[] = "A user-id and password are required to use this option.";

// Only '+' counts as on, and missing characters count as off, so "1+" and "" leave capture off.
// Tracing "1-+" with "joe": mustLogon is false, so the capture request raises the notice and
// showLogon ends up false. A user of blanks only counts as no user. The password is copied into
// both edits.
TEST(LogonCore, SetLogonReadsTheOptionsText) {
    struct Case {
        const char* options;
        const char* user;
        bool mustLogon;
        bool showLogon;
        bool box;
    } cases[] = {
        {"1++", "joe", true, true, false},   {"1+-", "joe", true, false, false},
        {"1-+", "joe", false, false, true},  // capture without logon
        {"1--", "joe", false, false, false}, {"", "joe", false, false, false},
        {"1+", "joe", true, false, false},  // two characters: capture off
        {"1", "joe", false, false, false},   {"1+x", "joe", true, false, false},  // only '+' is on
        {"1++", "   ", true, false, true},  // a blank user cannot capture
        {"1++", "", true, false, true},
    };
    for (const Case& c : cases) {
        FakeWindowServices services;
        LogonState state;
        // Starting from true shows that SetLogon overwrites showLogon instead of keeping the
        // earlier value.
        state.showLogon = true;  // what the dialog showed before
        LogonCore::SetLogon(state, c.user, "pw", c.options);
        EXPECT_EQ(state.mustLogon, c.mustLogon) << c.options << " " << c.user;
        EXPECT_EQ(state.showLogon, c.showLogon) << c.options << " " << c.user;
        EXPECT_EQ(LogonCore::UserControlsVisible(state), c.mustLogon);
        EXPECT_EQ(state.user, c.user);
        EXPECT_EQ(state.password1, "pw");
        EXPECT_EQ(state.password2, "pw");
        ASSERT_EQ(services.boxes.size(), c.box ? 1u : 0u) << c.options << " " << c.user;
        if (c.box) {
            EXPECT_EQ(services.boxes[0].caption, "Notice");
            EXPECT_EQ(services.boxes[0].text, kCaptureNeedsUser);
        }
    }
}

// The text is "1" followed by '+' or '-' for mustLogon and then for showLogon. The user and
// password outputs overwrite "x" and are empty unless mustLogon is set. The password comes from
// password1, while password2's "other" is ignored.
TEST(LogonCore, GetLogonBuildsTheOptionsText) {
    struct Case {
        bool mustLogon;
        bool showLogon;
        const char* options;
        const char* user;
        const char* password;
    } cases[] = {
        {true, true, "1++", "joe", "secret"},
        {true, false, "1+-", "joe", "secret"},
        {false, true, "1-+", "", ""},
        {false, false, "1--", "", ""},
    };
    for (const Case& c : cases) {
        LogonState state;
        state.user = "joe";
        state.password1 = "secret";
        state.password2 = "other";
        state.mustLogon = c.mustLogon;
        state.showLogon = c.showLogon;
        std::string user = "x", password = "x", options;
        LogonCore::GetLogon(state, user, password, options);
        EXPECT_EQ(options, c.options);
        EXPECT_EQ(user, c.user);
        EXPECT_EQ(password, c.password);
    }
}

// Ticking is kept and returns 1 only when mustLogon is set and the user is not blank. Otherwise
// the box is unticked, 0 is returned and one notice is shown, which gives two boxes after the two
// refusals. With showLogon already false, the call returns 1 and shows nothing.
TEST(LogonCore, CaptureBoxTicked) {
    FakeWindowServices services;
    LogonState state;
    state.mustLogon = true;
    state.user = "joe";
    state.showLogon = true;
    EXPECT_EQ(LogonCore::ShowLogonClick(state), 1);
    EXPECT_TRUE(state.showLogon);

    state.user = " \t ";
    EXPECT_EQ(LogonCore::ShowLogonClick(state), 0);
    EXPECT_FALSE(state.showLogon);

    state.user = "joe";
    state.mustLogon = false;
    state.showLogon = true;
    EXPECT_EQ(LogonCore::ShowLogonClick(state), 0);
    EXPECT_FALSE(state.showLogon);
    EXPECT_EQ(services.boxes.size(), 2u);

    // Clearing the box needs no test.
    EXPECT_EQ(LogonCore::ShowLogonClick(state), 1);
    EXPECT_EQ(services.boxes.size(), 2u);
}

// Mismatched edits are refused whether or not mustLogon is set, each time with an on-top "ERROR"
// box. The stored user, password and flags keep their old values, and no settings file is created.
TEST(LogonCore, OkayWithDifferentPasswordsKeepsTheSettings) {
    TestHome home;
    FakeWindowServices services;
    ioSetupInfo settings("Quenbarrow Edition", 1.0);
    settings.SetLogonUser("old");
    settings.SetLogonPassword("oldpw");
    settings.SetLogonFlags("1+-");
    for (bool mustLogon : {true, false}) {  // hidden edits are compared too
        LogonState state;
        state.mustLogon = mustLogon;
        state.user = "joe";
        state.password1 = "one";
        state.password2 = "two";
        EXPECT_EQ(LogonCore::LogonOkay(state, settings), 0);
    }
    ASSERT_EQ(services.boxes.size(), 2u);
    EXPECT_EQ(services.boxes[0].caption, "ERROR");
    EXPECT_EQ(services.boxes[0].text, "Passwords are not the same: Please try again.");
    EXPECT_TRUE(services.boxes[0].onTop);
    EXPECT_EQ(std::string(settings.GetLogonUser().c_str()), "old");
    EXPECT_EQ(std::string(settings.GetLogonPassword().c_str()), "oldpw");
    EXPECT_EQ(std::string(settings.GetLogonFlags().c_str()), "1+-");
    EXPECT_FALSE(PathExists(settings.settingsPath.c_str()));
}

// A second ioSetupInfo that calls Load reads back what LogonOkay stored, so Okay both sets the
// settings and writes them out.
TEST(LogonCore, OkayStoresAndSavesAndCancelRestores) {
    TestHome home;
    FakeWindowServices services;
    ioSetupInfo settings("Quenbarrow Edition", 1.0);

    LogonState state;
    state.mustLogon = true;
    state.showLogon = true;
    state.user = "joe";
    state.password1 = state.password2 = "secret";
    ASSERT_EQ(LogonCore::LogonOkay(state, settings), 1);
    EXPECT_EQ(std::string(settings.GetLogonUser().c_str()), "joe");
    EXPECT_EQ(std::string(settings.GetLogonPassword().c_str()), "secret");
    EXPECT_EQ(std::string(settings.GetLogonFlags().c_str()), "1++");

    ioSetupInfo reread("Quenbarrow Edition", 1.0);
    reread.Load();
    EXPECT_EQ(std::string(reread.GetLogonUser().c_str()), "joe");
    EXPECT_EQ(std::string(reread.GetLogonFlags().c_str()), "1++");

    // Unticking the logon box stores no user and no password.
    state.mustLogon = false;
    // showLogon is still true here, so the stored flags become "1-+" even though no user is
    // stored.
    ASSERT_EQ(LogonCore::LogonOkay(state, settings), 1);
    EXPECT_EQ(std::string(settings.GetLogonUser().c_str()), "");
    EXPECT_EQ(std::string(settings.GetLogonPassword().c_str()), "");
    EXPECT_EQ(std::string(settings.GetLogonFlags().c_str()), "1-+");

    // Cancel: what was typed goes, the stored data come back; the stored
    // capture without logon brings up the notice.
    state.user = "typed";
    state.mustLogon = true;
    // The stored "1-+" reads back as mustLogon off with capture requested. That yields showLogon
    // false plus the notice box, and the typed user is replaced by the stored empty one.
    LogonCore::FillFromSettings(state, settings);
    EXPECT_EQ(state.user, "");
    EXPECT_FALSE(state.mustLogon);
    EXPECT_FALSE(state.showLogon);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, kCaptureNeedsUser);
}

}  // namespace
