// How the dialogs' buttons and lists answer the keys: Return presses no
// button or a chosen default one, a list's row opens by keys as by a double
// click, and F1 opens a window's help topic.
#pragma once

#include <QAbstractItemView>
#include <QDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>
#include <functional>
#include <utility>

#include "platform/WindowServices.h"

// Return presses no button of a dialog: none of its push buttons is a
// default button, and none becomes one when it has the focus.
inline void NoDefaultButtons(QWidget* form) {
    for (QPushButton* button : form->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

// Return answers the dialog with `okay`, unless a button has the focus:
// that one takes it.
inline void OkayIsDefault(QDialog* form, QPushButton* okay) {
    for (QPushButton* button : form->findChildren<QPushButton*>()) {
        button->setAutoDefault(true);
        button->setDefault(false);
    }
    okay->setDefault(true);
}

// Return, Enter and Space on a list do what its double click does, on the
// row that has the keyboard: a row only framed (the list just got the focus)
// is selected first. A key held down opens once.
class RowKeys : public QObject {
public:
    RowKeys(QAbstractItemView* list, std::function<void()> open)
        : QObject(list), list_(list), open_(std::move(open)) {
        list->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool opens = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                           key->key() == Qt::Key_Space;
        if (!opens || mods != Qt::NoModifier) return QObject::eventFilter(watched, event);
        if (key->isAutoRepeat()) return true;
        const QModelIndex current = list_->currentIndex();
        QItemSelectionModel* selection = list_->selectionModel();
        if (current.isValid() && selection && !selection->isSelected(current))
            selection->select(current, QItemSelectionModel::ClearAndSelect);
        open_();
        return true;
    }

private:
    QAbstractItemView* list_;
    std::function<void()> open_;
};

// F1 anywhere in the window opens the help topic `context`.
inline void HelpTopicKey(QWidget* window, int context) {
    auto* key = new QShortcut(QKeySequence::HelpContents, window);
    QObject::connect(key, &QShortcut::activated, window,
                     [context] { platform::Services().ShowHelp(context); });
}
