/*
 * Checks EMail, which adds a CR LF–joined body to the header fields. read parses the header, then
 * reads body lines, each appended after a CR LF. FirstLine and NextLine walk that body with a
 * cursor, and write, Save and Load move the saved form to and from files. write_stream,
 * read_stream and write_search_text give length-prefixed forms, and Reset clears an article.
 * TakeText parses a received buffer in place and must give what read gives on the same bytes
 * followed by a NUL. File tests run in a TestHome scratch directory and compare against fixture
 * bytes.
 */
#include "newsclient/EMail.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <string>

#include "_H/File.h"
#include "tests/support/TestHome.h"

using namespace std::string_literals;

namespace {

// Wraps the text in a fresh istringstream and returns read's result, so each case parses from the
// start.
int ReadArticle(EMail& m, const std::string& text) {
    std::istringstream is(text);
    return m.read(is);
}

// Copies body into a std::string, so EXPECT_EQ compares the bytes and prints any difference
// readably.
std::string Body(const EMail& m) { return m.body.c_str(); }

// Each body line is appended after a CR LF, so the body starts with one. Leading blanks go but
// TABs stay. Dots are not unstuffed, and only a line of "." alone ends the CR LF body, dropping
// what follows.
TEST(EMail, BodyLinesAreTrimmedAndKeepTheirDots) {
    EMail m;
    const std::string text =
        "From: a@b\r\n"
        "\r\n"
        "\r\n"
        "  both ends  \r\n"
        "\tTAB kept\t\r\n"
        "..two dots\r\n"
        ". not the end\r\n"
        ".\r\n"
        "after the end line\r\n";
    EXPECT_EQ(ReadArticle(m, text), 1);
    // Trailing blanks go before the CR does, so those before a CR stay.
    EXPECT_EQ(Body(m), "\r\n\r\nboth ends  \r\n\tTAB kept\t\r\n..two dots\r\n. not the end");
    // In LF-only text no CR shields trailing blanks, so they are trimmed too.
    EXPECT_EQ(ReadArticle(m, "From: a@b\n\n  both ends  \n"), 1);
    EXPECT_EQ(Body(m), "\r\nboth ends");
}

// The fetched form starts with an LF. The '#' line stays as the body's last line, and the closing
// NUL adds no line.
TEST(EMail, FetchedTextEndsWithTheHashLineAndNothingAfter) {
    EMail m;
    const std::string text = "\nFrom: a@b\r\nSubject: s\r\n\r\none\r\ntwo\r\n#\r\n\0"s;
    EXPECT_EQ(ReadArticle(m, text), 1);
    EXPECT_EQ(Body(m), "\r\none\r\ntwo\r\n#");
    // Without a body line the article is its end line alone.
    EXPECT_EQ(ReadArticle(m, "\nFrom: a@b\r\n\r\n#\r\n\0"s), 1);
    EXPECT_EQ(Body(m), "\r\n#");
}

// Unlike the CR LF case, a "." line does not end this LF-only body. A last line without LF is
// kept, whereas in a header it is dropped.
TEST(EMail, LfOnlyTextRunsToItsEnd) {
    EMail m;
    EXPECT_EQ(ReadArticle(m, "From: a@b\n\none\n.\ntwo\nlast without LF"), 1);
    EXPECT_EQ(Body(m), "\r\none\r\n.\r\ntwo\r\nlast without LF");
}

TEST(EMail, WhereTheTextEnds) {
    struct Case {
        const char* text;
        int result;
        const char* body;
    } cases[] = {
        {"From: a@b\r\n\r\n", 1, ""},           // ends right after the empty line
        {"From: a@b\r\n", 0, ""},               // no empty line: the last read fails
        {"From: a@b\r\nSubject: lost", 1, ""},  // the last header line is lost
        {"Subject: s\r\nX: y\r\n\r\none", 1, "\r\none"},
        {"\r\nFrom: a@b\r\n\r\nbody\r\n", 0, ""},  // a single CR first: no header
        {"", 0, ""},
    };
    // A fresh EMail per case keeps one case's fields out of the next.
    for (const auto& c : cases) {
        EMail m;
        EXPECT_EQ(ReadArticle(m, c.text), c.result) << c.text;
        EXPECT_EQ(Body(m), c.body) << c.text;
    }
}

// read empties every field first, fileName too, which read itself never sets. A read that gives 0
// therefore leaves no stale values.
TEST(EMail, ReadEmptiesTheArticleFirst) {
    EMail m;
    m.body = "old";
    m.subject = "old";
    m.fileName = "/old";
    EXPECT_EQ(ReadArticle(m, "X-Only: 1\r\n\r\nbody\r\n"), 0);
    EXPECT_EQ(Body(m), "");
    EXPECT_STREQ(m.subject.c_str(), "");
    EXPECT_STREQ(m.fileName.c_str(), "");
    EXPECT_STREQ(m.otherHeaders.c_str(), "X-Only: 1");
}

// ReadBody on an already failed stream gives 0 and still empties the body.
TEST(EMail, ReadBodyOnAFailedStreamGivesZero) {
    EMail m;
    m.body = "old";
    std::istringstream is("one\r\n");
    is.setstate(std::ios::failbit);
    EXPECT_EQ(m.ReadBody(is), 0);
    EXPECT_EQ(Body(m), "");
}

// A 1,000,000-byte body line and a 50000-byte header line are kept whole. A 5 MiB line is cut to
// kArticleLineLimit bytes and the rest of it is skipped to its line end, so "after" follows
// directly.
TEST(EMail, LongLinesAreKeptUpToTheCap) {
    const std::string five(5 * 1024 * 1024, 'x');
    EMail m;
    std::string text = "Subject: s\r\nX-Long: " + std::string(50000, 'h') + "\r\n\r\n";
    text += "before\r\n" + std::string(1000000, 'a') + "\r\nafter\r\n";
    EXPECT_EQ(ReadArticle(m, text), 1);
    EXPECT_EQ(Body(m), "\r\nbefore\r\n" + std::string(1000000, 'a') + "\r\nafter");

    // Past the cap the rest of the line is dropped and the next line is kept.
    text = "Subject: s\r\n\r\nbefore\r\n" + five + "\r\nafter\r\n";
    EXPECT_EQ(ReadArticle(m, text), 1);
    EXPECT_EQ(Body(m), "\r\nbefore\r\n" + std::string(kArticleLineLimit, 'x') + "\r\nafter");
}

// NULs are removed from header and body lines alike, joining the bytes on either side.
TEST(EMail, NulBytesInsideLinesAreDropped) {
    EMail m;
    EXPECT_EQ(ReadArticle(m, "Subject: a\0b\r\n\r\nx\0y\r\nz\r\n"s), 1);
    EXPECT_STREQ(m.subject.c_str(), "ab");
    EXPECT_EQ(Body(m), "\r\nxy\r\nz");
}

// On an empty body both calls give 0 and leave out untouched. Each returned line keeps its CR LF
// except the last. Past the end NextLine keeps giving 0 with out unchanged, and FirstLine rewinds
// the cursor.
TEST(EMail, LineIteration) {
    EMail m;
    zstring out("unchanged");
    EXPECT_EQ(m.FirstLine(out), 0);
    EXPECT_EQ(m.NextLine(out), 0);
    EXPECT_STREQ(out.c_str(), "unchanged");

    m.body = "\r\na\r\nb";
    EXPECT_EQ(m.FirstLine(out), 1);
    EXPECT_STREQ(out.c_str(), "\r\n");
    EXPECT_EQ(m.NextLine(out), 1);
    EXPECT_STREQ(out.c_str(), "a\r\n");
    EXPECT_EQ(m.NextLine(out), 1);
    EXPECT_STREQ(out.c_str(), "b");
    EXPECT_EQ(m.NextLine(out), 0);
    EXPECT_EQ(m.NextLine(out), 0);
    EXPECT_STREQ(out.c_str(), "b");
    EXPECT_EQ(m.FirstLine(out), 1);
    EXPECT_STREQ(out.c_str(), "\r\n");
}

// write_search_text writes the eight header texts as write_stream does, "1 x" and then seven "0 ",
// then the body raw with no length. The body is written only while mimeVersion is empty, and
// contentType is never written.
TEST(EMail, SearchTextLayout) {
    EMail m;
    m.path = "x";
    m.body = "\r\nhello";
    m.contentType = "text/plain";
    std::ostringstream os;
    m.write_search_text(os);
    EXPECT_EQ(os.str(), "1 x0 0 0 0 0 0 0 \r\nhello");

    m.mimeVersion = "1.0";
    std::ostringstream mime;
    m.write_search_text(mime);
    EXPECT_EQ(mime.str(), "1 x0 0 0 0 0 0 0 ");
}

// write_stream adds the body as a ninth length-prefixed text: "5 \r\nb b" counts CR, LF, 'b',
// blank and 'b'.
TEST(EMail, StreamFormAddsTheBody) {
    EMail m;
    m.subject = "s";
    m.body = "\r\nb b";
    std::ostringstream os;
    m.write_stream(os);
    EXPECT_EQ(os.str(), "0 0 0 0 0 1 s0 0 5 \r\nb b");
    EMail back;
    std::istringstream is(os.str());
    back.read_stream(is);
    EXPECT_FALSE(is.fail());
    EXPECT_STREQ(back.subject.c_str(), "s");
    EXPECT_EQ(Body(back), "\r\nb b");
}

// The saved form is the header as write gives it, an empty line, the body with its leading CR LF,
// and a final CR LF. That is why two empty-looking lines stand before "one".
TEST(EMail, WriteIsTheSavedArticleForm) {
    EMail m;
    m.path = "p";
    m.from = "f";
    m.subject = "s";
    m.body = "\r\none\r\ntwo";
    std::ostringstream os;
    EXPECT_EQ(m.write(os), 1);
    EXPECT_EQ(os.str(), "Path: p\r\nFrom: f\r\nSubject: s\r\n\r\n\r\none\r\ntwo\r\n");
    // Without any known field an empty Subject line keeps the file loadable.
    EMail empty;
    std::ostringstream e;
    EXPECT_EQ(empty.write(e), 1);
    EXPECT_EQ(e.str(), "Subject: \r\n\r\n\r\n");
}

// Assignment copies body and fileName but keeps the target's own cursor: b's cursor stays 1, not
// a's 3. EMail's IsEmpty also looks at the body.
TEST(EMail, CopiesAndPredicates) {
    EMail a;
    a.subject = "s";
    a.body = "\r\nb";
    a.fileName = "/f";
    a.cursor = 3;
    EMail b;
    b.cursor = 1;
    b = a;
    EXPECT_EQ(b.cursor, 1u);
    EXPECT_EQ(Body(b), "\r\nb");
    EXPECT_STREQ(b.fileName.c_str(), "/f");
    EMail c(a);
    EXPECT_EQ(Body(c), "\r\nb");
    EXPECT_EQ(c.IsEmpty(), 0);
    EMail d;
    EXPECT_EQ(d.IsEmpty(), 1);
    d.body = "\r\nx";
    EXPECT_EQ(d.IsEmpty(), 0);
}

// Reset leaves an article as the assignment of a new one does: its stream
// form, its saved form and its capacities those of a new article, the cursor kept.
TEST(EMail, ResetIsTheAssignmentOfANewArticle) {
    // The fully read article holds text in every field. After Reset its stream form must match an
    // article assigned a new EMail, the cursor must stay 3, and each field must be empty with a
    // new zstring's capacity, so the storage grown by the read is not kept.
    EMail full;
    std::istringstream is(
        "Path: p\r\nFrom: a@b\r\nTo: t\r\nNewsgroups: g\r\nSubject: s\r\nDate: d\r\n"
        "Message-ID: <1@x>\r\nContent-Type: c\r\nMIME-Version: 1.0\r\nX-Other: o\r\n\r\nbody\r\n");
    ASSERT_EQ(full.read(is), 1);
    full.fileName = "/f";
    full.cursor = 3;
    EMail assigned(full);
    assigned.cursor = 3;
    assigned = EMail();
    full.Reset();
    std::ostringstream got, want;
    full.write_stream(got);
    assigned.write_stream(want);
    EXPECT_EQ(got.str(), want.str());
    EXPECT_EQ(full.cursor, 3u);
    EXPECT_EQ(full.IsEmpty(), 1);
    for (const zstring* field :
         {&full.path, &full.newsgroups, &full.messageId, &full.to, &full.from, &full.subject,
          &full.date, &full.otherHeaders, &full.contentType, &full.mimeVersion, &full.fileName,
          &full.body}) {
        EXPECT_STREQ(field->c_str(), "");
        EXPECT_EQ(field->capacity(), zstring().capacity());
    }
}

// Parse a fetched article, save it, compare with the golden bytes, load it back.
TEST(EMail, FetchedArticleSavesToTheGoldenFileAndLoadsBack) {
    // TestHome provides a scratch directory, and FixtureBytes loads the golden input and output.
    TestHome home;
    EMail m;
    EXPECT_EQ(ReadArticle(m, FixtureBytes("newsclient/fetched-article.bin")), 1);
    EXPECT_STREQ(m.messageId.c_str(), "<abc.123@example.org>");

    zstring name = MakeArticleFileName(home.tmp().c_str(), m, ".TXT");
    EXPECT_EQ(std::string(name.c_str()), home.tmp() + "/Re_ Cheap flights_ 50% off.TXT");
    EXPECT_EQ(m.Save(name), 1);
    // Save's output must match the saved fixture byte for byte.
    EXPECT_EQ(ReadFileBytes(name.c_str()), FixtureBytes("newsclient/saved-article.TXT"));

    EMail back;
    EXPECT_EQ(back.Load(name), 1);
    EXPECT_STREQ(back.fileName.c_str(), name.c_str());
    EXPECT_STREQ(back.path.c_str(), m.path.c_str());
    EXPECT_STREQ(back.from.c_str(), m.from.c_str());
    EXPECT_STREQ(back.newsgroups.c_str(), m.newsgroups.c_str());
    EXPECT_STREQ(back.subject.c_str(), m.subject.c_str());
    EXPECT_STREQ(back.date.c_str(), m.date.c_str());
    EXPECT_STREQ(back.messageId.c_str(), m.messageId.c_str());
    // The continuation comes back as a header line of its own.
    EXPECT_STREQ(back.otherHeaders.c_str(), m.otherHeaders.c_str());
    // The empty line before the body is the file's, not the body's.
    EXPECT_EQ(Body(back), Body(m));

    EMailHeader header;
    EXPECT_EQ(header.Load(name), 1);
    EXPECT_STREQ(header.messageId.c_str(), "<abc.123@example.org>");
}

// Repeated To values are saved as one folded field, the second on a TAB continuation, and so is
// Subject's "world". Load joins both back with CR LF, so nothing spills into otherHeaders. In the
// file name the subject's CR LF became two '_'.
TEST(EMail, FoldedFieldsComeBackWhole) {
    TestHome home;
    EMail m;
    ASSERT_EQ(ReadArticle(m, "Subject: Hello\r\n\tworld\r\nTo: a@x\r\nTo: b@x\r\n\r\nbody\r\n"), 1);
    zstring name = MakeArticleFileName(home.tmp().c_str(), m, ".NWS");
    EXPECT_EQ(std::string(name.c_str()), home.tmp() + "/Hello__world.NWS");
    ASSERT_EQ(m.Save(name), 1);
    EXPECT_EQ(ReadFileBytes(name.c_str()),
              "To: a@x\r\n\tb@x\r\nSubject: Hello\r\n\tworld\r\n\r\n\r\nbody\r\n");
    EMail back;
    EXPECT_EQ(back.Load(name), 1);
    EXPECT_STREQ(back.to.c_str(), "a@x\r\nb@x");
    EXPECT_STREQ(back.subject.c_str(), "Hello\r\nworld");
    EXPECT_STREQ(back.otherHeaders.c_str(), "");
    EXPECT_EQ(Body(back), "\r\nbody");
}

// Save refuses an existing file and leaves its bytes alone. It also refuses a symlink to a file, a
// dangling symlink without creating its target, an empty or null name, and a path through a
// missing directory. The name with '|' and '?' is taken as given.
TEST(EMail, SaveNeverReplacesOrFollows) {
    TestHome home;
    EMail m;
    m.subject = "s";
    m.body = "\r\nnew";

    const std::string existing = home.tmp() + "/existing.TXT";
    ASSERT_TRUE(WriteFileBytes(existing, "old bytes"));
    EXPECT_EQ(m.Save(existing.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(existing), "old bytes");

    const std::string target = home.tmp() + "/target";
    ASSERT_TRUE(WriteFileBytes(target, "target"));
    const std::string link = home.tmp() + "/link.TXT";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(m.Save(link.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(target), "target");

    const std::string dangling = home.tmp() + "/dangling.TXT";
    ASSERT_EQ(symlink((home.tmp() + "/nowhere").c_str(), dangling.c_str()), 0);
    EXPECT_EQ(m.Save(dangling.c_str()), 0);
    EXPECT_NE(access((home.tmp() + "/nowhere").c_str(), F_OK), 0);

    EXPECT_EQ(m.Save(""), 0);
    EXPECT_EQ(m.Save(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(m.Save((home.tmp() + "/odd|name?.TXT").c_str()),
              1);  // every byte but '/' is a name's
    EXPECT_EQ(m.Save((home.tmp() + "/missing/dir/x.TXT").c_str()), 0);
}

TEST(EMail, FailedWriteLeavesNoFile) {
    TestHome home;
    EMail m;
    m.subject = "s";
    m.body = ("\r\n" + std::string(100000, 'b')).c_str();

    // The file can be created, but the write runs past the size limit.
    const std::string name = home.tmp() + "/big.TXT";
    // The file size limit is lowered to 4096 bytes, so the 100002-byte write fails partway.
    // SIGXFSZ is ignored so that the process survives and the write reports an error instead.
    // Limit and handler are restored before any expectation runs, then the partial file must be
    // gone.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = m.Save(name.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 0);
    EXPECT_NE(access(name.c_str(), F_OK), 0);

    // A directory that cannot be written: nothing is created.
    const std::string readonly = home.tmp() + "/ro";
    // Mode 0500 gives the owner read and search but not write.
    ASSERT_EQ(mkdir(readonly.c_str(), 0500), 0);
    const std::string inside = readonly + "/x.TXT";
    if (access(readonly.c_str(), W_OK) != 0) {  // root may write anyway
        EXPECT_EQ(m.Save(inside.c_str()), 0);
        EXPECT_NE(access(inside.c_str(), F_OK), 0);
    }
}

// Every failure to open, whether an empty name, a missing file, "a:b" or a directory, gives 0 and
// leaves the subject at "kept".
TEST(EMail, LoadFailuresLeaveTheArticleAlone) {
    TestHome home;
    EMail m;
    m.subject = "kept";
    EXPECT_EQ(m.Load(""), 0);
    EXPECT_EQ(m.Load((home.tmp() + "/missing.TXT").c_str()), 0);
    EXPECT_EQ(m.Load((home.tmp() + "/a:b").c_str()), 0);
    EXPECT_EQ(m.Load(home.tmp().c_str()), 0);  // a directory
    EXPECT_STREQ(m.subject.c_str(), "kept");

    // A file without known fields opens, gives 0 and names the file.
    const std::string junk = home.tmp() + "/junk.TXT";
    ASSERT_TRUE(WriteFileBytes(junk, "no header here\r\n"));
    // Unlike a failure to open, a file that opens but holds no known field gives 0 after the
    // article has already been emptied and fileName set.
    EXPECT_EQ(m.Load(junk.c_str()), 0);
    EXPECT_STREQ(m.fileName.c_str(), junk.c_str());
    EXPECT_STREQ(m.subject.c_str(), "");

    // Loading the file the article names already.
    const std::string good = home.tmp() + "/good.TXT";
    ASSERT_TRUE(WriteFileBytes(good, "Subject: s\r\n\r\n\r\nb\r\n"));
    m.fileName = good.c_str();
    // Load is passed the very member it sets, and fileName still ends as the same path.
    EXPECT_EQ(m.Load(m.fileName), 1);
    EXPECT_STREQ(m.fileName.c_str(), good.c_str());
    EXPECT_EQ(Body(m), "\r\nb");
}

// With no fileName, RemoveFile gives 1 and empties the header. With a saved file it deletes the
// file and empties fileName and fields. With a fileName whose file is gone it gives 0 and leaves
// the fields alone.
TEST(EMail, RemoveFile) {
    TestHome home;
    EMail m;
    m.subject = "s";
    m.body = "\r\nb";
    EXPECT_EQ(m.RemoveFile(), 1);  // no file named: the header is emptied
    EXPECT_STREQ(m.subject.c_str(), "");

    const std::string name = home.tmp() + "/r.TXT";
    m.subject = "s";
    ASSERT_EQ(m.Save(name.c_str()), 1);
    EXPECT_EQ(m.RemoveFile(), 1);
    EXPECT_NE(access(name.c_str(), F_OK), 0);
    EXPECT_STREQ(m.fileName.c_str(), "");
    EXPECT_STREQ(m.subject.c_str(), "");

    m.subject = "s";
    m.fileName = name.c_str();
    EXPECT_EQ(m.RemoveFile(), 0);  // already gone
    EXPECT_STREQ(m.subject.c_str(), "s");
}

// ReadBodyFile appends each file line after a CR LF, trimming the leading blank but keeping the
// one before the CR, and keeps "two" though it has no line end. A missing file gives 0 and an
// emptied body.
TEST(EMail, ReadBodyFile) {
    TestHome home;
    const std::string name = home.tmp() + "/body.TXT";
    ASSERT_TRUE(WriteFileBytes(name, " one \r\ntwo"));
    File file;
    ASSERT_EQ(file.SetName(name.c_str()), 1);
    EMail m;
    EXPECT_EQ(m.ReadBodyFile(file), 1);
    EXPECT_EQ(Body(m), "\r\none \r\ntwo");
    ASSERT_EQ(file.SetName((home.tmp() + "/none").c_str()), 1);
    EXPECT_EQ(m.ReadBodyFile(file), 0);
    EXPECT_EQ(Body(m), "");
}

}  // namespace

// A fetched article's text parsed in place gives what reading it with its NUL gives.
TEST(EMail, TakeTextReadsAsTheStreamWithItsNul) {
    std::string longLine(kArticleLineLimit + 10, 'w');
    const std::string texts[] = {
        "\nFrom: a@b\r\nSubject: s\r\n\r\none\r\ntwo\r\n#\r\n",
        "\nFrom: a@b\r\n\r\n#\r\n",
        "From: a@b\n\none\n.\ntwo\nlast without LF",
        "From: a@b\r\n\r\n",
        "From: a@b\r\n",
        "From: a@b\r\nSubject: lost",
        "\r\nFrom: a@b\r\n\r\nbody\r\n",
        "",
        "\nFrom: a@b\r\n\r\n\n\n\n  lines  \r\n\tTAB\r\n.\r\nafter\r\n#\r\n",
        "\nFrom: a@b\r\nMessage-ID: <1@x>\r\n\r\nnul\0inside\r\n#\r\n"s,
        "\nFrom: a@b\r\n\r\n" + longLine + "\r\nnext\r\n#\r\n",
    };
    for (const std::string& text : texts) {
        EMail want;
        std::istringstream is(text + '\0');
        const int wantResult = want.read(is);

        EMail got;
        // got starts with stale fields, to show that TakeText empties them as read does.
        got.body = "old";
        got.subject = "old";
        // TakeText consumes its argument, so it gets a copy. Afterwards the copy must be empty
        // with a capacity under 64, meaning its buffer was not just cleared but given up.
        std::string taken = text;
        EXPECT_EQ(got.TakeText(taken), wantResult) << testing::PrintToString(text);
        EXPECT_EQ(Body(got), Body(want)) << testing::PrintToString(text);
        EXPECT_STREQ(got.subject.c_str(), want.subject.c_str());
        EXPECT_STREQ(got.from.c_str(), want.from.c_str());
        EXPECT_STREQ(got.messageId.c_str(), want.messageId.c_str());
        EXPECT_STREQ(got.otherHeaders.c_str(), want.otherHeaders.c_str());
        // The text is let go.
        EXPECT_TRUE(taken.empty());
        EXPECT_LT(taken.capacity(), 64u);
    }
}

// Every field of a header read in place is what the stream reader gives:
// folded lines, repeated names, names in other cases, NULs, lines at the
// limit, a header that ends without its empty line.
TEST(EMail, TakeTextReadsEveryFieldAsTheStream) {
    const std::string longValue(kArticleLineLimit + 5, 'v');
    // The cases cover folded and colonless lines, case-varied and repeated names, NULs in names
    // and values, a value past the cap, a header cut off without its empty line, and texts of a
    // lone line end.
    const std::string texts[] = {
        "\nPath: p!q\r\nFrom: a@b\r\nTo: t1\r\nto: t2\r\nNewsgroups: g.h\r\nSubject: s\r\n"
        "\tfolded\r\n  more\r\nDate: d\r\nMessage-ID: <1@x>\r\nContent-Type: text/plain\r\n"
        "MIME-Version: 1.0\r\nX-One: 1\r\nno colon here\r\n\tcontinued other\r\n"
        "SUBJECT: second\r\n\r\nbody\r\n#\r\n",
        "From: a@b\nsubject:   s  \nmessage-id:<2@y>\n\nbody\n",
        "\n\n\nFrom: a@b\r\n\r\n#\r\n",
        "\nFrom: a\0@b\r\nSub\0ject: s\r\n\r\nx\r\n#\r\n"s,
        "\nFrom: a@b\r\nSubject: " + longValue + "\r\nDate: d\r\n\r\n#\r\n",
        "\nFrom: a@b\r\nX-Long: " + longValue + "\r\n",
        "\nX-Only: other\r\n\r\nbody\r\n",
        "\nFrom: a@b \r\nSubject: a \r\n\tb \r\n\t \r\nX-A: x \r\n\r\n#\r\n",
        "\nFrom: a@b \r\nSubject: a \r\n\tb\0 \r\nX-A: x \r\n\r\n#\r\n"s,
        "\nSubject:\r\nSubject: second \r\nFrom: \0\r\n\tfolded \r\n\r\n#\r\n"s,
        "\nFrom: a@b\r\nDate: d",
        "\r\n",
        "\n",
    };
    for (const std::string& text : texts) {
        EMail want;
        std::istringstream is(text + '\0');
        const int wantResult = want.read(is);
        // Read over an article of every field.
        EMail got;
        // Every field starts as "old". contentType and mimeVersion, which write_stream leaves out,
        // are compared separately below, and fileName must end empty.
        for (zstring* field : {&got.path, &got.newsgroups, &got.messageId, &got.to, &got.from,
                               &got.subject, &got.date, &got.otherHeaders, &got.contentType,
                               &got.mimeVersion, &got.fileName, &got.body})
            *field = "old";
        // This uses the TextBuffer overload of TakeText; the test above uses the std::string one.
        TextBuffer taken;
        taken.Assign(text);
        EXPECT_EQ(got.TakeText(taken), wantResult) << testing::PrintToString(text.substr(0, 80));
        std::ostringstream gotForm, wantForm;
        got.write_stream(gotForm);
        want.write_stream(wantForm);
        EXPECT_EQ(gotForm.str(), wantForm.str()) << testing::PrintToString(text.substr(0, 80));
        EXPECT_STREQ(got.contentType.c_str(), want.contentType.c_str());
        EXPECT_STREQ(got.mimeVersion.c_str(), want.mimeVersion.c_str());
        EXPECT_STREQ(got.fileName.c_str(), "");
    }
}

// Bodies whose lines stay as they are, and each way one line keeps a body
// from staying so, read in place as the stream reads them.
TEST(EMail, TakeTextReadsBodiesOfLinesThatStayOrNot) {
    // Each body is tried after three header endings: CR LF with a leading LF, a bare LF ending the
    // header, and no leading LF. atLimit is one byte under kArticleLineLimit, and appending 'w'
    // reaches it.
    const std::string head = "\nFrom: a@b\r\nSubject: s\r\n\r\n";
    const std::string atLimit(kArticleLineLimit - 1, 'w');
    const std::string bodies[] = {
        "",
        "#\r\n",
        "one\r\n\r\ntwo \r\n\tTAB\r\nmid\rCR\r\n..dots\r\n. x\r\n#\r\n",
        " lead\r\n#\r\n",
        "two CRs\r\r\n#\r\n",
        "bare LF\n#\r\n",
        "before\r\n.\r\nafter\r\n#\r\n",
        "last without LF\r",
        "last without CR LF",
        atLimit + "\r\n#\r\n",
        atLimit + "w\r\n#\r\n",
    };
    for (const std::string& b : bodies)
        for (const std::string& h : {head, "\nFrom: a@b\r\n\n"s, "From: a@b\r\n\r\n"s}) {
            const std::string text = h + b;
            EMail want;
            std::istringstream is(text + '\0');
            const int wantResult = want.read(is);
            EMail got;
            TextBuffer taken;
            taken.Assign(text);
            const std::string shown = text.substr(0, 60);
            ASSERT_EQ(got.TakeText(taken), wantResult) << testing::PrintToString(shown);
            EXPECT_EQ(Body(got), Body(want)) << testing::PrintToString(shown);
            EXPECT_EQ(got.BodyLength(), Body(want).size()) << testing::PrintToString(shown);
            // Whether the body was built in place or not, its capacity must equal that of a
            // zstring made from the same text.
            EXPECT_EQ(got.body.capacity(), zstring(Body(want).c_str()).capacity());
        }
}

// The body is written over the received text and keeps its buffer; where a
// line would overtake the text still to be read (lines ending in a bare LF
// gain a byte) the rest is made in a buffer of its own. Either way the body
// is what the stream reader gives, its length known, the text given up.
TEST(EMail, TakeTextKeepsTheBodyInTheReceivedBuffer) {
    // inPlace means the body's bytes remain in the received buffer. The last two cases have many
    // bare LFs, each gaining a byte as CR LF, so the body would overrun text not yet read.
    const struct {
        std::string text;
        bool inPlace;
    } cases[] = {
        {"\nFrom: a@b\r\nSubject: s\r\n\r\none\r\n  two  \r\n#\r\n", true},
        {"\nFrom: a@b\r\n\r\n#\r\n", true},
        {"From: a@b\n\n" + std::string(40, '\n') + "tail\r\n", false},
        {"\nFrom: a@b\r\n\r\nx\0y\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nend"s, false},
    };
    for (const auto& c : cases) {
        EMail want;
        std::istringstream is(c.text + '\0');
        ASSERT_EQ(want.read(is), 1) << testing::PrintToString(c.text);

        TextBuffer text;
        text.Assign(c.text);
        // The buffer's address is kept before TakeText empties text, so comparing body.c_str()
        // with it shows whether the buffer was adopted.
        const char* received = text.data();
        EMail got;
        ASSERT_EQ(got.TakeText(text), 1) << testing::PrintToString(c.text);
        EXPECT_EQ(Body(got), Body(want)) << testing::PrintToString(c.text);
        EXPECT_EQ(got.body.c_str() == received, c.inPlace) << testing::PrintToString(c.text);
        EXPECT_EQ(got.BodyLength(), Body(want).size());
        EXPECT_EQ(got.body.capacity(), zstring(Body(want).c_str()).capacity());
        EXPECT_TRUE(text.empty());
        // A null data pointer shows the buffer was handed over or freed, not merely emptied.
        EXPECT_EQ(text.data(), nullptr);

        // A body edited in place, or assigned afterwards, is counted again.
        got.body.append("!");
        EXPECT_EQ(got.BodyLength(), Body(want).size() + 1);
        got.body = "\r\nshorter";
        // 9 counts the CR, the LF and the seven letters of "shorter".
        EXPECT_EQ(got.BodyLength(), 9u);
    }
}
