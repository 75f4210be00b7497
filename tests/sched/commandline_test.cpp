// The scheduled switches of Kestrune.exe, run as a process. A child process does not see the
// scratch registry, so these tests use the product key of the private test prefix, and only
// when it does not exist yet; they remove it and their log afterwards.
#include <gtest/gtest.h>
#include <shlobj.h>
#include "core/common.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/registry.h"
#include "tests/eraser/browser_fixture.h"
#include "tools/eraser/engine/Traces.h"
#include "sched/engine/schedule.h"
#include "tests/sched/junktask.h"
#include "tests/support/testenv.h"
#include "tools/junk/engine/junkrules.h"

namespace {

class CommandLine : public ::testing::Test {
protected:
    kestest::PrefixProductKey productKey;
    std::wstring exe = kestest::ProductBinFolder() + kProgramExeName;
    std::wstring log = kestest::ProductBinFolder() + L"JunkLog.txt";
    void SetUp() override {
        if (KeyExists(HKEY_CURRENT_USER, kProductKey)) GTEST_SKIP() << "the prefix has a product key of its own";
        ::DeleteFileW(log.c_str());
    }
    void TearDown() override {
        DeleteKeyTree(HKEY_CURRENT_USER, kProductKey);
        ::DeleteFileW(log.c_str());
    }
};

TEST_F(CommandLine, CleanJunkRunsTheTaskAndEnds) {
    kestest::ExtraDrive drive{L'X'};
    std::wstring junk = drive.WriteFile(L"left.tmp", "junk");
    StoreScratchJunkTask();
    WriteRegInteger(TaskKey(SchedTask::Junk), L"ShowProgress", 0);

    EXPECT_EQ(kestest::RunProgram(exe, L"/cleanjunk ignored-argument"), 0);
    EXPECT_EQ(::GetFileAttributesW(junk.c_str()), INVALID_FILE_ATTRIBUTES);
    std::string text = kestest::ReadTextFile(log);
    EXPECT_NE(text.find("OPERATION START: "), std::string::npos);
    EXPECT_NE(text.find("left.tmp"), std::string::npos);
    EXPECT_TRUE(ReadDateTimeValue(TaskKey(SchedTask::Junk), L"LastRan"));
}

// The unattended run cleans the checked known places and leaves the others alone. The places
// stand in below a folder of the scratch drive (KES_TEST_PLACES_ROOT), never the prefix's own.
TEST_F(CommandLine, CleanJunkCleansTheCheckedPlacesOnly) {
    kestest::ExtraDrive drive{L'X'};
    StoreScratchJunkTask();
    WriteRegInteger(TaskKey(SchedTask::Junk), L"ShowProgress", 0);
    WriteRegString(kJunkPosKey, L"Places", L"CrashDumps,ErrorReports,");
    std::wstring dump = drive.WriteFile(L"Places\\LocalAppData\\CrashDumps\\app.exe.1.dmp", "dump");
    std::wstring report =
        drive.WriteFile(L"Places\\ProgramData\\Microsoft\\Windows\\WER\\ReportArchive\\AppCrash_1\\Report.wer", "r");
    std::wstring thumb = drive.WriteFile(L"Places\\LocalAppData\\Microsoft\\Windows\\Explorer\\thumbcache_96.db", "t");
    std::wstring queued = drive.WriteFile(L"Places\\Windows\\Temp\\queued.dat", "q");
    ::SetEnvironmentVariableW(L"KES_TEST_PLACES_ROOT", (drive.root() + L"Places").c_str());
    int code = kestest::RunProgram(exe, L"/CLEANJUNK");
    ::SetEnvironmentVariableW(L"KES_TEST_PLACES_ROOT", nullptr);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(::GetFileAttributesW(dump.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesW(report.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesW(thumb.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(::GetFileAttributesW(queued.c_str()), INVALID_FILE_ATTRIBUTES);
    std::string text = kestest::ReadTextFile(log);
    EXPECT_NE(text.find("  Crash dumps: 4 bytes (0.00 megabytes) found in 1 files.\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("app.exe.1.dmp"), std::string::npos) << text;
    EXPECT_EQ(text.find("thumbcache_96.db"), std::string::npos) << text;
    EXPECT_EQ(ReadRegInteger(kLogsKey, L"JunkFiles"), 2);
}

// The scheduled erase over browser profiles made in the prefix's own application data folders
// (only when the prefix has no such browser of its own): every checked kind goes, a profile in
// use keeps all but its caches until the browser is closed, and bookmarks, passwords and settings
// survive every run.
TEST_F(CommandLine, CleanHistoryErasesTheCheckedBrowserTracesAndKeepsBookmarksAndPasswords) {
    const std::wstring roaming = GetShellFolder(CSIDL_APPDATA), local = GetShellFolder(CSIDL_LOCAL_APPDATA);
    ASSERT_FALSE(roaming.empty() || local.empty());
    const std::wstring made[] = {local + L"\\Google", roaming + L"\\Mozilla", local + L"\\Mozilla"};
    for (const auto& f : made)
        if (DirectoryExists(f)) GTEST_SKIP() << "the prefix has browser folders of its own";
    struct Cleanup {
        const std::wstring* folders;
        ~Cleanup() {
            for (int i = 0; i < 3; ++i) kestest::RemoveTree(folders[i]);
        }
    } cleanup{made};
    kestest::ScratchFolder elsewhere;
    kestest::BrowserFixture b(roaming, local, elsewhere / L"Profiles");
    const std::wstring eraserLog = kestest::ProductBinFolder() + kLogEraser;
    ::DeleteFileW(eraserLog.c_str());
    for (const wchar_t* box : {L"cbCache", L"cbComputer", L"cbCookies", L"cbDocuments", L"cbFind", L"cbPersistent",
                               L"cbRun", L"cbURLList", L"cbClearHist", L"cbAOL"})
        WriteRegInteger(kEraserSettingsKey, box, 0);
    for (const auto& browser : KnownBrowsers())
        for (const wchar_t* kind : {L"Cache", L"Cookies", L"History", L"FormData", L"Sessions"})
            WriteRegInteger(kEraserSettingsKey, std::wstring(L"cb") + browser.key + kind, 1);
    WriteRegInteger(TaskKey(SchedTask::Eraser), L"ShowProgress", 0);
    auto inRunningProfile = [&](const std::wstring& f) { return f.rfind(b.foxRelative + L"\\", 0) == 0; };

    {
        UniqueHandle running(::CreateFileW((b.foxRelative + L"\\parent.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                                           0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(running.valid());
        EXPECT_EQ(kestest::RunProgram(exe, L"/CLEANHISTORY", 90000), 0);
    }
    EXPECT_EQ(b.Missing(b.kept), std::vector<std::wstring>{});
    EXPECT_EQ(b.Present(b.caches), std::vector<std::wstring>{});
    for (const auto* list : {&b.cookies, &b.chromeHistory, &b.sessions, &b.foxForms})
        for (const auto& f : *list) EXPECT_EQ(kestest::Exists(f), inRunningProfile(f)) << kestest::Narrow(f);
    std::string log = kestest::ReadTextFile(eraserLog);
    EXPECT_NE(log.find("  Clearing Web Browser Information\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  Mozilla Firefox, profile \"default-release\" is in use (the browser is running)"),
              std::string::npos) << log;

    // The browser closed: the next run takes the rest, and still leaves what is kept.
    EXPECT_EQ(kestest::RunProgram(exe, L"/CLEANHISTORY", 90000), 0);
    for (const auto* list : {&b.cookies, &b.chromeHistory, &b.sessions, &b.foxForms})
        EXPECT_EQ(b.Present(*list), std::vector<std::wstring>{});
    EXPECT_EQ(b.Missing(b.kept), std::vector<std::wstring>{});
    ::DeleteFileW(eraserLog.c_str());
}

TEST_F(CommandLine, SetScheduleShowsTheWindowUntilClosed) {
    std::wstring cmd = QuotedPath(exe) + L" /SetSchedule";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    HWND window = nullptr;
    EXPECT_TRUE(kestest::PumpUntil([&] {
        HWND w = nullptr;
        while ((w = ::FindWindowExW(nullptr, w, nullptr, kSchedWindowTitle)) != nullptr) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(w, &pid);
            if (pid == pi.dwProcessId && ::IsWindowVisible(w)) {
                window = w;
                return true;
            }
        }
        return false;
    }, 20000));
    if (window) ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(::WaitForSingleObject(process.get(), 20000), WAIT_OBJECT_0);
    DWORD code = 99;
    ::GetExitCodeProcess(process.get(), &code);
    EXPECT_EQ(code, 0u);
}

}  // namespace
