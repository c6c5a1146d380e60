// The window TAboutForm (About Dov*RANE): the program's icon, product name
// and version caption.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* parent = nullptr);

    QLabel* Image1;
    QLabel* stProductName;
    QLabel* stVersion;
    QPushButton* Button1;

    // F1: the box has no topic of its own; the main window's Help menu,
    // where it is opened, opens the contents.
    static constexpr int HelpContext = 0;

public slots:
    void FormCreate();
    void Button1Click();

protected:
    // Centred on its first show; later shows keep its place.
    void showEvent(QShowEvent* event) override;

private:
    bool centred_ = false;
};

// The one instance, created at start-up.
extern TAboutForm* AboutForm;
