// The program's windows over the Qt services S, in a test home of their own
// and with fresh settings; destroyed with the settings at the end.
#pragma once

#include "agent/ioSetupInfo.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "ui/uHXI.h"

template <class S>
struct ProgramWindows {
    ProgramWindows() {
        QtTestApp();
        DestroySetupInfo();
        services.Install();
        windows.Create(CreateSetupInfo());
    }
    ~ProgramWindows() {
        windows.Destroy();
        DestroySetupInfo();
    }
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    TestHome home;
    S services;
    HarvoxWindows windows;
};
