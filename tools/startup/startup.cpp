#include "tools/startup/startup.h"
#include "core/common.h"
#include "core/errors.h"
#include "core/paths.h"
#include "core/registry.h"
#include "scan/ShellLink.h"
#include "tools/startup/Add.h"
#include "ui/dialogs.h"

namespace {

constexpr int kW = 740, kH = 360, kBar = 33;
constexpr const wchar_t* kEnabledText = L"Enabled";
constexpr const wchar_t* kDisabledText = L"Disabled";
constexpr const wchar_t* kNotFoundText = L"File not found";
constexpr COLORREF kGone = RGB(150, 150, 150);   // the state mark of an entry whose program is gone

// The state marks: a tick for an enabled entry, a barred circle for a disabled one.
void DrawEnabled(HDC dc, const RECT& rc, COLORREF color = RGB(20, 140, 30)) {
    HPEN pen = ::CreatePen(PS_SOLID, 2, color);
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, rc.left + 3, rc.top + 8, nullptr);
    ::LineTo(dc, rc.left + 7, rc.top + 12);
    ::LineTo(dc, rc.left + 13, rc.top + 4);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

void DrawDisabled(HDC dc, const RECT& rc, COLORREF color = RGB(190, 30, 30)) {
    HPEN pen = ::CreatePen(PS_SOLID, 2, color);
    HGDIOBJ old = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::Ellipse(dc, rc.left + 2, rc.top + 2, rc.left + 14, rc.top + 14);
    ::MoveToEx(dc, rc.left + 4, rc.top + 12, nullptr);
    ::LineTo(dc, rc.left + 12, rc.top + 4);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

// A red cross in the lower right corner: the program is not there.
void DrawNotFound(HDC dc, const RECT& rc) {
    RECT badge{rc.left + 8, rc.top + 8, rc.left + 16, rc.top + 16};
    ::FillRect(dc, &badge, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    HPEN pen = ::CreatePen(PS_SOLID, 2, RGB(210, 20, 20));
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, rc.left + 9, rc.top + 9, nullptr);
    ::LineTo(dc, rc.left + 15, rc.top + 15);
    ::MoveToEx(dc, rc.left + 14, rc.top + 9, nullptr);
    ::LineTo(dc, rc.left + 8, rc.top + 15);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

// Name clashes when an entry moves: the user decides whether both are kept.
class ClashQuestions : public StartupEvents {
public:
    ClashQuestions(const StartupEngine& engine, bool enabling) : engine_(engine), enabling_(enabling) {}
    bool KeepBothOnClash(const StartupRow& row, const std::wstring& freeName) override {
        std::wstring text;
        if (engine_.Place(row.place).kind == PlaceKind::Folder && !enabling_)
            text = L"A duplicate copy of this startup item alredy exists in a disabled state";
        else
            text = L"Another startup item named \"" + row.name + L"\" already exists where this one would be " +
                   (enabling_ ? L"enabled." : L"disabled.");
        text += L"\r\rKeep both?  The item you are moving would be named \"" + freeName +
                L"\".  Choose No to leave it as it is.";
        return ui::MessageBox(text, ui::ApplicationTitle(), ui::MsgIcon::Question, ui::MsgButtons::YesNo) ==
               ui::MsgResult::Yes;
    }
private:
    const StartupEngine& engine_;
    bool enabling_;
};

}  // namespace

TfrmStartup::TfrmStartup(StartupConfig config)
    : ui::Form(L"Kestrune StartUp Manager", kW, kH, ui::FormStyle::Sizeable),
      cmdDisable(*this, 4, 4, 75, 25, L"&Disable"),
      cmdEnable(*this, 81, 4, 75, 25, L"&Enable"),
      cmdAdd(*this, 166, 4, 75, 25, L"&Add"),
      cmdEdit(*this, 243, 4, 75, 25, L"Edi&t"),
      cmdDelete(*this, 320, 4, 75, 25, L"&Delete"),
      cmdRefresh(*this, 405, 4, 75, 25, L"&Refresh"),
      cmdHelp(*this, 490, 4, 75, 25, L"&Help"),
      lv(*this, 0, kBar, kW, kH - kBar, {.multiSelect = true, .ownerData = true}),
      mnuDisable(pm.Add(L"&Disable Selected Items\tCtrl+D")),
      mnuEnable(pm.Add(L"&Enable Selected Items\tCtrl+E")),
      mnuAdd(pm.Add(L"&Add New Item\tCtrl+A")),
      mnuEdit(pm.Add(L"Edit &Selected Item\tEnter")),
      mnuDelete(pm.Add(L"Dele&te Selected Item(s)\tDel")),
      mnuRefresh(pm.Add(L"&Refresh List\tF5")),
      engine_(std::move(config)) {
    HelpTopic = L"Managing_startup_applications";
    KeyPreview = true;
    ilState.AddDrawn([](HDC dc, const RECT& rc) { DrawEnabled(dc, rc); });
    ilState.AddDrawn([](HDC dc, const RECT& rc) { DrawDisabled(dc, rc); });
    ilState.AddDrawn([](HDC dc, const RECT& rc) {
        DrawEnabled(dc, rc, kGone);
        DrawNotFound(dc, rc);
    });
    ilState.AddDrawn([](HDC dc, const RECT& rc) {
        DrawDisabled(dc, rc, kGone);
        DrawNotFound(dc, rc);
    });
    cmdDisable.SetHint(L"Diable the selected items from being automatically started each Windows session");
    cmdEnable.SetHint(L"Enable the selected items for automatic startup at each Windows session");
    cmdAdd.SetHint(L"Add a new startup item");
    cmdEdit.SetHint(L"Edit the selected startup item");
    cmdDelete.SetHint(L"Permanently remove the selected item(s) from automatic startup at each Windows session");
    cmdRefresh.SetHint(L"Refresh the list of startup items");
    cmdHelp.SetHint(L"Get help on this tool");
    lv.SetSmallImages(ilState.Handle());
    lv.AddColumn(L"Status", 70);
    lv.AddColumn(L"Program Name", 104);
    lv.AddColumn(L"Command Line", 142);
    lv.AddColumn(L"Location", 240);
    lv.AddColumn(L"File", 80);
    // The list grows with the window; the location takes the free width and, where it is too
    // narrow, keeps the end that tells Run, RunOnce and RunServices apart. At the least width
    // every column is in sight.
    lv.SetAnchors({.right = true, .bottom = true});
    lv.SetFillColumn(3);
    lv.SetPathColumn(3);
    SetMinClientSize(kW, 220);
    lv.ContextMenu = &pm;
    cmdDisable.OnClick = mnuDisable.OnClick = [this] { cmdDisableClick(); };
    cmdEnable.OnClick = mnuEnable.OnClick = [this] { cmdEnableClick(); };
    cmdAdd.OnClick = mnuAdd.OnClick = [this] { cmdAddClick(); };
    cmdEdit.OnClick = mnuEdit.OnClick = [this] { cmdEditClick(); };
    cmdDelete.OnClick = mnuDelete.OnClick = [this] { cmdDeleteClick(); };
    cmdRefresh.OnClick = mnuRefresh.OnClick = [this] { cmdRefreshClick(); };
    cmdHelp.OnClick = [this] { cmdHelpClick(); };
    pm.OnPopup = [this] { pmPopup(); };
    lv.OnSelectionChanged = [this] { lvChange(); };
    lv.OnDoubleClick = [this](int) {
        if (cmdEdit.Enabled()) cmdEdit.Click();
    };
    lv.OnColumnClick = [this](int column) { lvdColumnClick(column); };
    OnKeyDown = [this](WORD vk) { return FormKeyDown(vk); };
    settings_ = std::make_unique<ui::FormSettings>(*this, KES_PRODUCT_KEY L"\\StartUp\\pos", true);
    AttachSettings(settings_.get());
    for (ui::Button* b : {&cmdDisable, &cmdEnable, &cmdEdit, &cmdDelete}) b->SetEnabled(false);
    RefreshList();
}

TfrmStartup::~TfrmStartup() = default;

void TfrmStartup::SetButtonsEnabled(bool enabled) {
    for (ui::Button* b : {&cmdDisable, &cmdEnable, &cmdAdd, &cmdEdit, &cmdDelete, &cmdRefresh, &cmdHelp})
        b->SetEnabled(enabled);
}

const StartupRow& TfrmStartup::RowOf(int index) const {
    return rows_.at(static_cast<size_t>(lv.ItemData(index)));
}

int TfrmStartup::ImageOf(const StartupRow& row) {
    if (row.programMissing) return row.enabled ? kImgEnabledNotFound : kImgDisabledNotFound;
    return row.enabled ? kImgEnabled : kImgDisabled;
}

void TfrmStartup::FillItem(int index, const StartupRow& row) {
    lv.SetItemText(index, 0, row.enabled ? kEnabledText : kDisabledText);
    lv.SetItemImage(index, ImageOf(row));
    lv.SetItemText(index, 1, row.name);
    lv.SetItemText(index, 2, row.command);
    lv.SetItemText(index, 3, engine_.Place(row.place).location);
    lv.SetItemText(index, 4, row.programMissing ? kNotFoundText : L"");
}

void TfrmStartup::SetImageState(int index) { FillItem(index, RowOf(index)); }

int TfrmStartup::AddRow(const StartupRow& row) {
    rows_.push_back(row);
    int index = lv.AddItem(row.enabled ? kEnabledText : kDisabledText, ImageOf(row));
    lv.SetItemData(index, static_cast<intptr_t>(rows_.size() - 1));
    FillItem(index, row);
    return index;
}

void TfrmStartup::UpdateRow(int index, const StartupRow& row) {
    rows_.at(static_cast<size_t>(lv.ItemData(index))) = row;
    FillItem(index, row);
}

void TfrmStartup::RefreshList() {
    ui::WaitCursor wait;
    SetButtonsEnabled(false);
    struct Finish {
        TfrmStartup& f;
        ~Finish() {
            f.SetButtonsEnabled(true);
            if (f.lv.Count() > 0) {
                f.lv.SetSelected(0, true);
                f.lv.SetFocused(0);
            }
            f.lvChange();
        }
    } finish{*this};
    lv.BeginUpdate();
    lv.Clear();
    rows_.clear();
    try {
        for (const StartupRow& row : engine_.ReadAll()) AddRow(row);
    } catch (...) {
        lv.EndUpdate();
        throw;
    }
    lv.EndUpdate();
}

void TfrmStartup::lvChange() {
    std::vector<int> selected = lv.SelectedIndices();
    bool any = !selected.empty();
    bool firstEnabled = any && RowOf(selected[0]).enabled, mixed = false;
    for (int i : selected)
        if (RowOf(i).enabled != firstEnabled) mixed = true;
    cmdEdit.SetEnabled(selected.size() == 1);
    cmdDelete.SetEnabled(any);
    cmdDisable.SetEnabled(any && !mixed && firstEnabled);
    cmdEnable.SetEnabled(any && !mixed && !firstEnabled);
}

void TfrmStartup::pmPopup() {
    mnuDisable.enabled = cmdDisable.Enabled();
    mnuEnable.enabled = cmdEnable.Enabled();
    mnuEdit.enabled = cmdEdit.Enabled();
    mnuDelete.enabled = cmdDelete.Enabled();
    mnuAdd.enabled = mnuRefresh.enabled = true;
}

void TfrmStartup::StateChange(bool enable) {
    SetButtonsEnabled(false);
    struct Finish {
        TfrmStartup& f;
        ui::WaitCursor wait;
        ~Finish() {
            ui::ProcessMessages();
            f.SetButtonsEnabled(true);
            f.lvChange();
        }
    } finish{*this, {}};
    ClashQuestions questions(engine_, enable);
    for (int index : lv.SelectedIndices()) {
        StartupRow row = RowOf(index);
        if (row.enabled == enable) continue;
        ActionResult result = engine_.ChangeState(row, enable, &questions);
        if (result.done) {
            UpdateRow(index, row);   // the row changes only when its entry really moved
        } else if (!result.skipped) {
            std::wstring text;
            if (engine_.Place(row.place).kind == PlaceKind::Folder)
                text = std::wstring(enable ? L"An error ocured while enabling " : L"An error ocured while disabling ") +
                       ExtractFileName(row.file) + L"\r\r" + result.error;
            else
                text = result.error;
            ui::MessageBox(text, ui::ApplicationTitle(), ui::MsgIcon::Error, ui::MsgButtons::OK);
        }
    }
}

void TfrmStartup::cmdDeleteClick() {
    if (lv.SelectedCount() == 0) return;
    if (ui::MessageBox(L"Are you sure you want to delete the selected item(s)?\r\n\r\nThis action cannot be undone.",
                       L"Confirm permanent deletion...", ui::MsgIcon::Warning, ui::MsgButtons::YesNo) != ui::MsgResult::Yes)
        return;
    std::vector<int> selected = lv.SelectedIndices();
    std::vector<int> gone;
    for (int index : selected) {
        const StartupRow& row = RowOf(index);
        ActionResult result = engine_.Delete(row);
        if (result.done) {
            gone.push_back(index);
            continue;
        }
        std::wstring text = engine_.Place(row.place).kind == PlaceKind::Folder
                                ? L"Error removing the corresponding shortcut file for the \"" + row.name + L"\" entry.\r\r" + result.error
                                : result.error;
        ui::MessageBox(text, ui::ApplicationTitle(), ui::MsgIcon::Error, ui::MsgButtons::OK);
    }
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) lv.DeleteItem(*it);
    lvChange();
}

void TfrmStartup::cmdAddClick() {
    TfrmEdit editor(*this, false);
    editor.ShowModal();
}

void TfrmStartup::cmdEditClick() {
    if (lv.SelectedCount() != 1) return;
    TfrmEdit editor(*this, true);
    editor.ShowModal();
}

void TfrmStartup::cmdHelpClick() { ui::ShowHelp(HelpTopic); }

void TfrmStartup::lvdColumnClick(int column) {
    auto texts = [this](int i) {
        std::vector<std::wstring> t;
        for (int c = 0; c < lv.ColumnCount(); ++c) t.push_back(lv.ItemText(i, c));
        return t;
    };
    lv.Sort([&](int a, int b) { return CompareListItems(texts(a), texts(b), column); });
}

bool TfrmStartup::FormKeyDown(WORD vk) {
    bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    auto press = [](ui::Button& b) {
        if (b.Enabled()) b.Click();
        return true;
    };
    if (vk == VK_F5) return press(cmdRefresh);
    if (ctrl && vk == 'D') return press(cmdDisable);
    if (ctrl && vk == 'E') return press(cmdEnable);
    if (ctrl && vk == 'A') return press(cmdAdd);
    if (::GetFocus() != lv.Handle()) return false;
    if (vk == VK_RETURN) return press(cmdEdit);
    if (vk == VK_DELETE) return press(cmdDelete);
    return false;
}

void ShowStartupManager() {
    auto form = std::make_unique<TfrmStartup>();
    form->ShowModal();
}
