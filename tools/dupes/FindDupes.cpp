#include "tools/dupes/FindDupes.h"
#include <shellapi.h>
#include <algorithm>
#include "core/common.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/shellopen.h"
#include "core/winhandle.h"
#include "scan/ItemProp.h"
#include "ui/dialogs.h"
#include "widgets/Hint.h"
#include "widgets/checkedlist.h"
#include "widgets/commontools.h"

namespace {

constexpr UINT_PTR kReloadTimer = 1;
constexpr const wchar_t* kGoneText = L"The file you have selected no longer exists.";
constexpr const wchar_t* kReviewHint = L"Double-click a file to review";
constexpr const wchar_t* kRemoveItemText =
    L"Are you sure you wish to permanently remove the selected item?  This procedure cannot be reversed.\r\r"
    L"If you would merely like to exclude this item you may do so by \"unchecking\" its corresponding box.";
constexpr const wchar_t* kRestrictHints[] = {
    L"You may add files and file types to be scanned for using this option.  Wildcards such as \"*\" and \"?\" are "
    L"accepted.",
    L"You may add specific folders to be scanned using this option.  To add the folder to your scan list browse and "
    L"select it from the following screen.",
    L"By adding folders to be exluded from the scan you can eliminate known, but valid areas where duplicate files are "
    L"stored such as backup folders, etc.  To add a folder to the exlusion list browse and select it from the "
    L"following screen.",
    L"By adding files to be exluded from the scan you can eliminate reports of known but valid duplicate copies of "
    L"files, such as those kept in backup folders.",
    L"Use this option to restrict Kestrune's scan to specified files and file types.  This is helpful if you need to "
    L"scan for duplicates of a specific file on your system.",
    L"Use this option to restrict Kestrune's scan to specified folders.  This is helpful if you suspect a folder or "
    L"set of folders as containing several duplicate copies of the same file.",
};
enum RowImage { kImgGeneric = 0, kImgBlank = 1, kImgHeader = 2, kImgSystemFile = 3 };
constexpr const wchar_t* kSystemRowHint = L"  (a file of Windows or of an installed program)";

ui::ListViewOptions Checks() {
    ui::ListViewOptions o;
    o.checkBoxes = true;
    return o;
}

ui::ListViewOptions FolderChecks() {
    ui::ListViewOptions o = Checks();
    o.editLabels = true;
    return o;
}

std::vector<std::wstring> CheckedCaptions(const ui::ListView& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Checked(i)) out.push_back(list.ItemText(i, 0));
    return out;
}

// Programs and icon files carry icons; only they are opened for one.
bool MayHoldIcons(const std::wstring& path) {
    std::wstring ext = LowerCase(ExtractFileExt(path));
    return ext == L".exe" || ext == L".dll" || ext == L".ico" || ext == L".ocx" || ext == L".cpl" || ext == L".scr";
}

}  // namespace

TfrmFindDupes::TfrmFindDupes()
    : ui::Form(kDupesCaption, 640, 560, ui::FormStyle::Sizeable),
      pg(*this, 8, 8, 520, 250),
      TabSheet1(pg, L"Drive(s) to Scan"),
      TabSheet3(pg, L"Files"),
      TabSheet4(pg, L"Folders"),
      TabSheet2(pg, L"Exclusions"),
      TabSheet5(pg, L"Find Options"),
      TabSheet6(pg, L"Removal"),
      lblDrives(TabSheet1, 8, 8, 490, 16, L"Check the boxes of the drive(s) you wish to scan."),
      DiskListView1(TabSheet1, 8, 28, 496, 188, TDiskListView::CheckedOptions(), L"Select drives to scan"),
      lblFiles(TabSheet3, 8, 6, 300, 16, L"Files to look at..."),
      optAllFiles(TabSheet3, 12, 26, 120, 20, L"&All Files", {.startsGroup = true}),
      optNamed(TabSheet3, 140, 26, 160, 20, L"&Files Named..."),
      lvFiles(TabSheet3, 8, 50, 390, 166, Checks()),
      cmdAddFile(TabSheet3, 410, 50, 92, 25, L"&Add..."),
      cmdEditFile(TabSheet3, 410, 80, 92, 25, L"&Edit"),
      cmdRemoveFile(TabSheet3, 410, 110, 92, 25, L"&Remove"),
      lblFolders(TabSheet4, 8, 6, 300, 16, L"Folders to Scan..."),
      optAllFolders(TabSheet4, 12, 26, 120, 20, L"All F&olders", {.startsGroup = true}),
      optFolderNames(TabSheet4, 140, 26, 160, 20, L"Folders &Named..."),
      lvFolders(TabSheet4, 8, 50, 390, 166, FolderChecks()),
      cmdAddFolder(TabSheet4, 410, 50, 92, 25, L"&Add..."),
      cmdEditFolder(TabSheet4, 410, 80, 92, 25, L"&Edit"),
      cmdRemoveFolder(TabSheet4, 410, 110, 92, 25, L"&Remove"),
      lblExclude(TabSheet2, 8, 4, 300, 16, L"Excluded Folders..."),
      lblXFiles(TabSheet2, 8, 112, 300, 16, L"Excluded Files..."),
      lvExclude(TabSheet2, 8, 22, 390, 86, Checks()),
      lvXFiles(TabSheet2, 8, 130, 390, 62, Checks()),
      cmdAddNew(TabSheet2, 410, 22, 92, 25, L"&Add Folder..."),
      cmdEditXFolder(TabSheet2, 410, 50, 92, 25, L"&Edit"),
      cmdRemove(TabSheet2, 410, 78, 92, 25, L"&Remove"),
      cmdAddExFile(TabSheet2, 410, 130, 92, 25, L"A&dd File..."),
      cmdEditXFile(TabSheet2, 410, 158, 92, 25, L"Edi&t"),
      cmdRemoveExFile(TabSheet2, 410, 186, 92, 25, L"Re&move"),
      chkIncludeSystemFolders(TabSheet2, 8, 198, 396, 20, L"&Include the Windows and program folders"),
      grpRequire(TabSheet5, 8, 4, 496, 98, L"Requirements for Duplicate Matches"),
      grpAdvanced(TabSheet5, 8, 108, 496, 110, L"Advanced Options"),
      chkCheckFileTimestamp(TabSheet5, 24, 24, 300, 20, L"&Same date && time"),
      chkCheckFilename(TabSheet5, 24, 48, 300, 20, L"S&ame name"),
      chkCheckFilesize(TabSheet5, 24, 72, 300, 20, L"Sa&me size"),
      chkFloppyIsMaster(TabSheet5, 24, 126, 460, 20, L"&Use floppy drive contents as master file list"),
      chkSkipSysbckup(TabSheet5, 24, 148, 460, 20, L"S&kip SYSBCKUP folder"),
      chkSkipDesktopFolders(TabSheet5, 24, 170, 460, 20, L"Skip Windows &Virtual folders"),
      chkSkipEmptyFiles(TabSheet5, 24, 192, 460, 20, L"Skip &zero-length files"),
      Removal(TabSheet6, 8, 2, 496,
              {.group = L"When Removing Files...",
               .recycle = L"&Move files to recycle bin",
               .erase = L"&Permanently delete files",
               .move = L"M&ove files to this folder:",
               .chooserTitle = L"Move duplicate files to",
               .folderHint = L"Select the folder icon to browse for a new location"}),
      Label1(TabSheet6, 12, 2 + TRemovalOptions::kHeight + 6, 490, 48,
             L"Caution:  Duplicate files should ONLY be removed after special\r\nand thorough inspection.  If you are "
             L"unsure about any of the files \r\nthat are listed do NOT remove them."),
      btnSearch(*this, 538, 30, 94, 27, L"&Scan"),
      btnExit(*this, 538, 62, 94, 27, L"&Exit"),
      cmdHelp(*this, 538, 94, 94, 27, L"&Help"),
      aviSearch(*this, 565, 140, 40, 40),
      tb(*this, commontools().ilCommon16.Handle(), {.docked = false, .x = 8, .y = 262, .w = 624}),
      cmdDelete(tb.AddButton({.image = kImgDelete, .caption = L"Remove",
                              .hint = L"Remove the selected file(s) according to specified removal method",
                              .onClick = [this] { cmdDeleteClick(); }})),
      cmdView((tb.AddSeparator(),
               tb.AddButton({.image = kImgView, .caption = L"QuickView",
                             .hint = L"View the file in the Windows QuickView utility", .onClick = [this] { cmdViewClick(); }}))),
      cmdProperties(tb.AddButton({.image = kImgProperties, .caption = L"Properties",
                                  .hint = L"View the selected file's properties",
                                  .onClick = [this] { cmdPropertiesClick(); }})),
      cmdExclude(tb.AddButton({.image = kImgExcluded, .caption = L"Exclude Folder",
                               .hint = L"Exclude the selected file's location from future scans",
                               .onClick = [this] { cmdExcludeClick(); }})),
      FileListView1(*this, 8, 304, 624, 228,
                    {L"Name", L"Size", L"Type", L"Last Modified", L"Attributes", L"File Version", L"Product Version"},
                    TFileListView::ResultOptions()),
      StatusBar1(*this, {150}) {
    FormCreate();
}

TfrmFindDupes::~TfrmFindDupes() {
    searchRunning_ = false;
    finder_.Scanner().KeepScanning = false;
}

void TfrmFindDupes::FormCreate() {
    HelpTopic = kDupesHelpTopic;
    KeyPreview = true;
    DefaultButton = &btnSearch;
    CancelButton = &btnExit;
    // The result list grows with the window, its paths in the room the other columns leave;
    // the pages and their buttons keep their place.
    SetMinClientSize(640, 480);
    tb.SetAnchors({.right = true});
    FileListView1.SetAnchors({.right = true, .bottom = true});
    btnSearch.SetHint(L"Start scanning for duplicate files");
    btnExit.SetHint(L"Exit this tool");
    cmdHelp.SetHint(L"Help with the Duplicate File Removal tool");
    chkCheckFileTimestamp.SetHint(L"Files to be considered as duplicates must have the same dates and times");
    chkCheckFilename.SetHint(L"Files to be considered as duplicates must have the same filenames");
    chkCheckFilesize.SetHint(L"Files to be considered as duplicates must be of equal size");
    chkFloppyIsMaster.SetHint(L"Look first at a list of files on your floppy and then find any duplicates on the selected drives");
    chkSkipSysbckup.SetHint(L"The SYSBCKUP folder contains deliberate backup copies of system files");
    chkSkipDesktopFolders.SetHint(L"Uncheck to scan Windows special folders such as My Briefcase, etc.");
    chkSkipEmptyFiles.SetHint(L"Exclude files with no data");
    chkIncludeSystemFolders.SetHint(L"Windows and installed programs need their own copies: unless this is checked, the "
                                    L"Windows folder and the program folders are passed over");
    for (ui::Label* l : {&lblDrives, &lblFiles, &lblFolders, &lblExclude, &lblXFiles}) l->SetBold(true);

    Tcommontools& common = commontools();
    cmdHelp.SetGlyph(common.imgHelp16.get());
    for (ui::ListView* l : {&lvFiles, &lvFolders, &lvExclude, &lvXFiles}) l->SetSmallImages(common.ilCommon16.Handle());
    aviSearch.SetVisible(false);

    // The result images: the generic file, a blank one for separators, the group header, and the
    // mark of a file of Windows or of an installed program.
    {
        SHFILEINFOW sfi{};
        ::SHGetFileInfoW(L"file.kestrune-generic", FILE_ATTRIBUTE_NORMAL, &sfi, sizeof(sfi),
                         SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
        if (sfi.hIcon) {
            ilIcons.AddIcon(sfi.hIcon);
            ::DestroyIcon(sfi.hIcon);
        } else {
            ilIcons.AddDrawn([](HDC dc, const RECT& rc) { Tcommontools::DrawImage(dc, rc, kImgTypeRow); });
        }
        ilIcons.AddDrawn([](HDC, const RECT&) {});
        ilIcons.AddDrawn([](HDC dc, const RECT& rc) { Tcommontools::DrawImage(dc, rc, kImgScan); });
        ilIcons.AddDrawn([](HDC dc, const RECT& rc) {
            // A warning sign: a yellow triangle with an exclamation mark.
            const int w = rc.right - rc.left, h = rc.bottom - rc.top;
            POINT tri[3] = {{rc.left + w / 2, rc.top + 1}, {rc.right - 1, rc.bottom - 2}, {rc.left, rc.bottom - 2}};
            HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(120, 90, 0));
            HBRUSH brush = ::CreateSolidBrush(RGB(250, 200, 30));
            HGDIOBJ oldPen = ::SelectObject(dc, pen), oldBrush = ::SelectObject(dc, brush);
            ::Polygon(dc, tri, 3);
            ::SelectObject(dc, oldPen);
            ::SelectObject(dc, oldBrush);
            ::DeleteObject(pen);
            ::DeleteObject(brush);
            RECT bar{rc.left + w / 2 - 1, rc.top + h * 5 / 16, rc.left + w / 2 + 1, rc.top + h * 10 / 16};
            RECT dot{rc.left + w / 2 - 1, rc.top + h * 11 / 16, rc.left + w / 2 + 1, rc.top + h * 13 / 16};
            ::FillRect(dc, &bar, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
            ::FillRect(dc, &dot, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        });
    }
    FileListView1.SetSmallImages(ilIcons.Handle());
    FileListView1.OnColumnClick = [](int) {};   // the grouped order is the only order
    FileListView1.OnRowDetails = [this](const std::wstring& p, uint64_t size, TFileListView::RowDetails& d) {
        RowDetails(p, size, d);
    };
    for (int c = 1; c < FileListView1.ColumnCount(); ++c) FileListView1.SetColumnWidth(c, 80);
    FileListView1.SetFillColumn(0);
    FileListView1.SetPathColumn(0);
    ShowProperties = [](const std::wstring& path, HWND owner) { return ShowFileProperties(path, owner); };

    // Options from "DupeList".
    chkFloppyIsMaster.SetChecked(ReadDupeBool(L"FloppyTemplate", false));
    chkSkipSysbckup.SetChecked(ReadDupeBool(L"SkipSysbackup", true));
    chkCheckFileTimestamp.SetChecked(ReadDupeBool(L"CheckFileTime", true));
    chkCheckFilename.SetChecked(ReadDupeBool(L"CheckFileName", false));
    chkCheckFilesize.SetChecked(ReadDupeBool(L"CheckFileSize", true));
    chkSkipEmptyFiles.SetChecked(ReadDupeBool(L"SkipEmptyFiles", true));
    chkSkipDesktopFolders.SetChecked(ReadDupeBool(L"SkipDesktopFolders", true));
    chkIncludeSystemFolders.SetChecked(ReadDupeBool(L"IncludeSystemFolders", false));
    SystemFolders = SystemAndProgramFolders();
    (ReadDupeBool(L"UseFilesNamed", false) ? optNamed : optAllFiles).SetChecked(true);
    (ReadDupeBool(L"UseFoldersNamed", false) ? optFolderNames : optAllFolders).SetChecked(true);

    DiskListView1.SelectLocalDrives = false;
    DiskListView1.RefreshDrives();
    std::wstring drives = UpperCase(ReadDupeText(L"DriveList", L"---"));
    for (int i = 0; i < DiskListView1.Count(); ++i) {
        wchar_t c = DriveLetterOfCaption(DiskListView1.ItemText(i));
        DiskListView1.SetChecked(i, c && drives.find(c) != std::wstring::npos);
    }

    lvFiles.AddColumn(L"Filename", 67);
    lvFiles.AddColumn(L"Description", 300);
    for (const auto& m : DefaultDupeMasks()) {
        int i = lvFiles.AddItem(m.mask, kImgMaskRow);
        lvFiles.SetItemText(i, 1, m.description);
    }
    lvFolders.AddColumn(L"Folder Name", 230);
    lvFolders.AddColumn(L"Description", 136);
    lvExclude.AddColumn(L"Excluded Folder Location", 230);
    lvExclude.AddColumn(L"Description", 136);
    lvXFiles.AddColumn(L"Excluded Filename", 230);
    lvXFiles.AddColumn(L"Description", 136);
    LoadCheckedList(lvFiles, kDupeFilesKey, kImgMaskRow);
    LoadCheckedList(lvFolders, kDupeFoldersKey, kImgFolderRow);
    LoadCheckedList(lvExclude, kDupeExcludeKey, kImgExcluded);
    LoadCheckedList(lvXFiles, kDupeXFilesKey, kImgExcludedFileRow);

    Removal.deMove.SetText(ReadDupeText(L"MoveFolder", L""));
    switch (ReadDupeNumber(L"RemoveType", 1)) {
        case 2: Removal.SetMethod(RemovalMethod::Delete); break;
        case 3: Removal.SetMethod(RemovalMethod::Move); break;
        default: Removal.SetMethod(RemovalMethod::Recycle); break;
    }

    settings_ = std::make_unique<ui::FormSettings>(*this, std::wstring(kDupeFormKey) + L"\\" + kDupeFormSection);
    settings_->Add(L"optFolderNames", optFolderNames);
    settings_->Add(L"optAllFolders", optAllFolders);
    settings_->Add(L"chkCheckFilename", chkCheckFilename);
    settings_->Add(L"chkCheckFilesize", chkCheckFilesize);
    settings_->Add(L"chkCheckFileTimestamp", chkCheckFileTimestamp);
    settings_->Add(L"chkFloppyIsMaster", chkFloppyIsMaster);
    settings_->Add(L"chkSkipDesktopFolders", chkSkipDesktopFolders);
    settings_->Add(L"chkSkipEmptyFiles", chkSkipEmptyFiles);
    settings_->Add(L"chkSkipSysbckup", chkSkipSysbckup);
    settings_->Add(L"chkIncludeSystemFolders", chkIncludeSystemFolders);
    settings_->Add(L"optAllFiles", optAllFiles);
    settings_->Add(L"optNamed", optNamed);
    Removal.StoreIn(*settings_, true);
    AttachSettings(settings_.get());

    const std::wstring folder = DataFolder();
    dupFile_ = folder + kDuplicateFilesName;
    newFile_ = folder + kNewDuplicateFilesName;
    skipFile_ = folder + kFilesToSkipName;
    LogDupes = ReadRegBool(kLogsKey, L"DoDupes");

    // Events.
    btnSearch.OnClick = [this] { btnSearchClick(); };
    btnExit.OnClick = [this] { Close(); };
    cmdHelp.OnClick = [this] { ui::ShowHelp(HelpTopic); };
    FileListView1.OnSelectionChanged = [this] { FileListView1Change(); };
    FileListView1.OnDoubleClick = [this](int) { cmdPropertiesClick(); };
    // The result list's keys, taken before the form's Enter (which would start a search).
    OnKeyDown = [this](WORD vk) {
        if (!FileListView1.Handle() || ::GetFocus() != FileListView1.Handle()) return false;
        bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
        if (vk == VK_DELETE && cmdDelete.Enabled()) cmdDeleteClick();
        else if (vk == VK_RETURN && cmdView.Enabled()) cmdViewClick();
        else if (ctrl && vk == 'E' && cmdExclude.Enabled()) cmdExcludeClick();
        else if (ctrl && vk == 'A') FileListView1.SelectAll(true);
        else return false;
        return true;
    };
    pg.OnChanging = [this] { return pgChanging(); };
    optAllFiles.OnClick = [this] { UpdateListChoices(); };
    optNamed.OnClick = [this] {
        UpdateListChoices();
        ShowHintOnce(L"DupeRestrict", kRestrictHints[4]);
    };
    optAllFolders.OnClick = [this] { UpdateListChoices(); };
    optFolderNames.OnClick = [this] {
        UpdateListChoices();
        ShowHintOnce(L"DupeRestrict", kRestrictHints[5]);
    };
    // The two lists of names and masks, and the two lists of folders.
    auto maskList = [this](ui::ListView& list, ui::Button& add, ui::Button& edit, ui::Button& remove, int hint,
                           const wchar_t* title, const wchar_t* prompt, const wchar_t* editPrompt, int image,
                           const wchar_t* key) {
        add.OnClick = [=, this, &list] {
            AddMask(list, hint, title, prompt, image);
            SaveCheckedList(list, key);
        };
        edit.OnClick = [=, this, &list] {
            EditMask(list, editPrompt);
            SaveCheckedList(list, key);
        };
        remove.OnClick = [=, this, &list] { RemoveItem(list, key); };
    };
    maskList(lvFiles, cmdAddFile, cmdEditFile, cmdRemoveFile, 0, L"Add new filename to look for",
             L"Extension or name of the file you wish to scan for:",
             L"Extension or name of the file you wish to scan for:", kImgMaskRow, kDupeFilesKey);
    maskList(lvXFiles, cmdAddExFile, cmdEditXFile, cmdRemoveExFile, 3, L"Exclude a filename",
             L"Extension or name of the file you wish to exclude:",
             L"Extension or name of the file you wish to exclude from the scan:", kImgExcludedFileRow, kDupeXFilesKey);
    auto folderList = [this](ui::ListView& list, ui::Button& add, ui::Button& edit, ui::Button& remove, int hint,
                             int image, const wchar_t* key) {
        add.OnClick = [=, this, &list] { AddFolder(list, hint, image, key); };
        edit.OnClick = [=, this, &list] { EditFolder(list, image, key); };
        remove.OnClick = [=, this, &list] { RemoveItem(list, key); };
    };
    folderList(lvFolders, cmdAddFolder, cmdEditFolder, cmdRemoveFolder, 1, kImgFolderRow, kDupeFoldersKey);
    folderList(lvExclude, cmdAddNew, cmdEditXFolder, cmdRemove, 2, kImgExcluded, kDupeExcludeKey);
    lvFiles.OnDoubleClick = [this](int) { cmdEditFile.Click(); };
    lvFolders.OnDoubleClick = [this](int) { cmdEditFolder.Click(); };
    lvExclude.OnDoubleClick = [this](int) { cmdEditXFolder.Click(); };
    lvXFiles.OnDoubleClick = [this](int) { cmdEditXFile.Click(); };
    for (ui::ListView* l : {&lvFiles, &lvFolders, &lvExclude, &lvXFiles})
        l->OnSelectionChanged = [this] { UpdateListButtons(); };
    lvFolders.OnEdited = [this](int i, const std::wstring& text) {
        std::wstring t = IncludeTrailingBackslash(Trim(text));
        // The list applies the edited text after this handler: give it the backslash afterwards.
        ::PostMessageW(Handle(), WM_APP + 17, static_cast<WPARAM>(i), 0);
        editedFolder_ = t;
        cmdRemoveFolder.SetEnabled(lvFolders.SelectedIndex() >= 0);
    };
    OnMessage = [this](UINT msg, WPARAM wp, LPARAM) {
        if (msg == WM_TIMER && wp == kReloadTimer) {
            ui::SafeCall([this] { Timer1Timer(); });
        } else if (msg == WM_APP + 17) {
            int i = static_cast<int>(wp);
            if (i < lvFolders.Count() && !editedFolder_.empty()) lvFolders.SetItemText(i, 0, editedFolder_);
            editedFolder_.clear();
            UpdateListButtons();
        }
    };
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormCloseQuery(); };
    BuildMenus();
    UpdateListChoices();
    UpdateListButtons();
    ShowToolBar(false);
    UpdateActions();
}

void TfrmFindDupes::BuildMenus() {
    auto listMenu = [](ui::PopupMenu& m, ui::ListView& list, ui::Button& add, ui::Button& edit, ui::Button& remove,
                       const std::wstring& editCaption) {
        m.Add(L"&Add New Item\tCtrl+A", [&add] { add.Click(); });
        m.Add(editCaption, [&edit] { edit.Click(); });
        m.Add(L"&Remove Selected Item\tDel", [&remove] { remove.Click(); });
        m.Add(L"-");
        m.Add(L"&Check all items", [&list] { CheckAllItems(list, true); });
        m.Add(L"&Uncheck all items", [&list] { CheckAllItems(list, false); });
        m.OnPopup = [&m, &list] {
            bool sel = list.SelectedIndex() >= 0, any = list.Count() > 0;
            m[1].enabled = m[2].enabled = sel;
            m[4].enabled = m[5].enabled = any;
        };
        list.ContextMenu = &m;
    };
    listMenu(PopupMenu1, lvFiles, cmdAddFile, cmdEditFile, cmdRemoveFile, L"&Edit Selected Item\tAlt+Enter");
    listMenu(PopupMenu2, lvFolders, cmdAddFolder, cmdEditFolder, cmdRemoveFolder, L"&Edit Selected Item");
    listMenu(PopupMenu3, lvExclude, cmdAddNew, cmdEditXFolder, cmdRemove, L"&Edit Selected Item\tAlt+Enter");
    listMenu(PopupMenu4, lvXFiles, cmdAddExFile, cmdEditXFile, cmdRemoveExFile, L"&Edit Selected Item\tAlt+Enter");

    pm.Add(L"&Remove Selected File(s)\tDel", [this] { cmdDeleteClick(); });
    pm.Add(L"&View File\tEnter", [this] { cmdViewClick(); });
    pm.Add(L"&Properties\tAlt+Enter", [this] { cmdPropertiesClick(); });
    pm.Add(L"&Exclude this folder from future searches\tCtrl+E", [this] { cmdExcludeClick(); });
    pm.OnPopup = [this] {
        UpdateActions();
        pm[0].enabled = cmdDelete.Enabled();
        pm[1].enabled = cmdView.Enabled();
        pm[2].enabled = cmdProperties.Enabled();
        pm[3].enabled = cmdExclude.Enabled();
    };
    FileListView1.ContextMenu = &pm;
}

void TfrmFindDupes::FormShow() {
    shown_ = true;
    LogDupes = ReadRegBool(kLogsKey, L"DoDupes");
    RemovedBytes = 0;
    RemovedFiles = 0;
    if (LogDupes) WriteSessionOpen(kLogManualDupes, L"SESSION START: ");
    CheckFixedDrivesOnFirstUse(kDupeFormKey, kDupeFormSection, DiskListView1);
    UpdateListChoices();
    ::SetTimer(Handle(), kReloadTimer, 100, nullptr);
}

void TfrmFindDupes::Log(const std::wstring& line) {
    if (LogDupes) WriteLogLine(kLogManualDupes, line);
}

// --- the lists ---------------------------------------------------------------------------------

void TfrmFindDupes::UpdateListChoices() {
    bool files = optNamed.Checked(), folders = optFolderNames.Checked();
    for (ui::Control* c : std::initializer_list<ui::Control*>{&lvFiles, &cmdAddFile, &cmdEditFile, &cmdRemoveFile})
        c->SetVisible(files);
    for (ui::Control* c :
         std::initializer_list<ui::Control*>{&lvFolders, &cmdAddFolder, &cmdEditFolder, &cmdRemoveFolder})
        c->SetVisible(folders);
}

void TfrmFindDupes::UpdateListButtons() {
    cmdEditFile.SetEnabled(lvFiles.SelectedIndex() >= 0);
    cmdRemoveFile.SetEnabled(lvFiles.SelectedIndex() >= 0);
    cmdEditFolder.SetEnabled(lvFolders.SelectedIndex() >= 0);
    cmdRemoveFolder.SetEnabled(lvFolders.SelectedIndex() >= 0 && !lvFolders.IsEditing());
    cmdEditXFolder.SetEnabled(lvExclude.SelectedIndex() >= 0);
    cmdRemove.SetEnabled(lvExclude.SelectedIndex() >= 0);
    cmdEditXFile.SetEnabled(lvXFiles.SelectedIndex() >= 0);
    cmdRemoveExFile.SetEnabled(lvXFiles.SelectedIndex() >= 0);
}

// A list keeps one entry per type, whatever its letter case (its stored form keeps one value per
// type): a type that is listed already is said to be so.
bool TfrmFindDupes::AlreadyListed(const ui::ListView& list, const std::wstring& mask, int except) {
    for (int i = 0; i < list.Count(); ++i)
        if (i != except && SameText(list.ItemText(i, 0), mask)) {
            ui::ShowMessage(L"\"" + mask + L"\" is already listed as \"" + list.ItemText(i, 0) + L"\".");
            return true;
        }
    return false;
}

void TfrmFindDupes::AddMask(ui::ListView& list, int hint, const std::wstring& title, const std::wstring& prompt,
                            int image) {
    ShowHintOnce(L"DupeRestrict", kRestrictHints[hint]);
    std::wstring mask = Trim(ui::InputBox(title, prompt, L""));
    if (mask.empty() || AlreadyListed(list, mask, -1)) return;
    std::wstring desc = ui::InputBox(L"Filename Description", L"Enter a short description for this new file type:", L" ");
    int i = list.AddItem(mask, image);
    list.SetItemText(i, 1, desc);
    list.SetChecked(i, true);
    UpdateListButtons();
}

void TfrmFindDupes::EditMask(ui::ListView& list, const std::wstring& prompt) {
    int i = list.SelectedIndex();
    if (i < 0) return;
    std::wstring mask = Trim(ui::InputBox(L"Modify File Type", prompt, list.ItemText(i, 0)));
    if (AlreadyListed(list, mask, i)) return;
    if (!mask.empty()) list.SetItemText(i, 0, mask);
    list.SetItemText(i, 1, ui::InputBox(L"Modify File Description", L"Enter a short description for this file:",
                                        list.ItemText(i, 1)));
}

void TfrmFindDupes::RemoveItem(ui::ListView& list, const wchar_t* key) {
    if (list.SelectedIndex() < 0) return;
    if (ui::MessageBox(kRemoveItemText, L"Please Confirm", ui::MsgIcon::Question, ui::MsgButtons::YesNo) !=
        ui::MsgResult::Yes)
        return;
    if (list.IsEditing()) return;
    DeleteSelectedItem(list);
    SaveCheckedList(list, key);
    UpdateListButtons();
}

void TfrmFindDupes::AddFolder(ui::ListView& list, int hint, int image, const wchar_t* key) {
    ShowHintOnce(L"DupeRestrict", kRestrictHints[hint]);
    AddOrEditFolder(list, false, image);
    SaveCheckedList(list, key);
    UpdateListButtons();
}

void TfrmFindDupes::EditFolder(ui::ListView& list, int image, const wchar_t* key) {
    if (list.SelectedIndex() < 0) return;
    AddOrEditFolder(list, true, image);
    SaveCheckedList(list, key);
}

// --- the search --------------------------------------------------------------------------------

void TfrmFindDupes::Pump() {
    if (!pendingFolder_.empty() && searchRunning_ && !comparing_) {
        StatusBar1.SetPanelText(1, pendingFolder_);
        pendingFolder_.clear();
    }
    ui::ProcessMessages();
}

void TfrmFindDupes::btnSearchClick() {
    if (searchRunning_) {
        // A second press only asks the running search to stop.
        if (finder_.Scanner().SearchInProgress()) {
            finder_.Scanner().KeepScanning = false;
            walkStopped_ = true;
        }
        searchRunning_ = false;
        return;
    }
    if (!chkCheckFileTimestamp.Checked() && !chkCheckFilename.Checked() && !chkCheckFilesize.Checked()) {
        ui::ShowMessage(L"You have not selected any requirements for duplicate matches.  You must select at least "
                        L"one before scanning.");
        pg.SetActivePage(TabSheet5);
        return;
    }
    if (optFolderNames.Checked() && lvFolders.CheckedCount() == 0) {
        ui::ShowMessage(L"You have chosen to scan only within certain folders, however there are no folders currently "
                        L"selected to be scanned.  Please make sure that at least one folder exists in the list and is "
                        L"\"checked\" before scanning.");
        pg.SetActivePage(TabSheet4);
        return;
    }
    btnSearch.SetHint(L"Abort the current scan (may take a moment).");
    Log(L"  Scanning for duplicate files");
    pg.SetEnabled(false);
    btnExit.SetEnabled(false);
    aviSearch.SetVisible(true);
    aviSearch.SetActive(true);
    while (ImageList_GetImageCount(ilIcons.Handle()) > 4) ImageList_Remove(ilIcons.Handle(), 4);
    StatusBar1.SetPanelText(1, L"");
    btnSearch.SetText(L"&Stop");
    searchRunning_ = true;
    walkStopped_ = false;
    reloaded_ = false;
    struct End {
        TfrmFindDupes& f;
        ~End() { f.EndSearch(); }
    } end{*this};
    ui::WaitCursor wait;
    CollectFiles();
    CompareFiles();
}

void TfrmFindDupes::EndSearch() {
    searchRunning_ = false;
    comparing_ = false;
    finder_.Clear();
    btnSearch.SetText(L"&Scan");
    btnSearch.SetHint(L"Start scanning for duplicate files");
    if (LogDupes) ui::SafeCall([this] { Log(L"  Scan complete: " + std::to_wstring(NumFiles()) + L" duplicate files found."); });
    ShowFoundTotals();
    pg.SetEnabled(true);
    btnExit.SetEnabled(true);
    aviSearch.SetActive(false);
    aviSearch.SetVisible(false);
    Progress().SetVisible(false);
    Progress().SetPosition(0);
    ShowToolBar(FileListView1.Count() > 0);
    if (FileListView1.Count() > 0) FileListView1.FitColumnsToContent();
    if (FileListView1.Count() > 1) SelectNext(1);
    UpdateActions();
}

void TfrmFindDupes::CollectFiles() {
    FileListView1.SetHint(L"");
    FileListView1.Clear();
    FileListView1.ClearDeferred();
    systemFiles_.clear();
    finder_.Clear();
    walked_.clear();

    std::vector<std::wstring> folders;
    if (optFolderNames.Checked()) {
        // A checked folder makes every folder below it redundant.
        for (int i = 0; i < lvFolders.Count(); ++i) {
            if (!lvFolders.Checked(i)) continue;
            const std::wstring outer = lvFolders.ItemText(i, 0);
            for (int j = 0; j < lvFolders.Count(); ++j) {
                const std::wstring inner = lvFolders.ItemText(j, 0);
                if (j == i || inner.find(outer) == std::wstring::npos) continue;
                lvFolders.SetChecked(j, false);
                ui::ShowMessage(L"In Folders to Scan: \r\r" + inner + L" is a subfolder of " + outer +
                                L" and has therefore been disabled from this scan.");
            }
        }
        SortedTextList sorted;
        for (const auto& f : CheckedCaptions(lvFolders)) sorted.Add(IncludeTrailingBackslash(Trim(f)));
        folders = sorted.Items();
    }
    DupeOptions& o = finder_.Options;
    o.excludedFolders = CheckedCaptions(lvExclude);
    o.excludedFiles = CheckedCaptions(lvXFiles);
    o.knownDuplicates = KnownDuplicates;
    o.moveFolder = Removal.MoveFolder();
    o.requireSize = chkCheckFilesize.Checked();
    o.skipSysbckup = chkSkipSysbckup.Checked();
    o.skipDesktopFolders = chkSkipDesktopFolders.Checked();
    o.skipEmptyFiles = chkSkipEmptyFiles.Checked();
    o.systemFolders = SystemFolders;
    o.skipSystemFolders = !chkIncludeSystemFolders.Checked();
    std::wstring masks = L"*.*";
    if (optNamed.Checked()) masks = JoinCommaText(CheckedCaptions(lvFiles));

    finder_.StopRequested = [this] { return !searchRunning_; };
    finder_.OnPump = [this] { Pump(); };
    finder_.OnFolder = [this](const std::wstring& p, bool skipped) { pendingFolder_ = (skipped ? L"Skipping " : L"") + p; };
    auto walk = [&](const std::wstring& root, ScanMode mode) {
        static const wchar_t* texts[] = {L"Scanning folders...", L"Scanning master folders...",
                                         L"Scanning filtered folders..."};
        StatusBar1.SetPanelText(0, texts[static_cast<int>(mode)]);
        walked_.push_back(root);
        if (!masks.empty()) finder_.Collect(root, mode, masks);
    };
    if (optFolderNames.Checked()) {
        for (const auto& f : folders) {
            if (!searchRunning_) break;
            walk(f, ScanMode::Normal);
        }
    } else {
        for (int i = 0; i < DiskListView1.Count(); ++i) DiskListView1.SetSelected(i, DiskListView1.Checked(i));
        std::wstring drives = DiskListView1.GetSelectedDrives();
        const bool master = chkFloppyIsMaster.Checked() && drives.find(MasterDrive) != std::wstring::npos;
        if (master) {
            // The master drive is walked first, whatever its place in the list.
            drives.erase(drives.find(MasterDrive), 1);
            drives.insert(drives.begin(), MasterDrive);
        }
        for (size_t k = 0; k < drives.size() && searchRunning_; ++k)
            walk(std::wstring(1, drives[k]) + L":\\", master ? (k == 0 ? ScanMode::Master : ScanMode::Filtered)
                                                             : ScanMode::Normal);
    }
    if (!searchRunning_) walkStopped_ = true;
    StatusBar1.SetPanelText(0, L"");
    StatusBar1.SetPanelText(1, L"");
    pendingFolder_.clear();
}

void TfrmFindDupes::CompareFiles() {
    comparing_ = true;
    DuplicateBytes = 0;
    DuplicateCount = 0;
    FileListView1.Clear();
    finder_.Options.requireName = chkCheckFilename.Checked();
    finder_.Options.requireTime = chkCheckFileTimestamp.Checked();
    ui::ProgressBar& bar = Progress();
    const size_t total = finder_.CollectedCount();
    bar.SetRange(0, static_cast<int>(std::min<size_t>(total > 1 ? total - 1 : 1, INT32_MAX)));
    bar.SetPosition(0);
    bar.SetVisible(true);
    finder_.OnProgress = [&bar](size_t done, size_t) { bar.SetPosition(static_cast<int>(std::min<size_t>(done, INT32_MAX))); };
    const bool bySize = finder_.Options.requireSize;
    finder_.OnRun = [this, bySize](uint64_t size, const std::wstring&) {
        StatusBar1.SetPanelText(1, ComparingStatusText(size, bySize));
    };
    finder_.OnGroup = [this](const DupeGroup& g) { AddGroup(g); };
    if (searchRunning_ && !walkStopped_) finder_.Compare();
    DuplicateBytes = finder_.DuplicateBytes();
    DuplicateCount = finder_.DuplicateCount();
    finder_.Clear();
    FileListView1.SetHint(kReviewHint);
    StatusBar1.SetPanelText(0, walkStopped_ ? L"Scan interrupted" : !searchRunning_ ? L"Comparison interrupted"
                                                                                    : L"Scan complete");
    comparing_ = false;
}

void TfrmFindDupes::AddGroup(const DupeGroup& g) {
    if (FileListView1.Count() > 0) FileListView1.AddItem(L"", kImgBlank);
    FileListView1.AddItem(kGroupHeaderCaption, kImgHeader);
    for (const auto& f : g.files) {
        if (f.systemFile) systemFiles_.insert(UpperCase(f.path));
        TFileListView::FoundFile info{f.attributes, f.size, f.lastWrite};
        if (FileListView1.AddDeferredFile(f.path, info) < 0) {
            // The shell could not name its type: the row is listed all the same.
            int row = FileListView1.AddItem(LowerCase(f.path), f.systemFile ? kImgSystemFile : kImgGeneric);
            FileListView1.SetItemText(row, 1, std::to_wstring(f.size));
        }
    }
}

int64_t TfrmFindDupes::NumFiles() const {
    int64_t n = 0;
    for (int i = 0; i < FileListView1.Count(); ++i)
        if (KindOfCaption(FileListView1.ItemText(i, 0)) == RowKind::File) ++n;
    return n;
}

void TfrmFindDupes::ShowFoundTotals() { StatusBar1.SetPanelText(1, FoundTotalsText(DuplicateBytes, NumFiles())); }

void TfrmFindDupes::RowDetails(const std::wstring& path, uint64_t, TFileListView::RowDetails& d) {
    std::wstring ext = LowerCase(ExtractFileExt(path));
    if (ext == L".exe" || ext == L".dll" || ext == L".ocx" || ext == L".cpl" || ext == L".scr") {
        d.fileVersion = FileVersionString(path, L"FileVersion");
        d.productVersion = FileVersionString(path, L"ProductVersion");
    }
    d.image = systemFiles_.count(UpperCase(path)) ? kImgSystemFile : AddAssociatedIcon(path);
}

bool TfrmFindDupes::IsSystemRow(int row) const {
    if (row < 0 || row >= FileListView1.Count()) return false;
    std::wstring caption = Trim(FileListView1.ItemText(row, 0));
    return KindOfCaption(caption) == RowKind::File && systemFiles_.count(UpperCase(caption)) != 0;
}

int TfrmFindDupes::AddAssociatedIcon(const std::wstring& path) {
    RowKind kind = KindOfCaption(path);
    if (kind == RowKind::Separator) return kImgBlank;
    if (kind == RowKind::Header) return kImgHeader;
    if (!MayHoldIcons(path)) return kImgGeneric;
    HICON icon = ::ExtractIconW(ui::Instance(), path.c_str(), 0);
    int image = kImgGeneric;
    if (icon && reinterpret_cast<INT_PTR>(icon) != 1) {
        int added = ilIcons.AddIcon(icon);
        ::DestroyIcon(icon);
        if (added >= 0) image = added;
    }
    return image;
}

// --- reload at start ---------------------------------------------------------------------------

void TfrmFindDupes::Timer1Timer() {
    if (Handle()) ::KillTimer(Handle(), kReloadTimer);
    if (FileExists(skipFile_) &&
        ui::MessageBox(L"A list of known duplicate files to skip was found from a\r" +
                           FileStampText(skipFile_, L"previous run on") +
                           L"\r\rReloading that list will prevent these known duplicates from being found again.\r\r"
                           L"Do you want to reload that list?",
                       L"Find Duplicate Files - list of known duplicates to skip found", ui::MsgIcon::Question,
                       ui::MsgButtons::YesNo) == ui::MsgResult::Yes) {
        std::vector<std::wstring> lines;
        if (ReadTextLines(skipFile_, lines)) {
            SortedTextList known;
            for (const auto& l : lines) known.Add(Trim(l));
            KnownDuplicates = known.Items();
        }
    }
    if (FileExists(dupFile_) &&
        ui::MessageBox(L"A list of duplicate files was found from a\r" + FileStampText(dupFile_, L"previous session on") +
                           L"\r\rReloading that list will save time.\r\rDo you want to reload that list?",
                       L"Find Duplicate Files - existing list found", ui::MsgIcon::Question,
                       ui::MsgButtons::YesNo) == ui::MsgResult::Yes)
        ReloadDuplicates(dupFile_);
    if (FileListView1.Count() > 1) SelectNext(1);
}

void TfrmFindDupes::ReloadDuplicates(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA fa;
    FILETIME local;
    SYSTEMTIME st;
    if (::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &fa) &&
        ::FileTimeToLocalFileTime(&fa.ftLastWriteTime, &local) && ::FileTimeToSystemTime(&local, &st))
        Log(L"  Loading previous list of duplicates from " + FormatTimestamp(st));
    ui::WaitCursor wait;
    ReloadedList list = ReadResultFile(path);
    ui::ProgressBar& bar = Progress();
    bar.SetRange(0, std::max(1, static_cast<int>(std::min<size_t>(list.rows.size(), INT32_MAX)) - 1));
    bar.SetPosition(0);
    bar.SetVisible(true);
    FileListView1.Clear();
    FileListView1.ClearDeferred();
    systemFiles_.clear();
    FolderSet system(SystemFolders);
    FileListView1.BeginUpdate();
    for (size_t i = 0; i < list.rows.size(); ++i) {
        bar.SetPosition(static_cast<int>(i));
        const ResultRow& r = list.rows[i];
        const bool systemFile = r.Kind() == RowKind::File && system.HoldsFile(r.caption);
        if (systemFile) systemFiles_.insert(UpperCase(Trim(r.caption)));
        int row = FileListView1.AddItem(r.caption, systemFile ? kImgSystemFile : AddAssociatedIcon(r.caption));
        for (size_t c = 0; c < r.columns.size() && c + 1 < static_cast<size_t>(FileListView1.ColumnCount()); ++c)
            FileListView1.SetItemText(row, static_cast<int>(c + 1), r.columns[c]);
    }
    FileListView1.EndUpdate();
    if (FileListView1.Count() > 0) FileListView1.FitColumnsToContent();
    DuplicateBytes = list.duplicateBytes;
    DuplicateCount = list.duplicateCount;
    reloaded_ = true;
    bar.SetVisible(false);
    StatusBar1.SetPanelText(0, L"Duplicates read from file...");
    ShowFoundTotals();
    ShowToolBar(FileListView1.Count() > 0);
    UpdateActions();
    // What a damaged list lost is said once; the rest of it is shown.
    if (!list.problem.empty()) ui::MessageBox(list.problem, ui::ApplicationTitle(), ui::MsgIcon::Warning);
}

// --- the result list ---------------------------------------------------------------------------

std::vector<ResultRow> TfrmFindDupes::Rows(bool withColumns) const {
    std::vector<ResultRow> rows(FileListView1.Count());
    for (int i = 0; i < FileListView1.Count(); ++i) {
        rows[i].caption = FileListView1.ItemText(i, 0);
        if (withColumns && rows[i].Kind() == RowKind::File)
            for (int c = 1; c < FileListView1.ColumnCount(); ++c) rows[i].columns.push_back(FileListView1.ItemText(i, c));
    }
    return rows;
}

void TfrmFindDupes::DeleteRows(std::vector<size_t> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    selecting_ = true;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it < static_cast<size_t>(FileListView1.Count())) FileListView1.DeleteItem(static_cast<int>(*it));
    selecting_ = false;
}

// A group is never shown with a single file: such a group leaves the list (its file stays on disk).
void TfrmFindDupes::TidyGroups() {
    DeleteRows(RowsToTidy(Rows()));
    FileListView1.SetHint(kReviewHint);
}

void TfrmFindDupes::SelectNext(int index) {
    if (FileListView1.Count() == 0) return;
    if (index < 0 || index >= FileListView1.Count()) index = std::min(1, FileListView1.Count() - 1);
    FileListView1.SelectAll(false);
    FileListView1.SetSelected(index, true);
    FileListView1.SetFocused(index);
    FileListView1Change();
}

void TfrmFindDupes::FileListView1Change() {
    if (selecting_) return;
    selecting_ = true;
    for (int i : FileListView1.SelectedIndices())
        if (KindOfCaption(FileListView1.ItemText(i, 0)) != RowKind::File) FileListView1.SetSelected(i, false);
    selecting_ = false;
    UpdateActions();
    std::wstring p = SelectedFilePath();
    FileListView1.SetHint(p.empty() ? kReviewHint : IsSystemRow(FileListView1.SelectedIndex()) ? p + kSystemRowHint : p);
}

void TfrmFindDupes::UpdateActions() {
    int first = FileListView1.SelectedIndex();
    bool fileRow = first >= 0 && KindOfCaption(FileListView1.ItemText(first, 0)) == RowKind::File;
    bool one = fileRow && FileListView1.SelectedCount() == 1;
    cmdDelete.SetEnabled(fileRow);
    cmdView.SetEnabled(one);
    cmdProperties.SetEnabled(one);
    cmdExclude.SetEnabled(one);
    ShowToolBar(FileListView1.Count() > 0);
}

void TfrmFindDupes::ShowToolBar(bool show) { tb.SetVisible(show); }

std::wstring TfrmFindDupes::SelectedFilePath() const {
    int i = FileListView1.SelectedIndex();
    if (i < 0) return L"";
    std::wstring caption = Trim(FileListView1.ItemText(i, 0));
    return KindOfCaption(caption) == RowKind::File ? caption : L"";
}

// The file of a row is gone: say so and drop the row (and a group left with one file).
bool TfrmFindDupes::VanishedRow(const std::wstring& path, int row) {
    if (FileExists(path)) return false;
    ui::ShowMessage(kGoneText);
    DeleteRows({static_cast<size_t>(row)});
    TidyGroups();
    if (FileListView1.Count() > 0) SelectNext(row);
    UpdateActions();
    return true;
}

void TfrmFindDupes::cmdViewClick() {
    std::wstring path = SelectedFilePath();
    if (path.empty()) return;
    int row = FileListView1.SelectedIndex();
    if (VanishedRow(path, row)) return;
    // Opening a program (or a script, a shortcut, a registry file) with its associated program
    // would run it: such a file is shown by its properties instead.
    if (IsRunnableFile(path)) {
        ShowProperties(path, Handle());
        return;
    }
    // A file no program shows is said; the command stays for the next file.
    ViewFileOrSay(path);
}

void TfrmFindDupes::cmdPropertiesClick() {
    std::wstring path = SelectedFilePath();
    if (path.empty()) return;
    if (VanishedRow(path, FileListView1.SelectedIndex())) return;
    ShowProperties(path, Handle());
}

void TfrmFindDupes::cmdExcludeClick() {
    std::wstring path = SelectedFilePath();
    if (path.empty()) return;
    AddFolderItem(lvExclude, ExtractFilePath(path), true, false, kImgExcluded);
}

// --- removal -----------------------------------------------------------------------------------

void TfrmFindDupes::cmdDeleteClick() {
    if (searchRunning_) return;
    int first = FileListView1.SelectedIndex();
    if (first < 0 || KindOfCaption(FileListView1.ItemText(first, 0)) != RowKind::File) return;
    ShowHintOnce(L"DupesWarning",
                 L"CAUTION:  Duplicate files should ONLY be removed after special and thorough inspection.  If you are "
                 L"unsure about any of the files that are listed DO NOT remove them.");
    if (Removal.Confirm() &&
        ui::MessageBox(L"Are you sure you wish to remove the selected file(s) ?", L"Please confirm",
                       ui::MsgIcon::Warning, ui::MsgButtons::YesNo) != ui::MsgResult::Yes)
        return;
    const std::wstring moveTo = Removal.MoveFolder();
    if (Removal.Method() == RemovalMethod::Move && !DirectoryExists(moveTo)) {
        ui::MessageBox(L"The folder \"" + moveTo + L"\" does not exist.  No file has been moved.",
                       ui::ApplicationTitle(), ui::MsgIcon::Warning);
        return;
    }
    ui::WaitCursor wait;
    std::vector<size_t> selected;
    for (int i : FileListView1.SelectedIndices()) selected.push_back(static_cast<size_t>(i));
    std::vector<RemovalDecision> plan = PlanRemoval(Rows(), selected, reloaded_);

    // Files of Windows or of an installed program may be needed where they are, whatever copy
    // stays elsewhere: they go only when the user says so for them in particular.
    FolderSet system(SystemFolders);
    std::wstring systemNames;
    std::vector<size_t> systemRows;
    for (const auto& d : plan)
        if (d.verdict == RemovalVerdict::Remove && (systemFiles_.count(UpperCase(d.path)) || system.HoldsFile(d.path))) {
            systemNames += L"\r" + d.path;
            systemRows.push_back(d.row);
        }
    if (!systemRows.empty() &&
        ui::MessageBox(L"These are system or program files: they lie in the Windows folder or in a program folder, "
                       L"where Windows or an installed program may need them even though another copy remains:\r" +
                           systemNames + L"\r\rDo you want to remove these system or program files as well?",
                       L"System or program files", ui::MsgIcon::Warning, ui::MsgButtons::YesNo) != ui::MsgResult::Yes)
        plan.erase(std::remove_if(plan.begin(), plan.end(),
                                  [&](const RemovalDecision& d) {
                                      return std::find(systemRows.begin(), systemRows.end(), d.row) != systemRows.end();
                                  }),
                   plan.end());

    remover_.Method = Removal.Method();
    remover_.MoveFolder = moveTo;
    remover_.OnLog = [this](const std::vector<std::wstring>& lines) {
        if (LogDupes) WriteLogLines(kLogManualDupes, lines);
    };
    std::vector<RemoverItem> items;
    for (const auto& d : plan)
        if (d.verdict == RemovalVerdict::Remove) items.push_back({d.path});
    std::vector<RemoverOutcome> outcomes = remover_.Remove(items);
    std::vector<size_t> dropRows;
    std::wstring kept, failed;
    size_t next = 0;   // the outcome of the next file handed to the remover
    for (const auto& d : plan) {
        switch (d.verdict) {
            case RemovalVerdict::Remove: {
                const RemoverOutcome& o = outcomes[next++];
                if (o.Removed()) {
                    RemovedBytes += static_cast<int64_t>(o.result.size);
                    RemovedFiles += 1;
                    dropRows.push_back(d.row);
                } else {
                    failed += L"\r" + d.path + L": " + RemovalWhy(o.result);
                }
                break;
            }
            case RemovalVerdict::Gone: dropRows.push_back(d.row); break;
            case RemovalVerdict::KeptLastCopy:
            case RemovalVerdict::KeptUnverified: kept += L"\r" + d.path; break;
        }
    }
    DeleteRows(dropRows);
    TidyGroups();
    StatusBar1.SetPanelText(1, RecoveredTotalsText(RemovedBytes, RemovedFiles));
    if (!kept.empty())
        ui::MessageBox(L"These files were kept, since no other copy of them would have remained:\r" + kept,
                       ui::ApplicationTitle(), ui::MsgIcon::Information);
    if (!failed.empty())
        ui::MessageBox(L"These files could not be removed:\r" + failed, ui::ApplicationTitle(), ui::MsgIcon::Warning);
    ShowToolBar(FileListView1.Count() > 0);
    if (FileListView1.Count() > 0) SelectNext(first);
    UpdateActions();
}

// --- the removal page --------------------------------------------------------------------------

bool TfrmFindDupes::pgChanging() { return pg.ActivePage() != &TabSheet6 || Removal.CanLeave(); }

// --- closing -----------------------------------------------------------------------------------

void TfrmFindDupes::SaveOptions() {
    WriteDupeBool(L"FloppyTemplate", chkFloppyIsMaster.Checked());
    WriteDupeBool(L"SkipSysbackup", chkSkipSysbckup.Checked());
    WriteDupeBool(L"CheckFileTime", chkCheckFileTimestamp.Checked());
    WriteDupeBool(L"CheckFileName", chkCheckFilename.Checked());
    WriteDupeBool(L"CheckFileSize", chkCheckFilesize.Checked());
    WriteDupeBool(L"SkipEmptyFiles", chkSkipEmptyFiles.Checked());
    WriteDupeBool(L"SkipDesktopFolders", chkSkipDesktopFolders.Checked());
    WriteDupeBool(L"IncludeSystemFolders", chkIncludeSystemFolders.Checked());
    WriteDupeBool(L"UseFilesNamed", optNamed.Checked());
    WriteDupeBool(L"UseFoldersNamed", optFolderNames.Checked());
    SaveCheckedList(lvFiles, kDupeFilesKey);
    SaveCheckedList(lvFolders, kDupeFoldersKey);
    SaveCheckedList(lvExclude, kDupeExcludeKey);
    SaveCheckedList(lvXFiles, kDupeXFilesKey);
    std::wstring drives;
    for (int i = 0; i < DiskListView1.Count(); ++i)
        if (DiskListView1.Checked(i)) {
            wchar_t c = DriveLetterOfCaption(DiskListView1.ItemText(i));
            if (c) drives += c;
        }
    WriteDupeText(L"DriveList", drives);
    const RemovalMethod method = Removal.Method();
    WriteDupeText(L"RemoveType", method == RemovalMethod::Delete ? L"2" : method == RemovalMethod::Move ? L"3" : L"1");
    WriteDupeText(L"MoveFolder", Removal.deMove.Text());
}

void TfrmFindDupes::WriteResults() {
    if (FileListView1.Count() == 0) return;   // the files of an earlier session stay
    ui::WaitCursor wait;
    std::wstring error;
    if (!WriteResultFiles(Rows(true), dupFile_, newFile_, error))
        ui::MessageBox(L"The list of duplicate files could not be saved:\r\r" + error, ui::ApplicationTitle(),
                       ui::MsgIcon::Warning);
}

void TfrmFindDupes::FormCloseQuery() {
    searchRunning_ = false;
    finder_.Scanner().KeepScanning = false;
    if (Handle()) ::KillTimer(Handle(), kReloadTimer);
    ui::SafeCall([this] { SaveOptions(); });
    ui::SafeCall([this] {
        if (LogDupes)
            WriteSessionClose(kLogManualDupes, L"CLOSE SESSION: ",
                              {L"NUMBER OF DUPLICATE FILES REMOVED: " + std::to_wstring(RemovedFiles),
                               TotalSpaceLine(RemovedBytes)});
    });
    ui::SafeCall([this] {
        AddToCounter(L"DupeBytes", RemovedBytes);
        AddToCounter(L"DupeFiles", RemovedFiles);
    });
    WriteResults();
}

void ShowDupeFinder() {
    auto form = std::make_unique<TfrmFindDupes>();
    form->ShowModal();
    form->Close();
}
