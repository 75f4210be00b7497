#include "core/text.h"
#include <windows.h>
#include <algorithm>
#include <cstdint>

// --- text ---------------------------------------------------------------------------------------

void UpperCaseInPlace(std::wstring& s) {
    // Plain ASCII names (nearly all) without the system call; the same result as CharUpperBuffW.
    bool ascii = true;
    for (wchar_t& c : s) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
        else if (c > 0x7F) ascii = false;
    }
    if (!ascii) ::CharUpperBuffW(s.data(), static_cast<DWORD>(s.size()));
}

std::wstring UpperCase(const std::wstring& s) {
    std::wstring r = s;
    UpperCaseInPlace(r);
    return r;
}

std::wstring LowerCase(const std::wstring& s) {
    std::wstring r = s;
    if (!r.empty()) ::CharLowerBuffW(r.data(), static_cast<DWORD>(r.size()));
    return r;
}

int CompareTextLocale(const wchar_t* a, size_t na, const wchar_t* b, size_t nb) {
    int r = ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, static_cast<int>(na), b, static_cast<int>(nb));
    return r == 0 ? 0 : r - CSTR_EQUAL;
}

bool LocaleSortKey(const wchar_t* s, size_t n, std::string& key) {
    if (n == 0 || n > 0x7FFFFFF) return false;   // the system makes no key of an empty text
    // The key's size in bytes, asked first only when a guess falls short.
    key.resize(8 * n + 32);
    for (int pass = 0; pass < 2; ++pass) {
        int got = ::LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, s, static_cast<int>(n),
                                 reinterpret_cast<wchar_t*>(key.data()), static_cast<int>(key.size()));
        if (got > 0) {
            key.resize(static_cast<size_t>(got));
            return true;
        }
        if (pass == 1 || ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
        got = ::LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, s, static_cast<int>(n), nullptr, 0);
        if (got <= 0) break;
        key.resize(static_cast<size_t>(got));
    }
    key.clear();
    return false;
}

int CompareTextLocale(const std::wstring& a, const std::wstring& b) {
    return CompareTextLocale(a.data(), a.size(), b.data(), b.size());
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

int CompareTextOrdinal(const std::wstring& a, const std::wstring& b) {
    const int r = ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE);
    if (r != CSTR_EQUAL) return r == 0 ? 0 : r - CSTR_EQUAL;
    return a.compare(b);
}

bool StartsWithText(const std::wstring& s, const std::wstring& prefix) {
    return s.size() >= prefix.size() &&
           ::CompareStringOrdinal(s.data(), static_cast<int>(prefix.size()), prefix.data(),
                                  static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

std::wstring Trim(const std::wstring& s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] <= L' ') ++b;
    while (e > b && s[e - 1] <= L' ') --e;
    return s.substr(b, e - b);
}

// --- code pages ---------------------------------------------------------------------------------

namespace {

std::string ToCodePage(UINT codePage, const std::wstring& text) {
    if (text.empty()) return {};
    int n = ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                  nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring FromCodePage(UINT codePage, const char* bytes, size_t size) {
    if (size == 0) return {};
    int n = ::MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(size), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(size), out.data(), n);
    return out;
}

}   // namespace

std::string ToAnsi(const std::wstring& text) { return ToCodePage(CP_ACP, text); }
std::wstring FromAnsi(const char* bytes, size_t size) { return FromCodePage(CP_ACP, bytes, size); }
std::wstring FromAnsi(const std::string& bytes) { return FromAnsi(bytes.data(), bytes.size()); }

// Plain ASCII (most names and lines) without the system call: the same result.
std::string ToUtf8(const std::wstring& text) {
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x80; }))
        return std::string(text.begin(), text.end());
    return ToCodePage(CP_UTF8, text);
}

std::wstring FromUtf8(const char* bytes, size_t size) {
    if (std::all_of(bytes, bytes + size, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::wstring(bytes, bytes + size);
    return FromCodePage(CP_UTF8, bytes, size);
}

std::wstring FromUtf8(const std::string& bytes) { return FromUtf8(bytes.data(), bytes.size()); }

// --- file masks ---------------------------------------------------------------------------------

bool IsMatchAllMask(const std::wstring& mask) { return mask == L"*" || mask == L"*.*"; }

// Iterative match with one backtracking point for the last '*'.
bool MatchUpperMask(const wchar_t* name, size_t n, const wchar_t* mask, size_t m) {
    if (n == 0) return false;   // no mask matches a missing name
    size_t i = 0, j = 0, starJ = SIZE_MAX, starI = 0;
    while (i < n) {
        if (j < m && (mask[j] == L'?' || mask[j] == name[i])) {
            ++i;
            ++j;
        } else if (j < m && mask[j] == L'*') {
            starJ = j++;
            starI = i;
        } else if (starJ != SIZE_MAX) {
            j = starJ + 1;
            i = ++starI;
        } else {
            return false;
        }
    }
    while (j < m && mask[j] == L'*') ++j;
    return j == m;
}

bool MatchFileMask(const std::wstring& name, const std::wstring& mask) {
    if (IsMatchAllMask(mask)) return !name.empty();
    std::wstring n = UpperCase(name), m = UpperCase(mask);
    return MatchUpperMask(n.data(), n.size(), m.data(), m.size());
}
