/*
 * Checks whether a result directory may be emptied, empties it, and tests whether the downloaded
 * group list can be opened; each function stands alone and answers 1 or 0.
 */
#include "ui/HXIFiles.h"

#include <string>

#include "_H/ProgramId.h"
#include "_H/zstring.h"
#include "platform/Directories.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

int DeleteDirectoryFiles(const char* directory) {
    // A null or empty name gives 0 before any file-system call.
    if (!directory || !*directory) return 0;
    return platform::RemoveRegularFilesIn(directory);
}

int IsCleanupDirectoryAllowed(const std::string& directory) {
    // Relative paths are refused first, so no later check depends on the current directory.
    if (directory.empty() || directory[0] != '/') return 0;
    if (!platform::IsDirectory(directory)) return 0;
    if (platform::SameFile(directory, "/")) return 0;
    std::string home;
    if (platform::EnvironmentValue("HOME", home) && platform::SameFile(directory, home)) return 0;
    // The program's own directories; each call fills in the path even when
    // the directory cannot be used.
    std::string own[3];
    platform::ConfigDirectory(own[0]);
    platform::DataDirectory(own[1]);
    platform::TempDirectory(own[2]);
    for (const std::string& path : own)
        if (platform::SameFile(directory, path)) return 0;
    return 1;
}

int IsNewsgroupListReadable() {
    zstring path("newsgroup.list.download");
    TheProductVersion.HomeFile(path);
    // The descriptor is only a probe and is closed at once.
    int fd = platform::OpenForReading(path.c_str());
    if (fd < 0) return 0;
    platform::CloseDescriptor(fd);
    return 1;
}
