/*
 * The program's main window, a view kept in step with a core object: the core holds every control
 * value in `core_.c` (lists with a selected row, texts, radio choices, and enabled and visible
 * flags keyed by object name). Most user actions go through `Run`, which calls the core's handler
 * of the same name and then `Refresh`, which writes all of `core_.c` back into the widgets with
 * their signals blocked. A few edits (text fields, list rows, notebook page) write straight into
 * `core_.c` with no refresh. Free helpers copy string arrays to and from Qt lists, and
 * `HarvoxWindows` builds every window, publishes it in a global pointer, and clears each global
 * before deleting its window.
 */
#include "ui/uHXI.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "_H/ProgramId.h"
#include "agent/SearchTypes.h"
#include "ui/FormButtons.h"
#include "ui/RunControl.h"
#include "ui/WindowText.h"
#include "ui/uAbout.h"
#include "ui/uExtendedSearch.h"
#include "ui/uHarvScheduler.h"
#include "ui/uHarvoxLog.h"
#include "ui/uLocalSearch.h"
#include "ui/uLogonForm.h"
#include "ui/uMessageComposer.h"
#include "ui/uNGSelect.h"
#include "ui/uResponderSetup.h"
#include "ui/uResponders.h"

// Global pointer to the main window. `HarvoxWindows::Create` sets it, and both `Destroy` and the
// destructor clear it.
THXI01* HXI01 = nullptr;

using wintext::Button;
using wintext::Named;
using wintext::Q;
using wintext::S;
using wintext::Shown;

namespace {

// Group names and filter lines keep their bytes in the core; only what the
// list shows is decoded.

constexpr int BytesRole = Qt::UserRole;

// The bytes of a list line: those it was given, or its text for a line that
// another window added as text.
std::string Bytes(const QListWidgetItem* item) {
    // `ShowLines` stores the raw bytes under `BytesRole`. An item added with text only has no such
    // data, so the `QVariant` is invalid and the item's text is re-encoded instead.
    const QVariant bytes = item->data(BytesRole);
    if (bytes.isValid()) return bytes.toByteArray().toStdString();
    return S(item->text());
}

// Rebuilds the list only when its bytes differ from the model. It compares the count first, then
// each line's stored bytes, so an unchanged list keeps its items and scroll position. Example: a
// model of {"a","b"} against a list holding "a","b" skips the rebuild, and only the current row is
// set. `display` changes only the text shown, never the stored bytes.
void ShowLines(QListWidget* list, const HXIList& model,
               std::string (*display)(const std::string&) = nullptr) {
    bool same = list->count() == static_cast<int>(model.lines.size());
    for (int i = 0; same && i < list->count(); ++i) same = Bytes(list->item(i)) == model.lines[i];
    if (!same) {
        list->clear();
        for (const std::string& line : model.lines) {
            auto* item = new QListWidgetItem(Shown(display ? display(line) : line));
            item->setData(BytesRole, QByteArray(line.data(), static_cast<qsizetype>(line.size())));
            list->addItem(item);
        }
    }
    // With `model.selected` equal to -1, `setCurrentRow` clears the current row, and
    // `clearSelection` also removes any highlight left behind.
    list->setCurrentRow(model.selected);
    if (model.selected < 0) list->clearSelection();
}

// Does nothing for a null window; otherwise it shows, raises and activates the window so it comes
// to the front.
void ShowTopWindow(QWidget* w) {
    if (!w) return;
    w->show();
    w->raise();
    w->activateWindow();
}

}  // namespace

// ---------------------------------------------------------------- list helpers

int CopyArrayToStrings(const Array<n_stream, unsigned int>& items, QStringList* list, int flag) {
    // Returns 0 only for a null list, otherwise 1, whatever the `StringList` overload returns. The
    // list is cleared and refilled from that overload's lines converted with `Q`.
    if (!list) return 0;
    StringList lines;
    CopyArrayToStrings(items, &lines, flag);
    list->clear();
    for (const std::string& l : lines) list->append(Q(l));
    return 1;
}

// Converts each `QString` with `S`, then returns the `StringList` overload's result. A null list
// gives 0.
int CopyStringsToArray(Array<n_stream, unsigned int>& items, const QStringList* list, int flag) {
    if (!list) return 0;
    StringList lines;
    for (const QString& l : *list) lines.push_back(S(l));
    return CopyStringsToArray(items, &lines, flag);
}

// Builds on the `QStringList` overload and replaces every item; items added here carry text only,
// with no `BytesRole` data.
int CopyArrayToStrings(const Array<n_stream, unsigned int>& items, QListWidget* list, int flag) {
    if (!list) return 0;
    QStringList lines;
    CopyArrayToStrings(items, &lines, flag);
    list->clear();
    list->addItems(lines);
    return 1;
}

// Reads each item's visible text, not its stored bytes, before handing the lines to the
// `QStringList` overload.
int CopyStringsToArray(Array<n_stream, unsigned int>& items, QListWidget* list, int flag) {
    if (!list) return 0;
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines.append(list->item(i)->text());
    return CopyStringsToArray(items, &lines, flag);
}

// Builds an `HXIList` copy of the texts and the selection, lets the `HXIList` overload work out
// the new selected row, then removes the widget's current item and applies that row. `takeItem`
// hands the item over to the caller, hence the `delete`.
void DeleteSelectedListItem(QListWidget* list) {
    if (!list) return;
    HXIList model;
    for (int i = 0; i < list->count(); ++i) model.lines.push_back(S(list->item(i)->text()));
    // A current item that is not highlighted counts as no selection (-1), and the function then
    // returns without deleting anything.
    model.selected =
        list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : -1;
    if (model.selected < 0) return;
    DeleteSelectedListItem(model);
    delete list->takeItem(list->currentRow());
    list->setCurrentRow(model.selected);
}

// ---------------------------------------------------------------- the form

THXI01::THXI01(ioSetupInfo& settings, QWidget* parent)
    : QMainWindow(parent), core_(settings, *this) {
    setObjectName("HXI01");
    setWindowTitle("Harvox Interface");

    // The page order fixes notebook indices 0 to 3, which `core_.c.notebookPage` and the F1
    // help-button array below both rely on.
    TabbedNotebook1 = Named(new QTabWidget(this), "TabbedNotebook1");
    const char* pages[] = {"Search Operations", "Search Groups", "Search Filter",
                           "Program Options"};
    QWidget* page[4];
    for (int i = 0; i < 4; ++i) {
        page[i] = new QWidget(TabbedNotebook1);
        TabbedNotebook1->addTab(page[i], pages[i]);
    }
    BuildSearchOperations(page[0]);
    BuildSearchGroups(page[1]);
    BuildSearchFilter(page[2]);
    BuildProgramOptions(page[3]);
    setCentralWidget(TabbedNotebook1);
    BuildMenus();

    // Maps every named child, including menu actions reached through the menu bar, so `Refresh`
    // can enable or hide them by the names in `core_.c.enabled` and `core_.c.visible`. This must
    // follow all the page builders and `BuildMenus`; an object created later would be missing from
    // `named_` and silently skipped.
    for (QObject* o : findChildren<QObject*>())
        if (!o->objectName().isEmpty()) named_[S(o->objectName())] = o;

    // Creation: title and version, then the settings, the options and the
    // search-type box.
    stProgramTitle->setText(Q(TheProductVersion.ProductName()));
    stVersionId->setText(Q(TheProductVersion.VersionText()));
    // The core fills its state only once the widgets and `named_` exist, and `Refresh` then copies
    // that state into them.
    core_.Create();
    Refresh();

    // The page index goes straight into the core, with no `Refresh`. During a `Refresh` this
    // signal is blocked, so restoring the page does not write it back.
    connect(TabbedNotebook1, &QTabWidget::currentChanged, this,
            [this](int index) { core_.c.notebookPage = index; });
    // F1: the Help button of the page shown.
    wintext::HelpKey(this, [this]() -> QAbstractButton* {
        // Same order as the notebook pages, so a page index picks its own Help button; any index
        // outside 0 to 3 gives none.
        QPushButton* const help[] = {btnSOHelp, btnSGHelp, btnSFHelp, btnPOHelp};
        const int page = TabbedNotebook1->currentIndex();
        return page >= 0 && page < 4 ? help[page] : nullptr;
    });

    // The window is fixed at its size hint once it is fully built and filled, so it cannot be
    // resized.
    setFixedSize(sizeHint());
}

void THXI01::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Room beside it for the activity window, which opens on its right,
    // narrowed where the screen is narrow.
    QScreen* screen = QGuiApplication::primaryScreen();
    // Only on a show before placement, and while the activity window is hidden, is it narrowed to
    // the screen's available width minus this window's outer width and frame margins. Example:
    // screen 1920, frame 700 and client width 690 give margins 10, so `FitWidth(1920 - 700 - 10 =
    // 1210)`.
    if (!placed_ && activity_ && !activity_->isVisible() && screen) {
        const int frame = frameGeometry().width();
        const int margins = frame - width();
        activity_->FitWidth(screen->availableGeometry().width() - frame - margins);
    }
    wintext::PlaceForPartnerOnFirstShow(this, activity_, placed_);
}

THXI01::~THXI01() {
    // The global is cleared only if it still points to this window, so a pointer to any other
    // instance is left alone.
    if (HXI01 == this) HXI01 = nullptr;
}

void THXI01::BuildSearchOperations(QWidget* p) {
    stProgramTitle = Named(new QLabel(p), "stProgramTitle");
    QFont big = stProgramTitle->font();
    // The title uses the default font enlarged by 8 points, in bold italic.
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    big.setItalic(true);
    stProgramTitle->setFont(big);
    stVersionId = Named(new QLabel(p), "stVersionId");
    btnSearchNow = Button(p, "btnSearchNow", "Show Harvox   ", "Start The Harvox.");
    btnSearchScheduler = Button(p, "btnSearchScheduler", "Scheduler      ");
    btnExit = Button(p, "btnExit", "Quit               ");
    btnLocalSearch =
        Button(p, "btnLocalSearch", "Matches        ", "Inspect the search-result directory.");
    btnCleanup = Button(p, "btnCleanup", "Cleanup        ", "Empty the search-result directory.");
    btnLocalSearchResults = Button(p, "btnLocalSearchResults", "Local Search Results");
    btnSOHelp = Button(p, "btnSOHelp", "Help");
    btnResponders = Button(p, "btnResponders", "Responder");

    auto* grid = new QGridLayout(p);
    grid->addWidget(stProgramTitle, 0, 0, 1, 2, Qt::AlignCenter);
    grid->addWidget(stVersionId, 1, 0, 1, 2, Qt::AlignCenter);
    grid->addWidget(btnSearchNow, 2, 0);
    grid->addWidget(btnLocalSearch, 2, 1);
    grid->addWidget(btnSearchScheduler, 3, 0);
    grid->addWidget(btnCleanup, 3, 1);
    grid->addWidget(btnExit, 4, 0);
    grid->addWidget(btnSOHelp, 4, 1);
    grid->addWidget(btnLocalSearchResults, 5, 0);
    grid->addWidget(btnResponders, 5, 1);
    grid->setRowStretch(6, 1);

    // Keyboard order follows the grid row by row, left then right.
    wintext::TabOrder({btnSearchNow, btnLocalSearch, btnSearchScheduler, btnCleanup, btnExit,
                       btnSOHelp, btnLocalSearchResults, btnResponders});
    connect(btnSearchNow, &QPushButton::clicked, this, &THXI01::btnSearchNowClick);
    connect(btnSearchScheduler, &QPushButton::clicked, this, &THXI01::btnSearchSchedulerClick);
    connect(btnExit, &QPushButton::clicked, this, &THXI01::btnExitClick);
    connect(btnLocalSearch, &QPushButton::clicked, this, &THXI01::BrowseResultDirectory);
    connect(btnCleanup, &QPushButton::clicked, this, &THXI01::CleanupResultDirectory);
    connect(btnLocalSearchResults, &QPushButton::clicked, this,
            &THXI01::btnLocalSearchResultsClick);
    // Each Help button passes its page's own topic number to the core.
    connect(btnSOHelp, &QPushButton::clicked, this, [this] { core_.ShowHelp(121); });
    connect(btnResponders, &QPushButton::clicked, this, &THXI01::btnRespondersClick);
}

void THXI01::BuildSearchGroups(QWidget* p) {
    lbNewsGroupsSelected = Named(new QListWidget(p), "lbNewsGroupsSelected");
    btnNGAdd = Button(p, "btnNGAdd", "Add");
    btnNGRemove = Button(p, "btnNGRemove", "Remove");
    btnNGEmpty = Button(p, "btnNGEmpty", "Empty");
    btnMoveUp = Button(p, "btnMoveUp", "First");
    btnMoveDown = Button(p, "btnMoveDown", "Last");
    btnSGHelp = Button(p, "btnSGHelp", "Help");

    auto* row = new QHBoxLayout(p);
    row->addWidget(lbNewsGroupsSelected, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnNGAdd, btnNGRemove, btnNGEmpty, btnMoveUp, btnMoveDown, btnSGHelp})
        buttons->addWidget(b);
    buttons->addStretch(1);
    row->addLayout(buttons);

    // The selected row is written straight into the core, with no refresh.
    connect(lbNewsGroupsSelected, &QListWidget::currentRowChanged, this,
            [this](int r) { core_.c.groups.selected = r; });
    connect(lbNewsGroupsSelected, &QListWidget::itemClicked, this,
            &THXI01::lbNewsGroupsSelectedClick);
    // Another window may change the list directly (the newsgroup picker).
    QAbstractItemModel* groups = lbNewsGroupsSelected->model();
    // Rows inserted, removed or changed by another window are copied back into the core.
    // `TakeGroupList` ignores these signals while `Refresh` fills the list, because item-model
    // signals are not blocked.
    connect(groups, &QAbstractItemModel::rowsInserted, this, &THXI01::TakeGroupList);
    connect(groups, &QAbstractItemModel::rowsRemoved, this, &THXI01::TakeGroupList);
    connect(groups, &QAbstractItemModel::dataChanged, this, &THXI01::TakeGroupList);
    connect(btnNGAdd, &QPushButton::clicked, this, &THXI01::btnNGAddClick);
    connect(btnNGRemove, &QPushButton::clicked, this, &THXI01::btnNGRemoveClick);
    connect(btnNGEmpty, &QPushButton::clicked, this, &THXI01::btnNGEmptyClick);
    connect(btnMoveUp, &QPushButton::clicked, this, &THXI01::btnMoveUpClick);
    connect(btnMoveDown, &QPushButton::clicked, this, &THXI01::btnMoveDownClick);
    connect(btnSGHelp, &QPushButton::clicked, this, [this] { core_.ShowHelp(120); });
}

void THXI01::BuildSearchFilter(QWidget* p) {
    cbSearchNames = Named(new QComboBox(p), "cbSearchNames");
    Label4 = Named(new QLabel("Maximum articles per newsgroup to search:", p), "Label4");
    // The field and slider both start at 400; the slider runs from 100 to 10000 in steps of 100.
    // The field is read-only and takes its text from `core_.c.maxArticles`. All three widgets are
    // hidden below, and `Refresh` shows them only if `core_.c.visible` names them.
    ebNGMaxArticles = Named(new QLineEdit("400", p), "ebNGMaxArticles");
    ebNGMaxArticles->setReadOnly(true);
    TrackBar1 = Named(new QSlider(Qt::Horizontal, p), "TrackBar1");
    TrackBar1->setRange(100, 10000);
    TrackBar1->setSingleStep(100);
    TrackBar1->setPageStep(500);
    TrackBar1->setValue(400);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(500);

    lbSearchFilter = Named(new QListWidget(p), "lbSearchFilter");
    lbSearchFilter->setSelectionMode(QAbstractItemView::SingleSelection);
    QualifiedArticles = Named(new QGroupBox("Qualified Articles", p), "QualifiedArticles");
    rbMustContain = Named(new QRadioButton("must contain", QualifiedArticles), "rbMustContain");
    rbMustContain->setToolTip("boolean AND");
    rbMustContain->setChecked(true);
    rbMustNotContain =
        Named(new QRadioButton("must not contain", QualifiedArticles), "rbMustNotContain");
    rbMustNotContain->setToolTip("boolean NOT");
    auto* q = new QVBoxLayout(QualifiedArticles);
    q->addWidget(rbMustContain);
    q->addWidget(rbMustNotContain);
    // This read-only field with a silver background shows `core_.c.qualifier`; its key presses are
    // watched for separators like those in `edContains3`.
    cbAndOrNotSelection = Named(new QLineEdit("must contain", p), "cbAndOrNotSelection");
    cbAndOrNotSelection->setReadOnly(true);
    QPalette silver = cbAndOrNotSelection->palette();
    silver.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    cbAndOrNotSelection->setPalette(silver);
    Label1 = Named(new QLabel("the word(s)", p), "Label1");
    edContains3 = Named(new QLineEdit(p), "edContains3");
    pnPhraseWarning = Named(new QWidget(p), "pnPhraseWarning");
    auto* warningCaption = Named(new QLabel("Warning", pnPhraseWarning), "stPhraseWarningCaption");
    QFont bold = warningCaption->font();
    bold.setBold(true);
    warningCaption->setFont(bold);
    stPhraseWarning = Named(new QLabel(pnPhraseWarning), "stPhraseWarning");
    // Plain text, so warning text from the core is never read as rich text.
    stPhraseWarning->setTextFormat(Qt::PlainText);
    stPhraseWarning->setWordWrap(true);
    auto* warning = new QHBoxLayout(pnPhraseWarning);
    warning->setContentsMargins(0, 0, 0, 0);
    warning->addWidget(warningCaption, 0, Qt::AlignTop);
    warning->addWidget(stPhraseWarning, 1);
    pnPhraseWarning->hide();
    btnAdd = Button(p, "btnAdd", "Add");
    btnEdit = Button(p, "btnEdit", "Edit");
    btnDelete = Button(p, "btnDelete", "Delete");
    btnEmpty = Button(p, "btnEmpty", "Empty");
    btnMoreWords = Button(p, "btnMoreWords", "Enhanced search", "Extended search capabilities.");
    btnSFHelp = Button(p, "btnSFHelp", "Help");

    auto* v = new QVBoxLayout(p);
    auto* top = new QHBoxLayout;
    top->addWidget(cbSearchNames);
    top->addWidget(Label4);
    top->addWidget(ebNGMaxArticles);
    v->addLayout(top);
    v->addWidget(TrackBar1);
    v->addWidget(lbSearchFilter, 1);
    auto* line = new QHBoxLayout;
    line->addWidget(QualifiedArticles);
    auto* words = new QVBoxLayout;
    words->addWidget(cbAndOrNotSelection);
    words->addWidget(Label1);
    words->addWidget(edContains3);
    words->addWidget(pnPhraseWarning);
    line->addLayout(words, 1);
    v->addLayout(line);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnAdd, btnEdit, btnDelete, btnEmpty, btnMoreWords, btnSFHelp})
        buttons->addWidget(b);
    v->addLayout(buttons);
    ebNGMaxArticles->setMaximumWidth(70);
    Label4->hide();
    ebNGMaxArticles->hide();
    TrackBar1->hide();

    connect(cbSearchNames, &QComboBox::activated, this, &THXI01::cbSearchNamesChange);
    connect(TrackBar1, &QSlider::valueChanged, this, &THXI01::TrackBar1Change);
    connect(lbSearchFilter, &QListWidget::currentRowChanged, this,
            [this](int r) { core_.c.filter.selected = r; });
    // A double click anywhere on the list, on a line or off one, acts as "Edit";
    // so do Return, Enter and Space.
    lbSearchFilter->viewport()->installEventFilter(this);
    new RowKeys(lbSearchFilter, [this] { btnEditClick(); });
    // The phrase warning goes by itself a while after the last separator, or
    // by Escape.
    warningTime_ = Named(new QTimer(this), "PhraseWarningTime");
    // A single-shot timer of 8 seconds; `eventFilter` restarts it on each separator typed.
    warningTime_->setSingleShot(true);
    warningTime_->setInterval(8000);
    warningEscape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape is taken only while the warning shows; `ShowPhraseWarning` switches the shortcut on
    // and off.
    warningEscape_->setEnabled(false);
    auto dismiss = [this] {
        core_.DismissWarning();
        ShowPhraseWarning();
    };
    connect(warningTime_, &QTimer::timeout, this, dismiss);
    connect(warningEscape_, &QShortcut::activated, this, dismiss);
    connect(rbMustContain, &QRadioButton::clicked, this, &THXI01::rbMustContainClick);
    connect(rbMustNotContain, &QRadioButton::clicked, this, &THXI01::rbMustNotContainClick);
    connect(edContains3, &QLineEdit::textEdited, this,
            [this](const QString& t) { Run([&] { core_.SetWords(S(t)); }); });
    // Key presses here reach `eventFilter`, which checks them for separators.
    edContains3->installEventFilter(this);
    // Return adds the line, as "Add" does.
    connect(edContains3, &QLineEdit::returnPressed, this, &THXI01::btnAddClick);
    cbAndOrNotSelection->installEventFilter(this);
    connect(btnAdd, &QPushButton::clicked, this, &THXI01::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &THXI01::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &THXI01::btnDeleteClick);
    connect(btnEmpty, &QPushButton::clicked, this, &THXI01::btnEmptyClick);
    connect(btnMoreWords, &QPushButton::clicked, this, &THXI01::btnMoreWordsClick);
    connect(btnSFHelp, &QPushButton::clicked, this, [this] { core_.ShowHelp(119); });
}

void THXI01::BuildProgramOptions(QWidget* p) {
    ebHost = Named(new QLineEdit(p), "ebHost");
    ebPort = Named(new QLineEdit("119", p), "ebPort");
    ebOutputDirectory = Named(new QLineEdit(p), "ebOutputDirectory");
    cbExtension = Named(new QComboBox(p), "cbExtension");
    cbExtension->setEditable(true);
    cbExtension->addItems({".TXT", ".EML", ".NWS"});
    auto* messages = Named(new QGroupBox("Harvox Messages", p), "HarvoxMessages");
    ckNormal = Named(new QRadioButton("Standard", messages), "ckNormal");
    ckLevel1 = Named(new QRadioButton("Verbose", messages), "ckLevel1");
    ckLevel2 = Named(new QRadioButton("Verbose file log", messages), "ckLevel2");
    ckLevel1->setChecked(true);
    auto* m = new QVBoxLayout(messages);
    m->addWidget(ckNormal);
    m->addWidget(ckLevel1);
    m->addWidget(ckLevel2);
    ckLogAppend = Named(new QCheckBox("Append file logs", p), "ckLogAppend");
    RestoreDefaults = Button(p, "RestoreDefaults", "Defaults");
    EditLog = Button(p, "EditLog", "Edit Log File");
    Button1 = Button(p, "Button1", "Delete Log File");
    btnShowLogonForm = Button(p, "btnShowLogonForm", "News-server logon information ...");
    btnPOHelp = Button(p, "btnPOHelp", "Help");

    auto* grid = new QGridLayout(p);
    grid->addWidget(new QLabel("News Server:", p), 0, 0);
    grid->addWidget(ebHost, 0, 1, 1, 2);
    grid->addWidget(new QLabel("Port:", p), 0, 3);
    grid->addWidget(ebPort, 0, 4);
    grid->addWidget(new QLabel("Result directory:", p), 1, 0);
    grid->addWidget(ebOutputDirectory, 1, 1, 1, 2);
    grid->addWidget(new QLabel("Result Type:", p), 1, 3);
    grid->addWidget(cbExtension, 1, 4);
    grid->addWidget(messages, 2, 0, 3, 2);
    grid->addWidget(ckLogAppend, 2, 2);
    grid->addWidget(RestoreDefaults, 2, 4);
    grid->addWidget(EditLog, 3, 2);
    grid->addWidget(Button1, 4, 2);
    grid->addWidget(btnShowLogonForm, 5, 0, 1, 3);
    grid->addWidget(btnPOHelp, 5, 4);
    grid->setRowStretch(6, 1);
    ebPort->setMaximumWidth(70);

    // These fields write straight into `core_.c` with no refresh; `HostText` and `PortText` read
    // the values back from there.
    connect(ebHost, &QLineEdit::textEdited, this,
            [this](const QString& t) { core_.c.host = S(t); });
    connect(ebPort, &QLineEdit::textEdited, this,
            [this](const QString& t) { core_.c.port = S(t); });
    connect(ebOutputDirectory, &QLineEdit::textEdited, this, [this](const QString& t) {
        // The directory goes through `wintext::Typed` together with the current value, as the
        // directory is kept in bytes that need not be UTF-8.
        core_.c.resultDirectory = wintext::Typed(t, core_.c.resultDirectory);
    });
    connect(cbExtension, &QComboBox::editTextChanged, this,
            [this](const QString& t) { core_.c.extension = S(t); });
    // Buttons get levels 1 to 3 in the order `ckNormal`, `ckLevel1`, `ckLevel2`. Only the button
    // turning on reports, so the one turning off never resets the level. `Refresh` maps back with
    // `levelChoice == i + 1`.
    int level = 1;
    for (QRadioButton* r : {ckNormal, ckLevel1, ckLevel2}) {
        connect(r, &QRadioButton::toggled, this, [this, level](bool on) {
            if (on) core_.SetLevelChoice(level);
        });
        ++level;
    }
    connect(ckLogAppend, &QCheckBox::toggled, this, [this](bool on) { core_.c.appendLogs = on; });
    connect(RestoreDefaults, &QPushButton::clicked, this, &THXI01::RestoreDefaultsClick);
    connect(EditLog, &QPushButton::clicked, this, &THXI01::EditLogClick);
    connect(Button1, &QPushButton::clicked, this, &THXI01::Button1Click);
    connect(btnShowLogonForm, &QPushButton::clicked, this, &THXI01::btnShowLogonFormClick);
    connect(btnPOHelp, &QPushButton::clicked, this, [this] { core_.ShowHelp(101); });
}

void THXI01::BuildMenus() {
    // Menu items get object names so `named_` can find them for the enabled and visible maps.
    auto item = [this](QMenu* menu, const char* name, const char* caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    // A separator is a disabled, named action shown as a row of dashes, so the maps can hide it
    // like any item.
    auto separator = [](QMenu* menu, const char* name) {
        QAction* a = menu->addAction("----------");
        a->setObjectName(name);
        a->setEnabled(false);
    };
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("File1");
    LoadSearch1 = item(file, "LoadSearch1", "&Load search");
    SaveSearch1 = item(file, "SaveSearch1", "&Save search");
    DeleteSearch1 = item(file, "DeleteSearch1", "&Delete search");
    separator(file, "N1");
    Exit1 = item(file, "Exit1", "E&xit");
    QMenu* results = menuBar()->addMenu("&Results");
    results->setObjectName("Results1");
    ShowHarvox1 = item(results, "ShowHarvox1", "&Show Harvox");
    Matches1 = item(results, "Matches1", "&Matches");
    Cleanup1 = item(results, "Cleanup1", "&Cleanup");
    separator(results, "N2");
    LocalSearchResults1 = item(results, "LocalSearchResults1", "&Local Search Results");
    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("Help2");
    Help1 = item(help, "Help1", "&Help...");
    About1 = item(help, "About1", "&About...");
    separator(help, "N3");
    Website1 = item(help, "Website1", "&Website...");
    RelatedProducts1 = item(help, "RelatedProducts1", "&Related Products...");

    connect(LoadSearch1, &QAction::triggered, this, &THXI01::LoadSearch1Click);
    connect(SaveSearch1, &QAction::triggered, this, &THXI01::SaveSearch1Click);
    connect(DeleteSearch1, &QAction::triggered, this, &THXI01::DeleteSearch1Click);
    connect(Exit1, &QAction::triggered, this, &THXI01::btnExitClick);
    connect(ShowHarvox1, &QAction::triggered, this, &THXI01::btnSearchNowClick);
    connect(Matches1, &QAction::triggered, this, &THXI01::BrowseResultDirectory);
    connect(Cleanup1, &QAction::triggered, this, &THXI01::CleanupResultDirectory);
    connect(LocalSearchResults1, &QAction::triggered, this, &THXI01::btnLocalSearchResultsClick);
    // The Help menu item passes topic 0 to the core; the page Help buttons pass their own numbers.
    connect(Help1, &QAction::triggered, this, [this] { core_.ShowHelp(0); });
    connect(About1, &QAction::triggered, this, &THXI01::About1Click);
    connect(Website1, &QAction::triggered, this, &THXI01::Website1Click);
    connect(RelatedProducts1, &QAction::triggered, this, [this] { core_.ShowHelp(124); });
}

template <class F>
void THXI01::Run(F&& operation) {
    // The operation runs synchronously before `Refresh`, so lambdas that capture locals by
    // reference, such as the result in `LoadSearchFile`, stay valid.
    operation();
    Refresh();
}

// Copies every control value from `core_.c` into the widgets, then applies the enabled and visible
// flags by name and updates the phrase warning.
void THXI01::Refresh() {
    const HXIControls& c = core_.c;
    // Only the widgets are silenced: their item models must still tell the
    // views about the rows, or the lists would draw nothing.
    // The notebook's own tab bar must still tell the notebook to turn its page.
    QList<QWidget*> all = findChildren<QWidget*>();
    // The blockers unblock each widget when the vector is destroyed at the end of `Refresh`.
    // Reserving first keeps the vector from moving them as it grows.
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(all.size());
    for (QWidget* w : all)
        if (w != TabbedNotebook1->tabBar()) blockers.emplace_back(w);
    // Marks the refresh so `TakeGroupList` ignores the list-model signals that `ShowLines` causes.
    refreshing_ = true;

    ShowLines(lbNewsGroupsSelected, c.groups);
    ShowLines(lbSearchFilter, c.filter, FilterLineDisplay);
    // The combo box is rebuilt only when the number of names differs from the core's.
    if (cbSearchNames->count() != static_cast<int>(c.searchNames.lines.size())) {
        cbSearchNames->clear();
        for (const std::string& n : c.searchNames.lines) cbSearchNames->addItem(Q(n));
    }
    cbSearchNames->setCurrentIndex(c.searchNames.selected);
    cbSearchNames->setToolTip(Q(c.searchNamesHint));
    cbAndOrNotSelection->setText(Q(c.qualifier));
    // A choice of 0 means neither button. An auto-exclusive button that is checked cannot be
    // unchecked by `setChecked(false)`, so exclusivity is switched off while both are set, then
    // restored.
    if (c.qualifierChoice == 0) {
        rbMustContain->setAutoExclusive(false);
        rbMustNotContain->setAutoExclusive(false);
    }
    rbMustContain->setChecked(c.qualifierChoice == 1);
    rbMustNotContain->setChecked(c.qualifierChoice == 2);
    rbMustContain->setAutoExclusive(true);
    rbMustNotContain->setAutoExclusive(true);
    // The words are compared before being set, so unchanged text keeps the cursor where the user
    // is typing.
    const QString words = Shown(FilterLineDisplay(c.words));
    if (edContains3->text() != words) edContains3->setText(words);
    ebNGMaxArticles->setText(Q(c.maxArticles));
    TrackBar1->setValue(c.trackPosition);
    // Host, port, directory and extension are also set only when they differ, for the same reason.
    if (ebHost->text() != Q(c.host)) ebHost->setText(Q(c.host));
    if (ebPort->text() != Q(c.port)) ebPort->setText(Q(c.port));
    // A directory name need not be UTF-8.
    if (ebOutputDirectory->text() != Shown(c.resultDirectory))
        ebOutputDirectory->setText(Shown(c.resultDirectory));
    if (cbExtension->currentText() != Q(c.extension)) cbExtension->setEditText(Q(c.extension));
    QRadioButton* levels[] = {ckNormal, ckLevel1, ckLevel2};
    for (int i = 0; i < 3; ++i) levels[i]->setChecked(c.levelChoice == i + 1);
    ckLogAppend->setChecked(c.appendLogs);
    // Only the notebook's own signal is blocked here, so the page turns without rewriting
    // `core_.c.notebookPage`.
    TabbedNotebook1->setCurrentIndex(c.notebookPage);

    // A name missing from `named_` is skipped; a name found may belong to a widget or to a menu
    // action.
    for (const auto& [name, on] : c.enabled) {
        auto it = named_.find(name);
        if (it == named_.end()) continue;
        if (auto* w = qobject_cast<QWidget*>(it->second))
            w->setEnabled(on);
        else if (auto* a = qobject_cast<QAction*>(it->second))
            a->setEnabled(on);
    }
    for (const auto& [name, on] : c.visible) {
        auto it = named_.find(name);
        if (it == named_.end()) continue;
        if (auto* w = qobject_cast<QWidget*>(it->second))
            w->setVisible(on);
        else if (auto* a = qobject_cast<QAction*>(it->second))
            a->setVisible(on);
    }
    // Called last, so the warning panel, its timer and the Escape shortcut follow the core's
    // current warning.
    ShowPhraseWarning();
    refreshing_ = false;
}

// Copies the widget's lines, as stored bytes or re-encoded text, and its current row back into
// `core_.c.groups`.
void THXI01::TakeGroupList() {
    if (refreshing_) return;  // the list is being filled from the core
    HXIList& g = core_.c.groups;
    g.lines.clear();
    for (int i = 0; i < lbNewsGroupsSelected->count(); ++i)
        g.lines.push_back(Bytes(lbNewsGroupsSelected->item(i)));
    g.selected = lbNewsGroupsSelected->currentRow();
}

// Entry point for the newsgroup picker; the core inserts the group, and the refresh redraws the
// list.
void THXI01::InsertPickedGroup(const std::string& group) {
    Run([&] { core_.InsertPickedGroup(group); });
}

bool THXI01::eventFilter(QObject* watched, QEvent* event) {
    // A double click anywhere on the viewport, on a row or in the empty space, runs Edit and is
    // consumed.
    if (watched == lbSearchFilter->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        btnEditClick();
        return true;
    }
    if ((watched == edContains3 || watched == cbAndOrNotSelection) &&
        event->type() == QEvent::KeyPress) {
        // Only a single ASCII character is passed to the core. Keys with empty or longer text, or
        // a code of 128 and above, are not checked. The key is not consumed, so the field still
        // receives it.
        QString text = static_cast<QKeyEvent*>(event)->text();
        // Each separator shows the warning and gives it its time again.
        if (text.size() == 1 && text[0].unicode() < 128 &&
            core_.edContains3KeyPress(static_cast<char>(text[0].unicode()))) {
            ShowPhraseWarning();
            warningTime_->start();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// When no warning is set, the panel is hidden, Escape is released and the timer stops. The old
// text is kept but not shown.
void THXI01::ShowPhraseWarning() {
    const bool shown = !core_.c.warning.empty();
    if (shown) stPhraseWarning->setText(Q(core_.c.warning));
    pnPhraseWarning->setVisible(shown);
    warningEscape_->setEnabled(shown);
    if (!shown) warningTime_->stop();
}

void THXI01::closeEvent(QCloseEvent* event) {
    // After one accepted close, any later close event is accepted at once without asking the core
    // again.
    if (closing_) {
        event->accept();
        return;
    }
    // The core decides whether to close; the refresh runs either way, since the query may have
    // changed the core's state.
    bool close = core_.FormCloseQuery();
    Refresh();
    if (!close) {
        event->ignore();
        return;
    }
    closing_ = true;
    event->accept();
    // The main window's close ends the program, whatever else is open.
    if (QCoreApplication::instance()) QCoreApplication::quit();
}

// ---------------------------------------------------------------- slots

void THXI01::btnSearchNowClick() { ShowActivityWindow(); }
// Each slot of this kind calls the core handler of the same name through `Run`, so the widgets
// show the result.
void THXI01::btnSearchSchedulerClick() {
    Run([&] { core_.btnSearchSchedulerClick(); });
}
// This goes through `closeEvent`, so the core can still refuse.
void THXI01::btnExitClick() { close(); }
void THXI01::BrowseResultDirectory() {
    Run([&] { core_.BrowseResultDirectory(); });
}
void THXI01::CleanupResultDirectory() {
    Run([&] { core_.CleanupResultDirectory(); });
}
void THXI01::btnLocalSearchResultsClick() { ToggleLocalResultsWindow(); }
void THXI01::btnRespondersClick() {
    Run([&] { core_.btnRespondersClick(); });
}
void THXI01::cbSearchNamesChange(int index) {
    Run([&] { core_.cbSearchNamesChange(index); });
}
void THXI01::TrackBar1Change(int position) {
    Run([&] { core_.TrackBar1Change(position); });
}
void THXI01::RestoreDefaultsClick() {
    Run([&] { core_.RestoreDefaultsClick(); });
}
void THXI01::EditLogClick() {
    Run([&] { core_.EditLogClick(); });
}
void THXI01::Button1Click() {
    Run([&] { core_.Button1Click(); });
}
// The logon dialog runs modally without `Run`, so no refresh follows.
void THXI01::btnShowLogonFormClick() { ShowLogonDialog(); }
void THXI01::lbNewsGroupsSelectedClick() {
    Run([&] { core_.lbNewsGroupsSelectedClick(); });
}
void THXI01::btnNGAddClick() {
    Run([&] { core_.btnNGAddClick(); });
}
void THXI01::btnNGRemoveClick() {
    Run([&] { core_.btnNGRemoveClick(); });
}
void THXI01::btnNGEmptyClick() {
    Run([&] { core_.btnNGEmptyClick(); });
}
void THXI01::btnMoveUpClick() {
    Run([&] { core_.btnMoveUpClick(); });
}
void THXI01::btnMoveDownClick() {
    Run([&] { core_.btnMoveDownClick(); });
}
void THXI01::rbMustContainClick() {
    Run([&] { core_.rbMustContainClick(); });
}
void THXI01::rbMustNotContainClick() {
    Run([&] { core_.rbMustNotContainClick(); });
}
void THXI01::btnAddClick() {
    Run([&] { core_.btnAddClick(); });
}
void THXI01::btnEditClick() {
    Run([&] { core_.btnEditClick(); });
}
void THXI01::btnDeleteClick() {
    Run([&] { core_.btnDeleteClick(); });
}
void THXI01::btnEmptyClick() {
    Run([&] { core_.btnEmptyClick(); });
}
void THXI01::btnMoreWordsClick() {
    Run([&] { core_.btnMoreWordsClick(); });
}
void THXI01::LoadSearch1Click() {
    Run([&] { core_.LoadSearch1Click(); });
}
void THXI01::SaveSearch1Click() {
    Run([&] { core_.SaveSearch1Click(); });
}
void THXI01::DeleteSearch1Click() {
    Run([&] { core_.DeleteSearch1Click(); });
}
void THXI01::About1Click() { ShowAboutBox(); }
// Calls the core directly, with no refresh.
void THXI01::Website1Click() { core_.WebsiteClick(); }

// ---------------------------------------------------------------- MainWindowLink

zstring THXI01::HostText() { return core_.c.host.c_str(); }
// Host and port are read from `core_.c`, which the text fields keep current on every edit.
zstring THXI01::PortText() { return core_.c.port.c_str(); }
unsigned int THXI01::SelectedGroupCount() {
    return static_cast<unsigned int>(core_.c.groups.lines.size());
}
unsigned int THXI01::FilterLineCount() {
    return static_cast<unsigned int>(core_.c.filter.lines.size());
}
int THXI01::CurrentSearchType() { return ValidSearchType(core_.SearchInfo.searchType); }
RunWindowInputs THXI01::GetRunInputs() { return core_.GetRunInputs(); }
void THXI01::StoreProgramOptions() { core_.StoreProgramOptions(); }
// Goes through `Run`, so button and control states follow the new agent state at once.
void THXI01::SetAgentState(int state) {
    Run([&] { core_.SetAgentState(state); });
}

int THXI01::LoadSearchFile(const zstring& path) {
    int loaded = 0;
    // `loaded` is set inside the lambda and returned only after the refresh.
    Run([&] { loaded = core_.LoadSearchFile(path.c_str()); });
    return loaded;
}

void THXI01::ShowLocalResultsWindow() {
    // Shows the window only while its `hasBeenShown` flag is false; a missing window is ignored.
    if (LocalSearchResults && !LocalSearchResults->hasBeenShown) ShowTopWindow(LocalSearchResults);
}

void THXI01::ShowLocalSearchResults(Array<Node, unsigned int>& results) {
    if (!LocalSearchResults) return;
    // The results are loaded first, then the window is brought to the front; a missing window is
    // ignored.
    LocalSearchResults->ShowResults(results);
    ShowTopWindow(LocalSearchResults);
}

// ---------------------------------------------------------------- other windows

bool THXI01::IsStopEnabled() { return activity_ && activity_->Core().stopEnabled; }

// Only the stop flag changes; the search and get-new-list flags are passed back unchanged from the
// log core, and `ShowChanges` redraws the window.
void THXI01::SetStopEnabled(bool enabled) {
    if (!activity_) return;
    HarvoxLogCore& log = activity_->Core();
    log.SetRunButtons(enabled, log.searchEnabled, log.getNewListEnabled);
    activity_->ShowChanges();
}

void THXI01::ShowActivityWindow() { ShowTopWindow(activity_); }

void THXI01::SetSearchButtonCaption(const std::string& caption) {
    if (!activity_) return;
    activity_->Core().SetSearchCaption(caption.c_str());
    activity_->ShowChanges();
}

// The scope qualifier calls the global function, not this member again.
void THXI01::KillAgent() { ::KillAgent(); }

// The schedule is given to the dialog and taken back only when `exec` returns 1. A missing dialog
// or a cancel returns 0 and leaves `schedule` as it was.
int THXI01::RunSchedulerDialog(ScheduledExecutionInfo& schedule) {
    if (!HarvSchedulerForm) return 0;
    HarvSchedulerForm->SetSchedule(schedule);
    if (HarvSchedulerForm->exec() != 1) return 0;
    HarvSchedulerForm->GetSchedule(schedule);
    return 1;
}

int THXI01::RunEnhancedSearchDialog(const std::string& words, std::string& wordListPart) {
    if (!uEnhancedSearch) return 0;
    // A temporary line edit carries the words, because the dialog loads from and stores into a
    // `QLineEdit`. On cancel, `wordListPart` is untouched. If the dialog cannot build text, the
    // field keeps its text, so `wordListPart` gets the original words.
    QLineEdit control(Q(words));
    uEnhancedSearch->LoadEnhancedSearch(&control);
    if (uEnhancedSearch->exec() != 1) return 0;
    uEnhancedSearch->StoreEnhancedSearch(&control);
    wordListPart = S(control.text());
    return 1;
}

void THXI01::ShowNewsgroupPicker() { ShowTopWindow(NGSelect); }

void THXI01::ShowLogonDialog() {
    // The dialog runs modally and its result is ignored.
    if (LogonForm) LogonForm->exec();
}

void THXI01::ShowAboutBox() { ShowTopWindow(AboutForm); }

void THXI01::ToggleLocalResultsWindow() {
    if (!LocalSearchResults) return;
    // Hides the window if it is visible, otherwise brings it to the front.
    if (LocalSearchResults->isVisible())
        LocalSearchResults->hide();
    else
        ShowTopWindow(LocalSearchResults);
}

int THXI01::RunRespondersDialog() {
    // The settings are loaded before the dialog runs and stored only when `exec` returns 1;
    // otherwise, or with no window, it returns 0.
    if (!Responders) return 0;
    Responders->LoadSettings();
    if (Responders->exec() != 1) return 0;
    Responders->StoreSettings();
    return 1;
}

// ---------------------------------------------------------------- all windows

HarvoxWindows::HarvoxWindows() = default;

HarvoxWindows::~HarvoxWindows() { Destroy(); }

void HarvoxWindows::Create(ioSetupInfo& settings) {
    // The main window comes first. The activity window is built with a reference to it and then
    // linked back through `SetActivityWindow`. Each window is owned by a `unique_ptr` here and
    // published through its global pointer.
    main = std::make_unique<THXI01>(settings);
    HXI01 = main.get();
    scheduler = std::make_unique<THarvSchedulerForm>();
    HarvSchedulerForm = scheduler.get();
    activity = std::make_unique<THarvoxLog>(*main);
    main->SetActivityWindow(activity.get());
    about = std::make_unique<TAboutForm>();
    AboutForm = about.get();
    enhancedSearch = std::make_unique<TuEnhancedSearch>();
    uEnhancedSearch = enhancedSearch.get();
    localResults = std::make_unique<TLocalSearchResults>();
    LocalSearchResults = localResults.get();
    logon = std::make_unique<TLogonForm>();
    LogonForm = logon.get();
    picker = std::make_unique<TNGSelect>();
    NGSelect = picker.get();
    responders = std::make_unique<TResponders>();
    Responders = responders.get();
    responderSetup = std::make_unique<TResponderSetup>();
    ResponderSetup = responderSetup.get();
    messageComposer = std::make_unique<TMessageComposer>();
    MessageComposer = messageComposer.get();
}

void HarvoxWindows::Destroy() {
    // Works in reverse order of `Create`. Each global is cleared before its window is deleted, and
    // the activity window is unlinked from the main window before it goes, so the main window
    // never keeps a pointer to a deleted window. The main window goes last. A second call only
    // resets pointers that are already empty.
    MessageComposer = nullptr;
    messageComposer.reset();
    ResponderSetup = nullptr;
    responderSetup.reset();
    Responders = nullptr;
    responders.reset();
    NGSelect = nullptr;
    picker.reset();  // its list loader ends with it
    LogonForm = nullptr;
    logon.reset();
    LocalSearchResults = nullptr;
    localResults.reset();
    uEnhancedSearch = nullptr;
    enhancedSearch.reset();
    AboutForm = nullptr;
    about.reset();
    if (main) main->SetActivityWindow(nullptr);
    activity.reset();
    HarvSchedulerForm = nullptr;
    scheduler.reset();
    HXI01 = nullptr;
    main.reset();
}
