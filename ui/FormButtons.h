// Return presses no button of a dialog: none of its push buttons is a
// default button, and none becomes one when it has the focus.
#pragma once

#include <QPushButton>
#include <QWidget>

inline void NoDefaultButtons(QWidget* form) {
    for (QPushButton* button : form->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}
