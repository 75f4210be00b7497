#include "core/text.h"
#include <windows.h>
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

int CompareTextLocale(const std::wstring& a, const std::wstring& b) {
    return CompareTextLocale(a.data(), a.size(), b.data(), b.size());
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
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
