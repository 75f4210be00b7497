#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include "core/common.h"
#include "core/paths.h"
#include "core/registry.h"
#include "scan/Fexetype.h"
#include "core/shellopen.h"
#include "tests/support/testenv.h"
#include "tools/installmon/setwarden.h"
#include "ui/dialogs.h"

using namespace kestest;

namespace {

struct SetwardenEnv {
    ScratchRegistry reg;
    ScratchFolder dir;
    ExtraDrive x{L'X'};
    ui::DialogScript dialogs;
    std::wstring prog = dir / L"prog\\";
    std::wstring ini = dir.WriteFile(L"conf\\APP.INI", "[Main]\r\nmode=1\r\n");
    SetwardenEnv() {
        ::CreateDirectoryW(prog.c_str(), nullptr);
        SetProgramFolderOverride(prog);
        x.WriteFile(L"keep.txt", "keep");
        OpenKey(HKEY_CURRENT_USER, L"Hive\\Software\\App", true);
    }
    ~SetwardenEnv() { SetProgramFolderOverride(L""); }
    std::wstring Work() const { return prog + L"Setwarden Reports\\"; }
    // Only X: checked, the scratch INI file watched, the scratch hive walked.
    void Prepare(TfrmSetwarden& f) {
        static RegKey hive;
        hive = OpenKey(HKEY_CURRENT_USER, L"Hive", true);
        f.RegistryRoots = {{hive.get(), L"HKEY_USERS"}};
        for (int i = 0; i < f.dlv.Count(); ++i) f.dlv.SetChecked(i, DriveLetterOfCaption(f.dlv.ItemText(i)) == L'X');
        while (f.lbIniFiles.Count() > 0) {
            f.lbIniFiles.SetSelected(0, true);
            f.btnDelINI.Click();
        }
        dialogs.AnswerText(ini);
        f.btnAddINI.Click();
    }
    // A manual first phase: the snapshot is stored (State 8).
    void StartManual(TfrmSetwarden& f, const wchar_t* description) {
        Prepare(f);
        f.EditDescript.SetText(description);
        f.optManual.Click();
        f.cmdInstall.Click();
    }
    std::wstring Setting(const std::wstring& section, const std::wstring& name) {
        return ReadSetting(section, name, L"<none>");
    }
    std::wstring CopyInstaller() {
        std::wstring folder = dir / L"Program Files\\My Setup";
        ::CreateDirectoryW((dir / L"Program Files").c_str(), nullptr);
        ::CreateDirectoryW(folder.c_str(), nullptr);
        std::wstring setup = folder + L"\\setup.exe";
        ::CopyFileW((TestBinFolder() + L"fixtures\\fixture_fakesetup.exe").c_str(), setup.c_str(), FALSE);
        return setup;
    }
};

bool Has(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

}  // namespace

TEST(SetwardenWindow, FirstOpeningWatchesWinIniAndSystemIniAndSettingsRoundTrip) {
    SetwardenEnv env;
    std::wstring win = IncludeTrailingBackslash(GetWindowsFolder());
    {
        TfrmSetwarden f;
        EXPECT_EQ(f.Caption(), L"Setwarden");
        EXPECT_EQ(f.IniFiles(), (std::vector<std::wstring>{win + L"SYSTEM.INI", win + L"WIN.INI"}));
        EXPECT_TRUE(f.rBtnDiskContents.Checked());
        EXPECT_EQ(f.InstNameLabel.Text(), L"(two phase operation)");
        env.Prepare(f);
        f.RBtnFileTime.Click();
        f.Close();
    }
    EXPECT_EQ(env.Setting(L"", L"Drives"), L"X");
    EXPECT_EQ(env.Setting(L"Settings", L"TrackMode"), L"0");
    EXPECT_EQ(env.Setting(L"Settings", L"First Time"), L"0");
    EXPECT_EQ(SettingNames(L"INI Files To Watch"), (std::vector<std::wstring>{env.ini}));
    EXPECT_EQ(env.Setting(L"Keys To Ignore", L"HKEY_USERS\\.DEFAULT\\SOFTWARE\\OSTREL\\KESTRUNE"), L"T");
    {
        TfrmSetwarden f;
        EXPECT_TRUE(f.RBtnFileTime.Checked());
        EXPECT_EQ(f.TrackMode, 0);
        EXPECT_EQ(f.SelectedDrives(), (std::vector<std::wstring>{L"X:\\"}));
        EXPECT_EQ(f.IniFiles(), (std::vector<std::wstring>{env.ini}));
        f.lbIniFiles.SetSelected(0, true);
        f.btnDelINI.Click();
        f.Close();
    }
    {
        TfrmSetwarden f;   // emptied by the user: stays empty
        EXPECT_TRUE(f.IniFiles().empty());
        f.Close();
    }
    // A watched file that is gone is reported and dropped.
    WriteSetting(L"Ini Files to Watch", env.dir / L"gone.ini", L"T");
    env.dialogs.ClearSeen();
    TfrmSetwarden f;
    ASSERT_EQ(env.dialogs.Count(), 1u);
    EXPECT_TRUE(Has(env.dialogs.Last().text, L"specified as an INI File for Setwarden to Watch, does not exist!"));
    EXPECT_TRUE(f.IniFiles().empty());
    f.Close();
}

// A long list of watched files that are gone gives one warning, not one box per file; device
// names are refused when the list is read (and when chosen), so the report never meets them.
TEST(SetwardenWindow, DroppedIniFilesAreNamedInOneWarningAndDeviceNamesAreRefused) {
    SetwardenEnv env;
    WriteSetting(L"Ini Files to Watch", env.ini, L"T");
    for (int i = 0; i < 40; ++i) WriteSetting(L"Ini Files to Watch", env.dir / (L"gone" + std::to_wstring(i) + L".ini"), L"T");
    WriteSetting(L"Ini Files to Watch", L"CON", L"T");
    WriteSetting(L"Ini Files to Watch", L"X:\\lpt1.ini", L"T");
    env.dialogs.ClearSeen();
    TfrmSetwarden f;
    ASSERT_EQ(env.dialogs.Count(), 1u);
    std::wstring text = env.dialogs.Last().text;
    EXPECT_TRUE(Has(text, L"These 40 files, specified as INI Files for Setwarden to Watch, do not exist")) << Narrow(text);
    EXPECT_TRUE(Has(text, L"... and 20 more.")) << Narrow(text);
    EXPECT_TRUE(Has(text, L"name a device, not a file, and are not watched:\r\r    CON\r    X:\\lpt1.ini")) << Narrow(text);
    EXPECT_EQ(f.IniFiles(), (std::vector<std::wstring>{env.ini}));

    env.dialogs.ClearSeen();
    env.dialogs.AnswerText(L"C:\\windows\\con.ini");
    f.btnAddINI.Click();
    EXPECT_EQ(env.dialogs.Count(), 2u);   // the file dialog and the refusal
    EXPECT_EQ(f.IniFiles(), (std::vector<std::wstring>{env.ini}));
    f.Close();
    EXPECT_EQ(SettingNames(L"INI Files To Watch"), (std::vector<std::wstring>{env.ini}));
}

TEST(SetwardenWindow, NextNeedsAnInstallerUnlessManual) {
    SetwardenEnv env;
    TfrmSetwarden f;
    EXPECT_FALSE(f.cmdNext.Enabled());
    f.EditDescript.SetText(L"My new program");
    EXPECT_TRUE(f.cmdNext.Enabled());
    env.dialogs.ClearSeen();
    f.cmdNext.Click();
    EXPECT_EQ(f.pc.ActivePage(), &f.ts1);
    ASSERT_EQ(env.dialogs.Count(), 1u);
    EXPECT_TRUE(Has(env.dialogs.Last().text, L"You must select a valid installation file"));
    f.optManual.Click();
    EXPECT_EQ(f.InstNameLabel.Text(), L"Manual System Snapshot");
    f.cmdNext.Click();
    EXPECT_EQ(f.pc.ActivePage(), &f.ts2);
    f.cmdNext.Click();
    f.cmdNext.Click();
    EXPECT_EQ(f.pc.ActivePage(), &f.ts4);
    EXPECT_EQ(f.lblDescription.Text(), L"My new program");
    EXPECT_EQ(f.lblProgram.Text(), L"Manual Snapshot");
    EXPECT_EQ(f.ReportPath(), env.Work() + L"My new pro - 0001.TXT");
    EXPECT_EQ(f.PanelReportName.Text(), L"\"" + env.Work() + L"My new pro - 0001.TXT\"");
    f.Close();
}

TEST(SetwardenWindow, InstallerIsStartedWaitedForAndReported) {
    SetwardenEnv env;
    std::wstring setup = env.CopyInstaller();
    TfrmSetwarden f;
    env.Prepare(f);
    f.EditDescript.SetText(L"Fake setup");
    f.EditInstallName.SetText(setup);
    // The fixture is a 64-bit program: its own description, the stored code of every PE program.
    EXPECT_EQ(f.ExeType, 5);
    EXPECT_EQ(f.InstNameLabel.Text(), L"64-bit Windows Executable");
    EXPECT_FALSE(f.DosBased());
    std::wstring go = env.dir / L"go";
    f.EditCmdLine.SetText(L"X:\\installed.txt /until \"" + go + L"\"");
    f.cmdNext.Click();
    f.cmdNext.Click();
    f.cmdNext.Click();
    EXPECT_EQ(f.lblProgramType.Text(), L"64-bit Windows Executable");
    f.cmdNext.Click();
    ASSERT_EQ(f.pc.ActivePage(), &f.ts5);
    f.cmdInstall.Click();
    ASSERT_EQ(f.State, 2) << Narrow(f.lblStatus.Text() + L" " + f.lblStatus1.Text());
    EXPECT_EQ(f.lblStatus.Text(), L"Installation in progress.");
    EXPECT_TRUE(f.cmdInstallDone.Visible() && f.cmdInstallDone.Enabled());
    EXPECT_FALSE(f.dlv.Enabled());        // the session's inputs are fixed now
    EXPECT_FALSE(f.optManual.Enabled());
    EXPECT_FALSE(f.btnAddINI.Enabled());
    EXPECT_TRUE(FileExists(env.Work() + L"S_INST$$.##1"));
    EXPECT_TRUE(FileExists(env.Work() + L"REG$$$$$.##1"));
    WriteTextFile(go, "");
    ASSERT_TRUE(PumpUntil([&] { return f.State == 6; }, 20000));
    EXPECT_EQ(f.lblStatus.Text(), L"Install may be complete.");
    RegKey app = OpenKey(HKEY_CURRENT_USER, L"Hive\\Software\\App", true);
    SetString(app.get(), L"Version", L"2.0");
    f.cmdInstallDone.Click();
    EXPECT_EQ(f.State, 7);
    EXPECT_EQ(f.lblStatus1.Text(), L"Report successfully generated.");
    EXPECT_EQ(f.pc.ActivePage(), &f.ts6);
    std::wstring report = f.ReportText();
    EXPECT_TRUE(Has(report, L"System Changes Report: Fake setup")) << Narrow(report);
    EXPECT_TRUE(Has(report, L"FILES AND DIRECTORIES ADDED: (1)\r\nX:\\installed.txt\r\n")) << Narrow(report);
    EXPECT_TRUE(Has(report, L"NO CHANGES MADE TO " + env.ini + L"..."));
    EXPECT_TRUE(Has(report, L"REGISTRY KEY VALUES ADDED: (1)\r\nHKEY_USERS\\Software\\App\\Version=\"2.0\""));
    EXPECT_TRUE(FileExists(f.ReportPath()));
    f.cmdRestart.Click();
    EXPECT_EQ(f.pc.ActivePage(), &f.ts1);
    EXPECT_FALSE(f.ts6.TabVisible());
    EXPECT_TRUE(f.dlv.Enabled());
    f.Close();
    EXPECT_FALSE(FileExists(env.Work() + L"S_INST$$.##1"));   // the work files go with the window
    EXPECT_FALSE(FileExists(env.Work() + L"REG$$$$$.##2"));
}

// A report no program is associated with opens in the system's text editor, without a message.
TEST(SetwardenWindow, ViewInTextEditorFallsBackToTheSystemEditor) {
    SetwardenEnv env;
    TfrmSetwarden f;
    env.StartManual(f, L"Viewed");
    f.cmdInstallDone.Click();
    ASSERT_EQ(f.State, 7);
    const std::wstring report = f.ReportPath(), editor = SystemTextEditor();
    ASSERT_TRUE(FileExists(report));
    std::vector<std::wstring> asked;
    ShellOpener previous = SetShellOpener([&](const std::wstring& t, const std::wstring&, const std::wstring& p) {
        asked.push_back(t + L"|" + p);
        ::SetLastError(ERROR_NO_ASSOCIATION);
        return t == editor;
    });
    size_t before = env.dialogs.Count();
    f.cmdView.Click();
    SetShellOpener(previous);
    EXPECT_EQ(asked, (std::vector<std::wstring>{report + L"|", editor + L"|\"" + report + L"\""}));
    EXPECT_EQ(env.dialogs.Count(), before);
    f.Close();
}

TEST(SetwardenWindow, ManualSnapshotSurvivesClosingAndARestoredSessionKeepsIt) {
    SetwardenEnv env;
    {
        TfrmSetwarden f;
        env.StartManual(f, L"By hand");
        EXPECT_EQ(f.State, 8);
        EXPECT_TRUE(Has(env.dialogs.Last().text, L"Setwarden has stored a snapshot of your system contents."));
        f.Close();
    }
    EXPECT_TRUE(FileExists(env.Work() + L"S_INST$$.##1"));
    EXPECT_EQ(env.Setting(L"Survival", L"SurvivedRestart"), L"TwoPhase");
    env.x.WriteFile(L"added by hand.txt", "x");
    {
        env.dialogs.ClearSeen();
        TfrmSetwarden f;
        EXPECT_EQ(f.State, 4);
        ASSERT_EQ(env.dialogs.Count(), 1u);
        EXPECT_TRUE(Has(env.dialogs.Last().text, L"Setwarden has restarted in manual snapshot and comparison mode."));
        EXPECT_EQ(f.lblStatus1.Text(), L"Select \"Done: Report\" for a comparison report.");
        EXPECT_EQ(f.pc.ActivePage(), &f.ts5);
        EXPECT_TRUE(f.cmdInstallDone.Visible());
        EXPECT_EQ(f.EditDescript.Text(), L"By hand");
        EXPECT_EQ(env.Setting(L"Survival", L"SurvivedRestart"), L"<none>");   // read once
        f.Close();   // not finished: the session stays stored
    }
    EXPECT_TRUE(FileExists(env.Work() + L"S_INST$$.##1"));
    EXPECT_EQ(env.Setting(L"Survival", L"SurvivedRestart"), L"TwoPhase");
    TfrmSetwarden f;
    env.Prepare(f);
    ASSERT_EQ(f.State, 4);
    f.cmdInstallDone.Click();
    EXPECT_EQ(f.State, 7);
    EXPECT_TRUE(Has(f.ReportText(), L"X:\\added by hand.txt")) << Narrow(f.ReportText());
    EXPECT_TRUE(Has(f.ReportText(), L"NO CHANGES IN REGISTRY"));
    f.Close();
    EXPECT_FALSE(FileExists(env.Work() + L"S_INST$$.##1"));
}

TEST(SetwardenWindow, SessionEndStoresTheSessionOnlyOnceSomethingIsRecorded) {
    SetwardenEnv env;
    std::wstring runOnce = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
    {
        TfrmSetwarden f;
        env.Prepare(f);
        ::SendMessageW(f.Handle(), WM_ENDSESSION, TRUE, 0);
        f.Close();
    }
    EXPECT_EQ(env.Setting(L"Survival", L"SurvivedRestart"), L"<none>");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, runOnce) &&
                 ValueExists(OpenKey(HKEY_CURRENT_USER, runOnce, false, KEY_READ).get(), L"Setwarden"));
    std::wstring setup = env.CopyInstaller();
    {
        TfrmSetwarden f;
        env.Prepare(f);
        f.EditDescript.SetText(L"Restarting setup");
        f.EditInstallName.SetText(setup);
        f.EditCmdLine.SetText(L"/wait 100");
        f.cmdInstall.Click();
        ASSERT_EQ(f.State, 2);
        ::SendMessageW(f.Handle(), WM_ENDSESSION, TRUE, 0);
        f.Close();
    }
    RegKey k = OpenKey(HKEY_CURRENT_USER, runOnce, false, KEY_READ);
    ASSERT_TRUE(k);
    std::wstring value = GetString(k.get(), L"Setwarden").value_or(L"");
    EXPECT_EQ(value.front(), L'"');
    EXPECT_TRUE(Has(value, L"\" /RecoverInstall"));
    EXPECT_EQ(env.Setting(L"Survival", L"SurvivedRestart"), L"YES");
    EXPECT_EQ(env.Setting(L"Survival", L"ExeType"), std::to_wstring(GetExeType(setup, true)));
    EXPECT_TRUE(FileExists(env.Work() + L"REG$$$$$.##1"));
    TfrmSetwarden f;
    EXPECT_EQ(f.State, 4);
    EXPECT_EQ(f.lblStatus.Text(), L"Setwarden restarted");
    EXPECT_EQ(f.lblStatus1.Text(), L"because Windows restarted.");
    EXPECT_EQ(f.SelectedDrives(), (std::vector<std::wstring>{L"X:\\"}));
    f.Close();
}

// The session's drives, mode and INI files are fixed once the first snapshot is taken: lists
// changed by messages to their disabled controls change neither the comparison nor what is
// stored for the next opening.
TEST(SetwardenWindow, ComparisonUsesWhatTheSessionRecorded) {
    SetwardenEnv env;
    for (int i = 1; i <= 5; ++i) env.x.WriteFile(L"untouched" + std::to_wstring(i) + L".txt", "same");
    auto tamper = [](TfrmSetwarden& f) {
        ASSERT_FALSE(f.dlv.Enabled());
        for (int i = 0; i < f.dlv.Count(); ++i)
            ListView_SetItemState(f.dlv.Handle(), i, INDEXTOSTATEIMAGEMASK(1), LVIS_STATEIMAGEMASK);
        ::SendMessageW(f.lbIniFiles.Handle(), LVM_DELETEALLITEMS, 0, 0);
        ::SendMessageW(f.RBtnFileTime.Handle(), BM_SETCHECK, BST_CHECKED, 0);
        ::SendMessageW(f.rBtnDiskContents.Handle(), BM_SETCHECK, BST_UNCHECKED, 0);
        ::SendMessageW(::GetParent(f.RBtnFileTime.Handle()), WM_COMMAND,
                       MAKEWPARAM(::GetDlgCtrlID(f.RBtnFileTime.Handle()), BN_CLICKED),
                       reinterpret_cast<LPARAM>(f.RBtnFileTime.Handle()));
        EXPECT_TRUE(f.SelectedDrives().empty());   // the messages did reach the controls
        EXPECT_TRUE(f.IniFiles().empty());
    };
    {
        TfrmSetwarden f;
        env.StartManual(f, L"Fixed lists");
        ASSERT_EQ(f.State, 8);
        tamper(f);
        f.Close();
    }
    EXPECT_EQ(env.Setting(L"", L"Drives"), L"X");
    EXPECT_EQ(env.Setting(L"Settings", L"TrackMode"), L"1");
    EXPECT_EQ(SettingNames(L"INI Files To Watch"), (std::vector<std::wstring>{env.ini}));
    TfrmSetwarden f;
    ASSERT_EQ(f.State, 4);
    static RegKey hive;
    hive = OpenKey(HKEY_CURRENT_USER, L"Hive", true);
    f.RegistryRoots = {{hive.get(), L"HKEY_USERS"}};
    tamper(f);
    f.cmdInstallDone.Click();
    ASSERT_EQ(f.State, 7) << Narrow(f.lblStatus1.Text());
    std::wstring report = f.ReportText();
    EXPECT_TRUE(Has(report, L"System modifcations tracked via: Disk contents comparison\r\nDrives Tracked: \r\n    X:\\\r\n\r\n"
                            L"NO CHANGES IN TRACKED DRIVES\r\n")) << Narrow(report);
    EXPECT_TRUE(Has(report, L"NO CHANGES MADE TO " + env.ini + L"...")) << Narrow(report);
    EXPECT_FALSE(Has(report, L"DELETED"));
    f.Close();
}

TEST(SetwardenWindow, ClosingWhileTheInstallerRunsAndAbortingAreSafe) {
    SetwardenEnv env;
    std::wstring setup = env.CopyInstaller();
    {
        TfrmSetwarden f;
        env.Prepare(f);
        f.EditDescript.SetText(L"Closed early");
        f.EditInstallName.SetText(setup);
        f.EditCmdLine.SetText(L"/wait 700");
        f.cmdInstall.Click();
        ASSERT_EQ(f.State, 2);
        EXPECT_TRUE(f.InstallerRunning());
        f.Close();
    }
    PumpUntil([] { return false; }, 1200);   // the installer ends after the window is gone
    EXPECT_FALSE(FileExists(env.Work() + L"REG$$$$$.##1"));

    TfrmSetwarden f;
    env.Prepare(f);
    f.EditDescript.SetText(L"Aborted");
    f.optManual.Click();
    // A press of "&Abort" waiting in the queue: the first abort check of the walk handles it.
    ::PostMessageW(::GetParent(f.btnAbort.Handle()), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(f.btnAbort.Handle()), BN_CLICKED),
                   reinterpret_cast<LPARAM>(f.btnAbort.Handle()));
    f.cmdInstall.Click();
    EXPECT_EQ(f.lblStatus.Text(), L"Procedure Aborted.");
    EXPECT_EQ(f.State, 1);
    EXPECT_TRUE(f.cmdInstall.Enabled());
    EXPECT_FALSE(f.cmdInstallDone.Visible());
    f.Close();
}

// An existing file is replaced only after a Yes, whatever its first line says; a No (and so an
// unattended run, which answers No) keeps it and writes the report under a new free name.
TEST(SetwardenWindow, ReportNeverOverwritesAnExistingFileUnasked) {
    SetwardenEnv env;
    TfrmSetwarden f;
    env.StartManual(f, L"Overwrite");
    ASSERT_EQ(f.State, 8);
    std::wstring mine = env.dir.WriteFile(L"notes.txt", "System Changes Report: my own notes\r\n");
    f.PanelReportName.SetText(mine);
    env.dialogs.Answer(ui::MsgResult::No);
    env.dialogs.ClearSeen();
    f.cmdInstallDone.Click();
    ASSERT_GE(env.dialogs.Count(), 1u);
    EXPECT_EQ(env.dialogs.Seen()[0].buttons, ui::MsgButtons::YesNo);
    EXPECT_TRUE(Has(env.dialogs.Seen()[0].text, L"The file " + mine + L" already exists."));
    EXPECT_EQ(ReadTextFile(mine), "System Changes Report: my own notes\r\n");
    EXPECT_EQ(f.State, 7);
    EXPECT_EQ(f.ReportPath(), env.dir / L"notes - 0001.txt");
    EXPECT_TRUE(Has(Widen(ReadTextFile(env.dir / L"notes - 0001.txt")), L"System Changes Report: Overwrite"));
    f.Close();

    TfrmSetwarden g;
    env.StartManual(g, L"Replace");
    g.PanelReportName.SetText(mine);
    env.dialogs.Answer(ui::MsgResult::Yes);
    g.cmdInstallDone.Click();
    EXPECT_EQ(g.ReportPath(), mine);
    EXPECT_TRUE(Has(Widen(ReadTextFile(mine)), L"System Changes Report: Replace"));
    g.Close();
}

// The report name a stored session brings back (after a restart, or through /RECOVERINSTALL) is
// only a name: it is made safe like a typed description and the report lands in the work folder.
TEST(SetwardenWindow, StoredReportNameStaysInTheWorkFolder) {
    SetwardenEnv env;
    // Relative names are taken from a folder two levels below the scratch folder.
    wchar_t cwd[MAX_PATH * 2] = L"";
    ::GetCurrentDirectoryW(MAX_PATH * 2, cwd);
    std::wstring deep = env.dir.MakeDir(L"a\\b");
    ::SetCurrentDirectoryW(deep.c_str());
    ::CreateDirectoryW(L"X:\\userdata", nullptr);
    env.x.WriteFile(L"userdata\\notes.txt", "System Changes Report: a user's own notes\r\n");
    struct Case { std::wstring stored, lands; bool exists; } cases[] = {
        {L"..\\..\\rt3_evil.txt", L"rt3_evil.txt", false},
        {env.Work() + L"..\\..\\windows\\x.txt", L"x.txt", false},
        {L"\\\\?\\" + env.dir.path() + L"windows\\y.txt", L"y.txt", false},
        {L"X:\\userdata\\notes.txt", L"notes.txt", false},
        {L"X:\\userdata\\notes.txt", L"notes.txt", true},    // now the work folder has a notes.txt
        {L"X:con.txt", L"_con.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.stored));
        {
            TfrmSetwarden f;
            env.StartManual(f, L"Stored");
            ASSERT_EQ(f.State, 8);
            f.Close();
        }
        WriteSetting(L"Survival", L"ReportName", c.stored);
        env.dialogs.ClearSeen();
        TfrmSetwarden f;
        ASSERT_EQ(f.State, 4);
        EXPECT_EQ(f.ReportPath(), env.Work() + c.lands);
        env.Prepare(f);
        env.dialogs.ClearSeen();
        env.dialogs.Answer(ui::MsgResult::No);
        f.cmdInstallDone.Click();
        EXPECT_EQ(f.State, 7);
        std::wstring written = f.ReportPath();
        EXPECT_EQ(ExtractFilePath(written), env.Work());
        EXPECT_TRUE(Has(Widen(ReadTextFile(written)), L"System Changes Report: Stored"));
        if (c.exists) {
            EXPECT_EQ(written, env.Work() + L"notes - 0001.txt");
            EXPECT_TRUE(Has(Widen(ReadTextFile(env.Work() + L"notes.txt")), L"System Changes Report: Stored"));   // kept
        }
        f.Close();
    }
    EXPECT_FALSE(FileExists(env.dir / L"rt3_evil.txt"));
    EXPECT_FALSE(DirectoryExists(env.dir / L"windows"));
    EXPECT_EQ(ReadTextFile(L"X:\\userdata\\notes.txt"), "System Changes Report: a user's own notes\r\n");
    ::SetCurrentDirectoryW(cwd);
}

// A report that cannot be written ends nothing: the session keeps its snapshots and "Done:
// Report" for another try, and a window closed meanwhile keeps the session for the next opening.
TEST(SetwardenWindow, FailedReportKeepsTheSessionForAnotherTry) {
    SetwardenEnv env;
    std::wstring setup = env.CopyInstaller();
    auto install = [&](TfrmSetwarden& f, const wchar_t* description, const std::wstring& report) {
        env.Prepare(f);
        f.EditDescript.SetText(description);
        f.EditInstallName.SetText(setup);
        f.EditCmdLine.SetText(L"X:\\installed.txt");
        f.PanelReportName.SetText(report);
        f.cmdInstall.Click();
        ASSERT_TRUE(PumpUntil([&] { return f.State == 6; }, 20000));
    };
    {
        TfrmSetwarden f;
        install(f, L"Retry", L"X:\\not yet\\report.txt");   // a folder that does not exist
        env.dialogs.ClearSeen();
        f.cmdInstallDone.Click();
        EXPECT_EQ(f.lblStatus.Text(), L"Comparison failed:");
        ASSERT_EQ(env.dialogs.Count(), 1u);
        EXPECT_TRUE(Has(env.dialogs.Last().text, L"The report could not be made."));
        EXPECT_TRUE(f.cmdInstallDone.Visible() && f.cmdInstallDone.Enabled());
        EXPECT_FALSE(f.ts6.TabVisible());
        ::CreateDirectoryW(L"X:\\not yet", nullptr);
        f.cmdInstallDone.Click();
        EXPECT_EQ(f.State, 7);
        EXPECT_EQ(f.lblStatus1.Text(), L"Report successfully generated.");
        EXPECT_TRUE(Has(f.ReportText(), L"X:\\installed.txt\r\n")) << Narrow(f.ReportText());
        EXPECT_TRUE(FileExists(L"X:\\not yet\\report.txt"));
        f.Close();
    }
    EXPECT_FALSE(FileExists(env.Work() + L"S_INST$$.##1"));   // a written report ends the session
    {
        TfrmSetwarden f;
        install(f, L"Kept", L"X:\\" + std::wstring(300, L'r') + L".txt");   // a name too long to create
        f.cmdInstallDone.Click();
        EXPECT_EQ(f.lblStatus.Text(), L"Comparison failed:");
        EXPECT_TRUE(f.PanelReportName.Enabled());   // the name may be mended for the next try
        f.Close();
    }
    EXPECT_TRUE(FileExists(env.Work() + L"S_INST$$.##1"));
    EXPECT_TRUE(FileExists(env.Work() + L"REG$$$$$.##1"));
    EXPECT_TRUE(FileExists(IniWorkFileName(env.Work(), env.ini, kBeforeExt)));
    TfrmSetwarden f;
    EXPECT_EQ(f.State, 4);
    EXPECT_EQ(f.EditDescript.Text(), L"Kept");
    EXPECT_EQ(f.ExeType, 5);
    EXPECT_TRUE(f.cmdInstallDone.Visible() && f.cmdInstallDone.Enabled());
    EXPECT_EQ(f.SelectedDrives(), (std::vector<std::wstring>{L"X:\\"}));
    env.Prepare(f);
    f.cmdInstallDone.Click();   // the stored name, cut to a length that can be made, in the work folder
    EXPECT_EQ(f.State, 7);
    EXPECT_EQ(f.ReportPath(), env.Work() + std::wstring(96, L'r') + L".txt");
    EXPECT_TRUE(Has(f.ReportText(), L"System Changes Report: Kept"));
    f.Close();
}

TEST(SetwardenWindow, MissingFirstSnapshotIsReportedNotClaimedAsSuccess) {
    SetwardenEnv env;
    TfrmSetwarden f;
    env.StartManual(f, L"Emptied");
    ASSERT_EQ(f.State, 8);
    ::DeleteFileW((env.Work() + L"REG$$$$$.##1").c_str());   // the work folder was emptied meanwhile
    f.cmdInstallDone.Click();
    EXPECT_EQ(f.State, 7);
    EXPECT_EQ(f.lblStatus.Text(), L"Comparison incomplete:");
    EXPECT_NE(f.lblStatus1.Text(), L"Report successfully generated.");
    EXPECT_TRUE(Has(f.ReportText(), L"REGISTRY NOT COMPARED: the snapshot taken before the installation is missing."));
    EXPECT_TRUE(Has(f.ReportText(), L"NO CHANGES IN TRACKED DRIVES"));
    f.Close();
}

TEST(SetwardenWindow, Showcase) {
    wchar_t name[32] = L"";
    if (!::GetEnvironmentVariableW(L"KES_SHOW", name, 32) || std::wstring(name).rfind(L"setwarden", 0) != 0)
        GTEST_SKIP() << "KES_SHOW=setwarden1..6 or setwardenini not set";
    SetwardenEnv env;
    if (std::wstring(name) == L"setwardenini") {
        // The real warning about watched files that are gone, shown for a few seconds, then closed.
        for (int i = 0; i < 40; ++i) WriteSetting(L"Ini Files to Watch", L"C:\\Apps\\Old" + std::to_wstring(i) + L"\\APP.INI", L"T");
        WriteSetting(L"Ini Files to Watch", L"CON", L"T");
        ui::DialogAnswerer script = ui::SetDialogAnswerer({});
        UINT_PTR timer = ::SetTimer(nullptr, 0, 6000, [](HWND, UINT, UINT_PTR id, DWORD) {
            ::KillTimer(nullptr, id);
            if (HWND box = ::FindWindowW(L"#32770", L"Setwarden")) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        TfrmSetwarden f;
        ::KillTimer(nullptr, timer);
        ui::SetDialogAnswerer(script);
        f.Close();
        return;
    }
    int page = _wtoi(name + 9);
    env.x.WriteFile(L"Program\\readme.txt", "read me");
    ::CopyFileW((TestBinFolder() + L"fixtures\\fixture_fakesetup.exe").c_str(), L"X:\\Program\\setup.exe", FALSE);
    TfrmSetwarden f;
    env.Prepare(f);
    f.EditDescript.SetText(L"My new program");
    f.EditInstallName.SetText(L"X:\\Program\\setup.exe");
    f.Show();
    env.Prepare(f);   // the first showing checked the fixed disks: X: alone again
    if (page >= 5) {
        f.optManual.Click();
        f.pc.SetActivePage(f.ts5);
        f.UpdateInfo();
        if (page == 6) {
            f.cmdInstall.Click();
            env.x.WriteFile(L"Program\\installed.dll", "new");
            WriteTextFile(env.ini, "[Main]\r\nmode=2\r\n[New]\r\nkey=value\r\n");
            RegKey app = OpenKey(HKEY_CURRENT_USER, L"Hive\\Software\\App", true);
            SetString(app.get(), L"Version", L"2.0");
            f.cmdInstallDone.Click();
        } else {
            f.SetStatus(L"Recording directory:", L"X:\\Program");
            f.cmdInstallDone.SetVisible(true);
        }
    } else {
        for (int i = 1; i < page; ++i) f.cmdNext.Click();
    }
    PumpUntil([] { return false; }, 5000);
    f.Close();
}
