// The Removal page of the tools that remove what they found (the junk cleaner, the duplicate
// finder, the shortcut tool): how to remove (recycle bin, permanent deletion, a move into a
// folder), the move-to folder with its browse button, and whether to ask before removing. The
// page behaves the same in every tool:
//   - the folder box and its browse button are enabled exactly while "move" is chosen;
//   - choosing "move" while the box names no existing folder opens the folder chooser;
//   - a click on a method's picture chooses that method;
//   - the page cannot be left while "move" is chosen and the box is empty or names no existing
//     folder: the user is told, the box gets the focus with its text selected (the chooser is
//     not opened: the browse button is beside it).
#pragma once
#ifdef KES_WINDOW_FREE
#error "the foundation, the scanner and the engines never include windows"
#endif
#include <string>
#include "core/remover.h"
#include "ui/formsettings.h"
#include "ui/ui.h"

inline constexpr const wchar_t* kMoveFolderMissingText =
    L"You must specify a valid folder to move files to if you are going to use this removal option.";

// The captions of one tool's page: they name what the tool removes.
struct RemovalOptionsTexts {
    std::wstring group = L"Removal Options";
    std::wstring recycle = L"&Move removed files to recycle bin";
    std::wstring erase = L"&Permanently delete removed files";
    std::wstring move = L"M&ove removed files to:";
    std::wstring confirm = L"&Confirm before removing files";
    std::wstring chooserTitle = L"Move removed files to";
    std::wstring folderHint = L"Select the button at the right of this box to browse for a location";
};

class TRemovalOptions {
public:
    // Placed on `page` at x, y (96-DPI pixels), w wide and kHeight high. Recycling is chosen
    // and the confirmation checked until the tool loads its settings.
    TRemovalOptions(ui::Container& page, int x, int y, int w, const RemovalOptionsTexts& texts = {});
    TRemovalOptions(const TRemovalOptions&) = delete;
    TRemovalOptions& operator=(const TRemovalOptions&) = delete;
    static constexpr int kHeight = 156;

    RemovalMethod Method() const;
    void SetMethod(RemovalMethod method);
    // The folder box's text without the blanks around it.
    std::wstring MoveFolder() const;
    bool Confirm() const { return cbConfirm.Checked(); }

    // Whether the page may be left (see the top of this file); false after telling the user.
    bool CanLeave();
    // Opens the folder chooser at the folder of the box; a chosen folder goes into the box.
    void ChooseMoveFolder();

    // Keeps the options with the tool's form settings under the names the tools have always
    // stored: "deMove" and "cbConfirm", and with `method` also "optRecycle", "optDelete" and
    // "optMove" (without it every window starts with the recycle bin).
    void StoreIn(ui::FormSettings& settings, bool method);

    ui::GroupBox grpRemoval;
    ui::Picture imgRecycle, imgDelete, imgMoveTo, imgConfirm;
    ui::RadioButton optRecycle, optDelete, optMove;
    ui::Edit deMove;
    ui::Button cmdBrowseMove;
    ui::CheckBox cbConfirm;

private:
    void UpdateMoveField();
    std::wstring chooserTitle_;
};
