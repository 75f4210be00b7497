#include "tools/uninstall/addremove.h"
#include "core/common.h"
#include "widgets/checkedlist.h"
#include "widgets/commontools.h"
#include "core/logs.h"
#include "core/registry.h"
#include "ui/dialogs.h"
#include <algorithm>

namespace {
constexpr int kW = 600, kH = 340;
}  // namespace

TfrmAddRemove::TfrmAddRemove()
    : ui::Form(L"Remove Invalid Add/Remove Links", kW, kH, ui::FormStyle::Sizeable),
      tb(*this, commontools().ilCommon16.Handle()),
      cmdRemove(tb.AddButton({.image = kImgRemove, .caption = L"&Remove",
                              .hint = L"Remove the selected item from the add/remove list in your control panel."})),
      cmdRefresh(tb.AddButton({.image = kImgScan, .caption = L"R&efresh",
                               .hint = L"Refresh the list of invalid uninstaller information"})),
      tbHelp((tb.AddSeparator(), tb.AddButton({.image = kImgHelp, .caption = L"&Help", .hint = L"Help"}))),
      lv(*this, 0, 30, kW, kH - 52, {.rowSelect = true, .ownerData = true}),
      sb(*this),
      mnuRemove(pm.Add(L"Clean &Selected\tDel")) {
    HelpTopic = L"Removing_invalid_uninstaller_information";
    KeyPreview = true;
    lv.SetSmallImages(commontools().ilCommon16.Handle());
    lv.AddColumn(L"Program Description", 160);
    lv.AddColumn(L"Internal Name", 110);
    lv.AddColumn(L"Uninstaller", 240);
    lv.SetFillColumn(2);   // the command line takes the width the window gives
    lv.SetPathColumn(2);
    // The list fills the window between the tool bar and the status bar, and grows with it.
    lv.SetBounds(0, tb.Height() + 2, kW, kH - tb.Height() - 2 - sb.Height());
    lv.SetAnchors({.right = true, .bottom = true});
    lv.ContextMenu = &pm;
    cmdRemove.OnClick = [this] { mnuRemoveClick(); };
    mnuRemove.OnClick = [this] { mnuRemoveClick(); };
    cmdRefresh.OnClick = [this] { cmdRefreshClick(); };
    tbHelp.OnClick = [this] { ui::ShowHelp(HelpTopic); };
    pm.OnPopup = [this] { mnuRemove.enabled = lv.SelectedIndex() >= 0; };
    lv.OnSelectionChanged = [this] { lvChange(); };
    lv.OnKeyDown = [this](WORD vk) {
        if (vk != VK_DELETE || lv.SelectedIndex() < 0) return false;
        mnuRemoveClick();
        return true;
    };
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormCloseQuery(); };
    SetMinClientSize(520, 200);   // the command line stays in sight
    undo_ = std::make_unique<RegUndoFile>(RegUndoFile::DefaultFolder());
    settings_ = std::make_unique<ui::FormSettings>(*this, KES_PRODUCT_KEY L"\\addremove\\pos", true);
    AttachSettings(settings_.get());
    lvChange();
}

TfrmAddRemove::~TfrmAddRemove() = default;

void TfrmAddRemove::Log(const std::wstring& text) {
    if (DoUnin) WriteLogLine(kLogManualUninstallers, text);
}

void TfrmAddRemove::lvChange() {
    bool selected = lv.SelectedIndex() >= 0;
    tb.SetButtonEnabled(cmdRemove, selected);
    mnuRemove.enabled = selected;
}

void TfrmAddRemove::GetOrphans() {
    lv.Clear();
    struct Finish {
        TfrmAddRemove& f;
        ~Finish() {
            if (f.lv.Count() > 0) f.lv.SetSelected(0, true);
            f.sb.SetText(f.lv.Count() > 0 ? FormatBytes(f.lv.Count()) + L" invalid Add/Remove entrie(s) found."
                                          : L"Kestrune did not find any invalid add/remove entries on your system.");
            f.lvChange();
        }
    } finish{*this};
    std::vector<UninstallRow> rows = FindOrphanedEntries(HKEY_LOCAL_MACHINE);
    lv.BeginUpdate();
    for (const UninstallRow& r : rows) {
        int i = lv.AddItem(r.displayName, 0);
        lv.SetItemText(i, 1, r.keyName);
        lv.SetItemText(i, 2, r.uninstallString);
    }
    lv.Sort([this](int a, int b) { return CompareTextLocale(lv.ItemText(a), lv.ItemText(b)); });
    lv.EndUpdate();
}

void TfrmAddRemove::DoNoAdmin() {
    ShowRegistryAccessError();
    Close();
}

void TfrmAddRemove::FormShow() {
    DoUnin = ReadRegBool(kLogsKey, L"DoUnin");
    RemovedEntries = 0;
    if (DoUnin) WriteSessionOpen(kLogManualUninstallers, L"SESSION START: ");
    try {
        GetOrphans();
    } catch (...) {
        DoNoAdmin();
        return;
    }
    Log(L"  Number of invalid uninstaller references found: " + std::to_wstring(lv.Count()));
}

void TfrmAddRemove::FormCloseQuery() {
    if (DoUnin)
        WriteSessionClose(kLogManualUninstallers, L"SESSION CLOSE: ",
                          {L"NUMBER OF REFERENCES REMOVED: " + std::to_wstring(RemovedEntries)});
    AddToCounter(L"UninItems", RemovedEntries);
}

void TfrmAddRemove::mnuRemoveClick() {
    int index = lv.SelectedIndex();
    if (index < 0) return;
    std::wstring description = lv.ItemText(index, 0), name = lv.ItemText(index, 1), failure;
    try {
        bool hadUndo = undo_->Created();
        bool removed = RemoveUninstallEntry(HKEY_LOCAL_MACHINE, name, *undo_, failure);
        if (!hadUndo && undo_->Created()) Log(L"  Undo file: " + undo_->Path());
        if (removed) {
            Log(L"  Removed: " + description);
            ++RemovedEntries;
        } else {
            Log(L"  Removal failed: " + description + L" (" + failure + L")");
        }
    } catch (...) {
        try {
            GetOrphans();
        } catch (...) {
        }
        DoNoAdmin();
        return;
    }
    try {
        GetOrphans();
    } catch (...) {
        DoNoAdmin();
        return;
    }
    // The row that took the removed one's place is selected, so that Del can be pressed again.
    if (lv.Count() > 0) {
        int next = std::min(index, lv.Count() - 1);
        lv.SetSelected(next, true);
        lv.SetFocused(next);
        lv.EnsureVisible(next);
        lvChange();
    }
    if (!failure.empty())
        ui::MessageBox(L"\"" + description + L"\" could not be removed from the Add/Remove list.\r\r" + failure,
                       ui::ApplicationTitle(), ui::MsgIcon::Warning, ui::MsgButtons::OK);
}

void ShowAddRemoveCleaner() {
    auto form = std::make_unique<TfrmAddRemove>();
    form->ShowModal();
}
