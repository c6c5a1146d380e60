// One search definition (search type, filter lines, selected groups) and its
// search file (".sea"), with the names of the seven search types.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "_H/FileVersion.h"
#include "_H/array"
#include "_H/zstring.h"

class ioSearchInfo {
public:
    int32_t reserved1;
    int32_t reserved2;
    int32_t searchType;  // 0 to 6 (SearchTypes.h)
    FileVersion header;  // "Quenbarrow Edition", "Tal*WIK", 3.0
    Array<n_stream, unsigned int> reservedList;
    Array<n_stream, unsigned int> filterLines;
    Array<n_stream, unsigned int> groups;

    ioSearchInfo();
    ioSearchInfo(const ioSearchInfo&) = default;
    ioSearchInfo& operator=(const ioSearchInfo&) = default;
    virtual ~ioSearchInfo();

    // kind 1 the caption, 2 the description, else the short name; index -1
    // is the current search type; an index outside 0 to 6 gives "unknown.".
    const char* ModeName(int kind, int index = -1) const;
    // Empties the list and fills it with the seven short names in order.
    void FillModeNames(Array<n_stream, unsigned int>& names) const;

    // 1 when the search file was written whole.
    int Save(const char* path);
    // 1 when a search file was read; on 0 the definition is unchanged.
    int Load(const char* path);

    // The body after the header. read gives 0 when the filter lines or the
    // groups could not be read.
    int write(std::ostream& os) const;
    int read(std::istream& is);

    static const char* const KindName;      // "Tal*WIK"
    static const char* const EditionLabel;  // "Quenbarrow Edition"
    static const double FileVersionNumber;  // 3.0
};
