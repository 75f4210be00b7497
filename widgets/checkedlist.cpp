#include "widgets/checkedlist.h"
#include <vector>
#include "core/common.h"
#include "core/errors.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/shellopen.h"
#include "ui/dialogs.h"
#include "ui/ui.h"

// --- checked lists ----------------------------------------------------------------------------

bool LoadCheckedList(ui::ListView& list, const std::wstring& key, int imageIndex) {
    RegKey k = OpenKey(HKEY_CURRENT_USER, key, false, KEY_READ);
    if (!k) {
        CheckAllItems(list, true);
        return false;
    }
    list.BeginUpdate();
    list.Clear();
    std::vector<std::wstring> names = EnumValueNames(k.get());
    for (const auto& name : names) {
        auto v = GetDword(k.get(), name);
        int i = list.AddItem(name, imageIndex);
        list.SetChecked(i, v ? *v != 0 : true);
    }
    RegKey desc = OpenKey(HKEY_CURRENT_USER, NormalizeKeyPath(key) + L"\\Desc", false, KEY_READ);
    for (size_t i = 0; i < names.size(); ++i) {
        std::wstring d;
        if (desc) d = GetString(desc.get(), names[i]).value_or(L"");
        list.SetItemText(static_cast<int>(i), 1, d);
    }
    list.EndUpdate();
    return true;
}

void SaveCheckedList(ui::ListView& list, const std::wstring& key) {
    std::wstring k = NormalizeKeyPath(key);
    DeleteKeyTree(HKEY_CURRENT_USER, k);
    {
        RegKey items = OpenKeyOrThrow(HKEY_CURRENT_USER, k, true);
        for (int i = 0; i < list.Count(); ++i) SetDword(items.get(), list.ItemText(i, 0), list.Checked(i) ? 1u : 0u);
    }
    DeleteKeyTree(HKEY_CURRENT_USER, k + L"\\Desc");
    RegKey desc = OpenKeyOrThrow(HKEY_CURRENT_USER, k + L"\\Desc", true);
    for (int i = 0; i < list.Count(); ++i) {
        std::wstring d = list.ItemText(i, 1);
        SetString(desc.get(), list.ItemText(i, 0), d.empty() ? L" " : d);
    }
}

void AddFolderItem(ui::ListView& list, const std::wstring& folder, bool checked, bool edit, int imageIndex) {
    std::wstring f = IncludeTrailingBackslash(folder);
    if (!edit) {
        int i = list.AddItem(f, imageIndex);
        list.SetChecked(i, checked);
        std::wstring d = ui::InputBox(L"Folder Description", L"Enter a description for this folder", L" ");
        list.SetItemText(i, 1, d);
        return;
    }
    int i = list.SelectedIndex();
    if (i < 0) return;
    list.SetItemText(i, 0, f);
    std::wstring current = list.ItemText(i, 1);
    std::wstring d = ui::InputBox(L"Folder Description", L"Enter a description for this excluded folder",
                                  current.empty() ? L" " : current);
    list.SetItemText(i, 1, d);
}

void AddOrEditFolder(ui::ListView& list, bool edit, int imageIndex) {
    std::wstring folder;
    if (edit && list.SelectedIndex() >= 0) folder = list.ItemText(list.SelectedIndex(), 0);
    if (ui::SelectFolder(L"Select a folder", folder)) AddFolderItem(list, folder, true, edit, imageIndex);
}

void CheckAllItems(ui::ListView& list, bool state) {
    for (int i = 0; i < list.Count(); ++i) list.SetChecked(i, state);
}

void DeleteSelectedItem(ui::ListView& list) {
    int i = list.SelectedIndex();
    if (i < 0) return;
    list.DeleteItem(i);
    if (list.Count() > 0) {
        int n = i == 0 ? 0 : i - 1;
        list.SelectAll(false);
        list.SetSelected(n, true);
        list.SetFocused(n);
    }
}

// Under Wine a drive letter can stand for the host's whole file system (Z: is "/"); such a drive
// is never checked on the user's behalf. On Windows the query does not exist and nothing is
// left out.
static bool IsHostRootDrive(const std::wstring& root) {
    using UnixName = char*(__cdecl*)(const wchar_t*);
    HMODULE k32 = ::GetModuleHandleW(L"kernel32.dll");
    auto toUnix = k32 ? reinterpret_cast<UnixName>(reinterpret_cast<void*>(::GetProcAddress(k32, "wine_get_unix_file_name")))
                      : nullptr;
    if (!toUnix) return false;
    char* unixPath = toUnix(root.c_str());
    if (!unixPath) return false;
    bool hostRoot = std::string(unixPath) == "/";
    ::HeapFree(::GetProcessHeap(), 0, unixPath);
    return hostRoot;
}

void CheckFixedDrivesOnFirstUse(const std::wstring& key, const std::wstring& subkey, ui::ListView& drives) {
    RegKey k = OpenKeyOrThrow(HKEY_CURRENT_USER, key, true);
    if (KeyExists(k.get(), subkey)) return;
    for (int i = 0; i < drives.Count(); ++i) {
        std::wstring caption = drives.ItemText(i, 0);
        if (caption.size() < 3) continue;
        std::wstring root = caption.substr(caption.size() - 3, 2) + L"\\";
        if (::GetDriveTypeW(root.c_str()) == DRIVE_FIXED && !IsHostRootDrive(root)) drives.SetChecked(i, true);
    }
}

// --- messages ---------------------------------------------------------------------------------

void ShowRegistryAccessError() {
    ui::ShowMessage(L"Kestrune was unable to access the System Registry.\r\rIf you are running under Windows NT you "
                    L"must be logged in as an \"Administrator\" in order to access this function.");
}

static std::wstring CouldNotOpen(const std::wstring& path) { return L"Windows could not open \"" + path + L"\"."; }

static void SayNotOpened(const std::wstring& text) {
    ui::MessageBox(text, ui::ApplicationTitle(), ui::MsgIcon::Warning, ui::MsgButtons::OK);
}

bool OpenFileOrSay(const std::wstring& path, const std::wstring& verb, const std::wstring& params) {
    DWORD code = ShellOpenError(path, verb, params);
    if (code == ERROR_SUCCESS) return true;
    SayNotOpened(CouldNotOpen(path) + L"\r\n\r\n" + SystemErrorText(code));
    return false;
}

bool OpenTextFileOrSay(const std::wstring& path) {
    DWORD code = ShellOpenError(path, L"open");
    if (code == ERROR_SUCCESS) return true;
    std::wstring text = CouldNotOpen(path) + L"\r\n\r\n" + SystemErrorText(code);
    // A file that is gone is not handed to the editor, which would offer to make a new one.
    if (FileExists(path)) {
        std::wstring editor = SystemTextEditor();
        DWORD editorCode = ShellOpenError(editor, L"open", L"\"" + path + L"\"");
        if (editorCode == ERROR_SUCCESS) return true;
        text += L"\r\n\r\nThe text editor \"" + editor + L"\" could not open it either:\r\n" +
                SystemErrorText(editorCode);
    }
    SayNotOpened(text);
    return false;
}

bool ViewFileOrSay(const std::wstring& path) {
    std::wstring system = GetSystemFolder();
    std::wstring viewer = system.empty() ? std::wstring() : IncludeTrailingBackslash(system) + L"viewers\\QuikView.exe";
    if (!viewer.empty() && FileExists(viewer)) return OpenFileOrSay(viewer, L"open", L"\"" + path + L"\"");
    return OpenFileOrSay(path);
}

bool IsValidFileName(const std::wstring& text, const std::wstring& label) {
    static const wchar_t bad[] = L"\\/:*?\"<>|";
    if (text.find_first_of(bad) == std::wstring::npos) return true;
    std::wstring msg = label + L": ";
    for (size_t i = 0; bad[i]; ++i) {
        if (i) msg += L' ';
        msg += bad[i];
    }
    ui::ShowMessage(msg);
    return false;
}

