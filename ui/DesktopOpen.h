// Opening a folder or a file with the desktop's opener. When it cannot be
// opened, a box names the path and says why, so that nothing fails silently.
#pragma once

#include <string>

enum class OpenKind { Folder, File };

// 1 when the path was handed to the desktop; 0 after the box.
int OpenOnDesktop(const std::string& path, OpenKind kind);

// The box for a path that cannot be opened: caption "Notice", the path
// and the reason.
void ReportNotOpened(const std::string& path, const std::string& reason);

// The reason given when the desktop has no program to open the path.
extern const char* const NoOpenerReason;
// The reason given when no xdg-open is found on the PATH.
extern const char* const OpenerNotFoundReason;
