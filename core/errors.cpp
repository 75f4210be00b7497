#include "core/errors.h"

std::wstring SystemErrorText(DWORD code) {
    wchar_t* buf = nullptr;
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring text;
    if (n && buf) text.assign(buf, n);
    if (buf) ::LocalFree(buf);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    if (text.empty()) text = L"error " + std::to_wstring(code);
    return text;
}

void ThrowSystemError(const std::wstring& what, DWORD code) {
    throw KesError(what + L": " + SystemErrorText(code));
}

std::wstring ErrorText(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const KesError& k) {
        return k.message();
    } catch (const std::exception& x) {
        std::string a = x.what();
        return std::wstring(a.begin(), a.end());
    } catch (...) {
    }
    return L"An unexpected error occurred.";
}

void CloseSteps::Rethrow() const {
    if (errors_.empty()) return;
    if (errors_.size() == 1) std::rethrow_exception(errors_.front());
    std::wstring text;
    for (const auto& e : errors_) text += (text.empty() ? L"" : L"  ") + ErrorText(e);
    throw KesError(text);
}
