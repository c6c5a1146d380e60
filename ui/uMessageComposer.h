// The window TMessageComposer (Responder Message Creation). It has no controls: the responder
// feature it belongs to is not reachable.
#pragma once

#include <QDialog>

class TMessageComposer : public QDialog {
    Q_OBJECT

public:
    explicit TMessageComposer(QWidget* parent = nullptr);
};

// The one instance, created at start-up.
extern TMessageComposer* MessageComposer;
