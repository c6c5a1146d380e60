// One newsgroup as the client sees it: the server's figures for it, the
// articles examined by the agent and where the group-list reading continues.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "_H/zstring.h"

class ArticleThunk;

// The posting-status letter of a group: a copy of the group starts at 0 and an
// assignment leaves the target's letter as it was.
class PostingFlag {
public:
    PostingFlag() = default;
    PostingFlag(const PostingFlag&) {}
    PostingFlag& operator=(const PostingFlag&) { return *this; }
    PostingFlag& operator=(char letter) {
        letter_ = letter;
        return *this;
    }
    operator char() const { return letter_; }

private:
    char letter_ = 0;
};

class NewsGroup {
public:
    PostingFlag postingFlag;  // posting-status letter of the LIST line
    int32_t replyCode;        // code of the last GROUP reply
    int32_t articleCount;     // server's estimate, or last - first from LIST
    int32_t lastArticle;      // highest article number on the server
    int32_t firstArticle;     // lowest article number on the server
    int32_t examinedNow;      // examined in this run (not stored)
    int32_t examinedTotal;    // examined over all runs (stored)
    int32_t highestSeen;      // highest article number examined (stored)
    int32_t lowestSeen;       // lowest examined, 0 for none (stored)
    zstring name;
    std::streampos listPosition;  // where the group-list reading continues

    NewsGroup();
    NewsGroup(const NewsGroup&) = default;
    NewsGroup& operator=(const NewsGroup&) = default;
    ~NewsGroup();

    void Reset();

    void SetName(const char* text);
    void SetName(const zstring& text);

    int ParseGroupReply(const char* reply);
    int ParseGroupReply(const zstring& reply);

    int ParseListLine(const char* line);
    int ParseListLine(const zstring& line);

    // With resume set, the next forward walk starts at the highest article
    // examined so far (lowestSeen := highestSeen); else nothing changes.
    void ResumeFromLast(int resume);

    void Tally(const ArticleThunk& thunk);
    // The same count for an article known by its number alone.
    void Tally(int32_t number);

    std::ostream& write(std::ostream& os);
    std::istream& read(std::istream& is);
};
