#include "core/fileid.h"
#include "core/winhandle.h"

bool FileIndexOf(HANDLE h, uint64_t& index) {
    struct IoStatus {
        union {
            LONG status;
            void* pointer;
        };
        ULONG_PTR information;
    };
    using QueryFile = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
    static const QueryFile query = [] {
        HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll ? reinterpret_cast<QueryFile>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtQueryInformationFile")))
                     : nullptr;
    }();
    IoStatus io{};
    LARGE_INTEGER value{};
    if (!query || query(h, &io, &value, sizeof(value), 6 /* FileInternalInformation */) < 0) return false;
    index = static_cast<uint64_t>(value.QuadPart);
    return true;
}

std::optional<ItemInfo> QueryHandle(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION bh{};
    if (!::GetFileInformationByHandle(h, &bh)) return std::nullopt;
    ItemInfo info;
    info.id.volume = bh.dwVolumeSerialNumber;
    info.id.index = (static_cast<uint64_t>(bh.nFileIndexHigh) << 32) | bh.nFileIndexLow;
    info.attributes = bh.dwFileAttributes;
    info.size = (static_cast<uint64_t>(bh.nFileSizeHigh) << 32) | bh.nFileSizeLow;
    return info;
}

std::optional<ItemInfo> QueryItem(const std::wstring& path, DWORD* error) {
    UniqueHandle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr));
    std::optional<ItemInfo> info = h ? QueryHandle(h.get()) : std::nullopt;
    if (!info && error) *error = ::GetLastError();
    return info;
}

std::optional<FileId> FileIdOf(const std::wstring& path) {
    if (auto info = QueryItem(path)) return info->id;
    return std::nullopt;
}

bool SameItem(const std::wstring& a, const std::wstring& b) {
    auto ia = FileIdOf(a), ib = FileIdOf(b);
    return ia && ib && *ia == *ib;
}
