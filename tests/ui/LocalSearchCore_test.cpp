/*
 * Checks LocalSearchCore against a real directory tree. It covers the rule that decides which
 * paths may be opened from a result directory, the listing of results as full paths, a single
 * click filling From, Date and Subject from a saved article's header, and a double click that
 * opens through the window services or explains a refusal in a box. The fixture builds regular
 * files, a nested file, a header-less file, symlinks to a file and a directory outside the tree,
 * and a FIFO. Refusals are observed through the beeps, boxes and opened files that
 * FakeWindowServices records.
 */
#include "ui/LocalSearchCore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestHome.h"
#include "ui/DesktopOpen.h"

namespace {

// A CRLF header that ends at the first empty line. Click is expected to return this article's
// From, Date and Subject values exactly as written here.
const char kArticle[] =
    "Path: news.example!not-for-mail\r\n"
    "From: Ann Example <ann@example.org>\r\n"
    "Newsgroups: misc.jobs.offered\r\n"
    "Subject: Welder wanted\r\n"
    "Date: Fri, 14 Jun 2024 10:15:00 +0000\r\n"
    "Message-ID: <w1@example.org>\r\n"
    "\r\n"
    "\r\n"
    "Apply within.\r\n";

// A result directory with a saved article, a nested one, and the things that
// may not be opened from it.
class LocalSearchCoreTest : public ::testing::Test {
protected:
    // Every ASSERT aborts SetUp on failure, so the tests never run against a partly built tree.
    // The outside directory can only be reached from dir_ through the two symlinks or through ".."
    // paths.
    void SetUp() override {
        dir_ = home_.path("NEWS");
        outside_ = home_.path("outside");
        ASSERT_EQ(::mkdir(dir_.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(outside_.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((dir_ + "/sub").c_str(), 0700), 0);
        ASSERT_TRUE(WriteFileBytes(dir_ + "/Welder wanted.TXT", kArticle));
        ASSERT_TRUE(WriteFileBytes(dir_ + "/sub/inner.TXT", kArticle));
        ASSERT_TRUE(WriteFileBytes(dir_ + "/plain.TXT", "no header here\n"));
        ASSERT_TRUE(WriteFileBytes(outside_ + "/secret.TXT", kArticle));
        // Both symlinks sit inside dir_ but point outside it. The FIFO carries the .TXT suffix
        // too, so the suffix alone cannot make a path acceptable.
        ASSERT_EQ(::symlink((outside_ + "/secret.TXT").c_str(), (dir_ + "/link.TXT").c_str()), 0);
        ASSERT_EQ(::symlink(outside_.c_str(), (dir_ + "/linkdir").c_str()), 0);
        ASSERT_EQ(::mkfifo((dir_ + "/fifo.TXT").c_str(), 0600), 0);
    }

    TestHome home_;
    std::string dir_, outside_;
};

// Only a regular, non-symlink file below dir_ is accepted, and "//" and "/./" in the path are
// tolerated. Any path with a ".." component is refused, even one that resolves back inside the
// tree. The directory itself, a subdirectory, a missing file, a sibling whose name merely starts
// with dir_, and the empty path are also refused.
TEST_F(LocalSearchCoreTest, OpenRule) {
    struct Case {
        std::string path;
        int openable;
    } cases[] = {
        {dir_ + "/Welder wanted.TXT", 1},
        {dir_ + "//./Welder wanted.TXT", 1},
        {dir_ + "/sub/inner.TXT", 1},
        {dir_ + "/plain.TXT", 1},
        {dir_ + "/link.TXT", 0},            // a symlink
        {dir_ + "/linkdir/secret.TXT", 0},  // through a symlinked directory
        {dir_ + "/fifo.TXT", 0},
        {dir_ + "/missing.TXT", 0},
        {dir_ + "/sub", 0},
        {dir_, 0},
        {dir_ + "/", 0},
        {dir_ + "/../outside/secret.TXT", 0},
        {dir_ + "/sub/../../outside/secret.TXT", 0},
        {dir_ + "/sub/../Welder wanted.TXT", 0},
        {outside_ + "/secret.TXT", 0},
        {dir_ + "X/Welder wanted.TXT", 0},  // a directory that only begins alike
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalSearchCore::IsOpenableResult(dir_, c.path), c.openable) << c.path;
    // The directory as typed, with a trailing '/'.
    EXPECT_EQ(LocalSearchCore::IsOpenableResult(dir_ + "/", dir_ + "/Welder wanted.TXT"), 1);
    // An empty result directory refuses every path.
    EXPECT_EQ(LocalSearchCore::IsOpenableResult("", dir_ + "/Welder wanted.TXT"), 0);
}

TEST_F(LocalSearchCoreTest, ResultsAreListedAsFullPaths) {
    // ShowResults returns one line per node, in index order, each being the node's stored path. It
    // also records the directory as ResultDirectory. An empty array yields no lines.
    Array<Node, unsigned int> results;
    results[0].SetPath((dir_ + "/Welder wanted.TXT").c_str());
    results[1].SetPath((dir_ + "/plain.TXT").c_str());
    LocalSearchCore core;
    const std::vector<std::string> lines = core.ShowResults(results, dir_);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], dir_ + "/Welder wanted.TXT");
    EXPECT_EQ(lines[1], dir_ + "/plain.TXT");
    EXPECT_EQ(core.ResultDirectory(), dir_);
    EXPECT_TRUE(core.ShowResults(Array<Node, unsigned int>(), dir_).empty());
}

TEST_F(LocalSearchCoreTest, ClickShowsTheSelectedArticle) {
    FakeWindowServices services;
    LocalSearchCore core;
    core.SetResultDirectory(dir_);
    LocalResultFields fields;
    ASSERT_EQ(core.Click(dir_ + "/Welder wanted.TXT", fields), 1);
    EXPECT_EQ(fields.from, "Ann Example <ann@example.org>");
    EXPECT_EQ(fields.date, "Fri, 14 Jun 2024 10:15:00 +0000");
    EXPECT_EQ(fields.subject, "Welder wanted");
    EXPECT_EQ(services.beeps, 0);

    // Nothing new to show: the edits keep their texts.
    EXPECT_EQ(core.Click(dir_ + "/plain.TXT", fields), 0);
    // plain.TXT passes the open rule but has no header to show, so Click returns 0 without
    // beeping.
    EXPECT_EQ(services.beeps, 0);
    // Each refused path makes Click return 0 and beep exactly once, which brings the count to
    // four. The fields keep the earlier article's texts throughout.
    for (const char* refused : {"/link.TXT", "/fifo.TXT", "/missing.TXT", "/../outside/secret.TXT"})
        EXPECT_EQ(core.Click(dir_ + refused, fields), 0) << refused;
    EXPECT_EQ(services.beeps, 4);
    EXPECT_EQ(fields.subject, "Welder wanted");
}

// DoubleClick reports refusals through boxes rather than beeps, one box per refused call in call
// order. Only the accepted path reaches the opener.
TEST_F(LocalSearchCoreTest, DoubleClickOpensOnlyResultFiles) {
    FakeWindowServices services;
    LocalSearchCore core;
    core.SetResultDirectory(dir_);
    EXPECT_EQ(core.DoubleClick(dir_ + "/Welder wanted.TXT"), 1);
    EXPECT_EQ(core.DoubleClick(dir_ + "/link.TXT"), 0);
    EXPECT_EQ(core.DoubleClick(dir_ + "/fifo.TXT"), 0);
    EXPECT_EQ(core.DoubleClick(outside_ + "/secret.TXT"), 0);
    ASSERT_EQ(services.openedFiles.size(), 1u);
    EXPECT_EQ(services.openedFiles[0], dir_ + "/Welder wanted.TXT");
    // Each refusal is a box that names the path and says why.
    EXPECT_EQ(services.beeps, 0);
    ASSERT_EQ(services.boxes.size(), 3u);
    EXPECT_NE(services.boxes[0].text.find(dir_ + "/link.TXT"), std::string::npos);
    EXPECT_NE(services.boxes[2].text.find(outside_ + "/secret.TXT"), std::string::npos);
    for (const auto& box : services.boxes)
        EXPECT_NE(box.text.find("Only regular files inside the result directory are opened."),
                  std::string::npos)
            << box.text;

    // When opening fails, the box includes NoOpenerReason. A path that passes every rule except
    // existence gets its own "It does not exist." text.
    services.openSucceeds = false;
    EXPECT_EQ(core.DoubleClick(dir_ + "/plain.TXT"), 0);
    ASSERT_EQ(services.boxes.size(), 4u);
    EXPECT_NE(services.boxes[3].text.find(NoOpenerReason), std::string::npos);
    EXPECT_EQ(core.DoubleClick(dir_ + "/gone.TXT"), 0);
    ASSERT_EQ(services.boxes.size(), 5u);
    EXPECT_NE(services.boxes[4].text.find("It does not exist."), std::string::npos);
}

// OneLine turns each CRLF, lone CR or lone LF into one blank. No blank is added where one already
// precedes the break, and none is added for a leading break. Bytes above 0x7F pass through
// unchanged.
TEST(LocalSearchCoreOneLine, FoldedPiecesAreJoinedByOneBlank) {
    struct Case {
        const char* field;
        const char* line;
    } cases[] = {
        {"Welder wanted", "Welder wanted"},
        {"Welder\r\nwanted", "Welder wanted"},
        {"a\r\nb\r\nc", "a b c"},
        {"a \r\nb", "a b"},    // a blank already there
        {"a\nb\rc", "a b c"},  // lone LF and CR
        {"\r\na", "a"},
        {"", ""},
        {"caf\xe9\r\nbar", "caf\xe9 bar"},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalSearchCore::OneLine(c.field), c.line) << c.field;
}

}  // namespace
