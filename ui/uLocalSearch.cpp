/*
 * Builds the Local Search Results window and passes its events to LocalSearchCore. ShowResults
 * asks the core for the lines to list under the settings' result directory, rebuilds the list and
 * selects the first line. Each item keeps its line's raw bytes under PathRole, so the core gets
 * back exactly the string it produced, whatever text is displayed. A selection change passes that
 * string to the core's Click, which fills From, Date and Subject; a double click, or a key handled
 * by RowKeys, passes it to DoubleClick. Both handlers get the string through SelectedPath.
 */
#include "ui/uLocalSearch.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "agent/ioSetupInfo.h"
#include "ui/FormButtons.h"
#include "ui/WindowText.h"

TLocalSearchResults* LocalSearchResults = nullptr;

using wintext::CentreOnFirstShow;

// Header fields and file names need not be UTF-8.
using wintext::Shown;

namespace {

// Makes a read-only header field; its 420-pixel minimum width sets the width of the field column,
// since the dialog's size follows its layout.
QLineEdit* Field(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setMinimumWidth(420);
    return edit;
}

// Each line keeps the path's bytes as given.
constexpr int PathRole = Qt::UserRole;

}  // namespace

TLocalSearchResults::TLocalSearchResults(QWidget* parent) : QDialog(parent) {
    setObjectName("LocalSearchResults");
    setWindowTitle("Local Search Results");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    ebFrom = Field("ebFrom", this);
    ebDate = Field("ebDate", this);
    ebSubject = Field("ebSubject", this);
    lbLocalFiles = new QListWidget(this);
    lbLocalFiles->setObjectName("lbLocalFiles");
    lbLocalFiles->setMinimumSize(520, 220);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("From:", this), 0, 0);
    fields->addWidget(ebFrom, 0, 1);
    fields->addWidget(new QLabel("Date:", this), 1, 0);
    fields->addWidget(ebDate, 1, 1);
    fields->addWidget(new QLabel("Subject:", this), 2, 0);
    fields->addWidget(ebSubject, 2, 1);

    auto* all = new QVBoxLayout(this);
    all->addLayout(fields);
    all->addWidget(lbLocalFiles);
    // SetFixedSize pins the window to the layout's size hint, so the user cannot resize it.
    all->setSizeConstraint(QLayout::SetFixedSize);

    // After the selection has changed, by a click as by a key: the current
    // row changes on a mouse press before the item is selected.
    connect(lbLocalFiles, &QListWidget::itemSelectionChanged, this,
            &TLocalSearchResults::lbLocalFilesClick);
    connect(lbLocalFiles, &QListWidget::itemDoubleClicked, this,
            &TLocalSearchResults::lbLocalFilesDblClick);
    new RowKeys(lbLocalFiles, [this] { lbLocalFilesDblClick(); });
    // Its own topic is that of the search types, Local Search among them.
    HelpTopicKey(this, LocalSearchCore::HelpContext);
}

void TLocalSearchResults::ShowResults(Array<Node, unsigned int>& results) {
    const std::string directory = SetupInfo ? SetupInfo->resultDirectory.c_str() : "";
    const std::vector<std::string> lines = core_.ShowResults(results, directory);
    {
        // Blocks the list's signals while it is rebuilt, so clear and setCurrentRow do not run the
        // click handler at each change; it runs once below, after the blocker's scope has ended.
        const QSignalBlocker quiet(lbLocalFiles);
        lbLocalFiles->clear();
        for (const std::string& line : lines) {
            auto* item = new QListWidgetItem(wintext::ShownParts(line), lbLocalFiles);
            item->setData(PathRole, QByteArray(line.data(), static_cast<qsizetype>(line.size())));
        }
        // In the list's default single-selection mode, setCurrentRow also selects row 0, which
        // SelectedPath requires.
        if (!lines.empty()) lbLocalFiles->setCurrentRow(0);
    }
    if (!lines.empty()) lbLocalFilesClick();
}

bool TLocalSearchResults::SelectedPath(std::string& path) const {
    QListWidgetItem* item = lbLocalFiles->currentItem();
    // A current item alone is not enough: it must also be selected, and a Ctrl+click can leave the
    // current item unselected.
    if (lbLocalFiles->count() == 0 || !item || !item->isSelected()) return false;
    path = item->data(PathRole).toByteArray().toStdString();
    return true;
}

void TLocalSearchResults::lbLocalFilesClick() {
    std::string path;
    if (!SelectedPath(path)) return;
    LocalResultFields fields;
    // When Click returns false, the three fields keep the text they already had.
    if (!core_.Click(path, fields)) return;
    ebFrom->setText(Shown(fields.from));
    ebDate->setText(Shown(fields.date));
    ebSubject->setText(Shown(fields.subject));
}

void TLocalSearchResults::lbLocalFilesDblClick() {
    std::string path;
    if (SelectedPath(path)) core_.DoubleClick(path);
}

void TLocalSearchResults::FormShow() { hasBeenShown = 1; }

void TLocalSearchResults::showEvent(QShowEvent* event) {
    // FormShow runs before the base handler, so hasBeenShown is already 1 while the window is
    // being shown.
    FormShow();
    QDialog::showEvent(event);
    CentreOnFirstShow(this, centred_);
}
