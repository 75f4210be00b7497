#include "tests/support/shortcuts.h"
#include <gtest/gtest.h>
#include <objidl.h>
#include <shlobj.h>
#include "core/winhandle.h"

namespace kestest {

namespace {
void Save(const ComPtr<IShellLinkW>& link, const std::wstring& lnk) {
    ComPtr<IPersistFile> file;
    ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.put_void())));
    ASSERT_TRUE(SUCCEEDED(file->Save(lnk.c_str(), TRUE))) << "cannot save a test shortcut";
}
ComPtr<IShellLinkW> NewLink() {
    ComPtr<IShellLinkW> link;
    EXPECT_TRUE(SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                             link.put_void())));
    return link;
}
}  // namespace

void MakeShortcut(const std::wstring& lnk, const ShortcutSpec& spec) {
    ComPtr<IShellLinkW> link = NewLink();
    ASSERT_TRUE(link);
    link->SetPath(spec.target.c_str());
    if (!spec.arguments.empty()) link->SetArguments(spec.arguments.c_str());
    if (!spec.description.empty()) link->SetDescription(spec.description.c_str());
    if (!spec.workingDirectory.empty()) link->SetWorkingDirectory(spec.workingDirectory.c_str());
    if (!spec.iconLocation.empty()) link->SetIconLocation(spec.iconLocation.c_str(), spec.iconIndex);
    if (spec.hotKey) link->SetHotkey(spec.hotKey);
    Save(link, lnk);
}

void MakeShellObjectShortcut(const std::wstring& lnk) {
    ComPtr<IShellLinkW> link = NewLink();
    ASSERT_TRUE(link);
    PIDLIST_ABSOLUTE idl = nullptr;
    ASSERT_TRUE(SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, CSIDL_CONTROLS, &idl)));
    link->SetIDList(idl);
    ::CoTaskMemFree(idl);
    Save(link, lnk);
}

}  // namespace kestest
