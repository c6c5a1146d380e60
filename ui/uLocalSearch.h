// The window TLocalSearchResults (Local Search Results).
#pragma once

#include <QDialog>

#include "_H/File.h"
#include "_H/array"

class TLocalSearchResults : public QDialog {
    Q_OBJECT

public:
    explicit TLocalSearchResults(QWidget* parent = nullptr);

    // Fills the list with the results.
    void ShowResults(Array<Node, unsigned int>& results);
    // 1 once the window has been shown.
    unsigned char hasBeenShown = 0;

protected:
    void showEvent(QShowEvent* event) override;
};

// The one instance, created at start-up.
extern TLocalSearchResults* LocalSearchResults;
