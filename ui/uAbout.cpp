/*
 * Builds the About box: the icon at the left spanning two rows, a large bold italic green product
 * name with the version under it, and one centred Okay button that hides the box. FormCreate
 * replaces the placeholder captions with the program identity before the size is fixed, and the
 * box is centred on its first show only.
 */
#include "ui/uAbout.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>

#include "_H/ProgramId.h"
#include "ui/FormButtons.h"
#include "ui/WindowText.h"

// Null until the instance is created.
TAboutForm* AboutForm = nullptr;

// The icon is compiled into this library; registering it here links it in.
static void RegisterAboutResources() {
    // The static local runs the registration once, on the first construction, however many boxes
    // are built.
    static const bool registered = [] {
        Q_INIT_RESOURCE(about);
        return true;
    }();
    (void)registered;
}

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    RegisterAboutResources();
    setObjectName("AboutForm");
    setWindowTitle("About Dov*RANE");

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    // The resource path resolves only because RegisterAboutResources ran at the top of the
    // constructor.
    Image1->setPixmap(QPixmap(":/about/harvox.png"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    stProductName = new QLabel("Dov*RANE", this);
    stProductName->setObjectName("stProductName");
    QFont large = stProductName->font();
    // Ten points above the default label font.
    large.setPointSize(large.pointSize() + 10);
    large.setBold(true);
    large.setItalic(true);
    stProductName->setFont(large);
    QPalette green = stProductName->palette();
    green.setColor(QPalette::WindowText, QColor(0, 128, 0));
    stProductName->setPalette(green);

    stVersion = new QLabel("Version 2", this);
    stVersion->setObjectName("stVersion");

    Button1 = new QPushButton("Okay", this);
    Button1->setObjectName("Button1");

    auto* grid = new QGridLayout(this);
    grid->addWidget(Image1, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(stProductName, 0, 1);
    grid->addWidget(stVersion, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addStretch();
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setHorizontalSpacing(16);

    connect(Button1, &QPushButton::clicked, this, &TAboutForm::Button1Click);
    NoDefaultButtons(this);
    HelpTopicKey(this, HelpContext);

    // Must run before setFixedSize so the size hint covers the real product and version texts, not
    // the placeholders.
    FormCreate();

    setFixedSize(sizeHint());
}

void TAboutForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    wintext::CentreOnFirstShow(this, centred_);
}

void TAboutForm::FormCreate() {
    // Both texts share one buffer of the identity: copy each at once.
    stProductName->setText(QString::fromUtf8(TheProductVersion.ProductName()));
    stVersion->setText(QString::fromUtf8(TheProductVersion.VersionText()));
}

// Hides rather than deletes, so the single instance can be shown again.
void TAboutForm::Button1Click() { hide(); }
