/*
 * Tests StdDateTime: construction from now or from a timestamp, the validity flag, SetDate's
 * ordered range checks, the rollover of impossible fields, daylight-saving offsets, and the binary
 * record. Records are checked against two golden files: the 42-byte record and an older 38-byte
 * one with no flag. ZoneGuard sets a time zone for each test so the local fields are predictable.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>

#include "_H/StdDateTime.h"
#include "_H/zstring.h"
#include "tests/support/TestGuards.h"
#include "tests/support/TestHome.h"

namespace {

// Sets a time zone for one test and restores the previous one.

const char* const kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Holds what GetDate and GetTime report, for comparison in one place.
struct Fields {
    unsigned int year, month, day, hour, minute, second;
};

Fields FieldsOf(const StdDateTime& d) {
    Fields f{};
    d.GetDate(f.year, f.month, f.day);
    d.GetTime(f.hour, f.minute, f.second);
    return f;
}

std::string Record(const StdDateTime& d) {
    std::ostringstream os;
    d.write(os);
    return os.str();
}

// Gives `d` the fields of time `t` with the flag 0, by reading them back as
// an old record.
void NotValidAt(StdDateTime& d, time_t t) {
    std::string rec = Record(StdDateTime(t));
    // The second tag byte is set to '1' and the record cut to 38 bytes (two tag bytes and 36 time
    // bytes) so that read takes it as the older record with no flag.
    rec[1] = '1';
    std::istringstream is(rec.substr(0, 38));
    d.read(is);
}

}  // namespace

TEST(StdDateTime, NewValueIsNowAndNotValid) {
    time_t before = std::time(nullptr);
    StdDateTime d;
    time_t after = std::time(nullptr);
    EXPECT_EQ(d.IsValid(), 0);
    time_t t = d.AsTime_t();
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
    // Setting the time on a not-valid value makes it valid.
    EXPECT_EQ(d.SetTime(1, 2, 3), 1);
    EXPECT_EQ(d.IsValid(), 1);
}

TEST(StdDateTime, FromTimeStamp) {
    ZoneGuard zone("UTC0");
    StdDateTime d(static_cast<time_t>(1022768707));  // 30 May 2002 14:25:07 UTC
    EXPECT_EQ(d.IsValid(), 1);
    Fields f = FieldsOf(d);
    EXPECT_EQ(f.year, 2002u);
    EXPECT_EQ(f.month, 5u);
    EXPECT_EQ(f.day, 30u);
    EXPECT_EQ(f.hour, 14u);
    EXPECT_EQ(f.minute, 25u);
    EXPECT_EQ(f.second, 7u);
    // The computed fields are filled in too: weekday 4 and day of the year 149 (counted from 0).
    EXPECT_EQ(d.Tm().tm_wday, 4);
    EXPECT_EQ(d.Tm().tm_yday, 149);
    EXPECT_EQ(d.AsTime_t(), 1022768707);
}

TEST(StdDateTime, UnconvertibleTimeStampGivesNowNotValid) {
    StdDateTime d(static_cast<time_t>(LLONG_MAX));
    EXPECT_EQ(d.IsValid(), 0);
    // The fallback is the current time, allowed to drift by 5 seconds while the test runs.
    EXPECT_LE(std::llabs(static_cast<long long>(d.AsTime_t() - std::time(nullptr))), 5);

    StdDateTime s(static_cast<time_t>(1000000000));
    // A value that cannot be converted clears the flag, and a good value sets it again.
    s.Set(static_cast<time_t>(LLONG_MAX));
    EXPECT_EQ(s.IsValid(), 0);
    s.Set(static_cast<time_t>(1000000000));
    EXPECT_EQ(s.IsValid(), 1);
    EXPECT_EQ(s.AsTime_t(), 1000000000);
}

TEST(StdDateTime, AssignCopiesFieldsAndFlag) {
    StdDateTime a(static_cast<time_t>(1000000000));
    StdDateTime b;
    b.Assign(a);
    EXPECT_EQ(b.IsValid(), 1);
    EXPECT_EQ(Record(b), Record(a));
    StdDateTime c(static_cast<time_t>(1000000000));
    // Assign copies a flag of 0 as well as a flag of 1.
    c.Assign(StdDateTime());
    EXPECT_EQ(c.IsValid(), 0);
}

TEST(StdDateTime, SetDateChecksInOrder) {
    ZoneGuard zone("UTC0");
    struct Case {
        unsigned int year, month, day;
        int result;
        const char* message;
        Fields after;  // year, month, day as GetDate reports them afterwards
        int valid;
    };
    // The start value: 15 June 2010 10:20:30, not valid.
    const Case cases[] = {
        {1969, 5, 5, 0, "Year is less than 1970", {2010, 6, 15, 0, 0, 0}, 0},
        {2002, 0, 5, 0, "Month is ZERO.", {2002, 6, 15, 0, 0, 0}, 0},
        {2002, 13, 1, 0, "Month is greater than 12", {2002, 6, 15, 0, 0, 0}, 0},
        {2002, 2, 0, 0, "Day is ZERO.", {2002, 2, 15, 0, 0, 0}, 0},
        {2002, 2, 32, 0, "Day of month is greater than 31", {2002, 2, 15, 0, 0, 0}, 0},
        {1970, 1, 1, 1, "", {1970, 1, 1, 0, 0, 0}, 1},
        {2002, 12, 31, 1, "", {2002, 12, 31, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        // Each case starts from the same not-valid value with the time 10:20:30.
        StdDateTime d;
        NotValidAt(d, 1276597230);
        ASSERT_EQ(d.IsValid(), 0);

        zstring error("untouched");
        // The checks run year, month, day, and each field is stored once its own check passes, so
        // a failure keeps the earlier fields: month 13 leaves year 2002 stored and month 6.
        EXPECT_EQ(d.SetDate(c.year, c.month, c.day, error), c.result)
            << c.year << "-" << c.month << "-" << c.day;
        EXPECT_STREQ(error.c_str(), c.message);
        Fields f = FieldsOf(d);
        EXPECT_EQ(f.year, c.after.year) << c.message;
        EXPECT_EQ(f.month, c.after.month) << c.message;
        EXPECT_EQ(f.day, c.after.day) << c.message;
        EXPECT_EQ(f.hour, 10u);
        // The flag is set only when every check passes.
        EXPECT_EQ(d.IsValid(), c.valid) << c.message;
    }
}

TEST(StdDateTime, ImpossibleDayRollsOverInAsTime) {
    ZoneGuard zone("UTC0");
    StdDateTime d(static_cast<time_t>(1276597230));
    zstring error;
    // Day 31 passes because only days above 31 are refused; 2002 has no leap day, so AsTime_t
    // rolls February 31 forward by 3 days to March 3, which is day of the year 31+28+3-1 = 61.
    ASSERT_EQ(d.SetDate(2002, 2, 31, error), 1);
    d.SetTime(12, 0, 0);
    EXPECT_NE(d.AsTime_t(), static_cast<time_t>(-1));
    unsigned int y, m, day;
    d.GetDate(y, m, day);
    EXPECT_EQ(y, 2002u);
    EXPECT_EQ(m, 3u);
    EXPECT_EQ(day, 3u);
    EXPECT_EQ(d.Tm().tm_yday, 61);
}

TEST(StdDateTime, SetTimeIsUncheckedAndNormalised) {
    ZoneGuard zone("UTC0");
    StdDateTime d(static_cast<time_t>(1276597230));  // 15 June 2010
    d.SetTime(25, 61, 0);
    // From 10:20:30 on day 15, the time-of-day is removed and 25 h 61 min added: 26:01:00, which
    // becomes 02:01 on day 16.
    EXPECT_EQ(d.AsTime_t(), 1276597230 - (10 * 3600 + 20 * 60 + 30) + 25 * 3600 + 61 * 60);
    Fields f = FieldsOf(d);
    EXPECT_EQ(f.day, 16u);
    EXPECT_EQ(f.hour, 2u);
    EXPECT_EQ(f.minute, 1u);
}

// A date set in the other half of the year gets that half's offset, whatever
// the daylight-saving state of the value it was set on.
TEST(StdDateTime, SetDateAcrossDaylightSaving) {
    ZoneGuard zone(kCentralEurope);
    struct Case {
        time_t start;  // winter or summer value the date is set on
        unsigned int year, month, day, hour;
        time_t expected;
    };
    const Case cases[] = {
        {1011092400, 2002, 7, 1, 12, 1025517600},   // winter start, summer date: UTC+2
        {1025517600, 2002, 1, 15, 12, 1011092400},  // summer start, winter date: UTC+1
    };
    for (const Case& c : cases) {
        StdDateTime d(c.start);
        zstring error;
        ASSERT_EQ(d.SetDate(c.year, c.month, c.day, error), 1);
        d.SetTime(c.hour, 0, 0);
        // The 12:00 local time converts with the offset of the target date (UTC+2 in July, UTC+1
        // in January), not the offset of the starting value.
        EXPECT_EQ(d.AsTime_t(), c.expected) << c.month;
        unsigned int h, m, s;
        d.GetTime(h, m, s);
        EXPECT_EQ(h, c.hour);
    }
}

TEST(StdDateTime, RecordMatchesGoldenBytes) {
    const std::string golden = ReadFileBytes(TestDataDir() + "/_H/stddatetime_v2.bin");
    // 42 bytes: two tag bytes, nine 4-byte time fields and a 4-byte flag.
    ASSERT_EQ(golden.size(), 42u);
    StdDateTime d;
    std::istringstream is(golden);
    ASSERT_TRUE(d.read(is));
    EXPECT_EQ(d.IsValid(), 1);
    const struct tm& t = d.Tm();
    EXPECT_EQ(t.tm_sec, 7);
    EXPECT_EQ(t.tm_min, 25);
    EXPECT_EQ(t.tm_hour, 14);
    EXPECT_EQ(t.tm_mday, 30);
    EXPECT_EQ(t.tm_mon, 4);
    EXPECT_EQ(t.tm_year, 102);
    EXPECT_EQ(t.tm_wday, 4);
    EXPECT_EQ(t.tm_yday, 149);
    // The daylight-saving flag is stored in the record and restored from it.
    EXPECT_EQ(t.tm_isdst, 1);
    EXPECT_EQ(Record(d), golden);
}

TEST(StdDateTime, OldRecordHasNoFlagAndReadsNotValid) {
    const std::string golden = ReadFileBytes(TestDataDir() + "/_H/stddatetime_v1_then_text.bin");
    ASSERT_EQ(golden.size(), 38u + 5u);
    // The first tag byte is not examined.
    for (char first : {'+', 'x'}) {
        std::string bytes = golden;
        bytes[0] = first;
        StdDateTime d(static_cast<time_t>(1000000000));
        ASSERT_EQ(d.IsValid(), 1);
        std::istringstream is(bytes);
        ASSERT_TRUE(d.read(is));
        EXPECT_EQ(d.IsValid(), 0);
        // The starting value had the flag set; reading the old record clears it and replaces the
        // fields.
        EXPECT_EQ(d.Tm().tm_hour, 8);
        EXPECT_EQ(d.Tm().tm_year, 100);
        EXPECT_EQ(d.Tm().tm_wday, 6);
        // The next field follows the 36 time bytes directly.
        zstring next;
        next.read_stream(is);
        EXPECT_TRUE(is);
        EXPECT_STREQ(next.c_str(), "abc");
    }
}

TEST(StdDateTime, WriteThenReadGivesValueBack) {
    ZoneGuard zone(kCentralEurope);
    StdDateTime a(static_cast<time_t>(1025517600));
    StdDateTime b;
    std::stringstream ss;
    a.write(ss);
    ss << "x";
    ASSERT_TRUE(b.read(ss));
    EXPECT_EQ(b.IsValid(), 1);
    EXPECT_EQ(Record(b), Record(a));
    EXPECT_EQ(ss.get(), 'x');
    EXPECT_EQ(b.AsTime_t(), 1025517600);
}

TEST(StdDateTime, ShortRecordFailsTheStream) {
    const std::string golden = ReadFileBytes(TestDataDir() + "/_H/stddatetime_v2.bin");
    ASSERT_EQ(golden.size(), 42u);
    // Every cut falls short of the full 42 bytes; each one fails the stream and leaves the flag
    // clear.
    for (size_t len : {0u, 1u, 2u, 13u, 38u, 41u}) {
        StdDateTime d;
        std::istringstream is(golden.substr(0, len));
        d.read(is);
        EXPECT_TRUE(is.fail()) << len;
        EXPECT_EQ(d.IsValid(), 0) << len;
    }
    // Whole fields that arrived are taken: 13 bytes hold the tag and two
    // complete fields.
    StdDateTime d;
    // 13 bytes are two tag bytes, the seconds and minutes fields, and 3 bytes of the hour, which
    // is not taken.
    std::istringstream is(golden.substr(0, 13));
    d.read(is);
    EXPECT_EQ(d.Tm().tm_sec, 7);
    EXPECT_EQ(d.Tm().tm_min, 25);
}
