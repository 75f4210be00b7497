#include <gtest/gtest.h>
#include "core/common.h"
#include "core/paths.h"
#include "core/registry.h"
#include "sched/engine/residentcore.h"
#include "sched/engine/schedule.h"
#include "sched/sched.h"
#include "tests/support/testenv.h"
#include "ui/dialogs.h"

namespace {


void SetTask(SchedTask task, int kind, const std::wstring& params, std::optional<double> nextRun, bool enabled = true) {
    std::wstring key = TaskKey(task);
    WriteRegInteger(key, L"Enabled", enabled ? 1 : 0);
    WriteRegInteger(key, L"SchedType", kind);
    WriteRegString(key, L"Params", params);
    if (nextRun) WriteDateTimeValue(key, L"NextRun", *nextRun);
}

// The resident program itself, run under Wine against a scratch key and a recorder program.
TEST(ResidentProgram, StartsADueTaskOnceStoresNextRunAndRunsTheShutDownTask) {
    kestest::ScratchRegistry reg;
    kestest::ScratchFolder folder;
    ASSERT_EQ(::FindWindowW(kResidentWindowClass, nullptr), nullptr) << "a resident scheduler is already running";
    double now = NowDateTime();
    SetTask(SchedTask::Junk, kKindMinutes, L"30", now - 1.0);
    SetTask(SchedTask::Eraser, kKindWinEnd, L"", now - 1.0);   // at shut-down only
    SetTask(SchedTask::Registry, kKindDays, L"1|0.5", std::nullopt);
    RegKey regKey = OpenKey(HKEY_CURRENT_USER, TaskKey(SchedTask::Registry), false);
    SetBinary(regKey.get(), L"LastRan", "bad", 3);   // broken: must not stop the program

    std::wstring record = folder / L"started.txt";
    ::SetEnvironmentVariableW(L"KES_RECORDER_FILE", record.c_str());
    std::wstring exe = kestest::ProductBinFolder() + kResidentExeName;
    std::wstring program = kestest::TestBinFolder() + L"fixtures\\fixture_schedrecorder.exe";
    std::wstring cmd = QuotedPath(exe) + L" /KeyRoot " + QuotedPath(reg.userRoot() + L"\\" + ScheduleRoot()) +
                       L" /Program " + QuotedPath(program) + L" /Interval 100";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    UniqueHandle process(pi.hProcess), thread(pi.hThread);

    EXPECT_TRUE(kestest::PumpUntil([&] { return !kestest::ReadTextFile(record).empty(); }, 20000));
    HWND resident = nullptr;
    EXPECT_TRUE(kestest::PumpUntil([&] { return (resident = ::FindWindowW(kResidentWindowClass, nullptr)) != nullptr; }));
    // More looks at the schedule (the refresh message makes one at once) start nothing more.
    for (int i = 0; i < 3 && resident; ++i) {
        DWORD_PTR r = 0;
        ::SendMessageTimeoutW(resident, kRefreshMessage, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
    }
    kestest::PumpUntil([] { return false; }, 1500);   // let a wrongly started second run write
    EXPECT_EQ(kestest::ReadTextFile(record), "/CleanJunk\r\n");
    auto next = ReadDateTimeValue(TaskKey(SchedTask::Junk), L"NextRun");
    ASSERT_TRUE(next);
    EXPECT_GT(*next, now);
    EXPECT_LE(*next, now + 31.0 / 1440);

    // Windows ending: the shut-down task runs (and is waited for) before the answer comes back.
    if (resident) {
        DWORD_PTR r = 0;
        ::SendMessageTimeoutW(resident, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
        ::SendMessageTimeoutW(resident, WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 30000, &r);
    }
    EXPECT_EQ(kestest::ReadTextFile(record), "/CleanJunk\r\n/CleanHistory\r\n");

    if (resident) ::PostMessageW(resident, WM_CLOSE, 0, 0);
    EXPECT_EQ(::WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0);
    DWORD code = 99;
    ::GetExitCodeProcess(process.get(), &code);
    EXPECT_EQ(code, 0u);
    ::SetEnvironmentVariableW(L"KES_RECORDER_FILE", nullptr);
}

// Unchecking the last enabled task closes a running resident scheduler and removes its entry.
TEST(ResidentProgram, ClosedWhenNoTaskIsEnabled) {
    kestest::ScratchRegistry reg;
    kestest::ScratchFolder folder;
    ui::DialogScript dialogs;
    ASSERT_EQ(::FindWindowW(kResidentWindowClass, nullptr), nullptr);
    std::wstring exe = kestest::ProductBinFolder() + kResidentExeName;
    std::wstring cmd = QuotedPath(exe) + L" /KeyRoot " + QuotedPath(reg.userRoot() + L"\\" + ScheduleRoot()) +
                       L" /Program " + QuotedPath(folder.path() + L"none.exe");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    ASSERT_TRUE(kestest::PumpUntil([] { return ::FindWindowW(kResidentWindowClass, nullptr) != nullptr; }));

    SetProgramFolderOverride(folder.path());
    {
        TfrmSched form;
        form.cbJunk.Click();
        RegKey run = OpenKey(HKEY_CURRENT_USER, kRunKey, false);
        EXPECT_TRUE(run && ValueExists(run.get(), kResidentRunValue));
        form.cbJunk.Click();
        EXPECT_FALSE(ValueExists(run.get(), kResidentRunValue));
        form.Close();
    }
    SetProgramFolderOverride(L"");
    EXPECT_EQ(::WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0);
    if (::WaitForSingleObject(process.get(), 0) != WAIT_OBJECT_0) ::TerminateProcess(process.get(), 1);
}

}  // namespace
