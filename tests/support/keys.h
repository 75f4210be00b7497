// Key presses for tests of shown windows: a key message for the control with the focus, with
// the modifiers held in the thread's key state, taken through the program's own message loop
// (its keyboard handling, then the control), as the user's keys are.
#pragma once
#include <windows.h>

namespace kestest {

// Shows a top-level window, brings it to the front and waits until it is this thread's active
// window (whether another program's window is in front does not matter to PressKey). False when
// it did not get there in time.
bool BringToFront(HWND window);

// Presses and releases a key with the modifiers held (Alt makes it a system key), each pumped
// through PumpMessages until handled.
void PressKey(WORD vk, bool ctrl = false, bool shift = false, bool alt = false);

// Answers the next real message box or common dialog of this thread by sending it the command
// `id` (IDOK, IDYES, IDCANCEL, ...) as soon as it shows, waiting at most timeoutMs.
void AnswerNextBox(int id, DWORD timeoutMs = 5000);

}  // namespace kestest
