#include "tools/startup/Add.h"
#include <commdlg.h>
#include "core/common.h"
#include "core/errors.h"
#include "tools/startup/startup.h"
#include "ui/dialogs.h"
#include "widgets/checkedlist.h"

namespace {

constexpr int kW = 420, kH = 168;

bool BrowseWithDialog(HWND owner, std::wstring& file) {
    wchar_t buf[MAX_PATH * 4] = L"";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = L"Programs\0*.exe;*.com;*.bat;*.cmd;*.pif;*.lnk\0All files\0*.*\0";
    ofn.lpstrFile = buf;
    ofn.nMaxFile = static_cast<DWORD>(std::size(buf));
    ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!::GetOpenFileNameW(&ofn)) return false;
    file = buf;
    return true;
}

}  // namespace

TfrmEdit::TfrmEdit(TfrmStartup& manager, bool editMode)
    : ui::Form(editMode ? L"Edit Startup Item" : L"Add a StartUp Item", kW, kH, ui::FormStyle::Dialog, &manager),
      EditMode(editMode),
      lblDesc(*this, 10, 13, 90, 17, L"&Description:"),
      edtDesc(*this, 104, 10, 306, 23),
      lblCLine(*this, 10, 43, 90, 17, L"&Command Line:"),
      feCLine(*this, 104, 40, 276, 23),
      cmdBrowse(*this, 382, 40, 28, 23, L"..."),
      lblLoc(*this, 10, 73, 90, 17, L"&Location:"),
      cbLoc(*this, 104, 70, 306, 240),
      cbEnabled(*this, 104, 100, 150, 20, L"&Enabled"),
      cmdOK(*this, 174, 134, 75, 25, L"&OK"),
      cmdCancel(*this, 254, 134, 75, 25, L"&Cancel"),
      cmdHelp(*this, 335, 134, 75, 25, L"&Help"),
      manager_(manager) {
    HelpTopic = L"Managing_startup_applications";
    KeyPreview = true;
    DefaultButton = &cmdOK;
    CancelButton = &cmdCancel;
    for (ui::Label* l : {&lblDesc, &lblCLine, &lblLoc}) l->SetShowAccelerator(true);
    feCLine.SetHint(L"Select the folder button at the right of this box to browse for the application you would like to start");
    cmdBrowse.SetHint(feCLine.Hint());
    for (const StartupPlace& p : manager_.Engine().Config().places) cbLoc.AddItem(p.editorText);
    cbEnabled.SetChecked(true);
    BrowseForProgram = [this](std::wstring& file) { return BrowseWithDialog(Handle(), file); };
    cbLoc.OnChange = [this] { cbLocChange(); };
    feCLine.OnChange = [this] { feCLineChange(); };
    cmdBrowse.OnClick = [this] { cmdBrowseClick(); };
    cmdOK.OnClick = [this] { cmdOKClick(); };
    cmdCancel.OnClick = [this] { cmdCancelClick(); };
    cmdHelp.OnClick = [this] { cmdHelpClick(); };
    FormShow();
}

void TfrmEdit::FormShow() {
    editIndex_ = EditMode ? manager_.lv.SelectedIndex() : -1;
    if (editIndex_ < 0) {
        cbLoc.SetItemIndex(0);
    } else {
        const StartupRow& row = manager_.RowOf(editIndex_);
        edtDesc.SetText(row.name);
        feCLine.SetText(row.command);
        cbEnabled.SetChecked(row.enabled);
        cbLoc.SetItemIndex(static_cast<int>(row.place));
    }
    cbLocChange();
    feCLineChange();
}

void TfrmEdit::cbLocChange() {
    int place = cbLoc.ItemIndex();
    bool named = place < 0 || manager_.Engine().Place(static_cast<size_t>(place)).kind != PlaceKind::WinIni;
    edtDesc.SetEnabled(named);
    lblDesc.SetEnabled(named);
}

void TfrmEdit::feCLineChange() { cmdOK.SetEnabled(!feCLine.Text().empty()); }

void TfrmEdit::cmdBrowseClick() {
    std::wstring file;
    if (BrowseForProgram && BrowseForProgram(file)) feCLine.SetText(file.find(L' ') != std::wstring::npos ? L"\"" + file + L"\"" : file);
}

void TfrmEdit::cmdHelpClick() { ui::ShowHelp(HelpTopic); }

void TfrmEdit::cmdOKClick() {
    if (feCLine.Text().empty() || cbLoc.ItemIndex() < 0) return;
    const StartupEngine& engine = manager_.Engine();
    StartupEntry entry;
    entry.place = static_cast<size_t>(cbLoc.ItemIndex());
    entry.enabled = cbEnabled.Checked();
    entry.name = edtDesc.Text();
    entry.command = feCLine.Text();
    const StartupPlace& place = engine.Place(entry.place);

    if (place.kind == PlaceKind::Folder &&
        !IsValidFileName(entry.name, L"You may not use the following characters in this type of entry's description"))
        return;
    if (place.kind != PlaceKind::WinIni && Trim(entry.name).empty()) {
        ui::ShowMessage(L"Please enter a description for this entry.");
        return;
    }
    if (Trim(entry.command).empty()) {   // blanks alone start nothing
        ui::ShowMessage(L"Please enter a command line for this entry.");
        return;
    }
    switch (engine.CheckEntry(entry)) {
        case EntryProblem::IniArguments:
            ui::ShowMessage(L"You may not add entries to the Win.ini file that contain command line parameters.");
            return;
        case EntryProblem::IniNoShortForm:
            ui::ShowMessage(L"The program \"" + entry.command +
                            L"\" could not be found, so it has no short name without blanks that the Win.ini file could hold.");
            return;
        case EntryProblem::None: break;
    }

    const StartupRow* old = editIndex_ >= 0 ? &manager_.RowOf(editIndex_) : nullptr;
    bool overwrite = false;
    if (engine.TargetTaken(entry, old)) {
        if (ui::MessageBox(L"An entry named \"" + entry.name + L"\" already exists in " + place.editorText +
                               L".\r\rDo you want to replace it?",
                           L"Confirm", ui::MsgIcon::Question, ui::MsgButtons::YesNo) != ui::MsgResult::Yes)
            return;
        overwrite = true;
    }
    EditResult result;
    try {
        result = engine.WriteEntry(entry, old, overwrite);
    } catch (const KesError& e) {
        // Nothing was replaced: the old entry is as it was, the dialog stays open.
        ui::MessageBox(e.message(), ui::ApplicationTitle(), ui::MsgIcon::Error, ui::MsgButtons::OK);
        return;
    }
    if (editIndex_ >= 0) manager_.UpdateRow(editIndex_, result.row);
    else manager_.AddRow(result.row);
    if (!result.warning.empty())
        ui::MessageBox(L"The new entry was written, but the old one could not be removed.\r\r" + result.warning,
                       ui::ApplicationTitle(), ui::MsgIcon::Warning, ui::MsgButtons::OK);
    manager_.lvChange();
    Close();
}
