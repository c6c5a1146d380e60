/*
 * Runs the scheduler dialog as a thin view over SchedulerCore: each handler reads every control
 * into one SchedulerDialogState, lets a static core function change that state, and writes back
 * the parts it may have changed. The dialog keeps only its own Okay flag and whether it has been
 * centred. SetSchedule and GetSchedule move a ScheduledExecutionInfo in and out through the same
 * state record, so the core alone decides defaults, ranges and what a click does. The search list
 * draws its items with fixed tab stops, so that the two tab-separated halves of each entry line up
 * in columns.
 */
#include "ui/uHarvScheduler.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QVBoxLayout>

#include "platform/WindowServices.h"
#include "ui/FormButtons.h"
#include "ui/WindowText.h"
#include "ui/uHXI.h"

THarvSchedulerForm* HarvSchedulerForm = nullptr;

using wintext::Named;
using wintext::Q;
using wintext::S;

namespace {

// Converts the core's date record to and from Qt's date field by field. The controls work in QDate
// and the core only ever sees its own record.
QDate ToQDate(const SchedulerDate& d) { return QDate(d.year, d.month, d.day); }

SchedulerDate FromQDate(const QDate& d) { return SchedulerDate{d.year(), d.month(), d.day()}; }

// The locale's short date form, always with a four-digit year.
QString ShortDateFormat() {
    // Example: a short format of "M/d/yy" has no "yyyy", so it becomes "M/d/yyyy". A format that
    // already has "yyyy" is left as it is.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains("yyyy")) format.replace("yy", "yyyy");
    return format;
}

// Draws list items with tab stops a fixed distance apart, so that the two
// halves of a search-file item stand in columns.
class TabStopDelegate : public QStyledItemDelegate {
public:
    // tabWidth is in pixels and sets the distance between successive tab stops, not the position
    // of a single stop.
    TabStopDelegate(qreal tabWidth, QObject* parent)
        : QStyledItemDelegate(parent), tabWidth_(tabWidth) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The style first paints the item with its text cleared, so background, selection and
        // focus look as usual. The text is then drawn by hand, because the default painting does
        // not apply these tab stops.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        // NoWrap keeps each entry on one line; a tab in the text moves to the next multiple of
        // tabWidth_.
        QTextOption layout(Qt::AlignLeft | Qt::AlignVCenter);
        layout.setTabStopDistance(tabWidth_);
        layout.setWrapMode(QTextOption::NoWrap);
        painter->save();
        painter->setFont(opt.font);
        // Selected rows use the palette's highlighted text colour, so the text stays readable on
        // the selection background.
        painter->setPen(opt.palette.color(
            opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // The 3-pixel inset on each side keeps the text off the item's edges.
        painter->drawText(QRectF(opt.rect).adjusted(3, 0, -3, 0), text, layout);
        painter->restore();
    }

private:
    qreal tabWidth_;
};

}  // namespace

THarvSchedulerForm::THarvSchedulerForm(QWidget* parent) : QDialog(parent) {
    setObjectName("HarvSchedulerForm");
    setWindowTitle("Harvox Search Scheduler");

    // Search Start
    auto* start = new QGroupBox(" Search Start ", this);
    dtStartDate = Named(new QDateEdit(start), "dtStartDate");
    dtStartDate->setCalendarPopup(true);
    dtStartDate->setDisplayFormat(ShortDateFormat());
    // The widest expected date text sets the field's least width, with 48 pixels of room beside
    // the text. The day and month of this date both take two digits.
    const QString longestDate = QLocale().toString(QDate(2038, 12, 28), ShortDateFormat());
    dtStartDate->setMinimumWidth(fontMetrics().horizontalAdvance(longestDate) + 48);
    // The core gives the range, so the calendar cannot pick a start date outside it.
    dtStartDate->setDateRange(ToQDate(SchedulerCore::FirstStartDate()),
                              ToQDate(SchedulerCore::LastStartDate()));
    ebHour = Named(new QLineEdit("00", start), "ebHour");
    ebMin = Named(new QLineEdit("00", start), "ebMin");
    // The width of three digits plus 12 pixels gives a two-digit field some spare room.
    const int twoDigits = fontMetrics().horizontalAdvance("000") + 12;
    ebHour->setFixedWidth(twoDigits);
    ebMin->setFixedWidth(twoDigits);
    ckAM = Named(new QRadioButton("AM", start), "ckAM");
    ckPM = Named(new QRadioButton("PM", start), "ckPM");
    // AM is the starting choice; FormCreate later sets the default schedule over it.
    ckAM->setChecked(true);
    auto* startRow = new QHBoxLayout(start);
    startRow->addWidget(dtStartDate);
    startRow->addSpacing(8);
    startRow->addWidget(ebHour);
    startRow->addWidget(new QLabel(":", start));
    startRow->addWidget(ebMin);
    startRow->addWidget(ckAM);
    startRow->addWidget(ckPM);
    startRow->addStretch();

    // Search Interval
    auto* interval = new QGroupBox(" Search Interval  ", this);
    ebIntervalInMinutes = Named(new QLineEdit("0", interval), "ebIntervalInMinutes");
    // Room for seven digits of minutes.
    ebIntervalInMinutes->setFixedWidth(fontMetrics().horizontalAdvance("0000000") + 12);
    auto* intervalRow = new QHBoxLayout(interval);
    intervalRow->addWidget(new QLabel("Re-run search list every", interval));
    intervalRow->addWidget(ebIntervalInMinutes);
    intervalRow->addWidget(new QLabel("minutes.", interval));
    intervalRow->addStretch();

    // List of Searches
    lbSearches = Named(new QListWidget(this), "lbSearches");
    lbSearches->setSelectionMode(QAbstractItemView::SingleSelection);
    // Example: with an average character width of 8 pixels, the tab distance is 8 * 100 / 4.0 =
    // 200 pixels, which is 25 average characters.
    lbSearches->setItemDelegate(
        new TabStopDelegate(fontMetrics().averageCharWidth() * 100 / 4.0, lbSearches));
    lbSearches->setMinimumSize(fontMetrics().averageCharWidth() * 60, 140);
    Button1 = Named(new QPushButton("+", this), "Button1");
    Button2 = Named(new QPushButton("-", this), "Button2");
    btnEmpty = Named(new QPushButton("Empty", this), "btnEmpty");
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(Button1);
    listButtons->addWidget(Button2);
    listButtons->addWidget(btnEmpty);
    listButtons->addStretch();
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(lbSearches, 1);
    listRow->addLayout(listButtons);

    btnOkay = Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "Okay", this),
                    "btnOkay");
    btnHelp =
        Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), "Help", this),
              "btnHelp");
    btnCancel =
        Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Cancel", this),
              "btnCancel");
    auto* dialogButtons = new QHBoxLayout;
    dialogButtons->addStretch();
    dialogButtons->addWidget(btnOkay);
    dialogButtons->addWidget(btnHelp);
    dialogButtons->addWidget(btnCancel);

    auto* page = new QVBoxLayout(this);
    page->addWidget(start);
    page->addWidget(interval);
    page->addWidget(new QLabel("List of Searches:", this));
    page->addLayout(listRow);
    page->addLayout(dialogButtons);

    // The starting name and filter for the first open dialog. Later picks replace fileName.
    dlgOpenSearch.fileName = "DEFAULT.SEA";
    dlgOpenSearch.filter = "Search Files|*.SEA";

    connect(btnOkay, &QPushButton::clicked, this, &THarvSchedulerForm::btnOkayClick);
    connect(btnCancel, &QPushButton::clicked, this, &THarvSchedulerForm::btnCancelClick);
    connect(btnHelp, &QPushButton::clicked, this, &THarvSchedulerForm::btnHelpClick);
    wintext::HelpKey(this, [this] { return btnHelp; });
    connect(Button1, &QPushButton::clicked, this, &THarvSchedulerForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &THarvSchedulerForm::Button2Click);
    connect(btnEmpty, &QPushButton::clicked, this, &THarvSchedulerForm::btnEmptyClick);
    // Only the user's own edits: texts set by the program raise no textEdited.
    connect(ebHour, &QLineEdit::textEdited, this, &THarvSchedulerForm::ebHourChange);
    connect(ebMin, &QLineEdit::textEdited, this, &THarvSchedulerForm::ebMinChange);
    // "-" is for a chosen row only.
    connect(lbSearches, &QListWidget::itemSelectionChanged, this,
            &THarvSchedulerForm::ShowRemovable);
    // Return in a field answers Okay; a button with the focus takes it itself.
    OkayIsDefault(this, btnOkay);
    wintext::TabOrder({dtStartDate, ebHour, ebMin, ckAM, ckPM, ebIntervalInMinutes, lbSearches,
                       Button1, Button2, btnEmpty, btnOkay, btnHelp, btnCancel});

    // FormCreate fills the controls with the default schedule before the size is fixed, so that
    // sizeHint measures the filled form.
    FormCreate();

    // The dialog cannot be resized; its size is the layout's size once the controls are built and
    // filled.
    setFixedSize(sizeHint());
}

void THarvSchedulerForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    wintext::CentreOnFirstShow(this, centred_);
}

// Takes a full snapshot of the controls each time, so each core call sees the current text as
// typed, not a cached copy.
SchedulerDialogState THarvSchedulerForm::ReadControls() const {
    SchedulerDialogState state;
    state.startDate = FromQDate(dtStartDate->date());
    state.hour = S(ebHour->text());
    state.minute = S(ebMin->text());
    state.pm = ckPM->isChecked();
    state.interval = S(ebIntervalInMinutes->text());
    for (int i = 0; i < lbSearches->count(); ++i)
        state.searches.lines.push_back(S(lbSearches->item(i)->text()));
    QListWidgetItem* current = lbSearches->currentItem();
    // selected is -1 when there is no current row or the current row is not selected. This happens
    // after clearSelection, which leaves a current item.
    state.searches.selected = current && current->isSelected() ? lbSearches->currentRow() : -1;
    state.okay = okay_;
    return state;
}

void THarvSchedulerForm::ShowControls(const SchedulerDialogState& state) {
    // Writes every control and okay_ from the state. A caller that passes a fresh state therefore
    // also resets okay_.
    dtStartDate->setDate(ToQDate(state.startDate));
    ebHour->setText(Q(state.hour));
    ebMin->setText(Q(state.minute));
    (state.pm ? ckPM : ckAM)->setChecked(true);
    ebIntervalInMinutes->setText(Q(state.interval));
    ShowSearches(state.searches);
    okay_ = state.okay;
}

void THarvSchedulerForm::ShowSearches(const HXIList& searches) {
    lbSearches->clear();
    for (const std::string& line : searches.lines) lbSearches->addItem(Q(line));
    // setCurrentRow(-1) clears the current row. clearSelection then also drops any selection, so
    // "-" turns off in ShowRemovable.
    lbSearches->setCurrentRow(searches.selected);
    if (searches.selected < 0) lbSearches->clearSelection();
    ShowRemovable();
}

void THarvSchedulerForm::ShowRemovable() {
    QListWidgetItem* current = lbSearches->currentItem();
    Button2->setEnabled(current && current->isSelected());
}

// Starts from an empty state that the core fills from the schedule, so nothing from an earlier
// show is kept.
void THarvSchedulerForm::SetSchedule(ScheduledExecutionInfo& schedule) {
    SchedulerDialogState state;
    SchedulerCore::SetSchedule(state, schedule);
    ShowControls(state);
}

// The core reads all controls at once. Any check or arming of the schedule happens there.
void THarvSchedulerForm::GetSchedule(ScheduledExecutionInfo& schedule) {
    SchedulerCore::GetSchedule(ReadControls(), schedule);
}

// Shows the core's default schedule; the constructor calls it once, and as a slot it can be called
// again.
void THarvSchedulerForm::FormCreate() {
    SchedulerDialogState state;
    SchedulerCore::ShowDefaultSchedule(state);
    ShowControls(state);
}

// okay_ is set before done(), so Okay() already holds the result when exec() returns to the
// caller.
void THarvSchedulerForm::btnOkayClick() {
    SchedulerDialogState state = ReadControls();
    const int result = SchedulerCore::OkayClick(state);
    okay_ = state.okay;
    done(result);
}

void THarvSchedulerForm::btnCancelClick() {
    SchedulerDialogState state = ReadControls();
    const int result = SchedulerCore::CancelClick(state);
    okay_ = state.okay;
    done(result);
}

void THarvSchedulerForm::btnHelpClick() {
    platform::Services().ShowHelp(SchedulerCore::HelpContext);
}

void THarvSchedulerForm::Button1Click() {
    // Before the main window exists, HXI01 is null and the current search file is taken as empty.
    const std::string current = HXI01 ? HXI01->Core().openFileName : std::string();
    // Every time in the current search file's folder: only the last pick's name is kept.
    const std::string& last = dlgOpenSearch.fileName;
    // The name after the last '/'. Example: "/data/Find.SEA" gives "Find.SEA". With no '/' at all,
    // rfind returns npos, npos + 1 wraps to 0, and "DEFAULT.SEA" is kept whole.
    const std::string name = last.substr(last.rfind('/') + 1);
    // A cancelled open dialog returns false and leaves the list as it was.
    if (!dlgOpenSearch.Execute(SearchFileDialogStart(name, current))) return;
    SchedulerDialogState state = ReadControls();
    // The core adds the picked path to the state's list; ShowSearches then redraws the whole list
    // from it.
    SchedulerCore::AddSearchFile(state, dlgOpenSearch.fileName);
    ShowSearches(state.searches);
}

void THarvSchedulerForm::Button2Click() {
    // The core removes the row in state.searches.selected, the row ReadControls found chosen.
    SchedulerDialogState state = ReadControls();
    SchedulerCore::RemoveSelectedSearchFile(state);
    ShowSearches(state.searches);
}

void THarvSchedulerForm::btnEmptyClick() {
    SchedulerDialogState state = ReadControls();
    SchedulerCore::EmptySearchFiles(state);
    ShowSearches(state.searches);
}

// Runs only on the user's own typing. When the core rewrites the hour, that text is set back. The
// AM/PM buttons always follow state.pm, which the core may change along with the hour.
void THarvSchedulerForm::ebHourChange() {
    SchedulerDialogState state = ReadControls();
    if (SchedulerCore::HourChange(state)) ebHour->setText(Q(state.hour));
    (state.pm ? ckPM : ckAM)->setChecked(true);
}

// When the core changes the minute text, the field shows the core's version.
void THarvSchedulerForm::ebMinChange() {
    SchedulerDialogState state = ReadControls();
    if (SchedulerCore::MinuteChange(state)) ebMin->setText(Q(state.minute));
}
