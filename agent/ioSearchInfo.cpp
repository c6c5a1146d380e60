#include "agent/ioSearchInfo.h"

#include <sstream>

#include "agent/PasswordVault.h"
#include "agent/SearchTypes.h"
#include "platform/FileSystem.h"

const char* const ioSearchInfo::KindName = "Tal*WIK";
const char* const ioSearchInfo::EditionLabel = "Quenbarrow Edition";
const double ioSearchInfo::FileVersionNumber = 3.0;

namespace {

void WriteInt(std::ostream& os, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    char b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    os.write(b, 4);
}

bool ReadInt(std::istream& is, int32_t& v) {
    if (!is) return false;
    unsigned char b[4];
    if (!is.read(reinterpret_cast<char*>(b), 4)) return false;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(b[i]) << (8 * i);
    v = static_cast<int32_t>(u);
    return true;
}

}  // namespace

ioSearchInfo::ioSearchInfo() : reserved1(0), reserved2(0), searchType(0) {
    header.SetDate(EditionLabel);
    header.SetName(KindName);
    header.SetVersion(FileVersionNumber);
}

ioSearchInfo::ioSearchInfo(const ioSearchInfo& other)
    : reserved1(other.reserved1),
      reserved2(other.reserved2),
      searchType(other.searchType),
      header(other.header) {
    reservedList = other.reservedList;
    filterLines = other.filterLines;
    groups = other.groups;
}

ioSearchInfo& ioSearchInfo::operator=(const ioSearchInfo& other) {
    if (this == &other) return *this;
    reserved1 = other.reserved1;
    reserved2 = other.reserved2;
    searchType = other.searchType;
    header = other.header;
    reservedList = other.reservedList;
    filterLines = other.filterLines;
    groups = other.groups;
    return *this;
}

ioSearchInfo::~ioSearchInfo() {}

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
    WriteInt(os, reserved1);
    filterLines.write(os);
    groups.write(os);
    if (!os) return 0;
    WriteInt(os, reserved2);
    WriteInt(os, ValidSearchType(searchType));
    reservedList.write(os);
    return os ? 1 : 0;
}

int ioSearchInfo::read(std::istream& is) {
    ReadInt(is, reserved1);
    filterLines.read(is);
    if (!is) return 0;
    groups.read(is);
    if (!is) return 0;
    int32_t type = 0;
    if (!ReadInt(is, reserved2) || !ReadInt(is, type)) type = 0;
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
    return ReplaceFileSafely(path, os.str(), 0666);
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
    loaded.header = header;
    *this = loaded;
    return 1;
}
