// The header that opens the program's data files, and a file's last-write
// date as a short text.
#pragma once

#include <ctime>
#include <istream>
#include <ostream>

#include "_H/zstring.h"

class FileVersion {
public:
    static const unsigned char Magic[6];

    FileVersion();
    virtual ~FileVersion();

    // read(), then 1 when the magic was found.
    virtual int ReadAndCheck(std::istream& is);
    virtual std::ostream& write(std::ostream& os) const;
    // Without the magic the stream is put back where it was and the header
    // counts as missing.
    virtual std::istream& read(std::istream& is);

    void SetName(const char* text);
    void SetDate(const char* text);
    void SetVersion(double v);

    int IsValid() const { return valid; }
    double Version() const { return version; }
    const zstring& Label() const { return label; }
    const zstring& Name() const { return name; }

private:
    int valid;
    double version;
    zstring label;
    zstring name;
    unsigned char magic[6];
};

// The local last-write date of a named file, "%02d-%02d-%04d" (month, day,
// year); "00-00-0000" when the file or its time cannot be read.
class FileTime {
public:
    explicit FileTime(const char* fileName);
    virtual ~FileTime();
    FileTime(const FileTime&) = delete;
    FileTime& operator=(const FileTime&) = delete;

    // Converts a file time (seconds since 1970) to local calendar fields; 1,
    // or 0 with all fields 0 when the conversion fails.
    int SetFromFileTime(time_t fileTime);
    const char* DateString();

    int Year() const { return year; }
    int Month() const { return month; }
    int Day() const { return day; }
    int Hour() const { return hour; }
    int Minute() const { return minute; }
    int Second() const { return second; }

private:
    void Clear();

    char* text;
    int year, day, month, second, minute, hour;
};
