#include <gtest/gtest.h>
#include <algorithm>
#include "core/common.h"
#include "core/errors.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/removal.h"
#include "core/winhandle.h"
#include "core/shellopen.h"
#include "tests/support/testenv.h"
#include "tools/dupes/FindDupes.h"
#include "ui/dialogs.h"
#include "widgets/Hint.h"
#include "widgets/checkedlist.h"
#include "widgets/commontools.h"

using namespace kestest;

namespace {

// A private registry, the program folder (logs, result files) in a scratch folder, drive X:.
struct DupesEnv {
    ScratchRegistry reg;
    ScratchFolder program;
    ExtraDrive x{L'X'};
    ui::DialogScript dialogs;
    std::vector<std::wstring> opened;
    ShellOpener oldOpener;
    DupesEnv() {
        SetProgramFolderOverride(program.path());
        WriteRegBool(kHintsKey, L"All", false);
        oldOpener = SetShellOpener([this](const std::wstring& t, const std::wstring&, const std::wstring&) {
            opened.push_back(t);
            return true;
        });
    }
    ~DupesEnv() {
        SetShellOpener(oldOpener);
        SetProgramFolderOverride(L"");
    }
    std::string Log() const { return ReadTextFile(program.path() + kLogManualDupes); }
    static void DriveX(TfrmFindDupes& f) {
        for (int i = 0; i < f.DiskListView1.Count(); ++i)
            f.DiskListView1.SetChecked(i, DriveLetterOfCaption(f.DiskListView1.ItemText(i)) == L'X');
    }
    // Size only: the test files are written within the same second or not, as it happens.
    static void SizeOnly(TfrmFindDupes& f) { f.chkCheckFileTimestamp.SetChecked(false); }
    static std::vector<std::wstring> Rows(const TfrmFindDupes& f) {
        std::vector<std::wstring> r;
        for (int i = 0; i < f.FileListView1.Count(); ++i) r.push_back(f.FileListView1.ItemText(i));
        return r;
    }
    static int RowOf(const TfrmFindDupes& f, const std::wstring& caption) {
        for (int i = 0; i < f.FileListView1.Count(); ++i)
            if (f.FileListView1.ItemText(i) == caption) return i;
        return -1;
    }
    static void Select(TfrmFindDupes& f, std::initializer_list<const wchar_t*> captions) {
        f.FileListView1.SelectAll(false);
        for (const wchar_t* c : captions) f.FileListView1.SetSelected(RowOf(f, c), true);
    }
    // Two groups on X: one of three 3,000-byte files and one of two 100-byte files, and a file of
    // the same size as the pair that differs from it.
    void WriteTwoGroups() const {
        for (const wchar_t* n : {L"A\\big.dat", L"B\\big.dat", L"C\\big copy.dat"}) x.WriteFile(n, std::string(3000, 'b'));
        for (const wchar_t* n : {L"A\\small.txt", L"B\\small.txt"}) x.WriteFile(n, std::string(100, 's'));
        x.WriteFile(L"C\\other.txt", std::string(100, 'o'));
    }
};

const std::wstring H = kGroupHeaderCaption;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(FindDupesWindow, FirstOpeningDefaultsAndStoredOptions) {
    DupesEnv env;
    {
        TfrmFindDupes f;
        EXPECT_EQ(f.Caption(), kDupesCaption);
        EXPECT_EQ(f.pg.PageCount(), 6);
        EXPECT_TRUE(f.chkCheckFileTimestamp.Checked());
        EXPECT_FALSE(f.chkCheckFilename.Checked());
        EXPECT_TRUE(f.chkCheckFilesize.Checked());
        EXPECT_FALSE(f.chkFloppyIsMaster.Checked());
        EXPECT_TRUE(f.chkSkipSysbckup.Checked() && f.chkSkipDesktopFolders.Checked() && f.chkSkipEmptyFiles.Checked());
        EXPECT_EQ(f.lvFiles.Count(), 11);
        EXPECT_EQ(f.lvFiles.CheckedCount(), 11);
        EXPECT_EQ(f.lvFolders.Count() + f.lvExclude.Count() + f.lvXFiles.Count(), 0);
        EXPECT_TRUE(f.Removal.optRecycle.Checked());
        EXPECT_TRUE(f.Removal.cbConfirm.Checked());
        EXPECT_TRUE(f.optAllFiles.Checked() && f.optAllFolders.Checked());
        EXPECT_FALSE(f.lvFiles.Visible());
        EXPECT_EQ(f.DiskListView1.CheckedCount(), 0);   // "---": no drive yet
        f.Show();   // the first showing checks the fixed drives
        EXPECT_NE(f.DiskListView1.CheckedCount(), 0);
        env.DriveX(f);
        f.chkCheckFilename.SetChecked(true);
        f.Removal.optDelete.SetChecked(true);
        f.btnExit.Click();
    }
    EXPECT_EQ(ReadRegString(kDupeListKey, L"DriveList"), L"X");
    EXPECT_EQ(ReadRegString(kDupeListKey, L"CheckFileName"), L"1");
    EXPECT_EQ(ReadRegString(kDupeListKey, L"SkipEmptyFiles"), L"1");
    EXPECT_EQ(ReadRegString(kDupeListKey, L"RemoveType"), L"2");
    // Opening and closing without removing anything: the session blocks and 0 on both counters.
    std::string log = env.Log();
    EXPECT_TRUE(Contains(log, "SESSION START: "));
    EXPECT_TRUE(Contains(log, "CLOSE SESSION: "));
    EXPECT_TRUE(Contains(log, "NUMBER OF DUPLICATE FILES REMOVED: 0\r\n" + Narrow(TotalSpaceLine(0))));
    EXPECT_EQ(ReadCounter(L"DupeFiles"), 0u);

    WriteRegString(kDupeListKey, L"CheckFileTime", L"0x0");
    WriteRegString(kDupeListKey, L"RemoveType", L"0x3");
    WriteRegString(kDupeListKey, L"SkipEmptyFiles", L"nonsense");   // unreadable: the default
    TfrmFindDupes again;
    EXPECT_FALSE(again.chkCheckFileTimestamp.Checked());
    EXPECT_TRUE(again.chkSkipEmptyFiles.Checked());
    EXPECT_TRUE(again.Removal.optMove.Checked());
    EXPECT_EQ(again.DiskListView1.GetSelectedDrives().size(), 0u);
    EXPECT_EQ(again.DiskListView1.CheckedCount(), 1);
    again.Close();
}

TEST(FindDupesWindow, SearchListsGroupsWithTotals) {
    DupesEnv env;
    env.WriteTwoGroups();
    TfrmFindDupes f;
    env.DriveX(f);
    env.SizeOnly(f);
    f.btnSearch.Click();
    EXPECT_EQ(f.btnSearch.Text(), L"&Scan");
    EXPECT_EQ(env.Rows(f), (std::vector<std::wstring>{H, L"x:\\a\\big.dat", L"x:\\b\\big.dat", L"x:\\c\\big copy.dat", L"",
                                                      H, L"x:\\a\\small.txt", L"x:\\b\\small.txt"}));
    EXPECT_EQ(f.FileListView1.ItemText(1, 1), L"3000");
    EXPECT_EQ(f.NumFiles(), 5);
    EXPECT_EQ(f.DuplicateBytes, 2 * 3000 + 100);
    EXPECT_EQ(f.StatusBar1.PanelText(0), L"Scan complete");
    EXPECT_EQ(f.StatusBar1.PanelText(1), FoundTotalsText(6100, 5));
    EXPECT_TRUE(f.ToolBarShown());
    EXPECT_EQ(f.FileListView1.SelectedIndex(), 1);   // the first file row
    std::string log = env.Log();
    EXPECT_TRUE(Contains(log, "  Scanning for duplicate files\r\n"));
    EXPECT_TRUE(Contains(log, "  Scan complete: 5 duplicate files found.\r\n"));

    // A header row selected with file rows is deselected at once.
    f.FileListView1.SetSelected(0, true);
    f.FileListView1.SetSelected(2, true);
    EXPECT_EQ(f.FileListView1.SelectedIndices(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(f.cmdDelete.Enabled());
    EXPECT_FALSE(f.cmdView.Enabled());
    f.Close();
}

TEST(FindDupesWindow, RequirementsAndFolderListAreCheckedFirst) {
    DupesEnv env;
    env.x.WriteFile(L"Data\\a.txt", "same");
    env.x.WriteFile(L"Data\\Old\\a.txt", "same");
    env.x.WriteFile(L"Other\\a.txt", "same");
    TfrmFindDupes f;
    env.DriveX(f);
    for (auto* c : {&f.chkCheckFileTimestamp, &f.chkCheckFilename, &f.chkCheckFilesize}) c->SetChecked(false);
    f.btnSearch.Click();
    ASSERT_EQ(env.dialogs.Count(), 1u);
    EXPECT_EQ(env.dialogs.Last().text.substr(0, 57), L"You have not selected any requirements for duplicate matc");
    EXPECT_EQ(f.pg.ActivePage(), &f.TabSheet5);
    EXPECT_TRUE(f.WalkedRoots().empty());
    EXPECT_FALSE(Contains(env.Log(), "Scanning for duplicate files"));

    f.chkCheckFilesize.SetChecked(true);
    f.optFolderNames.Click();
    f.btnSearch.Click();
    EXPECT_EQ(env.dialogs.Last().text.substr(0, 45), L"You have chosen to scan only within certain f");
    EXPECT_EQ(f.pg.ActivePage(), &f.TabSheet4);

    env.dialogs.ClearSeen();
    AddFolderItem(f.lvFolders, L"X:\\Data\\Old\\", true, false, kImgFolderRow);
    AddFolderItem(f.lvFolders, L"X:\\Data\\", true, false, kImgFolderRow);
    env.dialogs.ClearSeen();
    f.btnSearch.Click();
    ASSERT_EQ(env.dialogs.Count(), 1u);
    EXPECT_EQ(env.dialogs.Last().text, L"In Folders to Scan: \r\rX:\\Data\\Old\\ is a subfolder of X:\\Data\\ and has "
                                       L"therefore been disabled from this scan.");
    EXPECT_FALSE(f.lvFolders.Checked(0));
    EXPECT_EQ(f.WalkedRoots(), std::vector<std::wstring>{L"X:\\Data\\"});   // the drive selection plays no part
    EXPECT_EQ(env.Rows(f), (std::vector<std::wstring>{H, L"x:\\data\\a.txt", L"x:\\data\\old\\a.txt"}));
    f.Close();
}

TEST(FindDupesWindow, RemovalKeepsTheLastCopyAndCountsOnlyWhatIsGone) {
    DupesEnv env;
    env.WriteTwoGroups();
    {
        TfrmFindDupes f;
        env.DriveX(f);
        env.SizeOnly(f);
        f.Show();
        env.DriveX(f);
        f.btnSearch.Click();
        ASSERT_EQ(f.NumFiles(), 5);

        // No at the confirmation: nothing happens.
        env.Select(f, {L"x:\\a\\big.dat"});
        env.dialogs.Answer(ui::MsgResult::No);
        f.cmdDelete.Click();
        EXPECT_EQ(f.NumFiles(), 5);
        EXPECT_TRUE(FileExists(L"X:\\A\\big.dat"));

        // One of three: a group of two is left.
        env.Select(f, {L"x:\\a\\big.dat"});
        f.cmdDelete.Click();
        EXPECT_FALSE(FileExists(L"X:\\A\\big.dat"));
        EXPECT_EQ(env.Rows(f), (std::vector<std::wstring>{H, L"x:\\b\\big.dat", L"x:\\c\\big copy.dat", L"", H,
                                                          L"x:\\a\\small.txt", L"x:\\b\\small.txt"}));
        EXPECT_EQ(f.RemovedFiles, 1);
        EXPECT_EQ(f.RemovedBytes, 3000);

        // Every row of the small group: the first copy stays, the user is told, the group goes.
        env.dialogs.ClearSeen();
        env.Select(f, {L"x:\\a\\small.txt", L"x:\\b\\small.txt"});
        f.cmdDelete.Click();
        EXPECT_TRUE(FileExists(L"X:\\A\\small.txt"));
        EXPECT_FALSE(FileExists(L"X:\\B\\small.txt"));
        EXPECT_NE(env.dialogs.Last().text.find(L"x:\\a\\small.txt"), std::wstring::npos);
        EXPECT_EQ(env.Rows(f), (std::vector<std::wstring>{H, L"x:\\b\\big.dat", L"x:\\c\\big copy.dat"}));

        // A file that cannot be removed (held open) is neither counted nor dropped.
        UniqueHandle hold(::CreateFileW(L"X:\\B\\big.dat", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(hold.valid());
        f.Removal.optDelete.SetChecked(true);
        env.Select(f, {L"x:\\b\\big.dat"});
        env.dialogs.ClearSeen();
        f.cmdDelete.Click();
        hold.reset();
        EXPECT_TRUE(FileExists(L"X:\\B\\big.dat"));
        EXPECT_EQ(f.NumFiles(), 2);
        EXPECT_EQ(f.RemovedFiles, 2);
        EXPECT_NE(env.dialogs.Last().text.find(L"could not be removed"), std::wstring::npos);

        // Moving to a folder that does not exist moves nothing and says so.
        f.Removal.optMove.SetChecked(true);
        f.Removal.deMove.SetText(L"X:\\Nowhere");
        env.Select(f, {L"x:\\c\\big copy.dat"});
        int64_t before = f.RemovedFiles;
        f.cmdDelete.Click();
        EXPECT_TRUE(FileExists(L"X:\\C\\big copy.dat"));
        EXPECT_EQ(f.RemovedFiles, before);
        EXPECT_NE(env.dialogs.Last().text.find(L"does not exist"), std::wstring::npos);
        EXPECT_EQ(f.StatusBar1.PanelText(1).substr(0, 23), L"Total space recovered: ");
        f.Close();
    }
    std::string log = env.Log();
    EXPECT_TRUE(Contains(log, "  Moving to recycle bin: x:\\a\\big.dat\r\n"));
    EXPECT_TRUE(Contains(log, "  Moving to recycle bin: x:\\b\\small.txt\r\n"));
    EXPECT_FALSE(Contains(log, "Moving to recycle bin: x:\\a\\small.txt"));
    EXPECT_GE(ReadCounter(L"DupeFiles"), 2u);
    EXPECT_GE(ReadCounter(L"DupeBytes"), 3100u);
}

// A file another program holds open stays where it is, and the log says why in the words of the
// removal gate. It is shared for reading only: a file nobody may read cannot be compared with
// the copy that stays, and is kept for that reason before any removal is tried.
TEST(FindDupesWindow, AFileHeldOpenIsLoggedWithTheGatesReason) {
    DupesEnv env;
    env.WriteTwoGroups();
    std::wstring reason;
    {
        TfrmFindDupes f;
        env.SizeOnly(f);
        f.Show();
        env.DriveX(f);
        f.btnSearch.Click();
        ASSERT_EQ(f.NumFiles(), 5);
        f.Removal.cbConfirm.SetChecked(false);
        f.Removal.optDelete.SetChecked(true);
        UniqueHandle hold(
            ::CreateFileW(L"X:\\B\\big.dat", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(hold.valid());
        RemovalResult probe = RemovalGate(std::make_shared<ProtectedFolders>()).Delete(L"X:\\B\\big.dat");
        ASSERT_EQ(probe.outcome, RemovalOutcome::Failed);
        reason = probe.reason;
        env.Select(f, {L"x:\\b\\big.dat"});
        f.cmdDelete.Click();
        hold.reset();
        EXPECT_TRUE(FileExists(L"X:\\B\\big.dat"));
        EXPECT_EQ(f.RemovedFiles, 0);
        EXPECT_NE(env.dialogs.Last().text.find(reason), std::wstring::npos) << Narrow(env.dialogs.Last().text);
        f.Close();
    }
    std::string line = Narrow(L"  Unable to remove \"x:\\b\\big.dat\".  The file could not be removed: " + reason + L".\r\n");
    EXPECT_TRUE(Contains(env.Log(), line)) << line << env.Log();
}

TEST(FindDupesWindow, ResultFilesAreReloadedAtTheNextOpening) {
    DupesEnv env;
    env.WriteTwoGroups();
    {
        TfrmFindDupes f;
        env.DriveX(f);
        env.SizeOnly(f);
        f.btnSearch.Click();
        f.Close();   // writes the result files
    }
    ASSERT_TRUE(FileExists(env.program / kDuplicateFilesName));
    // The new list renamed to the list of known duplicates.
    std::string fresh = ReadTextFile(env.program / kNewDuplicateFilesName);
    WriteTextFile(env.program / kFilesToSkipName, fresh.substr(0, fresh.find("\r\n")) + "\r\n");
    {
        TfrmFindDupes f;
        env.dialogs.ClearSeen();
        f.Timer1Timer();   // Yes to both questions
        ASSERT_EQ(env.dialogs.Count(), 2u);
        EXPECT_EQ(env.dialogs.Seen()[0].caption, L"Find Duplicate Files - list of known duplicates to skip found");
        EXPECT_EQ(env.dialogs.Seen()[1].caption, L"Find Duplicate Files - existing list found");
        EXPECT_EQ(env.dialogs.Seen()[1].text.find(L"A list of duplicate files was found from a\rprevious session on 2"), 0u);
        EXPECT_EQ(f.KnownDuplicates.size(), 1u);
        EXPECT_TRUE(f.Reloaded());
        EXPECT_EQ(f.NumFiles(), 5);
        EXPECT_EQ(f.DuplicateBytes, 6100);
        EXPECT_EQ(f.StatusBar1.PanelText(0), L"Duplicates read from file...");
        EXPECT_EQ(f.StatusBar1.PanelText(1), FoundTotalsText(6100, 5));
        EXPECT_EQ(f.FileListView1.ItemText(1, 1), L"3000");
        EXPECT_TRUE(Contains(env.Log(), "  Loading previous list of duplicates from "));

        // Since then one copy changed (same size): its partner is no longer a duplicate.
        env.x.WriteFile(L"B\\small.txt", std::string(100, 'z'));
        env.Select(f, {L"x:\\a\\small.txt"});
        f.cmdDelete.Click();
        EXPECT_TRUE(FileExists(L"X:\\A\\small.txt"));
        EXPECT_EQ(f.RemovedFiles, 0);

        // A known duplicate is not found again (and the changed pair is no group any more).
        env.DriveX(f);
        env.SizeOnly(f);
        f.btnSearch.Click();
        EXPECT_EQ(env.Rows(f), (std::vector<std::wstring>{H, L"x:\\b\\big.dat", L"x:\\c\\big copy.dat"}));
        f.Close();
    }
    // A damaged file: nothing to list, no crash.
    WriteTextFile(env.program / kDuplicateFilesName, "\"---- Duplicate File Group ----\"\r\n\"x:\\a");
    ::DeleteFileW((env.program / kFilesToSkipName).c_str());   // the test's own scratch file
    TfrmFindDupes f;
    f.Timer1Timer();
    EXPECT_EQ(env.Rows(f), std::vector<std::wstring>{});
    EXPECT_FALSE(f.ToolBarShown());
    f.Close();
}

TEST(FindDupesWindow, ViewPropertiesAndExclude) {
    DupesEnv env;
    env.x.WriteFile(L"A\\tool.exe", "MZ not really a program");
    env.x.WriteFile(L"B\\tool.exe", "MZ not really a program");
    env.x.WriteFile(L"A\\notes.txt", "notes");
    env.x.WriteFile(L"B\\notes.txt", "notes");
    env.x.WriteFile(L"C\\notes.txt", "notes");
    TfrmFindDupes f;
    env.DriveX(f);
    env.SizeOnly(f);
    std::vector<std::wstring> props;
    f.ShowProperties = [&](const std::wstring& p, HWND) {
        props.push_back(p);
        return true;
    };
    f.btnSearch.Click();
    ASSERT_EQ(f.NumFiles(), 5);
    // A program is never opened: its properties are shown.
    env.Select(f, {L"x:\\a\\tool.exe"});
    f.cmdView.Click();
    EXPECT_TRUE(env.opened.empty());
    EXPECT_EQ(props, std::vector<std::wstring>{L"x:\\a\\tool.exe"});
    env.Select(f, {L"x:\\a\\notes.txt"});
    f.cmdView.Click();
    EXPECT_EQ(env.opened, std::vector<std::wstring>{L"x:\\a\\notes.txt"});

    // A vanished file: the message, its row goes and its group of two with it.
    ::DeleteFileW(L"X:\\A\\tool.exe");   // the test's own file on the test drive
    env.Select(f, {L"x:\\a\\tool.exe"});
    f.cmdPropertiesClick();
    EXPECT_EQ(env.dialogs.Last().text, L"The file you have selected no longer exists.");
    EXPECT_EQ(env.RowOf(f, L"x:\\b\\tool.exe"), -1);
    EXPECT_EQ(env.Rows(f)[0], H);

    env.Select(f, {L"x:\\c\\notes.txt"});
    f.cmdExclude.Click();
    ASSERT_EQ(f.lvExclude.Count(), 1);
    EXPECT_EQ(f.lvExclude.ItemText(0), L"x:\\c\\");
    EXPECT_TRUE(f.lvExclude.Checked(0));
    f.btnSearch.Click();
    EXPECT_EQ(f.NumFiles(), 2);
    f.Close();
}

// A file no program shows: the message names it and the reason, and View stays for the next file.
TEST(FindDupesWindow, ViewingAFileWithoutAViewerIsSaidAndViewStays) {
    DupesEnv env;
    env.x.WriteFile(L"A\\data.qqz", "payload");
    env.x.WriteFile(L"B\\data.qqz", "payload");
    TfrmFindDupes f;
    env.DriveX(f);
    env.SizeOnly(f);
    f.btnSearch.Click();
    ASSERT_EQ(f.NumFiles(), 2);
    ShellOpener envOpener = SetShellOpener([&](const std::wstring& t, const std::wstring&, const std::wstring&) {
        env.opened.push_back(t);
        ::SetLastError(ERROR_NO_ASSOCIATION);
        return false;
    });
    env.Select(f, {L"x:\\a\\data.qqz"});
    size_t before = env.dialogs.Count();
    f.cmdView.Click();
    ASSERT_EQ(env.dialogs.Count(), before + 1);
    EXPECT_NE(env.dialogs.Last().text.find(L"\"x:\\a\\data.qqz\""), std::wstring::npos) << env.dialogs.Last().text;
    EXPECT_NE(env.dialogs.Last().text.find(SystemErrorText(ERROR_NO_ASSOCIATION)), std::wstring::npos);
    EXPECT_TRUE(f.cmdView.Enabled());
    env.Select(f, {L"x:\\b\\data.qqz"});
    EXPECT_TRUE(f.cmdView.Enabled());
    f.cmdView.Click();
    EXPECT_EQ(env.opened, (std::vector<std::wstring>{L"x:\\a\\data.qqz", L"x:\\b\\data.qqz"}));
    SetShellOpener(envOpener);
    f.Close();
}

TEST(FindDupesWindow, MasterDriveFiltersTheOtherDrives) {
    DupesEnv env;
    ExtraDrive v{L'V'};
    v.WriteFile(L"master.txt", "12345");
    env.x.WriteFile(L"a.txt", "12345");
    env.x.WriteFile(L"Sub\\b.txt", "12345");
    env.x.WriteFile(L"c.txt", "123456");   // a pair of a size the master drive does not hold
    env.x.WriteFile(L"d.txt", "123456");
    TfrmFindDupes f;
    f.MasterDrive = L'V';
    for (int i = 0; i < f.DiskListView1.Count(); ++i) {
        wchar_t c = DriveLetterOfCaption(f.DiskListView1.ItemText(i));
        f.DiskListView1.SetChecked(i, c == L'X' || c == L'V');
    }
    env.SizeOnly(f);
    f.chkFloppyIsMaster.SetChecked(true);
    f.btnSearch.Click();
    EXPECT_EQ(f.WalkedRoots(), (std::vector<std::wstring>{L"V:\\", L"X:\\"}));
    EXPECT_EQ(env.Rows(f), (std::vector<std::wstring>{H, L"v:\\master.txt", L"x:\\a.txt", L"x:\\sub\\b.txt"}));
    // Without the option every drive is walked alike.
    f.chkFloppyIsMaster.SetChecked(false);
    f.btnSearch.Click();
    EXPECT_EQ(f.NumFiles(), 5);
    f.Close();
}

TEST(FindDupesWindow, TheRemovalPageNeedsAnExistingMoveFolder) {
    DupesEnv env;
    TfrmFindDupes f;
    f.pg.SetActivePage(f.TabSheet6);
    env.dialogs.AnswerCancel();   // the folder chooser that choosing the method opens
    f.Removal.optMove.Click();
    EXPECT_TRUE(f.Removal.deMove.Enabled());
    f.Removal.deMove.SetText(L"");
    env.dialogs.ClearSeen();
    f.pg.SetActivePage(f.TabSheet1);
    EXPECT_EQ(f.pg.ActivePage(), &f.TabSheet6);
    EXPECT_EQ(env.dialogs.Last().text,
              L"You must specify a valid folder to move files to if you are going to use this removal option.");
    f.Removal.deMove.SetText(L"X:\\");
    f.pg.SetActivePage(f.TabSheet1);
    EXPECT_EQ(f.pg.ActivePage(), &f.TabSheet1);
    f.Removal.optRecycle.Click();
    EXPECT_FALSE(f.Removal.deMove.Enabled());
    f.Close();
}

// Z: reaches the test drive X: through the host's path: a folder searched under both letters
// lists nothing, and a result file of an earlier session that lists the file under both letters
// never costs its only copy, whichever rows are removed.
TEST(FindDupesWindow, OneFileUnderTwoDriveLettersIsNeverRemoved) {
    DupesEnv env;
    std::wstring only = env.x.WriteFile(L"Sub\\report.doc", std::string(500, 'r'));
    std::wstring host = HostRootPathOf(only);
    if (host.empty()) GTEST_SKIP() << "no drive here reaches X: a second way";
    {
        TfrmFindDupes f;
        env.SizeOnly(f);
        f.optFolderNames.Click();
        AddFolderItem(f.lvFolders, L"X:\\Sub\\", true, false, kImgFolderRow);
        AddFolderItem(f.lvFolders, ExtractFilePath(host), true, false, kImgFolderRow);
        f.btnSearch.Click();
        EXPECT_EQ(f.WalkedRoots().size(), 2u);
        EXPECT_EQ(env.Rows(f), std::vector<std::wstring>{});
        f.Close();
    }
    std::vector<ResultRow> rows, files;
    for (const auto& p : {only, host})
        files.push_back({LowerCase(p), {L"500", L"doc file", L"2024/05/10 12:00", L"   A", L"", L""}});
    AppendGroupRows(rows, files);
    std::wstring error;
    ASSERT_TRUE(WriteResultFiles(rows, env.program / kDuplicateFilesName, env.program / kNewDuplicateFilesName, error));
    TfrmFindDupes f;
    f.Timer1Timer();   // Yes: the list is reloaded
    ASSERT_EQ(f.NumFiles(), 2);
    f.FileListView1.SelectAll(true);
    env.dialogs.ClearSeen();
    f.cmdDelete.Click();
    EXPECT_TRUE(FileExists(only));
    EXPECT_EQ(f.RemovedFiles, 0);
    EXPECT_NE(env.dialogs.Last().text.find(L"were kept"), std::wstring::npos);
    f.Close();
}

// Windows' own files (the Windows folder against its system folder: notepad.exe, explorer.exe)
// are no duplicates to offer: the Windows folder is passed over, under any spelling.
TEST(FindDupesWindow, TheWindowsFolderIsPassedOverByDefault) {
    DupesEnv env;
    const std::wstring windows = IncludeTrailingBackslash(GetWindowsFolder());
    const std::string notepad = ReadTextFile(windows + L"notepad.exe");
    ASSERT_FALSE(notepad.empty());
    WriteTextFile(L"X:\\Tools\\notepad.exe", notepad);
    WriteTextFile(L"X:\\Tools\\Old\\notepad.exe", notepad);
    std::vector<std::wstring> spellings{windows};
    if (std::wstring host = HostRootPathOf(windows); !host.empty()) spellings.push_back(host);
    for (const auto& spelling : spellings) {
        TfrmFindDupes f;
        env.SizeOnly(f);
        f.optFolderNames.Click();
        AddFolderItem(f.lvFolders, spelling, true, false, kImgFolderRow);
        AddFolderItem(f.lvFolders, L"X:\\Tools\\", true, false, kImgFolderRow);
        f.btnSearch.Click();
        EXPECT_EQ(env.Rows(f), (std::vector<std::wstring>{H, L"x:\\tools\\notepad.exe", L"x:\\tools\\old\\notepad.exe"}))
            << Narrow(spelling);
        f.Close();
    }
}

// With the option on, the files of the Windows and program folders are searched, marked (also
// in a list reloaded at the next opening, found by the folder's identity) and removing one asks
// a question of its own.
TEST(FindDupesWindow, SystemAndProgramFilesAreMarkedAndAskedFor) {
    DupesEnv env;
    for (const wchar_t* n : {L"Sys\\app.dll", L"Sys\\Sub\\app.dll", L"Data\\app.dll"})
        env.x.WriteFile(n, std::string(700, 'l'));
    {
        TfrmFindDupes f;
        EXPECT_FALSE(f.chkIncludeSystemFolders.Checked());
        f.SystemFolders = {L"X:\\Sys\\"};
        env.DriveX(f);
        env.SizeOnly(f);
        f.btnSearch.Click();
        EXPECT_EQ(env.Rows(f), std::vector<std::wstring>{});
        f.chkIncludeSystemFolders.SetChecked(true);
        f.btnSearch.Click();
        ASSERT_EQ(env.Rows(f), (std::vector<std::wstring>{H, L"x:\\data\\app.dll", L"x:\\sys\\app.dll", L"x:\\sys\\sub\\app.dll"}));
        EXPECT_FALSE(f.IsSystemRow(1));
        EXPECT_TRUE(f.IsSystemRow(2) && f.IsSystemRow(3));
        f.Close();   // writes the result list; the option is remembered
    }
    EXPECT_EQ(ReadRegString(kDupeListKey, L"IncludeSystemFolders"), L"1");
    TfrmFindDupes f;
    EXPECT_TRUE(f.chkIncludeSystemFolders.Checked());
    const std::wstring host = HostRootPathOf(L"X:\\Sys\\");
    f.SystemFolders = {host.empty() ? std::wstring(L"x:\\SYS") : host};   // another spelling of the same folder
    f.Timer1Timer();
    ASSERT_EQ(f.NumFiles(), 3);
    EXPECT_FALSE(f.IsSystemRow(1));
    EXPECT_TRUE(f.IsSystemRow(2) && f.IsSystemRow(3));

    // The plain copy and a marked one: the question names only the marked one; No keeps it.
    env.Select(f, {L"x:\\data\\app.dll", L"x:\\sys\\app.dll"});
    env.dialogs.ClearSeen();
    env.dialogs.Answer(ui::MsgResult::Yes);   // "Are you sure ...?"
    env.dialogs.Answer(ui::MsgResult::No);    // the system files
    f.cmdDelete.Click();
    ASSERT_EQ(env.dialogs.Count(), 2u);
    const ui::DialogRequest& asked = env.dialogs.Seen()[1];
    EXPECT_EQ(asked.caption, L"System or program files");
    EXPECT_NE(asked.text.find(L"system or program files"), std::wstring::npos);
    EXPECT_NE(asked.text.find(L"x:\\sys\\app.dll"), std::wstring::npos);
    EXPECT_EQ(asked.text.find(L"x:\\data\\app.dll"), std::wstring::npos);
    EXPECT_FALSE(FileExists(L"X:\\Data\\app.dll"));
    EXPECT_TRUE(FileExists(L"X:\\Sys\\app.dll"));
    EXPECT_EQ(f.RemovedFiles, 1);
    EXPECT_EQ(env.Rows(f), (std::vector<std::wstring>{H, L"x:\\sys\\app.dll", L"x:\\sys\\sub\\app.dll"}));
    // Yes to both: it goes, and its group with it.
    env.Select(f, {L"x:\\sys\\app.dll"});
    f.cmdDelete.Click();
    EXPECT_FALSE(FileExists(L"X:\\Sys\\app.dll"));
    EXPECT_TRUE(FileExists(L"X:\\Sys\\Sub\\app.dll"));
    EXPECT_EQ(f.RemovedFiles, 2);
    EXPECT_EQ(env.Rows(f), std::vector<std::wstring>{});
    f.Close();
}

// A type that differs from a listed one only in letter case is the same type: the user is told
// so, and the list keeps one entry (the registry keeps one value per type).
TEST(FindDupesWindow, ATypeListedInOtherLetterCaseIsSaidToBeListed) {
    DupesEnv env;
    TfrmFindDupes f;
    f.optNamed.Click();
    env.dialogs.ClearSeen();
    env.dialogs.AnswerText(L"*.EXE");
    f.cmdAddFile.Click();
    EXPECT_EQ(f.lvFiles.Count(), 11);
    ASSERT_EQ(env.dialogs.Count(), 2u);   // the type asked, then the message (no description asked)
    EXPECT_EQ(env.dialogs.Last().kind, ui::DialogRequest::Message);
    EXPECT_EQ(env.dialogs.Last().text, L"\"*.EXE\" is already listed as \"*.exe\".");
    // Editing another entry into a listed type is refused the same way.
    int txt = -1;
    for (int i = 0; i < f.lvFiles.Count(); ++i)
        if (f.lvFiles.ItemText(i, 0) == L"*.txt") txt = i;
    ASSERT_GE(txt, 0);
    f.lvFiles.SetSelected(txt, true);
    env.dialogs.ClearSeen();
    env.dialogs.AnswerText(L"*.Doc");
    f.cmdEditFile.Click();
    EXPECT_EQ(f.lvFiles.ItemText(txt, 0), L"*.txt");
    EXPECT_EQ(env.dialogs.Last().text, L"\"*.Doc\" is already listed as \"*.doc\".");
    // The excluded files alike.
    env.dialogs.AnswerText(L"*.bak");
    f.cmdAddExFile.Click();
    env.dialogs.ClearSeen();
    env.dialogs.AnswerText(L"*.BAK");
    f.cmdAddExFile.Click();
    EXPECT_EQ(f.lvXFiles.Count(), 1);
    EXPECT_EQ(env.dialogs.Last().text, L"\"*.BAK\" is already listed as \"*.bak\".");
    f.Close();
}

namespace {
TfrmFindDupes* g_stopForm = nullptr;
void CALLBACK StopTimer(HWND, UINT, UINT_PTR id, DWORD) {
    if (!g_stopForm || !g_stopForm->Comparing()) return;
    ::KillTimer(nullptr, id);
    g_stopForm->btnSearch.Click();
    g_stopForm = nullptr;
}
}  // namespace

TEST(FindDupesWindow, StopInEitherPhase) {
    DupesEnv env;
    for (int i = 0; i < 30; ++i) env.x.WriteFile(L"D" + std::to_wstring(i) + L"\\f.txt", "same");
    TfrmFindDupes f;
    env.DriveX(f);
    env.SizeOnly(f);
    // A click on "&Stop" waiting in the queue: the walk handles it at its first folder.
    ::PostMessageW(f.Handle(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(f.btnSearch.Handle()), BN_CLICKED),
                   reinterpret_cast<LPARAM>(f.btnSearch.Handle()));
    f.btnSearch.Click();
    EXPECT_EQ(f.StatusBar1.PanelText(0), L"Scan interrupted");
    EXPECT_EQ(f.FileListView1.Count(), 0);
    EXPECT_EQ(f.btnSearch.Text(), L"&Scan");
    EXPECT_TRUE(f.btnExit.Enabled());

    // Many pairs of distinct sizes keep the comparison busy long enough to stop it.
    for (int i = 0; i < 400; ++i) {
        std::string content(1000 + i, 'p');
        env.x.WriteFile(L"P\\a" + std::to_wstring(i), content);
        env.x.WriteFile(L"Q\\b" + std::to_wstring(i), content);
    }
    g_stopForm = &f;
    UINT_PTR t = ::SetTimer(nullptr, 0, 1, StopTimer);
    f.btnSearch.Click();
    ::KillTimer(nullptr, t);
    EXPECT_EQ(f.StatusBar1.PanelText(0), L"Comparison interrupted");
    g_stopForm = nullptr;
    f.Close();
}

// KES_SHOW=dupes keeps the window on screen with groups listed, for a screenshot (KES_SHOW_SIZE=max
// or least sizes it).
TEST(FindDupesWindow, Showcase) {
    wchar_t name[32] = L"";
    if (!::GetEnvironmentVariableW(L"KES_SHOW", name, 32) || std::wstring(name) != L"dupes")
        GTEST_SKIP() << "KES_SHOW=dupes not set";
    DupesEnv env;
    env.WriteTwoGroups();
    ::CreateDirectoryW(L"X:\\Tools", nullptr);
    ::CreateDirectoryW(L"X:\\Backup", nullptr);
    ::CopyFileW((ProductBinFolder() + L"Kestrune.exe").c_str(), L"X:\\Tools\\kestrune.exe", FALSE);
    ::CopyFileW((ProductBinFolder() + L"Kestrune.exe").c_str(), L"X:\\Backup\\kestrune.exe", FALSE);
    // Long paths that end alike, told apart by their middle.
    for (const wchar_t* n : {L"Program Files\\Some Vendor Name\\A Rather Long Product Name\\Resources\\Shared Images\\toolbar.bmp",
                             L"Documents\\Projects\\Archive of the Old Website\\Resources\\Shared Images\\toolbar.bmp"})
        env.x.WriteFile(n, std::string(7000, 't'));
    TfrmFindDupes f;
    f.Show();
    env.DriveX(f);
    env.SizeOnly(f);
    // The tools folder stands for a program folder: searched on request, its rows marked.
    f.SystemFolders = {L"X:\\Tools\\"};
    f.chkIncludeSystemFolders.SetChecked(true);
    f.btnSearch.Click();
    wchar_t page[8] = L"";   // KES_SHOW_PAGE=n shows page n instead of the drives
    if (::GetEnvironmentVariableW(L"KES_SHOW_PAGE", page, 8)) f.pg.SetActivePage(f.pg.Page(_wtoi(page)));
    SizeForShowcase(f.Handle());
    PumpUntil([] { return false; }, 6000);
    f.Close();
}
