// The tip window of the one-time hints.
#pragma once
#ifdef KES_WINDOW_FREE
#error "the foundation, the scanner and the engines never include windows"
#endif
#include <string>
#include "core/registry.h"
#include "core/winhandle.h"
#include "ui/ui.h"

// Shows the tip window unless the subject or "All" is switched off under the "Hints" key.
void ShowHintOnce(const std::wstring& subject, const std::wstring& text);
inline constexpr const wchar_t* kHintsKey = L"\\" KES_PRODUCT_KEY L"\\Hints";

class TfrmHint : public ui::Form {
public:
    TfrmHint(const std::wstring& subject, const std::wstring& text);

    ui::Label lblHeading{*this, 56, 10, 300, 20, L"Hints and Tips..."};
    ui::Picture imgHint{*this, 12, 8, 32, 32};
    ui::Edit mmoHint{*this, 12, 46, 356, 120, L"", {.multiline = true, .readOnly = true}};
    ui::CheckBox cbShowHint{*this, 12, 174, 356, 18, L"&Show hints on this subject again"};
    ui::CheckBox cbAllHints{*this, 12, 196, 356, 18, L"Show &hints"};
    ui::Button cmdOK{*this, 293, 222, 75, 25, L"&OK"};

    const std::wstring& Subject() const { return subject_; }
    void cbAllHintsClick();
    void FormClose();

private:
    std::wstring subject_;
};

// Tests see the tip instead of a modal loop: the presenter gets the created window (it may set
// the check boxes); the window is closed after it. An empty presenter restores the modal show.
#include <functional>
using HintPresenter = std::function<void(TfrmHint&)>;
HintPresenter SetHintPresenter(HintPresenter presenter);
