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
    TestHome home;
    FakeWindowServices services;
    QApplication& app = QtTestApp();
    TResponders responders;
    TResponderSetup setup;
    TMessageComposer composer;

    void SetUp() override {
        Responders = &responders;
        ResponderSetup = &setup;
        MessageComposer = &composer;
    }
    void TearDown() override {
        Responders = nullptr;
        ResponderSetup = nullptr;
        MessageComposer = nullptr;
    }
};

TEST_F(RespondersTest, WindowsExistWithTheirComponentsAndMenus) {
    EXPECT_EQ(responders.windowTitle(), "Responder");
    EXPECT_EQ(setup.objectName(), "ResponderSetup");
    EXPECT_EQ(setup.windowTitle(), "Responder Setup");
    EXPECT_EQ(composer.objectName(), "MessageComposer");
    EXPECT_EQ(composer.windowTitle(), "Responder Message Creation");
    EXPECT_TRUE(setup.findChildren<QWidget*>().isEmpty());
    EXPECT_TRUE(composer.findChildren<QWidget*>().isEmpty());

    EXPECT_EQ(responders.ebMessageName->text(), "ebMessageName");
    EXPECT_TRUE(responders.ebMessageName->isReadOnly());
    EXPECT_EQ(responders.ListBox1->count(), 0);
    EXPECT_EQ(responders.Button1->text(), "Edit");
    EXPECT_EQ(responders.Button2->text(), "Help");
    EXPECT_EQ(responders.Button3->text(), "Delete");
    EXPECT_EQ(responders.btnScanDir->text(), "Scan Result Directory");
    EXPECT_EQ(responders.btnSendNow->text(), "Send Message Now");
    EXPECT_EQ(responders.OpenDialog1.fileName, "default.mex");
    EXPECT_EQ(responders.OpenDialog1.filter, "*.MEX");

    std::vector<std::string> menus;
    for (QAction* top : responders.MainMenu1->actions()) {
        std::string line = top->text().toStdString() + ":";
        for (QAction* item : top->menu()->actions()) line += " " + item->text().toStdString();
        menus.push_back(line);
    }
    EXPECT_EQ(menus, (std::vector<std::string>{"&Message: &New... &Open... &Delete...",
                                               "&Tools: Sca&n Now... &Send Now...",
                                               "&Options: &Setup...", "&Help: &Info..."}));
}

TEST_F(RespondersTest, ScanSendOpenAndDeleteDoNothing) {
    services.openAnswers = {"/d/hello.mex", "/d/hello.mex"};
    responders.btnScanDir->click();
    responders.Scan1->trigger();
    responders.btnSendNow->click();
    responders.Send1->trigger();
    responders.Open1->trigger();
    responders.Delete1->trigger();
    EXPECT_EQ(responders.ListBox1->count(), 0);
    EXPECT_EQ(responders.ebMessageName->text(), "ebMessageName");
    EXPECT_EQ(responders.LoadMessage("/d/hello.mex"), 0);
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_TRUE(services.openedFiles.empty());
    EXPECT_TRUE(services.openedFolders.empty());
    EXPECT_TRUE(services.openAnswers.empty());  // both commands asked for a file
}

TEST_F(RespondersTest, NewAndSetupOpenTheirWindowsModallyAndInfoTheHelp) {
    QWidget* modal = nullptr;
    auto closeModal = [&] {
        modal = QApplication::activeModalWidget();
        if (modal) static_cast<QDialog*>(modal)->reject();
    };
    QTimer::singleShot(0, closeModal);
    responders.New1->trigger();
    EXPECT_EQ(modal, &composer);
    QTimer::singleShot(0, closeModal);
    responders.Setup1->trigger();
    EXPECT_EQ(modal, &setup);

    responders.Responders1->trigger();
    EXPECT_EQ(services.helpContexts, std::vector<int>{0});
}

}  // namespace
