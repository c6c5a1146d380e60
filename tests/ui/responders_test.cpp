/*
 * Tests the responder window and its two companion windows, setup and message composer. The
 * fixture constructs all three as members and, in SetUp, points the global Responders,
 * ResponderSetup and MessageComposer pointers at them; TearDown clears the pointers again before
 * the windows are destroyed. The checks cover titles, controls and the menu layout, and confirm
 * that scan, send, open and delete change neither the list nor the recorded services. New and
 * Setup must open their windows modally, and Info must request a help context.
 */
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/FakeWindowServices.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "ui/uMessageComposer.h"
#include "ui/uResponderSetup.h"
#include "ui/uResponders.h"

namespace {

class RespondersTest : public ::testing::Test {
protected:
    TestHome home_;
    FakeWindowServices services_;
    // Members are built in declaration order, so the Qt application exists before the three
    // windows below are constructed.
    QApplication& app_ = QtTestApp();
    TResponders responders_;
    TResponderSetup setup_;
    TMessageComposer composer_;

    void SetUp() override {
        Responders = &responders_;
        ResponderSetup = &setup_;
        MessageComposer = &composer_;
    }
    void TearDown() override {
        Responders = nullptr;
        ResponderSetup = nullptr;
        MessageComposer = nullptr;
    }
};

TEST_F(RespondersTest, WindowsExistWithTheirComponentsAndMenus) {
    EXPECT_EQ(responders_.windowTitle(), "Responder");
    EXPECT_EQ(setup_.objectName(), "ResponderSetup");
    EXPECT_EQ(setup_.windowTitle(), "Responder Setup");
    EXPECT_EQ(composer_.objectName(), "MessageComposer");
    EXPECT_EQ(composer_.windowTitle(), "Responder Message Creation");
    // The setup and composer windows have no child widgets.
    EXPECT_TRUE(setup_.findChildren<QWidget*>().isEmpty());
    EXPECT_TRUE(composer_.findChildren<QWidget*>().isEmpty());

    EXPECT_EQ(responders_.ebMessageName->text(), "ebMessageName");
    EXPECT_TRUE(responders_.ebMessageName->isReadOnly());
    EXPECT_EQ(responders_.ListBox1->count(), 0);
    EXPECT_EQ(responders_.Button1->text(), "Edit");
    EXPECT_EQ(responders_.Button2->text(), "Help");
    EXPECT_EQ(responders_.Button3->text(), "Delete");
    EXPECT_EQ(responders_.btnScanDir->text(), "Scan Result Directory");
    EXPECT_EQ(responders_.btnSendNow->text(), "Send Message Now");
    EXPECT_EQ(responders_.OpenDialog1.fileName, "default.mex");
    EXPECT_EQ(responders_.OpenDialog1.filter, "*.MEX");

    std::vector<std::string> menus;
    for (QAction* top : responders_.MainMenu1->actions()) {
        std::string line = top->text().toStdString() + ":";
        // The items of each top menu are joined after a colon, so a single comparison checks the
        // order of both the menus and their items.
        for (QAction* item : top->menu()->actions()) line += " " + item->text().toStdString();
        menus.push_back(line);
    }
    EXPECT_EQ(menus, (std::vector<std::string>{"&Message: &New... &Open... &Delete...",
                                               "&Tools: Sca&n Now... &Send Now...",
                                               "&Options: &Setup...", "&Help: &Info..."}));
}

TEST_F(RespondersTest, ScanSendOpenAndDeleteDoNothing) {
    services_.openAnswers = {"/d/hello.mex", "/d/hello.mex"};
    responders_.btnScanDir->click();
    responders_.Scan1->trigger();
    responders_.btnSendNow->click();
    responders_.Send1->trigger();
    responders_.Open1->trigger();
    responders_.Delete1->trigger();
    EXPECT_EQ(responders_.ListBox1->count(), 0);
    EXPECT_EQ(responders_.ebMessageName->text(), "ebMessageName");
    EXPECT_EQ(responders_.LoadMessage("/d/hello.mex"), 0);
    EXPECT_TRUE(services_.boxes.empty());
    EXPECT_TRUE(services_.openedFiles.empty());
    EXPECT_TRUE(services_.openedFolders.empty());
    // Both prepared answers were consumed, so two of the commands asked for a file even though
    // nothing was loaded or listed.
    EXPECT_TRUE(services_.openAnswers.empty());  // both commands asked for a file
}

TEST_F(RespondersTest, NewAndSetupOpenTheirWindowsModallyAndInfoTheHelp) {
    QWidget* modal = nullptr;
    // Runs from the modal event loop, records the active modal widget and rejects it, so the
    // trigger call below can return.
    auto closeModal = [&] {
        modal = QApplication::activeModalWidget();
        if (modal) static_cast<QDialog*>(modal)->reject();
    };
    QTimer::singleShot(0, closeModal);
    responders_.New1->trigger();
    EXPECT_EQ(modal, &composer_);
    QTimer::singleShot(0, closeModal);
    responders_.Setup1->trigger();
    EXPECT_EQ(modal, &setup_);

    responders_.Responders1->trigger();
    // Info requests help context 0.
    EXPECT_EQ(services_.helpContexts, std::vector<int>{0});
}

}  // namespace
