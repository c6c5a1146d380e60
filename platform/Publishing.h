// What platform/FileSystem.cpp and platform/NoReplace.cpp share; no other
// file includes it.
#pragma once

#include <string>

namespace platform {
namespace publishing {
// A new file without a name in the directory, or -1 where the file system or
// the system has none.
int OpenUnnamedIn(const std::string& directory, unsigned int mode);
// Gives an unnamed file the name `to`, never replacing anything there.
bool LinkUnnamed(int fd, const std::string& to);
// The process id (asked anew after a fork), and whether a process runs.
long OwnPid();
bool ProcessRuns(long pid);
// The process id inside a temporary file's name, or 0 when it is none.
long TemporaryOwner(const std::string& name);
}  // namespace publishing

}  // namespace platform
