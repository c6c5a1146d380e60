// The window TuEnhancedSearch (Enhanced Search).
#pragma once

#include <QDialog>

class QLineEdit;

class TuEnhancedSearch : public QDialog {
    Q_OBJECT

public:
    explicit TuEnhancedSearch(QWidget* parent = nullptr);

    // Fills the dialog from the control's text.
    void LoadEnhancedSearch(QLineEdit* control);
    // Writes the dialog's words and choices into the control's text.
    void StoreEnhancedSearch(QLineEdit* control);
};

// The one instance, created at start-up.
extern TuEnhancedSearch* uEnhancedSearch;
