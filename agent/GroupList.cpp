#include <cstring>
#include <string>

#include "_H/FileVersion.h"
#include "_H/ProgramId.h"
#include "agent/NewsSearch.h"
#include "newsclient/Rfc822Server.h"
#include "platform/FileSystem.h"

namespace {

// A piece without a line end is taken as it is once it is this long.
const std::size_t kPieceLimit = 1 << 20;
const int kMaxFailures = 14;
// The message level of an error line, which every message level shows.
const int kErrorLevel = 4;
// A group line may hold one character less than the read limit.
const std::size_t kListLineLimit = 10240 - 1;

// Where the end line of the list ends in piece, given the last bytes seen
// before it (tail, at most 3 bytes): the index just past it, or npos.
std::size_t FindEndLine(const std::string& tail, const std::string& piece) {
    const std::string joined = tail + piece;
    const std::size_t at = joined.find(Rfc822Server::kEndLine);
    if (at == std::string::npos) return std::string::npos;
    return at + Rfc822Server::kEndLineSize - tail.size();
}

void KeepTail(std::string& tail, const std::string& piece) {
    tail += piece;
    if (tail.size() > Rfc822Server::kEndLineSize - 1)
        tail.erase(0, tail.size() - (Rfc822Server::kEndLineSize - 1));
}

}  // namespace

zstring NewsSearch::GroupListPath() {
    zstring path = "newsgroup.list.download";
    ProgramId().HomeFile(path);
    return path;
}

int NewsSearch::TransactPiece(const zstring& command, std::string& reply, int wait) {
    if (!SendLine(command)) return 0;
    for (;;) {
        const std::size_t n = socket.Pending();
        if ((n > 0 && std::memchr(socket.PendingData(), '\n', n)) || n >= kPieceLimit) {
            reply.assign(socket.PendingData(), n);
            socket.Consume(n);
            return 1;
        }
        if (!socket.Fill(wait)) return 0;
    }
}

// A closed or reset connection brings no more of the list.
void NewsSearch::ReportListCut() {
    status->LogText(std::string("! ERROR: Newsgroup list download aborted: ") +
                        StdSocket::CauseText(socket.lastError) + ".",
                    LogKind::Error, kErrorLevel);
}

// The list as it arrives, piece by piece: written up to its end line, the
// last bytes kept to find an end line split over two pieces, and each piece
// that completes group lines reported as one package.
class NewsSearch::ListPieces {
public:
    ListPieces(std::ostream& out, RfcObjectStatus& status) : out_(out), status_(status) {}

    // Takes a piece whose group lines start at from; true once the end line
    // is in.
    bool Take(const std::string& piece, std::size_t from) {
        const std::size_t end = FindEndLine(tail_, piece);
        const bool ended = end != std::string::npos;
        const std::size_t kept = ended ? end : piece.size();
        out_.write(piece.data(), static_cast<std::streamsize>(kept));
        KeepTail(tail_, piece);
        ReportLines(piece, from, ended ? GroupLinesEnd(end) : kept);
        return ended;
    }

private:
    // Where the group lines end in a piece whose end line ends at end: before
    // the end line's ".\r\n" (its LF ends the last group line).
    static std::size_t GroupLinesEnd(std::size_t end) {
        return end >= Rfc822Server::kEndLineSize - 1 ? end - (Rfc822Server::kEndLineSize - 1) : 0;
    }

    // Reports piece[from, to) when it completes a group line.
    void ReportLines(const std::string& piece, std::size_t from, std::size_t to) {
        if (to > from && std::memchr(piece.data() + from, '\n', to - from))
            status_.OnListPackage(++package_, zstring(piece.substr(from, to - from).c_str()));
    }

    std::ostream& out_;
    RfcObjectStatus& status_;
    std::string tail_;
    int package_ = 0;
};

int NewsSearch::DownloadGroupList() {
    status->OnListDownload();
    std::string reply;
    if (!RequestGroupList(reply)) return 0;

    // The list goes to a file beside the old one, which it replaces only once
    // its end line has arrived; a download that ends early removes it.
    const std::string path = GroupListPath().c_str();
    platform::SaveFile file(path, {.mode = 0600});
    if (!file.is_open()) {
        ReportListUnwritable(path);
        return 0;
    }

    // The first part: the reply from the status line's LF on, which ends no
    // group line.
    const std::size_t lf = reply.find('\n');
    const bool statusEnd = lf != std::string::npos && lf != 0;
    ListPieces pieces(file.stream(), *status);
    if (!pieces.Take(statusEnd ? reply.substr(lf) : reply, statusEnd ? 1 : 0) &&
        !ReceiveGroupList(pieces))
        return 0;

    if (!file.Commit()) {
        ReportListUnwritable(path);
        return 0;
    }
    listFile_.reset();
    status->OnListRetrieved();
    return 1;
}

bool NewsSearch::RequestGroupList(std::string& reply) {
    if (TransactPiece("LIST\r\n", reply, timeout) && !reply.empty() && reply[0] == '2') return true;
    if (status->IsStopRequested())
        status->OnAborted();
    else if (socket.IsBroken())
        ReportListCut();
    return false;
}

bool NewsSearch::ReceiveGroupList(ListPieces& pieces) {
    int failures = 0;
    for (;;) {
        if (status->IsStopRequested()) {
            status->OnAborted();
            return false;
        }
        std::string piece;
        if (TransactPiece("\r\n", piece, timeout)) {
            if (pieces.Take(piece, 0)) return true;
        } else if (status->IsStopRequested()) {
            continue;  // reported above
        } else if (socket.IsBroken()) {
            ReportListCut();
            return false;
        } else if (++failures == kMaxFailures) {
            status->OnListTimeout();
            return false;
        }
    }
}

void NewsSearch::ReportListUnwritable(const std::string& path) {
    status->LogText("! ERROR: " + path + " cannot be written.", LogKind::Error, kErrorLevel);
}

int NewsSearch::NextListedGroup(NewsGroup& cursor, const zstring& key, int download) {
    if (download == 1 && !DownloadGroupList()) return 0;
    if (!listFile_ || listFileAt_ != cursor.listPosition) {
        listFile_.reset();
        const int fd = platform::OpenForReading(GroupListPath().c_str());
        if (fd < 0) return 0;
        auto file = std::make_unique<platform::FileStream>(fd);
        if (file->rdbuf()->pubseekpos(cursor.listPosition, std::ios::in) == std::streampos(-1))
            return 0;
        listFile_ = std::move(file);
    }
    std::streambuf* in = listFile_->rdbuf();

    const std::string wanted = key.c_str();
    int found = 0;
    bool more = true;
    std::string line;
    while (more && found == 0) {
        line.clear();
        int c;
        bool ended = false;
        while ((c = in->sbumpc()) != std::char_traits<char>::eof()) {
            if (c == '\n') {
                ended = true;
                break;
            }
            line.push_back(static_cast<char>(c));
            if (line.size() > kListLineLimit) break;
        }
        if (line.size() > kListLineLimit || (!ended && line.empty())) {
            more = false;
            break;
        }
        if (!ended) more = false;  // a last line without LF
        if (!wanted.empty()) {
            if (!line.empty() && line.find(wanted) != std::string::npos) {
                found = 1;
                if (cursor.ParseListLine(line.c_str()))
                    status->OnGroupListed(zstring(line.c_str()));
            }
        } else if (cursor.ParseListLine(line.c_str())) {
            found = 1;
            status->OnGroupListed(zstring(line.c_str()));
        }
    }
    if (found) {
        cursor.listPosition = in->pubseekoff(0, std::ios::cur, std::ios::in);
        listFileAt_ = cursor.listPosition;
    } else {
        cursor.listPosition = std::streampos(0);
        listFile_.reset();
    }
    return found;
}

zstring& NewsSearch::GetGroupListDate(zstring& out) {
    FileTime time(GroupListPath().c_str());
    out = time.DateString();
    return out;
}
