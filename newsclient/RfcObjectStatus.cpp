/*
 * Turns the news client's events into log lines. Each handler builds one sentence from the group,
 * article, host or reply it is given and passes it to Emit. Emit drops the sentence when
 * ShowsLevel refuses its level, turns control bytes into blanks and hands the rest to Log, which
 * appends it to a DayLog named by name. Text that came from the server first goes through
 * FromServer, so a secret source set in secretSource_ can mask it before it is written. Several
 * hooks are empty and write nothing.
 */
#include "newsclient/RfcObjectStatus.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "_H/StdLogger.h"
#include "newsclient/EMail.h"
#include "newsclient/EMailFilter.h"
#include "newsclient/NewsGroup.h"
#include "newsclient/Rfc822Server.h"
#include "newsclient/Rfc977NewsGroupServer.h"
#include "newsclient/StdSocket.h"

namespace {

// Quote marks for names in messages: double quotes around directory and file names, backquotes
// around host and group names.
const std::string DQ = "\"";
const std::string BQ = "`";

std::string Num(long n) { return std::to_string(n); }

// Copies the zstring's characters into a std::string so they can be joined with + and passed to
// FromServer, which takes its text by value.
std::string Text(const zstring& s) { return s.c_str(); }

// The pieces one after the other, made in one allocation.
std::string Joined(std::initializer_list<std::string_view> pieces) {
    // Adds up the piece sizes first so that reserve can make the single allocation; the
    // string_views point at temporaries that live until the end of the caller's full expression.
    std::size_t size = 0;
    for (const std::string_view piece : pieces) size += piece.size();
    std::string text;
    text.reserve(size);
    for (const std::string_view piece : pieces) text += piece;
    return text;
}

// The bytes BlankControls blanks: below 32, and DEL.
bool IsControl(char c) {
    // The byte is read as unsigned, so a byte of 128 or more, which a signed char holds as a
    // negative value, is not taken for a control byte and keeps its place in UTF-8 or Latin-1
    // text.
    const auto u = static_cast<unsigned char>(c);
    return u < 32 || u == 127;
}

}  // namespace

// Works in place and keeps the length: "a\tb\r\n" becomes "a b  ".
void BlankControls(std::string& text) {
    for (char& c : text)
        if (IsControl(c)) c = ' ';
}

// verbose starts at 0, so OnVerbose writes nothing until a caller sets it.
RfcObjectStatus::RfcObjectStatus() : name("StatusObject.Log"), verbose(0) {}

RfcObjectStatus::~RfcObjectStatus() = default;

// Ignores level and kind: each call opens the day log by name, appends the text and returns
// Append's result.
int RfcObjectStatus::Log(const char* text, int, LogKind) {
    DayLog log(name.c_str());
    return log.Append(text);
}

// Takes its argument by value and masks that copy; with no secret source the text comes back
// unchanged.
std::string RfcObjectStatus::FromServer(std::string text) const {
    if (secretSource_) secretSource_->MaskSecret(text);
    return text;
}

// Only the message id comes from the server. The lead and " article " are the program's own words,
// so only the id needs masking when a secret is held.
std::string RfcObjectStatus::ArticleLine(const char* lead, const zstring& messageId) const {
    if (secretSource_ && secretSource_->HasSecret())
        return lead + std::string(" article ") + FromServer(Text(messageId));
    // With no secret to hide, the line is joined in one allocation and not masked.
    return Joined({lead, " article ", messageId.c_str()});
}

int RfcObjectStatus::Emit(const std::string& text, int level, LogKind kind) {
    // A refused level returns 0 before any scan or copy.
    if (!ShowsLevel(level)) return 0;
    // Common case: nothing to blank, so the text is logged without making a copy.
    if (std::none_of(text.begin(), text.end(), [](char c) { return IsControl(c); }))
        return Log(text.c_str(), level, kind);
    // Works on a copy because text is const and may belong to the caller.
    std::string shown = text;
    BlankControls(shown);
    return Log(shown.c_str(), level, kind);
}

// Only reorders the arguments so callers can give the kind before the level.
int RfcObjectStatus::LogText(const std::string& text, LogKind kind, int level) {
    return Emit(text, level, kind);
}

// Runs the callable and returns its result, with no guard of its own here.
int RfcObjectStatus::GuardedOutput(const std::function<int()>& output) { return output(); }

void RfcObjectStatus::OnActivated() { Emit("Harvox Activated.", 0, LogKind::Activated); }

void RfcObjectStatus::OnDeactivated() { Emit("Harvox Deactivated.", 0, LogKind::Deactivated); }

void RfcObjectStatus::OnTerminated() { Emit("Harvox Terminated.", 0, LogKind::Terminated); }

void RfcObjectStatus::OnDirectoryMissing(const zstring& directory) {
    LogText("! ERROR: Unable to locate directory " + DQ + Text(directory) + DQ + ".",
            LogKind::Error);
}

// Reported at level 3, while the lifecycle messages around it use level 0.
void RfcObjectStatus::OnAborted() { Emit("Harvox Aborted.", 3, LogKind::Aborted); }

void RfcObjectStatus::OnConnected(const HostName&) {}

void RfcObjectStatus::OnGroupConnected(const NewsGroup& group) {
    Emit("GROUP: Connected to " + Text(group.name) + ". Extracting article headers (" + DQ +
             "thunks" + DQ + ").",
         0, LogKind::Plain);
}

void RfcObjectStatus::OnConnectFailed(const HostName& host) {
    Emit("! ERROR: Unable to connect to " + BQ + Text(host.host) + BQ, 4, LogKind::Error);
}

void RfcObjectStatus::OnGroupConnectFailed(const NewsGroup& group) {
    Emit("! ERROR: Unable to connect to " + BQ + Text(group.name) + BQ, 4, LogKind::Error);
}

void RfcObjectStatus::OnListDownload() {
    Emit("Downloading new newsgroup list.", 0, LogKind::Plain);
}

void RfcObjectStatus::OnListPackage(int package, const zstring& chunk) {
    // The count in the message is zstring::tally of "\n" over the chunk.
    LogText("Listing package # " + Num(package) + " contains # " + Num(chunk.tally("\n")),
            LogKind::ListPackage);
}

void RfcObjectStatus::OnListTimeout() {
    Emit("! ERROR: Too many timeouts. Newsgroup list download aborted!", 4, LogKind::Error);
}

void RfcObjectStatus::OnListRetrieved() {
    Emit("New newsgroup list retrieved.", 0, LogKind::Plain);
}

void RfcObjectStatus::OnExtractingGroups() {
    Emit("Extracting desired newsgroups...", 0, LogKind::Plain);
}

void RfcObjectStatus::OnGroupListed(const zstring&) {}

void RfcObjectStatus::OnGroupsExtracted(const Array<NewsGroup, unsigned int>& groups) {
    Emit("Articles extracted. Found " + Num(groups.Count()) + " matching news-groups.", 0,
         LogKind::Plain);
}

void RfcObjectStatus::OnSearchStart(const Array<NewsGroup, unsigned int>& groups) {
    Emit("= Searching [" + Num(groups.Count()) + "]" + " news groups.", 0, LogKind::SearchStart);
}

void RfcObjectStatus::OnGroupStart(const NewsGroup& group) {
    Emit("===== " + Text(group.name) + " =====", 0, LogKind::GroupStart);
}

void RfcObjectStatus::OnGroupMissing(const NewsGroup& group) {
    Emit("! ERROR " + Text(group.name) + ": Unable to locate news-group.", 0, LogKind::Error);
}

void RfcObjectStatus::OnSearchEnd(const Array<NewsGroup, unsigned int>& groups) {
    long sum = 0;
    // The cast is needed because the loop calls Count and operator[] on the array; the loop only
    // reads each group's examinedNow.
    auto& all = const_cast<Array<NewsGroup, unsigned int>&>(groups);
    // sum is a long, so adding many per-group counts builds up in long precision.
    for (unsigned int i = 0; i < all.Count(); ++i) sum += all[i].examinedNow;
    Emit("= Examined a total of " + Num(sum) + " articles from [" + Num(all.Count()) +
             "] news groups.",
         0, LogKind::Plain);
}

void RfcObjectStatus::OnGroupEnd(const NewsGroup& group) {
    Emit("= Examined " + Num(group.examinedNow) + " articles from " + Text(group.name), 0,
         LogKind::Plain);
}

void RfcObjectStatus::ReservedHook1() {}

void RfcObjectStatus::OnNoneQualified(const NewsGroup& group) {
    Emit(Text(group.name) + ": No articles qualified.", 0, LogKind::Plain);
}

void RfcObjectStatus::OnArticleMatched(const NewsGroup&, const EMail& article, const EMailFilter&) {
    LogText(ArticleLine("* MATCHED  ", article.messageId), LogKind::Matched);
}

void RfcObjectStatus::OnArticleMatchedAlt(int, const EMail& article) {
    LogText(ArticleLine("* MATCHED  ", article.messageId), LogKind::Matched);
}

void RfcObjectStatus::OnArticleRejected(const NewsGroup&, const EMail& article,
                                        const EMailFilter&) {
    LogText(ArticleLine("> Rejected ", article.messageId), LogKind::Rejected);
}

void RfcObjectStatus::OnArticleFailed(int, const EMail& article) {
    LogText(ArticleLine("! ERROR  ", article.messageId), LogKind::Error);
}

void RfcObjectStatus::OnGroupSaving(const NewsGroup& group, Array<EMail, unsigned int> articles) {
    Emit("SAVING: " + std::string(" GROUP ") + Text(group.name) + " has " + Num(articles.Count()) +
             " qualified news-articles.",
         0, LogKind::Plain);
}

void RfcObjectStatus::OnListExtracted(int, Array<EMail, unsigned int> articles) {
    Emit("List extracted. Found " + Num(articles.Count()) + " qualified news-articles.", 0,
         LogKind::Plain);
}

void RfcObjectStatus::OnBadFileName(const EMail& article) {
    Emit("! ERROR: Article " + Text(article.fileName) + " cannot be converted to WIN95 filename.",
         4, LogKind::NotWritten);
}

void RfcObjectStatus::OnArticleRenamed(const EMail& article) {
    Emit("*** Subject of file exists: Article renamed.", 0, LogKind::Plain);
    Emit("*** " + DQ + Text(article.fileName) + DQ, 0, LogKind::Plain);
}

void RfcObjectStatus::OnArticleSkipped(const EMail& article) {
    Emit("*** Article already downloaded (SKIPPED)", 0, LogKind::Skipped);
    Emit("*** " + DQ + Text(article.fileName) + DQ, 0, LogKind::Plain);
}

void RfcObjectStatus::OnWriteFailed(const EMail& article) {
    Emit("! ERROR: Article " + Text(article.fileName) + " was not written to disk!", 4,
         LogKind::NotWritten);
}

void RfcObjectStatus::OnArticleWritten(const EMail& article) {
    Emit(Joined({"Article ", article.fileName.c_str(), " written to disk."}), 0, LogKind::Plain);
}

void RfcObjectStatus::OnSearchGroups(const Array<NewsGroup, unsigned int>& groups) {
    Emit("SEARCH: " + Num(groups.Count()) + " groups. ", 0, LogKind::Plain);
}

void RfcObjectStatus::OnArticleLocated(const NewsGroup&, const ArticleThunk&, long number,
                                       int retry) {
    // Checks the level before building the string; Emit would only check it again after the work
    // was done.
    if (!ShowsLevel(1)) return;
    std::string text = "Located Article #" + Num(number);
    // The retry is added only when it is nonzero, for example "Located Article #42, retry = 2";
    // with retry 0 the line is just "Located Article #42".
    if (retry != 0) text += ", retry = " + Num(retry);
    Emit(text, 1, LogKind::Plain);
}

void RfcObjectStatus::OnArticleOpened(const NewsGroup&, const EMail& article) {
    // The server's fields are masked before the name is made of them and
    // its own words.
    EMailHeader shown(article);
    // Only these five fields are masked on the copy; the article passed in is left as it is.
    for (zstring* field : {&shown.messageId, &shown.subject, &shown.date, &shown.from, &shown.path})
        *field = FromServer(Text(*field)).c_str();
    zstring descriptive;
    // The name is made from the masked copy, so no unmasked field reaches the log through it.
    shown.DescriptiveName(descriptive, 1);
    Emit("Opened article " + Text(descriptive), 1, LogKind::Plain);
}

void RfcObjectStatus::OnArticleNumberOpened(const NewsGroup&, const EMail&,
                                            const ArticleThunk& thunk) {
    if (!ShowsLevel(1)) return;
    Emit("Opened article #" + Num(thunk.number) + ".", 1, LogKind::Plain);
}

void RfcObjectStatus::ReservedHook2() {}

void RfcObjectStatus::OnThunksListed(const NewsGroup& group,
                                     const Array<ArticleThunk, unsigned int>& thunks) {
    Emit("GROUP: " + Text(group.name) + ", " + Num(thunks.Count()) + " thunks to articles.", 0,
         LogKind::Plain);
}

void RfcObjectStatus::OnNoArticleDirectory() {
    Emit("! ERROR: No directory of articles available: Try again latter.", 4, LogKind::Error);
}

void RfcObjectStatus::OnGroupRange(const NewsGroup& group, long start) {
    // The count is last - first + 1: first 100 and last 149 give "50 postings"; first 1 and last 0
    // give 0.
    const long first = group.firstArticle;
    const long last = group.lastArticle;
    Emit(Text(group.name) + ": " + Num(last - first + 1) + " postings. From " + Num(first) +
             " to " + Num(last) + ".",
         0, LogKind::Plain);
    // start is written on its own line after the range line, both at level 0.
    Emit("Starting at " + Num(start) + ".", 0, LogKind::Plain);
}

void RfcObjectStatus::OnArticleCount(int, int count, int retry) {
    Emit("Article count " + Num(count) + " retry=" + Num(retry), 1, LogKind::Plain);
}

void RfcObjectStatus::OnThunkError(const NewsGroup&, const ArticleThunk& thunk) {
    Emit("! ERROR: On thunk " + Num(thunk.number), 1, LogKind::Error);
}

void RfcObjectStatus::OnServerError(const NewsGroup&, const RfcStatusCode& code) {
    // Both the reply text and its numeric code go into the message; only the text is masked.
    Emit("! ERROR: Server reports " + FromServer(code.Text()) + " (" + Num(code.Code()) + ").", 0,
         LogKind::Error);
}

void RfcObjectStatus::OnArticleTimeout(const NewsGroup& group, const ArticleThunk& thunk, int) {
    LogText("! ERROR (TIMEOUT): " + Text(group.name) + " ARTICLE " + Num(thunk.number),
            LogKind::Error);
}

void RfcObjectStatus::OnInvalidArticle(const NewsGroup&, const ArticleThunk& thunk, const EMail&) {
    LogText("! ERROR (RFC_ERROR): Buffer for article " + Num(thunk.number) +
                " is not a valid message (RFC822).",
            LogKind::Error);
}

void RfcObjectStatus::OnBadArticleBuffer(const NewsGroup&, const ArticleThunk& thunk,
                                         const zstring& buffer) {
    LogText("! ERROR: Bad-buffer result (ARTICLE " + Num(thunk.number) + ").", LogKind::Error);
    LogText(FromServer(Text(buffer)), LogKind::Plain);
}

void RfcObjectStatus::OnBadBuffer(const NewsGroup&, const zstring& buffer) {
    LogText("! ERROR: Bad-buffer result.", LogKind::Error);
    LogText(FromServer(Text(buffer)), LogKind::Plain);
}

void RfcObjectStatus::OnArticleTooLarge(const NewsGroup& group, const ArticleThunk& thunk,
                                        std::size_t limit) {
    LogText("! ERROR: Article " + Num(thunk.number) + " of " + Text(group.name) +
                " is over the article size limit of " + std::to_string(limit) + " bytes: skipped.",
            LogKind::Error);
}

void RfcObjectStatus::OnSocketError(const StdSocket& socket) {
    // The socket's error text is written as it is, with no masking, at level 4.
    Emit(socket.ErrorText(), 4, LogKind::Plain);
}

// Always answers 0, so no stop is ever asked through this class itself.
int RfcObjectStatus::IsStopRequested() { return 0; }

void RfcObjectStatus::ReservedHook3() {}

void RfcObjectStatus::OnLoggedOn(const UserData&) {}

void RfcObjectStatus::OnGroupSelected(const NewsGroup&) {}

void RfcObjectStatus::OnThunkLocated(const ArticleThunk&) {}

void RfcObjectStatus::ReservedHook4() {}

void RfcObjectStatus::OnServerReport(int, const RfcStatusCode& code) {
    // Writes the same words as OnServerError; the int argument is not used.
    Emit("! ERROR: Server reports " + FromServer(code.Text()) + " (" + Num(code.Code()) + ").", 0,
         LogKind::Error);
}

void RfcObjectStatus::OnProcessTerminated(int, const zstring& text) {
    Emit("! ERROR: Process reports " + FromServer(Text(text)) + " (service terminated)", 0,
         LogKind::Error);
}

void RfcObjectStatus::OnVerbose(const zstring& text) {
    // The level-0 line is written only while verbose is nonzero.
    if (verbose) Emit("! VERBOSE: Process reports " + FromServer(Text(text)), 0, LogKind::Plain);
}

void RfcObjectStatus::OnConnecting(const HostName& host) {
    Emit("Connecting to " + Text(host.host) + ":" + Num(host.port) + "...", 0, LogKind::Connecting);
}

void RfcObjectStatus::OnConnectCause(const HostName& host, const char* cause) {
    // A null cause is written as empty, giving for example "Cannot connect to `news` port 119: .".
    Emit("Cannot connect to " + BQ + Text(host.host) + BQ + " port " + Num(host.port) + ": " +
             (cause ? cause : "") + ".",
         0, LogKind::Plain);
}

void RfcObjectStatus::OnLogonRefused(const RfcStatusCode& reply) {
    // Masked before its line end is cut: the secret may end in a blank.
    std::string text = FromServer(reply.Text());
    // Strips trailing CR, LF and blanks in any mix: "denied \r\n" becomes "denied".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // Code 483 gets its own explanation; every other code falls through to the general refusal
    // line.
    if (reply.Code() == 483) {
        Emit(
            "! ERROR: Logon refused: the server requires an encrypted connection, which this "
            "program does not speak (" +
                Num(reply.Code()) + " " + text + ").",
            0, LogKind::Error);
        return;
    }
    Emit("! ERROR: Logon refused by the server: " + Num(reply.Code()) + " " + text, 0,
         LogKind::Error);
}

void RfcObjectStatus::OnLogonBroken(const char* cause) {
    // A null cause gives "Logon failed: .".
    Emit(std::string("Logon failed: ") + (cause ? cause : "") + ".", 0, LogKind::Plain);
}

void RfcObjectStatus::OnConnectionLost(const HostName& host, int attempt, int limit) {
    // attempt and limit are printed as given, for example "(2 of 5)".
    Emit("Connection to " + BQ + Text(host.host) + BQ + " lost; reopening it (" + Num(attempt) +
             " of " + Num(limit) + ").",
         0, LogKind::Plain);
}

void RfcObjectStatus::OnConnectionGone(const HostName& host, const char* cause) {
    // Unlike OnConnectionLost, this message says the run ends, and it is reported as an error.
    Emit("! ERROR: Lost the connection to " + BQ + Text(host.host) + BQ +
             " and could not reopen it: " + (cause ? cause : "") + ". The run ends.",
         0, LogKind::Error);
}
