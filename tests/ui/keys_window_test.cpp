// The keyboard on shown forms with real key presses: menu shortcut keys, the Tab order through
// page controls, turning pages, access keys of hidden pages, and the focus after dialogs.
#include <gtest/gtest.h>
#include "tests/support/keys.h"
#include "tests/support/testenv.h"
#include "ui/dialogs.h"
#include "ui/ui.h"

namespace {

using kestest::PressKey;

TEST(Keys, CaptionsNameTheirShortcutKeys) {
    struct Case {
        const wchar_t* caption;
        ui::ShortcutKey key;
    } cases[] = {
        {L"&Select All\tCtrl+A", {'A', true, false, false}},
        {L"Remove &all listed files\tCtrl+Shift+Del", {VK_DELETE, true, true, false}},
        {L"P&roperties\tAlt+Enter", {VK_RETURN, false, false, true}},
        {L"&Edit Selected Item\tCtrl+Enter", {VK_RETURN, true, false, false}},
        {L"&Refresh Data\tF5", {VK_F5, false, false, false}},
        {L"x\tF12", {VK_F12, false, false, false}},
        {L"x\tctrl + e", {'E', true, false, false}},
        {L"&Remove\tDel", {VK_DELETE, false, false, false}},
        {L"&Check all items", {}},
        {L"x\tCtrl+", {}},
        {L"x\tHyper+A", {}},
        {L"x\tF13", {}},
        {L"x\tCtrl+AB", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::ShortcutOfCaption(c.caption), c.key) << testing::PrintToString(std::wstring(c.caption));
}

struct ListsForm : ui::Form {
    ListsForm() : ui::Form(L"Lists", 420, 300) {
        for (ui::ListView* l : {&lvA, &lvB}) {
            l->AddColumn(L"Name", 150);
            for (const wchar_t* n : {L"one", L"two", L"three"}) l->AddItem(n);
        }
        pmA.Add(L"&Select All\tCtrl+A", [this] { lvA.SelectAll(true); });
        pmA.Add(L"&Remove Selected\tDel", [this] { ++removed; });
        pmA.OnPopup = [this] { pmA[1].enabled = lvA.SelectedCount() > 0; };
        pmB.Add(L"&Add New Item\tCtrl+A", [this] { ++added; });
        pmB.Add(L"Remove &All\tCtrl+Shift+Del", [this] { ++removedAll; });
        lvA.ContextMenu = &pmA;
        lvB.ContextMenu = &pmB;
        pmForm.Add(L"&Refresh\tF5", [this] { ++refreshed; });
        AddShortcuts(pmForm);
    }
    ui::ListView lvA{*this, 8, 8, 200, 200, {.multiSelect = true}};
    ui::ListView lvB{*this, 212, 8, 200, 200, {.multiSelect = true}};
    ui::Edit ed{*this, 8, 220, 200, 22};
    ui::PopupMenu pmA, pmB, pmForm;
    int removed = 0, added = 0, removedAll = 0, refreshed = 0;
};

TEST(Keys, MenuShortcutsActInTheListWhoseMenuNamesThem) {
    ListsForm f;
    f.Show();
    ASSERT_TRUE(kestest::BringToFront(f.Handle()));
    f.lvA.SetFocus();
    PressKey(VK_DELETE);   // nothing selected: the item is disabled
    EXPECT_EQ(f.removed, 0);
    PressKey('A', true);
    EXPECT_EQ(f.lvA.SelectedCount(), 3);
    PressKey(VK_DELETE);
    EXPECT_EQ(f.removed, 1);
    PressKey('A', true, true);   // Ctrl+Shift+A is another key
    EXPECT_EQ(f.added, 0);

    f.lvB.SetFocus();
    PressKey('A', true);   // the same key means Add in the other list
    EXPECT_EQ(f.added, 1);
    EXPECT_EQ(f.lvB.SelectedCount(), 0);
    PressKey(VK_DELETE, true, true);
    EXPECT_EQ(f.removedAll, 1);
    EXPECT_EQ(f.removed, 1);

    f.ed.SetFocus();   // in the edit only the form's own keys act
    PressKey('A', true);
    PressKey(VK_F5);
    EXPECT_EQ(f.added, 1);
    EXPECT_EQ(f.refreshed, 1);
    f.Close();
}

struct PagesForm : ui::Form {
    PagesForm() : ui::Form(L"Pages", 360, 240) {}
    ui::Button cmdGo{*this, 8, 8, 75, 25, L"&Go"};
    ui::PageControl pc{*this, 8, 40, 340, 190};
    ui::TabPage ts1{pc, L"First"};
    ui::TabPage ts2{pc, L"Second"};
    ui::TabPage ts3{pc, L"Third"};
    ui::CheckBox cb1{ts1, 8, 8, 200, 20, L"&Keep"};
    ui::CheckBox cb2{ts2, 8, 8, 200, 20, L"&Wipe"};
    ui::CheckBox cb3{ts3, 8, 8, 200, 20, L"&Trim"};
};

TEST(Keys, TabReachesThePagesAndCtrlKeysTurnThem) {
    PagesForm f;
    f.ts3.SetTabVisible(false);
    int changes = 0;
    f.pc.OnChange = [&] { ++changes; };
    f.Show();
    ASSERT_TRUE(kestest::BringToFront(f.Handle()));
    f.cmdGo.SetFocus();
    PressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), f.pc.Handle()) << "the tab control is a Tab stop";
    PressKey(VK_TAB);
    EXPECT_EQ(::GetFocus(), f.cb1.Handle()) << "then the controls of the shown page";
    PressKey(VK_TAB, false, true);
    EXPECT_EQ(::GetFocus(), f.pc.Handle()) << "Shift+Tab goes back";

    struct Step {
        WORD vk;
        bool shift;
        int page;
    } steps[] = {{VK_TAB, false, 1}, {VK_TAB, false, 0}, {VK_TAB, true, 1}, {VK_PRIOR, false, 0}, {VK_NEXT, false, 1}};
    f.cb1.SetFocus();   // from inside a page
    for (const Step& s : steps) {
        PressKey(s.vk, true, s.shift);
        EXPECT_EQ(f.pc.ActivePageIndex(), s.page) << "key " << s.vk << (s.shift ? " with Shift" : "");
        HWND focus = ::GetFocus();
        EXPECT_TRUE(focus && ::IsWindowVisible(focus)) << "the focus is not left on a hidden page";
    }
    EXPECT_EQ(changes, 5);
    f.cmdGo.SetFocus();   // outside the page control: still its pages
    PressKey(VK_TAB, true);
    EXPECT_EQ(f.pc.ActivePageIndex(), 0);

    // Access keys reach the shown page only (page 0 now; "Wipe" is on page 1, "Trim" has no tab).
    PressKey('W', false, false, true);
    PressKey('T', false, false, true);
    EXPECT_FALSE(f.cb2.Checked());
    EXPECT_FALSE(f.cb3.Checked());
    PressKey('K', false, false, true);
    EXPECT_TRUE(f.cb1.Checked());
    f.Close();
}

struct SubForm : ui::Form {
    SubForm() : ui::Form(L"Sub", 200, 100) {}
};

// A real message box, input box and modal form (no answerer) leave the focus where it was.
TEST(Focus, BackOnTheListAfterRealBoxesAndModalForms) {
    ui::DialogAnswerer none = ui::SetDialogAnswerer({});
    ListsForm f;
    f.Show();
    ASSERT_TRUE(kestest::BringToFront(f.Handle()));
    struct Case {
        const char* name;
        std::function<void()> show;
    } cases[] = {
        {"message box",
         [] {
             kestest::AnswerNextBox(IDYES);
             EXPECT_EQ(ui::MessageBox(L"Remove?", L"Test", ui::MsgIcon::Question, ui::MsgButtons::YesNo),
                       ui::MsgResult::Yes);
         }},
        {"input box",
         [] {
             ::SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
                 ::KillTimer(nullptr, id);
                 ::PostMessageW(::FindWindowW(L"KestruneWindow", L"Add"), WM_CLOSE, 0, 0);
             });
             ui::InputBox(L"Add", L"Mask:", L"*.tmp");
         }},
        {"modal form",
         [] {
             SubForm sub;
             ::SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
                 ::KillTimer(nullptr, id);
                 ::PostMessageW(::FindWindowW(L"KestruneWindow", L"Sub"), WM_CLOSE, 0, 0);
             });
             sub.ShowModal();
         }},
    };
    for (const Case& c : cases) {
        f.lvB.SetFocus();
        ASSERT_EQ(::GetFocus(), f.lvB.Handle());
        c.show();
        EXPECT_EQ(::GetFocus(), f.lvB.Handle()) << c.name;
        PressKey('A', true);   // and the list's keys work at once
    }
    EXPECT_EQ(f.added, 3);
    f.Close();
    ui::SetDialogAnswerer(none);
}

// A list disabled while it has the focus (as during a scan) has it again when it is enabled,
// unless the user put the focus elsewhere meanwhile.
TEST(Focus, BackOnAListThatWasDisabledWhileItHadIt) {
    ListsForm f;
    f.Show();
    ASSERT_TRUE(kestest::BringToFront(f.Handle()));
    f.lvB.SetFocus();
    f.lvB.SetEnabled(false);
    EXPECT_NE(::GetFocus(), f.lvB.Handle());
    f.lvB.SetEnabled(true);
    EXPECT_EQ(::GetFocus(), f.lvB.Handle());
    PressKey('A', true);
    EXPECT_EQ(f.added, 1);

    f.lvB.SetEnabled(false);
    f.ed.SetFocus();   // moved on purpose: stays there
    f.lvB.SetEnabled(true);
    EXPECT_EQ(::GetFocus(), f.ed.Handle());
    f.lvA.SetEnabled(false);   // a control without the focus changes nothing
    f.lvA.SetEnabled(true);
    EXPECT_EQ(::GetFocus(), f.ed.Handle());
    f.Close();
}

}  // namespace
