#include <gtest/gtest.h>
#include <set>
#include "core/common.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/removal.h"
#include "logs/engine/logstats.h"
#include "sched/sched.h"
#include "tests/sched/junktask.h"
#include "tests/support/testenv.h"
#include "tools/eraser/engine/Traces.h"
#include "tools/junk/engine/junkrules.h"
#include "tools/regclean/regclean.h"
#include "ui/dialogs.h"

namespace {

TEST(SchedWait, EndsOnTheEndedSignalWithoutSpinning) {
    static bool ended = false;
    ended = false;
    UINT_PTR timer = ::SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) { ended = true; });
    int looks = 0;
    WaitForToolSignal([&] { ++looks; return false; }, [] { return ended; });
    ::KillTimer(nullptr, timer);
    EXPECT_TRUE(ended);
    // The wait sleeps until a message comes: a handful of looks, not a busy loop.
    EXPECT_LT(looks, 50);
}

// Window captions created on this thread while it lives.
class CreatedWindows {
public:
    CreatedWindows() {
        self_ = this;
        hook_ = ::SetWindowsHookExW(WH_CBT, Proc, nullptr, ::GetCurrentThreadId());
    }
    ~CreatedWindows() {
        ::UnhookWindowsHookEx(hook_);
        self_ = nullptr;
    }
    bool Saw(const std::wstring& caption) const { return captions_.count(caption) > 0; }

private:
    static LRESULT CALLBACK Proc(int code, WPARAM wp, LPARAM lp) {
        if (code == HCBT_CREATEWND && self_) {
            auto* cw = reinterpret_cast<CBT_CREATEWNDW*>(lp);
            if (cw->lpcs && cw->lpcs->lpszName && !IS_INTRESOURCE(cw->lpcs->lpszName))
                self_->captions_.insert(cw->lpcs->lpszName);
        }
        return ::CallNextHookEx(nullptr, code, wp, lp);
    }
    static CreatedWindows* self_;
    HHOOK hook_ = nullptr;
    std::set<std::wstring> captions_;
};
CreatedWindows* CreatedWindows::self_ = nullptr;

// The eraser's platform without the browser, the clock or any waiting.
class QuietEraserSystem : public EraserSystem {
public:
    bool RunBrowserOnce() override { return true; }
    bool GetClock(SYSTEMTIME& utc) override { ::GetSystemTime(&utc); return true; }
    bool SetClock(const SYSTEMTIME&) override { return false; }
    void PumpFor(DWORD) override {}
    FreeSpaceSnapshot MeasureFreeSpace() override { return FreeSpaceSnapshot{}; }
};

class UnattendedErase : public ::testing::Test {
protected:
    kestest::ScratchRegistry reg{true};
    kestest::ScratchFolder folder;
    ui::DialogScript dialogs;
    QuietEraserSystem system;
    void SetUp() override {
        SetProgramFolderOverride(folder.path());
        SetEraserSystemForRuns(&system);
        // A Recent folder of its own, so that the erase runs to its end.
        WriteRegString(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", L"Recent",
                       folder.MakeDir(L"Recent"));
    }
    void TearDown() override {
        SetEraserSystemForRuns(nullptr);
        SetProgramFolderOverride(L"");
    }
};

TEST_F(UnattendedErase, LogsStoresLastRanAndRefreshesAnOpenWindow) {
    const std::wstring key = TaskKey(SchedTask::Eraser);
    WriteRegInteger(key, L"SchedType", 2);
    WriteRegString(key, L"Params", L"1|0.5");
    TfrmSched other;   // the scheduling window of another instance, titled "Scheduled Maintenance"
    EXPECT_EQ(other.lblLast2.Text(), L"Never");
    CreatedWindows created;
    EXPECT_EQ(RunScheduledTask(SchedTask::Eraser), 0);
    EXPECT_TRUE(created.Saw(L"Scheduled Maintenance Progress"));   // "ShowProgress" missing: shown
    auto lastRan = ReadDateTimeValue(key, L"LastRan");
    ASSERT_TRUE(lastRan);
    // "LogEvents" missing logs as if it were set.
    auto log = FindLogFile(L"EraserLog.txt");
    ASSERT_TRUE(log);
    std::wstring text = ReadLogText(*log);
    EXPECT_NE(text.find(L"OPERATION START: "), std::wstring::npos);
    EXPECT_NE(text.find(L"OPERATION COMPLETE: "), std::wstring::npos);
    EXPECT_FALSE(FindLogFile(L"Manual_Privacy_Log.txt"));
    EXPECT_EQ(dialogs.Count(), 0u) << "an unattended run asks nothing: "
                                  << (dialogs.Count() ? kestest::Narrow(dialogs.Last().text) : "");
    // The other window received the refresh.
    EXPECT_EQ(other.lblLast2.Text(), DateTimeText(*lastRan));
    EXPECT_EQ(other.Caption(), L"Scheduled Maintenance");
    other.Close();
}

TEST_F(UnattendedErase, ProgressAndLogFollowTheTaskSwitches) {
    const std::wstring key = TaskKey(SchedTask::Eraser);
    WriteRegBool(key, L"ShowProgress", false);
    WriteRegBool(key, L"LogEvents", false);
    CreatedWindows created;
    RunScheduledTask(SchedTask::Eraser);
    EXPECT_FALSE(created.Saw(L"Scheduled Maintenance Progress"));
    EXPECT_FALSE(FindLogFile(L"EraserLog.txt"));
    EXPECT_TRUE(ReadDateTimeValue(key, L"LastRan"));
}

// The junk run on a scratch drive: only the stored drive, only the stored file type.
class UnattendedJunk : public ::testing::Test {
protected:
    kestest::ScratchRegistry reg{true};
    kestest::ScratchFolder folder;
    kestest::ExtraDrive drive{L'X'};
    ui::DialogScript dialogs;
    void SetUp() override {
        SetProgramFolderOverride(folder.path());
        StoreScratchJunkTask();
    }
    void TearDown() override { SetProgramFolderOverride(L""); }
    std::wstring JunkLog() {
        auto log = FindLogFile(L"JunkLog.txt");
        return log ? ReadLogText(*log) : std::wstring();
    }
};

TEST_F(UnattendedJunk, RemovesWhatItFindsAndLogs) {
    std::wstring junk = drive.WriteFile(L"old\\left.tmp", "junk");
    std::wstring keep = drive.WriteFile(L"old\\keep.txt", "keep");
    RunScheduledTask(SchedTask::Junk);
    EXPECT_FALSE(FileExists(junk));
    EXPECT_TRUE(FileExists(keep));
    std::wstring log = JunkLog();
    EXPECT_NE(log.find(L"OPERATION START: "), std::wstring::npos);
    EXPECT_NE(log.find(L"left.tmp"), std::wstring::npos);
    EXPECT_NE(log.find(L"OPERATION COMPLETE: "), std::wstring::npos);
    EXPECT_EQ(log.find(L"Drives Already Clean"), std::wstring::npos);
    EXPECT_EQ(ReadCounter(L"JunkFiles"), 1u);
    EXPECT_TRUE(ReadDateTimeValue(TaskKey(SchedTask::Junk), L"LastRan"));
    EXPECT_EQ(dialogs.Count(), 0u);
}

TEST_F(UnattendedJunk, NothingToRemoveSaysSo) {
    std::wstring keep = drive.WriteFile(L"keep.txt", "keep");
    RunScheduledTask(SchedTask::Junk);
    EXPECT_TRUE(FileExists(keep));
    EXPECT_NE(JunkLog().find(L"  Drives Already Clean: No junk files found\r\n"), std::wstring::npos);
    EXPECT_TRUE(ReadDateTimeValue(TaskKey(SchedTask::Junk), L"LastRan"));
    // Without "LogEvents" neither log is written.
    ::DeleteFileW((folder.path() + L"JunkLog.txt").c_str());
    WriteRegBool(TaskKey(SchedTask::Junk), L"LogEvents", false);
    RunScheduledTask(SchedTask::Junk);
    EXPECT_FALSE(FindLogFile(L"JunkLog.txt"));
    EXPECT_FALSE(FindLogFile(L"Manual_Junk_Log.txt"));
}

// A scratch folder that stands for a protected one (the Windows folder, say) for one test.
struct ProtectedStandIn {
    kestest::ScratchFolder dir;
    std::wstring file = dir.WriteFile(L"system.dat", "keep");
    std::wstring folder = ExcludeTrailingBackslash(dir.path());
    ProtectedStandIn() {
        auto set = std::make_shared<ProtectedFolders>(ProtectedFolders::FromSystem());
        set->Add(folder);
        ProtectedFolders::SetForThisProcess(set);
    }
    ~ProtectedStandIn() { ProtectedFolders::SetForThisProcess(nullptr); }
    std::wstring Short() const {
        wchar_t buf[1024];
        DWORD n = ::GetShortPathNameW(folder.c_str(), buf, 1024);
        return n > 0 && n < 1024 ? std::wstring(buf, n) : folder;
    }
};

struct EnvironmentValue {
    std::wstring name, old;
    bool had;
    EnvironmentValue(const wchar_t* n, const std::wstring& value) : name(n) {
        wchar_t buf[2048];
        DWORD len = ::GetEnvironmentVariableW(n, buf, 2048);
        had = len > 0 && len < 2048;
        if (had) old.assign(buf, len);
        ::SetEnvironmentVariableW(n, value.c_str());
    }
    ~EnvironmentValue() { ::SetEnvironmentVariableW(name.c_str(), had ? old.c_str() : nullptr); }
};

// Stored settings that Windows or another program could leave behind: an empty and a relative
// folder row (the run starts in some folder, as a Run-key start does in the system folder), a
// drive-relative row, a drive root in odd spellings and a temporary folder that is a protected
// folder. Nothing of it is removed.
TEST_F(UnattendedJunk, HostileFolderRowsAndTemporaryFolderRemoveNothing) {
    kestest::ScratchFolder start;
    std::wstring here = start.WriteFile(L"precious.dat", "x");
    std::wstring below = start.WriteFile(L"sub\\precious.dat", "x");
    std::wstring onDrive = drive.WriteFile(L"keep.dat", "x");
    ProtectedStandIn system;
    wchar_t oldDir[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, oldDir);
    ASSERT_TRUE(::SetCurrentDirectoryW(start.path().c_str()));
    {
        EnvironmentValue tmp(L"TMP", system.folder), temp(L"TEMP", system.folder);
        WriteRegInteger(kJunkPosKey, L"cbTemp", 1);
        RegKey rows = OpenKey(HKEY_CURRENT_USER, NormalizeKeyPath(kJunkFoldersKey), true);
        for (const std::wstring& row : {std::wstring(), std::wstring(L"sub\\"), std::wstring(L"X:"), std::wstring(L"X:\\."),
                                        std::wstring(L"x:\\"), system.folder + L".\\", system.Short() + L"\\"})
            SetDword(rows.get(), row, 1);
        RunScheduledTask(SchedTask::Junk);
    }
    ::SetCurrentDirectoryW(oldDir);
    for (const auto& f : {here, below, onDrive, system.file}) EXPECT_TRUE(FileExists(f)) << kestest::Narrow(f);
    std::wstring log = JunkLog();
    EXPECT_NE(log.find(L"  ERROR: Skipped folder \""), std::wstring::npos);
    EXPECT_NE(log.find(L"  Drives Already Clean: No junk files found"), std::wstring::npos);
    EXPECT_EQ(dialogs.Count(), 0u);
}

// An empty mask row sorts first: the drives are not walked for file types at all.
TEST_F(UnattendedJunk, AnEmptyMaskRowWalksNoDrive) {
    std::wstring junk = drive.WriteFile(L"old\\left.tmp", "junk");
    WriteRegString(kJunkKey, L"ScanFor", L",1,*.tmp,1,");
    WriteRegString(kJunkKey, L"ScanDesc", L"Empty,1,Temporary,1,");
    RunScheduledTask(SchedTask::Junk);
    EXPECT_TRUE(FileExists(junk));
    EXPECT_EQ(JunkLog().find(L"Successfully scanned"), std::wstring::npos);
}

// Shell Folders values naming a protected folder in odd spellings: the history erase removes
// nothing there and records nothing for the next start.
TEST_F(UnattendedErase, ShellFoldersNamingAProtectedFolderRemoveNothing) {
    ProtectedStandIn system;
    const std::wstring sf = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    WriteRegString(sf, L"Cookies", system.folder + L".");
    WriteRegString(sf, L"Cache", system.Short());
    WriteRegString(sf, L"History", ExtractFilePath(system.folder) + L"\\" + ExtractFileName(system.folder));
    WriteRegString(sf, L"Recent", system.folder + L" ");
    RunScheduledTask(SchedTask::Eraser);
    EXPECT_TRUE(FileExists(system.file));
    RegKey privacy = OpenKey(HKEY_CURRENT_USER, kEraserPrivacyKey, false);
    EXPECT_TRUE(!privacy || EnumValueNames(privacy.get()).empty());
    EXPECT_EQ(dialogs.Count(), 0u);
}

// A scratch folder that stands for a folder that is never emptied (the Windows folder, say), with
// a folder two levels inside it; both hold a file.
struct NeverEmptiedStandIn {
    kestest::ScratchFolder dir;
    std::wstring folder = ExcludeTrailingBackslash(dir.path());
    std::wstring inside = ExcludeTrailingBackslash(dir.MakeDir(L"system32\\drivers"));
    std::wstring file = dir.WriteFile(L"system.dat", "keep");
    std::wstring insideFile = dir.WriteFile(L"system32\\drivers\\disk.sys", "keep");
    NeverEmptiedStandIn() {
        auto set = std::make_shared<ProtectedFolders>(ProtectedFolders::FromSystem());
        set->AddNeverEmptied(folder);
        ProtectedFolders::SetForThisProcess(set);
    }
    ~NeverEmptiedStandIn() { ProtectedFolders::SetForThisProcess(nullptr); }
};

// Every trace folder the erase refuses is said in its log with the reason, and the run ends
// with exit code 1: the cookie, cache and history folders as well as the Recent folder, a
// spelling the system would read as another folder included.
TEST_F(UnattendedErase, EveryRefusedTraceFolderIsLoggedAndFailsTheRun) {
    NeverEmptiedStandIn system;
    const std::wstring sf = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    const std::wstring recent = ExcludeTrailingBackslash(folder.path()) + L"\\Recent";
    struct Case {
        const wchar_t* value;
        const wchar_t* box;
        std::wstring folder;
        const wchar_t* logged;
    } const cases[] = {
        {L"Cookies", L"cbCookies", system.inside, L"  ERROR: The cookie folder \""},
        {L"Cache", L"cbCache", system.inside, L"  ERROR: The cache folder \""},
        {L"History", L"cbClearHist", system.folder + L"\\system32", L"  ERROR: The history folder \""},
        {L"Recent", L"cbDocuments", system.inside, L"  ERROR: Folder \""},
        {L"Recent", L"cbDocuments", system.folder + L" ", L"  ERROR: Folder \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kestest::Narrow(std::wstring(c.value) + L" = " + c.folder));
        for (const wchar_t* box : {L"cbCache", L"cbComputer", L"cbCookies", L"cbDocuments", L"cbFind", L"cbPersistent",
                                   L"cbRun", L"cbURLList", L"cbClearHist", L"cbAOL"})
            WriteRegInteger(kEraserSettingsKey, box, 0);
        WriteRegInteger(kEraserSettingsKey, c.box, 1);
        WriteRegString(sf, L"Recent", recent);
        WriteRegString(sf, c.value, c.folder);
        EXPECT_EQ(RunScheduledTask(SchedTask::Eraser), 1);
        auto log = FindLogFile(L"EraserLog.txt");
        ASSERT_TRUE(log);
        std::wstring text = ReadLogText(*log);
        EXPECT_NE(text.find(c.logged + c.folder + L"\""), std::wstring::npos) << kestest::Narrow(text);
        EXPECT_EQ(text.find(L"OPERATION COMPLETE: "), std::wstring::npos);
        EXPECT_TRUE(FileExists(system.file) && FileExists(system.insideFile));
        RegKey privacy = OpenKey(HKEY_CURRENT_USER, kEraserPrivacyKey, false);
        EXPECT_TRUE(!privacy || EnumValueNames(privacy.get()).empty());
        ::DeleteFileW(log->c_str());
        RegKey k = OpenKey(HKEY_CURRENT_USER, sf, true);
        ::RegDeleteValueW(k.get(), c.value);
    }
    EXPECT_EQ(dialogs.Count(), 0u);
}

// A folder value stored as REG_EXPAND_SZ names the folder it expands to: the erase empties it
// and records that folder for the next start.
TEST_F(UnattendedErase, AnExpandableShellFolderValueIsExpanded) {
    std::wstring cache = ExcludeTrailingBackslash(folder.MakeDir(L"data\\cachedir"));
    std::wstring cookie = folder.WriteFile(L"data\\cachedir\\me@site[1].txt", "c");
    EnvironmentValue base(L"KESTEST_DATA", folder.path() + L"data");
    for (const wchar_t* box : {L"cbCache", L"cbComputer", L"cbCookies", L"cbDocuments", L"cbFind", L"cbPersistent",
                               L"cbRun", L"cbURLList", L"cbClearHist", L"cbAOL"})
        WriteRegInteger(kEraserSettingsKey, box, 0);
    WriteRegInteger(kEraserSettingsKey, L"cbCookies", 1);
    RegKey k = OpenKey(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", true);
    SetString(k.get(), L"Cookies", L"%KESTEST_DATA%\\cachedir", REG_EXPAND_SZ);
    EXPECT_EQ(RunScheduledTask(SchedTask::Eraser), 0);
    EXPECT_FALSE(FileExists(cookie));
    EXPECT_EQ(ReadRegString(kEraserPrivacyKey, L"Cookies"), cache);
}

// TEMP and TMP longer than the system takes: the junk scan names no temporary folder, walks no
// other folder in its place, and says so.
TEST_F(UnattendedJunk, ATemporaryFolderTheSystemCannotNameIsSaidAndNothingElseIsWalked) {
    std::wstring junk = drive.WriteFile(L"old\\left.tmp", "junk");
    // The Windows folder's temporary folder, where a fallback would go, stands protected here.
    auto set = std::make_shared<ProtectedFolders>(ProtectedFolders::FromSystem());
    set->Add(GetWindowsFolder() + L"\\Temp");
    ProtectedFolders::SetForThisProcess(set);
    struct Restore { ~Restore() { ProtectedFolders::SetForThisProcess(nullptr); } } restore;
    const std::wstring longFolder = drive.root() + std::wstring(140, L'a') + L"\\" + std::wstring(140, L'b');
    WriteRegInteger(kJunkPosKey, L"cbTemp", 1);
    {
        EnvironmentValue tmp(L"TMP", longFolder), temp(L"TEMP", longFolder);
        EXPECT_EQ(RunScheduledTask(SchedTask::Junk), 1);
    }
    std::wstring log = JunkLog();
    EXPECT_NE(log.find(L"  ERROR: Skipped the temporary folder: the system names no temporary folder (TMP is "),
              std::wstring::npos)
        << kestest::Narrow(log);
    EXPECT_EQ(log.find(L"Skipped folder"), std::wstring::npos) << kestest::Narrow(log);
    // The drives are searched as usual.
    EXPECT_FALSE(FileExists(junk));
}

// An empty checked file type keeps the drives from being searched: the log says so, never that
// the drives are clean, and the run ends with exit code 1.
TEST_F(UnattendedJunk, AnEmptyMaskRowIsSaidAndTheDrivesAreNeverCalledClean) {
    std::wstring junk = drive.WriteFile(L"old\\left.tmp", "junk");
    WriteRegString(kJunkKey, L"ScanFor", L",1,*.tmp,1,");
    WriteRegString(kJunkKey, L"ScanDesc", L"Empty,1,Temporary,1,");
    EXPECT_EQ(RunScheduledTask(SchedTask::Junk), 1);
    EXPECT_TRUE(FileExists(junk));
    std::wstring log = JunkLog();
    EXPECT_NE(log.find(L"  ERROR: Skipped the drives: a checked file type is empty"), std::wstring::npos)
        << kestest::Narrow(log);
    EXPECT_EQ(log.find(L"Already Clean"), std::wstring::npos) << kestest::Narrow(log);
    // No drive chosen: nothing was searched, so nothing is called clean either.
    ::DeleteFileW((folder.path() + L"JunkLog.txt").c_str());
    WriteRegString(kJunkKey, L"ScanFor", L"*.tmp,1,");
    WriteRegString(kJunkKey, L"Drives", L"---");
    EXPECT_EQ(RunScheduledTask(SchedTask::Junk), 0);
    EXPECT_EQ(JunkLog().find(L"Already Clean"), std::wstring::npos) << kestest::Narrow(JunkLog());
}

// The registry run over the scratch user hive only.
TEST(UnattendedRegistry, RemovesAReferenceToAMissingFileAndLogs) {
    kestest::ScratchRegistry reg{true};
    kestest::ScratchFolder folder;
    ui::DialogScript dialogs;
    SetProgramFolderOverride(folder.path());
    WriteRegBool(kRegCleanKey, L"CU", true);
    for (const wchar_t* area : {L"US", L"LM", L"SD"}) WriteRegBool(kRegCleanKey, area, false);
    const std::wstring app = L"Software\\KestruneSample";
    WriteRegString(app, L"Tool", L"C:\\kestrune-missing-folder\\gone.exe");
    RunScheduledTask(SchedTask::Registry);
    RegKey k = OpenKey(HKEY_CURRENT_USER, app, false);
    EXPECT_FALSE(k && ValueExists(k.get(), L"Tool"));
    auto log = FindLogFile(L"RegistryLog.txt");
    ASSERT_TRUE(log);
    std::wstring text = ReadLogText(*log);
    EXPECT_NE(text.find(L"OPERATION START: "), std::wstring::npos);
    EXPECT_NE(text.find(L"NUMBER OF INVALID REFERENCES REMOVED: "), std::wstring::npos);
    EXPECT_TRUE(ReadDateTimeValue(TaskKey(SchedTask::Registry), L"LastRan"));
    EXPECT_EQ(dialogs.Count(), 0u);
    SetProgramFolderOverride(L"");
}

}  // namespace
