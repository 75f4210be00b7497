// Tool bars with pictures, captions, tips and drop-down arrows; anchored controls, the smallest
// size and Esc of the forms.
#include <gtest/gtest.h>
#include "tests/support/testenv.h"
#include "ui/ui.h"

namespace {

void Square(HDC dc, const RECT& rc, COLORREF color) {
    HBRUSH b = ::CreateSolidBrush(color);
    ::FillRect(dc, &rc, b);
    ::DeleteObject(b);
}

TEST(ToolBar, ButtonsCarryPictureCaptionTipAndTheirOwnDropDownArrow) {
    ui::ImageList il{16};
    il.AddDrawn([](HDC dc, const RECT& rc) { Square(dc, rc, RGB(200, 0, 0)); });
    il.AddDrawn([](HDC dc, const RECT& rc) { Square(dc, rc, RGB(0, 0, 200)); });
    ui::Form f(L"Bar", 400, 200, ui::FormStyle::Sizeable);
    ui::ToolBar tb{f, il.Handle()};
    int clicks = 0, drops = 0, refreshes = 0;
    auto& remove = tb.AddButton({.image = 0, .caption = L"&Remove", .hint = L"Remove the selected rows",
                                 .onClick = [&] { ++clicks; }, .onDropDown = [&] { ++drops; }});
    tb.AddSeparator();
    auto& refresh = tb.AddButton({.image = 1, .caption = L"R&efresh", .hint = L"Look again", .onClick = [&] { ++refreshes; }});
    f.Show();
    ui::ProcessMessages();

    // Picture and caption: the bar is taller than a picture and its caption text is the button's.
    EXPECT_GE(tb.Height(), 16 + 12);
    wchar_t text[64] = {};
    ::SendMessageW(tb.Handle(), TB_GETBUTTONTEXTW, static_cast<WPARAM>(remove.id), reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"&Remove");
    TBBUTTONINFOW info{sizeof(info), TBIF_STYLE | TBIF_IMAGE};
    ::SendMessageW(tb.Handle(), TB_GETBUTTONINFOW, static_cast<WPARAM>(remove.id), reinterpret_cast<LPARAM>(&info));
    EXPECT_TRUE(info.fsStyle & BTNS_DROPDOWN);
    EXPECT_EQ(info.iImage, 0);
    RECT rc = remove.ScreenRect();
    EXPECT_GT(rc.right - rc.left, 16);

    // The tip is the hint.
    NMTTDISPINFOW di{};
    di.hdr.hwndFrom = reinterpret_cast<HWND>(::SendMessageW(tb.Handle(), TB_GETTOOLTIPS, 0, 0));
    di.hdr.idFrom = static_cast<UINT_PTR>(refresh.id);
    di.hdr.code = TTN_GETDISPINFOW;
    LRESULT r = 0;
    tb.HandleNotify(&di.hdr, r);
    ASSERT_NE(di.lpszText, nullptr);
    EXPECT_STREQ(di.lpszText, L"Look again");

    // The arrow part opens the drop-down, the button part clicks.
    NMTOOLBARW nm{};
    nm.hdr.hwndFrom = tb.Handle();
    nm.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(tb.Handle()));
    nm.hdr.code = TBN_DROPDOWN;
    nm.iItem = remove.id;
    ::SendMessageW(f.Handle(), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    ::SendMessageW(f.Handle(), WM_COMMAND, MAKEWPARAM(remove.id, BN_CLICKED), reinterpret_cast<LPARAM>(tb.Handle()));
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(clicks, 1);

    // Alt and the access key of a caption press that button; a disabled button stays inert.
    MSG alt{f.Handle(), WM_SYSKEYDOWN, 'E', static_cast<LPARAM>(1u << 29)};
    EXPECT_TRUE(f.PreTranslate(alt));
    EXPECT_EQ(refreshes, 1);
    refresh.SetEnabled(false);
    EXPECT_FALSE(refresh.Enabled());
    f.PreTranslate(alt);
    EXPECT_EQ(refreshes, 1);
    f.Close();
}

// A list anchored on every side grows with its window; one anchored right and bottom only moves;
// the window is never made smaller than its smallest size; the docked bars follow.
TEST(Anchors, ControlsFollowTheEdgesTheyAreAnchoredTo) {
    ui::Form f(L"Grow", 400, 300, ui::FormStyle::Sizeable);
    ui::ToolBar tb{f, nullptr};
    tb.AddButton({.caption = L"Go"});
    ui::ListView lv{f, 8, 40, 384, 200};
    ui::Button ok{f, 316, 250, 76, 24, L"OK"};
    ui::StatusBar sb{f};
    lv.SetAnchors({.right = true, .bottom = true});
    ok.SetAnchors({.left = false, .top = false, .right = true, .bottom = true});
    f.SetMinClientSize(300, 200);
    ::SetWindowPos(f.Handle(), nullptr, 0, 0, ui::Scale(700), ui::Scale(600), SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    ::GetClientRect(f.Handle(), &client);
    int w = client.right * 96 / ui::Scale(96), h = client.bottom * 96 / ui::Scale(96);
    RECT l = lv.Bounds(), b = ok.Bounds();
    EXPECT_EQ(l.left, 8);
    EXPECT_EQ(l.top, 40);
    EXPECT_NEAR(l.right, w - 8, 1);
    EXPECT_NEAR(l.bottom, h - 60, 1);
    EXPECT_NEAR(b.right, w - 8, 1);
    EXPECT_NEAR(b.bottom, h - 26, 1);
    EXPECT_EQ(b.right - b.left, 76);
    RECT bar = sb.Bounds();
    EXPECT_NEAR(bar.right, w, 1);

    // Smaller than the smallest size: the window keeps the smallest size.
    MINMAXINFO mm{};
    ::SendMessageW(f.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    RECT least{0, 0, ui::Scale(300), ui::Scale(200)};
    ::AdjustWindowRectEx(&least, static_cast<DWORD>(::GetWindowLongPtrW(f.Handle(), GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(f.Handle(), GWL_EXSTYLE)));
    EXPECT_EQ(mm.ptMinTrackSize.x, least.right - least.left);
    EXPECT_EQ(mm.ptMinTrackSize.y, least.bottom - least.top);
    f.Close();
}

// Esc closes a window without a cancel button; a borderless window (the navigator) stays.
TEST(Form, EscapeClosesWindowsWithACaption) {
    ui::Form dialog(L"Tool", 200, 100, ui::FormStyle::Sizeable);
    ui::Edit ed{dialog, 8, 8, 100, 22};
    dialog.Show();
    ed.SetFocus();
    MSG esc{ed.Handle(), WM_KEYDOWN, VK_ESCAPE, 0};
    EXPECT_TRUE(dialog.PreTranslate(esc));
    EXPECT_TRUE(dialog.IsClosed());

    ui::Form popup(L"Shaped", 200, 100, ui::FormStyle::Popup);
    popup.Show();
    MSG esc2{popup.Handle(), WM_KEYDOWN, VK_ESCAPE, 0};
    popup.PreTranslate(esc2);
    EXPECT_FALSE(popup.IsClosed());
    popup.Close();
}

}  // namespace
