// The header that opens the program's data files, and a file's last-write
// date as a short text.
#pragma once

#include <ctime>
#include <istream>
#include <ostream>

#include "_H/zstring.h"

namespace platform {
struct LocalTimeFields;
}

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

    int IsValid() const { return valid_; }
    double Version() const { return version_; }
    const zstring& Label() const { return label_; }
    const zstring& Name() const { return name_; }

private:
    int valid_;
    double version_;
    zstring label_;
    zstring name_;
    unsigned char magic_[6];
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

    int Year() const { return year_; }
    int Month() const { return month_; }
    int Day() const { return day_; }
    int Hour() const { return hour_; }
    int Minute() const { return minute_; }
    int Second() const { return second_; }

private:
    void Clear();
    void Take(const platform::LocalTimeFields& f);

    char* text_;
    int year_, day_, month_, second_, minute_, hour_;
};
