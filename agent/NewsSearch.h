// NewsSearch: the agent's news client. Walks the selected groups and saves
// the articles taken, keeps the groups' resume state, searches the result
// directory offline and downloads the server's group list.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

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
    // logon) to the host with the user, and the step that broke it (a GROUP,
    // a STAT or an ARTICLE) is sent once more. A step that breaks the new
    // connection too is skipped: the group, the article number or the
    // article. A skipped article or number is passed for good only once a
    // new connection has carried an article whole after it; until then the
    // resume point waits for it. At most times reopens in a row after which
    // the server answered nothing whole. The user's password is masked in
    // every trace and report from now on.
    void AllowReconnect(const HostName& host, const UserData& user, int times);

    // 0 when a stop came before a group's walk began or a connection that
    // could not be reopened ended the run, else 1: so a stop during the last
    // group's walk gives 1. A stop is reported once, after the end line of
    // the group it broke off; the closing lines are reported all the same.
    int SearchGroups(const zstring& directory, Array<NewsGroup, unsigned int>& groups,
                     EMailFilter& filter);
    enum class GroupWalk {
        // Walked, also when a stop, kBadInRow bad articles in a row or a
        // connection that carries no article ended it.
        Walked,
        Refused,         // the server refused the group, or a stop broke off its GROUP
        Skipped,         // its GROUP broke the connection twice
        ConnectionGone,  // the connection broke and could not be reopened
    };
    GroupWalk SearchGroup(const zstring& directory, NewsGroup& group, EMailFilter& filter);
    // 1 when the article was written or found already saved.
    int SaveArticle(const zstring& directory, EMail& article, EMailFilter& filter);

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
    int ReportsStopItself() override;

private:
    // The connection broke and no stop was asked.
    int Lost();
    // Reopens a broken connection (connect and logon; the next step selects
    // the group again); 1 when the walk can go on. When it cannot, the run's
    // one error line is logged.
    int Reopen();

    // How a step of the walk went.
    enum class Step {
        Done,    // it gave its result
        Failed,  // it failed on a sound connection (reported by the client)
        // It broke the connection and the reopened one too, or a reply too
        // long to read broke it (it would break any connection).
        BrokeTwice,
        Halted,  // a stop, or a connection that could not be reopened
    };
    // Runs the step (an exchange giving 1 or 0) on a sound connection: one
    // left broken by a skipped step is reopened first, and a step that
    // breaks it runs once more on a reopened one. A step whose reply was
    // read whole ends the row of reopens.
    template <class Exchange>
    Step Attempt(Exchange exchange);
    // The next located article from the position; a STAT that breaks the
    // connection twice skips its number. 1 when one was located.
    int Locate(NewsGroup& group, ArticleThunk& position, int forward, int first);
    // The article walked now: fetched, then saved or rejected. True when it
    // counts against the maximum of articles.
    bool Take(NewsGroup& group, ArticleThunk& position, EMail& article, EMailFilter& filter,
              const zstring& directory, int64_t& unsaved);
    // An article number whose ARTICLE (what "it") or STAT broke the
    // connection twice: one more bad article in a row. With an article of
    // this walk read whole before it, that one is read again on a new
    // connection: whole, and the number is skipped; else the connection
    // fails. Without one, the number waits for the next article read whole.
    void BrokeTwice(NewsGroup& group, long number, const char* what);
    // A new connection reads the proof article whole.
    bool CarriesArticles(NewsGroup& group);
    // The numbers waiting are skipped: logged, the resume point goes past them.
    void PassUnproven(NewsGroup& group);
    // A connection that fails or too many bad articles in a row end the walk.
    bool WalkEnds() const;
    // The walk's closing error line, when it ended on its connection or its bad articles.
    void ReportWalkEnd(const NewsGroup& group);
    // The lowest number of this walk the resume point must wait for.
    int64_t FirstNotPassed(int64_t unsaved) const;

    HostName reopenHost_;
    UserData reopenUser_;
    int reopenLimit_ = 0;
    int reopenings_ = 0;
    int connectionGone_ = 0;
    // Articles of the group walked now that broke the connection, in a row.
    int badInRow_ = 0;
    // The last article of the group walked now that was read whole; 0 for none.
    long proof_ = 0;
    // Numbers of the group walked now that broke the connection twice and
    // are not yet shown to be at fault themselves.
    struct Unproven {
        long number;
        const char* what;
    };
    std::vector<Unproven> unproven_;
    // The connection broke again at the proof article: the group's walk ends.
    bool connectionFails_ = false;
    // SearchGroups runs: it reports a stop once, after the stopped walk.
    int walking_ = 0;

    // The run's last line on the qualifying articles not written, when any.
    void ReportNotWritten();

    // Qualifying articles of this run that could not be written.
    uint32_t notWritten_ = 0;

    // Sends the command, then waits until what has arrived holds a LF and
    // takes all of it. A wait that runs out keeps what arrived for the next
    // exchange and leaves the connection usable.
    int TransactPiece(const zstring& command, std::string& reply, int wait);
    // The one error line of a list download that the connection's end cut.
    void ReportListCut();
    // The parts of DownloadGroupList: LIST and its status line (false when
    // refused or cut, reported), the pieces up to the end line (false when
    // stopped, cut or timed out, reported), and the list file's error line.
    class ListPieces;
    bool RequestGroupList(std::string& reply);
    bool ReceiveGroupList(ListPieces& pieces);
    void ReportListUnwritable(const std::string& path);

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
