#include "ui/Window.h"
#include "agent/Run.h"

#include <QDialog>
#include <pwd.h>

// The desktop opener and the file dialogs live in ui/QtWindowServices.cpp.
void Open() { QProcess::startDetached("xdg-open", {}); }
QByteArray Home() { return qgetenv("HOME"); }
void Keep(const QByteArray& b) { QSaveFile f("x"); f.write(b); }
