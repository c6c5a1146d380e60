// NewsSearch: the agent's news client. Walks the selected groups and saves
// the articles taken, keeps the groups' resume state, searches the result
// directory offline and downloads the server's group list.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

#include "_H/File.h"
#include "_H/array"
#include "_H/zstring.h"
#include "agent/SavedNames.h"
#include "newsclient/EMail.h"
#include "newsclient/NewsGroup.h"
#include "newsclient/Rfc822Server.h"
#include "newsclient/Rfc977NewsGroupServer.h"
#include "platform/FileSystem.h"

class EMailFilter;

class NewsSearch : public Rfc977NewsGroupServer {
public:
    NewsSearch();
    ~NewsSearch() override;

    int Connect(HostName& host) override;
    void Disconnect() override;
    void Monitor(std::ostream& os, std::istream& is) override;
    int Logon(UserData& user) override;
    int Quit() override;

    // A connection that breaks during SearchGroups is reopened (connect,
    // logon, GROUP) up to times times in a row without an article read whole
    // between them, to the host with the user. An article whose fetch breaks
    // the reopened connection too is skipped. The user's password is masked
    // in every trace and report from now on.
    void AllowReconnect(const HostName& host, const UserData& user, int times);

    // 1 when every group was visited, 0 when a stop request or a connection
    // that could not be reopened ended the run (the closing lines are
    // reported all the same).
    int SearchGroups(const zstring& directory, Array<NewsGroup, unsigned int>& groups,
                     EMailFilter& filter);
    // 0 when the server refused the group, -1 when the connection broke and
    // could not be reopened, else 1.
    int SearchGroup(const zstring& directory, NewsGroup& group, EMailFilter& filter);
    // 1 when the article was written or found already saved.
    int SaveArticle(NewsGroup& group, const zstring& directory, EMail& article,
                    EMailFilter& filter);
    // 1 when the saved-article file at the path holds the same article.
    int IsSameArticle(const EMail& article, const zstring& path);

    // Resume state in "LRU_NG.BIN". Load: 1 when the file was absent or was
    // applied, 0 when it is damaged. Save: 1 when the file was written.
    int LoadGroupState(Array<NewsGroup, unsigned int>& groups);
    int SaveGroupState(Array<NewsGroup, unsigned int>& groups);

    // Qualifies the articles saved in the directory; the entries of the
    // qualifying files go to results. 0 when the directory does not exist.
    int LocalSearch(const zstring& directory, Array<Node, unsigned int>& results,
                    EMailFilter& filter, int append);

    // LIST into "newsgroup.list.download"; 1 when the whole list was stored.
    int DownloadGroupList();
    // The next line of the list file from the cursor's position that holds the
    // key (or, without a key, that parses as a group); 1 when one was found.
    int NextListedGroup(NewsGroup& cursor, const zstring& key, int download);
    // The list file's date as "%02d-%02d-%04d" (month, day, year); 00-00-0000
    // without a file. Stored in out, which is returned.
    zstring& GetGroupListDate(zstring& out);

    static zstring GroupStatePath();
    static zstring GroupListPath();

protected:
    int ReopensBrokenConnection() override;

private:
    // The connection broke and no stop was asked.
    int Lost();
    // Reopens a broken connection and selects the group again; 1 when the
    // walk can go on. When it cannot, the run's one error line is logged.
    int Reopen(NewsGroup& group);
    // After a failed locate or fetch: on a broken connection, reopen it and
    // try the same article again.
    int LocateAgain(int found, NewsGroup& group, ArticleThunk& position, int forward);
    int FetchAgain(int fetched, NewsGroup& group, EMail& article, ArticleThunk& position);

    HostName reopenHost_;
    UserData reopenUser_;
    int reopenLimit_ = 0;
    int reopenings_ = 0;
    int connectionGone_ = 0;

    // The run's last line on the qualifying articles not written, when any.
    void ReportNotWritten();

    // Qualifying articles of this run that could not be written.
    uint32_t notWritten_ = 0;

    // Sends the command, then waits until what has arrived holds a LF and
    // takes all of it. A wait that runs out keeps what arrived for the next
    // exchange and leaves the connection usable.
    int TransactPiece(const zstring& command, std::string& reply, int wait);

    // The list file as the last NextListedGroup left it: the next call that
    // continues from listFileAt reads on without opening and seeking again.
    std::unique_ptr<platform::FileStream> listFile_;
    std::streampos listFileAt_;
    // The result directory's names as this run has seen and written them.
    SavedNames savedNames_;
};

// Creates every missing level of the directory path, mode 0700; 1 when the
// last creation succeeded, else 0 (also when the path already existed).
int MakeDirectoryPath(const zstring& path);
