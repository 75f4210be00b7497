#include "tools/installmon/setwarden.h"
#include <shellapi.h>
#include <algorithm>
#include <cstring>
#include "core/common.h"
#include "core/errors.h"
#include "core/paths.h"
#include "scan/Fexetype.h"
#include "ui/dialogs.h"
#include "widgets/checkedlist.h"

namespace {

constexpr int kW = 540, kH = 418;
constexpr const wchar_t* kTwoPhase = L"(two phase operation)";
constexpr const wchar_t* kSelectInstaller =
    L"You must select a valid installation file if you are going to use this option.  Select the folder icon next to "
    L"the box labeled \"Install Program\" to browse for an installation file.";

ui::ListViewOptions PlainList() {
    ui::ListViewOptions o;
    o.showHeader = false;
    return o;
}

std::wstring Unquoted(std::wstring s) {
    s = Trim(s);
    if (!s.empty() && s.front() == L'"') s.erase(0, 1);
    if (!s.empty() && s.back() == L'"') s.pop_back();
    return s;
}

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

const wchar_t* TrackModeText(int trackMode) { return trackMode == 0 ? L"File time comparison" : L"Disk contents comparison"; }

}  // namespace

TReportView::TReportView(ui::Container& parent, int x, int y, int w, int h) {
    Create(&parent, L"EDIT", L"",
           WS_TABSTOP | ES_READONLY | ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_HSCROLL | WS_VSCROLL,
           WS_EX_CLIENTEDGE, x, y, w, h);
    ::SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);
    SetFont(static_cast<HFONT>(::GetStockObject(ANSI_FIXED_FONT)));
}

TfrmSetwarden::TfrmSetwarden()
    : ui::Form(L"Setwarden", kW, kH, ui::FormStyle::Dialog),
      pc(*this, 8, 8, 524, 362),
      ts1(pc, L"Action"),
      ts2(pc, L"Comparison Options"),
      ts3(pc, L"Files"),
      ts4(pc, L"Ready"),
      ts5(pc, L"Snapshot"),
      ts6(pc, L"Report"),
      lblDescript(ts1, 14, 12, 300, 16, L"Report Description:"),
      EditDescript(ts1, 14, 30, 480, 22),
      optInstall(ts1, 14, 66, 480, 20, L"Have Setwarden automatically launch an installation file", {.startsGroup = true}),
      lblInstallText(ts1, 32, 88, 462, 32,
                     L"and monitor your system for changes during the process, providing a full report upon completion."),
      lblInstallName(ts1, 32, 124, 200, 16, L"Install program:"),
      EditInstallName(ts1, 32, 142, 430, 22),
      btnBrowse(ts1, 466, 141, 28, 24, L"..."),
      optManual(ts1, 14, 182, 480, 20, L"Have Setwarden take a manual snapshot of your system"),
      lblManualText(ts1, 32, 204, 462, 48,
                    L"contents so that you can later return and compare against any new changes (use this option for "
                    L"installations that are incompatible with the above method)."),
      EditCmdLine(ts1, 32, 270, 200, 22),
      InstNameLabel(ts1, 32, 296, 300, 16, kTwoPhase),
      dlv(ts2, 14, 12, 480, 220, TDiskListView::CheckedOptions(), L"Select drives to scan"),
      RBtnFileTime(ts2, 14, 246, 480, 20, L"&Compare file times (Faster)", {.startsGroup = true}),
      rBtnDiskContents(ts2, 14, 270, 480, 20, L"Compare entire &Disk contents (More Reliable)"),
      lblIniFiles(ts3, 14, 12, 480, 16, L"Setwarden will check for changes in the Windows \".ini\" files listed below."),
      lbIniFiles(ts3, 14, 34, 370, 250, PlainList()),
      btnAddINI(ts3, 394, 34, 100, 26, L"&Add File"),
      btnDelINI(ts3, 394, 66, 100, 26, L"&Remove"),
      lbRegistryKeys(ts3, 394, 200, 100, 80, PlainList()),
      lblReady1(ts4, 14, 12, 480, 16, L"Setwarden is now ready to begin saving information about your system."),
      lblReady2(ts4, 14, 32, 480, 16, L"Verify that the following is correct and select \"Next\""),
      lblDescCaption(ts4, 14, 66, 130, 16, L"Description:"),
      lblDescription(ts4, 150, 66, 344, 16, L""),
      lblModeCaption(ts4, 14, 90, 130, 16, L"Tracking mode:"),
      lblTrackMode(ts4, 150, 90, 344, 16, L""),
      lblProgCaption(ts4, 14, 114, 130, 16, L"Install program:"),
      lblProgram(ts4, 150, 114, 344, 32, L""),
      lblTypeCaption(ts4, 14, 150, 130, 16, L"Install program type:"),
      lblProgramType(ts4, 150, 150, 344, 16, L""),
      lblReportCaption(ts4, 14, 186, 300, 16, L"Report file location:"),
      PanelReportName(ts4, 14, 204, 480, 22),
      lblSnapshotText(ts5, 14, 12, 480, 64,
                      L"Select \"Start...\" to record the contents of the selected drives, the INI files and the "
                      L"registry. When the first snapshot is stored, Setwarden starts the installation program, or, for "
                      L"a manual snapshot, lets you install by hand and come back for the report."),
      cmdInstall(ts5, 14, 88, 110, 27, L"&Start..."),
      cmdInstallDone(ts5, 134, 88, 110, 27, L"&Done: Report"),
      btnAbort(ts5, 254, 88, 110, 27, L"&Abort"),
      lblStatus(ts5, 14, 140, 420, 18, L""),
      lblStatus1(ts5, 14, 162, 420, 18, L""),
      pb(ts5, 14, 192, 480, 18),
      ani(ts5, 450, 134, 40, 40),
      RichEdit1(ts6, 8, 8, 500, 276),
      cmdView(ts6, 8, 292, 160, 27, L"&View in Text Editor"),
      cmdRestart(ts6, 178, 292, 170, 27, L"&Restart from Beginning"),
      cmdBack(*this, 212, 380, 75, 27, L"<- &Back"),
      cmdNext(*this, 293, 380, 75, 27, L"&Next ->"),
      cmdExit(*this, 374, 380, 75, 27, L"&Exit"),
      cmdHelp(*this, 455, 380, 75, 27, L"&Help") {
    HelpTopic = kSetwardenHelpTopic;
    KeyPreview = true;
    DefaultButton = &cmdNext;
    CancelButton = &cmdExit;
    lblStatus.SetBold(true);
    EditCmdLine.SetVisible(false);
    InstNameLabel.SetVisible(false);
    lbRegistryKeys.SetVisible(false);
    lbIniFiles.AddColumn(L"INI file", 350);
    lbRegistryKeys.AddColumn(L"Key", 300);
    cmdInstallDone.SetVisible(false);
    btnAbort.SetVisible(false);
    pb.SetVisible(false);
    btnDelINI.SetEnabled(false);
    btnBrowse.SetHint(L"Browse for an installation file");
    cmdView.SetHint(L"View and or print the report in your default text editor");
    cmdRestart.SetHint(L"Start another Setwarden operation");
    ts6.SetTabVisible(false);

    EditDescript.OnChange = [this] { EditDescriptChange(); };
    optInstall.OnClick = [this] { optInstallClick(); };
    optManual.OnClick = [this] { optManualClick(); };
    lblInstallText.OnClick = [this] { optInstall.Click(); };
    lblManualText.OnClick = [this] { optManual.Click(); };
    EditInstallName.OnChange = [this] { EditInstallNameChange(); };
    btnBrowse.OnClick = [this] { btnBrowseClick(); };
    PanelReportName.OnChange = [this] { PanelReportNameChange(); };
    btnAddINI.OnClick = [this] { btnAddINIClick(); };
    btnDelINI.OnClick = [this] { btnDelINIClick(); };
    lbIniFiles.OnSelectionChanged = [this] { btnDelINI.SetEnabled(lbIniFiles.SelectedIndex() >= 0 && lbIniFiles.Enabled()); };
    RBtnFileTime.OnClick = [this] { RBtnFileTimeClick(); };
    rBtnDiskContents.OnClick = [this] { RBtnFileTimeClick(); };
    dlv.OnItemChecked = [this](int row) { dlvChange(row); };
    cmdInstall.OnClick = [this] { cmdInstallClick(); };
    btnAbort.OnClick = [this] { btnAbortClick(); };
    cmdInstallDone.OnClick = [this] { cmdInstallDoneClick(); };
    cmdView.OnClick = [this] { cmdViewClick(); };
    cmdRestart.OnClick = [this] { cmdRestartClick(); };
    cmdNext.OnClick = [this] { cmdNextClick(); };
    cmdBack.OnClick = [this] { cmdBackClick(); };
    cmdExit.OnClick = [this] { Close(); };
    cmdHelp.OnClick = [this] { ui::ShowHelp(HelpTopic); };
    pc.OnChanging = [this] { return pcChanging(); };
    pc.OnChange = [this] { PageChange(); };
    OnShow = [this] { FormShow(); };
    OnClose = [this] { FormClose(); };
    OnMessage = [this](UINT msg, WPARAM wp, LPARAM) {
        if (msg == kInstallEndedMessage) ui::SafeCall([this] { InstallFinished(); });
        if (msg == WM_ENDSESSION) ui::SafeCall([this, wp] { WMEndSession(wp != 0); });
    };
    FormCreate();
}

TfrmSetwarden::~TfrmSetwarden() { waiter_.reset(); }

// --- creation, showing, closing ---------------------------------------------------------------
void TfrmSetwarden::FormCreate() {
    WorkFolder = DataFolder() + L"Setwarden Reports\\";
    if (!DirectoryExists(WorkFolder)) ::CreateDirectoryW(WorkFolder.c_str(), nullptr);
    ExeType = 0;
    State = 0;
    InstNameLabel.SetText(kTwoPhase);
    WindowsFolder = IncludeTrailingBackslash(GetWindowsFolder());
    dlv.SelectLocalDrives = false;
    dlv.RefreshDrives();
    optInstall.SetChecked(true);

    FirstTime = ReadSetting(L"Settings", L"First Time", L"1") != L"0";
    TrackMode = ReadSetting(L"Settings", L"TrackMode", L"1") == L"0" ? 0 : 1;
    (TrackMode == 0 ? RBtnFileTime : rBtnDiskContents).SetChecked(true);
    lblTrackMode.SetText(TrackMode == 0 ? RBtnFileTime.Text() : rBtnDiskContents.Text());
    // Files that are gone and device names are dropped, all named in one warning.
    WatchedIniFiles watched = CheckWatchedIniFiles(SettingNames(L"INI Files To Watch"));
    for (const std::wstring& f : watched.kept) AddIniFile(f);
    std::wstring dropped = DroppedIniFilesWarning(watched);
    if (!dropped.empty()) ui::MessageBox(dropped, L"Setwarden", ui::MsgIcon::Warning, ui::MsgButtons::OK);
    if (lbIniFiles.Count() == 0 && FirstTime) {
        AddIniFile(WindowsFolder + L"WIN.INI");
        AddIniFile(WindowsFolder + L"SYSTEM.INI");
    }
    for (const std::wstring& k : DefaultKeysToIgnore()) lbRegistryKeys.AddItem(k);

    std::wstring drives = UpperCase(ReadSetting(L"", L"Drives", L""));
    for (int i = 0; i < dlv.Count(); ++i) {
        wchar_t letter = DriveLetterOfCaption(dlv.ItemText(i));
        bool on = letter && drives.find(letter) != std::wstring::npos;
        dlv.SetChecked(i, on);
    }

    restored_ = TakeSurvivalRecord();
    if (restored_.survivedRestart != L"NO") {
        bool manual = restored_.survivedRestart != L"YES" && restored_.survivedRestart != kUnfinishedSession;
        if (restored_.survivedRestart == L"YES") {
            SetStatus(L"Setwarden restarted", L"because Windows restarted.");
        } else if (!manual) {
            SetStatus(L"Setwarden kept a session whose report could not be made.",
                      L"Select \"Done: Report\" for a comparison report.");
        } else {
            ui::MessageBox(L"Setwarden has restarted in manual snapshot and comparison mode.  Select \"Done: Report\" for a "
                           L"report on the changes that were made since you originally saved your manual snapshot.",
                           L"Setwarden", ui::MsgIcon::Information, ui::MsgButtons::OK);
            SetStatus(L"Setwarden restarted in manual snapshot and comparison mode.",
                      L"Select \"Done: Report\" for a comparison report.");
            optManual.SetChecked(true);
        }
        cmdInstallDone.SetVisible(true);
        cmdInstallDone.SetEnabled(true);
        EditDescript.SetText(restored_.description);
        ExeType = manual ? 0 : restored_.exeType;
        InstNameLabel.SetText(ExeTypeText(ExeType));
        // The stored name is taken as a name only: the report stays in the work folder.
        PanelReportName.SetText(StoredReportPath(WorkFolder, restored_.reportName));
        StartTime = restored_.startTime;
        State = 4;
        FixSession();
        pc.SetActivePage(ts5);
        LockSessionInputs();
    } else {
        EditDescriptChange();
    }
    PageChange();
}

void TfrmSetwarden::FormShow() {
    if (pc.ActivePageIndex() == 0) EditDescript.SetFocus();
    CheckFixedDrivesOnFirstUse(std::wstring(L"\\") + kSetwardenKey, L"WatchDrive", dlv);
    for (int i = 0; i < dlv.Count(); ++i) dlv.SetSelected(i, dlv.Checked(i));
}

void TfrmSetwarden::SaveSettings() {
    // A session keeps what it recorded for its second phase.
    SetwardenJob job = Job();
    std::wstring letters;
    for (int i = 0; i < dlv.Count(); ++i) {
        std::wstring n = L"d" + std::to_wstring(i);
        wchar_t letter = DriveLetterOfCaption(dlv.ItemText(i));
        bool on = session_ ? letter && std::find(job.drives.begin(), job.drives.end(), std::wstring(1, letter) + L":\\") !=
                                           job.drives.end()
                           : dlv.Checked(i);
        WriteSetting(L"WatchDrive", n, on ? L"1" : L"0");
        if (on && letter) {
            letters += letter;
            WriteSetting(L"WatchDir", n, std::wstring(1, letter) + L":\\");
        } else {
            DeleteSetting(L"WatchDir", n);
        }
    }
    WriteSetting(L"", L"Drives", letters);
    WriteSetting(L"Settings", L"TrackMode", std::to_wstring(job.trackMode));
    WriteSetting(L"Settings", L"First Time", L"0");
    EraseSettingSection(L"Ini Files to Watch");
    for (const std::wstring& f : job.iniFiles) WriteSetting(L"Ini Files to Watch", f, L"T");
    EraseSettingSection(L"Keys To Ignore");
    for (int i = 0; i < lbRegistryKeys.Count(); ++i) WriteSetting(L"Keys To Ignore", lbRegistryKeys.ItemText(i), L"T");
    EraseSettingSection(L"Pages to skip");
}

void TfrmSetwarden::DeleteWorkFiles() {
    for (const std::wstring& f : SessionWorkFiles(WorkFolder, Job().iniFiles))
        if (::GetFileAttributesW(f.c_str()) != INVALID_FILE_ATTRIBUTES) DeleteWorkFile(f);
}

void TfrmSetwarden::FormClose() {
    closing_ = true;
    AbortRequested = true;
    waiter_.reset();   // a notice of the installer's end no longer has a window to reach
    SaveSettings();
    if (State == 8) return;   // the manual snapshot waits for its second phase
    if (State == 4 || State == 5) {
        // A restored session, or one whose report failed or is still being made, that has no
        // report yet stays stored for the next opening.
        SurvivalRecord r = PendingRecord(State == 5 ? reportFrom_ : State);
        WriteSurvivalRecord(r, r.survivedRestart != L"TwoPhase");
        return;
    }
    if (busy_) {
        cleanupPending_ = true;   // the snapshot still has its file open: cleaned up when it ends
        return;
    }
    DeleteWorkFiles();
}

SurvivalRecord TfrmSetwarden::PendingRecord(int state) const {
    SurvivalRecord r;
    r.survivedRestart = state == 4 ? restored_.survivedRestart : state == 8 ? L"TwoPhase" : kUnfinishedSession;
    r.description = EditDescript.Text();
    r.exeType = ExeType;
    r.reportName = ReportPath();
    r.startTime = StartTime;
    return r;
}

void TfrmSetwarden::WMEndSession(bool ending) {
    if (!ending) return;
    if (State == 0 || State == 1) {
        FormClose();
        return;
    }
    // The lists of the running session are stored with it, so that the restart compares the
    // same drives and files.
    SaveSettings();
    wchar_t exe[MAX_PATH * 2] = L"";
    ::GetModuleFileNameW(nullptr, exe, MAX_PATH * 2);
    WriteRecoveryRunOnce(exe);
    SurvivalRecord r;
    r.survivedRestart = L"YES";
    r.description = EditDescript.Text();
    r.exeType = ExeType;
    r.reportName = ReportPath();
    r.startTime = StartTime;
    WriteSurvivalRecord(r, true);
    State = 8;   // closing now keeps the work files
}

// --- navigation -------------------------------------------------------------------------------
void TfrmSetwarden::PageChange() {
    int i = pc.ActivePageIndex();
    cmdBack.SetEnabled(i > 0);
    cmdNext.SetEnabled(i < 4 || (i == 4 && ts6.TabVisible()));
    if (i == 0) EditDescriptChange();
    if (pc.ActivePage() == &ts5) {
        bool report = !Trim(ReportText()).empty();
        cmdNext.SetEnabled(report && !busy_);
        ts6.SetTabVisible(report);
    }
    UpdateInfo();
}

void TfrmSetwarden::cmdNextClick() {
    if (!ManualMode() && Trim(EditInstallName.Text()).empty() && State == 0) {
        ui::MessageBox(kSelectInstaller, L"Setwarden", ui::MsgIcon::Warning, ui::MsgButtons::OK);
        pc.SetActivePage(ts1);
        EditInstallName.SetFocus();
        return;
    }
    std::wstring type = InstNameLabel.Text();
    if (pc.ActivePageIndex() == 0 && !ManualMode() && State == 0 &&
        (Contains(type, L"Not an executable file") || Contains(type, L"File does not exist") || type.empty())) {
        ui::MessageBox(kSelectInstaller, L"Setwarden", ui::MsgIcon::Warning, ui::MsgButtons::OK);
        pc.SetActivePage(ts1);
        EditInstallName.SetFocus();
        return;
    }
    int i = pc.ActivePageIndex();
    for (int n = i + 1; n < pc.PageCount(); ++n) {
        if (!pc.Page(n).TabVisible()) continue;
        pc.SetActivePage(pc.Page(n));
        break;
    }
}

void TfrmSetwarden::cmdBackClick() {
    int i = pc.ActivePageIndex();
    if (i > 0) pc.SetActivePage(pc.Page(i - 1));
}

bool TfrmSetwarden::pcChanging() {
    if (pc.ActivePageIndex() != 0 || State != 0) return true;
    if (!cmdNext.Enabled()) return false;
    if (ManualMode()) return true;
    std::wstring type = InstNameLabel.Text();
    if (Contains(type, L"Not an executable file") || Contains(type, L"File does not exist") || type == kTwoPhase ||
        type.empty()) {
        ui::MessageBox(kSelectInstaller, L"Setwarden", ui::MsgIcon::Warning, ui::MsgButtons::OK);
        EditInstallName.SetFocus();
        return false;
    }
    return true;
}

void TfrmSetwarden::UpdateInfo() {
    lblDescription.SetText(EditDescript.Text());
    lblTrackMode.SetText(TrackModeText(session_ ? session_->trackMode : TrackMode));
    lblProgram.SetText(ManualMode() ? L"Manual Snapshot" : EditInstallName.Text());
    lblProgramType.SetText(ManualMode() ? L"Manual Snapshot" : InstNameLabel.Text());
    // A path is proposed once there is a description, and follows it until the user edits it.
    std::wstring r = ReportPath();
    if (State == 0 && !Trim(EditDescript.Text()).empty() && (r.empty() || r == proposedPath_)) {
        proposedPath_ = ProposeReportPath(WorkFolder, EditDescript.Text());
        if (proposedPath_ != r) PanelReportName.SetText(proposedPath_);
    }
}

void TfrmSetwarden::EditDescriptChange() {
    if (pc.ActivePageIndex() == 0) cmdNext.SetEnabled(!Trim(EditDescript.Text()).empty());
}

void TfrmSetwarden::optInstallClick() {
    EditInstallName.SetEnabled(true);
    btnBrowse.SetEnabled(true);
    EditInstallNameChange();
    EditDescriptChange();
}

void TfrmSetwarden::optManualClick() {
    EditInstallName.SetEnabled(false);
    btnBrowse.SetEnabled(false);
    InstNameLabel.SetText(L"Manual System Snapshot");
    ExeType = 0;
}

void TfrmSetwarden::EditInstallNameChange() {
    std::wstring name = Unquoted(EditInstallName.Text());
    if (name.empty()) return;
    ExeType = GetExeType(name, true);
    InstNameLabel.SetText(ExeTypeText(ExeType, name));
}

void TfrmSetwarden::btnBrowseClick() {
    std::wstring start = ExtractFilePath(Unquoted(EditInstallName.Text())), file;
    if (!ui::OpenFileDialog(L"Select installation file", L"Programs", L"*.exe;*.com;*.bat;*.inf", L"", start, file)) return;
    EditInstallName.SetText(Unquoted(file));
}

void TfrmSetwarden::PanelReportNameChange() {
    std::wstring t = PanelReportName.Text();
    if (t.empty()) return;
    std::wstring quoted = t;
    if (quoted.front() != L'"') quoted.insert(quoted.begin(), L'"');
    if (quoted.size() < 2 || quoted.back() != L'"') quoted.push_back(L'"');
    if (quoted != t) PanelReportName.SetText(quoted);
}

std::wstring TfrmSetwarden::ReportPath() const { return Unquoted(PanelReportName.Text()); }

// --- lists ------------------------------------------------------------------------------------
void TfrmSetwarden::AddIniFile(const std::wstring& path) {
    for (int i = 0; i < lbIniFiles.Count(); ++i)
        if (SameText(lbIniFiles.ItemText(i), path)) return;
    lbIniFiles.AddItem(path);
    lbIniFiles.Sort([this](int a, int b) { return CompareTextLocale(lbIniFiles.ItemText(a), lbIniFiles.ItemText(b)); });
}

std::vector<std::wstring> TfrmSetwarden::IniFiles() const {
    std::vector<std::wstring> files;
    for (int i = 0; i < lbIniFiles.Count(); ++i) files.push_back(lbIniFiles.ItemText(i));
    return files;
}

void TfrmSetwarden::btnAddINIClick() {
    std::wstring file;
    if (!ui::OpenFileDialog(L"Select INI file", L"INI files", L"*.INI", L"INI", WindowsFolder, file)) return;
    WatchedIniFiles chosen = CheckWatchedIniFiles({file});
    if (!chosen.devices.empty()) {
        ui::MessageBox(DroppedIniFilesWarning(chosen), L"Setwarden", ui::MsgIcon::Warning, ui::MsgButtons::OK);
        return;
    }
    AddIniFile(file);
}

void TfrmSetwarden::btnDelINIClick() {
    int i = lbIniFiles.SelectedIndex();
    if (i < 0) return;
    lbIniFiles.DeleteItem(i);
    if (lbIniFiles.Count() > 0) lbIniFiles.SetSelected(std::min(i, lbIniFiles.Count() - 1), true);
    btnDelINI.SetEnabled(lbIniFiles.SelectedIndex() >= 0);
}

void TfrmSetwarden::RBtnFileTimeClick() {
    TrackMode = RBtnFileTime.Checked() ? 0 : 1;
    UpdateInfo();
}

void TfrmSetwarden::dlvChange(int row) {
    if (row >= 0 && row < dlv.Count() && dlv.Selected(row) != dlv.Checked(row)) dlv.SetSelected(row, dlv.Checked(row));
}

std::vector<std::wstring> TfrmSetwarden::SelectedDrives() const {
    std::vector<std::wstring> roots;
    for (int i = 0; i < dlv.Count(); ++i) {
        if (!dlv.Checked(i)) continue;
        wchar_t letter = DriveLetterOfCaption(dlv.ItemText(i));
        if (letter) roots.push_back(std::wstring(1, letter) + L":\\");
    }
    return roots;
}

// Once a first snapshot is stored, what it recorded cannot change under the session.
void TfrmSetwarden::LockSessionInputs() {
    bool open = State == 0;
    for (ui::Control* c : std::initializer_list<ui::Control*>{&optInstall, &optManual, &EditInstallName, &btnBrowse, &dlv,
                                                              &RBtnFileTime, &rBtnDiskContents, &lbIniFiles, &btnAddINI,
                                                              &btnDelINI, &PanelReportName})
        c->SetEnabled(open);
    PanelReportName.SetEnabled(open || reportFailed_);
    if (open) {
        bool manual = ManualMode();
        EditInstallName.SetEnabled(!manual);
        btnBrowse.SetEnabled(!manual);
        btnDelINI.SetEnabled(lbIniFiles.SelectedIndex() >= 0);
    }
}

// --- the snapshot phase -----------------------------------------------------------------------
void TfrmSetwarden::SetStatus(const std::wstring& caption, const std::wstring& detail) {
    lblStatus.SetText(caption);
    lblStatus1.SetText(detail);
}

bool TfrmSetwarden::CheckAbort() {
    ui::ProcessMessages();
    if (ui::Terminated() || closing_) AbortRequested = true;
    return AbortRequested;
}

SnapshotEvents TfrmSetwarden::Events() {
    SnapshotEvents e;
    e.OnProgress = [this](const std::wstring& c, const std::wstring& d) { SetStatus(c, d); };
    e.CheckAbort = [this] { return CheckAbort(); };
    return e;
}

SetwardenJob TfrmSetwarden::Job() const {
    SetwardenJob job;
    job.workFolder = WorkFolder;
    job.drives = SelectedDrives();
    job.trackMode = TrackMode;
    job.dosBased = DosBased();
    job.iniFiles = IniFiles();
    job.keysToIgnore.clear();
    for (int i = 0; i < lbRegistryKeys.Count(); ++i) job.keysToIgnore.push_back(lbRegistryKeys.ItemText(i));
    job.registryRoots = RegistryRoots;
    job.startTime = StartTime;
    if (session_) {
        job.drives = session_->drives;
        job.trackMode = session_->trackMode;
        job.dosBased = session_->dosBased;
        job.iniFiles = session_->iniFiles;
    }
    return job;
}

void TfrmSetwarden::FixSession() {
    session_.reset();
    session_ = Job();
}

void TfrmSetwarden::Step() { pb.SetPosition(pb.Position() + 1); }

void TfrmSetwarden::StartScan() {
    pb.SetPosition(0);
    pb.SetVisible(true);
    AbortRequested = false;
    btnAbort.SetVisible(true);
    btnAbort.SetEnabled(true);
    for (ui::Button* b : {&cmdInstall, &cmdExit, &cmdNext, &cmdBack}) b->SetEnabled(false);
    cmdInstallDone.SetVisible(false);
    cmdInstallDone.SetEnabled(false);
    ani.SetActive(true);
    busy_ = true;
}

void TfrmSetwarden::EndScan() {
    busy_ = false;
    SetStatus(L"Finished", L"");
    pb.SetVisible(false);
    btnAbort.SetVisible(false);
    for (ui::Button* b : {&cmdExit, &cmdNext, &cmdBack}) b->SetEnabled(true);
    cmdInstallDone.SetVisible(true);
    cmdInstallDone.SetEnabled(true);
    ani.SetActive(false);
    if (cleanupPending_) {
        cleanupPending_ = false;
        DeleteWorkFiles();
    }
}

void TfrmSetwarden::cmdInstallClick() {
    std::wstring installer = Unquoted(EditInstallName.Text());
    if (!ManualMode() && !installer.empty() && !FileExists(installer)) {
        ui::MessageBox(L"The installation file you have specified does not exist.\r\rIf you would like to take a snapshot of "
                       L"your system for later comparison, clear the installation file box first.",
                       L"Installation file not found", ui::MsgIcon::Warning, ui::MsgButtons::OK);
        return;
    }
    if (ManualMode())
        ui::MessageBox(L"You have chosen to perform a manual snapshot of your system.  When you select OK, Setwarden will "
                       L"gather and store all of the necessary data about your system so that you can return later and "
                       L"perform a comparison.",
                       L"Manual System Snapshot", ui::MsgIcon::Information, ui::MsgButtons::OK);
    StartScan();
    pb.SetRange(0, 3);
    State = 1;
    LockSessionInputs();
    FixSession();
    bool done = false;
    try {
        done = TakeSnapshots(Job(), kBeforeExt, Events(), [this] { Step(); });
    } catch (...) {
        // The window stays in the snapshot state, its buttons disabled, until it is closed.
        busy_ = false;
        ani.SetActive(false);
        btnAbort.SetVisible(false);
        cmdExit.SetEnabled(true);
        if (cleanupPending_) DeleteWorkFiles();
        throw;
    }
    if (!done || AbortRequested) {
        busy_ = false;
        if (cleanupPending_) {
            cleanupPending_ = false;
            DeleteWorkFiles();
        }
        if (closing_) return;
        btnAbortClick();
        return;
    }
    pb.SetPosition(3);
    StartTime = CurrentFileTime();
    if (ManualMode()) {
        State = 8;
        SurvivalRecord r;
        r.survivedRestart = L"TwoPhase";
        r.description = EditDescript.Text();
        r.reportName = ReportPath();
        r.startTime = StartTime;
        SaveSettings();
        WriteSurvivalRecord(r, false);
        EndScan();
        ui::MessageBox(L"Setwarden has stored a snapshot of your system contents.\r\rYou may now either exit Setwarden and "
                       L"return later for a comparison\rreport, or leave Setwarden open and select the button labeled\r"
                       L"\"Done: Report\" when you are ready to generate a report.",
                       L"Setwarden", ui::MsgIcon::Information, ui::MsgButtons::OK);
        return;
    }
    EndScan();
    LaunchInstaller();
}

void TfrmSetwarden::LaunchInstaller() {
    DWORD error = 0;
    UniqueHandle process = ::LaunchInstaller(Unquoted(EditInstallName.Text()), Trim(EditCmdLine.Text()), error);
    if (!process) {
        SetStatus(L"ERROR. ", SystemErrorText(error));
        State = 3;
        EndScan();
        SetStatus(L"ERROR. ", SystemErrorText(error));
        return;
    }
    waiter_ = std::make_unique<TProcDoneThread>(std::move(process), Handle(), kInstallEndedMessage);
    SetStatus(L"Installation in progress.", L"");
    cmdInstallDone.SetEnabled(true);
    cmdInstallDone.SetFocus();
    State = 2;
}

void TfrmSetwarden::InstallFinished() {
    if (State != 2 || closing_) return;
    ::MessageBeep(MB_ICONASTERISK);
    SetStatus(L"Install may be complete.", L"");
    State = 6;
}

void TfrmSetwarden::btnAbortClick() {
    AbortRequested = true;
    EndScan();
    cmdInstallDone.SetVisible(false);
    btnAbort.SetVisible(false);
    cmdInstall.SetEnabled(true);
    SetStatus(L"Procedure Aborted.", L"");
    State = 1;
}

// --- the report -------------------------------------------------------------------------------
void TfrmSetwarden::cmdInstallDoneClick() {
    std::wstring path = ReportPath();
    if (path.empty()) {
        PanelReportName.SetText(ProposeReportPath(WorkFolder, EditDescript.Text()));
        path = ReportPath();
    }
    // An existing file is replaced only after a Yes. A No, and the answer of a run that nobody
    // watches, keeps it and writes the report under a new free name, so nothing is lost.
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        std::wstring other = FreeReportPath(path);
        if (ui::MessageBox(L"The file " + path + L" already exists.\r\rSelect Yes to replace it, or No to keep it and write "
                           L"the report as " + other + L".",
                           L"Setwarden", ui::MsgIcon::Warning, ui::MsgButtons::YesNo) != ui::MsgResult::Yes) {
            PanelReportName.SetText(other);
            path = ReportPath();
        }
    }
    for (ui::Button* b : {&cmdInstallDone, &cmdInstall, &cmdExit, &cmdNext, &cmdBack}) b->SetEnabled(false);
    ani.SetActive(true);
    pb.SetRange(0, 5);
    pb.SetPosition(0);
    pb.SetVisible(true);
    AbortRequested = false;
    busy_ = true;
    reportFrom_ = State;
    State = 5;
    waiter_.reset();

    enum class Outcome { Written, Incomplete, Aborted, Failed } outcome = Outcome::Failed;
    std::wstring failure;
    try {
        SetwardenJob job = Job();
        if (!TakeSnapshots(job, kAfterExt, Events(), [this] { Step(); })) {
            outcome = Outcome::Aborted;
        } else {
            ReportHeader header;
            header.description = EditDescript.Text();
            header.trackModeLabel = TrackModeText(job.trackMode);
            ::GetLocalTime(&header.when);
            ReportResult r = WriteComparisonReport(job, header, path, Events(), [this] { Step(); });
            pb.SetPosition(5);
            outcome = r.aborted ? Outcome::Aborted : r.problems.empty() ? Outcome::Written : Outcome::Incomplete;
            if (!r.aborted) LoadReport(path);
        }
    } catch (const KesError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = FromUtf8(e.what(), std::strlen(e.what()));
    }
    // The final steps, in every case.
    EndScan();
    pb.SetVisible(false);
    switch (outcome) {
        case Outcome::Written: SetStatus(L"Comparison Complete:", L"Report successfully generated."); break;
        case Outcome::Incomplete: SetStatus(L"Comparison incomplete:", L"Some snapshots were missing; see the report."); break;
        case Outcome::Aborted: SetStatus(L"Procedure Aborted.", L""); break;
        case Outcome::Failed: SetStatus(L"Comparison failed:", failure); break;
    }
    if (outcome == Outcome::Failed) {
        // No report: the session stays as it was, its snapshots kept and "&Done: Report" ready
        // for another try; closing the window stores it for the next opening.
        reportFailed_ = true;
        restored_ = PendingRecord(reportFrom_);
        State = 4;
        LockSessionInputs();
        cmdNext.SetEnabled(false);
        if (!closing_)
            ui::MessageBox(L"The report could not be made.\r\r" + failure, L"Setwarden", ui::MsgIcon::Error, ui::MsgButtons::OK);
        return;
    }
    cmdInstallDone.SetVisible(false);
    cmdInstall.SetVisible(false);
    bool report = !Trim(ReportText()).empty();
    ts6.SetTabVisible(report);
    State = 7;
    reportFailed_ = false;
    LockSessionInputs();
    if (report && !closing_) pc.SetActivePage(ts6);
    cmdNext.SetEnabled(false);
}

std::wstring TfrmSetwarden::ReportText() const { return RichEdit1.Text(); }

void TfrmSetwarden::LoadReport(const std::wstring& path) {
    std::string bytes;
    try {
        LineReader in(path);
        std::string line;
        while (in.Next(line)) {
            bytes += line;
            bytes += "\r\n";
        }
    } catch (const KesError&) {
        ui::MessageBox(L"Could not find report file:\r\r" + path, L"Setwarden", ui::MsgIcon::Warning, ui::MsgButtons::OK);
        return;
    }
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    RichEdit1.SetText(FromUtf8(bytes));
}

void TfrmSetwarden::cmdViewClick() {
    OpenTextFileOrSay(ReportPath());
}

void TfrmSetwarden::cmdRestartClick() {
    pc.SetActivePage(ts1);
    PanelReportName.SetText(L"");
    EditInstallName.SetText(L"");
    EditDescript.SetText(L"");
    RichEdit1.SetText(L"");
    ts6.SetTabVisible(false);
    cmdNext.SetEnabled(false);
    cmdInstall.SetVisible(true);
    cmdInstall.SetEnabled(true);
    SetStatus(L"", L"");
    InstNameLabel.SetText(kTwoPhase);
    ExeType = 0;
    State = 0;
    session_.reset();
    reportFailed_ = false;
    LockSessionInputs();
    PageChange();
}

void ShowSetwarden() {
    auto form = std::make_unique<TfrmSetwarden>();
    form->ShowModal();
}
