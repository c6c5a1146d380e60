// The scripted fake news server, driven by a plain POSIX socket client.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include "tests/support/FakeNntpServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using Script = FakeNntpServer::Script;

// A minimal blocking TCP client built only on POSIX calls, so the fake server's behaviour is
// checked without StdSocket.
class RawClient {
public:
    // Connects to loopback at once; on failure fd_ stays -1 and ok() is false, and Send and Read
    // then fail on the bad descriptor.
    explicit RawClient(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient() { Close(); }
    bool ok() const { return fd_ >= 0; }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; true only if
    // the whole string went out in one call.
    bool Send(const std::string& s) {
        return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
    }
    // Reads until `want` bytes, EOF, or `ms` of silence. Counts the reads.
    std::string Read(size_t want, int ms, int* reads = nullptr) {
        std::string out;
        char buf[65536];
        while (out.size() < want) {
            // Each round waits up to ms for data; a time-out or poll error ends the read without
            // setting eof.
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0) break;
            // Never asks for more than is still wanted, so bytes past want stay queued for the
            // next Read.
            ssize_t n = recv(fd_, buf, std::min(sizeof buf, want - out.size()), 0);
            // 0 is an orderly close and a negative count an error such as a reset; both set eof,
            // and only the error fills error_.
            if (n <= 0) {
                eof_ = true;
                if (n < 0) error_ = errno;
                break;
            }
            out.append(buf, static_cast<size_t>(n));
            if (reads) ++*reads;
        }
        return out;
    }
    bool eof() const { return eof_; }
    int error() const { return error_; }

private:
    int fd_ = -1;
    bool eof_ = false;
    int error_ = 0;
};

}  // namespace

TEST(FakeNntpServer, RecordsTheExactDialogue) {
    FakeNntpServer srv;
    // The greeting goes out in 8-byte pieces 200 ms apart, so its 16 bytes take two reads; each
    // Reply step waits for its line and answers it.
    srv.AddConnection(Script()
                          .SendPieces("200 news ready\r\n", 8, 200)
                          .Reply("AUTHINFO USER bob", "381 more\r\n")
                          .Reply("AUTHINFO PASS secret", "481 refused\r\n")
                          .ReadLine()
                          .Close());
    ASSERT_TRUE(srv.Start()) << srv.Error();
    RawClient c(srv.Port());
    ASSERT_TRUE(c.ok());
    int reads = 0;
    EXPECT_EQ(c.Read(16, 2000, &reads), "200 news ready\r\n");
    EXPECT_GT(reads, 1);  // it came in pieces, 200 ms apart
    ASSERT_TRUE(c.Send("AUTHINFO USER bob\r\n"));
    EXPECT_EQ(c.Read(10, 2000), "381 more\r\n");
    // QUIT goes out without its CRLF in the same send as the password; the server must hold the
    // partial line until the next send completes it.
    ASSERT_TRUE(c.Send("AUTHINFO PASS secret\r\nQUIT"));
    EXPECT_EQ(c.Read(13, 2000), "481 refused\r\n");
    ASSERT_TRUE(c.Send("\r\n"));
    // With QUIT's line the ReadLine step is met and Close ends the connection: the read sees EOF
    // and no data.
    EXPECT_EQ(c.Read(1, 2000), "");
    EXPECT_TRUE(c.eof());
    c.Close();
    EXPECT_TRUE(srv.WaitDone(2000));
    EXPECT_EQ(srv.Problems(), std::vector<std::string>{});
    // Received keeps the raw bytes with line ends; Lines holds the same lines without CRLF.
    EXPECT_EQ(srv.Received(0), "AUTHINFO USER bob\r\nAUTHINFO PASS secret\r\nQUIT\r\n");
    EXPECT_EQ(srv.Lines(0),
              (std::vector<std::string>{"AUTHINFO USER bob", "AUTHINFO PASS secret", "QUIT"}));
    EXPECT_TRUE(srv.ClientClosed(0));
}

TEST(FakeNntpServer, ReportsUnmetExpectations) {
    FakeNntpServer srv(10000, 300);
    srv.AddConnection(Script().ExpectLine("GROUP a.b").ExpectLine("STAT 1"));
    ASSERT_TRUE(srv.Start()) << srv.Error();
    RawClient c(srv.Port());
    // The first line is wrong and the second never gets its CRLF; both failures are reported, and
    // the partial text is recorded as a line.
    ASSERT_TRUE(c.Send("GROUP x.y\r\nSTA"));
    EXPECT_TRUE(srv.WaitDone(3000));  // the second line never ends: time-out closes it
    std::vector<std::string> p = srv.Problems();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], "connection 0 step 0: expected \"GROUP a.b\", got \"GROUP x.y\"");
    EXPECT_EQ(p[1], "connection 0 step 1: no line in time, expected \"STAT 1\" (partial \"STA\")");
    EXPECT_EQ(srv.Lines(0), (std::vector<std::string>{"GROUP x.y", "STA"}));
}

TEST(FakeNntpServer, SilenceStillRecords) {
    FakeNntpServer srv;
    srv.AddConnection(Script().StaySilent(300).Send("200 late\r\n").Close());
    ASSERT_TRUE(srv.Start()) << srv.Error();
    RawClient c(srv.Port());
    ASSERT_TRUE(c.Send("\r\n"));
    // The short read shows StaySilent holds the greeting back, while the client's bytes are still
    // recorded during the silence.
    EXPECT_EQ(c.Read(1, 100), "");  // no greeting yet
    EXPECT_EQ(c.Read(100, 2000), "200 late\r\n");
    EXPECT_TRUE(c.eof());
    c.Close();
    EXPECT_TRUE(srv.WaitDone(2000));
    EXPECT_EQ(srv.Received(0), "\r\n");
}

TEST(FakeNntpServer, ServesLinesByHandler) {
    FakeNntpServer srv;
    srv.AddConnection(Script()
                          .Send("200 ok\r\n")
                          .Serve([](const std::string& line) -> std::optional<std::string> {
                              // nullopt ends the serving and the server closes, which the client
                              // sees as EOF; other lines get a reply built from the text after
                              // "STAT ".
                              if (line == "QUIT") return std::nullopt;
                              return "223 " + line.substr(5) + " <id> status\r\n";
                          }));
    ASSERT_TRUE(srv.Start()) << srv.Error();
    RawClient c(srv.Port());
    EXPECT_EQ(c.Read(8, 2000), "200 ok\r\n");
    ASSERT_TRUE(c.Send("STAT 7\r\nSTAT 8\r\nQUIT\r\n"));
    EXPECT_EQ(c.Read(1000, 2000), "223 7 <id> status\r\n223 8 <id> status\r\n");
    EXPECT_TRUE(c.eof());
    EXPECT_TRUE(srv.WaitDone(2000));
}

TEST(FakeNntpServer, SendsHugeLinesNulBytesAndCutPieces) {
    // Over 3 MiB of x, then two NUL bytes kept by the explicit length of 3.
    const std::string huge =
        "220 1 <a>\r\n" + std::string(3 << 20, 'x') + std::string("\0\0y", 3) + "\r\n.\r\n";
    FakeNntpServer srv;
    // The second reply is cut after 4 and 6 bytes into three pieces 20 ms apart, splitting both
    // CRLFs.
    srv.AddConnection(Script().Send(huge).SendSplitAt("abc\r\n.\r\n", {4, 6}, 20).Close());
    ASSERT_TRUE(srv.Start()) << srv.Error();
    RawClient c(srv.Port());
    std::string got = c.Read(huge.size(), 2000);
    EXPECT_EQ(got.size(), huge.size());
    // EXPECT_TRUE on == so a mismatch does not print multi-megabyte strings.
    EXPECT_TRUE(got == huge);
    // One Read gathers all three pieces, since it waits up to 2 s between them and stops at EOF.
    EXPECT_EQ(c.Read(1000, 2000), "abc\r\n.\r\n");
    EXPECT_TRUE(c.eof());
}

TEST(FakeNntpServer, ResetAndUnscriptedConnections) {
    FakeNntpServer srv;
    srv.AddConnection(Script().Send("220 1 <a>\r\nFrom: x\r\n").Reset());
    ASSERT_TRUE(srv.Start()) << srv.Error();
    RawClient c(srv.Port());
    ASSERT_TRUE(srv.WaitDone(2000));
    // Reset ends the connection abruptly; only EOF is checked, not the bytes.
    c.Read(1000, 500);
    EXPECT_TRUE(c.eof());
    // A second client finds no script left: the server accepts it, closes at once and still counts
    // it.
    RawClient extra(srv.Port());
    EXPECT_TRUE(srv.WaitForConnections(2, 2000));
    EXPECT_EQ(extra.Read(1, 2000), "");
    EXPECT_TRUE(extra.eof());
    EXPECT_EQ(srv.Connections(), 2u);
}

TEST(FakeNntpServer, BoundedByLifetimeAndStop) {
    {
        // The server's own lifetime ends the 60 s silence: the client sees EOF within its 5 s
        // read.
        FakeNntpServer srv(300);
        srv.AddConnection(Script().StaySilent(60000));
        ASSERT_TRUE(srv.Start()) << srv.Error();
        RawClient c(srv.Port());
        EXPECT_EQ(c.Read(1, 5000), "");
        EXPECT_TRUE(c.eof());  // closed by itself after its lifetime
    }
    FakeNntpServer srv;
    srv.AddConnection(Script().StaySilent(60000));
    ASSERT_TRUE(srv.Start()) << srv.Error();
    RawClient c(srv.Port());
    ASSERT_TRUE(srv.WaitForConnections(1, 2000));
    ASSERT_TRUE(c.Send("QUIT\r\n"));
    auto t0 = Clock::now();
    // Stop cuts the scripted silence short and still keeps the bytes that arrived before it.
    srv.Stop();
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
    EXPECT_EQ(srv.Received(0), "QUIT\r\n");
    EXPECT_EQ(c.Read(1, 2000), "");
    EXPECT_TRUE(c.eof());
}
