/*
 * Builds log lines made of a local-time stamp followed by text, and appends them to a file, a
 * stream or both. The clock is a process-wide atomic function pointer that tests may replace; Now
 * and TimeStamp read it, and TimeStamp keeps a per-thread copy of the last stamp from the system
 * clock. StdLogger keeps the file name and the last stamped line, and each write opens the file
 * for appending, writes with CR LF line ends and closes it. StdLog writes stamped lines to the
 * file only. DayLog builds the name from a base plus the year and the day of the year, and renames
 * at the first Append of a new day.
 */
#include "_H/StdLogger.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Directories.h"
#include "platform/FileSystem.h"
#include "platform/LocalTime.h"

namespace {

// Atomic, so SetClock on one thread and a stamp on another do not race.
std::atomic<StdLogger::ClockFunction> g_clock{nullptr};

const char* const kOpenError = "ERROR: Cannot open LOG FILE >> ";

// Day of the year counted from 1, and the local time; -1 when the clock or
// the conversion fails (the time is zeroed then).
int LocalDay(time_t now, struct tm& out) {
    if (now == static_cast<time_t>(-1) || !platform::LocalTime(now, out)) {
        std::memset(&out, 0, sizeof out);
        return -1;
    }
    // tm_yday counts from 0, so the first day of the year is 1.
    return out.tm_yday + 1;
}

void StreamOut(std::ostream& os, const char* prefix, const char* line, bool lineBreak) {
    if (prefix) os << prefix;
    os << line;
    if (lineBreak) os << '\n' << std::flush;
}

// The stamp of the moment into out; its length.
std::size_t FormatStamp(time_t now, char (&out)[StdLogger::kStampRoom]) {
    out[0] = '\0';
    struct tm local;
    // A failed conversion returns 0 with out holding "". The year below is (tm_year % 100 + 100) %
    // 100, which stays in 0..99 even for a negative tm_year: -1 gives 99.
    if (LocalDay(now, local) == -1) return 0;
    // "%m/%d/%y  %H:%M:%S    ", by hand while every field has two digits.
    const int fields[] = {local.tm_mon + 1, local.tm_mday, (local.tm_year % 100 + 100) % 100,
                          local.tm_hour,    local.tm_min,  local.tm_sec};
    const char* const after[] = {"/", "/", "  ", ":", ":", "    "};
    bool twoDigits = true;
    for (const int f : fields) twoDigits = twoDigits && f >= 0 && f <= 99;
    // A field outside 0..99 is left to snprintf, whose %02d prints all of its digits and its sign.
    if (!twoDigits) {
        const int n =
            std::snprintf(out, sizeof out, "%02d/%02d/%02d  %02d:%02d:%02d    ", fields[0],
                          fields[1], fields[2], fields[3], fields[4], fields[5]);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    char* p = out;
    // Each field is written as two digits plus its separator: 6 times 2 digits and 10 separator
    // bytes make every such stamp 22 bytes long.
    for (std::size_t i = 0; i < 6; ++i) {
        *p++ = static_cast<char>('0' + fields[i] / 10);
        *p++ = static_cast<char>('0' + fields[i] % 10);
        for (const char* a = after[i]; *a; ++a) *p++ = *a;
    }
    *p = '\0';
    return static_cast<std::size_t>(p - out);
}

}  // namespace

void StdLogger::SetClock(ClockFunction clock) { g_clock.store(clock); }

time_t StdLogger::Now() {
    ClockFunction clock = g_clock.load();
    return clock ? clock() : std::time(nullptr);
}

// Qualified, so this class's naming runs and not an override.
StdLogger::StdLogger() { StdLogger::SetFileName("StdLog.Log"); }

StdLogger::~StdLogger() = default;

int StdLogger::SetFileName(const char* name) {
    fileName_.assign(name);
    // An absolute name is kept whole.
    if (fileName_.c_str()[0] == '/') return 1;
    unsigned int slash = fileName_.rfind('/');
    // A relative name keeps only its part after the last '/': "logs/a.log" becomes "a.log".
    if (slash != zstring::npos) fileName_.remove_bytes(0, slash + 1);

    std::string dir;
    // The configuration directory is used when no temporary directory is known; if both are empty,
    // the name lands under "/".
    if (!platform::TempDirectory(dir)) platform::ConfigDirectory(dir);
    if (dir.empty() || dir.back() != '/') dir.push_back('/');
    fileName_.prepend(dir.c_str());
    return 1;
}

std::string StdLogger::TimeStamp() {
    char stamp[kStampRoom];
    const std::size_t n = TimeStamp(stamp);
    return std::string(stamp, n);
}

std::size_t StdLogger::TimeStamp(char (&out)[kStampRoom]) {
    // The system clock's stamp is made once a second on each thread.
    thread_local time_t madeAt = static_cast<time_t>(-1);
    // Being thread_local, the cache needs no lock. Stamps from a replaced clock are never cached.
    thread_local char made[kStampRoom];
    thread_local std::size_t madeLength = 0;
    const ClockFunction clock = g_clock.load();
    const bool systemClock = clock == nullptr;
    const time_t now = systemClock ? std::time(nullptr) : clock();
    if (systemClock && now != static_cast<time_t>(-1) && now == madeAt) {
        // Copying madeLength + 1 bytes takes the NUL along.
        std::memcpy(out, made, madeLength + 1);
        return madeLength;
    }
    const std::size_t n = FormatStamp(now, out);
    // Only a stamp that was actually made is kept, so a failed conversion is tried again on the
    // next call.
    if (systemClock && n > 0) {
        madeAt = now;
        std::memcpy(made, out, n + 1);
        madeLength = n;
    }
    return n;
}

const char* StdLogger::Stamp(const char* text) {
    // Built aside: the text may be the last line itself.
    char stamp[kStampRoom];
    TimeStamp(stamp);
    zstring line(stamp);
    line.append(text);
    lastLine_.assign(line);
    return lastLine_.c_str();
}

int StdLogger::OpenFile() const { return platform::OpenForAppend(fileName_.c_str(), 0600); }

// The file is a text file: every line break is stored as CR LF.
bool StdLogger::WriteAndClose(int fd, const char* text, bool lineBreak) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        // For example, "a\nb" with a line break is stored as "a\r\nb\r\n".
        if (*p == '\n') out.push_back('\r');
        out.push_back(*p);
    }
    if (lineBreak) out.append("\r\n");
    bool ok = platform::WriteAll(fd, out.data(), out.size());
    // The descriptor is closed even after a failed write; a failure of either gives false.
    return platform::CloseDescriptor(fd) && ok;
}

const char* StdLogger::Emit(std::ostream& os, const char* text, int toFile, bool lineBreak) {
    if (!toFile) {
        Stamp(text);
        StreamOut(os, nullptr, lastLine_.c_str(), lineBreak);
        return lastLine_.c_str();
    }
    // The line is stamped even when the file did not open, so the error report can show it.
    int fd = OpenFile();
    Stamp(text);
    if (fd >= 0 && WriteAndClose(fd, lastLine_.c_str(), lineBreak)) {
        StreamOut(os, nullptr, lastLine_.c_str(), lineBreak);
        return lastLine_.c_str();
    }
    // Also reached when the file opened but the write or the close failed; the descriptor is
    // already closed by then.
    StreamOut(os, kOpenError, lastLine_.c_str(), lineBreak);
    return nullptr;
}

const char* StdLogger::Print(std::ostream& os, const char* text, int toFile) {
    return Emit(os, text, toFile, false);
}

const char* StdLogger::PrintLine(std::ostream& os, const char* text, int toFile) {
    return Emit(os, text, toFile, true);
}

StdLog::StdLog() = default;

StdLog::~StdLog() = default;

int StdLog::Append(const char* text) {
    int fd = OpenFile();
    // When the file cannot be opened, the last line is left as it was.
    if (fd < 0) return 0;
    Stamp(text);
    return WriteAndClose(fd, LastLine(), true) ? 1 : 0;
}

DayLog::DayLog(const char* base) : day_(-1) { DayLog::SetFileName(base); }

DayLog::~DayLog() = default;

// An absolute base keeps its directory; otherwise only its last component is
// used. The year and day go in front of the file's own name.
int DayLog::SetFileName(const char* base) {
    baseName_.assign(base);
    struct tm local;
    day_ = LocalDay(Now(), local);

    zstring dir;
    zstring file(baseName_);
    unsigned int slash = baseName_.rfind('/');
    if (slash != zstring::npos) {
        file.remove_bytes(0, slash + 1);
        // Only an absolute base keeps its directory: "sub/news.log" gives "news.log", and the file
        // then goes to the temporary directory.
        if (baseName_.c_str()[0] == '/') baseName_.copy_bytes(dir, 0, slash + 1);
    }

    zstring name;
    // When the clock fails, the time is zero, so the year is 1900 and the day is left out.
    name.assign(local.tm_year + 1900);
    name.append('.');
    if (day_ != -1) name.append(zstring(std::to_string(day_).c_str()));
    // A file name that starts with '.' brings its own separator: on day 5, base ".log" gives
    // "<year>.5.log" and base "news.log" gives "<year>.5.news.log".
    if (file.c_str()[0] != '.') name.append('.');
    name.append(file);
    name.prepend(dir);
    // A name that begins with '/' is kept whole by the base class.
    return StdLogger::SetFileName(name.c_str());
}

int DayLog::Append(const char* text) {
    struct tm local;
    int today = LocalDay(Now(), local);
    // A failed clock keeps the current file.
    if (today != -1 && today != day_) SetFileName(baseName_.c_str());
    return StdLog::Append(text);
}
