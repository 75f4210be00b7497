// The navigator from the keyboard, and its looks under the pointer.
#include <gtest/gtest.h>
#include "app/Navigator.h"
#include "tests/support/keys.h"
#include "tests/support/testenv.h"
#include "ui/dialogs.h"
#include "widgets/help.h"

using namespace kestest;

namespace {

bool Key(TfrmNav& nav, WORD vk) {
    MSG m{nav.Handle(), WM_KEYDOWN, vk, 0, 0, {}};
    return nav.PreTranslate(m);
}

}  // namespace

// Tab and the arrows walk the thirteen buttons (showing the hover look and the hint of the one
// with the focus), Enter presses it, an access key presses its button at once.
TEST(NavigatorKeyboard, TabArrowsEnterAndAccessKeys) {
    std::vector<std::wstring> opened;
    NavigatorActions a;
    a.junk = [&] { opened.push_back(L"junk"); };
    a.eraser = [&] { opened.push_back(L"eraser"); };
    a.registry = [&] { opened.push_back(L"registry"); };
    a.logs = [&] { opened.push_back(L"logs"); };
    TfrmNav nav(a);
    nav.Show();
    EXPECT_EQ(nav.FocusedButton(), -1);

    EXPECT_TRUE(Key(nav, VK_TAB));
    EXPECT_EQ(nav.FocusedButton(), 0);
    EXPECT_FALSE(nav.imgJunk.up.Visible());            // the hover look
    EXPECT_EQ(nav.VisibleHint(), &nav.imgJunk_Hint);
    EXPECT_TRUE(Key(nav, VK_DOWN));
    EXPECT_EQ(nav.FocusedButton(), 1);
    EXPECT_TRUE(nav.imgJunk.up.Visible());             // the previous one looks normal again
    EXPECT_FALSE(nav.imgEraser.up.Visible());
    EXPECT_EQ(nav.VisibleHint(), &nav.imgEraser_Hint);
    EXPECT_TRUE(Key(nav, VK_RETURN));
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"eraser"}));

    EXPECT_TRUE(Key(nav, VK_UP));
    EXPECT_TRUE(Key(nav, VK_UP));
    EXPECT_EQ(nav.FocusedButton(), 12);                 // round to Exit
    EXPECT_EQ(nav.VisibleHint(), &nav.imgExit_Hint);
    EXPECT_TRUE(Key(nav, VK_END));
    EXPECT_EQ(nav.FocusedButton(), 12);
    EXPECT_TRUE(Key(nav, VK_HOME));
    EXPECT_EQ(nav.FocusedButton(), 0);

    EXPECT_TRUE(Key(nav, 'R'));                         // "&Registry Cleaner"
    EXPECT_TRUE(Key(nav, 'L'));                         // "&Logs"
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"eraser", L"registry", L"logs"}));
    EXPECT_EQ(nav.FocusedButton(), 9);
    EXPECT_FALSE(nav.KeyDown('Q'));                     // no button has it
    EXPECT_EQ(opened.size(), 3u);

    // Moves made up by the system while the pointer rests leave the keyboard's button as it is;
    // a real move of the pointer over the background takes over: every button looks normal, no
    // hint shows and no button has the keyboard focus.
    nav.OnMouseMove(1, 1);
    EXPECT_EQ(nav.FocusedButton(), 9);
    EXPECT_EQ(nav.VisibleHint(), &nav.imgLogs_Hint);
    POINT pt{};
    ::GetCursorPos(&pt);
    ::SetCursorPos(pt.x + 7, pt.y + 5);
    nav.OnMouseMove(1, 1);
    EXPECT_EQ(nav.FocusedButton(), -1);
    EXPECT_TRUE(nav.imgEraser.up.Visible());
    EXPECT_EQ(nav.VisibleHint(), nullptr);
    nav.Close();
}

// The pointer moving over the shaped window's background reaches the navigator even though the
// whole window drags like a caption; a button pressed and released elsewhere looks normal again.
TEST(NavigatorKeyboard, BackgroundAndReleaseOutsideRestoreTheNormalLook) {
    TfrmNav nav(NavigatorActions{});
    nav.Show();
    nav.imgJunk.up.OnMouseMove(5, 5);
    nav.imgJunk.over.OnMouseEnter();
    EXPECT_EQ(nav.VisibleHint(), &nav.imgJunk_Hint);
    RECT rc{};
    ::GetWindowRect(nav.Handle(), &rc);
    ::SendMessageW(nav.Handle(), WM_NCMOUSEMOVE, HTCAPTION, MAKELPARAM(rc.left + ui::Scale(200), rc.top + ui::Scale(60)));
    EXPECT_TRUE(nav.imgJunk.up.Visible());
    EXPECT_EQ(nav.VisibleHint(), nullptr);

    // Pressed, then released with the pointer far away: the normal look, no hint.
    nav.imgJunk.up.OnMouseMove(5, 5);
    nav.imgJunk.over.OnMouseEnter();
    ::SetCursorPos(rc.right + 50, rc.bottom + 50);
    nav.imgJunk.over.OnMouseDown();
    EXPECT_FALSE(nav.imgJunk.over.Visible());          // the pressed look
    nav.imgJunk.over.OnMouseUp();
    EXPECT_TRUE(nav.imgJunk.over.Visible());
    EXPECT_TRUE(nav.imgJunk.up.Visible());
    EXPECT_EQ(nav.VisibleHint(), nullptr);
    nav.Close();
}

namespace {

// Moves the pointer with a real mouse move to the centre of a picture.
void PointAt(const ui::Picture& p) {
    RECT r{};
    ::GetWindowRect(p.Handle(), &r);
    ::SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_MOVE;
    ::SendInput(1, &in, sizeof(in));
    DWORD until = ::GetTickCount() + 150;
    PumpUntil([&] { return ::GetTickCount() >= until; }, 2000);
}

}  // namespace

// The hint belongs to the button under the pointer as soon as the pointer is there, one move
// of the pointer per button, never to the button it came from.
TEST(NavigatorPointer, HintFollowsThePointerAtOnce) {
    TfrmNav nav(NavigatorActions{});
    nav.SetStayOnTop(true);   // the real pointer reaches the window on top at its place
    nav.Show();
    ASSERT_TRUE(BringToFront(nav.Handle()));
    struct Step {
        const TfrmNav::ToolButton* button;
        const ui::Picture* hint;
    } steps[] = {{&nav.imgJunk, &nav.imgJunk_Hint},
                 {&nav.imgEraser, &nav.imgEraser_Hint},
                 {&nav.imgShortCuts, &nav.imgShortcuts_Hint},
                 {&nav.imgEraser, &nav.imgEraser_Hint},
                 {&nav.imgSched, &nav.imgSched_Hint}};
    for (const Step& s : steps) {
        PointAt(s.button->up);
        EXPECT_EQ(nav.VisibleHint(), s.hint) << testing::PrintToString(s.button->caption);
        EXPECT_FALSE(s.button->up.Visible()) << "the hover look";
    }
    nav.Close();
}

// The navigator's Help pop-up from the keyboard: the arrows, Tab and Shift+Tab move between its
// four buttons, Enter presses one, Esc closes it, also while it runs modal.
TEST(NavigatorHelp, ArrowsTabEnterAndEscape) {
    std::vector<std::wstring> topics;
    ui::SetHelpHandler([&](const std::wstring& t) { topics.push_back(t); });
    {
        TfrmHelp help;
        help.Show();
        ASSERT_TRUE(BringToFront(help.Handle()));
        EXPECT_EQ(help.FocusedButton(), 0);
        struct Step {
            WORD vk;
            bool shift;
            int focused;
        } steps[] = {{VK_DOWN, false, 1}, {VK_TAB, false, 2},  {VK_TAB, true, 1},   {VK_UP, false, 0},
                     {VK_UP, false, 3},   {VK_HOME, false, 0}, {VK_RIGHT, false, 1}};
        for (const Step& s : steps) {
            PressKey(s.vk, false, s.shift);
            EXPECT_EQ(help.FocusedButton(), s.focused) << "key " << s.vk;
        }
        PressKey(VK_RETURN);   // "Manual"
        EXPECT_EQ(topics, (std::vector<std::wstring>{L"Welcome_to_Ostrel_Kestrune"}));
        EXPECT_FALSE(help.IsClosed());
        PressKey(VK_ESCAPE);
        EXPECT_TRUE(help.IsClosed());
    }
    // Opened modal by the navigator's Help button: Esc through the modal loop ends it.
    TfrmNav nav(NavigatorActions{});
    nav.Show();
    ::SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        ::PostMessageW(::FindWindowW(L"KestruneWindow", L"Kestrune Help"), WM_KEYDOWN, VK_ESCAPE, 0);
    });
    // Should Esc go astray the pop-up still closes (and the test fails on the time it took).
    UINT_PTR guard = ::SetTimer(nullptr, 0, 8000, [](HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        ::PostMessageW(::FindWindowW(L"KestruneWindow", L"Kestrune Help"), WM_CLOSE, 0, 0);
    });
    DWORD start = ::GetTickCount();
    nav.imgHelpClick();
    EXPECT_LT(::GetTickCount() - start, 5000u);
    ::KillTimer(nullptr, guard);
    nav.Close();
    ui::SetHelpHandler({});
}
