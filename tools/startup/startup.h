// The startup manager window: lists every program Windows starts by itself, enabled or parked,
// and disables, enables, deletes, adds and edits them (the item editor is TfrmEdit in Add.h).
// Opened by the navigator after its administrator gate; no unattended mode and no log.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "tools/startup/engine/startupitems.h"
#include "ui/formsettings.h"
#include "ui/ui.h"

class TfrmStartup : public ui::Form {
public:
    // The places over the real registry and folders unless a test gives scratch ones.
    explicit TfrmStartup(StartupConfig config = StartupConfig::ForThisMachine());
    ~TfrmStartup() override;

    const StartupEngine& Engine() const { return engine_; }

    void RefreshList();
    // Disables (enable false) or enables every selected row, in list order.
    void StateChange(bool enable);
    // The row's caption, picture and columns after the row's entry.
    void SetImageState(int index);
    void lvChange();
    void pmPopup();
    void lvdColumnClick(int column);
    bool FormKeyDown(WORD vk);
    void cmdDisableClick() { StateChange(false); }
    void cmdEnableClick() { StateChange(true); }
    void cmdAddClick();
    void cmdEditClick();
    void cmdDeleteClick();
    void cmdRefreshClick() { RefreshList(); }
    void cmdHelpClick();

    // The entry a list row stands for (the row index of the list's current order).
    const StartupRow& RowOf(int index) const;
    // The item editor's results: the edited row takes the new entry, or a row is added.
    void UpdateRow(int index, const StartupRow& row);
    int AddRow(const StartupRow& row);

    // The row's picture: its state, drawn grey with a red cross when its program is gone.
    enum { kImgEnabled, kImgDisabled, kImgEnabledNotFound, kImgDisabledNotFound };
    static int ImageOf(const StartupRow& row);

    ui::ImageList ilState{16};
    ui::Button cmdDisable, cmdEnable, cmdAdd, cmdEdit, cmdDelete, cmdRefresh, cmdHelp;
    ui::ListView lv;
    ui::PopupMenu pm;
    ui::PopupMenu::Item& mnuDisable;
    ui::PopupMenu::Item& mnuEnable;
    ui::PopupMenu::Item& mnuAdd;
    ui::PopupMenu::Item& mnuEdit;
    ui::PopupMenu::Item& mnuDelete;
    ui::PopupMenu::Item& mnuRefresh;

private:
    void SetButtonsEnabled(bool enabled);
    void FillItem(int index, const StartupRow& row);
    StartupEngine engine_;
    std::vector<StartupRow> rows_;   // by the list rows' item data
    std::unique_ptr<ui::FormSettings> settings_;
};

// Creates the window, shows it modally and frees it (the navigator calls it after its
// administrator check).
void ShowStartupManager();
