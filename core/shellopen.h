// Opening documents, programs and web pages with the shell, behind a seam so that tests can see
// what would have been opened without starting a browser or an editor.
#pragma once
#include <functional>
#include <string>

// ShellExecuteEx with the verb (e.g. L"open") and a normal window, without the shell's own error
// box: 0 when the shell started it, else why not (a system error code for SystemErrorText).
unsigned long ShellOpenError(const std::wstring& target, const std::wstring& verb = L"open",
                             const std::wstring& params = L"");
// The same, answering only whether the shell started it.
bool ShellOpen(const std::wstring& target, const std::wstring& verb = L"open", const std::wstring& params = L"");

// The seam answers whether it "opened" the target; when it answers false, the thread's last
// error (SetLastError) is the reason, ERROR_NO_ASSOCIATION when it set none.
using ShellOpener = std::function<bool(const std::wstring& target, const std::wstring& verb, const std::wstring& params)>;
ShellOpener SetShellOpener(ShellOpener opener);   // empty restores the shell

// The system's own text editor: notepad.exe in the Windows folder.
std::wstring SystemTextEditor();

inline constexpr const wchar_t* kMakerWebAddress = L"https://www.ostrel.example/kestrune/";
inline constexpr const wchar_t* kMakerSupportAddress = L"https://www.ostrel.example/kestrune/support/";
