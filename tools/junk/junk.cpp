#include "tools/junk/junk.h"
#include <shellapi.h>
#include <algorithm>
#include <cmath>
#include "core/common.h"
#include "core/errors.h"
#include "widgets/Hint.h"
#include "widgets/checkedlist.h"
#include "widgets/commontools.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/removal.h"
#include "core/runerrors.h"
#include "core/shellopen.h"
#include "core/winhandle.h"
#include "scan/ItemProp.h"
#include "ui/dialogs.h"

namespace {

constexpr const wchar_t* kRemoveItemText =
    L"Are you sure you wish to permanently remove the selected item?  This procedure cannot be reversed.\r\r"
    L"If you would merely like to exclude this item you may do so by \"unchecking\" its corresponding box.";
constexpr const wchar_t* kRemoveFolderHint =
    L"Remove the selected folder location.  To temporarily exclude locations \"uncheck\" their box.";

std::vector<std::wstring> CheckedTexts(const ui::ListView& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Checked(i)) out.push_back(list.ItemText(i, 0));
    return out;
}

ui::ListViewOptions Checks(bool multi = false) {
    ui::ListViewOptions o;
    o.checkBoxes = true;
    o.multiSelect = multi;
    return o;
}

// The file types are stored as comma-separated lists, so a comma cannot be kept inside a mask or
// a description: a mask with one is refused, a description gets semicolons, and the user is told.
bool MaskFitsStoredList(const std::wstring& mask) {
    if (mask.find(L',') == std::wstring::npos) return true;
    ui::MessageBox(L"A file type cannot contain a comma: \"" + mask + L"\" was not taken.\r\rAdd each file type on its own.",
                   ui::ApplicationTitle(), ui::MsgIcon::Warning, ui::MsgButtons::OK);
    return false;
}

std::wstring DescriptionForStoredList(std::wstring desc) {
    if (desc.find(L',') == std::wstring::npos) return desc;
    for (auto& c : desc)
        if (c == L',') c = L';';
    ui::MessageBox(L"A description cannot contain a comma; it is kept as \"" + desc + L"\".", ui::ApplicationTitle(),
                   ui::MsgIcon::Information, ui::MsgButtons::OK);
    return desc;
}

// The first bytes of a file tell whether it can carry icons or a version resource.
enum class Signature { Unknown, Program, IconFile, Other };

Signature ReadSignature(HANDLE h) {
    unsigned char b[4] = {};
    DWORD n = 0;
    if (!::ReadFile(h, b, 4, &n, nullptr)) return Signature::Unknown;
    if (n >= 2 && b[0] == 'M' && b[1] == 'Z') return Signature::Program;
    if (n == 4 && b[0] == 0 && b[1] == 0 && (b[2] == 1 || b[2] == 2) && b[3] == 0) return Signature::IconFile;
    return Signature::Other;
}

// The "\\?\" form of a listed file, so that "report.txt." is never taken for "report.txt".
std::wstring ExactPath(const std::wstring& path) {
    CanonicalPath c = Canonicalize(path, PathKind::File);
    return c.ok ? c.Extended() : path;
}

}  // namespace

TfrmJunk::TfrmJunk()
    : ui::Form(kJunkCaption, 640, 560, ui::FormStyle::Sizeable),
      PageControl1(*this, 8, 8, 520, 250),
      TabSheet1(PageControl1, L"Drive(s) to Scan"),
      TabSheet2(PageControl1, L"Files to Find"),
      TabSheet3(PageControl1, L"Folders"),
      TabSheetPlaces(PageControl1, L"Caches"),
      TabSheet4(PageControl1, L"Other Considerations"),
      TabSheet5(PageControl1, L"Removal"),
      lblDrives(TabSheet1, 8, 8, 490, 16, L"Check the boxes of the drive(s) you wish to scan."),
      DiskListView1(TabSheet1, 8, 28, 496, 188, TDiskListView::CheckedOptions(), L"Drives to scan"),
      lblScan(TabSheet2, 8, 8, 490, 16, L"Check the box next to the file type(s) you wish to scan for."),
      lvScan(TabSheet2, 8, 28, 390, 188, Checks()),
      cmdAddNew(TabSheet2, 410, 28, 92, 25, L"&Add..."),
      cmdEdit(TabSheet2, 410, 58, 92, 25, L"&Edit"),
      cmdRemove(TabSheet2, 410, 88, 92, 25, L"&Remove"),
      imgMag(TabSheet2, 440, 150, 32, 32),
      lblFind(TabSheet3, 8, 4, 490, 16, L"Find ALL files in these folders, regardless type..."),
      lblExclude(TabSheet3, 8, 112, 490, 16, L"Exclude all of the files in these folders..."),
      lvFolderFind(TabSheet3, 8, 22, 390, 86, Checks()),
      lvFolderExclude(TabSheet3, 8, 130, 390, 86, Checks()),
      cmdAddFind(TabSheet3, 410, 22, 92, 25, L"&Add Folder..."),
      cmdEditFind(TabSheet3, 410, 50, 92, 25, L"&Edit"),
      cmdRemoveFind(TabSheet3, 410, 78, 92, 25, L"&Remove"),
      cmdExcludeAdd(TabSheet3, 410, 130, 92, 25, L"A&dd Folder..."),
      cmdEditExclude(TabSheet3, 410, 158, 92, 25, L"Edi&t"),
      cmdRemoveExclude(TabSheet3, 410, 186, 92, 25, L"Re&move"),
      lblPlaces(TabSheetPlaces, 8, 8, 490, 16, L"Check the places of Windows' own caches you wish to clean."),
      lvPlaces(TabSheetPlaces, 8, 28, 496, 158, Checks()),
      cmdMeasure(TabSheetPlaces, 412, 191, 92, 25, L"&Measure"),
      cbDays(TabSheet4, 12, 14, 300, 20, L"&Only find files that have not been accessed in"),
      meDays(TabSheet4, 314, 13, 52, 22, 0, 999, 30),
      lblDays(TabSheet4, 372, 16, 40, 16, L"days"),
      cbSkipAttr(TabSheet4, 12, 46, 490, 20, L"&Skip read-only and system files"),
      cbInUse(TabSheet4, 12, 76, 490, 20, L"S&kip files that are currently being used by their associated application"),
      cbTemp(TabSheet4, 12, 106, 490, 20, L"Find &unused files in the Windows \"Temporary\" folder"),
      cbZeroLength(TabSheet4, 12, 136, 490, 20, L"&Find zero length files"),
      Removal(TabSheet5, 8, 6, 496),
      cmdGo(*this, 538, 30, 94, 27, L"&Scan"),
      cmdExit(*this, 538, 62, 94, 27, L"&Exit"),
      cmdHelp(*this, 538, 94, 94, 27, L"&Help"),
      aviSearch(*this, 565, 140, 40, 40),
      tb(*this, commontools().ilCommon16.Handle(), {.docked = false, .x = 8, .y = 262, .w = 624}),
      cmdDelete(tb.AddButton({.image = kImgDelete, .caption = L"Remove", .hint = L"Remove the selected file(s)",
                              .onClick = [this] { if (lv.SelectedCount() > 0) cmdDeleteClick(); },
                              .onDropDown = [this] { RECT rc = cmdDelete.ScreenRect(); pmDelete.Popup(Handle(), rc.left, rc.bottom); }})),
      cmdView((tb.AddSeparator(), tb.AddButton({.image = kImgView, .caption = L"QuickView", .hint = L"View the selected file",
                                                .onClick = [this] { cmdViewClick(); }}))),
      cmdProps(tb.AddButton({.image = kImgProperties, .caption = L"Properties",
                             .hint = L"Show the properties of the selected file", .onClick = [this] { cmdPropsClick(); }})),
      lv(*this, 8, 304, 624, 224,
         {L"Name", L"Size", L"Type", L"Last Modified", L"Attributes", L"File Version", L"Product Version"},
         TFileListView::ResultOptions()),
      sb(*this, {200}) {
    FormCreate();
}

TfrmJunk::~TfrmJunk() { scan_.Stop(); }

void TfrmJunk::FormCreate() {
    HelpTopic = kJunkHelpTopic;
    KeyPreview = true;
    DefaultButton = &cmdGo;
    // Esc closes the window as Exit does (disabled, and so inert, while a scan runs).
    CancelButton = &cmdExit;
    // The result list grows with the window; the pages and their buttons keep their place.
    SetMinClientSize(640, 480);
    tb.SetAnchors({.right = true});
    lv.SetAnchors({.right = true, .bottom = true});
    lv.SetFillColumn(0);
    lv.SetPathColumn(0);
    cmdGo.SetHint(L"Begin scanning for files");
    cmdExit.SetHint(L"Exit the Junk and Obsolete File tool");
    cmdHelp.SetHint(L"Documentation for this tool");
    cmdAddNew.SetHint(L"Add a new file type to scan for");
    cmdEdit.SetHint(L"Edit the selected file type");
    cmdRemove.SetHint(L"Remove the selected file type");
    cmdAddFind.SetHint(L"Add a new folder");
    cmdEditFind.SetHint(L"Edit the selected folder");
    cmdEditExclude.SetHint(L"Edit the selected folder location");
    cmdRemoveFind.SetHint(kRemoveFolderHint);
    cmdRemoveExclude.SetHint(kRemoveFolderHint);
    for (ui::Label* l : {&lblDrives, &lblScan, &lblFind, &lblExclude, &lblPlaces}) l->SetBold(true);

    // Pictures and glyphs of the shared module.
    Tcommontools& common = commontools();
    imgMag.SetBitmap(common.imgMag.get());
    cmdHelp.SetGlyph(common.imgHelp16.get());
    for (ui::ListView* l : {static_cast<ui::ListView*>(&lvScan), &lvFolderFind, &lvFolderExclude})
        l->SetSmallImages(common.ilCommon16.Handle());
    aviSearch.SetVisible(false);

    LogJunk = ReadRegBool(kLogsKey, L"DoJunk");
    RemovedBytes = 0;
    RemovedFiles = 0;

    cbSkipAttr.SetChecked(true);
    cbInUse.SetChecked(true);
    LoadPlaces();
    settings_ = std::make_unique<ui::FormSettings>(*this, kJunkPosKey);
    // The method is not kept: every window starts with the recycle bin.
    Removal.StoreIn(*settings_, false);
    settings_->Add(L"cbDays", cbDays);
    settings_->Add(L"cbInUse", cbInUse);
    settings_->Add(L"cbSkipAttr", cbSkipAttr);
    settings_->Add(L"cbTemp", cbTemp);
    settings_->Add(L"cbZeroLength", cbZeroLength);
    settings_->Add(L"meDays", meDays);
    settings_->AddText(
        L"Places",
        [this] {
            std::vector<std::wstring> ids;
            for (int i = 1; i < lvPlaces.Count(); ++i)
                if (lvPlaces.Checked(i)) ids.push_back(places_[i].id);
            return FormatCheckedPlaces(ids);
        },
        [this](const std::wstring& text) {
            std::vector<std::wstring> ids = ParseCheckedPlaces(text);
            for (int i = 1; i < lvPlaces.Count(); ++i)
                lvPlaces.SetChecked(i, std::find(ids.begin(), ids.end(), places_[i].id) != ids.end());
        });
    AttachSettings(settings_.get());
    settings_->Restore();
    lvPlaces.SetChecked(0, cbTemp.Checked());

    // The file types.
    lvScan.AddColumn(L"File type", 130);
    lvScan.AddColumn(L"Description", 236);
    std::wstring scanFor = kDefaultScanFor, scanDesc = kDefaultScanDesc;
    if (RegKey k = OpenKey(HKEY_CURRENT_USER, NormalizeKeyPath(kJunkKey), false, KEY_READ)) {
        if (ValueExists(k.get(), L"ScanFor")) scanFor = GetString(k.get(), L"ScanFor").value_or(L"");
        if (ValueExists(k.get(), L"ScanDesc")) scanDesc = GetString(k.get(), L"ScanDesc").value_or(L"");
    }
    SetScanTypes(ParseScanTypes(scanFor, scanDesc));

    // The drives: the stored letters are checked; selection follows the check boxes.
    DiskListView1.SelectLocalDrives = false;
    DiskListView1.RefreshDrives();
    DiskListView1.OnItemChecked = [this](int) {
        for (int i = 0; i < DiskListView1.Count(); ++i) DiskListView1.SetSelected(i, DiskListView1.Checked(i));
    };
    std::wstring stored = UpperCase(ReadRegString(kJunkKey, L"Drives"));
    for (int i = 0; i < DiskListView1.Count(); ++i) {
        wchar_t c = DriveLetterOfCaption(DiskListView1.ItemText(i));
        if (c && stored.find(c) != std::wstring::npos) DiskListView1.SetChecked(i, true);
    }
    DiskListView1.OnItemChecked(0);

    // The folder lists.
    for (ui::ListView* l : {&lvFolderFind, &lvFolderExclude}) {
        l->AddColumn(L"Folder Location", 230);
        l->AddColumn(L"Description", 136);
    }
    LoadCheckedList(lvFolderFind, kJunkFoldersKey, kImgFolderRow);
    LoadCheckedList(lvFolderExclude, kJunkExcludedKey, kImgExcluded);

    // The result list.
    {
        SHFILEINFOW sfi{};
        ::SHGetFileInfoW(L"file.kestrune-generic", FILE_ATTRIBUTE_NORMAL, &sfi, sizeof(sfi),
                         SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
        if (sfi.hIcon) {
            ilFileIcons.AddIcon(sfi.hIcon);
            ::DestroyIcon(sfi.hIcon);
        } else {
            ilFileIcons.AddDrawn([](HDC dc, const RECT& rc) { Tcommontools::DrawImage(dc, rc, kImgView); });
        }
    }
    lv.SetSmallImages(ilFileIcons.Handle());
    lv.OnRowDetails = [this](const std::wstring& path, uint64_t size, TFileListView::RowDetails& d) {
        RowDetails(path, size, d);
    };
    lv.ContextMenu = &pmToolFunc;
    lv.AddShortcuts(pmDelete);   // the Remove button's menu: its keys act in the list
    lv.OnSelectionChanged = [this] { UpdateResultButtons(); };
    lv.OnDoubleClick = [this](int) { lvDblClick(); };
    lv.OnKeyDown = [this](WORD vk) {
        if (vk == VK_DELETE && lv.SelectedCount() > 0) { cmdDeleteClick(); return true; }
        if (vk == VK_RETURN && lv.SelectedCount() == 1) { cmdViewClick(); return true; }
        return false;
    };
    sb.SetPanelText(1, L"");
    ShowToolBar(false);

    BindScan();

    // Buttons, options and menus.
    cmdGo.OnClick = [this] { cmdGoClick(); };
    cmdExit.OnClick = [this] { lv.Clear(); scan_.ForgetAll(); Close(); };
    cmdHelp.OnClick = [] { ui::ShowHelp(kJunkHelpTopic); };
    cmdAddNew.OnClick = [this] { cmdAddNewClick(); };
    cmdEdit.OnClick = [this] { lvScanDblClick(); };
    cmdRemove.OnClick = [this] { cmdRemoveClick(); };
    lvScan.OnDoubleClick = [this](int) { lvScanDblClick(); };
    auto folderEdit = [this](ui::ListView& list, int image, bool edit) {
        if (edit && list.SelectedIndex() < 0) return;
        AddOrEditFolder(list, edit, image);
        SaveCheckedList(list, &list == &lvFolderFind ? kJunkFoldersKey : kJunkExcludedKey);
        UpdateListButtons();
    };
    auto folderRemove = [this](ui::ListView& list) {
        if (list.SelectedIndex() < 0 || !ConfirmRemoveItem() || list.IsEditing()) return;
        DeleteSelectedItem(list);
        SaveCheckedList(list, &list == &lvFolderFind ? kJunkFoldersKey : kJunkExcludedKey);
        UpdateListButtons();
    };
    cmdAddFind.OnClick = [this, folderEdit] {
        if (!Unattended)
            ShowHintOnce(L"JunkFolders",
                         L"Using this option you may add specific folders to look within when scanning for junk and "
                         L"obsolete files.  Any files contained in these folders will be listed as candidates for "
                         L"removal, regardless of the settings under the \"Files to Find\" tab.");
        folderEdit(lvFolderFind, kImgFolderRow, false);
    };
    cmdExcludeAdd.OnClick = [this, folderEdit] {
        if (!Unattended)
            ShowHintOnce(L"JunkFolders", L"Using this option you may exclude specific folders from the file search.  "
                                         L"Any files within the folders in this list will be ignored.");
        folderEdit(lvFolderExclude, kImgExcluded, false);
    };
    cmdEditFind.OnClick = [this, folderEdit] { folderEdit(lvFolderFind, kImgFolderRow, true); };
    cmdEditExclude.OnClick = [this, folderEdit] { folderEdit(lvFolderExclude, kImgExcluded, true); };
    lvFolderFind.OnDoubleClick = [this, folderEdit](int) { folderEdit(lvFolderFind, kImgFolderRow, true); };
    lvFolderExclude.OnDoubleClick = [this, folderEdit](int) { folderEdit(lvFolderExclude, kImgExcluded, true); };
    cmdRemoveFind.OnClick = [this, folderRemove] { folderRemove(lvFolderFind); };
    cmdRemoveExclude.OnClick = [this, folderRemove] { folderRemove(lvFolderExclude); };
    for (ui::ListView* l : {&lvScan, &lvFolderFind, &lvFolderExclude}) {
        l->OnSelectionChanged = [this] { UpdateListButtons(); };
        l->OnItemChecked = [this](int) { UpdateListButtons(); };
    }

    PageControl1.OnChanging = [this] { return PageControl1Changing(); };
    // What the places hold is counted when their page is first shown, never in a hidden run.
    PageControl1.OnChange = [this] {
        if (PageControl1.ActivePage() == &TabSheetPlaces && !placesMeasured_) MeasurePlaces();
    };
    cmdMeasure.OnClick = [this] { MeasurePlaces(); };
    cmdMeasure.SetHint(L"Count the files each place holds now");
    // Row 0 and cbTemp are one option.
    lvPlaces.OnItemChecked = [this](int i) {
        if (i == 0 && cbTemp.Checked() != lvPlaces.Checked(0)) cbTemp.SetChecked(lvPlaces.Checked(0));
    };
    cbTemp.OnClick = [this] {
        if (lvPlaces.Count() > 0 && lvPlaces.Checked(0) != cbTemp.Checked()) lvPlaces.SetChecked(0, cbTemp.Checked());
    };

    BuildMenus();

    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormCloseQuery(); };
    UpdateListButtons();
    UpdateResultButtons();
}

void TfrmJunk::BuildMenus() {
    auto listMenu = [this](ui::PopupMenu& m, ui::ListView& list, std::function<void()> add, std::function<void()> edit,
                           std::function<void()> remove, const wchar_t* editCaption, const wchar_t* uncheckCaption) {
        m.Add(L"&Add New Item\tCtrl+A", add);
        m.Add(editCaption, edit);
        m.Add(L"&Remove Selected Item\tDel", remove);
        m.Add(L"&Check all items", [&list] { CheckAllItems(list, true); });
        m.Add(uncheckCaption, [&list] { CheckAllItems(list, false); });
        m.OnPopup = [&m, &list] {
            bool sel = list.SelectedIndex() >= 0, any = list.Count() > 0;
            m[1].enabled = m[2].enabled = sel;
            m[3].enabled = m[4].enabled = any;
        };
        list.ContextMenu = &m;
    };
    listMenu(pmScan, lvScan, [this] { cmdAddNew.Click(); }, [this] { cmdEdit.Click(); }, [this] { cmdRemove.Click(); },
             L"&Edit Selected Item\tAlt+Enter", L"U&ncheck all items");
    listMenu(pmFind, lvFolderFind, [this] { cmdAddFind.Click(); }, [this] { cmdEditFind.Click(); },
             [this] { cmdRemoveFind.Click(); }, L"&Edit Selected Item\tCtrl+Enter", L"&Uncheck all items");
    listMenu(pmExclude, lvFolderExclude, [this] { cmdExcludeAdd.Click(); }, [this] { cmdEditExclude.Click(); },
             [this] { cmdRemoveExclude.Click(); }, L"&Edit Selected Item\tCtrl+Enter", L"&Uncheck all items");

    pmDelete.Add(L"&Remove Selected File(s)\tDel", [this] { if (lv.SelectedCount() > 0) cmdDeleteClick(); });
    pmDelete.Add(L"Remove &all listed files\tCtrl+Shift+Del", [this] { D1Click(); });
    pmToolFunc.Add(L"&Remove\tDel", [this] { if (lv.SelectedCount() > 0) cmdDeleteClick(); });
    pmToolFunc.Add(L"&QuickView\tEnter", [this] { cmdViewClick(); });
    pmToolFunc.Add(L"P&roperties\tAlt+Enter", [this] { cmdPropsClick(); });
    pmToolFunc.Add(L"&Select All\tCtrl+A", [this] { lv.SelectAll(true); UpdateResultButtons(); });
    pmToolFunc.OnPopup = [this] {
        int n = lv.SelectedCount();
        pmToolFunc[0].enabled = n >= 1;
        pmToolFunc[3].enabled = lv.Count() > 0;
        pmToolFunc[1].enabled = pmToolFunc[2].enabled = n == 1;
    };
}

void TfrmJunk::UpdateListButtons() {
    cmdEdit.SetEnabled(lvScan.SelectedIndex() >= 0);
    cmdRemove.SetEnabled(lvScan.SelectedIndex() >= 0);
    cmdEditFind.SetEnabled(lvFolderFind.SelectedIndex() >= 0);
    cmdRemoveFind.SetEnabled(lvFolderFind.SelectedIndex() >= 0);
    cmdEditExclude.SetEnabled(lvFolderExclude.SelectedIndex() >= 0);
    cmdRemoveExclude.SetEnabled(lvFolderExclude.SelectedIndex() >= 0);
}

void TfrmJunk::UpdateResultButtons() {
    int n = lv.SelectedCount();
    cmdView.SetEnabled(n == 1);
    cmdProps.SetEnabled(n == 1);
    cmdDelete.SetEnabled(n >= 1);
}

void TfrmJunk::ShowToolBar(bool show) { tb.SetVisible(show); }

void TfrmJunk::FormShow() {
    if (!Unattended && LogJunk) WriteSessionOpen(kLogManualJunk, L"OPEN SESSION: ");
    CheckFixedDrivesOnFirstUse(KES_PRODUCT_KEY L"\\junk", L"pos", DiskListView1);
}

// --- the known places --------------------------------------------------------------------------

void TfrmJunk::LoadPlaces() {
    // Row 0 stands for the temporary folder option, so that every cache is offered in one list.
    std::wstring temp = GetTempFolder();
    JunkPlace userTemp{L"UserTemp", L"Your temporary folder",
                       L"Files programs left in your own temporary folder (the same option as on Other Considerations)",
                       {}};
    if (!temp.empty()) userTemp.spots.push_back({ExcludeTrailingBackslash(temp), {L"*.*"}, true});
    places_ = {userTemp};
    for (auto& p : KnownJunkPlaces(JunkPlaceRoots::ForThisProcess())) places_.push_back(std::move(p));
    lvPlaces.AddColumn(L"Place", 205);
    lvPlaces.AddColumn(L"Holds", 110);
    lvPlaces.AddColumn(L"What it is", 520);
    lvPlaces.BeginUpdate();
    for (const auto& p : places_) {
        int i = lvPlaces.AddItemRow({p.caption, L"", p.description}, kImgFolderRow);
        lvPlaces.SetChecked(i, false);
    }
    lvPlaces.EndUpdate();
}

std::vector<JunkPlace> TfrmJunk::CheckedPlaces() const {
    std::vector<JunkPlace> out;
    for (int i = 1; i < lvPlaces.Count(); ++i)
        if (lvPlaces.Checked(i)) out.push_back(places_[i]);
    return out;
}

void TfrmJunk::SetPlaceChecked(const std::wstring& id, bool checked) {
    for (size_t i = 0; i < places_.size(); ++i)
        if (places_[i].id == id) lvPlaces.SetChecked(static_cast<int>(i), checked);
}

void TfrmJunk::MeasurePlaces() {
    ui::WaitCursor wait;
    placesMeasured_ = true;
    const std::wstring status = sb.PanelText(1);
    for (size_t i = 0; i < places_.size(); ++i) {
        sb.SetPanelText(1, L"Measuring: " + places_[i].caption + L"...");
        JunkPlaceSize size = MeasureJunkPlace(places_[i]);
        lvPlaces.SetItemText(static_cast<int>(i), 1, JunkPlaceSizeText(size));
    }
    sb.SetPanelText(1, status);
}

// --- the file-type list ----------------------------------------------------------------------

std::vector<ScanTypeRow> TfrmJunk::ScanTypes() const {
    std::vector<ScanTypeRow> rows;
    for (int i = 0; i < lvScan.Count(); ++i) rows.push_back({lvScan.ItemText(i, 0), lvScan.ItemText(i, 1), lvScan.Checked(i)});
    return rows;
}

void TfrmJunk::SetScanTypes(const std::vector<ScanTypeRow>& rows) {
    lvScan.BeginUpdate();
    lvScan.Clear();
    for (const auto& r : rows) {
        int i = lvScan.AddItem(r.mask, kImgTypeRow);
        lvScan.SetItemText(i, 1, r.description);
        lvScan.SetChecked(i, r.checked);
    }
    lvScan.EndUpdate();
}

void TfrmJunk::cmdAddNewClick() {
    ShowHintOnce(L"JunkAdd", L"Use this option to add specific files or file extensions to look for when scanning "
                             L"your drives.  Wildcards such as \"*\" and \"?\" are supported.");
    std::wstring mask = ui::InputBox(L"Add New File Type", L"Extension or name of the file you wish to scan for:", L"");
    if (mask.empty() || !MaskFitsStoredList(mask)) return;
    std::wstring desc = ui::InputBox(L"New File Type Description", L"Enter a short description for this new file type:", L" ");
    desc = DescriptionForStoredList(desc);
    int i = lvScan.AddItem(mask, kImgTypeRow);
    lvScan.SetItemText(i, 1, desc);
    lvScan.SetChecked(i, true);
    UpdateListButtons();
}

void TfrmJunk::lvScanDblClick() {
    int i = lvScan.SelectedIndex();
    if (i < 0) return;
    std::wstring mask =
        ui::InputBox(L"Modify File Type", L"Extension or name of the file you wish to scan for:", lvScan.ItemText(i, 0));
    if (MaskFitsStoredList(mask)) lvScan.SetItemText(i, 0, mask);
    lvScan.SetItemText(i, 1, DescriptionForStoredList(ui::InputBox(L"Modify File Type Description",
                                                                   L"Enter a short description for this file type:",
                                                                   lvScan.ItemText(i, 1))));
}

bool TfrmJunk::ConfirmRemoveItem() {
    return ui::MessageBox(kRemoveItemText, L"Please Confirm", ui::MsgIcon::Question, ui::MsgButtons::YesNo) ==
           ui::MsgResult::Yes;
}

void TfrmJunk::cmdRemoveClick() {
    int i = lvScan.SelectedIndex();
    if (i < 0 || !ConfirmRemoveItem()) return;
    lvScan.DeleteItem(i);
    if (lvScan.Count() > 0) lvScan.SetSelected(i > 0 ? i - 1 : 0, true);
    UpdateListButtons();
}

// --- the scan ----------------------------------------------------------------------------------

const wchar_t* TfrmJunk::LogName() const { return Unattended ? kLogJunk : kLogManualJunk; }

void TfrmJunk::Log(const std::wstring& line) {
    if (LoggingOn()) WriteLogLine(LogName(), line);
}

int32_t TfrmJunk::NumBytes() const {
    uint32_t sum = 0;
    for (int i = 0; i < lv.Count(); ++i) sum += static_cast<uint32_t>(_wtoi(lv.ItemText(i, 1).c_str()));
    return static_cast<int32_t>(sum);
}

JunkFilter TfrmJunk::CurrentFilter() const {
    JunkFilter f;
    f.SetExcluded(CheckedTexts(lvFolderExclude));
    f.SetMoveFolder(Removal.MoveFolder());
    f.skipAttr = cbSkipAttr.Checked();
    f.days = cbDays.Checked();
    f.dayCount = meDays.Value();
    f.today = std::floor(NowDateTime());
    f.inUse = cbInUse.Checked();
    f.isInUse = [](const std::wstring& p, DWORD attributes) { return IsFileInUse(p, attributes); };
    f.lastAccess = [](const std::wstring& p) { return GetLastAccessDate(p); };
    return f;
}

bool TfrmJunk::RestrictedFile(const std::wstring& path) const {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return CurrentFilter().Restricted(path, a == INVALID_FILE_ATTRIBUTES ? 0 : a);
}

JunkScanOptions TfrmJunk::ScanOptions() const {
    JunkScanOptions o;
    o.tempFolder = cbTemp.Checked();
    if (o.tempFolder) o.tempFolderPath = GetTempFolder(&o.tempFolderError);
    o.hasFolderRows = lvFolderFind.Count() > 0;
    o.folders = CheckedTexts(lvFolderFind);
    o.places = CheckedPlaces();
    for (const auto& r : ScanTypes())
        if (r.checked) o.masks.push_back(r.mask);
    o.drives = DiskListView1.GetSelectedDrives();
    o.zeroLength = cbZeroLength.Checked();
    o.filter = CurrentFilter();
    return o;
}

void TfrmJunk::BindScan() {
    scan_.OnFileFound = [this](const JunkFile& f) { AddFoundRow(f); };
    // The folder being walked reaches the status panel whenever messages are pumped, which is
    // when the window can show it; setting the panel for every folder costs more than the walk.
    scan_.OnFolder = [this](const std::wstring& folder) {
        pendingStatus_ = L"Scanning: " + folder + L"...";
        statusPending_ = true;
    };
    scan_.OnPump = [this] {
        ShowPendingStatus();
        ui::ProcessMessages();
    };
    scan_.OnProgress = [this](int) { Advance(); };
    scan_.OnWalkDone = [this](const std::wstring& root, JunkWalkKind kind) { WalkDone(root, kind); };
    scan_.OnFolderSkipped = [this](const std::wstring& folder, const std::wstring& why) {
        if (folder.empty())
            ReportSkipped(L"Skipped the temporary folder: " + why + L".");
        else if (!scanTempFolder_.empty() && folder == scanTempFolder_)
            ReportSkipped(L"Skipped the temporary folder \"" + folder + L"\": " + why + L".");
        else
            ReportSkipped(L"Skipped folder \"" + folder + L"\": " + why + L".");
    };
    scan_.OnPlaceDone = [this](const JunkPlace& place, uint64_t files, uint64_t bytes) {
        Log(PlaceFoundLogLine(place, files, bytes));
    };
    scan_.OnDrivesSkipped = [this](const std::wstring& why) {
        ReportSkipped(L"Skipped the drives: " + why + L", so no drive was searched for the file types.");
    };
}

void TfrmJunk::ReportSkipped(const std::wstring& text) {
    if (Unattended)
        ReportRunError(text);
    else
        Log(L"  " + text);
}

void TfrmJunk::ShowPendingStatus() {
    if (!statusPending_) return;
    statusPending_ = false;
    sb.SetPanelText(1, pendingStatus_);
}

void TfrmJunk::cmdGoClick() {
    if (cmdGo.Text() == L"&Stop") {
        ScanEnd(false);
        return;
    }
    if (scanning_) return;   // a stopped scan is still unwinding
    scanning_ = true;
    scanFailed_ = false;
    struct Running {
        bool& f;
        ~Running() { f = false; }
    } running{scanning_};
    try {
        Scan();
    } catch (...) {
        scanFailed_ = true;
        throw;
    }
}

void TfrmJunk::Scan() {
    if (Unattended && LogEvents) {
        WriteOperationStart(kLogJunk, true);
        WriteLogLine(kLogJunk, L"  Start Scan...");
    } else if (!Unattended && LogJunk) {
        WriteLogLine(kLogManualJunk, L"  Start Scan...");
    }
    auto finish = [this] {
        // The scan ends whatever the log says, so nothing waits for its button.
        try {
            Log(L"  Scan End.");
        } catch (...) {
            ScanEnd(false);
            throw;
        }
        ScanEnd(true);
    };
    try {
        JunkScanOptions options = ScanOptions();
        scanTempFolder_ = options.tempFolderPath;
        ScanStart();
        lv.BeginUpdate();
        struct Update {
            TFileListView& l;
            ~Update() { l.EndUpdate(); }
        } update{lv};
        scan_.Run(options);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TfrmJunk::ScanStart() {
    while (ImageList_GetImageCount(ilFileIcons.Handle()) > 1) ImageList_Remove(ilFileIcons.Handle(), 1);
    lv.Clear();
    lv.ClearDeferred();
    scan_.ForgetAll();
    int max = JunkScan::ProgressMax(ScanOptions());
    pg().SetRange(0, max);
    pg().SetPosition(0);
    pg().SetVisible(true);
    cmdGo.SetText(L"&Stop");
    cmdGo.SetHint(L"Abort the current scan (may take a moment).");
    cmdHelp.SetVisible(false);
    aviSearch.SetVisible(true);
    aviSearch.SetActive(true);
    cmdExit.SetEnabled(false);
    PageControl1.SetEnabled(false);
    ShowToolBar(false);
}

void TfrmJunk::ScanEnd(bool completed) {
    scan_.Stop();   // a stopped scan lists nothing more
    cmdGo.SetText(L"&Scan");
    cmdGo.SetHint(L"Begin scanning for files");
    aviSearch.SetActive(false);
    aviSearch.SetVisible(false);
    cmdHelp.SetVisible(true);
    cmdExit.SetEnabled(true);
    PageControl1.SetEnabled(true);
    pg().SetPosition(0);
    if (lv.Count() == 0) {
        ShowToolBar(false);
    } else {
        ShowToolBar(true);
        lv.FitColumnsToContent();
        lv.SelectAll(false);
        lv.SetSelected(0, true);
        lv.SetFocused(0);
        if (Showing()) lv.SetFocus();
    }
    UpdateResultButtons();
    if (completed && LoggingOn()) {
        WriteLogLine(LogName(), L"");
        WriteLogLine(LogName(), FoundLogLine(NumBytes(), lv.Count()));
    }
}

void TfrmJunk::WalkDone(const std::wstring& root, JunkWalkKind kind) {
    int32_t bytes = NumBytes();
    Status(ScanCompleteText(bytes, lv.Count()));
    if (bytes != 0)
        Log(L"  Successfully scanned " + root +
            (kind == JunkWalkKind::ZeroLength ? L" for zero length files." : L" for specified file types."));
}

void TfrmJunk::AddFoundRow(const JunkFile& f) {
    // The icon and the version columns are looked up when the row is first shown.
    TFileListView::FoundFile info{f.attributes, f.size, f.lastWrite};
    if (lv.AddDeferredFile(f.path, info) < 0) scan_.Forget(f.path);
}

void TfrmJunk::RowDetails(const std::wstring& path, uint64_t size, TFileListView::RowDetails& d) {
    // Only programs and icon files can carry icons; only programs carry version resources.
    Signature sig = Signature::Other;
    if (size >= 2) {
        UniqueHandle h(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        sig = h.valid() ? ReadSignature(h.get()) : Signature::Unknown;
    }
    if (sig == Signature::Program || sig == Signature::Unknown) {
        d.fileVersion = FileVersionString(path, L"FileVersion");
        d.productVersion = FileVersionString(path, L"ProductVersion");
    }
    d.image = sig == Signature::Other ? 0 : AddAssociatedIcon(path);
}

int TfrmJunk::AddAssociatedIcon(const std::wstring& path) {
    HICON icon = ::ExtractIconW(ui::Instance(), path.c_str(), 0);
    int image = 0;
    if (icon && reinterpret_cast<INT_PTR>(icon) != 1) {
        int added = ilFileIcons.AddIcon(icon);
        ::DestroyIcon(icon);
        if (added >= 0) image = added;
    }
    return image;
}

// --- removal ---------------------------------------------------------------------------------------

bool TfrmJunk::RemoveRows(const std::vector<int>& rows) {
    std::vector<RemoverItem> items;
    items.reserve(rows.size());
    for (int i : rows) items.push_back(RemovalItem(lv.ItemText(i, 0)));
    SetUpRemover(remover_);
    // A file the recycle bin cannot take is deleted for good only when the user says so; an
    // unattended run keeps it and logs why.
    remover_.OnNotRecyclable = nullptr;
    if (!Unattended)
        remover_.OnNotRecyclable = [](const std::wstring& file, const std::wstring& why) {
            std::wstring text = L"The file \"" + file + L"\" cannot be moved to the recycle bin (" + why +
                                L").\r\rDo you want to delete it permanently?";
            return ui::MessageBox(text, L"Please confirm", ui::MsgIcon::Warning, ui::MsgButtons::YesNo) ==
                           ui::MsgResult::Yes
                       ? NotRecyclableChoice::DeletePermanently
                       : NotRecyclableChoice::Keep;
        };
    bool all = true;
    size_t deleted = 0;   // rows of earlier batches already gone from the list
    remover_.OnBatchDone = [&](const std::vector<RemoverOutcome>& outcomes, size_t first) {
        RemovedBytes = remover_.RemovedBytes;
        RemovedFiles = remover_.RemovedFiles;
        for (const auto& o : outcomes) {
            if (!o.Removed()) all = false;
            if (o.inUse && !Unattended && LogJunk)
                ShowHintOnce(L"JunkInUse", L"The file: \"" + o.path +
                                               L"\" was unable to be removed at this time as it is currently in "
                                               L"use by Windows or its associated application.");
        }
        // The batch's rows leave the list together (in-use files included), then the window
        // catches up once.
        lv.BeginUpdate();
        for (size_t k = outcomes.size(); k-- > 0;) DeleteRow(rows[first + k] - static_cast<int>(deleted));
        lv.EndUpdate();
        deleted += outcomes.size();
        ui::ProcessMessages();
    };
    remover_.RemovedBytes = RemovedBytes;
    remover_.RemovedFiles = RemovedFiles;
    remover_.Remove(items);
    return all;
}

bool TfrmJunk::Perform_Delete(const std::wstring& path) {
    ui::ProcessMessages();
    // One file, logged; the caller counts it.
    Remover one;
    SetUpRemover(one);
    return one.Remove({RemovalItem(path)}).front().Removed();
}

RemoverItem TfrmJunk::RemovalItem(const std::wstring& path) const {
    // A read-only file cannot be opened for writing: it counts as in use and is not touched.
    return {path, scan_.RootOf(path), (scan_.AttributesOf(path) & FILE_ATTRIBUTE_READONLY) != 0};
}

void TfrmJunk::SetUpRemover(Remover& r) {
    r.Method = Removal.Method();
    r.MoveFolder = Removal.MoveFolder();
    r.ReportInUse = true;
    r.MovedLine = [](const std::wstring& path, const std::wstring& folder) {
        return L"  Relocating file: " + path + L"\r     To: " + folder;
    };
    r.OnLog = [this](const std::vector<std::wstring>& lines) {
        if (LoggingOn()) WriteLogLines(LogName(), lines);
    };
}

void TfrmJunk::cmdDeleteClick() {
    if (lv.SelectedCount() == 0) return;
    // Moving needs a folder to move to: without one nothing is touched and the rows stay.
    if (Removal.Method() == RemovalMethod::Move && !DirectoryExists(Removal.MoveFolder())) {
        if (Unattended) Log(std::wstring(L"  ") + kMoveFolderMissingText);
        else ui::MessageBox(kMoveFolderMissingText, ui::ApplicationTitle(), ui::MsgIcon::Warning);
        Status(L"No file was moved: no folder to move files to.");
        return;
    }
    if (!Unattended && Removal.Confirm() &&
        ui::MessageBox(L"Are you sure you wish to remove the selected file(s) ?", L"Please confirm",
                       ui::MsgIcon::Warning, ui::MsgButtons::YesNo) != ui::MsgResult::Yes)
        return;
    ui::WaitCursor wait;
    std::vector<int> selected = lv.SelectedIndices();
    std::sort(selected.begin(), selected.end());
    auto finish = [&] {
        Status(RecoveredStatusText(RemovedBytes, RemovedFiles));
        if (lv.Count() == 0) {
            ShowToolBar(false);
        }
        UpdateResultButtons();
    };
    try {
        RemoveRows(selected);
        int first = selected.empty() ? 0 : selected.front();
        if (lv.Count() > 0) {
            lv.SelectAll(false);
            int next = first < lv.Count() ? first : 0;
            lv.SetSelected(next, true);
            lv.SetFocused(next);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TfrmJunk::DeleteRow(int index) {
    scan_.Forget(lv.ItemText(index, 0));
    lv.DeleteItem(index);
}

void TfrmJunk::D1Click() {
    lv.SelectAll(true);
    if (lv.SelectedCount() > 0) cmdDeleteClick();
}

void TfrmJunk::cmdViewClick() {
    int i = lv.SelectedIndex();
    if (i < 0) return;
    std::wstring path = lv.ItemText(i, 0);
    // A failure is said; the button and the selection stay as they are.
    ViewFileOrSay(path);
}

void TfrmJunk::cmdPropsClick() {
    int i = lv.SelectedIndex();
    if (i < 0) return;
    bool shown;
    {
        ui::WaitCursor wait;
        shown = ShowFileProperties(lv.ItemText(i, 0), Handle());
    }
    if (!shown)
        ui::MessageBox(L"The properties of \"" + lv.ItemText(i, 0) + L"\" cannot be shown: the file may be gone.",
                       ui::ApplicationTitle(), ui::MsgIcon::Warning, ui::MsgButtons::OK);
}

void TfrmJunk::lvDblClick() {
    if (lv.Count() == 0) return;
    int i = lv.SelectedIndex();
    if (i < 0) return;
    if (FileExists(ExactPath(lv.ItemText(i, 0)))) {
        ui::WaitCursor wait;
        ShowFileProperties(lv.ItemText(i, 0), Handle());
    } else
        DeleteRow(i);
    if (lv.Count() == 0) ShowToolBar(false);
}

bool TfrmJunk::PageControl1Changing() { return PageControl1.ActivePage() != &TabSheet5 || Removal.CanLeave(); }

void TfrmJunk::FormCloseQuery() {
    scan_.Stop();
    // Each close step runs even when an earlier one fails (a log that cannot be written, a
    // counter of the wrong type); the first error is reported at the end.
    // The counters and settings go first, so that the closing block of an unattended run can
    // tell whether the run ended with an error.
    CloseSteps steps;
    steps.Run([&] { AddToCounter(L"JunkBytes", RemovedBytes); });
    steps.Run([&] { AddToCounter(L"JunkFiles", RemovedFiles); });
    steps.Run([&] {
        std::vector<ScanTypeRow> rows = ScanTypes();
        WriteRegString(kJunkKey, L"ScanFor", FormatScanFor(rows));
        WriteRegString(kJunkKey, L"ScanDesc", FormatScanDesc(rows));
        WriteRegString(kJunkKey, L"Drives", DiskListView1.GetSelectedDrives());
    });
    steps.Run([&] { SaveCheckedList(lvFolderFind, kJunkFoldersKey); });
    steps.Run([&] { SaveCheckedList(lvFolderExclude, kJunkExcludedKey); });
    steps.Run([&] {
        if (Unattended && LogEvents)
            WriteOperationComplete(kLogJunk, {TotalSpaceLine(RemovedBytes)}, true, !steps.Failed());
        else if (!Unattended && LogJunk)
            WriteSessionClose(kLogManualJunk, L"CLOSE SESSION: ", {TotalSpaceLine(RemovedBytes)});
    });
    steps.Rethrow();
}

void ShowJunkCleaner() {
    auto form = std::make_unique<TfrmJunk>();
    form->ShowModal();
    form->Close();
}
