// The window THarvSchedulerForm (Harvox Search Scheduler): the start date and
// time, the repeat interval and the search files of the schedule.
#pragma once

#include <QDialog>

#include "agent/ioSetupInfo.h"
#include "ui/FileOpenDialog.h"
#include "ui/SchedulerCore.h"

class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class THarvSchedulerForm : public QDialog {
    Q_OBJECT

public:
    explicit THarvSchedulerForm(QWidget* parent = nullptr);

    // Shows the schedule in the dialog.
    void SetSchedule(ScheduledExecutionInfo& schedule);
    // Stores the dialog into the schedule and arms it or makes it idle.
    void GetSchedule(ScheduledExecutionInfo& schedule);

    // 1 when the dialog was closed with Okay, else 0.
    int Okay() const { return okay_; }

    QDateEdit* dtStartDate;
    QLineEdit* ebHour;
    QLineEdit* ebMin;
    QRadioButton* ckAM;
    QRadioButton* ckPM;
    QLineEdit* ebIntervalInMinutes;
    QListWidget* lbSearches;
    QPushButton* Button1;  // "+"
    QPushButton* Button2;  // "-"
    QPushButton* btnEmpty;
    QPushButton* btnOkay;
    QPushButton* btnHelp;
    QPushButton* btnCancel;
    FileOpenDialog dlgOpenSearch;

public slots:
    void FormCreate();
    void btnOkayClick();
    void btnCancelClick();
    void btnHelpClick();
    void Button1Click();
    void Button2Click();
    void btnEmptyClick();
    void ebHourChange();
    void ebMinChange();

protected:
    // Centred on its first show; later shows keep its place.
    void showEvent(QShowEvent* event) override;

private:
    SchedulerDialogState ReadControls() const;
    void ShowControls(const SchedulerDialogState& state);
    void ShowSearches(const HXIList& searches);
    // "-" is enabled exactly while a row of the list is chosen.
    void ShowRemovable();

    int okay_ = 0;
    bool centred_ = false;
};

// The one instance, created at start-up.
extern THarvSchedulerForm* HarvSchedulerForm;
