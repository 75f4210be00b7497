// The duplicate file finder: walks the chosen drives or folders, groups identical files and
// removes the chosen copies, never the last one of a group. Created hidden; tests drive it with
// btnSearch.Click(), Timer1Timer() and cmdDeleteClick().
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>
#include "core/remover.h"
#include "tools/dupes/engine/dupelists.h"
#include "tools/dupes/engine/duperemove.h"
#include "tools/dupes/engine/dupesearch.h"
#include "ui/formsettings.h"
#include "ui/ui.h"
#include "widgets/DiskList.h"
#include "widgets/FileList.h"
#include "widgets/removaloptions.h"

inline constexpr const wchar_t* kDupesCaption = L"Find Duplicate Files";
inline constexpr const wchar_t* kDupesHelpTopic = L"Finding_and_removing_duplicate_files";

class TfrmFindDupes : public ui::Form {
public:
    TfrmFindDupes();
    ~TfrmFindDupes() override;

    // --- search ---------------------------------------------------------------------------------
    void btnSearchClick();
    bool SearchRunning() const { return searchRunning_; }
    bool Comparing() const { return comparing_; }
    int64_t NumFiles() const;
    void ShowFoundTotals();
    int64_t DuplicateBytes = 0;
    int64_t DuplicateCount = 0;
    // The drive whose files are the master list with "Use floppy drive contents..." (A:).
    wchar_t MasterDrive = L'A';
    // The folders each walk started from, in order (for the tests).
    const std::vector<std::wstring>& WalkedRoots() const { return walked_; }
    // The reloaded list of known duplicates ("Files_To_Skip.txt").
    std::vector<std::wstring> KnownDuplicates;
    // The Windows folder and the program folders: passed over unless chkIncludeSystemFolders is
    // checked; their files are marked in the list and removing one asks first (tests replace
    // them with scratch folders).
    std::vector<std::wstring> SystemFolders;
    // The row's file lies in one of SystemFolders (as the list marks it).
    bool IsSystemRow(int row) const;

    // --- start-up reload --------------------------------------------------------------------------
    void Timer1Timer();
    bool Reloaded() const { return reloaded_; }

    // --- removal and the other actions -----------------------------------------------------------
    void cmdDeleteClick();
    void cmdViewClick();
    void cmdPropertiesClick();
    void cmdExcludeClick();
    std::wstring SelectedFilePath() const;
    bool LogDupes = true;
    int64_t RemovedBytes = 0;
    int32_t RemovedFiles = 0;
    // Shows the shell's Properties sheet (tests replace it).
    std::function<bool(const std::wstring& path, HWND owner)> ShowProperties;
    bool ToolBarShown() const { return tb.Visible(); }

    // Controls.
    ui::PageControl pg;
    ui::TabPage TabSheet1, TabSheet3, TabSheet4, TabSheet2, TabSheet5, TabSheet6;
    // Drives
    ui::Label lblDrives;
    TDiskListView DiskListView1;
    // Files
    ui::Label lblFiles;
    ui::RadioButton optAllFiles, optNamed;
    ui::ListView lvFiles;
    ui::Button cmdAddFile, cmdEditFile, cmdRemoveFile;
    // Folders
    ui::Label lblFolders;
    ui::RadioButton optAllFolders, optFolderNames;
    ui::ListView lvFolders;
    ui::Button cmdAddFolder, cmdEditFolder, cmdRemoveFolder;
    // Exclusions
    ui::Label lblExclude, lblXFiles;
    ui::ListView lvExclude, lvXFiles;
    ui::Button cmdAddNew, cmdEditXFolder, cmdRemove, cmdAddExFile, cmdEditXFile, cmdRemoveExFile;
    ui::CheckBox chkIncludeSystemFolders;
    // Find options
    ui::GroupBox grpRequire, grpAdvanced;
    ui::CheckBox chkCheckFileTimestamp, chkCheckFilename, chkCheckFilesize;
    ui::CheckBox chkFloppyIsMaster, chkSkipSysbckup, chkSkipDesktopFolders, chkSkipEmptyFiles;
    // Removal
    TRemovalOptions Removal;
    ui::Label Label1;
    // Beside the pages
    ui::Button btnSearch, btnExit, cmdHelp;
    ui::BusyAnimation aviSearch;
    // The result tool bar, list and status bar
    ui::ToolBar tb;
    ui::ToolBar::ToolButton& cmdDelete;
    ui::ToolBar::ToolButton& cmdView;
    ui::ToolBar::ToolButton& cmdProperties;
    ui::ToolBar::ToolButton& cmdExclude;
    TFileListView FileListView1;
    ui::StatusBar StatusBar1;
    ui::ProgressBar& Progress() { return StatusBar1.PanelProgress(0); }

    ui::PopupMenu pm, PopupMenu1, PopupMenu2, PopupMenu3, PopupMenu4;

private:
    void FormCreate();
    void FormShow();
    void FormCloseQuery();
    void BuildMenus();
    void CollectFiles();
    void CompareFiles();
    void EndSearch();
    void AddGroup(const DupeGroup& g);
    void Pump();
    void Log(const std::wstring& line);
    std::vector<ResultRow> Rows(bool withColumns = false) const;
    void DeleteRows(std::vector<size_t> rows);   // any order
    void TidyGroups();
    void SelectNext(int index);
    void FileListView1Change();
    void UpdateActions();
    void ShowToolBar(bool show);
    bool VanishedRow(const std::wstring& path, int row);
    void ReloadDuplicates(const std::wstring& path);
    int AddAssociatedIcon(const std::wstring& path);
    void RowDetails(const std::wstring& path, uint64_t size, TFileListView::RowDetails& d);
    bool pgChanging();
    void UpdateListChoices();
    void UpdateListButtons();
    void SaveOptions();
    void WriteResults();
    // The list handlers.
    void AddMask(ui::ListView& list, int hint, const std::wstring& title, const std::wstring& prompt, int image);
    void EditMask(ui::ListView& list, const std::wstring& prompt);
    static bool AlreadyListed(const ui::ListView& list, const std::wstring& mask, int except);
    void RemoveItem(ui::ListView& list, const wchar_t* key);
    void AddFolder(ui::ListView& list, int hint, int image, const wchar_t* key);
    void EditFolder(ui::ListView& list, int image, const wchar_t* key);

    std::unique_ptr<ui::FormSettings> settings_;
    Remover remover_;
    ui::ImageList ilIcons{16, 64};
    DupeFinder finder_;
    std::vector<std::wstring> walked_;
    std::wstring dupFile_, newFile_, skipFile_;
    std::wstring pendingFolder_;   // the folder the walk entered, shown at the next pump
    std::wstring editedFolder_;    // a folder caption renamed in place, given its backslash
    std::unordered_set<std::wstring> systemFiles_;   // upper-cased paths of rows marked as system files
    bool searchRunning_ = false, comparing_ = false, walkStopped_ = false;
    bool reloaded_ = false, selecting_ = false, shown_ = false;
};

// Creates the duplicate finder, shows it modally and frees it (the navigator's button).
void ShowDupeFinder();
