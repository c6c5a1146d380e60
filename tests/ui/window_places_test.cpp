// The window helpers: text between bytes and Qt strings, and the places
// windows take on their first show (the activity window beside the main
// window, hiding as little of it as the screen allows).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "agent/ioSetupInfo.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "ui/WindowText.h"
#include "ui/uAbout.h"
#include "ui/uExtendedSearch.h"
#include "ui/uHXI.h"
#include "ui/uHarvScheduler.h"
#include "ui/uHarvoxLog.h"
#include "ui/uLocalSearch.h"
#include "ui/uLogonForm.h"
#include "ui/uNGSelect.h"

namespace {

using wintext::BesidePlace;

long long Covered(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

// The least that a frame of `size` anywhere in the area covers of `other`,
// by trying every place.
long long LeastCovered(const QSize& size, const QRect& other, const QRect& area) {
    int leastX = other.width(), leastY = other.height();
    for (int x = area.left(); x + size.width() <= area.right() + 1; ++x)
        leastX =
            std::min(leastX, QRect(x, other.top(), size.width(), 1)
                                 .intersected(QRect(other.left(), other.top(), other.width(), 1))
                                 .width());
    for (int y = area.top(); y + size.height() <= area.bottom() + 1; ++y)
        leastY =
            std::min(leastY, QRect(other.left(), y, 1, size.height())
                                 .intersected(QRect(other.left(), other.top(), 1, other.height()))
                                 .height());
    return static_cast<long long>(leastX) * leastY;
}

TEST(WindowText, BytesAndTextBothWays) {
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(wintext::Q(withNul).size(), 3);  // a NUL byte is kept, not an end
    EXPECT_EQ(wintext::S(wintext::Q(withNul)), withNul);
    EXPECT_EQ(wintext::Q("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_EQ(wintext::S(QString::fromUtf8("caf\xc3\xa9")), "caf\xc3\xa9");
    EXPECT_EQ(wintext::Shown("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_EQ(wintext::Shown("alt.caf\xe9"), QString::fromUtf8("alt.caf\xc3\xa9"));
    EXPECT_EQ(wintext::Shown(withNul).size(), 3);
}

// The windows of a fresh start, created in start-up order.
class WindowPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        QtTestApp();
        DestroySetupInfo();
        windows.Create(CreateSetupInfo());
    }
    void TearDown() override {
        windows.Destroy();
        DestroySetupInfo();
    }

    TestHome home;
    FakeWindowServices services;
    HarvoxWindows windows;
};

TEST_F(WindowPlaces, BesideTheOtherWindowWhenThereIsRoomElseHidingLeast) {
    // The real windows' sizes, as shown.
    windows.main->show();
    windows.activity->show();
    ProcessQtEvents(20);
    const QSize mainSize = windows.main->frameGeometry().size();
    const QSize activity = windows.activity->frameGeometry().size();
    windows.activity->hide();
    ASSERT_GT(mainSize.width(), 100);
    ASSERT_GT(activity.width(), 100);

    for (const QSize screen :
         {QSize(1280, 1024), QSize(1024, 768), QSize(1920, 1080), QSize(2560, 1440)}) {
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
        const QRect area(QPoint(0, 0), screen);
        // The main window centred, as it starts.
        QRect main(QPoint(0, 0), mainSize);
        main.moveCenter(area.center());
        const QPoint at = BesidePlace(activity, main, area);
        const QRect placed(at, activity);
        EXPECT_TRUE(area.contains(placed));
        EXPECT_EQ(Covered(placed, main), LeastCovered(activity, main, area));
        QRect centred(QPoint(0, 0), activity);
        centred.moveCenter(area.center());
        EXPECT_LT(Covered(placed, main), Covered(centred, main));
        if (main.right() + 1 + activity.width() <= area.right() + 1) {
            // Room on the right: right beside it, at its top.
            EXPECT_EQ(at, QPoint(main.right() + 1, main.top()));
        }
    }

    // Each side in turn, the first with room.
    const QRect area(0, 0, 1000, 1000);
    const QSize size(300, 200);
    struct Case {
        QRect other;
        QPoint at;
    } cases[] = {
        {QRect(100, 100, 400, 400), QPoint(500, 100)},  // right
        {QRect(500, 100, 400, 400), QPoint(200, 100)},  // left
        {QRect(100, 100, 800, 400), QPoint(100, 500)},  // below
        {QRect(100, 500, 800, 400), QPoint(100, 300)},  // above
        {QRect(800, 900, 150, 50), QPoint(500, 800)},   // left, kept inside the area
    };
    for (const Case& c : cases) EXPECT_EQ(BesidePlace(size, c.other, area), c.at) << c.at.x();
}

TEST_F(WindowPlaces, TheActivityWindowOpensBesideTheMainWindowAndKeepsTheUsersPlace) {
    THXI01& main = *windows.main;
    main.show();
    ProcessQtEvents(20);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect mainFrame = main.frameGeometry();

    main.btnSearchNow->click();  // "Show Harvox"
    ProcessQtEvents(20);
    THarvoxLog& activity = *windows.activity;
    ASSERT_TRUE(activity.isVisible());
    const QRect frame = activity.frameGeometry();
    EXPECT_EQ(frame.topLeft(), BesidePlace(frame.size(), mainFrame, area));
    if (frame.width() <= area.width() && frame.height() <= area.height()) {
        EXPECT_EQ(Covered(frame, mainFrame), LeastCovered(frame.size(), mainFrame, area));
    }

    // A place the user chose is kept through hide and show.
    const QPoint chosen = area.topLeft() + QPoint(7, 9);
    activity.move(chosen);
    activity.hide();
    main.btnSearchNow->click();
    ProcessQtEvents(20);
    EXPECT_EQ(activity.frameGeometry().topLeft(), chosen);
}

// At the first start the main window leaves room on its right for the
// activity window, which then covers none of the main window's menu bar,
// tabs and buttons, on any page, on screens from 1024x768 up.
TEST_F(WindowPlaces, AtFirstStartTheActivityWindowLeavesTheMainWindowsControlsFree) {
    THXI01& main = *windows.main;
    main.show();
    windows.activity->show();
    ProcessQtEvents(20);
    const QSize mainSize = main.frameGeometry().size();
    const QSize activityFrame = windows.activity->frameGeometry().size();
    windows.activity->hide();
    windows.activity->FitWidth(1 << 20);
    const QSize usual = windows.activity->sizeHint() + activityFrame - windows.activity->size();
    ASSERT_GT(usual.width(), 560);
    // The controls, as places in the main window's frame, on every page.
    const QPoint origin = main.frameGeometry().topLeft();
    std::vector<QRect> controls;
    auto place = [&](const QWidget* w) {
        controls.emplace_back(w->mapToGlobal(QPoint(0, 0)) - origin, w->size());
    };
    place(main.menuBar());
    place(main.TabbedNotebook1->tabBar());
    for (int page = 0; page < 4; ++page) {
        main.TabbedNotebook1->setCurrentIndex(page);
        ProcessQtEvents(10);
        for (const QPushButton* b : main.findChildren<QPushButton*>())
            if (b->isVisible()) place(b);
    }
    ASSERT_GT(controls.size(), 20u);

    for (const QSize screen : {QSize(1024, 768), QSize(1280, 1024), QSize(1920, 1080)}) {
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
        const QRect area(QPoint(0, 0), screen);
        // As the main window's first show narrows it for this screen.
        const QSize margins = activityFrame - windows.activity->size();
        windows.activity->FitWidth(screen.width() - 2 * mainSize.width() + main.width());
        const QSize activity = windows.activity->sizeHint() + margins;
        if (screen.width() >= 1280) {
            EXPECT_EQ(activity, usual);  // room for its usual size
        }
        const QRect mainAt(wintext::PairPlace(mainSize, activity, area), mainSize);
        const QRect activityAt(BesidePlace(activity, mainAt, area), activity);
        EXPECT_TRUE(area.contains(mainAt));
        EXPECT_TRUE(area.contains(activityAt));
        for (const QRect& control : controls)
            EXPECT_FALSE(activityAt.intersects(control.translated(mainAt.topLeft())))
                << control.x() << "," << control.y();
    }

    // The real windows on this screen take these places.
    windows.Destroy();
    windows.Create(*SetupInfo);
    windows.main->show();
    ProcessQtEvents(20);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(windows.main->frameGeometry().topLeft(),
              wintext::PairPlace(windows.main->frameGeometry().size(), windows.activity->sizeHint(),
                                 area));
    // A place the user chose is kept through hide and show.
    const QPoint chosen = area.topLeft() + QPoint(11, 13);
    windows.main->move(chosen);
    windows.main->hide();
    windows.main->show();
    ProcessQtEvents(20);
    EXPECT_EQ(windows.main->frameGeometry().topLeft(), chosen);
}

// The dialogs are centred the one way: their frame on the screen's free
// area at the first show, their place kept afterwards.
TEST_F(WindowPlaces, DialogsAreCentredOnTheirFirstShowOnly) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget* const dialogs[] = {windows.about.get(),          windows.scheduler.get(),
                                windows.enhancedSearch.get(), windows.logon.get(),
                                windows.picker.get(),         windows.localResults.get()};
    for (QWidget* dialog : dialogs) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->move(area.topLeft() + QPoint(3, 4));  // where the constructor left it
        dialog->show();
        ProcessQtEvents(10);
        const QPoint centre = dialog->frameGeometry().center();
        EXPECT_LE(std::abs(centre.x() - area.center().x()), 1);
        EXPECT_LE(std::abs(centre.y() - area.center().y()), 1);
        const QPoint chosen = area.topLeft() + QPoint(21, 17);
        dialog->move(chosen);
        dialog->hide();
        dialog->show();
        ProcessQtEvents(10);
        EXPECT_EQ(dialog->frameGeometry().topLeft(), chosen);
        dialog->hide();
    }
}

}  // namespace
