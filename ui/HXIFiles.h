// File work of the main window: emptying the result directory and probing
// the downloaded group list.
#pragma once

#include <string>

// Deletes every regular file directly in the directory; subdirectories,
// symlinks, FIFOs and the like stay. The current directory is not changed.
// 1 unless a deletion failed; 0 when the directory cannot be opened.
int DeleteDirectoryFiles(const char* directory);

// 1 when the directory may be emptied: an absolute path of an existing
// directory that is neither "/", the home directory nor one of the program's
// own configuration, data or temporary directories.
int IsCleanupDirectoryAllowed(const std::string& directory);

// 1 when "newsgroup.list.download" in the program's directory is a regular
// file that can be opened for reading.
int IsNewsgroupListReadable();
