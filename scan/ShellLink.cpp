#include "scan/ShellLink.h"
#include <objbase.h>
#include <objidl.h>
#include <shlguid.h>
#include <shlobj.h>
#include "core/errors.h"
#include "core/paths.h"
#include "core/winhandle.h"

namespace {

bool PathExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Check(HRESULT hr, const std::wstring& what, const std::wstring& fileName) {
    if (FAILED(hr)) ThrowSystemError(what + L" \"" + fileName + L"\"", static_cast<DWORD>(hr));
}

ComPtr<IShellLinkW> CreateLink(const std::wstring& fileName) {
    ComPtr<IShellLinkW> link;
    Check(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void()),
          L"Cannot create the shortcut object for", fileName);
    return link;
}

ComPtr<IPersistFile> PersistOf(const ComPtr<IShellLinkW>& link, const std::wstring& fileName) {
    ComPtr<IPersistFile> file;
    Check(link->QueryInterface(IID_IPersistFile, file.put_void()), L"Cannot open the shortcut", fileName);
    return file;
}

// A text the shortcut object fills into a buffer; grown while it comes back full.
template <typename Getter>
std::wstring ReadText(Getter get, const std::wstring& what, const std::wstring& fileName) {
    for (int size = MAX_PATH + 1; size <= 32768 * 2; size *= 2) {
        std::wstring buf(static_cast<size_t>(size), L'\0');
        Check(get(buf.data(), size), what, fileName);
        size_t n = wcsnlen(buf.c_str(), buf.size());
        if (n + 1 < buf.size()) return buf.substr(0, n);
    }
    return std::wstring();
}

}  // namespace

TShellLinkInfo ReadShellLink(const std::wstring& fileName) {
    ComPtr<IShellLinkW> link = CreateLink(fileName);
    ComPtr<IPersistFile> file = PersistOf(link, fileName);
    Check(file->Load(fileName.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE), L"Cannot read the shortcut", fileName);
    TShellLinkInfo info;
    // The raw path: environment strings stay as stored, and nothing is resolved (resolving could
    // rewrite the file, and the caller decides about the target itself).
    info.PathName = ReadText([&](wchar_t* b, int n) { return link->GetPath(b, n, nullptr, SLGP_RAWPATH); },
                             L"Cannot read the target of", fileName);
    info.Arguments = ReadText([&](wchar_t* b, int n) { return link->GetArguments(b, n); },
                              L"Cannot read the arguments of", fileName);
    info.Description = ReadText([&](wchar_t* b, int n) { return link->GetDescription(b, n); },
                                L"Cannot read the description of", fileName);
    info.WorkingDirectory = ReadText([&](wchar_t* b, int n) { return link->GetWorkingDirectory(b, n); },
                                     L"Cannot read the working folder of", fileName);
    int iconIndex = 0;
    info.IconLocation = ReadText([&](wchar_t* b, int n) { return link->GetIconLocation(b, n, &iconIndex); },
                                 L"Cannot read the icon of", fileName);
    info.IconIndex = iconIndex;
    int show = SW_SHOWNORMAL;
    Check(link->GetShowCmd(&show), L"Cannot read the show command of", fileName);
    info.ShowCmd = show;
    WORD hotKey = 0;
    Check(link->GetHotkey(&hotKey), L"Cannot read the hot key of", fileName);
    info.HotKey = hotKey;
    if (info.PathName.empty()) {
        PIDLIST_ABSOLUTE idl = nullptr;
        if (SUCCEEDED(link->GetIDList(&idl)) && idl) {
            info.ShellObjectOnly = true;
            ::CoTaskMemFree(idl);
        }
    }
    return info;
}

namespace {

void SetFields(IShellLinkW* link, const std::wstring& fileName, const TShellLinkInfo& info) {
    Check(link->SetPath(info.PathName.c_str()), L"Cannot set the target of", fileName);
    Check(link->SetArguments(info.Arguments.c_str()), L"Cannot set the arguments of", fileName);
    Check(link->SetDescription(info.Description.c_str()), L"Cannot set the description of", fileName);
    Check(link->SetWorkingDirectory(info.WorkingDirectory.c_str()), L"Cannot set the working folder of", fileName);
    Check(link->SetIconLocation(info.IconLocation.c_str(), info.IconIndex), L"Cannot set the icon of", fileName);
    Check(link->SetShowCmd(info.ShowCmd), L"Cannot set the show command of", fileName);
    Check(link->SetHotkey(info.HotKey), L"Cannot set the hot key of", fileName);
}

}  // namespace

void CreateShellLink(const std::wstring& fileName, const TShellLinkInfo& info) {
    ComPtr<IShellLinkW> link = CreateLink(fileName);
    ComPtr<IPersistFile> file = PersistOf(link, fileName);
    SetFields(link.get(), fileName, info);
    Check(file->Save(fileName.c_str(), TRUE), L"Cannot save the shortcut", fileName);
    if (::GetFileAttributesW(fileName.c_str()) == INVALID_FILE_ATTRIBUTES)
        ThrowSystemError(L"Cannot save the shortcut \"" + fileName + L"\"", ERROR_WRITE_FAULT);
}

void WriteShellLink(const std::wstring& fileName, const TShellLinkInfo& info) {
    ComPtr<IShellLinkW> link = CreateLink(fileName);
    ComPtr<IPersistFile> file = PersistOf(link, fileName);
    Check(file->Load(fileName.c_str(), STGM_READWRITE | STGM_SHARE_DENY_WRITE), L"Cannot open the shortcut", fileName);
    SetFields(link.get(), fileName, info);
    Check(file->Save(fileName.c_str(), TRUE), L"Cannot save the shortcut", fileName);
}

std::wstring ShortPathName(const std::wstring& path) {
    DWORD n = ::GetShortPathNameW(path.c_str(), nullptr, 0);
    if (n == 0) return path;
    std::wstring buf(n, L'\0');
    DWORD m = ::GetShortPathNameW(path.c_str(), buf.data(), n);
    if (m == 0 || m >= n) return path;
    buf.resize(m);
    return buf;
}

std::wstring LongPathName(const std::wstring& path) {
    DWORD n = ::GetLongPathNameW(path.c_str(), nullptr, 0);
    if (n == 0) return path;
    std::wstring buf(n, L'\0');
    DWORD m = ::GetLongPathNameW(path.c_str(), buf.data(), n);
    if (m == 0 || m >= n) return path;
    buf.resize(m);
    return buf;
}

std::wstring LongTargetPath(const std::wstring& path) {
    // Only a path with a "~" can hold an 8.3 alias; asking the file system for the long form
    // costs a few calls per path (milliseconds under Wine), so other paths are taken as they are.
    if (path.find(L'~') == std::wstring::npos) return path;
    if (PathExists(path)) return LongPathName(path);
    // The longest leading part that exists, in its long form, followed by the missing rest.
    size_t cut = path.size();
    while (cut > 0) {
        size_t slash = path.find_last_of(L'\\', cut - 1);
        if (slash == std::wstring::npos || slash == 0) break;
        std::wstring head = path.substr(0, slash + 1);
        if (head.size() >= 3 && PathExists(head)) {
            std::wstring longHead = IncludeTrailingBackslash(LongPathName(head));
            return longHead + path.substr(slash + 1);
        }
        cut = slash;
    }
    return path;
}

int CompareListItems(const std::vector<std::wstring>& row1, const std::vector<std::wstring>& row2, int column) {
    if (column < 0) return 0;
    size_t i = static_cast<size_t>(column);
    if (i >= row1.size() || i >= row2.size()) return 0;
    int r = row1[i].compare(row2[i]);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
