#include "core/pump.h"
#include <windows.h>

namespace {
MessagePump g_pump = nullptr;
}

void PumpMessages() {
    if (g_pump) {
        g_pump();
        return;
    }
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

bool PumpThrottle::Due(bool force) {
    DWORD now = ::GetTickCount();
    if (!force && started_ && now - last_ < intervalMs_) return false;
    started_ = true;
    last_ = now;
    return true;
}

MessagePump SetMessagePump(MessagePump pump) {
    MessagePump previous = g_pump;
    g_pump = pump;
    return previous;
}
