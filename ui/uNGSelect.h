// The window TNGSelect (News group list): the groups of the downloaded group
// list whose line holds a look-up key; a picked group goes to the top of the
// main window's selected groups.
#pragma once

#include <QDialog>
#include <string>

#include "ui/NGSelectCore.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TNGSelect : public QDialog, private NGSelectView {
    Q_OBJECT

public:
    explicit TNGSelect(QWidget* parent = nullptr);
    // Ends and waits for the list loader.
    ~TNGSelect() override;

    QLabel* txtListDate;
    QListWidget* lbNewsGroups;
    QPushButton* btnSelect;
    QPushButton* btnDone;
    QLabel* stMatch;
    QLineEdit* ebMatch;
    QPushButton* btnLookupKeyNow;

    NGSelectCore& Core() { return core_; }

public slots:
    void FormActivate();
    void btnLookupKeyNowClick();
    void btnSelectClick();
    void lbNewsGroupsDblClick();
    void btnDoneClick();

protected:
    bool event(QEvent* event) override;
    // A double click anywhere on the list, also off its lines.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // NGSelectView: the loader's hand-overs, carried out on the GUI thread.
    int ListCount() const override;
    std::string ListDateCaption() const override;
    void ClearList() override;
    void AddGroupName(const std::string& name) override;
    void SetListDate(const std::string& date) override;

    NGSelectCore core_;
    bool centred_ = false;
};

// The one instance, created at start-up.
extern TNGSelect* NGSelect;

// The picker's current list loader, or none (the picker owns it).
LoadFileThread* TheLoadFileThread();
