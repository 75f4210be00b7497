#include "tests/support/keys.h"
#include <vector>
#include "core/pump.h"
#include "tests/support/testenv.h"

namespace kestest {

bool BringToFront(HWND window) {
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    bool front = PumpUntil([&] { return ::GetForegroundWindow() == window; }, 3000);
    PumpPending();
    return front;
}

void PressKey(WORD vk, bool ctrl, bool shift, bool alt) {
    std::vector<INPUT> in;
    auto add = [&](WORD key, bool up) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = key;
        i.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
        i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        if (key == VK_DELETE || key == VK_INSERT || key == VK_HOME || key == VK_END || key == VK_PRIOR ||
            key == VK_NEXT || (key >= VK_LEFT && key <= VK_DOWN))
            i.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        in.push_back(i);
    };
    if (ctrl) add(VK_CONTROL, false);
    if (shift) add(VK_SHIFT, false);
    if (alt) add(VK_MENU, false);
    add(vk, false);
    add(vk, true);
    if (alt) add(VK_MENU, true);
    if (shift) add(VK_SHIFT, true);
    if (ctrl) add(VK_CONTROL, true);
    ::SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
    // Through the program's own loop (its keyboard handling), for long enough that every
    // message the presses make was handled.
    DWORD until = ::GetTickCount() + 150;
    while (::GetTickCount() < until) {
        PumpMessages();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

namespace {
int g_answer = 0;
DWORD g_answerUntil = 0;

BOOL CALLBACK FindBox(HWND hwnd, LPARAM lp) {
    wchar_t cls[16] = L"";
    ::GetClassNameW(hwnd, cls, 16);
    if (::lstrcmpW(cls, L"#32770") == 0 && ::IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(lp) = hwnd;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK AnswerBox(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
    if (box) ::PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(g_answer), 0);
    if (box || ::GetTickCount() > g_answerUntil) ::KillTimer(nullptr, id);
}
}  // namespace

void AnswerNextBox(int id, DWORD timeoutMs) {
    g_answer = id;
    g_answerUntil = ::GetTickCount() + timeoutMs;
    ::SetTimer(nullptr, 0, 50, AnswerBox);
}

}  // namespace kestest
