// Rfc977NewsGroupServer: the NNTP client. Logon, group selection, the STAT
// walk over a group's article numbers and the article exchange.
// ArticleThunk: the cursor of the walk. UserData: the logon data.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

#include "_H/zstring.h"
#include "newsclient/NewsGroup.h"
#include "newsclient/Rfc822Server.h"

class EMail;

class ArticleThunk {
public:
    int position;        // the article number the walk probes next
    zstring statusText;  // a status line the article exchange could not read
    long number;         // the article located last; 0 in a new thunk
    zstring messageId;   // asked for by ARTICLE only when number is 0
    int done;            // the article text was read completely

    ArticleThunk();
    ArticleThunk(const ArticleThunk& other);
    virtual ~ArticleThunk();

    // Copies done, messageId and number; position and statusText stay.
    ArticleThunk& operator=(const ArticleThunk& other);
    // The article number of a 2xx STAT reply; the reply is cut in place.
    int ParseReply(zstring& reply);
    // number, a separator, done, a separator, messageId in the stream form.
    std::istream& read(std::istream& is);
};

class UserData {
public:
    zstring user;
    zstring password;  // sent to the server only; never traced or logged
};

// How an article exchange ended.
enum class ArticleEnd {
    Failed,    // refused, the connection broke, or a reply out of step broke it off
    Complete,  // the whole text was read
    Stopped,   // a stop broke it off; the text read so far is kept
    TooLarge,  // over the size limit: reported as skipped, the text dropped
    Invalid,   // read whole, but the text is no article
};

class Rfc977NewsGroupServer : public Rfc822Server {
public:
    int lastResult;          // result of the last logon, GROUP or article exchange
    zstring line;            // command and reply buffer of the one-line exchanges
    NewsGroup currentGroup;  // the group of the last successful GROUP
    std::size_t maxArticle;  // longest article read (64 MiB)
    std::size_t maxReply;    // longest other multi-line reply read (1 MiB)

    Rfc977NewsGroupServer();
    ~Rfc977NewsGroupServer() override;

    int Connect(HostName& host) override;
    void Disconnect() override;
    void Monitor(std::ostream& os, std::istream& is) override;
    virtual int Logon(UserData& user);
    virtual int Quit();
    virtual int SelectGroup(NewsGroup& group);
    virtual void EndGroup(NewsGroup& group);
    virtual int Post(EMail& article, zstring& result);

    // The next number of a walk; 0 (no article number) when the walk would
    // leave 1 ... 2147483647.
    static int StepFrom(int position, int step);
    // Whether the STAT walk probes the position: the group holds articles
    // and the position lies in 1 ... 2147483647 and in the group's range.
    static bool WouldProbe(const NewsGroup& group, int position);

    int FirstArticle(NewsGroup& group, ArticleThunk& thunk, int forward);
    // A reply that cannot answer the STAT sent (no status line, a code STAT
    // never gives, another number) ends the walk and breaks the connection off.
    int LocateArticle(NewsGroup& group, ArticleThunk& thunk, int forward);
    // Complete only when the article was read whole and parsed.
    ArticleEnd FetchArticle(NewsGroup& group, EMail& article, ArticleThunk& thunk);
    int TransactMultiLine(zstring& command, zstring& reply);
    // The article text after the status line to the end line (its dot
    // made '#'), then one NUL. 1 only when complete and no stop was asked.
    int ReadArticle(NewsGroup& group, ArticleThunk& thunk, std::ostream& text);

protected:
    // 1 when a connection that broke will be reopened and its loss reported
    // there: a failed article exchange then reports no error of its own.
    virtual int ReopensBrokenConnection() { return 0; }
    // 1 when the caller reports a stop itself, once for its whole walk: the
    // STAT walk and the article exchange then report none.
    virtual int ReportsStopItself() { return 0; }

    // ReadArticle's exchange into text, without the NUL.
    ArticleEnd ReceiveArticle(NewsGroup& group, ArticleThunk& thunk, TextBuffer& text);

private:
    // How one STAT of the walk was answered.
    enum class StatAnswer {
        Located,     // the article asked for exists
        Missing,     // no article of that number (423)
        ErrorReply,  // a 5xx reply: one more error borne
        Ended,       // the walk cannot go on: a failed exchange, a refusal or a reply out of step
    };
    StatAnswer SendStat(NewsGroup& group, ArticleThunk& thunk);
    // The reply answers no command sent, so the replies that follow cannot
    // be matched to their commands: the connection is broken off.
    void MarkOutOfStep();
    // The server refused a command with the reply: its code and text reported.
    void ReportServerError(NewsGroup& group, const zstring& reply);
    // A stop was asked; it is reported here unless the caller reports it.
    bool StopAsked();

    // How the logon dialogue before SLAVE ended.
    enum class LogonEnd { Through, Broken, Refused };
    LogonEnd SendLogonName(UserData& user, RfcStatusCode& refusal);
    LogonEnd SendAuthInfo(UserData& user, RfcStatusCode& refusal);
    bool SendBarePassword(UserData& user);
};
