/*
 * Tests Registry::GetDefaultNewsServer, which fills a zstring with a news server name and returns
 * 1, or returns 0 and leaves the zstring untouched. If the NNTPSERVER variable is set at all, it
 * is the only source. Otherwise the first word of the file whose path is passed in is used.
 * ServerVariable clears the variable for each test and restores it afterwards, so results do not
 * depend on the caller's environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "_H/Registry.h"
#include "tests/support/TestHome.h"

namespace {

// Sets or unsets NNTPSERVER for one test and puts the old value back.
class ServerVariable {
public:
    // Records whether the variable existed and what it held, then unsets it. had_ is needed
    // because an unset variable and one set to "" both leave saved_ empty.
    ServerVariable() {
        const char* old = std::getenv("NNTPSERVER");
        had_ = old != nullptr;
        if (old) saved_ = old;
        ::unsetenv("NNTPSERVER");
    }
    // Restores exactly the recorded state, so a test that called Set leaves nothing behind for the
    // next test.
    ~ServerVariable() {
        if (had_)
            ::setenv("NNTPSERVER", saved_.c_str(), 1);
        else
            ::unsetenv("NNTPSERVER");
    }
    void Set(const std::string& v) { ::setenv("NNTPSERVER", v.c_str(), 1); }

private:
    bool had_ = false;
    std::string saved_;
};

}  // namespace

TEST(Registry, TheVariableIsTheValue) {
    TestHome h;
    ServerVariable var;
    const std::string file = h.path("nntpserver");
    // The file holds a usable word, so a case that returns 0 shows that a set but rejected
    // variable does not fall back to the file.
    ASSERT_TRUE(WriteFileBytes(file, "from.file\n"));
    struct Case {
        std::string value;
        int result;
    } cases[] = {
        {"news.example.org", 1},    {"", 1},  // set but empty: an empty name
        {std::string(259, 'n'), 1}, {std::string(260, 'n'), 0},
        {std::string(300, 'n'), 0},
    };
    // Names of 259 bytes pass and names of 260 or more give 0. A variable set to "" still gives 1
    // with an empty name. Each case uses a fresh Registry and the sentinel "unchanged", so a
    // rejected case proves the output was never written.
    for (const Case& c : cases) {
        var.Set(c.value);
        zstring out("unchanged");
        Registry reg;
        EXPECT_EQ(reg.GetDefaultNewsServer(out, file.c_str()), c.result) << c.value.size();
        EXPECT_EQ(std::string(out.c_str()), c.result ? c.value : "unchanged") << c.value.size();
    }
}

TEST(Registry, WithoutTheVariableTheFilesFirstWord) {
    TestHome h;
    ServerVariable var;
    const std::string file = h.path("nntpserver");
    struct Case {
        std::string content;
        int result;
        std::string server;
    } cases[] = {
        {"news.local\n", 1, "news.local"},
        {"  \t\r\n news.local second words\nother.host\n", 1, "news.local"},
        {"news.local", 1, "news.local"},  // no line end
        {"news.local\r\n", 1, "news.local"},
        {std::string(259, 'w') + "\n", 1, std::string(259, 'w')},
        {std::string(260, 'w') + "\n", 0, ""},
        {"", 0, ""},
        {" \n\t\n", 0, ""},
        {std::string("host") + '\0' + "tail", 1, "host"},
    };
    // These cases show the file rules: leading spaces, tabs and line ends are skipped, and the
    // word ends at whitespace or at a NUL byte. A missing final line end is accepted. An empty
    // file, a blank file or a 260-byte word gives 0.
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileBytes(file, c.content));
        zstring out("unchanged");
        Registry reg;
        EXPECT_EQ(reg.GetDefaultNewsServer(out, file.c_str()), c.result) << c.content;
        EXPECT_EQ(std::string(out.c_str()), c.result ? c.server : "unchanged") << c.content;
    }
}

TEST(Registry, NoVariableAndNoUsableFileGivesNone) {
    TestHome h;
    ServerVariable var;
    ASSERT_EQ(::mkfifo(h.path("fifo").c_str(), 0600), 0);  // must not block
    ASSERT_EQ(::mkdir(h.path("dir").c_str(), 0700), 0);
    // A missing path, a FIFO, a directory and an empty path each give 0 with the output untouched.
    for (const std::string& f : {h.path("missing"), h.path("fifo"), h.path("dir"), std::string()}) {
        zstring out("unchanged");
        Registry reg;
        EXPECT_EQ(reg.GetDefaultNewsServer(out, f.c_str()), 0) << f;
        EXPECT_STREQ(out.c_str(), "unchanged") << f;
    }
    zstring out("unchanged");
    // A null file name is an ordinary failure, not a crash.
    EXPECT_EQ(Registry().GetDefaultNewsServer(out, nullptr), 0);
}

TEST(Registry, TheVariableComesBeforeTheFile) {
    TestHome h;
    ServerVariable var;
    const std::string file = h.path("nntpserver");
    ASSERT_TRUE(WriteFileBytes(file, "from.file\n"));
    var.Set("from.variable");
    zstring out;
    // With both sources usable, the variable's value is the one returned.
    ASSERT_EQ(Registry().GetDefaultNewsServer(out, file.c_str()), 1);
    EXPECT_STREQ(out.c_str(), "from.variable");
}

TEST(Registry, ValueDescriptionNamesTheLinuxSources) {
    RegistryData d;
    // A default RegistryData names the variable and the file as its two sources and starts with
    // null data.
    EXPECT_STREQ(d.variableName.c_str(), "NNTPSERVER");
    EXPECT_STREQ(d.fileName.c_str(), "/etc/nntpserver");
    EXPECT_TRUE(d.data.is_null());
}
