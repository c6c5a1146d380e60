/*
 * Builds the News group list window, which displays what NGSelectCore produces. The window is the
 * core's NGSelectView, and the core fills and reads it through ClearList, AddGroupName,
 * SetListDate, ListCount and ListDateCaption. Each group keeps its name's bytes under
 * GroupBytesRole and uses its text only for display, so Select hands HXI01 exactly the bytes the
 * core supplied. Lookup Now, or Return in the key field, sends the key to the core; Select and a
 * double click insert the current selected group; Close only hides the window. Each activation of
 * the window calls the core's FormActivate.
 */
#include "ui/uNGSelect.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/FormButtons.h"
#include "ui/WindowText.h"
#include "ui/uHXI.h"

TNGSelect* NGSelect = nullptr;

// Reaches the loader through the global picker; the result is null before the picker exists.
LoadFileThread* TheLoadFileThread() { return NGSelect ? NGSelect->Core().Loader() : nullptr; }

using wintext::Button;
using wintext::CentreOnFirstShow;
using wintext::S;
using wintext::Shown;

namespace {

// A listed group keeps the bytes of its list line; its text is for display.
constexpr int GroupBytesRole = Qt::UserRole;

// The list is sorted without regard to case.
class GroupItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // Compares without case first and breaks ties with case, so equal-looking names still get a
    // fixed order: "alt" sorts before "Beta", and "Alt" before "alt" because 'A' is below 'a'.
    bool operator<(const QListWidgetItem& other) const override {
        const int order = text().compare(other.text(), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : text() < other.text();
    }
};

}  // namespace

TNGSelect::TNGSelect(QWidget* parent) : QDialog(parent), core_(*this) {
    setObjectName("NGSelect");
    setWindowTitle("News group list");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* dateCaption = new QLabel("List date:", this);
    txtListDate = new QLabel("00/00/0000", this);
    txtListDate->setObjectName("txtListDate");
    lbNewsGroups = new QListWidget(this);
    lbNewsGroups->setObjectName("lbNewsGroups");
    // With sorting on, each added GroupItem takes its place according to GroupItem::operator<.
    lbNewsGroups->setSortingEnabled(true);
    // Uniform item sizes let the view skip measuring every line, which matters for a long group
    // list.
    lbNewsGroups->setUniformItemSizes(true);
    lbNewsGroups->setMinimumSize(320, 260);
    btnSelect = Button(this, "btnSelect", "Select");
    btnDone = Button(this, "btnDone", "Close");
    stMatch = new QLabel("Lookup Key:", this);
    stMatch->setObjectName("stMatch");
    ebMatch = new QLineEdit("job", this);
    ebMatch->setObjectName("ebMatch");
    stMatch->setBuddy(ebMatch);
    btnLookupKeyNow = Button(this, "btnLookupKeyNow", "Lookup Now");

    auto* date = new QHBoxLayout;
    date->addWidget(dateCaption);
    date->addWidget(txtListDate);
    date->addStretch(1);

    auto* lookup = new QHBoxLayout;
    lookup->addWidget(stMatch);
    lookup->addWidget(ebMatch, 1);
    lookup->addWidget(btnLookupKeyNow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnDone);

    auto* all = new QVBoxLayout(this);
    all->addLayout(date);
    all->addWidget(lbNewsGroups);
    all->addLayout(lookup);
    all->addLayout(buttons);
    all->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnLookupKeyNow, &QPushButton::clicked, this, &TNGSelect::btnLookupKeyNowClick);
    connect(btnSelect, &QPushButton::clicked, this, &TNGSelect::btnSelectClick);
    // The filter sits on the viewport because mouse events are delivered there, not to the list
    // widget itself.
    lbNewsGroups->viewport()->installEventFilter(this);
    connect(btnDone, &QPushButton::clicked, this, &TNGSelect::btnDoneClick);
    // Return in "Lookup Key:" looks the key up; no button is a default one.
    connect(ebMatch, &QLineEdit::returnPressed, this, &TNGSelect::btnLookupKeyNowClick);
    // Return, Enter and Space on the list pick as a double click does.
    new RowKeys(lbNewsGroups, [this] { lbNewsGroupsDblClick(); });
    HelpTopicKey(this, NGSelectCore::HelpContext);
    NoDefaultButtons(this);
    wintext::TabOrder({lbNewsGroups, ebMatch, btnLookupKeyNow, btnSelect, btnDone});
}

TNGSelect::~TNGSelect() = default;

bool TNGSelect::event(QEvent* event) {
    // Centring runs before the base handler shows the window; FormActivate runs only after the
    // base handler has processed the activation.
    if (event->type() == QEvent::Show) CentreOnFirstShow(this, centred_);
    const bool done = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return done;
}

bool TNGSelect::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbNewsGroups->viewport() && event->type() == QEvent::MouseButtonDblClick)
        lbNewsGroupsDblClick();
    // The event is not consumed: the base filter returns false, so the list still receives the
    // double click.
    return QDialog::eventFilter(watched, event);
}

void TNGSelect::FormActivate() { core_.FormActivate(); }

void TNGSelect::btnLookupKeyNowClick() { core_.LookupNow(S(ebMatch->text())); }

void TNGSelect::btnSelectClick() {
    if (!HXI01) return;
    // The search is marked changed on every Select, whether or not a group is selected.
    HXI01->SetSearchChanged(1);
    QListWidgetItem* item = lbNewsGroups->currentItem();
    // Only a current item that is also selected counts, and it is the stored bytes that are
    // inserted, not the display text.
    if (lbNewsGroups->count() > 0 && item && item->isSelected())
        HXI01->InsertPickedGroup(item->data(GroupBytesRole).toByteArray().toStdString());
}

void TNGSelect::lbNewsGroupsDblClick() { btnSelectClick(); }

// Hides without destroying, so the list and its contents stay for the next showing.
void TNGSelect::btnDoneClick() { hide(); }

int TNGSelect::ListCount() const { return lbNewsGroups->count(); }

std::string TNGSelect::ListDateCaption() const { return S(txtListDate->text()); }

void TNGSelect::ClearList() { lbNewsGroups->clear(); }

// The item is created without a parent and given to addItem, which places it by the sort order.
void TNGSelect::AddGroupName(const std::string& name) {
    auto* item = new GroupItem(Shown(name));
    item->setData(GroupBytesRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    lbNewsGroups->addItem(item);
}

void TNGSelect::SetListDate(const std::string& date) { txtListDate->setText(Shown(date)); }
