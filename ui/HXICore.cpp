/*
 * Holds the main window's logic without its widgets: HXIControls keeps each control's value, list,
 * enabled and visible state by name, and HXICore's handlers change that state, the settings and
 * the current search in SearchInfo. Program options move between settings and controls through
 * ShowProgramOptions and StoreProgramOptions. Search files move between SearchInfo and the group
 * and filter lists through LoadSearchFile and SaveSearchFile. The chosen search type decides which
 * controls are shown and whether filter controls are enabled, together with the lock that
 * SetAgentState sets for a run. searchChanged_ marks unsaved edits and is asked about before
 * scheduling and on closing.
 */
#include "ui/HXICore.h"

#include <algorithm>
#include <cstdlib>

#include "agent/SearchData.h"
#include "agent/SearchTypes.h"
#include "agent/uHarvThread.h"
#include "platform/Directories.h"
#include "platform/FileSystem.h"
#include "platform/WindowServices.h"
#include "ui/DesktopOpen.h"
#include "ui/HXIFiles.h"

using platform::MsgButtons;
using platform::MsgIcon;
using platform::Services;

// ---------------------------------------------------------------- lists

std::string PathDisplayForm(const std::string& path) {
    // Puts the name first and its folder after a TAB: "/news/a.sea" becomes "a.sea\t/news/". A
    // path without a slash comes back as it is.
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return path;
    return path.substr(slash + 1) + '\t' + path.substr(0, slash + 1);
}

std::string PathFromDisplayForm(const std::string& line) {
    // Undoes PathDisplayForm at the last TAB: "a.sea\t/news/" gives "/news/a.sea". A line without
    // a TAB comes back unchanged.
    std::string::size_type tab = line.rfind('\t');
    if (tab == std::string::npos) return line;
    return line.substr(tab + 1) + line.substr(0, tab);
}

int CopyArrayToStrings(const Array<n_stream, unsigned int>& items, StringList* list, int flag) {
    // A null list gives 0 and changes nothing. Otherwise the list is replaced and 1 returned, with
    // flag choosing the display form for each item.
    if (!list) return 0;
    list->clear();
    for (unsigned int i = 0; i < items.Count(); ++i) {
        std::string item(items[i].c_str());
        list->push_back(flag ? PathDisplayForm(item) : item);
    }
    return 1;
}

int CopyStringsToArray(Array<n_stream, unsigned int>& items, const StringList* list, int flag) {
    if (!list) return 0;
    items.Empty();
    unsigned int n = 0;
    for (const std::string& line : *list)
        items[n++] = (flag ? PathFromDisplayForm(line) : line).c_str();
    // Returns the number of lines copied, so an empty list gives 0, just as a null list does.
    return static_cast<int>(list->size());
}

void DeleteSelectedListItem(HXIList& list) {
    int n = static_cast<int>(list.lines.size());
    if (list.selected < 0 || list.selected >= n) return;
    list.lines.erase(list.lines.begin() + list.selected);
    --n;
    // The selection keeps its index, which now names the next line, or moves back to the new last
    // line. Deleting index 2 of 3 lines selects 1, and deleting the only line leaves -1.
    if (n == 0)
        list.selected = -1;
    else if (list.selected >= n)
        list.selected = n - 1;
}

std::string SearchFileDialogStart(const std::string& fileName,
                                  const std::string& currentSearchFile) {
    // An absolute name is used as given. Otherwise only its last part is kept and placed in the
    // current search file's folder, else in the configuration directory, else left bare.
    // "x/Default.sea" with "/home/u/s/a.sea" gives "/home/u/s/Default.sea". For a name without a
    // slash, npos + 1 wraps to 0 and the whole name is kept.
    if (!fileName.empty() && fileName[0] == '/') return fileName;
    const std::string name = fileName.substr(fileName.rfind('/') + 1);
    if (!currentSearchFile.empty() && currentSearchFile[0] == '/')
        return currentSearchFile.substr(0, currentSearchFile.rfind('/') + 1) + name;
    std::string config;
    platform::ConfigDirectory(config);
    return config.empty() ? name : config + "/" + name;
}

std::string FilterLineDisplay(const std::string& line) {
    // Only lines holding a VT are shortened. The text ends at the first TAB or VT, whichever comes
    // first, and trailing spaces are dropped: " <x> a b  \tmore\v" gives " <x> a b". When there is
    // no TAB, npos always loses to vt in the min.
    const std::string::size_type vt = line.find('\v');
    if (vt == std::string::npos) return line;
    std::string::size_type end = std::min(line.find('\t'), vt);
    while (end > 0 && line[end - 1] == ' ') --end;
    return line.substr(0, end);
}

// ---------------------------------------------------------------- tables

SearchTypeEffects SearchTypeEffect(int type) {
    // The type goes through ValidSearchType first, and any value reaching the default branch is
    // treated like LocalSearch.
    switch (ValidSearchType(type)) {
    case SearchNew:
    case SearchAll: return {false, false, true};
    case DownloadNew:
    case DownloadAll: return {false, false, false};
    case SearchRange: return {true, false, true};
    case DownloadRange: return {true, false, false};
    case LocalSearch:
    default: return {false, true, true};
    }
}

// Both lists end in nullptr, so the loops below walk them without a count.
const char* const FilterControlNames[] = {
    "lbSearchFilter", "edContains3",      "cbAndOrNotSelection",
    "rbMustContain",  "rbMustNotContain", "btnMoreWords",
    "btnEmpty",       "btnEdit",          "btnDelete",
    "btnAdd",         "Label1",           "QualifiedArticles",
    nullptr};

// btnDelete, btnEmpty, btnEdit, btnAdd, lbSearchFilter and btnMoreWords are in both lists, so
// their enabled state depends on the search type and on the run lock at once.
const char* const EditingControlNames[] = {"btnNGAdd",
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
                                           nullptr};

namespace {

bool IsFilterControl(const std::string& name) {
    for (const char* const* n = FilterControlNames; *n; ++n)
        if (name == *n) return true;
    return false;
}

bool IsEditingControl(const std::string& name) {
    for (const char* const* n = EditingControlNames; *n; ++n)
        if (name == *n) return true;
    return false;
}

const char* const PhraseWarning =
    "Phrases are treated as literal search blocks. Use another qualifier to separate search "
    "words.";
const char* const NoGroupListText =
    "No news-group file: Activate the \"Harvox\" and use the \"Get new list\" feature to "
    "down-load a directory of news-groups supplied by your Internet Service Provider (ISP).";

int Box(const std::string& caption, const std::string& text, MsgButtons buttons = MsgButtons::Ok,
        MsgIcon icon = MsgIcon::None, bool onTop = false) {
    return Services().MessageBox(caption, text, buttons, icon, onTop);
}

// ".sea" is added only when the last path part has no dot: "/a.b/list" becomes "/a.b/list.sea",
// while "list.txt" is kept.
std::string WithSearchExtension(const std::string& path) {
    std::string::size_type slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.find('.') == std::string::npos) return path + ".sea";
    return path;
}

}  // namespace

// IsEnabled and IsVisible count a name that was never set as on, so only the controls named here
// start disabled or hidden.
HXIControls::HXIControls() {
    qualifier = SearchData::MustContain;
    enabled["btnMoveUp"] = false;
    enabled["btnMoveDown"] = false;
    visible["Label4"] = false;
    visible["ebNGMaxArticles"] = false;
    visible["TrackBar1"] = false;
    visible["btnLocalSearchResults"] = false;
    visible["btnResponders"] = false;
}

bool HXIControls::IsEnabled(const std::string& name) const {
    auto it = enabled.find(name);
    return it == enabled.end() || it->second;
}

bool HXIControls::IsVisible(const std::string& name) const {
    auto it = visible.find(name);
    return it == visible.end() || it->second;
}

// ---------------------------------------------------------------- window

const char* const HXICore::SearchFileFilter = "Search files (*.sea)|*.sea";

HXICore::HXICore(ioSetupInfo& settings_, HXIWindowLinks& links_)
    : openFileName("Default.sea"), settings_(settings_), links_(links_) {}

// The order matters. The mode names are filled while SearchInfo still has its old value; then
// SearchInfo is replaced by a fresh ioSearchInfo, so the selected mode is its default type.
void HXICore::Create() {
    settings_.Load();
    settings_.schedule.Reset();
    ShowProgramOptions(settings_);
    Array<n_stream, unsigned int> names;
    SearchInfo.FillModeNames(names);
    CopyArrayToStrings(names, &c.searchNames.lines, 0);
    SearchInfo = ioSearchInfo();
    c.searchNames.selected = ValidSearchType(SearchInfo.searchType);
    openFileName = "Default.sea";
    searchChanged_ = 0;
}

void HXICore::ShowProgramOptions(ioSetupInfo& s) {
    int page = s.notebookPage;
    // A stored page outside 0..3 falls back to page 3.
    c.notebookPage = page >= 0 && page <= 3 ? page : 3;
    c.resultDirectory = s.resultDirectory.c_str();
    c.extension = s.resultExtension.c_str();
    c.host = s.host.c_str();
    c.port = s.port.c_str();
    c.appendLogs = s.appendLogs != 0;
    c.maxArticles = s.maxArticles.c_str();
    // The bar follows the maximum-articles text, clamped to 100..10000, while the text stays as
    // typed. "50" and "abc" (which parses as 0) both give 100, and "20000" gives 10000.
    long v = std::strtol(c.maxArticles.c_str(), nullptr, 10);
    int position = static_cast<int>(std::clamp(v, 100L, 10000L));
    c.trackSelectionEnd = position;
    c.trackPosition = position;
    // Any message level other than 2 or 3 is shown as 1.
    SetLevelChoice(s.messageLevel == 2 ? 2 : s.messageLevel == 3 ? 3 : 1);
}

void HXICore::StoreProgramOptions() {
    settings_.resultDirectory = c.resultDirectory.c_str();
    settings_.resultExtension = c.extension.c_str();
    settings_.host = c.host.c_str();
    settings_.port = c.port.c_str();
    settings_.maxArticles = c.maxArticles.c_str();
    settings_.appendLogs = c.appendLogs ? 1 : 0;
    settings_.notebookPage = c.notebookPage;
    // A choice outside 1..3 leaves the stored message level as it was.
    if (c.levelChoice >= 1 && c.levelChoice <= 3) settings_.messageLevel = c.levelChoice;
    settings_.Save();
}

void HXICore::SetLevelChoice(int choice) {
    c.levelChoice = choice;
    // Only choices 1..3 reach the global MessageLevel; others change only the control.
    if (choice >= 1 && choice <= 3) MessageLevel.store(choice);
}

void HXICore::SetFilterControls(bool enable) {
    for (const char* const* n = FilterControlNames; *n; ++n) {
        // A locked editing control stays disabled until the run is over.
        bool on = enable && !(editingLocked_ && IsEditingControl(*n));
        c.enabled[*n] = on;
    }
}

// The type is made valid first and written back to the selection, so the caption (ModeName 0), the
// hint (ModeName 2), the shown controls and the filter state all follow one type.
void HXICore::ApplySearchType() {
    int type = ValidSearchType(SearchInfo.searchType);
    c.searchNames.selected = type;
    links_.SetSearchButtonCaption(SearchInfo.ModeName(0, type));
    c.searchNamesHint = SearchInfo.ModeName(2, type);
    SearchTypeEffects e = SearchTypeEffect(type);
    c.visible["Label4"] = e.maximumShown;
    c.visible["ebNGMaxArticles"] = e.maximumShown;
    c.visible["TrackBar1"] = e.maximumShown;
    c.visible["btnLocalSearchResults"] = e.localResultsShown;
    SetFilterControls(e.filterEnabled);
}

void HXICore::cbSearchNamesChange(int index) {
    if (index < 0) return;
    searchChanged_ = 1;
    // A negative index, meaning no selection, returns before searchChanged_ is set. Indexes past
    // the known types fall back to SearchNew.
    SearchInfo.searchType = index >= SearchTypeCount ? SearchNew : index;
    ApplySearchType();
}

// Moving the bar rewrites the maximum text, the reverse of the parsing in ShowProgramOptions.
void HXICore::TrackBar1Change(int position) {
    c.trackPosition = position;
    c.trackSelectionEnd = position;
    c.maxArticles = std::to_string(position);
}

void HXICore::SetAgentState(int state) {
    ScheduledExecutionInfo& schedule = settings_.schedule;
    // A schedule with a zero interval is reset first, so it never counts as active.
    if (schedule.interval == 0) schedule.Reset();
    bool scheduleActive = schedule.interval != 0 && schedule.state != ScheduledExecutionInfo::Idle;
    // Only state 2 unlocks editing, and while a schedule is active that request is ignored, which
    // keeps editing locked. Every other state locks.
    if (scheduleActive && state == 2) return;
    bool enable = state == 2;
    editingLocked_ = enable ? 0 : 1;
    bool filterOn = SearchTypeEffect(SearchInfo.searchType).filterEnabled;
    for (const char* const* n = EditingControlNames; *n; ++n)
        c.enabled[*n] = enable && (filterOn || !IsFilterControl(*n));
}

void HXICore::RestoreDefaultsClick() {
    // The defaults are only shown here; StoreProgramOptions writes them out later, for example on
    // closing.
    settings_.SetDefaults();
    ShowProgramOptions(settings_);
}

void HXICore::EditLogClick() {
    OpenOnDesktop(HarvThread::GetLogFileName().c_str(), OpenKind::File);
}

void HXICore::Button1Click() {
    HarvThread::DeleteLogFile();
    HarvThread::Log("Log deleted.", 0, 3);
    links_.ShowActivityWindow();
}

void HXICore::BrowseResultDirectory() { OpenOnDesktop(c.resultDirectory, OpenKind::Folder); }

void HXICore::CleanupResultDirectory() {
    const std::string dir = c.resultDirectory;
    // A directory refused by IsCleanupDirectoryAllowed only beeps, before any question is asked;
    // nothing is deleted without OK.
    if (!IsCleanupDirectoryAllowed(dir)) {
        Services().Beep();
        return;
    }
    if (Box("Operation verification", "Okay to delete all downloaded articles in " + dir + "?",
            MsgButtons::OkCancel) != platform::mrOk)
        return;
    if (!DeleteDirectoryFiles(dir.c_str()))
        Box("Notice!", "Some files remain in directory: Use the Explorer to view and remove.",
            MsgButtons::OkCancel);
}

void HXICore::btnSearchSchedulerClick() {
    if (links_.IsStopEnabled()) {
        Box("Notice",
            "Unable to access scheduler while search operation is scheduled. Please stop present "
            "operation before re-scheduling.");
        links_.ShowActivityWindow();
        return;
    }
    // Pending search changes may be saved and the program options are stored before the dialog
    // opens, so it starts from the current settings.
    if (searchChanged_ && Box("Notice", "Do you want to save your search changes?",
                              MsgButtons::YesNo) == platform::mrYes)
        SaveSearch1Click();
    StoreProgramOptions();
    ScheduledExecutionInfo& schedule = settings_.schedule;
    if (links_.RunSchedulerDialog(schedule) != 1) return;
    // Settings are saved only when the dialog returns 1 and the schedule lists at least one search
    // file. A nonzero interval then locks editing through SetAgentState(1).
    if (schedule.searchFiles.Count() == 0) {
        Box("Notice", "Unable to run Scheduler: No search-files in search-file list.");
        return;
    }
    settings_.Save();
    if (schedule.interval != 0) {
        ShowProgramOptions(settings_);
        SetAgentState(1);
        links_.ShowActivityWindow();
    } else {
        Box("Notice", "Scheduler settings saved.");
    }
}

void HXICore::btnRespondersClick() {
    if (links_.RunRespondersDialog() == 1) settings_.Save();
}

void HXICore::ShowHelp(int context) { Services().ShowHelp(context); }

std::string ProjectPagePath() {
    std::string exe;
    platform::ExecutablePath(exe);
    // Beside the program, or in a folder above it (the clone the program
    // was built in).
    std::string dir = exe.substr(0, exe.rfind('/') == std::string::npos ? 0 : exe.rfind('/'));
    // Looks for README.md in the executable's folder and up to three folders above it. For
    // "/a/b/c/prog" it tries /a/b/c, /a/b and /a, then the folder becomes empty and the loop
    // stops. Without a hit it names README.md beside the program, or a bare "README.md" when no
    // executable path is known.
    for (int up = 0; up < 4 && !dir.empty(); ++up) {
        const std::string page = dir + "/README.md";
        platform::FileEntry entry;
        if (platform::StatEntry(page, entry, true) && entry.IsRegular()) return page;
        dir.erase(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
    }
    return exe.empty() ? std::string("README.md") : exe.substr(0, exe.rfind('/') + 1) + "README.md";
}

void HXICore::WebsiteClick() { OpenOnDesktop(ProjectPagePath(), OpenKind::File); }

bool HXICore::FormCloseQuery() {
    if (links_.IsStopEnabled() &&
        Box("Warning", "A search operation is running. Are you sure that you want to quit?",
            MsgButtons::YesNo, MsgIcon::None, true) != platform::mrYes)
        return false;
    // From here the agent is killed and the schedule reset before any save question, so even an
    // Escape that keeps the window open leaves nothing running.
    links_.KillAgent();
    if (settings_.schedule.state != ScheduledExecutionInfo::Idle) settings_.schedule.Reset();
    // Nothing runs or is scheduled any more: the save below must not be refused.
    links_.SetStopEnabled(false);
    StoreProgramOptions();
    if (!searchChanged_) return true;
    const int answer = Box("Notice", "Do you want to save your search changes?", MsgButtons::YesNo);
    // Neither Yes nor No (Escape): the window stays, and so do the changes.
    if (answer != platform::mrYes && answer != platform::mrNo) return false;
    if (answer == platform::mrYes) SaveSearch1Click();
    return true;
}

// Copies the group and filter lines into fresh arrays in list order, with the search type made
// valid.
RunWindowInputs HXICore::GetRunInputs() const {
    RunWindowInputs in;
    unsigned int n = 0;
    for (const std::string& g : c.groups.lines) in.groups[n++] = g.c_str();
    n = 0;
    for (const std::string& f : c.filter.lines) in.filterLines[n++] = f.c_str();
    in.searchType = ValidSearchType(SearchInfo.searchType);
    in.maxArticles = c.maxArticles.c_str();
    return in;
}

// ---------------------------------------------------------------- groups

void HXICore::UpdateFirstLast() {
    // Moving is offered whenever there are at least two groups, whatever is selected.
    bool two = c.groups.lines.size() >= 2;
    c.enabled["btnMoveUp"] = two;
    c.enabled["btnMoveDown"] = two;
}

void HXICore::btnNGAddClick() {
    if (IsNewsgroupListReadable()) {
        links_.ShowNewsgroupPicker();
        return;
    }
    Box("Notice", NoGroupListText, MsgButtons::Ok, MsgIcon::Information, true);
}

void HXICore::btnNGRemoveClick() {
    if (c.groups.selected < 0 || c.groups.selected >= static_cast<int>(c.groups.lines.size()))
        return;
    searchChanged_ = 1;
    DeleteSelectedListItem(c.groups);
    UpdateFirstLast();
}

void HXICore::btnNGEmptyClick() {
    searchChanged_ = 1;
    c.groups.lines.clear();
    c.groups.selected = -1;
    UpdateFirstLast();
}

// "Up" moves the selected group to the top, not one step: index 3 of 5 goes to 0 and stays
// selected. searchChanged_ is set even when nothing moves.
void HXICore::btnMoveUpClick() {
    HXIList& g = c.groups;
    int n = static_cast<int>(g.lines.size());
    if (n >= 2 && g.selected > 0 && g.selected < n) {
        std::string line = g.lines[g.selected];
        g.lines.erase(g.lines.begin() + g.selected);
        g.lines.insert(g.lines.begin(), line);
        g.selected = 0;
    }
    searchChanged_ = 1;
}

void HXICore::btnMoveDownClick() {
    HXIList& g = c.groups;
    int n = static_cast<int>(g.lines.size());
    if (n >= 2 && g.selected >= 0 && g.selected < n) {
        std::string line = g.lines[g.selected];
        // The group goes to the end; DeleteSelectedListItem leaves the selection on the line that
        // followed it, or on the line before when it was last.
        DeleteSelectedListItem(g);
        g.lines.push_back(line);
    }
    searchChanged_ = 1;
}

void HXICore::lbNewsGroupsSelectedClick() { UpdateFirstLast(); }

void HXICore::InsertPickedGroup(const std::string& group) {
    c.groups.lines.insert(c.groups.lines.begin(), group);
    // New groups go on top, so a selection is shifted by one to stay on the same line.
    if (c.groups.selected >= 0) ++c.groups.selected;
    searchChanged_ = 1;
}

// ---------------------------------------------------------------- filter

void HXICore::rbMustContainClick() {
    c.qualifierChoice = 1;
    SetQualifier(SearchData::MustContain);
}

void HXICore::rbMustNotContainClick() {
    c.qualifierChoice = 2;
    SetQualifier(SearchData::MustNotContain);
}

void HXICore::SetQualifier(const std::string& text) {
    if (c.qualifier == text) return;
    c.qualifier = text;
    searchChanged_ = 1;
}

void HXICore::SetWords(const std::string& text) {
    if (c.words == text) return;
    c.words = text;
    searchChanged_ = 1;
}

int HXICore::edContains3KeyPress(char key) {
    // 1, with the phrase warning set, only for space, comma, full stop, semicolon and "="; any
    // other key returns 0 and leaves the warning as it was.
    if (key != ' ' && key != ',' && key != '.' && key != ';' && key != '=') return 0;
    c.warning = PhraseWarning;
    return 1;
}

void HXICore::btnAddClick() {
    if (c.qualifier.empty()) {
        Box("Error", "Please select a qualifier.", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    if (c.words.empty()) {
        Box("Error", "Please enter in a word or phrase.", MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    // Filter lines take the form " <qualifier> words", e.g. " <X> cat"; the edit is then emptied
    // and enabled again.
    c.filter.lines.push_back(" <" + c.qualifier + "> " + c.words);
    SetWords("");
    c.enabled["edContains3"] = true;
    searchChanged_ = 1;
}

void HXICore::btnEditClick() {
    // searchChanged_ is set even when no line is selected and nothing changes.
    searchChanged_ = 1;
    HXIList& f = c.filter;
    if (f.lines.empty() || f.selected < 0 || f.selected >= static_cast<int>(f.lines.size())) return;
    std::string line = f.lines[f.selected];
    EnhancedSearchData data;
    data.SetText(line.c_str());
    // The selected line leaves the list and its parts return to the controls: the qualifier from
    // data.positive, and for kind 3 the whole line, which then goes through the enhanced dialog.
    bool enhanced = data.kind == 3;
    c.enabled["edContains3"] = !enhanced;
    if (data.positive) {
        SetQualifier(SearchData::MustContain);
        c.qualifierChoice = 1;
    } else {
        SetQualifier(SearchData::MustNotContain);
        c.qualifierChoice = 2;
    }
    if (enhanced) {
        SetWords(line);
        DeleteSelectedListItem(f);
        btnMoreWordsClick();
    } else {
        Array<n_stream, unsigned int> words;
        data.GetWords(words);
        // A line without words leaves the edit empty.
        SetWords(words.Count() ? words[0].c_str() : "");
        DeleteSelectedListItem(f);
    }
}

void HXICore::btnDeleteClick() {
    searchChanged_ = 1;
    DeleteSelectedListItem(c.filter);
}

void HXICore::btnEmptyClick() {
    searchChanged_ = 1;
    c.filter.lines.clear();
    c.filter.selected = -1;
}

void HXICore::btnMoreWordsClick() {
    std::string part;
    if (links_.RunEnhancedSearchDialog(c.words, part) == 1) {
        SetWords(part);
        // On OK the edit takes the dialog's text and stays disabled while that text holds a TAB.
        c.enabled["edContains3"] = c.words.find('\t') == std::string::npos;
        return;
    }
    // Cancel: the edit keeps its words. A whole enhanced line from "Edit"
    // keeps its word list without the qualifier, which "Add" puts back; only
    // a word list leaves the edit disabled.
    const bool wordList = c.words.find('\t') != std::string::npos;
    const std::string::size_type gt = c.words.find('>');
    // " <X> a\tb" becomes "a\tb", the text after the '>' and the space that follows it. A line
    // that starts with "ENHANCE(" is kept whole.
    if (wordList && c.words.rfind("ENHANCE(", 0) != 0 && gt != std::string::npos)
        SetWords(gt + 2 <= c.words.size() ? c.words.substr(gt + 2) : std::string());
    c.enabled["edContains3"] = !wordList;
}

// ---------------------------------------------------------------- search files

void HXICore::LoadSearch1Click() {
    if (links_.IsStopEnabled()) {
        Box("Notice", "Unable to load search file while search operation is scheduled.");
        return;
    }
    // The dialog starts from openFileName as placed by SearchFileDialogStart; only a chosen path
    // replaces it.
    std::string path = Services().OpenFileDialog(
        "Load search", SearchFileDialogStart(openFileName, openFileName), SearchFileFilter);
    if (path.empty()) return;
    openFileName = path;
    LoadSearchFile(path.c_str());
}

void HXICore::SaveSearch1Click() {
    if (links_.IsStopEnabled()) {
        Box("Notice", "Unable to save search file while search operation is scheduled.");
        return;
    }
    std::string path = Services().SaveFileDialog(
        "Save search", SearchFileDialogStart(openFileName, openFileName), SearchFileFilter);
    if (path.empty()) return;
    // A name without an extension is saved with ".sea".
    path = WithSearchExtension(path);
    openFileName = path;
    SaveSearchFile(path.c_str());
}

void HXICore::DeleteSearch1Click() {
    if (links_.IsStopEnabled()) {
        Box("Notice", "Unable to delete search file while search operation is scheduled.");
        return;
    }
    // openFileName is put back afterwards, so a deletion never changes the file that Load and Save
    // start from.
    std::string remembered = openFileName;
    std::string path = Services().ChooseFileDialog(
        "Delete search", "Delete", SearchFileDialogStart(openFileName, openFileName),
        SearchFileFilter);
    // A search file is deleted once confirmed; another file's own question
    // comes from DeleteSearchFile.
    ioSearchInfo probe;
    if (!path.empty() && (!probe.Load(path.c_str()) ||
                          Box("Delete search", "Delete the search file " + path + "?",
                              MsgButtons::OkCancel, MsgIcon::Question) == platform::mrOk))
        DeleteSearchFile(path.c_str());
    openFileName = remembered;
}

int HXICore::LoadSearchFile(const char* path) {
    ioSearchInfo loaded;
    // On failure SearchInfo and both lists stay as they were.
    if (!path || !loaded.Load(path)) {
        Box("Unable to read this file.", path ? path : "");
        return 0;
    }
    SearchInfo = loaded;
    // ApplySearchType runs before the lists are rebuilt, so the filter state already matches the
    // loaded type; searchChanged_ is cleared because the lists now match the file.
    ApplySearchType();
    c.filter.lines.clear();
    c.filter.selected = -1;
    searchChanged_ = 0;
    CopyArrayToStrings(SearchInfo.filterLines, &c.filter.lines, 0);
    c.groups.lines.clear();
    c.groups.selected = -1;
    CopyArrayToStrings(SearchInfo.groups, &c.groups.lines, 0);
    return 1;
}

void HXICore::SaveSearchFile(const char* path) {
    // The lists go into SearchInfo before saving. When the save fails, SearchInfo keeps them and
    // searchChanged_ stays set.
    CopyStringsToArray(SearchInfo.filterLines, &c.filter.lines, 0);
    CopyStringsToArray(SearchInfo.groups, &c.groups.lines, 0);
    if (path && SearchInfo.Save(path))
        searchChanged_ = 0;
    else
        Box("Unable to save file.", path ? path : "");
}

void HXICore::DeleteSearchFile(const char* path) {
    if (!path) return;
    ioSearchInfo probe;
    // A file that does not load as a search file is removed only on an explicit Yes, and No is the
    // default button.
    if (!probe.Load(path) &&
        Box("This file does not appear to be a search data file. Remove anyway?", path,
            MsgButtons::YesNoDefaultNo) != platform::mrYes)
        return;
    // A failed removal only shows the path in a box; nothing else changes.
    if (!platform::RemoveFile(path)) Box("Unable to remove file.", path);
}
