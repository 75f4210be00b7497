#include "tools/shortcuts/startmenu.h"
#include <algorithm>
#include "core/common.h"
#include "core/errors.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/registry.h"
#include "scan/ShellLink.h"
#include "ui/dialogs.h"
#include "widgets/checkedlist.h"
#include "widgets/commontools.h"

namespace {

constexpr const wchar_t* kGoHint = L"Begin scanning for invalid shortcuts";
constexpr const wchar_t* kStopHint = L"Abort the current scan (may take a moment)";
constexpr int kW = 700, kH = 540, kPcW = 580, kPcH = 200;
// The result list's columns as the window opens: name, target, location, link description.
constexpr int kLinkColumnWidths[4] = {110, 150, 220, 100};

ui::ListViewOptions LinkListOptions() {
    ui::ListViewOptions o;
    o.multiSelect = true;
    o.rowSelect = true;
    o.ownerData = true;
    return o;
}

std::wstring RowCountText(int rows) {
    return rows == 0 ? std::wstring(L"No invalid shortcuts") : std::to_wstring(rows) + L" invalid shortcut(s)";
}

}  // namespace

TfrmStartMenu::TfrmStartMenu()
    : ui::Form(kStartMenuCaption, kW, kH, ui::FormStyle::Sizeable),
      PageControl1(*this, 8, 8, kPcW, kPcH),
      TabSheet1(PageControl1, L"Where to look"),
      TabSheet2(PageControl1, L"Removal"),
      lblDrives(TabSheet1, 8, 6, 560, 16, L"Check the boxes of the drive(s) you wish to scan."),
      DiskListView1(TabSheet1, 8, 24, 240, 104, TDiskListView::CheckedOptions(), L"Select drives to scan"),
      cbStartMenu(TabSheet1, 262, 26, 300, 20, L"&Only scan Start Menu"),
      // Under the option it belongs to, in two lines: one is wider than the room left of the page edge.
      cbCleanAfter(TabSheet1, 278, 48, 284, 32, L"&Remove empty Start Menu groups after cleaning", {.wrap = true}),
      cbAutoFind(TabSheet1, 8, 136, 550, 20, L"&Automatically scan for moved shortcut targets"),
      cbExclude(TabSheet1, 8, 158, 550, 20, L"&Exclude shortcuts with targets referring to CDROM or network drives"),
      Removal(TabSheet2, 8, 6, 556,
              {.recycle = L"&Move removed shortcuts to recycle bin",
               .erase = L"&Permanently delete removed shortcuts",
               .move = L"M&ove removed shortcuts to:",
               .confirm = L"&Confirm before removing shortcuts",
               .chooserTitle = L"Move removed shortcuts to"}),
      cmdGo(*this, kPcW + 18, 30, 94, 27, L"&Scan"),
      cmdExit(*this, kPcW + 18, 62, 94, 27, L"E&xit"),
      cmdHelp(*this, kPcW + 18, 94, 94, 27, L"&Help"),
      aviSearch(*this, kPcW + 45, 140, 40, 40),
      tb(*this, commontools().ilCommon16.Handle(), {.docked = false, .x = 8, .y = kPcH + 14, .w = kW - 16}),
      cmdRemove(tb.AddButton({.image = kImgDelete, .caption = L"&Remove",
                              .hint = L"Remove selected shortcut(s) (click the arrow to the right for more options)",
                              .onClick = [this] { cmdRemoveClick(); },
                              .onDropDown = [this] { DropDown(cmdRemove, pmRemove); }})),
      cmdFind(tb.AddButton({.image = kImgScan, .caption = L"&Find Targets",
                            .hint = L"Search for targets for all displayed shortcut (click the arrow to the right for more options)",
                            .onClick = [this] { cmdFindClick(); },
                            .onDropDown = [this] { DropDown(cmdFind, pmFind); }})),
      // Fixing is chosen from the menu alone: the button itself opens it too.
      cmdFix(tb.AddButton({.image = kImgEdit, .caption = L"F&ix Shortcuts",
                           .hint = L"Fix selected shortcut(s) (click the arrow to the right for more options)",
                           .onClick = [this] { DropDown(cmdFix, pmFix); },
                           .onDropDown = [this] { DropDown(cmdFix, pmFix); }})),
      // Below the tool bar, which shows once there are rows.
      lvLinks(*this, 8, kPcH + 16 + tb.Height(), kW - 16, kH - kPcH - 44 - tb.Height(), LinkListOptions()),
      sb(*this, {200}),
      mnuRemoveSel(pmRemove.Add(L"&Remove Selected Shortcuts\tDel")),
      mnuRemoveAll(pmRemove.Add(L"Remove &All Broken Shortcuts\tCtrl+Shift+Del")),
      mnuBrowseFor(pmFind.Add(L"&Browse for selected shortcut target\tEnter")),
      mnuscan(pmFind.Add(L"&Scan drives for all moved targets")),
      mnuFixSel(pmFix.Add(L"&Fix Selected Shortcuts")),
      mnuFixall(pmFix.Add(L"Fix &All Shortcuts")),
      mnuFix(pmLinks.Add(L"&Fix Selected Shortcut(s)\tCtrl+F")),
      mnuClean(pmLinks.Add(L"&Remove Selected Shortcut(s)\tDel")),
      mnuBrowse(pmLinks.Add(L"&Browse for missing target\tEnter")) {
    FormCreate();
}

TfrmStartMenu::~TfrmStartMenu() { Halted = true; }

void TfrmStartMenu::FormCreate() {
    HelpTopic = kStartMenuHelpTopic;
    KeyPreview = true;
    DefaultButton = &cmdGo;
    cmdGo.SetHint(kGoHint);
    cmdExit.SetHint(L"Close and exit this tool");
    cmdHelp.SetHint(L"Get help with this tool");
    lblDrives.SetBold(true);
    // The list grows with the window; the pages and the buttons beside them keep their place.
    SetMinClientSize(kW, 440);
    tb.SetAnchors({.right = true});
    lvLinks.SetAnchors({.right = true, .bottom = true});

    Tcommontools& common = commontools();
    if (common.imgHelp16) cmdHelp.SetGlyph(common.imgHelp16.get());
    aviSearch.SetVisible(false);

    DoShort = ReadRegBool(kLogsKey, L"DoShort");
    Session = ShortcutSession{};
    StartMenus = StartMenuFolders();
    Session.OnLog = [this](const std::wstring& line) { Log(line); };

    // Options and their defaults; the form settings keep them.
    cbStartMenu.SetChecked(false);
    cbCleanAfter.SetChecked(true);
    cbAutoFind.SetChecked(false);
    cbExclude.SetChecked(true);
    settings_ = std::make_unique<ui::FormSettings>(*this, kShortcutsPosKey);
    settings_->Add(L"cbCleanAfter", cbCleanAfter);
    settings_->Add(L"cbExclude", cbExclude);
    settings_->Add(L"cbStartMenu", cbStartMenu);
    Removal.StoreIn(*settings_, true);
    AttachSettings(settings_.get());

    // The drives: the stored letters are checked; the selection follows the check boxes.
    DiskListView1.SelectLocalDrives = false;
    DiskListView1.RefreshDrives();
    DiskListView1.OnItemChecked = [this](int) {
        for (int i = 0; i < DiskListView1.Count(); ++i) DiskListView1.SetSelected(i, DiskListView1.Checked(i));
    };
    std::wstring stored = ReadRegString(kShortcutsKey, L"Drives");
    if (stored.empty()) stored = L"---";
    for (int i = 0; i < DiskListView1.Count(); ++i) {
        wchar_t c = DriveLetterOfCaption(DiskListView1.ItemText(i));
        if (c && stored.find(c) != std::wstring::npos) DiskListView1.SetChecked(i, true);
    }
    DiskListView1.OnItemChecked(0);

    // The result list.
    lvLinks.SetSmallImages(common.ilCommon16.Handle());
    lvLinks.AddColumn(L"Name", kLinkColumnWidths[0]);
    lvLinks.AddColumn(L"Target", kLinkColumnWidths[1]);
    lvLinks.AddColumn(L"Location", kLinkColumnWidths[2]);
    lvLinks.AddColumn(L"Link Description", kLinkColumnWidths[3]);
    // The shortcut file's path: the room the others leave, shortened in its middle.
    lvLinks.SetFillColumn(2);
    lvLinks.SetPathColumn(2);
    lvLinks.ContextMenu = &pmLinks;
    // The tool bar buttons' menus act on the list's rows: their keys work in the list.
    lvLinks.AddShortcuts(pmRemove);
    lvLinks.AddShortcuts(pmFind);
    lvLinks.OnColumnClick = [this](int column) { lvLinksColumnClick(column); };
    lvLinks.OnSelectionChanged = [this] { lvLinksChange(); };
    lvLinks.OnDoubleClick = [this](int) {
        if (lvLinks.SelectedIndex() >= 0) DoSingleFix();
    };
    lvLinks.OnKeyDown = [this](WORD vk) {
        if (busy_) return false;
        bool ctrl = ::GetKeyState(VK_CONTROL) < 0, shift = ::GetKeyState(VK_SHIFT) < 0;
        if (vk == VK_DELETE && ctrl && shift) mnuRemoveAllClick();
        else if (vk == VK_DELETE) cmdRemoveClick();
        else if (vk == VK_RETURN && lvLinks.SelectedIndex() >= 0) DoSingleFix();
        else if (vk == 'F' && ctrl && mnuFix.enabled) FixSelected();
        else return false;
        return true;
    };

    // Commands.
    cmdGo.OnClick = [this] { cmdGoClick(); };
    cmdExit.OnClick = [this] {
        HaltScan();
        Close();
    };
    cmdHelp.OnClick = [this] { ui::ShowHelp(HelpTopic); };
    mnuRemoveSel.OnClick = [this] { cmdRemoveClick(); };
    mnuRemoveAll.OnClick = [this] { mnuRemoveAllClick(); };
    mnuBrowseFor.OnClick = [this] { DoSingleFix(); };
    mnuscan.OnClick = [this] { FindMoved(); };
    mnuFixSel.OnClick = [this] { FixSelected(); };
    mnuFixall.OnClick = [this] { mnuFixallClick(); };
    mnuFix.OnClick = [this] { FixSelected(); };
    mnuClean.OnClick = [this] { cmdRemoveClick(); };
    mnuBrowse.OnClick = [this] { DoSingleFix(); };
    pmLinks.OnPopup = [this] { PopupStates(); };
    pmFind.OnPopup = [this] { PopupStates(); };
    pmRemove.OnPopup = [this] { PopupStates(); };
    pmFix.OnPopup = [this] { ToggleFix(); };

    cbStartMenu.OnClick = [this] { cbStartMenuClick(); };
    PageControl1.OnChanging = [this] { return PageControl1Changing(); };

    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormCloseQuery(); };

    cbStartMenuClick();
    ShowToolBar(false);
    lvLinksChange();
    Status(RowCountText(0));
}

void TfrmStartMenu::FormShow() {
    if (DoShort) WriteSessionOpen(kLogManualShortcuts, L"OPEN SESSION: ");
    CheckFixedDrivesOnFirstUse(KES_PRODUCT_KEY L"\\shortcuts", L"pos", DiskListView1);
    DiskListView1.OnItemChecked(0);
    cbStartMenuClick();
}

void TfrmStartMenu::FormCloseQuery() {
    HaltScan();
    WriteRegString(kShortcutsKey, L"Drives", DiskListView1.GetSelectedDrives());
    if (DoShort) WriteSessionClose(kLogManualShortcuts, L"CLOSE SESSION: ", Session.CloseTotals());
    Session.AddToStatistics();
}

void TfrmStartMenu::ShowToolBar(bool show) { tb.SetVisible(show); }

void TfrmStartMenu::Log(const std::wstring& line) {
    if (DoShort) WriteLogLine(kLogManualShortcuts, line);
}

void TfrmStartMenu::Status(const std::wstring& text) {
    statusPending_ = false;
    sb.SetPanelText(1, text);
}

// Status texts of the walks are shown when the window next processes messages.
void TfrmStartMenu::StatusLater(const std::wstring& text) {
    pendingStatus_ = text;
    statusPending_ = true;
}

void TfrmStartMenu::PumpNow(bool force) {
    if (!pumpThrottle_.Due(force)) return;
    if (statusPending_) Status(pendingStatus_);
    ui::ProcessMessages();
}

void TfrmStartMenu::SetBusy(bool busy) {
    busy_ = busy;
    tb.SetEnabled(!busy);
    lvLinks.SetEnabled(!busy);
    PageControl1.SetEnabled(!busy);
    cmdExit.SetEnabled(!busy);
    aviSearch.SetVisible(busy);
    aviSearch.SetActive(busy);
    pg().SetVisible(busy);
    if (busy) {
        Halted = false;
        cmdGo.SetText(L"&Stop");
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return;
    }
    cmdGo.SetText(L"&Scan");
    cmdGo.SetHint(kGoHint);
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    pg().SetPosition(0);
    if (lvLinks.Count() == 0) ShowToolBar(false);
    Status(RowCountText(lvLinks.Count()));
    lvLinksChange();
}

void TfrmStartMenu::HaltScan() {
    Halted = true;
    if (busy_ && cmdGo.Text() == L"&Stop") cmdGo.SetText(L"&Scan");
}

// --- the scan ---------------------------------------------------------------------------------

void TfrmStartMenu::cmdGoClick() {
    if (busy_) {
        HaltScan();
        return;
    }
    cmdGo.SetHint(kStopHint);
    Log(linklog::kScanStart);
    Status(L"Scanning For Invalid Shortcuts...Please wait.");
    SetBusy(true);
    lvLinks.Clear();
    rows_.clear();
    scanned_.clear();
    // A new scan's rows have no search results yet: the list looks as the window opened.
    if (lvLinks.ColumnCount() > 4) {
        while (lvLinks.ColumnCount() > 4) lvLinks.DeleteColumn(4);
        for (int c = 0; c < 4; ++c) lvLinks.SetColumnWidth(c, kLinkColumnWidths[c]);
        lvLinks.SetFillColumn(2);
    }
    const std::wstring drives = DiskListView1.GetSelectedDrives();
    pg().SetRange(0, std::max<int>(1, static_cast<int>(drives.size())));
    pg().SetPosition(0);
    PumpNow(true);

    ShortcutScanner scanner;
    scanner.Options.excludeRemovable = cbExclude.Checked();
    scanner.Options.moveFolder = Removal.MoveFolder();
    scanner.OnRow = [this](const LinkRow& row) { AddRow(row); };
    scanner.OnAnalyzing = [this](const std::wstring& file) {
        StatusLater(L"Analyzing shortcut: " + file);
        PumpNow();
    };
    scanner.OnFolderDone = [this](const std::wstring& folder) { StatusLater(L"Scanning: " + folder + L"..."); };
    scanner.OnPump = [this] { PumpNow(); };
    scanner.StopRequested = [this] { return Halted; };

    auto finish = [this] {
        Log(linklog::ScanComplete(lvLinks.Count()));
        SetBusy(false);
    };
    try {
        if (cbStartMenu.Checked()) {
            for (const auto& folder : StartMenus) {
                if (Halted) break;
                scanned_.push_back(folder);
                scanner.ScanFolder(folder);
            }
        } else {
            for (wchar_t d : drives) {
                if (Halted) break;
                std::wstring root = std::wstring(1, d) + L":\\";
                scanned_.push_back(root);
                scanner.ScanFolder(root);
                pg().SetPosition(pg().Position() + 1);
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (cbAutoFind.Checked() && !Halted && lvLinks.Count() > 0) FindMoved();
    if (lvLinks.Count() > 0) {
        ShowToolBar(true);
        lvLinks.SelectAll(false);
        lvLinks.SetSelected(0, true);
        lvLinks.SetFocused(0);
        lvLinksChange();
    }
}

void TfrmStartMenu::AddRow(const LinkRow& row) {
    int i = lvLinks.AddItem(row.name, row.FolderTarget() ? kImgFolderRow : kImgTypeRow);
    lvLinks.SetItemText(i, 1, row.target);
    lvLinks.SetItemText(i, 2, row.location);
    lvLinks.SetItemText(i, 3, row.description);
    intptr_t key = nextRowKey_++;
    lvLinks.SetItemData(i, key);
    rows_[key] = row;
}

const TargetChoice& TfrmStartMenu::Choice(int row) const {
    static const TargetChoice none;
    auto it = rows_.find(lvLinks.ItemData(row));
    return it == rows_.end() ? none : it->second.found;
}

std::vector<std::wstring> TfrmStartMenu::NewLocations(int row) const {
    std::vector<std::wstring> paths;
    for (const auto& c : Choice(row).candidates) paths.push_back(c.path);
    return paths;
}

// Column 4 shows the best candidate; one that waits for the user's choice says so.
void TfrmStartMenu::SetChoice(int row, const TargetChoice& choice) {
    rows_[lvLinks.ItemData(row)].found = choice;
    if (lvLinks.ColumnCount() < 5) return;
    std::wstring text;
    if (!choice.candidates.empty()) {
        const std::wstring& best = choice.candidates.front().path;
        if (!choice.NeedsChoice()) text = best;
        else if (choice.candidates.size() == 1) text = L"Uncertain, browse to choose: " + best;
        else text = L"One of " + std::to_wstring(choice.candidates.size()) + L", browse to choose: " + best;
    }
    lvLinks.SetItemText(row, 4, text);
}

void TfrmStartMenu::DeleteRow(int row) {
    rows_.erase(lvLinks.ItemData(row));
    lvLinks.DeleteItem(row);
}

void TfrmStartMenu::SelectNear(int index) {
    int n = lvLinks.Count();
    lvLinks.SelectAll(false);
    int pick = index - 1 >= 0 && index - 1 < n ? index - 1 : index < n ? index : index + 1 < n ? index + 1 : -1;
    if (pick >= 0) {
        lvLinks.SetSelected(pick, true);
        lvLinks.SetFocused(pick);
    }
}

void TfrmStartMenu::lvLinksColumnClick(int column) {
    lvLinks.Sort([this, column](int a, int b) {
        std::vector<std::wstring> ra, rb;
        for (int c = 0; c <= column && c < lvLinks.ColumnCount(); ++c) {
            ra.push_back(lvLinks.ItemText(a, c));
            rb.push_back(lvLinks.ItemText(b, c));
        }
        return CompareListItems(ra, rb, column);
    });
}

void TfrmStartMenu::cbStartMenuClick() {
    bool only = cbStartMenu.Checked();
    cbCleanAfter.SetVisible(only);
    DiskListView1.SetVisible(!only);
    lblDrives.SetVisible(!only);
}

// --- list and menu states -------------------------------------------------------------------------

// Rows a repair can fix without asking: those with a single strong candidate.
bool TfrmStartMenu::AnyAutomatic(bool selectedOnly) const {
    for (int i = 0; i < lvLinks.Count(); ++i)
        if ((!selectedOnly || lvLinks.Selected(i)) && Choice(i).Automatic()) return true;
    return false;
}

void TfrmStartMenu::ToggleFix() {
    cmdFix.SetEnabled(AnyAutomatic(false));
    mnuFixSel.enabled = AnyAutomatic(true);
    mnuFixall.enabled = AnyAutomatic(false);
}

void TfrmStartMenu::PopupStates() {
    bool rows = lvLinks.Count() > 0, selected = lvLinks.SelectedCount() > 0;
    mnuClean.enabled = rows && selected;
    mnuFix.enabled = AnyAutomatic(true);
    mnuBrowse.enabled = selected;
    mnuBrowseFor.enabled = selected;
    mnuscan.enabled = rows;
    mnuRemoveSel.enabled = selected;
    mnuRemoveAll.enabled = rows;
}

void TfrmStartMenu::lvLinksChange() {
    bool rows = lvLinks.Count() > 0;
    cmdRemove.SetEnabled(rows);
    cmdFind.SetEnabled(rows);
    PopupStates();
    ToggleFix();
    if (!rows && tb.Visible()) ShowToolBar(false);
}

void TfrmStartMenu::DropDown(ui::ToolBar::ToolButton& under, ui::PopupMenu& menu) {
    RECT r = under.ScreenRect();
    menu.Popup(Handle(), r.left, r.bottom);
}

// --- the moved-target search -----------------------------------------------------------------------

void TfrmStartMenu::cmdFindClick() {
    if (lvLinks.Count() > 0) FindMoved();
    ToggleFix();
}

void TfrmStartMenu::FindMoved() {
    if (busy_ || lvLinks.Count() == 0) return;
    Log(linklog::kMovedSearch);
    Status(L"Finding Moved Targets...Please Wait.");
    if (lvLinks.ColumnCount() < 5) {
        // Room for the new column: the others give up some of their width.
        const int widths[] = {110, 160, 170, 100};
        for (int c = 0; c < 4; ++c) lvLinks.SetColumnWidth(c, widths[c]);
        RECT r = lvLinks.Bounds();
        lvLinks.AddColumn(L"Possible New Target Location", std::max(180, static_cast<int>(r.right - r.left) - 540 - 24));
    }
    const std::wstring drives = DiskListView1.GetSelectedDrives();
    SetBusy(true);
    pg().SetRange(0, std::max<int>(1, static_cast<int>(drives.size())));
    pg().SetPosition(0);
    // The rows are fixed while the search runs (the list is disabled): index i is row i.
    std::vector<LinkRow> rows;
    std::vector<std::wstring> roots;
    for (int i = 0; i < lvLinks.Count(); ++i) {
        SetChoice(i, {});
        rows.push_back(rows_[lvLinks.ItemData(i)]);
    }
    for (wchar_t d : drives) roots.push_back(std::wstring(1, d) + L":\\");
    MovedTargetSearch search;
    auto onChange = [this](size_t row, const TargetChoice& choice) {
        SetChoice(static_cast<int>(row), choice);
        PumpNow();
    };
    search.OnFolderDone = [this](const std::wstring& folder) {
        StatusLater(L"Searching for moved targets: " + folder + L"...");
        if (folder.size() == 3) pg().SetPosition(pg().Position() + 1);
    };
    search.OnPump = [this] { PumpNow(); };
    search.StopRequested = [this] { return Halted; };
    auto finish = [this] {
        SetBusy(false);
        if (lvLinks.ColumnCount() >= 5) {
            // As wide as its longest text (a marked candidate is longer than a path), never
            // narrower than before.
            int fit = lvLinks.ColumnWidth(4);
            ListView_SetColumnWidth(lvLinks.Handle(), 4, LVSCW_AUTOSIZE);
            if (lvLinks.ColumnWidth(4) < fit) lvLinks.SetColumnWidth(4, fit);
            lvLinks.SetFillColumn(2);   // the location takes what the columns leave now
        }
    };
    try {
        FindMovedTargets(search, rows, roots, onChange);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// --- repair -----------------------------------------------------------------------------------

// Runs `act` on each selected row from the first selected one on, while nothing halts it, with
// the window busy; `act` answers whether it took its row out of the list. Answers how many rows
// failed and the last failure's text; a row near the first one is selected afterwards.
int TfrmStartMenu::ProcessSelectedRows(const std::function<bool(int row, std::wstring& error)>& act,
                                       std::wstring& lastError) {
    int first = lvLinks.SelectedIndex();
    if (first < 0) return 0;
    SetBusy(true);
    int failed = 0;
    auto finish = [&] {
        SelectNear(first);
        SetBusy(false);
    };
    try {
        for (int i = first; i < lvLinks.Count() && !Halted;) {
            std::wstring error;
            if (!lvLinks.Selected(i)) {
                ++i;
                continue;
            }
            if (!act(i, error)) {
                if (!error.empty()) {
                    ++failed;
                    lastError = error;
                }
                ++i;
            }
            PumpNow();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return failed;
}

void TfrmStartMenu::ReportFailures(int failed, const std::wstring& what, const std::wstring& lastError) {
    if (failed > 0)
        ui::MessageBox(std::to_wstring(failed) + L" shortcut(s) could not be " + what +
                           L" and remain in the list.\r\r" + lastError,
                       ui::ApplicationTitle(), ui::MsgIcon::Warning);
}

void TfrmStartMenu::FixSelected() {
    if (busy_ || lvLinks.SelectedIndex() < 0) return;
    std::wstring lastError;
    int waiting = 0;   // rows whose possible targets wait for the user's choice
    int failed = ProcessSelectedRows(
        [this, &waiting](int row, std::wstring& error) {
            const TargetChoice& choice = Choice(row);
            if (choice.NeedsChoice()) ++waiting;
            const TargetCandidate* target = choice.Automatic();
            if (!target || !Session.Fix(lvLinks.ItemText(row, 2), target->path, error)) return false;
            DeleteRow(row);
            return true;
        },
        lastError);
    if (Halted) return;
    if (failed == 0) {
        std::wstring text = kFixedAllText;
        if (waiting > 0)
            text += L"\r\r" + std::to_wstring(waiting) +
                    L" shortcut(s) with uncertain or several possible targets were left for you to choose: select "
                    L"one and press Enter to browse for its target.";
        ui::MessageBox(text, ui::ApplicationTitle(), ui::MsgIcon::Information);
    }
    ReportFailures(failed, L"repaired", lastError);
}

void TfrmStartMenu::mnuFixallClick() {
    lvLinks.SelectAll(true);
    FixSelected();
}

void TfrmStartMenu::DoSingleFix() {
    if (busy_) return;
    int row = lvLinks.SelectedIndex();
    if (row < 0) return;
    lvLinks.SelectAll(false);
    lvLinks.SetSelected(row, true);
    // The dialog opens on the best possible target when there is one.
    const TargetChoice& choice = Choice(row);
    std::wstring picked = choice.candidates.empty() ? MovedTargetSearch::TargetFileName(lvLinks.ItemText(row, 1))
                                                    : choice.candidates.front().path;
    bool chosen;
    {
        ui::WaitCursor wait;
        ui::ProcessMessages();
        chosen = ui::SelectFile(L"Browse for missing shortcut target", L"*.*", picked);
    }
    if (!chosen) return;
    std::wstring error;
    if (!Session.Fix(lvLinks.ItemText(row, 2), picked, error)) throw KesError(error);
    DeleteRow(row);
    SelectNear(row);
    lvLinksChange();
    Status(RowCountText(lvLinks.Count()));
    ui::ProcessMessages();
}

// --- removal -------------------------------------------------------------------------------------

void TfrmStartMenu::cmdRemoveClick() {
    if (busy_ || lvLinks.SelectedCount() == 0) return;
    if (Removal.Confirm() &&
        ui::MessageBox(L"Are you sure you wish to remove the selected shortcuts?", L"Please confirm",
                       ui::MsgIcon::Warning, ui::MsgButtons::YesNo) != ui::MsgResult::Yes)
        return;
    Perform_Delete();
}

void TfrmStartMenu::mnuRemoveAllClick() {
    if (busy_ || lvLinks.Count() == 0) return;
    if (Removal.Confirm() &&
        ui::MessageBox(L"Are you sure you wish to remove all of the displayed shortcuts?", L"Please confirm",
                       ui::MsgIcon::Warning, ui::MsgButtons::YesNo) != ui::MsgResult::Yes)
        return;
    lvLinks.SelectAll(true);
    Perform_Delete();
}

void TfrmStartMenu::Perform_Delete() {
    if (busy_ || lvLinks.SelectedIndex() < 0) return;
    Status(L"Removing Invalid Shortcuts...Please wait.");
    remover_.Method = Removal.Method();
    remover_.MoveFolder = Removal.MoveFolder();
    const bool cleanGroups = cbCleanAfter.Checked() && cbStartMenu.Checked();
    std::wstring lastError;
    int failed = ProcessSelectedRows(
        [&](int row, std::wstring& error) {
            const std::wstring location = lvLinks.ItemText(row, 2);
            if (!Session.Remove(remover_, location, error)) return false;
            DeleteRow(row);
            std::wstring groupError;
            if (cleanGroups && !Session.RemoveEmptyGroup(ExtractFilePath(location), StartMenus, groupError) &&
                !groupError.empty())
                throw KesError(groupError);
            return true;
        },
        lastError);
    ReportFailures(failed, L"removed", lastError);
}

// --- removal options ------------------------------------------------------------------------------

bool TfrmStartMenu::PageControl1Changing() { return PageControl1.ActivePage() != &TabSheet2 || Removal.CanLeave(); }

void ShowShortcutRepair() {
    auto form = std::make_unique<TfrmStartMenu>();
    form->ShowModal();
    form->Close();
}
