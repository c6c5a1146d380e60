/*
 * Maps search type numbers to the texts the windows show and to the run properties each type sets,
 * reading any number outside the table as Search New.
 */
#include "agent/SearchTypes.h"

namespace {

// Row i belongs to type i, so the rows must follow the type numbers.
const SearchTypeInfo kTypes[SearchTypeCount] = {
    {"Search New", "Search new articles", "Qualify any new articles."},
    {"Download New", "Get new articles", "Download ALL new articles."},
    {"Search All", "Search all articles", "Qualify all articles."},
    {"Download All", "Get all articles", "Download absolutely ALL articles."},
    {"Search Range", "Search limited range", "Qualify no more than ..."},
    {"Download Range", "Get limited range", "Download no more than ..."},
    {"Local Search", "LOCAL SEARCH", "Search result directory (only)."},
};

}  // namespace

int ValidSearchType(int type) { return type >= 0 && type < SearchTypeCount ? type : SearchNew; }

const SearchTypeInfo& SearchTypeEntry(int type) { return kTypes[ValidSearchType(type)]; }

int SearchTypeResumes(int type) { return type == SearchNew || type == DownloadNew; }

// Validating first means an out-of-range type, read as Search New, is neither limited nor
// downloading; 9, for one, gives 0.
int SearchTypeLimited(int type) {
    int t = ValidSearchType(type);
    return t == SearchRange || t == DownloadRange;
}

int SearchTypeDownloads(int type) {
    int t = ValidSearchType(type);
    return t == DownloadNew || t == DownloadAll || t == DownloadRange;
}
