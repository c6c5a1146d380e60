/*
 * Wraps Qt's event dispatch so that an exception thrown by a handler is reported instead of ending
 * the program.
 */
#include "ui/HarvoxApplication.h"

#include <QMessageBox>
#include <cstdio>
#include <exception>

HarvoxApplication::HarvoxApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool HarvoxApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException("Unknown exception.");
    }
    // Reached only after a caught exception; false reports the event as not handled.
    return false;
}

void HarvoxApplication::ShowException(const char* what) {
    std::fprintf(stderr, "harvox: %s\n", what);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::critical(nullptr, "The Harvox", QString::fromUtf8(what));
}
