// The window TNGSelect (News group list).
#pragma once

#include <QDialog>

class TNGSelect : public QDialog {
    Q_OBJECT

public:
    explicit TNGSelect(QWidget* parent = nullptr);
};

// The one instance, created at start-up.
extern TNGSelect* NGSelect;
