// Shell shortcuts (.lnk files): reading and rewriting them through the shell's shortcut object
// (IShellLinkW and IPersistFile), the short form of a path, and the comparison that sorts the
// shortcut and startup lists. Shared by the shortcut repair tool and the startup manager.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

// What a shortcut file says.
struct TShellLinkInfo {
    std::wstring PathName;           // target path, as stored (environment strings unexpanded)
    std::wstring Arguments;          // command-line arguments
    std::wstring Description;
    std::wstring WorkingDirectory;
    std::wstring IconLocation;       // file holding the icon
    int32_t IconIndex = 0;
    int32_t ShowCmd = SW_SHOWNORMAL;
    uint16_t HotKey = 0;             // virtual key in the low byte, modifier flags in the high byte
    // Not part of the stored record: the shortcut names a shell object (a printer, a control
    // panel item...) rather than a file or folder, so PathName is empty by nature.
    bool ShellObjectOnly = false;
};

// Reads a shortcut file. Throws KesError naming the file when any step fails. The caller has COM
// initialised on this thread (ComInit of core/winhandle.h).
TShellLinkInfo ReadShellLink(const std::wstring& fileName);

// Rewrites an existing shortcut file from the record and saves it under its own name. Throws
// KesError when any step fails, the save included, so a caller only reports a shortcut fixed
// when it really was.
void WriteShellLink(const std::wstring& fileName, const TShellLinkInfo& info);

// Creates a new shortcut file from the record (replacing a file of that name). Throws KesError
// when any step fails, the save included. COM as for ReadShellLink.
void CreateShellLink(const std::wstring& fileName, const TShellLinkInfo& info);

// The short (8.3) form of an existing path; the path unchanged when it has none or does not
// exist (never an empty or cut text).
std::wstring ShortPathName(const std::wstring& path);

// The long form of an existing path (every part in its real spelling); the path unchanged when
// it does not exist.
std::wstring LongPathName(const std::wstring& path);

// A shortcut target in its long form: the longest existing leading part of the path in its long
// spelling, the missing rest unchanged (a short 8.3 alias can hide a name that differs). A path
// without "~" holds no alias and is returned as it is.
std::wstring LongTargetPath(const std::wstring& path);

// The sort comparison of the shortcut and startup lists: column 0 compares the captions,
// column n the sub-item n - 1; ordinal and case-sensitive. -1, 0 or 1; a row that lacks the
// sub-item compares equal. Each row is its caption followed by its sub-items.
int CompareListItems(const std::vector<std::wstring>& row1, const std::vector<std::wstring>& row2, int column);
