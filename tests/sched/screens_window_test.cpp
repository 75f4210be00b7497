// Looks at the windows: run by hand with --gtest_also_run_disabled_tests; each window is shown
// and the screen written as a bitmap to the folder named by KES_SHOT_DIR.
#include <gtest/gtest.h>
#include <cstdio>
#include "core/logs.h"
#include "core/paths.h"
#include "core/registry.h"
#include "logs/logs.h"
#include "sched/sProps.h"
#include "sched/sched.h"
#include "tests/support/testenv.h"
#include "ui/dialogs.h"

namespace {

void SaveScreen(const std::wstring& name) {
    wchar_t dir[MAX_PATH] = {};
    if (!::GetEnvironmentVariableW(L"KES_SHOT_DIR", dir, MAX_PATH)) return;
    kestest::PumpUntil([] { return false; }, 800);
    HDC screen = ::GetDC(nullptr);
    int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    HDC mem = ::CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bmp = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    ::BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    DWORD stride = ((w * 3 + 3) / 4) * 4, size = stride * h;
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + size;
    std::wstring path = std::wstring(dir) + L"\\" + name + L".bmp";
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    ::WriteFile(f, &fh, sizeof fh, &n, nullptr);
    ::WriteFile(f, &bi.bmiHeader, sizeof bi.bmiHeader, &n, nullptr);
    ::WriteFile(f, bits, size, &n, nullptr);
    ::CloseHandle(f);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
}

TEST(DISABLED_Screens, SchedAndLogsWindows) {
    kestest::ScratchRegistry reg;
    kestest::ScratchFolder folder;
    SetProgramFolderOverride(folder.path());
    WriteLogLine(L"JunkLog.txt", L"========================================");
    WriteLogLine(L"JunkLog.txt", L"OPERATION START: 2024/01/10 14:20");
    WriteLogLine(L"JunkLog.txt", L"  Drives Already Clean: No junk files found");
    WriteLogLine(L"Manual_Junk_Log.txt", L"OPEN SESSION: 2024/01/10 14:00");
    WriteRegInteger(kLogsKey, L"JunkFiles", 12);
    WriteRegInteger(kLogsKey, L"JunkBytes", static_cast<int32_t>(3000000000u));
    WriteRegInteger(kLogsKey, L"DupeFiles", 4);
    {
        TfrmSched form;
        form.cbJunk.Click();
        form.Show();
        SaveScreen(L"sched");
        {
            TfrmSProps props(SchedTask::Junk, true, &form);
            props.Show();
            SaveScreen(L"sprops");
            props.Close();
        }
        form.pc.SetActivePage(form.tsOptions);
        SaveScreen(L"sched-options");
        form.Close();
    }
    {
        TfrmLogs logs;
        logs.Show();
        SaveScreen(L"logs");
        logs.pc.SetActivePage(logs.tsStatistics);
        SaveScreen(L"logs-stats");
        logs.pc.SetActivePage(logs.tsSettings);
        SaveScreen(L"logs-settings");
        logs.Close();
    }
    SetProgramFolderOverride(L"");
}

// Logs of megabytes, with separator lines and long paths: the panes show their end at once, do
// not wrap, and the logs window grows with its panes.
TEST(DISABLED_Screens, LargeLogs) {
    kestest::ScratchRegistry reg;
    kestest::ScratchFolder folder;
    SetProgramFolderOverride(folder.path());
    std::string block = "\r\n========================================\r\nOPERATION START: 2024/01/10 14:20\r\n"
                        "========================================\r\n\r\n  Start Scan...\r\n";
    for (int i = 0; i < 40; ++i)
        block += "  Moving to recycle bin: C:\\Documents and Settings\\Someone\\Local Settings\\Temporary Internet "
                 "Files\\Content.IE5\\QX3B1L0C\\page" + std::to_string(i) + "[1].tmp\r\n";
    block += "\r\n========================================\r\nOPERATION COMPLETE: 2024/01/10 14:21\r\n"
             "TOTAL SPACE RECOVERED: 1,536,000 bytes (1.50 megabytes.)\r\n========================================\r\n";
    std::string big;
    while (big.size() < 4000000) big += block;
    folder.WriteFile(L"JunkLog.txt", big);
    folder.WriteFile(L"Manual_Junk_Log.txt", big.substr(0, 1000000));
    {
        DWORD start = ::GetTickCount();
        TfrmSched form;
        form.Show();
        kestest::PumpPending();
        std::printf("scheduling window with a 4 MB log shown in %lu ms\n", ::GetTickCount() - start);
        start = ::GetTickCount();
        form.RefreshLogs();
        std::printf("its log pane reloaded in %lu ms\n", ::GetTickCount() - start);
        SaveScreen(L"sched-large");
        form.Close();
    }
    {
        DWORD start = ::GetTickCount();
        TfrmLogs logs;
        logs.Show();
        kestest::PumpPending();
        std::printf("logs window with 5 MB of logs shown in %lu ms\n", ::GetTickCount() - start);
        start = ::GetTickCount();
        logs.RefreshAll();
        std::printf("its panes reloaded in %lu ms\n", ::GetTickCount() - start);
        SaveScreen(L"logs-large");
        ::SetWindowPos(logs.Handle(), nullptr, 0, 0, 1100, 760, SWP_NOZORDER | SWP_NOACTIVATE);
        SaveScreen(L"logs-large-wide");
        logs.Close();
    }
    SetProgramFolderOverride(L"");
}

}  // namespace

// A counter another program left without a number: the message names it once, over the window
// that is being opened; the statistics page then shows it as 0 beside the others.
TEST(DISABLED_Screens, LogsWindowNamesACounterWithoutANumber) {
    kestest::ScratchRegistry reg;
    kestest::ScratchFolder folder;
    SetProgramFolderOverride(folder.path());
    WriteRegInteger(kLogsKey, L"JunkFiles", 12);
    WriteRegString(kLogsKey, L"JunkBytes", L"lots");
    WriteRegInteger(kLogsKey, L"DupeFiles", 4);
    UINT_PTR timer = ::SetTimer(nullptr, 0, 1500, [](HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        SaveScreen(L"logs-counter-message");
        if (HWND box = ::FindWindowW(L"#32770", nullptr)) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    {
        TfrmLogs logs;
        logs.Show();
        logs.pc.SetActivePage(logs.tsStatistics);
        SaveScreen(L"logs-counter-stats");
        logs.Close();
    }
    ::KillTimer(nullptr, timer);
    SetProgramFolderOverride(L"");
}
