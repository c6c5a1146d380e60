// Small helpers shared by the window tests.
#pragma once

#include <QListWidget>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "_H/StdDateTime.h"
#include "_H/zstring.h"

// Milliseconds on the steady clock since t.
inline long long MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 t)
        .count();
}

// The local time of a date and a minute, as the scheduler reckons it.
inline time_t LocalTime(int year, int month, int day, int hour, int minute) {
    StdDateTime t;
    zstring error;
    t.SetDate(year, month, day, error);
    t.SetTime(hour, minute, 0);
    return t.AsTime_t();
}

// The texts of a list view's lines, top to bottom.
inline std::vector<std::string> Lines(const QListWidget* list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
    return lines;
}

// One enhanced line of the word edit: the shown words, the padding, the word
// list after a tab and the flags after a vertical tab.
inline std::string EnhancedPart(const std::string& shown, const std::string& list,
                                const std::string& flags) {
    return "ENHANCE(" + shown + ")" + std::string(29, ' ') + "\t" + list + "\v" + flags;
}
