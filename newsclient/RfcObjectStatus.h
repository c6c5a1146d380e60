// RfcObjectStatus: the one channel through which the news client and the
// agent report what they do. Each event builds its fixed text and hands it,
// with a level and the kind of the event, to Log; any other line goes
// through LogText.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "_H/array"
#include "_H/zstring.h"

class ArticleThunk;
class EMail;
class EMailFilter;
class HostName;
class NewsGroup;
class RfcStatusCode;
class StdSocket;
class UserData;

// What a logged line stands for, so that a reader can count lines by kind
// instead of by the words in them. The second lines of two-line events are Plain.
enum class LogKind {
    Rejected,
    Matched,
    Error,
    Skipped,
    ListPackage,
    GroupStart,
    Aborted,
    Terminated,
    Deactivated,
    Activated,
    SearchStart,
    // A qualified article that could not be written: an error, no longer qualified.
    NotWritten,
    Plain,
    Connecting,
};

// Turns every byte below 32 and DEL into a blank, so that text from a server
// cannot break a log line or start a new one.
void BlankControls(std::string& text);

class RfcObjectStatus {
public:
    zstring name;  // base name of the day log
    int verbose;   // only OnVerbose reads it

    RfcObjectStatus();

    virtual ~RfcObjectStatus();

protected:
    // The base writes the text as a stamped line to the day log; level and
    // kind do not change what it writes. 1 when written. Every line reaches
    // it through Emit.
    virtual int Log(const char* text, int level, LogKind kind);
    // False when Log would leave out every line of the level, so that an
    // event need not make its text. The base shows every level.
    virtual bool ShowsLevel(int) const { return true; }

public:
    virtual void OnActivated();
    virtual void OnDeactivated();
    virtual void OnTerminated();
    virtual void OnDirectoryMissing(const zstring& directory);
    virtual void OnAborted();
    virtual void OnConnected(const HostName& host);
    virtual void OnGroupConnected(const NewsGroup& group);
    virtual void OnConnectFailed(const HostName& host);
    virtual void OnGroupConnectFailed(const NewsGroup& group);
    virtual void OnListDownload();
    virtual void OnListPackage(int package, const zstring& chunk);
    virtual void OnListTimeout();
    virtual void OnListRetrieved();
    virtual void OnExtractingGroups();
    virtual void OnGroupListed(const zstring& line);
    virtual void OnGroupsExtracted(const Array<NewsGroup, unsigned int>& groups);
    virtual void OnSearchStart(const Array<NewsGroup, unsigned int>& groups);
    virtual void OnGroupStart(const NewsGroup& group);
    virtual void OnGroupMissing(const NewsGroup& group);
    virtual void OnSearchEnd(const Array<NewsGroup, unsigned int>& groups);
    virtual void OnGroupEnd(const NewsGroup& group);
    virtual void ReservedHook1();
    virtual void OnNoneQualified(const NewsGroup& group);
    virtual void OnArticleMatched(const NewsGroup& group, const EMail& article,
                                  const EMailFilter& filter);
    virtual void OnArticleMatchedAlt(int, const EMail& article);
    virtual void OnArticleRejected(const NewsGroup& group, const EMail& article,
                                   const EMailFilter& filter);
    virtual void OnArticleFailed(int, const EMail& article);
    virtual void OnGroupSaving(const NewsGroup& group, Array<EMail, unsigned int> articles);
    virtual void OnListExtracted(int, Array<EMail, unsigned int> articles);
    virtual void OnBadFileName(const EMail& article);
    virtual void OnArticleRenamed(const EMail& article);
    virtual void OnArticleSkipped(const EMail& article);
    virtual void OnWriteFailed(const EMail& article);
    virtual void OnArticleWritten(const EMail& article);
    virtual void OnSearchGroups(const Array<NewsGroup, unsigned int>& groups);
    virtual void OnArticleLocated(const NewsGroup& group, const ArticleThunk& thunk, long number,
                                  int retry);
    virtual void OnArticleOpened(const NewsGroup& group, const EMail& article);
    virtual void OnArticleNumberOpened(const NewsGroup& group, const EMail& article,
                                       const ArticleThunk& thunk);
    virtual void ReservedHook2();
    virtual void OnThunksListed(const NewsGroup& group,
                                const Array<ArticleThunk, unsigned int>& thunks);
    virtual void OnNoArticleDirectory();
    virtual void OnGroupRange(const NewsGroup& group, long start);
    virtual void OnArticleCount(int, int count, int retry);
    virtual void OnThunkError(const NewsGroup& group, const ArticleThunk& thunk);
    virtual void OnServerError(const NewsGroup& group, const RfcStatusCode& code);
    virtual void OnArticleTimeout(const NewsGroup& group, const ArticleThunk& thunk, int failures);
    virtual void OnInvalidArticle(const NewsGroup& group, const ArticleThunk& thunk,
                                  const EMail& article);
    virtual void OnBadArticleBuffer(const NewsGroup& group, const ArticleThunk& thunk,
                                    const zstring& buffer);
    virtual void OnBadBuffer(const NewsGroup& group, const zstring& buffer);
    // An article longer than the article size limit, read past and skipped.
    virtual void OnArticleTooLarge(const NewsGroup& group, const ArticleThunk& thunk,
                                   std::size_t limit);
    virtual void OnSocketError(const StdSocket& socket);
    // 1 when the user asked the run to stop; the base never does.
    virtual int IsStopRequested();
    virtual void ReservedHook3();
    virtual void OnLoggedOn(const UserData& user);
    virtual void OnGroupSelected(const NewsGroup& group);
    virtual void OnThunkLocated(const ArticleThunk& thunk);
    virtual void ReservedHook4();
    virtual void OnServerReport(int, const RfcStatusCode& code);
    virtual void OnProcessTerminated(int, const zstring& text);
    virtual void OnVerbose(const zstring& text);

    // The run is connecting: "Connecting to <host>:<port>...".
    virtual void OnConnecting(const HostName& host);
    // Why a connect failed, in words (connection refused, host not found...).
    virtual void OnConnectCause(const HostName& host, const char* cause);
    // The server refused the logon with this reply (483: it wants encryption).
    virtual void OnLogonRefused(const RfcStatusCode& reply);
    // A logon exchange broke off; cause in words.
    virtual void OnLogonBroken(const char* cause);
    // The connection broke in the middle of a run and is being reopened.
    virtual void OnConnectionLost(const HostName& host, int attempt, int limit);
    // The connection broke and could not be reopened: the run ends.
    virtual void OnConnectionGone(const HostName& host, const char* cause);

    // The one way to report a line of the program's own: its control
    // characters become blanks, nothing else of it changes. Text that came
    // from the server is masked where it came in (the socket's trace) or by
    // the event that carries it. What Log returned.
    int LogText(const std::string& text, LogKind kind, int level = 0);

    // Runs an output of the reporting run that does not go through Log (the
    // socket trace's own file) and returns its result. An object may refuse
    // it (0), as the agent's does once its run was abandoned.
    virtual int GuardedOutput(const std::function<int()>& output);

    // The connection whose secret (the logon password) is masked in the
    // server's texts this object reports; the client that owns the object
    // sets it.
    void SetSecretSource(const StdSocket* socket) { secretSource_ = socket; }

protected:
    // Blanks the control characters of the text, then calls Log; a level
    // that is not shown goes no further.
    int Emit(const std::string& text, int level, LogKind kind);
    // A text that came from the server, with the secret masked in it.
    std::string FromServer(std::string text) const;
    // lead + " article " + the Message-ID from the server, masked.
    std::string ArticleLine(const char* lead, const zstring& messageId) const;

private:
    const StdSocket* secretSource_ = nullptr;
};
