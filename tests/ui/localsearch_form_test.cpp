// The local search results window on a directory of saved articles.
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "_H/File.h"
#include "_H/array"
#include "agent/ioSetupInfo.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "ui/uHXI.h"
#include "ui/uLocalSearch.h"

namespace {

std::string Article(const std::string& from, const std::string& subject, const std::string& date) {
    return "Path: news.example!not-for-mail\r\nFrom: " + from +
           "\r\nNewsgroups: misc.jobs.offered\r\nSubject: " + subject + "\r\nDate: " + date +
           "\r\nMessage-ID: <" + subject.substr(0, 3) + "@example.org>\r\n\r\n\r\nBody.\r\n";
}

// Each test gets NEWS under a fresh home holding two articles, plus outside.TXT beside NEWS and a
// symlink NEWS/link.TXT pointing to it.
class LocalSearchFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        QtTestApp();
        dir_ = home_.path("NEWS");
        // mkdir fails if NEWS already exists, so this relies on a fresh home each time.
        ASSERT_EQ(::mkdir(dir_.c_str(), 0700), 0);
        ASSERT_TRUE(WriteFileBytes(
            dir_ + "/Welder wanted.TXT",
            Article("Ann <ann@example.org>", "Welder wanted", "Fri, 14 Jun 2024 10:15:00 +0000")));
        ASSERT_TRUE(WriteFileBytes(
            dir_ + "/Cook wanted.TXT",
            Article("Bob <bob@example.org>", "Cook wanted", "Sat, 15 Jun 2024 08:00:00 +0000")));
        ASSERT_TRUE(WriteFileBytes(home_.path("outside.TXT"),
                                   Article("Eve <eve@example.org>", "Outside", "x")));
        ASSERT_EQ(::symlink(home_.path("outside.TXT").c_str(), (dir_ + "/link.TXT").c_str()), 0);
        // The result directory is NEWS; the tests expect a file reached through the link out of it
        // to be refused.
        CreateSetupInfo().resultDirectory = dir_.c_str();
    }
    // Only the setup info is torn down here; each test owns its window as a local.
    void TearDown() override { DestroySetupInfo(); }

    // Fills entries 0 to n-1, in order, with full paths under NEWS.
    Array<Node, unsigned int> Results(const std::vector<std::string>& names) {
        Array<Node, unsigned int> results;
        for (unsigned int i = 0; i < names.size(); ++i)
            results[i].SetPath((dir_ + "/" + names[i]).c_str());
        return results;
    }
    // Gives From, Date, Subject in that order, which is not the order the header lists them in.
    static std::vector<std::string> Fields(TLocalSearchResults& w) {
        return {w.ebFrom->text().toStdString(), w.ebDate->text().toStdString(),
                w.ebSubject->text().toStdString()};
    }

    TestHome home_;
    FakeWindowServices services_;
    std::string dir_;
};

TEST_F(LocalSearchFormTest, ShowsTheHeaderOfTheSelectedArticleAndOpensIt) {
    TLocalSearchResults window;
    EXPECT_EQ(window.windowTitle(), "Local Search Results");
    auto results = Results({"Welder wanted.TXT", "Cook wanted.TXT", "link.TXT"});
    window.ShowResults(results);

    ASSERT_EQ(window.lbLocalFiles->count(), 3);
    EXPECT_EQ(window.lbLocalFiles->item(0)->text().toStdString(), dir_ + "/Welder wanted.TXT");
    // Showing results selects row 0 and fills the fields from that article.
    EXPECT_EQ(window.lbLocalFiles->currentRow(), 0);
    EXPECT_EQ(Fields(window),
              (std::vector<std::string>{"Ann <ann@example.org>", "Fri, 14 Jun 2024 10:15:00 +0000",
                                        "Welder wanted"}));

    window.lbLocalFiles->setCurrentRow(1);
    const std::vector<std::string> cook = {"Bob <bob@example.org>",
                                           "Sat, 15 Jun 2024 08:00:00 +0000", "Cook wanted"};
    EXPECT_EQ(Fields(window), cook);
    // The double click opens the current row's path through the window services.
    window.lbLocalFilesDblClick();
    EXPECT_EQ(services_.openedFiles, std::vector<std::string>{dir_ + "/Cook wanted.TXT"});

    // A symlink out of the directory is neither read nor opened.
    window.lbLocalFiles->setCurrentRow(2);
    window.lbLocalFilesDblClick();
    EXPECT_EQ(Fields(window), cook);
    EXPECT_EQ(services_.openedFiles.size(), 1u);
    EXPECT_EQ(services_.beeps, 1);  // the click; the double click says why in a box
    ASSERT_EQ(services_.boxes.size(), 1u);
    // The box names the refused path.
    EXPECT_NE(services_.boxes[0].text.find(dir_ + "/link.TXT"), std::string::npos);

    // A file deleted after the search shows nothing new.
    ASSERT_EQ(::unlink((dir_ + "/Welder wanted.TXT").c_str()), 0);
    // A file that can no longer be read leaves the fields as the last good read left them.
    window.lbLocalFiles->setCurrentRow(0);
    EXPECT_EQ(Fields(window), cook);
}

TEST_F(LocalSearchFormTest, AnEmptyResultKeepsTheFieldsAndShowingSetsTheFlag) {
    TLocalSearchResults window;
    auto results = Results({"Cook wanted.TXT"});
    window.ShowResults(results);
    Array<Node, unsigned int> none;
    // An empty result clears the list but not the fields, and a double click with no row opens
    // nothing.
    window.ShowResults(none);
    EXPECT_EQ(window.lbLocalFiles->count(), 0);
    EXPECT_EQ(window.ebSubject->text(), "Cook wanted");
    window.lbLocalFilesDblClick();
    EXPECT_TRUE(services_.openedFiles.empty());

    EXPECT_EQ(window.hasBeenShown, 0);
    window.show();
    window.hide();
    // The flag goes from 0 to 1 on the first show and stays 1 afterwards.
    EXPECT_EQ(window.hasBeenShown, 1);
    window.show();
    EXPECT_EQ(window.hasBeenShown, 1);
}

// A mouse click shows the clicked article's fields, as the keys do.
TEST_F(LocalSearchFormTest, AClickShowsTheClickedArticle) {
    TLocalSearchResults window;
    auto results = Results({"Welder wanted.TXT", "Cook wanted.TXT"});
    window.ShowResults(results);
    window.show();
    // Waits for the window to be exposed so that visualItemRect gives real positions to click on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* view = window.lbLocalFiles->viewport();
    // Clicks the middle of the row and returns the subject it now shows.
    auto click = [&](int row) {
        const QRect item = window.lbLocalFiles->visualItemRect(window.lbLocalFiles->item(row));
        QTest::mouseClick(view, Qt::LeftButton, {}, item.center());
        return window.ebSubject->text().toStdString();
    };
    EXPECT_EQ(click(1), "Cook wanted");
    EXPECT_EQ(window.ebFrom->text(), "Bob <bob@example.org>");
    EXPECT_EQ(click(0), "Welder wanted");
    EXPECT_EQ(click(1), "Cook wanted");
    // A double click (its first press and release, then the second) opens
    // the clicked one.
    click(0);
    QTest::mouseDClick(view, Qt::LeftButton, {},
                       window.lbLocalFiles->visualItemRect(window.lbLocalFiles->item(0)).center());
    EXPECT_EQ(services_.openedFiles, std::vector<std::string>{dir_ + "/Welder wanted.TXT"});
    EXPECT_EQ(window.ebSubject->text(), "Welder wanted");
}

// A folded field shows as one line, its pieces joined by a blank; the file
// keeps its bytes.
TEST_F(LocalSearchFormTest, FoldedFieldsShowAsOneLine) {
    // Continuation lines start with a tab or with a tab and a blank. Each is joined with a single
    // blank, so "\t in Leeds" adds " in Leeds", not two blanks.
    const std::string folded =
        "Path: news.example!not-for-mail\r\nFrom: Ann\r\n\t<ann@example.org>\r\n"
        "Subject: Welder wanted\r\n\tfor the night shift\r\n\t in Leeds\r\n"
        "Date: Fri, 14 Jun 2024\r\n\t10:15:00 +0000\r\n\r\n\r\nBody.\r\n";
    ASSERT_TRUE(WriteFileBytes(dir_ + "/Folded.TXT", folded));
    TLocalSearchResults window;
    auto results = Results({"Folded.TXT"});
    window.ShowResults(results);
    EXPECT_EQ(Fields(window),
              (std::vector<std::string>{"Ann <ann@example.org>", "Fri, 14 Jun 2024 10:15:00 +0000",
                                        "Welder wanted for the night shift in Leeds"}));
    // Unfolding is done only for display; the file's bytes are left as they were.
    EXPECT_EQ(ReadFileBytes(dir_ + "/Folded.TXT"), folded);
}

// The hand-over of a finished local search reaches the window through the
// main window, which shows it.
TEST_F(LocalSearchFormTest, TheMainWindowShowsAFinishedSearch) {
    HarvoxWindows windows;
    // Created from the setup info the fixture already made.
    windows.Create(*SetupInfo);
    SetupInfo->resultDirectory = dir_.c_str();
    // The global LocalSearchResults points at the window owned by these windows.
    ASSERT_EQ(LocalSearchResults, windows.localResults.get());
    auto results = Results({"Cook wanted.TXT"});
    // The sink passes the results to the main window, which shows the results window.
    GetLocalSearchResultSink().ShowLocalSearchResults(results);
    EXPECT_TRUE(LocalSearchResults->isVisible());
    EXPECT_EQ(LocalSearchResults->ebFrom->text(), "Bob <bob@example.org>");
    // Destroyed here so that the windows go before TearDown destroys the setup info.
    windows.Destroy();
}

}  // namespace
