/*
 * Tests the platform file-system layer against real files in a fresh scratch home made per test.
 * It covers converting an instant to local calendar fields, sorted directory listings and entry
 * stats, and exclusive creation and non-blocking opening for reading. It also covers FileStream
 * over a raw descriptor, and SaveFile/SaveWholeFile, which write beside a target and publish it
 * only on a successful Commit. Several tests switch process-wide settings (time zone, umask, sync
 * call, publish way, failing closes) and reset them after the call under test. Sync effects are
 * read from the global CountedSyncs totals as differences taken before and after each save.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include "platform/FileSystem.h"
#include "tests/support/TestGuards.h"
#include "tests/support/TestHome.h"

namespace {

// 14 May 2002 09:30:00 UTC.
const std::time_t kMay2002 = 1021368600;

// Reduces entries to their names in listing order, so a whole listing is compared with one
// EXPECT_EQ.
std::vector<std::string> Names(const std::vector<platform::FileEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
}

}  // namespace

// One fixed instant under four POSIX TZ strings, where the number is hours west of UTC: EST5 gives
// 09:30 − 5 = 04:30, JST-9 gives 09:30 + 9 = 18:30, and HST10 gives 09:30 − 10 = 23:30 on the
// 13th, so the day must roll back. Months are 1-based (May is 5) and the year is given in full,
// unlike raw struct tm fields.
TEST(FileSystem, ToLocalTimeGivesCalendarFieldsOfTheZone) {
    struct Case {
        const char* tz;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {"UTC0", 2002, 5, 14, 9, 30, 0},
        {"EST5", 2002, 5, 14, 4, 30, 0},
        {"JST-9", 2002, 5, 14, 18, 30, 0},
        {"HST10", 2002, 5, 13, 23, 30, 0},  // the day before
    };
    for (const Case& c : cases) {
        // Scoped to one iteration, so each case's expectations rest on its own zone only; the <<
        // c.tz on each check names the failing zone.
        ZoneGuard zone(c.tz);
        platform::LocalTimeFields f;
        ASSERT_TRUE(platform::ToLocalTime(kMay2002, f)) << c.tz;
        EXPECT_EQ(f.year, c.year) << c.tz;
        EXPECT_EQ(f.month, c.month) << c.tz;
        EXPECT_EQ(f.day, c.day) << c.tz;
        EXPECT_EQ(f.hour, c.hour) << c.tz;
        EXPECT_EQ(f.minute, c.minute) << c.tz;
        EXPECT_EQ(f.second, c.second) << c.tz;
    }
}

// The expected order agrees with comparing bytes: '!' (0x21) and '-' (0x2D) precede '.' (0x2E),
// which precedes 'A'. '.' and '..' are reported, not filtered out.
TEST(FileSystem, ListDirectorySortsByNameAndKeepsDotEntries) {
    TestHome h;
    const std::string dir = h.path("list");
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    // Created out of order; "!first" and "-dash" sort before ".".
    for (const char* n : {"zeta.TXT", "Alpha.TXT", "beta.TXT", "!first", "-dash", ".hidden"})
        ASSERT_TRUE(WriteFileBytes(dir + "/" + n, "x"));
    // A subdirectory shows that directories sort among files by name instead of being grouped
    // first.
    ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0700), 0);

    std::vector<platform::FileEntry> entries;
    ASSERT_TRUE(platform::ListDirectory(dir, entries));
    EXPECT_EQ(Names(entries),
              (std::vector<std::string>{"!first", "-dash", ".", "..", ".hidden", "Alpha.TXT",
                                        "beta.TXT", "sub", "zeta.TXT"}));
    // The count must match the listing, dot entries included: nine here.
    EXPECT_EQ(platform::CountDirectoryEntries(dir), entries.size());
}

TEST(FileSystem, ListDirectoryDescribesEachEntryWithoutFollowingLinks) {
    TestHome h;
    // Pinned to UTC so the file's modification time converts back to exactly 09:30:00 on 14 May
    // 2002.
    ZoneGuard zone("UTC0");
    const std::string dir = h.path("kinds");
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_TRUE(WriteFileBytes(dir + "/file", "12345"));
    SetMtime(dir + "/file", kMay2002);
    ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0700), 0);
    // The link points at a directory, yet it must be reported as a link and not as a directory, so
    // entries describe the link itself.
    ASSERT_EQ(::symlink("sub", (dir + "/link").c_str()), 0);
    // A FIFO must be reported as neither regular nor directory.
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);

    std::vector<platform::FileEntry> entries;
    ASSERT_TRUE(platform::ListDirectory(dir, entries));
    ASSERT_EQ(Names(entries), (std::vector<std::string>{".", "..", "fifo", "file", "link", "sub"}));
    // The indices follow the sorted order asserted just above; that ASSERT ends the test before
    // these references could index past the end.
    const auto& fifo = entries[2];
    const auto& file = entries[3];
    const auto& link = entries[4];
    const auto& sub = entries[5];
    EXPECT_TRUE(entries[0].IsDirectory());
    EXPECT_TRUE(entries[1].IsDirectory());
    EXPECT_FALSE(fifo.IsRegular());
    EXPECT_FALSE(fifo.IsDirectory());
    EXPECT_TRUE(file.IsRegular());
    EXPECT_EQ(file.size, 5u);
    EXPECT_EQ(file.lastWrite.year, 2002);
    EXPECT_EQ(file.lastWrite.month, 5);
    EXPECT_EQ(file.lastWrite.day, 14);
    EXPECT_EQ(file.lastWrite.hour, 9);
    EXPECT_EQ(file.lastWrite.minute, 30);
    EXPECT_EQ(file.lastWrite.second, 0);
    EXPECT_TRUE(link.IsSymlink());
    EXPECT_FALSE(link.IsDirectory());
    EXPECT_TRUE(sub.IsDirectory());
}

TEST(FileSystem, ListDirectoryOfWhatIsNoDirectoryFails) {
    TestHome h;
    ASSERT_TRUE(WriteFileBytes(h.path("plain"), "x"));
    // Three non-directories: a missing path, a plain file and the empty string.
    for (const std::string& d : {h.path("missing"), h.path("plain"), std::string()}) {
        // Starting with one element shows that a failed listing clears its output instead of
        // leaving stale entries.
        std::vector<platform::FileEntry> entries(1);
        EXPECT_FALSE(platform::ListDirectory(d, entries)) << d;
        EXPECT_TRUE(entries.empty()) << d;
        EXPECT_EQ(platform::CountDirectoryEntries(d), 0u) << d;
    }
}

// By default StatEntry describes the link itself and names the entry by its last path component;
// passing true follows it to the 3-byte regular target. Missing and empty paths fail.
TEST(FileSystem, StatEntryFollowsLinksOnlyWhenAsked) {
    TestHome h;
    ASSERT_TRUE(WriteFileBytes(h.path("target"), "abc"));
    ASSERT_EQ(::symlink(h.path("target").c_str(), h.path("link").c_str()), 0);
    platform::FileEntry e;
    ASSERT_TRUE(platform::StatEntry(h.path("link"), e));
    EXPECT_EQ(e.name, "link");
    EXPECT_TRUE(e.IsSymlink());
    ASSERT_TRUE(platform::StatEntry(h.path("link"), e, true));
    EXPECT_TRUE(e.IsRegular());
    EXPECT_EQ(e.size, 3u);
    EXPECT_FALSE(platform::StatEntry(h.path("none"), e));
    EXPECT_FALSE(platform::StatEntry("", e));
}

// Read-only is judged by the owner write bit alone: 0444 has it clear, and the freshly written
// file is expected to keep it.
TEST(FileSystem, ReadOnlyIsTheMissingOwnerWriteBit) {
    TestHome h;
    ASSERT_TRUE(WriteFileBytes(h.path("ro"), "x"));
    ASSERT_EQ(::chmod(h.path("ro").c_str(), 0444), 0);
    ASSERT_TRUE(WriteFileBytes(h.path("rw"), "x"));
    platform::FileEntry ro, rw;
    ASSERT_TRUE(platform::StatEntry(h.path("ro"), ro));
    ASSERT_TRUE(platform::StatEntry(h.path("rw"), rw));
    EXPECT_TRUE(ro.IsReadOnly());
    EXPECT_FALSE(rw.IsReadOnly());
}

TEST(FileSystem, CurrentDirectoryCanBeChangedAndRead) {
    TestHome h;
    std::string before;
    ASSERT_TRUE(platform::CurrentDirectory(before));
    {
        // The guard is built on the starting directory, so this block's directory changes do not
        // carry into later tests.
        CwdGuard guard(before);
        ASSERT_TRUE(platform::ChangeDirectory(h.home()));
        std::string now;
        ASSERT_TRUE(platform::CurrentDirectory(now));
        char real[PATH_MAX];
        // CurrentDirectory is expected to report a resolved path, so the home is passed through
        // realpath first. Comparing with the raw path would fail wherever that path goes through a
        // link.
        ASSERT_NE(::realpath(h.home().c_str(), real), nullptr);
        EXPECT_EQ(now, real);
        // Failed changes, the empty path included, must leave the process where it was, as the
        // re-read below checks.
        EXPECT_FALSE(platform::ChangeDirectory(h.path("missing")));
        EXPECT_FALSE(platform::ChangeDirectory(""));
        ASSERT_TRUE(platform::CurrentDirectory(now));
        EXPECT_EQ(now, real);
    }
}

TEST(FileSystem, CurrentDirectoryLongerThan260Characters) {
    TestHome h;
    std::string deep = h.root();
    // Each step adds 51 characters (a slash plus a 50-character name) until the path passes 600,
    // far beyond 260. A short fixed buffer in CurrentDirectory would fail here.
    while (deep.size() < 600) {
        deep += "/" + std::string(50, 'd');
        ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
    }
    // The guard moves into the deep directory; ok() reports whether that worked.
    CwdGuard guard(deep);
    ASSERT_TRUE(guard.ok());
    std::string now;
    ASSERT_TRUE(platform::CurrentDirectory(now));
    EXPECT_GT(now.size(), 600u);
    // The path must end in a full 50-'d' component, so it was not cut short.
    EXPECT_EQ(now.substr(now.size() - 50), std::string(50, 'd'));
}

TEST(FileSystem, CreateExclusiveMakesOnlyNewFiles) {
    TestHome h;
    // The umask is fixed at 022 only around the call and restored before any ASSERT, so the 0644
    // check does not depend on the runner's umask.
    mode_t old = ::umask(022);
    int fd = platform::CreateExclusive(h.path("new.TXT"));
    ::umask(old);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "hi", 2), 2);
    ::close(fd);
    struct stat st;
    // lstat rather than stat, so a link left in place of the new file would fail the S_ISREG
    // check.
    ASSERT_EQ(::lstat(h.path("new.TXT").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // An existing file, a symlink to one and a dangling symlink are all refused,
    // and nothing behind them changes.
    ASSERT_TRUE(WriteFileBytes(h.path("old.TXT"), "keep"));
    ASSERT_EQ(::symlink(h.path("old.TXT").c_str(), h.path("link.TXT").c_str()), 0);
    ASSERT_EQ(::symlink(h.path("nowhere.TXT").c_str(), h.path("dangling.TXT").c_str()), 0);
    // Every refusal must set EEXIST, a dangling link included, so creation never makes a link's
    // missing target. new.TXT, existing now, is refused too.
    for (const char* n : {"old.TXT", "link.TXT", "dangling.TXT", "new.TXT"}) {
        // Cleared first so a leftover EEXIST cannot satisfy the check.
        errno = 0;
        EXPECT_EQ(platform::CreateExclusive(h.path(n)), -1) << n;
        EXPECT_EQ(errno, EEXIST) << n;
    }
    EXPECT_EQ(ReadFileBytes(h.path("old.TXT")), "keep");
    EXPECT_EQ(ReadFileBytes(h.path("new.TXT")), "hi");
    EXPECT_NE(::access(h.path("nowhere.TXT").c_str(), F_OK), 0);
    // A missing parent folder and the empty path both give -1; their errno is not checked.
    EXPECT_EQ(platform::CreateExclusive(h.path("no/such/dir.TXT")), -1);
    EXPECT_EQ(platform::CreateExclusive(""), -1);
}

TEST(FileSystem, CreateExclusiveTakesTheGivenMode) {
    TestHome h;
    // An explicit mode is honoured. 0600 has no group or other bits, so a umask that clears only
    // those leaves it as given.
    int fd = platform::CreateExclusive(h.path("private"), 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct stat st;
    ASSERT_EQ(::stat(h.path("private").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(FileSystem, OpenForReadingTakesRegularFilesOnlyAndNeverBlocks) {
    TestHome h;
    ASSERT_TRUE(WriteFileBytes(h.path("file"), "data"));
    ASSERT_EQ(::symlink(h.path("file").c_str(), h.path("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(h.path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(h.path("dir").c_str(), 0700), 0);

    int fd = platform::OpenForReading(h.path("file"));
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);  // blocking reads afterwards
    char buf[8];
    // Asking for 8 bytes of the 4-byte file returns exactly 4.
    EXPECT_EQ(::read(fd, buf, sizeof buf), 4);
    ::close(fd);
    fd = platform::OpenForReading(h.path("link"));
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);

    // A FIFO without a writer would block a plain open; it is refused at once.
    for (const char* n : {"fifo", "dir", "missing"})
        EXPECT_EQ(platform::OpenForReading(h.path(n)), -1) << n;
    // /dev/null can be opened, but it is a device and not a regular file, so it is refused.
    EXPECT_EQ(platform::OpenForReading("/dev/null"), -1);
    EXPECT_EQ(platform::OpenForReading(""), -1);
}

TEST(FileSystem, RemoveMakeAndKindTests) {
    TestHome h;
    ASSERT_TRUE(WriteFileBytes(h.path("file"), "x"));
    ASSERT_EQ(::mkfifo(h.path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(h.path("file").c_str(), h.path("link").c_str()), 0);

    // MakeDirectory fails on an existing name or a missing parent, and takes an optional mode.
    // IsRegularFile follows links but rejects FIFOs, directories and missing paths.
    EXPECT_TRUE(platform::MakeDirectory(h.path("made")));
    EXPECT_FALSE(platform::MakeDirectory(h.path("made")));  // exists already
    EXPECT_FALSE(platform::MakeDirectory(h.path("no/such")));
    EXPECT_TRUE(platform::MakeDirectory(h.path("private"), 0700));
    struct stat st;
    ASSERT_EQ(::stat(h.path("private").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_TRUE(platform::IsRegularFile(h.path("file")));
    EXPECT_TRUE(platform::IsRegularFile(h.path("link")));
    EXPECT_FALSE(platform::IsRegularFile(h.path("fifo")));
    EXPECT_FALSE(platform::IsRegularFile(h.path("made")));
    EXPECT_FALSE(platform::IsRegularFile(h.path("missing")));
    EXPECT_TRUE(platform::IsDirectory(h.path("made")));
    EXPECT_FALSE(platform::IsDirectory(h.path("file")));

    EXPECT_FALSE(platform::RemoveFile(h.path("made")));  // a directory stays
    EXPECT_TRUE(platform::IsDirectory(h.path("made")));
    EXPECT_TRUE(platform::RemoveFile(h.path("link")));  // the link, not its target
    EXPECT_TRUE(platform::IsRegularFile(h.path("file")));
    // Once the file is gone, removing it again fails, as does the empty path.
    EXPECT_TRUE(platform::RemoveFile(h.path("file")));
    EXPECT_FALSE(platform::RemoveFile(h.path("file")));
    EXPECT_FALSE(platform::RemoveFile(""));
}

TEST(FileSystem, LastWriteTimeFollowsLinks) {
    TestHome h;
    ZoneGuard zone("UTC0");
    ASSERT_TRUE(WriteFileBytes(h.path("file"), "x"));
    SetMtime(h.path("file"), kMay2002);
    ASSERT_EQ(::symlink(h.path("file").c_str(), h.path("link").c_str()), 0);
    platform::LocalTimeFields f;
    ASSERT_TRUE(platform::LastWriteTime(h.path("link"), f));
    EXPECT_EQ(f.year, 2002);
    EXPECT_EQ(f.month, 5);
    EXPECT_EQ(f.day, 14);
    EXPECT_EQ(f.hour, 9);
    // A sentinel year of 7 shows that a failed lookup leaves the output fields untouched.
    platform::LocalTimeFields untouched;
    untouched.year = 7;
    EXPECT_FALSE(platform::LastWriteTime(h.path("missing"), untouched));
    EXPECT_EQ(untouched.year, 7);
}

TEST(FileSystem, FileStreamWritesAndReadsBytesExactly) {
    TestHome h;
    std::string bytes;
    // Since 7 and 256 share no factor, i * 7 taken as a char runs through all 256 byte values, NUL
    // included. The trailing \r\n pairs show that no line-ending translation happens on write or
    // read.
    for (int i = 0; i < 50000; ++i) bytes.push_back(static_cast<char>(i * 7));
    bytes += "\r\nend\r\n";
    {
        platform::FileStream out(platform::CreateExclusive(h.path("bin")));
        ASSERT_TRUE(out.is_open());
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A successful close writes out what was buffered, keeps good() true and turns is_open()
        // false.
        out.close();
        EXPECT_TRUE(out.good());
        EXPECT_FALSE(out.is_open());
    }
    EXPECT_EQ(ReadFileBytes(h.path("bin")), bytes);

    platform::FileStream in(platform::OpenForReading(h.path("bin")));
    ASSERT_TRUE(in);
    // All 50007 bytes must come back unchanged when read through the stream.
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, bytes);
}

TEST(FileSystem, FileStreamWritesWhatItHoldsWhenDestroyed) {
    TestHome h;
    {
        // The descriptor from CreateExclusive is handed straight to the stream.
        platform::FileStream out(platform::CreateExclusive(h.path("kept.TXT")));
        ASSERT_TRUE(out);
        out << "kept\r\n";
    }
    // Without close(), destruction still writes the buffered text.
    EXPECT_EQ(ReadFileBytes(h.path("kept.TXT")), "kept\r\n");
}

TEST(FileSystem, FileStreamPutBackAndSeekAcrossItsBuffer) {
    TestHome h;
    std::string bytes(20000, 'a');
    // X and Y sit at offsets 8191 and 8192, on either side of the point the test treats as the
    // buffer's end.
    bytes[8191] = 'X';
    bytes[8192] = 'Y';
    ASSERT_TRUE(WriteFileBytes(h.path("f"), bytes));
    platform::FileStream in(platform::OpenForReading(h.path("f")));
    ASSERT_TRUE(in);
    // After skipping 8192 bytes the position is 8192 and the next byte is Y.
    in.ignore(8192);
    EXPECT_EQ(in.tellg(), std::streampos(8192));
    EXPECT_EQ(in.peek(), 'Y');
    // unget must step back across that boundary to X, and an absolute seek must reach it again.
    ASSERT_TRUE(in.unget());  // back over the buffer's end
    EXPECT_EQ(in.get(), 'X');
    EXPECT_EQ(in.get(), 'Y');
    in.seekg(8191);
    EXPECT_EQ(in.get(), 'X');
    // Seeking to the end reports 20000, the file's size, and get() then gives EOF.
    in.seekg(0, std::ios::end);
    EXPECT_EQ(in.tellg(), std::streampos(20000));
    EXPECT_EQ(in.get(), EOF);
}

TEST(FileSystem, FileStreamReportsWritesThatFail) {
    // /dev/full fails every write with ENOSPC, so whenever the stream meets the error, fail() must
    // be true after close(). Systems without it skip the test.
    int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    platform::FileStream out(fd);
    out << "some text that cannot be stored";
    out.close();
    EXPECT_TRUE(out.fail());
}

TEST(FileSystem, FileStreamWithoutDescriptorIsFailed) {
    // A stream on -1 starts failed: it is not open, output goes nowhere, get() gives EOF and
    // close() leaves it failed.
    platform::FileStream none(-1);
    EXPECT_FALSE(none.is_open());
    EXPECT_TRUE(none.fail());
    none << "x";
    EXPECT_EQ(none.get(), EOF);
    none.close();
    EXPECT_TRUE(none.fail());
}

TEST(FileSystem, FileStreamWritesWhereTheReaderStands) {
    TestHome h;
    ASSERT_TRUE(WriteFileBytes(h.path("rw"), "abcdef"));
    int fd = ::open(h.path("rw").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    platform::FileStream s(fd);
    // After two gets on a read-write descriptor, the write must land at offset 2 even if the
    // stream read further ahead, giving abXYef rather than an append.
    EXPECT_EQ(s.get(), 'a');
    EXPECT_EQ(s.get(), 'b');
    s << "XY";
    s.close();
    EXPECT_TRUE(s.good());
    EXPECT_EQ(ReadFileBytes(h.path("rw")), "abXYef");
}

// Written part by part or whole, a file is published under its name only when
// everything worked; otherwise the target stays as it was and no temporary
// file is left.
TEST(FileSystem, SaveFilePublishesWholeOrLeavesTheTargetAsItWas) {
    // What the target path holds before the save.
    enum Before { None, File, Directory };
    enum Fault { NoFault, WriteFails, NoSuchDirectory };
    // saved is the expected result of the save. taken means the failure carries EEXIST, which the
    // cases expect only when replace is false and the target file exists.
    struct Case {
        const char* what;
        Before before;
        bool whole;  // SaveWholeFile instead of the stream
        platform::SaveOptions options;
        Fault fault;
        bool saved;
        bool taken;  // failed with errno EEXIST
    } cases[] = {
        {"new file", None, false, {.mode = 0600}, NoFault, true, false},
        {"replaced", File, false, {.mode = 0640}, NoFault, true, false},
        {"replaced whole", File, true, {.mode = 0600}, NoFault, true, false},
        {"replaced, not synced",
         File,
         false,
         {.mode = 0600, .syncToDisk = false},
         NoFault,
         true,
         false},
        {"new, never replacing",
         None,
         true,
         {.mode = 0600, .replace = false},
         NoFault,
         true,
         false},
        {"kept, never replacing",
         File,
         false,
         {.mode = 0600, .replace = false},
         NoFault,
         false,
         true},
        {"kept whole, never replacing",
         File,
         true,
         {.replace = false, .syncToDisk = false},
         NoFault,
         false,
         true},
        {"write fails", File, false, {.mode = 0600}, WriteFails, false, false},
        {"write fails, never replacing",
         None,
         false,
         {.mode = 0600, .replace = false},
         WriteFails,
         false,
         false},
        {"a directory is not replaced", Directory, false, {.mode = 0600}, NoFault, false, false},
        {"no such directory", None, false, {.mode = 0600}, NoSuchDirectory, false, false},
        {"no such directory, whole", None, true, {.mode = 0600}, NoSuchDirectory, false, false},
    };
    // Eleven bytes holding a NUL and \r\n, built with an explicit length so the NUL is kept. The
    // streamed save writes them as "new" plus two 4-byte chunks: 3 + 4 + 4 = 11.
    const std::string bytes("new\0bytes\r\n", 11);
    // With umask 022 the stored mode is the requested mode less group and other write; for
    // example, 0640 and 0600 both stay as they are.
    const mode_t oldMask = ::umask(022);
    for (const Case& c : cases) {
        TestHome h;
        const std::string dir = h.path("files");
        // NoSuchDirectory is made by never creating the folder, so no temporary file can be made
        // beside the target either.
        if (c.fault != NoSuchDirectory) {
            ASSERT_TRUE(platform::MakeDirectory(dir)) << c.what;
        }
        const std::string target = dir + "/target";
        if (c.before == File) {
            ASSERT_TRUE(WriteFileBytes(target, "old")) << c.what;
        }
        if (c.before == Directory) {
            ASSERT_TRUE(platform::MakeDirectory(target)) << c.what;
        }

        bool saved;
        int error;
        if (c.whole) {
            errno = 0;
            saved = platform::SaveWholeFile(target, bytes, c.options);
            error = errno;
        } else {
            platform::SaveFile file(target, c.options);
            // Only a missing folder keeps the stream from opening. A directory at the target opens
            // fine and must fail later, at Commit.
            EXPECT_EQ(file.is_open(), c.fault != NoSuchDirectory) << c.what;
            file.stream() << "new";
            file.stream().write(bytes.data() + 3, 4);
            file.stream().write(bytes.data() + 7, 4);
            // Setting badbit after all data is written makes the stream report a failed write, and
            // Commit must then publish nothing.
            if (c.fault == WriteFails) file.stream().setstate(std::ios::badbit);
            if (file.is_open()) {
                // Beside the target while being written, without a name where it
                // never replaces one; the target is untouched.
                if (c.options.replace) {
                    EXPECT_FALSE(file.unnamed()) << c.what;
                }
                // An unnamed file leaves no temporary name in the folder; otherwise exactly one
                // temporary file is present before Commit.
                EXPECT_EQ(TemporaryFilesIn(dir).size(), file.unnamed() ? 0u : 1u) << c.what;
                if (c.before == File) {
                    EXPECT_EQ(ReadFileBytes(target), "old") << c.what;
                }
            }
            // errno is read right after Commit so later calls cannot change it. A second Commit
            // must return false whatever the first one did.
            errno = 0;
            saved = file.Commit();
            error = errno;
            EXPECT_FALSE(file.Commit()) << c.what << ": a second commit";
        }

        EXPECT_EQ(saved, c.saved) << c.what;
        if (!saved) {
            // EEXIST marks only the never-replacing refusal; other failures must carry a different
            // errno, so the two can be told apart.
            EXPECT_EQ(error == EEXIST, c.taken) << c.what << ": errno " << error;
        }
        // Whatever the outcome, no temporary file is left in the folder.
        EXPECT_TRUE(TemporaryFilesIn(dir).empty()) << c.what;
        platform::FileEntry e;
        if (c.saved) {
            EXPECT_EQ(ReadFileBytes(target), bytes) << c.what;
            ASSERT_TRUE(platform::StatEntry(target, e)) << c.what;
            // The mask 07777 includes the setuid, setgid and sticky bits, so none may be set
            // beyond the requested mode less 022.
            EXPECT_EQ(e.mode & 07777, c.options.mode & ~022u) << c.what;
        } else if (c.before == File) {
            EXPECT_EQ(ReadFileBytes(target), "old") << c.what;
        } else if (c.before == Directory) {
            EXPECT_TRUE(platform::IsDirectory(target)) << c.what;
        } else {
            // With nothing there before and nothing saved, the target must not exist at all.
            EXPECT_FALSE(platform::StatEntry(target, e)) << c.what;
        }
    }
    ::umask(oldMask);
}

// A SaveFile that goes without a Commit takes its temporary file with it.
TEST(FileSystem, SaveFileWithoutCommitLeavesNothing) {
    // Runs with and without an existing target. The flush pushes 100000 bytes to disk, so a real
    // temporary file exists and must be removed when the SaveFile is destroyed.
    for (bool existing : {false, true}) {
        TestHome h;
        const std::string target = h.path("list");
        if (existing) {
            ASSERT_TRUE(WriteFileBytes(target, "old"));
        }
        {
            platform::SaveFile file(target, {.mode = 0600});
            ASSERT_TRUE(file.is_open());
            file.stream() << std::string(100000, 'x');  // more than one buffer
            ASSERT_TRUE(file.stream().flush());
            ASSERT_EQ(TemporaryFilesIn(h.root()).size(), 1u);
        }
        EXPECT_TRUE(TemporaryFilesIn(h.root()).empty()) << existing;
        if (existing)
            EXPECT_EQ(ReadFileBytes(target), "old");
        else
            EXPECT_FALSE(platform::IsRegularFile(target));
    }
}

// A file only this user may read: each refusal breaks one condition of an
// otherwise good file (regular, not a link, owned by the effective user, no
// group or other bits, the exact size).
TEST(FileSystem, ReadPrivateFileTakesOnlyAnExactPrivateFileOfThisUser) {
    enum Change {
        Good,
        Missing,
        Shorter,
        Longer,
        GroupBits,
        OtherBits,
        OtherOwner,
        Link,
        Dir,
        Fifo
    };
    struct Case {
        const char* what;
        Change change;
        platform::PrivateRead result;
    } cases[] = {
        {"good", Good, platform::PrivateRead::Read},
        {"missing", Missing, platform::PrivateRead::Missing},
        {"a byte short", Shorter, platform::PrivateRead::Refused},
        {"a byte long", Longer, platform::PrivateRead::Refused},
        {"group may read", GroupBits, platform::PrivateRead::Refused},
        {"others may read", OtherBits, platform::PrivateRead::Refused},
        {"another owner", OtherOwner, platform::PrivateRead::Refused},
        {"a link to a good file", Link, platform::PrivateRead::Refused},
        {"a directory", Dir, platform::PrivateRead::Refused},
        {"a FIFO (refused, not waited on)", Fifo, platform::PrivateRead::Refused},
    };
    for (const Case& c : cases) {
        if (c.change == OtherOwner && ::geteuid() != 0) continue;  // only root gives files away
        TestHome h;
        const std::string path = h.path("key");
        const std::string good = h.path("good");
        ASSERT_TRUE(WriteFileBytes(good, "12345678"));
        ASSERT_EQ(::chmod(good.c_str(), 0600), 0);
        // Shorter writes 7 bytes and Longer writes 9 against the 8-byte buffer, so a size off by
        // one either way is refused.
        const char* bytes = c.change == Shorter ? "1234567" : "123456789";
        // A group or other read bit is added to an otherwise 0600 mode.
        unsigned int mode = c.change == GroupBits ? 0640 : c.change == OtherBits ? 0604 : 0600;
        // Missing creates nothing, and Link, Dir and Fifo put another kind of entry at the path.
        // The remaining cases rename the good file into place and then change its mode or owner.
        switch (c.change) {
        case Missing: break;
        case Shorter:
        case Longer:
            ASSERT_TRUE(WriteFileBytes(path, bytes));
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
            break;
        case Link: ASSERT_EQ(::symlink(good.c_str(), path.c_str()), 0); break;
        case Dir: ASSERT_TRUE(platform::MakeDirectory(path, 0700)); break;
        case Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        default:
            ASSERT_EQ(::rename(good.c_str(), path.c_str()), 0);
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
            if (c.change == OtherOwner) {
                // Gives the file to uid 12345, which differs from the effective user root; a gid
                // of -1 leaves the group as it was.
                ASSERT_EQ(::chown(path.c_str(), 12345, static_cast<gid_t>(-1)), 0);
            }
        }
        char data[8] = {};
        // The buffer is exactly the 8 bytes a good file must hold; it starts zeroed, so only a
        // successful read fills it.
        EXPECT_EQ(platform::ReadPrivateFile(path, data, sizeof data), c.result) << c.what;
        if (c.result == platform::PrivateRead::Read) {
            EXPECT_EQ(std::string(data, sizeof data), "12345678");
        }
    }
}

// A private directory: a real directory of this user without group or other
// write bits.
TEST(FileSystem, IsPrivateDirectoryRefusesLinksFilesAndSharedDirectories) {
    // Read and execute bits for group and others are allowed (0755 passes); only group or other
    // write bits (0770, 0703) fail. A link to the private own directory is still refused.
    TestHome h;
    struct Case {
        const char* name;
        unsigned int mode;  // 0: not made as a directory
        bool isPrivate;
    } cases[] = {
        {"own", 0700, true},    {"readable", 0755, true}, {"group", 0770, false},
        {"other", 0703, false}, {"file", 0, false},       {"link", 0, false},
        {"missing", 0, false},
    };
    ASSERT_TRUE(WriteFileBytes(h.path("file"), "x"));
    for (const Case& c : cases) {
        // A mode of 0 marks the non-directories: file is made above, link below, and missing
        // never.
        if (!c.mode) continue;
        ASSERT_TRUE(platform::MakeDirectory(h.path(c.name)));
        ASSERT_EQ(::chmod(h.path(c.name).c_str(), c.mode), 0);
    }
    ASSERT_EQ(::symlink(h.path("own").c_str(), h.path("link").c_str()), 0);
    for (const Case& c : cases)
        EXPECT_EQ(platform::IsPrivateDirectory(h.path(c.name)), c.isPrivate) << c.name;
}

// A file written whole with syncToDisk is put on disk, and then its folder's
// entry; without it neither is synced. Both ways of publishing, and both a
// streamed and a one-piece write.
TEST(FileSystem, SaveFileSyncsTheFileAndItsFolderWhenAsked) {
    // Eight combinations of replace, sync and whole, each writing its own target f1 to f8.
    // syncToDisk must cost exactly one file sync and one folder sync, and none without it. The
    // counters are global, so only the differences around each save are compared.
    TestHome h;
    const std::string dir = h.path("synced");
    ASSERT_TRUE(platform::MakeDirectory(dir));
    int n = 0;
    for (bool replace : {true, false})
        for (bool sync : {true, false})
            for (bool whole : {true, false}) {
                const std::string target = dir + "/f" + std::to_string(++n);
                const platform::SaveOptions options{.replace = replace, .syncToDisk = sync};
                const platform::SyncCounts before = platform::CountedSyncs();
                if (whole) {
                    ASSERT_TRUE(platform::SaveWholeFile(target, "bytes", options)) << n;
                } else {
                    platform::SaveFile file(target, options);
                    file.stream() << "bytes";
                    ASSERT_TRUE(file.Commit()) << n;
                }
                const platform::SyncCounts after = platform::CountedSyncs();
                EXPECT_EQ(after.files - before.files, sync ? 1u : 0u)
                    << "replace " << replace << ", sync " << sync << ", whole " << whole;
                EXPECT_EQ(after.directories - before.directories, sync ? 1u : 0u)
                    << "replace " << replace << ", sync " << sync << ", whole " << whole;
                EXPECT_EQ(ReadFileBytes(target), "bytes") << n;
            }
}

namespace {

// Inode numbers of the descriptors passed to RecordingFsync, in call order; cleared before each
// recorded save.
std::vector<ino_t> fsyncedInodes;

// Records which file each sync was asked for, then syncs it.
int RecordingFsync(int fd) {
    struct stat st;
    // Recording before syncing lets the test check the order of the calls: the file first, then
    // its folder.
    if (::fstat(fd, &st) == 0) fsyncedInodes.push_back(st.st_ino);
    return ::fsync(fd);
}

// Reports EIO for every sync without syncing anything.
int FailingFsync(int) {
    errno = EIO;
    return -1;
}

// Gives 0 when the path cannot be stat'ed.
ino_t InodeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// A sync counts once the system has made it: the call goes to the file's own
// descriptor, then to its folder's; one that fails fails the save, leaves the
// target as it was and counts nothing.
TEST(FileSystem, SaveFileCountsOnlyTheSyncsTheSystemMade) {
    TestHome h;
    const std::string dir = h.path("synced");
    ASSERT_TRUE(platform::MakeDirectory(dir));
    int n = 0;
    for (bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replacing" : "never replacing");
        const platform::SaveOptions options{.replace = replace, .syncToDisk = true};
        const std::string target = dir + "/f" + std::to_string(++n);

        fsyncedInodes.clear();
        // The hook replaces the sync call. nullptr is set again before the ASSERT, so a failed
        // save does not leave the hook in place.
        platform::UseSyncCall(RecordingFsync);
        platform::SyncCounts before = platform::CountedSyncs();
        const bool saved = platform::SaveWholeFile(target, "bytes", options);
        platform::SyncCounts after = platform::CountedSyncs();
        platform::UseSyncCall(nullptr);
        ASSERT_TRUE(saved);
        // The first synced descriptor must be the file now under the target's name, and the second
        // must be its folder.
        EXPECT_EQ(fsyncedInodes, (std::vector<ino_t>{InodeOf(target), InodeOf(dir)}));
        EXPECT_EQ(after.files - before.files, 1u);
        EXPECT_EQ(after.directories - before.directories, 1u);

        platform::UseSyncCall(FailingFsync);
        before = platform::CountedSyncs();
        errno = 0;
        // In the never-replacing case the target already exists. An errno other than EEXIST shows
        // that the failing sync is reported before the target is found taken.
        EXPECT_FALSE(platform::SaveWholeFile(target, "other", options));
        const int error = errno;
        after = platform::CountedSyncs();
        platform::UseSyncCall(nullptr);
        EXPECT_NE(error, EEXIST);
        // Failed syncs add nothing to the counters, and the first save's bytes stay in place.
        EXPECT_EQ(after.files, before.files);
        EXPECT_EQ(after.directories, before.directories);
        EXPECT_EQ(ReadFileBytes(target), "bytes");
        EXPECT_TRUE(TemporaryFilesIn(dir).empty());
    }

    // The stream's own sync answers alike.
    const std::string path = dir + "/stream";
    // sync_to_disk goes through the same hook; when it fails it returns false and sets failbit.
    platform::FileStream stream(platform::CreateExclusive(path, 0600));
    stream << "x";
    platform::UseSyncCall(FailingFsync);
    EXPECT_FALSE(stream.sync_to_disk());
    platform::UseSyncCall(nullptr);
    EXPECT_TRUE(stream.fail());
}

// A close that fails means the last bytes may not be in the file: nothing is
// published, whichever way the file would get its name. An unnamed file has
// its name by then, and the name is taken back.
TEST(FileSystem, ACloseThatFailsPublishesNothing) {
    using platform::PublishWay;
    // Each publish way is forced in turn for a never-replacing save, plus one replacing save. With
    // closes made to fail, Commit must return false with EIO and leave neither a target nor a
    // temporary file.
    const struct {
        const char* what;
        PublishWay way;
        bool replace;
    } cases[] = {
        {"unnamed file", PublishWay::Best, false},
        {"named temporary file", PublishWay::NamedTemporary, false},
        {"link placeholder", PublishWay::LinkPlaceholder, false},
        {"empty placeholder", PublishWay::EmptyPlaceholder, false},
        {"replacing", PublishWay::Best, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestHome h;
        const std::string target = h.path("article");
        platform::UsePublishWay(c.way);
        platform::SaveFile file(target, {.mode = 0600, .replace = c.replace, .syncToDisk = false});
        file.stream() << "bytes";
        // Where Best gives no unnamed file, the way is reset before GTEST_SKIP, which leaves the
        // whole test, so the remaining cases do not run either.
        if (c.way == PublishWay::Best && !c.replace && !file.unnamed()) {
            platform::UsePublishWay(PublishWay::Best);
            GTEST_SKIP() << "no unnamed files here";
        }
        platform::MakeClosesFail(true);
        errno = 0;
        const bool saved = file.Commit();
        const int error = errno;
        platform::MakeClosesFail(false);
        platform::UsePublishWay(PublishWay::Best);
        EXPECT_FALSE(saved);
        EXPECT_EQ(error, EIO);
        platform::FileEntry e;
        EXPECT_FALSE(platform::StatEntry(target, e));
        EXPECT_TRUE(TemporaryFilesIn(h.root()).empty());
    }
}

// Pieces written without a stream publish as the stream's would, every way:
// whole, synced when asked, nothing published when the close or the sync
// fails, nothing left without a Commit; a stream made afterwards writes on.
TEST(FileSystem, SaveFileWritesPiecesWithoutAStream) {
    using platform::PublishWay;
    // Three pieces, 3 + 3 + 5 = 11 bytes, rebuild the same content as bytes, NUL and \r\n
    // included.
    const platform::Piece pieces[] = {{"new", 3}, {"\0by", 3}, {"tes\r\n", 5}};
    const std::string bytes("new\0bytes\r\n", 11);
    // Four publish ways times replace times sync: 16 runs, each in a fresh home.
    for (const PublishWay way : {PublishWay::Best, PublishWay::NamedTemporary,
                                 PublishWay::LinkPlaceholder, PublishWay::EmptyPlaceholder})
        for (bool replace : {false, true})
            for (bool sync : {false, true}) {
                // Names the run by the way's numeric value plus its flags.
                SCOPED_TRACE(std::to_string(static_cast<int>(way)) + (replace ? " replace" : "") +
                             (sync ? " sync" : ""));
                TestHome h;
                const std::string target = h.path("article");
                const platform::SaveOptions options{
                    .mode = 0600, .replace = replace, .syncToDisk = sync};
                platform::UsePublishWay(way);
                {
                    // Gathered writes followed by destruction without Commit must leave neither a
                    // target nor a temporary file.
                    platform::SaveFile file(target, options);
                    ASSERT_TRUE(file.write_gathered(pieces, 3));
                }
                EXPECT_TRUE(TemporaryFilesIn(h.root()).empty());
                platform::FileEntry e;
                EXPECT_FALSE(platform::StatEntry(target, e));

                const platform::SyncCounts before = platform::CountedSyncs();
                {
                    platform::SaveFile file(target, options);
                    ASSERT_TRUE(file.write_gathered(pieces, 3));
                    EXPECT_TRUE(file.Commit());
                    EXPECT_FALSE(file.Commit());
                }
                const platform::SyncCounts after = platform::CountedSyncs();
                EXPECT_EQ(ReadFileBytes(target), bytes);
                EXPECT_EQ(after.files - before.files, sync ? 1u : 0u);
                EXPECT_EQ(after.directories - before.directories, sync ? 1u : 0u);

                const std::string second = h.path("second");
                {
                    // One piece, then stream output: the stream continues after the gathered
                    // bytes, giving "new and more".
                    platform::SaveFile file(second, options);
                    ASSERT_TRUE(file.write_gathered(pieces, 1));
                    file.stream() << " and more";
                    EXPECT_TRUE(file.Commit());
                }
                EXPECT_EQ(ReadFileBytes(second), "new and more");

                const std::string closed = h.path("closed");
                {
                    platform::SaveFile file(closed, options);
                    ASSERT_TRUE(file.write_gathered(pieces, 3));
                    // A failing close after gathered writes fails Commit with EIO and publishes
                    // nothing.
                    platform::MakeClosesFail(true);
                    errno = 0;
                    EXPECT_FALSE(file.Commit());
                    EXPECT_EQ(errno, EIO);
                    platform::MakeClosesFail(false);
                }
                EXPECT_FALSE(platform::StatEntry(closed, e));

                // A failing sync matters only when syncing was asked for.
                if (sync) {
                    const std::string unsynced = h.path("unsynced");
                    platform::UseSyncCall(FailingFsync);
                    {
                        platform::SaveFile file(unsynced, options);
                        ASSERT_TRUE(file.write_gathered(pieces, 3));
                        EXPECT_FALSE(file.Commit());
                    }
                    platform::UseSyncCall(nullptr);
                    EXPECT_FALSE(platform::StatEntry(unsynced, e));
                }
                EXPECT_TRUE(TemporaryFilesIn(h.root()).empty());
                // Put back at the end of each run so the next run, and later tests, start from
                // Best.
                platform::UsePublishWay(PublishWay::Best);
            }

    // No file to write to: the pieces fail, as the stream would.
    platform::SaveFile nowhere("/nonexistent-folder/x", {.replace = false});
    // The folder does not exist, so the SaveFile never opens, and both the gathered write and
    // Commit fail.
    EXPECT_FALSE(nowhere.is_open());
    EXPECT_FALSE(nowhere.write_gathered(pieces, 3));
    EXPECT_FALSE(nowhere.Commit());
}
