// The Qt services, with message boxes recorded instead of shown (nobody
// would close them); with `showBoxes` each box is shown as the program
// shows it, its text noted and OK pressed.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <string>
#include <vector>

#include "ui/QtWindowServices.h"

class BoxRecordingServices : public QtWindowServices {
public:
    std::vector<std::string> boxes;  // "caption: text"
    bool showBoxes = false;
    std::vector<QString> shown;  // the boxes' texts as they were shown
    int MessageBox(const std::string& caption, const std::string& text,
                   platform::MsgButtons buttons, platform::MsgIcon icon, bool onTop) override {
        boxes.push_back(caption + ": " + text);
        if (!showBoxes) return platform::mrOk;
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            shown.push_back(box->text());
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        return QtWindowServices::MessageBox(caption, text, buttons, icon, onTop);
    }
};
