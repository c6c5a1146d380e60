// The window TAboutForm (About Dov*RANE).
#pragma once

#include <QDialog>

class TAboutForm : public QDialog {
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* parent = nullptr);
};

// The one instance, created at start-up.
extern TAboutForm* AboutForm;
