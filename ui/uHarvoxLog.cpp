/*
 * Shows the activity of a search run and lets the user start, stop and reset it. HarvoxLogCore
 * holds the log lines, counters, clock and button states, and reports what changed since the last
 * look through TakeChanges. A 250 ms timer, a posted tick after painting, and each button handler
 * all end in ShowChanges, which copies only the changed parts into the widgets. Search, Stop and
 * Get new list go through runControl_, which works on the same core together with the main
 * window's link. The reset buttons call the core directly.
 */
#include "ui/uHarvoxLog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/FormButtons.h"
#include "ui/WindowText.h"
#include "ui/uHXI.h"

using wintext::Button;

namespace {

// Style sheets for the status lines, the counters, and the two colours of the elapsed-time clock.
const char* const TextStyle = "color: red; background-color: black; font-weight: bold;";
const char* const CounterStyle = "color: lime; background-color: black;";
const char* const YellowClock = "color: blue; background-color: #FFFF00; font-weight: bold;";
const char* const AquaClock = "color: blue; background-color: #00FFFF; font-weight: bold;";

// Lines from a server need not be UTF-8: other bytes are shown as Latin-1.
QString Text(const zstring& s) { return wintext::Shown(s.c_str(), s.length()); }

// Counters start as six zeros, right-aligned, until the core sends their text.
QLabel* Counter(const char* name, QWidget* parent) {
    auto* label = new QLabel("000000", parent);
    label->setObjectName(name);
    label->setStyleSheet(CounterStyle);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Read-only and never focused, so the status lines stay out of the tab order and cannot be edited.
QLineEdit* StatusEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(HarvoxLogCore::Colons, parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setStyleSheet(TextStyle);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

QToolButton* SpeedButton(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    return button;
}

// The message list's usual width, and the least it is narrowed to (which
// still lets the window stand beside the main window on a 1024-pixel screen).
constexpr int ListWidth = 560;
constexpr int LeastListWidth = 300;

}  // namespace

// runControl_ is given core_ and the main window's link, so run commands change the same state
// that ShowChanges displays.
THarvoxLog::THarvoxLog(MainWindowLink& main, QWidget* parent)
    : QDialog(parent), core_(), runControl_(core_, main) {
    setObjectName("HarvoxLog");
    setWindowTitle("Harvox Activity Log");

    lbHarvoxMessages = new QListWidget(this);
    lbHarvoxMessages->setObjectName("lbHarvoxMessages");
    lbHarvoxMessages->setMinimumSize(ListWidth, 220);

    auto* workingCaption = new QLabel("Working Group", this);
    ebpwGroup = StatusEdit("ebpwGroup", this);
    ebpwStatus = StatusEdit("ebpwStatus", this);

    stQualified = Counter("stQualified", this);
    stRejected = Counter("stRejected", this);
    stWithdrawn = Counter("stWithdrawn", this);
    stDuplicates = Counter("stDuplicates", this);
    auto* results = new QGroupBox("Results", this);
    auto* resultsGrid = new QGridLayout(results);
    // The "Errors:" row is shown in stWithdrawn; CounterLabel maps the core's Errors counter to
    // that label.
    const std::pair<const char*, QLabel*> resultRows[] = {{"Qualified:", stQualified},
                                                          {"Rejected:", stRejected},
                                                          {"Errors:", stWithdrawn},
                                                          {"Duplicates:", stDuplicates}};
    int row = 0;
    for (const auto& [caption, label] : resultRows) {
        resultsGrid->addWidget(new QLabel(caption, results), row, 0);
        resultsGrid->addWidget(label, row++, 1);
    }

    stGroupsSearched = Counter("stGroupsSearched", this);
    stGroupsRemaining = Counter("stGroupsRemaining", this);
    stGroupsTotal = Counter("stGroupsTotal", this);
    auto* groups = new QGroupBox("Groups", this);
    auto* groupsGrid = new QGridLayout(groups);
    const std::pair<const char*, QLabel*> groupRows[] = {
        {"Now:", stGroupsSearched}, {"Next:", stGroupsRemaining}, {"Total:", stGroupsTotal}};
    row = 0;
    for (const auto& [caption, label] : groupRows) {
        groupsGrid->addWidget(new QLabel(caption, groups), row, 0);
        groupsGrid->addWidget(label, row++, 1);
    }

    stTimerCaption = new QLabel("Elapsed Time", this);
    stTimerCaption->setObjectName("stTimerCaption");
    stElapsedTime = new QLabel("00:00:00", this);
    stElapsedTime->setObjectName("stElapsedTime");
    stElapsedTime->setAlignment(Qt::AlignCenter);
    stElapsedTime->setStyleSheet(YellowClock);

    btnResetTimer = SpeedButton("btnResetTimer", "Reset Timer", this);
    btnResetCounters = SpeedButton("btnResetCounters", "Reset Searched", this);
    btnResetResults = SpeedButton("btnResetResults", "Reset Results", this);
    btnHideHarvox = SpeedButton("btnHideHarvox", "Hide Harvox", this);

    btnSearchNow = Button(this, "btnSearchNow", "Search", "Start The Harvox.");
    // Stop starts disabled. Only a change in the core's button state turns it on.
    btnStop = Button(this, "btnStop", "Stop             ", "Stop The Harvox.");
    btnStop->setEnabled(false);
    btnGetNewList = Button(this, "btnGetNewList", "Get new list", "Download a newsgroup list.");
    btnHelp = Button(this, "btnHelp", "Help");

    auto* clock = new QVBoxLayout();
    clock->addWidget(stTimerCaption);
    clock->addWidget(stElapsedTime);
    auto* speed = new QVBoxLayout();
    for (QToolButton* b : {btnResetTimer, btnResetCounters, btnResetResults, btnHideHarvox}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        speed->addWidget(b);
    }
    clock->addLayout(speed);
    clock->addStretch();

    auto* middle = new QHBoxLayout();
    middle->addWidget(results);
    middle->addWidget(groups);
    middle->addLayout(clock);

    auto* runButtons = new QHBoxLayout();
    for (QPushButton* b : {btnSearchNow, btnStop, btnGetNewList, btnHelp}) runButtons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbHarvoxMessages);
    layout->addWidget(workingCaption);
    layout->addWidget(ebpwGroup);
    layout->addWidget(ebpwStatus);
    layout->addLayout(middle);
    layout->addLayout(runButtons);
    // With SetFixedSize, the window always takes its layout's size hint. A change to the list's
    // least width, as in FitWidth, therefore resizes the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSearchNow, &QPushButton::clicked, this, &THarvoxLog::btnSearchNowClick);
    connect(btnStop, &QPushButton::clicked, this, &THarvoxLog::btnStopClick);
    connect(btnGetNewList, &QPushButton::clicked, this, &THarvoxLog::btnGetNewListClick);
    connect(btnHelp, &QPushButton::clicked, this, &THarvoxLog::btnHelpClick);
    wintext::HelpKey(this, [this] { return btnHelp; });
    connect(btnResetTimer, &QToolButton::clicked, this, &THarvoxLog::btnResetTimerClick);
    connect(btnResetCounters, &QToolButton::clicked, this, &THarvoxLog::btnResetCountersClick);
    connect(btnResetResults, &QToolButton::clicked, this, &THarvoxLog::btnResetResultsClick);
    connect(btnHideHarvox, &QToolButton::clicked, this, &THarvoxLog::btnHideHarvoxClick);
    NoDefaultButtons(this);

    // Four ticks a second. Each tick advances the core and shows what changed. The timer starts
    // here and keeps running while the window is hidden.
    HarvLogTimer = new QTimer(this);
    HarvLogTimer->setObjectName("HarvLogTimer");
    HarvLogTimer->setInterval(250);
    connect(HarvLogTimer, &QTimer::timeout, this, &THarvoxLog::HarvLogTimerTimer);
    HarvLogTimer->start();
}

// Stops the timer so that no tick arrives while the window is being destroyed.
THarvoxLog::~THarvoxLog() { HarvLogTimer->stop(); }

// Resets the list to its usual width, then narrows it by however much the window would go past
// width. Example: a size hint of 900 with width 800 leaves 100 too much, so the list gets 560 -
// 100 = 460. With 400 too much, 160 is raised to the floor of 300.
void THarvoxLog::FitWidth(int width) {
    lbHarvoxMessages->setMinimumWidth(ListWidth);
    const int excess = sizeHint().width() - width;
    if (excess > 0) lbHarvoxMessages->setMinimumWidth(std::max(LeastListWidth, ListWidth - excess));
}

void THarvoxLog::HarvLogTimerTimer() {
    core_.Tick();
    ShowChanges();
}

void THarvoxLog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    FormPaint();
}

// After any paint, one tick is posted to run once the event loop is free. tickPosted_ keeps a
// burst of paints to a single posted tick, and is cleared before that tick runs so the next paint
// can post again.
void THarvoxLog::FormPaint() {
    if (tickPosted_) return;
    tickPosted_ = true;
    QTimer::singleShot(0, this, [this] {
        tickPosted_ = false;
        HarvLogTimerTimer();
    });
}

void THarvoxLog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Beside the main window, so that it stays in view.
    wintext::PlaceBesideOnFirstShow(this, HXI01, centred_);
}

// The core's counter index picks the label; any index not listed falls to stGroupsRemaining.
QLabel* THarvoxLog::CounterLabel(int counter) const {
    switch (counter) {
    case HarvoxLogCore::Rejected: return stRejected;
    case HarvoxLogCore::Qualified: return stQualified;
    case HarvoxLogCore::Duplicates: return stDuplicates;
    case HarvoxLogCore::Errors: return stWithdrawn;
    case HarvoxLogCore::GroupsSearched: return stGroupsSearched;
    case HarvoxLogCore::GroupsTotal: return stGroupsTotal;
    default: return stGroupsRemaining;
    }
}

void THarvoxLog::ShowClockColour() {
    stElapsedTime->setStyleSheet(core_.elapsedColour == HarvoxLogCore::Aqua ? AquaClock
                                                                            : YellowClock);
}

void THarvoxLog::ShowChanges() {
    HarvoxLogCore::Changes c = core_.TakeChanges();
    // newLines counts the lines at the front of core_.lines, the newest first, that the list has
    // not shown yet.
    if (c.newLines) {
        const int fresh = static_cast<int>(c.newLines);
        QStringList top;
        top.reserve(fresh);
        // Limits the copy to the lines the core still holds, in case newLines is larger.
        for (int i = 0; i < fresh && i < static_cast<int>(core_.lines.size()); ++i)
            top << Text(core_.lines[static_cast<std::size_t>(i)]);
        // Repainting is switched off during the batch, so the insert and trim show as one change.
        lbHarvoxMessages->setUpdatesEnabled(false);
        // When there are at least MaxLines new lines, the whole list is replaced. Otherwise they
        // go on top and the oldest rows drop off the bottom. Example: with a full list and 3 new
        // lines, the 3 bottom rows are deleted.
        if (fresh >= HarvoxLogCore::MaxLines) {
            lbHarvoxMessages->clear();
            lbHarvoxMessages->addItems(top);
        } else {
            lbHarvoxMessages->insertItems(0, top);
            while (lbHarvoxMessages->count() > HarvoxLogCore::MaxLines)
                delete lbHarvoxMessages->takeItem(lbHarvoxMessages->count() - 1);
        }
        // A line too long for the list is read from its tooltip.
        for (int i = 0; i < fresh && i < lbHarvoxMessages->count(); ++i)
            lbHarvoxMessages->item(i)->setToolTip(lbHarvoxMessages->item(i)->text());
        lbHarvoxMessages->setUpdatesEnabled(true);
    }
    if (c.group) ebpwGroup->setText(Text(core_.groupShown));
    if (c.status) ebpwStatus->setText(Text(core_.statusShown));
    if (c.clock) {
        stTimerCaption->setText(Text(core_.timerCaption));
        stElapsedTime->setText(Text(core_.elapsedText));
        ShowClockColour();
    }
    if (c.buttons) {
        btnStop->setEnabled(core_.stopEnabled);
        btnSearchNow->setEnabled(core_.searchEnabled);
        btnGetNewList->setEnabled(core_.getNewListEnabled);
        btnSearchNow->setText(Text(core_.searchCaption));
    }
    // Bit i of counters marks counter i as changed. Example: counters 0b101 updates the labels for
    // counters 0 and 2 only.
    for (int i = 0; i < HarvoxLogCore::CounterCount; ++i)
        if (c.counters & (1u << i)) CounterLabel(i)->setText(Text(core_.counterLabel[i]));
}

// Each handler shows the core's changes at once instead of waiting up to 250 ms for the next tick.
void THarvoxLog::btnSearchNowClick() {
    runControl_.btnSearchNowClick();
    ShowChanges();
}

void THarvoxLog::btnStopClick() {
    runControl_.btnStopClick();
    ShowChanges();
}

void THarvoxLog::btnGetNewListClick() {
    runControl_.btnGetNewListClick();
    ShowChanges();
}

void THarvoxLog::btnResetTimerClick() {
    core_.btnResetTimerClick();
    ShowChanges();
}

void THarvoxLog::btnResetCountersClick() {
    core_.btnResetCountersClick();
    ShowChanges();
}

void THarvoxLog::btnResetResultsClick() {
    core_.btnResetResultsClick();
    ShowChanges();
}

// Hiding leaves the run and the timer going; showing the window again displays the current state.
void THarvoxLog::btnHideHarvoxClick() { hide(); }

// Help changes nothing on the form, so no ShowChanges is needed.
void THarvoxLog::btnHelpClick() { core_.btnHelpClick(); }
