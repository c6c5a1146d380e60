// The window TuEnhancedSearch (Enhanced Search): the word list of one filter
// line, and whether one or more or all of its words must occur.
#pragma once

#include <QDialog>

#include "ui/EnhancedSearchCore.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class TuEnhancedSearch : public QDialog {
    Q_OBJECT

public:
    explicit TuEnhancedSearch(QWidget* parent = nullptr);

    QGroupBox* RadioGroup1;
    QRadioButton* ckAllWords;
    QRadioButton* ckOneOrMore;
    QLabel* Label1;
    QLineEdit* ebWord;
    QListWidget* lbWordList;
    QPushButton* btnButton1;
    QPushButton* btnButton2;
    QPushButton* btnButton3;
    QCheckBox* ckWholeWords;
    QPushButton* btnOkay;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

    // Fills the dialog from the control's text.
    void LoadEnhancedSearch(QLineEdit* control);
    // Writes the dialog's words and choices into the control's text. When
    // no text can be built the control keeps its text and the dialog beeps.
    void StoreEnhancedSearch(QLineEdit* control);

public slots:
    void btnButton1Click();
    void btnButton2Click();
    void btnButton3Click();
    void btnHelpClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    EnhancedSearchState ReadState() const;
    void ShowState(const EnhancedSearchState& state);
    bool centred_ = false;
};

// The one instance, created at start-up.
extern TuEnhancedSearch* uEnhancedSearch;
