/*
 * Checks the About box: its fixed title, Okay button, built-in icon and bold italic product name,
 * and that each of two show-then-Okay rounds shows the product and version and leaves it hidden.
 */
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "tests/support/FakeWindowServices.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "ui/uAbout.h"

namespace {

TEST(AboutForm, ShowsTheIdentityEachTimeAndOkayHides) {
    TestHome home;
    FakeWindowServices services;
    // The application comes before the box, since Qt widgets need one to exist.
    QtTestApp();
    TAboutForm box;
    EXPECT_EQ(box.objectName(), "AboutForm");
    EXPECT_EQ(box.windowTitle(), "About Dov*RANE");
    EXPECT_EQ(box.Button1->text(), "Okay");
    EXPECT_FALSE(box.Image1->pixmap().isNull());  // the icon is compiled in
    EXPECT_TRUE(box.stProductName->font().bold());
    EXPECT_TRUE(box.stProductName->font().italic());
    for (int showing = 0; showing < 2; ++showing) {
        box.show();
        EXPECT_EQ(box.stProductName->text(), "Dov*Rane");
        EXPECT_EQ(box.stVersion->text(), "Professional 3.5");
        box.Button1->click();
        EXPECT_FALSE(box.isVisible());
    }
}

}  // namespace
