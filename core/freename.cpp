#include "core/freename.h"

std::wstring FreeName(const std::wstring& name, const std::function<bool(const std::wstring&)>& taken,
                      NumberPlace place) {
    if (!taken(name)) return name;
    size_t dot = place == NumberPlace::BeforeExtension ? name.find_last_of(L'.') : std::wstring::npos;
    if (dot == 0) dot = std::wstring::npos;   // ".profile" is all name
    const std::wstring stem = dot == std::wstring::npos ? name : name.substr(0, dot);
    const std::wstring ext = dot == std::wstring::npos ? std::wstring() : name.substr(dot);
    for (int n = 2;; ++n) {
        std::wstring candidate = stem + L" (" + std::to_wstring(n) + L")" + ext;
        if (!taken(candidate)) return candidate;
    }
}
