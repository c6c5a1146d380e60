// StdSocket: the blocking TCP client of the news client, with a trace of
// every send and receive. LowLevelSocketStatusProbe: the trace sink that
// reports each trace line to a status object and to "StdLog.Log".
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "_H/StdLogger.h"
#include "_H/zstring.h"
#include "platform/Net.h"

class RfcObjectStatus;

class StdSocket {
public:
    // The time-out argument that stands for defaultTimeout.
    static constexpr int kDefaultWait = 100;

    int defaultTimeout;  // seconds; a time-out argument of kDefaultWait stands for it
    int connected;       // 1 from a successful Connect until Close
    int handle;          // descriptor of the current connection, -1 when none
    int lastError;       // WinSock code of the last failure, 0 when none
    // Milliseconds in one time-out second; tests shorten it.
    int secondMs;
    // Longest reply line kept; a longer one breaks the connection.
    std::size_t maxLine;

    StdSocket();
    ~StdSocket();
    StdSocket(const StdSocket&) = delete;
    StdSocket& operator=(const StdSocket&) = delete;

    int Connect(const char* host, int port, int family);
    // Sends the whole text. traceCount >= 0: a trace shows only that many
    // leading characters, then the mask (and the text's closing CR LF).
    int Send(const zstring& text, int timeout, int traceCount = -1);
    // At most size bytes of what has arrived, waiting up to timeout seconds
    // when nothing is buffered; replaces the text.
    int Receive(zstring& text, int size, int timeout);
    // Sends the command, then reads the reply up to and including the first
    // end character (n is the send time-out; the reply has the default time-out).
    int TransactLine(zstring& command, zstring& reply, char end, int n);
    // Sends the command, then reads one reply line; a reply that stops
    // without a line end (a prompt) is taken as it came.
    int Transact(zstring& command, zstring& reply, int n, int traceCount = -1);
    void Close();
    const char* ErrorText() const;
    static const char* ErrorName(int code);
    // The failure in words, as a user reads it: "connection refused", "host
    // not found", "network unreachable", "timed out"...; else its name.
    static const char* CauseText(int code);

    virtual StdLogger* SetLogger(StdLogger* newLogger);
    virtual int HasLogger();
    virtual void OpenLog(const char* name);

    // The connection's receive buffer: bytes that arrived and are not yet
    // handed out stay here for the next read.
    std::size_t Pending() const { return inbox_.size() - inboxPos_; }
    const char* PendingData() const { return inbox_.data() + inboxPos_; }
    void Consume(std::size_t n);
    // What arrives within timeout seconds, in one read, into the buffer.
    int Fill(int timeout);
    // The same in milliseconds.
    int FillMs(long waitMs);
    // What arrives within timeout seconds, at most room bytes in one read,
    // straight into dst, never through the buffer (which must be empty):
    // the bytes read, traced as Fill traces them, or 0 as Fill fails.
    std::size_t ReceiveInto(char* dst, std::size_t room, int timeout);
    // Puts bytes back in front of the buffer, for the next read.
    void Unread(const char* data, std::size_t n);
    // Reads up to and including the end character within timeout seconds.
    // quietTimeout > 0: once bytes have come, a pause of that many seconds
    // ends the reply without its line end.
    int ReceiveLine(zstring& line, int timeout, char end = '\n', int quietTimeout = 0);

    // A connection whose exchange broke off mid-reply is not used again:
    // later sends and reads fail at once with the error that broke it.
    void MarkBroken(int error);
    int IsBroken() const { return broken_; }
    // Text replaced by the mask in every trace (the logon password). Close
    // keeps it: a connection opened again masks it from its first byte.
    void SetSecret(const zstring& text);
    // Masks the secret in a text from the server that is about to be shown:
    // each received trace text, and each server text that the status object
    // of the client that owns the socket reports.
    void MaskSecret(std::string& text) const;
    // Whether MaskSecret has a secret to mask.
    bool HasSecret() const { return !secret_.empty(); }
    // Any thread: ends a blocked connect or wait at once; the connection is
    // then broken, and every later Connect of this socket fails.
    void Shutdown();

    long TimeoutMs(int timeout) const;

private:
    // The receive time-out on the socket is kept for a wait it fills in at
    // most this many receives.
    static constexpr long kMostSlices = 8;

    // One wait of up to waitMs and one receive, without a wait when waitMs <= 0.
    std::size_t ReceiveMs(char* dst, std::size_t room, long waitMs);
    bool KeepReceiveTimeout(long leftMs, int* error);
    void Trace(const std::string& text);
    void TraceSelect(int result);
    void TraceReceived(const char* data, std::size_t n);
    void FlushReceivedTrace();
    void EmitReceived(std::string text, bool unfinished);

    std::unique_ptr<StdLogger> logger;
    std::string inbox_;
    std::size_t inboxPos_;
    std::vector<char> readBuffer_;
    int broken_;
    long receiveTimeoutMs_;  // the receive time-out set on the socket, 0 when none
    std::string secret_;
    platform::NetCancel cancel_;
    std::string traceHeld_;    // received text of an unfinished line, not yet traced
    std::size_t secretShown_;  // secret bytes that ended the last unfinished trace
};

class LowLevelSocketStatusProbe : public StdLogger {
public:
    explicit LowLevelSocketStatusProbe(RfcObjectStatus* status);
    ~LowLevelSocketStatusProbe() override;

    const char* Print(std::ostream& os, const char* text, int toFile) override;
    const char* PrintLine(std::ostream& os, const char* text, int toFile) override;

    RfcObjectStatus* status;  // not owned

private:
    const char* Emit(const char* text, bool lineBreak);
};
