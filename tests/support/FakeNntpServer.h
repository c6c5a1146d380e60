// A scripted news server on 127.0.0.1 for the faults a real server won't
// produce. Each accepted connection runs the next script, step by step; every
// byte the client sends is recorded, so tests assert the exact dialogue.
//
//   FakeNntpServer srv;
//   srv.AddConnection(FakeNntpServer::Script()
//       .SendPieces("200 hello\r\n", 1, 2)          // greeting, one byte at a time
//       .ExpectLine("AUTHINFO USER bob").Send("381 more\r\n")
//       .ExpectLine("AUTHINFO PASS pw").Send("481 no\r\n")
//       .Close());
//   ASSERT_TRUE(srv.Start()) << srv.Error();
//   ... client connects to srv.Host():srv.Port() ...
//   EXPECT_TRUE(srv.WaitDone(5000));
//   EXPECT_EQ(srv.Problems(), std::vector<std::string>{});
//   EXPECT_EQ(srv.Received(0), "AUTHINFO USER bob\r\nAUTHINFO PASS pw\r\n");
//
// Every wait has a limit: each step its own time-out, the whole server its
// lifetime (after which it closes everything by itself). Stop() (also run by
// the destructor) ends every connection at once. A script that ends without
// Close() or Reset() keeps recording until the client closes. Connections
// beyond the scripts are closed at once (see Connections()).
// All members are safe to call from any thread while the server runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class FakeNntpServer {
public:
    // Answers one received line (without CR LF); nullopt closes the connection.
    using Handler = std::function<std::optional<std::string>(const std::string& line)>;

    class Script {
    public:
        // Sends bytes as they are (no CR LF added).
        Script& Send(std::string bytes);
        // Sends bytes in pieces of pieceSize bytes with a pause after each
        // (pieceSize 1: a reply split at every byte; long pauses: a trickle).
        Script& SendPieces(std::string bytes, size_t pieceSize, int pauseMs);
        // Sends bytes cut at the given offsets, pausing between the pieces.
        Script& SendSplitAt(std::string bytes, std::vector<size_t> cuts, int pauseMs);
        // Sends nothing for ms (still recording); ends early when the client closes.
        Script& StaySilent(int ms);
        // Reads one line and checks it is exactly `line` (no CR LF).
        Script& ExpectLine(std::string line, int timeoutMs = -1);
        // Reads one line, whatever it is.
        Script& ReadLine(int timeoutMs = -1);
        // ExpectLine(line) then Send(reply).
        Script& Reply(std::string line, std::string reply);
        // Answers every further line by handler until it returns nullopt, the
        // client closes, or no line comes for idleMs.
        Script& Serve(Handler handler, int idleMs = -1);
        // Passes the connection through to a real server at host:port, both
        // ways, recording what the client sends, until either side closes.
        // cutAt, given everything the server has sent so far, returns where
        // to cut that stream (npos: not yet): the client gets the bytes before
        // the cut, then the connection ends with RST (reset) or FIN.
        Script& Relay(std::string host, int port,
                      std::function<size_t(const std::string& fromServer)> cutAt = nullptr,
                      bool reset = true);
        // Ends the connection with FIN (then records until the client closes).
        Script& Close();
        // Ends the connection with RST.
        Script& Reset();

    private:
        friend class FakeNntpServer;
        enum class Kind { Send, Silent, Expect, Read, Serve, Close, Reset, Relay };
        struct Step {
            Kind kind;
            std::string bytes;
            std::vector<size_t> cuts;  // Send: piece ends
            int ms = -1;               // pause between pieces, silence, or time-out
            Handler handler;
            std::function<size_t(const std::string&)> cutAt{};  // Relay: host in bytes, port in ms
            bool reset = true;
        };
        std::vector<Step> steps_;
    };

    // lifetimeMs bounds the whole server; stepTimeoutMs is the default limit
    // of each read and send step.
    explicit FakeNntpServer(int lifetimeMs = 30000, int stepTimeoutMs = 5000);
    ~FakeNntpServer();
    FakeNntpServer(const FakeNntpServer&) = delete;
    FakeNntpServer& operator=(const FakeNntpServer&) = delete;

    // Script of the next connection, in the order they are accepted. May be
    // called before or after Start().
    void AddConnection(Script script);
    // Listens on 127.0.0.1 (a free port); false on failure (see Error()).
    bool Start();
    // Ends every connection now and waits for the threads.
    void Stop();

    std::string Host() const { return "127.0.0.1"; }
    int Port() const { return port_; }
    const std::string& Error() const { return error_; }

    // Waits until `count` connections were accepted.
    bool WaitForConnections(size_t count, int timeoutMs);
    // Waits until every scripted connection has been accepted, run its script
    // and closed.
    bool WaitDone(int timeoutMs);

    // Connections accepted so far (scripted or not).
    size_t Connections() const;
    // Everything received on connection i (in accept order).
    std::string Received(size_t i) const;
    // The same split into lines (CR LF or LF removed; a last line without LF
    // is included).
    std::vector<std::string> Lines(size_t i) const;
    // True when the client closed connection i (EOF seen).
    bool ClientClosed(size_t i) const;
    // Unmet expectations: wrong line, no line in time, client gone early.
    std::vector<std::string> Problems() const;

private:
    struct Conn {
        std::string received;
        bool clientClosed = false;
        bool done = false;
    };

    void AcceptLoop();
    void RunConnection(size_t index, int fd, Script script);
    void Problem(size_t index, size_t step, const std::string& what);

    const int lifetimeMs_;
    const int stepTimeoutMs_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;
    std::string error_;
    std::chrono::steady_clock::time_point deadline_;

    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Script> scripts_;
    std::vector<std::unique_ptr<Conn>> conns_;
    std::vector<std::string> problems_;
    std::vector<std::thread> threads_;
    std::thread acceptThread_;
    bool started_ = false;
    bool stopping_ = false;
};

// A loopback port that nothing listens on.
int ClosedPort();
