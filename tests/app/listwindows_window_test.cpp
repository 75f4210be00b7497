// The windows whose main content is a list share one layout: the user can size them, they
// cannot be made so small that a button is cut off, and their list takes the room they are given.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include "core/paths.h"
#include "tests/support/testenv.h"
#include "tools/dupes/FindDupes.h"
#include "tools/junk/junk.h"
#include "tools/regclean/regclean.h"
#include "tools/shortcuts/startmenu.h"
#include "tools/startup/startup.h"
#include "tools/uninstall/addremove.h"
#include "ui/dialogs.h"
#include "widgets/Hint.h"

using namespace kestest;

namespace {

struct ListWindowEnv {
    ScratchRegistry reg{true};
    ScratchFolder dir;
    ui::DialogScript dialogs;
    HintPresenter previousPresenter;
    ListWindowEnv() {
        dir.MakeDir(L"prog");
        dir.MakeDir(L"StartUp");
        SetProgramFolderOverride(dir / L"prog\\");
        previousPresenter = SetHintPresenter([](TfrmHint&) {});
    }
    ~ListWindowEnv() {
        SetHintPresenter(previousPresenter);
        SetProgramFolderOverride(L"");
    }
};

struct Opened {
    std::unique_ptr<ui::Form> form;
    ui::ListView* list = nullptr;
};

template <class F, class Pick>
Opened Open(Pick pick, F* made) {
    std::unique_ptr<F> form(made);
    ui::ListView& list = pick(*form);
    return Opened{std::move(form), &list};
}

struct ListWindow {
    const char* name;
    std::function<Opened(ListWindowEnv&)> open;
};

RECT ScreenRect(HWND h) {
    RECT r{};
    ::GetWindowRect(h, &r);
    return r;
}

RECT ClientScreenRect(HWND h) {
    RECT r{};
    ::GetClientRect(h, &r);
    ::MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

bool Overlaps(const RECT& a, const RECT& b) {
    RECT both{};
    return ::IntersectRect(&both, &a, &b) != FALSE;
}

std::wstring ClassOf(HWND h) {
    wchar_t name[64] = L"";
    ::GetClassNameW(h, name, 64);
    return name;
}

// The form's status bar, if it has one (it covers the bottom of the client area).
RECT StatusBarRect(HWND form) {
    for (HWND c = ::GetWindow(form, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        if (ClassOf(c) == STATUSCLASSNAMEW && ::IsWindowVisible(c)) return ScreenRect(c);
    return RECT{};
}

// A rectangle the user can see whole: inside every window it lies in, not under the status bar.
void ExpectWhole(HWND form, HWND owner, const RECT& r, const std::wstring& what) {
    SCOPED_TRACE(what);
    for (HWND p = owner; p; p = p == form ? nullptr : ::GetParent(p)) EXPECT_TRUE(Inside(r, ClientScreenRect(p)));
    EXPECT_FALSE(Overlaps(r, StatusBarRect(form)));
}

// Every push button and tool-bar button on screen is whole.
void ExpectButtonsWhole(HWND form) {
    struct Walk {
        HWND form;
        int buttons = 0;
    } walk{form};
    ::EnumChildWindows(form, [](HWND c, LPARAM lp) -> BOOL {
        auto& w = *reinterpret_cast<Walk*>(lp);
        if (!::IsWindowVisible(c)) return TRUE;
        wchar_t text[128] = L"";
        ::GetWindowTextW(c, text, 128);
        const std::wstring cls = ClassOf(c);
        LONG_PTR type = ::GetWindowLongPtrW(c, GWL_STYLE) & BS_TYPEMASK;
        if (cls == L"Button" && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)) {
            ExpectWhole(w.form, ::GetParent(c), ScreenRect(c), std::wstring(L"button ") + text);
            ++w.buttons;
        } else if (cls == TOOLBARCLASSNAMEW) {
            int n = static_cast<int>(::SendMessageW(c, TB_BUTTONCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                TBBUTTON b{};
                ::SendMessageW(c, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
                if ((b.fsStyle & BTNS_SEP) || (b.fsState & TBSTATE_HIDDEN)) continue;
                RECT r{};
                ::SendMessageW(c, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
                ::MapWindowPoints(c, nullptr, reinterpret_cast<POINT*>(&r), 2);
                ExpectWhole(w.form, c, r, L"tool-bar button " + std::to_wstring(i));
                ++w.buttons;
            }
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&walk));
    EXPECT_GT(walk.buttons, 0);
}

void SetWindowSize(HWND h, int w, int hgt) { ::SetWindowPos(h, nullptr, 0, 0, w, hgt, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); }

const ListWindow kListWindows[] = {
    {"junk", [](ListWindowEnv&) { return Open([](TfrmJunk& f) -> ui::ListView& { return f.lv; }, new TfrmJunk); }},
    {"dupes",
     [](ListWindowEnv&) { return Open([](TfrmFindDupes& f) -> ui::ListView& { return f.FileListView1; }, new TfrmFindDupes); }},
    {"shortcuts",
     [](ListWindowEnv&) { return Open([](TfrmStartMenu& f) -> ui::ListView& { return f.lvLinks; }, new TfrmStartMenu); }},
    {"startup",
     [](ListWindowEnv& env) {
         StartupConfig c = StartupConfig::Standard(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, env.dir / L"win.ini",
                                                   env.dir / L"StartUp", env.dir / L"prog\\StartUp\\Disabled");
         return Open([](TfrmStartup& f) -> ui::ListView& { return f.lv; }, new TfrmStartup(c));
     }},
    {"regclean",
     [](ListWindowEnv&) { return Open([](TfrmRegClean& f) -> ui::ListView& { return f.lv; }, new TfrmRegClean); }},
    {"uninstall",
     [](ListWindowEnv&) { return Open([](TfrmAddRemove& f) -> ui::ListView& { return f.lv; }, new TfrmAddRemove); }},
};

}  // namespace

TEST(ListWindows, SizeableWithALeastSizeThatKeepsTheButtonsAndAListThatFollows) {
    for (const ListWindow& w : kListWindows) {
        SCOPED_TRACE(w.name);
        ListWindowEnv env;
        Opened o = w.open(env);
        ui::Form& f = *o.form;
        ui::ListView& lv = *o.list;
        f.Show();
        const HWND h = f.Handle();
        ASSERT_TRUE(h);
        LONG_PTR style = ::GetWindowLongPtrW(h, GWL_STYLE);
        EXPECT_TRUE(style & WS_THICKFRAME) << "sizeable border";
        EXPECT_TRUE(style & WS_MAXIMIZEBOX);

        // Made as small as it goes: a least size holds, and every button and the list are whole.
        SetWindowSize(h, 40, 40);
        RECT least{};
        ::GetClientRect(h, &least);
        EXPECT_GE(least.right, ui::Scale(300));
        EXPECT_GE(least.bottom, ui::Scale(200));
        ExpectButtonsWhole(h);
        RECT list = ScreenRect(lv.Handle());
        ExpectWhole(h, ::GetParent(lv.Handle()), list, L"the list");
        EXPECT_GE(list.bottom - list.top, ui::Scale(80)) << "a few rows of the list stay in sight";

        // Made larger: the list takes all of the new room, and its columns its whole width.
        RECT window = ScreenRect(h);
        SetWindowSize(h, window.right - window.left + ui::Scale(300), window.bottom - window.top + ui::Scale(200));
        RECT grown = ScreenRect(lv.Handle());
        EXPECT_NEAR(grown.right - grown.left, list.right - list.left + ui::Scale(300), 2);
        EXPECT_NEAR(grown.bottom - grown.top, list.bottom - list.top + ui::Scale(200), 2);
        RECT client{};
        ::GetClientRect(lv.Handle(), &client);
        int columns = 0;
        for (int c = 0; c < lv.ColumnCount(); ++c) columns += ListView_GetColumnWidth(lv.Handle(), c);
        EXPECT_GE(columns, client.right - ::GetSystemMetrics(SM_CXVSCROLL) - 1) << "a column fills the list";
        ExpectButtonsWhole(h);
        f.Close();
    }
}
