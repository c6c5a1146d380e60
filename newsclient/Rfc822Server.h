// Rfc822Server: the base of the line-protocol client. It owns the connection
// and the status object, reads the server's greeting and offers the line
// exchanges. RfcStatusCode: a reply line's code and text. HostName: the
// server to connect to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "_H/zstring.h"
#include "newsclient/RfcObjectStatus.h"
#include "newsclient/StdSocket.h"
#include "newsclient/TextBuffer.h"

class HostName {
public:
    zstring error;  // error name of a failed Connect
    uint16_t port = 119;
    zstring host;
};

class RfcStatusCode {
public:
    RfcStatusCode();
    virtual ~RfcStatusCode();

    // "ddd text": 1 with code and text taken; 0 leaves both unchanged.
    int Parse(const zstring& line);
    // Whether Parse takes the line, and the code it would take, without the text.
    static bool ReadCode(const zstring& line, long& code);
    long Code() const { return code; }
    const char* Text() const { return text.c_str(); }

    long code;
    zstring text;  // everything after the code and its blank, line end included
};

class Rfc822Server {
public:
    int timeout;      // seconds: one-line exchanges and the first read of a reply
    int partTimeout;  // seconds: each further read of a multi-line reply
    int traceSocket;  // attach the socket trace during Connect and Logon
    StdSocket socket;
    std::unique_ptr<RfcObjectStatus> status;  // never null

    Rfc822Server();
    virtual ~Rfc822Server();
    Rfc822Server(const Rfc822Server&) = delete;
    Rfc822Server& operator=(const Rfc822Server&) = delete;

    virtual int Connect(HostName& host);
    // Connect; with report 0 nothing is reported when it fails (host.error
    // and socket.lastError tell why).
    int Open(HostName& host, int report);
    virtual void Disconnect();
    virtual void Monitor(std::ostream& os, std::istream& is);

    void AttachSocketProbe();
    void DetachSocketProbe();
    // Takes ownership; the verbose flag carries over. Null: 0, nothing changes.
    int SetStatusObject(RfcObjectStatus* newStatus);
    int SendLine(const zstring& text);
    // What has arrived, at most 10240 bytes; waits 15 s when the text passed
    // in begins with CR (a further-part request), else the time-out.
    int ReceiveChunk(zstring& text);
    // Sends the command and reads one reply line, up to and including its LF.
    int TransactLine(zstring& command, zstring& reply);
    // 1 when the text ends a multi-line reply; the end line's dot becomes mark.
    static int IsEndOfMultiLine(zstring& text, char mark);

    // The end line of a multi-line reply with the line end before it: LF,
    // the dot, CR LF.
    static constexpr char kEndLine[] = "\n.\r\n";
    static constexpr std::size_t kEndLineSize = sizeof kEndLine - 1;

    // How ReceiveMultiLine reads a reply.
    struct MultiLineRead {
        // What the reply's text begins with (what came of the status line).
        std::string_view start;
        // The end line's dot becomes this.
        char mark = '#';
        // An empty line is sent before each read after the first.
        bool requestParts = false;
        // Seconds each read waits.
        int waitSeconds = StdSocket::kDefaultWait;
        // The largest reply kept.
        std::size_t limit = 0;
        // The stop question is asked before each further read.
        bool stopCheck = false;
    };
    enum class MultiLineEnd {
        Complete,  // the reply is in the text, to and with its end line
        TooLarge,  // larger than the limit: dropped (read to its end unless far larger)
        Failed,    // a read or a request failed, or memory was short: the connection is broken
        Stopped,   // a stop was asked for: the connection is broken
    };

    // Reads a multi-line reply after its status line, to its end line, into
    // text: the start, then what arrives, with the end line's dot replaced
    // by the mark. Bytes after the end line stay for the next read.
    MultiLineEnd ReceiveMultiLine(TextBuffer& text, const MultiLineRead& how);
};
