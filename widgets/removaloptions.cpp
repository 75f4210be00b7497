#include "widgets/removaloptions.h"
#include "core/paths.h"
#include "core/text.h"
#include "ui/dialogs.h"
#include "widgets/commontools.h"

namespace {

// Rows of the page, 34 pixels apart: a 32-pixel picture beside each control.
constexpr int kRow = 34, kPictureTop = 16, kControlTop = 22, kLeft = 56, kMoveWidth = 186;

int RowTop(int y, int row) { return y + kControlTop + kRow * row; }

}  // namespace

TRemovalOptions::TRemovalOptions(ui::Container& page, int x, int y, int w, const RemovalOptionsTexts& texts)
    : grpRemoval(page, x, y, w, kHeight, texts.group),
      imgRecycle(page, x + 14, y + kPictureTop, 32, 32),
      imgDelete(page, x + 14, y + kPictureTop + kRow, 32, 32),
      imgMoveTo(page, x + 14, y + kPictureTop + 2 * kRow, 32, 32),
      imgConfirm(page, x + 14, y + kPictureTop + 3 * kRow, 32, 32),
      optRecycle(page, x + kLeft, RowTop(y, 0), w - kLeft - 14, 20, texts.recycle, {.startsGroup = true}),
      optDelete(page, x + kLeft, RowTop(y, 1), w - kLeft - 14, 20, texts.erase),
      optMove(page, x + kLeft, RowTop(y, 2), kMoveWidth, 20, texts.move),
      deMove(page, x + kLeft + kMoveWidth + 2, RowTop(y, 2) - 1, w - kLeft - kMoveWidth - 2 - 14 - 26, 22),
      cmdBrowseMove(page, x + w - 14 - 24, RowTop(y, 2) - 1, 24, 22, L"..."),
      cbConfirm(page, x + kLeft, RowTop(y, 3), w - kLeft - 14, 20, texts.confirm),
      chooserTitle_(texts.chooserTitle) {
    Tcommontools& common = commontools();
    imgRecycle.SetBitmap(common.imgRecycle.get());
    imgDelete.SetBitmap(common.imgDelete.get());
    imgMoveTo.SetBitmap(common.imgMoveTo.get());
    imgConfirm.SetBitmap(common.imgConfirm.get());
    for (ui::Picture* p : {&imgRecycle, &imgDelete, &imgMoveTo}) p->SetHandCursor(true);
    imgRecycle.OnClick = [this] { optRecycle.Click(); };
    imgDelete.OnClick = [this] { optDelete.Click(); };
    imgMoveTo.OnClick = [this] { optMove.Click(); };
    deMove.SetHint(texts.folderHint);
    cmdBrowseMove.SetHint(texts.folderHint);

    optRecycle.OnClick = [this] { UpdateMoveField(); };
    optDelete.OnClick = [this] { UpdateMoveField(); };
    optMove.OnClick = [this] {
        UpdateMoveField();
        if (!DirectoryExists(MoveFolder())) ChooseMoveFolder();
    };
    cmdBrowseMove.OnClick = [this] { ChooseMoveFolder(); };

    optRecycle.SetChecked(true);
    cbConfirm.SetChecked(true);
    UpdateMoveField();
}

RemovalMethod TRemovalOptions::Method() const {
    if (optDelete.Checked()) return RemovalMethod::Delete;
    if (optMove.Checked()) return RemovalMethod::Move;
    return RemovalMethod::Recycle;
}

void TRemovalOptions::SetMethod(RemovalMethod method) {
    (method == RemovalMethod::Delete ? optDelete : method == RemovalMethod::Move ? optMove : optRecycle).SetChecked(true);
    UpdateMoveField();
}

std::wstring TRemovalOptions::MoveFolder() const { return Trim(deMove.Text()); }

void TRemovalOptions::UpdateMoveField() {
    deMove.SetEnabled(optMove.Checked());
    cmdBrowseMove.SetEnabled(optMove.Checked());
}

void TRemovalOptions::ChooseMoveFolder() {
    std::wstring folder = MoveFolder();
    if (ui::SelectFolder(chooserTitle_, folder)) deMove.SetText(folder);
}

bool TRemovalOptions::CanLeave() {
    if (!optMove.Checked() || DirectoryExists(MoveFolder())) return true;
    ui::MessageBox(kMoveFolderMissingText, ui::ApplicationTitle(), ui::MsgIcon::Warning);
    deMove.SetFocus();
    if (deMove.Handle()) ::SendMessageW(deMove.Handle(), EM_SETSEL, 0, -1);
    return false;
}

void TRemovalOptions::StoreIn(ui::FormSettings& settings, bool method) {
    settings.Add(L"deMove", deMove);
    settings.Add(L"cbConfirm", cbConfirm);
    if (!method) return;
    // Stored as the form settings store radio buttons; a restored choice also sets the folder box.
    auto option = [this, &settings](const wchar_t* name, ui::RadioButton& o) {
        settings.AddInt(name, [&o] { return o.Checked() ? 1 : 0; },
                        [this, &o](int v) {
                            if (!v) return;
                            o.SetChecked(true);
                            UpdateMoveField();
                        });
    };
    option(L"optRecycle", optRecycle);
    option(L"optDelete", optDelete);
    option(L"optMove", optMove);
}
