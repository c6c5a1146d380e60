// The program's directories and its own executable's path.
//
// Each directory function fills `path` with the directory's full path,
// without a trailing '/', and makes sure the directory exists with mode 0700.
// It returns false when the directory cannot be made or is refused; `path`
// still names the directory then and `error` (when given) says why.
#pragma once

#include <string>

namespace platform {

// ${TMPDIR:-/tmp}/harvox-<uid>: logs and the default result directory.
// Refused when it is a symlink, not a directory or owned by another user.
bool TempDirectory(std::string& path, std::string* error = nullptr);

// ${XDG_CONFIG_HOME:-~/.config}/harvox: the settings file.
bool ConfigDirectory(std::string& path, std::string* error = nullptr);

// ${XDG_DATA_HOME:-~/.local/share}/harvox: state files of the program.
bool DataDirectory(std::string& path, std::string* error = nullptr);

// The running executable's full path (/proc/self/exe); false and an empty
// path when it cannot be read.
bool ExecutablePath(std::string& path);

}  // namespace platform
