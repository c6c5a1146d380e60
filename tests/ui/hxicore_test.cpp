#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "_H/ProgramId.h"
#include "agent/SearchData.h"
#include "agent/SearchTypes.h"
#include "agent/ioSearchInfo.h"
#include "agent/ioSetupInfo.h"
#include "agent/uHarvThread.h"
#include "platform/Directories.h"
#include "tests/support/FakeWindowServices.h"
#include "tests/support/TestHome.h"
#include "ui/HXICore.h"
#include "ui/HXIFiles.h"

namespace {

class FakeLinks : public HXIWindowLinks {
public:
    bool stopEnabled = false;
    int activityShown = 0, killed = 0, pickerShown = 0;
    std::string searchCaption;
    int schedulerAnswer = 0, enhancedAnswer = 0;
    std::string enhancedPart, enhancedGiven;

    bool IsStopEnabled() override { return stopEnabled; }
    void SetStopEnabled(bool e) override { stopEnabled = e; }
    void ShowActivityWindow() override { ++activityShown; }
    void SetSearchButtonCaption(const std::string& c) override { searchCaption = c; }
    void KillAgent() override { ++killed; }
    int RunSchedulerDialog(ScheduledExecutionInfo&) override { return schedulerAnswer; }
    int RunEnhancedSearchDialog(const std::string& words, std::string& part) override {
        enhancedGiven = words;
        part = enhancedPart;
        return enhancedAnswer;
    }
    void ShowNewsgroupPicker() override { ++pickerShown; }
    void ShowLogonDialog() override {}
    void ShowAboutBox() override {}
    void ToggleLocalResultsWindow() override {}
    void ShowLocalResultsWindow() override {}
    void ShowLocalSearchResults(Array<Node, unsigned int>&) override {}
    int RunRespondersDialog() override { return 0; }
};

class HXICoreTest : public ::testing::Test {
protected:
    TestHome home;
    FakeWindowServices services;
    FakeLinks links;
    ioSetupInfo settings{"Quenbarrow Edition", 1.0};
    HXICore core{settings, links};

    void SetUp() override { core.Create(); }

    std::string EnhancedLine(const std::string& qualifier, std::vector<std::string> words) {
        EnhancedSearchData d;
        d.anyWord = 1;
        Array<n_stream, unsigned int> list;
        for (unsigned int i = 0; i < words.size(); ++i) list[i] = words[i].c_str();
        d.SetWords(list);
        return " <" + qualifier + "> " + d.text.c_str();
    }
};

TEST(HXIListHelpers, DisplayFormOfPaths) {
    struct { const char* path; const char* shown; } cases[] = {
        {"/home/u/jobs.sea", "jobs.sea\t/home/u/"},
        {"/jobs.sea", "jobs.sea\t/"},
        {"jobs.sea", "jobs.sea"},
        {"/home/u/", "\t/home/u/"},
    };
    for (auto& k : cases) {
        EXPECT_EQ(PathDisplayForm(k.path), k.shown) << k.path;
        EXPECT_EQ(PathFromDisplayForm(k.shown), k.path) << k.path;
    }
    Array<n_stream, unsigned int> items;
    items[0] = "/home/u/jobs.sea";
    items[1] = "plain";
    EXPECT_EQ(CopyArrayToStrings(items, nullptr, 1), 0);
    StringList list{"old"};
    EXPECT_EQ(CopyArrayToStrings(items, &list, 1), 1);
    EXPECT_EQ(list, (StringList{"jobs.sea\t/home/u/", "plain"}));
    Array<n_stream, unsigned int> back;
    back[0] = "stale";
    back[1] = "stale";
    back[2] = "stale";
    EXPECT_EQ(CopyStringsToArray(back, &list, 1), 2);
    ASSERT_EQ(back.Count(), 2u);
    EXPECT_STREQ(back[0].c_str(), "/home/u/jobs.sea");
    EXPECT_STREQ(back[1].c_str(), "plain");
    EXPECT_EQ(CopyStringsToArray(back, nullptr, 0), 0);
}

TEST(HXIListHelpers, DeleteSelectedKeepsASelection) {
    HXIList l{{"a", "b", "c"}, 1};
    DeleteSelectedListItem(l);
    EXPECT_EQ(l.lines, (StringList{"a", "c"}));
    EXPECT_EQ(l.selected, 1);
    DeleteSelectedListItem(l);
    EXPECT_EQ(l.selected, 0);
    DeleteSelectedListItem(l);
    EXPECT_TRUE(l.lines.empty());
    EXPECT_EQ(l.selected, -1);
    HXIList none{{"a"}, -1};
    DeleteSelectedListItem(none);
    EXPECT_EQ(none.lines.size(), 1u);
}

TEST_F(HXICoreTest, SearchTypeTable) {
    struct { int type; bool maximum, local, filter; } rows[] = {
        {0, false, false, true}, {1, false, false, false}, {2, false, false, true},
        {3, false, false, false}, {4, true, false, true},  {5, true, false, false},
        {6, false, true, true},
    };
    for (auto& r : rows) {
        core.cbSearchNamesChange(r.type);
        EXPECT_EQ(core.c.searchNames.selected, r.type);
        EXPECT_EQ(links.searchCaption, SearchTypeEntry(r.type).shortName);
        EXPECT_EQ(core.c.searchNamesHint, SearchTypeEntry(r.type).description);
        for (const char* n : {"Label4", "ebNGMaxArticles", "TrackBar1"})
            EXPECT_EQ(core.c.IsVisible(n), r.maximum) << r.type << n;
        EXPECT_EQ(core.c.IsVisible("btnLocalSearchResults"), r.local) << r.type;
        for (const char* const* n = FilterControlNames; *n; ++n)
            EXPECT_EQ(core.c.IsEnabled(*n), r.filter) << r.type << *n;
    }
    core.cbSearchNamesChange(9);
    EXPECT_EQ(core.SearchInfo.searchType, 0);
    core.SetSearchChanged(0);
    core.cbSearchNamesChange(-1);
    EXPECT_EQ(core.SearchChanged(), 0);
}

TEST_F(HXICoreTest, AgentStateSwitchesTheEditingControls) {
    auto allEditing = [&](bool on) {
        for (const char* const* n = EditingControlNames; *n; ++n)
            if (core.c.IsEnabled(*n) != on) return false;
        return true;
    };
    core.c.enabled["btnMoveUp"] = true;
    core.SetAgentState(1);
    EXPECT_TRUE(allEditing(false));
    EXPECT_FALSE(core.c.IsEnabled("Cleanup1"));
    // Untouched: message level, append, word edit, First, the log buttons.
    for (const char* n : {"ckNormal", "ckLogAppend", "edContains3", "btnMoveUp", "EditLog"})
        EXPECT_TRUE(core.c.IsEnabled(n)) << n;

    // An armed schedule keeps them disabled.
    settings.schedule.interval = 60;
    settings.schedule.state = ScheduledExecutionInfo::Armed;
    core.SetAgentState(2);
    EXPECT_TRUE(allEditing(false));
    // Without an interval the schedule is reset and the controls come back.
    settings.schedule.interval = 0;
    core.SetAgentState(2);
    EXPECT_EQ(settings.schedule.state, ScheduledExecutionInfo::Idle);
    EXPECT_TRUE(allEditing(true));

    // After a download run the filter controls stay off.
    core.cbSearchNamesChange(DownloadAll);
    core.SetAgentState(1);
    core.SetAgentState(2);
    EXPECT_FALSE(core.c.IsEnabled("btnAdd"));
    EXPECT_FALSE(core.c.IsEnabled("lbSearchFilter"));
    EXPECT_TRUE(core.c.IsEnabled("ebHost"));
    EXPECT_TRUE(core.c.IsEnabled("cbSearchNames"));
}

TEST_F(HXICoreTest, FirstStartShowsDefaultsAndWritesNothing) {
    EXPECT_EQ(core.c.notebookPage, 3);
    EXPECT_EQ(core.c.port, "119");
    EXPECT_EQ(core.c.maxArticles, "400");
    EXPECT_EQ(core.c.trackPosition, 400);
    EXPECT_EQ(core.c.extension, ".TXT");
    EXPECT_EQ(core.c.levelChoice, 1);
    EXPECT_EQ(MessageLevel.load(), 1);
    EXPECT_EQ(core.openFileName, "Default.sea");
    EXPECT_EQ(core.SearchChanged(), 0);
    EXPECT_EQ(access(settings.settingsPath.c_str(), F_OK), -1);
}

TEST_F(HXICoreTest, OptionsRoundTripAndDamagedPage) {
    core.c.host = "news.example";
    core.c.port = "1119";
    core.c.resultDirectory = home.path("res");
    core.c.extension = ".NWS";
    core.TrackBar1Change(2500);
    core.SetLevelChoice(3);
    core.c.appendLogs = true;
    core.c.notebookPage = 1;
    core.StoreProgramOptions();

    ioSetupInfo agentSide("Quenbarrow Edition", 1.0);
    ASSERT_EQ(agentSide.Load(), 1);
    EXPECT_STREQ(agentSide.host.c_str(), "news.example");
    EXPECT_STREQ(agentSide.port.c_str(), "1119");
    EXPECT_STREQ(agentSide.maxArticles.c_str(), "2500");
    EXPECT_STREQ(agentSide.resultExtension.c_str(), ".NWS");
    EXPECT_EQ(agentSide.messageLevel, 3);
    EXPECT_EQ(agentSide.appendLogs, 1);
    EXPECT_EQ(agentSide.notebookPage, 1);

    agentSide.notebookPage = 17;
    core.ShowProgramOptions(agentSide);
    EXPECT_EQ(core.c.notebookPage, 3);
    EXPECT_EQ(core.c.trackSelectionEnd, 2500);
}

TEST_F(HXICoreTest, DefaultsKeepLogonAndSchedule) {
    settings.SetLogonUser("alice");
    settings.schedule.interval = 30;
    core.c.host = "elsewhere";
    settings.host = "elsewhere";
    settings.port = "9";
    core.c.notebookPage = 0;
    core.RestoreDefaultsClick();
    EXPECT_EQ(core.c.port, "119");
    EXPECT_EQ(core.c.notebookPage, 3);
    EXPECT_NE(core.c.host, "elsewhere");
    EXPECT_STREQ(settings.GetLogonUser().c_str(), "alice");
    EXPECT_EQ(settings.schedule.interval, 30);
}

TEST_F(HXICoreTest, GroupListOperations) {
    core.c.groups.lines = {"a", "b", "c"};
    core.c.groups.selected = 0;
    core.btnMoveUpClick();  // First on line 0: nothing moves, still changed
    EXPECT_EQ(core.c.groups.lines, (StringList{"a", "b", "c"}));
    EXPECT_EQ(core.SearchChanged(), 1);

    core.c.groups.selected = 2;
    core.btnMoveUpClick();
    EXPECT_EQ(core.c.groups.lines, (StringList{"c", "a", "b"}));
    EXPECT_EQ(core.c.groups.selected, 0);

    core.btnMoveDownClick();
    EXPECT_EQ(core.c.groups.lines, (StringList{"a", "b", "c"}));
    EXPECT_EQ(core.c.groups.selected, 0);

    core.lbNewsGroupsSelectedClick();
    EXPECT_TRUE(core.c.IsEnabled("btnMoveUp"));
    core.c.groups.selected = 1;
    core.btnNGRemoveClick();
    core.btnNGRemoveClick();
    EXPECT_EQ(core.c.groups.lines, (StringList{"a"}));
    EXPECT_FALSE(core.c.IsEnabled("btnMoveDown"));

    core.SetSearchChanged(0);
    core.c.groups.selected = -1;
    core.btnNGRemoveClick();
    EXPECT_EQ(core.SearchChanged(), 0);
    core.btnNGEmptyClick();
    EXPECT_TRUE(core.c.groups.lines.empty());
    EXPECT_EQ(core.SearchChanged(), 1);
}

TEST_F(HXICoreTest, AddGroupNeedsTheGroupList) {
    core.btnNGAddClick();
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].caption, "Notice");
    EXPECT_EQ(services.boxes[0].icon, platform::MsgIcon::Information);
    EXPECT_TRUE(services.boxes[0].onTop);
    EXPECT_EQ(links.pickerShown, 0);

    zstring list("newsgroup.list.download");
    TheProductVersion.HomeFile(list);
    ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);  // never blocks, never counts
    core.btnNGAddClick();
    EXPECT_EQ(links.pickerShown, 0);
    unlink(list.c_str());
    ASSERT_TRUE(WriteFileBytes(list.c_str(), "alt.test 2 1 y\n"));
    core.btnNGAddClick();
    EXPECT_EQ(links.pickerShown, 1);
    EXPECT_EQ(services.boxes.size(), 2u);
}

TEST_F(HXICoreTest, AddRefusalsAndPhraseWarning) {
    struct { const char* qualifier; const char* words; const char* text; } cases[] = {
        {"", "word", "Please select a qualifier."},
        {"must contain", "", "Please enter in a word or phrase."},
    };
    for (auto& k : cases) {
        services.boxes.clear();
        core.c.qualifier = k.qualifier;
        core.c.words = k.words;
        core.btnAddClick();
        ASSERT_EQ(services.boxes.size(), 1u);
        EXPECT_EQ(services.boxes[0].caption, "Error");
        EXPECT_EQ(services.boxes[0].text, k.text);
        EXPECT_EQ(services.boxes[0].icon, platform::MsgIcon::Error);
        EXPECT_TRUE(core.c.filter.lines.empty());
    }
    services.boxes.clear();
    for (char key : std::string("a ,.;=b")) core.edContains3KeyPress(key);
    EXPECT_EQ(services.boxes.size(), 5u);
    EXPECT_EQ(services.boxes[0].caption, "Warning");
}

TEST_F(HXICoreTest, EditPlainLineThenAddMovesItToTheEnd) {
    core.c.filter.lines = {" <must not contain> spam", " <must contain> jobs"};
    core.c.filter.selected = 0;
    core.btnEditClick();
    EXPECT_EQ(core.c.words, "spam");
    EXPECT_EQ(core.c.qualifier, "must not contain");
    EXPECT_EQ(core.c.qualifierChoice, 2);
    EXPECT_TRUE(core.c.IsEnabled("edContains3"));
    EXPECT_EQ(core.c.filter.lines, (StringList{" <must contain> jobs"}));
    core.btnAddClick();
    EXPECT_EQ(core.c.filter.lines,
              (StringList{" <must contain> jobs", " <must not contain> spam"}));
    EXPECT_EQ(core.c.words, "");
}

TEST_F(HXICoreTest, EditEnhancedLineAndCancel) {
    std::string line = EnhancedLine("must contain", {"apple", "pie tin"});
    std::string part = line.substr(line.find('>') + 2);
    core.c.filter.lines = {line, " <must contain> jobs"};
    core.c.filter.selected = 0;
    core.c.qualifier = "must not contain";
    links.enhancedAnswer = 0;  // Cancel
    core.btnEditClick();
    EXPECT_EQ(links.enhancedGiven, line);
    EXPECT_EQ(core.c.words, part);
    EXPECT_FALSE(core.c.IsEnabled("edContains3"));
    EXPECT_EQ(core.c.qualifier, "must contain");
    core.btnAddClick();
    EXPECT_EQ(core.c.filter.lines, (StringList{" <must contain> jobs", line}));
}

TEST_F(HXICoreTest, EnhancedSearchOkayTakesTheWordList) {
    links.enhancedAnswer = 1;
    links.enhancedPart = "ENHANCE(a)\t1 1 a\v+-";
    core.btnMoreWordsClick();
    EXPECT_EQ(core.c.words, links.enhancedPart);
    EXPECT_FALSE(core.c.IsEnabled("edContains3"));
    links.enhancedPart = "";
    core.btnMoreWordsClick();
    EXPECT_TRUE(core.c.IsEnabled("edContains3"));
}

TEST_F(HXICoreTest, SaveThenLoadAndAFailedLoadChangesNothing) {
    core.c.groups.lines = {"alt.jobs", "comp.lang.c"};
    core.c.filter.lines = {" <must contain> jobs"};
    core.cbSearchNamesChange(SearchRange);
    std::string path = home.path("jobs.sea");
    core.SaveSearchFile(path.c_str());
    EXPECT_EQ(core.SearchChanged(), 0);

    core.btnNGEmptyClick();
    core.btnEmptyClick();
    core.cbSearchNamesChange(SearchNew);
    ASSERT_EQ(core.LoadSearchFile(path.c_str()), 1);
    EXPECT_EQ(core.c.groups.lines, (StringList{"alt.jobs", "comp.lang.c"}));
    EXPECT_EQ(core.c.filter.lines, (StringList{" <must contain> jobs"}));
    EXPECT_EQ(core.SearchInfo.searchType, SearchRange);
    EXPECT_TRUE(core.c.IsVisible("TrackBar1"));
    EXPECT_EQ(core.SearchChanged(), 0);

    core.c.groups.lines.push_back("extra");
    core.SetSearchChanged(1);
    std::string bad = home.path("bad.sea");
    ASSERT_TRUE(WriteFileBytes(bad, "not a search file"));
    EXPECT_EQ(core.LoadSearchFile(bad.c_str()), 0);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].caption, "Unable to read this file.");
    EXPECT_EQ(services.boxes[0].text, bad);
    EXPECT_EQ(core.c.groups.lines.size(), 3u);
    EXPECT_EQ(core.SearchInfo.searchType, SearchRange);
    EXPECT_EQ(core.SearchChanged(), 1);

    std::string fifo = home.path("pipe.sea");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(core.LoadSearchFile(fifo.c_str()), 0);

    services.boxes.clear();
    core.SaveSearchFile(home.path("missing/dir/x.sea").c_str());
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].caption, "Unable to save file.");
    EXPECT_EQ(core.SearchChanged(), 1);
}

TEST_F(HXICoreTest, FileMenuRefusesWhileStopIsEnabled) {
    links.stopEnabled = true;
    services.openAnswers.push_back(home.path("x.sea"));
    core.LoadSearch1Click();
    core.SaveSearch1Click();
    core.DeleteSearch1Click();
    ASSERT_EQ(services.boxes.size(), 3u);
    EXPECT_EQ(services.boxes[0].text, "Unable to load search file while search operation is scheduled.");
    EXPECT_EQ(services.boxes[1].text, "Unable to save search file while search operation is scheduled.");
    EXPECT_EQ(services.boxes[2].text, "Unable to delete search file while search operation is scheduled.");
    for (auto& b : services.boxes) EXPECT_EQ(b.caption, "Notice");
    EXPECT_EQ(services.openAnswers.size(), 1u);
}

TEST_F(HXICoreTest, SaveMenuAddsTheExtensionAndDeleteKeepsTheFileName) {
    services.saveAnswers.push_back(home.path("mine"));
    core.SaveSearch1Click();
    EXPECT_EQ(core.openFileName, home.path("mine.sea"));
    EXPECT_EQ(access(home.path("mine.sea").c_str(), F_OK), 0);

    std::string other = home.path("other.txt");
    ASSERT_TRUE(WriteFileBytes(other, "x"));
    services.openAnswers.push_back(other);
    services.boxAnswers.push_back(platform::mrNo);
    core.DeleteSearch1Click();
    EXPECT_EQ(access(other.c_str(), F_OK), 0);
    EXPECT_EQ(core.openFileName, home.path("mine.sea"));
}

TEST_F(HXICoreTest, DeletingANonSearchFileAsksFirst) {
    std::string other = home.path("notes.txt");
    ASSERT_TRUE(WriteFileBytes(other, "hello"));
    services.boxAnswers.push_back(platform::mrYes);
    core.DeleteSearchFile(other.c_str());
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].caption,
              "This file does not appear to be a search data file. Remove anyway?");
    EXPECT_EQ(services.boxes[0].text, other);
    EXPECT_EQ(access(other.c_str(), F_OK), -1);

    services.boxes.clear();
    std::string sea = home.path("real.sea");
    ioSearchInfo().Save(sea.c_str());
    core.DeleteSearchFile(sea.c_str());
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_EQ(access(sea.c_str(), F_OK), -1);

    services.boxAnswers.push_back(platform::mrYes);
    core.DeleteSearchFile(home.path("gone.sea").c_str());
    ASSERT_EQ(services.boxes.size(), 2u);
    EXPECT_EQ(services.boxes[1].caption, "Unable to remove file.");
}

TEST_F(HXICoreTest, CleanupDeletesOnlyRegularFiles) {
    std::string dir = home.path("results");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_TRUE(WriteFileBytes(dir + "/a.TXT", "a"));
    ASSERT_TRUE(WriteFileBytes(dir + "/b.TXT", "b"));
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    ASSERT_TRUE(WriteFileBytes(dir + "/sub/keep.TXT", "k"));
    std::string target = home.path("target.txt");
    ASSERT_TRUE(WriteFileBytes(target, "t"));
    ASSERT_EQ(symlink(target.c_str(), (dir + "/link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);

    core.c.resultDirectory = dir;
    services.boxAnswers.push_back(platform::mrOk);
    core.CleanupResultDirectory();
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].caption, "Operation verification");
    EXPECT_EQ(services.boxes[0].text, "Okay to delete all downloaded articles in " + dir + "?");
    EXPECT_EQ(access((dir + "/a.TXT").c_str(), F_OK), -1);
    EXPECT_EQ(access((dir + "/b.TXT").c_str(), F_OK), -1);
    EXPECT_EQ(access((dir + "/sub/keep.TXT").c_str(), F_OK), 0);
    EXPECT_EQ(access(target.c_str(), F_OK), 0);
    struct stat st;
    EXPECT_EQ(lstat((dir + "/link").c_str(), &st), 0);
    EXPECT_EQ(lstat((dir + "/fifo").c_str(), &st), 0);

    // Cancel deletes nothing.
    ASSERT_TRUE(WriteFileBytes(dir + "/c.TXT", "c"));
    services.boxAnswers.push_back(platform::mrCancel);
    core.CleanupResultDirectory();
    EXPECT_EQ(access((dir + "/c.TXT").c_str(), F_OK), 0);

    // Refused without a question.
    services.boxes.clear();
    std::string own;
    platform::TempDirectory(own);
    for (std::string refused : {std::string("/"), home.home(), home.home() + "/", own,
                                std::string("relative"), home.path("missing")}) {
        core.c.resultDirectory = refused;
        int beeps = services.beeps;
        core.CleanupResultDirectory();
        EXPECT_EQ(services.beeps, beeps + 1) << refused;
    }
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_EQ(DeleteDirectoryFiles(home.path("missing").c_str()), 0);
}

TEST_F(HXICoreTest, SchedulerButtonRefusesWhileStopIsEnabled) {
    links.stopEnabled = true;
    core.SetSearchChanged(1);
    core.btnSearchSchedulerClick();
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].caption, "Notice");
    EXPECT_EQ(links.activityShown, 1);
    EXPECT_EQ(access(settings.settingsPath.c_str(), F_OK), -1);
}

TEST_F(HXICoreTest, SchedulerWithoutSearchFiles) {
    links.schedulerAnswer = 1;
    core.btnSearchSchedulerClick();
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, "Unable to run Scheduler: No search-files in search-file list.");
    EXPECT_EQ(access(settings.settingsPath.c_str(), F_OK), 0);  // stored before the dialog
}

TEST_F(HXICoreTest, ClosingDuringARunSavesTheConfirmedChanges) {
    links.stopEnabled = true;
    settings.schedule.interval = 10;
    settings.schedule.state = ScheduledExecutionInfo::Armed;
    core.c.groups.lines = {"alt.jobs"};
    core.SetSearchChanged(1);
    std::string path = home.path("close.sea");
    services.saveAnswers.push_back(path);
    services.boxAnswers = {platform::mrYes, platform::mrYes};
    EXPECT_TRUE(core.FormCloseQuery());
    EXPECT_EQ(links.killed, 1);
    EXPECT_EQ(settings.schedule.state, ScheduledExecutionInfo::Idle);
    ASSERT_EQ(services.boxes.size(), 2u);
    EXPECT_EQ(services.boxes[0].caption, "Warning");
    EXPECT_TRUE(services.boxes[0].onTop);
    EXPECT_EQ(services.boxes[1].text, "Do you want to save your search changes?");
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(core.SearchChanged(), 0);
    EXPECT_EQ(access(settings.settingsPath.c_str(), F_OK), 0);
}

TEST_F(HXICoreTest, ClosingAnswerNoKeepsTheWindow) {
    links.stopEnabled = true;
    EXPECT_FALSE(core.FormCloseQuery());
    EXPECT_EQ(links.killed, 0);
    EXPECT_EQ(access(settings.settingsPath.c_str(), F_OK), -1);
}

TEST_F(HXICoreTest, DeleteLogFileKeepsTheChosenLevel) {
    core.SetLevelChoice(1);
    std::string log(HarvThread::GetLogFileName().c_str());
    ASSERT_TRUE(WriteFileBytes(log, "old line\r\n"));
    core.Button1Click();
    EXPECT_EQ(MessageLevel.load(), 1);
    EXPECT_EQ(core.c.levelChoice, 1);
    std::string now = ReadFileBytes(log);
    EXPECT_EQ(now.find("old line"), std::string::npos);
    EXPECT_NE(now.find("Log deleted."), std::string::npos);
    EXPECT_EQ(links.activityShown, 1);
}

TEST_F(HXICoreTest, EditLogAndMatchesOpenOnlyWhatExists) {
    core.EditLogClick();
    core.c.resultDirectory = home.path("nowhere");
    core.BrowseResultDirectory();
    ASSERT_EQ(services.boxes.size(), 2u);
    EXPECT_NE(services.boxes[0].text.find(HarvThread::GetLogFileName().c_str()),
              std::string::npos);
    EXPECT_NE(services.boxes[1].text.find(home.path("nowhere") + "\n\nIt does not exist."),
              std::string::npos);
    EXPECT_TRUE(services.openedFiles.empty());
    EXPECT_TRUE(services.openedFolders.empty());

    std::string log(HarvThread::GetLogFileName().c_str());
    ASSERT_TRUE(WriteFileBytes(log, "x"));
    core.EditLogClick();
    ASSERT_EQ(services.openedFiles.size(), 1u);
    EXPECT_EQ(services.openedFiles[0], log);
    core.c.resultDirectory = home.root();
    core.BrowseResultDirectory();
    ASSERT_EQ(services.openedFolders.size(), 1u);
}

TEST_F(HXICoreTest, RunInputsAreTheWindowsLists) {
    core.c.groups.lines = {"g1", "g2"};
    core.c.filter.lines = {" <must contain> x"};
    core.cbSearchNamesChange(DownloadRange);
    core.TrackBar1Change(700);
    RunWindowInputs in = core.GetRunInputs();
    ASSERT_EQ(in.groups.Count(), 2u);
    EXPECT_STREQ(in.groups[1].c_str(), "g2");
    ASSERT_EQ(in.filterLines.Count(), 1u);
    EXPECT_EQ(in.searchType, DownloadRange);
    EXPECT_STREQ(in.maxArticles.c_str(), "700");
}

}  // namespace
