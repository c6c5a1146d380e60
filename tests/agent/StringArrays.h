// String arrays of the settings files as vectors, and back.
#pragma once

#include <string>
#include <vector>

#include "_H/array"
#include "_H/zstring.h"

inline std::vector<std::string> Strings(const Array<n_stream, unsigned int>& a) {
    std::vector<std::string> out;
    for (unsigned int i = 0; i < a.Count(); ++i) out.push_back(a[i].c_str());
    return out;
}

// Replaces the items of a with the given ones.
inline void Fill(Array<n_stream, unsigned int>& a, const std::vector<std::string>& items) {
    a.Empty();
    for (unsigned int i = 0; i < items.size(); ++i) a[i] = items[i].c_str();
}
