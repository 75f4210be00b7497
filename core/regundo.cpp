#include "core/regundo.h"
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include "core/errors.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/wholefile.h"
#include "core/winhandle.h"

namespace regfile {

std::wstring ValueNameText(const std::wstring& name) {
    if (name.empty()) return L"@";
    std::wstring s = L"\"";
    for (wchar_t c : name) {
        if (c == L'\r') s += L"\\r";
        else if (c == L'\n') s += L"\\n";
        else {
            if (c == L'\\' || c == L'"') s += L'\\';
            s += c;
        }
    }
    return s + L"\"";
}

bool KeyPathWritable(const std::wstring& keyPath) { return keyPath.find_first_of(L"\r\n") == std::wstring::npos; }

// A REG_SZ that the editor can write as plain quoted text: terminated once, no controls inside.
static bool PlainString(const RegValue& v, std::wstring& text) {
    if (v.data.size() < 2 || v.data.size() % 2 != 0) return false;
    size_t n = v.data.size() / 2;
    const wchar_t* p = reinterpret_cast<const wchar_t*>(v.data.data());
    if (p[n - 1] != L'\0') return false;
    text.assign(p, n - 1);
    for (wchar_t c : text)
        if (c < 0x20) return false;
    return true;
}

std::wstring ValueDataText(const RegValue& v, size_t nameLength) {
    std::wstring text;
    if (v.type == REG_SZ && PlainString(v, text)) {
        std::wstring s = L"\"";
        for (wchar_t c : text) {
            if (c == L'\\' || c == L'"') s += L'\\';
            s += c;
        }
        return s + L"\"";
    }
    wchar_t buf[32];
    if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD d = static_cast<DWORD>(v.data[0]) | (static_cast<DWORD>(v.data[1]) << 8) |
                  (static_cast<DWORD>(v.data[2]) << 16) | (static_cast<DWORD>(v.data[3]) << 24);
        std::swprintf(buf, 32, L"dword:%08lx", static_cast<unsigned long>(d));
        return buf;
    }
    std::wstring s;
    if (v.type == REG_BINARY) s = L"hex:";
    else {
        std::swprintf(buf, 32, L"hex(%lx):", static_cast<unsigned long>(v.type));
        s = buf;
    }
    size_t column = nameLength + 1 + s.size();
    for (size_t i = 0; i < v.data.size(); ++i) {
        std::swprintf(buf, 32, L"%02x", static_cast<unsigned>(v.data[i]));
        s += buf;
        column += 2;
        if (i + 1 < v.data.size()) {
            s += L',';
            ++column;
            if (column > 76) {
                s += L"\\\r\n  ";
                column = 2;
            }
        }
    }
    return s;
}

std::wstring ValueLine(const std::wstring& name, const RegValue& value) {
    std::wstring n = ValueNameText(name);
    return n + L"=" + ValueDataText(value, n.size());
}

}  // namespace regfile

std::wstring OneLineName(const std::wstring& name) {
    bool plain = std::none_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x20 || c == 0x7f; });
    if (plain) return name;
    std::wstring s = L"\"";
    for (wchar_t c : name) {
        if (c == L'\r') s += L"\\r";
        else if (c == L'\n') s += L"\\n";
        else if (c == L'\\' || c == L'"') (s += L'\\') += c;
        else if (c < 0x20 || c == 0x7f) {
            wchar_t hex[8];
            std::swprintf(hex, 8, L"\\x%02x", static_cast<unsigned>(c));
            s += hex;
        } else s += c;
    }
    return s + L"\"";
}

bool IsRegistryEditorFile(const std::wstring& path) {
    UniqueHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return false;
    char buf[80] = {};
    DWORD got = 0;
    if (!::ReadFile(f.get(), buf, sizeof buf, &got, nullptr)) return false;
    std::string ansi(buf, got);
    if (ansi.rfind("REGEDIT4", 0) == 0) return true;
    std::wstring header = regfile::kHeader;
    size_t need = 2 + header.size() * 2;
    if (got < need || static_cast<unsigned char>(buf[0]) != 0xFF || static_cast<unsigned char>(buf[1]) != 0xFE)
        return false;
    for (size_t i = 0; i < header.size(); ++i) {
        wchar_t c = static_cast<wchar_t>(static_cast<unsigned char>(buf[2 + 2 * i]) |
                                         (static_cast<unsigned char>(buf[3 + 2 * i]) << 8));
        if (c != header[i]) return false;
    }
    return true;
}

namespace {

bool IsHex(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// A quoted text from `at` (at the opening quote) with the escapes \\ and \" (and \r \n in
// names); `at` ends after the closing quote. False when it is not closed on the line.
bool SkipQuoted(const std::wstring& line, size_t& at) {
    for (size_t i = at + 1; i < line.size(); ++i) {
        if (line[i] == L'\\') {
            if (++i >= line.size()) return false;
        } else if (line[i] == L'"') {
            at = i + 1;
            return true;
        }
    }
    return false;
}

// Hex pairs separated by commas from `at`; *continued when the line ends with ",\".
bool HexList(const std::wstring& line, size_t at, bool* continued) {
    *continued = false;
    if (at == line.size()) return true;   // no data
    for (;;) {
        if (at + 2 > line.size() || !IsHex(line[at]) || !IsHex(line[at + 1])) return false;
        at += 2;
        if (at == line.size()) return true;
        if (line[at] != L',') return false;
        ++at;
        if (at == line.size()) return false;
        if (line[at] == L'\\' && at + 1 == line.size()) {
            *continued = true;
            return true;
        }
    }
}

// The data after '=': "text", dword:xxxxxxxx, hex:.., hex(n):.., or - (delete).
bool ValueData(const std::wstring& line, size_t at, bool* continued) {
    *continued = false;
    if (at >= line.size()) return false;
    if (line[at] == L'"') return SkipQuoted(line, at) && at == line.size();
    if (line.compare(at, std::wstring::npos, L"-") == 0) return true;
    if (line.compare(at, 6, L"dword:") == 0) {
        if (line.size() != at + 14) return false;
        for (size_t i = at + 6; i < line.size(); ++i)
            if (!IsHex(line[i])) return false;
        return true;
    }
    if (line.compare(at, 4, L"hex:") == 0) return HexList(line, at + 4, continued);
    if (line.compare(at, 4, L"hex(") == 0) {
        size_t close = line.find(L"):", at + 4);
        if (close == std::wstring::npos || close == at + 4 || close > at + 12) return false;
        for (size_t i = at + 4; i < close; ++i)
            if (!IsHex(line[i])) return false;
        return HexList(line, close + 2, continued);
    }
    return false;
}

}  // namespace

bool CheckRegistryEditorFile(const std::wstring& path, std::wstring& why) {
    why.clear();
    UniqueHandle f(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size{};
    if (!f || !::GetFileSizeEx(f.get(), &size)) {
        why = L"The file " + path + L" cannot be read: " + SystemErrorText(::GetLastError());
        return false;
    }
    if (size.QuadPart > (1ll << 30)) {
        why = L"The file " + path + L" is too large to be a registry file.";
        return false;
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        DWORD n = 0, want = static_cast<DWORD>(std::min<size_t>(bytes.size() - got, 1u << 24));
        if (!::ReadFile(f.get(), bytes.data() + got, want, &n, nullptr) || n == 0) break;
        got += n;
    }
    bytes.resize(got);
    const std::wstring damaged = L"The registry file " + path + L" is damaged: ";
    std::wstring text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        if (bytes.size() % 2 != 0) {
            why = damaged + L"it ends inside a character.";
            return false;
        }
        text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    } else if (bytes.rfind("REGEDIT4", 0) == 0) {
        int n = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        text.resize(static_cast<size_t>(n));
        ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    } else {
        why = L"The file " + path + L" is not a registry editor file.";
        return false;
    }
    if (text.find(L'\0') != std::wstring::npos) {
        why = damaged + L"it holds NUL characters.";
        return false;
    }
    if (text.empty() || text.back() != L'\n') {
        why = damaged + L"it ends inside a line (it was cut short).";
        return false;
    }
    bool haveKey = false, continued = false;
    size_t lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\n', start);
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        bool ok = true;
        if (lineNumber == 1) {
            ok = line == regfile::kHeader || line == L"REGEDIT4";
        } else if (continued) {
            size_t at = line.find_first_not_of(L" \t");
            ok = at != std::wstring::npos && HexList(line, at, &continued);
        } else if (line.empty() || line[0] == L';') {
        } else if (line[0] == L'[') {
            ok = line.back() == L']' && line.size() > 2 && line.find(L'\r') == std::wstring::npos;
            haveKey = ok;
        } else if (line[0] == L'"' || line[0] == L'@') {
            size_t at = 0;
            if (line[0] == L'@') at = 1;
            else ok = SkipQuoted(line, at);
            ok = ok && haveKey && at < line.size() && line[at] == L'=' && ValueData(line, at + 1, &continued);
        } else {
            ok = false;
        }
        if (!ok) {
            why = damaged + L"line " + std::to_wstring(lineNumber) + L" cannot be read.";
            return false;
        }
    }
    if (continued) {
        why = damaged + L"it ends inside a value.";
        return false;
    }
    return true;
}

HKEY RootFromName(const std::wstring& rootName) {
    if (rootName == L"HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
    if (rootName == L"HKEY_USERS") return HKEY_USERS;
    if (rootName == L"HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
    if (rootName == L"HKEY_CLASSES_ROOT") return HKEY_CLASSES_ROOT;
    return nullptr;
}

RegUndoFile::RegUndoFile(std::wstring folder) : folder_(IncludeTrailingBackslash(folder)) {
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    wchar_t stamp[64];
    std::swprintf(stamp, 64, L"Undo_%04u-%02u-%02u_%02u-%02u-%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond);
    path_ = folder_ + stamp + L".reg";
    for (int n = 2; ::GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES; ++n)
        path_ = folder_ + stamp + L"_" + std::to_wstring(n) + L".reg";
}

std::wstring RegUndoFile::DefaultFolder() { return DataFolder() + L"Registry Backup\\"; }

static std::wstring KeyHeading(const std::wstring& rootName, const std::wstring& keyPath) {
    std::wstring path = NormalizeKeyPath(keyPath);
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return L"[" + rootName + (path.empty() ? L"" : L"\\" + path) + L"]\r\n";
}

bool RegUndoFile::Write(const std::wstring& text) {
    ::CreateDirectoryW(ExcludeTrailingBackslash(folder_).c_str(), nullptr);
    std::wstring all = L"\xFEFF" + std::wstring(regfile::kHeader) + L"\r\n\r\n" + text_ + text;
    try {
        WholeFileWriter out(path_);
        out.Write(all.data(), all.size() * sizeof(wchar_t));
        out.Commit();
    } catch (const KesError& e) {
        lastError_ = L"The undo file was not written. " + e.message();
        return false;
    }
    text_ += text;
    created_ = true;
    return true;
}

std::wstring RegUndoFile::SavedKey(const UndoValue& v) {
    return UpperCase(v.rootName + L"\\" + NormalizeKeyPath(v.keyPath)) + L'\0' + v.name;
}

bool RegUndoFile::ValueEntry(const UndoValue& v, std::wstring& text, RegValue& data) {
    if (!regfile::KeyPathWritable(v.keyPath)) {
        lastError_ = L"The key " + OneLineName(v.rootName + L"\\" + NormalizeKeyPath(v.keyPath)) +
                     L" has a line break in its name, which an undo file cannot hold.";
        return false;
    }
    RegKey key = OpenKey(v.root, NormalizeKeyPath(v.keyPath), false, KEY_QUERY_VALUE);
    if (!key) {
        lastError_ = L"The key " + v.rootName + L"\\" + NormalizeKeyPath(v.keyPath) + L" cannot be opened.";
        return false;
    }
    std::optional<RegValue> value = QueryValue(key.get(), v.name);
    if (!value) {
        lastError_ = L"The value " + OneLineName(v.name) + L" cannot be read.";
        return false;
    }
    data = *value;
    text = KeyHeading(v.rootName, v.keyPath) + regfile::ValueLine(v.name, *value) + L"\r\n\r\n";
    return true;
}

bool RegUndoFile::AppendValues(const std::vector<UndoValue>& values) {
    std::wstring text;
    std::vector<std::pair<std::wstring, RegValue>> added;
    for (const UndoValue& v : values) {
        std::wstring entry;
        RegValue data;
        if (!ValueEntry(v, entry, data)) return false;
        auto it = saved_.find(SavedKey(v));
        if (it != saved_.end() && it->second.type == data.type && it->second.data == data.data) continue;
        text += entry;
        added.emplace_back(SavedKey(v), std::move(data));
    }
    if (added.empty()) return true;
    if (!Write(text)) return false;
    for (auto& [k, data] : added) saved_[k] = std::move(data);
    return true;
}

bool RegUndoFile::AppendValue(HKEY root, const std::wstring& rootName, const std::wstring& keyPath,
                              const std::wstring& name) {
    return AppendValues({UndoValue{root, rootName, keyPath, name}});
}

bool RegUndoFile::AppendTree(HKEY key, const std::wstring& fullName, std::wstring& text, int depth) {
    if (depth > 512) {
        lastError_ = L"The key " + fullName + L" is nested too deeply.";
        return false;
    }
    if (!regfile::KeyPathWritable(fullName)) {
        lastError_ = L"The key " + OneLineName(fullName) + L" has a line break in its name, which an undo file cannot hold.";
        return false;
    }
    text += L"[" + fullName + L"]\r\n";
    for (const std::wstring& name : EnumValueNames(key)) {
        std::optional<RegValue> v = QueryValue(key, name);
        if (!v) {
            lastError_ = L"The value " + OneLineName(name) + L" of " + OneLineName(fullName) + L" cannot be read.";
            return false;
        }
        text += regfile::ValueLine(name, *v) + L"\r\n";
    }
    text += L"\r\n";
    for (const std::wstring& sub : EnumSubkeyNames(key)) {
        RegKey child = OpenKey(key, sub, false, KEY_READ);
        if (!child) {
            lastError_ = L"The key " + fullName + L"\\" + sub + L" cannot be opened.";
            return false;
        }
        if (!AppendTree(child.get(), fullName + L"\\" + sub, text, depth + 1)) return false;
    }
    return true;
}

bool RegUndoFile::AppendKeyTree(HKEY root, const std::wstring& rootName, const std::wstring& keyPath) {
    std::wstring path = NormalizeKeyPath(keyPath);
    RegKey key = OpenKey(root, path, false, KEY_READ);
    if (!key) {
        lastError_ = L"The key " + rootName + L"\\" + path + L" cannot be opened.";
        return false;
    }
    std::wstring text;
    if (!AppendTree(key.get(), rootName + (path.empty() ? L"" : L"\\" + path), text, 0)) return false;
    return Write(text);
}
