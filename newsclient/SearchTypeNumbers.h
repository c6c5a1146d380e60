// The numbers of the seven search types. The filter carries one to the agent
// (agent/SearchTypes.h gives their names and what each changes in a run).
#pragma once

enum SearchType {
    SearchNew = 0,
    DownloadNew = 1,
    SearchAll = 2,
    DownloadAll = 3,
    SearchRange = 4,
    DownloadRange = 5,
    LocalSearch = 6,
};

const int SearchTypeCount = 7;
