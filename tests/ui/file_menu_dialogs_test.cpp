// The File menu's dialogs as the user meets them: each carries its own
// title, "Delete search" has a "Delete" button, and a search file is deleted
// only after a question that names it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>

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

// The file dialog's columns after the name are as wide as what they show:
// a size reads "107 bytes", not "107...tes".
TEST_F(FileMenuDialogsTest, TheFileDialogsColumnsShowTheirTextWhole) {
    THXI01& main = *windows_.main;
    ASSERT_TRUE(WriteFileBytes(home_.path("sized.sea"), std::string(107, 'x')));
    main.Core().openFileName = sea_;
    struct Widths {
        bool found = false;
        int rows = 0;
        std::vector<std::pair<int, int>> widthAndText;  // per column after the name
    } seen;
    QTimer::singleShot(0, [&seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        auto* details = dialog->findChild<QTreeView*>();
        if (details) {
            seen.found = true;
            // The folder is read in the background: until its files are in.
            auto* model = qobject_cast<QFileSystemModel*>(details->model());
            for (int i = 0; i < 500 && model && model->rowCount(details->rootIndex()) < 2; ++i)
                ProcessQtEvents(10);
            ProcessQtEvents(20);
            seen.rows = model ? model->rowCount(details->rootIndex()) : 0;
            for (int column = 1; column < details->header()->count(); ++column) {
                if (details->isColumnHidden(column)) continue;
                seen.widthAndText.push_back(
                    {details->columnWidth(column),
                     static_cast<QAbstractItemView*>(details)->sizeHintForColumn(column)});
            }
        }
        dialog->reject();
    });
    main.LoadSearch1->trigger();
    ASSERT_TRUE(seen.found);
    EXPECT_GE(seen.rows, 2);
    ASSERT_FALSE(seen.widthAndText.empty());
    for (std::size_t i = 0; i < seen.widthAndText.size(); ++i)
        EXPECT_GE(seen.widthAndText[i].first, seen.widthAndText[i].second) << "column " << i + 1;
}

// What the README says the program does not do: a search file whose name
// is not UTF-8 is not listed in the file dialog, beside one that is.
TEST_F(FileMenuDialogsTest, ASearchFileNamedInLatin1IsNotListed) {
    THXI01& main = *windows_.main;
    ASSERT_TRUE(ioSearchInfo().Save(home_.path("caf\xe9.sea").c_str()));
    main.Core().openFileName = sea_;
    QStringList names;
    QTimer::singleShot(0, [&names] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (auto* details = dialog->findChild<QTreeView*>()) {
            auto* model = qobject_cast<QFileSystemModel*>(details->model());
            for (int i = 0; i < 500 && model && !names.contains("jobs.sea"); ++i) {
                ProcessQtEvents(10);
                names.clear();
                for (int row = 0; model && row < model->rowCount(details->rootIndex()); ++row)
                    names << model->index(row, 0, details->rootIndex()).data().toString();
            }
        }
        dialog->reject();
    });
    main.LoadSearch1->trigger();
    EXPECT_TRUE(names.contains("jobs.sea")) << names.join(' ').toStdString();
    for (const QString& name : names) EXPECT_FALSE(name.startsWith("caf")) << name.toStdString();
}

}  // namespace
