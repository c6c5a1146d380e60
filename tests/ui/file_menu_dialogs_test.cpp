// The File menu's dialogs as the user meets them: each carries its own
// title, "Delete search" has a "Delete" button, and a search file is deleted
// only after a question that names it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "agent/ioSearchInfo.h"
#include "agent/ioSetupInfo.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestHome.h"
#include "ui/QtWindowServices.h"
#include "ui/uHXI.h"

namespace {

// The Qt services with each box recorded and answered from a list, noting
// whether the file in question still existed while the box was up.
class FileMenuServices : public QtWindowServices {
public:
    struct Asked {
        std::string caption, text;
        platform::MsgButtons buttons;
        bool fileThere;
    };
    std::vector<Asked> asked;
    std::vector<int> answers;
    std::string watched;

    int MessageBox(const std::string& caption, const std::string& text,
                   platform::MsgButtons buttons, platform::MsgIcon, bool) override {
        asked.push_back({caption, text, buttons, ::access(watched.c_str(), F_OK) == 0});
        if (answers.empty()) return platform::mrOk;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
};

struct SeenDialog {
    QString title, acceptLabel;
    bool found = false;
};

// Once the menu entry's file dialog is up: notes its title and button, then
// chooses `path` (or cancels with an empty one).
void AnswerFileDialog(SeenDialog& seen, const std::string& path) {
    QTimer::singleShot(0, [&seen, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen.found = true;
        seen.title = dialog->windowTitle();
        seen.acceptLabel = dialog->labelText(QFileDialog::Accept);
        if (path.empty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(QString::fromStdString(path));
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

class FileMenuDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QtTestApp();
        DestroySetupInfo();
        services_.Install();
        windows_.Create(CreateSetupInfo());
        windows_.main->show();
        ProcessQtEvents();
        sea_ = home_.path("jobs.sea");
        ASSERT_TRUE(ioSearchInfo().Save(sea_.c_str()));
        services_.watched = sea_;
    }
    void TearDown() override {
        windows_.Destroy();
        DestroySetupInfo();
    }

    TestHome home_;
    FileMenuServices services_;
    HarvoxWindows windows_;
    std::string sea_;
};

TEST_F(FileMenuDialogsTest, DeleteSearchAsksNamingTheFileBeforeDeleting) {
    THXI01& main = *windows_.main;
    // Cancel at the question keeps the file.
    SeenDialog seen;
    AnswerFileDialog(seen, sea_);
    services_.answers = {platform::mrCancel};
    main.DeleteSearch1->trigger();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.title, "Delete search");
    EXPECT_EQ(seen.acceptLabel, "Delete");
    ASSERT_EQ(services_.asked.size(), 1u);
    EXPECT_EQ(services_.asked[0].caption, "Delete search");
    EXPECT_NE(services_.asked[0].text.find(sea_), std::string::npos);
    EXPECT_EQ(services_.asked[0].buttons, platform::MsgButtons::OkCancel);
    EXPECT_EQ(::access(sea_.c_str(), F_OK), 0);

    // OK deletes it, after the question.
    services_.asked.clear();
    AnswerFileDialog(seen, sea_);
    main.DeleteSearch1->trigger();
    ASSERT_EQ(services_.asked.size(), 1u);
    EXPECT_TRUE(services_.asked[0].fileThere);
    EXPECT_EQ(::access(sea_.c_str(), F_OK), -1);
}

TEST_F(FileMenuDialogsTest, LoadAndSaveSearchCarryTheirOwnTitles) {
    THXI01& main = *windows_.main;
    struct Case {
        QAction* entry;
        const char* title;
    } cases[] = {{main.LoadSearch1, "Load search"}, {main.SaveSearch1, "Save search"}};
    for (const Case& c : cases) {
        SeenDialog seen;
        AnswerFileDialog(seen, "");
        c.entry->trigger();
        ASSERT_TRUE(seen.found) << c.title;
        EXPECT_EQ(seen.title, c.title);
        EXPECT_NE(seen.acceptLabel, "Delete");
    }
    EXPECT_TRUE(services_.asked.empty());
    EXPECT_EQ(::access(sea_.c_str(), F_OK), 0);
}

}  // namespace
