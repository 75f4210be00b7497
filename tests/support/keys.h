// Real key presses for tests of shown windows: the keys go through the system's input queue to
// the window with the focus, so they take the same route as the user's keys.
#pragma once
#include <windows.h>

namespace kestest {

// Shows nothing itself: brings a shown top-level window to the front and waits until it is
// the foreground window. False when it did not get there in time.
bool BringToFront(HWND window);

// Presses and releases a key with the modifiers held, then pumps through the program's own
// message handling (PumpMessages) until the messages it made were handled.
void PressKey(WORD vk, bool ctrl = false, bool shift = false, bool alt = false);

// Answers the next real message box or common dialog of this thread by sending it the command
// `id` (IDOK, IDYES, IDCANCEL, ...) as soon as it shows, waiting at most timeoutMs.
void AnswerNextBox(int id, DWORD timeoutMs = 5000);

}  // namespace kestest
