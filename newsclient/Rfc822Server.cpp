#include "newsclient/Rfc822Server.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/Memory.h"
#include "platform/Net.h"

namespace {

// Past this size a multi-line reply's text grows to its limit in one step.
constexpr std::size_t kRoomAtOnce = 1024 * 1024;
// Larger limits grow as a string does.
constexpr std::size_t kMostRoom = std::size_t(1) << 30;
// A read has room for at least this much.
constexpr std::size_t kLeastRead = 64 * 1024;

// The end line alone, where a reply's text begins with it.
constexpr std::string_view kBareEndLine(Rfc822Server::kEndLine + 1, Rfc822Server::kEndLineSize - 1);
// The end line as IsEndOfMultiLine finds it at a text's end: the line end
// before it whole.
constexpr std::string_view kCrLfEndLine = "\r\n.\r\n";
// Where the dot is in kCrLfEndLine, counted back from its end.
constexpr std::size_t kDotFromEnd = 3;

// The first end line in [from, end), or null: each LF is looked at for the
// dot, CR and LF after it.
const char* EndLineIn(const char* from, const char* end) {
    const char* last = end - Rfc822Server::kEndLineSize;  // the last place one can begin
    for (const char* p = from; p <= last; ++p) {
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(last - p) + 1));
        if (!p) return nullptr;
        if (std::memcmp(p, Rfc822Server::kEndLine, Rfc822Server::kEndLineSize) == 0) return p;
    }
    return nullptr;
}

// Room for the next read of a reply whose text is to hold at most limit bytes.
// A large reply gets room up to its limit at once: untouched room costs no
// memory, and the text is not copied again as it grows. A smaller one grows
// geometrically.
bool MakeReplyRoom(TextBuffer& text, std::size_t limit) {
    if (text.Room() >= kLeastRead) return true;
    const std::size_t size = text.size();
    if (size >= kRoomAtOnce && limit <= kMostRoom) {
        const std::size_t want = std::max(size + kLeastRead, limit + kRoomAtOnce);
        if (!text.ReserveText(want)) return false;
        if (want > size + kLeastRead) platform::AdviseLargeBuffer(text.data(), want);
        return true;
    }
    return text.MakeRoom(kLeastRead);
}

}  // namespace

// RfcStatusCode

RfcStatusCode::RfcStatusCode() : code(0) {}

RfcStatusCode::~RfcStatusCode() = default;

bool RfcStatusCode::ReadCode(const zstring& line, long& code) {
    const char* s = line.c_str();
    // Five bytes at least: the code, its blank and one more.
    if (s[0] < '1' || s[0] > '5' || !s[1] || !s[2] || s[3] != ' ' || !s[4]) return false;
    // The digits that begin the three places, as atol reads them.
    long value = 0;
    for (int i = 0; i < 3 && s[i] >= '0' && s[i] <= '9'; ++i) value = value * 10 + (s[i] - '0');
    code = value;
    return true;
}

int RfcStatusCode::Parse(const zstring& line) {
    if (!ReadCode(line, code)) return 0;
    text = line.c_str() + 4;
    return 1;
}

// Rfc822Server

Rfc822Server::Rfc822Server()
    : timeout(100), partTimeout(15), traceSocket(0), status(std::make_unique<RfcObjectStatus>()) {
    status->SetSecretSource(&socket);
}

Rfc822Server::~Rfc822Server() { status.reset(); }

int Rfc822Server::Connect(HostName& host) { return Open(host, 1); }

int Rfc822Server::Open(HostName& host, int report) {
    if (traceSocket) AttachSocketProbe();
    if (!socket.Connect(host.host.c_str(), host.port, platform::kNetFamilyInet)) {
        host.error = socket.ErrorText();
        if (report) {
            status->OnConnectFailed(host);
            status->OnConnectCause(host, StdSocket::CauseText(socket.lastError));
        }
        if (traceSocket) DetachSocketProbe();
        return 0;
    }
    status->OnConnected(host);
    // The greeting is read and not examined: any code counts as connected.
    for (int attempt = 0; attempt < 11; ++attempt) {
        zstring greeting;
        if (socket.ReceiveLine(greeting, timeout)) {
            if (traceSocket) DetachSocketProbe();
            return 1;
        }
        // A closed or reset connection sends no greeting later.
        if (socket.IsBroken() || status->IsStopRequested()) break;
    }
    host.error = socket.ErrorText();
    // A connect that got no greeting failed like one that was refused.
    if (report) {
        status->OnConnectFailed(host);
        status->OnConnectCause(host, StdSocket::CauseText(socket.lastError));
    }
    socket.MarkBroken(socket.lastError);
    if (traceSocket) DetachSocketProbe();
    return 0;
}

void Rfc822Server::Disconnect() { socket.Close(); }

void Rfc822Server::Monitor(std::ostream&, std::istream&) {}

void Rfc822Server::AttachSocketProbe() {
    delete socket.SetLogger(new LowLevelSocketStatusProbe(status.get()));
}

void Rfc822Server::DetachSocketProbe() { delete socket.SetLogger(nullptr); }

int Rfc822Server::SetStatusObject(RfcObjectStatus* newStatus) {
    if (!newStatus) return 0;
    if (newStatus == status.get()) return 1;
    newStatus->verbose = status->verbose;
    newStatus->SetSecretSource(&socket);
    status.reset(newStatus);
    return 1;
}

int Rfc822Server::SendLine(const zstring& text) { return socket.Send(text, timeout); }

int Rfc822Server::ReceiveChunk(zstring& text) {
    int wait = text.c_str()[0] == '\r' ? partTimeout : timeout;
    return socket.Receive(text, 10240, wait);
}

int Rfc822Server::TransactLine(zstring& command, zstring& reply) {
    return socket.TransactLine(command, reply, '\n', timeout);
}

int Rfc822Server::IsEndOfMultiLine(zstring& text, char mark) {
    unsigned int n = text.length();
    if (n < 2) return 0;
    if (text[0] == '.' && text[1] == '\r') {
        text[0] = mark;
        return 1;
    }
    if (n < kCrLfEndLine.size()) return 0;
    if (std::string_view(text.c_str() + n - kCrLfEndLine.size()) == kCrLfEndLine) {
        text[n - kDotFromEnd] = mark;
        return 1;
    }
    return 0;
}

Rfc822Server::MultiLineEnd Rfc822Server::ReceiveMultiLine(TextBuffer& text,
                                                          const MultiLineRead& how) {
    // Once the reply is known to be too large, that is what any end of it is.
    bool tooLarge = false;
    auto ended = [&tooLarge](MultiLineEnd end) { return tooLarge ? MultiLineEnd::TooLarge : end; };
    // One buffer for the start and what arrived with the status line.
    if (!text.ReserveText(how.start.size() + socket.Pending()) || !text.Assign(how.start)) {
        socket.MarkBroken(platform::kNetMessageTooLong);
        return MultiLineEnd::Failed;
    }
    if (text.view().substr(0, kBareEndLine.size()) == kBareEndLine) {
        text.Truncate(kBareEndLine.size());
        text.data()[0] = how.mark;
        return MultiLineEnd::Complete;
    }
    // What arrived with the status line; every later read lands in the text itself.
    if (socket.Pending()) {
        if (!text.Append(socket.PendingData(), socket.Pending())) {
            socket.MarkBroken(platform::kNetMessageTooLong);
            return MultiLineEnd::Failed;
        }
        socket.Consume(socket.Pending());
    }
    std::size_t scanned = 0;  // the end line does not begin before here
    std::size_t dropped = 0;
    for (;;) {
        const char* begin = text.data();
        const char* hit = text.size() >= scanned + kEndLineSize
                              ? EndLineIn(begin + scanned, begin + text.size())
                              : nullptr;
        if (hit) {
            const std::size_t at = static_cast<std::size_t>(hit - begin);
            const std::size_t end = at + kEndLineSize;
            // Bytes after the end line belong to the next reply.
            socket.Unread(begin + end, text.size() - end);
            text.Truncate(end);
            if (tooLarge || text.size() + dropped > how.limit) return MultiLineEnd::TooLarge;
            text.data()[at + 1] = how.mark;
            return MultiLineEnd::Complete;
        }
        if (text.size() + dropped > how.limit && text.size() > kEndLineSize) {
            // Only the bytes an end line may begin in are kept.
            tooLarge = true;
            dropped += text.size() - kEndLineSize;
            std::memmove(text.data(), text.data() + text.size() - kEndLineSize, kEndLineSize);
            text.Truncate(kEndLineSize);
            // Past twice the limit the reply is not worth reading on.
            if (dropped > how.limit * 2) {
                socket.MarkBroken(platform::kNetMessageTooLong);
                return MultiLineEnd::TooLarge;
            }
        }
        // An end line not found yet may still end in the bytes to come.
        scanned = text.size() >= kEndLineSize - 1 ? text.size() - (kEndLineSize - 1) : 0;
        if (how.stopCheck && status->IsStopRequested()) {
            socket.MarkBroken(0);
            return ended(MultiLineEnd::Stopped);
        }
        // The request for a further part: an empty line.
        static const zstring kPartRequest("\r\n");
        if (how.requestParts && !socket.Send(kPartRequest, timeout))
            return ended(MultiLineEnd::Failed);
        if (!MakeReplyRoom(text, how.limit)) {
            socket.MarkBroken(platform::kNetMessageTooLong);
            return ended(MultiLineEnd::Failed);
        }
        const std::size_t k =
            socket.ReceiveInto(text.data() + text.size(), text.Room(), how.waitSeconds);
        if (k == 0 || !text.Extend(k)) {
            socket.MarkBroken(socket.lastError);
            return ended(MultiLineEnd::Failed);
        }
    }
}
