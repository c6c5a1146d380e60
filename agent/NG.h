// NG: one entry of the group resume state "LRU_NG.BIN": a group's article
// counters and when a run last searched it.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "newsclient/NewsGroup.h"

class NG : public NewsGroup {
public:
    // Seconds since 1970, kept unsigned so the file works past 2038; 0 in a new entry.
    uint32_t lastUsed = 0;

    // lastUsed := now, then the group's state; returns the entry.
    NG& SetUsed(const NewsGroup& group, uint32_t now);
    // The group record, then lastUsed as 4 little-endian bytes.
    std::ostream& write(std::ostream& os);
    std::istream& read(std::istream& is);
};
