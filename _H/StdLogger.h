// Writers of timestamped log lines. No file is held open: every line opens
// its file for appending, writes and closes it.
#pragma once

#include <cstddef>
#include <ctime>
#include <ostream>
#include <string>

#include "_H/zstring.h"

class StdLogger {
public:
    // The clock of the stamps and day names; tests replace it.
    using ClockFunction = time_t (*)();
    static void SetClock(ClockFunction clock);  // null restores the system clock

    StdLogger();
    virtual ~StdLogger();

    // A name that does not start with '/' keeps only its last component and
    // is placed in the temporary directory. Returns 1.
    virtual int SetFileName(const char* name);
    // Text to the stream, and to the file when toFile is set; null when the
    // file cannot be written. No line break.
    virtual const char* Print(std::ostream& os, const char* text, int toFile);
    // As Print, each line ending with a line break; the stream is flushed.
    virtual const char* PrintLine(std::ostream& os, const char* text, int toFile);

    // "%m/%d/%y  %H:%M:%S    " of the clock's time; "" when the clock or its
    // conversion to local time fails.
    static std::string TimeStamp();
    // Room for any stamp and its NUL.
    static constexpr std::size_t kStampRoom = 96;
    // The same into out, NUL-terminated; its length.
    static std::size_t TimeStamp(char (&out)[kStampRoom]);
    // Builds the stamp and the text as the last line; writes nothing.
    const char* Stamp(const char* text);
    const char* FileName() const { return fileName_.c_str(); }
    const char* LastLine() const { return lastLine_.c_str(); }

protected:
    static time_t Now();
    // Opens the log file for appending (created 0600); -1 on failure.
    int OpenFile() const;
    // Writes the text, a line break as CR LF, to an open log file and closes it.
    static bool WriteAndClose(int fd, const char* text, bool lineBreak);

private:
    const char* Emit(std::ostream& os, const char* text, int toFile, bool lineBreak);

    zstring fileName_;
    zstring lastLine_;
};

class StdLog : public StdLogger {
public:
    StdLog();
    ~StdLog() override;

    // The stamped line with a line break, to the file only; 1, or 0 when the
    // file cannot be written.
    virtual int Append(const char* text);
};

// A StdLog whose file name begins with the year and the day of the year and
// moves to the next day's file at the first Append of a new day.
class DayLog : public StdLog {
public:
    explicit DayLog(const char* base);
    ~DayLog() override;

    int SetFileName(const char* base) override;
    int Append(const char* text) override;

    int Day() const { return day_; }
    const char* BaseName() const { return baseName_.c_str(); }

private:
    int day_;
    zstring baseName_;
};
