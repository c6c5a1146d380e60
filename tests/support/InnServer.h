// Access to the private INN2 server that tests/servers/inn-fixture.sh started
// (CTest fixture "inn2"; its state directory is in HARVOX_INN_STATE).
//
//   InnServer inn;
//   ASSERT_TRUE(inn.Ok()) << inn.Error();
//   std::string g = inn.UniqueGroupName("walk");
//   ASSERT_TRUE(inn.CreateGroup(g)) << inn.Error();
//   long n = inn.Post(g, {.subject = "hello", .body = "line\n.dotted\n"});
//
// innd's port (Host():Port()) reads without MODE READER; AuthPort() requires
// AUTHINFO USER User() / PASS Password(). Articles are fed to innd as from a
// peer (IHAVE, or streaming TAKETHIS for many), so they are stored as built.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class NntpTestClient;

struct InnArticle {
    std::string subject{};     // "" -> "Test article"
    std::string from{};        // "" -> "Tester <tester@test.invalid>"
    std::string messageId{};   // "" -> a new unique one (see InnServer::NewMessageId)
    std::string date{};        // "" -> now (innd refuses old dates)
    std::string newsgroups{};  // "" -> the group posted to
    // Further header lines, in order, as name and value.
    std::vector<std::pair<std::string, std::string>> headers{};
    // Body with LF or CR LF line ends; lines starting with "." are sent
    // dot-stuffed and stored as given.
    std::string body{};
};

// Keeps one reader and one feeding connection open for its calls: use one
// object per thread.
class InnServer {
public:
    // Reads $HARVOX_INN_STATE/env (without the variable, <build>/inn2-state/env
    // as seen from the test program in <build>/tests).
    InnServer();
    explicit InnServer(const std::string& stateDir);
    ~InnServer();
    InnServer(InnServer&&) noexcept;
    InnServer& operator=(InnServer&&) noexcept;

    // False when the state is missing or incomplete; Error() says why.
    bool Ok() const { return ok_; }
    // The last failure, as a text for the test's message.
    const std::string& Error() const { return error_; }

    const std::string& Host() const { return host_; }
    int Port() const { return port_; }
    int AuthPort() const { return authPort_; }
    const std::string& User() const { return user_; }
    const std::string& Password() const { return password_; }
    const std::string& StateDir() const { return stateDir_; }

    // "harvox.t.<hint>.<pid>.<n>": unique in this run; hint is reduced to
    // lower-case letters, digits and '-'.
    static std::string UniqueGroupName(const std::string& hint);
    static std::string NewMessageId();
    // RFC 5322 date of now, in UTC.
    static std::string DateNow();
    // About `bytes` bytes of body text in lines of 72 characters (+ CR LF);
    // each line differs, some start with ".", none is longer than 998.
    static std::string MakeBody(size_t bytes, const std::string& seed = "x");

    // The whole article as stored: header lines, empty line, body; CR LF ends.
    // Fills in the defaults, so `a` is updated (messageId, date...).
    static std::string BuildArticle(const std::string& group, InnArticle& a);

    // Creates an empty group (name checked: letters, digits, ". + - _").
    bool CreateGroup(const std::string& name);
    // Feeds one article; returns its number in `group`, or -1.
    // A default Message-ID is written back into a.messageId.
    long Post(const std::string& group, InnArticle& a);
    long Post(const std::string& group, InnArticle&& a) { return Post(group, a); }
    // Feeds many articles over one streaming connection (thousands per
    // second). Returns how many innd accepted; every one unless Error() is set.
    size_t PostMany(const std::string& group, std::vector<InnArticle>& articles);
    // `count` articles of about `bytes` each, with Subjects "Article 1" to
    // "Article <count>", numbered on from the group's high mark.
    size_t PostBulk(const std::string& group, size_t count, size_t bytes);
    // Cancels an article: its number then answers STAT with 423.
    bool Cancel(const std::string& messageId);
    // The group's reply to GROUP ("211 count low high name"), or "".
    std::string GroupLine(const std::string& group);
    // The article's number in `group` (-1 when not found).
    long ArticleNumber(const std::string& group, const std::string& messageId);

private:
    bool Load(const std::string& stateDir);
    bool RunCtlinnd(const std::vector<std::string>& args);
    // The reply to cmd on the reader (or feeding) connection, opened or
    // reopened once as needed; "" on failure with error_ set.
    std::string Ask(bool feeder, const std::string& cmd);

    bool ok_ = false;
    std::string error_;
    std::string stateDir_;
    std::string host_;
    int port_ = 0;
    int authPort_ = 0;
    std::string user_;
    std::string password_;
    std::string peerHost_;
    std::string innconf_;
    std::string ctlinnd_;
    std::unique_ptr<NntpTestClient> reader_;
    std::unique_ptr<NntpTestClient> feeder_;
};
