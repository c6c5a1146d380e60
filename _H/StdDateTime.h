// One local calendar date and time, with a flag that tells whether it was
// set from a given time, and its 42-byte record in the data files.
#pragma once

#include <ctime>
#include <istream>
#include <ostream>

#include "_H/zstring.h"

class StdDateTime {
public:
    // The local time now; valid 0.
    StdDateTime();
    // The local time of `t`, valid 1; the local time now and valid 0 when
    // `t` cannot be converted.
    explicit StdDateTime(time_t t);
    virtual ~StdDateTime();

    virtual void Assign(const StdDateTime& other);

    void Set(time_t t);
    // The time stamp of the value; normalises the fields in place. -1 when it
    // cannot be represented.
    time_t AsTime_t();
    int GetDate(unsigned int& year, unsigned int& month, unsigned int& day) const;
    int SetDate(unsigned int year, unsigned int month, unsigned int day, zstring& error);
    int SetTime(unsigned int hour, unsigned int minute, unsigned int second);
    int GetTime(unsigned int& hour, unsigned int& minute, unsigned int& second) const;

    std::ostream& write(std::ostream& os) const;
    std::istream& read(std::istream& is);

    int IsValid() const { return valid_; }
    const struct tm& Tm() const { return tmTime_; }

    static const int RecordSize = 42;

private:
    int valid_;
    struct tm tmTime_;
};
