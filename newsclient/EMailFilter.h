// The filter a run applies to each article, and the accept-all filter. The
// client hands it to the status reports; the agent builds it and implements
// the word filter on it. It also carries the run's search type (read by the
// agent only), the maximum number of articles per group and the extension
// of saved-article files.
#pragma once

#include <cstdint>

#include "_H/zstring.h"
#include "newsclient/SearchTypeNumbers.h"

class EMail;

class EMailFilter {
public:
    unsigned char mode = DownloadAll;  // search type 0-6
    zstring extension;                 // of saved-article files, with its dot
    int32_t maxArticles = -1;          // per group; -1 no limit, 0 skip the group

    EMailFilter() : extension(".TXT") {}
    virtual ~EMailFilter() {}

    virtual int SetMode(unsigned char newMode) {
        mode = newMode;
        return 1;
    }

    // 1 when the article qualifies, 0 when it is rejected.
    virtual int Qualify(EMail& article) {
        (void)article;
        return 1;
    }
};
