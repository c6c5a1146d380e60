/*
 * Holds one search definition and stores it as a FileVersion header followed by a body of int32
 * fields and string lists. Save builds the whole file in memory before writing it in one call;
 * Load checks the header's kind name, reads the body into a fresh object, and only then copies it
 * over this one.
 */
#include "agent/ioSearchInfo.h"

#include "_H/ByteOrder.h"

#include <sstream>

#include "agent/SearchTypes.h"
#include "platform/FileSystem.h"

const char* const ioSearchInfo::KindName = "Tal*WIK";
const char* const ioSearchInfo::EditionLabel = "Quenbarrow Edition";
const double ioSearchInfo::FileVersionNumber = 3.0;

ioSearchInfo::ioSearchInfo() : reserved1(0), reserved2(0), searchType(SearchNew) {
    header.SetDate(EditionLabel);
    header.SetName(KindName);
    header.SetVersion(FileVersionNumber);
}

ioSearchInfo::~ioSearchInfo() {}

// With index -1 the current type is validated first, so a stored type of 9 names Search New rather
// than giving "unknown.".
const char* ioSearchInfo::ModeName(int kind, int index) const {
    if (index == -1) index = ValidSearchType(searchType);
    if (index < 0 || index >= SearchTypeCount) return "unknown.";
    const SearchTypeInfo& t = SearchTypeEntry(index);
    if (kind == 1) return t.caption;
    if (kind == 2) return t.description;
    return t.shortName;
}

void ioSearchInfo::FillModeNames(Array<n_stream, unsigned int>& names) const {
    names.Empty();
    for (int i = 0; i < SearchTypeCount; ++i) names[i] = SearchTypeEntry(i).shortName;
}

int ioSearchInfo::write(std::ostream& os) const {
    WriteInt32(os, reserved1);
    filterLines.write(os);
    groups.write(os);
    if (!os) return 0;
    WriteInt32(os, reserved2);
    // Only a type in 0 to 6 reaches the file.
    WriteInt32(os, ValidSearchType(searchType));
    reservedList.write(os);
    return os ? 1 : 0;
}

int ioSearchInfo::read(std::istream& is) {
    ReadInt32(is, reserved1);
    filterLines.read(is);
    if (!is) return 0;
    groups.read(is);
    if (!is) return 0;
    int32_t type = 0;
    // A body that ends before reserved2 or the type still loads, as Search New; a failed read of
    // reservedList is ignored too.
    if (!ReadInt32(is, reserved2) || !ReadInt32(is, type)) type = 0;
    searchType = ValidSearchType(type);
    reservedList.read(is);
    return 1;
}

int ioSearchInfo::Save(const char* path) {
    if (!path || !*path) return 0;
    std::ostringstream os(std::ios::binary);
    header.write(os);
    if (!os) return 0;
    if (!write(os)) return 0;
    return platform::SaveWholeFile(path, os.str(), {.mode = 0666}) ? 1 : 0;
}

int ioSearchInfo::Load(const char* path) {
    if (!path || !*path) return 0;
    platform::FileStream in(platform::OpenForReading(path));
    if (!in.is_open() || !in) return 0;
    FileVersion found;
    found.read(in);
    if (!in || !found.IsValid() || found.Name() != KindName) return 0;
    // Read into a copy so that a damaged file changes nothing here.
    ioSearchInfo loaded;
    if (!loaded.read(in)) return 0;
    // The object's own header is kept, not the one found in the file.
    loaded.header = header;
    *this = loaded;
    return 1;
}
