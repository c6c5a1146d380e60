// The seven search types: their names as the windows show them and what each
// one changes in a run.
#pragma once

#include "newsclient/SearchTypeNumbers.h"

struct SearchTypeInfo {
    const char* shortName;
    const char* caption;
    const char* description;
};

// The table row of a type; a type outside 0 to 6 gets row 0.
const SearchTypeInfo& SearchTypeEntry(int type);

// The type itself when it lies in 0 to 6, else 0 (Search New).
int ValidSearchType(int type);

// 1 when the walk goes forward from the group's resume point (0, 1). Unlike
// the others this test takes the type as given: a filter may hold a type
// outside 0 to 6, and such a run walks backward.
int SearchTypeResumes(int type);
// 1 when the maximum number of articles per group applies (4, 5).
int SearchTypeLimited(int type);
// 1 when the type saves every article and so needs no filter lines (1, 3, 5).
int SearchTypeDownloads(int type);
