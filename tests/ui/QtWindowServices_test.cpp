// The Qt window services on the offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <bitset>
#include <thread>
#include <vector>

#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "ui/QtWindowServices.h"
#include "ui/WindowText.h"

namespace {

// The text of a box as it is shown; OK closes it.
QString ShownInABox(const std::string& text) {
    QtTestApp();
    QtWindowServices services;
    QString shown = "(no box)";
    // The zero-delay timer fires only once an event loop runs, which happens inside the modal
    // MessageBox call below. The lambda therefore sees the box already open, and "(no box)" is
    // what is returned if no QMessageBox is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        shown = box->text();
        // Clicking OK ends the modal call, so MessageBox returns. Without this click the helper
        // would block.
        box->button(QMessageBox::Ok)->click();
    });
    services.MessageBox("Notice", text);
    return shown;
}

TEST(QtWindowServices, FiltersInTheBarFormBecomeQtFilters) {
    // A "name|pattern" pair becomes "name (pattern)" with ';' turned into spaces, and pairs are
    // joined by ";;". When the name already ends in the pattern, it stays as it is. Text with no
    // bar, and the empty string, come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"Search files (*.sea)|*.sea", "Search files (*.sea)"},
        {"Text|*.txt;*.nws|All files|*", "Text (*.txt *.nws);;All files (*)"},
        {"Search files (*.sea)", "Search files (*.sea)"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(QtWindowServices::QtFilter(in), out) << in;
}

// The path's bytes as the opener's shell gets them: plain ASCII as it is,
// every other byte in octal, so no byte is the shell's or the codec's.
TEST(QtWindowServices, PathsReachTheOpenersShellAsOctalEscapes) {
    // Each escape is a backslash, a 0, then three octal digits. For example, byte 0xdf is octal
    // 337, giving \0337, and a space (0x20) gives \0040. Quotes, $, backtick, backslash and
    // newline are escaped too, while letters, digits, '/', '_', '.' and '-' pass through.
    const std::pair<const char*, const char*> cases[] = {
        {"/r/Engineer_1.2-a.TXT", "/r/Engineer_1.2-a.TXT"},
        {"/r/Stra\xdf"
         "e",
         "/r/Stra\\0337e"},
        {"a b", "a\\0040b"},
        {"'\"$`\\", "\\0047\\0042\\0044\\0140\\0134"},
        {"end\n", "end\\0012"},
        {"\xc3\xa9", "\\0303\\0251"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(QtWindowServices::PrintfEscaped(in), out) << in;
}

TEST(QtWindowServices, PostedWorkRunsOnTheGuiThreadInOrder) {
    QtTestApp();
    QtWindowServices services;
    std::vector<int> ran;
    // The id of the test's own thread is kept, because the posted work must run on this thread and
    // not on the poster's.
    std::thread::id gui = std::this_thread::get_id();
    bool allOnGui = true;
    std::thread poster([&] {
        for (int i = 0; i < 50; ++i)
            services.PostToGui([&, i] {
                ran.push_back(i);
                // This runs only on the GUI thread, so it needs no lock against the push_back
                // above.
                allOnGui = allOnGui && std::this_thread::get_id() == gui;
            });
    });
    poster.join();
    // The poster has ended, yet nothing has run. Posted work waits for the GUI event loop.
    EXPECT_TRUE(ran.empty());  // never run by the poster
    ProcessQtEvents();
    ASSERT_EQ(ran.size(), 50u);
    // All 50 run, in the order they were posted.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[i], i);
    EXPECT_TRUE(allOnGui);
}

TEST(QtWindowServices, MessageBoxShowsCaptionTextButtonsAndAnswers) {
    QtTestApp();
    QtWindowServices services;
    // The box's state is captured inside the timer and compared only after MessageBox returns. A
    // gtest ASSERT inside the lambda returns from the lambda alone.
    struct Seen {
        QString title, text;
        bool onTop = false;
        QMessageBox::StandardButtons buttons;
    } seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(),
                box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), box->standardButtons()};
        // Clicking No must come back as platform::mrNo.
        box->button(QMessageBox::No)->click();
    });
    const int answer =
        services.MessageBox("Warning", "A search operation is running. <b>",
                            platform::MsgButtons::YesNo, platform::MsgIcon::Warning, true);
    EXPECT_EQ(answer, platform::mrNo);
    EXPECT_EQ(seen.title, "Warning");
    EXPECT_EQ(seen.text, "A search operation is running. <b>");
    EXPECT_TRUE(seen.onTop);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
}

// Keys on a real box: Escape answers a Yes/No question with neither,
// Return answers an OK/Cancel question with Cancel; the buttons shown stay
// as they were.
TEST(QtWindowServices, KeysNeverAnswerAQuestionTheWayThatLosesWork) {
    QtTestApp();
    QtWindowServices services;
    struct Case {
        platform::MsgButtons buttons;
        int key;
        int answer;
        QMessageBox::StandardButtons shown;
    } cases[] = {
        {platform::MsgButtons::YesNo, Qt::Key_Escape, platform::mrCancel,
         QMessageBox::Yes | QMessageBox::No},
        {platform::MsgButtons::YesNo, Qt::Key_Return, platform::mrYes,
         QMessageBox::Yes | QMessageBox::No},
        {platform::MsgButtons::OkCancel, Qt::Key_Return, platform::mrCancel,
         QMessageBox::Ok | QMessageBox::Cancel},
        {platform::MsgButtons::OkCancel, Qt::Key_Escape, platform::mrCancel,
         QMessageBox::Ok | QMessageBox::Cancel},
        {platform::MsgButtons::YesNoDefaultNo, Qt::Key_Return, platform::mrNo,
         QMessageBox::Yes | QMessageBox::No},
        {platform::MsgButtons::YesNoDefaultNo, Qt::Key_Escape, platform::mrCancel,
         QMessageBox::Yes | QMessageBox::No},
        {platform::MsgButtons::YesNoCancel, Qt::Key_Escape, platform::mrCancel,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
    };
    for (const Case& c : cases) {
        // The trace is the buttons' enum value times 100, plus 1 when the key is Escape.
        SCOPED_TRACE(static_cast<int>(c.buttons) * 100 + (c.key == Qt::Key_Escape));
        QMessageBox::StandardButtons shown;
        int visible = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons()) {
                // Only visible buttons are counted, so a button the box holds but hides is not
                // counted as shown.
                if (!b->isVisible()) continue;
                shown |= box->standardButton(b);
                ++visible;
            }
            QTest::keyClick(box, static_cast<Qt::Key>(c.key));
        });
        EXPECT_EQ(
            services.MessageBox("Notice", "Do you want to save your search changes?", c.buttons),
            c.answer);
        EXPECT_EQ(shown, c.shown);
        // The visible count must equal the bits set in the expected mask: Yes|No gives 2, so no
        // standard button appears twice.
        EXPECT_EQ(visible, std::bitset<32>(c.shown.toInt()).count());
    }
}

// A text holding a path that is not UTF-8 shows its bytes as Latin-1, as
// the newsgroup picker shows group names.
TEST(QtWindowServices, ABoxShowsALatin1PathAsThePickerShowsGroupNames) {
    // A lone 0xdf is not valid UTF-8, so it is shown as the Latin-1 ß, whose UTF-8 form is c3 9f.
    EXPECT_EQ(ShownInABox("Unable to open /r/Stra\xdf"
                          "enbahn engineer.TXT"),
              QString::fromUtf8("Unable to open /r/Stra\xc3\x9f"
                                "enbahn engineer.TXT"));
}

// A text of parts from different places: each run of bytes that are not
// ASCII shows as UTF-8 where it is UTF-8, else as Latin-1.
TEST(QtWindowServices, EachPartOfATextIsShownAsWhatItIs) {
    // Valid UTF-8 runs are decoded as UTF-8, and lone high bytes as Latin-1, within one string. An
    // embedded NUL is kept, since the length is 3.
    const std::pair<std::string, QString> cases[] = {
        {"plain", "plain"},
        {"Ing\xc3\xa9nieur", QString::fromUtf8("Ing\xc3\xa9nieur")},
        {"f\xfcr", QString::fromUtf8("f\xc3\xbcr")},
        {"/r/Stra\xdf"
         "e/Ing\xc3\xa9nieur.TXT",
         QString::fromUtf8("/r/Stra\xc3\x9f"
                           "e/Ing\xc3\xa9nieur.TXT")},
        {"Unable to open /r/\xe9t\xe9\n\nxdg-open: f\xc3\xbcr '/r/\xe9t\xe9'",
         QString::fromUtf8("Unable to open /r/\xc3\xa9t\xc3\xa9\n\nxdg-open: f\xc3\xbcr "
                           "'/r/\xc3\xa9t\xc3\xa9'")},
        {std::string("a\0b", 3), QString::fromUtf8("a\0b", 3)},
        {"", ""},
    };
    for (const auto& [bytes, shown] : cases) EXPECT_EQ(wintext::ShownParts(bytes), shown) << bytes;

    // The box shows its text so.
    EXPECT_EQ(ShownInABox(cases[4].first), cases[4].second);
}

TEST(QtWindowServices, HelpShowsTheTopicOfTheContext) {
    QtTestApp();
    QtWindowServices services;
    services.SetHelpTopics({{115, "The activity window"}});
    services.ShowHelp(115);
    // The services record the last context asked for.
    EXPECT_EQ(services.LastHelpContext(), 115);
    QDialog* help = nullptr;
    // The help window is found among the top-level widgets by its object name "HelpWindow".
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpWindow") help = qobject_cast<QDialog*>(w);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    auto* text = help->findChild<QTextBrowser*>("HelpText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), "The activity window");
    // A context with no topic falls back to "Help topic" followed by the number.
    services.ShowHelp(999);  // neither set nor shipped
    EXPECT_EQ(text->toPlainText(), "Help topic 999");
}

// Help paragraphs are one line each, wrapped by the window: no line break
// of the text file stays inside a paragraph.
TEST(QtWindowServices, HelpParagraphsFlowToTheWindowsWidth) {
    // A single line break inside a paragraph becomes a space, and trailing blanks before it are
    // dropped. A line that starts with spaces keeps its break, as does each blank line, so
    // "\n\n\n" stays.
    const std::pair<const char*, const char*> cases[] = {
        {"One line\nand the next.\n\nA new one\n", "One line and the next.\n\nA new one\n"},
        {"Topics\n  Program Options ... server\n  Search Groups ... groups\nEnd of\ntext",
         "Topics\n  Program Options ... server\n  Search Groups ... groups\nEnd of text"},
        {"Trailing blanks  \nflow\n\n\nTwo blank lines",
         "Trailing blanks flow\n\n\nTwo blank lines"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(QtWindowServices::FlowedHelpText(in).toStdString(), out) << in;

    QtTestApp();
    QtWindowServices services;
    // Context 0 shows the shipped contents, which must arrive flowed and wrapped to the widget's
    // width.
    services.ShowHelp(0);  // the shipped contents
    QTextBrowser* text = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpWindow") text = w->findChild<QTextBrowser*>("HelpText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->lineWrapMode(), QTextEdit::WidgetWidth);
    const QStringList lines = text->toPlainText().split('\n');
    ASSERT_GT(lines.size(), 3);
    // lines[2] is one whole paragraph, from its first sentence to its last.
    EXPECT_TRUE(lines[2].startsWith("The Harvox searches Usenet newsgroups for you."))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith("saved as a text file in your result directory."))
        << lines[2].toStdString();
    EXPECT_TRUE(lines.contains("  Scheduler .............. running saved searches at set times"));
}

TEST(QtWindowServices, OpensOnlyExistingFilesAndFolders) {
    QtTestApp();
    TestHome home;
    // Each call must return false before anything is handed to the desktop.
    QtWindowServices services;
    // Nothing here reaches the desktop: each path is refused before.
    EXPECT_FALSE(services.OpenFile(home.path("missing.txt")));
    // home.root() exists, but it is a folder, so OpenFile refuses it.
    EXPECT_FALSE(services.OpenFile(home.root()));  // a folder is not a file
    EXPECT_FALSE(services.OpenFolder(home.path("missing")));
    EXPECT_FALSE(services.OpenFile(""));
    EXPECT_FALSE(services.OpenFolder(""));
}

TEST(QtWindowServices, InstallMakesThemTheServices) {
    QtTestApp();
    {
        // The inner scope makes the services' destructor run before the check at the end.
        QtWindowServices services;
        services.Install();
        EXPECT_EQ(&platform::Services(), &services);
        // Now must be within 2 seconds of the system clock.
        EXPECT_NEAR(static_cast<double>(services.Now()), static_cast<double>(std::time(nullptr)),
                    2.0);
    }
    // Once destroyed, the installed services are no longer a QtWindowServices.
    EXPECT_EQ(dynamic_cast<QtWindowServices*>(&platform::Services()), nullptr);
}

}  // namespace
