// An open dialog kept by a window: its file filter and the file name it
// starts from, which becomes the file last chosen.
#pragma once

#include <string>

#include "platform/WindowServices.h"

struct FileOpenDialog {
    std::string fileName;
    std::string filter;

    // 1 with the chosen path in fileName, 0 when cancelled. The dialog
    // starts at `start` when given, else at fileName.
    int Execute(const std::string& start = std::string()) {
        std::string chosen =
            platform::Services().OpenFileDialog("", start.empty() ? fileName : start, filter);
        if (chosen.empty()) return 0;
        fileName = chosen;
        return 1;
    }
};
