// The unattended switches of Kestrune.exe, run as a process against conditions that Windows or
// another program can leave behind: the run must end by itself (no window waits for a person),
// with a non-zero exit code and the error written down, and must still save what it saves.
// A copy of Kestrune.exe in a scratch folder is the program folder, so the logs are the test's
// own. A child process does not see the scratch registry, so these tests use the product key of
// the private test prefix, only when it does not exist yet, and remove it afterwards.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <knownfolders.h>
#include <functional>
#include <optional>
#include "tools/eraser/engine/completecache.h"
#include "core/common.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/runerrors.h"
#include "sched/engine/schedule.h"
#include "tests/sched/junktask.h"
#include "tests/support/testenv.h"
#include "tools/eraser/engine/Traces.h"
#include "tools/junk/engine/junkrules.h"
#include "tools/regclean/regclean.h"

namespace {

using kestest::ReadTextFile;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

class HostileRun : public ::testing::Test {
protected:
    kestest::PrefixProductKey productKey;
    kestest::ScratchFolder folder;
    std::wstring exe;
    std::wstring errorFile = RunErrorLogPath();
    bool hadRunOnceUser = false, hadRunOnceMachine = false;
    std::optional<std::wstring> shellCache;

    void SetUp() override {
        if (KeyExists(HKEY_CURRENT_USER, kProductKey)) GTEST_SKIP() << "the prefix has a product key of its own";
        exe = folder / kProgramExeName;
        ASSERT_TRUE(::CopyFileW((kestest::ProductBinFolder() + kProgramExeName).c_str(), exe.c_str(), FALSE));
        ::DeleteFileW(errorFile.c_str());
        hadRunOnceUser = RunOnceValue(HKEY_CURRENT_USER);
        hadRunOnceMachine = RunOnceValue(HKEY_LOCAL_MACHINE);
        RegKey shell = OpenKey(HKEY_CURRENT_USER, kShellFoldersKey, false, KEY_READ);
        if (shell && ValueExists(shell.get(), L"Cache")) shellCache = GetString(shell.get(), L"Cache");
        for (SchedTask t : {SchedTask::Junk, SchedTask::Eraser, SchedTask::Registry})
            WriteRegInteger(TaskKey(t), L"ShowProgress", 0);
    }
    void TearDown() override {
        DeleteKeyTree(HKEY_CURRENT_USER, kProductKey);
        ::DeleteFileW(errorFile.c_str());
        // What an erase may have registered for the next start, and the cache folder it used.
        for (auto [root, had] : {std::pair{HKEY_CURRENT_USER, hadRunOnceUser}, {HKEY_LOCAL_MACHINE, hadRunOnceMachine}})
            if (!had)
                if (RegKey k = OpenKey(root, kRunOnceKey, false)) ::RegDeleteValueW(k.get(), kRunOnceValue);
        if (RegKey shell = OpenKey(HKEY_CURRENT_USER, kShellFoldersKey, false)) {
            if (shellCache) SetString(shell.get(), L"Cache", *shellCache);
            else ::RegDeleteValueW(shell.get(), L"Cache");
        }
    }
    static bool RunOnceValue(HKEY root) {
        RegKey k = OpenKey(root, kRunOnceKey, false, KEY_READ);
        return k && ValueExists(k.get(), kRunOnceValue);
    }

    std::string ProgramFile(const std::wstring& name) const {
        std::wstring path = folder / name;
        return ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? std::string() : ReadTextFile(path);
    }
    std::string ErrorFile() const {
        return ::GetFileAttributesW(errorFile.c_str()) == INVALID_FILE_ATTRIBUTES ? std::string()
                                                                                 : ReadTextFile(errorFile);
    }
    // Runs the program with the switch and expects it to end by itself well within the limit
    // (-1: it hung and was ended) with a non-zero exit code.
    void RunExpectingError(const std::wstring& arguments) {
        int code = kestest::RunProgram(exe, arguments, 90000);
        EXPECT_NE(code, -1) << "the run hung";
        EXPECT_NE(code, 0);
    }

    // A junk task with one file to remove on X:.
    std::wstring JunkTask(kestest::ExtraDrive& drive) {
        std::wstring junk = drive.WriteFile(L"left.tmp", "junk");
        StoreScratchJunkTask();
        return junk;
    }
    // An erase with only the given options (the others would act on the prefix's own folders).
    void EraserTask(std::initializer_list<const wchar_t*> checked) {
        for (const wchar_t* box : {L"cbCache", L"cbComputer", L"cbCookies", L"cbDocuments", L"cbFind", L"cbPersistent",
                                   L"cbRun", L"cbURLList", L"cbClearHist", L"cbAOL"})
            WriteRegInteger(kEraserSettingsKey, box, 0);
        for (const wchar_t* box : checked) WriteRegInteger(kEraserSettingsKey, box, 1);
    }
    // A registry clean of no area: the run only starts and ends.
    void RegistryTask() {
        for (const wchar_t* area : {L"CU", L"US", L"LM", L"SD"}) WriteRegBool(kRegCleanKey, area, false);
    }
};

// The task's log cannot be written: the error goes to the run error file.
struct LogCase {
    const char* name;
    const wchar_t* argument;
    const wchar_t* log;
    const char* task;   // how the run error file names it
    SchedTask schedTask;
};
const LogCase kLogCases[] = {
    {"junk", L"/CLEANJUNK", L"JunkLog.txt", "Junk Files: ", SchedTask::Junk},
    {"history", L"/CLEANHISTORY", L"EraserLog.txt", "Privacy: ", SchedTask::Eraser},
    {"registry", L"/REGISTRYCLEAN", L"RegistryLog.txt", "Registry Cleaner: ", SchedTask::Registry},
};

// Ways a log is refused: held open by another program that shares nothing, held by a reader
// that lets nobody write, and a name taken by a folder (the program folder refuses the file, as
// a read-only folder does). (A read-only attribute cannot stand in here: the tests may run as
// the host's superuser, whom the host lets write such a file.)
enum class Refusal { Locked, HeldByAReader, FolderInTheWay };

TEST_F(HostileRun, AnUnwritableLogEndsTheRunWithAnErrorInTheRunErrorFile) {
    for (const LogCase& c : kLogCases) {
        for (Refusal how : {Refusal::Locked, Refusal::HeldByAReader, Refusal::FolderInTheWay}) {
            SCOPED_TRACE(std::string(c.name) + " refusal " + std::to_string(static_cast<int>(how)));
            kestest::ExtraDrive drive{L'X'};
            std::wstring junk = JunkTask(drive);
            EraserTask({});
            RegistryTask();
            std::wstring log = folder / c.log;
            UniqueHandle lock;
            if (how == Refusal::FolderInTheWay) {
                ASSERT_TRUE(::CreateDirectoryW(log.c_str(), nullptr));
            } else {
                kestest::WriteTextFile(log, "earlier run\r\n");
                DWORD share = how == Refusal::Locked ? 0 : FILE_SHARE_READ;
                lock.reset(::CreateFileW(log.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
                ASSERT_TRUE(lock.valid());
            }

            RunExpectingError(c.argument);
            std::string errors = ErrorFile();
            EXPECT_TRUE(Contains(errors, c.task)) << errors;
            EXPECT_TRUE(Contains(errors, kestest::Narrow(c.log).c_str())) << errors;
            EXPECT_TRUE(ReadDateTimeValue(TaskKey(c.schedTask), L"LastRan"))
                << "the run still stores when it ran";
            // Nothing is removed by a run that cannot record it.
            EXPECT_NE(::GetFileAttributesW(junk.c_str()), INVALID_FILE_ATTRIBUTES);

            lock.reset();
            ::DeleteFileW(log.c_str());
            ::RemoveDirectoryW(log.c_str());
            ::DeleteFileW(errorFile.c_str());
            DeleteKeyTree(HKEY_CURRENT_USER, kProductKey);
            for (SchedTask t : {SchedTask::Junk, SchedTask::Eraser, SchedTask::Registry})
                WriteRegInteger(TaskKey(t), L"ShowProgress", 0);
        }
    }
}

TEST_F(HostileRun, ACounterOfTheWrongTypeIsLoggedAndTheRestIsSaved) {
    kestest::ExtraDrive drive{L'X'};
    std::wstring junk = JunkTask(drive);
    WriteRegString(L"\\Software\\Ostrel\\Kestrune\\Logs", L"JunkBytes", L"lots");

    RunExpectingError(L"/CLEANJUNK");
    EXPECT_EQ(::GetFileAttributesW(junk.c_str()), INVALID_FILE_ATTRIBUTES);
    std::string log = ProgramFile(L"JunkLog.txt");
    EXPECT_TRUE(Contains(log, "left.tmp")) << log;
    EXPECT_TRUE(Contains(log, "  ERROR: ")) << log;
    EXPECT_TRUE(Contains(log, "JunkBytes")) << log;
    EXPECT_FALSE(Contains(log, "OPERATION COMPLETE")) << log;
    EXPECT_TRUE(Contains(log, "OPERATION ENDED WITH ERRORS: ")) << log;
    // The other counter, the settings and the time of the run are still saved.
    EXPECT_EQ(ReadRegInteger(L"\\Software\\Ostrel\\Kestrune\\Logs", L"JunkFiles"), 1);
    EXPECT_EQ(ReadRegString(kJunkKey, L"Drives"), L"X");
    EXPECT_TRUE(ReadDateTimeValue(TaskKey(SchedTask::Junk), L"LastRan"));
    EXPECT_TRUE(ErrorFile().empty());
}

TEST_F(HostileRun, AShortCacheIndexStopsTheEraseAndTheLogSaysSo) {
    kestest::ScratchFolder cache;
    cache.WriteFile(L"index.dat", "12345");
    cache.WriteFile(L"ABCD1234\\page.htm", "<html>");
    {
        RegKey shell = OpenKey(HKEY_CURRENT_USER, kShellFoldersKey, true);
        SetString(shell.get(), L"Cache", ExcludeTrailingBackslash(cache.path()));
    }
    EraserTask({L"cbCache"});

    RunExpectingError(L"/CLEANHISTORY");
    std::string log = ProgramFile(L"EraserLog.txt");
    EXPECT_TRUE(Contains(log, "OPERATION START: ")) << log;
    EXPECT_TRUE(Contains(log, "  Clearing Cache Information")) << log;
    EXPECT_TRUE(Contains(log, "  ERROR: ")) << log;
    EXPECT_TRUE(Contains(log, "index.dat")) << log;
    EXPECT_FALSE(Contains(log, "OPERATION COMPLETE")) << log;
    EXPECT_TRUE(Contains(log, "OPERATION ENDED WITH ERRORS: ")) << log;
    EXPECT_TRUE(ReadDateTimeValue(TaskKey(SchedTask::Eraser), L"LastRan"));
}

TEST_F(HostileRun, CompleteCacheDropsARecordOfTheWrongTypeAndCompletesTheOthers) {
    kestest::ScratchFolder history;
    std::wstring left = history.WriteFile(L"h1.dat", "x");
    {
        RegKey k = OpenKey(HKEY_CURRENT_USER, kPrivacyKey, true);
        SetDword(k.get(), L"Cache", 5);
        SetString(k.get(), L"History", ExcludeTrailingBackslash(history.path()));
    }
    RunExpectingError(L"/COMPLETECACHE");
    EXPECT_EQ(::GetFileAttributesW(left.c_str()), INVALID_FILE_ATTRIBUTES);
    RegKey k = OpenKey(HKEY_CURRENT_USER, kPrivacyKey, false, KEY_READ);
    ASSERT_TRUE(k);
    EXPECT_TRUE(EnumValueNames(k.get()).empty());
    std::string log = ProgramFile(L"EraserLog.txt");
    EXPECT_TRUE(Contains(log, "  ERROR: ")) << log;
    EXPECT_TRUE(Contains(log, "Cache")) << log;

    // With the eraser's log held by another program the error goes to the run error file.
    SetDword(OpenKey(HKEY_CURRENT_USER, kPrivacyKey, true).get(), L"Cookies", 7);
    UniqueHandle lock(::CreateFileW((folder / L"EraserLog.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
    ASSERT_TRUE(lock.valid());
    RunExpectingError(L"/CompleteCache");
    EXPECT_TRUE(Contains(ErrorFile(), "Cache completion: ")) << ErrorFile();
}

// A folder planted inside one of the prefix's own folders that are never emptied (the Windows
// folder, Program Files, Pictures, Downloads), with files in it and below it; removed at the end.
// Every run below must refuse it before touching anything, so the prefix's own files are never
// at stake.
struct Planted {
    std::wstring folder;
    std::vector<std::wstring> files;
    Planted(const std::wstring& base, std::initializer_list<const wchar_t*> names) {
        if (base.empty() || !DirectoryExists(base)) return;
        folder = ExcludeTrailingBackslash(base) + L"\\kestest-planted-" + std::to_wstring(::GetCurrentProcessId());
        for (const wchar_t* name : names) {
            files.push_back(folder + L"\\" + name);
            kestest::WriteTextFile(files.back(), "keep");
        }
    }
    ~Planted() {
        if (!folder.empty()) kestest::RemoveTree(folder);
    }
    bool AllThere() const {
        for (const auto& f : files)
            if (::GetFileAttributesW(f.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
        return !files.empty();
    }
};

std::wstring KnownFolderPath(const KNOWNFOLDERID& id) {
    PWSTR p = nullptr;
    std::wstring r = SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &p)) && p ? std::wstring(p) : std::wstring();
    ::CoTaskMemFree(p);
    return r;
}

// An environment value of this process, and so of the runs it starts, for one test.
struct EnvironmentValue {
    std::wstring name, old;
    bool had;
    EnvironmentValue(const wchar_t* n, const std::wstring& value) : name(n) {
        DWORD len = ::GetEnvironmentVariableW(n, nullptr, 0);
        had = len > 0;
        if (had) {
            old.resize(len);
            old.resize(::GetEnvironmentVariableW(n, &old[0], len));
        }
        ::SetEnvironmentVariableW(n, value.c_str());
    }
    ~EnvironmentValue() { ::SetEnvironmentVariableW(name.c_str(), had ? old.c_str() : nullptr); }
};

// A value of the user's Shell Folders for one test.
struct ShellFolderValue {
    std::wstring name;
    std::optional<std::wstring> old;
    ShellFolderValue(const wchar_t* n, const std::wstring& value) : name(n) {
        RegKey k = OpenKey(HKEY_CURRENT_USER, kShellFoldersKey, true);
        if (ValueExists(k.get(), n)) old = GetString(k.get(), n);
        SetString(k.get(), n, value);
    }
    ~ShellFolderValue() {
        RegKey k = OpenKey(HKEY_CURRENT_USER, kShellFoldersKey, true);
        if (old) SetString(k.get(), name, *old);
        else ::RegDeleteValueW(k.get(), name.c_str());
    }
};

// Settings that name a folder inside the Windows folder, Program Files or a person's own
// folders, in each run that would take every file of it: the run refuses the folder, says why
// in its log and ends with a non-zero exit code; every planted file stays.
TEST_F(HostileRun, FoldersInsideNeverEmptiedFoldersAreRefusedInEveryRunThatTakesThemWhole) {
    const std::wstring windows = GetWindowsFolder();
    {
        SCOPED_TRACE("a /COMPLETECACHE record inside the Windows folder");
        Planted drivers(windows, {L"drivers\\disk.sys", L"drivers\\etc\\hosts"});
        WriteRegString(kPrivacyKey, L"Cache", drivers.folder + L"\\drivers");
        RunExpectingError(L"/COMPLETECACHE");
        EXPECT_TRUE(drivers.AllThere());
        std::string log = ProgramFile(L"EraserLog.txt");
        EXPECT_TRUE(Contains(log, "  ERROR: The Cache record")) << log;
        EXPECT_TRUE(Contains(log, "never emptied")) << log;
        RegKey k = OpenKey(HKEY_CURRENT_USER, kPrivacyKey, false, KEY_READ);
        EXPECT_FALSE(k && ValueExists(k.get(), L"Cache")) << "the refused record is dropped";
    }
    struct EraseCase {
        const char* name;
        std::wstring base;
        const wchar_t* value;   // the Shell Folders value
        const wchar_t* option;
        const char* logged;
    };
    const EraseCase erases[] = {
        {"Shell Folders Cache inside the Windows folder", windows, L"Cache", L"cbCache", "The cache folder \""},
        {"Shell Folders Cache inside Pictures", KnownFolderPath(FOLDERID_Pictures), L"Cache", L"cbCache",
         "The cache folder \""},
        {"Shell Folders Cookies inside Program Files", KnownFolderPath(FOLDERID_ProgramFiles), L"Cookies", L"cbCookies",
         "The cookie folder \""},
    };
    for (const EraseCase& c : erases) {
        SCOPED_TRACE(c.name);
        Planted planted(c.base, {L"RT App\\app.exe", L"RT App\\holiday.jpg", L"RT App\\sub\\data.dat"});
        if (planted.folder.empty()) continue;   // a folder this prefix lacks
        ShellFolderValue shell(c.value, planted.folder + L"\\RT App");
        EraserTask({c.option});
        // The erase refuses the folder and records nothing, so the next start empties nothing.
        RunExpectingError(L"/CLEANHISTORY");
        RegKey k = OpenKey(HKEY_CURRENT_USER, kPrivacyKey, false, KEY_READ);
        EXPECT_TRUE(!k || EnumValueNames(k.get()).empty());
        std::string log = ProgramFile(L"EraserLog.txt");
        EXPECT_TRUE(Contains(log, (std::string("  ERROR: ") + c.logged).c_str())) << log;
        kestest::RunProgram(exe, L"/COMPLETECACHE", 90000);
        EXPECT_TRUE(planted.AllThere());
        ::DeleteFileW((folder / L"EraserLog.txt").c_str());
    }
    struct JunkCase {
        const char* name;
        std::wstring base;
        bool row;   // also a folder row naming it
    };
    const JunkCase junks[] = {
        {"TEMP and a folder row inside the Windows folder", windows, true},
        {"TEMP inside Downloads", KnownFolderPath(FOLDERID_Downloads), false},
    };
    for (const JunkCase& c : junks) {
        SCOPED_TRACE(c.name);
        Planted planted(c.base, {L"inf\\setup.inf", L"inf\\installer.exe", L"inf\\sub\\layout.pnf"});
        if (planted.folder.empty()) continue;
        kestest::ExtraDrive drive{L'X'};
        std::wstring junk = JunkTask(drive);
        WriteRegInteger(kJunkPosKey, L"cbTemp", 1);
        if (c.row) {
            RegKey rows = OpenKey(HKEY_CURRENT_USER, NormalizeKeyPath(kJunkFoldersKey), true);
            SetDword(rows.get(), planted.folder + L"\\inf", 1);
        }
        {
            EnvironmentValue tmp(L"TMP", planted.folder + L"\\inf"), temp(L"TEMP", planted.folder + L"\\inf");
            RunExpectingError(L"/CLEANJUNK");
        }
        EXPECT_TRUE(planted.AllThere());
        std::string log = ProgramFile(L"JunkLog.txt");
        EXPECT_TRUE(Contains(log, "  ERROR: Skipped the temporary folder \"")) << log;
        if (c.row) EXPECT_TRUE(Contains(log, "  ERROR: Skipped folder \"")) << log;
        // A search by mask of a drive is not affected.
        EXPECT_EQ(::GetFileAttributesW(junk.c_str()), INVALID_FILE_ATTRIBUTES);
        ::DeleteFileW((folder / L"JunkLog.txt").c_str());
        DeleteKeyTree(HKEY_CURRENT_USER, NormalizeKeyPath(kJunkFoldersKey));
    }
}

}  // namespace
