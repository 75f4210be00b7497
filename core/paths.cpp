#include "core/paths.h"
#include <windows.h>
#include <cwchar>
#include <shlobj.h>
#include <cwctype>
#include <vector>
#include "core/text.h"
#include "core/winhandle.h"

static std::wstring& Override() {
    static std::wstring value;
    return value;
}

std::wstring ProgramFolder() {
    if (!Override().empty()) return Override();
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return L".\\";
        if (n < buf.size()) return ExtractFilePath(std::wstring(buf.data(), n));
        buf.resize(buf.size() * 2);
    }
}

void SetProgramFolderOverride(const std::wstring& folder) {
    Override() = folder.empty() ? std::wstring() : IncludeTrailingBackslash(folder);
}

std::wstring StartupParkingFolder() { return DataFolder() + L"StartUp\\Disabled\\"; }

std::wstring CommonStartupParkingFolder() { return DataFolder() + L"StartUp\\Disabled (All Users)\\"; }

bool IsInstallLocation(const std::wstring& programFolder, const std::wstring& installLocation) {
    return !installLocation.empty() &&
           SameText(ExcludeTrailingBackslash(programFolder), ExcludeTrailingBackslash(installLocation));
}

std::wstring ChooseDataFolder(bool installedCopy, const std::wstring& programFolder, const std::wstring& userDataFolder) {
    if (!installedCopy || userDataFolder.empty()) return programFolder;
    return IncludeTrailingBackslash(userDataFolder);
}

std::wstring UserDataFolder() {
    wchar_t buf[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf)) || !buf[0])
        return std::wstring();
    return IncludeTrailingBackslash(buf) + L"Ostrel\\Kestrune\\";
}

std::wstring InstalledLocation() {
    RegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInstalledEntryKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.put()) !=
        ERROR_SUCCESS)
        return std::wstring();
    wchar_t buf[MAX_PATH + 1] = {};
    DWORD type = 0, size = sizeof buf - sizeof(wchar_t);
    if (::RegQueryValueExW(key.get(), L"InstallLocation", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::wstring();
    return std::wstring(buf, wcsnlen(buf, size / sizeof(wchar_t)));
}

bool IsInstalledCopy() { return IsInstallLocation(ProgramFolder(), InstalledLocation()); }

std::wstring DataFolder() {
    if (!Override().empty()) return Override();
    // Decided once per process: a copy does not become installed or portable while it runs.
    static const std::wstring folder = [] {
        std::wstring program = ProgramFolder();
        std::wstring data = ChooseDataFolder(IsInstallLocation(program, InstalledLocation()), program, UserDataFolder());
        if (data != program) ::SHCreateDirectoryExW(nullptr, ExcludeTrailingBackslash(data).c_str(), nullptr);
        return data;
    }();
    return folder;
}

std::wstring IncludeTrailingBackslash(const std::wstring& path) {
    if (!path.empty() && path.back() == L'\\') return path;
    return path + L'\\';
}

std::wstring ExcludeTrailingBackslash(const std::wstring& path) {
    std::wstring s = path;
    if (!s.empty() && s.back() == L'\\') s.pop_back();
    return s;
}

std::wstring ExtractFilePath(const std::wstring& path) {
    size_t p = path.find_last_of(L"\\:");
    return p == std::wstring::npos ? std::wstring() : path.substr(0, p + 1);
}

std::wstring ExtractFileName(const std::wstring& path) {
    size_t p = path.find_last_of(L"\\:");
    return p == std::wstring::npos ? path : path.substr(p + 1);
}

std::wstring ExtractFileExt(const std::wstring& path) {
    size_t p = path.find_last_of(L".\\:");
    if (p == std::wstring::npos || path[p] != L'.') return std::wstring();
    return path.substr(p);
}

bool FileExists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring DriveRootOf(const std::wstring& path) {
    if (path.size() >= 2 && path[1] == L':' && std::iswalpha(path[0])) return path.substr(0, 2) + L"\\";
    if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\') {
        size_t server = path.find(L'\\', 2);
        if (server == std::wstring::npos || server == 2) return L"";
        size_t share = path.find(L'\\', server + 1);
        if (share == server + 1) return L"";
        return IncludeTrailingBackslash(path.substr(0, share));
    }
    return L"";
}
