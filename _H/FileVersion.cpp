#include "_H/FileVersion.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "_H/ProgramId.h"
#include "platform/FileSystem.h"

const unsigned char FileVersion::Magic[6] = {0xFE, 'v', 'E', 'L', 'm', 0xFF};

FileVersion::FileVersion() : valid(0), version(0.0), label("May 30 2002") {
    ProgramId().ModuleName(name);
    std::memcpy(magic, Magic, sizeof magic);
}

FileVersion::~FileVersion() = default;

void FileVersion::SetName(const char* text) {
    name.assign(text);
}

void FileVersion::SetDate(const char* text) {
    label.assign(text);
}

void FileVersion::SetVersion(double v) {
    version = v;
}

int FileVersion::ReadAndCheck(std::istream& is) {
    read(is);
    return valid;
}

std::ostream& FileVersion::write(std::ostream& os) const {
    os.write(reinterpret_cast<const char*>(magic), sizeof magic);
    label.write_stream(os);
    name.write_stream(os);
    uint64_t bits;
    std::memcpy(&bits, &version, sizeof bits);
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    os.write(bytes, sizeof bytes);
    return os;
}

std::istream& FileVersion::read(std::istream& is) {
    valid = 0;
    if (!is) return is;
    const std::istream::pos_type start = is.tellg();
    char bytes[sizeof magic];
    is.read(bytes, sizeof bytes);
    const bool whole = is.gcount() == static_cast<std::streamsize>(sizeof bytes);
    if (!whole || std::memcmp(bytes, magic, sizeof magic) != 0) {
        // No header: put the stream back so the content can be read from its
        // start. A stream that cannot be put back is failed instead.
        is.clear();
        if (start == std::istream::pos_type(-1) || !is.seekg(start)) {
            is.setstate(std::ios::failbit);
        } else if (!whole) {
            is.setstate(std::ios::failbit);
        }
        return is;
    }
    valid = 1;
    label.read_stream(is);
    name.read_stream(is);
    char v[8];
    if (is.read(v, sizeof v)) {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<uint64_t>(static_cast<unsigned char>(v[i])) << (8 * i);
        std::memcpy(&version, &bits, sizeof version);
    }
    return is;
}

namespace {
const int kTextSize = 40;
}

FileTime::FileTime(const char* fileName) : text(new char[kTextSize]) {
    Clear();
    platform::LocalTimeFields f;
    if (fileName && platform::LastWriteTime(fileName, f)) {
        year = f.year;
        month = f.month;
        day = f.day;
        hour = f.hour;
        minute = f.minute;
        second = f.second;
    }
}

FileTime::~FileTime() {
    delete[] text;
}

void FileTime::Clear() {
    year = day = month = second = minute = hour = 0;
}

int FileTime::SetFromFileTime(time_t fileTime) {
    platform::LocalTimeFields f;
    if (!platform::ToLocalTime(fileTime, f)) {
        Clear();
        return 0;
    }
    year = f.year;
    month = f.month;
    day = f.day;
    hour = f.hour;
    minute = f.minute;
    second = f.second;
    return 1;
}

const char* FileTime::DateString() {
    std::snprintf(text, kTextSize, "%02d-%02d-%04d", month, day, year);
    return text;
}
