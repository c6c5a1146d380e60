// The Qt services, with message boxes recorded instead of shown (nobody
// would close them).
#pragma once

#include <string>
#include <vector>

#include "ui/QtWindowServices.h"

class BoxRecordingServices : public QtWindowServices {
public:
    std::vector<std::string> boxes;  // "caption: text"
    int MessageBox(const std::string& caption, const std::string& text, platform::MsgButtons,
                   platform::MsgIcon, bool) override {
        boxes.push_back(caption + ": " + text);
        return platform::mrOk;
    }
};
