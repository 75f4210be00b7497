// The startup item editor: adds an entry to one of the startup places, or replaces the entry of
// the manager's selected row (the new one is written first, then the old one removed). It then
// updates the manager's list in place.
#pragma once
#include <functional>
#include <string>
#include "tools/startup/engine/startupitems.h"
#include "ui/ui.h"

class TfrmStartup;

class TfrmEdit : public ui::Form {
public:
    // editMode: replaces the manager's selected row; otherwise adds a new entry.
    TfrmEdit(TfrmStartup& manager, bool editMode);

    bool EditMode = false;

    void FormShow();
    void cbLocChange();
    void feCLineChange();
    void cmdOKClick();
    void cmdCancelClick() { Close(); }
    void cmdHelpClick();
    void cmdBrowseClick();

    // Picks a program file (an existing one); tests replace it. True when one was picked.
    std::function<bool(std::wstring& file)> BrowseForProgram;

    ui::Label lblDesc;
    ui::Edit edtDesc;
    ui::Label lblCLine;
    ui::Edit feCLine;
    ui::Button cmdBrowse;
    ui::Label lblLoc;
    ui::ComboBox cbLoc;
    ui::CheckBox cbEnabled;
    ui::Button cmdOK, cmdCancel, cmdHelp;

private:
    TfrmStartup& manager_;
    int editIndex_ = -1;   // the manager's row being replaced
};
