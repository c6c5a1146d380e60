/*
 * Checks how EMailHeader turns header text into fields and writes those fields back out. read
 * sorts lines into the known fields and sends the rest to otherHeaders, joining folded and
 * repeated lines with CR LF. It decides from the first line and any known field where the header
 * ends. The tests also cover the other output forms (write, WriteHeaders, write_stream and
 * read_stream), copying, address extraction, and the line helpers that trim, append, cut and read
 * article lines. Finally they cover the helpers that build a file name from a header:
 * MakeFileSafe, DescriptiveName and MakeArticleFileName.
 */
#include "newsclient/EMailHeader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Wraps the text in a fresh istringstream, so each call parses from its first byte; it returns
// what read gives.
int ReadHeader(EMailHeader& h, const std::string& text) {
    std::istringstream is(text);
    return h.read(is);
}

// Empty lines and an unknown field that come before any known field do not end the header. Only
// the empty line after From and Subject stops read, so X-Early lands in otherHeaders.
TEST(EMailHeader, LfOnlyHeaderEndsAtFirstEmptyLineAfterAKnownField) {
    EMailHeader h;
    std::istringstream is("\n\nX-Early: 1\n\nFrom: a@b.c\nSubject: Hi\n\nbody line\n");
    EXPECT_EQ(h.read(is), 1);
    EXPECT_STREQ(h.from.c_str(), "a@b.c");
    EXPECT_STREQ(h.subject.c_str(), "Hi");
    EXPECT_STREQ(h.otherHeaders.c_str(), "X-Early: 1");
    std::string rest;
    // The next getline gives the body line, which shows that read consumed the text exactly
    // through the empty line that ends the header.
    std::getline(is, rest);
    EXPECT_EQ(rest, "body line");
}

// Unlike the LF-only case, a first line of CR alone ends the header at once, so From is never read
// and read gives 0.
TEST(EMailHeader, FirstLineOfASingleCrGivesNothing) {
    EMailHeader h;
    EXPECT_EQ(ReadHeader(h, "\r\nFrom: a@b.c\r\n\r\n"), 0);
    EXPECT_STREQ(h.from.c_str(), "");
    // A header of unknown fields only is no article header either.
    EXPECT_EQ(ReadHeader(h, "X-A: 1\r\nX-B: 2\r\n\r\n"), 0);
    // Even when read gives 0, the unknown fields are kept in otherHeaders, joined by CR LF with no
    // trailing line end.
    EXPECT_STREQ(h.otherHeaders.c_str(), "X-A: 1\r\nX-B: 2");
    // A stream that has already failed gives 0 even though its text holds a known field.
    std::istringstream failed("From: a@b.c\r\n\r\n");
    failed.setstate(std::ios::failbit);
    EXPECT_EQ(h.read(failed), 0);
}

TEST(EMailHeader, RepeatedFieldsAndContinuations) {
    EMailHeader h;
    // A line that starts with a blank or TAB continues the field most recently set. The colonless
    // " no colon here" does not change which field that is, so "\tagain" still extends Subject.
    const std::string text =
        "To: one@x\r\n"
        "Subject: Hello\r\n"
        "\tworld\r\n"
        " no colon here\r\n"
        "\tagain\r\n"
        "To: two@x\r\n"
        "Subject: second\r\n"
        "\tcontinues other\r\n"
        "Date:    Mon, 1 Jan 2001 10:00:00 +0000   \r\n"
        "\r\n";
    EXPECT_EQ(ReadHeader(h, text), 1);
    // Repeated To values are joined by CR LF into one field, not replaced by the second value.
    EXPECT_STREQ(h.to.c_str(), "one@x\r\ntwo@x");
    // A line that begins with a blank and holds no ':' is no continuation.
    EXPECT_STREQ(h.subject.c_str(), "Hello\r\nworld\r\nagain");
    // "Subject: second" finds subject already filled, so it goes whole, label and all, into
    // otherHeaders, after the colonless line. Its continuation "continues other" follows it there.
    // The blanks after Date's colon are dropped, as the expected date shows.
    EXPECT_STREQ(h.otherHeaders.c_str(), "no colon here\r\nSubject: second\r\ncontinues other");
    // Blanks before the closing CR stay: they go before the CR does.
    EXPECT_STREQ(h.date.c_str(), "Mon, 1 Jan 2001 10:00:00 +0000   ");
}

// A continuation line of TAB and CR alone trims to empty. AppendLine then adds only the CR LF
// separator, and only when the field already holds text.
TEST(EMailHeader, TrimmingKeepsABlankBeforeTheClosingCr) {
    EMailHeader h;
    EXPECT_EQ(ReadHeader(h, "Subject: x \r\n\r\n"), 1);
    EXPECT_STREQ(h.subject.c_str(), "x ");
    // A TAB and CR alone adds a lone CR LF to a field that holds text.
    EXPECT_EQ(ReadHeader(h, "Subject: x\r\n\t\r\n\r\n"), 1);
    EXPECT_STREQ(h.subject.c_str(), "x\r\n");
    // ... and nothing to one that is still empty.
    EXPECT_EQ(ReadHeader(h, "Subject:\r\n\t\r\n\r\n"), 1);
    EXPECT_STREQ(h.subject.c_str(), "");
}

// Each of the nine known labels appears in an unusual case, to show that read matches names
// whatever their case while keeping each value exactly as written.
TEST(EMailHeader, KnownNamesMatchRegardlessOfCase) {
    EMailHeader h;
    const std::string text =
        "Message-Id: <1@x>\r\n"
        "content-type: text/plain\r\n"
        "Mime-Version: 1.0\r\n"
        "MIME-VERSION: 2.0\r\n"
        "FROM: a@b\r\n"
        "newsgroups: misc.test\r\n"
        "PATH: p!q\r\n"
        "to: t@x\r\n"
        "SUBJECT: s\r\n"
        "date: d\r\n"
        "\r\n";
    EXPECT_EQ(ReadHeader(h, text), 1);
    EXPECT_STREQ(h.messageId.c_str(), "<1@x>");
    EXPECT_STREQ(h.contentType.c_str(), "text/plain");
    EXPECT_STREQ(h.mimeVersion.c_str(), "1.0");
    EXPECT_STREQ(h.from.c_str(), "a@b");
    EXPECT_STREQ(h.newsgroups.c_str(), "misc.test");
    EXPECT_STREQ(h.path.c_str(), "p!q");
    EXPECT_STREQ(h.to.c_str(), "t@x");
    EXPECT_STREQ(h.subject.c_str(), "s");
    EXPECT_STREQ(h.date.c_str(), "d");
    // A known name whose field is filled goes whole into otherHeaders.
    EXPECT_STREQ(h.otherHeaders.c_str(), "MIME-VERSION: 2.0");

    // The saved form writes the labels as the system spells them.
    std::ostringstream os;
    // write emits the known fields in its own fixed order, Path, From, To, Newsgroups, Subject,
    // Date, Message-ID, Content-Type, MIME-Version, not in the order they were read. otherHeaders
    // follows, and every line ends in CR LF.
    EXPECT_EQ(h.write(os), 1);
    EXPECT_EQ(os.str(),
              "Path: p!q\r\nFrom: a@b\r\nTo: t@x\r\nNewsgroups: misc.test\r\nSubject: s\r\n"
              "Date: d\r\nMessage-ID: <1@x>\r\nContent-Type: text/plain\r\nMIME-Version: 1.0\r\n"
              "MIME-VERSION: 2.0\r\n");
}

// A 50000-byte line is read whole without setting the stream's fail state, and the field after it
// still parses.
TEST(EMailHeader, LongHeaderLineIsReadWhole) {
    const std::string longValue(50000, 'k');
    EMailHeader h;
    std::istringstream is("From: a@b\r\nX-Long: " + longValue +
                          "\r\nSubject: after\r\n\r\nbody\r\n");
    EXPECT_EQ(h.read(is), 1);
    EXPECT_FALSE(is.fail());
    EXPECT_EQ(std::string(h.otherHeaders.c_str()), "X-Long: " + longValue);
    EXPECT_STREQ(h.subject.c_str(), "after");
}

// High bytes, including ones that form no valid UTF-8, pass into the field unchanged.
TEST(EMailHeader, BytesAbove127AreKept) {
    EMailHeader h;
    EXPECT_EQ(ReadHeader(h, "Subject: Gr\xc3\xbc\xdf\xe9 \xff\r\n\r\n"), 1);
    EXPECT_STREQ(h.subject.c_str(), "Gr\xc3\xbc\xdf\xe9 \xff");
}

// A final line without LF is dropped rather than parsed. read still gives 1 because From was
// found.
TEST(EMailHeader, LastLineWithoutLfIsDropped) {
    EMailHeader h;
    EXPECT_EQ(ReadHeader(h, "From: a@b\r\nSubject: lost"), 1);
    EXPECT_STREQ(h.from.c_str(), "a@b");
    EXPECT_STREQ(h.subject.c_str(), "");
}

// WriteHeaders writes the Subject line only when its flag is 1. It then writes otherHeaders with
// CR LF after each of its lines, and gives 0 on a stream in bad state.
TEST(EMailHeader, WriteHeadersWithAndWithoutSubject) {
    EMailHeader h;
    h.subject = "S";
    h.otherHeaders = "X-A: 1\r\nX-B: 2";
    std::ostringstream with;
    EXPECT_EQ(h.WriteHeaders(with, 1), 1);
    EXPECT_EQ(with.str(), "Subject: S\r\nX-A: 1\r\nX-B: 2\r\n");
    std::ostringstream without;
    EXPECT_EQ(h.WriteHeaders(without, 0), 1);
    EXPECT_EQ(without.str(), "X-A: 1\r\nX-B: 2\r\n");
    std::ostringstream bad;
    bad.setstate(std::ios::badbit);
    EXPECT_EQ(h.WriteHeaders(bad, 1), 0);
}

// write_stream writes eight texts, path, newsgroups, messageId, to, from, subject, date and
// otherHeaders, each as a length, a blank and the bytes, with nothing between entries. For
// example, "3 s s" keeps its inner blank because the length bounds it, and "4 o\r\nq" counts the
// CR and LF. contentType, mimeVersion and fileName are not written, so read_stream leaves
// back.contentType at "kept".
TEST(EMailHeader, StreamFormHoldsEightTextsInOrder) {
    EMailHeader h;
    h.path = "p";
    h.newsgroups = "ng";
    h.messageId = "<m>";
    h.to = "t";
    h.from = "f";
    h.subject = "s s";
    h.date = "d";
    h.otherHeaders = "o\r\nq";
    h.contentType = "not stored";
    h.mimeVersion = "1.0";
    h.fileName = "/x";
    std::ostringstream os;
    h.write_stream(os);
    EXPECT_EQ(os.str(), "1 p2 ng3 <m>1 t1 f3 s s1 d4 o\r\nq");

    EMailHeader back;
    back.contentType = "kept";
    std::istringstream is(os.str());
    back.read_stream(is);
    EXPECT_FALSE(is.fail());
    EXPECT_STREQ(back.subject.c_str(), "s s");
    EXPECT_STREQ(back.otherHeaders.c_str(), "o\r\nq");
    EXPECT_STREQ(back.contentType.c_str(), "kept");
}

// A date alone leaves IsEmpty at 1 yet makes HasContent 1, so the two predicates look at different
// fields. Setting to clears IsEmpty.
TEST(EMailHeader, Predicates) {
    EMailHeader h;
    EXPECT_EQ(h.IsEmpty(), 1);
    EXPECT_EQ(h.HasContent(), 0);
    h.date = "d";
    EXPECT_EQ(h.IsEmpty(), 1);
    EXPECT_EQ(h.HasContent(), 1);
    h.to = "t";
    EXPECT_EQ(h.IsEmpty(), 0);
    EXPECT_EQ(h.HasMimeVersion(), 0);
    h.mimeVersion = "1.0";
    EXPECT_EQ(h.HasMimeVersion(), 1);
}

TEST(EMailHeader, CopyAndAssignmentTakeAllElevenTexts) {
    // Pointers to members let one loop give all eleven zstring fields distinct texts "text 0" to
    // "text 10". A field that the copy constructor or the assignment misses then shows up by its
    // index.
    zstring EMailHeader::*const fields[] = {
        &EMailHeader::path,        &EMailHeader::newsgroups,   &EMailHeader::messageId,
        &EMailHeader::to,          &EMailHeader::from,         &EMailHeader::subject,
        &EMailHeader::date,        &EMailHeader::otherHeaders, &EMailHeader::contentType,
        &EMailHeader::mimeVersion, &EMailHeader::fileName,
    };
    EMailHeader a;
    for (std::size_t i = 0; i < std::size(fields); ++i)
        a.*fields[i] = ("text " + std::to_string(i)).c_str();
    const EMailHeader copy(a);
    EMailHeader assigned;
    assigned = a;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const std::string want = "text " + std::to_string(i);
        EXPECT_EQ((copy.*fields[i]).c_str(), want) << i;
        EXPECT_EQ((assigned.*fields[i]).c_str(), want) << i;
    }
}

// Assignment replaces every field, including ones set only on the target: b.subject "old" becomes
// empty because a's subject is empty.
TEST(EMailHeader, AssignmentCopiesAllElevenTexts) {
    EMailHeader a;
    a.path = "p";
    a.messageId = "<m>";
    a.contentType = "c";
    a.mimeVersion = "v";
    a.fileName = "/f";
    EMailHeader b;
    b.subject = "old";
    b = a;
    EXPECT_STREQ(b.subject.c_str(), "");
    EXPECT_STREQ(b.contentType.c_str(), "c");
    EXPECT_STREQ(b.mimeVersion.c_str(), "v");
    EXPECT_STREQ(b.fileName.c_str(), "/f");
}

// ExtractAddress rewrites its argument in place. On success it keeps only the token holding '@'
// between delimiters, so "a,b@c;d" gives "b@c". On failure it gives 0 and leaves the text with
// control bytes turned into blanks, length kept, as in the TAB, CR and LF case.
TEST(EMailHeader, ExtractAddress) {
    struct Case {
        const char* in;
        int result;
        const char* out;
    } cases[] = {
        {"John Smith <john@example.com>", 1, "john@example.com"},
        {"<john@example.com>", 1, "john@example.com"},
        {"john@example.com (John)", 1, "john@example.com"},
        {"a,b@c;d", 1, "b@c"},
        {"x\x01y@z\xe9w", 1, "y@z"},  // control and high bytes become blanks, which delimit
        {"no address\there\r\n", 0, "no address here  "},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        zstring t(c.in);
        EXPECT_EQ(EMailHeader::ExtractAddress(t), c.result) << c.in;
        EXPECT_STREQ(t.c_str(), c.out) << c.in;
    }
    EMailHeader h;
    h.from = "Ann <ann@host.example>";
    zstring out;
    // GetFromAddress writes the address into out and leaves from as it was, unlike ExtractAddress,
    // which rewrites the text it is given.
    EXPECT_EQ(h.GetFromAddress(out), 1);
    EXPECT_STREQ(out.c_str(), "ann@host.example");
    EXPECT_STREQ(h.from.c_str(), "Ann <ann@host.example>");
}

// The delimiters are TAB, LF, CR, blank, ',', ';', '<' and '>'. Letters, '@', '.', '-', '_',
// parentheses and quotes are not delimiters.
TEST(EMailHeader, IsAddressDelimiter) {
    for (char c : std::string("\t\n\r ,;<>"))
        EXPECT_EQ(EMailHeader::IsAddressDelimiter(c), 1) << int(c);
    for (char c : std::string("a@.-_()\"")) EXPECT_EQ(EMailHeader::IsAddressDelimiter(c), 0) << c;
}

// TrimLine removes blanks at both ends, then trailing LFs, then trailing CRs. "x\n\r" therefore
// keeps its LF, "x \r\n" keeps its blank, and TABs and a leading CR LF stay.
TEST(EMailHeader, TrimLineAndAppendLine) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"  a b  ", "a b"}, {"x \r", "x "},
        {"x\r\n", "x"},     {"x\n\r", "x\n"},  // the LFs go before the CRs
        {"x \r\n", "x "},   {"\r\nx", "\r\nx"},
        {"\tx\t", "\tx\t"}, {"   ", ""},
    };
    for (const auto& c : cases) {
        zstring t(c.in);
        TrimLine(t);
        EXPECT_STREQ(t.c_str(), c.out) << c.in;
    }
    zstring field;
    // AppendLine trims the text and appends it after a CR LF when the field is non-empty. A blank
    // or null text adds the CR LF alone, so "one", then "   ", then null, then "two" gives
    // "one\r\n\r\n\r\ntwo".
    AppendLine(field, " one ");
    EXPECT_STREQ(field.c_str(), "one");
    AppendLine(field, "   ");
    EXPECT_STREQ(field.c_str(), "one\r\n");
    AppendLine(field, static_cast<const char*>(nullptr));
    EXPECT_STREQ(field.c_str(), "one\r\n\r\n");
    AppendLine(field, zstring("two"));
    EXPECT_STREQ(field.c_str(), "one\r\n\r\n\r\ntwo");
}

// A piece of a line keeps its bytes but NULs, up to the limit less what the
// line holds already; in place when no NUL had to go.
TEST(EMailHeader, ArticleLinePieceDropsNulsAndCutsAtTheLimit) {
    using namespace std::string_literals;
    // held is how many bytes the line already holds and limit caps the whole line. kept is
    // expected to point into bytes itself when inPlace is true, and into scratch otherwise.
    struct Case {
        std::string bytes;
        std::size_t held;
        std::size_t limit;
        std::string kept;
        bool inPlace;
    } cases[] = {
        {"abc", 0, 10, "abc", true},
        {"abc", 0, 2, "ab", true},
        {"abc", 1, 3, "ab", true},
        {"abc", 3, 3, "", true},
        {"abc", 5, 3, "", true},
        {"a\0b\0c"s, 0, 10, "abc", false},
        {"a\0\0bcd"s, 0, 3, "abc", false},
        {"\0\0"s, 0, 10, "", false},
        {"", 0, 10, "", true},
    };
    // Worked rows: held 1 with limit 3 leaves room for 2 bytes, giving "ab". held 5 is over the
    // limit and keeps nothing. "a\0\0bcd" with limit 3 drops the NULs before counting, giving
    // "abc".
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        std::string scratch;
        const std::string_view kept =
            ArticleLinePiece(c.bytes.data(), c.bytes.size(), c.held, scratch, c.limit);
        EXPECT_EQ(kept, c.kept);
        if (!kept.empty()) {
            // Only non-empty views are compared by address, since an empty view's data pointer
            // tells nothing about where it lies.
            EXPECT_EQ(kept.data() == c.bytes.data(), c.inPlace);
        }
    }
    // A line read from a stream keeps the same bytes, its pieces joined.
    std::istringstream is(std::string(5000, 'x') + "\0" + std::string(5000, 'y') + "\nnext"s);
    std::string line;
    // With limit 9000 the line keeps 5000 'x', drops the NUL, keeps 4000 'y', and skips the
    // remaining 'y' up to the LF. The next call, with no limit given, starts at "next".
    ASSERT_TRUE(ReadArticleLine(is, line, 9000));
    EXPECT_EQ(line, std::string(5000, 'x') + std::string(4000, 'y'));
    ASSERT_TRUE(ReadArticleLine(is, line));
    EXPECT_EQ(line, "next");
}

TEST(EMailHeader, MakeFileSafe) {
    struct Case {
        const char* in;
        int mode;
        const char* out;
    } cases[] = {
        {"Re: a/b?", 0, "Re_ a_b_"},
        {"\"*/:<>?\\|", 0, "_________"},
        {"tab\there\r\nnext\x7f", 0, "tab_here__next_"},
        {"/res/dir:x\\y", 1, "/res/dir_x_y"},
        {"ok name.-_()[]\xe9", 0, "ok name.-_()[]\xe9"},
    };
    for (const auto& c : cases) {
        zstring t(c.in);
        MakeFileSafe(t, c.mode);
        EXPECT_STREQ(t.c_str(), c.out) << c.in;
    }
}

// With flag 1 and an id that holds more than its angle brackets, the id made file-safe is the
// name. Otherwise a non-blank subject is used. Failing both, the "Posetd on ... from ..." text is
// built: blank date gives "unknown date", blank from falls to path, and blank path gives "unknown
// source". The date's ':' also becomes '_'.
TEST(EMailHeader, DescriptiveName) {
    EMailHeader h;
    h.messageId = "<id@x>";
    h.subject = "Sub: ject";
    zstring out;
    EXPECT_STREQ(h.DescriptiveName(out, 1), "_id@x_");
    EXPECT_STREQ(h.DescriptiveName(out, 0), "Sub_ ject");
    h.messageId = "<>";
    EXPECT_STREQ(h.DescriptiveName(out, 1), "Sub_ ject");
    h.subject = " \t";
    h.date = "Mon, 1 Jan 2001 10:00:00";
    h.from = "a@b";
    EXPECT_STREQ(h.DescriptiveName(out, 1), "Posetd on Mon, 1 Jan 2001 10_00_00 from a@b");
    h.from = "";
    h.path = "news!host";
    h.date = "";
    EXPECT_STREQ(h.DescriptiveName(out, 1), "Posetd on unknown date from news!host");
    h.path = "  ";
    EXPECT_STREQ(h.DescriptiveName(out, 1), "Posetd on unknown date from unknown source");
}

// The name is directory, '/', the descriptive name and the extension, and it is stored in fileName
// too. Worked rows: a blank subject falls to "<1@x>", made "_1@x_". The id "ab", which has no
// angle brackets, is passed over for the posted text. "/r/" yields a double slash, and an empty
// directory still yields a leading '/'.
TEST(EMailHeader, MakeArticleFileNameTable) {
    struct Case {
        const char* directory;
        const char* subject;
        const char* messageId;
        const char* date;
        const char* from;
        const char* path;
        const char* expected;
    } cases[] = {
        {"/r", "Hello", "<1@x>", "", "", "", "/r/Hello.TXT"},
        {"/r", "Re: a/b?", "", "", "", "", "/r/Re_ a_b_.TXT"},
        {"/r", "   ", "<1@x>", "", "", "", "/r/_1@x_.TXT"},
        {"/r", "", "<>", "", "", "  ", "/r/Posetd on unknown date from unknown source.TXT"},
        {"/r", "", "ab", "Mon 10:00", "me@x", "", "/r/Posetd on Mon 10_00 from me@x.TXT"},
        {"/r", "a|b", "", "", "", "", "/r/a_b.TXT"},
        {"/r", "folded\r\nsubject", "", "", "", "", "/r/folded__subject.TXT"},
        {"/r/", "x", "", "", "", "", "/r//x.TXT"},
        {"", "x", "", "", "", "", "/x.TXT"},
        // A name never starts with a dot, which would hide the file; a dot
        // further on stays.
        {"/r", "..", "", "", "", "", "/r/_..TXT"},
        {"/r", ".", "", "", "", "", "/r/_.TXT"},
        {"/r", ".profile", "", "", "", "", "/r/_profile.TXT"},
        {"/r", "...and more", "", "", "", "", "/r/_..and more.TXT"},
        {"/r", "v1.2 out.", "", "", "", "", "/r/v1.2 out..TXT"},
        {"/r", " .x", "", "", "", "", "/r/ .x.TXT"},
    };
    for (const auto& c : cases) {
        EMailHeader h;
        h.subject = c.subject;
        h.messageId = c.messageId;
        h.date = c.date;
        h.from = c.from;
        h.path = c.path;
        zstring p = MakeArticleFileName(c.directory, h, ".TXT");
        EXPECT_STREQ(p.c_str(), c.expected) << c.subject;
        EXPECT_STREQ(h.fileName.c_str(), c.expected);
    }
}

// The descriptive part is capped at 200 bytes before the extension. For the UTF-8 case the subject
// is 1 + 150 × 2 = 301 bytes, with pairs at bytes 1–2 through 199–200. Keeping bytes 0–199 would
// split the pair at 199–200, so the cut backs off to 199 bytes.
TEST(EMailHeader, MakeArticleFileNameCutsLongNames) {
    EMailHeader h;
    h.subject = std::string(300, 's').c_str();
    zstring p = MakeArticleFileName("/r", h, ".TXT");
    EXPECT_EQ(std::string(p.c_str()), "/r/" + std::string(200, 's') + ".TXT");

    // The cut does not split a UTF-8 character (two bytes each here).
    std::string utf8 = "s";
    for (int i = 0; i < 150; ++i) utf8 += "\xc3\xa9";
    h.subject = utf8.c_str();
    p = MakeArticleFileName("/r", h, ".EML");
    EXPECT_EQ(std::string(p.c_str()), "/r/" + utf8.substr(0, 199) + ".EML");

    // A name of exactly 200 bytes stays whole.
    h.subject = std::string(200, 'e').c_str();
    p = MakeArticleFileName("/r", h, ".NWS");
    EXPECT_EQ(std::string(p.c_str()), "/r/" + std::string(200, 'e') + ".NWS");
}

}  // namespace
