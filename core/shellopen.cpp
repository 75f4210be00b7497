#include "core/shellopen.h"
#include <windows.h>
#include <shellapi.h>
#include "core/common.h"
#include "core/paths.h"
#include "core/text.h"

static ShellOpener& Opener() {
    static ShellOpener o;
    return o;
}

ShellOpener SetShellOpener(ShellOpener opener) {
    ShellOpener old = std::move(Opener());
    Opener() = std::move(opener);
    return old;
}

// The kinds of file the system starts as programs of their own.
static bool StartsAsProgram(const std::wstring& target) {
    std::wstring ext = LowerCase(ExtractFileExt(target));
    for (const wchar_t* k : {L".exe", L".com", L".bat", L".cmd", L".pif", L".scr"})
        if (ext == k) return true;
    return false;
}

unsigned long ShellOpenError(const std::wstring& target, const std::wstring& verb, const std::wstring& params) {
    if (Opener()) {
        ::SetLastError(ERROR_SUCCESS);
        if (Opener()(target, verb, params)) return ERROR_SUCCESS;
        DWORD code = ::GetLastError();
        return code != ERROR_SUCCESS ? code : ERROR_NO_ASSOCIATION;
    }
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The caller says what went wrong in its own words: the shell shows no box of its own.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = verb.empty() ? nullptr : verb.c_str();
    info.lpFile = target.c_str();
    info.lpParameters = params.empty() ? nullptr : params.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (::ShellExecuteExW(&info)) return ERROR_SUCCESS;
    DWORD code = ::GetLastError();
    // A document that no program is associated with is tried as a program by some shells (Wine):
    // for the user, no program is associated with it.
    if (code == ERROR_BAD_EXE_FORMAT && !StartsAsProgram(target)) return ERROR_NO_ASSOCIATION;
    if (code != ERROR_SUCCESS) return code;
    // Some shells leave the last error alone and answer through hInstApp (32 or less).
    switch (reinterpret_cast<INT_PTR>(info.hInstApp)) {
    case SE_ERR_FNF: return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF: return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED: return ERROR_ACCESS_DENIED;
    case SE_ERR_OOM: return ERROR_NOT_ENOUGH_MEMORY;
    case SE_ERR_SHARE: return ERROR_SHARING_VIOLATION;
    case SE_ERR_DLLNOTFOUND: return ERROR_DLL_NOT_FOUND;
    default: return ERROR_NO_ASSOCIATION;
    }
}

bool ShellOpen(const std::wstring& target, const std::wstring& verb, const std::wstring& params) {
    return ShellOpenError(target, verb, params) == ERROR_SUCCESS;
}

std::wstring SystemTextEditor() { return GetWindowsFolder() + L"\\notepad.exe"; }
