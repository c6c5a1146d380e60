// A reply trickled in small reads: a server sends an article a few bytes at
// a time, the next piece only when the client's empty line before its next
// read has come (so that every piece makes a read of its own, however fast
// or slow the client is), and the client's FetchArticle gathers it read by
// read. In
// each round the sizes take turns (their order reversed every other round);
// the client's CPU time per byte (its thread's: the round trips set the wall
// time) at the larger size against the smaller is judged on its
// median, so that a buffer whose every read costs more as the text grows
// (moved whole at each read) fails. Needs no server: bench_trickle.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench/lib/rounds.h"
#include "newsclient/EMail.h"
#include "newsclient/NewsGroup.h"
#include "newsclient/Rfc977NewsGroupServer.h"
#include "newsclient/RfcObjectStatus.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

constexpr std::size_t kPiece = 16;  // bytes per send

class QuietStatus : public RfcObjectStatus {
public:
    long errors = 0;
    int Log(const char*, int, LogKind kind) override {
        errors += kind == LogKind::Error;
        return 1;
    }
};

// The ARTICLE reply of about `bytes`, from its status line to its end line.
std::string Reply(std::size_t bytes) {
    std::string text =
        "220 1 <1@trickle> article\r\nMessage-ID: <1@trickle>\r\n"
        "Subject: A trickle\r\n\r\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += "line " + std::to_string(i) + " of a reply that arrives a few bytes at a time\r\n";
    return text + ".\r\n";
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Took {
    double wall = -1, cpu = -1;
};

// One connection on a port of its own: the greeting, then, once the
// command has come, the reply's status line, then the rest kPiece bytes
// per send, each piece when the client's empty line has come; then it reads
// until the client closes.
class LockStepServer {
public:
    explicit LockStepServer(const std::string& reply) : reply_(reply) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), n) != 0 ||
            listen(listener_, 1) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LockStepServer() {
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
    }
    int Port() const { return port_; }

private:
    void Serve() {
        const int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const char greeting[] = "200 lock-step news\r\n";
        char in[4096];
        if (send(fd, greeting, sizeof greeting - 1, MSG_NOSIGNAL) > 0 &&
            recv(fd, in, sizeof in, 0) > 0) {
            // The status line whole: the client reads it before its first empty line.
            const std::size_t line = reply_.find('\n') + 1;
            bool sent = send(fd, reply_.data(), line, MSG_NOSIGNAL) == static_cast<ssize_t>(line);
            for (std::size_t at = line; sent && at < reply_.size(); at += kPiece) {
                // The empty line (CR LF) the client sends before each further read.
                for (int got = 0; got < 2;) {
                    const ssize_t k = recv(fd, in, static_cast<std::size_t>(2 - got), 0);
                    if (k <= 0) break;
                    got += static_cast<int>(k);
                }
                const std::size_t n = std::min(kPiece, reply_.size() - at);
                if (send(fd, reply_.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) break;
            }
            while (recv(fd, in, sizeof in, 0) > 0) {}
        }
        close(fd);
    }

    std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// One FetchArticle of the reply trickled kPiece bytes per send: its wall
// and CPU seconds; -1 on a failure.
Took FetchTrickled(const std::string& reply) {
    LockStepServer server(reply);
    if (!server.Port()) {
        std::fprintf(stderr, "bench_trickle: no port to listen on\n");
        return {};
    }
    Rfc977NewsGroupServer client;
    auto* status = new QuietStatus;
    client.SetStatusObject(status);
    HostName host;
    host.host = "127.0.0.1";
    host.port = static_cast<uint16_t>(server.Port());
    if (!client.Connect(host)) {
        std::fprintf(stderr, "bench_trickle: cannot connect to the fake server\n");
        return {};
    }
    client.currentGroup.SetName("bench.trickle");
    NewsGroup group;
    group.SetName("bench.trickle");
    EMail article;
    ArticleThunk thunk;
    thunk.number = 1;
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = ThreadCpuSeconds();
    const bool fetched = client.FetchArticle(group, article, thunk) == ArticleEnd::Complete;
    Took took;
    took.cpu = ThreadCpuSeconds() - cpu0;
    took.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    client.Disconnect();
    if (!fetched || status->errors) {
        std::fprintf(stderr, "bench_trickle: the trickled article of %zu bytes was not fetched\n",
                     reply.size());
        return {};
    }
    return took;
}

}  // namespace

int main() {
    const std::size_t sizes[] = {16 * 1024, 64 * 1024, 1024 * 1024};
    const char* names[] = {"16 KB", "64 KB", "1 MB"};
    std::vector<std::string> replies;
    for (std::size_t size : sizes) replies.push_back(Reply(size));
    FetchTrickled(replies[0]);  // warms the code and the allocator
    std::vector<double> mid, high;
    for (int r = 1; r <= bench::Rounds(); ++r) {
        Took took[3];
        double perByte[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const int i = r % 2 ? k : 2 - k;
            // The smaller sizes, quick, take the least of three tries.
            for (int t = 0; t < (i < 2 ? 3 : 1); ++t) {
                const Took one = FetchTrickled(replies[i]);
                if (one.cpu < 0) return 1;
                if (t == 0 || one.cpu < took[i].cpu) took[i] = one;
            }
            perByte[i] = took[i].cpu / static_cast<double>(replies[i].size());
        }
        std::printf("round %d:", r);
        for (int i = 0; i < 3; ++i)
            std::printf(" %s %.1f ms, CPU %.1f ms (%.1f ns per byte);", names[i],
                        took[i].wall * 1e3, took[i].cpu * 1e3, perByte[i] * 1e9);
        std::printf("\n");
        mid.push_back(perByte[1] / perByte[0]);
        high.push_back(perByte[2] / perByte[1]);
    }
    bench::Judge("reply trickled 16 bytes per send: CPU time per byte at 64 KB / at 16 KB", mid,
                 true, 1.5);
    bench::Judge("reply trickled 16 bytes per send: CPU time per byte at 1 MB / at 64 KB", high,
                 true, 1.5);
    return 0;
}
