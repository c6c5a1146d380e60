// An open dialog kept by a window: its file filter and the file name it
// starts from, which becomes the file last chosen.
#pragma once

#include <string>

#include "platform/WindowServices.h"

struct FileOpenDialog {
    std::string fileName;
    std::string filter;

    // 1 with the chosen path in fileName, 0 when cancelled.
    int Execute() {
        std::string chosen = platform::Services().OpenFileDialog("", fileName, filter);
        if (chosen.empty()) return 0;
        fileName = chosen;
        return 1;
    }
};
