// One identity of a file or folder for the whole program: the volume serial number and the file
// index. Two names are the same item exactly when their identities are equal, whatever drive
// letter, subst drive, mounted folder, short name or letter case reached them. Drive-letter text
// is never an identity.
//
// Window-free: Win32 and the standard library only.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct FileId {
    DWORD volume = 0;
    uint64_t index = 0;
    bool operator==(const FileId& o) const { return volume == o.volume && index == o.index; }
    bool operator!=(const FileId& o) const { return !(*this == o); }
    bool operator<(const FileId& o) const { return volume != o.volume ? volume < o.volume : index < o.index; }
};
struct FileIdHash {
    size_t operator()(const FileId& id) const { return std::hash<uint64_t>()(id.index ^ (uint64_t(id.volume) << 32)); }
};

// What the system says about an item opened as itself (a link is not followed).
struct ItemInfo {
    FileId id;
    DWORD attributes = 0;
    uint64_t size = 0;
    bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool IsLink() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};

// The file index of an open file or folder alone, from the file system's internal information:
// unlike QueryHandle it does not ask the volume (which costs a request to the volume's manager
// under some systems). False when the system cannot say.
bool FileIndexOf(HANDLE h, uint64_t& index);

// The identity, attributes and size of an open handle; nothing when the system cannot say.
std::optional<ItemInfo> QueryHandle(HANDLE h);

// Opens `path` (any spelling the system accepts; the removal gate passes "\\?\" paths) without
// following a link, files and folders alike. Nothing when it cannot be opened; *error then holds
// the system's error code.
std::optional<ItemInfo> QueryItem(const std::wstring& path, DWORD* error = nullptr);

// The identity of the item a path names (a link is not followed); nothing when it cannot be
// opened.
std::optional<FileId> FileIdOf(const std::wstring& path);

// True when both names reach one and the same item (false when either cannot be opened).
bool SameItem(const std::wstring& a, const std::wstring& b);
