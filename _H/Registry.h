// The default news server of the current user: the NNTPSERVER environment
// variable, else the first word of the system's news-server file.
#pragma once

#include "_H/zstring.h"

// Where the value is looked for, and the value once read.
class RegistryData {
public:
    RegistryData();
    virtual ~RegistryData();

    zstring variableName;  // "NNTPSERVER"
    zstring fileName;      // "/etc/nntpserver"
    zstring data;          // empty until read
};

class Registry {
public:
    static constexpr const char* kServerFile = "/etc/nntpserver";
    // The longest value taken: one byte of the 260-byte buffer is its NUL.
    static constexpr unsigned int kMaxValue = 259;

    virtual ~Registry();

    // On success the out text becomes the server's name and the result is 1;
    // otherwise the out text is unchanged and the result is 0.
    int GetDefaultNewsServer(zstring& out, const char* serverFile = kServerFile);
};
