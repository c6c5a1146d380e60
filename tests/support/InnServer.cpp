/*
 * Drives a running INN server for tests. Load reads host, ports, credentials and tool paths from
 * an env file in a state folder, which the constructor finds through HARVOX_INN_STATE or the build
 * tree. Articles go in over a feeder connection, one by IHAVE or many by MODE STREAM and TAKETHIS,
 * and their numbers are read back over a reader connection from the Xref header. Groups are
 * created and articles cancelled by spawning ctlinnd. Each public operation first checks ok_ and
 * reports failure through error_; Ask keeps both connections open between calls and reopens them
 * when the server has dropped them.
 */
#include "tests/support/InnServer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/NntpTestClient.h"

extern char** environ;

namespace {

// Shared by UniqueGroupName and NewMessageId; together with the process id it keeps names distinct
// within one process and between processes running at the same time.
std::atomic<unsigned> g_counter{0};

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Accepts lower-case letters, digits, '.', '+', '-', '_' and bytes above 127, at most 200 bytes,
// with no dot at either end and no doubled dot. Upper case is refused, and "a..b" passes the loop
// but fails the last check.
bool ValidGroupName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name.front() == '.' || name.back() == '.')
        return false;
    for (char c : name) {
        // Bytes above 127 too: INN keeps them, as some servers' names hold.
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+' ||
                  c == '-' || c == '_' || static_cast<unsigned char>(c) > 127;
        if (!ok) return false;
    }
    return name.find("..") == std::string::npos;
}

// Number of `group` in an Xref value ("host group:12 other:3"), or -1.
long XrefNumber(const std::string& xref, const std::string& group) {
    // Walks the space-separated tokens and takes the first that starts with "group:" and has more
    // after the colon. For "host g:12 h:3" and group "h", the tokens are host, g:12 and h:3,
    // giving 3. Group "g" does not match "gx:5", because the key includes the colon.
    std::string key = group + ":";
    size_t i = 0;
    while (i < xref.size()) {
        size_t sp = xref.find(' ', i);
        std::string tok = xref.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        if (tok.compare(0, key.size(), key) == 0 && tok.size() > key.size())
            return std::strtol(tok.c_str() + key.size(), nullptr, 10);
        if (sp == std::string::npos) break;
        i = sp + 1;
    }
    return -1;
}

// Header values fit on their line; the Message-ID is one token.
bool ValidHeaders(const InnArticle& a, std::string& error) {
    // The Message-ID must be at least "<x>" with no whitespace. Header names may not hold a colon,
    // space, tab or line break, because BuildArticle writes each header as "name: value" on one
    // line.
    if (a.messageId.size() < 3 || a.messageId.front() != '<' || a.messageId.back() != '>' ||
        a.messageId.find_first_of(" \t\r\n") != std::string::npos) {
        error = "bad Message-ID \"" + a.messageId + "\"";
        return false;
    }
    for (const std::string* v : {&a.subject, &a.from, &a.date, &a.newsgroups})
        if (HasLineBreak(*v)) {
            error = "header value with a line break: \"" + *v + "\"";
            return false;
        }
    for (const auto& [name, value] : a.headers)
        if (name.empty() || name.find_first_of(": \t\r\n") != std::string::npos ||
            HasLineBreak(value)) {
            error = "bad header \"" + name + "\"";
            return false;
        }
    return true;
}

}  // namespace

// In each branch ok_ takes Load's result; only when the executable's path cannot be read does
// error_ explain instead and ok_ stay as it was.
InnServer::InnServer() {
    const char* dir = std::getenv("HARVOX_INN_STATE");
    if (dir && *dir) {
        ok_ = Load(dir);
        return;
    }
    // Without the variable: the fixture's place in the build tree, beside the
    // folder of the test programs (<build>/tests/x -> <build>/inn2-state).
    char exe[4096];
    // readlink writes no terminating NUL, so the string is built from the returned length n.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    // Two cuts drop the program's file name and then its folder: "/b/tests/run" becomes "/b/tests"
    // and then "/b", so the state is looked for in "/b/inn2-state".
    for (int up = 0; up < 2 && !path.empty(); ++up) {
        size_t slash = path.rfind('/');
        path = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    if (path.empty()) {
        error_ = "HARVOX_INN_STATE is not set: run this test through ctest (fixture inn2)";
        return;
    }
    ok_ = Load(path + "/inn2-state");
}

InnServer::InnServer(const std::string& stateDir) { ok_ = Load(stateDir); }

InnServer::~InnServer() = default;
InnServer::InnServer(InnServer&&) noexcept = default;
InnServer& InnServer::operator=(InnServer&&) noexcept = default;

// c is a reference to feeder_ or reader_, so a reconnection replaces the member itself and later
// calls reuse it. The feed side connects with peerHost_. An empty reply is taken as a connection
// the server closed: the client is dropped and the command is sent once more on a new one. A
// second failure returns "" with error_ set.
std::string InnServer::Ask(bool feeder, const std::string& cmd) {
    std::unique_ptr<NntpTestClient>& c = feeder ? feeder_ : reader_;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!c || !c->IsOpen()) {
            c = std::make_unique<NntpTestClient>();
            if (!c->Connect(host_, port_, true, feeder ? peerHost_ : std::string())) {
                error_ = (feeder ? "feed connection: " : "reader connection: ") + c->Error();
                c.reset();
                return "";
            }
        }
        std::string r = c->Command(cmd);
        if (!r.empty()) return r;
        error_ = cmd + ": " + c->Error();
        c.reset();  // closed by the server meanwhile: once more on a new one
    }
    return "";
}

// Lines without '=' are skipped, and a repeated key keeps its last value. All eight keys must be
// non-empty. A port that is not a number reads as 0 through atoi and is caught by the check on the
// ports.
bool InnServer::Load(const std::string& stateDir) {
    stateDir_ = stateDir;
    std::string envPath = stateDir + "/env";
    std::ifstream in(envPath);
    if (!in) {
        error_ = "INN2 test server not running: no " + envPath +
                 " (run the test through ctest, which starts it as test inn2_start)";
        return false;
    }
    std::map<std::string, std::string> kv;
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) kv[line.substr(0, eq)] = line.substr(eq + 1);
    }
    for (const char* key :
         {"host", "port", "auth_port", "user", "password", "peer_host", "innconf", "ctlinnd"}) {
        if (kv[key].empty()) {
            error_ = "INN2 state " + envPath + " lacks \"" + key + "\"";
            return false;
        }
    }
    host_ = kv["host"];
    port_ = std::atoi(kv["port"].c_str());
    authPort_ = std::atoi(kv["auth_port"].c_str());
    user_ = kv["user"];
    password_ = kv["password"];
    peerHost_ = kv["peer_host"];
    innconf_ = kv["innconf"];
    ctlinnd_ = kv["ctlinnd"];
    if (port_ <= 0 || authPort_ <= 0) {
        error_ = "INN2 state " + envPath + " has bad ports";
        return false;
    }
    return true;
}

// Lower-cases the hint, keeps only a-z, 0-9 and '-', and stops at 40 kept characters. "My Test!"
// gives "harvox.t.mytest.<pid>.<n>", which passes ValidGroupName.
std::string InnServer::UniqueGroupName(const std::string& hint) {
    std::string h;
    for (char c : hint) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') h += c;
        if (h.size() >= 40) break;
    }
    if (h.empty()) h = "group";
    return "harvox.t." + h + "." + std::to_string(getpid()) + "." + std::to_string(++g_counter);
}

// Process id, counter and wall-clock nanoseconds together make an ID differ from those of earlier
// runs against the same server as well as from others in this run.
std::string InnServer::NewMessageId() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return "<harvox." + std::to_string(getpid()) + "." + std::to_string(++g_counter) + "." +
           std::to_string(ns) + "@test.invalid>";
}

// Day and month names come from fixed tables, so the result does not depend on the locale.
// gmtime_r gives UTC, matching the "+0000" zone.
std::string InnServer::DateNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm;
    gmtime_r(&t, &tm);
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday],
                  tm.tm_mday, months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return buf;
}

std::string InnServer::MakeBody(size_t bytes, const std::string& seed) {
    std::string out;
    out.reserve(bytes + 80);
    static const char alphabet[] =
        "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789";
    for (size_t n = 0; out.size() < bytes; ++n) {
        std::string line = (n % 16 == 15 ? "." : "") + seed + " " + std::to_string(n) + " ";
        for (size_t i = 0; line.size() < 72; ++i)
            line += alphabet[(n * 7 + i * 13) % (sizeof alphabet - 1)];
        line.resize(72);
        out += line;
        out += "\r\n";
    }
    return out;
}

// Fills empty fields of `a` in place, so the caller sees the generated Message-ID and Date. It
// writes the six standard headers, and each extra header either replaces the standard one of the
// same name, compared ignoring case, or is appended in order. Lines are not dot-stuffed here: Post
// relies on SendDotted and PostMany on NntpDotStuff.
std::string InnServer::BuildArticle(const std::string& group, InnArticle& a) {
    if (a.subject.empty()) a.subject = "Test article";
    if (a.from.empty()) a.from = "Tester <tester@test.invalid>";
    if (a.messageId.empty()) a.messageId = NewMessageId();
    if (a.date.empty()) a.date = DateNow();
    if (a.newsgroups.empty()) a.newsgroups = group;

    std::vector<std::pair<std::string, std::string>> hs = {
        {"Path", "harvox-seed!not-for-mail"}, {"From", a.from},
        {"Newsgroups", a.newsgroups},         {"Subject", a.subject},
        {"Message-ID", a.messageId},          {"Date", a.date}};
    for (const auto& [name, value] : a.headers) {
        bool replaced = false;
        for (auto& h : hs) {
            if (strcasecmp(h.first.c_str(), name.c_str()) == 0) {
                h.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced) hs.emplace_back(name, value);
    }
    std::string text;
    for (const auto& [name, value] : hs) text += name + ": " + value + "\r\n";
    text += "\r\n";
    // body with CR LF line ends
    const std::string& b = a.body;
    // LF and CR LF both become CR LF, and a last line without LF still gets one. "a\nb\r\nc"
    // becomes "a\r\nb\r\nc\r\n", and an empty body adds nothing after the blank line.
    for (size_t i = 0; i < b.size();) {
        size_t lf = b.find('\n', i);
        size_t end = lf == std::string::npos ? b.size() : lf;
        size_t stop = end > i && b[end - 1] == '\r' ? end - 1 : end;
        text.append(b, i, stop - i);
        text += "\r\n";
        i = lf == std::string::npos ? b.size() : lf + 1;
    }
    return text;
}

// Runs ctlinnd with a 20-second limit, an environment holding only INNCONF and a fixed PATH, stdin
// from /dev/null, and stdout and stderr both into one pipe. Because the pipe is close-on-exec, the
// child keeps only the descriptors it receives as 1 and 2.
bool InnServer::RunCtlinnd(const std::vector<std::string>& args) {
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::string> argvS = {ctlinnd_, "-t", "20"};
    argvS.insert(argvS.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argvS) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::string envConf = "INNCONF=" + innconf_;
    std::string envPath = "PATH=/usr/bin:/bin";
    char* envp[] = {envConf.data(), envPath.data(), nullptr};

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, ctlinnd_.c_str(), &fa, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&fa);
    // The parent's write end must be closed, or read would never see EOF after the child exits.
    close(pipefd[1]);
    if (rc != 0) {
        close(pipefd[0]);
        error_ = "cannot run " + ctlinnd_ + ": " + std::strerror(rc);
        return false;
    }
    // Output, bounded in time (ctlinnd's own -t limits the wait as well).
    std::string out;
    // A 30-second limit covers the whole read. Poll time-outs and EINTR only loop back to
    // recompute what is left, and on expiry the child is killed and then reaped below. Output
    // beyond about 4096 bytes is dropped but still read, so the child is not blocked on a full
    // pipe.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count());
        if (left <= 0) {
            kill(pid, SIGKILL);
            out += " (timed out)";
            break;
        }
        pollfd p{pipefd[0], POLLIN, 0};
        if (poll(&p, 1, left) <= 0) continue;
        char buf[512];
        ssize_t n = read(pipefd[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (out.size() < 4096) out.append(buf, static_cast<size_t>(n));
    }
    close(pipefd[0]);
    int status = 0;
    // waitpid is repeated after EINTR. A signal or a non-zero exit becomes error_, with the
    // arguments and the output stripped of trailing line ends.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        std::string cmd;
        for (const auto& a : args) cmd += " " + a;
        error_ = "ctlinnd" + cmd + " failed: " + out;
        return false;
    }
    return true;
}

// Only the name is checked here. The group is created through ctlinnd with "y" as its status field
// and "harvox-tests" as its creator.
bool InnServer::CreateGroup(const std::string& name) {
    if (!ok_) return false;
    if (!ValidGroupName(name)) {
        error_ = "bad group name \"" + name + "\"";
        return false;
    }
    return RunCtlinnd({"-s", "newgroup", name, "y", "harvox-tests"});
}

// IHAVE must be answered with 335 before the article is sent, and the transfer with 235. A failure
// during transfer drops feeder_ so the next Ask reconnects. On success the number comes from the
// reader side through ArticleNumber, and -1 is returned otherwise.
long InnServer::Post(const std::string& group, InnArticle& a) {
    if (!ok_) return -1;
    std::string text = BuildArticle(group, a);
    if (!ValidHeaders(a, error_)) return -1;
    std::string r = Ask(true, "IHAVE " + a.messageId);
    if (NntpReplyCode(r) != 335) {
        if (!r.empty()) error_ = "IHAVE " + a.messageId + ": " + r;
        return -1;
    }
    if (!feeder_->SendDotted(text) || !feeder_->ReadLine(r)) {
        error_ = "IHAVE transfer: " + feeder_->Error();
        feeder_.reset();
        return -1;
    }
    if (NntpReplyCode(r) != 235) {
        error_ = "article " + a.messageId + " refused: " + r;
        return -1;
    }
    return ArticleNumber(group, a.messageId);
}

// error_ is cleared first so that it ends up holding the first refusal. Refused articles do not
// stop the loop, while any other failure returns the count accepted so far. An invalid article
// stops before its window is sent, so none of that window is posted.
size_t InnServer::PostMany(const std::string& group, std::vector<InnArticle>& articles) {
    if (!ok_) return 0;
    error_.clear();
    // A connection of its own: streaming changes the connection's mode.
    NntpTestClient c;
    if (!c.Connect(host_, port_, true, peerHost_)) {
        error_ = "feed connection: " + c.Error();
        return 0;
    }
    std::string r = c.Command("MODE STREAM");
    if (NntpReplyCode(r) != 203) {
        error_ = "MODE STREAM: " + (r.empty() ? c.Error() : r);
        return 0;
    }
    // A window of articles is sent in one go, then its answers are read.
    const size_t window = 64;
    size_t accepted = 0;
    std::string out;
    for (size_t first = 0; first < articles.size(); first += window) {
        size_t last = std::min(articles.size(), first + window);
        out.clear();
        for (size_t i = first; i < last; ++i) {
            std::string text = BuildArticle(group, articles[i]);
            if (!ValidHeaders(articles[i], error_)) return accepted;
            out += "TAKETHIS " + articles[i].messageId + "\r\n";
            out += NntpDotStuff(text);
        }
        if (!c.SendRaw(out)) {
            error_ = "TAKETHIS: " + c.Error();
            return accepted;
        }
        for (size_t i = first; i < last; ++i) {
            if (!c.ReadLine(r)) {
                error_ = "TAKETHIS answer: " + c.Error();
                return accepted;
            }
            if (NntpReplyCode(r) == 239)
                ++accepted;
            else if (error_.empty())
                error_ = "article " + articles[i].messageId + " refused: " + r;
        }
    }
    c.Command("QUIT");
    return accepted;
}

// Posts in batches of 256, each through PostMany on a new connection, and stops after the first
// batch that is not fully accepted. A count of 600 gives batches of 256, 256 and 88. The body gets
// bytes - 300, leaving room for the headers, and requests of 300 or less yield a one-line body.
size_t InnServer::PostBulk(const std::string& group, size_t count, size_t bytes) {
    std::vector<InnArticle> arts;
    const size_t batch = 256;
    size_t accepted = 0;
    for (size_t i = 0; i < count;) {
        arts.clear();
        for (size_t k = 0; k < batch && i < count; ++k, ++i) {
            InnArticle a;
            a.subject = "Article " + std::to_string(i + 1);
            a.body = MakeBody(bytes > 300 ? bytes - 300 : 1, "a" + std::to_string(i + 1));
            arts.push_back(std::move(a));
        }
        size_t n = PostMany(group, arts);
        accepted += n;
        if (n != arts.size()) break;
    }
    return accepted;
}

// The same shape check as ValidHeaders, except that only line breaks, not spaces, are refused
// inside the ID.
bool InnServer::Cancel(const std::string& messageId) {
    if (!ok_) return false;
    if (messageId.size() < 3 || messageId.front() != '<' || messageId.back() != '>' ||
        HasLineBreak(messageId)) {
        error_ = "bad Message-ID \"" + messageId + "\"";
        return false;
    }
    return RunCtlinnd({"-s", "cancel", messageId});
}

// Returns the raw GROUP reply line, or "" when no connection could be made.
std::string InnServer::GroupLine(const std::string& group) {
    if (!ok_) return "";
    return Ask(false, "GROUP " + group);
}

// Asks HEAD by Message-ID on the reader connection, reads the header block after a 221, and scans
// it for an Xref line. For "Xref: host g:7" and group "g", the result is 7. An article without a
// positive number for the group gives -1 with error_ set.
long InnServer::ArticleNumber(const std::string& group, const std::string& messageId) {
    if (!ok_) return -1;
    std::string r = Ask(false, "HEAD " + messageId);
    std::string head;
    if (NntpReplyCode(r) != 221) {
        if (!r.empty()) error_ = "HEAD " + messageId + ": " + r;
        return -1;
    }
    if (!reader_->ReadMultiline(head)) {
        error_ = "HEAD " + messageId + ": " + reader_->Error();
        reader_.reset();
        return -1;
    }
    size_t i = 0;
    while (i < head.size()) {
        size_t e = head.find("\r\n", i);
        if (e == std::string::npos) e = head.size();
        std::string line = head.substr(i, e - i);
        if (line.size() > 5 && strncasecmp(line.c_str(), "Xref:", 5) == 0) {
            size_t v = line.find_first_not_of(' ', 5);
            long n = v == std::string::npos ? -1 : XrefNumber(line.substr(v), group);
            if (n > 0) return n;
        }
        // Skips the CR LF. On the last line e equals the size, so i moves past the end and the
        // loop stops.
        i = e + 2;
    }
    error_ = "article " + messageId + " has no number in " + group;
    return -1;
}
