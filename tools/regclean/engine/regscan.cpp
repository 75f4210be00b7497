#include "tools/regclean/engine/regscan.h"
#include "core/text.h"
#include <shellapi.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include "core/errors.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/winhandle.h"
#include "core/regundo.h"
#include "core/wholefile.h"

namespace {

std::wstring LocaleText(LCTYPE type, const wchar_t* fallback) {
    wchar_t buf[16] = {};
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 16) <= 0) return fallback;
    return buf;
}

bool KeyTime(HKEY key, FILETIME& ft) {
    return ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, &ft) == ERROR_SUCCESS;
}

}  // namespace

bool IsValidReference(const std::wstring& s) {
    ReferenceChecker fresh;
    return fresh.IsValidReference(s);
}

namespace {

// "2", "-101": the index of a resource inside the file named before it.
bool IsResourceIndex(const std::wstring& s) {
    size_t i = !s.empty() && s[0] == L'-' ? 1 : 0;
    if (i >= s.size() || s.size() - i > 10) return false;
    for (; i < s.size(); ++i)
        if (s[i] < L'0' || s[i] > L'9') return false;
    return true;
}

}  // namespace

bool ReferenceChecker::IsValidReference(const std::wstring& s) {
    if (s.size() < 3) return true;
    wchar_t drive = static_cast<wchar_t>(std::towupper(s[0]));
    if (drive < L'C' || drive > L'Z') return true;
    if (s.find_first_of(L";, ") != std::wstring::npos) return true;
    if (s[1] != L':' || s[2] != L'\\') return true;
    // Masks and quoted or piped text are not paths of one file or folder.
    if (s.find_first_of(L"*?\"<>|") != std::wstring::npos) return true;
    if (DriveType(std::wstring(1, drive) + L":\\") != DRIVE_FIXED) return true;
    size_t slash = s.find_last_of(L'\\');
    std::wstring last = s.substr(slash + 1);
    if (slash > 2) {
        // One look at the folder answers for everything named in it.
        DWORD folder = Attributes(s.substr(0, slash));
        if (folder == INVALID_FILE_ATTRIBUTES) return false;
        // An existing file followed by a resource index (a type library, an icon).
        if (!(folder & FILE_ATTRIBUTE_DIRECTORY)) return IsResourceIndex(last);
    }
    if (last.empty()) return true;   // the folder itself, which exists (or the drive root)
    // An existing file of any name, or a folder.
    return Attributes(s) != INVALID_FILE_ATTRIBUTES;
}

UINT ReferenceChecker::DriveType(const std::wstring& root) {
    key_ = root;
    UpperCaseInPlace(key_);
    auto found = drives_.find(key_);
    if (found != drives_.end()) return found->second;
    UINT type = ::GetDriveTypeW(root.c_str());
    drives_.emplace(key_, type);
    return type;
}

DWORD ReferenceChecker::Attributes(const std::wstring& path) {
    key_ = path;
    while (key_.size() > 3 && key_.back() == L'\\') key_.pop_back();
    UpperCaseInPlace(key_);
    auto found = paths_.find(key_);
    if (found != paths_.end()) return found->second;
    std::wstring asked = path;
    if (asked.size() >= MAX_PATH - 12) {
        // Beyond the classic length limit only the long form of the full path works.
        DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
        std::wstring full(n, L'\0');
        n = ::GetFullPathNameW(path.c_str(), n, &full[0], nullptr);
        full.resize(n);
        if (n > 0 && full.rfind(L"\\\\", 0) != 0) asked = L"\\\\?\\" + full;
    }
    DWORD attributes = ::GetFileAttributesW(asked.c_str());
    paths_.emplace(key_, attributes);
    return attributes;
}

std::wstring KeyIdentity(HKEY key) {
    // NtQueryKey with KeyNameInformation: a ULONG byte length followed by the name.
    using NtQueryKeyFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    static const NtQueryKeyFn query =
        reinterpret_cast<NtQueryKeyFn>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryKey")));
    if (!query || !key) return L"";
    std::vector<BYTE> buf(512);
    for (int attempt = 0; attempt < 3; ++attempt) {
        ULONG needed = 0;
        LONG status = query(key, 3, buf.data(), static_cast<ULONG>(buf.size()), &needed);
        if (status == static_cast<LONG>(0x80000005L) || status == static_cast<LONG>(0xC0000023L)) {
            buf.resize(std::max<size_t>(needed, buf.size() * 2));
            continue;
        }
        if (status != 0) return L"";
        ULONG bytes = 0;
        std::memcpy(&bytes, buf.data(), sizeof bytes);
        if (bytes > buf.size() - sizeof bytes) return L"";
        std::wstring name(bytes / sizeof(wchar_t), L'\0');
        std::memcpy(&name[0], buf.data() + sizeof bytes, name.size() * sizeof(wchar_t));
        UpperCaseInPlace(name);
        return name;
    }
    return L"";
}

std::vector<std::wstring> CurrentUserIdentities() {
    std::vector<std::wstring> ids;
    // The hive's root comes back as the predefined handle itself, which has no name of its own:
    // its name is that of its first subkey without the subkey's part.
    wchar_t first[256];
    DWORD len = 256;
    if (::RegEnumKeyExW(HKEY_CURRENT_USER, 0, first, &len, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        RegKey key;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, first, 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
            std::wstring id = KeyIdentity(key.get());
            std::wstring part = L"\\" + std::wstring(first, len);
            UpperCaseInPlace(part);
            if (id.size() > part.size() && id.compare(id.size() - part.size(), part.size(), part) == 0)
                ids.push_back(id.substr(0, id.size() - part.size()));
        }
    }
    RegKey classes;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, KEY_READ, classes.put()) == ERROR_SUCCESS) {
        std::wstring id = KeyIdentity(classes.get());
        if (!id.empty()) ids.push_back(id);
    }
    return ids;
}

std::wstring FormatKeyTime(const FILETIME& ft) {
    SYSTEMTIME st{};
    if (!::FileTimeToSystemTime(&ft, &st)) return L"";
    std::wstring ds = LocaleText(LOCALE_SDATE, L"/"), ts = LocaleText(LOCALE_STIME, L":");
    unsigned hour = st.wHour % 12;
    if (hour == 0) hour = 12;
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%02u%ls%02u%ls%04u %02u%ls%02u%ls", st.wMonth, ds.c_str(), st.wDay, ds.c_str(), st.wYear,
                  hour, ts.c_str(), st.wMinute, st.wHour < 12 ? L"AM" : L"PM");
    return buf;
}

bool ParseRowCaption(const std::wstring& caption, std::wstring& rootName, std::wstring& keyPath, HKEY& root) {
    size_t colon = caption.find(L':');
    if (colon == std::wstring::npos) return false;
    rootName = caption.substr(0, colon);
    keyPath = colon + 2 <= caption.size() ? caption.substr(colon + 2) : std::wstring();
    if (keyPath.empty() || keyPath[0] != L'\\') keyPath = L"\\" + keyPath;
    root = RootFromName(rootName);
    return root != nullptr;
}

bool RegistryWalker::ScanKeys(const std::wstring& startPath) {
    RegKey start = OpenKey(root_, startPath, false, KEY_READ);
    if (!start) return false;
    // The keys right below the start key, by identity: a link deeper down that leads to one of
    // them (HKEY_USERS\<SID>\Software\Classes to <SID>_Classes) is not followed.
    topKeys_.clear();
    for (const std::wstring& name : EnumSubkeyNames(start.get())) {
        RegKey child;
        if (::RegOpenKeyExW(start.get(), name.c_str(), 0, KEY_READ, child.put()) != ERROR_SUCCESS) continue;
        std::wstring id = KeyIdentity(child.get());
        if (!id.empty()) topKeys_.push_back(id);
    }
    Walk(start.get(), NormalizeKeyPath(startPath), 0);
    return true;
}

bool RegistryWalker::WalkedElsewhere(HKEY child, const std::wstring& name, int depth, std::vector<std::wstring>& seen) {
    auto in = [](const std::vector<std::wstring>& list, const std::wstring& id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    if (depth == 0) {
        // HKEY_USERS shows the current user's hive again, and .DEFAULT again as S-1-5-18.
        std::wstring id = KeyIdentity(child);
        if (id.empty()) return false;
        if (in(KeysWalked, id) || in(seen, id)) return true;
        seen.push_back(id);
        return false;
    }
    // The system links a user's classes into the user's hive as Software\Classes.
    if (::CompareStringOrdinal(name.c_str(), -1, L"Classes", -1, TRUE) != CSTR_EQUAL) return false;
    std::wstring id = KeyIdentity(child);
    return !id.empty() && (in(KeysWalked, id) || in(topKeys_, id));
}

void RegistryWalker::Walk(HKEY key, const std::wstring& path, int depth) {
    if (depth > 512) return;
    std::vector<std::wstring> names = EnumSubkeyNames(key);
    std::vector<std::wstring> seen;
    for (const std::wstring& name : names) {
        RegKey child;
        if (::RegOpenKeyExW(key, name.c_str(), 0, KEY_READ, child.put()) == ERROR_SUCCESS &&
            !WalkedElsewhere(child.get(), name, depth, seen)) {
            std::wstring childPath = path + L"\\" + name;
            AnalyzeValues(child.get(), childPath, name);
            if (Stop()) break;
            Walk(child.get(), childPath, depth + 1);
        }
        if (Stop()) break;
    }
}

void RegistryWalker::AnalyzeValues(HKEY key, const std::wstring& path, const std::wstring& name) {
    bool haveTime = false;
    std::wstring modified;
    // The longest value name the registry allows, and room for most data.
    if (nameBuf_.empty()) nameBuf_.resize(16384);
    if (dataBuf_.empty()) dataBuf_.resize(4096);
    int retries = 0;
    for (DWORD i = 0;; ++i) {
        DWORD nameLen = static_cast<DWORD>(nameBuf_.size()), type = REG_NONE;
        DWORD size = static_cast<DWORD>(dataBuf_.size());
        LONG rc = ::RegEnumValueW(key, i, nameBuf_.data(), &nameLen, nullptr, &type, dataBuf_.data(), &size);
        if (rc == ERROR_MORE_DATA) {
            // Only strings are examined: other data too big for the buffer is not needed.
            if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
            if (++retries > 8) continue;
            dataBuf_.resize(std::max<size_t>(size_t(size) + 2, dataBuf_.size() * 2));
            --i;
            continue;
        }
        retries = 0;
        if (rc != ERROR_SUCCESS) break;
        if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
        if (OnAnalyzing) OnAnalyzing(name);
        if (Stop()) return;
        std::wstring valueName(nameBuf_.data(), nameLen);
        const wchar_t* text = reinterpret_cast<const wchar_t*>(dataBuf_.data());
        size_t chars = size / sizeof(wchar_t), len = 0;
        while (len < chars && text[len] != L'\0') ++len;
        std::wstring data(text, len);
        ReferenceChecker& check = Check();
        if (check.IsValidReference(valueName) && check.IsValidReference(data)) continue;
        if (!haveTime) {
            FILETIME ft{};
            if (KeyTime(key, ft)) modified = FormatKeyTime(ft);
            haveTime = true;
        }
        if (OnRow) OnRow(RegRow{rootName_ + L": " + path, kImgKeyRow, modified, valueName, data});
    }
}

bool RegistryWalker::DoAnalyzeDLLs(const std::wstring& keyPath, bool excludeRemote) {
    RegKey key = OpenKey(root_, keyPath, false, KEY_READ);
    if (!key) return false;
    FILETIME ft{};
    std::wstring modified = KeyTime(key.get(), ft) ? FormatKeyTime(ft) : L"";
    std::wstring caption = rootName_ + L": " + NormalizeKeyPath(keyPath);
    for (const std::wstring& name : EnumValueNames(key.get())) {
        if (!ValueExists(key.get(), name)) continue;
        bool skip = false;
        if (excludeRemote) {
            std::wstring root = DriveRootOf(name);
            if (!root.empty()) {
                UINT type = Check().DriveType(root);
                skip = type == DRIVE_CDROM || type == DRIVE_REMOTE;
            }
        }
        DWORD attributes = skip ? 0 : Check().Attributes(name);
        bool isFile = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        if (!skip && !isFile && OnRow) OnRow(RegRow{caption, kImgDllRow, modified, name, name});
        if (Stop()) break;
    }
    return true;
}

RemoveResult RemoveRowValue(const RegRow& row, RegUndoFile& undo, std::wstring& error) {
    std::wstring rootName, keyPath;
    HKEY root = nullptr;
    if (!ParseRowCaption(row.caption, rootName, keyPath, root)) {
        error = L"Not a registry key: " + row.caption;
        return RemoveResult::KeyMissing;
    }
    RegKey key = OpenKey(root, keyPath, false, KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!key) {
        error = L"Error opening registry key " + keyPath;
        return RemoveResult::KeyMissing;
    }
    if (!ValueExists(key.get(), row.valueName)) {
        error = L"The value no longer exists.";
        return RemoveResult::ValueMissing;
    }
    if (!undo.AppendValue(root, rootName, keyPath, row.valueName)) {
        error = undo.LastError();
        return RemoveResult::NotSaved;
    }
    LONG rc = ::RegDeleteValueW(key.get(), row.valueName.c_str());
    if (rc != ERROR_SUCCESS) {
        error = SystemErrorText(static_cast<DWORD>(rc));
        return RemoveResult::Failed;
    }
    return RemoveResult::Removed;
}

bool SaveRowValues(const std::vector<RegRow>& rows, RegUndoFile& undo) {
    std::vector<UndoValue> values;
    for (const RegRow& row : rows) {
        UndoValue v;
        if (!ParseRowCaption(row.caption, v.rootName, v.keyPath, v.root)) continue;
        RegKey key = OpenKey(v.root, v.keyPath, false, KEY_QUERY_VALUE);
        if (!key || !ValueExists(key.get(), row.valueName)) continue;
        v.name = row.valueName;
        values.push_back(std::move(v));
    }
    return values.empty() || undo.AppendValues(values);
}

bool RegistryEditor::Run(HWND owner, const std::wstring& parameters, std::wstring& error) const {
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof sei;
    sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    sei.hwnd = owner;
    sei.lpVerb = L"open";
    sei.lpFile = program.c_str();
    sei.lpParameters = parameters.c_str();
    sei.nShow = SW_SHOW;
    if (!::ShellExecuteExW(&sei) || !sei.hProcess) {
        DWORD code = ::GetLastError();
        error = L"The registry editor could not be started (" + std::to_wstring(code) + L"): " + SystemErrorText(code);
        return false;
    }
    UniqueHandle process(sei.hProcess);
    ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    HANDLE h = process.get();
    for (;;) {
        ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) {
            ::TerminateProcess(h, 1);
            ::WaitForSingleObject(h, 5000);
            error = L"The registry editor did not finish in time.";
            return false;
        }
        DWORD wait = static_cast<DWORD>(deadline - now);
        DWORD rc = ::MsgWaitForMultipleObjects(1, &h, FALSE, wait, QS_ALLINPUT);
        if (rc == WAIT_OBJECT_0) return true;
        if (rc == WAIT_OBJECT_0 + 1) {
            if (OnWaiting) OnWaiting();
            continue;
        }
        error = L"Waiting for the registry editor failed: " + SystemErrorText(::GetLastError());
        return false;
    }
}

bool ExportRegistry(const RegistryEditor& editor, HWND owner, const std::wstring& target, std::wstring& error) {
    std::wstring temp = target.substr(0, target.size() - ExtractFileExt(target).size()) + L".new.reg";
    ::DeleteFileW(temp.c_str());
    if (!editor.Run(owner, L"/e \"" + temp + L"\"", error)) {
        ::DeleteFileW(temp.c_str());
        return false;
    }
    std::wstring why;
    if (!CheckRegistryEditorFile(temp, why)) {
        error = IsRegistryEditorFile(temp) ? why : L"The registry editor wrote no backup file.";
        ::DeleteFileW(temp.c_str());
        return false;
    }
    DWORD code = 0;
    if (!ReplaceFileWhole(temp, target, &code)) {
        ::DeleteFileW(temp.c_str());
        error = L"The backup file could not be replaced: " + SystemErrorText(code);
        return false;
    }
    return true;
}
