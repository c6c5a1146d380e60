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

    // Reads the rest of a multi-line reply, after its status line, to its
    // end line, appending it to text with the end line's dot replaced by
    // mark. Before each read after the first, an empty line is sent when
    // requestParts is set; those reads wait waitSeconds. A reply larger than
    // limit is read to its end and dropped (tooLarge set, result 0); a failed
    // read or request breaks the connection (result 0). stopCheck: the stop
    // question is asked before each further read; a stop breaks off (result 0).
    int ReceiveMultiLine(TextBuffer& text, char mark, int requestParts, int waitSeconds,
                         std::size_t limit, int& tooLarge, int stopCheck);
};
