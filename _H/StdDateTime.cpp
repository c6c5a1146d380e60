/*
 * Keeps one local broken-down time and a flag that is 1 when the value came from a converted time
 * or from SetDate or SetTime, and 0 when it fell back to the current time or came from an older
 * record. The constructors and Set fill the fields through the platform's local-time conversion.
 * SetDate and SetTime edit the fields without normalising them, and AsTime_t hands them to the
 * platform, which normalises them. write and read carry the value as a 42-byte record: the tag '+'
 * '2', then nine little-endian 32-bit fields in Field's order, then the flag.
 */
#include "_H/StdDateTime.h"

#include "_H/ByteOrder.h"

#include <cstdint>
#include <cstring>

#include "platform/LocalTime.h"

namespace {

void LocalNow(struct tm& out) {
    time_t now = std::time(nullptr);
    // A failed clock or conversion leaves every field zero rather than undefined.
    if (now == static_cast<time_t>(-1) || !platform::LocalTime(now, out))
        std::memset(&out, 0, sizeof out);
}

// The nine fields of the broken-down time, in record order.
int* Field(struct tm& t, int i) {
    // The index must be 0 to 8.
    int* const fields[9] = {&t.tm_sec,  &t.tm_min,  &t.tm_hour, &t.tm_mday, &t.tm_mon,
                            &t.tm_year, &t.tm_wday, &t.tm_yday, &t.tm_isdst};
    return fields[i];
}

}  // namespace

StdDateTime::StdDateTime() : valid_(0) { LocalNow(tmTime_); }

StdDateTime::StdDateTime(time_t t) : valid_(1) {
    // Zeroed first, so fields that the conversion does not set hold no leftovers.
    std::memset(&tmTime_, 0, sizeof tmTime_);
    if (!platform::LocalTime(t, tmTime_)) {
        LocalNow(tmTime_);
        valid_ = 0;
    }
}

StdDateTime::~StdDateTime() = default;

void StdDateTime::Assign(const StdDateTime& other) {
    tmTime_ = other.tmTime_;
    valid_ = other.valid_;
}

// Going through a temporary keeps the constructor's fallback: an unconvertible time gives the
// current time with valid 0.
void StdDateTime::Set(time_t t) { Assign(StdDateTime(t)); }

time_t StdDateTime::AsTime_t() { return platform::FromLocalTime(tmTime_); }

int StdDateTime::GetDate(unsigned int& year, unsigned int& month, unsigned int& day) const {
    // tm_year counts from 1900 and tm_mon from 0, so tm_mon 11 becomes month 12.
    year = static_cast<unsigned int>(tmTime_.tm_year + 1900);
    month = static_cast<unsigned int>(tmTime_.tm_mon + 1);
    day = static_cast<unsigned int>(tmTime_.tm_mday);
    return 1;
}

// Each field is stored as soon as its own check passed. Daylight saving is
// left to the C library, so a date in the other half of the year is not an
// hour off.
int StdDateTime::SetDate(unsigned int year, unsigned int month, unsigned int day, zstring& error) {
    if (year < 1970) {
        error.assign("Year is less than 1970");
        return 0;
    }
    tmTime_.tm_year = static_cast<int>(year - 1900);
    tmTime_.tm_isdst = -1;
    if (month == 0) {
        error.assign("Month is ZERO.");
        return 0;
    }
    if (month > 12) {
        error.assign("Month is greater than 12");
        return 0;
    }
    tmTime_.tm_mon = static_cast<int>(month - 1);
    if (day == 0) {
        error.assign("Day is ZERO.");
        return 0;
    }
    // Only the range 1 to 31 is checked, not the month's own length.
    if (day > 31) {
        error.assign("Day of month is greater than 31");
        return 0;
    }
    tmTime_.tm_mday = static_cast<int>(day);
    error.assign("");
    valid_ = 1;
    return 1;
}

int StdDateTime::SetTime(unsigned int hour, unsigned int minute, unsigned int second) {
    // There are no range checks: the values are cast to int and stored as given.
    tmTime_.tm_hour = static_cast<int>(hour);
    tmTime_.tm_min = static_cast<int>(minute);
    tmTime_.tm_sec = static_cast<int>(second);
    tmTime_.tm_isdst = -1;
    valid_ = 1;
    return 1;
}

int StdDateTime::GetTime(unsigned int& hour, unsigned int& minute, unsigned int& second) const {
    hour = static_cast<unsigned int>(tmTime_.tm_hour);
    minute = static_cast<unsigned int>(tmTime_.tm_min);
    second = static_cast<unsigned int>(tmTime_.tm_sec);
    return 1;
}

std::ostream& StdDateTime::write(std::ostream& os) const {
    char rec[RecordSize];
    rec[0] = '+';
    rec[1] = '2';
    // A copy, because Field needs a non-const time.
    struct tm t = tmTime_;
    for (int i = 0; i < 9; ++i) PutLE32(rec + 2 + 4 * i, static_cast<uint32_t>(*Field(t, i)));
    PutLE32(rec + 38, static_cast<uint32_t>(valid_));
    os.write(rec, RecordSize);
    return os;
}

std::istream& StdDateTime::read(std::istream& is) {
    char tag[2];
    if (!is.read(tag, 2)) return is;
    char body[36];
    is.read(body, 36);
    // Fields that arrived whole are taken even from a short record.
    const int got = static_cast<int>(is.gcount()) / 4;
    // For example, 10 of the 36 bytes arriving gives 2 whole fields, seconds and minutes, and the
    // flag keeps its old value.
    for (int i = 0; i < got; ++i) *Field(tmTime_, i) = static_cast<int>(GetLE32(body + 4 * i));
    if (!is) return is;
    // A '1' record is the older form without the flag.
    if (tag[1] == '1') {
        // The older record is 38 bytes long, so nothing more is read.
        valid_ = 0;
        return is;
    }
    char flag[4];
    // A short read of the flag leaves the flag as it was.
    if (is.read(flag, 4)) valid_ = static_cast<int>(GetLE32(flag));
    return is;
}
