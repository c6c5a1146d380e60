#include "ui/uHarvScheduler.h"

THarvSchedulerForm* HarvSchedulerForm = nullptr;

THarvSchedulerForm::THarvSchedulerForm(QWidget* parent) : QDialog(parent) {
    setObjectName("HarvSchedulerForm");
    setWindowTitle("Harvox Search Scheduler");
}

void THarvSchedulerForm::SetSchedule(ScheduledExecutionInfo&) {}

void THarvSchedulerForm::GetSchedule(ScheduledExecutionInfo&) {}
