// The list view driven hidden: check boxes, selection, sorting with item data, column sorting;
// the same behaviour of an owner-data list, which also fills and closes with half a million rows.
#include <gtest/gtest.h>
#include "tests/support/testenv.h"
#include "ui/ui.h"

namespace {

struct ListForm : ui::Form {
    explicit ListForm(ui::ListViewOptions o) : ui::Form(L"List", 300, 200), lv(*this, 0, 0, 300, 200, o) {
        lv.AddColumn(L"Name", 120);
        lv.AddColumn(L"Size", 60, true);
    }
    ui::ListView lv;
    // Rows "name" with sizes; item data = 100 + original row.
    void Fill(const std::vector<std::pair<std::wstring, int>>& rows) {
        for (const auto& [name, size] : rows) {
            int i = lv.AddItem(name);
            lv.SetItemText(i, 1, std::to_wstring(size));
            lv.SetItemData(i, 100 + i);
        }
    }
};

// Every test of the list's behaviour runs on a plain list and on an owner-data list.
class ListViewModes : public ::testing::TestWithParam<bool> {
protected:
    ui::ListViewOptions Options(ui::ListViewOptions o = {}) const {
        o.ownerData = GetParam();
        return o;
    }
    ui::ListViewOptions Checks() const { return Options({.checkBoxes = true, .multiSelect = true}); }
};
INSTANTIATE_TEST_SUITE_P(ListView, ListViewModes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "OwnerData" : "Plain"; });

TEST_P(ListViewModes, CheckBoxesFireOnItemCheckedOnlyOnChange) {
    ListForm f(Checks());
    std::vector<int> fired;
    f.lv.OnItemChecked = [&](int i) { fired.push_back(i); };
    f.Fill({{L"a.tmp", 1}, {L"b.tmp", 2}, {L"c.tmp", 3}});
    EXPECT_TRUE(fired.empty());   // adding rows is no check change
    EXPECT_EQ(f.lv.CheckedCount(), 0);
    f.lv.SetChecked(1, true);
    f.lv.SetChecked(1, true);     // unchanged: no event
    f.lv.SetChecked(2, true);
    f.lv.SetChecked(2, false);
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 2}));
    EXPECT_TRUE(f.lv.Checked(1));
    EXPECT_FALSE(f.lv.Checked(2));
    EXPECT_FALSE(f.lv.Checked(9));
    EXPECT_EQ(f.lv.CheckedCount(), 1);
}

TEST_P(ListViewModes, SelectionSingleAndMulti) {
    for (bool multi : {false, true}) {
        ListForm f(Options({.multiSelect = multi}));
        int changes = 0;
        f.lv.OnSelectionChanged = [&] { ++changes; };
        f.Fill({{L"a", 1}, {L"b", 2}, {L"c", 3}});
        EXPECT_EQ(f.lv.SelectedIndex(), -1);
        f.lv.SetSelected(0, true);
        f.lv.SetSelected(2, true);
        EXPECT_GT(changes, 0);
        if (multi) {
            EXPECT_EQ(f.lv.SelectedIndices(), (std::vector<int>{0, 2}));
            f.lv.SelectAll();
            EXPECT_EQ(f.lv.SelectedCount(), 3);
            f.lv.SelectAll(false);
            EXPECT_EQ(f.lv.SelectedCount(), 0);
        } else {
            EXPECT_EQ(f.lv.SelectedIndices(), (std::vector<int>{2}));
            EXPECT_EQ(f.lv.SelectedIndex(), 2);
        }
    }
}

TEST_P(ListViewModes, SortByNumberKeepsDataChecksAndSubItemsWithRows) {
    ListForm f(Checks());
    f.Fill({{L"ten", 10}, {L"two", 2}, {L"hundred", 100}, {L"one", 1}});
    f.lv.SetChecked(2, true);   // "hundred"
    f.lv.SetSelected(1, true);  // "two"
    int fired = 0;
    f.lv.OnItemChecked = [&](int) { ++fired; };
    auto num = [&](int i) { return std::stoi(f.lv.ItemText(i, 1)); };
    f.lv.Sort([&](int a, int b) { return num(a) - num(b); });
    std::vector<std::wstring> names;
    std::vector<intptr_t> data;
    for (int i = 0; i < f.lv.Count(); ++i) {
        names.push_back(f.lv.ItemText(i));
        data.push_back(f.lv.ItemData(i));
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"one", L"two", L"ten", L"hundred"}));
    EXPECT_EQ(data, (std::vector<intptr_t>{103, 101, 100, 102}));
    EXPECT_EQ(f.lv.ItemText(3, 1), L"100");
    EXPECT_TRUE(f.lv.Checked(3));
    EXPECT_EQ(f.lv.CheckedCount(), 1);
    EXPECT_EQ(f.lv.SelectedIndices(), (std::vector<int>{1}));
    EXPECT_EQ(fired, 0);   // moving rows is no check change
}

TEST_P(ListViewModes, ColumnClickSortsByTextTogglingDirection) {
    ListForm f(Options({.sortOnColumnClick = true}));
    f.Fill({{L"beta", 2}, {L"Alpha", 1}, {L"gamma", 3}});
    std::vector<int> clicked;
    f.lv.OnColumnClick = [&](int c) { clicked.push_back(c); };
    auto clickColumn = [&](int column) {
        NMLISTVIEW nm{};
        nm.hdr.hwndFrom = f.lv.Handle();
        nm.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(f.lv.Handle()));
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.iItem = -1;
        nm.iSubItem = column;
        ::SendMessageW(f.Handle(), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    };
    auto names = [&] {
        std::wstring s;
        for (int i = 0; i < f.lv.Count(); ++i) s += f.lv.ItemText(i) + L" ";
        return s;
    };
    clickColumn(0);
    EXPECT_EQ(names(), L"Alpha beta gamma ");
    clickColumn(0);
    EXPECT_EQ(names(), L"gamma beta Alpha ");
    EXPECT_EQ(f.lv.ItemData(2), 101);
    EXPECT_EQ(clicked, (std::vector<int>{0, 0}));
}

TEST_P(ListViewModes, ColumnsAndRows) {
    ListForm f(Options());
    EXPECT_EQ(f.lv.ColumnCount(), 2);
    EXPECT_EQ(f.lv.ColumnCaption(1), L"Size");
    EXPECT_EQ(f.lv.ColumnWidth(0), 120);
    f.Fill({{L"a", 1}, {L"c", 3}});
    f.lv.InsertItem(1, L"b");
    std::wstring longText(1000, L'x');
    f.lv.SetItemText(1, 1, longText);
    EXPECT_EQ(f.lv.ItemText(1), L"b");
    EXPECT_EQ(f.lv.ItemText(1, 1), longText);
    EXPECT_EQ(f.lv.ItemText(2), L"c");
    f.lv.DeleteItem(0);
    EXPECT_EQ(f.lv.Count(), 2);
    EXPECT_EQ(f.lv.ItemText(0), L"b");
    f.lv.Clear();
    EXPECT_EQ(f.lv.Count(), 0);
}

// The control's own idea of the row count (what it draws and scrolls over).
int ControlRows(const ui::ListView& lv) { return ListView_GetItemCount(lv.Handle()); }

// Half a million rows, as a scan of zero-length files gives: they are all there, the control shows
// them while they are still being added inside BeginUpdate, selection and removal work at the
// far end, and clearing and closing leave nothing behind.
TEST(ListViewOwnerData, HalfAMillionRowsFillShowAsTheyComeAndClose) {
    constexpr int kRows = 500000;
    auto f = std::make_unique<ListForm>(ui::ListViewOptions{.multiSelect = true, .ownerData = true});
    f->Show();
    f->lv.BeginUpdate();
    for (int i = 0; i < kRows / 2; ++i)
        f->lv.AddItemRow({L"c:\\zero\\f" + std::to_wstring(i) + L".dat", L"0"});
    ::Sleep(150);
    f->lv.AddItemRow({L"c:\\zero\\half.dat", L"0"});
    ui::ProcessMessages();
    // Still inside BeginUpdate, the rows added so far are already in the control.
    EXPECT_EQ(ControlRows(f->lv), kRows / 2 + 1);
    for (int i = kRows / 2 + 1; i < kRows; ++i)
        f->lv.AddItemRow({L"c:\\zero\\f" + std::to_wstring(i) + L".dat", L"0"});
    f->lv.EndUpdate();
    ASSERT_EQ(f->lv.Count(), kRows);
    EXPECT_EQ(ControlRows(f->lv), kRows);
    EXPECT_EQ(f->lv.ItemText(kRows - 1), L"c:\\zero\\f499999.dat");
    EXPECT_EQ(f->lv.ItemText(kRows / 2), L"c:\\zero\\half.dat");
    EXPECT_EQ(f->lv.ItemText(12345, 1), L"0");

    // The text the control draws is the row's.
    wchar_t buf[64] = {};
    LVITEMW it{};
    it.iSubItem = 0;
    it.pszText = buf;
    it.cchTextMax = 64;
    ::SendMessageW(f->lv.Handle(), LVM_GETITEMTEXTW, kRows - 2, reinterpret_cast<LPARAM>(&it));
    EXPECT_STREQ(buf, L"c:\\zero\\f499998.dat");

    f->lv.SetSelected(kRows - 2, true);
    f->lv.SetSelected(kRows - 1, true);
    EXPECT_EQ(f->lv.SelectedIndices(), (std::vector<int>{kRows - 2, kRows - 1}));
    f->lv.DeleteItem(kRows - 2);
    EXPECT_EQ(f->lv.Count(), kRows - 1);
    EXPECT_EQ(ControlRows(f->lv), kRows - 1);
    // The selection moved with the row behind the removed one.
    EXPECT_EQ(f->lv.SelectedIndices(), (std::vector<int>{kRows - 2}));
    EXPECT_EQ(f->lv.ItemText(kRows - 2), L"c:\\zero\\f499999.dat");
    f->lv.SelectAll(false);
    EXPECT_EQ(f->lv.SelectedCount(), 0);
    f->lv.SetSelected(0, true);

    f->lv.Clear();
    EXPECT_EQ(f->lv.Count(), 0);
    EXPECT_EQ(ControlRows(f->lv), 0);
    EXPECT_EQ(f->lv.SelectedCount(), 0);
    f->lv.AddItemRow({L"again", L"1"});
    EXPECT_EQ(ControlRows(f->lv), 1);
    f->Close();
    EXPECT_EQ(f->lv.Handle(), nullptr);
    f.reset();
}

// Cells whose text or image is asked for when needed: the same answers through ItemText,
// ItemImage and what the control draws, in both modes.
TEST_P(ListViewModes, CallbackCellsAskTheirOwner) {
    struct Asking : ui::ListView {
        using ui::ListView::ListView;
        int asked = 0;
        std::wstring CallbackText(int index, int column) override {
            ++asked;
            return L"v" + std::to_wstring(index) + L"." + std::to_wstring(column);
        }
        int CallbackImage(int index) override { return index + 1; }
    };
    ui::Form f(L"List", 300, 200);
    Asking lv(f, 0, 0, 300, 200, Options());
    lv.AddColumn(L"Name", 100);
    lv.AddColumn(L"Version", 100);
    int row = lv.AddItemRow({L"a.exe", L""}, I_IMAGECALLBACK);
    lv.SetItemTextCallback(row, 1);
    EXPECT_EQ(lv.ItemText(row, 0), L"a.exe");
    EXPECT_EQ(lv.ItemText(row, 1), L"v0.1");
    EXPECT_EQ(lv.ItemImage(row), 1);
    lv.SetItemText(row, 1, L"fixed");
    EXPECT_EQ(lv.ItemText(row, 1), L"fixed");
    f.Close();
}

// A list never frees the image list it shows: the common list of every window outlives the
// first window that closes.
TEST(ListView, SharedImagesOutliveTheList) {
    ui::ImageList images{16};
    images.AddDrawn([](HDC dc, const RECT& rc) { ::FillRect(dc, &rc, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH))); });
    for (bool ownerData : {false, true}) {
        auto f = std::make_unique<ListForm>(ui::ListViewOptions{.ownerData = ownerData});
        f->lv.SetSmallImages(images.Handle());
        f->lv.AddItem(L"row", 0);
        f->Close();
        f.reset();
        EXPECT_EQ(ImageList_GetImageCount(images.Handle()), 1) << ownerData;
    }
}

// The fill column takes what the others leave, also after the list grew with its window.
TEST(ListView, FillColumnFollowsTheListWidth) {
    ui::Form f(L"List", 400, 200, ui::FormStyle::Sizeable);
    ui::ListView lv{f, 0, 0, 400, 200, {.ownerData = true}};
    lv.AddColumn(L"Name", 100);
    lv.AddColumn(L"Size", 60);
    lv.SetAnchors({.right = true, .bottom = true});
    lv.SetFillColumn(0);
    int before = lv.ColumnWidth(0);
    EXPECT_GT(before, 250);
    ::SetWindowPos(f.Handle(), nullptr, 0, 0, ui::Scale(800), ui::Scale(400), SWP_NOMOVE | SWP_NOZORDER);
    RECT b = lv.Bounds();
    EXPECT_GT(b.right - b.left, 700);
    EXPECT_GT(lv.ColumnWidth(0), before + 300);
    lv.AddItemRow({L"c:\\a rather long folder name\\file.tmp", L"123456789"});
    lv.FitColumnsToContent();
    EXPECT_GE(lv.ColumnWidth(1), 60);
    f.Close();
}

// A path too long for its column loses its middle: the drive stays, and the folders nearest the
// file, so that two shortcuts of one name in different folders do not look the same.
TEST(ListView, PathColumnKeepsTheDriveAndTheFoldersNearestTheFile) {
    ui::Form f(L"List", 500, 200, ui::FormStyle::Sizeable);
    ui::ListView lv{f, 0, 0, 500, 200, {.ownerData = true}};
    lv.AddColumn(L"Name", 80);
    lv.AddColumn(L"Location", 230);
    lv.SetPathColumn(1);
    const std::wstring menu = L"C:\\Users\\Pat\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\";
    const std::wstring paths[] = {menu + L"My.Tool.lnk", menu + L"StartUp\\My.Tool.lnk", L"C:\\short\\My.Tool.lnk"};
    for (const std::wstring& p : paths) lv.AddItemRow({L"My.Tool", p});
    auto shown = [&](int row) {   // the text the list draws
        wchar_t text[512] = L"";
        ListView_GetItemText(lv.Handle(), row, 1, text, 512);
        return std::wstring(text);
    };
    auto endsWith = [](const std::wstring& s, const std::wstring& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    const std::wstring menuRow = shown(0), startUpRow = shown(1);
    EXPECT_NE(menuRow, startUpRow);
    for (const std::wstring& s : {menuRow, startUpRow}) {
        EXPECT_EQ(s.substr(0, 6), L"C:\\...") << s;
        EXPECT_LT(s.size(), menu.size()) << s;
    }
    EXPECT_TRUE(endsWith(menuRow, L"\\Programs\\My.Tool.lnk")) << menuRow;
    EXPECT_TRUE(endsWith(startUpRow, L"\\StartUp\\My.Tool.lnk")) << startUpRow;
    EXPECT_EQ(shown(2), paths[2]);   // a path that fits is drawn whole
    EXPECT_EQ(lv.ItemText(1, 1), paths[1]);
    f.Close();
}

}  // namespace
