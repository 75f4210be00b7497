// The junk cleaner: finds temporary, backup and left-over files, whole folders of them and
// zero-length files, lists them and removes the chosen ones. Created hidden; the scheduler
// drives it with Unattended/LogEvents, cmdGo.Click() and cmdDelete.Click().
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "core/removal.h"
#include "widgets/DiskList.h"
#include "widgets/FileList.h"
#include "widgets/removaloptions.h"
#include "core/remover.h"
#include "tools/junk/engine/junkrules.h"
#include "tools/junk/engine/junkscan.h"
#include "ui/formsettings.h"
#include "ui/ui.h"

inline constexpr const wchar_t* kJunkCaption = L"Find and Clean Junk and Obsolete Files";
inline constexpr const wchar_t* kJunkHelpTopic = L"Cleaning_your_system_of_junk_and_obsolete_files";

class TfrmJunk : public ui::Form {
public:
    TfrmJunk();
    ~TfrmJunk() override;

    // Set by the scheduler before it presses cmdGo.
    bool Unattended = false;
    bool LogEvents = false;
    // A copy of the manual-log switch "DoJunk", read at creation.
    bool LogJunk = true;
    // Session totals of the files removed through this window (the removal engine's).
    int64_t RemovedBytes = 0;   // 64 bits: a session may well remove more than 2 GB
    int32_t RemovedFiles = 0;

    // --- scan -------------------------------------------------------------------------------
    void cmdGoClick();
    void ScanStart();
    void ScanEnd(bool completed);
    int32_t NumBytes() const;
    bool IsInListView(const std::wstring& path) const { return scan_.IsListed(path); }
    bool RestrictedFile(const std::wstring& path) const;
    bool Scanning() const { return scanning_; }
    // Whether the latest scan ended with an error (its list may be partial).
    bool ScanFailed() const { return scanFailed_; }
    // Whether the latest scan walked a drive: only then may an empty list say the drives are clean.
    bool DrivesScanned() const { return scan_.DrivesWalked(); }
    // The root each walk of the scan started from, in order (for the logs and the tests).
    const std::vector<std::wstring>& WalkedRoots() const { return scan_.WalkedRoots(); }
    // What a scan started now would look for, from the controls.
    JunkScanOptions ScanOptions() const;

    // --- removal ----------------------------------------------------------------------------
    void cmdDeleteClick();
    bool Perform_Delete(const std::wstring& path);
    void cmdViewClick();
    void cmdPropsClick();
    void D1Click();
    bool ToolBarShown() const { return tb.Visible(); }

    // --- the known places ---------------------------------------------------------------------
    // The places offered, in row order (row 0 the user's temporary folder).
    const std::vector<JunkPlace>& Places() const { return places_; }
    // The checked places the scan searches (the user's temporary folder goes with cbTemp).
    std::vector<JunkPlace> CheckedPlaces() const;
    void SetPlaceChecked(const std::wstring& id, bool checked);
    // Counts what each place holds and shows it in its row.
    void MeasurePlaces();

    // --- the lists ----------------------------------------------------------------------------
    std::vector<ScanTypeRow> ScanTypes() const;
    void SetScanTypes(const std::vector<ScanTypeRow>& rows);

    // Controls, in the order they are laid out.
    ui::PageControl PageControl1;
    ui::TabPage TabSheet1, TabSheet2, TabSheet3, TabSheetPlaces, TabSheet4, TabSheet5;
    // Drives
    ui::Label lblDrives;
    TDiskListView DiskListView1;
    // Files to find
    ui::Label lblScan;
    ui::ListView lvScan;
    ui::Button cmdAddNew, cmdEdit, cmdRemove;
    ui::Picture imgMag;
    // Folders
    ui::Label lblFind, lblExclude;
    ui::ListView lvFolderFind, lvFolderExclude;
    ui::Button cmdAddFind, cmdEditFind, cmdRemoveFind, cmdExcludeAdd, cmdEditExclude, cmdRemoveExclude;
    // Windows' own caches: the known places, row 0 the user's temporary folder (cbTemp's twin)
    ui::Label lblPlaces;
    ui::ListView lvPlaces;
    ui::Button cmdMeasure;
    // Other considerations
    ui::CheckBox cbDays;
    ui::NumEdit meDays;
    ui::Label lblDays;
    ui::CheckBox cbSkipAttr, cbInUse, cbTemp, cbZeroLength;
    // Removal
    TRemovalOptions Removal;
    // Beside the pages
    ui::Button cmdGo, cmdExit, cmdHelp;
    ui::BusyAnimation aviSearch;
    // Below: the result tool bar, the list and the status bar
    ui::ToolBar tb;
    ui::ToolBar::ToolButton& cmdDelete;   // its arrow opens pmDelete
    ui::ToolBar::ToolButton& cmdView;
    ui::ToolBar::ToolButton& cmdProps;
    TFileListView lv;   // an owner-data list: large results fill and close at once
    ui::StatusBar sb;
    ui::ProgressBar& pg() { return sb.PanelProgress(0); }

    ui::PopupMenu pmScan, pmFind, pmExclude, pmDelete, pmToolFunc;

private:
    void FormCreate();
    void FormShow();
    void FormCloseQuery();
    bool PageControl1Changing();
    void BuildMenus();
    void UpdateListButtons();
    void UpdateResultButtons();
    void ShowToolBar(bool show);
    void Log(const std::wstring& line);
    bool LoggingOn() const { return Unattended ? LogEvents : LogJunk; }
    const wchar_t* LogName() const;
    void Status(const std::wstring& text) {
        statusPending_ = false;
        sb.SetPanelText(1, text);
    }
    void ShowPendingStatus();
    void Advance() { pg().SetPosition(pg().Position() + 1); }
    void BindScan();
    void AddFoundRow(const JunkFile& f);
    void WalkDone(const std::wstring& root, JunkWalkKind kind);
    // A place the scan would not walk, with the reason: an error of an unattended run (its log
    // or the run error file, and the exit code), a line of the manual log otherwise.
    void ReportSkipped(const std::wstring& text);
    // The scan behind cmdGoClick (which marks a scan that ended with an error).
    void Scan();
    // Removes the rows' files with the chosen option; the rows of each batch leave the list
    // together. Answers whether every file was removed.
    bool RemoveRows(const std::vector<int>& rows);
    // The row's file as the remover takes it: the walk's root, in use when listed read-only.
    RemoverItem RemovalItem(const std::wstring& path) const;
    // The chosen option, the junk cleaner's log lines and its log.
    void SetUpRemover(Remover& r);
    // The first icon stored in the file, added to ilFileIcons: its image, or 0.
    int AddAssociatedIcon(const std::wstring& path);
    void RowDetails(const std::wstring& path, uint64_t size, TFileListView::RowDetails& details);
    JunkFilter CurrentFilter() const;
    void cmdAddNewClick();
    void lvScanDblClick();
    void cmdRemoveClick();
    bool ConfirmRemoveItem();
    void lvDblClick();
    void DeleteRow(int index);
    void LoadPlaces();

    std::vector<JunkPlace> places_;
    bool placesMeasured_ = false;

    std::unique_ptr<ui::FormSettings> settings_;
    std::wstring pendingStatus_;   // the folder report not yet shown
    bool statusPending_ = false;
    ui::ImageList ilFileIcons{16, 64};
    JunkScan scan_;
    Remover remover_;
    bool scanning_ = false, scanFailed_ = false;
    std::wstring scanTempFolder_;   // the temporary folder of the running scan
};

// Creates the junk cleaner, shows it modally and frees it (the navigator's button).
void ShowJunkCleaner();
