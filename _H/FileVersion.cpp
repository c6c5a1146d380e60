/*
 * Writes and reads the header that opens a data file: six magic bytes, the label and the name in
 * zstring stream form, then the version as the eight bytes of a double, least significant first.
 * read accepts a stream without the header by seeking back to where it started, so ReadAndCheck
 * can probe a file before its content is read either way. FileTime turns a file's last-write time
 * into local calendar fields and a month-day-year text kept in a buffer it owns.
 */
#include "_H/FileVersion.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "_H/ProgramId.h"
#include "platform/FileSystem.h"

// Each constructor copies these bytes into magic_, and both write and read use that copy.
const unsigned char FileVersion::Magic[6] = {0xFE, 'v', 'E', 'L', 'm', 0xFF};

FileVersion::FileVersion() : valid_(0), version_(0.0), label_("May 30 2002") {
    ProgramId().ModuleName(name_);
    std::memcpy(magic_, Magic, sizeof magic_);
}

FileVersion::~FileVersion() = default;

void FileVersion::SetName(const char* text) { name_.assign(text); }

void FileVersion::SetDate(const char* text) { label_.assign(text); }

void FileVersion::SetVersion(double v) { version_ = v; }

int FileVersion::ReadAndCheck(std::istream& is) {
    read(is);
    return valid_;
}

std::ostream& FileVersion::write(std::ostream& os) const {
    os.write(reinterpret_cast<const char*>(magic_), sizeof magic_);
    label_.write_stream(os);
    name_.write_stream(os);
    uint64_t bits;
    // The double's bit pattern is written byte by byte, least significant first, matching the
    // reassembly in read whatever the host order.
    std::memcpy(&bits, &version_, sizeof bits);
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    os.write(bytes, sizeof bytes);
    return os;
}

std::istream& FileVersion::read(std::istream& is) {
    valid_ = 0;
    if (!is) return is;
    // The position is taken before the magic is read, so that the stream can be put back.
    const std::istream::pos_type start = is.tellg();
    char bytes[sizeof magic_];
    is.read(bytes, sizeof bytes);
    const bool whole = is.gcount() == static_cast<std::streamsize>(sizeof bytes);
    if (!whole || std::memcmp(bytes, magic_, sizeof magic_) != 0) {
        // No header: put the stream back so the content can be read from its
        // start. A stream that cannot be put back is failed instead.
        is.clear();
        // tellg gives -1 when the position is unknown; such a stream cannot be rewound and is
        // marked failed.
        if (start == std::istream::pos_type(-1) || !is.seekg(start)) {
            is.setstate(std::ios::failbit);
        } else if (!whole) {
            // Content shorter than six bytes is rewound to its start but still left failed.
            is.setstate(std::ios::failbit);
        }
        return is;
    }
    // valid_ counts from the magic alone; a later short read of label, name or version does not
    // clear it.
    valid_ = 1;
    label_.read_stream(is);
    name_.read_stream(is);
    char v[8];
    // A short version field leaves version_ as it was.
    if (is.read(v, sizeof v)) {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<uint64_t>(static_cast<unsigned char>(v[i])) << (8 * i);
        std::memcpy(&version_, &bits, sizeof version_);
    }
    return is;
}

namespace {
const int kTextSize = 40;
}

FileTime::FileTime(const char* fileName) : text_(new char[kTextSize]) {
    Clear();
    platform::LocalTimeFields f;
    // The fields stay 0 when there is no name or its time cannot be read.
    if (fileName && platform::LastWriteTime(fileName, f)) Take(f);
}

FileTime::~FileTime() { delete[] text_; }

void FileTime::Take(const platform::LocalTimeFields& f) {
    year_ = f.year;
    month_ = f.month;
    day_ = f.day;
    hour_ = f.hour;
    minute_ = f.minute;
    second_ = f.second;
}

void FileTime::Clear() { year_ = day_ = month_ = second_ = minute_ = hour_ = 0; }

int FileTime::SetFromFileTime(time_t fileTime) {
    platform::LocalTimeFields f;
    if (!platform::ToLocalTime(fileTime, f)) {
        Clear();
        return 0;
    }
    Take(f);
    return 1;
}

const char* FileTime::DateString() {
    // snprintf caps the text at kTextSize bytes; each field is zero-padded to its width, but a
    // larger value takes more digits.
    std::snprintf(text_, kTextSize, "%02d-%02d-%04d", month_, day_, year_);
    return text_;
}
