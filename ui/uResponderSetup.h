// The window TResponderSetup (Responder Setup). It has no controls: the responder
// feature it belongs to is not reachable.
#pragma once

#include <QDialog>

class TResponderSetup : public QDialog {
    Q_OBJECT

public:
    explicit TResponderSetup(QWidget* parent = nullptr);
};

// The one instance, created at start-up.
extern TResponderSetup* ResponderSetup;
