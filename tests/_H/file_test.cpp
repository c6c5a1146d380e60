/*
 * Tests for File, Node, WINNode and the directory listing helpers. File holds a path that
 * QualifyPath completes with the current directory when it has no '/', plus at most one stream.
 * SetName fails only on a path that cannot be completed, and closes the stream when the name
 * changes. Open never creates or writes files. Node splits a path into drive, path and name parts
 * and rebuilds it with a chosen separator, and it has a text form. WINNode fills a Node from the
 * entry on disk, and ListDirectoryNodes turns a directory into a Node array ordered by name with
 * "." and ".." first.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "_H/File.h"
#include "_H/array"
#include "tests/support/TestGuards.h"
#include "tests/support/TestHome.h"

namespace {

// 14 May 2002 09:30:00 UTC.
const std::time_t kMay2002 = 1021368600;

// Rebuilds a Node's full path with the given separator as a std::string for comparison.
std::string Full(const Node& n, char sep = '/') {
    zstring out;
    n.GetFullPath(out, sep);
    return out.c_str();
}

// Resolves symlinks in a path so expected paths match the ones the code reports. Falls back to p
// unchanged if realpath fails.
std::string RealPath(const std::string& p) {
    char buf[PATH_MAX];
    return ::realpath(p.c_str(), buf) ? buf : p;
}

}  // namespace

// ---- File: paths ----

TEST(File, QualifyPathPutsTheCurrentDirectoryBeforeBareNames) {
    TestHome h;
    CwdGuard cwd(h.home());
    ASSERT_TRUE(cwd.ok());
    // Expected results are built from the guard's own reading of the current directory.
    const std::string d = cwd.dir();
    struct Case {
        std::string in, out;
        int valid;
    } cases[] = {
        {"a.txt", d + "/a.txt", 1},
        {"", d + "/", 1},
        {"docs/a.txt", "docs/a.txt", 1},  // holds a '/': left as it is
        {"/news/a.TXT", "/news/a.TXT", 1},
        {"/", "/", 1},
        {"dir\\name", d + "/dir\\name", 1},  // '\' is an ordinary byte here
        // Every byte but NUL is a path's own.
        {"a?b", d + "/a?b", 1},
        {"/x/a|b", "/x/a|b", 1},
        {"C:a.txt", d + "/C:a.txt", 1},
        {"/c:/docs", "/c:/docs", 1},
        {"/news/*\"<>:|?", "/news/*\"<>:|?", 1},
    };
    // QualifyPath returns 1 in every case. It prefixes the current directory and '/' only when the
    // input has no '/' at all, so "docs/a.txt" stays relative and "" becomes the directory plus
    // '/'.
    for (const Case& c : cases) {
        zstring p(c.in.c_str());
        EXPECT_EQ(File::QualifyPath(p), c.valid) << "'" << c.in << "'";
        EXPECT_EQ(std::string(p.c_str()), c.out) << "'" << c.in << "'";
    }
}

TEST(File, QualifyPathTakesCurrentDirectoriesBeyond260Characters) {
    TestHome h;
    std::string deep = h.root();
    // Nests 60-character directories until the path is at least 700 characters, well beyond the
    // 260 in the test's name. Each mkdir must succeed.
    while (deep.size() < 700) {
        deep += "/" + std::string(60, 'q');
        ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
    }
    CwdGuard cwd(deep);
    ASSERT_TRUE(cwd.ok());
    zstring p("article.TXT");
    EXPECT_EQ(File::QualifyPath(p), 1);
    EXPECT_EQ(std::string(p.c_str()), cwd.dir() + "/article.TXT");
}

TEST(File, IsValidNameTable) {
    struct Case {
        const char* name;
        int mode, valid;
    } cases[] = {
        {"/DOCS/a.txt", 1, 1},
        {"a.txt", 1, 1},
        {"/", 1, 1},
        {"", 1, 0},
        {"", 0, 0},
        // A path takes every byte; a name every byte but '/'.
        {"C:", 1, 1},
        {"a:b:c", 1, 1},
        {"/x:y", 1, 1},
        {"a?.txt", 1, 1},
        {"a|b", 1, 1},
        {"a\"b", 1, 1},
        {"a>b", 1, 1},
        {"/news/*\"<>:|?/x", 1, 1},
        {"tab\there", 1, 1},
        {"\x01\x7f\xff", 1, 1},
        {"a*b", 0, 1},
        {"<a>", 0, 1},
        {"a:b", 0, 1},
        {"Re_ a_b_", 0, 1},
        {"back\\slash", 0, 1},
        {"\x01\x7f\xff", 0, 1},
        {"sub/a.txt", 0, 0},
        {"/", 0, 0},
        {"a/", 0, 0},
    };
    // Mode 1 checks a whole path and mode 0 a single name. Both refuse an empty string, and mode 0
    // also refuses any '/'; every other byte is accepted.
    for (const Case& c : cases)
        EXPECT_EQ(File::IsValidName(c.name, c.mode), c.valid)
            << "'" << c.name << "' mode " << c.mode;
}

TEST(File, StartsAsDefaultFileInTheCurrentDirectory) {
    TestHome h;
    CwdGuard cwd(h.home());
    ASSERT_TRUE(cwd.ok());
    // A new File names "default.file" in the current directory, holds no stream, and that file
    // does not exist.
    File f;
    EXPECT_EQ(std::string(f.Name().c_str()), cwd.dir() + "/default.file");
    EXPECT_EQ(f.Stream(), nullptr);
    EXPECT_EQ(f.Exists(), 0);
}

// The one path the system cannot take: an empty one, which stays empty when
// the current directory is gone and cannot be read.
class FileInRemovedDirectory : public ::testing::Test {
protected:
    // Creates a directory, enters it through the guard and then removes it, so the current
    // directory can no longer be read. The guard must enter before rmdir, and it restores the
    // earlier directory at teardown.
    void SetUp() override {
        ASSERT_TRUE(platform::MakeDirectory(gone_));
        cwd_ = std::make_unique<CwdGuard>(gone_);
        ASSERT_TRUE(cwd_->ok());
        ASSERT_EQ(::rmdir(gone_.c_str()), 0);
    }
    TestHome home_;
    // Members initialize in declaration order, so home_ exists before gone_ calls home_.path.
    const std::string gone_ = home_.path("gone");
    std::unique_ptr<CwdGuard> cwd_;
};

TEST_F(FileInRemovedDirectory, SetNameKeepsTheOldNameWhenThePathIsUnusable) {
    File f;
    const std::string good = home_.path("a.TXT");
    EXPECT_EQ(f.SetName(good.c_str()), 1);
    EXPECT_EQ(std::string(f.Name().c_str()), good);
    // Completing an empty name needs the unreadable current directory, so SetName returns 0 and
    // keeps the previous name.
    EXPECT_EQ(f.SetName(""), 0);
    EXPECT_EQ(std::string(f.Name().c_str()), good);
    // Any other byte is a path's own.
    for (const char* odd : {"what?.TXT", "a:b", "<y>", "*|\""}) {
        const std::string path = home_.path(odd);
        EXPECT_EQ(f.SetName(path.c_str()), 1) << odd;
        EXPECT_EQ(std::string(f.Name().c_str()), path) << odd;
    }
}

TEST_F(FileInRemovedDirectory, SetNameClosesTheOpenStream) {
    ASSERT_TRUE(WriteFileBytes(home_.path("one.TXT"), "first"));
    ASSERT_TRUE(WriteFileBytes(home_.path("two?.TXT"), "second"));
    File f;
    ASSERT_EQ(f.SetName(home_.path("one.TXT").c_str()), 1);
    // A successful SetName closes the open stream, leaving Stream null. The failed SetName below
    // leaves the new stream in place.
    platform::FileStream* s = f.Open(std::ios::in | std::ios::binary);
    ASSERT_TRUE(s && *s);
    ASSERT_EQ(f.SetName(home_.path("two?.TXT").c_str()), 1);
    EXPECT_EQ(f.Stream(), nullptr);
    // An unusable name leaves the stream open.
    s = f.Open(std::ios::in | std::ios::binary);
    ASSERT_TRUE(s && *s);
    EXPECT_EQ(f.SetName(""), 0);
    EXPECT_EQ(f.Stream(), s);
}

// ---- File: the file on disk ----

TEST(File, ExistsOnlyForReadableRegularFiles) {
    TestHome h;
    ASSERT_TRUE(WriteFileBytes(h.path("file"), "x"));
    ASSERT_TRUE(WriteFileBytes(h.path("empty"), ""));
    ASSERT_EQ(::symlink(h.path("file").c_str(), h.path("link").c_str()), 0);
    ASSERT_EQ(::symlink(h.path("gone").c_str(), h.path("dangling").c_str()), 0);
    // Exists gives 1 only for readable regular files, with a symlink judged by its target.
    // Dangling links, FIFOs, directories and missing names give 0.
    ASSERT_EQ(::mkfifo(h.path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(h.path("dir").c_str(), 0700), 0);
    struct Case {
        const char* name;
        int exists;
    } cases[] = {
        {"file", 1}, {"empty", 1}, {"link", 1},    {"dangling", 0},
        {"fifo", 0}, {"dir", 0},   {"missing", 0},
    };
    for (const Case& c : cases) {
        File f;
        ASSERT_EQ(f.SetName(h.path(c.name).c_str()), 1);
        EXPECT_EQ(f.Exists(), c.exists) << c.name;
    }
}

TEST(File, ExistsIsFalseForAFileThatCannotBeRead) {
    // root ignores read permission, so mode 0 would not make the file unreadable.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TestHome h;
    ASSERT_TRUE(WriteFileBytes(h.path("secret"), "x"));
    ASSERT_EQ(::chmod(h.path("secret").c_str(), 0), 0);
    File f;
    ASSERT_EQ(f.SetName(h.path("secret").c_str()), 1);
    EXPECT_EQ(f.Exists(), 0);
}

// Files are written whole through platform::SaveFile only: a File opened
// without std::ios::in neither creates nor changes a file.
TEST(File, OpenNeverWritesAFile) {
    TestHome h;
    ASSERT_TRUE(WriteFileBytes(h.path("old.TXT"), "saved article"));
    const std::ios_base::openmode modes[] = {
        std::ios::out,
        std::ios::out | std::ios::binary,
        std::ios::out | std::ios::trunc,
        std::ios::app,
    };
    // For every write mode, on an existing and a missing name, Open returns a non-null stream
    // already in a failed state. The write below therefore has no effect.
    for (std::ios_base::openmode mode : modes) {
        for (const char* n : {"old.TXT", "new.TXT"}) {
            File f;
            ASSERT_EQ(f.SetName(h.path(n).c_str()), 1);
            platform::FileStream* s = f.Open(mode);
            ASSERT_NE(s, nullptr) << n;
            EXPECT_FALSE(*s) << n;
            *s << "overwrite";
        }
    }
    EXPECT_EQ(ReadFileBytes(h.path("old.TXT")), "saved article");
    EXPECT_FALSE(PathExists(h.path("new.TXT")));
}

TEST(File, ReaderGivesTheBytesAndNeverBlocksOnAFifo) {
    TestHome h;
    const std::string bytes = "Path: a\r\nSubject: b\r\n\r\n\r\nline\r\n";
    ASSERT_TRUE(WriteFileBytes(h.path("in.TXT"), bytes));
    File f;
    ASSERT_EQ(f.SetName(h.path("in.TXT").c_str()), 1);
    platform::FileStream* s = f.Open(std::ios::in | std::ios::binary);
    ASSERT_TRUE(s && *s);
    std::string back((std::istreambuf_iterator<char>(*s)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, bytes);

    ASSERT_EQ(::mkfifo(h.path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(f.SetName(h.path("fifo").c_str()), 1);
    // The FIFO has no writer, yet the stream comes back failed at once instead of waiting. A
    // missing file also gives a failed stream, never null.
    s = f.Open(std::ios::in | std::ios::binary);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(*s);
    ASSERT_EQ(f.SetName(h.path("missing").c_str()), 1);
    EXPECT_FALSE(*f.Open(std::ios::in));
}

TEST(File, OpenReplacesTheStreamItHeld) {
    TestHome h;
    ASSERT_TRUE(WriteFileBytes(h.path("r.TXT"), "abc"));
    File f;
    ASSERT_EQ(f.SetName(h.path("r.TXT").c_str()), 1);
    platform::FileStream* s = f.Open(std::ios::in);
    ASSERT_TRUE(s && *s);
    // Reading one byte advances the first stream. The second Open must start again at 'a', showing
    // a new stream replaced the old one.
    EXPECT_EQ(s->get(), 'a');
    s = f.Open(std::ios::in);
    ASSERT_TRUE(s && *s);
    EXPECT_EQ(s->get(), 'a');  // a new stream from the start
}

TEST(File, RemoveDeletesTheNamedFileOnly) {
    TestHome h;
    ASSERT_TRUE(WriteFileBytes(h.path("x.TXT"), "x"));
    ASSERT_EQ(::mkdir(h.path("d").c_str(), 0700), 0);
    File f;
    ASSERT_EQ(f.SetName(h.path("x.TXT").c_str()), 1);
    ASSERT_TRUE(*f.Open(std::ios::in));
    // Remove closes the held stream and deletes the file, returning 1. It returns 0 when nothing
    // is deleted, as for a file already gone or a directory.
    EXPECT_EQ(f.Remove(), 1);
    EXPECT_EQ(f.Stream(), nullptr);
    EXPECT_NE(::access(h.path("x.TXT").c_str(), F_OK), 0);
    EXPECT_EQ(f.Remove(), 0);  // already gone
    ASSERT_EQ(f.SetName(h.path("d").c_str()), 1);
    EXPECT_EQ(f.Remove(), 0);  // a directory stays
    EXPECT_EQ(::access(h.path("d").c_str(), F_OK), 0);
}

TEST(File, DestructionClosesTheStreamAndKeepsTheFile) {
    TestHome h;
    ASSERT_TRUE(WriteFileBytes(h.path("kept.TXT"), "kept\r\n"));
    {
        File f;
        ASSERT_EQ(f.SetName(h.path("kept.TXT").c_str()), 1);
        platform::FileStream* s = f.Open(std::ios::in | std::ios::binary);
        ASSERT_TRUE(s && *s);
        EXPECT_EQ(s->get(), 'k');
    }
    EXPECT_EQ(ReadFileBytes(h.path("kept.TXT")), "kept\r\n");
}

// ---- Node ----

TEST(Node, StartsEmpty) {
    Node n;
    EXPECT_EQ(n.flags, 0);
    EXPECT_EQ(n.notOffline, 0);
    EXPECT_EQ(n.sizeLow, 0u);
    EXPECT_EQ(n.sizeHigh, 0u);
    EXPECT_EQ(n.year, 0);
    EXPECT_EQ(n.month, 0);
    EXPECT_TRUE(n.name.is_null() && n.path.is_null() && n.drive.is_null());
    // The base Node's ReadFileInfo returns 0 even for an existing directory.
    EXPECT_EQ(n.ReadFileInfo("/etc"), 0);
}

TEST(Node, SetPathSplitsDrivePathAndName) {
    struct Case {
        const char* in;
        const char* drive;
        const char* path;
        const char* name;
        const char* full;
    } cases[] = {
        {"/DOCS/OUT/a.TXT", "", "/DOCS/OUT", "a.TXT", "/DOCS/OUT/a.TXT"},
        {"/a.TXT", "", "/", "a.TXT", "/a.TXT"},  // the root directory
        {"a.TXT", "<NODRIVE>", "<NOPATH>", "a.TXT", "<NODRIVE><NOPATH>/a.TXT"},
        {"docs/sub/a", "docs", "/sub", "a", "docs/sub/a"},
        {"docs/a", "docs", "<NOPATH>", "a", "docs<NOPATH>/a"},
        {"/DOCS/", "", "/DOCS", "", "/DOCS/"},
        {"", "<NODRIVE>", "<NOPATH>", "", "<NODRIVE><NOPATH>/"},
        {"C:\\DOCS\\a.TXT", "<NODRIVE>", "<NOPATH>", "C:\\DOCS\\a.TXT",
         "<NODRIVE><NOPATH>/C:\\DOCS\\a.TXT"},
    };
    // Only a leading '/' gives an empty drive; otherwise the first component becomes the drive.
    // Missing parts appear as the literal markers "<NODRIVE>" and "<NOPATH>", which GetFullPath
    // writes out. Backslashes are not separators.
    for (const Case& c : cases) {
        Node n;
        n.SetPath(c.in);
        EXPECT_STREQ(n.drive.c_str(), c.drive) << c.in;
        EXPECT_STREQ(n.path.c_str(), c.path) << c.in;
        EXPECT_STREQ(n.name.c_str(), c.name) << c.in;
        EXPECT_EQ(Full(n), c.full) << c.in;
    }
}

TEST(Node, GetFullPathWithAnotherSeparator) {
    Node n;
    n.SetPath("/DOCS/OUT/a.TXT");
    EXPECT_EQ(Full(n, '\\'), "\\DOCS\\OUT\\a.TXT");
    n.SetPath("/a.TXT");
    EXPECT_EQ(Full(n, '\\'), "\\a.TXT");  // no doubled separator at the root
    zstring out("old");
    // GetFullPath returns its output argument, so its result can be passed straight to SetName, as
    // the clean-up test below does.
    EXPECT_EQ(&n.GetFullPath(out, '/'), &out);
}

TEST(Node, UseForwardSlashes) {
    zstring t("C:\\DOCS\\a.TXT");
    // Every backslash becomes '/'. A null string stays null.
    Node::UseForwardSlashes(t);
    EXPECT_STREQ(t.c_str(), "C:/DOCS/a.TXT");
    zstring e;
    Node::UseForwardSlashes(e);
    EXPECT_TRUE(e.is_null());
}

namespace {
Node ExampleNode() {
    Node n;
    n.SetPath("/DOCS/a.TXT");
    n.month = 5;
    n.day = 14;
    n.year = 2002;
    n.hour = 9;
    n.minute = 30;
    n.second = 0;
    n.flags = 0x20;
    n.sizeLow = 1234;
    n.sizeHigh = 0;
    return n;
}
// The full path's length 11 and a blank, the path, then month, day, year, hour, minute, second and
// flags (0x20 written as 32), a '+', sizeLow and sizeHigh, each followed by a blank.
const char kExampleForm[] = "11 /DOCS/a.TXT5 14 2002 9 30 0 32 + 1234 0 ";
}  // namespace

TEST(Node, WriteGivesTheTextForm) {
    std::ostringstream os;
    ExampleNode().write(os);
    EXPECT_EQ(os.str(), kExampleForm);

    Node bare;
    bare.SetPath("a.TXT");
    std::ostringstream os2;
    bare.write(os2);
    // A relative path's full form includes the markers, so its length is 23 and every field is 0.
    EXPECT_EQ(os2.str(), "23 <NODRIVE><NOPATH>/a.TXT0 0 0 0 0 0 0 + 0 0 ");
}

TEST(Node, ReadTakesTheTextFormBack) {
    // Two forms back to back check that read takes exactly one form, final blank included, leaving
    // nothing after the second.
    std::istringstream is(std::string(kExampleForm) + kExampleForm);
    for (int i = 0; i < 2; ++i) {
        Node n;
        ASSERT_TRUE(n.read(is)) << i;
        EXPECT_EQ(Full(n), "/DOCS/a.TXT");
        EXPECT_STREQ(n.path.c_str(), "/DOCS");
        EXPECT_EQ(n.month, 5);
        EXPECT_EQ(n.day, 14);
        EXPECT_EQ(n.year, 2002);
        EXPECT_EQ(n.hour, 9);
        EXPECT_EQ(n.minute, 30);
        EXPECT_EQ(n.second, 0);
        EXPECT_EQ(n.flags, 0x20);
        EXPECT_EQ(n.sizeLow, 1234u);
        EXPECT_EQ(n.sizeHigh, 0u);
    }
    EXPECT_EQ(is.peek(), EOF);
}

TEST(Node, ReadWithoutSizesKeepsTheOldOnes) {
    // Ends right after the flags' blank.
    {
        // The sizes are optional. Without the '+' the read still succeeds and sizeLow and sizeHigh
        // keep their earlier values.
        std::istringstream is("11 /DOCS/a.TXT5 14 2002 9 30 0 32 ");
        Node n;
        n.sizeLow = 7;
        n.sizeHigh = 8;
        n.read(is);
        EXPECT_FALSE(is.fail());
        EXPECT_EQ(n.flags, 32);
        EXPECT_EQ(n.sizeLow, 7u);
        EXPECT_EQ(n.sizeHigh, 8u);
    }
    // Another character there is put back for the next reader.
    {
        // The character found where '+' would be is put back for the next reader.
        std::istringstream is("11 /DOCS/a.TXT5 14 2002 9 30 0 32 x");
        Node n;
        n.sizeLow = 7;
        ASSERT_TRUE(n.read(is));
        EXPECT_EQ(n.sizeLow, 7u);
        EXPECT_EQ(is.get(), 'x');
    }
}

TEST(Node, RoundTripKeepsBigSizesAndRootEntries) {
    Node n = ExampleNode();
    n.SetPath("/big.iso");
    // sizeHigh holds the upper 32 bits; this size is 0x189ABCDEF bytes, and a sizeLow above the
    // signed int range must survive the round trip.
    n.sizeLow = 0x89ABCDEFu;
    n.sizeHigh = 1;
    std::stringstream ss;
    n.write(ss);
    Node back;
    ASSERT_TRUE(back.read(ss));
    EXPECT_EQ(Full(back), "/big.iso");
    EXPECT_STREQ(back.path.c_str(), "/");
    EXPECT_EQ(back.sizeLow, 0x89ABCDEFu);
    EXPECT_EQ(back.sizeHigh, 1u);
}

TEST(Node, ReadOfDamagedFormsFailsTheStream) {
    // An empty input, a too-short path, a non-numeric field and a negative length all fail the
    // stream, and month keeps its earlier value.
    for (const char* bad : {"", "5 ab", "11 /DOCS/a.TXT5 14 x", "-3 abc"}) {
        std::istringstream is(bad);
        Node n;
        n.month = 3;
        n.read(is);
        EXPECT_TRUE(is.fail()) << "'" << bad << "'";
        EXPECT_EQ(n.month, 3) << "'" << bad << "'";
    }
}

TEST(Node, CopiesAreDeepAndLiveInAnArray) {
    Array<Node, unsigned int> list;
    Node n = ExampleNode();
    // The Array holds deep copies, so changing n afterwards does not reach list entries. The
    // padding slot list[1] is a default Node.
    list[0] = n;
    list[2] = n;
    n.SetPath("/other/b.TXT");
    EXPECT_EQ(Full(list[0]), "/DOCS/a.TXT");
    EXPECT_EQ(Full(list[2]), "/DOCS/a.TXT");
    EXPECT_EQ(list[2].sizeLow, 1234u);
    EXPECT_TRUE(list[1].name.is_null());
}

// ---- WINNode ----

TEST(WINNode, StatFillsTheNodeFromTheEntry) {
    TestHome h;
    ZoneGuard zone("UTC0");
    // Real path so the expected path part matches what ReadFileInfo reports. With the zone set to
    // UTC, the mtime kMay2002 reads back as 14 May 2002 09:30:00.
    const std::string dir = RealPath(h.root());
    ASSERT_TRUE(WriteFileBytes(dir + "/a.TXT", std::string(1234, 'x')));
    SetMtime(dir + "/a.TXT", kMay2002);
    WINNode n;
    // A plain writable file of 1234 bytes gives sizeLow 1234, sizeHigh 0, flags 0 and notOffline
    // 1.
    ASSERT_EQ(n.ReadFileInfo((dir + "/a.TXT").c_str()), 1);
    EXPECT_EQ(Full(n), dir + "/a.TXT");
    EXPECT_STREQ(n.drive.c_str(), "");
    EXPECT_EQ(std::string(n.path.c_str()), dir);
    EXPECT_STREQ(n.name.c_str(), "a.TXT");
    EXPECT_EQ(n.sizeLow, 1234u);
    EXPECT_EQ(n.sizeHigh, 0u);
    EXPECT_EQ(n.flags, 0);
    EXPECT_EQ(n.notOffline, 1);
    EXPECT_EQ(n.month, 5);
    EXPECT_EQ(n.day, 14);
    EXPECT_EQ(n.year, 2002);
    EXPECT_EQ(n.hour, 9);
    EXPECT_EQ(n.minute, 30);
    EXPECT_EQ(n.second, 0);
}

TEST(WINNode, StatAttributes) {
    TestHome h;
    const std::string d = h.root();
    ASSERT_EQ(::mkdir((d + "/sub").c_str(), 0700), 0);
    ASSERT_TRUE(WriteFileBytes(d + "/.hidden", "x"));
    ASSERT_TRUE(WriteFileBytes(d + "/ro", "x"));
    ASSERT_EQ(::chmod((d + "/ro").c_str(), 0444), 0);
    ASSERT_EQ(::symlink("sub", (d + "/link").c_str()), 0);
    struct Case {
        const char* name;
        unsigned flags;
    } cases[] = {{"sub", 0x10}, {".hidden", 0x02}, {"ro", 0x01}, {"link", 0}};
    for (const Case& c : cases) {
        WINNode n;
        ASSERT_EQ(n.Stat((d + "/" + c.name).c_str()), 1) << c.name;
        EXPECT_EQ(n.flags, c.flags) << c.name;
    }
}

TEST(WINNode, StatGivesTheSizeHalvesOfABigFile) {
    TestHome h;
    const std::string p = h.path("big");
    ASSERT_TRUE(WriteFileBytes(p, ""));
    // 0x140000000 bytes is 4 GiB plus 1 GiB, so sizeHigh is 1 and sizeLow 0x40000000. The test is
    // skipped where a sparse file cannot be made.
    if (::truncate(p.c_str(), 0x140000000LL) != 0) GTEST_SKIP() << "no sparse files";
    WINNode n;
    ASSERT_EQ(n.Stat(p.c_str()), 1);
    EXPECT_EQ(n.sizeHigh, 1u);
    EXPECT_EQ(n.sizeLow, 0x40000000u);
}

TEST(WINNode, StatOfMissingEntriesLeavesTheNode) {
    TestHome h;
    WINNode n;
    n.SetPath("/keep/me");
    n.month = 4;
    // A missing path, an empty string, a trailing '/' and "/" all make Stat return 0 and leave the
    // earlier fields unchanged.
    for (std::string p : {h.path("missing"), std::string(), h.root() + "/", std::string("/")}) {
        EXPECT_EQ(n.Stat(p.c_str()), 0) << p;
        EXPECT_EQ(Full(n), "/keep/me") << p;
        EXPECT_EQ(n.month, 4) << p;
    }
}

TEST(WINNode, StatGivesFullPathsForRelativeAndRootPaths) {
    TestHome h;
    ASSERT_EQ(::mkdir(h.path("sub").c_str(), 0700), 0);
    ASSERT_TRUE(WriteFileBytes(h.path("sub/x.TXT"), "x"));
    ASSERT_TRUE(WriteFileBytes(h.path("y.TXT"), "y"));
    CwdGuard cwd(h.root());
    ASSERT_TRUE(cwd.ok());
    WINNode n;
    // A relative path is made absolute against the current directory, and "/tmp" has only the root
    // before its name.
    ASSERT_EQ(n.Stat("y.TXT"), 1);
    EXPECT_EQ(Full(n), cwd.dir() + "/y.TXT");
    ASSERT_EQ(n.Stat("sub/x.TXT"), 1);
    EXPECT_EQ(Full(n), cwd.dir() + "/sub/x.TXT");
    ASSERT_EQ(n.Stat("/tmp"), 1);
    EXPECT_EQ(Full(n), "/tmp");
    EXPECT_EQ(n.flags & Node::kDirectory, Node::kDirectory);
}

// ---- Directory helpers ----

namespace {
// Ten files named f00.TXT to f09.TXT, written in reverse order.
std::string TenFiles(const TestHome& h) {
    // Files are written in reverse, so the listing order cannot come from creation order. File i
    // holds i bytes, so sizeLow identifies it.
    const std::string dir = RealPath(h.root()) + "/ten";
    ::mkdir(dir.c_str(), 0700);
    for (int i = 9; i >= 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "/f%02d.TXT", i);
        WriteFileBytes(dir + name, std::string(static_cast<size_t>(i), 'x'));
    }
    return dir;
}
}  // namespace

TEST(Directory, ListDirectoryNodesListsEveryEntryByName) {
    TestHome h;
    const std::string dir = TenFiles(h);
    unsigned int count = 99;
    // count is output only: it starts at 99 and becomes 12, the ten files plus "." and "..". A max
    // of 0 sets no limit.
    std::unique_ptr<Node[]> nodes = ListDirectoryNodes(count, 0, dir.c_str());
    ASSERT_NE(nodes, nullptr);
    ASSERT_EQ(count, 12u);
    EXPECT_EQ(CountDirectoryEntries(dir.c_str()), 12u);
    EXPECT_STREQ(nodes[0].name.c_str(), ".");
    EXPECT_STREQ(nodes[1].name.c_str(), "..");
    EXPECT_EQ(nodes[0].flags & Node::kDirectory, Node::kDirectory);
    EXPECT_EQ(nodes[0].flags & Node::kHidden, 0);
    for (unsigned int i = 2; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02u.TXT", i - 2);
        EXPECT_STREQ(nodes[i].name.c_str(), name);
        EXPECT_EQ(Full(nodes[i]), dir + "/" + name);
        EXPECT_STREQ(nodes[i].drive.c_str(), "");
        EXPECT_EQ(std::string(nodes[i].path.c_str()), dir);
        EXPECT_EQ(nodes[i].sizeLow, i - 2);
        EXPECT_EQ(nodes[i].flags & Node::kDirectory, 0);
        EXPECT_EQ(nodes[i].notOffline, 1);
        EXPECT_GE(nodes[i].year, 2000);
    }
}

TEST(Directory, ListDirectoryNodesStopsAtMax) {
    TestHome h;
    const std::string dir = TenFiles(h);
    ASSERT_EQ(::unlink((dir + "/f00.TXT").c_str()), 0);
    ASSERT_EQ(::unlink((dir + "/f01.TXT").c_str()), 0);
    ASSERT_EQ(::unlink((dir + "/f02.TXT").c_str()), 0);
    ASSERT_EQ(::mkdir((dir + "/a").c_str(), 0700), 0);  // now 10 entries
    unsigned int count = 0;
    // With max 3 only the first three come back: ".", "..", then "a", which sorts before
    // "f03.TXT".
    std::unique_ptr<Node[]> nodes = ListDirectoryNodes(count, 3, dir.c_str());
    ASSERT_NE(nodes, nullptr);
    ASSERT_EQ(count, 3u);
    EXPECT_STREQ(nodes[0].name.c_str(), ".");
    EXPECT_STREQ(nodes[1].name.c_str(), "..");
    EXPECT_STREQ(nodes[2].name.c_str(), "a");
    EXPECT_EQ(nodes[2].flags, Node::kDirectory);
    nodes = ListDirectoryNodes(count, 50, dir.c_str());
    EXPECT_EQ(count, 10u);  // max above the count changes nothing
}

TEST(Directory, ListDirectoryNodesOfAnUnusableDirectoryGivesNone) {
    TestHome h;
    ASSERT_TRUE(WriteFileBytes(h.path("plain"), "x"));
    for (const std::string& d : {h.path("missing"), h.path("plain")}) {
        unsigned int count = 5;
        // A missing path or a regular file gives null and count 0, and nothing is counted.
        EXPECT_EQ(ListDirectoryNodes(count, 0, d.c_str()), nullptr) << d;
        EXPECT_EQ(count, 0u) << d;
        EXPECT_EQ(CountDirectoryEntries(d.c_str()), 0u) << d;
    }
}

TEST(Directory, ListDirectoryNodesOfAnEmptyDirectoryHasOnlyItsDotEntries) {
    TestHome h;
    ASSERT_EQ(::mkdir(h.path("empty").c_str(), 0700), 0);
    unsigned int count = 0;
    std::unique_ptr<Node[]> nodes = ListDirectoryNodes(count, 0, h.path("empty").c_str());
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(nodes[0].name.c_str(), ".");
    EXPECT_STREQ(nodes[1].name.c_str(), "..");
}

TEST(Directory, WithoutADirectoryTheCurrentOneIsListed) {
    TestHome h;
    const std::string dir = TenFiles(h);
    CwdGuard cwd(dir);
    ASSERT_TRUE(cwd.ok());
    // No argument and an empty string both mean the current directory.
    EXPECT_EQ(CountDirectoryEntries(), 12u);
    EXPECT_EQ(CountDirectoryEntries(""), 12u);
    unsigned int count = 0;
    std::unique_ptr<Node[]> nodes = ListDirectoryNodes(count, 0);
    ASSERT_EQ(count, 12u);
    EXPECT_EQ(Full(nodes[2]), cwd.dir() + "/f00.TXT");
}

TEST(Directory, EveryListedNodeNamesItsFile) {
    // Relative directories, trailing '/' and the root all give full paths
    // that name the listed entries.
    TestHome h;
    const std::string dir = TenFiles(h);
    CwdGuard cwd(RealPath(h.root()));
    ASSERT_TRUE(cwd.ok());
    // Relative names, a trailing '/', "./" and the root must each give nodes with absolute full
    // paths, no "//", and names lstat finds, including "." and "..".
    for (const std::string& d : {std::string("ten"), std::string("ten/"), dir + "/",
                                 std::string("./ten"), std::string("/")}) {
        unsigned int count = 0;
        std::unique_ptr<Node[]> nodes = ListDirectoryNodes(count, 0, d.c_str());
        ASSERT_GT(count, 2u) << d;
        for (unsigned int i = 0; i < count; ++i) {
            const std::string full = Full(nodes[i]);
            EXPECT_EQ(full[0], '/') << d << ": " << full;
            EXPECT_EQ(full.find("//"), std::string::npos) << d << ": " << full;
            struct stat st;
            EXPECT_EQ(::lstat(full.c_str(), &st), 0) << d << ": " << full;
        }
    }
}

TEST(Directory, RootEntriesGiveNoDoubledSeparator) {
    unsigned int count = 0;
    std::unique_ptr<Node[]> nodes = ListDirectoryNodes(count, 0, "/");
    ASSERT_GT(count, 2u);
    std::set<std::string> names;
    // With '\\' as separator a root entry reads "\tmp", so the root adds no extra separator.
    for (unsigned int i = 0; i < count; ++i) names.insert(Full(nodes[i], '\\'));
    EXPECT_EQ(names.count("\\tmp"), 1u);
}

TEST(Directory, TheCleanUpListingSeesFilesAndDirectoriesApart) {
    // What the main window's clean-up does: delete every entry without 0x10.
    TestHome h;
    const std::string dir = TenFiles(h);
    ASSERT_EQ(::mkdir((dir + "/keep").c_str(), 0700), 0);
    unsigned int count = 0;
    std::unique_ptr<Node[]> nodes = ListDirectoryNodes(count, 0, dir.c_str());
    ASSERT_EQ(count, 13u);
    int removed = 0;
    for (unsigned int i = 0; i < count; ++i) {
        // Entries flagged as directories, "." and ".." among them, are skipped. The ten files are
        // removed, leaving ".", ".." and keep.
        if (nodes[i].flags & Node::kDirectory) continue;
        File f;
        zstring full;
        ASSERT_EQ(f.SetName(nodes[i].GetFullPath(full, '/')), 1);
        removed += f.Remove();
    }
    EXPECT_EQ(removed, 10);
    EXPECT_EQ(CountDirectoryEntries(dir.c_str()), 3u);  // ".", ".." and keep
}
