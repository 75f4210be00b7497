#include <gtest/gtest.h>
#include <memory>
#include "core/registry.h"
#include "tests/support/testenv.h"
#include "ui/dialogs.h"
#include "ui/formsettings.h"
#include "widgets/removaloptions.h"

using namespace kestest;

namespace {

// A tool window in small: a first page and the Removal page, which may be left only as the
// widget allows.
struct RemovalForm : ui::Form {
    RemovalForm() : ui::Form(L"removal", 560, 260) {
        pc.OnChanging = [this] { return pc.ActivePage() != &removal || options.CanLeave(); };
    }
    ui::PageControl pc{*this, 8, 8, 540, 240};
    ui::TabPage first{pc, L"First"}, removal{pc, L"Removal"};
    TRemovalOptions options{removal, 8, 6, 516, {.chooserTitle = L"Move things to"}};
};

bool FieldEnabled(const TRemovalOptions& o) {
    EXPECT_EQ(o.deMove.Enabled(), o.cmdBrowseMove.Enabled());
    return o.deMove.Enabled();
}

}  // namespace

// The methods, their pictures, the folder box and its browse button, and the page-leave check.
TEST(RemovalOptions, MethodsFolderAndLeavingThePage) {
    ScratchFolder dir;
    ui::DialogScript dialogs;
    RemovalForm f;
    TRemovalOptions& o = f.options;
    EXPECT_EQ(o.Method(), RemovalMethod::Recycle);
    EXPECT_TRUE(o.Confirm());
    EXPECT_FALSE(FieldEnabled(o));

    // "Move" without a folder opens the chooser (here cancelled) and enables box and button.
    o.optMove.Click();
    ASSERT_EQ(dialogs.Count(), 1u);
    EXPECT_EQ(dialogs.Last().kind, ui::DialogRequest::Folder);
    EXPECT_EQ(dialogs.Last().caption, L"Move things to");
    EXPECT_EQ(o.Method(), RemovalMethod::Move);
    EXPECT_TRUE(FieldEnabled(o));
    o.imgDelete.Click();
    EXPECT_EQ(o.Method(), RemovalMethod::Delete);
    EXPECT_FALSE(FieldEnabled(o));

    // The browse button starts at the folder without its blanks; a chosen folder goes in the box.
    o.deMove.SetText(L"  " + dir.path() + L"  ");
    EXPECT_EQ(o.MoveFolder(), dir.path());
    dialogs.AnswerText(dir / L"chosen");
    o.cmdBrowseMove.Click();
    EXPECT_EQ(dialogs.Last().defaultText, dir.path());
    EXPECT_EQ(o.deMove.Text(), dir / L"chosen");

    // An existing folder: choosing "move" by its picture asks nothing.
    o.deMove.SetText(L" " + dir.path());
    size_t asked = dialogs.Count();
    o.imgMoveTo.Click();
    EXPECT_EQ(o.Method(), RemovalMethod::Move);
    EXPECT_EQ(dialogs.Count(), asked);

    f.Show();
    struct {
        RemovalMethod method;
        std::wstring folder;
        bool leaves;
    } cases[] = {
        {RemovalMethod::Move, L"", false},
        {RemovalMethod::Move, L"   ", false},
        {RemovalMethod::Move, dir / L"missing", false},
        {RemovalMethod::Move, L"  " + dir.path() + L" ", true},
        {RemovalMethod::Recycle, L"", true},
        {RemovalMethod::Delete, dir / L"missing", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.folder));
        f.pc.SetActivePage(f.removal);
        o.SetMethod(c.method);
        EXPECT_EQ(FieldEnabled(o), c.method == RemovalMethod::Move);
        o.deMove.SetText(c.folder);
        dialogs.ClearSeen();
        f.pc.SetActivePage(f.first);
        EXPECT_EQ(f.pc.ActivePage(), c.leaves ? &f.first : &f.removal);
        if (c.leaves) {
            EXPECT_EQ(dialogs.Count(), 0u);
            continue;
        }
        // Said once, no chooser; the box has the focus with all its text selected.
        ASSERT_EQ(dialogs.Count(), 1u);
        EXPECT_EQ(dialogs.Last().kind, ui::DialogRequest::Message);
        EXPECT_EQ(dialogs.Last().text, kMoveFolderMissingText);
        EXPECT_EQ(::GetFocus(), o.deMove.Handle());
        DWORD start = 1, end = 0;
        ::SendMessageW(o.deMove.Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, static_cast<DWORD>(c.folder.size()));
    }
    f.Close();
}

// Stored with the tool's form settings under the names the tools have always used; a restored
// "move" enables the folder box. Without the method only the folder and the confirmation are
// kept.
TEST(RemovalOptions, StoredUnderTheToolsNames) {
    ScratchRegistry reg;
    const std::wstring key = L"software\\Ostrel\\Kestrune\\removaltest\\pos";
    for (bool method : {true, false}) {
        SCOPED_TRACE(method);
        DeleteKeyTree(HKEY_CURRENT_USER, key);
        {
            RemovalForm f;
            ui::FormSettings settings(f, key, false);
            f.options.StoreIn(settings, method);
            settings.Restore();
            f.options.deMove.SetText(L"X:\\Parking");
            f.options.SetMethod(RemovalMethod::Move);
            f.options.cbConfirm.SetChecked(false);
            f.Close();
        }
        RegKey k = OpenKey(HKEY_CURRENT_USER, key, false, KEY_READ);
        ASSERT_TRUE(k);
        EXPECT_EQ(GetString(k.get(), L"deMove").value_or(L""), L"X:\\Parking");
        EXPECT_EQ(GetDword(k.get(), L"cbConfirm").value_or(1), 0u);
        EXPECT_EQ(GetDword(k.get(), L"optMove").has_value(), method);
        EXPECT_EQ(GetDword(k.get(), L"optRecycle").has_value(), method);

        RemovalForm again;
        ui::FormSettings settings(again, key, false);
        again.options.StoreIn(settings, method);
        settings.Restore();
        EXPECT_EQ(again.options.deMove.Text(), L"X:\\Parking");
        EXPECT_FALSE(again.options.Confirm());
        EXPECT_EQ(again.options.Method(), method ? RemovalMethod::Move : RemovalMethod::Recycle);
        EXPECT_EQ(FieldEnabled(again.options), method);
        again.Close();
    }
}
