// The main window's behaviour without widgets: the state its controls show,
// the search-type effects, the run-state switch of the editing controls, the
// program options, the group and filter-line lists and the search-file
// commands. The Qt form shows HXIControls and forwards its events here;
// tests drive it with fake services and fake window links.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "_H/File.h"
#include "_H/array"
#include "_H/zstring.h"
#include "agent/AgentHandOvers.h"
#include "agent/ioSearchInfo.h"
#include "agent/ioSetupInfo.h"

using StringList = std::vector<std::string>;

// A list box: its lines and the selected index (-1: none).
struct HXIList {
    StringList lines;
    int selected = -1;
};

// Empties the list and adds one line per element. With the flag, a path is
// shown as its file name, TAB, its directory with the trailing '/'.
// 0 without a list, else 1.
int CopyArrayToStrings(const Array<n_stream, unsigned int>& items, StringList* list, int flag);
// Empties the array and appends one element per line. With the flag, a line
// "name TAB directory" becomes "directory" + "name". 0 without a list, else
// the number of lines.
int CopyStringsToArray(Array<n_stream, unsigned int>& items, const StringList* list, int flag);
// The display form of one path and back.
std::string PathDisplayForm(const std::string& path);
std::string PathFromDisplayForm(const std::string& line);

// Deletes the selected line and keeps a selection at the same index, or at
// the new last line.
void DeleteSelectedListItem(HXIList& list);

// Where a search-file dialog starts: fileName when it is a full path; else
// fileName in the folder of the current search file when that is a full
// path; else fileName in the configuration directory.
std::string SearchFileDialogStart(const std::string& fileName,
                                  const std::string& currentSearchFile);

// What the filter list and the word edit show of a filter line or word
// part: an enhanced one (it holds a VT) up to its word list, without the
// blanks before the TAB; any other unchanged.
std::string FilterLineDisplay(const std::string& line);

// The project's page, README.md: the first found beside the program or in
// one of the folders above it; else where it would be beside the program.
std::string ProjectPagePath();

// What a search type shows, hides and enables on the pages.
struct SearchTypeEffects {
    bool maximumShown;       // Label4, ebNGMaxArticles, TrackBar1
    bool localResultsShown;  // btnLocalSearchResults
    bool filterEnabled;      // the filter controls
};
SearchTypeEffects SearchTypeEffect(int type);

// The controls that the search type enables or disables.
extern const char* const FilterControlNames[];
// The controls that a run or an armed schedule disables.
extern const char* const EditingControlNames[];

// Everything the main window's controls show; named controls are enabled
// and visible unless their entry says otherwise.
struct HXIControls {
    // Search Groups
    HXIList groups;  // lbNewsGroupsSelected
    // Search Filter
    HXIList filter;           // lbSearchFilter
    std::string qualifier;    // cbAndOrNotSelection
    int qualifierChoice = 1;  // 1 rbMustContain, 2 rbMustNotContain, 0 none
    std::string words;        // edContains3
    // The phrase warning, a line beside the word edit; "" when none is shown.
    std::string warning;  // PhraseWarning
    HXIList searchNames;  // cbSearchNames
    std::string searchNamesHint;
    std::string maxArticles = "400";  // ebNGMaxArticles
    int trackPosition = 400;          // TrackBar1
    int trackSelectionEnd = 400;
    // Program Options
    std::string host, port = "119", resultDirectory, extension;
    int levelChoice = 2;      // 1 ckNormal, 2 ckLevel1, 3 ckLevel2, 0 none
    bool appendLogs = false;  // ckLogAppend
    int notebookPage = 0;     // the notebook's current page

    std::map<std::string, bool> enabled;
    std::map<std::string, bool> visible;

    HXIControls();
    bool IsEnabled(const std::string& name) const;
    bool IsVisible(const std::string& name) const;
};

// The other windows as the main window uses them.
class HXIWindowLinks {
public:
    virtual ~HXIWindowLinks() = default;
    // The activity window's Stop button: enabled while a run is active or a
    // schedule is armed or running.
    virtual bool IsStopEnabled() = 0;
    virtual void SetStopEnabled(bool enabled) = 0;
    virtual void ShowActivityWindow() = 0;
    virtual void SetSearchButtonCaption(const std::string& caption) = 0;
    virtual void KillAgent() = 0;
    // Fills the scheduler from the schedule and shows it modally; on Okay
    // takes its values into the schedule and gives 1.
    virtual int RunSchedulerDialog(ScheduledExecutionInfo& schedule) = 0;
    // The enhanced search dialog filled from the word edit, modally; on Okay
    // gives 1 and its word-list part.
    virtual int RunEnhancedSearchDialog(const std::string& words, std::string& wordListPart) = 0;
    virtual void ShowNewsgroupPicker() = 0;
    virtual void ShowLogonDialog() = 0;
    virtual void ShowAboutBox() = 0;
    virtual void ToggleLocalResultsWindow() = 0;
    // Unless it has been shown before.
    virtual void ShowLocalResultsWindow() = 0;
    virtual void ShowLocalSearchResults(Array<Node, unsigned int>& results) = 0;
    // The responders window modally; 1 on OK (its values then taken).
    virtual int RunRespondersDialog() = 0;
};

class HXICore {
public:
    HXIControls c;
    ioSearchInfo SearchInfo;
    std::string openFileName;  // the open dialog's file name

    HXICore(ioSetupInfo& settings, HXIWindowLinks& links);

    int SearchChanged() const { return searchChanged_; }
    void SetSearchChanged(int value) { searchChanged_ = value; }

    // Creation: loads the settings, resets the schedule, shows the options,
    // fills the search-type box.
    void Create();

    // Program options, search type and run state
    void ShowProgramOptions(ioSetupInfo& settings);
    void StoreProgramOptions();
    void SetAgentState(int state);
    void ApplySearchType();
    void cbSearchNamesChange(int index);
    void TrackBar1Change(int position);
    void SetLevelChoice(int choice);
    void RestoreDefaultsClick();
    void EditLogClick();
    void Button1Click();
    void BrowseResultDirectory();
    void CleanupResultDirectory();
    void btnSearchSchedulerClick();
    void btnRespondersClick();
    void ShowHelp(int context);
    // Opens the project's page with the desktop's opener (a box when it
    // cannot).
    void WebsiteClick();
    // The close query: true when the window may close.
    bool FormCloseQuery();
    RunWindowInputs GetRunInputs() const;

    // Search Groups
    void btnNGAddClick();
    void btnNGRemoveClick();
    void btnNGEmptyClick();
    void btnMoveUpClick();
    void btnMoveDownClick();
    void lbNewsGroupsSelectedClick();
    // A picked group goes to the top.
    void InsertPickedGroup(const std::string& group);

    // Search Filter
    void rbMustContainClick();
    void rbMustNotContainClick();
    void SetQualifier(const std::string& text);
    void SetWords(const std::string& text);
    // The key typed into the word edit or the qualifier field; the key is
    // always taken. A separator brings up the phrase warning: 1 then.
    int edContains3KeyPress(char key);
    // The phrase warning goes away (Escape, or its time is up).
    void DismissWarning() { c.warning.clear(); }
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnEmptyClick();
    void btnMoreWordsClick();

    // Search files
    void LoadSearch1Click();
    void SaveSearch1Click();
    void DeleteSearch1Click();
    int LoadSearchFile(const char* path);
    void SaveSearchFile(const char* path);
    void DeleteSearchFile(const char* path);

    static const char* const SearchFileFilter;

private:
    void UpdateFirstLast();
    void SetFilterControls(bool enable);

    ioSetupInfo& settings_;
    HXIWindowLinks& links_;
    int searchChanged_ = 0;
    int editingLocked_ = 0;
};
