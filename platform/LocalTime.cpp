/*
 * Wraps localtime_r and mktime; a failed conversion zeroes the fields, so callers never read
 * leftovers.
 */
#include "platform/LocalTime.h"

#include <cstring>

namespace platform {

bool LocalTime(std::time_t t, std::tm& out) {
    if (localtime_r(&t, &out)) return true;
    std::memset(&out, 0, sizeof out);
    return false;
}

std::time_t FromLocalTime(std::tm& fields) { return std::mktime(&fields); }

}  // namespace platform
