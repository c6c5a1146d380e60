// The logon dialog without its widgets: the dialog's state, the logon
// options text ("1", then '+'/'-' must log on, then '+'/'-' capture) and the
// rule that the capture needs a user id.
#pragma once

#include <string>

class ioSetupInfo;

// What the dialog shows; the form copies its controls in and out.
struct LogonState {
    std::string user;        // ebUser
    std::string password1;   // ebPass1
    std::string password2;   // ebPass2
    bool mustLogon = false;  // ckMustLogon
    bool showLogon = false;  // ckShowLogon
};

class LogonCore {
public:
    // Reads the dialog: options "1+" or "1-", then '+' or '-' for the
    // capture; user and password only when a logon is needed, else empty.
    static void GetLogon(const LogonState& state, std::string& user, std::string& password,
                         std::string& options);

    // Fills the dialog: user, both passwords, then the two boxes from the
    // options' second and third characters (anything but '+', or a missing
    // character, counts as '-'). A capture box that ends up ticked runs the
    // capture test of ShowLogonClick. Returns its result.
    static int SetLogon(LogonState& state, const std::string& user, const std::string& password,
                        const std::string& options);

    // The labels and edits of user and passwords are shown exactly while
    // the logon box is ticked.
    static bool UserControlsVisible(const LogonState& state) { return state.mustLogon; }

    // After ckShowLogon changed: a ticked box stays ticked only with the
    // logon box ticked and a user id that is not empty or blank; otherwise
    // the box "A user-id and password are required to use this option."
    // (caption "Notice") is shown, the box is cleared and the result is 0.
    static int ShowLogonClick(LogonState& state);

    // "Okay": two different passwords show "Passwords are not the same:
    // Please try again." (caption "ERROR", on top) and give 0 (the dialog
    // stays open, the settings unchanged). Otherwise the logon data go into
    // the settings, the settings file is saved, and the result is 1 (close
    // with the modal result 1).
    static int LogonOkay(const LogonState& state, ioSetupInfo& settings);

    // Creation and "Cancel": the dialog shows the settings' logon data.
    static int FillFromSettings(LogonState& state, const ioSetupInfo& settings);

    // 1 when the options' character at the index is '+'.
    static int OptionIsOn(const std::string& options, std::size_t index);

    static constexpr int HelpContext = 125;
};
