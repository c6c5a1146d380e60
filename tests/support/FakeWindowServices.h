// Window services for tests: records every box, beep, help call, open and
// dialog; answers boxes and dialogs from queues the test fills; keeps posted
// work in an in-order queue the test drains; a manual clock.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WindowServices.h"

class FakeWindowServices : public platform::WindowServices {
public:
    struct Box {
        std::string caption, text;
        platform::MsgButtons buttons;
        platform::MsgIcon icon;
        bool onTop;
    };

    FakeWindowServices() { platform::SetServices(this); }
    ~FakeWindowServices() override { platform::SetServices(nullptr); }

    int MessageBox(const std::string& caption, const std::string& text,
                   platform::MsgButtons buttons, platform::MsgIcon icon, bool onTop) override;
    void Beep() override;
    void ShowHelp(int context) override;
    bool OpenFolder(const std::string& path) override;
    bool OpenFile(const std::string& path) override;
    std::string OpenFileDialog(const std::string& title, const std::string& dir,
                               const std::string& filter) override;
    std::string SaveFileDialog(const std::string& title, const std::string& dir,
                               const std::string& filter) override;
    void PostToGui(std::function<void()> work) override { posted.Post(std::move(work)); }
    std::time_t Now() override;

    // Runs the posted work in order; returns how many ran.
    int Drain() { return posted.Drain(); }

    // Recorded calls (read them after the code under test has run).
    std::vector<Box> boxes;
    int beeps = 0;
    std::vector<int> helpContexts;
    std::vector<std::string> openedFolders, openedFiles;

    // Answers: the next box returns the front of boxAnswers (else mrOk, or mrNo for
    // Yes/No boxes); dialogs return the front of their queue (else "" = cancelled).
    std::deque<int> boxAnswers;
    std::deque<std::string> openAnswers, saveAnswers;
    bool openSucceeds = true;

    std::time_t clock = 1000000000;  // manual clock

    platform::PostQueue posted;

private:
    std::mutex lock_;
};
