// Page controls and their tab pages, tool bars, status bars and image lists.
#include "ui/ui.h"
#include "ui/internal.h"
#include <algorithm>

namespace ui {

// --- PageControl / TabPage --------------------------------------------------------------------
PageControl::PageControl(Container& parent, int x, int y, int w, int h) {
    Create(&parent, WC_TABCONTROLW, L"", WS_TABSTOP | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, x, y, w, h);
}

TabPage::TabPage(PageControl& owner, const std::wstring& caption) : owner_(&owner), index_(owner.PageCount()) {
    visible_ = false;
    Create(&owner, detail::kWindowClass, caption, 0, WS_EX_CONTROLPARENT, 0, 0, 10, 10);
    owner.AddPage(this);
}

void TabPage::SetTabVisible(bool visible) {
    if (visible == tabVisible_) return;
    tabVisible_ = visible;
    owner_->RebuildTabs();
    if (!visible && owner_->active_ == index_) {
        for (TabPage* p : owner_->pages_) {
            if (p->tabVisible_) {
                owner_->Activate(p->index_, false);
                return;
            }
        }
        owner_->active_ = -1;
        visible_ = false;
        ::ShowWindow(hwnd_, SW_HIDE);
    } else if (visible && owner_->active_ < 0) {
        owner_->Activate(index_, false);
    } else {
        owner_->Activate(owner_->active_, false);   // re-selects the tab of the active page
    }
}

void PageControl::AddPage(TabPage* page) {
    pages_.push_back(page);
    RebuildTabs();
    Relayout();
    if (active_ < 0) Activate(page->index_, false);
}

void PageControl::RebuildTabs() {
    TabCtrl_DeleteAllItems(hwnd_);
    int tab = 0;
    for (TabPage* p : pages_) {
        if (!p->tabVisible_) continue;
        std::wstring caption = p->Text();
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = &caption[0];
        item.lParam = p->index_;
        ::SendMessageW(hwnd_, TCM_INSERTITEMW, static_cast<WPARAM>(tab++), reinterpret_cast<LPARAM>(&item));
    }
    Relayout();
}

void PageControl::Relayout() {
    RECT rc{};
    ::GetClientRect(hwnd_, &rc);
    TabCtrl_AdjustRect(hwnd_, FALSE, &rc);
    for (TabPage* p : pages_)
        ::SetWindowPos(p->Handle(), nullptr, rc.left, rc.top, std::max(0L, rc.right - rc.left),
                       std::max(0L, rc.bottom - rc.top), SWP_NOZORDER | SWP_NOACTIVATE);
}

void PageControl::Activate(int index, bool events) {
    if (index < 0 || index >= PageCount()) return;
    // A page without a tab is never shown: it would sit under another page's tab.
    if (!pages_[static_cast<size_t>(index)]->tabVisible_) return;
    if (events && index != active_ && OnChanging) {
        bool allow = true;
        SafeCall([&] { allow = OnChanging(); });
        if (!allow) {
            Activate(active_, false);   // puts the tab selection back
            return;
        }
    }
    bool changed = index != active_;
    active_ = index;
    for (TabPage* p : pages_) {
        bool show = p->index_ == index;
        p->visible_ = show;
        ::ShowWindow(p->Handle(), show ? SW_SHOWNA : SW_HIDE);
    }
    int tabs = TabCtrl_GetItemCount(hwnd_);
    for (int t = 0; t < tabs; ++t) {
        TCITEMW item{};
        item.mask = TCIF_PARAM;
        if (TabCtrl_GetItem(hwnd_, t, &item) && static_cast<int>(item.lParam) == index) {
            if (TabCtrl_GetCurSel(hwnd_) != t) TabCtrl_SetCurSel(hwnd_, t);
            break;
        }
    }
    if (events && changed) SafeCall(OnChange);
}

TabPage* PageControl::ActivePage() const {
    return active_ >= 0 && active_ < PageCount() ? pages_[static_cast<size_t>(active_)] : nullptr;
}

int PageControl::ActivePageIndex() const { return active_; }

void PageControl::SetActivePage(TabPage& page) { Activate(page.PageIndex(), true); }

bool PageControl::HandleNotify(NMHDR* hdr, LRESULT& result) {
    if (hdr->code == TCN_SELCHANGING) {
        bool allow = true;
        if (OnChanging) SafeCall([&] { allow = OnChanging(); });
        result = allow ? FALSE : TRUE;
        return true;
    }
    if (hdr->code == TCN_SELCHANGE) {
        int tab = TabCtrl_GetCurSel(hwnd_);
        TCITEMW item{};
        item.mask = TCIF_PARAM;
        if (tab >= 0 && TabCtrl_GetItem(hwnd_, tab, &item)) {
            int old = active_;
            Activate(static_cast<int>(item.lParam), false);   // OnChanging already agreed
            if (active_ != old) SafeCall(OnChange);
        }
        result = 0;
        return true;
    }
    return false;
}

bool PageControl::HandlePageKey(bool forward) {
    if (!hwnd_ || !::IsWindowVisible(hwnd_) || !::IsWindowEnabled(hwnd_)) return false;
    int n = PageCount();
    if (n == 0) return false;
    for (int step = 1; step < n; ++step) {
        int i = ((active_ < 0 ? 0 : active_) + (forward ? step : n - step)) % n;
        if (!pages_[static_cast<size_t>(i)]->tabVisible_) continue;
        HWND focus = ::GetFocus();
        bool focusOnPages = focus && (focus == hwnd_ || ::IsChild(hwnd_, focus));
        Activate(i, true);
        // As on a click of the tab: a page left behind no longer holds the focus.
        if (focusOnPages) {
            HWND now = ::GetFocus();
            if (!now || !::IsWindowVisible(now)) ::SetFocus(hwnd_);
        }
        return true;
    }
    return true;   // a single page: the key is still the page control's
}

RECT PageControl::PageRect() const {
    RECT rc{};
    ::GetClientRect(hwnd_, &rc);
    TabCtrl_AdjustRect(hwnd_, FALSE, &rc);
    RECT r{0, 0, detail::Unscale(rc.right - rc.left), detail::Unscale(rc.bottom - rc.top)};
    return r;
}

// --- ToolBar ----------------------------------------------------------------------------------
void ToolBar::ToolButton::Click() { SafeCall(OnClick); }
void ToolBar::ToolButton::DropDown() { SafeCall(OnDropDown); }
void ToolBar::ToolButton::SetEnabled(bool enabled) {
    if (bar) bar->SetButtonEnabled(*this, enabled);
}
bool ToolBar::ToolButton::Enabled() const { return bar && bar->ButtonEnabled(*this); }
RECT ToolBar::ToolButton::ScreenRect() const {
    RECT rc{};
    if (!bar || !bar->Handle()) return rc;
    ::SendMessageW(bar->Handle(), TB_GETRECT, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&rc));
    ::MapWindowPoints(bar->Handle(), nullptr, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

ToolBar::ToolBar(Container& parent, HIMAGELIST images, ToolBarOptions options) : options_(options) {
    DWORD style = TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER;
    style |= options.docked ? CCS_TOP : CCS_NOPARENTALIGN | CCS_NORESIZE;
    Create(&parent, TOOLBARCLASSNAMEW, L"", style, 0, options.x, options.y, options.docked ? 100 : options.w, 24);
    ::SendMessageW(hwnd_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    ::SendMessageW(hwnd_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    // Captions are drawn by the bar, never shown as tips: the tips are the hints.
    ::SendMessageW(hwnd_, TB_SETMAXTEXTROWS, options.captions ? 1 : 0, 0);
    if (images) {
        ::SendMessageW(hwnd_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
        int cx = 16, cy = 16;
        ImageList_GetIconSize(images, &cx, &cy);
        ::SendMessageW(hwnd_, TB_SETBITMAPSIZE, 0, MAKELPARAM(cx, cy));
    }
    Fit();
    // Tool-tip requests come from the tool bar's tip window: let it lead back here.
    HWND tip = reinterpret_cast<HWND>(::SendMessageW(hwnd_, TB_GETTOOLTIPS, 0, 0));
    if (tip) ::SetWindowLongPtrW(tip, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<Control*>(this)));
}

// The bar takes the height its buttons need: docked bars size themselves, a placed bar is
// given the height of its tallest button.
void ToolBar::Fit() {
    if (!hwnd_) return;
    if (options_.docked) {
        ::SendMessageW(hwnd_, TB_AUTOSIZE, 0, 0);
        return;
    }
    DWORD size = static_cast<DWORD>(::SendMessageW(hwnd_, TB_GETBUTTONSIZE, 0, 0));
    int h = HIWORD(size) + 4;
    RECT rc{};
    ::GetWindowRect(hwnd_, &rc);
    ::SetWindowPos(hwnd_, nullptr, 0, 0, rc.right - rc.left, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ToolBar::ParentResized() {
    if (options_.docked) ::SendMessageW(hwnd_, TB_AUTOSIZE, 0, 0);
    else Control::ParentResized();
}

ToolBar::ToolButton& ToolBar::AddButton(ButtonArgs args) {
    auto b = std::make_unique<ToolButton>();
    b->id = nextId_++;
    b->hint = args.hint;
    b->OnClick = std::move(args.onClick);
    b->OnDropDown = std::move(args.onDropDown);
    b->bar = this;
    TBBUTTON tb{};
    tb.iBitmap = args.image < 0 ? I_IMAGENONE : args.image;
    tb.idCommand = b->id;
    tb.fsState = TBSTATE_ENABLED;
    tb.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | (b->OnDropDown ? BTNS_DROPDOWN : 0);
    tb.iString = -1;
    // The bar copies the caption.
    if (!args.caption.empty() && options_.captions) tb.iString = reinterpret_cast<INT_PTR>(args.caption.c_str());
    ::SendMessageW(hwnd_, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&tb));
    Fit();
    buttons_.push_back(std::move(b));
    return *buttons_.back();
}

ToolBar::ToolButton& ToolBar::AddButton(int imageIndex, const std::wstring& hint, std::function<void()> onClick) {
    ButtonArgs args;
    args.image = imageIndex;
    args.hint = hint;
    args.onClick = std::move(onClick);
    return AddButton(std::move(args));
}

void ToolBar::AddSeparator() {
    TBBUTTON tb{};
    tb.iBitmap = 6;
    tb.fsStyle = BTNS_SEP;
    tb.iString = -1;
    ::SendMessageW(hwnd_, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&tb));
}

void ToolBar::SetButtonEnabled(ToolButton& button, bool enabled) {
    ::SendMessageW(hwnd_, TB_ENABLEBUTTON, static_cast<WPARAM>(button.id), MAKELPARAM(enabled ? TRUE : FALSE, 0));
}

bool ToolBar::ButtonEnabled(const ToolButton& button) const {
    return ::SendMessageW(hwnd_, TB_ISBUTTONENABLED, static_cast<WPARAM>(button.id), 0) != 0;
}

int ToolBar::Height() const {
    RECT rc{};
    ::GetWindowRect(hwnd_, &rc);
    return detail::Unscale(rc.bottom - rc.top);
}

ToolBar::ToolButton* ToolBar::FindButton(int id) const {
    for (const auto& b : buttons_)
        if (b->id == id) return b.get();
    return nullptr;
}

bool ToolBar::HandleToolCommand(int id) {
    ToolButton* b = FindButton(id);
    if (!b || !ButtonEnabled(*b)) return false;
    b->Click();
    return true;
}

bool ToolBar::PressAccessKey(wchar_t key) {
    if (!hwnd_ || !::IsWindowVisible(hwnd_)) return false;
    UINT id = 0;
    if (!::SendMessageW(hwnd_, TB_MAPACCELERATORW, static_cast<WPARAM>(key), reinterpret_cast<LPARAM>(&id))) return false;
    return HandleToolCommand(static_cast<int>(id));
}

bool ToolBar::HandleAccessKey(wchar_t key) { return PressAccessKey(key); }

bool ToolBar::HandleCommand(WORD code) { return false; }

bool ToolBar::HandleCommandFrom(WORD id, WORD code) {
    HandleToolCommand(id);
    return true;
}

bool ToolBar::HandleNotify(NMHDR* hdr, LRESULT& result) {
    if (hdr->code == TTN_GETDISPINFOW) {
        auto* di = reinterpret_cast<NMTTDISPINFOW*>(hdr);
        if (ToolButton* b = FindButton(static_cast<int>(hdr->idFrom))) {
            di->lpszText = const_cast<wchar_t*>(b->hint.c_str());
            di->hinst = nullptr;
        }
        result = 0;
        return true;
    }
    if (hdr->code == TBN_GETINFOTIPW) {
        auto* tip = reinterpret_cast<NMTBGETINFOTIPW*>(hdr);
        ToolButton* b = FindButton(tip->iItem);
        if (b && tip->pszText && tip->cchTextMax > 0) {
            ::lstrcpynW(tip->pszText, b->hint.c_str(), tip->cchTextMax);
        }
        result = 0;
        return true;
    }
    if (hdr->code == TBN_DROPDOWN) {
        auto* nm = reinterpret_cast<NMTOOLBARW*>(hdr);
        ToolButton* b = FindButton(nm->iItem);
        if (b && ButtonEnabled(*b)) b->DropDown();
        result = TBDDRET_DEFAULT;
        return true;
    }
    return false;
}

// --- StatusBar --------------------------------------------------------------------------------
StatusBar::StatusBar(Container& parent, std::vector<int> widths) : widths_(std::move(widths)) {
    DWORD style = CCS_BOTTOM;
    HWND top = ::GetAncestor(parent.Handle(), GA_ROOT);
    if (top == parent.Handle() && (::GetWindowLongPtrW(top, GWL_STYLE) & WS_THICKFRAME)) style |= SBARS_SIZEGRIP;
    Create(&parent, STATUSCLASSNAMEW, L"", style, 0, 0, 0, 100, 20);
    texts_.assign(widths_.size() + 1, L"");
    Relayout();
}

void StatusBar::ParentResized() {
    ::SendMessageW(hwnd_, WM_SIZE, 0, 0);
    Relayout();
}

void StatusBar::Relayout() {
    if (!hwnd_) return;
    std::vector<int> edges;
    int x = 0;
    for (int w : widths_) {
        x += Scale(w);
        edges.push_back(x);
    }
    edges.push_back(-1);
    ::SendMessageW(hwnd_, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    for (size_t i = 0; i < texts_.size(); ++i)
        ::SendMessageW(hwnd_, SB_SETTEXTW, i, reinterpret_cast<LPARAM>(texts_[i].c_str()));
    if (progress_ && progressPanel_ >= 0) {
        RECT rc{};
        ::SendMessageW(hwnd_, SB_GETRECT, static_cast<WPARAM>(progressPanel_), reinterpret_cast<LPARAM>(&rc));
        ::InflateRect(&rc, -1, -1);
        ::SetWindowPos(progress_->Handle(), nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void StatusBar::SetPanelText(int panel, const std::wstring& text) {
    if (panel < 0 || panel >= PanelCount()) return;
    texts_[static_cast<size_t>(panel)] = text;
    ::SendMessageW(hwnd_, SB_SETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring StatusBar::PanelText(int panel) const {
    if (panel < 0 || panel >= PanelCount()) return L"";
    return texts_[static_cast<size_t>(panel)];
}

int StatusBar::PanelCount() const { return static_cast<int>(texts_.size()); }

RECT StatusBar::PanelRect(int panel) const {
    RECT rc{};
    if (panel >= 0 && panel < PanelCount())
        ::SendMessageW(hwnd_, SB_GETRECT, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(&rc));
    RECT r{detail::Unscale(rc.left), detail::Unscale(rc.top), detail::Unscale(rc.right), detail::Unscale(rc.bottom)};
    return r;
}

int StatusBar::Height() const {
    RECT rc{};
    ::GetWindowRect(hwnd_, &rc);
    return detail::Unscale(rc.bottom - rc.top);
}

ProgressBar& StatusBar::PanelProgress(int panel) {
    if (!progress_) {
        Container* parent = Parent();
        progress_ = std::make_unique<ProgressBar>(*parent, 0, 0, 10, 10);
        progress_->SetVisible(false);
        ::SetParent(progress_->Handle(), hwnd_);
    }
    progressPanel_ = std::clamp(panel, 0, PanelCount() - 1);
    Relayout();
    return *progress_;
}

// --- ImageList --------------------------------------------------------------------------------
ImageList::ImageList(int size, int initial) : size_(size) {
    list_ = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, initial, 16);
}

ImageList::~ImageList() {
    if (list_) ImageList_Destroy(list_);
}

int ImageList::AddIcon(HICON icon) { return icon ? ImageList_AddIcon(list_, icon) : -1; }

int ImageList::AddDrawn(const std::function<void(HDC dc, const RECT& rc)>& draw) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = size_;
    bi.bmiHeader.biHeight = -size_;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HBITMAP bmp = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    if (!bmp || !mem) {
        if (bmp) ::DeleteObject(bmp);
        if (mem) ::DeleteDC(mem);
        return -1;
    }
    const COLORREF key = RGB(255, 0, 255);   // what the drawing leaves untouched is transparent
    HGDIOBJ old = ::SelectObject(mem, bmp);
    RECT rc{0, 0, size_, size_};
    HBRUSH keyBrush = ::CreateSolidBrush(key);
    ::FillRect(mem, &rc, keyBrush);
    ::DeleteObject(keyBrush);
    SafeCall([&] { draw(mem, rc); });
    ::GdiFlush();
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    int index = ImageList_AddMasked(list_, bmp, key);
    ::DeleteObject(bmp);
    return index;
}

int ImageList::Count() const { return list_ ? ImageList_GetImageCount(list_) : 0; }

}  // namespace ui
