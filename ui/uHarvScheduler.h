// The window THarvSchedulerForm (Harvox Search Scheduler).
#pragma once

#include <QDialog>

#include "agent/ioSetupInfo.h"

class THarvSchedulerForm : public QDialog {
    Q_OBJECT

public:
    explicit THarvSchedulerForm(QWidget* parent = nullptr);

    // Shows the schedule in the dialog.
    void SetSchedule(ScheduledExecutionInfo& schedule);
    // Stores the dialog into the schedule.
    void GetSchedule(ScheduledExecutionInfo& schedule);
};

// The one instance, created at start-up.
extern THarvSchedulerForm* HarvSchedulerForm;
