// The main window THXI01: four notebook pages (Search Operations, Search
// Groups, Search Filter, Program Options) and the File, Results and Help
// menus. Its behaviour lives in HXICore; the form shows the core's controls
// and forwards its events.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <map>
#include <memory>
#include <string>

#include "ui/HXICore.h"
#include "ui/MainWindowLink.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QCheckBox;
class QShortcut;
class QSlider;
class QTimer;
class QTabWidget;
class THarvoxLog;

class THXI01 : public QMainWindow, public MainWindowLink, private HXIWindowLinks {
    Q_OBJECT

public:
    explicit THXI01(ioSetupInfo& settings, QWidget* parent = nullptr);
    ~THXI01() override;

    // Search Operations
    QLabel* stProgramTitle;
    QLabel* stVersionId;
    QPushButton* btnSearchNow;
    QPushButton* btnSearchScheduler;
    QPushButton* btnExit;
    QPushButton* btnLocalSearch;
    QPushButton* btnCleanup;
    QPushButton* btnLocalSearchResults;
    QPushButton* btnSOHelp;
    QPushButton* btnResponders;
    // Search Groups
    QListWidget* lbNewsGroupsSelected;
    QPushButton* btnNGAdd;
    QPushButton* btnNGRemove;
    QPushButton* btnNGEmpty;
    QPushButton* btnMoveUp;
    QPushButton* btnMoveDown;
    QPushButton* btnSGHelp;
    // Search Filter
    QComboBox* cbSearchNames;
    QLabel* Label4;
    QLineEdit* ebNGMaxArticles;
    QSlider* TrackBar1;
    QListWidget* lbSearchFilter;
    QGroupBox* QualifiedArticles;
    QRadioButton* rbMustContain;
    QRadioButton* rbMustNotContain;
    QLineEdit* cbAndOrNotSelection;
    QLabel* Label1;
    QLineEdit* edContains3;
    // The phrase warning under the word edit: its caption and text. It takes
    // no keys; Escape or its time closes it.
    QWidget* pnPhraseWarning;
    QLabel* stPhraseWarning;
    QPushButton* btnAdd;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QPushButton* btnEmpty;
    QPushButton* btnMoreWords;
    QPushButton* btnSFHelp;
    // Program Options
    QLineEdit* ebHost;
    QLineEdit* ebPort;
    QLineEdit* ebOutputDirectory;
    QComboBox* cbExtension;
    QRadioButton* ckNormal;
    QRadioButton* ckLevel1;
    QRadioButton* ckLevel2;
    QCheckBox* ckLogAppend;
    QPushButton* RestoreDefaults;
    QPushButton* EditLog;
    QPushButton* Button1;
    QPushButton* btnShowLogonForm;
    QPushButton* btnPOHelp;
    // The notebook and the menus
    QTabWidget* TabbedNotebook1;
    QAction* LoadSearch1;
    QAction* SaveSearch1;
    QAction* DeleteSearch1;
    QAction* Exit1;
    QAction* ShowHarvox1;
    QAction* Matches1;
    QAction* Cleanup1;
    QAction* LocalSearchResults1;
    QAction* Help1;
    QAction* About1;
    QAction* Website1;
    QAction* RelatedProducts1;

    HXICore& Core() { return core_; }
    int SearchChanged() const { return core_.SearchChanged(); }
    void SetSearchChanged(int value) { core_.SetSearchChanged(value); }
    // A group picked in the newsgroup picker goes to the top of the list.
    // The group's bytes as the list file holds them.
    void InsertPickedGroup(const std::string& group);
    // Shows what the core holds.
    void Refresh();
    // Takes the group list as the widget holds it into the core.
    void TakeGroupList();
    // The activity window, created after this one.
    void SetActivityWindow(THarvoxLog* window) { activity_ = window; }

    // MainWindowLink
    zstring HostText() override;
    zstring PortText() override;
    unsigned int SelectedGroupCount() override;
    unsigned int FilterLineCount() override;
    int CurrentSearchType() override;
    RunWindowInputs GetRunInputs() override;
    void StoreProgramOptions() override;
    void SetAgentState(int state) override;
    int LoadSearchFile(const zstring& path) override;
    void ShowLocalResultsWindow() override;
    void ShowLocalSearchResults(Array<Node, unsigned int>& results) override;

public slots:
    void btnSearchNowClick();
    void btnSearchSchedulerClick();
    void btnExitClick();
    void BrowseResultDirectory();
    void CleanupResultDirectory();
    void btnLocalSearchResultsClick();
    void btnRespondersClick();
    void cbSearchNamesChange(int index);
    void TrackBar1Change(int position);
    void RestoreDefaultsClick();
    void EditLogClick();
    void Button1Click();
    void btnShowLogonFormClick();
    void lbNewsGroupsSelectedClick();
    void btnNGAddClick();
    void btnNGRemoveClick();
    void btnNGEmptyClick();
    void btnMoveUpClick();
    void btnMoveDownClick();
    void rbMustContainClick();
    void rbMustNotContainClick();
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnEmptyClick();
    void btnMoreWordsClick();
    void LoadSearch1Click();
    void SaveSearch1Click();
    void DeleteSearch1Click();
    void About1Click();
    void Website1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // HXIWindowLinks
    bool IsStopEnabled() override;
    void SetStopEnabled(bool enabled) override;
    void ShowActivityWindow() override;
    void SetSearchButtonCaption(const std::string& caption) override;
    void KillAgent() override;
    int RunSchedulerDialog(ScheduledExecutionInfo& schedule) override;
    int RunEnhancedSearchDialog(const std::string& words, std::string& wordListPart) override;
    void ShowNewsgroupPicker() override;
    void ShowLogonDialog() override;
    void ShowAboutBox() override;
    void ToggleLocalResultsWindow() override;
    int RunRespondersDialog() override;

    void BuildSearchOperations(QWidget* page);
    void BuildSearchGroups(QWidget* page);
    void BuildSearchFilter(QWidget* page);
    void BuildProgramOptions(QWidget* page);
    void BuildMenus();
    // Shows or hides the phrase warning as the core holds it.
    void ShowPhraseWarning();
    // Runs one core operation and shows the result.
    template <class F>
    void Run(F&& operation);

    HXICore core_;
    THarvoxLog* activity_ = nullptr;
    bool refreshing_ = false;
    bool closing_ = false;
    bool placed_ = false;
    std::map<std::string, QObject*> named_;
    QTimer* warningTime_ = nullptr;
    QShortcut* warningEscape_ = nullptr;
};

// The display form of search-file paths for the other windows' lists.
int CopyArrayToStrings(const Array<n_stream, unsigned int>& items, QStringList* list, int flag);
int CopyStringsToArray(Array<n_stream, unsigned int>& items, const QStringList* list, int flag);
int CopyArrayToStrings(const Array<n_stream, unsigned int>& items, QListWidget* list, int flag);
int CopyStringsToArray(Array<n_stream, unsigned int>& items, QListWidget* list, int flag);
// Deletes the selected line and keeps a selection at the same index, or at
// the new last line.
void DeleteSelectedListItem(QListWidget* list);

// The one main window, created first at start-up.
extern THXI01* HXI01;

class THarvSchedulerForm;
class TAboutForm;
class TuEnhancedSearch;
class TLocalSearchResults;
class TLogonForm;
class TNGSelect;
class TResponders;
class TResponderSetup;
class TMessageComposer;

// Every window of the program, each created once, in start-up order, and
// destroyed in the reverse order. The globals name them while they exist.
struct HarvoxWindows {
    std::unique_ptr<THXI01> main;
    std::unique_ptr<THarvSchedulerForm> scheduler;
    std::unique_ptr<THarvoxLog> activity;
    std::unique_ptr<TAboutForm> about;
    std::unique_ptr<TuEnhancedSearch> enhancedSearch;
    std::unique_ptr<TLocalSearchResults> localResults;
    std::unique_ptr<TLogonForm> logon;
    std::unique_ptr<TNGSelect> picker;
    std::unique_ptr<TResponders> responders;
    std::unique_ptr<TResponderSetup> responderSetup;
    std::unique_ptr<TMessageComposer> messageComposer;

    HarvoxWindows();
    ~HarvoxWindows();
    HarvoxWindows(const HarvoxWindows&) = delete;
    HarvoxWindows& operator=(const HarvoxWindows&) = delete;

    // Creates the windows; only the main window is shown by the caller.
    void Create(ioSetupInfo& settings);
    // Destroys them, the last created first.
    void Destroy();
};
