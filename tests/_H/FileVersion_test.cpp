/*
 * Tests FileVersion's header: its defaults, the exact bytes write produces, and how ReadAndCheck
 * handles a header that is present, absent, short or damaged. It also tests FileTime's local date
 * fields taken from a file's modification time. Expected headers are whole byte strings: the
 * magic, then each text as its length, a blank and the text, then the version's eight bytes. Read
 * tests check the stream's state and position as well as the result, because the body is read from
 * wherever ReadAndCheck leaves the stream.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <sys/time.h>
#include <utility>

#include "_H/FileVersion.h"
#include "_H/ProgramId.h"
#include "_H/zstring.h"
#include "tests/support/TestGuards.h"
#include "tests/support/TestHome.h"

namespace {

const std::string kMagic(
    "\xFE"
    "vELm"
    "\xFF",
    6);

std::string Fixture(const char* name) { return ReadFileBytes(TestDataDir() + "/_H/" + name); }

std::string Bytes(const FileVersion& h) {
    std::ostringstream os;
    h.write(os);
    return os.str();
}

// Little-endian bytes of a double, written out by hand.
std::string VersionBytes(double v) {
    // Only 1.0 and 3.0 are known; any other value gives an empty string, so a comparison against
    // it fails.
    if (v == 1.0) return std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8);
    if (v == 3.0) return std::string("\x00\x00\x00\x00\x00\x00\x08\x40", 8);
    return std::string();
}

}  // namespace

TEST(FileVersion, NewHeaderDefaults) {
    FileVersion h;
    // A header not yet read reports not valid and version 0.
    EXPECT_EQ(h.IsValid(), 0);
    EXPECT_EQ(h.Version(), 0.0);
    EXPECT_STREQ(h.Label().c_str(), "May 30 2002");
    zstring module;
    ProgramId().ModuleName(module);
    EXPECT_STREQ(h.Name().c_str(), module.c_str());
    EXPECT_STREQ(h.Name().c_str(), "test_foundation");
}

TEST(FileVersion, WritesGoldenHeaders) {
    struct Case {
        const char* fixture;
        const char* name;
        double version;
        size_t bodyLength;
    };
    const Case cases[] = {
        {"fileversion_search.bin", "Tal*WIK", 3.0, 6},  // followed by "4 body"
        {"fileversion_settings.bin", "Harvox", 1.0, 0},
    };
    for (const Case& c : cases) {
        std::string golden = Fixture(c.fixture);
        // The golden file holds the header plus body bytes; cutting bodyLength off the end leaves
        // the header alone, so the six bytes of "4 body" are dropped for the first case.
        ASSERT_GT(golden.size(), c.bodyLength) << c.fixture;
        golden.resize(golden.size() - c.bodyLength);
        FileVersion h;
        h.SetDate("Quenbarrow Edition");
        h.SetName(c.name);
        h.SetVersion(c.version);
        EXPECT_EQ(Bytes(h), golden) << c.fixture;
        // The header ends with the version's eight bytes.
        EXPECT_EQ(golden.substr(golden.size() - 8), VersionBytes(c.version));
    }
}

TEST(FileVersion, ConstructorHeaderBytes) {
    FileVersion h;
    h.SetVersion(3.0);
    // Each text is preceded by its length: 11 for the 11-character label, 15 for the 15-character
    // module name.
    const std::string expected =
        kMagic + "11 May 30 2002" + "15 test_foundation" + VersionBytes(3.0);
    EXPECT_EQ(Bytes(h), expected);
}

TEST(FileVersion, ReadsGoldenHeaderAndLeavesBody) {
    std::ifstream in(TestDataDir() + "/_H/fileversion_search.bin", std::ios::binary);
    ASSERT_TRUE(in);
    FileVersion h;
    EXPECT_EQ(h.ReadAndCheck(in), 1);
    EXPECT_TRUE(in);
    EXPECT_STREQ(h.Label().c_str(), "Quenbarrow Edition");
    EXPECT_STREQ(h.Name().c_str(), "Tal*WIK");
    EXPECT_EQ(h.Version(), 3.0);
    zstring body;
    body.read_stream(in);
    EXPECT_TRUE(in);
    EXPECT_STREQ(body.c_str(), "body");
}

TEST(FileVersion, MissingMagicPutsStreamBack) {
    std::string nearMagic = kMagic;
    nearMagic[5] = '\xFE';
    // Three near misses: a headerless file, the magic with its last byte changed, and the magic's
    // six bytes in another order.
    const std::string cases[] = {
        Fixture("fileversion_headerless.bin"),  // "3 abc2 de"
        nearMagic + "3 abc",
        std::string("vELm\xFF\xFE", 6) + "3 abc",
    };
    for (const std::string& bytes : cases) {
        ASSERT_GE(bytes.size(), 6u);
        std::istringstream is(bytes);
        FileVersion h;
        EXPECT_EQ(h.ReadAndCheck(is), 0);
        EXPECT_TRUE(is);
        // Position 0 shows that the six bytes read while looking for the magic were put back.
        EXPECT_EQ(is.tellg(), 0);
        EXPECT_STREQ(h.Label().c_str(), "May 30 2002");
        // get returns an int, so the first byte is compared as unsigned char to match it.
        EXPECT_EQ(is.get(), static_cast<unsigned char>(bytes[0]));
    }
    // A file reader finds the headerless content from its start.
    std::ifstream in(TestDataDir() + "/_H/fileversion_headerless.bin", std::ios::binary);
    FileVersion h;
    EXPECT_EQ(h.ReadAndCheck(in), 0);
    zstring a, b;
    a.read_stream(in);
    b.read_stream(in);
    EXPECT_TRUE(in);
    EXPECT_STREQ(a.c_str(), "abc");
    EXPECT_STREQ(b.c_str(), "de");
}

TEST(FileVersion, ReadPutsBackToWhereItStarted) {
    std::istringstream is("1 x" + std::string("ABCDEF") + "2 yz");
    zstring first;
    first.read_stream(is);
    FileVersion h;
    // The stream goes back to where ReadAndCheck began (offset 3, after "1 x"), not to its start,
    // so the next byte is 'A'.
    EXPECT_EQ(h.ReadAndCheck(is), 0);
    EXPECT_EQ(is.get(), 'A');
}

// A stream that can be read but not positioned, like a pipe.
class UnseekableBuf : public std::streambuf {
public:
    explicit UnseekableBuf(std::string bytes) : bytes_(std::move(bytes)) {
        // Only a get area is set and no seek is overridden, so std::streambuf's default seeking
        // reports failure, as a pipe would.
        setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
    }

private:
    std::string bytes_;
};

TEST(FileVersion, UnseekableStream) {
    // With the magic the header reads as usual.
    UnseekableBuf good(Fixture("fileversion_search.bin"));
    std::istream withHeader(&good);
    FileVersion h;
    EXPECT_EQ(h.ReadAndCheck(withHeader), 1);
    EXPECT_TRUE(withHeader);
    EXPECT_STREQ(h.Name().c_str(), "Tal*WIK");
    // Without it the six bytes cannot be put back: the stream is failed
    // rather than read on from the wrong place.
    UnseekableBuf bad(Fixture("fileversion_headerless.bin"));
    std::istream headerless(&bad);
    FileVersion none;
    EXPECT_EQ(none.ReadAndCheck(headerless), 0);
    // The six bytes already consumed cannot be returned, so the stream is left failed.
    EXPECT_TRUE(headerless.fail());
}

TEST(FileVersion, ShortFileFailsStream) {
    // Lengths 0, 3 and 5 are all shorter than the six-byte magic.
    for (const std::string& bytes : {std::string(), std::string("abc"), kMagic.substr(0, 5)}) {
        std::istringstream is(bytes);
        FileVersion h;
        EXPECT_EQ(h.ReadAndCheck(is), 0) << bytes.size();
        EXPECT_TRUE(is.fail()) << bytes.size();
    }
    std::istringstream failed("whatever");
    failed.setstate(std::ios::failbit);
    FileVersion h;
    // A stream that has already failed gives 0.
    EXPECT_EQ(h.ReadAndCheck(failed), 0);
}

TEST(FileVersion, EmptyLabelRoundTrip) {
    FileVersion h;
    h.SetDate("");
    h.SetName(nullptr);
    h.SetVersion(1.0);
    const std::string bytes = Bytes(h);
    // An empty label and a null name are both written as "0 ".
    EXPECT_EQ(bytes, kMagic + "0 " + "0 " + VersionBytes(1.0));
    std::istringstream is(bytes);
    FileVersion back;
    EXPECT_EQ(back.ReadAndCheck(is), 1);
    EXPECT_TRUE(is);
    EXPECT_STREQ(back.Label().c_str(), "");
    EXPECT_STREQ(back.Name().c_str(), "");
    EXPECT_EQ(back.Version(), 1.0);
}

TEST(FileVersion, RoundTripKeepsOddTexts) {
    FileVersion h;
    // Length-prefixed texts survive blanks, CR and LF unchanged.
    h.SetDate("label with blanks\r\nand a line");
    h.SetName("Tal*WIK");
    h.SetVersion(2.75);
    std::stringstream ss;
    h.write(ss);
    FileVersion back;
    EXPECT_EQ(back.ReadAndCheck(ss), 1);
    EXPECT_STREQ(back.Label().c_str(), "label with blanks\r\nand a line");
    EXPECT_STREQ(back.Name().c_str(), "Tal*WIK");
    EXPECT_EQ(back.Version(), 2.75);
}

TEST(FileVersion, DamagedTextsKeepValidAndFailStream) {
    const std::string cases[] = {
        kMagic + "99 ab",                         // label longer than the file
        kMagic + "x",                             // no label length
        kMagic + "3 abc" + "7 Tal",               // name cut short
        kMagic + "3 abc" + "7 Tal*WIK" + "\x01",  // version cut short
    };
    for (const std::string& bytes : cases) {
        std::istringstream is(bytes);
        FileVersion h;
        // The magic was found, so the result is still 1 even though the texts after it are broken;
        // the failed stream is what reports the damage.
        EXPECT_EQ(h.ReadAndCheck(is), 1);
        EXPECT_TRUE(is.fail());
    }
    std::istringstream is(kMagic + "99 ab");
    FileVersion h;
    h.ReadAndCheck(is);
    // A label longer than the remaining data leaves Label empty.
    EXPECT_STREQ(h.Label().c_str(), "");
}

TEST(FileTime, MissingFileGivesZeroDate) {
    TestHome home;
    FileTime missing((home.path("no-such-file")).c_str());
    // A missing file and a null path both give the all-zero date.
    EXPECT_STREQ(missing.DateString(), "00-00-0000");
    FileTime none(nullptr);
    EXPECT_STREQ(none.DateString(), "00-00-0000");
}

TEST(FileTime, LastWriteDateInLocalTime) {
    TestHome home;
    const std::string path = home.path("newsgroup.list.download");
    ASSERT_TRUE(WriteFileBytes(path, "alt.test 2 1 y\n"));
    struct timeval times[2] = {{1022801400, 0}, {1022801400, 0}};  // 30 May 2002 23:30 UTC
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
    struct Case {
        const char* zone;
        const char* date;
        int hour;
    };
    // The stamp is 23:30 in UTC; central Europe is on summer time (UTC+2) in May, so there it is
    // 01:30 on the next day.
    const Case cases[] = {
        {"UTC0", "05-30-2002", 23},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "05-31-2002", 1},  // already the next day there
    };
    for (const Case& c : cases) {
        ZoneGuard zone(c.zone);
        FileTime t(path.c_str());
        EXPECT_STREQ(t.DateString(), c.date) << c.zone;
        EXPECT_EQ(t.Hour(), c.hour);
        EXPECT_EQ(t.Minute(), 30);
        EXPECT_EQ(t.Second(), 0);
    }
}

TEST(FileTime, SetFromFileTime) {
    ZoneGuard zone("UTC0");
    TestHome home;
    FileTime t(home.path("missing").c_str());
    EXPECT_EQ(t.SetFromFileTime(static_cast<time_t>(1022761800)), 1);  // 30 May 2002 12:30
    EXPECT_STREQ(t.DateString(), "05-30-2002");
    EXPECT_EQ(t.Hour(), 12);
    // A value too large to convert gives 0 and resets the fields to the zero date and hour 0.
    EXPECT_EQ(t.SetFromFileTime(static_cast<time_t>(LLONG_MAX)), 0);
    EXPECT_STREQ(t.DateString(), "00-00-0000");
    EXPECT_EQ(t.Hour(), 0);
}
