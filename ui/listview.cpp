// The report-view list with check boxes, item data, sorting and in-place renaming.
#include "ui/ui.h"
#include "ui/internal.h"
#include "core/common.h"
#include <shlwapi.h>
#include <algorithm>
#include <numeric>

namespace ui {

namespace {
std::wstring GetItemText(HWND lv, int index, int column) {
    std::wstring buf(260, L'\0');
    for (;;) {
        LVITEMW it{};
        it.iSubItem = column;
        it.pszText = &buf[0];
        it.cchTextMax = static_cast<int>(buf.size());
        int n = static_cast<int>(::SendMessageW(lv, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it)));
        if (n < static_cast<int>(buf.size()) - 1 || buf.size() > 65536) {
            buf.resize(static_cast<size_t>(std::max(n, 0)));
            return buf;
        }
        buf.assign(buf.size() * 4, L'\0');
    }
}

int StateImageChecked(UINT state) { return static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12); }
}  // namespace

ListView::ListView(Container& parent, int x, int y, int w, int h, ListViewOptions options) : options_(options) {
    // The image lists are shared (the common list of every window): the control never frees them.
    DWORD style = WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS;
    if (options.ownerData) {
        options_.editLabels = false;
        style |= LVS_OWNERDATA;
    }
    if (!options.multiSelect) style |= LVS_SINGLESEL;
    if (options_.editLabels) style |= LVS_EDITLABELS;
    if (!options.showHeader) style |= LVS_NOCOLUMNHEADER;
    Create(&parent, WC_LISTVIEWW, L"", style, WS_EX_CLIENTEDGE, x, y, w, h);
    DWORD ex = LVS_EX_LABELTIP;
    if (options.checkBoxes) ex |= LVS_EX_CHECKBOXES;
    if (options.rowSelect) ex |= LVS_EX_FULLROWSELECT;
    if (options.gridLines) ex |= LVS_EX_GRIDLINES;
    ListView_SetExtendedListViewStyleEx(hwnd_, ex, ex);
}

// --- owner data ---------------------------------------------------------------------------------
std::wstring ListView::Cell(const Row& row, int column) {
    size_t start = 0;
    for (int c = 0; c < column; ++c) {
        size_t end = row.cells.find(L'\0', start);
        if (end == std::wstring::npos) return std::wstring();
        start = end + 1;
    }
    if (start >= row.cells.size()) return std::wstring();
    size_t end = row.cells.find(L'\0', start);
    return row.cells.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

void ListView::SetCell(Row& row, int column, const std::wstring& text) {
    size_t start = 0;
    for (int c = 0; c < column; ++c) {
        size_t end = row.cells.find(L'\0', start);
        if (end == std::wstring::npos) {
            row.cells.append(static_cast<size_t>(column - c), L'\0');
            start = row.cells.size();
            break;
        }
        start = end + 1;
    }
    if (start >= row.cells.size()) {
        row.cells.resize(start);
        row.cells += text;
        row.cells += L'\0';
        return;
    }
    size_t end = row.cells.find(L'\0', start);
    row.cells.replace(start, end == std::wstring::npos ? std::wstring::npos : end - start, text);
}

// While rows are added inside BeginUpdate the control hears of them ten times a second, so they
// show as they come without a message for every row.
void ListView::SyncCount(bool force) const {
    if (!options_.ownerData || !hwnd_ || shownCount_ == rows_.size()) return;
    DWORD now = ::GetTickCount();
    if (!force && updating_ > 0 && now - lastSync_ < 100) return;
    lastSync_ = now;
    bool grew = rows_.size() > shownCount_;
    shownCount_ = rows_.size();
    ::SendMessageW(hwnd_, LVM_SETITEMCOUNT, static_cast<WPARAM>(shownCount_),
                   grew ? LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL : LVSICF_NOSCROLL);
}

HWND ListView::Synced() const {
    SyncCount(true);
    return hwnd_;
}

void ListView::RedrawRow(int index) {
    if (hwnd_ && index >= 0 && static_cast<size_t>(index) < shownCount_) ListView_RedrawItems(hwnd_, index, index);
}

// A path that does not fit the column, with "..." in its middle; as it is when it fits. Its first
// part ("C:\", "HKEY_LOCAL_MACHINE\") stays, and as many of its last parts as there is room for:
// the folders nearest the file tell rows apart ("C:\...\Programs\StartUp\My.Tool.lnk").
static std::wstring CompactPath(HWND lv, const std::wstring& text, int width) {
    if (width <= 0 || text.empty() || text.size() >= 4096) return text;
    HDC dc = ::GetDC(lv);
    if (!dc) return text;
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(lv, WM_GETFONT, 0, 0)));
    auto fits = [dc, width](const std::wstring& s) {
        SIZE size{};
        return ::GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size) && size.cx <= width;
    };
    std::wstring result = text;
    size_t last = text.find_last_of(L'\\');
    if (!fits(text) && last != std::wstring::npos && last > 0) {
        size_t first = text.find(L'\\');
        std::wstring head = first > 0 && first < last ? text.substr(0, first + 1) + L"..." : std::wstring(L"...");
        size_t tail = last;   // the tail starts at a backslash
        if (!fits(head + text.substr(tail))) head = L"...";
        if (fits(head + text.substr(tail))) {
            for (size_t before = tail; before > first && before != std::wstring::npos;) {
                before = text.find_last_of(L'\\', before - 1);
                if (before == std::wstring::npos || before <= first || !fits(head + text.substr(before))) break;
                tail = before;
            }
            result = head + text.substr(tail);
        } else {
            // Not even the file name fits: the file name, cut at its end.
            std::vector<wchar_t> buf(std::max<size_t>(text.size() + 1, MAX_PATH), L'\0');
            std::copy(text.begin(), text.end(), buf.begin());
            ::PathCompactPathW(dc, buf.data(), static_cast<UINT>(width));
            result = buf.data();
        }
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(lv, dc);
    return result;
}

void ListView::SetPathColumn(int column) {
    pathColumn_ = column;
    if (hwnd_ && options_.ownerData)
        ListView_SetExtendedListViewStyleEx(hwnd_, LVS_EX_INFOTIP, column >= 0 ? LVS_EX_INFOTIP : 0);
}

void ListView::FillDisplayInfo(NMLVDISPINFOW* info) {
    LVITEMW& it = info->item;
    if (it.iItem < 0 || static_cast<size_t>(it.iItem) >= rows_.size()) return;
    Row& row = rows_[static_cast<size_t>(it.iItem)];
    if (it.mask & LVIF_TEXT && it.pszText && it.cchTextMax > 0) {
        std::wstring text = (row.callbacks >> it.iSubItem) & 1u ? CallbackText(it.iItem, it.iSubItem)
                                                               : Cell(row, it.iSubItem);
        if (it.iSubItem == pathColumn_) {
            int room = ListView_GetColumnWidth(hwnd_, pathColumn_) - Scale(12) - (pathColumn_ == 0 ? Scale(20) : 0);
            text = CompactPath(hwnd_, text, room);
        }
        size_t n = std::min(text.size(), static_cast<size_t>(it.cchTextMax - 1));
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), it.pszText);
        it.pszText[n] = L'\0';
    }
    if ((it.mask & LVIF_IMAGE) && it.iSubItem == 0)
        it.iImage = row.image == I_IMAGECALLBACK ? CallbackImage(it.iItem) : row.image;
    if (it.mask & LVIF_PARAM) it.lParam = static_cast<LPARAM>(row.data);
    if ((it.mask & LVIF_STATE) && options_.checkBoxes) {
        it.state = (it.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(row.checked ? 2 : 1);
        it.stateMask |= LVIS_STATEIMAGEMASK;
    }
}

void ListView::ToggleCheck(int index) {
    if (index >= 0 && index < Count()) SetChecked(index, !Checked(index));
}

// --- columns ------------------------------------------------------------------------------------
int ListView::AddColumn(const std::wstring& caption, int width, bool rightAlign) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    col.fmt = rightAlign ? LVCFMT_RIGHT : LVCFMT_LEFT;
    col.cx = Scale(width);
    col.pszText = const_cast<wchar_t*>(caption.c_str());
    int n = ColumnCount();
    col.iSubItem = n;
    return static_cast<int>(::SendMessageW(hwnd_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&col)));
}

void ListView::DeleteColumn(int column) {
    if (column < 0 || column >= ColumnCount()) return;
    ::SendMessageW(hwnd_, LVM_DELETECOLUMN, static_cast<WPARAM>(column), 0);
    for (Row& row : rows_) {
        size_t start = 0;
        for (int c = 0; c < column && start != std::wstring::npos; ++c) {
            start = row.cells.find(L'\0', start);
            if (start != std::wstring::npos) ++start;
        }
        if (start != std::wstring::npos && start < row.cells.size()) {
            size_t end = row.cells.find(L'\0', start);
            row.cells.erase(start, end == std::wstring::npos ? std::wstring::npos : end - start + 1);
        }
        unsigned below = row.callbacks & ((1u << column) - 1);
        row.callbacks = below | ((row.callbacks >> (column + 1)) << column);
    }
    auto shift = [column](int& c) { c = c == column ? -1 : c > column ? c - 1 : c; };
    shift(fillColumn_);
    shift(pathColumn_);
    if (sortColumn_ == column) sortColumn_ = -1;
    else if (sortColumn_ > column) --sortColumn_;
    Resized();
    if (options_.ownerData && hwnd_) ::InvalidateRect(hwnd_, nullptr, TRUE);
}

int ListView::ColumnCount() const {
    HWND header = ListView_GetHeader(hwnd_);
    return header ? Header_GetItemCount(header) : 0;
}

void ListView::SetColumnWidth(int column, int width) { ListView_SetColumnWidth(hwnd_, column, Scale(width)); }

int ListView::ColumnWidth(int column) const { return detail::Unscale(ListView_GetColumnWidth(hwnd_, column)); }

std::wstring ListView::ColumnCaption(int column) const {
    wchar_t buf[260] = {};
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT;
    col.pszText = buf;
    col.cchTextMax = 260;
    if (!::SendMessageW(hwnd_, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col))) return L"";
    return buf;
}

void ListView::SetFillColumn(int column) {
    fillColumn_ = column;
    Resized();
}

void ListView::Resized() {
    if (!hwnd_ || fillColumn_ < 0 || fillColumn_ >= ColumnCount()) return;
    RECT rc{};
    ::GetClientRect(hwnd_, &rc);
    int others = 0;
    for (int c = 0, n = ColumnCount(); c < n; ++c)
        if (c != fillColumn_) others += ListView_GetColumnWidth(hwnd_, c);
    int w = static_cast<int>(rc.right - rc.left) - others;
    // Room for a vertical scroll bar that may come, so that no horizontal one is needed.
    if (!(::GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VSCROLL)) w -= ::GetSystemMetrics(SM_CXVSCROLL);
    // The filling column is the list's main content (a path, a name): it keeps at least close to
    // half the width, and the other columns scroll into view when the window is too narrow.
    int least = std::max(Scale(60), static_cast<int>(rc.right - rc.left) * 9 / 20);
    ListView_SetColumnWidth(hwnd_, fillColumn_, std::max(w, least));
}

void ListView::FitColumnsToContent(int sampleRows, int maxWidth) {
    if (!hwnd_) return;
    int rows = std::min(Count(), std::max(sampleRows, 0));
    int pad = Scale(16);
    for (int c = 0, n = ColumnCount(); c < n; ++c) {
        if (c == fillColumn_) continue;
        std::wstring caption = ColumnCaption(c);
        int w = ListView_GetStringWidth(hwnd_, caption.c_str()) + pad + Scale(6);
        for (int i = 0; i < rows; ++i) {
            // Cells answered on demand are left out: measuring must not make them all work.
            if (options_.ownerData && (rows_[static_cast<size_t>(i)].callbacks >> c) & 1u) continue;
            std::wstring t = ItemText(i, c);
            if (t.empty()) continue;
            int tw = ListView_GetStringWidth(hwnd_, t.c_str()) + pad + (c == 0 ? Scale(20) : 0);
            w = std::max(w, tw);
        }
        ListView_SetColumnWidth(hwnd_, c, std::min(w, Scale(maxWidth)));
    }
    Resized();
}

void ListView::SetSmallImages(HIMAGELIST images) { ListView_SetImageList(hwnd_, images, LVSIL_SMALL); }

// --- rows ---------------------------------------------------------------------------------------
int ListView::AddItem(const std::wstring& caption, int image) { return InsertItem(Count(), caption, image); }

int ListView::AddItemRow(const std::vector<std::wstring>& texts, int image) {
    if (options_.ownerData) {
        Row row;
        for (const auto& t : texts) {
            row.cells += t;
            row.cells += L'\0';
        }
        if (texts.empty()) row.cells += L'\0';
        row.image = image;
        rows_.push_back(std::move(row));
        SyncCount(false);
        return static_cast<int>(rows_.size()) - 1;
    }
    int i = AddItem(texts.empty() ? std::wstring() : texts[0], image);
    for (size_t c = 1; c < texts.size(); ++c)
        if (!texts[c].empty()) SetItemText(i, static_cast<int>(c), texts[c]);
    return i;
}

int ListView::InsertItem(int index, const std::wstring& caption, int image) {
    if (options_.ownerData) {
        index = std::clamp(index, 0, Count());
        Row row;
        row.cells = caption;
        row.cells += L'\0';
        row.image = image;
        if (static_cast<size_t>(index) == rows_.size()) {
            rows_.push_back(std::move(row));
            SyncCount(false);
        } else {
            // The control moves the selection of the rows behind the new one.
            SyncCount(true);
            rows_.insert(rows_.begin() + index, std::move(row));
            LVITEMW it{};
            it.iItem = index;
            ::SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
            shownCount_ = rows_.size();
            ::SendMessageW(hwnd_, LVM_SETITEMCOUNT, static_cast<WPARAM>(shownCount_), LVSICF_NOSCROLL);
        }
        return index;
    }
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    it.iItem = std::clamp(index, 0, Count());
    it.pszText = const_cast<wchar_t*>(caption.c_str());
    it.iImage = image;
    it.lParam = 0;
    bool old = suppressCheckEvents_;
    suppressCheckEvents_ = true;
    int i = static_cast<int>(::SendMessageW(hwnd_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    suppressCheckEvents_ = old;
    return i;
}

void ListView::DeleteItem(int index) {
    if (index < 0 || index >= Count()) return;
    if (options_.ownerData) {
        SyncCount(true);
        rows_.erase(rows_.begin() + index);
        shownCount_ = rows_.size();
        ListView_DeleteItem(hwnd_, index);   // moves the selection of the rows behind it
        ::SendMessageW(hwnd_, LVM_SETITEMCOUNT, static_cast<WPARAM>(shownCount_), LVSICF_NOSCROLL);
        return;
    }
    ListView_DeleteItem(hwnd_, index);
}

void ListView::Clear() {
    if (options_.ownerData) {
        std::vector<Row>().swap(rows_);
        shownCount_ = 0;
        if (hwnd_) {
            ListView_DeleteAllItems(hwnd_);
            ::SendMessageW(hwnd_, LVM_SETITEMCOUNT, 0, 0);
        }
        return;
    }
    ListView_DeleteAllItems(hwnd_);
}

int ListView::Count() const {
    if (options_.ownerData) return static_cast<int>(rows_.size());
    return hwnd_ ? ListView_GetItemCount(hwnd_) : 0;
}

std::wstring ListView::ItemText(int index, int column) const {
    if (index < 0 || index >= Count()) return L"";
    if (options_.ownerData) {
        const Row& row = rows_[static_cast<size_t>(index)];
        if ((row.callbacks >> column) & 1u) return const_cast<ListView*>(this)->CallbackText(index, column);
        return Cell(row, column);
    }
    return GetItemText(hwnd_, index, column);
}

void ListView::SetItemText(int index, int column, const std::wstring& text) {
    if (options_.ownerData) {
        if (index < 0 || index >= Count() || column < 0 || column >= 32) return;
        Row& row = rows_[static_cast<size_t>(index)];
        SetCell(row, column, text);
        row.callbacks &= ~(1u << column);
        RedrawRow(index);
        return;
    }
    LVITEMW it{};
    it.iSubItem = column;
    it.pszText = const_cast<wchar_t*>(text.c_str());
    ::SendMessageW(hwnd_, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
}

void ListView::SetItemTextCallback(int index, int column) {
    if (options_.ownerData) {
        if (index < 0 || index >= Count() || column < 0 || column >= 32) return;
        rows_[static_cast<size_t>(index)].callbacks |= 1u << column;
        RedrawRow(index);
        return;
    }
    LVITEMW it{};
    it.iSubItem = column;
    it.pszText = LPSTR_TEXTCALLBACKW;
    ::SendMessageW(hwnd_, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
}

int ListView::ItemImage(int index) const {
    if (options_.ownerData) {
        if (index < 0 || index >= Count()) return -1;
        int image = rows_[static_cast<size_t>(index)].image;
        return image == I_IMAGECALLBACK ? const_cast<ListView*>(this)->CallbackImage(index) : image;
    }
    LVITEMW it{};
    it.mask = LVIF_IMAGE;
    it.iItem = index;
    if (!::SendMessageW(hwnd_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return -1;
    return it.iImage;
}

void ListView::SetItemImage(int index, int image) {
    if (options_.ownerData) {
        if (index < 0 || index >= Count()) return;
        rows_[static_cast<size_t>(index)].image = image;
        RedrawRow(index);
        return;
    }
    LVITEMW it{};
    it.mask = LVIF_IMAGE;
    it.iItem = index;
    it.iImage = image;
    ::SendMessageW(hwnd_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
}

intptr_t ListView::ItemData(int index) const {
    if (options_.ownerData) return index >= 0 && index < Count() ? rows_[static_cast<size_t>(index)].data : 0;
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = index;
    if (!::SendMessageW(hwnd_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return 0;
    return static_cast<intptr_t>(it.lParam);
}

void ListView::SetItemData(int index, intptr_t data) {
    if (options_.ownerData) {
        if (index >= 0 && index < Count()) rows_[static_cast<size_t>(index)].data = data;
        return;
    }
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = index;
    it.lParam = static_cast<LPARAM>(data);
    ::SendMessageW(hwnd_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
}

bool ListView::Checked(int index) const {
    if (index < 0 || index >= Count()) return false;
    if (options_.ownerData) return rows_[static_cast<size_t>(index)].checked;
    return StateImageChecked(ListView_GetItemState(hwnd_, index, LVIS_STATEIMAGEMASK)) == 2;
}

void ListView::SetChecked(int index, bool checked) {
    if (index < 0 || index >= Count()) return;
    if (options_.ownerData) {
        Row& row = rows_[static_cast<size_t>(index)];
        if (row.checked == checked) return;
        row.checked = checked;
        RedrawRow(index);
        if (!suppressCheckEvents_ && OnItemChecked) OnItemChecked(index);
        return;
    }
    ListView_SetItemState(hwnd_, index, INDEXTOSTATEIMAGEMASK(checked ? 2 : 1), LVIS_STATEIMAGEMASK);
}

int ListView::CheckedCount() const {
    int n = 0;
    for (int i = 0, c = Count(); i < c; ++i) n += Checked(i) ? 1 : 0;
    return n;
}

bool ListView::Selected(int index) const {
    if (index < 0 || index >= Count()) return false;
    return (ListView_GetItemState(Synced(), index, LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

void ListView::SetSelected(int index, bool selected) {
    if (index < 0 || index >= Count()) return;
    HWND h = Synced();
    if (selected && !options_.multiSelect) ListView_SetItemState(h, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(h, index, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

int ListView::SelectedIndex() const { return hwnd_ ? ListView_GetNextItem(Synced(), -1, LVNI_SELECTED) : -1; }

int ListView::SelectedCount() const { return hwnd_ ? static_cast<int>(ListView_GetSelectedCount(Synced())) : 0; }

std::vector<int> ListView::SelectedIndices() const {
    std::vector<int> v;
    HWND h = Synced();
    for (int i = ListView_GetNextItem(h, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(h, i, LVNI_SELECTED))
        v.push_back(i);
    return v;
}

void ListView::SelectAll(bool selected) {
    if (selected && !options_.multiSelect) {
        if (Count() > 0) SetSelected(0, true);
        return;
    }
    // The control reports every row it changes: the owner hears of the change once.
    bool old = suppressCheckEvents_;
    suppressCheckEvents_ = true;
    ListView_SetItemState(Synced(), -1, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
    suppressCheckEvents_ = old;
    if (!old && OnSelectionChanged) SafeCall(OnSelectionChanged);
}

int ListView::FocusedIndex() const { return hwnd_ ? ListView_GetNextItem(Synced(), -1, LVNI_FOCUSED) : -1; }

void ListView::SetFocused(int index) {
    if (index < 0 || index >= Count()) return;
    ListView_SetItemState(Synced(), index, LVIS_FOCUSED, LVIS_FOCUSED);
}

void ListView::EnsureVisible(int index) { ListView_EnsureVisible(Synced(), index, FALSE); }

bool ListView::IsEditing() const { return hwnd_ && ListView_GetEditControl(hwnd_) != nullptr; }

void ListView::BeginUpdate() {
    // An owner-data list keeps drawing: the rows added meanwhile show as they come.
    if (updating_++ == 0 && !options_.ownerData) ::SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
}

void ListView::EndUpdate() {
    if (updating_ <= 0) return;
    if (--updating_ == 0) {
        if (options_.ownerData) {
            SyncCount(true);
            return;
        }
        ::SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(hwnd_, nullptr, TRUE);
    }
}

void ListView::Sort(const std::function<int(int a, int b)>& cmp) {
    int n = Count();
    if (n < 2 || !cmp) return;
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // A stable merge sort stays in bounds even with an inconsistent comparator.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cmp(a, b) < 0; });
    bool changed = false;
    for (int i = 0; i < n; ++i) changed = changed || order[static_cast<size_t>(i)] != i;
    if (!changed) return;

    if (options_.ownerData) {
        // The rows move; their selection and focus move with them.
        std::vector<int> selected = SelectedIndices();
        int focused = FocusedIndex();
        std::vector<int> where(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) where[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;
        std::vector<Row> sorted;
        sorted.reserve(rows_.size());
        for (int i : order) sorted.push_back(std::move(rows_[static_cast<size_t>(i)]));
        rows_.swap(sorted);
        bool oldSuppress = suppressCheckEvents_;
        suppressCheckEvents_ = true;
        ListView_SetItemState(hwnd_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        for (int i : selected) ListView_SetItemState(hwnd_, where[static_cast<size_t>(i)], LVIS_SELECTED, LVIS_SELECTED);
        if (focused >= 0) ListView_SetItemState(hwnd_, where[static_cast<size_t>(focused)], LVIS_FOCUSED, LVIS_FOCUSED);
        suppressCheckEvents_ = oldSuppress;
        ::InvalidateRect(hwnd_, nullptr, TRUE);
        return;
    }

    struct Row {
        std::vector<std::wstring> texts;
        int image;
        LPARAM data;
        UINT state;
    };
    int cols = std::max(ColumnCount(), 1);
    std::vector<Row> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Row& r = rows[static_cast<size_t>(i)];
        for (int c = 0; c < cols; ++c) r.texts.push_back(GetItemText(hwnd_, i, c));
        LVITEMW it{};
        it.mask = LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
        it.iItem = i;
        it.stateMask = LVIS_STATEIMAGEMASK | LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(hwnd_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
        r.image = it.iImage;
        r.data = it.lParam;
        r.state = it.state & (LVIS_STATEIMAGEMASK | LVIS_SELECTED | LVIS_FOCUSED);
    }
    bool oldSuppress = suppressCheckEvents_;
    suppressCheckEvents_ = true;
    BeginUpdate();
    for (int i = 0; i < n; ++i) {
        const Row& r = rows[static_cast<size_t>(order[static_cast<size_t>(i)])];
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
        it.iItem = i;
        it.pszText = const_cast<wchar_t*>(r.texts[0].c_str());
        it.iImage = r.image;
        it.lParam = r.data;
        it.state = r.state;
        it.stateMask = LVIS_STATEIMAGEMASK | LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(hwnd_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
        for (int c = 1; c < cols; ++c) SetItemText(i, c, r.texts[static_cast<size_t>(c)]);
    }
    EndUpdate();
    suppressCheckEvents_ = oldSuppress;
}

bool ListView::HandleContextMenu(int x, int y, bool fromKeyboard) {
    if (!ContextMenu) return false;
    if (fromKeyboard) {   // under the focused row
        RECT rc{};
        int i = FocusedIndex();
        if (i < 0 || !ListView_GetItemRect(hwnd_, i, &rc, LVIR_LABEL)) ::SetRect(&rc, 0, 0, 8, 8);
        POINT pt{rc.left + 8, rc.bottom};
        ::ClientToScreen(hwnd_, &pt);
        x = pt.x;
        y = pt.y;
    }
    ContextMenu->Popup(hwnd_, x, y);
    return true;
}

bool ListView::HandleShortcutKey(const ShortcutKey& key) {
    if (ContextMenu && ContextMenu->PressShortcut(key)) return true;
    return Control::HandleShortcutKey(key);
}

bool ListView::HandleReturnKey() { return OnKeyDown && OnKeyDown(VK_RETURN); }

bool ListView::HandleNotify(NMHDR* hdr, LRESULT& result) {
    switch (hdr->code) {
    case LVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(hdr);
        if (options_.ownerData) {
            FillDisplayInfo(info);
        } else {
            // Cells set to be asked for (text callbacks, I_IMAGECALLBACK).
            LVITEMW& it = info->item;
            if ((it.mask & LVIF_TEXT) && it.pszText && it.cchTextMax > 0) {
                std::wstring text = CallbackText(it.iItem, it.iSubItem);
                size_t n = std::min(text.size(), static_cast<size_t>(it.cchTextMax - 1));
                std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), it.pszText);
                it.pszText[n] = L'\0';
            }
            if ((it.mask & LVIF_IMAGE) && it.iSubItem == 0) it.iImage = CallbackImage(it.iItem);
        }
        result = 0;
        return true;
    }
    case LVN_GETINFOTIPW: {
        // The whole text of a path column, which may be drawn shortened.
        auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(hdr);
        if (pathColumn_ < 0 || !tip->pszText || tip->cchTextMax <= 0) return false;
        std::wstring text = ItemText(tip->iItem, pathColumn_);
        ::lstrcpynW(tip->pszText, text.c_str(), tip->cchTextMax);
        return true;
    }
    case LVN_ODFINDITEMW:
        result = -1;
        return true;
    case LVN_ODSTATECHANGED: {
        auto* nm = reinterpret_cast<NMLVODSTATECHANGE*>(hdr);
        if (((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED) && !suppressCheckEvents_ && OnSelectionChanged)
            OnSelectionChanged();
        return true;
    }
    case LVN_ITEMCHANGED: {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
        if (!(nm->uChanged & LVIF_STATE)) return true;
        int oldCheck = StateImageChecked(nm->uOldState), newCheck = StateImageChecked(nm->uNewState);
        // A new row getting its first (unchecked) image is no change of the check box.
        if (!options_.ownerData && !suppressCheckEvents_ && nm->iItem >= 0 && oldCheck != 0 && newCheck != 0 &&
            oldCheck != newCheck && OnItemChecked)
            OnItemChecked(nm->iItem);
        if (((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED) && !suppressCheckEvents_ && OnSelectionChanged)
            OnSelectionChanged();
        return true;
    }
    case NM_CLICK: {
        // An owner-data list leaves its check boxes to its owner.
        if (!options_.ownerData || !options_.checkBoxes) return false;
        auto* nm = reinterpret_cast<NMITEMACTIVATE*>(hdr);
        LVHITTESTINFO hit{};
        hit.pt = nm->ptAction;
        if (ListView_HitTest(hwnd_, &hit) >= 0 && (hit.flags & LVHT_ONITEMSTATEICON)) ToggleCheck(hit.iItem);
        return true;
    }
    case LVN_COLUMNCLICK: {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
        int column = nm->iSubItem;
        if (options_.sortOnColumnClick) {
            sortAscending_ = column == sortColumn_ ? !sortAscending_ : true;
            sortColumn_ = column;
            std::vector<std::wstring> keys;
            for (int i = 0, n = Count(); i < n; ++i) keys.push_back(ItemText(i, column));
            bool asc = sortAscending_;
            Sort([&](int a, int b) {
                int r = CompareTextLocale(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
                return asc ? r : -r;
            });
        }
        if (OnColumnClick) OnColumnClick(column);
        return true;
    }
    case NM_DBLCLK: {
        auto* nm = reinterpret_cast<NMITEMACTIVATE*>(hdr);
        if (nm->iItem >= 0 && OnDoubleClick) OnDoubleClick(nm->iItem);
        return true;
    }
    case NM_RCLICK:
        if (ContextMenu) {
            POINT pt;
            ::GetCursorPos(&pt);
            ContextMenu->Popup(hwnd_, pt.x, pt.y);
            result = TRUE;   // no WM_CONTEXTMENU after this
            return true;
        }
        return false;
    case LVN_KEYDOWN: {
        auto* nm = reinterpret_cast<NMLVKEYDOWN*>(hdr);
        if (options_.ownerData && options_.checkBoxes && nm->wVKey == VK_SPACE) {
            for (int i : SelectedIndices()) ToggleCheck(i);
        }
        if (OnKeyDown) OnKeyDown(nm->wVKey);
        return true;
    }
    case LVN_BEGINLABELEDITW:
        result = options_.editLabels ? FALSE : TRUE;
        return true;
    case LVN_ENDLABELEDITW: {
        auto* nm = reinterpret_cast<NMLVDISPINFOW*>(hdr);
        if (!nm->item.pszText) {   // cancelled
            result = FALSE;
            return true;
        }
        std::wstring text = nm->item.pszText;
        result = TRUE;
        if (OnEdited) OnEdited(nm->item.iItem, text);
        return true;
    }
    }
    return false;
}

}  // namespace ui
