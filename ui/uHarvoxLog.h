// THarvoxLog: the activity window. Shows the agent's lines, the counters, the
// status and working group and the clock; its timer is the GUI thread's tick.
// The behaviour lives in HarvoxLogCore and RunControl; this form shows them.
#pragma once

#include <QDialog>

#include "ui/HarvoxLogCore.h"
#include "ui/MainWindowLink.h"
#include "ui/RunControl.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;

class THarvoxLog : public QDialog {
    Q_OBJECT

public:
    explicit THarvoxLog(MainWindowLink& main, QWidget* parent = nullptr);
    ~THarvoxLog() override;

    HarvoxLogCore& Core() { return core_; }

    // Shows the core's changes on the controls.
    void ShowChanges();
    // Narrows the message list, down to a floor, until the window (without
    // its frame) is at most `width` pixels wide; with room, the list has its
    // usual width.
    void FitWidth(int width);

    QTimer* HarvLogTimer;
    QListWidget* lbHarvoxMessages;
    QLineEdit* ebpwGroup;
    QLineEdit* ebpwStatus;
    QLabel* stQualified;
    QLabel* stRejected;
    QLabel* stWithdrawn;
    QLabel* stDuplicates;
    QLabel* stGroupsSearched;
    QLabel* stGroupsRemaining;
    QLabel* stGroupsTotal;
    QLabel* stTimerCaption;
    QLabel* stElapsedTime;
    QToolButton* btnResetTimer;
    QToolButton* btnResetCounters;
    QToolButton* btnResetResults;
    QToolButton* btnHideHarvox;
    QPushButton* btnSearchNow;
    QPushButton* btnStop;
    QPushButton* btnGetNewList;
    QPushButton* btnHelp;

public slots:
    void HarvLogTimerTimer();
    void btnSearchNowClick();
    void btnStopClick();
    void btnGetNewListClick();
    void btnResetTimerClick();
    void btnResetCountersClick();
    void btnResetResultsClick();
    void btnHideHarvoxClick();
    void btnHelpClick();
    // A repaint asks for one tick, run from the event loop, never inside the
    // paint itself (the tick may open message boxes).
    void FormPaint();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* CounterLabel(int counter) const;
    void ShowClockColour();

    HarvoxLogCore core_;
    RunControl runControl_;
    bool tickPosted_ = false;
    bool centred_ = false;
};
