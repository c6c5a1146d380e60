// The whole program as its users use it, against the private INN2 server:
// every window created as at start-up, the real widgets driven (typing,
// clicks, list picks), the agent's runs on the server, the files they leave,
// a quit and a second start on the same home, and a schedule of saved
// searches on a manual clock.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QTabBar>
#include <QTimer>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agent/NewsSearch.h"
#include "agent/SearchTypes.h"
#include "platform/Directories.h"
#include "tests/support/InnServer.h"
#include "tests/ui/EndToEndDriver.h"
#include "ui/uExtendedSearch.h"
#include "ui/uHarvScheduler.h"
#include "ui/uLocalSearch.h"

using namespace endtoend;

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Articles of one group: the Message-IDs of those that hold the word.
struct Posted {
    std::vector<std::string> matching;
};

// Posts one article per entry: true holds the word, false does not.
bool PostArticles(InnServer& inn, const std::string& group, const std::string& word,
                  const std::string& subject, const std::vector<bool>& pattern, int& serial,
                  Posted& posted) {
    for (bool holds : pattern) {
        InnArticle a;
        a.subject = subject + " " + std::to_string(++serial);
        a.body = holds ? "first line\nthe " + word + " is here\nlast line\n"
                       : "first line\nnothing of note\n";
        if (inn.Post(group, a) <= 0) {
            // The reader connection of `inn` does not see the first articles
            // of a group that had none when it opened; a new one does.
            InnServer fresh;
            long number = a.messageId.empty() ? -1 : fresh.ArticleNumber(group, a.messageId);
            if (number <= 0) return false;
        }
        if (holds) posted.matching.push_back(a.messageId);
    }
    std::sort(posted.matching.begin(), posted.matching.end());
    return true;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override { BeforeProgramStart(services_); }
    void TearDown() override { AfterProgramEnd(windows_); }

    // A start of the program: the settings with their defaults, every
    // window created in start-up order, the main window shown.
    void StartProgram() {
        CreateSetupInfo();
        windows_ = std::make_unique<HarvoxWindows>();
        windows_->Create(*SetupInfo);
        windows_->main->show();
        ProcessQtEvents();
    }
    // Quit with the main window's "Quit", then what the program does at exit.
    bool QuitProgram() {
        main().TabbedNotebook1->setCurrentIndex(0);
        main().btnExit->click();
        ProcessQtEvents();
        const bool closed = !main().isVisible();
        windows_->Destroy();
        windows_.reset();
        DestroySetupInfo();
        return closed;
    }

    THXI01& main() { return *windows_->main; }
    THarvoxLog& activity() { return *windows_->activity; }
    TNGSelect& picker() { return *windows_->picker; }

    std::string SettingsFile() const { return home_.config() + "/harvox/QMS_HX.zYz"; }

    // The counters under "Results", in the order Qualified, Rejected,
    // Errors, Duplicates.
    std::vector<std::string> Results() {
        return {Text(activity().stQualified), Text(activity().stRejected),
                Text(activity().stWithdrawn), Text(activity().stDuplicates)};
    }

    TestHome home_;
    FakeWindowServices services_;
    std::unique_ptr<HarvoxWindows> windows_;
};

TEST_F(EndToEnd, FirstStartListPickFilterSearchSearchNewLocalResultsQuitAndStartAgain) {
    InnServer inn;
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    const std::string group = InnServer::UniqueGroupName("e2e-walk");
    const std::string other = InnServer::UniqueGroupName("e2e-other");
    ASSERT_TRUE(inn.CreateGroup(group)) << inn.Error();
    ASSERT_TRUE(inn.CreateGroup(other)) << inn.Error();
    // A reader connection lists the groups that exist when it opens.
    inn = InnServer();
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    const std::string word = "harvoxkiwi";
    int serial = 0;
    Posted first;
    // The last one holds the word: Search New looks at it again next time.
    ASSERT_TRUE(PostArticles(inn, group, word, "Kiwi news", {true, false, true, false, true},
                             serial, first))
        << inn.Error();
    Posted decoy;
    int otherSerial = 0;
    ASSERT_TRUE(PostArticles(inn, other, word, "Other news", {true}, otherSerial, decoy))
        << inn.Error();

    // A first start with no files: only the main window shows, on the
    // Program Options page, and nothing is written.
    ASSERT_FALSE(Exists(SettingsFile()));
    StartProgram();
    EXPECT_TRUE(main().isVisible());
    for (QWidget* w : std::vector<QWidget*>{&activity(), &picker(), windows_->localResults.get()})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_EQ(main().TabbedNotebook1->currentIndex(), 3);
    EXPECT_EQ(Text(main().ebPort), "119");
    EXPECT_EQ(main().lbNewsGroupsSelected->count(), 0);
    EXPECT_EQ(main().lbSearchFilter->count(), 0);
    EXPECT_FALSE(Exists(SettingsFile()));
    const std::string results = Text(main().ebOutputDirectory);
    ASSERT_FALSE(results.empty());

    SetServer(main(), inn.Host(), inn.Port());

    // "Show Harvox", then "Get new list" downloads the server's group list.
    main().TabbedNotebook1->setCurrentIndex(0);
    main().btnSearchNow->click();
    ASSERT_TRUE(activity().isVisible());
    activity().btnGetNewList->click();
    EXPECT_FALSE(activity().btnGetNewList->isEnabled());
    ASSERT_TRUE(WaitForRunEnd(services_, activity())) << BoxesSince(services_, 0);
    EXPECT_TRUE(services_.boxes.empty()) << BoxesSince(services_, 0);
    EXPECT_TRUE(Exists(SettingsFile()));  // saved at the start of the run
    const std::string list = ReadFileBytes(NewsSearch::GroupListPath().c_str());
    EXPECT_NE(list.find("\n" + group + " "), std::string::npos);
    EXPECT_EQ(LinesEndingWith(activity().lbHarvoxMessages, "Harvox Deactivated."), 1);
    EXPECT_NE(Text(activity().stQualified), "000000");  // the list's parts

    // The picker finds the group by key; "Select" puts it in the groups.
    std::string why;
    ASSERT_TRUE(PickGroup(services_, main(), picker(), "e2e-walk", group, why)) << why;
    EXPECT_FALSE(picker().isVisible());
    EXPECT_EQ(Lines(main().lbNewsGroupsSelected), std::vector<std::string>{group});
    EXPECT_TRUE(RowsShown(main().lbNewsGroupsSelected));

    // The filter: "must contain" the word, from the Search Filter page.
    AddMustContain(main(), word);
    EXPECT_EQ(Lines(main().lbSearchFilter), std::vector<std::string>{" <must contain> " + word});
    EXPECT_TRUE(RowsShown(main().lbSearchFilter));
    EXPECT_EQ(main().cbSearchNames->currentIndex(), SearchNew);

    // Search: the counters match the articles saved in the result directory.
    activity().btnResetResults->click();
    activity().btnSearchNow->click();
    EXPECT_FALSE(main().btnNGAdd->isEnabled());  // editing is off during the run
    ASSERT_TRUE(WaitForRunEnd(services_, activity())) << BoxesSince(services_, 0);
    EXPECT_TRUE(services_.boxes.empty()) << BoxesSince(services_, 0);
    EXPECT_TRUE(main().btnNGAdd->isEnabled());
    EXPECT_EQ(Results(), (std::vector<std::string>{"000003", "000002", "000000", "000000"}));
    EXPECT_EQ(Text(activity().stGroupsTotal), "000001");
    EXPECT_EQ(Text(activity().stGroupsSearched), "000001");
    EXPECT_EQ(Text(activity().ebpwStatus), "   [ DONE ]");
    EXPECT_EQ(FilesIn(results),
              (std::vector<std::string>{"Kiwi news 1.TXT", "Kiwi news 3.TXT", "Kiwi news 5.TXT"}));
    EXPECT_EQ(SavedMessageIds(results), first.matching);

    // Newer articles; a second Search New finds only those (and looks at
    // the last one of the first run again: already saved).
    Posted newer;
    ASSERT_TRUE(PostArticles(inn, group, word, "Kiwi news", {false, true, true}, serial, newer))
        << inn.Error();
    activity().btnResetResults->click();
    activity().btnSearchNow->click();
    ASSERT_TRUE(WaitForRunEnd(services_, activity())) << BoxesSince(services_, 0);
    EXPECT_TRUE(services_.boxes.empty()) << BoxesSince(services_, 0);
    EXPECT_EQ(Results(), (std::vector<std::string>{"000003", "000001", "000000", "000001"}));
    const std::vector<std::string> all = {"Kiwi news 1.TXT", "Kiwi news 3.TXT", "Kiwi news 5.TXT",
                                          "Kiwi news 7.TXT", "Kiwi news 8.TXT"};
    EXPECT_EQ(FilesIn(results), all);
    std::vector<std::string> ids = first.matching;
    ids.insert(ids.end(), newer.matching.begin(), newer.matching.end());
    EXPECT_EQ(SavedMessageIds(results), Sorted(ids));

    // "Matches" opens the result directory.
    main().TabbedNotebook1->setCurrentIndex(0);
    main().btnLocalSearch->click();
    EXPECT_EQ(services_.openedFolders, std::vector<std::string>{results});

    // A Local Search over the result directory: "Local Search Results"
    // lists every saved article, the newer ones among them.
    ChooseSearchType(main(), LocalSearch);
    EXPECT_EQ(main().cbSearchNames->currentIndex(), LocalSearch);
    main().TabbedNotebook1->setCurrentIndex(0);
    EXPECT_TRUE(main().btnLocalSearchResults->isVisible());
    TLocalSearchResults& local = *windows_->localResults;
    activity().btnSearchNow->click();
    EXPECT_TRUE(local.isVisible());  // shown at the start, once
    ASSERT_TRUE(WaitForRunEnd(services_, activity())) << BoxesSince(services_, 0);
    ASSERT_TRUE(WaitUntil(
        services_, [&] { return local.lbLocalFiles->count() == 5; }, 10));
    std::vector<std::string> listed = Lines(local.lbLocalFiles);
    std::vector<std::string> expected;
    for (const std::string& name : all) expected.push_back(results + "/" + name);
    EXPECT_EQ(Sorted(listed), expected);
    EXPECT_EQ(Text(local.ebSubject), HeaderValue(listed[0], "Subject"));
    main().btnLocalSearchResults->click();
    EXPECT_FALSE(local.isVisible());
    main().btnLocalSearchResults->click();
    EXPECT_TRUE(local.isVisible());
    EXPECT_EQ(Lines(local.lbLocalFiles), listed);
    local.lbLocalFiles->setCurrentRow(static_cast<int>(
        std::find(listed.begin(), listed.end(), results + "/Kiwi news 8.TXT") - listed.begin()));
    EXPECT_EQ(Text(local.ebSubject), "Kiwi news 8");
    EXPECT_TRUE(services_.boxes.empty()) << BoxesSince(services_, 0);

    // Quit; the options are saved, the search when the user answers Yes.
    ChooseSearchType(main(), SearchNew);
    main().TabbedNotebook1->setCurrentIndex(3);
    EXPECT_TRUE(main().ckNormal->isChecked());
    main().ckLevel1->click();
    main().ckLogAppend->click();
    const std::string seaFile = home_.path("kiwi.sea");
    services_.boxAnswers.push_back(platform::mrYes);
    services_.saveAnswers.push_back(seaFile);
    ASSERT_TRUE(QuitProgram());
    ASSERT_EQ(services_.boxes.size(), 1u) << BoxesSince(services_, 0);
    EXPECT_EQ(services_.boxes[0].caption, "Notice");
    EXPECT_EQ(services_.boxes[0].text, "Do you want to save your search changes?");
    EXPECT_TRUE(Exists(seaFile));

    // Start again on the same home: the settings come back at once, the
    // groups and the filter with "Load search".
    StartProgram();
    EXPECT_EQ(Text(main().ebHost), inn.Host());
    EXPECT_EQ(Text(main().ebPort), std::to_string(inn.Port()));
    EXPECT_EQ(Text(main().ebOutputDirectory), results);
    EXPECT_TRUE(main().ckLevel1->isChecked());
    EXPECT_TRUE(main().ckLogAppend->isChecked());
    EXPECT_EQ(main().TabbedNotebook1->currentIndex(), 0);  // the page shown at the quit
    EXPECT_EQ(main().lbNewsGroupsSelected->count(), 0);
    services_.openAnswers.push_back(seaFile);
    main().LoadSearch1->trigger();
    EXPECT_EQ(Lines(main().lbNewsGroupsSelected), std::vector<std::string>{group});
    EXPECT_EQ(Lines(main().lbSearchFilter), std::vector<std::string>{" <must contain> " + word});
    EXPECT_EQ(main().cbSearchNames->currentIndex(), SearchNew);
    EXPECT_EQ(main().SearchChanged(), 0);

    // The groups' resume state came back too: the next Search New goes on
    // from the last article seen before the quit.
    Posted latest;
    ASSERT_TRUE(PostArticles(inn, group, word, "Kiwi news", {true}, serial, latest)) << inn.Error();
    main().btnSearchNow->click();
    EXPECT_EQ(activity().btnSearchNow->text().toStdString(), "Search New");
    activity().btnSearchNow->click();
    ASSERT_TRUE(WaitForRunEnd(services_, activity())) << BoxesSince(services_, 1);
    EXPECT_EQ(Results(), (std::vector<std::string>{"000002", "000000", "000000", "000001"}));
    std::vector<std::string> now = all;
    now.push_back("Kiwi news 9.TXT");
    EXPECT_EQ(FilesIn(results), now);
    EXPECT_EQ(services_.boxes.size(), 1u) << BoxesSince(services_, 1);
}

// Two saved searches on a schedule every minute, the activity window's clock
// set by hand: the first runs at once, the second a minute after the first
// ended, then the first again.
TEST_F(EndToEnd, ScheduleOfTwoSavedSearchesEveryMinuteRunsBothAndStepsBackToTheFirst) {
    // Half past a minute: the start the dialog shows (whole minutes) is past.
    services_.clock = services_.clock / 60 * 60 + 30;
    InnServer inn;
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    const std::string groupA = InnServer::UniqueGroupName("e2e-sched-a");
    const std::string groupB = InnServer::UniqueGroupName("e2e-sched-b");
    ASSERT_TRUE(inn.CreateGroup(groupA)) << inn.Error();
    ASSERT_TRUE(inn.CreateGroup(groupB)) << inn.Error();
    inn = InnServer();
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    int serialA = 0, serialB = 0;
    Posted plums, figs, plumsInB;
    ASSERT_TRUE(
        PostArticles(inn, groupA, "harvoxplum", "Plum", {true, false, true}, serialA, plums))
        << inn.Error();
    ASSERT_TRUE(PostArticles(inn, groupB, "harvoxfig", "Fig", {true}, serialB, figs))
        << inn.Error();
    ASSERT_TRUE(PostArticles(inn, groupB, "harvoxplum", "Fig", {true}, serialB, plumsInB))
        << inn.Error();

    StartProgram();
    SetServer(main(), inn.Host(), inn.Port());
    const std::string results = Text(main().ebOutputDirectory);
    main().TabbedNotebook1->setCurrentIndex(0);
    main().btnSearchNow->click();
    activity().btnGetNewList->click();
    ASSERT_TRUE(WaitForRunEnd(services_, activity())) << BoxesSince(services_, 0);

    // Two searches, each saved with "Save search".
    const std::string seaA = home_.path("plums.sea"), seaB = home_.path("figs.sea");
    std::string why;
    ASSERT_TRUE(PickGroup(services_, main(), picker(), groupA, groupA, why)) << why;
    AddMustContain(main(), "harvoxplum");
    services_.saveAnswers.push_back(seaA);
    main().SaveSearch1->trigger();
    main().TabbedNotebook1->setCurrentIndex(1);
    main().btnNGEmpty->click();
    main().TabbedNotebook1->setCurrentIndex(2);
    main().btnEmpty->click();
    ASSERT_TRUE(PickGroup(services_, main(), picker(), groupB, groupB, why)) << why;
    AddMustContain(main(), "harvoxfig");
    services_.saveAnswers.push_back(seaB);
    main().SaveSearch1->trigger();
    ASSERT_TRUE(Exists(seaA) && Exists(seaB));
    EXPECT_EQ(main().SearchChanged(), 0);
    EXPECT_TRUE(services_.boxes.empty()) << BoxesSince(services_, 0);

    // The scheduler: every 1 minute, the two files added with "+", Okay.
    THarvSchedulerForm& dialog = *windows_->scheduler;
    bool filled = false;
    QTimer::singleShot(0, &dialog, [&] {
        if (!dialog.isVisible()) return dialog.reject();
        TypeInto(dialog.ebIntervalInMinutes, "1");
        services_.openAnswers = {seaA, seaB};
        dialog.Button1->click();
        dialog.Button1->click();
        filled = dialog.lbSearches->count() == 2;
        dialog.btnOkay->click();
    });
    main().TabbedNotebook1->setCurrentIndex(0);
    main().btnSearchScheduler->click();
    ASSERT_TRUE(filled);
    EXPECT_TRUE(services_.boxes.empty()) << BoxesSince(services_, 0);
    ScheduledExecutionInfo& schedule = SetupInfo->schedule;
    EXPECT_EQ(schedule.interval, 1);
    ASSERT_EQ(schedule.searchFiles.Count(), 2u);
    EXPECT_STREQ(schedule.searchFiles[0].c_str(), seaA.c_str());
    EXPECT_STREQ(schedule.searchFiles[1].c_str(), seaB.c_str());
    EXPECT_TRUE(activity().isVisible());
    EXPECT_FALSE(main().btnNGAdd->isEnabled());  // editing is off while armed

    const std::string loadedA = ": Loaded search file: \"" + seaA + "\".";
    const std::string loadedB = ": Loaded search file: \"" + seaB + "\".";
    // A scheduled run is over: its lines taken, the schedule armed again for
    // the file, due one interval from now.
    auto scheduledRunOver = [&](unsigned int nextFile) {
        return WaitUntil(
            services_,
            [&] {
                return !IsAgentRunning() && activity().Core().QueuedCount() == 0 &&
                       activity().Core().idle == 1 &&
                       schedule.state == ScheduledExecutionInfo::Armed &&
                       schedule.fileIndex == nextFile && schedule.nextRun > services_.clock;
            },
            90);
    };
    // What the wait saw last, for a failure.
    auto scheduleSeen = [&] {
        std::string seen = "agent running " + std::to_string(IsAgentRunning()) + ", queued " +
                           std::to_string(activity().Core().QueuedCount()) + ", idle " +
                           std::to_string(activity().Core().idle) + ", schedule state " +
                           std::to_string(schedule.state) + ", file " +
                           std::to_string(schedule.fileIndex) + ", next run " +
                           std::to_string(schedule.nextRun) + ", clock " +
                           std::to_string(services_.clock) + "; activity lines:";
        for (const std::string& line : Lines(activity().lbHarvoxMessages)) seen += "\n  " + line;
        return seen + "\n  boxes: " + BoxesSince(services_, 0);
    };
    auto countdownShown = [&] {
        // A tick of the activity window after the arming shows it.
        EXPECT_TRUE(WaitUntil(
            services_,
            [&] {
                return activity().stTimerCaption->text() == "Next Run Time" &&
                       Text(activity().stElapsedTime) == "00:01:00";
            },
            20));
        EXPECT_EQ(schedule.nextRun, services_.clock + 60);
        EXPECT_EQ(activity().stTimerCaption->text().toStdString(), "Next Run Time");
        EXPECT_EQ(Text(activity().stElapsedTime), "00:01:00");
        EXPECT_TRUE(activity().btnStop->isEnabled());
        EXPECT_TRUE(activity().btnSearchNow->isEnabled());
        EXPECT_EQ(activity().btnSearchNow->text().toStdString(), "Search Now");
        EXPECT_FALSE(activity().btnGetNewList->isEnabled());
    };

    // The first file runs at once.
    ASSERT_TRUE(scheduledRunOver(1)) << scheduleSeen();
    EXPECT_EQ(LinesEndingWith(activity().lbHarvoxMessages, loadedA), 1);
    EXPECT_EQ(Lines(main().lbNewsGroupsSelected), std::vector<std::string>{groupA});
    EXPECT_EQ(FilesIn(results), (std::vector<std::string>{"Plum 1.TXT", "Plum 3.TXT"}));
    countdownShown();

    // Not yet due: nothing starts.
    services_.clock += 59;
    // Once a tick has seen the new time, and a while after it.
    EXPECT_TRUE(WaitUntil(
        services_, [&] { return Text(activity().stElapsedTime) == "00:00:01"; }, 20));
    ProcessQtEvents(600);
    EXPECT_EQ(LinesEndingWith(activity().lbHarvoxMessages, loadedB), 0);
    EXPECT_EQ(Text(activity().stElapsedTime), "00:00:01");

    // A minute after the first run's end: the second file.
    services_.clock += 1;
    ASSERT_TRUE(scheduledRunOver(0)) << scheduleSeen();
    EXPECT_EQ(LinesEndingWith(activity().lbHarvoxMessages, loadedB), 1);
    EXPECT_EQ(Lines(main().lbNewsGroupsSelected), std::vector<std::string>{groupB});
    EXPECT_EQ(Lines(main().lbSearchFilter), std::vector<std::string>{" <must contain> harvoxfig"});
    EXPECT_EQ(FilesIn(results),
              (std::vector<std::string>{"Fig 1.TXT", "Plum 1.TXT", "Plum 3.TXT"}));
    countdownShown();

    // Back to the first: nothing newer in its group, nothing saved.
    services_.clock += 60;
    ASSERT_TRUE(scheduledRunOver(1)) << scheduleSeen();
    EXPECT_EQ(LinesEndingWith(activity().lbHarvoxMessages, loadedA), 2);
    EXPECT_EQ(Lines(main().lbNewsGroupsSelected), std::vector<std::string>{groupA});
    EXPECT_EQ(FilesIn(results),
              (std::vector<std::string>{"Fig 1.TXT", "Plum 1.TXT", "Plum 3.TXT"}));
    countdownShown();
    EXPECT_TRUE(services_.boxes.empty()) << BoxesSince(services_, 0);

    // Stop ends the schedule and gives the editing controls back.
    activity().btnStop->click();
    EXPECT_EQ(schedule.state, ScheduledExecutionInfo::Idle);
    ASSERT_TRUE(WaitForRunEnd(services_, activity()));
    EXPECT_TRUE(main().btnNGAdd->isEnabled());
    EXPECT_TRUE(activity().btnGetNewList->isEnabled());
    services_.clock += 600;
    ProcessQtEvents(600);
    EXPECT_EQ(LinesEndingWith(activity().lbHarvoxMessages, loadedB), 1);
}

// The pictures of the README, taken along a run of the program on a server
// of its own: scripts/screenshot.sh runs this under Xvfb with
// HARVOX_SCREENSHOTS naming the directory and HARVOX_INN_STATE its INN2.
// The environment of a user's fresh home for the program: no TMPDIR and no
// XDG folders, HOME the one given; put back at the end.
class FreshUserEnvironment {
public:
    explicit FreshUserEnvironment(const char* home) {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::unsetenv("TMPDIR");
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        if (home && *home) ::setenv("HOME", home, 1);
    }
    ~FreshUserEnvironment() {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                ::setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
    }
    FreshUserEnvironment(const FreshUserEnvironment&) = delete;
    FreshUserEnvironment& operator=(const FreshUserEnvironment&) = delete;

private:
    static constexpr const char* kNames[] = {"TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"};
    std::vector<std::optional<std::string>> saved_;
};

// Run by scripts/screenshot.sh in a private /tmp and /home: the program
// sees a fresh home as a user has it (HARVOX_SCREENSHOT_HOME), with the
// result directory and the search files in their default places.
TEST_F(EndToEnd, DISABLED_Screenshots) {
    const char* dir = std::getenv("HARVOX_SCREENSHOTS");
    ASSERT_TRUE(dir && *dir) << "HARVOX_SCREENSHOTS names the directory of the pictures";
    const QString out = QString::fromUtf8(dir);
    ASSERT_TRUE(QDir().mkpath(out));
    auto save = [&](QWidget& w, const char* name) {
        ProcessQtEvents(100);
        EXPECT_TRUE(w.grab().save(out + "/" + name)) << name;
    };
    const FreshUserEnvironment user(std::getenv("HARVOX_SCREENSHOT_HOME"));

    InnServer inn;
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    const std::vector<std::string> searched = {"demo.jobs.offered", "demo.jobs.wanted",
                                               "demo.jobs.contract"};
    std::vector<std::string> all = searched;
    for (const char* g :
         {"demo.jobs.discuss", "demo.recipes", "demo.jobs.europe", "misc.jobs.misc"})
        all.push_back(g);
    for (const std::string& g : all) inn.CreateGroup(g);  // may be there from an earlier run
    inn = InnServer();
    ASSERT_TRUE(inn.Ok()) << inn.Error();
    for (const std::string& g : searched) {
        std::vector<InnArticle> articles(1500);
        for (std::size_t i = 0; i < articles.size(); ++i) {
            InnArticle& a = articles[i];
            const bool engineer = i % 4 == 0;
            a.subject = engineer ? "Engineer position " + std::to_string(i)
                                 : "Weekly digest " + std::to_string(i);
            a.from = "Recruiter <desk@example.invalid>";
            a.body = engineer ? (i % 12 == 0 ? "An unpaid engineer internship.\n"
                                             : "We look for an engineer.\n")
                              : "Nothing new this week.\n" + InnServer::MakeBody(1500, g);
        }
        ASSERT_EQ(inn.PostMany(g, articles), articles.size()) << inn.Error();
    }

    // Each main-window picture is the window as a start of the program shows
    // it, on the page the settings hold: a first start shows Program Options.
    StartProgram();
    save(main(), "main-program-options.png");
    SetServer(main(), inn.Host(), inn.Port());
    main().TabbedNotebook1->setCurrentIndex(0);
    main().btnSearchNow->click();
    activity().btnGetNewList->click();
    ASSERT_TRUE(WaitForRunEnd(services_, activity()));

    // The picker with the "jobs" groups; three are picked.
    main().TabbedNotebook1->setCurrentIndex(1);
    main().btnNGAdd->click();
    TypeInto(picker().ebMatch, "jobs");
    picker().btnLookupKeyNow->click();
    ASSERT_TRUE(WaitUntil(services_, [&] {
        return !picker().Core().LoaderRunning() && services_.posted.Pending() == 0 &&
               Contains(Lines(picker().lbNewsGroups), searched[0]);
    }));
    for (auto g = searched.rbegin(); g != searched.rend(); ++g) {
        const std::vector<std::string> listed = Lines(picker().lbNewsGroups);
        picker().lbNewsGroups->setCurrentRow(
            static_cast<int>(std::find(listed.begin(), listed.end(), *g) - listed.begin()));
        if (*g == searched.front()) save(picker(), "picker.png");
        picker().btnSelect->click();
    }
    picker().btnDone->click();

    AddMustContain(main(), "engineer");
    main().rbMustNotContain->click();
    TypeInto(main().edContains3, "unpaid");
    main().btnAdd->click();
    // An enhanced line: one or more of three words, made in its dialog.
    TuEnhancedSearch& enhanced = *windows_->enhancedSearch;
    QTimer::singleShot(0, &enhanced, [&] {
        for (const char* word : {"remote", "contract", "part-time"}) {
            TypeInto(enhanced.ebWord, word);
            enhanced.btnButton1->click();
        }
        enhanced.ckOneOrMore->click();
        enhanced.lbWordList->setCurrentRow(1);
        save(enhanced, "enhanced-search.png");
        enhanced.btnOkay->click();
    });
    main().rbMustNotContain->click();
    main().btnMoreWords->click();
    main().btnAdd->click();
    ASSERT_EQ(main().lbSearchFilter->count(), 3);
    main().TabbedNotebook1->tabBar()->setCurrentIndex(1);
    save(main(), "main-search-groups.png");
    main().TabbedNotebook1->tabBar()->setCurrentIndex(2);
    main().lbSearchFilter->setCurrentRow(2);
    save(main(), "main-search-filter.png");
    // Saved where the dialog starts on a fresh home.
    std::string config;
    ASSERT_TRUE(platform::ConfigDirectory(config));
    const std::string seaWeekday = config + "/jobs.sea", seaWeekend = config + "/weekend.sea";
    services_.saveAnswers = {seaWeekday, seaWeekend};
    main().SaveSearch1->trigger();
    main().SaveSearch1->trigger();

    // The activity window in the middle of the run, the search type chosen.
    ChooseSearchType(main(), SearchAll);
    ASSERT_EQ(activity().btnSearchNow->text().toStdString(), "Search All");
    // The list is in, the search type chosen: the button carries its name.
    save(activity(), "activity.png");
    activity().btnResetResults->click();
    activity().btnSearchNow->click();
    // The clock follows the real one here, so the run's clock counts.
    ASSERT_TRUE(WaitUntil(services_, [&] {
        services_.clock = std::time(nullptr);
        return activity().Core().counts[HarvoxLogCore::GroupsSearched] >= 2 || !IsAgentRunning();
    }));
    ASSERT_TRUE(IsAgentRunning()) << "the run ended before its picture";
    save(activity(), "activity-run.png");
    ASSERT_TRUE(WaitForRunEnd(services_, activity(), 300));

    // The saved articles in the result directory, as a Local Search over it
    // lists them.
    const std::string results = Text(main().ebOutputDirectory);
    ASSERT_FALSE(FilesIn(results).empty());
    ChooseSearchType(main(), LocalSearch);
    TLocalSearchResults& local = *windows_->localResults;
    activity().btnSearchNow->click();
    ASSERT_TRUE(WaitForRunEnd(services_, activity()));
    ASSERT_TRUE(WaitUntil(
        services_, [&] { return local.lbLocalFiles->count() > 0; }, 10));
    local.lbLocalFiles->setCurrentRow(2);
    save(local, "saved-articles.png");
    local.hide();
    ChooseSearchType(main(), SearchNew);

    // The scheduler with both saved searches, every hour; cancelled.
    THarvSchedulerForm& dialog = *windows_->scheduler;
    bool shown = false;
    QTimer::singleShot(0, &dialog, [&] {
        if (!dialog.isVisible()) return dialog.reject();
        TypeInto(dialog.ebIntervalInMinutes, "60");
        services_.openAnswers = {seaWeekday, seaWeekend};
        dialog.Button1->click();
        dialog.Button1->click();
        dialog.lbSearches->setCurrentRow(0);
        save(dialog, "scheduler.png");
        shown = true;
        dialog.btnCancel->click();
    });
    main().TabbedNotebook1->setCurrentIndex(0);
    main().btnSearchScheduler->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(SetupInfo->schedule.state, ScheduledExecutionInfo::Idle);

    // Quit on Search Operations; the next start shows that page.
    ASSERT_TRUE(QuitProgram());
    StartProgram();
    ASSERT_EQ(main().TabbedNotebook1->currentIndex(), 0);
    save(main(), "main-search-operations.png");
}

}  // namespace
