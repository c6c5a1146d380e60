// The desktop's opener as the program runs it: a fake xdg-open on the PATH
// that waits to be released and then exits with the status the test gives.
// The window goes on while it runs; a failure brings the box that names the
// path and the reason, a success none.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "_H/array"
#include "agent/ioSetupInfo.h"
#include "agent/uHarvThread.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "tests/ui/BoxRecordingServices.h"
#include "ui/DesktopOpen.h"
#include "ui/uHXI.h"
#include "ui/uLocalSearch.h"

namespace {

// PATH with a folder put first, put back at the end.
class PathGuard {
public:
    explicit PathGuard(const std::string& first) {
        const char* old = std::getenv("PATH");
        saved_ = old ? old : "";
        ::setenv("PATH", (first + ":" + saved_).c_str(), 1);
    }
    ~PathGuard() { ::setenv("PATH", saved_.c_str(), 1); }
    PathGuard(const PathGuard&) = delete;
    PathGuard& operator=(const PathGuard&) = delete;

private:
    std::string saved_;
};

class DesktopOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QtTestApp();
        DestroySetupInfo();
        ASSERT_EQ(::mkdir(home_.path("bin").c_str(), 0700), 0);
        // It notes its argument, waits for the release file, then says
        // what xdg-open says without an opener and exits with the status.
        const std::string script =
            "#!/bin/sh\n"
            "printf '%s\\n' \"$1\" >> '" +
            home_.path("opened") +
            "'\n"
            "i=0\n"
            "while [ ! -e '" +
            home_.path("release") +
            "' ] && [ $i -lt 200 ]; do\n"
            "  sleep 0.05; i=$((i+1))\n"
            "done\n"
            "status=$(cat '" +
            home_.path("status") +
            "')\n"
            "[ \"$status\" = 0 ] || echo \"xdg-open: no method available for opening '$1'\" >&2\n"
            "exit $status\n";
        ASSERT_TRUE(WriteFileBytes(home_.path("bin/xdg-open"), script));
        ASSERT_EQ(::chmod(home_.path("bin/xdg-open").c_str(), 0700), 0);
        path_ = std::make_unique<PathGuard>(home_.path("bin"));
        services_.Install();
        windows_.Create(CreateSetupInfo());
        windows_.main->show();
        ProcessQtEvents();
    }
    void TearDown() override {
        windows_.Destroy();
        DestroySetupInfo();
    }

    bool WaitUntil(const std::function<bool()>& cond) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            ProcessQtEvents(10);
            if (cond()) return true;
        }
        return false;
    }
    // A local search's result list of one file, double-clicked.
    void DoubleClickResult(const std::string& path) {
        Array<Node, unsigned int> found;
        found[0].SetPath(path.c_str());
        windows_.main->ShowLocalSearchResults(found);
        windows_.localResults->lbLocalFilesDblClick();
    }
    // Until no opener runs; then the box its end posted has come.
    bool WaitForOpeners() {
        const bool ended = WaitUntil([&] { return services_.OpenersRunning() == 0; });
        ProcessQtEvents();
        return ended;
    }
    // A result directory named in Latin-1, made and set.
    std::string Latin1Results() {
        const std::string results = home_.path(
            "Ergebnisse f\xfcr Stra\xdf"
            "e");
        EXPECT_EQ(::mkdir(results.c_str(), 0700), 0);
        windows_.main->Core().c.resultDirectory = results;
        SetupInfo->resultDirectory = results.c_str();
        return results;
    }
    int OpenedCount() const {
        const std::string opened = ReadFileBytes(home_.path("opened"));
        int n = 0;
        for (char c : opened) n += c == '\n';
        return n;
    }
    std::string Boxes() const {
        std::string all;
        for (const std::string& b : services_.boxes) all += "[" + b + "]";
        return all;
    }

    TestHome home_;
    BoxRecordingServices services_;
    std::unique_ptr<PathGuard> path_;
    HarvoxWindows windows_;
};

TEST_F(DesktopOpenerTest, AFailingOpenerBringsTheBoxWithThePathAndTheReason) {
    THXI01& main = *windows_.main;
    const std::string results = main.ebOutputDirectory->text().toStdString();
    ASSERT_EQ(::mkdir(results.c_str(), 0700), 0);
    const std::string log = HarvThread::GetLogFileName().c_str();
    ASSERT_TRUE(WriteFileBytes(log, "a line\r\n"));
    const std::string article = results + "/0001.TXT";
    ASSERT_TRUE(WriteFileBytes(article, "From: a@b.invalid\r\nSubject: s\r\n\r\nbody\r\n"));

    struct Case {
        const char* what;
        std::function<void()> press;
        std::string path;
    } cases[] = {
        {"Matches", [&] { main.Matches1->trigger(); }, results},
        {"Edit Log File", [&] { main.EditLog->click(); }, log},
        {"double click on a local result", [&] { DoubleClickResult(article); }, article},
    };
    int runs = 0;
    for (const Case& c : cases) {
        for (const char* status : {"3", "0"}) {
            SCOPED_TRACE(std::string(c.what) + ", exit status " + status);
            ::unlink(home_.path("release").c_str());
            ASSERT_TRUE(WriteFileBytes(home_.path("status"), status));
            services_.boxes.clear();
            c.press();
            ++runs;
            // The press has returned while the opener still waits: the
            // window did not wait for it.
            ASSERT_TRUE(WaitUntil([&] { return OpenedCount() == runs; }));
            ProcessQtEvents(50);
            EXPECT_EQ(Boxes(), "");
            ASSERT_TRUE(WriteFileBytes(home_.path("release"), ""));
            // Each opener has ended, and what its end brings has come,
            // before the next case writes its status.
            ASSERT_TRUE(WaitForOpeners());
            if (std::string(status) == "0") {
                EXPECT_EQ(Boxes(), "");
                continue;
            }
            ASSERT_EQ(services_.boxes.size(), 1u) << Boxes();
            const std::string& box = services_.boxes[0];
            EXPECT_EQ(box.rfind("Notice: Unable to open " + c.path + "\n\n", 0), 0u) << box;
            EXPECT_NE(box.find("exit status 3"), std::string::npos) << box;
            EXPECT_NE(box.find("xdg-open: no method available for opening '" + c.path + "'"),
                      std::string::npos)
                << box;
            EXPECT_NE(box.find(NoOpenerReason), std::string::npos) << box;
        }
    }
    EXPECT_EQ(ReadFileBytes(home_.path("opened")), results + "\n" + results + "\n" + log + "\n" +
                                                       log + "\n" + article + "\n" + article +
                                                       "\n");
}

TEST_F(DesktopOpenerTest, AnOpenerThatCannotStartSaysSo) {
    const std::string results = windows_.main->ebOutputDirectory->text().toStdString();
    ASSERT_EQ(::mkdir(results.c_str(), 0700), 0);
    PathGuard nowhere(home_.path("empty"));
    ::setenv("PATH", home_.path("empty").c_str(), 1);
    windows_.main->Matches1->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !services_.boxes.empty(); }));
    const std::string& box = services_.boxes[0];
    EXPECT_EQ(box.rfind("Notice: Unable to open " + results + "\n\n", 0), 0u) << box;
    // What is known, and nothing else: no xdg-open on the PATH, and where it
    // comes from.
    EXPECT_EQ(box, "Notice: Unable to open " + results + "\n\n" + OpenerNotFoundReason);
    EXPECT_NE(box.find("not found on the PATH"), std::string::npos) << box;
    EXPECT_NE(box.find("xdg-utils"), std::string::npos) << box;
}

// A file saved from a Latin-1 Subject, in a result directory whose name is
// Latin-1 too: the double click, "Matches" and "Cleanup" hand the path's own
// bytes to the opener, the checks and the boxes.
TEST_F(DesktopOpenerTest, PathsThatAreNotUtf8ReachTheOpenerWithTheirOwnBytes) {
    THXI01& main = *windows_.main;
    const std::string results = Latin1Results();
    const std::string article = results +
                                "/Stra\xdf"
                                "enbahn engineer.TXT";
    ASSERT_TRUE(WriteFileBytes(article, "From: a@b.invalid\r\nSubject: s\r\n\r\nbody\r\n"));
    // The shell that hands the path on reads none of it as its own.
    const std::string shellish = results + "/it's \"$HOME\" `id` \\ *.TXT";
    ASSERT_TRUE(WriteFileBytes(shellish, "From: a@b.invalid\r\n\r\nbody\r\n"));

    int runs = 0;
    const struct {
        const char* what;
        std::function<void()> press;
        std::string path;
    } cases[] = {
        {"double click on a local result", [&] { DoubleClickResult(article); }, article},
        {"Matches", [&] { main.Matches1->trigger(); }, results},
        {"a name with the shell's characters", [&] { DoubleClickResult(shellish); }, shellish},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(home_.path("release").c_str());
        ASSERT_TRUE(WriteFileBytes(home_.path("status"), "3"));
        services_.boxes.clear();
        c.press();
        ++runs;
        ASSERT_TRUE(WaitUntil([&] { return OpenedCount() == runs; })) << Boxes();
        ASSERT_TRUE(WriteFileBytes(home_.path("release"), ""));
        ASSERT_TRUE(WaitUntil([&] { return !services_.boxes.empty(); }));
        ASSERT_EQ(services_.boxes.size(), 1u) << Boxes();
        // The opener's failure, not a refusal before it.
        EXPECT_EQ(services_.boxes[0].rfind("Notice: Unable to open " + c.path + "\n\n", 0), 0u)
            << Boxes();
        EXPECT_NE(services_.boxes[0].find("exit status 3"), std::string::npos) << Boxes();
    }
    EXPECT_EQ(ReadFileBytes(home_.path("opened")),
              article + "\n" + results + "\n" + shellish + "\n");

    // The field shows the name as the picker shows group names, and an
    // edit keeps its bytes.
    main.Refresh();
    EXPECT_EQ(main.ebOutputDirectory->text(), QString::fromLatin1(results.c_str()));
    main.ebOutputDirectory->setFocus();
    main.ebOutputDirectory->end(false);
    QTest::keyClick(main.ebOutputDirectory, Qt::Key_X);
    EXPECT_EQ(main.Core().c.resultDirectory, results + "x");
    QTest::keyClick(main.ebOutputDirectory, Qt::Key_Backspace);
    EXPECT_EQ(main.Core().c.resultDirectory, results);

    // "Cleanup" names the directory by its bytes and empties it.
    services_.boxes.clear();
    main.Cleanup1->trigger();
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0],
              "Operation verification: Okay to delete all downloaded articles in " + results + "?");
    EXPECT_EQ(::access(article.c_str(), F_OK), -1);
    EXPECT_EQ(::access(shellish.c_str(), F_OK), -1);
}

// Names of two encodings in one path, and a program's UTF-8 message that
// quotes them: the list line and the box show each part as what it is.
TEST_F(DesktopOpenerTest, EachPartOfATextShowsInItsOwnEncoding) {
    const std::string results = Latin1Results();
    // An opener whose message is German, in UTF-8.
    ASSERT_TRUE(WriteFileBytes(home_.path("bin/xdg-open"),
                               "#!/bin/sh\n"
                               "echo \"xdg-open: f\xc3\xbcr '$1' ist kein Programm da\" >&2\n"
                               "exit 3\n"));
    ASSERT_EQ(::chmod(home_.path("bin/xdg-open").c_str(), 0700), 0);
    services_.showBoxes = true;
    const QString folder = QString::fromLatin1(results.c_str());
    const struct {
        const char* what;
        std::string name;
        QString shown;
    } cases[] = {
        {"a UTF-8 name in a Latin-1 folder", "Ing\xc3\xa9nieur.TXT",
         QString::fromUtf8("Ing\xc3\xa9nieur.TXT")},
        {"a Latin-1 name in a Latin-1 folder",
         "Stra\xdf"
         "enbahn.TXT",
         QString::fromUtf8("Stra\xc3\x9f"
                           "enbahn.TXT")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string article = results + "/" + c.name;
        ASSERT_TRUE(WriteFileBytes(article, "From: a@b.invalid\r\nSubject: s\r\n\r\nbody\r\n"));
        const QString path = folder + "/" + c.shown;
        services_.shown.clear();
        DoubleClickResult(article);
        ASSERT_EQ(windows_.localResults->lbLocalFiles->count(), 1);
        EXPECT_EQ(windows_.localResults->lbLocalFiles->item(0)->text(), path);
        ASSERT_TRUE(WaitUntil([&] { return !services_.shown.empty(); }));
        EXPECT_EQ(services_.shown[0],
                  "Unable to open " + path +
                      "\n\nThe desktop's opener, xdg-open, ended with exit status 3: xdg-open: " +
                      QString::fromUtf8("f\xc3\xbcr '") + path + "' ist kein Programm da\n\n" +
                      QString::fromUtf8(NoOpenerReason));
        ::unlink(article.c_str());
    }
}

}  // namespace
