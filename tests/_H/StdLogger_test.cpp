/*
 * Tests for StdLogger, StdLog and DayLog: where the log file is placed, the fixed 22-character
 * date-time stamp put before each text, and how texts reach a stream and a file. A fake clock
 * function goes in through StdLogger::SetClock and TZ is forced to UTC, so stamps are predictable.
 * The ClockGuard must outlive every logger call whose stamp a test checks. TestHome supplies
 * private temporary and config directories, and relative log names land in the per-user
 * "harvox-<euid>" subdirectory. The DayLog tests move the fake clock across midnight and a year
 * end to show that only Append changes the file name.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "_H/StdLogger.h"
#include "tests/support/TestHome.h"

namespace {

// The moment the fake clock reports. Tests change it between calls, so each stamp shows whatever
// value was set last.
time_t g_now = 0;
time_t FakeClock() { return g_now; }

// A fixed clock in UTC for one test; the system clock and zone come back after.
class ClockGuard {
public:
    // The fake time is set before the clock is installed, so the very first stamp already sees it.
    // TZ is saved, or its absence is noted, so the destructor can restore the exact earlier state.
    // tzset makes localtime-based code pick up UTC.
    explicit ClockGuard(time_t now) {
        g_now = now;
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (old) saved_ = old;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        StdLogger::SetClock(FakeClock);
    }
    // Passes null to uninstall the fake clock before TZ is restored, which hands later tests the
    // system clock again.
    ~ClockGuard() {
        StdLogger::SetClock(nullptr);
        if (had_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Tells an unset TZ apart from one set to an empty string, so the destructor unsets it rather
    // than setting it to "".
    bool had_ = false;
    std::string saved_;
};

// kStamp is this moment's stamp: month/day/two-digit year, two blanks, hh:mm:ss, then four blanks.
const time_t k30May2002 = 1022768707;  // 30 May 2002 14:25:07 UTC
const char* const kStamp = "05/30/02  14:25:07    ";

// The expected per-user log directory; the effective uid keeps different users of one machine
// apart.
std::string LogDir(const TestHome& h) { return h.tmp() + "/harvox-" + std::to_string(::geteuid()); }

// Uses lstat so a symlink reports its own mode rather than its target's. Only permission and
// special bits are kept, and 0 means the path could not be examined.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Midnight UTC at the start of a day given as year and day of the year (1-based).
time_t DayStart(int year, int yday) {
    // timegm normalizes a day past the end of January, so year 2002 with yday 36 becomes 5
    // February 2002 00:00:00 UTC.
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = 0;
    t.tm_mday = yday;
    t.tm_isdst = 0;
    return timegm(&t);
}

}  // namespace

TEST(StdLogger, NewLoggerWritesStdLogInTemporaryDirectory) {
    TestHome h;
    StdLogger logger;
    // The default logger writes StdLog.Log in the per-user directory, which is created with mode
    // 0700. Nothing has been stamped yet, so LastLine is empty.
    EXPECT_EQ(std::string(logger.FileName()), LogDir(h) + "/StdLog.Log");
    EXPECT_EQ(ModeOf(LogDir(h)), 0700u);
    EXPECT_STREQ(logger.LastLine(), "");
    StdLog log;
    EXPECT_EQ(std::string(log.FileName()), LogDir(h) + "/StdLog.Log");
}

TEST(StdLogger, FileNamePlacement) {
    TestHome h;
    struct Case {
        const char* given;
        std::string placed;
    };
    const Case cases[] = {
        {"/var/tmp/x.log", "/var/tmp/x.log"},  // absolute: unchanged
        {"//srv/share/x.log", "//srv/share/x.log"},
        {"x.log", LogDir(h) + "/x.log"},
        {"dir/x.log", LogDir(h) + "/x.log"},
        {"../x/HarvLog.TXT", LogDir(h) + "/HarvLog.TXT"},
        {"C:x.log", LogDir(h) + "/C:x.log"},        // no drives here
        {"dir\\x.log", LogDir(h) + "/dir\\x.log"},  // '\' is no separator
        {"", LogDir(h) + "/"},
        {nullptr, LogDir(h) + "/"},
    };
    StdLogger logger;
    for (const Case& c : cases) {
        // SetFileName returns 1 for every entry, including empty and null. A name not starting
        // with '/' keeps only the part after its last '/'. ':' and '\' are ordinary bytes.
        EXPECT_EQ(logger.SetFileName(c.given), 1);
        EXPECT_EQ(std::string(logger.FileName()), c.placed) << (c.given ? c.given : "(null)");
    }
}

TEST(StdLogger, RefusedTemporaryDirectoryFallsBackToConfigDirectory) {
    TestHome h;
    // The per-user directory is made in advance as a symlink to another directory. The logger
    // refuses it and falls back to the config directory, and nothing is written through the link.
    ASSERT_EQ(::mkdir(h.path("other").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(h.path("other").c_str(), LogDir(h).c_str()), 0);
    StdLog log;
    EXPECT_EQ(std::string(log.FileName()), h.config() + "/harvox/StdLog.Log");
    EXPECT_EQ(log.Append("x"), 1);
    EXPECT_FALSE(ReadFileBytes(h.config() + "/harvox/StdLog.Log").empty());
    EXPECT_FALSE(PathExists(h.path("other/StdLog.Log")));
}

TEST(StdLogger, StampFormat) {
    TestHome h;
    ClockGuard clock(k30May2002);
    StdLogger logger;
    // Stamp returns the stamp followed by the text and stores that as LastLine. An empty or null
    // text yields the bare stamp.
    EXPECT_EQ(std::string(logger.Stamp("hello")), std::string(kStamp) + "hello");
    EXPECT_EQ(std::string(logger.LastLine()), std::string(kStamp) + "hello");
    EXPECT_EQ(std::string(logger.Stamp("")), kStamp);
    EXPECT_EQ(std::string(logger.Stamp(nullptr)), kStamp);
    EXPECT_EQ(std::strlen(kStamp), 22u);
    g_now = 1009843199;  // 31 Dec 2001 23:59:59: one-digit parts get their zeros
    EXPECT_EQ(std::string(logger.Stamp("x")), "12/31/01  23:59:59    x");
    // One second after the moment above is midnight starting 2002; adding 3 h 4 min 5 s gives
    // 03:04:05, with every one-digit field zero-padded.
    g_now = 1009843200 + 3 * 3600 + 4 * 60 + 5;
    EXPECT_EQ(std::string(logger.Stamp("x")), "01/01/02  03:04:05    x");
    // The text may be the last line itself.
    logger.Stamp("again");
    // The text passed in is LastLine itself, which Stamp replaces. The doubled stamp in the result
    // shows the old line was read before it was overwritten.
    EXPECT_EQ(std::string(logger.Stamp(logger.LastLine())),
              "01/01/02  03:04:05    01/01/02  03:04:05    again");
    // Stamping writes no file.
    EXPECT_NE(::access(logger.FileName(), F_OK), 0);
}

// The stamp of any moment is its fields as "%02d" gives them, in both forms.
TEST(StdLogger, TimeStampOfManyMoments) {
    ClockGuard clock(0);
    // Each step adds 37 days 5 h 7 min 13 s, so month, day and time of day all drift from one step
    // to the next. Negative values cover moments before 1970.
    for (time_t t = -2208988800; t < 4102444800; t += 86400 * 37 + 3600 * 5 + 60 * 7 + 13) {
        g_now = t;
        struct tm local;
        ASSERT_TRUE(gmtime_r(&t, &local));
        char want[96];
        // The double modulo keeps the two-digit year in 0..99 even when tm_year % 100 is negative.
        std::snprintf(want, sizeof want, "%02d/%02d/%02d  %02d:%02d:%02d    ", local.tm_mon + 1,
                      local.tm_mday, (local.tm_year % 100 + 100) % 100, local.tm_hour, local.tm_min,
                      local.tm_sec);
        // kStampRoom is the buffer size TimeStamp writes into. Its return value must equal the
        // text's length, and the no-argument overload must return the same text.
        char got[StdLogger::kStampRoom];
        EXPECT_EQ(StdLogger::TimeStamp(got), std::strlen(want));
        EXPECT_STREQ(got, want);
        EXPECT_EQ(StdLogger::TimeStamp(), want);
    }
}

// Stamps of the system clock, made once a second, are those of its time then.
TEST(StdLogger, SystemClockStampsAreThoseOfTheirSecond) {
    // Builds the expected stamp with localtime_r, since this test installs no fake clock and
    // leaves TZ alone.
    const auto stampOf = [](time_t t) {
        struct tm local;
        localtime_r(&t, &local);
        char text[96];
        std::snprintf(text, sizeof text, "%02d/%02d/%02d  %02d:%02d:%02d    ", local.tm_mon + 1,
                      local.tm_mday, local.tm_year % 100, local.tm_hour, local.tm_min,
                      local.tm_sec);
        return std::string(text);
    };
    for (int i = 0; i < 2000; ++i) {
        // The system clock may tick between the two reads, so the stamp must match the second
        // before the call or the one after it. 2000 repetitions make it likely that some call
        // straddles a tick.
        const time_t before = std::time(nullptr);
        char got[StdLogger::kStampRoom];
        const std::size_t n = StdLogger::TimeStamp(got);
        const time_t after = std::time(nullptr);
        EXPECT_EQ(n, std::strlen(got));
        EXPECT_TRUE(got == stampOf(before) || got == stampOf(after)) << got;
    }
}

TEST(StdLogger, PrintLineWritesLinesToFileAndStream) {
    TestHome h;
    ClockGuard clock(k30May2002);
    StdLogger logger;
    logger.SetFileName("HarvLog.TXT");
    std::ostringstream os;
    // With a third argument of 1, PrintLine writes the stamped text plus "\r\n" to the file and
    // plus "\n" to the stream, and returns the stamped text. The file is created with mode 0600.
    const char* r1 = logger.PrintLine(os, "one", 1);
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(std::string(r1), std::string(kStamp) + "one");
    EXPECT_NE(logger.PrintLine(os, "two", 1), nullptr);
    EXPECT_EQ(ReadFileBytes(logger.FileName()),
              std::string(kStamp) + "one\r\n" + kStamp + "two\r\n");
    EXPECT_EQ(os.str(), std::string(kStamp) + "one\n" + kStamp + "two\n");
    EXPECT_EQ(ModeOf(logger.FileName()), 0600u);
}

TEST(StdLogger, PrintKeepsTextsOnOneLine) {
    TestHome h;
    ClockGuard clock(k30May2002);
    StdLogger logger;
    std::ostringstream os;
    // Print adds no line end on either side, so successive texts run together in both the file and
    // the stream.
    EXPECT_NE(logger.Print(os, "a", 1), nullptr);
    EXPECT_NE(logger.Print(os, "b", 1), nullptr);
    EXPECT_EQ(ReadFileBytes(logger.FileName()), std::string(kStamp) + "a" + kStamp + "b");
    EXPECT_EQ(os.str(), std::string(kStamp) + "a" + kStamp + "b");
}

TEST(StdLogger, WithoutToFileOnlyTheStream) {
    TestHome h;
    ClockGuard clock(k30May2002);
    StdLogger logger;
    std::ostringstream os;
    // With 0 as the third argument the file is never touched, but the stamped text is still
    // returned and written to the stream.
    EXPECT_EQ(std::string(logger.Print(os, "p", 0)), std::string(kStamp) + "p");
    EXPECT_EQ(std::string(logger.PrintLine(os, "q", 0)), std::string(kStamp) + "q");
    EXPECT_EQ(os.str(), std::string(kStamp) + "p" + kStamp + "q\n");
    EXPECT_NE(::access(logger.FileName(), F_OK), 0);
}

TEST(StdLogger, UnwritableFileReportsOnStream) {
    TestHome h;
    ClockGuard clock(k30May2002);
    StdLogger logger;
    // The directory does not exist, so opening the file fails. Both calls then return null and
    // write an error prefix and the stamped text to the stream, yet LastLine is still set.
    logger.SetFileName((h.path("missing-dir") + "/x.log").c_str());
    for (int line = 0; line < 2; ++line) {
        std::ostringstream os;
        // Pass 0 exercises Print and pass 1 PrintLine; only PrintLine adds the trailing newline to
        // the stream.
        const char* r = line ? logger.PrintLine(os, "text", 1) : logger.Print(os, "text", 1);
        EXPECT_EQ(r, nullptr);
        const std::string expected =
            std::string("ERROR: Cannot open LOG FILE >> ") + kStamp + "text";
        EXPECT_EQ(os.str(), line ? expected + "\n" : expected);
        EXPECT_EQ(std::string(logger.LastLine()), std::string(kStamp) + "text");
    }
}

TEST(StdLogger, AppendWritesFileOnly) {
    TestHome h;
    ClockGuard clock(k30May2002);
    StdLog log;
    log.SetFileName("HarvLog.TXT");
    // Existing content is kept: Append adds the stamp, the text and CRLF after it.
    ASSERT_TRUE(WriteFileBytes(log.FileName(), "earlier\r\n"));
    EXPECT_EQ(log.Append("Harvox Activated."), 1);
    // An empty text still writes a stamped line, and LastLine becomes the bare stamp.
    EXPECT_EQ(log.Append(""), 1);
    EXPECT_EQ(ReadFileBytes(log.FileName()),
              std::string("earlier\r\n") + kStamp + "Harvox Activated.\r\n" + kStamp + "\r\n");
    EXPECT_EQ(std::string(log.LastLine()), kStamp);
}

TEST(StdLogger, LineBreaksInTextAreStoredAsCrLf) {
    TestHome h;
    ClockGuard clock(k30May2002);
    StdLog log;
    // Each "\n" inside a text is written as CRLF in the file, but LastLine keeps the text as
    // given.
    EXPECT_EQ(log.Append("a\nb"), 1);
    EXPECT_EQ(ReadFileBytes(log.FileName()), std::string(kStamp) + "a\r\nb\r\n");
    EXPECT_EQ(std::string(log.LastLine()), std::string(kStamp) + "a\nb");
}

TEST(StdLogger, AppendToUnwritableKeepsLastLine) {
    TestHome h;
    ClockGuard clock(k30May2002);
    StdLog log;
    // A failed Append returns 0 and leaves LastLine at the earlier stamped text, unlike Print and
    // PrintLine, which set it even when the file cannot be opened.
    log.Stamp("before");
    log.SetFileName((h.path("missing-dir") + "/x.log").c_str());
    EXPECT_EQ(log.Append("after"), 0);
    EXPECT_EQ(std::string(log.LastLine()), std::string(kStamp) + "before");
}

TEST(StdLogger, SymlinkAtLogPathIsNotFollowed) {
    TestHome h;
    StdLog log;
    const std::string target = h.path("victim");
    ASSERT_TRUE(WriteFileBytes(target, "keep"));
    // A symlink sits at the log's own path. Append and PrintLine both refuse to write through it,
    // and the target's bytes stay as they were.
    ASSERT_EQ(::symlink(target.c_str(), log.FileName()), 0);
    EXPECT_EQ(log.Append("x"), 0);
    std::ostringstream os;
    EXPECT_EQ(log.PrintLine(os, "y", 1), nullptr);
    EXPECT_EQ(ReadFileBytes(target), "keep");
}

TEST(DayLog, NameCarriesYearAndDay) {
    TestHome h;
    struct Case {
        int year, yday;
        const char* base;
        const char* name;
    };
    // A day file is named year, '.', day of the year without leading zeros, '.', then the base's
    // last component. An empty base therefore leaves a trailing dot.
    const Case cases[] = {
        {2002, 9, "StatusObject.Log", "2002.9.StatusObject.Log"},
        {2002, 36, "StatusObject.Log", "2002.36.StatusObject.Log"},
        {2004, 366, "StatusObject.Log", "2004.366.StatusObject.Log"},
        {2002, 36, ".log", "2002.36.log"},
        {2002, 36, "logs/x.log", "2002.36.x.log"},
        {2002, 36, "", "2002.36."},
    };
    for (const Case& c : cases) {
        // Noon keeps the day of the year clear of midnight. A fresh guard in each pass resets the
        // clock and TZ.
        ClockGuard clock(DayStart(c.year, c.yday) + 12 * 3600);
        DayLog log(c.base);
        EXPECT_EQ(std::string(log.FileName()), LogDir(h) + "/" + c.name) << c.base;
        EXPECT_EQ(log.Day(), c.yday);
        EXPECT_STREQ(log.BaseName(), c.base);
    }
    // An absolute base keeps its directory.
    ClockGuard clock(DayStart(2002, 36));
    // A base starting with '/' keeps its own directory instead of going into the per-user
    // directory.
    DayLog log((h.path("logs") + "/x.log").c_str());
    EXPECT_EQ(std::string(log.FileName()), h.path("logs") + "/2002.36.x.log");
}

TEST(DayLog, AppendMovesToTheNewDaysFile) {
    TestHome h;
    ClockGuard clock(DayStart(2002, 9) + 23 * 3600 + 59 * 60 + 59);  // 9 Jan 2002 23:59:59
    DayLog log("StatusObject.Log");
    const std::string day9 = LogDir(h) + "/2002.9.StatusObject.Log";
    ASSERT_EQ(std::string(log.FileName()), day9);
    EXPECT_EQ(log.Append("late"), 1);

    // At the next midnight, FileName and PrintLine still use day 9's file. Only Append reads the
    // clock and moves to day 10, so "print" lands in day 9's file carrying day 10's date.
    g_now = DayStart(2002, 10);                    // midnight
    EXPECT_EQ(std::string(log.FileName()), day9);  // only Append moves on
    std::ostringstream os;
    log.PrintLine(os, "print", 1);
    EXPECT_EQ(std::string(log.FileName()), day9);
    EXPECT_EQ(log.Append("early"), 1);
    const std::string day10 = LogDir(h) + "/2002.10.StatusObject.Log";
    EXPECT_EQ(std::string(log.FileName()), day10);
    EXPECT_EQ(log.Day(), 10);
    EXPECT_EQ(ReadFileBytes(day10), "01/10/02  00:00:00    early\r\n");
    EXPECT_EQ(ReadFileBytes(day9), "01/09/02  23:59:59    late\r\n01/10/02  00:00:00    print\r\n");

    // Crossing into a new year resets the day to 1 and changes the year in the name.
    g_now = DayStart(2003, 1) + 60;
    EXPECT_EQ(log.Append("new year"), 1);
    EXPECT_EQ(std::string(log.FileName()), LogDir(h) + "/2003.1.StatusObject.Log");
}

TEST(DayLog, UnreadableClockKeepsTheName) {
    TestHome h;
    ClockGuard clock(DayStart(2002, 36));
    DayLog log("StatusObject.Log");
    const std::string name = log.FileName();
    // -1 is the value time() gives on failure. With the clock unreadable, Append still writes and
    // keeps the current name and day.
    g_now = static_cast<time_t>(-1);
    EXPECT_EQ(log.Append("x"), 1);
    EXPECT_EQ(std::string(log.FileName()), name);
    EXPECT_EQ(log.Day(), 36);

    // A DayLog created while the clock fails has day -1 and empty year and day fields, leaving two
    // dots before the base. The first Append after the clock returns gives it a real name.
    DayLog blind("StatusObject.Log");
    EXPECT_EQ(blind.Day(), -1);
    const std::string blindName = blind.FileName();
    EXPECT_EQ(blindName.substr(blindName.size() - 18), "..StatusObject.Log");
    g_now = DayStart(2002, 37);
    EXPECT_EQ(blind.Append("clock back"), 1);
    EXPECT_EQ(std::string(blind.FileName()), LogDir(h) + "/2002.37.StatusObject.Log");
}
