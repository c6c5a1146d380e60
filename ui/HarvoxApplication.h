// The application object: an exception that escapes an event handler is
// shown in a message box and the event loop goes on.
#pragma once

#include <QApplication>

class HarvoxApplication : public QApplication {
    Q_OBJECT

public:
    HarvoxApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The box of an escaped exception (or of a fatal start-up error).
    static void ShowException(const char* what);
};
