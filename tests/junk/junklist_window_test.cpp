// The junk cleaner's lists as the user meets them: file types with a comma, the result list's
// tool bar (QuickView that cannot open, the row selected after a removal), Esc and resizing.
#include <gtest/gtest.h>
#include "core/logs.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/shellopen.h"
#include "tests/support/testenv.h"
#include "tools/junk/junk.h"
#include "ui/dialogs.h"
#include "widgets/Hint.h"

using namespace kestest;

namespace {

struct ListEnv {
    ScratchRegistry reg;
    ScratchFolder logs;
    ExtraDrive x{L'X'};
    ui::DialogScript dialogs;
    ListEnv() {
        SetProgramFolderOverride(logs.path());
        WriteRegBool(kHintsKey, L"All", false);
    }
    ~ListEnv() { SetProgramFolderOverride(L""); }
    // Only X: is scanned, for *.tmp files, nothing else.
    static void OnlyTmpOnX(TfrmJunk& f) {
        for (int i = 0; i < f.DiskListView1.Count(); ++i)
            f.DiskListView1.SetChecked(i, DriveLetterOfCaption(f.DiskListView1.ItemText(i)) == L'X');
        f.SetScanTypes({{L"*.tmp", L"Temporary", true}});
        f.cbTemp.SetChecked(false);
    }
    size_t Messages() const {
        size_t n = 0;
        for (const auto& d : dialogs.Seen()) n += d.kind == ui::DialogRequest::Message ? 1 : 0;
        return n;
    }
};

int RowOf(TfrmJunk& f, const std::wstring& path) {
    for (int i = 0; i < f.lv.Count(); ++i)
        if (f.lv.ItemText(i) == path) return i;
    return -1;
}

}  // namespace

// The stored lists separate entries with commas: a description typed with one comes back whole
// (its commas made semicolons, and the user told), a mask with one is refused with a word.
TEST(JunkLists, AFileTypeWithACommaIsNeverCutSilently) {
    ListEnv env;
    {
        TfrmJunk f;
        int rows = f.lvScan.Count();
        env.dialogs.AnswerText(L"*.dmp");
        env.dialogs.AnswerText(L"Memory dumps, crash");
        f.cmdAddNew.Click();
        ASSERT_EQ(f.lvScan.Count(), rows + 1);
        EXPECT_EQ(f.lvScan.ItemText(rows, 1), L"Memory dumps; crash");
        ASSERT_EQ(env.Messages(), 1u);
        EXPECT_NE(env.dialogs.Last().text.find(L"Memory dumps; crash"), std::wstring::npos);

        env.dialogs.AnswerText(L"*.a,*.b");
        f.cmdAddNew.Click();
        EXPECT_EQ(f.lvScan.Count(), rows + 1);   // refused, and said
        EXPECT_EQ(env.Messages(), 2u);
        EXPECT_NE(env.dialogs.Last().text.find(L"*.a,*.b"), std::wstring::npos);

        // Editing: a mask with a comma keeps the old mask; the description is kept whole.
        f.lvScan.SetSelected(rows, true);
        env.dialogs.AnswerText(L"*.dmp,*.mdmp");
        env.dialogs.Answer(ui::MsgResult::OK);   // the word about the refused mask
        env.dialogs.AnswerText(L"Dumps, minidumps, all");
        f.cmdEdit.Click();
        EXPECT_EQ(f.lvScan.ItemText(rows, 0), L"*.dmp");
        EXPECT_EQ(f.lvScan.ItemText(rows, 1), L"Dumps; minidumps; all");
        f.Close();
    }
    TfrmJunk again;
    std::vector<ScanTypeRow> types = again.ScanTypes();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), (ScanTypeRow{L"*.dmp", L"Dumps; minidumps; all", true}));
    again.Close();
}

// QuickView that cannot open the file says so and changes nothing else; Properties needs a
// selected row; after a removal the row that took the removed one's place is selected.
TEST(JunkLists, ResultToolBarKeepsTheSelectionAndSaysWhatFailed) {
    ListEnv env;
    env.x.WriteFile(L"a.tmp", "a");
    env.x.WriteFile(L"b.tmp", "bb");
    env.x.WriteFile(L"c.tmp", "ccc");
    std::vector<std::wstring> opened;
    ShellOpener previous = SetShellOpener([&](const std::wstring& target, const std::wstring&, const std::wstring&) {
        opened.push_back(target);
        return false;
    });
    TfrmJunk f;
    f.Unattended = true;   // no confirmation before the removal
    ListEnv::OnlyTmpOnX(f);
    f.cmdGo.Click();
    ASSERT_EQ(f.lv.Count(), 3);
    EXPECT_TRUE(f.ToolBarShown());
    f.lv.Sort([&](int a, int b) { return f.lv.ItemText(a).compare(f.lv.ItemText(b)); });
    int b = RowOf(f, L"x:\\b.tmp");
    ASSERT_EQ(b, 1);

    f.lv.SelectAll(false);
    EXPECT_FALSE(f.cmdProps.Enabled());
    EXPECT_FALSE(f.cmdView.Enabled());
    f.lv.SetSelected(b, true);
    EXPECT_TRUE(f.cmdProps.Enabled());
    size_t before = env.Messages();
    f.cmdView.Click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], L"x:\\b.tmp");
    ASSERT_EQ(env.Messages(), before + 1);
    EXPECT_NE(env.dialogs.Last().text.find(L"x:\\b.tmp"), std::wstring::npos);
    EXPECT_TRUE(f.cmdView.Enabled());
    EXPECT_EQ(f.lv.SelectedIndices(), (std::vector<int>{b}));

    f.cmdDelete.Click();
    ASSERT_EQ(f.lv.Count(), 2);
    EXPECT_EQ(f.lv.SelectedIndices(), (std::vector<int>{1}));
    EXPECT_EQ(f.lv.ItemText(1), L"x:\\c.tmp");
    f.Close();
    SetShellOpener(previous);
}

// Esc closes the window as Exit does; the window can be made larger and the result list grows.
TEST(JunkLists, EscapeClosesAndTheResultListGrowsWithTheWindow) {
    ListEnv env;
    TfrmJunk f;
    f.Show();
    RECT before = f.lv.Bounds();
    ::SetWindowPos(f.Handle(), nullptr, 0, 0, ui::Scale(1000), ui::Scale(760), SWP_NOMOVE | SWP_NOZORDER);
    RECT after = f.lv.Bounds();
    EXPECT_GT(after.right - after.left, before.right - before.left + 300);
    EXPECT_GT(after.bottom - after.top, before.bottom - before.top + 150);
    EXPECT_GT(f.lv.ColumnWidth(0), 400);   // the Name column takes the width
    f.cmdGo.SetFocus();
    MSG esc{f.cmdGo.Handle(), WM_KEYDOWN, VK_ESCAPE, 0};
    EXPECT_TRUE(f.PreTranslate(esc));
    EXPECT_TRUE(f.IsClosed());
}
