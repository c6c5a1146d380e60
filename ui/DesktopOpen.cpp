/*
 * Opens a folder or a file through the platform's window services, after checking in order that a
 * path is given, that it exists and that it is of the wanted kind. Each failed check, and a
 * refusal by the opener, ends in one notice box from ReportNotOpened and a result of 0.
 */
#include "ui/DesktopOpen.h"

#include "platform/FileSystem.h"
#include "platform/WindowServices.h"

const char* const NoOpenerReason =
    "No program on this desktop is set up to open it. Folders and files are opened with the "
    "desktop's opener, xdg-open (Debian package xdg-utils), and the programs it is set up "
    "to use.";

const char* const OpenerNotFoundReason =
    "The desktop's opener, xdg-open, was not found on the PATH. It comes with the Debian "
    "package xdg-utils.";

void ReportNotOpened(const std::string& path, const std::string& reason) {
    // An empty path is shown as "an empty path", so the box never reads "Unable to open" followed
    // by nothing.
    platform::Services().MessageBox(
        "Notice",
        "Unable to open " + (path.empty() ? std::string("an empty path") : path) + "\n\n" + reason,
        platform::MsgButtons::Ok, platform::MsgIcon::Information);
}

int OpenOnDesktop(const std::string& path, OpenKind kind) {
    const bool folder = kind == OpenKind::Folder;
    if (path.empty()) {
        ReportNotOpened(path, folder ? "No folder is named." : "No file is named.");
        return 0;
    }
    platform::FileEntry entry;
    if (!platform::StatEntry(path, entry, folder)) {
        ReportNotOpened(path, "It does not exist.");
        return 0;
    }
    // The kind decides the test: a folder must be a directory and a file must be a regular file,
    // so a directory asked for as a file is refused here.
    if (folder ? !entry.IsDirectory() : !entry.IsRegular()) {
        ReportNotOpened(path, folder ? "It is not a folder." : "It is not a regular file.");
        return 0;
    }
    const bool opened =
        folder ? platform::Services().OpenFolder(path) : platform::Services().OpenFile(path);
    // 1 only when the services report the path as opened; otherwise the box gives NoOpenerReason.
    if (opened) return 1;
    ReportNotOpened(path, NoOpenerReason);
    return 0;
}
