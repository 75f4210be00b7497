#include "core/common.h"
#include <algorithm>
#include <shellapi.h>
#include <shlobj.h>
#include <userenv.h>
#include <cwctype>
#include <vector>
#include "core/errors.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/removal.h"
#include "core/winhandle.h"

// --- special folders --------------------------------------------------------------------------

std::wstring GetTempFolder(std::wstring* why) {
    std::wstring buf(MAX_PATH + 2, L'\0');
    DWORD n = ::GetTempPathW(static_cast<DWORD>(buf.size()), &buf[0]);
    if (n >= buf.size()) {   // a system that takes longer folders asks for more room
        buf.assign(n + 1, L'\0');
        n = ::GetTempPathW(static_cast<DWORD>(buf.size()), &buf[0]);
    }
    if (n > 0 && n < buf.size()) return IncludeTrailingBackslash(buf.substr(0, n));
    if (why) {
        *why = L"the system names no temporary folder";
        // GetTempPath takes TMP, then TEMP; one the system cannot take is the usual cause.
        for (const wchar_t* name : {L"TMP", L"TEMP"}) {
            DWORD len = ::GetEnvironmentVariableW(name, nullptr, 0);
            if (len == 0) continue;
            if (len > MAX_PATH + 1)
                *why += L" (" + std::wstring(name) + L" is " + std::to_wstring(len - 1) +
                        L" characters long, longer than the system takes)";
            break;
        }
    }
    return std::wstring();
}

std::wstring GetWindowsFolder() {
    wchar_t buf[MAX_PATH + 1];
    UINT n = ::GetWindowsDirectoryW(buf, MAX_PATH + 1);
    if (n < 1 || n > MAX_PATH) return L"c:\\windows";
    return ExcludeTrailingBackslash(std::wstring(buf, n));
}

std::wstring GetSystemFolder() {
    wchar_t buf[MAX_PATH + 1];
    UINT n = ::GetSystemDirectoryW(buf, MAX_PATH + 1);
    if (n < 1 || n > MAX_PATH) return GetWindowsFolder() + L"\\system32";
    return ExcludeTrailingBackslash(std::wstring(buf, n));
}

std::wstring GetStartupFolder() {
    RegKey k = OpenKey(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                       false, KEY_READ);
    if (!k) return std::wstring();
    return GetString(k.get(), L"StartUp").value_or(L"");
}

std::wstring ShellFolderPath(int csidl) {
    wchar_t buf[MAX_PATH] = L"";
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf))) return std::wstring();
    return buf;
}

std::wstring KnownFolderPath(const GUID& id) {
    CoTaskMem<PWSTR> path;
    HRESULT hr = ::SHGetKnownFolderPath(id, 0, nullptr, path.put());
    return SUCCEEDED(hr) && path.get() ? std::wstring(path.get()) : std::wstring();
}

// Expanded in full, however long: a command or target cut short, or left unexpanded, would name
// a file that does not exist and make a live entry look dead.
std::wstring ExpandEnvironment(const std::wstring& text) {
    std::wstring buf(std::max<size_t>(text.size() + 1, 256), L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD n = ::ExpandEnvironmentStringsW(text.c_str(), &buf[0], static_cast<DWORD>(buf.size()));
        if (n == 0) return text;   // failed
        if (n <= buf.size()) {
            buf.resize(n - 1);     // n counts the terminating zero
            return buf;
        }
        buf.assign(n, L'\0');      // a variable may have grown meanwhile: try again
    }
    return text;
}

std::wstring GetShellFolder(int csidl) {
    wchar_t buf[MAX_PATH];
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf))) return buf;
    return std::wstring();
}

std::vector<std::wstring> ProfileListFolders() {
    std::vector<std::wstring> folders;
    RegKey list = OpenKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", false,
                          KEY_READ);
    if (!list) return folders;
    for (const std::wstring& name : EnumSubkeyNames(list.get())) {
        RegKey sub = OpenKey(list.get(), name, false, KEY_READ);
        if (!sub) continue;
        auto value = QueryValue(sub.get(), L"ProfileImagePath");
        if (value && (value->type == REG_SZ || value->type == REG_EXPAND_SZ))
            folders.push_back(ExpandEnvironment(RegDataToString(value->data)));
    }
    return folders;
}

std::wstring GetKnownFolder(REFKNOWNFOLDERID id) {
    CoTaskMem<PWSTR> path;
    HRESULT hr = ::SHGetKnownFolderPath(id, 0, nullptr, path.put());
    return SUCCEEDED(hr) && path.get() ? std::wstring(path.get()) : std::wstring();
}

std::wstring GetEnvironmentText(const std::wstring& name) {
    std::wstring buf(256, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD n = ::GetEnvironmentVariableW(name.c_str(), &buf[0], static_cast<DWORD>(buf.size()));
        if (n == 0) return std::wstring();
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        buf.assign(n, L'\0');   // n counts the terminating zero; the variable may have grown meanwhile
    }
    return std::wstring();
}

bool IsAdministrator() {
    OSVERSIONINFOW vi{sizeof(vi)};
#if defined(_MSC_VER)
#pragma warning(suppress : 4996)
#endif
    ::GetVersionExW(&vi);
    if (vi.dwPlatformId != VER_PLATFORM_WIN32_NT) return true;
    UniqueHandle token;
    HANDLE h = nullptr;
    if (::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &h)) token.reset(h);
    else if (::GetLastError() == ERROR_NO_TOKEN && ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &h))
        token.reset(h);
    if (!token) return false;
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size);
    if (size == 0) return false;
    std::vector<BYTE> buf(size);
    if (!::GetTokenInformation(token.get(), TokenGroups, buf.data(), size, &size)) return false;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                    &admins))
        return false;
    bool found = false;
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buf.data());
    for (DWORD i = 0; i < groups->GroupCount && !found; ++i)
        if (::EqualSid(groups->Groups[i].Sid, admins)) found = true;
    ::FreeSid(admins);
    return found;
}

// --- files ----------------------------------------------------------------------------------

bool IsFileInUse(const std::wstring& path) {
    return IsFileInUse(path, ::GetFileAttributesW(path.c_str()));
}

bool IsFileInUse(const std::wstring& path, DWORD attributes) {
    // A read-only file cannot be opened for writing; say so even where the platform would let
    // a privileged user open it (Wine run as root does).
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY)) return true;
    UniqueHandle h(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return !h.valid();
}

double SystemTimeToDateTime(const SYSTEMTIME& st) {
    FILETIME ft;
    if (!::SystemTimeToFileTime(&st, &ft)) return 0;
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    // 109,205 days lie between 1 January 1601 and 30 December 1899.
    return static_cast<double>(u.QuadPart) / 864000000000.0 - 109205.0;
}

SYSTEMTIME DateTimeToSystemTime(double value) {
    SYSTEMTIME st{};
    double ticks = (value + 109205.0) * 864000000000.0;
    if (ticks < 0) ticks = 0;
    ULARGE_INTEGER u;
    // Round to the millisecond so that an encoded time reads back as itself.
    u.QuadPart = static_cast<ULONGLONG>(ticks / 10000.0 + 0.5) * 10000ULL;
    FILETIME ft{u.LowPart, u.HighPart};
    ::FileTimeToSystemTime(&ft, &st);
    return st;
}

double NowDateTime() {
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    return SystemTimeToDateTime(st);
}

double GetLastAccessDate(const std::wstring& path) {
    UniqueHandle h(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return 0;
    FILETIME access, local;
    if (!::GetFileTime(h.get(), nullptr, &access, nullptr)) return 0;
    SYSTEMTIME st;
    if (!::FileTimeToLocalFileTime(&access, &local) || !::FileTimeToSystemTime(&local, &st)) return 0;
    ::SetFileTime(h.get(), nullptr, &access, nullptr);   // the check itself must not change it
    return SystemTimeToDateTime(st);
}

bool IsFolderEmpty(const std::wstring& folder) {
    WIN32_FIND_DATAW fd;
    FindHandle h(::FindFirstFileW((folder + L"*.*").c_str(), &fd));
    if (!h.valid()) return true;
    // The first entry is taken to be "."; the folder is empty when the rest are "..".
    while (::FindNextFileW(h.get(), &fd)) {
        if (wcscmp(fd.cFileName, L"..") != 0) return false;
    }
    return true;
}

bool IsPlainAbsolutePath(const std::wstring& path) {
    if (path.size() < 3) return false;
    for (wchar_t c : path)
        if (c < 32 || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|') return false;
    bool drive = std::iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
    bool unc = path[0] == L'\\' && path[1] == L'\\' && std::iswalnum(path[2]);
    if (!drive && !unc) return false;
    if (path.find(L'/') != std::wstring::npos) return false;
    if (path.find(L':', 2) != std::wstring::npos) return false;   // no streams
    // No "." or ".." component.
    size_t start = drive ? 3 : 2;
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring part = path.substr(start, end - start);
        if (part == L"." || part == L"..") return false;
        if (!part.empty() && Trim(part).empty()) return false;
        start = end + 1;
    }
    return true;
}

bool IsPathInside(const std::wstring& path, const std::wstring& folder) {
    std::wstring f = UpperCase(IncludeTrailingBackslash(folder));
    std::wstring p = UpperCase(path);
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0;
}

namespace {
// A plainly spelled folder that does not exist (yet) holds nothing to protect.
bool PassesOrMissing(const std::wstring& why, const CanonicalPath& canonical) {
    if (why.empty()) return true;
    return canonical.ok && !canonical.isRoot && !QueryItem(canonical.Extended());
}
}  // namespace

std::wstring WhyNotSafeFolderToEmpty(const std::wstring& folder) {
    CanonicalPath canonical;
    std::wstring why = RemovalGate().CheckFolderToEmpty(folder, &canonical);
    return PassesOrMissing(why, canonical) ? std::wstring() : why;
}

bool IsSafeFolderToEmpty(const std::wstring& folder) { return WhyNotSafeFolderToEmpty(folder).empty(); }

std::wstring WhyNotSafeFolderToSearch(const std::wstring& folder) {
    CanonicalPath canonical;
    std::wstring why = RemovalGate().CheckFolder(folder, &canonical);
    return PassesOrMissing(why, canonical) ? std::wstring() : why;
}

bool DeleteFolderContents(const std::wstring& folder, bool recycle) {
    return RemovalGate().EmptyFolder(folder, recycle).AllGone();
}

