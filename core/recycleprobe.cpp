#include "core/recycleprobe.h"

#include <windows.h>
#include <shlobj.h>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include "core/common.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/text.h"
#include "core/winhandle.h"

namespace {

// Wine's path translation; null on Windows.
using UnixNameFn = char*(__cdecl*)(const wchar_t*);
using DosNameFn = wchar_t*(__cdecl*)(const char*);
UnixNameFn WineUnixName() {
    HMODULE k32 = ::GetModuleHandleW(L"kernel32.dll");
    return k32 ? reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(::GetProcAddress(k32, "wine_get_unix_file_name")))
               : nullptr;
}
DosNameFn WineDosName() {
    HMODULE k32 = ::GetModuleHandleW(L"kernel32.dll");
    return k32 ? reinterpret_cast<DosNameFn>(reinterpret_cast<void*>(::GetProcAddress(k32, "wine_get_dos_file_name")))
               : nullptr;
}

// A name the shell acts on exactly when given without "\\?\".
bool ShellCanName(const CanonicalPath& item) {
    if (item.path.size() >= MAX_PATH) return false;
    std::wstring name = item.Name();
    if (name.empty() || name.back() == L'.' || name.back() == L' ') return false;
    // Device names ("nul", "con.txt", "com1") mean the device to every API without "\\?\".
    std::wstring stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    UpperCaseInPlace(stem);
    static const wchar_t* const devices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* d : devices)
        if (stem == d) return false;
    if (stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
        stem[3] >= L'0' && stem[3] <= L'9')
        return false;
    return true;
}

// Under Wine the shell recycles by renaming the file into the trash folder of the user's home;
// a file it cannot rename there (another host file system) it deletes for good, silently.
std::wstring WineTrashFolder() {
    DosNameFn toDos = WineDosName();
    std::wstring xdg = GetEnvironmentText(L"XDG_DATA_HOME");
    if (toDos && !xdg.empty() && xdg[0] == L'/') {
        std::string unix(xdg.begin(), xdg.end());   // environment paths of the test setups are ASCII
        unix += "/Trash";
        if (wchar_t* dos = toDos(unix.c_str())) {
            std::wstring r = dos;
            ::HeapFree(::GetProcessHeap(), 0, dos);
            return r;
        }
    }
    std::wstring home = GetEnvironmentText(L"WINEHOMEDIR");
    if (StartsWithText(home, L"\\??\\")) home = home.substr(4);
    if (home.empty()) return std::wstring();
    return ExcludeTrailingBackslash(home) + L"\\.local\\share\\Trash";
}

std::wstring WineRecycleProbe(const CanonicalPath& item) {
    static std::mutex lock;
    static std::unordered_map<std::wstring, std::wstring> byFolder;   // folder -> answer
    const std::wstring folder = item.Parent();
    {
        std::lock_guard<std::mutex> g(lock);
        auto it = byFolder.find(folder);
        if (it != byFolder.end()) return it->second;
    }
    std::wstring answer;
    std::wstring trash = WineTrashFolder();
    if (trash.empty()) {
        answer = L"there is no recycle bin (no trash folder in the home folder)";
    } else {
        std::wstring files = trash + L"\\files";
        ::SHCreateDirectoryExW(nullptr, files.c_str(), nullptr);
        ::SHCreateDirectoryExW(nullptr, (trash + L"\\info").c_str(), nullptr);
        std::wstring name = L"kestrune-recycle-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(::GetTickCount());
        CanonicalPath parent = Canonicalize(folder, PathKind::Folder);
        std::wstring probe = parent.Extended() + (parent.isRoot ? L"" : L"\\") + name;
        UniqueHandle h(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr));
        if (!h) {
            answer = L"the recycle bin cannot be tested from this folder";
        } else {
            h.reset();
            std::wstring moved = files + L"\\" + name;
            if (::MoveFileExW(probe.c_str(), moved.c_str(), 0)) {
                ::DeleteFileW(moved.c_str());
            } else {
                DWORD e = ::GetLastError();
                ::DeleteFileW(probe.c_str());
                answer = e == ERROR_NOT_SAME_DEVICE ? L"the recycle bin is on another disk"
                                                    : L"the recycle bin cannot take files from this folder";
            }
        }
    }
    std::lock_guard<std::mutex> g(lock);
    byFolder[folder] = answer;
    return answer;
}

// A number among the user's settings; nothing when it is missing or not a number.
std::optional<DWORD> UserDword(const std::wstring& key, const wchar_t* name) {
    RegKey k = OpenKey(HKEY_CURRENT_USER, key, false, KEY_READ);
    if (!k) return std::nullopt;
    auto value = QueryValue(k.get(), name);
    if (!value || value->type != REG_DWORD || value->data.size() > sizeof(DWORD)) return std::nullopt;
    DWORD v = 0;
    std::memcpy(&v, value->data.data(), value->data.size());
    return v;
}

// The user's recycle-bin settings of one volume, else the global ones.
std::optional<DWORD> BitBucketValue(const std::wstring& root, const wchar_t* name) {
    const std::wstring base = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket";
    wchar_t guid[64];
    if (::GetVolumeNameForVolumeMountPointW(root.c_str(), guid, 64)) {
        std::wstring g = guid;   // "\\?\Volume{...}\"
        size_t open = g.find(L'{'), close = g.find(L'}');
        if (open != std::wstring::npos && close != std::wstring::npos)
            if (auto v = UserDword(base + L"\\Volume\\" + g.substr(open, close - open + 1), name)) return v;
    }
    return UserDword(base, name);
}

std::wstring WindowsRecycleProbe(const CanonicalPath& item, const ItemInfo& info) {
    if (item.path.size() < 3 || item.path[1] != L':') return L"a network folder has no recycle bin";
    std::wstring root = item.path.substr(0, 3);
    if (::GetDriveTypeW(root.c_str()) != DRIVE_FIXED) return L"this drive has no recycle bin";
    if (BitBucketValue(root, L"NukeOnDelete").value_or(0) != 0) return L"the recycle bin of this drive is switched off";
    uint64_t capacity = 0;
    if (auto mb = BitBucketValue(root, L"MaxCapacity")) {
        capacity = static_cast<uint64_t>(*mb) * 1024 * 1024;
    } else {
        ULARGE_INTEGER avail{}, total{}, free{};
        if (::GetDiskFreeSpaceExW(root.c_str(), &avail, &total, &free)) capacity = total.QuadPart / 20;   // 5 %
    }
    if (capacity != 0 && info.size > capacity) return L"the file is larger than the recycle bin";
    return std::wstring();
}

}  // namespace

std::wstring PlatformRecycleProbe(const CanonicalPath& item, const ItemInfo& info) {
    if (info.IsLink()) return L"a link is not recycled";
    if (!ShellCanName(item)) return L"the recycle bin cannot take a file of this name";
    static const bool underWine = WineUnixName() != nullptr;
    if (underWine) return WineRecycleProbe(item);
    return WindowsRecycleProbe(item, info);
}
