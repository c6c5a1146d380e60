/*
 * A TCP client over POSIX sockets that reports every failure as a WinSock code, with the errno and
 * resolver results translated first. A name is resolved by the installed resolver or by
 * getaddrinfo, and NetConnect then opens a blocking socket that a NetCancel on another thread can
 * shut down. NetWait, NetSendAll and NetReceive move the data. The resolver is shared under a
 * mutex, and atomic counters tally the polls, receives and receive time-outs for CountedNetCalls.
 */
#include "platform/Net.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace platform {

// EPIPE shares 10054 with ECONNRESET. Any errno outside the list reads as 20000 plus its value, so
// 500 gives 20500.
int NetErrorFromErrno(int err) {
    switch (err) {
    case 0: return kNetNoError;
    case EINTR: return 10004;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
#if EAGAIN != EWOULDBLOCK
    case EAGAIN: return 10035;
#endif
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case EPIPE: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    case EUSERS: return 10068;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    case EREMOTE: return 10071;
    default: return 20000 + err;  // no WinSock name: reads as "Unknown error"
    }
}

// EAI_SYSTEM defers to errno, and every code not listed here (EAI_NONAME among them) reads as host
// not found.
static int ResolverError(int rc) {
    switch (rc) {
    case EAI_AGAIN: return kNetTryAgain;
    case EAI_FAIL: return kNetNoRecovery;
#ifdef EAI_NODATA
    case EAI_NODATA: return kNetNoData;
#endif
    case EAI_SYSTEM: return NetErrorFromErrno(errno);
    default: return kNetHostNotFound;
    }
}

namespace {

// Guards installedResolver: SetNetResolver writes it while NetResolve copies it.
std::mutex resolverLock;
NetResolver installedResolver;

// Standalone tallies that order nothing else, so relaxed increments are used.
std::atomic<std::uint64_t> countedWaits{0};
std::atomic<std::uint64_t> countedReceives{0};
std::atomic<std::uint64_t> countedReceiveTimeouts{0};

// Asks for IPv4 stream addresses only and keeps the first one, still in network byte order. A null
// host is passed as an empty string.
int SystemResolve(const char* host, std::uint32_t* address, int* error) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host ? host : "", nullptr, &hints, &found);
    // A zero rc with no list still fails; ResolverError(0) then falls to host not found.
    if (rc != 0 || !found) {
        *error = ResolverError(rc);
        if (found) freeaddrinfo(found);
        return 0;
    }
    sockaddr_in in{};
    // With ai_family AF_INET, ai_addr holds a sockaddr_in, so copying that size stays within it.
    std::memcpy(&in, found->ai_addr, sizeof in);
    freeaddrinfo(found);
    *address = in.sin_addr.s_addr;
    return 1;
}

}  // namespace

void SetNetResolver(NetResolver resolver) {
    std::lock_guard<std::mutex> hold(resolverLock);
    installedResolver = std::move(resolver);
}

// The resolver is copied under the lock and called outside it, so a slow lookup never holds
// resolverLock.
int NetResolve(const char* host, std::uint32_t* address, int* error) {
    NetResolver resolver;
    {
        std::lock_guard<std::mutex> hold(resolverLock);
        resolver = installedResolver;
    }
    *error = 0;
    if (resolver) {
        if (resolver(host ? host : "", address, error)) return 1;
        // A resolver that fails without naming an error is reported as host not found.
        if (*error == 0) *error = kNetHostNotFound;
        return 0;
    }
    return SystemResolve(host, address, error);
}

// The flag is set first, so a later Register is refused, while a socket already registered is
// woken by the shutdown.
void NetCancel::Cancel() {
    std::lock_guard<std::mutex> hold(lock_);
    cancelled_ = true;
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

bool NetCancel::Cancelled() const {
    std::lock_guard<std::mutex> hold(lock_);
    return cancelled_;
}

// Only one descriptor is held; a later Register replaces the earlier one.
bool NetCancel::Register(int fd) {
    std::lock_guard<std::mutex> hold(lock_);
    if (cancelled_) return false;
    fd_ = fd;
    return true;
}

// Clears only a matching descriptor, so an older socket's Unregister leaves a newer registration
// alone.
void NetCancel::Unregister(int fd) {
    std::lock_guard<std::mutex> hold(lock_);
    if (fd_ == fd) fd_ = -1;
}

const int kNetFamilyInet = AF_INET;

// Each failure returns -1 with *error set. Once the socket exists, every failing path closes it,
// and unregisters it if it was registered.
int NetConnect(const char* host, int port, int family, int* error, NetCancel* cancel) {
    *error = 0;
    if (family != AF_INET) {
        *error = 10047;  // WSAEAFNOSUPPORT
        return -1;
    }
    std::uint32_t ip = 0;
    if (!NetResolve(host, &ip, error)) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ip;
    // Only the low 16 bits of port are used: 65537 becomes port 1.
    address.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));

    // SOCK_CLOEXEC keeps the socket out of programs this process starts with exec.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = NetErrorFromErrno(errno);
        return -1;
    }
    if (cancel && !cancel->Register(fd)) {
        *error = kNetInterrupted;
        ::close(fd);
        return -1;
    }
    // A connect broken by a signal is tried again unless a cancel arrived meanwhile.
    int rcc;
    do {
        rcc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (rcc != 0 && errno == EINTR && !(cancel && cancel->Cancelled()));
    // A connect that succeeded while Cancel ran still counts as cancelled, so the caller is never
    // handed a socket that was shut down.
    if (rcc == 0 && cancel && cancel->Cancelled()) {
        rcc = -1;
        errno = EINTR;
    }
    if (rcc != 0) {
        *error = cancel && cancel->Cancelled() ? kNetInterrupted : NetErrorFromErrno(errno);
        if (cancel) cancel->Unregister(fd);
        ::close(fd);
        return -1;
    }
    // Small writes then leave at once instead of waiting to be coalesced; a failure to set the
    // option is ignored.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Every poll round is counted, including the ones retried after EINTR. A negative timeout polls
// once without waiting rather than blocking forever.
int NetWait(int fd, int forWrite, int timeoutMs, int* error) {
    pollfd p{};
    p.fd = fd;
    p.events = forWrite ? POLLOUT : POLLIN;
    for (;;) {
        countedWaits.fetch_add(1, std::memory_order_relaxed);
        int rc = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
        if (rc > 0) {
            // POLLNVAL means fd is no open descriptor. POLLERR and POLLHUP count as ready, so the
            // following send or recv reports them.
            if (p.revents & POLLNVAL) {
                *error = 10038;  // WSAENOTSOCK
                return -1;
            }
            return 1;  // readable, writable, or an error/hang-up the transfer reports
        }
        if (rc == 0) return 0;
        if (errno == EINTR) continue;
        *error = NetErrorFromErrno(errno);
        return -1;
    }
}

int NetSendAll(int fd, const char* data, std::size_t n, int timeoutMs, int* error) {
    // Sends at once while the socket takes data; waits only when it is full.
    std::size_t sent = 0;
    while (sent < n) {
        // MSG_DONTWAIT makes each send return at once, and MSG_NOSIGNAL turns a closed peer into
        // EPIPE (10054) instead of SIGPIPE.
        ssize_t k = ::send(fd, data + sent, n - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k >= 0) {
            sent += static_cast<std::size_t>(k);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            *error = NetErrorFromErrno(errno);
            return -1;
        }
        int ready = NetWait(fd, 1, timeoutMs, error);
        // A 0 or -1 from the wait is returned as is, even when part of the data has already gone
        // out.
        if (ready <= 0) return ready;
    }
    return 1;
}

// For example, 2500 ms becomes 2 s and 500000 us. The counter rises on every call, including ones
// that fail.
int NetSetReceiveTimeout(int fd, long timeoutMs, int* error) {
    timeval wait{};
    wait.tv_sec = timeoutMs / 1000;
    wait.tv_usec = (timeoutMs % 1000) * 1000;
    countedReceiveTimeouts.fetch_add(1, std::memory_order_relaxed);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) == 0) return 1;
    *error = NetErrorFromErrno(errno);
    return -1;
}

long NetReceive(int fd, char* buffer, std::size_t n, bool wait, int* error) {
    countedReceives.fetch_add(1, std::memory_order_relaxed);
    // With wait, the call blocks until SO_RCVTIMEO runs out; without it, MSG_DONTWAIT answers at
    // once.
    const ssize_t k = ::recv(fd, buffer, n, wait ? 0 : MSG_DONTWAIT);
    if (k >= 0) return static_cast<long>(k);
    // EAGAIN means the time-out ran out for a waiting recv, or that nothing was queued for a
    // non-waiting one; both report kNetTimedOut.
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        *error = kNetTimedOut;
    else if (errno == EINTR)
        *error = kNetInterrupted;
    else
        *error = NetErrorFromErrno(errno);
    return -1;
}

// Negative descriptors are ignored here and in NetClose.
void NetShutdown(int fd) {
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void NetClose(int fd) {
    if (fd >= 0) ::close(fd);
}

// Each counter is read on its own, so the three values may come from slightly different moments.
NetCallCounts CountedNetCalls() {
    NetCallCounts counts;
    counts.waits = countedWaits.load(std::memory_order_relaxed);
    counts.receives = countedReceives.load(std::memory_order_relaxed);
    counts.receiveTimeouts = countedReceiveTimeouts.load(std::memory_order_relaxed);
    return counts;
}

}  // namespace platform
