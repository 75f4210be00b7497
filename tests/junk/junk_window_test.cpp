#include <gtest/gtest.h>
#include <cmath>
#include "core/common.h"
#include "widgets/checkedlist.h"
#include "widgets/commontools.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/registry.h"
#include "tests/support/testenv.h"
#include "tools/junk/junk.h"
#include "ui/dialogs.h"
#include "widgets/Hint.h"

using namespace kestest;

// --- the window, driven hidden -----------------------------------------------------------------

namespace {

// A private registry, the logs in a scratch folder, drive X: and the temporary folder on it.
struct JunkEnv {
    ScratchRegistry reg;
    ScratchFolder logs;
    ExtraDrive x{L'X'};
    ui::DialogScript dialogs;
    std::wstring oldTmp;
    JunkEnv() {
        SetProgramFolderOverride(logs.path());
        wchar_t buf[MAX_PATH] = {};
        ::GetEnvironmentVariableW(L"TMP", buf, MAX_PATH);
        oldTmp = buf;
        ::CreateDirectoryW(L"X:\\Temp", nullptr);
        ::SetEnvironmentVariableW(L"TMP", L"X:\\Temp");
        WriteRegBool(kHintsKey, L"All", false);
    }
    ~JunkEnv() {
        ::SetEnvironmentVariableW(L"TMP", oldTmp.c_str());
        SetProgramFolderOverride(L"");
    }
    std::string Log(const wchar_t* name) const { return ReadTextFile(logs.path() + name); }
    static void DriveX(TfrmJunk& f) {
        for (int i = 0; i < f.DiskListView1.Count(); ++i)
            f.DiskListView1.SetChecked(i, DriveLetterOfCaption(f.DiskListView1.ItemText(i)) == L'X');
    }
    static std::vector<std::wstring> Rows(TfrmJunk& f) {
        std::vector<std::wstring> r;
        for (int i = 0; i < f.lv.Count(); ++i) r.push_back(f.lv.ItemText(i));
        std::sort(r.begin(), r.end());
        return r;
    }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(JunkWindow, FirstRunDefaultsAndSavedLists) {
    JunkEnv env;
    {
        TfrmJunk f;
        EXPECT_EQ(f.Caption(), kJunkCaption);
        EXPECT_EQ(f.ScanTypes(), ParseScanTypes(kDefaultScanFor, kDefaultScanDesc));
        EXPECT_EQ(f.DiskListView1.CheckedCount(), 0);   // "Drives" absent
        EXPECT_EQ(f.cmdGo.Text(), L"&Scan");
        EXPECT_FALSE(f.ToolBarShown());
        f.Show();   // the first showing checks the fixed drives
        EXPECT_NE(f.DiskListView1.GetSelectedDrives().find(L'X'), std::wstring::npos);
        EXPECT_EQ(f.DiskListView1.GetSelectedDrives().find(L'Y'), std::wstring::npos);
        env.DriveX(f);
        f.lvScan.SetChecked(1, false);
        f.cmdExit.Click();
    }
    EXPECT_EQ(ReadRegString(kJunkKey, L"Drives"), L"X");
    std::wstring saved = ReadRegString(kJunkKey, L"ScanFor");
    EXPECT_EQ(saved.substr(0, 16), L"*.~*,1,~*.*,0,*.");
    // Closing with nothing removed still writes the closing block and adds 0 to the counters.
    std::string manual = env.Log(kLogManualJunk);
    EXPECT_TRUE(Contains(manual, "OPEN SESSION: "));
    EXPECT_TRUE(Contains(manual, "CLOSE SESSION: "));
    EXPECT_TRUE(Contains(manual, Narrow(TotalSpaceLine(0))));
    EXPECT_EQ(ReadCounter(L"JunkFiles"), 0u);

    TfrmJunk again;
    EXPECT_FALSE(again.ScanTypes()[1].checked);
    EXPECT_EQ(again.DiskListView1.GetSelectedDrives(), L"X");
    again.Close();
}

TEST(JunkWindow, ScanListsEachFileOnceAndHonoursTheRules) {
    JunkEnv env;
    env.x.WriteFile(L"Temp\\~old.tmp", "12");      // temp folder, two masks
    env.x.WriteFile(L"Temp\\notes.txt", "123");    // temp folder: every file
    env.x.WriteFile(L"Other\\a.bak", "1");
    env.x.WriteFile(L"root.bak", "1");            // directly in the move-to folder's drive root: left out
    env.x.WriteFile(L"file.tmpx", "1");            // its alias would match *.tmp
    env.x.WriteFile(L"report.oldcopy", "1");
    env.x.WriteFile(L"Excl\\b.tmp", "1");          // excluded
    env.x.WriteFile(L"Excl\\zero.dat", "");        // zero length: listed despite the exclusion
    env.x.WriteFile(L"Saved\\c.tmp", "1");         // in the move-to folder
    env.x.WriteFile(L"Saved\\Sub\\d.tmp", "1");
    std::wstring ro = env.x.WriteFile(L"ro.tmp", "1");
    ::SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_READONLY);
    std::wstring busyPath = env.x.WriteFile(L"busy.tmp", "1");   // in use: left out
    UniqueHandle busy(::CreateFileW(busyPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(busy.valid());
    TfrmJunk f;
    f.Unattended = true;
    f.LogEvents = true;
    env.DriveX(f);
    f.cbTemp.SetChecked(true);
    f.cbZeroLength.SetChecked(true);
    AddFolderItem(f.lvFolderExclude, L"X:\\Excl\\", true, false, kImgExcluded);
    f.Removal.deMove.SetText(L"X:\\Saved");
    f.cmdGo.Click();
    EXPECT_EQ(f.cmdGo.Text(), L"&Scan");
    EXPECT_EQ(JunkEnv::Rows(f), (std::vector<std::wstring>{L"x:\\excl\\zero.dat", L"x:\\other\\a.bak", L"x:\\temp\\notes.txt",
                                                           L"x:\\temp\\~old.tmp"}));
    EXPECT_EQ(f.WalkedRoots(), (std::vector<std::wstring>{L"X:\\Temp\\", L"X:\\", L"X:\\"}));
    EXPECT_EQ(f.NumBytes(), 6);
    EXPECT_TRUE(f.ToolBarShown());
    std::string log = env.Log(kLogJunk);
    EXPECT_TRUE(Contains(log, "OPERATION START: "));
    EXPECT_TRUE(Contains(log, "  Start Scan...\r\n"));
    EXPECT_TRUE(Contains(log, "  Successfully scanned X:\\ for specified file types.\r\n"));
    EXPECT_TRUE(Contains(log, "  Successfully scanned X:\\ for zero length files.\r\n"));
    EXPECT_TRUE(Contains(log, "  Scan End.\r\n\r\n  6 bytes (0.00 megabytes) found in 4 files.\r\n"));
    ::SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_NORMAL);

    // No checked file type: the drives are not walked for types; the other phases still run.
    for (int i = 0; i < f.lvScan.Count(); ++i) f.lvScan.SetChecked(i, false);
    f.cmdGo.Click();
    EXPECT_EQ(f.WalkedRoots(), (std::vector<std::wstring>{L"X:\\Temp\\", L"X:\\"}));
    f.Close();
}

TEST(JunkWindow, StopDuringTheTempWalkEndsTheScan) {
    JunkEnv env;
    env.x.WriteFile(L"Temp\\a.tmp", "1");
    env.x.WriteFile(L"b.tmp", "1");
    TfrmJunk f;
    env.DriveX(f);
    f.cbTemp.SetChecked(true);
    f.cbZeroLength.SetChecked(true);
    // A click on "&Stop" waiting in the queue: the walk handles it at its first folder.
    ::PostMessageW(f.Handle(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(f.cmdGo.Handle()), BN_CLICKED),
                   reinterpret_cast<LPARAM>(f.cmdGo.Handle()));
    f.cmdGo.Click();
    EXPECT_EQ(f.WalkedRoots(), (std::vector<std::wstring>{L"X:\\Temp\\"}));
    EXPECT_EQ(f.lv.Count(), 0);
    EXPECT_EQ(f.cmdGo.Text(), L"&Scan");
    EXPECT_TRUE(Contains(env.Log(kLogManualJunk), "  Start Scan...\r\n  Scan End.\r\n"));
    f.Close();
}

TEST(JunkWindow, RemovalCountsOnlyWhatWasRemoved) {
    JunkEnv env;
    env.x.WriteFile(L"one.tmp", std::string(1000, 'a'));
    env.x.WriteFile(L"two.tmp", std::string(2000, 'b'));
    env.x.WriteFile(L"three.tmp", std::string(3000, 'c'));
    std::wstring busy = env.x.WriteFile(L"busy.bak", std::string(500, 'd'));
    std::wstring moved = env.x.WriteFile(L"moved.old", std::string(700, 'e'));
    uint32_t bytesBefore = ReadCounter(L"JunkBytes");
    {
        TfrmJunk f;
        f.Unattended = true;
        f.LogEvents = true;
        env.DriveX(f);
        f.cmdGo.Click();
        ASSERT_EQ(f.lv.Count(), 5);

        // A move without a folder to move to touches nothing: the rows stay and the log says why.
        auto select = [&f](const wchar_t* row) {
            f.lv.SelectAll(false);
            for (int i = 0; i < f.lv.Count(); ++i)
                if (f.lv.ItemText(i) == row) f.lv.SetSelected(i, true);
        };
        select(L"x:\\moved.old");
        f.Removal.optMove.SetChecked(true);
        f.Removal.deMove.SetText(L"X:\\Nowhere");
        f.cmdDelete.Click();
        EXPECT_EQ(f.lv.Count(), 5);
        EXPECT_EQ(f.RemovedFiles, 0);
        EXPECT_TRUE(FileExists(moved));

        // An in-use file is not counted; its row goes.
        UniqueHandle hold(::CreateFileW(busy.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        f.Removal.optRecycle.SetChecked(true);
        select(L"x:\\busy.bak");
        f.cmdDelete.Click();
        EXPECT_EQ(f.lv.Count(), 4);
        EXPECT_EQ(f.RemovedFiles, 0);
        EXPECT_TRUE(FileExists(busy));
        hold.reset();

        f.lv.SelectAll(true);
        f.cmdDelete.Click();
        EXPECT_EQ(f.lv.Count(), 0);
        EXPECT_FALSE(f.ToolBarShown());
        EXPECT_EQ(f.sb.PanelText(1), L"Total space recovered: 6,700 bytes (0.01 megabytes) in 4 files.");
        EXPECT_FALSE(FileExists(L"X:\\one.tmp"));
        EXPECT_FALSE(FileExists(moved));
        f.Close();
    }
    std::string log = env.Log(kLogJunk);
    EXPECT_TRUE(Contains(log, "  Unable to remove \"x:\\busy.bak\".  This file is currently in use.\r\n"));
    EXPECT_TRUE(Contains(log, "  You must specify a valid folder to move files to if you are going to use this removal "
                              "option.\r\n"));
    EXPECT_FALSE(Contains(log, "Relocating file"));
    for (const char* name : {"one", "two", "three"})
        EXPECT_TRUE(Contains(log, std::string("  Moving to recycle bin: x:\\") + name + ".tmp\r\n")) << name;
    EXPECT_TRUE(Contains(log, "OPERATION COMPLETE: "));
    EXPECT_TRUE(Contains(log, Narrow(TotalSpaceLine(6700))));
    EXPECT_EQ(ReadCounter(L"JunkBytes"), bytesBefore + 6700);
    EXPECT_EQ(ReadCounter(L"JunkFiles"), 4u);
}

// Choosing "move" and cancelling the folder chooser, then removing: the user hears why nothing
// moved and the row stays.
TEST(JunkWindow, MoveWithoutAFolderSaysWhyAndKeepsTheRow) {
    JunkEnv env;
    std::wstring file = env.x.WriteFile(L"left.tmp", "x");
    TfrmJunk f;
    env.DriveX(f);
    f.Removal.cbConfirm.SetChecked(false);
    f.Removal.optMove.Click();   // the chooser opens and is cancelled
    EXPECT_EQ(f.Removal.deMove.Text(), L"");
    f.cmdGo.Click();
    ASSERT_EQ(f.lv.Count(), 1);
    env.dialogs.ClearSeen();
    f.lv.SelectAll(true);
    f.cmdDelete.Click();
    EXPECT_EQ(f.lv.Count(), 1);
    EXPECT_TRUE(FileExists(file));
    ASSERT_EQ(env.dialogs.Count(), 1u);
    EXPECT_EQ(env.dialogs.Last().text,
              L"You must specify a valid folder to move files to if you are going to use this removal option.");
    EXPECT_EQ(f.sb.PanelText(1), L"No file was moved: no folder to move files to.");
    f.Close();
}

// A file whose name ends in a dot sits beside the one without: only the listed one goes.
TEST(JunkWindow, RemovesTheExactFileNamed) {
    JunkEnv env;
    std::wstring plain = env.x.WriteFile(L"keep\\report.txt", "plain");
    {
        UniqueHandle h(::CreateFileW(L"\\\\?\\X:\\keep\\report.txt.", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(h.valid());
    }
    std::vector<ScanTypeRow> types{{L"*.txt.", L"odd", true}};
    TfrmJunk f;
    f.Unattended = true;
    f.SetScanTypes(types);
    env.DriveX(f);
    f.Removal.optDelete.SetChecked(true);
    f.cmdGo.Click();
    ASSERT_EQ(f.lv.Count(), 1);
    EXPECT_EQ(f.lv.ItemText(0), L"x:\\keep\\report.txt.");
    f.lv.SelectAll(true);
    f.cmdDelete.Click();
    EXPECT_EQ(ReadTextFile(plain), "plain");
    EXPECT_EQ(::GetFileAttributesW(L"\\\\?\\X:\\keep\\report.txt."), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(f.RemovedFiles, 1);
    f.Close();
}

TEST(JunkWindow, LeavingRemovalTabNeedsAValidMoveFolder) {
    JunkEnv env;
    TfrmJunk f;
    f.PageControl1.SetActivePage(f.TabSheet5);
    f.Removal.optMove.Click();   // no folder yet: the chooser opens (and is cancelled)
    EXPECT_TRUE(f.Removal.deMove.Enabled());
    env.dialogs.ClearSeen();
    f.PageControl1.SetActivePage(f.TabSheet1);
    EXPECT_EQ(f.PageControl1.ActivePage(), &f.TabSheet5);
    ASSERT_GE(env.dialogs.Count(), 1u);
    EXPECT_EQ(env.dialogs.Seen()[0].text,
              L"You must specify a valid folder to move files to if you are going to use this removal option.");
    f.Removal.deMove.SetText(L"X:\\");
    f.PageControl1.SetActivePage(f.TabSheet1);
    EXPECT_EQ(f.PageControl1.ActivePage(), &f.TabSheet1);
    f.Close();
}

TEST(JunkWindow, RemovedSpaceOfFilesPastFourGigabytesIsCountedWhole) {
    JunkEnv env;
    const std::wstring huge = L"X:\\huge.tmp";
    {
        // A sparse file: 5 GB long, no disk space taken.
        UniqueHandle h(::CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(h.valid());
        LARGE_INTEGER size;
        size.QuadPart = 5LL * 1024 * 1024 * 1024;
        ASSERT_TRUE(::SetFilePointerEx(h.get(), size, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(h.get()));
    }
    {
        TfrmJunk f;
        f.Unattended = true;
        f.LogEvents = true;
        env.DriveX(f);
        f.cmdGo.Click();
        ASSERT_EQ(f.lv.Count(), 1);
        f.Removal.optDelete.SetChecked(true);
        f.lv.SelectAll(true);
        f.cmdDelete.Click();
        EXPECT_FALSE(FileExists(huge));
        EXPECT_EQ(f.sb.PanelText(1), L"Total space recovered: 5,368,709,120 bytes (5,242.88 megabytes) in 1 files.");
        f.Close();
    }
    EXPECT_TRUE(Contains(env.Log(kLogJunk), Narrow(TotalSpaceLine(5368709120LL))));
    EXPECT_EQ(ReadCounter(L"JunkBytes"), 0xFFFFFFFFu);   // the stored DWORD holds at its top
}

// The known places below X: for one test, never the prefix's own folders.
struct PlacesOnX {
    explicit PlacesOnX(const ExtraDrive& x) {
        JunkPlaceRoots::SetForThisProcess(JunkPlaceRoots{x.root() + L"Windows", x.root() + L"ProgramData", x.root() + L"LocalAppData"});
    }
    ~PlacesOnX() { JunkPlaceRoots::SetForThisProcess(std::nullopt); }
    static int Row(const TfrmJunk& f, const std::wstring& id) {
        for (size_t i = 0; i < f.Places().size(); ++i)
            if (f.Places()[i].id == id) return static_cast<int>(i);
        return -1;
    }
};

// The places are offered unchecked, say what they hold when their page is shown, and only the
// checked ones are searched; a file in use stays and is not counted; the checks are remembered.
TEST(JunkWindow, KnownPlacesSayWhatTheyHoldAndOnlyCheckedOnesAreCleaned) {
    JunkEnv env;
    PlacesOnX onX(env.x);
    std::wstring dump = env.x.WriteFile(L"LocalAppData\\CrashDumps\\app.exe.1.dmp", std::string(1000, 'd'));
    std::wstring busy = env.x.WriteFile(L"Windows\\Minidump\\121326-01.dmp", std::string(500, 'm'));
    std::wstring thumb = env.x.WriteFile(L"LocalAppData\\Microsoft\\Windows\\Explorer\\thumbcache_96.db", "t");
    {
        TfrmJunk f;
        ASSERT_EQ(f.lvPlaces.Count(), 8);
        for (int i = 0; i < f.lvPlaces.Count(); ++i) EXPECT_FALSE(f.lvPlaces.Checked(i)) << i;
        EXPECT_EQ(f.lvPlaces.ItemText(PlacesOnX::Row(f, L"CrashDumps"), 1), L"");   // not counted before it is shown
        f.PageControl1.SetActivePage(f.TabSheetPlaces);
        EXPECT_EQ(f.lvPlaces.ItemText(PlacesOnX::Row(f, L"CrashDumps"), 1), L"2 files, 2 KB");
        EXPECT_EQ(f.lvPlaces.ItemText(PlacesOnX::Row(f, L"Thumbnails"), 1), L"1 file, 1 byte");
        EXPECT_EQ(f.lvPlaces.ItemText(PlacesOnX::Row(f, L"DeliveryOptimization"), 1), L"not on this PC");
        // Row 0 is the temporary folder option itself.
        f.lvPlaces.SetChecked(0, true);
        EXPECT_TRUE(f.cbTemp.Checked());
        f.cbTemp.Click();
        EXPECT_FALSE(f.lvPlaces.Checked(0));

        f.Unattended = true;
        f.LogEvents = true;
        f.SetPlaceChecked(L"CrashDumps", true);
        f.cmdGo.Click();
        EXPECT_EQ(JunkEnv::Rows(f), (std::vector<std::wstring>{L"x:\\localappdata\\crashdumps\\app.exe.1.dmp",
                                                               L"x:\\windows\\minidump\\121326-01.dmp"}));
        EXPECT_TRUE(Contains(env.Log(kLogJunk), "  Crash dumps: 1,500 bytes (0.00 megabytes) found in 2 files.\r\n"));
        UniqueHandle hold(::CreateFileW(busy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(hold.valid());
        f.lv.SelectAll(true);
        f.cmdDelete.Click();
        EXPECT_FALSE(FileExists(dump));
        EXPECT_TRUE(FileExists(busy));
        EXPECT_TRUE(FileExists(thumb));
        EXPECT_EQ(f.RemovedFiles, 1);
        EXPECT_EQ(f.RemovedBytes, 1000);
        f.Close();
    }
    EXPECT_EQ(ReadCounter(L"JunkFiles"), 1u);
    EXPECT_EQ(ReadCounter(L"JunkBytes"), 1000u);
    TfrmJunk again;
    for (int i = 0; i < again.lvPlaces.Count(); ++i)
        EXPECT_EQ(again.lvPlaces.Checked(i), again.Places()[i].id == L"CrashDumps") << i;
    again.Close();
}

// Shows the window with a finished scan for a few seconds when KES_SHOW=junk, so that it can be
// looked at in a screenshot (the icons and versions of the rows are filled in as they are shown).
// The scan also lists the checked known places.
TEST(JunkWindow, Showcase) {
    wchar_t name[32] = L"";
    if (!::GetEnvironmentVariableW(L"KES_SHOW", name, 32) || std::wstring(name) != L"junk")
        GTEST_SKIP() << "KES_SHOW=junk not set";
    JunkEnv env;
    env.x.WriteFile(L"Temp\\~setup.tmp", std::string(4096, 'x'));
    env.x.WriteFile(L"Docs\\report.bak", std::string(20000, 'r'));
    env.x.WriteFile(L"Docs\\letter.old", "letter");
    env.x.WriteFile(L"scandisk.chk", std::string(512, 'c'));
    ::CopyFileW((ProductBinFolder() + L"Kestrune.exe").c_str(), L"X:\\Old\\kestrune.old", FALSE) ||
        (::CreateDirectoryW(L"X:\\Old", nullptr),
         ::CopyFileW((ProductBinFolder() + L"Kestrune.exe").c_str(), L"X:\\Old\\kestrune.old", FALSE));
    // The known places stand in on X: with a few files each.
    PlacesOnX onX(env.x);
    env.x.WriteFile(L"LocalAppData\\Microsoft\\Windows\\Explorer\\thumbcache_256.db", std::string(300000, 't'));
    env.x.WriteFile(L"LocalAppData\\IconCache.db", std::string(40000, 'i'));
    env.x.WriteFile(L"LocalAppData\\CrashDumps\\game.exe.4410.dmp", std::string(900000, 'd'));
    env.x.WriteFile(L"ProgramData\\Microsoft\\Windows\\WER\\ReportArchive\\AppCrash_game\\Report.wer", "report");
    env.x.WriteFile(L"Windows\\Logs\\CBS\\CBS.log", "log");
    TfrmJunk f;
    f.cbTemp.SetChecked(true);
    f.lvPlaces.SetChecked(0, true);
    f.SetPlaceChecked(L"CrashDumps", true);
    f.SetPlaceChecked(L"ErrorReports", true);
    f.Show();   // a first showing checks the fixed drives
    env.DriveX(f);
    f.cmdGo.Click();
    // KES_SHOW_PAGE=removal shows the Removal page instead of the drives.
    wchar_t page[16] = L"";
    if (::GetEnvironmentVariableW(L"KES_SHOW_PAGE", page, 16) && std::wstring(page) == L"removal")
        f.PageControl1.SetActivePage(f.TabSheet5);
    // KES_SHOW_PAGE=places shows the known places with what each holds.
    if (std::wstring(page) == L"places") f.PageControl1.SetActivePage(f.TabSheetPlaces);
    PumpUntil([] { return false; }, 6000);
    f.Close();
}
