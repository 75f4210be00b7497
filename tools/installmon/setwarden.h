// The install monitor window "Setwarden": a six-page wizard that takes a snapshot of the chosen
// drives, INI files and registry, then starts an installer and waits for it, or stores the
// snapshot for a later second phase (kept across exit and restart), and finally compares the
// second snapshot with the first into a plain-text report.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "tools/installmon/engine/pdthdu.h"
#include "tools/installmon/engine/session.h"
#include "ui/ui.h"
#include "widgets/DiskList.h"

inline constexpr const wchar_t* kSetwardenHelpTopic = L"Tracking_system_changes_with_Setwardener";
// The notice TProcDoneThread posts when the installer has ended.
inline constexpr UINT kInstallEndedMessage = WM_APP + 0x51;

// The report view: plain text, read-only, not wrapped, both scroll bars.
class TReportView : public ui::Control {
public:
    TReportView(ui::Container& parent, int x, int y, int w, int h);
};

class TfrmSetwarden : public ui::Form {
public:
    TfrmSetwarden();
    ~TfrmSetwarden() override;

    // Session progress: 0 nothing started, 1 first snapshot, 2 installer running, 3 installer
    // failed to start, 4 session restored, 5 report being made, 6 installer ended, 7 report
    // shown, 8 manual snapshot stored.
    int State = 0;
    int TrackMode = 1;      // 0 file times, 1 disk contents
    int ExeType = 0;
    std::wstring WorkFolder;     // program folder + "Setwarden Reports\"
    std::wstring WindowsFolder;  // with its trailing backslash
    uint64_t StartTime = 0;
    bool FirstTime = true;
    bool AbortRequested = false;
    // The hives the snapshots walk (tests put a scratch key here).
    std::vector<RegistryRoot> RegistryRoots = DefaultRegistryRoots();

    void FormCreate();
    void FormShow();
    void FormClose();
    void cmdNextClick();
    void cmdBackClick();
    bool pcChanging();
    void PageChange();
    void UpdateInfo();
    void EditDescriptChange();
    void optInstallClick();
    void optManualClick();
    void EditInstallNameChange();
    void btnBrowseClick();
    void PanelReportNameChange();
    void btnAddINIClick();
    void btnDelINIClick();
    void RBtnFileTimeClick();
    void dlvChange(int row);
    void cmdInstallClick();
    void btnAbortClick();
    void cmdInstallDoneClick();
    void cmdViewClick();
    void cmdRestartClick();
    void InstallFinished();
    void WMEndSession(bool ending);
    void SetStatus(const std::wstring& caption, const std::wstring& detail);

    // The roots of the checked drive rows ("C:\"), in row order.
    std::vector<std::wstring> SelectedDrives() const;
    std::vector<std::wstring> IniFiles() const;
    // The report path without its enclosing double quotes.
    std::wstring ReportPath() const;
    bool ManualMode() const { return optManual.Checked(); }
    bool DosBased() const { return ExeType >= 1 && ExeType <= 3; }
    bool InstallerRunning() const { return waiter_ != nullptr && !waiter_->Finished(); }
    // The text of the report view.
    std::wstring ReportText() const;

    ui::PageControl pc;
    ui::TabPage ts1, ts2, ts3, ts4, ts5, ts6;
    // Action
    ui::Label lblDescript;
    ui::Edit EditDescript;
    ui::RadioButton optInstall;
    ui::Label lblInstallText;
    ui::Label lblInstallName;
    ui::Edit EditInstallName;
    ui::Button btnBrowse;
    ui::RadioButton optManual;
    ui::Label lblManualText;
    ui::Edit EditCmdLine;
    ui::Label InstNameLabel;
    // Comparison Options
    TDiskListView dlv;
    ui::RadioButton RBtnFileTime, rBtnDiskContents;
    // Files
    ui::Label lblIniFiles;
    ui::ListView lbIniFiles;
    ui::Button btnAddINI, btnDelINI;
    ui::ListView lbRegistryKeys;
    // Ready
    ui::Label lblReady1, lblReady2;
    ui::Label lblDescCaption, lblDescription, lblModeCaption, lblTrackMode, lblProgCaption, lblProgram,
        lblTypeCaption, lblProgramType, lblReportCaption;
    ui::Edit PanelReportName;
    // Snapshot
    ui::Label lblSnapshotText;
    ui::Button cmdInstall, cmdInstallDone, btnAbort;
    ui::Label lblStatus, lblStatus1;
    ui::ProgressBar pb;
    ui::BusyAnimation ani;
    // Report
    TReportView RichEdit1;
    ui::Button cmdView, cmdRestart;
    // Below the pages
    ui::Button cmdBack, cmdNext, cmdExit, cmdHelp;

private:
    SetwardenJob Job() const;
    SnapshotEvents Events();
    bool CheckAbort();
    void StartScan();
    void EndScan();
    void LaunchInstaller();
    void LockSessionInputs();
    void SaveSettings();
    void DeleteWorkFiles();
    void AddIniFile(const std::wstring& path);
    void LoadReport(const std::wstring& path);
    void Step();
    // Fixes the session's drives, tracking mode, installer kind and INI files as the first
    // snapshot records them (or as a restored session stored them); the comparison, the stored
    // settings and the cleanup use these, whatever the disabled controls show later.
    void FixSession();
    // The record that keeps the session for the next opening, as it stood in state `state`.
    SurvivalRecord PendingRecord(int state) const;
    bool busy_ = false, closing_ = false, cleanupPending_ = false;
    bool reportFailed_ = false;   // the last report could not be written; the session waits for another try
    int reportFrom_ = 0;          // the state a running report started from
    std::optional<SetwardenJob> session_;
    std::wstring proposedPath_;
    SurvivalRecord restored_;   // the record a restored session was opened with
    std::unique_ptr<TProcDoneThread> waiter_;
};

// Creates the window, shows it modally and frees it (the navigator's install monitor button).
void ShowSetwarden();
