/*
 * Tests the search scheduler dialog: its controls and default values, showing a stored schedule
 * and reading it back, the corrections made to typed hours and minutes, the +, - and Empty list
 * buttons, the result codes of Okay, Cancel and Help, and when GetSchedule arms a schedule. Type
 * sends key presses, so text passes through the form's user-edit handling, while setText bypasses
 * it. ExecWith queues an action on a zero-delay timer before calling exec, so the action runs
 * inside the modal loop. SchedulerButtonTest adds the main window, whose Scheduler button opens
 * the global HarvSchedulerForm and keeps the outcome in SetupInfo->schedule.
 */
#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "_H/StdDateTime.h"
#include "agent/ioSetupInfo.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "tests/ui/WindowTestHelpers.h"
#include "ui/uHXI.h"
#include "ui/uHarvScheduler.h"

namespace {

// Types the text into the edit as the user would, after emptying it.
void Type(QLineEdit* edit, const std::string& text) {
    // The edit is emptied first, so the typed characters replace the old value instead of adding
    // to it.
    edit->clear();
    for (char c : text) {
        // The key code is 0 and only the text is given, so the edit inserts the character at the
        // cursor as typed input.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(edit, &press);
    }
}

// Copies the schedule's search file paths into a vector, so a whole list can be checked in one
// comparison.
std::vector<std::string> Paths(ScheduledExecutionInfo& schedule) {
    std::vector<std::string> paths;
    for (unsigned int i = 0; i < schedule.searchFiles.Count(); ++i)
        paths.push_back(schedule.searchFiles[i].c_str());
    return paths;
}

// Runs the dialog modally; the action runs once it is up.
int ExecWith(QDialog& dialog, std::function<void()> action) {
    // A zero-delay timer fires only once exec's event loop is running, so the action works on the
    // shown dialog; the return value is exec's result code.
    QTimer::singleShot(0, &dialog, std::move(action));
    return dialog.exec();
}

class SchedulerFormTest : public ::testing::Test {
protected:
    TestHome home_;
    FakeWindowServices services_;
    void SetUp() override { QtTestApp(); }
};

TEST_F(SchedulerFormTest, CreatedWithItsComponentsAndAnIdleDefault) {
    THarvSchedulerForm form;
    EXPECT_EQ(form.objectName(), "HarvSchedulerForm");
    EXPECT_EQ(form.windowTitle(), "Harvox Search Scheduler");
    for (const char* name :
         {"dtStartDate", "ebHour", "ebMin", "ckAM", "ckPM", "ebIntervalInMinutes", "lbSearches",
          "Button1", "Button2", "btnEmpty", "btnOkay", "btnHelp", "btnCancel"})
        EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(form.Button1->text(), "+");
    EXPECT_EQ(form.Button2->text(), "-");
    EXPECT_EQ(form.btnEmpty->text(), "Empty");
    EXPECT_EQ(form.btnOkay->text(), "Okay");
    EXPECT_EQ(form.btnHelp->text(), "Help");
    EXPECT_EQ(form.btnCancel->text(), "Cancel");
    // The list takes the keyboard; "-" waits for a chosen row.
    EXPECT_EQ(form.lbSearches->focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(form.Button2->isEnabled());
    EXPECT_EQ(form.dlgOpenSearch.fileName, "DEFAULT.SEA");
    EXPECT_EQ(form.dlgOpenSearch.filter, "Search Files|*.SEA");

    // The default shows the clock's present time, no interval, no files.
    StdDateTime now(services_.clock);
    unsigned int y, mo, d, h, mi, s;
    now.GetDate(y, mo, d);
    now.GetTime(h, mi, s);
    EXPECT_EQ(form.dtStartDate->date(), QDate(y, mo, d));
    EXPECT_EQ(form.ebMin->text(), QString::asprintf("%02u", mi));
    EXPECT_EQ(form.ckPM->isChecked(), h >= 12);
    EXPECT_EQ(form.ebIntervalInMinutes->text(), "0");
    EXPECT_EQ(form.lbSearches->count(), 0);
    // Okay() stays 0 until the dialog has been accepted.
    EXPECT_EQ(form.Okay(), 0);

    // Every date the schedule record can hold, and no other.
    EXPECT_EQ(form.dtStartDate->minimumDate(), QDate(1970, 1, 1));
    SchedulerDate last = SchedulerCore::LastStartDate();
    EXPECT_EQ(form.dtStartDate->maximumDate(), QDate(last.year, last.month, last.day));
    EXPECT_GE(last.year, 2038);
}

TEST_F(SchedulerFormTest, ShowsAScheduleAndTakesItBackUnchanged) {
    THarvSchedulerForm form;
    // AM is ticked first, so the checks below show that SetSchedule sets the half of the day
    // itself.
    form.ckAM->setChecked(true);  // the choice left from an earlier showing
    ScheduledExecutionInfo schedule;
    schedule.nextRun = LocalTime(2030, 6, 14, 15, 30);
    schedule.interval = 45;
    schedule.state = ScheduledExecutionInfo::Armed;
    schedule.searchFiles[0] = "/home/ann/searches/jobs.sea";
    schedule.searchFiles[1] = "/srv/cars.sea";

    form.SetSchedule(schedule);
    EXPECT_EQ(form.dtStartDate->date(), QDate(2030, 6, 14));
    // A 15:30 start shows as hour " 3", padded to two characters with a leading space, minute
    // "30", and PM ticked.
    EXPECT_EQ(form.ebHour->text(), " 3");
    EXPECT_EQ(form.ebMin->text(), "30");
    EXPECT_TRUE(form.ckPM->isChecked());
    EXPECT_FALSE(form.ckAM->isChecked());
    EXPECT_EQ(form.ebIntervalInMinutes->text(), "45");
    // Each file is listed as its name, a tab, and then its folder with the trailing slash.
    EXPECT_EQ(Lines(form.lbSearches),
              (std::vector<std::string>{"jobs.sea\t/home/ann/searches/", "cars.sea\t/srv/"}));
    EXPECT_EQ(form.Okay(), 1);

    ScheduledExecutionInfo back;
    form.GetSchedule(back);
    // GetSchedule rebuilds the start from the date, hour, minute and half of the day; the result
    // equals the stored start, the Armed state is kept and fileIndex reads 0.
    EXPECT_EQ(back.StartTime(), schedule.nextRun);
    EXPECT_EQ(back.nextRun, schedule.nextRun);
    EXPECT_EQ(back.interval, 45);
    EXPECT_EQ(Paths(back),
              (std::vector<std::string>{"/home/ann/searches/jobs.sea", "/srv/cars.sea"}));
    EXPECT_EQ(back.state, ScheduledExecutionInfo::Armed);
    EXPECT_EQ(back.fileIndex, 0u);

    // Texts set by the program are not corrected as user edits are.
    form.ebHour->setText("15");
    EXPECT_EQ(form.ebHour->text(), "15");
}

TEST_F(SchedulerFormTest, UserEditsOfHourAndMinuteAreCorrected) {
    THarvSchedulerForm form;
    struct Case {
        const char* typed;
        const char* shown;
        bool pm;
    } hours[] = {
        {"7", "7", false},    {"15", " 3", true}, {"24", " 0", true},
        {"007", " 7", false}, {"23", "11", true},
    };
    for (const Case& c : hours) {
        Type(form.ebHour, c.typed);
        EXPECT_EQ(form.ebHour->text().toStdString(), c.shown) << c.typed;
        EXPECT_EQ(form.ckPM->isChecked(), c.pm) << c.typed;
        EXPECT_NE(form.ckAM->isChecked(), c.pm) << c.typed;
    }
    // A 12 keeps the half of the day chosen: "2" PM, a 1 typed before it.
    form.ebHour->setText("2");
    form.ckPM->setChecked(true);
    form.ebHour->setCursorPosition(0);
    // With the cursor at 0 the typed 1 goes before the 2, which gives "12" and leaves PM ticked.
    QKeyEvent one(QEvent::KeyPress, 0, Qt::NoModifier, "1");
    QApplication::sendEvent(form.ebHour, &one);
    EXPECT_EQ(form.ebHour->text(), "12");
    EXPECT_TRUE(form.ckPM->isChecked());

    struct Minute {
        const char* typed;
        const char* shown;
    } minutes[] = {{"5", "5"}, {"59", "59"}, {"75", "00"}, {"-5", "00"}, {"007", "07"}};
    for (const Minute& m : minutes) {
        Type(form.ebMin, m.typed);
        EXPECT_EQ(form.ebMin->text().toStdString(), m.shown) << m.typed;
    }
}

TEST_F(SchedulerFormTest, PlusMinusAndEmptyEditTheList) {
    THarvSchedulerForm form;
    // Three answers are prepared for three clicks; the fourth click finds none, which the form
    // treats as a cancelled choice.
    services_.openAnswers = {"/d/jobs.sea", "/d/jobs.sea", "/e/f/cars.sea"};
    for (int i = 0; i < 3; ++i) form.Button1->click();
    form.Button1->click();  // cancelled: nothing added
    EXPECT_EQ(Lines(form.lbSearches),
              (std::vector<std::string>{"jobs.sea\t/d/", "jobs.sea\t/d/", "cars.sea\t/e/f/"}));
    // The open dialog keeps the last chosen path as its file name.
    EXPECT_EQ(form.dlgOpenSearch.fileName, "/e/f/cars.sea");

    form.Button2->click();  // no selection: nothing
    EXPECT_EQ(form.lbSearches->count(), 3);

    form.lbSearches->setCurrentRow(2);
    form.Button2->click();
    EXPECT_EQ(Lines(form.lbSearches), (std::vector<std::string>{"jobs.sea\t/d/", "jobs.sea\t/d/"}));
    // Removing the last row moves the selection to the new last row.
    EXPECT_EQ(form.lbSearches->currentRow(), 1);  // the new last item

    form.lbSearches->setCurrentRow(0);
    form.Button2->click();
    form.Button2->click();  // the only item
    EXPECT_EQ(form.lbSearches->count(), 0);
    // Removing the only item leaves the list empty with nothing selected.
    EXPECT_TRUE(form.lbSearches->selectedItems().isEmpty());

    services_.openAnswers = {"/d/jobs.sea", "/d/cars.sea"};
    form.Button1->click();
    form.Button1->click();
    form.btnEmpty->click();
    EXPECT_EQ(form.lbSearches->count(), 0);
}

TEST_F(SchedulerFormTest, OkayCancelAndHelp) {
    THarvSchedulerForm form;
    // Okay closes with 1, Cancel with 9 and a close through the frame with 0; Okay() reports 1
    // only after the Okay button.
    EXPECT_EQ(ExecWith(form, [&] { form.btnOkay->click(); }), 1);
    EXPECT_EQ(form.Okay(), 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(ExecWith(form, [&] { form.btnCancel->click(); }), 9);
    EXPECT_EQ(form.Okay(), 0);
    EXPECT_EQ(ExecWith(form, [&] { form.reject(); }), 0);  // closed by its frame

    form.btnHelp->click();
    EXPECT_EQ(services_.helpContexts, std::vector<int>{125});
}

TEST_F(SchedulerFormTest, OkayArmsOnlyWithAnIntervalAndFiles) {
    THarvSchedulerForm form;
    // The clock is set to 8:00 on 1 January 2030, after the schedule's start at 22:00 the evening
    // before.
    services_.clock = LocalTime(2030, 1, 1, 8, 0);
    ScheduledExecutionInfo schedule;
    schedule.nextRun = LocalTime(2029, 12, 31, 22, 0);  // a start already past
    form.SetSchedule(schedule);
    services_.openAnswers = {"/d/jobs.sea"};
    form.Button1->click();
    form.btnOkayClick();

    struct Case {
        const char* interval;
        bool withFile;
        bool armed;
        int32_t stored;
    } cases[] = {
        {"10", true, true, 10}, {"0", true, false, 0},   {"10", false, false, 10},
        {"-5", true, false, 0}, {"abc", true, false, 0},
    };
    // The cases share one form, so the list emptied in the third case stays empty for the later
    // ones. An interval of "-5" or "abc" is stored as 0, and "10" without files keeps 10 but stays
    // Idle.
    for (const Case& c : cases) {
        form.ebIntervalInMinutes->setText(c.interval);
        if (!c.withFile) form.btnEmpty->click();
        ScheduledExecutionInfo taken;
        form.GetSchedule(taken);
        EXPECT_EQ(taken.interval, c.stored) << c.interval;
        EXPECT_EQ(taken.state,
                  c.armed ? ScheduledExecutionInfo::Armed : ScheduledExecutionInfo::Idle)
            << c.interval;
        if (c.armed) {
            // An armed schedule whose start has already passed is due at the clock's present time.
            EXPECT_EQ(taken.nextRun, services_.clock) << "due at once";
        }
    }
}

// The main window's "Scheduler" button with this dialog.
class SchedulerButtonTest : public SchedulerFormTest {
protected:
    HarvoxWindows windows_;
    void SetUp() override {
        SchedulerFormTest::SetUp();
        // The main window is built over new global settings; TearDown destroys the windows before
        // the settings.
        windows_.Create(CreateSetupInfo());
    }
    void TearDown() override {
        windows_.Destroy();
        DestroySetupInfo();
    }
    std::string LastBox() const {
        // Text of the last recorded box, or an empty string when there is none.
        return services_.boxes.empty() ? std::string() : services_.boxes.back().text;
    }
};

TEST_F(SchedulerButtonTest, OkayWithAnEmptyListIsRefusedAndLeavesTheScheduleIdle) {
    // The timer fires after the button below has opened the dialog modally, so the clicks act on
    // the open dialog.
    QTimer::singleShot(0, [] {
        HarvSchedulerForm->ebIntervalInMinutes->setText("5");
        HarvSchedulerForm->btnEmpty->click();
        HarvSchedulerForm->btnOkay->click();
    });
    windows_.main->btnSearchScheduler->click();
    // An interval with an emptied list is refused with a notice, and the stored schedule stays
    // Idle.
    EXPECT_EQ(LastBox(), "Unable to run Scheduler: No search-files in search-file list.");
    EXPECT_EQ(services_.boxes.back().caption, "Notice");
    EXPECT_EQ(SetupInfo->schedule.state, ScheduledExecutionInfo::Idle);
}

TEST_F(SchedulerButtonTest, OkayWithoutIntervalSavesTheListIdle) {
    services_.openAnswers = {"/d/jobs.sea"};
    QTimer::singleShot(0, [] {
        HarvSchedulerForm->Button1->click();
        HarvSchedulerForm->btnOkay->click();
    });
    windows_.main->btnSearchScheduler->click();
    EXPECT_EQ(LastBox(), "Scheduler settings saved.");
    // Without an interval the list is still saved, but the schedule stays Idle.
    EXPECT_EQ(Paths(SetupInfo->schedule), std::vector<std::string>{"/d/jobs.sea"});
    EXPECT_EQ(SetupInfo->schedule.state, ScheduledExecutionInfo::Idle);

    // Cancel after changes keeps the stored schedule.
    QTimer::singleShot(0, [] {
        HarvSchedulerForm->btnEmpty->click();
        HarvSchedulerForm->btnCancel->click();
    });
    windows_.main->btnSearchScheduler->click();
    EXPECT_EQ(Paths(SetupInfo->schedule), std::vector<std::string>{"/d/jobs.sea"});
}

}  // namespace
