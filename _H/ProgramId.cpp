#include "_H/ProgramId.h"

#include <string>

#include "platform/Directories.h"
#include "platform/FileSystem.h"

ProductVersion TheProductVersion;

ProgramId::~ProgramId() = default;

zstring& ProgramId::ModulePath(zstring& out) const {
    std::string path;
    platform::ExecutablePath(path);
    out.assign(path.c_str());
    return out;
}

zstring& ProgramId::ModuleName(zstring& out) const {
    ModulePath(out);
    unsigned int slash = out.rfind('/');
    if (slash != zstring::npos) out.remove_bytes(0, slash + 1);
    return out;
}

// State files live in the data directory: an installed program's own folder
// is not writable. The path is given even when the directory cannot be made;
// using a file there then fails.
zstring& ProgramId::HomeDirectory(zstring& out) const {
    std::string dir;
    platform::DataDirectory(dir);
    out.assign(dir.c_str());
    return out;
}

zstring& ProgramId::HomeFile(zstring& name) const {
    zstring path;
    HomeDirectory(path);
    path.append('/');
    path.append(name);
    name.assign(path);
    return name;
}

int ProgramId::EnterHomeDirectory() const {
    zstring dir;
    HomeDirectory(dir);
    return platform::ChangeDirectory(dir.c_str()) ? 1 : 0;
}

ProductVersion::~ProductVersion() = default;

const char* ProductVersion::VersionText() {
    caption_.assign("Professional 3.5");
    return caption_.c_str();
}

const char* ProductVersion::ProductName() {
    caption_.assign("Dov*Rane");
    return caption_.c_str();
}

const char* ProductVersion::HelpFileName() {
    if (helpFilePath_.is_null()) {
        helpFilePath_.assign("DOVRANE2.HLP");
        HomeFile(helpFilePath_);
    }
    return helpFilePath_.c_str();
}
