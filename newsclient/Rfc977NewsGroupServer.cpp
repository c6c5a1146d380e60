#include "newsclient/Rfc977NewsGroupServer.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "newsclient/EMail.h"
#include "platform/Net.h"

namespace {

const char* const kCrLf = "\r\n";
const char kAuthInfoPass[] = "AUTHINFO PASS ";
// A trace of the command shows the command word, never the password.
constexpr int kAuthInfoPassShown = sizeof kAuthInfoPass - 1;
constexpr int kWait = StdSocket::kDefaultWait;

// The reply codes the walk and the article exchange take.
constexpr long kGroupSelected = 211;
constexpr long kArticleFollows = 220;
constexpr long kArticleExists = 223;
constexpr long kNoSuchArticleNumber = 423;
// 5xx replies borne while looking for one article; the next one ends the search.
constexpr int kErrorRepliesBorne = 25;

// A text that would end the command line it is put into.
bool HoldsLineEnd(const zstring& text) { return std::strpbrk(text.c_str(), "\r\n") != nullptr; }

// Where ParseReply leaves a 2xx reply: after its code and the blanks that
// follow it (the whole reply without a blank); null for another reply.
const char* ThunkText(const char* reply) {
    if (reply[0] != '2') return nullptr;
    const char* blank = std::strchr(reply, ' ');
    if (!blank) return reply;
    while (*blank == ' ') ++blank;
    return blank;
}

// The number ArticleThunk::read takes from a text of the form servers give:
// plain digits, then the end, or one separator and no flag after it (the
// Message-ID's '<', or nothing). read() then empties messageId and keeps
// done. False for any other text, which only the stream reads as read() does.
bool PlainThunkNumber(const char* text, long& number) {
    if (!text || text[0] < '0' || text[0] > '9') return false;
    const char* end = text + std::strlen(text);
    const auto [after, error] = std::from_chars(text, end, number);
    if (error != std::errc()) return false;
    return after == end || after + 1 == end || after[1] == '<';
}

// The article number after the code of a 220 or 223 reply; 0 when none can be read.
long ReplyNumber(const zstring& reply) {
    long number = 0;
    if (PlainThunkNumber(ThunkText(reply.c_str()), number)) return number;
    zstring copy = reply;
    ArticleThunk parsed;
    parsed.ParseReply(copy);
    return parsed.number;
}

// The thunk takes a 223 reply that names the position, as it would take a
// copy of itself that ParseReply read the reply into; false, the thunk
// untouched, for a reply that names none or another number.
bool TakeStatReply(const zstring& reply, ArticleThunk& thunk, int position) {
    long number = 0;
    if (PlainThunkNumber(ThunkText(reply.c_str()), number)) {
        if (number != position) return false;
        thunk.number = number;
        thunk.messageId = "";
        return true;
    }
    ArticleThunk answer;
    answer = thunk;
    answer.number = 0;
    zstring text = reply;
    if (!answer.ParseReply(text) || answer.number != position) return false;
    thunk = answer;
    return true;
}

// The command word, the number and CR LF, NUL-terminated.
std::array<char, 48> CommandLine(const char* word, long number) {
    std::array<char, 48> text{};
    const std::size_t n = std::strlen(word);
    std::memcpy(text.data(), word, n);
    char* end = std::to_chars(text.data() + n, text.data() + text.size() - 3, number).ptr;
    std::memcpy(end, kCrLf, 3);
    return text;
}

// A 4xx or 5xx reply: the server refuses the command.
bool RefusesCommand(const zstring& reply) { return reply[0] == '4' || reply[0] == '5'; }

// 481, 482, 483 (encryption required) and 502 refuse the logon.
bool IsRefusal(const zstring& reply, RfcStatusCode& code) {
    if (!code.Parse(reply)) return false;
    return code.Code() == 481 || code.Code() == 482 || code.Code() == 483 || code.Code() == 502;
}

}  // namespace

// ArticleThunk

ArticleThunk::ArticleThunk() : position(0), number(0), done(0) {}

ArticleThunk::ArticleThunk(const ArticleThunk& other)
    : position(other.position),
      statusText(other.statusText),
      number(other.number),
      messageId(other.messageId),
      done(other.done) {}

ArticleThunk::~ArticleThunk() = default;

ArticleThunk& ArticleThunk::operator=(const ArticleThunk& other) {
    if (this != &other) {
        done = other.done;
        messageId = other.messageId;
        number = other.number;
    }
    return *this;
}

int ArticleThunk::ParseReply(zstring& reply) {
    if (reply.c_str()[0] != '2') return 0;
    reply.snip(' ');
    long plain = 0;
    if (PlainThunkNumber(reply.c_str(), plain)) {
        number = plain;
        messageId = "";
        return 1;
    }
    std::istringstream is(reply.c_str());
    read(is);
    return 1;
}

std::istream& ArticleThunk::read(std::istream& is) {
    long n = 0;
    if (!(is >> n)) return is;
    number = n;
    char separator;
    int flag = 0;
    if (!is.get(separator) || !(is >> flag)) {
        messageId = "";
        return is;
    }
    done = flag;
    if (!is.get(separator)) {
        messageId = "";
        return is;
    }
    zstring id;
    id.read_stream(is);
    messageId = is ? id : zstring();
    return is;
}

// Rfc977NewsGroupServer

int Rfc977NewsGroupServer::StepFrom(int position, int step) {
    const int64_t next = static_cast<int64_t>(position) + step;
    return next >= 1 && next <= INT32_MAX ? static_cast<int>(next) : 0;
}

bool Rfc977NewsGroupServer::WouldProbe(const NewsGroup& group, int position) {
    const uint32_t at = static_cast<uint32_t>(position);
    return group.articleCount != 0 && position >= 1 &&
           at >= static_cast<uint32_t>(group.firstArticle) &&
           at <= static_cast<uint32_t>(group.lastArticle);
}

Rfc977NewsGroupServer::Rfc977NewsGroupServer()
    : lastResult(0), maxArticle(64u * 1024 * 1024), maxReply(1024 * 1024) {
    currentGroup.Reset();
}

Rfc977NewsGroupServer::~Rfc977NewsGroupServer() = default;

int Rfc977NewsGroupServer::Connect(HostName& host) { return Rfc822Server::Connect(host); }

void Rfc977NewsGroupServer::Disconnect() { Rfc822Server::Disconnect(); }

void Rfc977NewsGroupServer::Monitor(std::ostream& os, std::istream& is) {
    Rfc822Server::Monitor(os, is);
}

int Rfc977NewsGroupServer::Logon(UserData& user) {
    if (traceSocket) AttachSocketProbe();
    socket.SetSecret(user.password);
    RfcStatusCode refusal;
    LogonEnd end = LogonEnd::Through;
    if (!user.user.is_null() && !user.password.is_null()) end = SendLogonName(user, refusal);
    lastResult = end == LogonEnd::Through ? 1 : 0;
    if (lastResult) {
        line = "SLAVE\r\n";
        lastResult = socket.TransactLine(line, line, '\n', kWait);
        if (lastResult) status->OnLoggedOn(user);
    }
    if (end == LogonEnd::Refused) {
        status->OnLogonRefused(refusal);
    } else if (!lastResult) {
        status->OnLogonBroken(StdSocket::CauseText(socket.lastError));
    }
    if (traceSocket) DetachSocketProbe();
    return lastResult;
}

// The user name as a bare line: a server that answers it with a status line
// gets AUTHINFO, one that prompts gets the password as a bare line.
Rfc977NewsGroupServer::LogonEnd Rfc977NewsGroupServer::SendLogonName(UserData& user,
                                                                     RfcStatusCode& refusal) {
    line = user.user;
    line.append(kCrLf);
    if (!socket.Transact(line, line, kWait)) return LogonEnd::Broken;
    RfcStatusCode answer;
    if (answer.Parse(line)) return SendAuthInfo(user, refusal);
    return SendBarePassword(user) ? LogonEnd::Through : LogonEnd::Broken;
}

Rfc977NewsGroupServer::LogonEnd Rfc977NewsGroupServer::SendAuthInfo(UserData& user,
                                                                    RfcStatusCode& refusal) {
    line = "AUTHINFO USER ";
    line.append(user.user);
    line.append(kCrLf);
    const int sent = socket.Transact(line, line, kWait);
    if (sent && IsRefusal(line, refusal)) return LogonEnd::Refused;
    RfcStatusCode answer;
    if (!answer.Parse(line)) {
        // No status line (a failed exchange leaves the command in line): the
        // help text is read instead of sending the password.
        line = "HELP\r\n";
        return TransactMultiLine(line, line) ? LogonEnd::Through : LogonEnd::Broken;
    }
    line = kAuthInfoPass;
    line.append(user.password);
    line.append(kCrLf);
    if (!socket.Transact(line, line, kWait, kAuthInfoPassShown)) {
        line = "";
        return LogonEnd::Broken;
    }
    return IsRefusal(line, refusal) ? LogonEnd::Refused : LogonEnd::Through;
}

bool Rfc977NewsGroupServer::SendBarePassword(UserData& user) {
    line = user.password;
    line.append(kCrLf);
    if (socket.Transact(line, line, kWait, 0)) return true;
    line = "";
    return false;
}

int Rfc977NewsGroupServer::Quit() {
    line = "QUIT\r\n";
    return socket.TransactLine(line, line, '\n', kWait);
}

int Rfc977NewsGroupServer::SelectGroup(NewsGroup& group) {
    lastResult = 0;
    if (!HoldsLineEnd(group.name)) {
        line = "GROUP ";
        line.append(group.name);
        line.append(kCrLf);
        if (TransactLine(line, line)) {
            RfcStatusCode code;
            const bool parsed = code.Parse(line);
            if (parsed && code.Code() == kGroupSelected) lastResult = group.ParseGroupReply(line);
            // Only the group's figures or a refusal answer GROUP.
            if (!lastResult && !(parsed && RefusesCommand(line))) MarkOutOfStep();
        }
    }
    if (lastResult) {
        currentGroup = group;
        status->OnGroupSelected(group);
        return 1;
    }
    currentGroup.Reset();
    return 0;
}

void Rfc977NewsGroupServer::EndGroup(NewsGroup&) {}

int Rfc977NewsGroupServer::FirstArticle(NewsGroup& group, ArticleThunk& thunk, int forward) {
    thunk = ArticleThunk();
    uint32_t start;
    if (forward == 1) {
        const uint32_t resume = static_cast<uint32_t>(group.lowestSeen);
        const uint32_t first = static_cast<uint32_t>(group.firstArticle);
        const uint32_t last = static_cast<uint32_t>(group.lastArticle);
        start = resume > first ? resume : first;
        // Only the article examined last time left: nothing new to walk.
        // A start that was never examined (a fresh group of one article) is walked.
        if (start > last || (start == last && resume >= start)) return 0;
    } else {
        start = static_cast<uint32_t>(group.lastArticle);
    }
    thunk.position = static_cast<int>(start);
    status->OnGroupRange(group, static_cast<long>(start));
    return LocateArticle(group, thunk, forward);
}

int Rfc977NewsGroupServer::LocateArticle(NewsGroup& group, ArticleThunk& thunk, int forward) {
    if (currentGroup.name != group.name && !SelectGroup(group)) return 0;
    if (group.articleCount == 0) return 0;
    const int step = forward ? 1 : -1;
    int errors = 0;
    for (;;) {
        if (StopAsked() || !WouldProbe(group, thunk.position)) return 0;
        switch (SendStat(group, thunk)) {
        case StatAnswer::Located: thunk.position = StepFrom(thunk.position, step); return 1;
        case StatAnswer::Missing: break;
        case StatAnswer::ErrorReply:
            if (++errors > kErrorRepliesBorne) return 0;
            break;
        case StatAnswer::Ended: return 0;
        }
        thunk.position = StepFrom(thunk.position, step);
    }
}

Rfc977NewsGroupServer::StatAnswer Rfc977NewsGroupServer::SendStat(NewsGroup& group,
                                                                  ArticleThunk& thunk) {
    const int position = thunk.position;
    zstring command = CommandLine("STAT ", position).data();
    zstring reply;
    // A failed exchange leaves the connection broken: a second try could
    // not get through. The agent reopens it and asks again.
    if (!socket.TransactLine(command, reply, '\n', kWait)) return StatAnswer::Ended;
    long code = 0;
    const bool parsed = RfcStatusCode::ReadCode(reply, code);
    if (parsed && code == kNoSuchArticleNumber) return StatAnswer::Missing;
    if (parsed && RefusesCommand(reply)) {
        ReportServerError(group, reply);
        return reply[0] == '5' ? StatAnswer::ErrorReply : StatAnswer::Ended;
    }
    // Only "223" for the number asked answers this STAT.
    if (!parsed || code != kArticleExists || !TakeStatReply(reply, thunk, position)) {
        MarkOutOfStep();
        if (!ReopensBrokenConnection()) status->OnBadBuffer(group, reply);
        return StatAnswer::Ended;
    }
    status->OnThunkLocated(thunk);
    status->OnArticleLocated(group, thunk, static_cast<long>(position), 0);
    return StatAnswer::Located;
}

void Rfc977NewsGroupServer::MarkOutOfStep() { socket.MarkBroken(platform::kNetInvalid); }

void Rfc977NewsGroupServer::ReportServerError(NewsGroup& group, const zstring& reply) {
    RfcStatusCode code;
    code.Parse(reply);
    status->OnServerError(group, code);
}

bool Rfc977NewsGroupServer::StopAsked() {
    if (!status->IsStopRequested()) return false;
    if (!ReportsStopItself()) status->OnAborted();
    return true;
}

int Rfc977NewsGroupServer::TransactMultiLine(zstring& command, zstring& reply) {
    if (!socket.Send(command, timeout)) return 0;
    zstring first;
    if (!socket.ReceiveLine(first, timeout)) {
        socket.MarkBroken(socket.lastError);
        return 0;
    }
    RfcStatusCode code;
    if (code.Parse(first) && first[0] != '1') {
        reply = first;
        return 1;
    }
    TextBuffer text;
    int ok = ReceiveMultiLine(
                 text, {.start = first.c_str(), .waitSeconds = timeout, .limit = maxReply}) ==
             MultiLineEnd::Complete;
    const std::size_t size = text.size();
    const std::size_t allocated = text.allocated();
    reply.adopt(text.Release(), size, allocated);
    return ok;
}

int Rfc977NewsGroupServer::ReadArticle(NewsGroup& group, ArticleThunk& thunk, std::ostream& out) {
    TextBuffer text;
    const ArticleEnd end = ReceiveArticle(group, thunk, text);
    if (end == ArticleEnd::Complete || end == ArticleEnd::Stopped) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.put('\0');
    }
    return end == ArticleEnd::Complete ? 1 : 0;
}

ArticleEnd Rfc977NewsGroupServer::ReceiveArticle(NewsGroup& group, ArticleThunk& thunk,
                                                 TextBuffer& text) {
    thunk.done = 0;
    if (currentGroup.name != group.name && !SelectGroup(group)) return ArticleEnd::Failed;
    if (thunk.number != 0) {
        line = CommandLine("ARTICLE ", thunk.number).data();
    } else {
        if (HoldsLineEnd(thunk.messageId)) return ArticleEnd::Failed;
        line = "ARTICLE ";
        line.append(thunk.messageId);
        line.append(kCrLf);
    }
    const zstring command = line;

    text.Clear();
    int sendFailures = 0;
    while (!status->IsStopRequested()) {
        if (!SendLine(command)) {
            if (sendFailures < 2) {
                ++sendFailures;
                continue;
            }
            if (!ReopensBrokenConnection()) status->OnArticleTimeout(group, thunk, 2);
            return ArticleEnd::Failed;
        }
        // The status line lands in line; a line not received leaves it as it was.
        if (status->IsStopRequested() || !socket.ReceiveLine(line, timeout)) {
            // The reply is outstanding: this connection is out of step now.
            socket.MarkBroken(socket.lastError);
            if (status->IsStopRequested()) break;
            if (!ReopensBrokenConnection()) status->OnArticleTimeout(group, thunk, 1);
            return ArticleEnd::Failed;
        }
        long code = 0;
        const bool parsed = RfcStatusCode::ReadCode(line, code);
        if (parsed && RefusesCommand(line)) {
            ReportServerError(group, line);
            return ArticleEnd::Failed;
        }
        // Only "220" for the article asked answers this ARTICLE.
        if (!parsed || code != kArticleFollows ||
            (thunk.number != 0 && ReplyNumber(line) != thunk.number)) {
            thunk.statusText = line;
            MarkOutOfStep();
            if (!ReopensBrokenConnection()) status->OnBadArticleBuffer(group, thunk, line);
            return ArticleEnd::Failed;
        }
        thunk.statusText = "";
        const MultiLineEnd end = ReceiveMultiLine(text, {.start = "\n",
                                                         .requestParts = true,
                                                         .waitSeconds = partTimeout,
                                                         .limit = maxArticle,
                                                         .stopCheck = true});
        if (end == MultiLineEnd::Complete) break;
        if (end == MultiLineEnd::TooLarge) {
            status->OnArticleTooLarge(group, thunk, maxArticle);
            return ArticleEnd::TooLarge;
        }
        if (status->IsStopRequested()) break;
        if (!ReopensBrokenConnection()) status->OnArticleTimeout(group, thunk, 1);
        return ArticleEnd::Failed;
    }
    if (StopAsked()) return ArticleEnd::Stopped;
    thunk.done = 1;
    return ArticleEnd::Complete;
}

ArticleEnd Rfc977NewsGroupServer::FetchArticle(NewsGroup& group, EMail& article,
                                               ArticleThunk& thunk) {
    // The last body goes first, so that two large ones are never held at
    // once; the rest of the article is made anew by TakeText, or emptied.
    article.body = "";
    TextBuffer text;
    const ArticleEnd end = ReceiveArticle(group, thunk, text);
    lastResult = end == ArticleEnd::Complete ? 1 : 0;
    if (!lastResult) {
        article.Reset();
        // A stop is no error, and an article over the limit was reported
        // as skipped already.
        if (end == ArticleEnd::Failed && !ReopensBrokenConnection())
            status->OnThunkError(group, thunk);
        return end;
    }
    // The body is taken from the text where it lies: a large article is not held twice over.
    lastResult = article.TakeText(text);
    if (!lastResult) {
        status->OnInvalidArticle(group, thunk, article);
        return ArticleEnd::Invalid;
    }
    group.Tally(thunk);
    status->OnArticleNumberOpened(group, article, thunk);
    return ArticleEnd::Complete;
}

int Rfc977NewsGroupServer::Post(EMail& article, zstring& result) {
    result = "POST: ";
    line = "post\r\n";
    if (!socket.TransactLine(line, line, '\n', kWait)) {
        result.append("No response to POST request.");
        return 0;
    }
    RfcStatusCode code;
    if (code.Parse(line) && code.Code() != 340) {
        result.append(line);
        return 0;
    }
    struct Field {
        const char* name;
        const zstring* value;
        const char* failure;
    };
    const Field fields[] = {
        {"Newsgroups: ", &article.newsgroups, "Send(Newsgroups:) failed."},
        {"From: ", &article.from, "Send(From:) failed."},
        {"Subject: ", &article.subject, "Send(Subject:) failed."},
    };
    for (const Field& f : fields) {
        std::string value = f.value->c_str();
        BlankControls(value);
        zstring text = f.name;
        text.append(value.c_str());
        text.append(kCrLf);
        if (!SendLine(text)) {
            result.append(f.failure);
            return 0;
        }
    }
    if (!SendLine(kCrLf)) {
        result.append("Send(MESSAGE_TEXT_START) failed.");
        return 0;
    }
    // Body pieces as NextLine gives them; a line that begins with a dot is doubled.
    zstring piece;
    bool atLineStart = true;
    for (int more = article.FirstLine(piece); more; more = article.NextLine(piece)) {
        std::string text = piece.c_str();
        if (atLineStart && !text.empty() && text[0] == '.') text.insert(0, 1, '.');
        atLineStart = text.size() >= 2 && text.compare(text.size() - 2, 2, kCrLf) == 0;
        if (!SendLine(text.c_str())) {
            result.append("Send(MESSAGE_TEXT) failed.");
            return 0;
        }
    }
    line = "\r\n.\r\n";
    if (!socket.TransactLine(line, line, '\n', kWait)) {
        result.append(
            "Article \"dot\" termination failed. Article might not have been posted by server.");
        return 0;
    }
    if (code.Parse(line) && code.Code() != 240) {
        result.append(line);
        return 0;
    }
    result.append(line);
    return 1;
}
