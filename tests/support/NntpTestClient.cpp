/*
 * Implements the test client on one blocking IPv4 TCP socket. Connect opens it and may read the
 * greeting, SendRaw writes with non-blocking sends and polls when the socket is full, and ReadLine
 * cuts lines out of buf_, calling Fill for more. pos_ marks the first unread byte, so bytes read
 * past a line wait for the next call, and Close drops them with the socket.
 */
#include "tests/support/NntpTestClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds until the deadline, clamped at 0, so a passed deadline never reaches poll as a
// negative value, which poll takes as waiting forever.
int MsLeft(Clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// An IPv4 literal is used as it is; only a name goes to getaddrinfo, limited to IPv4, and the
// first result's address is taken. Port 0 leaves the local port for the system to choose when
// binding.
bool Resolve(const std::string& host, int port, sockaddr_in& out) {
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
    out.sin_addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
    freeaddrinfo(res);
    return true;
}

}  // namespace

NntpTestClient::~NntpTestClient() { Close(); }

bool NntpTestClient::Connect(const std::string& host, int port, bool readGreeting,
                             const std::string& sourceAddr) {
    // Reconnecting starts clean, since unread bytes from the old socket are dropped.
    Close();
    error_.clear();
    greeting_.clear();
    sockaddr_in addr;
    if (!Resolve(host, port, addr)) {
        error_ = "cannot resolve " + host;
        return false;
    }
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error_ = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (!sourceAddr.empty()) {
        sockaddr_in src;
        if (!Resolve(sourceAddr, 0, src) ||
            bind(fd_, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) {
            error_ = "cannot bind to " + sourceAddr + ": " + std::strerror(errno);
            Close();
            return false;
        }
    }
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        error_ = "connect to " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        Close();
        return false;
    }
    if (readGreeting && !ReadLine(greeting_)) {
        error_ = "no greeting: " + error_;
        Close();
        return false;
    }
    return true;
}

void NntpTestClient::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buf_.clear();
    pos_ = 0;
}

// MSG_DONTWAIT makes a full socket buffer return EAGAIN, and the loop then polls for room. One
// deadline covers the whole text, so a large article is bounded by timeoutMs_ in total.
// MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
bool NntpTestClient::SendRaw(const std::string& bytes) {
    if (fd_ < 0) {
        error_ = "not connected";
        return false;
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n =
            ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd_, POLLOUT, 0};
            int left = MsLeft(deadline);
            if (left == 0 || poll(&p, 1, left) <= 0) {
                error_ = "send timed out";
                return false;
            }
            continue;
        }
        error_ = std::string("send: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool NntpTestClient::SendLine(const std::string& line) { return SendRaw(line + "\r\n"); }

bool NntpTestClient::Fill() {
    // When every buffered byte has been read, the buffer starts over. Otherwise the consumed front
    // is cut off only once it passes 1 MiB, so a long stream neither grows buf_ without limit nor
    // copies it on every read.
    if (pos_ > 0 && pos_ == buf_.size()) {
        buf_.clear();
        pos_ = 0;
    } else if (pos_ > (1u << 20)) {
        buf_.erase(0, pos_);
        pos_ = 0;
    }
    pollfd p{fd_, POLLIN, 0};
    int r;
    do r = poll(&p, 1, timeoutMs_);
    while (r < 0 && errno == EINTR);
    if (r <= 0) {
        error_ = r == 0 ? "read timed out" : std::string("poll: ") + std::strerror(errno);
        return false;
    }
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    char chunk[65536];
    ssize_t n;
    // One recv takes whatever has arrived, up to 64 KiB; ReadLine keeps calling until a line end
    // appears.
    do n = ::recv(fd_, chunk, sizeof chunk, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        error_ = n == 0 ? "connection closed" : std::string("recv: ") + std::strerror(errno);
        return false;
    }
    buf_.append(chunk, static_cast<size_t>(n));
    return true;
}

bool NntpTestClient::ReadLine(std::string& line) {
    line.clear();
    if (fd_ < 0) {
        error_ = "not connected";
        return false;
    }
    size_t searched = pos_;
    for (;;) {
        size_t lf = buf_.find('\n', searched);
        if (lf != std::string::npos) {
            size_t end = lf;
            // Strips a CR before the LF; the end > pos_ test keeps a bare "\n" line from reaching
            // before the line's start.
            if (end > pos_ && buf_[end - 1] == '\r') --end;
            line.assign(buf_, pos_, end - pos_);
            pos_ = lf + 1;
            return true;
        }
        searched = buf_.size();
        size_t before = pos_;
        if (!Fill()) return false;
        // searched is where the LF search resumes. Example: pos_ is 15 and buf_ holds 15 bytes,
        // all read, so searched is 15. Fill clears the buffer and sets pos_ to 0, so searched
        // drops by 15 to 0, where the new bytes begin.
        searched -= before - pos_;  // Fill may have moved the unread rest to the front
    }
}

std::string NntpTestClient::Command(const std::string& line) {
    std::string reply;
    if (!SendLine(line) || !ReadLine(reply)) return "";
    return reply;
}

bool NntpTestClient::ReadMultiline(std::string& text) {
    text.clear();
    std::string line;
    for (;;) {
        if (!ReadLine(line)) return false;
        if (line == ".") return true;
        // Undoes the dot-stuffing by dropping one leading dot, so ".." arrives as "."; the lone
        // "." checked above ends the block.
        if (!line.empty() && line[0] == '.') line.erase(0, 1);
        text += line;
        text += "\r\n";
    }
}

bool NntpTestClient::SendDotted(const std::string& text) { return SendRaw(NntpDotStuff(text)); }

// Example: "211 3 1 3 g" gives 211 and "200" alone gives 200. "21", "2x1" and "2110" give -1,
// because a fourth character must be a blank or tab.
int NntpReplyCode(const std::string& line) {
    if (line.size() < 3) return -1;
    for (int i = 0; i < 3; ++i)
        if (line[i] < '0' || line[i] > '9') return -1;
    if (line.size() > 3 && line[3] != ' ' && line[3] != '\t') return -1;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// Example: "a\n.b" becomes "a\r\n..b\r\n.\r\n". A final LF ends the last line without adding an
// empty one, and empty text gives only ".\r\n".
std::string NntpDotStuff(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 8);
    size_t i = 0;
    while (i < text.size()) {
        size_t lf = text.find('\n', i);
        size_t end = lf == std::string::npos ? text.size() : lf;
        size_t stop = end;
        if (stop > i && text[stop - 1] == '\r') --stop;
        if (text[i] == '.') out += '.';
        out.append(text, i, stop - i);
        out += "\r\n";
        i = lf == std::string::npos ? text.size() : lf + 1;
    }
    out += ".\r\n";
    return out;
}
