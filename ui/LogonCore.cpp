/*
 * Moves logon data between the dialog's state and the settings. The options text has three
 * characters: '1', then '+' or '-' for must-log-on, then '+' or '-' for capture; GetLogon writes
 * it and SetLogon reads it back through OptionIsOn. ShowLogonClick applies the rule that capture
 * needs must-log-on and a user id that is not blank, both after a click and after every SetLogon.
 */
#include "ui/LogonCore.h"

#include <cctype>

#include "_H/zstring.h"
#include "agent/ioSetupInfo.h"
#include "platform/WindowServices.h"

namespace {

bool IsBlank(const std::string& text) {
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

int LogonCore::OptionIsOn(const std::string& options, std::size_t index) {
    // An index past the end counts as off, so a short or empty options text leaves both boxes
    // clear.
    return index < options.size() && options[index] == '+' ? 1 : 0;
}

void LogonCore::GetLogon(const LogonState& state, std::string& user, std::string& password,
                         std::string& options) {
    // Example: mustLogon true, showLogon false gives "1+-".
    options = state.mustLogon ? "1+" : "1-";
    options += state.showLogon ? '+' : '-';
    if (state.mustLogon) {
        user = state.user;
        // Only password1 is kept; LogonOkay has already checked that it equals password2.
        password = state.password1;
    } else {
        user.clear();
        password.clear();
    }
}

int LogonCore::SetLogon(LogonState& state, const std::string& user, const std::string& password,
                        const std::string& options) {
    state.user = user;
    state.password1 = password;
    state.password2 = password;
    state.mustLogon = OptionIsOn(options, 1) != 0;
    state.showLogon = OptionIsOn(options, 2) != 0;
    // With the capture box clear this returns 1 at once, so only a ticked box can bring up the
    // notice.
    return ShowLogonClick(state);
}

int LogonCore::ShowLogonClick(LogonState& state) {
    if (!state.showLogon) return 1;
    // A user id of only whitespace, such as "   ", counts as blank.
    if (state.mustLogon && !state.user.empty() && !IsBlank(state.user)) return 1;
    platform::Services().MessageBox("Notice",
                                    "A user-id and password are required to use this option.",
                                    platform::MsgButtons::Ok, platform::MsgIcon::Information);
    state.showLogon = false;
    return 0;
}

int LogonCore::LogonOkay(const LogonState& state, ioSetupInfo& settings) {
    if (state.password1 != state.password2) {
        platform::Services().MessageBox("ERROR", "Passwords are not the same: Please try again.",
                                        platform::MsgButtons::Ok, platform::MsgIcon::Error, true);
        return 0;
    }
    std::string user, password, options;
    GetLogon(state, user, password, options);
    settings.SetLogonUser(zstring(user.c_str()));
    settings.SetLogonPassword(zstring(password.c_str()));
    settings.SetLogonFlags(zstring(options.c_str()));
    // Reached only after the passwords match, so a mismatch leaves the settings and their file
    // untouched.
    settings.Save();
    return 1;
}

int LogonCore::FillFromSettings(LogonState& state, const ioSetupInfo& settings) {
    // Going through SetLogon means a stored capture flag without a user id is cleared, with the
    // notice shown.
    return SetLogon(state, settings.GetLogonUser().c_str(), settings.GetLogonPassword().c_str(),
                    settings.GetLogonFlags().c_str());
}
