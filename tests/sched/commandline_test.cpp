// The scheduled switches of Kestrune.exe, run as a process. A child process does not see the
// scratch registry, so these tests use the product key of the private test prefix, and only
// when it does not exist yet; they remove it and their log afterwards.
#include <gtest/gtest.h>
#include "core/logs.h"
#include "core/registry.h"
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
