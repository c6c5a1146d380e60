// The lines of a text that hold at least one match of a scanner's keys, as
// `grep -c` and `rg -c` count them, every match visited as the word filter
// visits them.
#pragma once

#include <cstring>

#include "_H/HyperTextSearch01.h"

namespace corpus {

struct LineCount {
    long lines = 0;
    long matches = 0;
};

inline LineCount CountMatchingLines(HyperTextSearch01& scanner, const char* text, unsigned length) {
    LineCount count;
    unsigned lineEnd = 0;  // the line counted last ends before here
    for (int r = scanner.FindFirst(text, length); r != -1; r = scanner.FindNext()) {
        ++count.matches;
        const unsigned at = scanner.Position();
        if (count.lines > 0 && at < lineEnd) continue;
        ++count.lines;
        const void* nl = std::memchr(text + at, '\n', length - at);
        lineEnd = nl ? static_cast<unsigned>(static_cast<const char*>(nl) - text) + 1 : length;
    }
    return count;
}

}  // namespace corpus
