// Status objects for the news-client and agent tests: RecordingStatus keeps
// every logged line with its level and kind, and answers the stop question
// from a counter; LineStatus keeps the texts and the kinds apart.
#pragma once

#include <string>
#include <vector>

#include "newsclient/RfcObjectStatus.h"

struct LoggedLine {
    std::string text;
    int level;
    LogKind kind;
};

class RecordingStatus : public RfcObjectStatus {
public:
    std::vector<LoggedLine>* sink;
    // The stop question answers 1 from its stopAfter-th call on (0: never).
    int stopAfter = 0;
    int stopCalls = 0;

    explicit RecordingStatus(std::vector<LoggedLine>* lines) : sink(lines) {}

    int Log(const char* text, int level, LogKind kind) override {
        sink->push_back({text, level, kind});
        return 1;
    }
    int IsStopRequested() override {
        ++stopCalls;
        return stopAfter > 0 && stopCalls >= stopAfter;
    }

    // The lines whose text begins with prefix.
    static std::vector<std::string> Starting(const std::vector<LoggedLine>& lines,
                                             const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.text.compare(0, prefix.size(), prefix) == 0) out.push_back(l.text);
        return out;
    }
};

class LineStatus : public RfcObjectStatus {
public:
    int Log(const char* text, int, LogKind kind) override {
        lines.push_back(text);
        kinds.push_back(kind);
        return 1;
    }
    std::vector<std::string> lines;
    std::vector<LogKind> kinds;
};
