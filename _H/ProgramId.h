// Where the program lives and how it names itself to the user.
#pragma once

#include "_H/zstring.h"

// The running executable and the directory of the program's own state files.
// Holds nothing: every operation reads the paths afresh.
class ProgramId {
public:
    virtual ~ProgramId();

    // The executable's full path.
    zstring& ModulePath(zstring& out) const;
    // The executable's file name, without its directory.
    zstring& ModuleName(zstring& out) const;
    // The directory of the state files, without a trailing '/'.
    zstring& HomeDirectory(zstring& out) const;
    // Replaces a file name by its path in the home directory.
    zstring& HomeFile(zstring& name) const;
    // Makes the home directory the current directory; 1, or 0 on failure.
    int EnterHomeDirectory() const;
};

// The program identity shown to the user.
class ProductVersion : public ProgramId {
public:
    ~ProductVersion() override;

    // Both share one caption: a returned text stays valid until the next call
    // of either.
    const char* VersionText();
    const char* ProductName();
    // The help file's path, fixed at the first call.
    const char* HelpFileName();

private:
    zstring helpFilePath_;
    zstring caption_;
};

// The one program identity of the run.
extern ProductVersion TheProductVersion;
