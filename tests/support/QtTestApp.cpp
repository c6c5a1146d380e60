/*
 * Creates one QApplication on first use and lets tests run its event queue for a set time.
 */
#include "tests/support/QtTestApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <cstdlib>

QApplication& QtTestApp() {
    static int argc = 1;
    static char name[] = "harvox-test";
    static char* argv[] = {name, nullptr};
    // argc and argv are static because QApplication keeps referring to them. setenv with overwrite
    // 0 keeps a platform already set in the environment.
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

void ProcessQtEvents(int ms) {
    QtTestApp();
    if (ms <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Under LeakSanitizer: the font library keeps a cache it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
