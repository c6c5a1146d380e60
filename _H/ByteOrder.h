// 4-byte little-endian integers, as every data file of the program stores them.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

inline void PutLE32(char* p, uint32_t u) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

inline uint32_t GetLE32(const char* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return u;
}

inline std::ostream& WriteInt32(std::ostream& os, int32_t v) {
    char b[4];
    PutLE32(b, static_cast<uint32_t>(v));
    return os.write(b, 4);
}

// Reads one integer; `v` is left as it was when the read fails.
inline bool ReadInt32(std::istream& is, int32_t& v) {
    if (!is) return false;
    char b[4];
    if (!is.read(b, 4)) return false;
    v = static_cast<int32_t>(GetLE32(b));
    return true;
}
