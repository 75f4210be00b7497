// Helpers shared by the window layer's own source files (not part of its interface).
#pragma once
#ifdef KES_WINDOW_FREE
#error "the foundation, the scanner and the engines never include windows"
#endif
#include "ui/ui.h"

namespace ui {
namespace detail {

extern const wchar_t* const kWindowClass;   // forms, panels, tab pages, pictures

struct ControlAccess {
    static void SetHandle(Control& c, HWND hwnd) { c.hwnd_ = hwnd; }
    static HWND Buddy(const NumEdit& n) { return n.updown_; }
};

void RegisterClasses();
HFONT DefaultFont();
// A copy of a font with the given weight/underline; the caller owns it.
HFONT DeriveFont(HFONT base, bool bold, bool underline);
int Unscale(int pixels);   // device pixels to 96-DPI pixels
bool RouteToChild(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
void RelayoutBars(HWND hwnd);
HWND FormTooltip(HWND anyChild);
// Remembers the control with the focus and gives the focus back to it when the keeper goes, if
// the focus was left on its window itself or nowhere: a message box, a chooser or a modal form
// gives the activation back to its owner window, which then holds the focus instead of the
// list the user was working in.
class FocusKeeper {
public:
    FocusKeeper();
    ~FocusKeeper();
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;
private:
    HWND focus_;
};
// The tab stop after (or before) `from` in the window's Tab order, wrapping; null when none.
HWND NextTabStop(HWND root, HWND from, bool previous);
// Keeps a NumEdit's up-down in step with the edit's visibility and enabled state.
void SyncBuddy(NumEdit& n);

}  // namespace detail
}  // namespace ui
