// Local time: the conversions that read the system's time zone.
#pragma once

#include <ctime>

namespace platform {

// The local broken-down time of `t`; false (out zeroed) when it cannot be
// converted.
bool LocalTime(std::time_t t, std::tm& out);

// The moment that local broken-down fields name (tm_isdst -1 lets the system
// decide on daylight saving); the fields are normalised as mktime does.
// -1 when they name no representable moment.
std::time_t FromLocalTime(std::tm& fields);

}  // namespace platform
