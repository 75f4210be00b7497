#include "tools/installmon/engine/in32Regu.h"
#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <sddl.h>
#include "core/common.h"
#include "core/errors.h"
#include "core/registry.h"
#include "tools/installmon/engine/session.h"

namespace {

constexpr int kMaxDepth = 512;
constexpr DWORD kDigestLimit = 32768;
constexpr const wchar_t* kOverLimit = L"Binary data over 32K - changes not tracked";

// Names and data never carry a line end into the file.
std::wstring OneLine(std::wstring s) {
    for (wchar_t& c : s)
        if (c == L'\r' || c == L'\n' || c == 0) c = L' ';
    return s;
}

wchar_t TypeChar(DWORD type, bool folded) {
    DWORD t = std::min<DWORD>(type, 0x7000);
    return static_cast<wchar_t>(L'0' + t + 2 + (folded ? 16 : 0));
}

// The digest form of binary data: up to 16 bytes in hexadecimal, longer data folded into 16.
RegistryDataText Digest(DWORD type, const BYTE* data, size_t size) {
    if (size >= kDigestLimit) return {TypeChar(type, false), kOverLimit};
    BYTE kept[16] = {};
    size_t n = std::min<size_t>(size, 16);
    for (size_t i = 0; i < n; ++i) kept[i] = data[i];
    for (size_t i = 16; i < size; ++i) kept[i % 16] ^= data[i];
    std::wstring text;
    wchar_t hex[4];
    for (size_t i = 0; i < n; ++i) {
        std::swprintf(hex, 4, L"%02X", kept[i]);
        if (i) text += L',';
        text += hex;
    }
    return {TypeChar(type, size > 16), text};
}

struct ValueEntry {
    std::wstring name;   // as written ("@" for the unnamed value)
    RegistryDataText data;
};

class RegistryWriter {
public:
    RegistryWriter(LineWriter& out, const std::vector<std::wstring>& ignore, const SnapshotEvents& events)
        : out_(out), ignore_(ignore), events_(events) {}
    bool aborted = false;

    // key is open; fullPath is hive name + path.
    void Walk(HKEY key, const std::wstring& fullPath, int depth) {
        if (events_.Aborted()) {
            aborted = true;
            return;
        }
        if (depth <= 3) events_.Progress(L"Recording Registry keys:", fullPath);
        wchar_t d = static_cast<wchar_t>(L'0' + depth);
        std::vector<ValueEntry> values = ReadValues(key);
        // The registry often lists names in order already: then one pass is all it costs.
        auto valueOrder = [](const ValueEntry& a, const ValueEntry& b) { return CompareNames(a.name, b.name) < 0; };
        if (!std::is_sorted(values.begin(), values.end(), valueOrder)) std::sort(values.begin(), values.end(), valueOrder);
        for (const ValueEntry& v : values) {
            out_.WriteLine(std::wstring{d, L'1'} + v.name);
            out_.WriteLine(std::wstring{static_cast<wchar_t>(d + 1), v.data.typeChar} + v.data.text);
        }
        std::vector<std::wstring> subkeys = EnumSubkeyNames(key);
        subkeys.erase(std::remove(subkeys.begin(), subkeys.end(), std::wstring()), subkeys.end());
        auto keyOrder = [](const std::wstring& a, const std::wstring& b) { return CompareNames(a, b) < 0; };
        if (!std::is_sorted(subkeys.begin(), subkeys.end(), keyOrder)) std::sort(subkeys.begin(), subkeys.end(), keyOrder);
        for (const std::wstring& name : subkeys) {
            std::wstring childPath = fullPath + L"\\" + name;
            if (IsIgnoredRegistryKey(childPath, ignore_)) continue;
            RegKey child;
            if (::RegOpenKeyExW(key, name.c_str(), 0, KEY_READ, child.put()) != ERROR_SUCCESS) continue;
            out_.WriteLine(std::wstring{d, L'0'} + OneLine(name));
            if (depth < kMaxDepth) Walk(child.get(), childPath, depth + 1);
            if (aborted) return;
        }
    }

private:
    static std::vector<ValueEntry> ReadValues(HKEY key) {
        std::vector<ValueEntry> values;
        DWORD maxName = 0, maxData = 0;
        if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData,
                               nullptr, nullptr) != ERROR_SUCCESS)
            maxName = 255;
        std::vector<wchar_t> name(std::max<DWORD>(maxName, 255) + 2);
        std::vector<BYTE> data(std::min<DWORD>(std::max<DWORD>(maxData, 64), kDigestLimit) + 2);
        for (DWORD i = 0;; ++i) {
            DWORD nameLen = static_cast<DWORD>(name.size()), type = REG_NONE,
                  dataLen = static_cast<DWORD>(data.size() - 2);
            LONG rc = ::RegEnumValueW(key, i, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen);
            RegistryDataText text;
            if (rc == ERROR_MORE_DATA) {
                // Data larger than the buffer: over the digest limit, or grown since the key
                // was measured. Ask again for the name and size alone.
                nameLen = static_cast<DWORD>(name.size());
                DWORD size = 0;
                rc = ::RegEnumValueW(key, i, name.data(), &nameLen, nullptr, &type, nullptr, &size);
                if (rc != ERROR_SUCCESS) break;
                if (size >= kDigestLimit) {
                    text = {TypeChar(type, false), kOverLimit};
                } else {
                    data.resize(size + 2);
                    dataLen = size;
                    nameLen = static_cast<DWORD>(name.size());
                    rc = ::RegEnumValueW(key, i, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen);
                    text = rc == ERROR_SUCCESS ? FormatRegistryData(type, data.data(), dataLen)
                                               : RegistryDataText{TypeChar(type, false), L""};
                }
            } else if (rc == ERROR_SUCCESS) {
                text = FormatRegistryData(type, data.data(), dataLen);
            } else {
                break;   // ERROR_NO_MORE_ITEMS, or a listing error: what was read stays
            }
            std::wstring n(name.data(), nameLen);
            values.push_back({n.empty() ? L"@" : OneLine(n), std::move(text)});
        }
        return values;
    }

    LineWriter& out_;
    const std::vector<std::wstring>& ignore_;
    const SnapshotEvents& events_;
};

// One snapshot file during a merge.
class RegistryReader {
public:
    explicit RegistryReader(const std::wstring& path) : in_(path) {}
    struct Level {
        std::wstring name;
        bool value;   // only the last level can be a value
    };
    std::vector<Level> stack;
    int depth = 0;        // -1 at the end of the file
    wchar_t typeChar = L'0';
    std::wstring data;

    bool AtEnd() const { return depth < 0; }
    bool IsValue() const { return !stack.empty() && stack.back().value; }

    void Next() {
        if (!in_.Next(line_)) {
            stack.clear();
            depth = -1;
            return;
        }
        std::wstring line = FromUtf8(line_);
        if (line.size() < 2) throw KesError(kCorrupted);
        int c = line[0] - L'0';
        data.clear();
        if (c <= 0) {
            stack.assign(1, Level{line.substr(2), false});
            depth = 0;
            typeChar = L'0';
            return;
        }
        if (stack.empty()) throw KesError(kCorrupted);
        stack.resize(std::min<size_t>(stack.size(), static_cast<size_t>(c)));
        while (stack.size() < static_cast<size_t>(c)) stack.push_back({L"", false});
        bool value = line[1] == L'1';
        stack.push_back({line.substr(2), value});
        depth = c;
        typeChar = line[1];
        if (value) {
            if (!in_.Next(line_)) throw KesError(kCorrupted);
            std::wstring dl = FromUtf8(line_);
            if (dl.size() < 2 || dl[0] != static_cast<wchar_t>(L'0' + c + 1) || dl[1] < L'2') throw KesError(kCorrupted);
            typeChar = dl[1];
            data = dl.substr(2);
        }
    }

    std::wstring Joined(size_t levels) const {
        std::wstring s;
        for (size_t i = 0; i < levels && i < stack.size(); ++i) {
            if (i) s += L'\\';
            s += stack[i].name;
        }
        return s;
    }
    std::wstring Joined() const { return Joined(stack.size()); }

    static constexpr const wchar_t* kCorrupted = L"Stored Registry data is corrupted";

private:
    LineReader in_;
    std::string line_;
};

int HiveRank(const std::wstring& name) {
    if (SameText(name, L"HKEY_USERS")) return 0;
    if (SameText(name, L"HKEY_LOCAL_MACHINE")) return 1;
    return 2;
}

// Entries of one key are ordered by (kind, name): values before subkeys, as they are written.
int CompareEntries(const RegistryReader& a, const RegistryReader& b) {
    if (a.stack.empty() && b.stack.empty()) return 0;
    if (a.stack.empty()) return 1;
    if (b.stack.empty()) return -1;
    if (a.stack.size() < b.stack.size()) return 1;
    if (a.stack.size() > b.stack.size()) return -1;
    for (size_t i = 0; i < a.stack.size(); ++i) {
        const auto &x = a.stack[i], &y = b.stack[i];
        if (i == 0) {
            int rx = HiveRank(x.name), ry = HiveRank(y.name);
            if (rx != ry) return rx < ry ? -1 : 1;
        }
        if (x.value != y.value) return x.value ? -1 : 1;
        if (x.name == y.name) continue;
        int r = CompareNames(x.name, y.name);
        if (r != 0) return r < 0 ? -1 : 1;
    }
    return 0;
}

bool IsFolded(wchar_t typeChar) { return typeChar >= L'0' + 18; }

std::wstring ValueLine(const std::wstring& path, const RegistryReader& r) { return path + L"=\"" + r.data + L"\""; }

}  // namespace

std::vector<RegistryRoot> DefaultRegistryRoots() {
    return {{HKEY_USERS, L"HKEY_USERS"}, {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE"}};
}

std::vector<std::wstring> DefaultKeysToIgnore() {
    const std::wstring product = UpperCase(kProductKey);
    return {L"HKEY_CURRENT_USER\\" + product, L"HKEY_USERS\\.DEFAULT\\" + product};
}

bool IsIgnoredRegistryKey(const std::wstring& fullPath, const std::vector<std::wstring>& keysToIgnore) {
    for (const std::wstring& k : keysToIgnore)
        if (SameText(k, fullPath)) return true;
    // The other rules name the product: most keys are passed by this search alone.
    static const std::wstring needle = L"kestrune";
    auto hit = std::search(fullPath.begin(), fullPath.end(), needle.begin(), needle.end(),
                           [](wchar_t a, wchar_t b) { return std::towlower(a) == b; });
    if (hit == fullPath.end()) return false;
    std::wstring upper = UpperCase(fullPath);
    static const std::wstring session = UpperCase(kSetwardenKey);
    if (upper.find(session) != std::wstring::npos) return true;
    // HKEY_USERS\<user>\Software\Ostrel\Kestrune
    static const std::wstring users = L"HKEY_USERS\\", product = L"\\" + UpperCase(kProductKey);
    if (upper.compare(0, users.size(), users) == 0 && upper.size() > users.size() + product.size() &&
        upper.compare(upper.size() - product.size(), product.size(), product) == 0) {
        std::wstring user = upper.substr(users.size(), upper.size() - product.size() - users.size());
        if (!user.empty() && user.find(L'\\') == std::wstring::npos) return true;
    }
    return false;
}

RegistryDataText FormatRegistryData(DWORD type, const BYTE* data, size_t size) {
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ: {
            if (size == 0) return {TypeChar(type, false), L""};
            size_t chars = (size + 1) / 2;   // the stored text, its terminator included
            if (chars > 255) return Digest(type, data, size);
            std::wstring text(reinterpret_cast<const wchar_t*>(data), size / 2);
            if (!text.empty() && text.back() == L'\0') text.pop_back();
            return {TypeChar(type, false), OneLine(text)};
        }
        case REG_DWORD:
        case REG_DWORD_BIG_ENDIAN: {
            // Anything but exactly four bytes is shown byte by byte: never read past the data.
            if (size != 4) return size == 0 ? RegistryDataText{TypeChar(type, false), L""} : Digest(type, data, size);
            uint32_t v = type == REG_DWORD
                             ? (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24)
                             : (uint32_t(data[3]) | uint32_t(data[2]) << 8 | uint32_t(data[1]) << 16 | uint32_t(data[0]) << 24);
            return {TypeChar(type, false), std::to_wstring(static_cast<int32_t>(v))};
        }
        default:
            if (size == 0) return {TypeChar(type, false), L""};
            return Digest(type, data, size);
    }
}

bool WriteRegistrySnapshot(const std::wstring& fileName, const std::wstring& ext,
                           const std::vector<std::wstring>& keysToIgnore, const SnapshotEvents& events,
                           const std::vector<RegistryRoot>& roots) {
    std::wstring path = fileName + ext;
    try {
        LineWriter out(path);
        RegistryWriter writer(out, keysToIgnore, events);
        for (const RegistryRoot& root : roots) {
            out.WriteLine(L"00" + root.name);
            writer.Walk(root.key, root.name, 1);
            if (writer.aborted) break;
        }
        out.Close();
        return !writer.aborted;
    } catch (const KesError& e) {
        throw KesError(L"The registry snapshot " + path + L" could not be written.\r\r" + e.message());
    }
}

std::wstring CurrentUserKeyName() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return L"";
    UniqueHandle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return L"";
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return L"";
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return L"";
    std::wstring name = text;
    ::LocalFree(text);
    return name;
}

std::wstring ReportedRegistryPath(const std::wstring& path, const std::wstring& currentUser) {
    static const std::wstring users = L"HKEY_USERS\\";
    if (currentUser.empty() || path.size() <= users.size() || !SameText(path.substr(0, users.size()), users)) return path;
    size_t end = path.find(L'\\', users.size());
    std::wstring user = path.substr(users.size(), end == std::wstring::npos ? std::wstring::npos : end - users.size());
    std::wstring rest = end == std::wstring::npos ? L"" : path.substr(end);
    if (SameText(user, currentUser)) return L"HKEY_CURRENT_USER" + rest;
    if (SameText(user, currentUser + L"_Classes")) return L"HKEY_CURRENT_USER\\Software\\Classes" + rest;
    return path;
}

void RegistryChanges::Clear() {
    keysAdded.clear();
    keysDeleted.clear();
    valuesChanged.clear();
    valuesAdded.clear();
    valuesDeleted.clear();
}

bool RegistryChanges::Empty() const {
    return keysAdded.empty() && keysDeleted.empty() && valuesChanged.empty() && valuesAdded.empty() &&
           valuesDeleted.empty();
}

bool CompareRegistrySnapshots(const std::wstring& before, const std::wstring& after, RegistryChanges& changes,
                              const SnapshotEvents& events, const std::wstring& currentUser) {
    changes.Clear();
    auto shown = [&](const std::wstring& path) { return ReportedRegistryPath(path, currentUser); };
    RegistryReader a(before), b(after);
    a.Next();
    b.Next();
    for (unsigned n = 0; !a.AtEnd() || !b.AtEnd(); ++n) {
        if (n % 256 == 0) {   // the merge is much faster than a look at the message queue
            if (events.Aborted()) return false;
            if (a.depth >= 0 && a.depth <= 2) events.Progress(L"Comparing Registry keys:", a.Joined());
        }
        int r = CompareEntries(a, b);
        if (r < 0) {
            if (a.depth > 0) {
                if (a.IsValue()) changes.valuesDeleted.push_back(ValueLine(shown(a.Joined()), a));
                else changes.keysDeleted.push_back(shown(a.Joined()));
            }
            a.Next();
        } else if (r > 0) {
            if (b.depth > 0) {
                if (b.IsValue()) changes.valuesAdded.push_back(ValueLine(shown(b.Joined()), b));
                else changes.keysAdded.push_back(shown(b.Joined()));
            }
            b.Next();
        } else {
            if (a.data != b.data) {
                const std::wstring& name = a.stack.back().name;
                changes.valuesChanged.push_back(shown(a.Joined(a.stack.size() - 1)));
                if (!IsFolded(a.typeChar))
                    changes.valuesChanged.push_back(L"Value \"" + name + L"\": from \"" + a.data + L"\" to \"" + b.data + L"\"");
                else if (a.typeChar == TypeChar(REG_SZ, true) || a.typeChar == TypeChar(REG_EXPAND_SZ, true))
                    changes.valuesChanged.push_back(L"Value \"" + name + L"\": string data changed");
                else
                    changes.valuesChanged.push_back(L"Value \"" + name + L"\": binary data changed");
            }
            a.Next();
            b.Next();
        }
    }
    return true;
}
