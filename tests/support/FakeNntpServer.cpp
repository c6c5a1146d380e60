/*
 * A fake NNTP server on a loopback port, scripted for client tests. Script builders append steps:
 * send whole or in pieces with pauses, stay silent, expect or read a line, serve lines through a
 * handler, relay to a real server, close or reset. AddConnection queues scripts, and the Nth
 * accepted connection runs the Nth script on a thread of its own; any connection beyond the
 * scripts is closed at once. Every received byte, client close and mismatch is recorded under mu_
 * and read back through Received, Lines, ClientClosed and Problems, while WaitForConnections and
 * WaitDone block on cv_. Every wait ends at the lifetime deadline set by Start, or at the byte
 * that Stop writes to the wake pipe.
 */
#include "tests/support/FakeNntpServer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Quotes at most the first 200 bytes, writes CR and LF as \r and \n and other control bytes as
// \xNN, and appends "..." when cut. "OK\r" becomes "\"OK\\r\"".
std::string Shown(const std::string& s) {
    std::string out;
    for (unsigned char c : s.substr(0, 200)) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 32 || c == 127) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
        } else
            out += static_cast<char>(c);
    }
    if (s.size() > 200) out += "...";
    return "\"" + out + "\"";
}

}  // namespace

// ---- Script ---------------------------------------------------------------

FakeNntpServer::Script& FakeNntpServer::Script::Send(std::string bytes) {
    // A plain send: no cut points, no pause, no handler.
    Step s{Kind::Send, std::move(bytes), {}, 0, {}};
    steps_.push_back(std::move(s));
    return *this;
}

FakeNntpServer::Script& FakeNntpServer::Script::SendPieces(std::string bytes, size_t pieceSize,
                                                           int pauseMs) {
    // A piece size of 0 counts as 1; otherwise at would never grow. Ten bytes in pieces of 4 give
    // cuts {4, 8}.
    if (pieceSize == 0) pieceSize = 1;
    std::vector<size_t> cuts;
    for (size_t at = pieceSize; at < bytes.size(); at += pieceSize) cuts.push_back(at);
    return SendSplitAt(std::move(bytes), std::move(cuts), pauseMs);
}

FakeNntpServer::Script& FakeNntpServer::Script::SendSplitAt(std::string bytes,
                                                            std::vector<size_t> cuts, int pauseMs) {
    // A negative pause counts as none.
    Step s{Kind::Send, std::move(bytes), std::move(cuts), pauseMs < 0 ? 0 : pauseMs, {}};
    steps_.push_back(std::move(s));
    return *this;
}

FakeNntpServer::Script& FakeNntpServer::Script::StaySilent(int ms) {
    steps_.push_back(Step{Kind::Silent, {}, {}, ms < 0 ? 0 : ms, {}});
    return *this;
}

// A negative timeout means the server's stepTimeoutMs_ (see limit in RunConnection).
FakeNntpServer::Script& FakeNntpServer::Script::ExpectLine(std::string line, int timeoutMs) {
    steps_.push_back(Step{Kind::Expect, std::move(line), {}, timeoutMs, {}});
    return *this;
}

FakeNntpServer::Script& FakeNntpServer::Script::ReadLine(int timeoutMs) {
    steps_.push_back(Step{Kind::Read, {}, {}, timeoutMs, {}});
    return *this;
}

FakeNntpServer::Script& FakeNntpServer::Script::Reply(std::string line, std::string reply) {
    ExpectLine(std::move(line));
    return Send(std::move(reply));
}

// The handler answers each line. nullopt, or no handler at all, ends the connection.
FakeNntpServer::Script& FakeNntpServer::Script::Serve(Handler handler, int idleMs) {
    steps_.push_back(Step{Kind::Serve, {}, {}, idleMs, std::move(handler)});
    return *this;
}

FakeNntpServer::Script& FakeNntpServer::Script::Relay(
    std::string host, int port, std::function<size_t(const std::string&)> cutAt, bool reset) {
    // Relay keeps the host in bytes and the port in ms. cutAt gets all server bytes so far and
    // returns the offset to stop at, or npos to go on.
    Step s{Kind::Relay, std::move(host), {}, port, {}};
    s.cutAt = std::move(cutAt);
    s.reset = reset;
    steps_.push_back(std::move(s));
    return *this;
}

FakeNntpServer::Script& FakeNntpServer::Script::Close() {
    steps_.push_back(Step{Kind::Close, {}, {}, 0, {}});
    return *this;
}

// Ends with SO_LINGER set to 0, so closing the socket sends a reset instead of a FIN.
FakeNntpServer::Script& FakeNntpServer::Script::Reset() {
    steps_.push_back(Step{Kind::Reset, {}, {}, 0, {}});
    return *this;
}

// ---- Server ---------------------------------------------------------------

FakeNntpServer::FakeNntpServer(int lifetimeMs, int stepTimeoutMs)
    : lifetimeMs_(lifetimeMs), stepTimeoutMs_(stepTimeoutMs) {}

FakeNntpServer::~FakeNntpServer() { Stop(); }

void FakeNntpServer::AddConnection(Script script) {
    std::lock_guard<std::mutex> lock(mu_);
    scripts_.push_back(std::move(script));
}

// A second Start fails with "already started".
bool FakeNntpServer::Start() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (started_) {
            error_ = "already started";
            return false;
        }
    }
    // Stop writes one byte here, and nobody reads it, so the read end stays readable and every
    // later poll in every thread wakes.
    if (pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname then reads back.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // errno comes from whichever of socket, bind, listen or getsockname failed, and every
        // descriptor is closed again.
        error_ = std::string("listen on 127.0.0.1: ") + std::strerror(errno);
        if (listenFd_ >= 0) close(listenFd_);
        close(wakeFds_[0]);
        close(wakeFds_[1]);
        listenFd_ = wakeFds_[0] = wakeFds_[1] = -1;
        return false;
    }
    port_ = ntohs(addr.sin_port);
    // The one deadline that ends accepting and every connection's waits.
    deadline_ = Clock::now() + std::chrono::milliseconds(lifetimeMs_);
    {
        std::lock_guard<std::mutex> lock(mu_);
        started_ = true;
    }
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

// Returns at once when never started or already stopping. The order matters: wake every thread,
// join the accept thread so threads_ stops growing, join the connection threads, and only then
// close the descriptors they poll.
void FakeNntpServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (!started_ || stopping_) return;
        stopping_ = true;
    }
    char b = 1;
    ssize_t ignored = write(wakeFds_[1], &b, 1);
    (void)ignored;
    if (acceptThread_.joinable()) acceptThread_.join();
    // The accept thread has ended: threads_ no longer grows.
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    close(listenFd_);
    close(wakeFds_[0]);
    close(wakeFds_[1]);
    listenFd_ = wakeFds_[0] = wakeFds_[1] = -1;
    std::lock_guard<std::mutex> lock(mu_);
    // Wakes WaitForConnections and WaitDone, which also stop waiting once stopping_ is set.
    cv_.notify_all();
}

void FakeNntpServer::AcceptLoop() {
    for (;;) {
        auto now = Clock::now();
        if (now >= deadline_) return;
        // Rounded up so a fraction of a millisecond never becomes a 0 ms poll that returns at once
        // and spins. 0.4 ms left gives 1.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now).count();
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        int r = poll(p, 2, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        // A poll error or the wake byte ends accepting.
        if (r < 0 || (p[1].revents & POLLIN)) return;
        if (!(p[0].revents & POLLIN)) continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // A failed accept, for instance a client that left already, is skipped.
        if (fd < 0) continue;
        int one = 1;
        // TCP_NODELAY makes each small piece go out as soon as it is sent, rather than held back
        // to be joined with the next.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> lock(mu_);
        // index is the accept order. Every accepted connection gets a Conn, so Connections counts
        // surplus ones too.
        size_t index = conns_.size();
        conns_.push_back(std::make_unique<Conn>());
        if (index < scripts_.size()) {
            // The script is copied into the thread, so a later AddConnection that grows scripts_
            // cannot disturb it.
            threads_.emplace_back([this, index, fd, script = scripts_[index]]() mutable {
                RunConnection(index, fd, std::move(script));
            });
        } else {
            // A connection with no script is closed at once and marked done.
            close(fd);
            conns_[index]->done = true;
        }
        cv_.notify_all();
    }
}

// Recorded as "connection 0 step 2: expected ..." for the test to read through Problems.
void FakeNntpServer::Problem(size_t index, size_t step, const std::string& what) {
    std::lock_guard<std::mutex> lock(mu_);
    problems_.push_back("connection " + std::to_string(index) + " step " + std::to_string(step) +
                        ": " + what);
}

void FakeNntpServer::RunConnection(size_t index, int fd, Script script) {
    // Bytes after the last line taken. Relay also forwards them upstream.
    std::string pending;  // received, not yet taken as a line
    bool eof = false;
    bool stopped = false;

    enum class Io { Ready, Timeout, Stopped };

    // Waits for fd (read, and write when asked) until `until`, never past the lifetime.
    auto wait = [&](bool forWrite, Clock::time_point until, short& revents) {
        for (;;) {
            auto now = Clock::now();
            // The lifetime is checked first, so its end counts as Stopped, not Timeout.
            if (now >= deadline_) return Io::Stopped;
            if (now >= until) return Io::Timeout;
            auto left =
                std::chrono::ceil<std::chrono::milliseconds>(std::min(until, deadline_) - now)
                    .count();
            // After EOF, POLLIN is left out; a socket at EOF stays readable and would make poll
            // return at once forever.
            short ev = static_cast<short>((eof ? 0 : POLLIN) | (forWrite ? POLLOUT : 0));
            pollfd p[2] = {{fd, ev, 0}, {wakeFds_[0], POLLIN, 0}};
            int r = poll(p, 2, static_cast<int>(left));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 || (p[1].revents & POLLIN)) return Io::Stopped;
            // On 0 the loop goes round, and the next pass returns Timeout or Stopped.
            if (r == 0) continue;
            revents = p[0].revents;
            return Io::Ready;
        }
    };
    // Takes what has arrived; false when nothing was there.
    auto readSome = [&]() {
        // 64 KiB per recv.
        char chunk[65536];
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            pending.append(chunk, static_cast<size_t>(n));
            std::lock_guard<std::mutex> lock(mu_);
            // received keeps every byte for the test, whereas pending holds only what no step has
            // taken yet.
            conns_[index]->received.append(chunk, static_cast<size_t>(n));
            return true;
        }
        // 0 is an orderly close, and a hard error such as a reset also counts as closed. EAGAIN
        // only means nothing has arrived yet.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            eof = true;
            std::lock_guard<std::mutex> lock(mu_);
            conns_[index]->clientClosed = true;
        }
        return false;
    };
    // Records until `until` or the client closes.
    auto pause = [&](Clock::time_point until) {
        while (!eof) {
            short rev = 0;
            Io r = wait(false, until, rev);
            if (r == Io::Stopped) {
                stopped = true;
                return;
            }
            if (r == Io::Timeout) return;
            if (rev & (POLLIN | POLLHUP | POLLERR)) readSome();
        }
    };
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. On EAGAIN it waits for room and reads
    // incoming data meanwhile, so a client busy writing cannot block both sides. Returns false on
    // timeout, stop or a send error.
    auto sendAll = [&](const char* data, size_t size, Clock::time_point until) {
        size_t done = 0;
        while (done < size) {
            ssize_t n = send(fd, data + done, size - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
            short rev = 0;
            Io r = wait(true, until, rev);
            if (r == Io::Stopped) stopped = true;
            if (r != Io::Ready) return false;
            if (rev & POLLIN) readSome();
        }
        return true;
    };
    enum class Got { Line, Timeout, Closed, Stopped };
    // A LF ends a line, and a CR before it is dropped: "GROUP a\r\n" gives "GROUP a". Lines
    // already buffered are still returned after EOF; Closed comes only when no whole line is left.
    auto getLine = [&](int timeoutMs, std::string& line) {
        auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            size_t lf = pending.find('\n');
            if (lf != std::string::npos) {
                size_t end = lf > 0 && pending[lf - 1] == '\r' ? lf - 1 : lf;
                line.assign(pending, 0, end);
                pending.erase(0, lf + 1);
                return Got::Line;
            }
            if (eof) return Got::Closed;
            short rev = 0;
            Io r = wait(false, until, rev);
            if (r == Io::Stopped) {
                stopped = true;
                return Got::Stopped;
            }
            if (r == Io::Timeout) return Got::Timeout;
            if (rev & (POLLIN | POLLHUP | POLLERR)) readSome();
        }
    };
    // A negative step timeout means stepTimeoutMs_.
    auto limit = [&](int ms) { return ms < 0 ? stepTimeoutMs_ : ms; };

    bool finished = false;  // closed by a step
    size_t stepNo = 0;
    for (const auto& step : script.steps_) {
        if (stopped || finished) break;
        switch (step.kind) {
        case Script::Kind::Send: {
            size_t from = 0;
            // ends is the cuts plus the total size. Cuts past the end are clamped, and a cut not
            // past the last one is skipped. Cuts {4, 8} on 10 bytes send [0,4), [4,8) and [8,10).
            std::vector<size_t> ends = step.cuts;
            ends.push_back(step.bytes.size());
            for (size_t k = 0; k < ends.size() && !stopped; ++k) {
                size_t to = std::min(ends[k], step.bytes.size());
                if (to <= from) continue;
                // Each piece gets a fresh stepTimeoutMs_ to be sent.
                auto until = Clock::now() + std::chrono::milliseconds(stepTimeoutMs_);
                if (!sendAll(step.bytes.data() + from, to - from, until)) {
                    finished = true;  // the client is gone or does not read
                    break;
                }
                from = to;
                // Pauses only between pieces, never after the last, and keeps recording what
                // arrives meanwhile.
                if (k + 1 < ends.size() && step.ms > 0)
                    pause(Clock::now() + std::chrono::milliseconds(step.ms));
            }
            break;
        }
        case Script::Kind::Silent: pause(Clock::now() + std::chrono::milliseconds(step.ms)); break;
        case Script::Kind::Expect:
        case Script::Kind::Read: {
            std::string line;
            Got g = getLine(limit(step.ms), line);
            if (g == Got::Line) {
                // A wrong line is recorded and the script goes on.
                if (step.kind == Script::Kind::Expect && line != step.bytes)
                    Problem(index, stepNo,
                            "expected " + Shown(step.bytes) + ", got " + Shown(line));
            } else if (g != Got::Stopped) {
                std::string what = step.kind == Script::Kind::Expect ? Shown(step.bytes) : "a line";
                Problem(index, stepNo,
                        (g == Got::Timeout ? "no line in time, expected "
                                           : "client closed, expected ") +
                            what + (pending.empty() ? "" : " (partial " + Shown(pending) + ")"));
                // A timeout ends the script. A closed client does not, so later steps see the EOF.
                finished = g == Got::Timeout;
            }
            break;
        }
        case Script::Kind::Serve:
            for (;;) {
                std::string line;
                // Serving ends on idle timeout, close or stop, and none of these is recorded as a
                // problem.
                if (getLine(limit(step.ms), line) != Got::Line) break;
                std::optional<std::string> answer =
                    step.handler ? step.handler(line) : std::nullopt;
                if (!answer) {
                    finished = true;
                    break;
                }
                auto until = Clock::now() + std::chrono::milliseconds(stepTimeoutMs_);
                if (!sendAll(answer->data(), answer->size(), until)) {
                    finished = true;
                    break;
                }
            }
            break;
        case Script::Kind::Close:
            // Half-close: a FIN goes out, then reading goes on until the client closes or the
            // lifetime ends, so late client bytes are still recorded.
            shutdown(fd, SHUT_WR);
            while (!eof && !stopped) pause(deadline_);
            finished = true;
            break;
        case Script::Kind::Reset: {
            linger lg{1, 0};
            // Linger on with a 0 timeout makes the close after the steps send a reset.
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
            finished = true;
            break;
        }
        case Script::Kind::Relay: {
            // A blocking socket, so connect waits until the real server answers or refuses.
            int up = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            // The port given to Relay travels in ms.
            addr.sin_port = htons(static_cast<uint16_t>(step.ms));
            if (up < 0 || inet_pton(AF_INET, step.bytes.c_str(), &addr.sin_addr) != 1 ||
                connect(up, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                Problem(index, stepNo,
                        "cannot reach " + step.bytes + ":" + std::to_string(step.ms));
                if (up >= 0) close(up);
                finished = true;
                break;
            }
            std::string fromServer;  // everything the server sent
            size_t passed = 0;       // of it, handed to the client
            bool cut = false;
            auto until = [&] { return Clock::now() + std::chrono::milliseconds(stepTimeoutMs_); };
            while (!stopped && !cut) {
                // Client bytes are forwarded first, including any read before this step.
                if (!pending.empty()) {  // what the client sent goes up
                    if (send(up, pending.data(), pending.size(), MSG_NOSIGNAL) < 0) break;
                    pending.clear();
                }
                if (eof) break;
                if (Clock::now() >= deadline_) {
                    stopped = true;
                    break;
                }
                pollfd p[3] = {{fd, POLLIN, 0}, {up, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
                // A 100 ms poll, so the deadline check above runs at least that often.
                int r = poll(p, 3, 100);
                if (r < 0 && errno == EINTR) continue;
                if (r < 0 || (p[2].revents & POLLIN)) {
                    stopped = true;
                    break;
                }
                if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) readSome();
                if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                    char chunk[65536];
                    ssize_t n = recv(up, chunk, sizeof chunk, 0);
                    // When the upstream closes or fails, the relay ends and the client gets a
                    // plain close.
                    if (n <= 0) break;  // the server closed
                    fromServer.append(chunk, static_cast<size_t>(n));
                    size_t end = fromServer.size();
                    if (step.cutAt) {
                        size_t at = step.cutAt(fromServer);
                        if (at != std::string::npos) {
                            // end stays between what was already passed on and what has arrived.
                            // With passed 100, 150 received and a cut at 120, bytes 100 to 120 go
                            // out and relaying stops. A cut at 80 sends nothing more.
                            end = std::max(passed, std::min(at, end));
                            cut = true;
                        }
                    }
                    if (end > passed && !sendAll(fromServer.data() + passed, end - passed, until()))
                        break;
                    passed = end;
                }
            }
            close(up);
            // After a cut the client gets a reset when asked for; otherwise a FIN, with recording
            // kept up until it closes.
            if (cut && step.reset) {
                linger lg{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
            } else if (cut) {
                shutdown(fd, SHUT_WR);
                while (!eof && !stopped) pause(deadline_);
            }
            finished = true;
            break;
        }
        }
        // Steps are counted from 0 for Problem messages.
        ++stepNo;
    }
    // A script without an end keeps recording until the client closes.
    while (!finished && !eof && !stopped) pause(deadline_);
    // What the client sent before a stop is still recorded.
    if (!eof)
        while (readSome()) {}
    // With SO_LINGER set to 0 by a Reset or relay step, this close sends a reset.
    close(fd);
    std::lock_guard<std::mutex> lock(mu_);
    conns_[index]->done = true;
    cv_.notify_all();
}

bool FakeNntpServer::WaitForConnections(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mu_);
    // The wait also ends on stopping_. The final check then tells whether the count was reached.
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return conns_.size() >= count || stopping_;
    }) && conns_.size() >= count;
}

bool FakeNntpServer::WaitDone(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mu_);
    auto allDone = [&] {
        // Only connections that have a script must be done; surplus ones were marked done when
        // closed.
        if (conns_.size() < scripts_.size()) return false;
        for (size_t i = 0; i < scripts_.size(); ++i)
            if (!conns_[i]->done) return false;
        return true;
    };
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return allDone() || stopping_;
    }) && allDone();
}

size_t FakeNntpServer::Connections() const {
    std::lock_guard<std::mutex> lock(mu_);
    return conns_.size();
}

std::string FakeNntpServer::Received(size_t i) const {
    std::lock_guard<std::mutex> lock(mu_);
    // An index past the connections gives an empty string.
    return i < conns_.size() ? conns_[i]->received : std::string();
}

// Splits on LF and drops a CR before it; a last line without LF is kept. "A\r\nB" gives {"A",
// "B"}, "A\r\n\r\n" gives {"A", ""} and nothing received gives no lines.
std::vector<std::string> FakeNntpServer::Lines(size_t i) const {
    std::string r = Received(i);
    std::vector<std::string> out;
    size_t at = 0;
    while (at < r.size()) {
        size_t lf = r.find('\n', at);
        if (lf == std::string::npos) {
            out.push_back(r.substr(at));
            break;
        }
        size_t end = lf > at && r[lf - 1] == '\r' ? lf - 1 : lf;
        out.push_back(r.substr(at, end - at));
        at = lf + 1;
    }
    return out;
}

bool FakeNntpServer::ClientClosed(size_t i) const {
    std::lock_guard<std::mutex> lock(mu_);
    return i < conns_.size() && conns_[i]->clientClosed;
}

std::vector<std::string> FakeNntpServer::Problems() const {
    std::lock_guard<std::mutex> lock(mu_);
    return problems_;
}

// Binds port 0 to get a free loopback port, then closes the socket, so nothing listens on the
// returned port.
int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}
