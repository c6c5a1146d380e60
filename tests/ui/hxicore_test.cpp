/*
 * Exercises HXICore, the logic behind the search editor window, against fake window services and
 * fake window links. It covers control enabling per search type and agent state, group and filter
 * list editing, option and search-file persistence, result cleanup, log handling and close
 * handling. Each fixture test builds a fresh TestHome, the fakes, a settings object and a core
 * bound to the settings and links, then calls Create before the test body. The service fake
 * records message boxes, beeps and opened files and folders, and it answers dialogs from answers
 * the test queues before acting. The free-standing tests check the list helpers and the
 * control-name tables without a core.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <set>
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

// The filter controls as the window's description names them: the filter
// list, the word edit, the qualifier field, the two qualifier radio buttons,
// "Enhanced search", "Empty", "Edit", "Delete", "Add", the label "the
// word(s)" and the group "Qualified Articles".
const char* const kFilterControls[] = {
    "lbSearchFilter", "edContains3",      "cbAndOrNotSelection",
    "rbMustContain",  "rbMustNotContain", "btnMoreWords",
    "btnEmpty",       "btnEdit",          "btnDelete",
    "btnAdd",         "Label1",           "QualifiedArticles",
};

// The editing controls a run turns off: the group buttons "Add", "Remove",
// "Empty" and the group list; the result directory, extension, host and
// port; "Defaults"; the filter buttons "Delete", "Empty", "Edit", "Add" and
// the filter list; the track bar; "Enhanced search"; the search-type box;
// the logon-information button; and "Cleanup" with its menu entry, which
// would empty the result directory under the run.
const char* const kEditingControls[] = {
    "btnNGAdd",
    "btnNGRemove",
    "btnNGEmpty",
    "lbNewsGroupsSelected",
    "ebOutputDirectory",
    "cbExtension",
    "ebHost",
    "ebPort",
    "RestoreDefaults",
    "btnDelete",
    "btnEmpty",
    "btnEdit",
    "btnAdd",
    "lbSearchFilter",
    "TrackBar1",
    "btnMoreWords",
    "cbSearchNames",
    "btnShowLogonForm",
    "btnCleanup",
    "Cleanup1",
};

// Collects a null-terminated array of control names into a set, so the comparison ignores order.
// The loop stops at the first null entry, so any list passed in must end with one.
std::set<std::string> Names(const char* const* list) {
    std::set<std::string> names;
    for (const char* const* n = list; *n; ++n) names.insert(*n);
    return names;
}

// Stands in for the window links. Each dialog returns a preset answer field, each show or kill
// call bumps a counter, and the remaining calls do nothing. Tests set the answers before acting
// and read the counters afterwards.
class FakeLinks : public HXIWindowLinks {
public:
    // Stands for a search that is running or scheduled. The tests set it to make the file,
    // scheduler and close commands take their refusing paths.
    bool stopEnabled = false;
    int activityShown = 0, killed = 0, pickerShown = 0;
    std::string searchCaption;
    // Return values for the scheduler and enhanced-search dialogs. The tests use 0 as Cancel and 1
    // as okay.
    int schedulerAnswer = 0, enhancedAnswer = 0;
    // enhancedPart is written back as the dialog's result; enhancedGiven records the words the
    // core passed in.
    std::string enhancedPart, enhancedGiven;

    bool IsStopEnabled() override { return stopEnabled; }
    void SetStopEnabled(bool e) override { stopEnabled = e; }
    void ShowActivityWindow() override { ++activityShown; }
    void SetSearchButtonCaption(const std::string& c) override { searchCaption = c; }
    void KillAgent() override { ++killed; }
    int RunSchedulerDialog(ScheduledExecutionInfo&) override { return schedulerAnswer; }
    // Always writes enhancedPart back, even when the answer is Cancel. Because of this, the Cancel
    // tests can show that the core ignores the returned part when the answer is 0.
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

// Members are built in declaration order. home_ therefore exists before anything else, and
// settings_ exists before core_ binds to it and to links_.
class HXICoreTest : public ::testing::Test {
protected:
    TestHome home_;
    FakeWindowServices services_;
    FakeLinks links_;
    ioSetupInfo settings_{"Quenbarrow Edition", 1.0};
    HXICore core_{settings_, links_};

    // Create runs before every test, so each test starts from the first-start state that
    // FirstStartShowsDefaultsAndWritesNothing checks.
    void SetUp() override { core_.Create(); }

    // Builds a filter line the way an enhanced entry appears in the list: a space, the qualifier
    // in angle brackets, a space, then the text SetWords makes from the words with anyWord set.
    // For the qualifier "must contain", the result begins " <must contain> ".
    std::string EnhancedLine(const std::string& qualifier, std::vector<std::string> words) {
        EnhancedSearchData d;
        d.anyWord = 1;
        Array<n_stream, unsigned int> list;
        for (unsigned int i = 0; i < words.size(); ++i) list[i] = words[i].c_str();
        d.SetWords(list);
        return " <" + qualifier + "> " + d.text.c_str();
    }
};

// A path shows as its file name, a tab, then its directory with the trailing slash. A bare name
// shows unchanged, and a path ending in a slash shows an empty name before the tab. Every case
// must also turn back into the exact path.
TEST(HXIListHelpers, DisplayFormOfPaths) {
    struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/u/jobs.sea", "jobs.sea\t/home/u/"},
        {"/jobs.sea", "jobs.sea\t/"},
        {"jobs.sea", "jobs.sea"},
        {"/home/u/", "\t/home/u/"},
    };
    for (auto& k : cases) {
        EXPECT_EQ(PathDisplayForm(k.path), k.shown) << k.path;
        EXPECT_EQ(PathFromDisplayForm(k.shown), k.path) << k.path;
    }
    // With a null list, CopyArrayToStrings returns 0. With a real list it replaces the old
    // contents ("old" is gone), converts each path to its display form, and passes a plain name
    // through unchanged.
    Array<n_stream, unsigned int> items;
    items[0] = "/home/u/jobs.sea";
    items[1] = "plain";
    EXPECT_EQ(CopyArrayToStrings(items, static_cast<StringList*>(nullptr), 1), 0);
    StringList list{"old"};
    EXPECT_EQ(CopyArrayToStrings(items, &list, 1), 1);
    EXPECT_EQ(list, (StringList{"jobs.sea\t/home/u/", "plain"}));
    // back starts with three stale entries, which shows that CopyStringsToArray replaces the array
    // rather than overwriting a prefix: the count becomes 2 and each display form turns back into
    // its path.
    Array<n_stream, unsigned int> back;
    back[0] = "stale";
    back[1] = "stale";
    back[2] = "stale";
    EXPECT_EQ(CopyStringsToArray(back, &list, 1), 2);
    ASSERT_EQ(back.Count(), 2u);
    EXPECT_STREQ(back[0].c_str(), "/home/u/jobs.sea");
    EXPECT_STREQ(back[1].c_str(), "plain");
    // A null source list returns 0 here as well.
    EXPECT_EQ(CopyStringsToArray(back, static_cast<const StringList*>(nullptr), 0), 0);
}

// Deleting keeps the same index selected while it is still in range, falls back to the new last
// line when the last line went, and gives -1 once the list is empty. With no selection nothing is
// removed. Trace: a b c with 1 selected leaves a c at 1, then a at 0, then an empty list at -1.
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

// The names are compared as sets, so only membership counts, not the order of the entries.
TEST(HXIControlLists, AreTheDescribedControls) {
    EXPECT_EQ(Names(FilterControlNames),
              std::set<std::string>(std::begin(kFilterControls), std::end(kFilterControls)));
    EXPECT_EQ(Names(EditingControlNames),
              std::set<std::string>(std::begin(kEditingControls), std::end(kEditingControls)));
}

// Each row says whether the maximum-articles label, field and track bar show, whether the
// local-results button shows, and whether the filter controls are enabled. Only types 4 and 5 show
// the maximum, only 6 shows local results, and only the even types 0, 2, 4 and 6 enable the
// filters.
TEST_F(HXICoreTest, SearchTypeTable) {
    struct {
        int type;
        bool maximum, local, filter;
    } rows[] = {
        {0, false, false, true},  {1, false, false, false}, {2, false, false, true},
        {3, false, false, false}, {4, true, false, true},   {5, true, false, false},
        {6, false, true, true},
    };
    for (auto& r : rows) {
        // Each change also sets the search button's caption to the type's short name and the hint
        // to the type's description.
        core_.cbSearchNamesChange(r.type);
        EXPECT_EQ(core_.c.searchNames.selected, r.type);
        EXPECT_EQ(links_.searchCaption, SearchTypeEntry(r.type).shortName);
        EXPECT_EQ(core_.c.searchNamesHint, SearchTypeEntry(r.type).description);
        for (const char* n : {"Label4", "ebNGMaxArticles", "TrackBar1"})
            EXPECT_EQ(core_.c.IsVisible(n), r.maximum) << r.type << n;
        EXPECT_EQ(core_.c.IsVisible("btnLocalSearchResults"), r.local) << r.type;
        for (const char* n : kFilterControls)
            EXPECT_EQ(core_.c.IsEnabled(n), r.filter) << r.type << n;
    }
    // An index past the table ends with searchType at 0. A change to -1, meaning no selection,
    // leaves the changed flag at 0.
    core_.cbSearchNamesChange(9);
    EXPECT_EQ(core_.SearchInfo.searchType, 0);
    core_.SetSearchChanged(0);
    core_.cbSearchNamesChange(-1);
    EXPECT_EQ(core_.SearchChanged(), 0);
}

// State 1 turns every editing control off. State 2 turns them back on unless a schedule is armed
// with an interval.
TEST_F(HXICoreTest, AgentStateSwitchesTheEditingControls) {
    auto allEditing = [&](bool on) {
        for (const char* n : kEditingControls)
            if (core_.c.IsEnabled(n) != on) return false;
        return true;
    };
    // btnMoveUp is switched on by hand, so the check below shows that state 1 leaves it alone
    // rather than it simply never having been enabled.
    core_.c.enabled["btnMoveUp"] = true;
    core_.SetAgentState(1);
    EXPECT_TRUE(allEditing(false));
    EXPECT_FALSE(core_.c.IsEnabled("Cleanup1"));
    // Untouched: message level, append, word edit, First, the log buttons.
    for (const char* n : {"ckNormal", "ckLogAppend", "edContains3", "btnMoveUp", "EditLog"})
        EXPECT_TRUE(core_.c.IsEnabled(n)) << n;

    // An armed schedule keeps them disabled.
    settings_.schedule.interval = 60;
    settings_.schedule.state = ScheduledExecutionInfo::Armed;
    core_.SetAgentState(2);
    EXPECT_TRUE(allEditing(false));
    // Without an interval the schedule is reset and the controls come back.
    settings_.schedule.interval = 0;
    core_.SetAgentState(2);
    EXPECT_EQ(settings_.schedule.state, ScheduledExecutionInfo::Idle);
    EXPECT_TRUE(allEditing(true));

    // After a download run the filter controls stay off.
    core_.cbSearchNamesChange(DownloadAll);
    // With DownloadAll selected before the run, the filter controls stay off after state 2. The
    // other editing controls, such as the host field and the search-type box, come back.
    core_.SetAgentState(1);
    core_.SetAgentState(2);
    EXPECT_FALSE(core_.c.IsEnabled("btnAdd"));
    EXPECT_FALSE(core_.c.IsEnabled("lbSearchFilter"));
    EXPECT_TRUE(core_.c.IsEnabled("ebHost"));
    EXPECT_TRUE(core_.c.IsEnabled("cbSearchNames"));
}

// On an empty home, Create shows the defaults: notebook page 3, port 119, a maximum of 400 with
// the track bar at 400, extension .TXT and level 1. Level 1 also reaches the shared MessageLevel.
// The open file is Default.sea, and no settings file is written.
TEST_F(HXICoreTest, FirstStartShowsDefaultsAndWritesNothing) {
    EXPECT_EQ(core_.c.notebookPage, 3);
    EXPECT_EQ(core_.c.port, "119");
    EXPECT_EQ(core_.c.maxArticles, "400");
    EXPECT_EQ(core_.c.trackPosition, 400);
    EXPECT_EQ(core_.c.extension, ".TXT");
    EXPECT_EQ(core_.c.levelChoice, 1);
    EXPECT_EQ(MessageLevel.load(), 1);
    EXPECT_EQ(core_.openFileName, "Default.sea");
    EXPECT_EQ(core_.SearchChanged(), 0);
    EXPECT_EQ(access(settings_.settingsPath.c_str(), F_OK), -1);
}

// StoreProgramOptions writes the window's fields to the settings file. A separate ioSetupInfo that
// loads from disk then reads the same values back.
TEST_F(HXICoreTest, OptionsRoundTripAndDamagedPage) {
    core_.c.host = "news.example";
    core_.c.port = "1119";
    core_.c.resultDirectory = home_.path("res");
    core_.c.extension = ".NWS";
    // The track bar position becomes the maximum-articles text, which reads back as "2500".
    core_.TrackBar1Change(2500);
    core_.SetLevelChoice(3);
    core_.c.appendLogs = true;
    core_.c.notebookPage = 1;
    core_.StoreProgramOptions();

    ioSetupInfo agentSide("Quenbarrow Edition", 1.0);
    ASSERT_EQ(agentSide.Load(), 1);
    EXPECT_STREQ(agentSide.host.c_str(), "news.example");
    EXPECT_STREQ(agentSide.port.c_str(), "1119");
    EXPECT_STREQ(agentSide.maxArticles.c_str(), "2500");
    EXPECT_STREQ(agentSide.resultExtension.c_str(), ".NWS");
    EXPECT_EQ(agentSide.messageLevel, 3);
    EXPECT_EQ(agentSide.appendLogs, 1);
    EXPECT_EQ(agentSide.notebookPage, 1);

    // When shown, a notebook page beyond the pages is replaced by the default page 3. The track
    // bar's selection end still follows the loaded maximum of 2500.
    agentSide.notebookPage = 17;
    core_.ShowProgramOptions(agentSide);
    EXPECT_EQ(core_.c.notebookPage, 3);
    EXPECT_EQ(core_.c.trackSelectionEnd, 2500);
}

// Restore defaults resets the window's fields: port 119, page 3, and a host other than the custom
// one. It leaves the logon user and the schedule interval in settings_ as they were.
TEST_F(HXICoreTest, DefaultsKeepLogonAndSchedule) {
    settings_.SetLogonUser("alice");
    settings_.schedule.interval = 30;
    core_.c.host = "elsewhere";
    settings_.host = "elsewhere";
    settings_.port = "9";
    core_.c.notebookPage = 0;
    core_.RestoreDefaultsClick();
    EXPECT_EQ(core_.c.port, "119");
    EXPECT_EQ(core_.c.notebookPage, 3);
    EXPECT_NE(core_.c.host, "elsewhere");
    EXPECT_STREQ(settings_.GetLogonUser().c_str(), "alice");
    EXPECT_EQ(settings_.schedule.interval, 30);
}

TEST_F(HXICoreTest, GroupListOperations) {
    core_.c.groups.lines = {"a", "b", "c"};
    core_.c.groups.selected = 0;
    core_.btnMoveUpClick();  // First on line 0: nothing moves, still changed
    EXPECT_EQ(core_.c.groups.lines, (StringList{"a", "b", "c"}));
    EXPECT_EQ(core_.SearchChanged(), 1);

    core_.c.groups.selected = 2;
    // Move up sends the selected line to the top rather than one step up: c at index 2 becomes
    // first and stays selected at 0.
    core_.btnMoveUpClick();
    EXPECT_EQ(core_.c.groups.lines, (StringList{"c", "a", "b"}));
    EXPECT_EQ(core_.c.groups.selected, 0);

    // Move down then sends the selected line to the bottom: c goes from index 0 to the end, giving
    // a b c, and the selection stays at index 0, now on a.
    core_.btnMoveDownClick();
    EXPECT_EQ(core_.c.groups.lines, (StringList{"a", "b", "c"}));
    EXPECT_EQ(core_.c.groups.selected, 0);

    // Clicking the list with a line selected enables btnMoveUp.
    core_.lbNewsGroupsSelectedClick();
    EXPECT_TRUE(core_.c.IsEnabled("btnMoveUp"));
    core_.c.groups.selected = 1;
    // Removing at index 1 twice drops b, leaving a c with 1 selected, then drops c. Only a is
    // left, and btnMoveDown ends disabled.
    core_.btnNGRemoveClick();
    core_.btnNGRemoveClick();
    EXPECT_EQ(core_.c.groups.lines, (StringList{"a"}));
    EXPECT_FALSE(core_.c.IsEnabled("btnMoveDown"));

    core_.SetSearchChanged(0);
    // With no selection, Remove changes nothing and does not mark the search changed. Empty clears
    // the list and does mark it.
    core_.c.groups.selected = -1;
    core_.btnNGRemoveClick();
    EXPECT_EQ(core_.SearchChanged(), 0);
    core_.btnNGEmptyClick();
    EXPECT_TRUE(core_.c.groups.lines.empty());
    EXPECT_EQ(core_.SearchChanged(), 1);
}

// Add refuses with an on-top information notice while the downloaded group list is missing. It
// opens the picker only once that file exists as a regular file with content.
TEST_F(HXICoreTest, AddGroupNeedsTheGroupList) {
    core_.btnNGAddClick();
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].caption, "Notice");
    EXPECT_EQ(services_.boxes[0].icon, platform::MsgIcon::Information);
    EXPECT_TRUE(services_.boxes[0].onTop);
    EXPECT_EQ(links_.pickerShown, 0);

    // HomeFile rewrites list into the path the core checks for the group list.
    zstring list("newsgroup.list.download");
    TheProductVersion.HomeFile(list);
    ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);  // never blocks, never counts
    core_.btnNGAddClick();
    EXPECT_EQ(links_.pickerShown, 0);
    unlink(list.c_str());
    // A regular file with one group line lets the picker open.
    ASSERT_TRUE(WriteFileBytes(list.c_str(), "alt.test 2 1 y\n"));
    core_.btnNGAddClick();
    EXPECT_EQ(links_.pickerShown, 1);
    EXPECT_EQ(services_.boxes.size(), 2u);
}

// Add checks the qualifier first and then the words. Each refusal shows one error box and adds no
// filter line.
TEST_F(HXICoreTest, AddRefusalsAndPhraseWarning) {
    struct {
        const char* qualifier;
        const char* words;
        const char* text;
    } cases[] = {
        {"", "word", "Please select a qualifier."},
        {"must contain", "", "Please enter in a word or phrase."},
    };
    for (auto& k : cases) {
        services_.boxes.clear();
        core_.c.qualifier = k.qualifier;
        core_.c.words = k.words;
        core_.btnAddClick();
        ASSERT_EQ(services_.boxes.size(), 1u);
        EXPECT_EQ(services_.boxes[0].caption, "Error");
        EXPECT_EQ(services_.boxes[0].text, k.text);
        EXPECT_EQ(services_.boxes[0].icon, platform::MsgIcon::Error);
        EXPECT_TRUE(core_.c.filter.lines.empty());
    }
    services_.boxes.clear();
    std::string warned;
    // A space and each of , . ; = set the warning, and the letters do not, so "a ,.;=b" gives
    // -!!!!!-.
    for (char key : std::string("a ,.;=b")) warned += core_.edContains3KeyPress(key) ? '!' : '-';
    EXPECT_EQ(warned, "-!!!!!-");
    EXPECT_EQ(core_.c.warning,
              "Phrases are treated as literal search blocks. Use another qualifier to separate "
              "search words.");
    EXPECT_TRUE(services_.boxes.empty());  // a line beside the field, no box
    // DismissWarning clears the text beside the field.
    core_.DismissWarning();
    EXPECT_EQ(core_.c.warning, "");
}

// Edit takes the selected plain line out of the list and puts its words and qualifier into the
// edit fields; "must not contain" maps to choice 2. Add then puts the line back at the end of the
// list and clears the words.
TEST_F(HXICoreTest, EditPlainLineThenAddMovesItToTheEnd) {
    core_.c.filter.lines = {" <must not contain> spam", " <must contain> jobs"};
    core_.c.filter.selected = 0;
    core_.btnEditClick();
    EXPECT_EQ(core_.c.words, "spam");
    EXPECT_EQ(core_.c.qualifier, "must not contain");
    EXPECT_EQ(core_.c.qualifierChoice, 2);
    EXPECT_TRUE(core_.c.IsEnabled("edContains3"));
    EXPECT_EQ(core_.c.filter.lines, (StringList{" <must contain> jobs"}));
    core_.btnAddClick();
    EXPECT_EQ(core_.c.filter.lines,
              (StringList{" <must contain> jobs", " <must not contain> spam"}));
    EXPECT_EQ(core_.c.words, "");
}

// An enhanced line opens the enhanced dialog with the whole line. Even on Cancel, the part after
// "> " goes into the word edit, which stays disabled. The line's own qualifier also replaces the
// one that was set before.
TEST_F(HXICoreTest, EditEnhancedLineAndCancel) {
    std::string line = EnhancedLine("must contain", {"apple", "pie tin"});
    // The part is the text after the closing bracket and the space that follows it.
    std::string part = line.substr(line.find('>') + 2);
    core_.c.filter.lines = {line, " <must contain> jobs"};
    core_.c.filter.selected = 0;
    core_.c.qualifier = "must not contain";
    links_.enhancedAnswer = 0;  // Cancel
    core_.btnEditClick();
    EXPECT_EQ(links_.enhancedGiven, line);
    EXPECT_EQ(core_.c.words, part);
    EXPECT_FALSE(core_.c.IsEnabled("edContains3"));
    EXPECT_EQ(core_.c.qualifier, "must contain");
    core_.btnAddClick();
    // Add with that part and qualifier rebuilds the same line at the end of the list.
    EXPECT_EQ(core_.c.filter.lines, (StringList{" <must contain> jobs", line}));
}

// Cancel leaves the word edit as it was before the dialog; only a word
// list keeps it disabled.
TEST_F(HXICoreTest, EnhancedSearchCancelLeavesTheWordEditAsItWas) {
    // Text in the word-list form the enhanced dialog returns. The last case shows that such text
    // keeps the edit disabled after Cancel.
    const std::string list = "ENHANCE(a)\t1 1 a\v+-";
    struct {
        const char* words;
        bool enabledBefore;
        std::string after;
        bool enabledAfter;
    } cases[] = {
        {"", true, "", true},
        {"apple", true, "apple", true},
        {"a > b", true, "a > b", true},
        {"x>", true, "x>", true},
        {list.c_str(), false, list, false},
    };
    links_.enhancedAnswer = 0;  // Cancel
    for (auto& k : cases) {
        SCOPED_TRACE(k.words);
        core_.c.words = k.words;
        // The enabled state is set for each case, so Cancel is seen to keep it as it was rather
        // than force it on.
        core_.c.enabled["edContains3"] = k.enabledBefore;
        core_.btnMoreWordsClick();
        EXPECT_EQ(core_.c.words, k.after);
        EXPECT_EQ(core_.c.IsEnabled("edContains3"), k.enabledAfter);
    }
}

// Okay stores the dialog's part in the word edit and disables the edit. Okay with an empty part
// enables the edit again.
TEST_F(HXICoreTest, EnhancedSearchOkayTakesTheWordList) {
    links_.enhancedAnswer = 1;
    links_.enhancedPart = "ENHANCE(a)\t1 1 a\v+-";
    core_.btnMoreWordsClick();
    EXPECT_EQ(core_.c.words, links_.enhancedPart);
    EXPECT_FALSE(core_.c.IsEnabled("edContains3"));
    links_.enhancedPart = "";
    core_.btnMoreWordsClick();
    EXPECT_TRUE(core_.c.IsEnabled("edContains3"));
}

// Saving clears the changed flag. Loading restores the groups, the filter and the type, shows the
// track bar that SearchRange needs, and clears the flag again.
TEST_F(HXICoreTest, SaveThenLoadAndAFailedLoadChangesNothing) {
    core_.c.groups.lines = {"alt.jobs", "comp.lang.c"};
    core_.c.filter.lines = {" <must contain> jobs"};
    core_.cbSearchNamesChange(SearchRange);
    std::string path = home_.path("jobs.sea");
    core_.SaveSearchFile(path.c_str());
    EXPECT_EQ(core_.SearchChanged(), 0);

    core_.btnNGEmptyClick();
    core_.btnEmptyClick();
    core_.cbSearchNamesChange(SearchNew);
    ASSERT_EQ(core_.LoadSearchFile(path.c_str()), 1);
    EXPECT_EQ(core_.c.groups.lines, (StringList{"alt.jobs", "comp.lang.c"}));
    EXPECT_EQ(core_.c.filter.lines, (StringList{" <must contain> jobs"}));
    EXPECT_EQ(core_.SearchInfo.searchType, SearchRange);
    EXPECT_TRUE(core_.c.IsVisible("TrackBar1"));
    EXPECT_EQ(core_.SearchChanged(), 0);

    // A failed load returns 0 and shows a box titled with the failure, with the path as its text.
    // The lists, the type and the changed flag stay as they were.
    core_.c.groups.lines.push_back("extra");
    core_.SetSearchChanged(1);
    std::string bad = home_.path("bad.sea");
    ASSERT_TRUE(WriteFileBytes(bad, "not a search file"));
    EXPECT_EQ(core_.LoadSearchFile(bad.c_str()), 0);
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].caption, "Unable to read this file.");
    EXPECT_EQ(services_.boxes[0].text, bad);
    EXPECT_EQ(core_.c.groups.lines.size(), 3u);
    EXPECT_EQ(core_.SearchInfo.searchType, SearchRange);
    EXPECT_EQ(core_.SearchChanged(), 1);

    std::string fifo = home_.path("pipe.sea");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Loading a FIFO also returns 0, without the test blocking.
    EXPECT_EQ(core_.LoadSearchFile(fifo.c_str()), 0);

    services_.boxes.clear();
    // Saving into a missing directory shows the save error and keeps the search marked changed.
    core_.SaveSearchFile(home_.path("missing/dir/x.sea").c_str());
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].caption, "Unable to save file.");
    EXPECT_EQ(core_.SearchChanged(), 1);
}

// While stop is enabled, load, save and delete each show a Notice and return before asking for a
// file, so the queued open answer stays unused.
TEST_F(HXICoreTest, FileMenuRefusesWhileStopIsEnabled) {
    links_.stopEnabled = true;
    services_.openAnswers.push_back(home_.path("x.sea"));
    core_.LoadSearch1Click();
    core_.SaveSearch1Click();
    core_.DeleteSearch1Click();
    ASSERT_EQ(services_.boxes.size(), 3u);
    EXPECT_EQ(services_.boxes[0].text,
              "Unable to load search file while search operation is scheduled.");
    EXPECT_EQ(services_.boxes[1].text,
              "Unable to save search file while search operation is scheduled.");
    EXPECT_EQ(services_.boxes[2].text,
              "Unable to delete search file while search operation is scheduled.");
    for (auto& b : services_.boxes) EXPECT_EQ(b.caption, "Notice");
    EXPECT_EQ(services_.openAnswers.size(), 1u);
}

TEST_F(HXICoreTest, SaveMenuAddsTheExtensionAndDeleteKeepsTheFileName) {
    // The save dialog's answer gets .sea appended, becomes openFileName, and is written to disk.
    services_.saveAnswers.push_back(home_.path("mine"));
    core_.SaveSearch1Click();
    EXPECT_EQ(core_.openFileName, home_.path("mine.sea"));
    EXPECT_EQ(access(home_.path("mine.sea").c_str(), F_OK), 0);

    std::string other = home_.path("other.txt");
    ASSERT_TRUE(WriteFileBytes(other, "x"));
    services_.openAnswers.push_back(other);
    // mrNo answers the question shown because other.txt is not a search file, so the file and
    // openFileName stay as they were.
    services_.boxAnswers.push_back(platform::mrNo);
    core_.DeleteSearch1Click();
    EXPECT_EQ(access(other.c_str(), F_OK), 0);
    EXPECT_EQ(core_.openFileName, home_.path("mine.sea"));
}

TEST_F(HXICoreTest, DeletingANonSearchFileAsksFirst) {
    std::string other = home_.path("notes.txt");
    ASSERT_TRUE(WriteFileBytes(other, "hello"));
    // Yes confirms removing a file that is not recognised as a search file.
    services_.boxAnswers.push_back(platform::mrYes);
    core_.DeleteSearchFile(other.c_str());
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].caption,
              "This file does not appear to be a search data file. Remove anyway?");
    EXPECT_EQ(services_.boxes[0].text, other);
    // Return answers No: its Yes deletes.
    EXPECT_EQ(services_.boxes[0].buttons, platform::MsgButtons::YesNoDefaultNo);
    EXPECT_EQ(access(other.c_str(), F_OK), -1);

    services_.boxes.clear();
    std::string sea = home_.path("real.sea");
    // A file written by ioSearchInfo::Save is recognised as a search file and deleted without a
    // question.
    ioSearchInfo().Save(sea.c_str());
    core_.DeleteSearchFile(sea.c_str());
    EXPECT_TRUE(services_.boxes.empty());
    EXPECT_EQ(access(sea.c_str(), F_OK), -1);

    services_.boxAnswers.push_back(platform::mrYes);
    // A missing file also gets the question. Once it is answered Yes, the failed removal brings a
    // second box.
    core_.DeleteSearchFile(home_.path("gone.sea").c_str());
    ASSERT_EQ(services_.boxes.size(), 2u);
    EXPECT_EQ(services_.boxes[1].caption, "Unable to remove file.");
}

// Cleanup asks once, then removes only the regular files at the top of the directory. The file in
// the subdirectory, the symlink, the symlink's target and the FIFO all stay.
TEST_F(HXICoreTest, CleanupDeletesOnlyRegularFiles) {
    std::string dir = home_.path("results");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_TRUE(WriteFileBytes(dir + "/a.TXT", "a"));
    ASSERT_TRUE(WriteFileBytes(dir + "/b.TXT", "b"));
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    ASSERT_TRUE(WriteFileBytes(dir + "/sub/keep.TXT", "k"));
    std::string target = home_.path("target.txt");
    ASSERT_TRUE(WriteFileBytes(target, "t"));
    ASSERT_EQ(symlink(target.c_str(), (dir + "/link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);

    core_.c.resultDirectory = dir;
    services_.boxAnswers.push_back(platform::mrOk);
    core_.CleanupResultDirectory();
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].caption, "Operation verification");
    EXPECT_EQ(services_.boxes[0].text, "Okay to delete all downloaded articles in " + dir + "?");
    EXPECT_EQ(access((dir + "/a.TXT").c_str(), F_OK), -1);
    EXPECT_EQ(access((dir + "/b.TXT").c_str(), F_OK), -1);
    EXPECT_EQ(access((dir + "/sub/keep.TXT").c_str(), F_OK), 0);
    EXPECT_EQ(access(target.c_str(), F_OK), 0);
    struct stat st;
    EXPECT_EQ(lstat((dir + "/link").c_str(), &st), 0);
    EXPECT_EQ(lstat((dir + "/fifo").c_str(), &st), 0);

    // Cancel deletes nothing.
    ASSERT_TRUE(WriteFileBytes(dir + "/c.TXT", "c"));
    // Cancelling the question deletes nothing.
    services_.boxAnswers.push_back(platform::mrCancel);
    core_.CleanupResultDirectory();
    EXPECT_EQ(access((dir + "/c.TXT").c_str(), F_OK), 0);

    // Refused without a question.
    services_.boxes.clear();
    std::string own;
    // TempDirectory fills own with the platform's temporary directory. It is refused like root,
    // the home with or without a slash, a relative path and a missing directory.
    platform::TempDirectory(own);
    for (std::string refused : {std::string("/"), home_.home(), home_.home() + "/", own,
                                std::string("relative"), home_.path("missing")}) {
        core_.c.resultDirectory = refused;
        int beeps = services_.beeps;
        core_.CleanupResultDirectory();
        // Each refusal beeps once and shows no box.
        EXPECT_EQ(services_.beeps, beeps + 1) << refused;
    }
    EXPECT_TRUE(services_.boxes.empty());
    EXPECT_EQ(DeleteDirectoryFiles(home_.path("missing").c_str()), 0);
}

// With stop enabled, the scheduler shows a Notice and the activity window, and it stores no
// settings even though the search is marked changed.
TEST_F(HXICoreTest, SchedulerButtonRefusesWhileStopIsEnabled) {
    links_.stopEnabled = true;
    core_.SetSearchChanged(1);
    core_.btnSearchSchedulerClick();
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].caption, "Notice");
    EXPECT_EQ(links_.activityShown, 1);
    EXPECT_EQ(access(settings_.settingsPath.c_str(), F_OK), -1);
}

TEST_F(HXICoreTest, SchedulerWithoutSearchFiles) {
    // Answer 1 takes the okay path. With an empty search-file list, the run is refused with one
    // box.
    links_.schedulerAnswer = 1;
    core_.btnSearchSchedulerClick();
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].text,
              "Unable to run Scheduler: No search-files in search-file list.");
    EXPECT_EQ(access(settings_.settingsPath.c_str(), F_OK), 0);  // stored before the dialog
}

// Closing during a run asks two questions in order. The first is an on-top warning whose Yes kills
// the agent and sets the armed schedule to Idle. The second is the save question, whose Yes saves
// to the dialog's path, clears the changed flag and lets the close go ahead with the settings
// stored.
TEST_F(HXICoreTest, ClosingDuringARunSavesTheConfirmedChanges) {
    links_.stopEnabled = true;
    settings_.schedule.interval = 10;
    settings_.schedule.state = ScheduledExecutionInfo::Armed;
    core_.c.groups.lines = {"alt.jobs"};
    core_.SetSearchChanged(1);
    std::string path = home_.path("close.sea");
    services_.saveAnswers.push_back(path);
    // The two answers are used in the order the boxes appear.
    services_.boxAnswers = {platform::mrYes, platform::mrYes};
    EXPECT_TRUE(core_.FormCloseQuery());
    EXPECT_EQ(links_.killed, 1);
    EXPECT_EQ(settings_.schedule.state, ScheduledExecutionInfo::Idle);
    ASSERT_EQ(services_.boxes.size(), 2u);
    EXPECT_EQ(services_.boxes[0].caption, "Warning");
    EXPECT_TRUE(services_.boxes[0].onTop);
    EXPECT_EQ(services_.boxes[1].text, "Do you want to save your search changes?");
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(core_.SearchChanged(), 0);
    EXPECT_EQ(access(settings_.settingsPath.c_str(), F_OK), 0);
}

// Escape at the save question answers neither: the window stays open with
// its changes, and nothing is saved.
TEST_F(HXICoreTest, ClosingWithoutAnAnswerToTheSaveQuestionKeepsTheWindow) {
    core_.c.groups.lines = {"alt.jobs"};
    core_.SetSearchChanged(1);
    services_.saveAnswers.push_back(home_.path("never.sea"));
    // mrCancel stands for Escape at the Yes/No save question.
    services_.boxAnswers = {platform::mrCancel};
    EXPECT_FALSE(core_.FormCloseQuery());
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].text, "Do you want to save your search changes?");
    EXPECT_EQ(services_.boxes[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(services_.saveAnswers.size(), 1u);  // no save dialog
    EXPECT_EQ(core_.SearchChanged(), 1);
    EXPECT_EQ(core_.c.groups.lines, StringList{"alt.jobs"});
    // No quits without saving.
    services_.boxAnswers = {platform::mrNo};
    EXPECT_TRUE(core_.FormCloseQuery());
    EXPECT_EQ(services_.saveAnswers.size(), 1u);
}

// With no answer queued for the warning, the close is refused: the agent is not killed and no
// settings are written.
TEST_F(HXICoreTest, ClosingAnswerNoKeepsTheWindow) {
    links_.stopEnabled = true;
    EXPECT_FALSE(core_.FormCloseQuery());
    EXPECT_EQ(links_.killed, 0);
    EXPECT_EQ(access(settings_.settingsPath.c_str(), F_OK), -1);
}

// Button1 empties the log: the old text goes and a "Log deleted." line is written. The chosen
// level stays at 1, and the activity window shows.
TEST_F(HXICoreTest, DeleteLogFileKeepsTheChosenLevel) {
    core_.SetLevelChoice(1);
    std::string log(HarvThread::GetLogFileName().c_str());
    ASSERT_TRUE(WriteFileBytes(log, "old line\r\n"));
    core_.Button1Click();
    EXPECT_EQ(MessageLevel.load(), 1);
    EXPECT_EQ(core_.c.levelChoice, 1);
    std::string now = ReadFileBytes(log);
    EXPECT_EQ(now.find("old line"), std::string::npos);
    EXPECT_NE(now.find("Log deleted."), std::string::npos);
    EXPECT_EQ(links_.activityShown, 1);
}

// Edit log and browse refuse missing targets with a box naming the path and open nothing. Once the
// log exists it is opened as a file, and an existing result directory is opened as a folder.
TEST_F(HXICoreTest, EditLogAndMatchesOpenOnlyWhatExists) {
    core_.EditLogClick();
    core_.c.resultDirectory = home_.path("nowhere");
    core_.BrowseResultDirectory();
    ASSERT_EQ(services_.boxes.size(), 2u);
    EXPECT_NE(services_.boxes[0].text.find(HarvThread::GetLogFileName().c_str()),
              std::string::npos);
    EXPECT_NE(services_.boxes[1].text.find(home_.path("nowhere") + "\n\nIt does not exist."),
              std::string::npos);
    EXPECT_TRUE(services_.openedFiles.empty());
    EXPECT_TRUE(services_.openedFolders.empty());

    std::string log(HarvThread::GetLogFileName().c_str());
    ASSERT_TRUE(WriteFileBytes(log, "x"));
    core_.EditLogClick();
    ASSERT_EQ(services_.openedFiles.size(), 1u);
    EXPECT_EQ(services_.openedFiles[0], log);
    core_.c.resultDirectory = home_.root();
    core_.BrowseResultDirectory();
    ASSERT_EQ(services_.openedFolders.size(), 1u);
}

// "Website..." opens the project's page, the README shipped with the
// program, through the desktop's opener; a failing opener brings its box.
TEST_F(HXICoreTest, WebsiteOpensTheProjectsPage) {
    // The page is opened as a file through the opener, not as a help context. It must be
    // ProjectPagePath, a README.md whose first line is the "# Harvox" heading.
    core_.WebsiteClick();
    EXPECT_TRUE(services_.helpContexts.empty());
    ASSERT_EQ(services_.openedFiles.size(), 1u);
    const std::string page = services_.openedFiles[0];
    EXPECT_EQ(page, ProjectPagePath());
    EXPECT_EQ(page.substr(page.size() - 10), "/README.md");
    EXPECT_EQ(ReadFileBytes(page).rfind("# Harvox\n", 0), 0u);
    EXPECT_TRUE(services_.boxes.empty());

    // openSucceeds false makes the fake opener fail, so the core shows a box that begins with the
    // path it could not open.
    services_.openSucceeds = false;
    core_.WebsiteClick();
    ASSERT_EQ(services_.boxes.size(), 1u);
    EXPECT_EQ(services_.boxes[0].text.rfind("Unable to open " + page + "\n\n", 0), 0u);
}

// GetRunInputs copies the group and filter lists into arrays. It carries the search type, and it
// carries the track bar's maximum as text, so 700 becomes "700".
TEST_F(HXICoreTest, RunInputsAreTheWindowsLists) {
    core_.c.groups.lines = {"g1", "g2"};
    core_.c.filter.lines = {" <must contain> x"};
    core_.cbSearchNamesChange(DownloadRange);
    core_.TrackBar1Change(700);
    RunWindowInputs in = core_.GetRunInputs();
    ASSERT_EQ(in.groups.Count(), 2u);
    EXPECT_STREQ(in.groups[1].c_str(), "g2");
    ASSERT_EQ(in.filterLines.Count(), 1u);
    EXPECT_EQ(in.searchType, DownloadRange);
    EXPECT_STREQ(in.maxArticles.c_str(), "700");
}

}  // namespace
