// Canonical paths: the exact item a path names, as the removal gate acts on it.
//
// A path is reduced to the item the system will act on, and refused when it is not a plain
// absolute path:
//   - accepted spellings: "X:\a\b", "\\server\share\a\b" and their "\\?\" forms;
//   - refused: empty text, relative ("a\b", ".\a") and drive-relative ("C:a", "\a") paths,
//     device paths ("\\.\...", "\\?\GLOBALROOT\...", "\\?\Volume{...}"), wildcards, control
//     characters, forward slashes, stream names ("a.txt:s"), empty components ("C:\\windows"),
//     "." and ".." components, and folder parts ending in a dot or a blank ("C:\windows.\x"),
//     which the system would silently read as another folder.
//   - a file's own name may end in a dot or a blank: "report.txt." is acted on exactly, never
//     confused with "report.txt", because the gate only ever acts through "\\?\" paths.
//   - short (8.3) spellings are expanded to the long form.
//
// Window-free: Win32 and the standard library only.
#pragma once
#include <string>

enum class PathKind {
    File,     // the last part names the item itself: it may end in a dot or a blank
    Folder,   // every part is a folder: none may end in a dot or a blank
};

struct CanonicalPath {
    bool ok = false;
    std::wstring path;     // "X:\a\b" or "\\server\share\a": long form, no trailing backslash
                           // (a drive root keeps its backslash: "X:\")
    std::wstring reason;   // why the text was refused (when !ok)
    bool isRoot = false;   // a drive root or the root of a share
    // The "\\?\" form the system is handed.
    std::wstring Extended() const;
    // The folder that holds the item ("" for a root).
    std::wstring Parent() const;
    std::wstring Name() const;
};

// The exact item a path names, or the reason it is refused (see the top of this file). Never
// resolved against the current folder.
CanonicalPath Canonicalize(const std::wstring& path, PathKind kind);

// Where a folder really lives (through a link, or on a drive that maps a folder of another one),
// when the system tells it and it is not the spelling given; empty otherwise.
std::wstring RealPlace(const CanonicalPath& folder);
