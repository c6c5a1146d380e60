// The one QApplication of a ui test program, made on first use. Without a
// QT_QPA_PLATFORM in the environment it runs on the "offscreen" platform.
#pragma once

class QApplication;

QApplication& QtTestApp();

// Runs the application's events (posted work, timers due) for about ms
// milliseconds, or only what is pending with ms 0.
void ProcessQtEvents(int ms = 0);
