// The window TLocalSearchResults (Local Search Results): the article files a
// local search found, with From, Date and Subject of the selected one.
#pragma once

#include <QDialog>

#include "_H/File.h"
#include "_H/array"
#include "ui/LocalSearchCore.h"

class QLineEdit;
class QListWidget;

class TLocalSearchResults : public QDialog {
    Q_OBJECT

public:
    explicit TLocalSearchResults(QWidget* parent = nullptr);

    QLineEdit* ebFrom;
    QLineEdit* ebDate;
    QLineEdit* ebSubject;
    QListWidget* lbLocalFiles;

    // Fills the list with the results of a local search of the settings'
    // result directory; only files inside it are read or opened.
    void ShowResults(Array<Node, unsigned int>& results);
    // 1 once the window has been shown.
    unsigned char hasBeenShown = 0;

public slots:
    void FormShow();
    void lbLocalFilesClick();
    void lbLocalFilesDblClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The selected line's path; false without a selection.
    bool SelectedPath(std::string& path) const;

    LocalSearchCore core_;
    bool centred_ = false;
};

// The one instance, created at start-up.
extern TLocalSearchResults* LocalSearchResults;
