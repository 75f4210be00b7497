#include <gtest/gtest.h>
#include <algorithm>
#include "app/Navigator.h"
#include "core/errors.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/removal.h"
#include "core/text.h"
#include "scan/ShellLink.h"
#include "tests/support/shortcuts.h"
#include "tests/support/testenv.h"
#include "tools/shortcuts/startmenu.h"
#include "ui/dialogs.h"
#include "widgets/commontools.h"

using namespace kestest;

namespace {

struct ShortcutEnv {
    ScratchRegistry reg;
    ScratchFolder logs;
    ExtraDrive x{L'X'};
    ui::DialogScript dialogs;
    ShortcutEnv() { SetProgramFolderOverride(logs.path()); }
    ~ShortcutEnv() { SetProgramFolderOverride(L""); }
    std::string Log() const { return ReadTextFile(logs.path() + kLogManualShortcuts); }
    static void DriveX(TfrmStartMenu& f) {
        for (int i = 0; i < f.DiskListView1.Count(); ++i)
            f.DiskListView1.SetChecked(i, DriveLetterOfCaption(f.DiskListView1.ItemText(i)) == L'X');
    }
    // Shown, drive X: scanned and searched for moved targets.
    static void ScanAndFind(TfrmStartMenu& f) {
        f.Show();
        DriveX(f);
        f.cmdGo.Click();
        f.FindMoved();
    }
    static std::vector<std::wstring> Names(TfrmStartMenu& f) {
        std::vector<std::wstring> r;
        for (int i = 0; i < f.lvLinks.Count(); ++i) r.push_back(f.lvLinks.ItemText(i));
        std::sort(r.begin(), r.end());
        return r;
    }
    static int Row(TfrmStartMenu& f, const std::wstring& name) {
        for (int i = 0; i < f.lvLinks.Count(); ++i)
            if (f.lvLinks.ItemText(i) == name) return i;
        return -1;
    }
    static void SelectOnly(TfrmStartMenu& f, const std::wstring& name) {
        f.lvLinks.SelectAll(false);
        f.lvLinks.SetSelected(Row(f, name), true);
    }
    // Three broken shortcuts and a good one on X:; the editor's target moved to X:\Apps.
    void Fixture() const {
        x.WriteFile(L"Apps\\Editor 2\\editor.exe", "MZ");
        x.WriteFile(L"Good\\tool.exe", "MZ");
        ::CreateDirectoryW(L"X:\\Links", nullptr);
        ShortcutSpec editor;
        editor.target = L"X:\\Old Apps\\editor.exe";
        editor.description = L"Text editor";
        editor.arguments = L"/new";
        editor.hotKey = static_cast<WORD>((HOTKEYF_CONTROL << 8) | 'E');
        MakeShortcut(L"X:\\Links\\Editor.lnk", editor);
        MakeShortcut(L"X:\\Links\\Gone.lnk", L"X:\\Old Apps\\gone.exe");
        MakeShortcut(L"X:\\Links\\Archive.lnk", L"X:\\Old Archive\\");
        MakeShortcut(L"X:\\Links\\Tool.lnk", L"X:\\Good\\tool.exe");
    }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(StartMenuWindow, ScanFindFixAndTheSessionTotals) {
    ShortcutEnv env;
    env.Fixture();
    {
        TfrmStartMenu f;
        EXPECT_EQ(f.Caption(), kStartMenuCaption);
        EXPECT_EQ(f.HelpTopic, kStartMenuHelpTopic);
        f.Show();
        ShortcutEnv::DriveX(f);
        EXPECT_FALSE(f.tb.Visible());
        f.cmdGo.Click();
        EXPECT_EQ(ShortcutEnv::Names(f), (std::vector<std::wstring>{L"Archive", L"Editor", L"Gone"}));
        EXPECT_EQ(f.ScannedFolders(), (std::vector<std::wstring>{L"X:\\"}));
        EXPECT_EQ(f.lvLinks.ColumnCount(), 4);
        int editor = ShortcutEnv::Row(f, L"Editor");
        EXPECT_EQ(f.lvLinks.ItemText(editor, 1), L"X:\\Old Apps\\editor.exe");
        EXPECT_EQ(f.lvLinks.ItemText(editor, 2), L"X:\\Links\\Editor.lnk");
        EXPECT_EQ(f.lvLinks.ItemText(editor, 3), L"Text editor");
        EXPECT_EQ(f.lvLinks.ItemImage(editor), kImgTypeRow);
        EXPECT_EQ(f.lvLinks.ItemImage(ShortcutEnv::Row(f, L"Archive")), kImgFolderRow);   // a folder target
        EXPECT_EQ(f.sb.PanelText(1), L"3 invalid shortcut(s)");
        EXPECT_TRUE(f.tb.Visible());
        EXPECT_TRUE(f.lvLinks.Selected(0));
        EXPECT_EQ(f.cmdGo.Text(), L"&Scan");
        EXPECT_TRUE(f.cmdFind.Enabled());
        EXPECT_FALSE(f.cmdFix.Enabled());   // nothing found yet

        f.cmdFind.Click();
        ASSERT_EQ(f.lvLinks.ColumnCount(), 5);
        EXPECT_EQ(f.lvLinks.ColumnCaption(4), L"Possible New Target Location");
        editor = ShortcutEnv::Row(f, L"Editor");
        EXPECT_EQ(f.lvLinks.ItemText(editor, 4), L"X:\\Apps\\Editor 2\\editor.exe");
        EXPECT_TRUE(f.NewLocations(ShortcutEnv::Row(f, L"Gone")).empty());
        EXPECT_TRUE(f.cmdFix.Enabled());
        ShortcutEnv::SelectOnly(f, L"Gone");
        f.ToggleFix();
        EXPECT_FALSE(f.mnuFixSel.enabled);   // the selected row has nowhere to go
        EXPECT_TRUE(f.mnuFixall.enabled);

        f.mnuFixall.Click();
        EXPECT_EQ(ShortcutEnv::Names(f), (std::vector<std::wstring>{L"Archive", L"Gone"}));
        ASSERT_EQ(env.dialogs.Count(), 1u);
        EXPECT_EQ(env.dialogs.Last().text, kFixedAllText);
        TShellLinkInfo fixed = ReadShellLink(L"X:\\Links\\Editor.lnk");
        EXPECT_EQ(fixed.PathName, L"X:\\Apps\\Editor 2\\editor.exe");
        EXPECT_EQ(fixed.Arguments, L"/new");
        EXPECT_EQ(fixed.Description, L"Text editor");
        EXPECT_EQ(fixed.HotKey, static_cast<WORD>((HOTKEYF_CONTROL << 8) | 'E'));
        EXPECT_EQ(f.Session.FixedCount, 1);

        // Browsing for a target: the chosen file becomes the target.
        ShortcutEnv::SelectOnly(f, L"Gone");
        env.dialogs.AnswerText(L"X:\\Good\\tool.exe");
        f.mnuBrowseFor.Click();
        EXPECT_EQ(env.dialogs.Last().kind, ui::DialogRequest::File);
        EXPECT_EQ(env.dialogs.Last().defaultText, L"gone.exe");
        EXPECT_EQ(ReadShellLink(L"X:\\Links\\Gone.lnk").PathName, L"X:\\Good\\tool.exe");
        EXPECT_EQ(ShortcutEnv::Names(f), (std::vector<std::wstring>{L"Archive"}));
        EXPECT_EQ(f.Session.FixedCount, 2);
        f.Close();
    }
    std::string log = env.Log();
    for (const char* part : {"OPEN SESSION: ", "  Scan for invalid shortcuts.\r\n",
                             "  Scan complete. 3 invalid shortcut(s) found.\r\n", "  Scanning for moved targets.\r\n",
                             "  Shortcut fixed: X:\\Links\\Editor.lnk\r\n", "  Shortcut fixed: X:\\Links\\Gone.lnk\r\n",
                             "CLOSE SESSION: ", "NUMBER OF SHORTCUTS FIXED: 2\r\n", "NUMBER OF SHORTCUTS REMOVED: 0\r\n",
                             "TOTAL SPACE RECOVERED: 0 bytes (0.00 megabytes.)\r\n"})
        EXPECT_TRUE(Contains(log, part)) << part << "\n" << log;
    EXPECT_EQ(ReadCounter(L"ShortFixed"), 2u);
    EXPECT_EQ(ReadCounter(L"ShortRemoved"), 0u);
    EXPECT_EQ(ReadRegString(kShortcutsKey, L"Drives"), L"X");
}

// Find Targets offers only files that are plausibly the lost program, and the repairs apply only
// the sure ones: another program's uninstaller of the same name is not offered, a program moved
// with its folder is found and fixed (its working folder and icon with it), and an uncertain
// find waits for the user to browse.
TEST(StartMenuWindow, FixAllAppliesOnlyTargetsThatAreSurelyTheProgram) {
    ShortcutEnv env;
    env.x.WriteFile(L"Program Files\\NoteTaker\\uninst.exe", "MZ");
    env.x.WriteFile(L"Program Files\\NoteTaker\\notetaker.exe", "MZ");
    env.x.WriteFile(L"Apps\\Unzipper\\unzip.exe", "MZ");
    env.x.WriteFile(L"Apps\\Unzipper\\unzipper.ico", "ico");
    env.x.WriteFile(L"Misc\\Stuff\\view.exe", "MZ");
    ::CreateDirectoryW(L"X:\\Links", nullptr);
    ShortcutSpec oldGame;
    oldGame.target = L"C:\\Program Files\\OldGame\\uninst.exe";
    oldGame.workingDirectory = L"C:\\Program Files\\OldGame";
    oldGame.iconLocation = L"C:\\Program Files\\OldGame\\uninst.exe";
    MakeShortcut(L"X:\\Links\\Uninstall Old Game.lnk", oldGame);
    ShortcutSpec unzipper;
    unzipper.target = L"C:\\Program Files\\Unzipper\\unzip.exe";
    unzipper.description = L"Unpacks archives";
    unzipper.workingDirectory = L"C:\\Program Files\\Unzipper";
    unzipper.iconLocation = L"C:\\Program Files\\Unzipper\\unzipper.ico";
    unzipper.iconIndex = 1;
    MakeShortcut(L"X:\\Links\\Unzipper.lnk", unzipper);
    MakeShortcut(L"X:\\Links\\Photo Viewer.lnk", L"C:\\Program Files\\PhotoView\\view.exe");

    TfrmStartMenu f;
    f.Show();
    ShortcutEnv::DriveX(f);
    f.cmdGo.Click();
    ASSERT_EQ(ShortcutEnv::Names(f), (std::vector<std::wstring>{L"Photo Viewer", L"Uninstall Old Game", L"Unzipper"}));
    f.cmdFind.Click();
    ASSERT_EQ(f.lvLinks.ColumnCount(), 5);
    int game = ShortcutEnv::Row(f, L"Uninstall Old Game"), unzip = ShortcutEnv::Row(f, L"Unzipper"),
        viewer = ShortcutEnv::Row(f, L"Photo Viewer");
    EXPECT_TRUE(f.NewLocations(game).empty());   // NoteTaker's uninstaller is not offered
    EXPECT_EQ(f.lvLinks.ItemText(game, 4), L"");
    EXPECT_EQ(f.NewLocations(unzip), (std::vector<std::wstring>{L"X:\\Apps\\Unzipper\\unzip.exe"}));
    EXPECT_EQ(f.lvLinks.ItemText(unzip, 4), L"X:\\Apps\\Unzipper\\unzip.exe");
    EXPECT_EQ(f.NewLocations(viewer), (std::vector<std::wstring>{L"X:\\Misc\\Stuff\\view.exe"}));
    EXPECT_EQ(f.lvLinks.ItemText(viewer, 4), L"Uncertain, browse to choose: X:\\Misc\\Stuff\\view.exe");
    EXPECT_TRUE(f.cmdFix.Enabled());
    ShortcutEnv::SelectOnly(f, L"Photo Viewer");
    f.ToggleFix();
    EXPECT_FALSE(f.mnuFixSel.enabled);   // waits for a choice

    f.mnuFixall.Click();
    EXPECT_EQ(ShortcutEnv::Names(f), (std::vector<std::wstring>{L"Photo Viewer", L"Uninstall Old Game"}));
    EXPECT_EQ(ReadShellLink(L"X:\\Links\\Uninstall Old Game.lnk").PathName, oldGame.target);
    EXPECT_EQ(ReadShellLink(L"X:\\Links\\Photo Viewer.lnk").PathName, L"C:\\Program Files\\PhotoView\\view.exe");
    TShellLinkInfo fixed = ReadShellLink(L"X:\\Links\\Unzipper.lnk");
    EXPECT_EQ(fixed.PathName, L"X:\\Apps\\Unzipper\\unzip.exe");
    EXPECT_EQ(fixed.WorkingDirectory, L"X:\\Apps\\Unzipper");
    EXPECT_EQ(fixed.IconLocation, L"X:\\Apps\\Unzipper\\unzipper.ico");
    EXPECT_EQ(fixed.IconIndex, 1);
    EXPECT_EQ(f.Session.FixedCount, 1);
    ASSERT_EQ(env.dialogs.Count(), 1u);
    EXPECT_TRUE(Contains(Narrow(env.dialogs.Last().text), Narrow(kFixedAllText)));
    EXPECT_TRUE(Contains(Narrow(env.dialogs.Last().text), "1 shortcut(s) with uncertain or several possible targets"));

    // The user's choice applies it: the dialog opens on the possible target.
    ShortcutEnv::SelectOnly(f, L"Photo Viewer");
    env.dialogs.AnswerText(L"X:\\Misc\\Stuff\\view.exe");
    f.mnuBrowseFor.Click();
    EXPECT_EQ(env.dialogs.Last().defaultText, L"X:\\Misc\\Stuff\\view.exe");
    EXPECT_EQ(ReadShellLink(L"X:\\Links\\Photo Viewer.lnk").PathName, L"X:\\Misc\\Stuff\\view.exe");
    EXPECT_EQ(ShortcutEnv::Names(f), (std::vector<std::wstring>{L"Uninstall Old Game"}));
    f.Close();
}

// Enter in the result list browses for the selected row's target, as the menus say, instead of
// pressing the default button, which would start a new scan and throw the found targets away.
// The key goes the way a typed one does: posted to the list and handed to the form by the pump.
TEST(StartMenuWindow, EnterInTheListBrowsesForTheSelectedRow) {
    ShortcutEnv env;
    env.Fixture();
    TfrmStartMenu f;
    ShortcutEnv::ScanAndFind(f);
    ASSERT_EQ(f.NewLocations(ShortcutEnv::Row(f, L"Editor")).size(), 1u);
    ShortcutEnv::SelectOnly(f, L"Gone");
    f.lvLinks.SetFocus();
    ASSERT_EQ(::GetFocus(), f.lvLinks.Handle());
    const size_t asked = env.dialogs.Count();
    env.dialogs.AnswerText(L"X:\\Good\\tool.exe");
    ::PostMessageW(f.lvLinks.Handle(), WM_KEYDOWN, VK_RETURN, 0);
    ui::ProcessMessages();
    ASSERT_EQ(env.dialogs.Count(), asked + 1);
    EXPECT_EQ(env.dialogs.Last().kind, ui::DialogRequest::File);
    EXPECT_EQ(ReadShellLink(L"X:\\Links\\Gone.lnk").PathName, L"X:\\Good\\tool.exe");
    EXPECT_EQ(ShortcutEnv::Names(f), (std::vector<std::wstring>{L"Archive", L"Editor"}));
    // No new scan: the found target is still there.
    EXPECT_EQ(f.lvLinks.ColumnCount(), 5);
    EXPECT_EQ(f.NewLocations(ShortcutEnv::Row(f, L"Editor")),
              (std::vector<std::wstring>{L"X:\\Apps\\Editor 2\\editor.exe"}));
    f.Close();
}

TEST(StartMenuWindow, AFailedRepairStaysListedAndUncounted) {
    ShortcutEnv env;
    env.Fixture();
    TfrmStartMenu f;
    ShortcutEnv::ScanAndFind(f);
    ShortcutEnv::SelectOnly(f, L"Editor");
    {
        UniqueHandle held(::CreateFileW(L"X:\\Links\\Editor.lnk", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.valid());
        f.mnuFixSel.Click();
        EXPECT_GE(ShortcutEnv::Row(f, L"Editor"), 0);
        EXPECT_EQ(env.dialogs.Last().icon, ui::MsgIcon::Warning);
        EXPECT_TRUE(Contains(Narrow(env.dialogs.Last().text), "could not be repaired"));
        // Browsing for it fails the same way: reported, not counted.
        ShortcutEnv::SelectOnly(f, L"Editor");
        env.dialogs.AnswerText(L"X:\\Good\\tool.exe");
        EXPECT_THROW(f.DoSingleFix(), KesError);
        EXPECT_GE(ShortcutEnv::Row(f, L"Editor"), 0);
    }
    EXPECT_EQ(f.Session.FixedCount, 0);
    EXPECT_EQ(ReadShellLink(L"X:\\Links\\Editor.lnk").PathName, L"X:\\Old Apps\\editor.exe");
    f.Close();
    EXPECT_FALSE(Contains(env.Log(), "Shortcut fixed"));
}

TEST(StartMenuWindow, RemovalAsksCountsWhatIsGoneAndRefusesAMissingFolder) {
    ShortcutEnv env;
    env.Fixture();
    int64_t gone = LinkFileSize(L"X:\\Links\\Gone.lnk"), archive = LinkFileSize(L"X:\\Links\\Archive.lnk");
    {
        TfrmStartMenu f;
        f.Show();
        ShortcutEnv::DriveX(f);
        f.cmdGo.Click();
        ASSERT_EQ(f.lvLinks.Count(), 3);

        // Confirmation answered No changes nothing.
        ShortcutEnv::SelectOnly(f, L"Gone");
        env.dialogs.Answer(ui::MsgResult::No);
        f.cmdRemove.Click();
        EXPECT_EQ(env.dialogs.Last().caption, L"Please confirm");
        EXPECT_EQ(env.dialogs.Last().text, L"Are you sure you wish to remove the selected shortcuts?");
        EXPECT_TRUE(FileExists(L"X:\\Links\\Gone.lnk"));
        EXPECT_EQ(f.lvLinks.Count(), 3);

        // A move-to folder that does not exist: nothing is moved, the row stays, the user is told.
        f.Removal.optMove.SetChecked(true);
        f.Removal.deMove.SetText(L"X:\\Parking");
        f.Removal.cbConfirm.SetChecked(false);
        f.cmdRemove.Click();
        EXPECT_TRUE(FileExists(L"X:\\Links\\Gone.lnk"));
        EXPECT_EQ(f.lvLinks.Count(), 3);
        EXPECT_TRUE(Contains(Narrow(env.dialogs.Last().text), "does not exist"));
        EXPECT_EQ(f.Session.RemovedCount, 0);

        // Moved into an existing folder, then a permanent deletion of the rest.
        ::CreateDirectoryW(L"X:\\Parking", nullptr);
        ShortcutEnv::SelectOnly(f, L"Gone");
        f.cmdRemove.Click();
        EXPECT_TRUE(FileExists(L"X:\\Parking\\Gone.lnk"));
        EXPECT_EQ(ShortcutEnv::Names(f), (std::vector<std::wstring>{L"Archive", L"Editor"}));

        // A shortcut another program holds cannot be deleted: it stays listed and uncounted.
        f.Removal.optDelete.SetChecked(true);
        f.Removal.cbConfirm.SetChecked(true);
        UniqueHandle held(::CreateFileW(L"X:\\Links\\Editor.lnk", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
        f.mnuRemoveAll.Click();
        EXPECT_EQ(env.dialogs.Seen()[env.dialogs.Count() - 2].text,
                  L"Are you sure you wish to remove all of the displayed shortcuts?");
        EXPECT_TRUE(Contains(Narrow(env.dialogs.Last().text), "could not be removed"));
        EXPECT_FALSE(FileExists(L"X:\\Links\\Archive.lnk"));
        EXPECT_TRUE(FileExists(L"X:\\Links\\Editor.lnk"));
        EXPECT_EQ(ShortcutEnv::Names(f), (std::vector<std::wstring>{L"Editor"}));
        EXPECT_EQ(f.Session.RemovedCount, 2);
        EXPECT_EQ(f.Session.RemovedBytes, gone + archive);
        f.Close();
    }
    std::string log = env.Log();
    for (const char* part : {"  Relocating X:\\Links\\Gone.lnk to X:\\Parking\r\n",
                             "  Permanently deleting: X:\\Links\\Archive.lnk\r\n", "NUMBER OF SHORTCUTS REMOVED: 2\r\n"})
        EXPECT_TRUE(Contains(log, part)) << part << "\n" << log;
    EXPECT_FALSE(Contains(log, "Permanently deleting: X:\\Links\\Editor.lnk"));
    EXPECT_EQ(ReadCounter(L"ShortRemoved"), 2u);
    EXPECT_EQ(ReadCounter(L"ShortBytes"), static_cast<uint32_t>(gone + archive));
}

// A shortcut another program holds open, without any sharing, stays listed, and the log and the
// message say why in the words of the removal gate.
TEST(StartMenuWindow, AShortcutHeldOpenIsLoggedWithTheGatesReason) {
    ShortcutEnv env;
    env.Fixture();
    std::wstring reason;
    {
        TfrmStartMenu f;
        f.Show();
        ShortcutEnv::DriveX(f);
        f.cmdGo.Click();
        ASSERT_EQ(f.lvLinks.Count(), 3);
        f.Removal.optDelete.SetChecked(true);
        f.Removal.cbConfirm.SetChecked(false);
        UniqueHandle held(::CreateFileW(L"X:\\Links\\Editor.lnk", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.valid());
        RemovalResult probe = RemovalGate(std::make_shared<ProtectedFolders>()).Delete(L"X:\\Links\\Editor.lnk");
        ASSERT_EQ(probe.outcome, RemovalOutcome::Failed);
        reason = probe.reason;
        ShortcutEnv::SelectOnly(f, L"Editor");
        f.cmdRemove.Click();
        held.reset();
        EXPECT_TRUE(FileExists(L"X:\\Links\\Editor.lnk"));
        EXPECT_GE(ShortcutEnv::Row(f, L"Editor"), 0);
        EXPECT_EQ(f.Session.RemovedCount, 0);
        EXPECT_NE(env.dialogs.Last().text.find(reason), std::wstring::npos) << Narrow(env.dialogs.Last().text);
        f.Close();
    }
    std::string line =
        Narrow(L"  Unable to remove \"X:\\Links\\Editor.lnk\".  The file could not be removed: " + reason + L".\r\n");
    EXPECT_TRUE(Contains(env.Log(), line)) << line << env.Log();
}

TEST(StartMenuWindow, StartMenuOnlyAndItsEmptiedGroups) {
    ShortcutEnv env;
    ScratchFolder dir;
    std::wstring menu = dir.MakeDir(L"Start Menu");
    dir.MakeDir(L"Start Menu\\Programs\\Old Game");
    MakeShortcut(menu + L"Programs\\Old Game\\Game.lnk", L"X:\\Games\\game.exe");
    MakeShortcut(menu + L"Top.lnk", L"X:\\Games\\top.exe");
    env.x.WriteFile(L"Elsewhere\\Other.lnk", "");
    MakeShortcut(L"X:\\Elsewhere\\Other.lnk", L"X:\\Games\\other.exe");
    TfrmStartMenu f;
    f.StartMenus = {menu};
    f.Show();
    ShortcutEnv::DriveX(f);
    f.cbStartMenu.Click();
    EXPECT_TRUE(f.cbCleanAfter.Visible());
    EXPECT_FALSE(f.DiskListView1.Visible());
    f.cmdGo.Click();
    EXPECT_EQ(f.ScannedFolders(), (std::vector<std::wstring>{menu}));
    EXPECT_EQ(ShortcutEnv::Names(f), (std::vector<std::wstring>{L"Game", L"Top"}));
    f.Removal.optDelete.SetChecked(true);
    f.mnuRemoveAll.Click();
    EXPECT_EQ(f.lvLinks.Count(), 0);
    EXPECT_FALSE(f.tb.Visible());
    EXPECT_FALSE(DirectoryExists(menu + L"Programs\\Old Game"));
    EXPECT_TRUE(DirectoryExists(menu + L"Programs"));   // only the shortcut's own folder is looked at
    EXPECT_TRUE(DirectoryExists(menu));
    f.Close();
}

// The shell's own folders are never removed as emptied groups, however their names are spelled;
// an ordinary group that the removal empties goes and is logged. The user's shell folders are
// pointed at a scratch Start Menu (the registry is the test's own).
TEST(StartMenuWindow, TheShellsOwnFoldersStayWhenTheirLastShortcutsGo) {
    ShortcutEnv env;
    ScratchFolder dir;
    std::wstring menu = dir.MakeDir(L"Start Menu");
    std::wstring programs = dir.MakeDir(L"Start Menu\\Programs");
    std::wstring startup = dir.MakeDir(L"Start Menu\\Programs\\StartUp");
    std::wstring admin = dir.MakeDir(L"Start Menu\\Programs\\Administrative Tools");
    std::wstring game = dir.MakeDir(L"Start Menu\\Programs\\Old Game");
    {
        RegKey shell = OpenKey(HKEY_CURRENT_USER,
                               L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", true);
        SetString(shell.get(), L"Start Menu", ExcludeTrailingBackslash(menu));
        SetString(shell.get(), L"Programs", ExcludeTrailingBackslash(programs));
        SetString(shell.get(), L"Startup", ExcludeTrailingBackslash(ShortPathName(startup)));   // another spelling
        SetString(shell.get(), L"Administrative Tools", ExcludeTrailingBackslash(admin));
    }
    ASSERT_FALSE(StartMenuFolders().empty());
    ASSERT_TRUE(SameText(StartMenuFolders()[0], menu));
    MakeShortcut(startup + L"Tool.lnk", L"X:\\Gone\\tool.exe");
    MakeShortcut(admin + L"Console.lnk", L"X:\\Gone\\console.exe");
    MakeShortcut(game + L"Game.lnk", L"X:\\Gone\\game.exe");
    {
        TfrmStartMenu f;
        f.StartMenus = {menu};
        f.Show();
        f.cbStartMenu.Click();
        ASSERT_TRUE(f.cbCleanAfter.Checked());
        f.cmdGo.Click();
        ASSERT_EQ(ShortcutEnv::Names(f), (std::vector<std::wstring>{L"Console", L"Game", L"Tool"}));
        f.Removal.optDelete.SetChecked(true);
        f.mnuRemoveAll.Click();
        EXPECT_EQ(f.lvLinks.Count(), 0);
        EXPECT_TRUE(DirectoryExists(startup));
        EXPECT_TRUE(DirectoryExists(admin));
        EXPECT_FALSE(DirectoryExists(game));
        f.Close();
    }
    std::string log = env.Log();
    EXPECT_TRUE(Contains(log, "  Removing empty Start Menu group: " + Narrow(ExcludeTrailingBackslash(game)) + "\r\n"))
        << log;
    EXPECT_FALSE(Contains(log, "StartUp\r\n")) << log;
}

TEST(StartMenuWindow, OptionsDrivesSortAndHelp) {
    ShortcutEnv env;
    env.x.WriteFile(L"a\\a.lnk", "");
    MakeShortcut(L"X:\\a\\a.lnk", L"X:\\gone\\lower.exe");
    MakeShortcut(L"X:\\a\\b.lnk", L"X:\\GONE\\UPPER.EXE");
    {
        TfrmStartMenu f;
        f.Show();   // the first showing checks every fixed drive (but the host's root, Z: under Wine)
        bool anyFixed = false;
        for (int i = 0; i < f.DiskListView1.Count(); ++i)
            if (f.DiskListView1.RowDriveType(i) == DRIVE_FIXED && DriveLetterOfCaption(f.DiskListView1.ItemText(i)) != L'Z') {
                anyFixed = true;
                EXPECT_TRUE(f.DiskListView1.Checked(i));
            }
        EXPECT_TRUE(anyFixed);
        ShortcutEnv::DriveX(f);
        f.cmdGo.Click();
        ASSERT_EQ(f.lvLinks.Count(), 2);
        f.lvLinksColumnClick(1);   // ordinal: upper case first
        EXPECT_EQ(f.lvLinks.ItemText(0, 1), L"X:\\GONE\\UPPER.EXE");
        f.lvLinksColumnClick(0);
        EXPECT_EQ(f.lvLinks.ItemText(0, 0), L"a");

        // Leaving "Removal" with the move option and no folder is refused.
        f.PageControl1.SetActivePage(f.TabSheet2);
        env.dialogs.AnswerCancel();   // the folder chooser that opens with the option
        f.Removal.optMove.Click();
        EXPECT_EQ(env.dialogs.Last().kind, ui::DialogRequest::Folder);
        EXPECT_TRUE(f.Removal.deMove.Enabled());
        f.PageControl1.SetActivePage(f.TabSheet1);
        EXPECT_EQ(f.PageControl1.ActivePage(), &f.TabSheet2);
        EXPECT_EQ(env.dialogs.Last().text,
                  L"You must specify a valid folder to move files to if you are going to use this removal option.");
        f.Removal.optRecycle.Click();
        EXPECT_FALSE(f.Removal.deMove.Enabled());
        f.PageControl1.SetActivePage(f.TabSheet1);
        EXPECT_EQ(f.PageControl1.ActivePage(), &f.TabSheet1);

        std::wstring topic;
        ui::SetHelpHandler([&](const std::wstring& t) { topic = t; });
        f.cmdHelp.Click();
        ui::SetHelpHandler({});
        EXPECT_EQ(topic, kStartMenuHelpTopic);
        f.cbExclude.SetChecked(false);
        f.Close();
    }
    {
        TfrmStartMenu f;
        f.Show();   // later openings restore the stored letters and options
        for (int i = 0; i < f.DiskListView1.Count(); ++i)
            EXPECT_EQ(f.DiskListView1.Checked(i), DriveLetterOfCaption(f.DiskListView1.ItemText(i)) == L'X');
        EXPECT_FALSE(f.cbExclude.Checked());
        f.Close();
    }
    EXPECT_TRUE(static_cast<bool>(DefaultNavigatorActions().shortcuts));
}

// The search adds its column of new targets; a new scan's rows have none, and the list shows
// the columns it opened with, the location again taking the room the others leave.
TEST(StartMenuWindow, ANewScanListsWithoutTheLastSearchsColumn) {
    ShortcutEnv env;
    env.Fixture();
    TfrmStartMenu f;
    std::vector<std::wstring> opened;
    for (int c = 0; c < f.lvLinks.ColumnCount(); ++c) opened.push_back(f.lvLinks.ColumnCaption(c));
    ShortcutEnv::ScanAndFind(f);
    ASSERT_EQ(f.lvLinks.ColumnCount(), 5);
    EXPECT_EQ(f.lvLinks.ColumnCaption(4), L"Possible New Target Location");
    int row = ShortcutEnv::Row(f, L"Editor");
    ASSERT_GE(row, 0);
    EXPECT_EQ(f.lvLinks.ItemText(row, 4), L"X:\\Apps\\Editor 2\\editor.exe");

    f.cmdGo.Click();
    std::vector<std::wstring> now;
    for (int c = 0; c < f.lvLinks.ColumnCount(); ++c) now.push_back(f.lvLinks.ColumnCaption(c));
    EXPECT_EQ(now, opened);
    row = ShortcutEnv::Row(f, L"Editor");
    ASSERT_GE(row, 0);
    EXPECT_EQ(f.lvLinks.ItemText(row, 3), L"Text editor");
    EXPECT_EQ(f.lvLinks.ItemText(row, 4), L"");
    RECT client{};
    ::GetClientRect(f.lvLinks.Handle(), &client);
    int total = 0;
    for (int c = 0; c < f.lvLinks.ColumnCount(); ++c) total += ListView_GetColumnWidth(f.lvLinks.Handle(), c);
    EXPECT_GE(total, client.right - client.left - ::GetSystemMetrics(SM_CXVSCROLL) - 2)
        << "the location fills the list";
    f.FindMoved();   // and the search brings its column back
    EXPECT_EQ(f.lvLinks.ColumnCount(), 5);
    f.Close();
}

// Every option of both pages shows its whole caption inside the page.
TEST(StartMenuWindow, EveryOptionFitsItsPage) {
    ShortcutEnv env;
    TfrmStartMenu f;
    for (ui::TabPage* page : {&f.TabSheet1, &f.TabSheet2}) {
        RECT pageRect{};
        ::GetClientRect(page->Handle(), &pageRect);
        for (HWND c = ::GetWindow(page->Handle(), GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            wchar_t cls[32] = L"";
            ::GetClassNameW(c, cls, 32);
            LONG_PTR style = ::GetWindowLongPtrW(c, GWL_STYLE);
            LONG_PTR kind = style & BS_TYPEMASK;
            if (::lstrcmpiW(cls, L"Button") != 0 || (kind != BS_AUTOCHECKBOX && kind != BS_AUTORADIOBUTTON)) continue;
            wchar_t text[256] = L"";
            ::GetWindowTextW(c, text, 256);
            RECT r{};
            ::GetWindowRect(c, &r);
            ::MapWindowPoints(nullptr, page->Handle(), reinterpret_cast<POINT*>(&r), 2);
            EXPECT_LE(r.right, pageRect.right) << testing::PrintToString(std::wstring(text));
            // The caption beside the box, wrapped where the control wraps.
            HDC dc = ::GetDC(c);
            HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(c, WM_GETFONT, 0, 0)));
            int room = (r.right - r.left) - ::GetSystemMetrics(SM_CXMENUCHECK) - ui::Scale(4);
            RECT need{0, 0, room, 0};
            ::DrawTextW(dc, text, -1, &need, DT_CALCRECT | ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE));
            ::SelectObject(dc, old);
            ::ReleaseDC(c, dc);
            EXPECT_LE(need.right, room) << testing::PrintToString(std::wstring(text));
            EXPECT_LE(need.bottom, r.bottom - r.top) << testing::PrintToString(std::wstring(text));
        }
    }
    f.Close();
}

TEST(StartMenuWindow, Showcase) {
    wchar_t name[32] = L"";
    if (!::GetEnvironmentVariableW(L"KES_SHOW", name, 32) || std::wstring(name) != L"shortcuts")
        GTEST_SKIP() << "KES_SHOW=shortcuts not set";
    ShortcutEnv env;
    env.Fixture();
    MakeShortcut(L"X:\\Links\\Spreadsheet.lnk", L"X:\\Office\\calc.exe");
    env.x.WriteFile(L"Programs\\Office 2\\calc.exe", "MZ");
    // Found but uncertain, found twice, and another program's file of the same name (not offered).
    MakeShortcut(L"X:\\Links\\Photo Viewer.lnk", L"C:\\Program Files\\PhotoView\\view.exe");
    env.x.WriteFile(L"Misc\\Stuff\\view.exe", "MZ");
    MakeShortcut(L"X:\\Links\\Sync Tool.lnk", L"C:\\Old\\synctool.exe");
    env.x.WriteFile(L"Backup\\A\\synctool.exe", "MZ");
    env.x.WriteFile(L"Backup\\B\\synctool.exe", "MZ");
    MakeShortcut(L"X:\\Links\\Uninstall Old Game.lnk", L"C:\\Program Files\\OldGame\\uninst.exe");
    env.x.WriteFile(L"Program Files\\NoteTaker\\uninst.exe", "MZ");
    // One program's shortcut in the menu and in the StartUp folder: told apart by their location.
    const std::wstring menu = L"Users\\Pat\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\";
    env.x.WriteFile(menu + L"StartUp\\notes.txt");
    for (const std::wstring& folder : {menu, menu + L"StartUp\\"})
        MakeShortcut(L"X:\\" + folder + L"My.Tool.lnk", L"C:\\Program Files\\My Tool\\mytool.exe");
    TfrmStartMenu f;
    ShortcutEnv::ScanAndFind(f);
    RECT r;
    ::GetWindowRect(f.Handle(), &r);
    ::SetWindowPos(f.Handle(), nullptr, 0, 0, 1150, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);   // room for every column
    f.Center();
    // KES_SHOW_PAGE=fixed shows the list after "Fix All": the uncertain rows are still there;
    // KES_SHOW_PAGE=removal shows the Removal page; KES_SHOW_PAGE=startmenu the options of
    // "Only scan Start Menu"; KES_SHOW_PAGE=rescan the list of a new scan after the search.
    wchar_t page[16] = L"";
    if (::GetEnvironmentVariableW(L"KES_SHOW_PAGE", page, 16) && std::wstring(page) == L"fixed") f.mnuFixall.Click();
    if (std::wstring(page) == L"removal") f.PageControl1.SetActivePage(f.TabSheet2);
    if (std::wstring(page) == L"startmenu") f.cbStartMenu.Click();
    if (std::wstring(page) == L"rescan") f.cmdGoClick();
    SizeForShowcase(f.Handle());
    f.lvLinks.EnsureVisible(f.lvLinks.Count() - 1);   // the two shortcuts of one name
    PumpUntil([] { return false; }, 6000);
    f.Close();
}
