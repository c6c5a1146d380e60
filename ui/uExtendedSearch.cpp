/*
 * Builds the Enhanced Search dialog: a choice between all words and any word, a word field, ">>",
 * "<<" and "empty" buttons, and the word list. Each handler reads the widgets into an
 * EnhancedSearchState with ReadState, lets EnhancedSearchCore change it, and writes it back with
 * ShowState when it changed. LoadEnhancedSearch and StoreEnhancedSearch move the same state
 * between the dialog and the text of a given line edit. The window stays on top and is centred on
 * its first show.
 */
#include "ui/uExtendedSearch.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/WindowServices.h"
#include "ui/FormButtons.h"
#include "ui/WindowText.h"

// Null until the instance is created.
TuEnhancedSearch* uEnhancedSearch = nullptr;

using wintext::Button;
using wintext::CentreOnFirstShow;
using wintext::Q;
using wintext::S;

TuEnhancedSearch::TuEnhancedSearch(QWidget* parent) : QDialog(parent) {
    setObjectName("uEnhancedSearch");
    setWindowTitle("Enhanced Search");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);

    RadioGroup1 = new QGroupBox(" apply to articles that use ", this);
    RadioGroup1->setObjectName("RadioGroup1");
    ckAllWords = new QRadioButton("all of these words.", RadioGroup1);
    ckAllWords->setObjectName("ckAllWords");
    ckOneOrMore = new QRadioButton("one or more of these words.", RadioGroup1);
    ckOneOrMore->setObjectName("ckOneOrMore");
    // The default choice, which ReadState reports as anyWord 1.
    ckOneOrMore->setChecked(true);
    auto* choices = new QVBoxLayout(RadioGroup1);
    choices->addWidget(ckAllWords);
    choices->addWidget(ckOneOrMore);

    Label1 = new QLabel("word or phrase:", this);
    Label1->setObjectName("Label1");
    ebWord = new QLineEdit(this);
    ebWord->setObjectName("ebWord");
    Label1->setBuddy(ebWord);
    lbWordList = new QListWidget(this);
    lbWordList->setObjectName("lbWordList");
    lbWordList->setMinimumSize(220, 140);

    btnButton1 = Button(this, "btnButton1", ">>");
    btnButton2 = Button(this, "btnButton2", "<<");
    btnButton3 = Button(this, "btnButton3", "empty");
    ckWholeWords = new QCheckBox("Match words in words", this);
    ckWholeWords->setObjectName("ckWholeWords");
    // Hidden, yet ReadState and ShowState still carry its value, so a stored setting passes
    // through unchanged.
    ckWholeWords->hide();
    btnOkay = Button(this, "btnOkay", "Okay");
    btnCancel = Button(this, "btnCancel", "Cancel");
    btnHelp = Button(this, "btnHelp", "Help");

    auto* word = new QVBoxLayout;
    word->addWidget(Label1);
    word->addWidget(ebWord);
    word->addStretch(1);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(btnButton1);
    moves->addWidget(btnButton2);
    moves->addWidget(btnButton3);
    moves->addStretch(1);
    auto* lists = new QHBoxLayout;
    lists->addLayout(word);
    lists->addLayout(moves);
    lists->addWidget(lbWordList, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ckWholeWords);
    buttons->addStretch(1);
    buttons->addWidget(btnOkay);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);

    auto* all = new QVBoxLayout(this);
    all->addWidget(RadioGroup1);
    all->addLayout(lists);
    all->addLayout(buttons);
    // The dialog takes the layout's size hint and cannot be resized.
    all->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnButton1, &QPushButton::clicked, this, &TuEnhancedSearch::btnButton1Click);
    connect(btnButton2, &QPushButton::clicked, this, &TuEnhancedSearch::btnButton2Click);
    connect(btnButton3, &QPushButton::clicked, this, &TuEnhancedSearch::btnButton3Click);
    // A double click takes the current word back out, as "<<" does.
    connect(lbWordList, &QListWidget::itemDoubleClicked, this, &TuEnhancedSearch::btnButton2Click);
    new RowKeys(lbWordList, [this] { btnButton2Click(); });
    // These only close the dialog with a result; the words reach a line edit only through
    // StoreEnhancedSearch.
    connect(btnOkay, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TuEnhancedSearch::btnHelpClick);
    // Return in the word field adds the word, as ">>" does.
    connect(ebWord, &QLineEdit::returnPressed, this, &TuEnhancedSearch::btnButton1Click);
    // F1 clicks the Help button when it is enabled.
    wintext::HelpKey(this, [this] { return btnHelp; });
    NoDefaultButtons(this);
    wintext::TabOrder({ckAllWords, ckOneOrMore, ebWord, btnButton1, btnButton2, btnButton3,
                       lbWordList, btnOkay, btnCancel, btnHelp});
}

// Words come in list order; anyWord is 1 when "one or more" is checked; wordsInWords comes from
// the hidden check box, and word from the word field.
EnhancedSearchState TuEnhancedSearch::ReadState() const {
    EnhancedSearchState state;
    for (int i = 0; i < lbWordList->count(); ++i)
        state.words.push_back(S(lbWordList->item(i)->text()));
    state.anyWord = ckOneOrMore->isChecked() ? 1 : 0;
    state.wordsInWords = ckWholeWords->isChecked() ? 1 : 0;
    state.word = S(ebWord->text());
    return state;
}

// Rebuilds the list from scratch, which drops any selection. Checking one radio button clears the
// other, since both share the group box.
void TuEnhancedSearch::ShowState(const EnhancedSearchState& state) {
    lbWordList->clear();
    for (const std::string& w : state.words) lbWordList->addItem(Q(w));
    (state.anyWord ? ckOneOrMore : ckAllWords)->setChecked(true);
    ckWholeWords->setChecked(state.wordsInWords != 0);
    ebWord->setText(Q(state.word));
}

// The dialog's current state is the starting point the core updates from the edit's text; a null
// edit is ignored.
void TuEnhancedSearch::LoadEnhancedSearch(QLineEdit* control) {
    if (!control) return;
    EnhancedSearchState state = ReadState();
    EnhancedSearchCore::LoadEnhancedSearch(S(control->text()), state);
    ShowState(state);
}

void TuEnhancedSearch::StoreEnhancedSearch(QLineEdit* control) {
    if (!control) return;
    std::string text = S(control->text());
    // The edit's text is replaced only when the core reports that it produced a new one.
    if (EnhancedSearchCore::StoreEnhancedSearch(ReadState(), text)) control->setText(Q(text));
}

void TuEnhancedSearch::btnButton1Click() {
    EnhancedSearchState state = ReadState();
    // Redisplays only when AddWord reports a change, so the word field keeps its text otherwise.
    if (EnhancedSearchCore::AddWord(state)) ShowState(state);
}

void TuEnhancedSearch::btnButton2Click() {
    QListWidgetItem* item = lbWordList->currentItem();
    // Needs a current item that is also selected; its row is what the core removes.
    if (!item || !item->isSelected()) return;
    EnhancedSearchState state = ReadState();
    if (EnhancedSearchCore::TakeWord(state, lbWordList->row(item))) ShowState(state);
}

void TuEnhancedSearch::btnButton3Click() {
    EnhancedSearchState state = ReadState();
    // Always redisplays, emptying the list on screen too.
    EnhancedSearchCore::EmptyList(state);
    ShowState(state);
}

void TuEnhancedSearch::btnHelpClick() {
    platform::Services().ShowHelp(EnhancedSearchCore::HelpContext);
}

void TuEnhancedSearch::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // centred_ makes the centring happen on the first show only.
    CentreOnFirstShow(this, centred_);
}
