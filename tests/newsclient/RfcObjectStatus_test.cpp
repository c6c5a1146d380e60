/*
 * Tests the lines that RfcObjectStatus event hooks log. A table of cases raises one hook each on a
 * RecordingStatus over a fresh Fixture and lists the exact text, level and kind of every line
 * expected. The table drives two tests: one checks each hook's output, the other replays every
 * case with a logon secret set on an Rfc822Server to show that the program's own text is never
 * masked. Other tests cover control characters turned into blanks and masking of the secret in
 * server-supplied text. The remaining tests cover the stamped day-log file written by the default
 * status object and the hiding of Log behind the events and LogText.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "_H/StdLogger.h"
#include "_H/array"
#include "newsclient/EMail.h"
#include "newsclient/EMailFilter.h"
#include "newsclient/NewsGroup.h"
#include "newsclient/Rfc822Server.h"
#include "newsclient/Rfc977NewsGroupServer.h"
#include "newsclient/RfcObjectStatus.h"
#include "newsclient/StdSocket.h"
#include "tests/newsclient/RecordingStatus.h"
#include "tests/support/TestHome.h"

namespace {

// Holds every input the cases read; it is built again for each case, so a lambda that changes a
// field, such as emptying messageId, cannot affect later cases.
struct Fixture {
    NewsGroup group;
    EMail article;
    EMailFilter filter;
    HostName host;
    ArticleThunk thunk;
    RfcStatusCode code;
    Array<NewsGroup, unsigned int> groups;
    Array<EMail, unsigned int> articles;
    StdSocket socket;

    Fixture() {
        group.name = "misc.test";
        // With 100 to 150, OnGroupRange reports 150 - 100 + 1 = 51 postings.
        group.firstArticle = 100;
        group.lastArticle = 150;
        // Seven is the count OnGroupEnd reports; OnSearchEnd instead sums the two entries of
        // groups below.
        group.examinedNow = 7;
        article.messageId = "<id@x>";
        // Every write, skip, rename and bad-name message quotes this path as given.
        article.fileName = "/tmp/NEWS/Hello.TXT";
        host.host = "news.example";
        // Forty-two is the article number in the thunk, open, timeout and invalid-buffer messages.
        thunk.number = 42;
        // The 423 reply keeps its CR LF so that OnServerError and OnServerReport show it as blanks
        // in front of the code.
        code.Parse("423 No such article\r\n");
        // The cases expect two groups, so indexing [1] leaves two entries; their counts 4 + 3 = 7
        // are the total OnSearchEnd reports.
        groups[1].examinedNow = 3;
        groups[0].examinedNow = 4;
        // Indexing [2] alone gives the three qualified articles that OnGroupSaving and
        // OnListExtracted report.
        articles[2];
    }
};

// One expected log line; the level and the kind are compared as exactly as the text.
struct Expected {
    std::string text;
    int level;
    LogKind kind;
};

// The event name labels failures, raise calls one hook, and an empty lines list means that hook
// must write nothing.
struct Case {
    const char* event;
    std::function<void(RfcObjectStatus&, Fixture&)> raise;
    std::vector<Expected> lines;
};

using K = LogKind;

// Built once on first use and shared by the table tests; the generic lambdas take their concrete
// argument types from the std::function they are stored in.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"OnActivated",
         [](auto& s, auto&) { s.OnActivated(); },
         {{"Harvox Activated.", 0, K::Activated}}},
        {"OnDeactivated",
         [](auto& s, auto&) { s.OnDeactivated(); },
         {{"Harvox Deactivated.", 0, K::Deactivated}}},
        {"OnTerminated",
         [](auto& s, auto&) { s.OnTerminated(); },
         {{"Harvox Terminated.", 0, K::Terminated}}},
        {"OnDirectoryMissing",
         [](auto& s, auto&) { s.OnDirectoryMissing("/r/NEWS"); },
         {{"! ERROR: Unable to locate directory \"/r/NEWS\".", 0, K::Error}}},
        {"OnAborted", [](auto& s, auto&) { s.OnAborted(); }, {{"Harvox Aborted.", 3, K::Aborted}}},
        {"OnConnected", [](auto& s, auto& f) { s.OnConnected(f.host); }, {}},
        {"OnGroupConnected",
         [](auto& s, auto& f) { s.OnGroupConnected(f.group); },
         {{"GROUP: Connected to misc.test. Extracting article headers (\"thunks\").", 0,
           K::Plain}}},
        {"OnConnectFailed",
         [](auto& s, auto& f) { s.OnConnectFailed(f.host); },
         {{"! ERROR: Unable to connect to `news.example`", 4, K::Error}}},
        {"OnGroupConnectFailed",
         [](auto& s, auto& f) { s.OnGroupConnectFailed(f.group); },
         {{"! ERROR: Unable to connect to `misc.test`", 4, K::Error}}},
        {"OnListDownload",
         [](auto& s, auto&) { s.OnListDownload(); },
         {{"Downloading new newsgroup list.", 0, K::Plain}}},
        {"OnListPackage 120 LF",
         [](auto& s, auto&) {
             // The count logged for a package matches its line ends: 120 lines each ending in CR
             // LF give 120, while "abc" in the next case gives 0.
             std::string chunk;
             for (int i = 0; i < 120; ++i) chunk += "a 1 1 y\r\n";
             s.OnListPackage(3, chunk.c_str());
         },
         {{"Listing package # 3 contains # 120", 0, K::ListPackage}}},
        {"OnListPackage no LF",
         [](auto& s, auto&) { s.OnListPackage(1, "abc"); },
         {{"Listing package # 1 contains # 0", 0, K::ListPackage}}},
        {"OnListTimeout",
         [](auto& s, auto&) { s.OnListTimeout(); },
         {{"! ERROR: Too many timeouts. Newsgroup list download aborted!", 4, K::Error}}},
        {"OnListRetrieved",
         [](auto& s, auto&) { s.OnListRetrieved(); },
         {{"New newsgroup list retrieved.", 0, K::Plain}}},
        {"OnExtractingGroups",
         [](auto& s, auto&) { s.OnExtractingGroups(); },
         {{"Extracting desired newsgroups...", 0, K::Plain}}},
        {"OnGroupListed", [](auto& s, auto&) { s.OnGroupListed("x 1 1 y"); }, {}},
        {"OnGroupsExtracted",
         [](auto& s, auto& f) { s.OnGroupsExtracted(f.groups); },
         {{"Articles extracted. Found 2 matching news-groups.", 0, K::Plain}}},
        {"OnSearchStart",
         [](auto& s, auto& f) { s.OnSearchStart(f.groups); },
         {{"= Searching [2] news groups.", 0, K::SearchStart}}},
        {"OnGroupStart",
         [](auto& s, auto& f) { s.OnGroupStart(f.group); },
         {{"===== misc.test =====", 0, K::GroupStart}}},
        {"OnGroupMissing",
         [](auto& s, auto& f) { s.OnGroupMissing(f.group); },
         {{"! ERROR misc.test: Unable to locate news-group.", 0, K::Error}}},
        {"OnSearchEnd",
         [](auto& s, auto& f) { s.OnSearchEnd(f.groups); },
         {{"= Examined a total of 7 articles from [2] news groups.", 0, K::Plain}}},
        {"OnGroupEnd",
         [](auto& s, auto& f) { s.OnGroupEnd(f.group); },
         {{"= Examined 7 articles from misc.test", 0, K::Plain}}},
        {"ReservedHook1", [](auto& s, auto&) { s.ReservedHook1(); }, {}},
        {"OnNoneQualified",
         [](auto& s, auto& f) { s.OnNoneQualified(f.group); },
         {{"misc.test: No articles qualified.", 0, K::Plain}}},
        {"OnArticleMatched",
         [](auto& s, auto& f) { s.OnArticleMatched(f.group, f.article, f.filter); },
         {{"* MATCHED   article <id@x>", 0, K::Matched}}},
        {"OnArticleMatchedAlt",
         [](auto& s, auto& f) { s.OnArticleMatchedAlt(1, f.article); },
         {{"* MATCHED   article <id@x>", 0, K::Matched}}},
        {"OnArticleRejected",
         [](auto& s, auto& f) { s.OnArticleRejected(f.group, f.article, f.filter); },
         {{"> Rejected  article <id@x>", 0, K::Rejected}}},
        {"OnArticleFailed",
         [](auto& s, auto& f) { s.OnArticleFailed(1, f.article); },
         {{"! ERROR   article <id@x>", 0, K::Error}}},
        {"OnGroupSaving",
         [](auto& s, auto& f) { s.OnGroupSaving(f.group, f.articles); },
         {{"SAVING:  GROUP misc.test has 3 qualified news-articles.", 0, K::Plain}}},
        {"OnListExtracted",
         [](auto& s, auto& f) { s.OnListExtracted(0, f.articles); },
         {{"List extracted. Found 3 qualified news-articles.", 0, K::Plain}}},
        {"OnBadFileName",
         [](auto& s, auto& f) { s.OnBadFileName(f.article); },
         {{"! ERROR: Article /tmp/NEWS/Hello.TXT cannot be converted to WIN95 filename.", 4,
           K::NotWritten}}},
        {"OnArticleRenamed",
         [](auto& s, auto& f) { s.OnArticleRenamed(f.article); },
         {{"*** Subject of file exists: Article renamed.", 0, K::Plain},
          {"*** \"/tmp/NEWS/Hello.TXT\"", 0, K::Plain}}},
        {"OnArticleSkipped",
         [](auto& s, auto& f) { s.OnArticleSkipped(f.article); },
         {{"*** Article already downloaded (SKIPPED)", 0, K::Skipped},
          {"*** \"/tmp/NEWS/Hello.TXT\"", 0, K::Plain}}},
        {"OnWriteFailed",
         [](auto& s, auto& f) { s.OnWriteFailed(f.article); },
         {{"! ERROR: Article /tmp/NEWS/Hello.TXT was not written to disk!", 4, K::NotWritten}}},
        {"OnArticleWritten",
         [](auto& s, auto& f) { s.OnArticleWritten(f.article); },
         {{"Article /tmp/NEWS/Hello.TXT written to disk.", 0, K::Plain}}},
        {"OnSearchGroups",
         [](auto& s, auto& f) { s.OnSearchGroups(f.groups); },
         {{"SEARCH: 2 groups. ", 0, K::Plain}}},
        {"OnArticleLocated retry 0",
         [](auto& s, auto& f) { s.OnArticleLocated(f.group, f.thunk, 123, 0); },
         {{"Located Article #123", 1, K::Plain}}},
        {"OnArticleLocated retry 2",
         [](auto& s, auto& f) { s.OnArticleLocated(f.group, f.thunk, 123, 2); },
         {{"Located Article #123, retry = 2", 1, K::Plain}}},
        {"OnArticleOpened",
         [](auto& s, auto& f) { s.OnArticleOpened(f.group, f.article); },
         {{"Opened article _id@x_", 1, K::Plain}}},
        {"OnArticleOpened without Message-ID or Subject",
         [](auto& s, auto& f) {
             // With both Message-ID and Subject empty, the hook falls back to the fixed text
             // expected below.
             f.article.messageId = "";
             s.OnArticleOpened(f.group, f.article);
         },
         {{"Opened article Posetd on unknown date from unknown source", 1, K::Plain}}},
        {"OnArticleNumberOpened",
         [](auto& s, auto& f) { s.OnArticleNumberOpened(f.group, f.article, f.thunk); },
         {{"Opened article #42.", 1, K::Plain}}},
        {"ReservedHook2", [](auto& s, auto&) { s.ReservedHook2(); }, {}},
        {"OnThunksListed",
         [](auto& s, auto& f) {
             // Indexing [4] leaves five entries, logged as "5 thunks".
             Array<ArticleThunk, unsigned int> thunks;
             thunks[4];
             s.OnThunksListed(f.group, thunks);
         },
         {{"GROUP: misc.test, 5 thunks to articles.", 0, K::Plain}}},
        {"OnNoArticleDirectory",
         [](auto& s, auto&) { s.OnNoArticleDirectory(); },
         {{"! ERROR: No directory of articles available: Try again latter.", 4, K::Error}}},
        {"OnGroupRange",
         [](auto& s, auto& f) { s.OnGroupRange(f.group, 140); },
         {{"misc.test: 51 postings. From 100 to 150.", 0, K::Plain},
          {"Starting at 140.", 0, K::Plain}}},
        {"OnGroupRange empty group",
         [](auto& s, auto& f) {
             // An empty group has first 1 and last 0, so the count 0 - 1 + 1 gives 0 postings.
             f.group.firstArticle = 1;
             f.group.lastArticle = 0;
             s.OnGroupRange(f.group, 0);
         },
         {{"misc.test: 0 postings. From 1 to 0.", 0, K::Plain}, {"Starting at 0.", 0, K::Plain}}},
        {"OnArticleCount",
         [](auto& s, auto&) { s.OnArticleCount(0, 9, 1); },
         {{"Article count 9 retry=1", 1, K::Plain}}},
        {"OnThunkError",
         [](auto& s, auto& f) { s.OnThunkError(f.group, f.thunk); },
         {{"! ERROR: On thunk 42", 1, K::Error}}},
        // The reply's CR LF becomes blanks: server text never breaks a log line.
        {"OnServerError",
         [](auto& s, auto& f) { s.OnServerError(f.group, f.code); },
         {{"! ERROR: Server reports No such article   (423).", 0, K::Error}}},
        {"OnArticleTimeout",
         [](auto& s, auto& f) { s.OnArticleTimeout(f.group, f.thunk, 3); },
         {{"! ERROR (TIMEOUT): misc.test ARTICLE 42", 0, K::Error}}},
        {"OnInvalidArticle",
         [](auto& s, auto& f) { s.OnInvalidArticle(f.group, f.thunk, f.article); },
         {{"! ERROR (RFC_ERROR): Buffer for article 42 is not a valid message (RFC822).", 0,
           K::Error}}},
        {"OnBadArticleBuffer",
         [](auto& s, auto& f) { s.OnBadArticleBuffer(f.group, f.thunk, "xyz\r\n"); },
         {{"! ERROR: Bad-buffer result (ARTICLE 42).", 0, K::Error}, {"xyz  ", 0, K::Plain}}},
        {"OnArticleTooLarge",
         [](auto& s, auto& f) { s.OnArticleTooLarge(f.group, f.thunk, 67108864); },
         {{"! ERROR: Article 42 of misc.test is over the article size limit of 67108864 bytes: "
           "skipped.",
           0, K::Error}}},
        {"OnBadBuffer empty",
         [](auto& s, auto& f) { s.OnBadBuffer(f.group, ""); },
         {{"! ERROR: Bad-buffer result.", 0, K::Error}, {"", 0, K::Plain}}},
        {"OnSocketError",
         [](auto& s, auto& f) {
             // The expected line is the Winsock name for this error number, logged at level 4.
             f.socket.lastError = 10060;
             s.OnSocketError(f.socket);
         },
         {{"WSAETIMEDOUT", 4, K::Plain}}},
        {"ReservedHook3", [](auto& s, auto&) { s.ReservedHook3(); }, {}},
        {"OnLoggedOn", [](auto& s, auto&) { s.OnLoggedOn(UserData()); }, {}},
        {"OnGroupSelected", [](auto& s, auto& f) { s.OnGroupSelected(f.group); }, {}},
        {"OnThunkLocated", [](auto& s, auto& f) { s.OnThunkLocated(f.thunk); }, {}},
        {"ReservedHook4", [](auto& s, auto&) { s.ReservedHook4(); }, {}},
        {"OnServerReport",
         [](auto& s, auto& f) { s.OnServerReport(0, f.code); },
         {{"! ERROR: Server reports No such article   (423).", 0, K::Error}}},
        {"OnProcessTerminated",
         [](auto& s, auto&) { s.OnProcessTerminated(0, "x"); },
         {{"! ERROR: Process reports x (service terminated)", 0, K::Error}}},
        {"OnVerbose off", [](auto& s, auto&) { s.OnVerbose("x"); }, {}},
        {"OnVerbose on",
         [](auto& s, auto&) {
             // OnVerbose writes only while verbose is nonzero; the previous case, with verbose 0,
             // expects nothing.
             s.verbose = 1;
             s.OnVerbose("x");
         },
         {{"! VERBOSE: Process reports x", 0, K::Plain}}},
    };
    return cases;
}

}  // namespace

// Each case gets its own sink and fixture. A size mismatch ends the whole test through ASSERT, so
// no later case runs.
TEST(RfcObjectStatus, EachEventLogsItsTextsLevelsAndKinds) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.event);
        std::vector<LoggedLine> lines;
        RecordingStatus status(&lines);
        Fixture f;
        c.raise(status, f);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i].text);
            EXPECT_EQ(lines[i].level, c.lines[i].level);
            EXPECT_EQ(lines[i].kind, c.lines[i].kind);
        }
    }
}

// With an empty Message-ID, the matched line still keeps its prefix and trailing blank rather than
// being dropped.
TEST(RfcObjectStatus, MatchedWithEmptyMessageIdEndsWithArticleAndBlank) {
    std::vector<LoggedLine> lines;
    RecordingStatus status(&lines);
    Fixture f;
    f.article.messageId = "";
    status.OnArticleMatched(f.group, f.article, f.filter);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "* MATCHED   article ");
}

// A Subject that ends in a marker or holds a line break cannot forge a line:
// the kind says what the line is, and control characters become blanks.
TEST(RfcObjectStatus, ServerTextCannotForgeLinesOrKinds) {
    std::vector<LoggedLine> lines;
    RecordingStatus status(&lines);
    Fixture f;
    // The file name carries CR LF followed by text shaped like a stamped log line; each control
    // character must become one blank, leaving two blanks.
    f.article.fileName = "/r/x\r\n01/01/99  00:00:00    Harvox Deactivated.TXT";
    // The group name imitates a GroupStart line after a line feed; the kind must stay Plain and
    // the feed must become a blank.
    f.group.name = "evil\n===== x =====";
    status.OnArticleSkipped(f.article);
    status.OnGroupEnd(f.group);
    // OnArticleSkipped writes two lines and OnGroupEnd one.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text, "*** \"/r/x  01/01/99  00:00:00    Harvox Deactivated.TXT\"");
    EXPECT_EQ(lines[1].kind, LogKind::Plain);
    EXPECT_EQ(lines[2].text, "= Examined 7 articles from evil ===== x =====");
    EXPECT_EQ(lines[2].kind, LogKind::Plain);
    for (const auto& l : lines) EXPECT_EQ(l.text.find_first_of("\r\n"), std::string::npos);
}

// The logon password of the client's connection is masked in every text
// the client's status object reports, whichever event carries it.
TEST(RfcObjectStatus, TheClientsPasswordIsMaskedInEveryText) {
    // The sink is installed through SetStatusObject, so the hooks run as the client's own status
    // object and can see the client socket's secret.
    Rfc822Server client;
    std::vector<LoggedLine> lines;
    client.SetStatusObject(new RecordingStatus(&lines));
    RfcObjectStatus& status = *client.status;
    // Verbose is switched on so that OnVerbose also has to mask.
    status.verbose = 1;
    Fixture f;
    // However long the secret is, each occurrence shows as eight asterisks; two adjacent
    // occurrences inside the Message-ID give sixteen.
    client.socket.SetSecret("Zq7!x");
    RfcStatusCode code;
    code.Parse("481 Zq7!x is wrong\r\n");
    status.OnServerReport(0, code);
    status.OnProcessTerminated(0, "Zq7!x");
    status.OnVerbose("Zq7!x");
    status.OnLogonRefused(code);
    status.OnBadBuffer(f.group, "Zq7!x\r\n");
    f.article.messageId = "<Zq7!xZq7!x@x>";
    // These three hooks quote the Message-ID; in the opened line the brackets and the masked run
    // alike show as underscores.
    status.OnArticleMatched(f.group, f.article, f.filter);
    status.OnArticleRejected(f.group, f.article, f.filter);
    status.OnArticleOpened(f.group, f.article);
    status.OnBadArticleBuffer(f.group, f.thunk, "Zq7!x\r\n");
    std::vector<std::string> texts;
    for (const auto& l : lines) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "! ERROR: Server reports ******** is wrong   (481).",
                         "! ERROR: Process reports ******** (service terminated)",
                         "! VERBOSE: Process reports ********",
                         "! ERROR: Logon refused by the server: 481 ******** is wrong",
                         "! ERROR: Bad-buffer result.",
                         "********  ",
                         "* MATCHED   article <****************@x>",
                         "> Rejected  article <****************@x>",
                         "Opened article _________________@x_",
                         "! ERROR: Bad-buffer result (ARTICLE 42).",
                         "********  ",
                     }));

    // A password that ends in a blank is masked before the reply's line end is cut.
    lines.clear();
    // With a secret that ends in a blank, the whole "pw " must be masked before the line end is
    // cut, so the line ends in the asterisks with no trailing blanks.
    client.socket.SetSecret("pw ");
    code.Parse("481 pw \r\n");
    status.OnLogonRefused(code);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "! ERROR: Logon refused by the server: 481 ********");
}

// The secret is masked only in what came from the server: the program's own
// words, its counts, the group names of the user's list and file paths show
// as they are, whatever the password.
TEST(RfcObjectStatus, TheProgramsOwnTextIsNeverMasked) {
    // Each secret is a word or number found in the program's own messages, counts, group name or
    // paths, so any masking of those would change a case's expected text.
    for (const char* password :
         {"1", "ate", "Server", "misc.test", "NEWS", "Harvox", "ERROR", "on", "unknown"}) {
        SCOPED_TRACE(password);
        for (const Case& c : Cases()) {
            SCOPED_TRACE(c.event);
            Rfc822Server client;
            std::vector<LoggedLine> lines;
            client.SetStatusObject(new RecordingStatus(&lines));
            client.socket.SetSecret(password);
            Fixture f;
            c.raise(*client.status, f);
            std::vector<std::string> texts, expected;
            for (const auto& l : lines) texts.push_back(l.text);
            for (const auto& e : c.lines) expected.push_back(e.text);
            EXPECT_EQ(texts, expected);
        }
        // The lines the agent reports itself.
        Rfc822Server client;
        // LogText lines written by the agent itself must come out unmasked too, and the given
        // level must be kept.
        std::vector<LoggedLine> lines;
        client.SetStatusObject(new RecordingStatus(&lines));
        client.socket.SetSecret(password);
        client.status->LogText("! ERROR: 1 qualifying article was not written to disk.",
                               LogKind::Plain);
        client.status->LogText("! ERROR: /r/NEWS/misc.test.LIST cannot be written.", LogKind::Error,
                               4);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].text, "! ERROR: 1 qualifying article was not written to disk.");
        EXPECT_EQ(lines[1].text, "! ERROR: /r/NEWS/misc.test.LIST cannot be written.");
        EXPECT_EQ(lines[1].level, 4);
    }
}

// TestHome provides the directory the day log is written to during this test.
TEST(RfcObjectStatus, DefaultLogWritesStampedLinesToTheDayLog) {
    TestHome home;
    RfcObjectStatus status;
    EXPECT_EQ(std::string(status.name.c_str()), "StatusObject.Log");
    EXPECT_EQ(status.verbose, 0);
    EXPECT_EQ(status.IsStopRequested(), 0);
    // LogText returns 1 on success.
    EXPECT_EQ(status.LogText("level four", LogKind::Error, 4), 1);
    // Level one is given here; the file below still holds this line.
    EXPECT_EQ(status.LogText("level one", LogKind::Plain, 1), 1);
    status.OnAborted();
    status.OnConnected(HostName());  // an empty hook writes nothing

    // A DayLog opened with the status object's name yields the same file; its name contains
    // ".StatusObject.Log".
    DayLog day("StatusObject.Log");
    std::string file = day.FileName();
    EXPECT_NE(file.find(".StatusObject.Log"), std::string::npos);
    std::string text = ReadFileBytes(file);
    // Three lines: a 22-character stamp, the text, CR LF.
    std::vector<std::string> got;
    // Splitting on CR LF with an assert requires every line, including the last, to end in CR LF.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        got.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(got.size(), 3u);
    const char* texts[] = {"level four", "level one", "Harvox Aborted."};
    for (int i = 0; i < 3; ++i) {
        // Each line has a 22-character stamp before its text, with two blanks at offsets 8 to 9
        // and four blanks at offsets 18 to 21.
        ASSERT_GE(got[i].size(), 22u);
        EXPECT_EQ(got[i].substr(22), texts[i]);
        EXPECT_EQ(got[i].substr(8, 2), "  ");
        EXPECT_EQ(got[i].substr(18, 4), "    ");
    }
}

// Lines reach Log only through the events and LogText, never around them.
template <class Status>
concept HasPublicLog = requires(Status& s) {
    // The concept holds only if a Log call with text, level and kind compiles from outside the
    // class.
    s.Log("x", 0, LogKind::Plain);
};
static_assert(!HasPublicLog<RfcObjectStatus>);
// RecordingStatus makes Log public, which is how the tests capture lines.
static_assert(HasPublicLog<RecordingStatus>);  // a test sink may open it

TEST(RfcObjectStatus, LogTextLogsAtLevelZeroWithItsKind) {
    std::vector<LoggedLine> lines;
    RecordingStatus status(&lines);
    // With no level given, LogText uses 0; the TAB is turned into a blank.
    EXPECT_EQ(status.LogText("a\tb", LogKind::Error), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "a b");
    EXPECT_EQ(lines[0].level, 0);
    EXPECT_EQ(lines[0].kind, LogKind::Error);
}
