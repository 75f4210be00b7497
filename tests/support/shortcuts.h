// Shortcut files for tests, made through the shell's own shortcut object (not through the code
// under test).
#pragma once
#include <windows.h>
#include <string>

namespace kestest {

struct ShortcutSpec {
    std::wstring target;
    std::wstring arguments;
    std::wstring description;
    std::wstring workingDirectory;
    std::wstring iconLocation;
    int iconIndex = 0;
    WORD hotKey = 0;
};

// Writes the shortcut file `lnk` (its folder must exist); fails the test when it cannot.
void MakeShortcut(const std::wstring& lnk, const ShortcutSpec& spec);
inline void MakeShortcut(const std::wstring& lnk, const std::wstring& target) {
    ShortcutSpec s;
    s.target = target;
    MakeShortcut(lnk, s);
}
// A shortcut to a shell object without a file path (the Control Panel).
void MakeShellObjectShortcut(const std::wstring& lnk);

}  // namespace kestest
