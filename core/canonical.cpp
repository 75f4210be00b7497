#include "core/canonical.h"

#include <windows.h>
#include <vector>
#include "core/text.h"
#include "core/winhandle.h"

namespace {

const std::wstring kExtended = L"\\\\?\\";

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The real place of an opened folder, when the system tells it ("\\?\C:\windows").
std::wstring FinalPath(const std::wstring& path) {
    UniqueHandle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return std::wstring();
    wchar_t buf[2048];
    DWORD n = ::GetFinalPathNameByHandleW(h.get(), buf, 2048, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= 2048) return std::wstring();
    return std::wstring(buf, n);
}

}  // namespace

std::wstring CanonicalPath::Extended() const {
    if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') return kExtended + L"UNC\\" + path.substr(2);
    return kExtended + path;
}

std::wstring CanonicalPath::Parent() const {
    if (isRoot) return std::wstring();
    size_t slash = path.find_last_of(L'\\');
    std::wstring p = path.substr(0, slash);
    if (p.size() == 2 && p[1] == L':') p += L'\\';
    // "\\server\share" is a root: give it its backslash like a drive root.
    if (p.size() > 2 && p[0] == L'\\' && p.find(L'\\', 2) != std::wstring::npos &&
        p.find(L'\\', p.find(L'\\', 2) + 1) == std::wstring::npos)
        p += L'\\';
    return p;
}

std::wstring CanonicalPath::Name() const {
    if (isRoot) return std::wstring();
    return path.substr(path.find_last_of(L'\\') + 1);
}

CanonicalPath Canonicalize(const std::wstring& given, PathKind kind) {
    CanonicalPath c;
    auto refuse = [&c](const std::wstring& why) {
        c.ok = false;
        c.reason = why;
        return c;
    };
    if (given.empty()) return refuse(L"no path was given");
    std::wstring s = given;
    if (StartsWithText(s, kExtended)) {
        std::wstring rest = s.substr(4);
        if (rest.size() >= 3 && IsDriveLetter(rest[0]) && rest[1] == L':' && rest[2] == L'\\')
            s = rest;
        else if (StartsWithText(rest, L"UNC\\"))
            s = L"\\\\" + rest.substr(4);
        else
            return refuse(L"a device path");
    } else if (StartsWithText(s, L"\\\\.\\") || StartsWithText(s, L"\\??\\") || StartsWithText(s, L"//")) {
        return refuse(L"a device path");
    }
    for (wchar_t ch : s) {
        if (ch < 32) return refuse(L"a control character in the path");
        if (ch == L'*' || ch == L'?' || ch == L'"' || ch == L'<' || ch == L'>' || ch == L'|')
            return refuse(L"a wildcard or reserved character in the path");
        if (ch == L'/') return refuse(L"a forward slash in the path");
    }
    std::wstring root;
    if (s.size() >= 2 && s[0] == L'\\' && s[1] == L'\\') {
        size_t server = s.find(L'\\', 2);
        if (server == std::wstring::npos || server == 2) return refuse(L"an incomplete network path");
        size_t share = s.find(L'\\', server + 1);
        std::wstring shareName = s.substr(server + 1, share == std::wstring::npos ? std::wstring::npos : share - server - 1);
        if (shareName.empty()) return refuse(L"an incomplete network path");
        std::wstring serverName = s.substr(2, server - 2);
        for (const auto& part : {serverName, shareName}) {
            if (part == L"." || part == L".." || part.find(L':') != std::wstring::npos || part.back() == L'.' ||
                part.back() == L' ')
                return refuse(L"an incomplete network path");
        }
        root = s.substr(0, share == std::wstring::npos ? s.size() : share) + L"\\";
    } else if (s.size() >= 3 && IsDriveLetter(s[0]) && s[1] == L':' && s[2] == L'\\') {
        root = UpperCase(std::wstring(1, s[0])) + L":\\";
    } else if (s.size() >= 2 && IsDriveLetter(s[0]) && s[1] == L':') {
        return refuse(L"a drive-relative path");
    } else if (s[0] == L'\\') {
        return refuse(L"a path without a drive");
    } else {
        return refuse(L"a relative path");
    }
    std::wstring rest = s.size() > root.size() ? s.substr(root.size()) : std::wstring();
    if (!rest.empty() && rest.back() == L'\\') rest.pop_back();   // one trailing backslash marks a folder
    std::vector<std::wstring> parts;
    if (!rest.empty()) {
        size_t start = 0;
        while (true) {
            size_t end = rest.find(L'\\', start);
            parts.push_back(rest.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
            if (end == std::wstring::npos) break;
            start = end + 1;
        }
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::wstring& part = parts[i];
        if (part.empty()) return refuse(L"an empty part in the path");
        if (part == L"." || part == L"..") return refuse(L"a \".\" or \"..\" part in the path");
        if (part.find(L':') != std::wstring::npos) return refuse(L"a stream name in the path");
        bool container = i + 1 < parts.size() || kind == PathKind::Folder;
        if (container && (part.back() == L'.' || part.back() == L' '))
            return refuse(L"a folder name ending in a dot or a blank");
    }
    c.path = root;
    for (size_t i = 0; i < parts.size(); ++i) c.path += (i ? L"\\" : L"") + parts[i];
    c.isRoot = parts.empty();
    if (root.size() > 3 && c.isRoot) c.path = root;   // "\\server\share\"
    c.ok = true;
    // Short (8.3) parts become their long names: the item, or else the folder that holds it.
    if (!c.isRoot && c.path.find(L'~') != std::wstring::npos) {
        auto expand = [](const std::wstring& ext) -> std::wstring {
            wchar_t buf[4096];
            DWORD n = ::GetLongPathNameW(ext.c_str(), buf, 4096);
            if (n == 0 || n >= 4096) return std::wstring();
            return std::wstring(buf, n);
        };
        std::wstring longer = expand(c.Extended());
        if (longer.empty()) {
            std::wstring parent = c.Parent();
            CanonicalPath p;
            p.path = parent;
            std::wstring longParent = parent.empty() ? std::wstring() : expand(p.Extended());
            if (!longParent.empty()) {
                if (longParent.back() != L'\\') longParent += L'\\';
                longer = longParent + c.Name();
            }
        }
        if (StartsWithText(longer, kExtended + L"UNC\\")) c.path = L"\\\\" + longer.substr(8);
        else if (StartsWithText(longer, kExtended)) c.path = longer.substr(4);
    }
    return c;
}

std::wstring RealPlace(const CanonicalPath& c) {
    std::wstring real = FinalPath(c.Extended());
    if (StartsWithText(real, kExtended) && !StartsWithText(real, kExtended + L"UNC\\")) real = real.substr(4);
    return real != c.path ? real : std::wstring();
}
