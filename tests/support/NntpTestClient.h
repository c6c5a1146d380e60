// A minimal blocking NNTP client for the tests: one command, then its reply.
// Every read and write is bounded by the time-out. TCP_NODELAY is set and
// TCP_QUICKACK renewed before each read, so replies are not held back by
// delayed acknowledgements on loopback.
#pragma once

#include <string>

class NntpTestClient {
public:
    NntpTestClient() = default;
    ~NntpTestClient();
    NntpTestClient(const NntpTestClient&) = delete;
    NntpTestClient& operator=(const NntpTestClient&) = delete;

    // Connects to host:port (IPv4 literal or name); sourceAddr binds the local
    // end first (e.g. "127.0.0.2"). With readGreeting, the first line is read
    // into Greeting(). False on failure (see Error()).
    bool Connect(const std::string& host, int port, bool readGreeting = true,
                 const std::string& sourceAddr = "");
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    void SetTimeoutMs(int ms) { timeoutMs_ = ms; }
    const std::string& Greeting() const { return greeting_; }
    const std::string& Error() const { return error_; }

    bool SendRaw(const std::string& bytes);
    bool SendLine(const std::string& line);  // appends CR LF
    // One line without its CR LF; false on time-out or close.
    bool ReadLine(std::string& line);
    // Sends a command and returns its reply line ("" on failure).
    std::string Command(const std::string& line);
    // Reads a multi-line block up to "." and returns its lines undotted,
    // each ended by CR LF.
    bool ReadMultiline(std::string& text);
    // Sends text (LF or CR LF line ends) dot-stuffed, followed by ".".
    bool SendDotted(const std::string& text);

private:
    bool Fill();

    int fd_ = -1;
    int timeoutMs_ = 10000;
    std::string buf_;
    size_t pos_ = 0;
    std::string greeting_;
    std::string error_;
};

// The three-digit code at the start of a reply line, or -1.
int NntpReplyCode(const std::string& line);
// Text with LF or CR LF line ends as wire lines: CR LF ends, lines starting
// with "." doubled, followed by the end line ".\r\n".
std::string NntpDotStuff(const std::string& text);
