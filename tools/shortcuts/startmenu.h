// The shortcut repair window: finds shortcuts whose target is gone, searches the drives for
// moved targets, repairs the shortcuts or removes them. Only the navigator opens it.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "core/pump.h"
#include "core/registry.h"
#include "tools/shortcuts/engine/linkscan.h"
#include "widgets/DiskList.h"
#include "widgets/removaloptions.h"
#include "ui/formsettings.h"
#include "ui/ui.h"

inline constexpr const wchar_t* kStartMenuCaption = L"Find and Fix Invalid Windows Shortcuts";
inline constexpr const wchar_t* kStartMenuHelpTopic = L"Fixing_and_removing_invalid_Windows_shortcuts";
inline constexpr const wchar_t* kShortcutsKey = L"\\" KES_PRODUCT_KEY L"\\Shortcuts";
inline constexpr const wchar_t* kShortcutsPosKey = KES_PRODUCT_KEY L"\\shortcuts\\pos";
inline constexpr const wchar_t* kFixedAllText =
    L"Kestrune has successfully repaired the shortcuts for which new matching targets were found.";

class TfrmStartMenu : public ui::Form {
public:
    TfrmStartMenu();
    ~TfrmStartMenu() override;

    // Set by "&Stop", "E&xit" and closing; every loop of the tool ends early when it is set.
    bool Halted = false;
    // The manual log switch "DoShort", read at creation.
    bool DoShort = true;
    // Repairs and removals of this window session, and their counters.
    ShortcutSession Session;
    // The Start Menu folders that "&Only scan Start Menu" walks and below which emptied groups
    // are removed (the user's and the common one; tests point them elsewhere).
    std::vector<std::wstring> StartMenus;
    bool Busy() const { return busy_; }

    // --- scan, search, repair, removal ---------------------------------------------------------
    void cmdGoClick();
    void HaltScan();
    void FindMoved();
    void FixSelected();
    void DoSingleFix();
    void Perform_Delete();
    void ToggleFix();
    void SetBusy(bool busy);
    // The possible new targets of a row, best first (the first shows in column 4), and the one a
    // repair applies without asking, if any.
    std::vector<std::wstring> NewLocations(int row) const;
    const TargetChoice& Choice(int row) const;
    // The folders the last scan walked, in order.
    const std::vector<std::wstring>& ScannedFolders() const { return scanned_; }

    // --- commands as the tool bar, the menus and the keys run them ------------------------------
    void cmdRemoveClick();       // also mnuRemoveSel and mnuClean
    void mnuRemoveAllClick();
    void cmdFindClick();
    void mnuFixallClick();
    void lvLinksColumnClick(int column);
    void lvLinksChange();
    bool PageControl1Changing();

    // Controls.
    ui::PageControl PageControl1;
    ui::TabPage TabSheet1, TabSheet2;
    ui::Label lblDrives;
    TDiskListView DiskListView1;
    ui::CheckBox cbStartMenu, cbCleanAfter, cbAutoFind, cbExclude;
    TRemovalOptions Removal;
    ui::Button cmdGo, cmdExit, cmdHelp;
    ui::BusyAnimation aviSearch;
    ui::ToolBar tb;   // each button's arrow opens its menu
    ui::ToolBar::ToolButton& cmdRemove;
    ui::ToolBar::ToolButton& cmdFind;
    ui::ToolBar::ToolButton& cmdFix;
    ui::ListView lvLinks;
    ui::StatusBar sb;
    ui::ProgressBar& pg() { return sb.PanelProgress(0); }

    ui::PopupMenu pmRemove, pmFind, pmFix, pmLinks;
    ui::PopupMenu::Item& mnuRemoveSel;
    ui::PopupMenu::Item& mnuRemoveAll;
    ui::PopupMenu::Item& mnuBrowseFor;
    ui::PopupMenu::Item& mnuscan;
    ui::PopupMenu::Item& mnuFixSel;
    ui::PopupMenu::Item& mnuFixall;
    ui::PopupMenu::Item& mnuFix;
    ui::PopupMenu::Item& mnuClean;
    ui::PopupMenu::Item& mnuBrowse;

private:
    void FormCreate();
    void FormShow();
    void FormCloseQuery();
    void ShowToolBar(bool show);
    void Log(const std::wstring& line);
    void Status(const std::wstring& text);
    void StatusLater(const std::wstring& text);
    void PumpNow(bool force = false);
    void AddRow(const LinkRow& row);
    void SetChoice(int row, const TargetChoice& choice);
    void DeleteRow(int row);
    void SelectNear(int index);
    void cbStartMenuClick();
    void DropDown(ui::ToolBar::ToolButton& under, ui::PopupMenu& menu);
    int ProcessSelectedRows(const std::function<bool(int row, std::wstring& error)>& act, std::wstring& lastError);
    void ReportFailures(int failed, const std::wstring& what, const std::wstring& lastError);
    bool AnyAutomatic(bool selectedOnly) const;
    void PopupStates();

    std::unique_ptr<ui::FormSettings> settings_;
    Remover remover_;
    // Row data kept beside the list: the key is the row's item data.
    std::map<intptr_t, LinkRow> rows_;
    intptr_t nextRowKey_ = 1;
    std::vector<std::wstring> scanned_;
    std::wstring pendingStatus_;
    bool statusPending_ = false;
    PumpThrottle pumpThrottle_;
    bool busy_ = false;
};

// Creates the shortcut repair window, shows it modally and frees it (the navigator's button).
void ShowShortcutRepair();
