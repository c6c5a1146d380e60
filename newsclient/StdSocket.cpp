/*
 * Implements the blocking TCP client and its trace. Connect opens a connection through the
 * platform layer; every receive goes through an inbox (inbox_ from inboxPos_ on) that FillMs fills
 * with one ReceiveMs read, and Receive, ReceiveLine and the Transact calls take their bytes from
 * there. A failed exchange records lastError and calls MarkBroken, after which every send and read
 * fails at once until Close or Connect resets the state. Trace lines go to the logger; received
 * bytes are held until their line ends so the secret can be masked even when a read splits it.
 * LowLevelSocketStatusProbe sends each trace line both to a status object and to its log file,
 * inside the status object's GuardedOutput.
 */
#include "newsclient/StdSocket.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <string>

#include "newsclient/RfcObjectStatus.h"
#include "platform/Net.h"

namespace {

// Size of the scratch buffer, so one FillMs takes in at most 64 KiB.
constexpr std::size_t kReadSize = 64 * 1024;
constexpr const char* kMask = "********";

// The bytes as the text, up to a NUL among them as an assignment of them would take them.
void AssignReceived(zstring& text, const char* data, std::size_t n) {
    // Example: the bytes "ab\0c" with n 4 give the text "ab"; when overwrite returns null, nothing
    // is copied.
    const void* nul = std::memchr(data, '\0', n);
    if (nul) n = static_cast<std::size_t>(static_cast<const char*>(nul) - data);
    char* at = text.overwrite(n);
    if (at) std::memcpy(at, data, n);
}

long long NowMs() {
    using namespace std::chrono;
    // A steady clock, so ReceiveLine's deadlines do not jump when the wall clock is changed.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Names for the codes 10035 through 10071, indexed by code minus 10035: 10061 gives index 26,
// "WSAECONNREFUSED".
const char* const kNames10035[] = {
    "WSAEWOULDBLOCK",     "WSAEINPROGRESS",     "WSAEALREADY",      "WSAENOTSOCK",
    "WSAEDESTADDRREQ",    "WSAEMSGSIZE",        "WSAEPROTOTYPE",    "WSAENOPROTOOPT",
    "WSAEPROTONOSUPPORT", "WSAESOCKTNOSUPPORT", "WSAEOPNOTSUPP",    "WSAEPFNOSUPPORT",
    "WSAEAFNOSUPPORT",    "WSAEADDRINUSE",      "WSAEADDRNOTAVAIL", "WSAENETDOWN",
    "WSAENETUNREACH",     "WSAENETRESET",       "WSAECONNABORTED",  "WSAECONNRESET",
    "WSAENOBUFS",         "WSAEISCONN",         "WSAENOTCONN",      "WSAESHUTDOWN",
    "WSAETOOMANYREFS",    "WSAETIMEDOUT",       "WSAECONNREFUSED",  "WSAELOOP",
    "WSAENAMETOOLONG",    "WSAEHOSTDOWN",       "WSAEHOSTUNREACH",  "WSAENOTEMPTY",
    "WSAEPROCLIM",        "WSAEUSERS",          "WSAEDQUOT",        "WSAESTALE",
    "WSAEREMOTE"};

}  // namespace

StdSocket::StdSocket()
    : defaultTimeout(kDefaultWait),
      connected(0),
      handle(-1),
      lastError(0),
      secondMs(1000),
      maxLine(64 * 1024),
      inboxPos_(0),
      broken_(0),
      receiveTimeoutMs_(0),
      secretShown_(0) {}

StdSocket::~StdSocket() {
    // The held, unfinished received text is traced before the socket goes.
    FlushReceivedTrace();
    if (connected) Close();
}

long StdSocket::TimeoutMs(int timeout) const {
    // Example: the argument 100 becomes defaultTimeout; with 30 and secondMs 1000 the result is
    // 30000 ms. A negative argument gives 0, meaning no wait.
    if (timeout == kDefaultWait) timeout = defaultTimeout;
    if (timeout < 0) timeout = 0;
    return static_cast<long>(timeout) * secondMs;
}

int StdSocket::Connect(const char* host, int port, int family) {
    // All state of the previous connection is cleared, including broken_, so a socket broken
    // earlier can connect again.
    if (connected) Close();
    inbox_.clear();
    inboxPos_ = 0;
    broken_ = 0;
    receiveTimeoutMs_ = 0;
    int err = 0;
    // cancel_ is handed over so that Shutdown from another thread can end a blocked connect.
    int fd = platform::NetConnect(host, port & 0xFFFF, family, &err, &cancel_);
    if (fd < 0) {
        // On failure handle and connected stay as Close or the constructor left them.
        lastError = err;
        return 0;
    }
    handle = fd;
    connected = 1;
    return 1;
}

int StdSocket::Send(const zstring& text, int timeout, int traceCount) {
    if (!connected || broken_) {
        // A broken socket keeps the error that broke it instead of "not connected".
        if (!broken_) lastError = platform::kNetNotConnected;
        Trace(std::string("StdSocket::Send(ERROR) ") + ErrorText());
        return 0;
    }
    const char* data = text.c_str();
    std::size_t n = std::strlen(data);
    int err = 0;
    int rc = platform::NetSendAll(handle, data, n, TimeoutMs(timeout), &err);
    // rc 0 is a time-out and rc < 0 a failure described by err; both break the connection.
    if (rc == 0) {
        lastError = platform::kNetTimedOut;
        TraceSelect(0);
        MarkBroken(lastError);
        return 0;
    }
    if (rc < 0) {
        lastError = err;
        Trace(std::string("StdSocket::Send(ERROR) ") + ErrorText());
        MarkBroken(lastError);
        return 0;
    }
    if (logger) {
        std::string shown(data, n);
        // Example: "AUTHINFO PASS xyz\r\n" with traceCount 14 is traced as "AUTHINFO PASS
        // ********\r\n". A traceCount at or above the length shows the whole text.
        if (traceCount >= 0 && static_cast<std::size_t>(traceCount) < n) {
            bool crlf = n >= 2 && data[n - 2] == '\r' && data[n - 1] == '\n';
            shown.assign(data, static_cast<std::size_t>(traceCount));
            shown += kMask;
            if (crlf) shown += "\r\n";
        }
        Trace("StdSocket::Send(RESULT) " + shown);
    }
    return 1;
}

int StdSocket::Receive(zstring& text, int size, int timeout) {
    if (size <= 0) return 0;
    // Buffered bytes are handed out without a read; a wait happens only when the buffer is empty.
    if (Pending() == 0 && !Fill(timeout)) return 0;
    std::size_t n = std::min(Pending(), static_cast<std::size_t>(size));
    AssignReceived(text, PendingData(), n);
    Consume(n);
    return 1;
}

// A line that is not received leaves the reply as it was.
int StdSocket::TransactLine(zstring& command, zstring& reply, char end, int n) {
    if (!Send(command, n)) return 0;
    if (!ReceiveLine(reply, kDefaultWait, end)) {
        // A reply that did not come also breaks the connection, so a late reply cannot be read as
        // the answer to a later command.
        MarkBroken(lastError);
        return 0;
    }
    return 1;
}

int StdSocket::Transact(zstring& command, zstring& reply, int n, int traceCount) {
    if (!Send(command, n, traceCount)) return 0;
    // Quiet time-out of 15: once part of a reply has come, a pause of 15 time-out seconds ends it
    // without a line end.
    if (!ReceiveLine(reply, kDefaultWait, '\n', 15)) {
        MarkBroken(lastError);
        return 0;
    }
    return 1;
}

void StdSocket::Close() {
    FlushReceivedTrace();
    // A partly shown secret cannot continue on another connection. secret_ itself is kept.
    secretShown_ = 0;
    if (connected) {
        // The handle is unregistered before it is closed, so a later Shutdown does not reach a
        // closed descriptor.
        cancel_.Unregister(handle);
        platform::NetClose(handle);
        handle = -1;
        connected = 0;
    }
    receiveTimeoutMs_ = 0;
    inbox_.clear();
    inboxPos_ = 0;
    broken_ = 0;
}

const char* StdSocket::ErrorName(int code) {
    if (code == 6) return "Observed host and / or service name mis-match";
    if (code >= 10035 && code <= 10071) return kNames10035[code - 10035];
    switch (code) {
    case 10091: return "WSASYSNOTREADY";
    case 10092: return "WSAVERNOTSUPPORTED";
    case 10093: return "WSANOTINITIALISED";
    case 10101: return "WSAEDISCON";
    default: return "Unknown error";
    }
}

const char* StdSocket::CauseText(int code) {
    switch (code) {
    case platform::kNetRefused: return "connection refused";
    case platform::kNetHostNotFound:
    case platform::kNetTryAgain:
    case platform::kNetNoRecovery:
    case platform::kNetNoData: return "host not found";
    case 10049:  // WSAEADDRNOTAVAIL
    case 10050:  // WSAENETDOWN
    case 10051:  // WSAENETUNREACH
    case 10065:  // WSAEHOSTUNREACH
        return "network unreachable";
    case platform::kNetTimedOut: return "timed out";
    case platform::kNetDisconnected: return "the server closed the connection";
    case 10052:  // WSAENETRESET
    case 10053:  // WSAECONNABORTED
    case 10054:  // WSAECONNRESET
        return "the connection was reset";
    default: return ErrorName(code);
    }
}

const char* StdSocket::ErrorText() const { return ErrorName(lastError); }

StdLogger* StdSocket::SetLogger(StdLogger* newLogger) {
    // Held text is traced to the old logger before the swap. The old logger is released, not
    // deleted, so the caller owns it.
    FlushReceivedTrace();
    secretShown_ = 0;
    StdLogger* old = logger.release();
    logger.reset(newLogger);
    return old;
}

int StdSocket::HasLogger() { return logger ? 1 : 0; }

void StdSocket::OpenLog(const char* name) {
    FlushReceivedTrace();
    secretShown_ = 0;
    // Replacing the logger destroys the one held before.
    logger = std::make_unique<StdLogger>();
    logger->SetFileName(name);
}

void StdSocket::Consume(std::size_t n) {
    // n is clamped to what is pending. Once everything is consumed the buffer empties, so
    // positions start again at 0.
    inboxPos_ += std::min(n, Pending());
    if (inboxPos_ == inbox_.size()) {
        inbox_.clear();
        inboxPos_ = 0;
    }
}

int StdSocket::Fill(int timeout) { return FillMs(TimeoutMs(timeout)); }

int StdSocket::FillMs(long waitMs) {
    // Consumed bytes are dropped only once they fill half the buffer or more. Example: size 100
    // and position 60 erase 60 bytes; position 40 keeps them.
    if (inboxPos_ > 0 && inboxPos_ * 2 >= inbox_.size()) {
        inbox_.erase(0, inboxPos_);
        inboxPos_ = 0;
    }
    if (readBuffer_.size() < kReadSize) readBuffer_.resize(kReadSize);
    const std::size_t k = ReceiveMs(readBuffer_.data(), readBuffer_.size(), waitMs);
    if (k == 0) return 0;
    inbox_.append(readBuffer_.data(), k);
    return 1;
}

std::size_t StdSocket::ReceiveInto(char* dst, std::size_t room, int timeout) {
    return ReceiveMs(dst, room, TimeoutMs(timeout));
}

std::size_t StdSocket::ReceiveMs(char* dst, std::size_t room, long waitMs) {
    if (!connected || broken_) {
        if (!broken_) lastError = platform::kNetNotConnected;
        Trace(std::string("StdSocket::Receive(ERROR) ") + ErrorText());
        return 0;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(std::max(0L, waitMs));
    long left = std::max(0L, waitMs);
    int err = 0;
    long k = 0;
    for (;;) {
        const bool wait = left > 0;
        // With no time left the receive is made without a wait, so no socket time-out is set.
        if (wait && !KeepReceiveTimeout(left, &err)) {
            lastError = err;
            TraceSelect(-1);
            MarkBroken(lastError);
            return 0;
        }
        k = platform::NetReceive(handle, dst, room, wait, &err);
        // Only a time-out or an interrupted wait goes round again; data, a close (0) or any other
        // error leaves the loop.
        if (k >= 0 || (err != platform::kNetTimedOut && err != platform::kNetInterrupted)) break;
        // The time-out ran out, or a signal broke the wait: what is left of it.
        const auto us =
            std::chrono::duration_cast<std::chrono::microseconds>(due - Clock::now()).count();
        // Rounded up to whole milliseconds, e.g. 1500 µs gives 2 ms, so a remainder below 1 ms is
        // still waited. A receive time-out returns 0 but does not break the connection.
        left = us > 0 ? static_cast<long>((us + 999) / 1000) : 0;
        if (left == 0) {
            lastError = platform::kNetTimedOut;
            TraceSelect(0);
            return 0;
        }
    }
    if (k <= 0) {
        // A read of 0 bytes means the server closed the connection.
        lastError = k < 0 ? err : platform::kNetDisconnected;
        Trace(std::string("StdSocket::Receive(ERROR) ") + ErrorText());
        MarkBroken(lastError);
        return 0;
    }
    const std::size_t n = static_cast<std::size_t>(k);
    // A NUL byte from the server would end every text built from it.
    if (std::memchr(dst, '\0', n)) std::replace(dst, dst + n, '\0', ' ');
    if (logger) TraceReceived(dst, n);
    return n;
}

// The receive time-out on the socket is kept for a wait of leftMs when it
// ends that wait at most a tenth of a time-out second late and fills it in
// at most kMostSlices receives; otherwise it becomes leftMs. So the waits of
// an exchange, long and short, share one setting: a long one is waited in
// slices of the shorter, and only the last slice of a wait that runs out
// may need a setting of its own.
bool StdSocket::KeepReceiveTimeout(long leftMs, int* error) {
    // Example with secondMs 1000 (late 100) and a kept 2000: a wait of 10000 keeps it (2000 <=
    // 10100, 16000 >= 10000); a wait of 20000 sets 20000; a wait of 1500 sets 1500.
    const long late = secondMs / 10;
    if (receiveTimeoutMs_ > 0 && receiveTimeoutMs_ <= leftMs + late &&
        receiveTimeoutMs_ * kMostSlices >= leftMs)
        return true;
    if (platform::NetSetReceiveTimeout(handle, leftMs, error) < 0) return false;
    receiveTimeoutMs_ = leftMs;
    return true;
}

// The bytes go in at the read position, so they come out before anything still buffered.
void StdSocket::Unread(const char* data, std::size_t n) { inbox_.insert(inboxPos_, data, n); }

int StdSocket::ReceiveLine(zstring& line, int timeout, char end, int quietTimeout) {
    // One deadline covers all reads of the line.
    const long long deadline = NowMs() + TimeoutMs(timeout);
    const long quietMs = quietTimeout > 0 ? TimeoutMs(quietTimeout) : 0;
    std::size_t scanned = 0;
    for (;;) {
        const char* data = PendingData();
        // Only the bytes that have come since the last search are scanned for the end character.
        const void* hit = std::memchr(data + scanned, end, Pending() - scanned);
        if (hit) {
            std::size_t n = static_cast<const char*>(hit) - data + 1;
            AssignReceived(line, data, n);
            Consume(n);
            return 1;
        }
        scanned = Pending();
        // A line longer than maxLine without its end breaks the connection.
        if (scanned > maxLine) {
            lastError = platform::kNetMessageTooLong;
            Trace(std::string("StdSocket::Receive(ERROR) ") + ErrorText());
            MarkBroken(lastError);
            return 0;
        }
        long long left = deadline - NowMs();
        // Once bytes are buffered, the wait is cut to quietMs, and an expired deadline still gets
        // one read without a wait.
        bool quiet = quietMs > 0 && scanned > 0;
        if (quiet && left > quietMs) left = quietMs;
        if (left <= 0 && !quiet) {
            lastError = platform::kNetTimedOut;
            TraceSelect(0);
            return 0;
        }
        if (!FillMs(static_cast<long>(std::max(0LL, left)))) {
            // The partial reply is taken only after a plain time-out on an unbroken connection;
            // any other failure returns 0 and leaves it buffered.
            if (quiet && lastError == platform::kNetTimedOut && !broken_) {
                AssignReceived(line, PendingData(), Pending());
                Consume(Pending());
                return 1;
            }
            return 0;
        }
    }
}

void StdSocket::MarkBroken(int error) {
    // An error of 0 keeps the lastError already set. The shutdown happens once per break.
    if (error) lastError = error;
    if (connected && !broken_) platform::NetShutdown(handle);
    broken_ = 1;
    inbox_.clear();
    inboxPos_ = 0;
}

void StdSocket::SetSecret(const zstring& text) { secret_ = text.c_str(); }

void StdSocket::MaskSecret(std::string& text) const {
    if (secret_.empty()) return;
    // The search resumes after the inserted mask, so a secret that occurs inside the mask cannot
    // loop. Example: secret "pw" in "pw pw" gives "******** ********".
    for (std::size_t at = text.find(secret_); at != std::string::npos;
         at = text.find(secret_, at + std::strlen(kMask)))
        text.replace(at, secret_.size(), kMask);
}

void StdSocket::Shutdown() { cancel_.Cancel(); }

// The program's own words, and what it sent as the caller let it show: the
// secret is masked only in received text.
void StdSocket::Trace(const std::string& text) {
    if (!logger) return;
    // Held received text is traced first, so lines keep their order.
    FlushReceivedTrace();
    logger->PrintLine(std::cout, text.c_str(), 1);
}

// Received bytes are traced in whole lines, so the secret is found however
// the server's text was split between reads. An unfinished line waits for
// its end (or for the next trace, which shows it first).
void StdSocket::TraceReceived(const char* data, std::size_t n) {
    traceHeld_.append(data, n);
    // Every complete line is traced at once and only the unfinished rest is held. Held text with
    // no line end beyond maxLine is traced whole.
    std::size_t end = traceHeld_.rfind('\n');
    if (end == std::string::npos) {
        if (traceHeld_.size() <= maxLine) return;
        end = traceHeld_.size() - 1;
    }
    std::string text = traceHeld_.substr(0, end + 1);
    traceHeld_.erase(0, end + 1);
    EmitReceived(text, text.back() != '\n');
}

void StdSocket::FlushReceivedTrace() {
    if (traceHeld_.empty()) return;
    std::string text;
    text.swap(traceHeld_);
    // Text flushed here may lack its line end and is then traced as unfinished.
    EmitReceived(text, text.back() != '\n');
}

void StdSocket::EmitReceived(std::string text, bool unfinished) {
    if (!logger) return;
    if (!secret_.empty()) {
        // The rest of a secret whose beginning ended the text traced before.
        if (secretShown_ > 0) {
            const std::string rest = secret_.substr(secretShown_);
            if (text.compare(0, rest.size(), rest) == 0) {
                text.replace(0, rest.size(), kMask);
                secretShown_ = 0;
            } else if (unfinished && rest.compare(0, text.size(), text) == 0) {
                secretShown_ += text.size();
                text = kMask;
            } else {
                secretShown_ = 0;
            }
        }
        MaskSecret(text);
        // An unfinished text that ends with the beginning of the secret.
        if (unfinished && secretShown_ == 0) {
            // The longest ending of the text that begins the secret is masked. It stops at size
            // minus 1 because a whole secret was already masked by MaskSecret.
            for (std::size_t k = std::min(secret_.size() - 1, text.size()); k > 0; --k) {
                if (text.compare(text.size() - k, k, secret_, 0, k) == 0) {
                    text.replace(text.size() - k, k, kMask);
                    secretShown_ = k;
                    break;
                }
            }
        }
    }
    logger->PrintLine(std::cout, ("StdSocket::Receive(RESULT) " + text).c_str(), 1);
}

void StdSocket::TraceSelect(int result) {
    if (!logger) return;
    // 0 stands for a time-out, any other result for an error.
    if (result == 0)
        Trace("StdSocket::select(TIMEOUT) next timeout is " + std::to_string(defaultTimeout));
    else
        Trace(std::string("StdSocket::select(ERROR) ") + ErrorText());
}

// LowLevelSocketStatusProbe

LowLevelSocketStatusProbe::LowLevelSocketStatusProbe(RfcObjectStatus* statusObject)
    : StdLogger(), status(statusObject) {}

LowLevelSocketStatusProbe::~LowLevelSocketStatusProbe() = default;

const char* LowLevelSocketStatusProbe::Print(std::ostream&, const char* text, int) {
    // Print and PrintLine differ only in the line break; the stream and the file flag are not
    // used.
    return Emit(text, false);
}

const char* LowLevelSocketStatusProbe::PrintLine(std::ostream&, const char* text, int) {
    return Emit(text, true);
}

// The status line and the file's line are one output of the status object's run.
const char* LowLevelSocketStatusProbe::Emit(const char* text, bool lineBreak) {
    // The status line and the file line are both written inside GuardedOutput, so a status object
    // that refuses the output suppresses both.
    auto output = [&]() -> int {
        if (status)
            status->LogText(std::string("SOCKET: ") + (text ? text : ""), LogKind::Plain, 1);
        const int fd = OpenFile();
        // When the file cannot be opened, the output counts as not written.
        if (fd < 0) return 0;
        Stamp(text);
        WriteAndClose(fd, LastLine(), lineBreak);
        return 1;
    };
    const int written = status ? status->GuardedOutput(output) : output();
    // The stamped line, or null when nothing was written.
    return written ? LastLine() : nullptr;
}
