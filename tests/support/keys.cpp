#include "tests/support/keys.h"
#include <initializer_list>
#include <iterator>
#include <algorithm>
#include "core/pump.h"
#include "tests/support/testenv.h"

namespace kestest {

bool BringToFront(HWND window) {
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    ::SetActiveWindow(window);
    bool active = PumpUntil([&] { return ::GetActiveWindow() == window; }, 3000);
    PumpPending();
    return active;
}

void PressKey(WORD vk, bool ctrl, bool shift, bool alt) {
    // The modifiers are held in this thread's key state (GetKeyState answers from it); the key
    // goes to the control with this thread's focus. Unlike keys put into the system's input
    // queue, these do not depend on which program's window is in front.
    BYTE saved[256] = {}, state[256] = {};
    ::GetKeyboardState(saved);
    std::copy(std::begin(saved), std::end(saved), std::begin(state));
    auto hold = [&state](std::initializer_list<int> keys, bool down) {
        for (int k : keys) state[k] = down ? 0x80 : 0;
    };
    hold({VK_CONTROL, VK_LCONTROL}, ctrl);
    hold({VK_SHIFT, VK_LSHIFT}, shift);
    hold({VK_MENU, VK_LMENU}, alt);
    ::SetKeyboardState(state);
    bool extended = vk == VK_DELETE || vk == VK_INSERT || vk == VK_HOME || vk == VK_END || vk == VK_PRIOR ||
                    vk == VK_NEXT || (vk >= VK_LEFT && vk <= VK_DOWN);
    LPARAM lp = 1 | (static_cast<LPARAM>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16) | (extended ? 1 << 24 : 0) |
                (alt ? 1 << 29 : 0);
    auto send = [&](UINT msg, LPARAM l) {
        HWND target = ::GetFocus();
        if (!target) target = ::GetActiveWindow();
        ::PostMessageW(target, msg, vk, l);
        // Through the program's own loop (its keyboard handling) until nothing is left.
        for (int i = 0; i < 5; ++i) PumpMessages();
    };
    send(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, lp);
    send(alt ? WM_SYSKEYUP : WM_KEYUP, lp | (1 << 30) | (static_cast<LPARAM>(1) << 31));
    ::SetKeyboardState(saved);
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
