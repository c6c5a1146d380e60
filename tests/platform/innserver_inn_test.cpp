// The private INN2 server of the test fixture, seen through a raw NNTP client.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/InnServer.h"
#include "tests/support/NntpTestClient.h"
#include "tests/support/TestHome.h"

// The process environment, passed to the spawned fixture script as it is.
extern char** environ;

namespace {

// Name of the running gtest test, used to build a group name that no other test uses.
std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// The body of an ARTICLE reply (after the empty line), undotted, CR LF ends.
std::string BodyOf(const std::string& article) {
    // The first empty line ends the headers, so the body starts 4 bytes after "\r\n\r\n". A reply
    // with no empty line gives "".
    size_t at = article.find("\r\n\r\n");
    return at == std::string::npos ? "" : article.substr(at + 4);
}

// Runs tests/servers/inn-fixture.sh CMD DIR; its exit status.
int RunFixture(const std::string& cmd, const std::string& dir) {
    // The script is found relative to TestDataDir.
    std::string script = TestDataDir() + "/../servers/inn-fixture.sh";
    std::vector<std::string> args = {"bash", script, cmd, dir};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Only stdin and stdout go to /dev/null, so the script's stderr still reaches the test log.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    // posix_spawnp looks up bash in PATH. A failed spawn gives -1, and so does a child ended by a
    // signal.
    int rc = posix_spawnp(&pid, "bash", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A process that still runs (a zombie left to a parent that does not reap counts as ended).
bool Running(long pid) {
    // In /proc/PID/stat the state letter follows the command name in parentheses. rfind finds the
    // last ')' because the name itself may hold one. For "123 (innd) S ...", close is 9 and
    // line[11] is 'S'.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // A pid of 0 or less, such as the -1 from EnvNumber for a missing key, counts as not running.
    if (pid <= 0 || !std::getline(stat, line)) return false;
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Reads DIR/env as KEY=NUMBER lines and returns the number on the first line that starts with
// "KEY=". Gives -1 when the file or the key is missing. std::stol throws when the value is not a
// number.
long EnvNumber(const std::string& dir, const std::string& key) {
    std::ifstream in(dir + "/env");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

}  // namespace

// A second start over the same state must kill the old processes, and stop must end only this
// directory's server.
TEST(InnFixture, ReplacesAStaleStateAndStopsOnlyItsOwn) {
    TestHome home;
    const std::string dir = home.path("state");
    // The destructor runs stop even when an ASSERT returns early, so no private server outlives
    // the test.
    struct StopAtEnd {
        std::string dir;
        ~StopAtEnd() { RunFixture("stop", dir); }
    } stopAtEnd{dir};
    ASSERT_EQ(RunFixture("start", dir), 0);
    const long innd = EnvNumber(dir, "innd_pid"), nnrpd = EnvNumber(dir, "nnrpd_pid");
    ASSERT_TRUE(Running(innd) && Running(nnrpd));

    // Starting over the state left by the first start: the pids read above must no longer run.
    ASSERT_EQ(RunFixture("start", dir), 0);  // over the old state
    EXPECT_FALSE(Running(innd));
    EXPECT_FALSE(Running(nnrpd));
    InnServer inn(dir);
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    EXPECT_EQ(NntpReplyCode(inn.GroupLine("junk")), 211) << inn.Error();
    const long innd2 = EnvNumber(dir, "innd_pid");
    // The port is kept so the test can show that nothing listens on it after stop.
    const int port = inn.Port();

    ASSERT_EQ(RunFixture("stop", dir), 0);
    EXPECT_FALSE(Running(innd2));
    // Stop also removes the env file from the state directory.
    EXPECT_FALSE(std::ifstream(dir + "/env").good());
    NntpTestClient c;
    EXPECT_FALSE(c.Connect("127.0.0.1", port, false));
    EXPECT_EQ(RunFixture("stop", dir), 0);  // stopping twice is harmless

    // A default-constructed InnServer is the fixture's shared instance, which stopping the private
    // directory must leave running.
    InnServer shared;  // the fixture's own instance runs on
    ASSERT_TRUE(shared.Ok()) << shared.Error();
    EXPECT_EQ(NntpReplyCode(shared.GroupLine("junk")), 211) << shared.Error();
}

TEST(InnServer, MissingStateIsAClearFailure) {
    InnServer inn("/nonexistent/inn2-state");
    EXPECT_FALSE(inn.Ok());
    EXPECT_NE(inn.Error().find("/nonexistent/inn2-state/env"), std::string::npos) << inn.Error();
    EXPECT_FALSE(inn.CreateGroup("a.b"));
}

TEST(InnServer, PostedArticlesAreReadWithoutModeReader) {
    InnServer inn;
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    const std::string g = InnServer::UniqueGroupName(TestName());
    ASSERT_TRUE(inn.CreateGroup(g)) << inn.Error();
    // An empty group reports count 0, low 1 and high 0.
    EXPECT_EQ(inn.GroupLine(g), "211 0 1 0 " + g);
    EXPECT_FALSE(inn.CreateGroup("Bad Name;rm"));
    // A CR LF in the subject would add a Control header, and Post refuses it with -1.
    EXPECT_EQ(inn.Post(g, InnArticle{.subject = "x\r\nControl: cancel <a@b>"}), -1);

    // Lines that start with dots, and a lone ".", check dot-stuffing in both directions: the body
    // read back must hold the same lines, ended by CR LF.
    const std::string body = "first line\n.leading dot\n..two dots\n.\nlast\n";
    std::vector<std::string> ids;
    for (int i = 1; i <= 3; ++i) {
        InnArticle a{.subject = "Subject " + std::to_string(i), .body = body};
        // Post gives the new article number (1, 2, 3 in order) and fills a.messageId.
        ASSERT_EQ(inn.Post(g, a), i) << inn.Error();
        ids.push_back(a.messageId);
    }

    NntpTestClient c;
    ASSERT_TRUE(c.Connect(inn.Host(), inn.Port())) << c.Error();
    EXPECT_EQ(NntpReplyCode(c.Greeting()), 200) << c.Greeting();
    EXPECT_EQ(c.Command("GROUP " + g), "211 3 1 3 " + g);
    // Only the "223 2 <id>" prefix is compared, so any text after the id may vary.
    EXPECT_EQ(c.Command("STAT 2").substr(0, 6 + ids[1].size()), "223 2 " + ids[1]);
    ASSERT_EQ(NntpReplyCode(c.Command("ARTICLE 1")), 220);
    std::string art;
    ASSERT_TRUE(c.ReadMultiline(art)) << c.Error();
    EXPECT_NE(art.find("Subject: Subject 1\r\n"), std::string::npos);
    EXPECT_NE(art.find("Message-ID: " + ids[0] + "\r\n"), std::string::npos);
    EXPECT_EQ(BodyOf(art), "first line\r\n.leading dot\r\n..two dots\r\n.\r\nlast\r\n");
    c.Close();

    // After the cancel, STAT 2 must give 423 while article 3 remains.
    ASSERT_TRUE(inn.Cancel(ids[1])) << inn.Error();
    // A new session after Close, so the group state is read fresh.
    ASSERT_TRUE(c.Connect(inn.Host(), inn.Port())) << c.Error();
    EXPECT_EQ(NntpReplyCode(c.Command("GROUP " + g)), 211);
    EXPECT_EQ(NntpReplyCode(c.Command("STAT 2")), 423);
    EXPECT_EQ(NntpReplyCode(c.Command("STAT 3")), 223);
}

TEST(InnServer, AuthenticatingReader) {
    InnServer inn;
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    const std::string g = InnServer::UniqueGroupName(TestName());
    ASSERT_TRUE(inn.CreateGroup(g)) << inn.Error();

    NntpTestClient c;
    ASSERT_TRUE(c.Connect(inn.Host(), inn.AuthPort())) << c.Error();
    EXPECT_EQ(NntpReplyCode(c.Greeting()), 200) << c.Greeting();
    // 480: the authenticating port refuses GROUP before AUTHINFO.
    EXPECT_EQ(NntpReplyCode(c.Command("GROUP " + g)), 480);
    EXPECT_EQ(NntpReplyCode(c.Command("AUTHINFO USER " + inn.User())), 381);
    // Wrong password gives 481. The connection is then closed and reopened, so the good login
    // starts a new exchange.
    EXPECT_EQ(NntpReplyCode(c.Command("AUTHINFO PASS wrong" + inn.Password())), 481);
    c.Close();

    ASSERT_TRUE(c.Connect(inn.Host(), inn.AuthPort())) << c.Error();
    EXPECT_EQ(NntpReplyCode(c.Command("AUTHINFO USER " + inn.User())), 381);
    EXPECT_EQ(NntpReplyCode(c.Command("AUTHINFO PASS " + inn.Password())), 281);
    EXPECT_EQ(c.Command("GROUP " + g), "211 0 1 0 " + g);
}

TEST(InnServer, LargeArticleAndBulkFeed) {
    InnServer inn;
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    const std::string g = InnServer::UniqueGroupName(TestName());
    ASSERT_TRUE(inn.CreateGroup(g)) << inn.Error();

    // PostBulk returns how many articles it posted, and all 500 must land as articles 1 to 500.
    ASSERT_EQ(inn.PostBulk(g, 500, 3000), 500u) << inn.Error();
    EXPECT_EQ(inn.GroupLine(g), "211 500 1 500 " + g);

    // A 1 << 20 = 1048576-byte body, which becomes article 501 after the bulk.
    InnArticle big{.subject = "Big", .body = InnServer::MakeBody(1 << 20)};
    ASSERT_EQ(inn.Post(g, big), 501) << inn.Error();

    NntpTestClient c;
    ASSERT_TRUE(c.Connect(inn.Host(), inn.Port())) << c.Error();
    EXPECT_EQ(NntpReplyCode(c.Command("GROUP " + g)), 211);
    ASSERT_EQ(NntpReplyCode(c.Command("ARTICLE 501")), 220);
    std::string art;
    ASSERT_TRUE(c.ReadMultiline(art)) << c.Error();
    // EXPECT_TRUE over == keeps a mismatch from printing a megabyte of body.
    EXPECT_TRUE(BodyOf(art) == big.body);
    ASSERT_EQ(NntpReplyCode(c.Command("ARTICLE 250")), 220);
    ASSERT_TRUE(c.ReadMultiline(art)) << c.Error();
    EXPECT_NE(art.find("Subject: Article 250\r\n"), std::string::npos);
    // art holds headers and body together, so this checks that article 250 came with more than its
    // headers.
    EXPECT_GT(art.size(), 2900u);
}
