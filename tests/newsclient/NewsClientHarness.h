// Helpers of the news-client tests: a trace recorder for StdSocket and an
// NNTP client wired to a fake server with shortened time-outs.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "_H/StdLogger.h"
#include "newsclient/Rfc977NewsGroupServer.h"
#include "tests/newsclient/RecordingStatus.h"
#include "tests/support/FakeNntpServer.h"

// Keeps every trace line the socket writes; writes no file.
class TraceRecorder : public StdLogger {
public:
    explicit TraceRecorder(std::vector<std::string>* lines) : sink(lines) {}
    const char* Print(std::ostream&, const char* text, int) override { return Keep(text); }
    const char* PrintLine(std::ostream&, const char* text, int) override { return Keep(text); }

    std::vector<std::string>* sink;

private:
    const char* Keep(const char* text) {
        sink->push_back(text);
        return Stamp(text);
    }
};

// One time-out second lasts this many milliseconds in the tests.
constexpr int kTestSecondMs = 10;

struct TestClient {
    std::vector<LoggedLine> lines;
    RecordingStatus* status;  // owned by the client
    Rfc977NewsGroupServer client;
    HostName host;

    explicit TestClient(const FakeNntpServer& server, int secondMs = kTestSecondMs) {
        status = new RecordingStatus(&lines);
        client.SetStatusObject(status);
        client.socket.secondMs = secondMs;
        host.host = server.Host().c_str();
        host.port = static_cast<uint16_t>(server.Port());
    }

    int Connect() { return client.Connect(host); }

    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& l : lines) out.push_back(l.text);
        return out;
    }
};

inline long long ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 since)
        .count();
}
