// The window TResponders (Responder).
#pragma once

#include <QDialog>

class TResponders : public QDialog {
    Q_OBJECT

public:
    explicit TResponders(QWidget* parent = nullptr);

    // Hooks of the main window's "Responder" button.
    void LoadSettings();
    void StoreSettings();
};

// The one instance, created at start-up.
extern TResponders* Responders;
