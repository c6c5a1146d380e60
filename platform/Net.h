// TCP client sockets over POSIX, with errors named by their WinSock codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace platform {

// WinSock error codes used by the news client.
enum NetError {
    kNetNoError = 0,
    kNetInterrupted = 10004,     // WSAEINTR
    kNetAccess = 10013,          // WSAEACCES
    kNetFault = 10014,           // WSAEFAULT
    kNetInvalid = 10022,         // WSAEINVAL
    kNetTooManyFiles = 10024,    // WSAEMFILE
    kNetWouldBlock = 10035,      // WSAEWOULDBLOCK
    kNetMessageTooLong = 10040,  // WSAEMSGSIZE
    kNetNotConnected = 10057,    // WSAENOTCONN
    kNetTimedOut = 10060,        // WSAETIMEDOUT
    kNetRefused = 10061,         // WSAECONNREFUSED
    kNetDisconnected = 10101,    // WSAEDISCON: the peer closed the connection
    kNetHostNotFound = 11001,    // WSAHOST_NOT_FOUND
    kNetTryAgain = 11002,        // WSATRY_AGAIN
    kNetNoRecovery = 11003,      // WSANO_RECOVERY
    kNetNoData = 11004,          // WSANO_DATA
};

// The WinSock code that stands for an errno value.
int NetErrorFromErrno(int err);

// Looks a host name up: its first IPv4 address, in network byte order, into
// *address. 1 when found; 0 with *error set to a WinSock code when not.
using NetResolver = std::function<int(const char* host, std::uint32_t* address, int* error)>;
// Installs the resolver that NetConnect uses (tests answer their own names);
// an empty one restores the system's. Install it while no connect runs.
void SetNetResolver(NetResolver resolver);
// The installed resolver, else getaddrinfo (IPv4).
int NetResolve(const char* host, std::uint32_t* address, int* error);

// Lets another thread end a connect or a wait on one connection at once:
// NetConnect registers its socket here before it connects, and Cancel shuts
// down the registered socket and every one registered later.
class NetCancel {
public:
    void Cancel();
    bool Cancelled() const;
    // false (and nothing registered) once cancelled.
    bool Register(int fd);
    void Unregister(int fd);

private:
    mutable std::mutex lock_;
    int fd_ = -1;
    bool cancelled_ = false;
};

// AF_INET: the one address family NetConnect takes.
extern const int kNetFamilyInet;

// Resolves host (IPv4 only) and connects a blocking TCP stream socket to it,
// with TCP_NODELAY set. Returns the descriptor, or -1 with *error set. With
// cancel, the socket is registered there while it connects and stays so;
// the caller unregisters it before closing it.
int NetConnect(const char* host, int port, int family, int* error, NetCancel* cancel = nullptr);

// Waits until fd can be read (forWrite 0) or written (forWrite 1).
// Returns 1 when ready, 0 when timeoutMs ran out, -1 on error (*error set).
int NetWait(int fd, int forWrite, int timeoutMs, int* error);

// Sets how long a waiting NetReceive on fd blocks (SO_RCVTIMEO); the socket
// keeps it until it is set again. timeoutMs > 0. Returns 1, or -1 with
// *error set.
int NetSetReceiveTimeout(int fd, long timeoutMs, int* error);

// Sends all n bytes (MSG_NOSIGNAL); while the socket is full, waits up to
// timeoutMs for it to take more.
// Returns 1 when all was sent, 0 on a time-out, -1 on error (*error set).
int NetSendAll(int fd, const char* data, std::size_t n, int timeoutMs, int* error);

// One recv of at most n bytes. With wait it blocks up to the receive
// time-out for something to arrive; without, it takes only what has.
// Returns the byte count, 0 when the peer has closed (or the socket was shut
// down), -1 on error with *error set: kNetTimedOut when nothing came in
// time, kNetInterrupted when a signal broke the wait.
long NetReceive(int fd, char* buffer, std::size_t n, bool wait, int* error);

// Ends a blocked wait of another thread on fd (both directions shut down).
void NetShutdown(int fd);

void NetClose(int fd);

// The calls this process has made so far: waits (NetWait's polls),
// receives and receive time-outs set.
struct NetCallCounts {
    std::uint64_t waits = 0;
    std::uint64_t receives = 0;
    std::uint64_t receiveTimeouts = 0;
};
NetCallCounts CountedNetCalls();

}  // namespace platform
