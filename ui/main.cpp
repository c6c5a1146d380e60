// Until the windows exist the program names itself and the directories it
// uses, and ends.
#include <cstdio>
#include <string>

#include "_H/ProgramId.h"
#include "_H/zstring.h"
#include "platform/Directories.h"

namespace {

// Prints one directory; false when it cannot be used.
bool ShowDirectory(const char* what, bool (*find)(std::string&, std::string*)) {
    std::string path, error;
    bool ok = find(path, &error);
    std::printf("%s: %s\n", what, path.c_str());
    if (!ok) std::fprintf(stderr, "harvox: %s\n", error.c_str());
    return ok;
}

}  // namespace

int main() {
    zstring name(TheProductVersion.ProductName());
    zstring version(TheProductVersion.VersionText());
    std::printf("%s %s\n", name.c_str(), version.c_str());

    zstring program;
    TheProductVersion.ModulePath(program);
    std::printf("Program: %s\n", program.c_str());

    bool ok = ShowDirectory("Temporary directory", platform::TempDirectory);
    ok = ShowDirectory("Settings directory", platform::ConfigDirectory) && ok;
    ok = ShowDirectory("Data directory", platform::DataDirectory) && ok;
    return ok ? 0 : 1;
}
