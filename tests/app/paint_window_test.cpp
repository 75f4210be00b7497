// Windows shown and given time to paint leave nothing waiting to be painted: a window whose
// paint is never validated keeps WM_PAINT coming and starves the windows opened after it.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/Navigator.h"
#include "tests/support/testenv.h"
#include "ui/dialogs.h"
#include "widgets/Hint.h"
#include "widgets/help.h"

using namespace kestest;

namespace {

void Collect(HWND h, std::vector<HWND>& out) {
    out.push_back(h);
    for (HWND c = ::GetWindow(h, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) Collect(c, out);
}

// Every visible window of this thread (top-level and child) that still has an update region.
std::vector<std::wstring> WaitingForPaint() {
    std::vector<HWND> tops;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND h, LPARAM lp) {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&tops));
    std::vector<HWND> all;
    for (HWND t : tops) Collect(t, all);
    std::vector<std::wstring> waiting;
    for (HWND h : all) {
        if (!::IsWindowVisible(h) || !::GetUpdateRect(h, nullptr, FALSE)) continue;
        wchar_t cls[64] = L"", text[64] = L"";
        ::GetClassNameW(h, cls, 64);
        ::GetWindowTextW(h, text, 64);
        waiting.push_back(std::wstring(cls) + L" \"" + text + L"\"");
    }
    return waiting;
}

// Dispatches one message at a time for `ms`: a window that never validates its paint keeps this
// busy, but cannot hold it past the deadline.
void DispatchFor(DWORD ms) {
    ULONGLONG end = ::GetTickCount64() + ms;
    MSG m;
    while (::GetTickCount64() < end) {
        if (!::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            continue;
        }
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
    }
}

std::string Narrow(const std::vector<std::wstring>& v) {
    std::string s;
    for (const auto& w : v) s += std::string(w.begin(), w.end()) + "\n";
    return s;
}

}  // namespace

TEST(Painting, ShownWindowsLeaveNoPendingPaint) {
    ui::DialogScript dialogs;
    NavigatorActions actions;
    TfrmNav nav(actions);
    nav.Show();
    ShowHelpTopic(L"Finding_and_removing_duplicate_files");
    TfrmHelp help;
    help.Show();
    TfrmHint tip(L"Web", L"Kestrune is trying to reach the Kestrune web site in your web browser.");
    tip.Show();
    DispatchFor(400);
    std::vector<std::wstring> waiting = WaitingForPaint();
    EXPECT_TRUE(waiting.empty()) << Narrow(waiting);
    tip.Close();
    help.Close();
    CloseHelpViewer();
    nav.Close();
}
