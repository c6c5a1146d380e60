/*
 * Tests ioSetupInfo, the settings object with its server, logon and schedule fields, and its
 * ScheduledExecutionInfo schedule record. Construction and SetDefaults are checked against
 * environment variables. Save and Load are checked against the golden fixture
 * agent/settings.zYz.hex, then against truncated, damaged and random files. The schedule tests
 * drive Arm, NextSearchFile and Advance under a fixed clock, including across a daylight-saving
 * change. Each test builds a TestHome, and the settings path and result directory are expected
 * under its config and tmp paths; FixedClock and ZoneGuard pin the time and zone the code sees.
 */
#include "agent/ioSetupInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/WindowServices.h"
#include "tests/agent/StringArrays.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestGuards.h"
#include "tests/support/TestHome.h"

namespace {

// Magic, "18 Quenbarrow Edition", "6 Harvox", the 8-byte version.
const size_t kSetupHeaderSize = 6 + 21 + 8 + 8;

// A clock the test sets; the rest of the desktop services are recorded.
struct FixedClock : FakeWindowServices {
    // Stores t in the fake's inherited clock field; the expectations on nextRun below show that
    // the settings and schedule code take their "now" from it.
    explicit FixedClock(time_t t) { clock = t; }
    // A reference to the inherited clock, so assigning clock.now moves the time every later call
    // sees, as LoadsGoldenFile does before its second Reset.
    time_t& now = clock;
};

// Berlin's rules (CET/CEST), written out so no zone database is needed.
const char* const kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

// Builds a local date and time from calendar fields; if SetDate does not return 1, the test fails
// and shows SetDate's error text.
StdDateTime LocalTime(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
    StdDateTime t;
    zstring error;
    EXPECT_EQ(t.SetDate(y, mo, d, error), 1) << error.c_str();
    t.SetTime(h, mi, s);
    return t;
}

// localtime_r follows the current TZ, so under ZoneGuard berlin the fields come out in CET or
// CEST.
struct tm Local(time_t t) {
    struct tm out;
    localtime_r(&t, &out);
    return out;
}

// The settings held by settings.zYz.hex (start 2026-01-02 03:04:05 in UTC).
void FillGolden(ioSetupInfo& s) {
    // Every value here must match the fixture byte for byte; changing one means the hex fixture
    // has to change with it.
    s.host = "news.example";
    s.resultDirectory = "/srv/news";
    s.maxArticles = "400";
    s.port = "119";
    s.appendLogs = 1;
    s.messageLevel = 2;
    s.notebookPage = 0;
    s.logonUser = "joe";
    // The fixture holds no password, so LoadsGoldenFile expects a null password after loading it.
    s.logonPassword = "";
    s.logonOptions = "1+-";
    s.resultExtension = ".EML";
    Fill(s.schedule.searchFiles, {"/a/one.sea", "/a/two.sea", "/a/three.sea"});
    s.schedule.interval = 60;
    s.schedule.state = ScheduledExecutionInfo::Armed;
    // Given in local time; under ZoneGuard "UTC0" this is exactly kGoldenStart.
    s.schedule.SetStartTime(LocalTime(2026, 1, 2, 3, 4, 5));
    s.schedule.fileIndex = 1;
    s.schedule.taken = 0;
}

// The time_t that StartTime() must return for the fixture when it is loaded under UTC0.
const time_t kGoldenStart = 1767323045;  // 2026-01-02 03:04:05 UTC

}  // namespace

TEST(ioSetupInfo, DefaultsOnAFirstStart) {
    TestHome home;
    // Without NNTPSERVER the host falls back to "localhost".
    unsetenv("NNTPSERVER");
    FixedClock clock(1000000);
    ioSetupInfo s("Quenbarrow Edition", 1.0);
    EXPECT_STREQ(s.host.c_str(), "localhost");
    EXPECT_EQ(std::string(s.resultDirectory.c_str()),
              home.tmp() + "/harvox-" + std::to_string(getuid()) + "/NEWS");
    EXPECT_EQ(std::string(s.settingsPath.c_str()), home.config() + "/harvox/QMS_HX.zYz");
    EXPECT_STREQ(s.maxArticles.c_str(), "400");
    EXPECT_STREQ(s.port.c_str(), "119");
    EXPECT_STREQ(s.resultExtension.c_str(), ".TXT");
    EXPECT_EQ(s.messageLevel, 1);
    EXPECT_EQ(s.appendLogs, 0);
    EXPECT_EQ(s.notebookPage, 3);
    EXPECT_TRUE(s.logonUser.is_null());
    EXPECT_TRUE(s.logonPassword.is_null());
    EXPECT_EQ(s.schedule.state, ScheduledExecutionInfo::Idle);
    EXPECT_EQ(s.schedule.interval, 0);
    // A fresh schedule runs next at the clock's time at construction, here 1000000.
    EXPECT_EQ(s.schedule.nextRun, 1000000);
    EXPECT_STREQ(s.header.Name().c_str(), "Harvox");
    EXPECT_STREQ(s.header.Label().c_str(), "Quenbarrow Edition");
    EXPECT_EQ(s.header.Version(), 1.0);

    // No settings file: Load keeps the defaults and writes nothing.
    EXPECT_EQ(s.Load(), 0);
    EXPECT_STREQ(s.port.c_str(), "119");
    // access fails because the file is missing, which shows that Load created nothing.
    EXPECT_NE(access(s.settingsPath.c_str(), F_OK), 0);
}

TEST(ioSetupInfo, DefaultsKeepLogonDataAndSchedule) {
    TestHome home;
    setenv("NNTPSERVER", "news.provider.example", 1);
    // A configuration directory given with a trailing '/' gets no second one.
    setenv("XDG_CONFIG_HOME", (home.config() + "/").c_str(), 1);
    ioSetupInfo s("Quenbarrow Edition", 1.0);
    // Unset right after construction: the host keeps the value read then, yet SetDefaults below,
    // run without the variable, gives "localhost".
    unsetenv("NNTPSERVER");
    EXPECT_STREQ(s.host.c_str(), "news.provider.example");
    // The expected path has a single '/' before harvox even though XDG_CONFIG_HOME ends with one.
    EXPECT_EQ(std::string(s.settingsPath.c_str()), home.config() + "/harvox/QMS_HX.zYz");

    s.host = "other";
    s.port = "563";
    s.logonUser = "joe";
    s.logonPassword = "pw";
    s.logonOptions = "1++";
    s.schedule.interval = 5;
    // SetDefaults resets the server fields only: the logon user, password, options and the
    // schedule keep what was set above.
    s.SetDefaults();
    EXPECT_STREQ(s.host.c_str(), "localhost");
    EXPECT_STREQ(s.port.c_str(), "119");
    EXPECT_STREQ(s.logonUser.c_str(), "joe");
    EXPECT_STREQ(s.logonPassword.c_str(), "pw");
    EXPECT_STREQ(s.logonOptions.c_str(), "1++");
    EXPECT_EQ(s.schedule.interval, 5);
}

TEST(ioSetupInfo, LogonCaptureIsTheThirdOptionCharacter) {
    const struct {
        const char* options;
        int capture;
    } cases[] = {{"1+-", 0}, {"1++", 1}, {"1-+", 1}, {"1+", 0}, {"", 0}, {"1+x", 0}, {"1+++", 1}};
    TestHome home;
    ioSetupInfo s("Quenbarrow Edition", 1.0);
    for (const auto& c : cases) {
        s.SetLogonFlags(c.options);
        EXPECT_EQ(s.IsLogonCaptureOn(), c.capture) << c.options;
        // The options string is kept exactly as given, including the short and odd ones.
        EXPECT_STREQ(s.GetLogonFlags().c_str(), c.options);
    }
    s.SetLogonUser("joe");
    s.SetLogonPassword("pw");
    EXPECT_STREQ(s.GetLogonUser().c_str(), "joe");
    EXPECT_STREQ(s.GetLogonPassword().c_str(), "pw");
}

TEST(ioSetupInfo, SavesGoldenBytesPrivately) {
    TestHome home;
    ZoneGuard utc("UTC0");
    // Ten seconds before the start, so the saved start still lies ahead.
    FixedClock clock(kGoldenStart - 10);
    ioSetupInfo s("Quenbarrow Edition", 1.0);
    FillGolden(s);
    ASSERT_EQ(s.Save(), 1);
    EXPECT_EQ(ReadFileBytes(s.settingsPath.c_str()), HexFixture("agent/settings.zYz.hex"));
    struct stat st;
    ASSERT_EQ(stat(s.settingsPath.c_str(), &st), 0);
    // Only the permission bits are compared: the file must be readable and writable by its owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Saving again replaces the file with the same bytes.
    ASSERT_EQ(s.Save(), 1);
    EXPECT_EQ(ReadFileBytes(s.settingsPath.c_str()), HexFixture("agent/settings.zYz.hex"));
}

TEST(ioSetupInfo, LoadsGoldenFile) {
    TestHome home;
    ZoneGuard utc("UTC0");
    FixedClock clock(kGoldenStart - 600);  // the start lies ahead
    ioSetupInfo s("Quenbarrow Edition", 1.0);
    // The fixture is written to the object's own settingsPath, which Load then reads.
    ASSERT_TRUE(WriteFileBytes(s.settingsPath.c_str(), HexFixture("agent/settings.zYz.hex")));
    ASSERT_EQ(s.Load(), 1);
    EXPECT_STREQ(s.host.c_str(), "news.example");
    EXPECT_STREQ(s.resultDirectory.c_str(), "/srv/news");
    EXPECT_STREQ(s.maxArticles.c_str(), "400");
    EXPECT_STREQ(s.port.c_str(), "119");
    EXPECT_EQ(s.appendLogs, 1);
    EXPECT_EQ(s.messageLevel, 2);
    EXPECT_EQ(s.notebookPage, 0);
    EXPECT_STREQ(s.logonUser.c_str(), "joe");
    // The fixture holds no password, so it loads as null rather than empty.
    EXPECT_TRUE(s.logonPassword.is_null());
    EXPECT_STREQ(s.logonOptions.c_str(), "1+-");
    EXPECT_STREQ(s.resultExtension.c_str(), ".EML");
    EXPECT_EQ(Strings(s.schedule.searchFiles),
              (std::vector<std::string>{"/a/one.sea", "/a/two.sea", "/a/three.sea"}));
    EXPECT_EQ(s.schedule.interval, 60);
    EXPECT_EQ(s.schedule.state, ScheduledExecutionInfo::Armed);
    EXPECT_EQ(s.schedule.fileIndex, 1u);
    EXPECT_EQ(s.schedule.taken, 0);
    EXPECT_EQ(s.schedule.start.IsValid(), 1);
    EXPECT_EQ(s.schedule.StartTime(), kGoldenStart);

    // The main window then resets the schedule: idle, next run at the start
    // while it lies ahead ...
    s.schedule.Reset();
    EXPECT_EQ(s.schedule.state, ScheduledExecutionInfo::Idle);
    EXPECT_EQ(s.schedule.fileIndex, 0u);
    EXPECT_EQ(s.schedule.nextRun, kGoldenStart);
    // ... else an interval from now.
    clock.now = kGoldenStart + 5;
    s.schedule.Reset();
    // The interval of 60 counts minutes: 60 × 60 = 3600 seconds after now, so kGoldenStart + 5 +
    // 3600.
    EXPECT_EQ(s.schedule.nextRun, kGoldenStart + 5 + 3600);
}

TEST(ioSetupInfo, LabelOfALoadedFileIsKept) {
    TestHome home;
    ioSetupInfo s("Quenbarrow Edition", 1.0);
    std::string bytes = HexFixture("agent/settings.zYz.hex");
    // Strings are stored with their length in front, so the 21-byte "18 Quenbarrow Edition" at
    // offset 6 becomes the 7-byte "5 Other", and everything after it moves 14 bytes forward.
    bytes.replace(6, 21, "5 Other");
    // Right after the new label, at 6 + 7, the 8-byte "6 Harvox" becomes the 6-byte "4 Kind".
    bytes.replace(6 + 7, 8, "4 Kind");
    ASSERT_TRUE(WriteFileBytes(s.settingsPath.c_str(), bytes));
    ASSERT_EQ(s.Load(), 1);  // the kind name is not compared
    EXPECT_STREQ(s.header.Label().c_str(), "Other");
    EXPECT_STREQ(s.header.Name().c_str(), "Kind");
    ASSERT_EQ(s.Save(), 1);
    // Magic (6) + "5 Other" (7) + "4 Kind" (6) = 19 bytes: Save writes the label and name it
    // loaded, not those given to the constructor.
    EXPECT_EQ(ReadFileBytes(s.settingsPath.c_str()).substr(0, 6 + 7 + 6), bytes.substr(0, 19));
}

TEST(ioSetupInfo, ShortAndDamagedFiles) {
    const std::string good = HexFixture("agent/settings.zYz.hex");
    // Finds a length-prefixed text such as "3 400" in the fixture, so cut points follow the field
    // layout.
    auto at = [&](const std::string& text) { return good.find(text); };
    std::string noMagic = good;
    // One changed byte in the magic makes the file unreadable from its first field on.
    noMagic[1] = 'V';

    struct Case {
        const char* what;
        std::string bytes;
        int result;
        const char *host, *port, *user, *options, *extension;
        int level;
    };
    // Before each load the settings hold their defaults and the logon data
    // "old", "oldpw", "1--"; the golden file holds joe and "1+-".
    const std::vector<Case> cases = {
        {"empty file", "", 0, "localhost", "119", "old", "1--", ".TXT", 1},
        {"no magic", noMagic, 0, "localhost", "119", "old", "1--", ".TXT", 1},
        {"inside the header", good.substr(0, 30), 0, "localhost", "119", "old", "1--", ".TXT", 1},
        {"right after the header", good.substr(0, kSetupHeaderSize), 0, "", "119", "", "", ".TXT",
         1},
        {"inside max articles", good.substr(0, at("3 400") + 3), 0, "news.example", "119", "", "",
         ".TXT", 1},
        {"inside message level", good.substr(0, at("3 joe") - 6), 0, "news.example", "119", "", "",
         ".TXT", 1},
        {"right after the logon user", good.substr(0, at("3 joe") + 5), 0, "news.example", "119",
         "joe", "1--", ".TXT", 2},
        {"right after the extension", good.substr(0, at("4 .EML") + 6), 0, "news.example", "119",
         "joe", "1+-", ".EML", 2},
        {"inside the last integer", good.substr(0, good.size() - 1), 0, "news.example", "119",
         "joe", "1+-", ".EML", 2},
        {"whole file", good, 1, "news.example", "119", "joe", "1+-", ".EML", 2},
        {"bytes after the end", good + "junk", 1, "news.example", "119", "joe", "1+-", ".EML", 2},
    };
    TestHome home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object each round, so no case sees what the previous one loaded.
        ioSetupInfo s("Quenbarrow Edition", 1.0);
        s.logonUser = "old";
        s.logonPassword = "oldpw";
        s.logonOptions = "1--";
        ASSERT_TRUE(WriteFileBytes(s.settingsPath.c_str(), c.bytes));
        EXPECT_EQ(s.Load(), c.result);
        EXPECT_STREQ(s.host.c_str(), c.host);
        EXPECT_STREQ(s.port.c_str(), c.port);
        EXPECT_STREQ(s.logonUser.c_str(), c.user);
        EXPECT_STREQ(s.logonOptions.c_str(), c.options);
        EXPECT_STREQ(s.resultExtension.c_str(), c.extension);
        EXPECT_EQ(s.messageLevel, c.level);
        if (std::string(c.user) != "old") {
            // The file holds no password; a failure by the user empties it too.
            EXPECT_TRUE(s.logonPassword.is_null());
        }
    }
}

TEST(ioSetupInfo, RandomFilesNeverCrash) {
    TestHome home;
    const std::string good = HexFixture("agent/settings.zYz.hex");
    // A fixed seed makes all 300 rounds repeat exactly.
    std::mt19937 rng(3);
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        // Every third round is pure noise up to 599 bytes; the others damage a few bytes of the
        // fixture and then cut it to a random length from 0 to its full size.
        if (round % 3 == 0) {
            bytes.resize(rng() % 600);
            for (char& c : bytes) c = static_cast<char>(rng());
        } else {
            bytes = good;
            // When round % 3 == 1 the header is kept intact, so Load gets past it and meets the
            // damage inside the fields.
            const size_t from = round % 3 == 1 ? kSetupHeaderSize : 0;
            for (int k = 0; k < 1 + static_cast<int>(rng() % 6); ++k)
                bytes[from + rng() % (bytes.size() - from)] = static_cast<char>(rng());
            bytes.resize(rng() % (bytes.size() + 1));
        }
        ioSetupInfo s("Quenbarrow Edition", 1.0);
        ASSERT_TRUE(WriteFileBytes(s.settingsPath.c_str(), bytes));
        s.Load();
        // Whatever the file held, the values stay in their ranges: message level 1 to 3, notebook
        // page 0 to 3, a state no higher than Running, and a non-negative interval.
        EXPECT_GE(s.messageLevel, 1);
        EXPECT_LE(s.messageLevel, 3);
        EXPECT_GE(s.notebookPage, 0);
        EXPECT_LE(s.notebookPage, 3);
        EXPECT_LE(s.schedule.state, ScheduledExecutionInfo::Running);
        EXPECT_GE(s.schedule.interval, 0);
        zstring path;
        s.schedule.NextSearchFile(path);  // any index is safe
    }
}

TEST(ioSetupInfo, SaveFailsCleanlyWithoutItsDirectory) {
    TestHome home;
    ioSetupInfo s("Quenbarrow Edition", 1.0);
    // The parent directory "gone" does not exist, and Save must report that with 0.
    s.settingsPath = home.path("gone/QMS_HX.zYz").c_str();
    EXPECT_EQ(s.Save(), 0);
}

TEST(SetupInfo, IsMadeExplicitlyOnce) {
    TestHome home;
    // Called first so the test starts from a null SetupInfo whatever earlier tests left behind.
    DestroySetupInfo();
    EXPECT_EQ(SetupInfo, nullptr);
    ioSetupInfo& made = CreateSetupInfo();
    EXPECT_EQ(SetupInfo.get(), &made);
    EXPECT_STREQ(made.header.Label().c_str(), "Quenbarrow Edition");
    EXPECT_EQ(made.header.Version(), 1.0);
    made.port = "563";
    // CreateSetupInfo returns the existing object on a second call, so the edited port survives.
    EXPECT_EQ(&CreateSetupInfo(), &made);  // a second call keeps the object
    EXPECT_STREQ(SetupInfo->port.c_str(), "563");
    const std::string path = made.settingsPath.c_str();
    DestroySetupInfo();
    EXPECT_EQ(SetupInfo, nullptr);
    // DestroySetupInfo frees the object without saving it.
    EXPECT_NE(access(path.c_str(), F_OK), 0);  // nothing saved
}

// --- the schedule record ---------------------------------------------------

TEST(ScheduledExecutionInfo, RepeatingScheduleCyclesThroughItsFiles) {
    FixedClock clock(2000000);
    ScheduledExecutionInfo s;
    Fill(s.searchFiles, {"/s/a.sea", "/s/b.sea"});
    s.interval = 30;
    // The start lies in the past (1000000 < 2000000), so Arm counts one interval from now: 2000000
    // + 30 × 60 = 2001800.
    s.SetStartTime(StdDateTime(static_cast<time_t>(1000000)));
    s.Arm();
    EXPECT_EQ(s.state, ScheduledExecutionInfo::Armed);
    EXPECT_EQ(s.nextRun, 2000000 + 1800);

    std::vector<std::string> taken;
    // Each run takes one file, giving Running with taken 1; Advance then returns to Armed, clears
    // taken and sets nextRun one interval after the clock. With a non-zero interval the index
    // wraps, so five runs give a, b, a, b, a.
    for (int run = 0; run < 5; ++run) {
        zstring path;
        ASSERT_EQ(s.NextSearchFile(path), 1);
        EXPECT_EQ(s.state, ScheduledExecutionInfo::Running);
        EXPECT_EQ(s.taken, 1);
        taken.push_back(path.c_str());
        clock.now += 100;
        s.Advance();  // the run has ended
        EXPECT_EQ(s.state, ScheduledExecutionInfo::Armed);
        EXPECT_EQ(s.taken, 0);
        EXPECT_EQ(s.nextRun, clock.now + 1800);
    }
    EXPECT_EQ(taken, (std::vector<std::string>{"/s/a.sea", "/s/b.sea", "/s/a.sea", "/s/b.sea",
                                               "/s/a.sea"}));
}

TEST(ScheduledExecutionInfo, OneShotScheduleEndsIdle) {
    FixedClock clock(2000000);
    ScheduledExecutionInfo s;
    Fill(s.searchFiles, {"/s/a.sea", "/s/b.sea"});
    // No interval is set: a one-shot schedule whose start, 500 seconds ahead, becomes the next
    // run.
    s.SetStartTime(StdDateTime(static_cast<time_t>(2000500)));
    s.Arm();
    EXPECT_EQ(s.nextRun, 2000500);  // the start lies ahead

    zstring path;
    ASSERT_EQ(s.NextSearchFile(path), 1);
    EXPECT_STREQ(path.c_str(), "/s/a.sea");
    s.Advance();
    EXPECT_EQ(s.state, ScheduledExecutionInfo::Armed);
    EXPECT_EQ(s.fileIndex, 1u);
    ASSERT_EQ(s.NextSearchFile(path), 1);
    EXPECT_STREQ(path.c_str(), "/s/b.sea");
    // After the last file of a one-shot schedule, Advance goes Idle and rewinds the index to 0.
    s.Advance();
    EXPECT_EQ(s.state, ScheduledExecutionInfo::Idle);
    EXPECT_EQ(s.fileIndex, 0u);

    // Advance without a file handed out changes nothing.
    s.fileIndex = 1;
    s.Advance();
    EXPECT_EQ(s.fileIndex, 1u);
    EXPECT_EQ(s.state, ScheduledExecutionInfo::Idle);

    // An index past the list without a repeat: idle, an empty path, 0.
    s.fileIndex = 2;
    path = "x";
    // With two files, index 2 is past the end: the call returns 0, nulls the path and resets the
    // state and index.
    EXPECT_EQ(s.NextSearchFile(path), 0);
    EXPECT_TRUE(path.is_null());
    EXPECT_EQ(s.state, ScheduledExecutionInfo::Idle);
    EXPECT_EQ(s.fileIndex, 0u);
}

TEST(ScheduledExecutionInfo, EmptyListHandsOutNothing) {
    FixedClock clock(2000000);
    ScheduledExecutionInfo s;
    s.interval = 10;
    s.Arm();
    // Unlike the past-the-end case, an empty list leaves the path as it was; the schedule still
    // goes Idle although it was armed with an interval.
    zstring path("untouched");
    EXPECT_EQ(s.NextSearchFile(path), 0);
    EXPECT_STREQ(path.c_str(), "untouched");
    EXPECT_EQ(s.state, ScheduledExecutionInfo::Idle);
    EXPECT_EQ(s.taken, 0);
}

TEST(ScheduledExecutionInfo, NextRunAcrossADayAndADaylightSavingChange) {
    ZoneGuard berlin(kBerlin);
    // Saturday 28 March 2026, 12:00 CET; the clocks go forward that night.
    const StdDateTime saturdayNoon = LocalTime(2026, 3, 28, 12, 0, 0);
    StdDateTime copy = saturdayNoon;
    const time_t noon = copy.AsTime_t();
    // 12:00 CET is UTC+1, so 11:00 UTC.
    ASSERT_EQ(noon, 1774695600);  // 11:00 UTC
    FixedClock clock(noon);

    ScheduledExecutionInfo s;
    Fill(s.searchFiles, {"/s/a.sea"});
    // 24 × 60 = 1440 minutes, i.e. 86400 seconds of real time.
    s.interval = 24 * 60;
    // A start in the future is the next run, in local time after the change.
    s.SetStartTime(LocalTime(2026, 3, 29, 12, 0, 0));
    s.Arm();
    // On 29 March the clocks show CEST, UTC+2, so 12:00 local is 10:00 UTC, only 23 hours after
    // Saturday noon.
    EXPECT_EQ(s.nextRun, 1774778400);  // 29 March 10:00 UTC = 12:00 CEST
    EXPECT_EQ(s.nextRun - noon, 23 * 3600);

    // A start in the past: one interval of real time from now, which on the
    // short day ends an hour later on the clock.
    s.SetStartTime(LocalTime(2026, 3, 28, 9, 0, 0));
    s.Arm();
    // 86400 seconds after 11:00 UTC Saturday is 11:00 UTC Sunday, which in CEST reads 13:00.
    EXPECT_EQ(s.nextRun, noon + 86400);
    const struct tm next = Local(s.nextRun);
    EXPECT_EQ(next.tm_mday, 29);
    EXPECT_EQ(next.tm_hour, 13);
    EXPECT_EQ(next.tm_isdst, 1);

    // Stepping after a run that ended at 23:30 lands on the next day.
    clock.now = noon + 11 * 3600 + 1800;
    zstring path;
    // A file has to be handed out first, or Advance would change nothing.
    ASSERT_EQ(s.NextSearchFile(path), 1);
    s.Advance();
    const struct tm stepped = Local(s.nextRun);
    EXPECT_EQ(stepped.tm_mday, 30);
    EXPECT_EQ(stepped.tm_hour, 0);  // 23:30 CET + 24 h = 00:30 CEST
    EXPECT_EQ(stepped.tm_min, 30);
}

TEST(ScheduledExecutionInfo, CopiesAreDeep) {
    FixedClock clock(2000000);
    ScheduledExecutionInfo a;
    Fill(a.searchFiles, {"/s/a.sea"});
    a.interval = 5;
    // Changing a's entry afterwards must leave b's list alone, so the copy owns its own strings.
    ScheduledExecutionInfo b = a;
    a.searchFiles[0] = "/s/changed.sea";
    EXPECT_EQ(Strings(b.searchFiles), std::vector<std::string>{"/s/a.sea"});
    // Assignment copies the list as it now stands, along with the plain fields.
    b = a;
    EXPECT_EQ(Strings(b.searchFiles), std::vector<std::string>{"/s/changed.sea"});
    EXPECT_EQ(b.interval, 5);
}

TEST(ScheduledExecutionInfo, CopyAndAssignmentTakeEveryField) {
    FixedClock clock(2000000);
    ScheduledExecutionInfo a;
    // Every field gets a value other than a default, so a field that the copy constructor or
    // assignment skipped would show.
    a.SetStartTime(StdDateTime(1700000000));
    a.nextRun = 1700000600;
    a.interval = 15;
    a.fileIndex = 2;
    a.state = ScheduledExecutionInfo::Running;
    a.taken = 1;
    Fill(a.searchFiles, {"/s/a.sea", "/s/b.sea", "/s/c.sea"});
    ScheduledExecutionInfo copy(a);
    ScheduledExecutionInfo assigned;
    assigned = a;
    // Both objects are held to the same checks: one built by the copy constructor, one by
    // assignment.
    for (ScheduledExecutionInfo* s : {&copy, &assigned}) {
        EXPECT_EQ(s->start.IsValid(), 1);
        EXPECT_EQ(s->StartTime(), 1700000000);
        EXPECT_EQ(s->nextRun, 1700000600);
        EXPECT_EQ(s->interval, 15);
        EXPECT_EQ(s->fileIndex, 2u);
        EXPECT_EQ(s->state, ScheduledExecutionInfo::Running);
        EXPECT_EQ(s->taken, 1);
        EXPECT_EQ(Strings(s->searchFiles), Strings(a.searchFiles));
    }
}
