/*
 * Starts xdg-open through QProcess, detached, with no arguments.
 */
#include "ui/QtWindowServices.h"

#include <QFile>
#include <QProcess>

void Open() { QProcess::startDetached("xdg-open", {}); }
