// The enhanced search dialog: loading from and storing into the main
// window's word edit, its buttons, and the main window's way through it.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "agent/ioSetupInfo.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "tests/ui/WindowTestHelpers.h"
#include "ui/uExtendedSearch.h"
#include "ui/uHXI.h"

namespace {

QStringList LineTexts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

class EnhancedFormTest : public ::testing::Test {
protected:
    void SetUp() override { QtTestApp(); }
    FakeWindowServices services_;
};

TEST_F(EnhancedFormTest, APlainWordBecomesAOneWordList) {
    TuEnhancedSearch dialog;
    EXPECT_EQ(dialog.windowTitle(), "Enhanced Search");
    EXPECT_TRUE(dialog.ckWholeWords->isHidden());
    dialog.ckAllWords->setChecked(true);

    QLineEdit control("apple");
    dialog.LoadEnhancedSearch(&control);
    EXPECT_EQ(LineTexts(dialog.lbWordList), QStringList{"apple"});
    EXPECT_TRUE(dialog.ckOneOrMore->isChecked());
    EXPECT_EQ(dialog.ebWord->text(), "");
    dialog.StoreEnhancedSearch(&control);
    EXPECT_EQ(control.text().toStdString(), EnhancedPart("apple", "1 5 apple", "+-"));

    // Read back, with a phrase added and "all of these words." chosen.
    dialog.LoadEnhancedSearch(&control);
    dialog.ebWord->setText("pie tin");
    dialog.btnButton1->click();
    dialog.ckAllWords->setChecked(true);
    dialog.StoreEnhancedSearch(&control);
    EXPECT_EQ(control.text().toStdString(),
              EnhancedPart("apple, pie tin", "2 5 apple7 pie tin", "--"));

    // An empty edit keeps the choices of last time; an empty list stores "".
    control.setText("");
    dialog.LoadEnhancedSearch(&control);
    EXPECT_EQ(dialog.lbWordList->count(), 0);
    EXPECT_TRUE(dialog.ckAllWords->isChecked());
    control.setText("kept");
    dialog.StoreEnhancedSearch(&control);
    EXPECT_EQ(control.text(), "");
    EXPECT_EQ(services_.beeps, 0);
}

TEST_F(EnhancedFormTest, ButtonsMoveWordsAndRefuseSeparators) {
    TuEnhancedSearch dialog;
    dialog.btnButton1->click();  // an empty edit adds nothing
    EXPECT_EQ(dialog.lbWordList->count(), 0);
    for (const char* w : {"one", "two words", "three"}) {
        dialog.ebWord->setText(w);
        dialog.btnButton1->click();
    }
    EXPECT_EQ(LineTexts(dialog.lbWordList), (QStringList{"one", "two words", "three"}));
    EXPECT_EQ(dialog.ebWord->text(), "");

    dialog.btnButton2->click();  // no selection
    EXPECT_EQ(dialog.lbWordList->count(), 3);
    dialog.lbWordList->setCurrentRow(1);
    dialog.btnButton2->click();
    EXPECT_EQ(dialog.ebWord->text(), "two words");
    EXPECT_EQ(LineTexts(dialog.lbWordList), (QStringList{"one", "three"}));

    // The separators of the stored form cannot go into the list.
    for (const char* bad : {"a\tb", "a\vb"}) {
        dialog.ebWord->setText(bad);
        dialog.btnButton1->click();
        EXPECT_EQ(dialog.lbWordList->count(), 2);
        EXPECT_EQ(dialog.ebWord->text(), bad);
    }
    EXPECT_EQ(services_.beeps, 2);

    // A list that cannot be stored leaves the edit as it was and beeps: no
    // "ERROR!" word for "Add" to take.
    dialog.lbWordList->addItem("x\vy");
    QLineEdit control("before");
    dialog.StoreEnhancedSearch(&control);
    EXPECT_EQ(control.text(), "before");
    EXPECT_EQ(services_.beeps, 3);

    dialog.btnButton3->click();
    EXPECT_EQ(dialog.lbWordList->count(), 0);
    dialog.btnHelp->click();
    EXPECT_EQ(services_.helpContexts, std::vector<int>{104});
}

// "Enhanced search" on the main window fills the dialog from the word edit
// and, on Okay, puts the word-list part back; Cancel leaves no list.
TEST_F(EnhancedFormTest, TheMainWindowOpensTheDialog) {
    TestHome home;
    HarvoxWindows windows;
    windows.Create(CreateSetupInfo());
    THXI01& w = *windows.main;
    TuEnhancedSearch& dialog = *windows.enhancedSearch;

    w.edContains3->setText("apple");
    w.Core().c.words = "apple";
    QStringList seen;
    QTimer::singleShot(0, &dialog, [&] {
        seen = LineTexts(dialog.lbWordList);
        dialog.ebWord->setText("pear");
        dialog.btnButton1->click();
        dialog.btnOkay->click();
    });
    w.btnMoreWordsClick();
    EXPECT_EQ(seen, QStringList{"apple"});
    // The edit shows the display part; the word part is kept whole.
    EXPECT_EQ(w.Core().c.words, EnhancedPart("apple, pear", "2 5 apple4 pear", "+-"));
    EXPECT_EQ(w.edContains3->text().toStdString(), "ENHANCE(apple, pear)");

    QTimer::singleShot(0, &dialog, [&] { dialog.btnCancel->click(); });
    w.btnMoreWordsClick();
    EXPECT_FALSE(dialog.isVisible());
    windows.Destroy();
    DestroySetupInfo();
}

}  // namespace
