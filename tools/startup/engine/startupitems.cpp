#include "tools/startup/engine/startupitems.h"
#include <shlobj.h>
#include <cstdio>
#include "core/common.h"
#include "core/errors.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/winhandle.h"
#include "core/freename.h"
#include "core/remover.h"
#include "scan/ShellLink.h"
#include "tools/startup/engine/startupcmd.h"

namespace {

StartupPlace RegistryPlace(HKEY root, const std::wstring& rootName, REGSAM view, const std::wstring& keyPrefix,
                           const std::wstring& keyName, const std::wstring& editorText, const std::wstring& suffix) {
    StartupPlace p;
    p.kind = PlaceKind::Registry;
    p.root = root;
    p.view = view;
    p.key = keyPrefix + keyName;
    p.editorText = editorText;
    p.location = rootName + L"\\" + kRunKeysPath + keyName + suffix;
    return p;
}

StartupPlace IniPlace(const std::wstring& key) {
    StartupPlace p;
    p.kind = PlaceKind::WinIni;
    p.iniKey = key;
    p.editorText = p.location = L"Win.ini: \"" + key + L"\" Section";
    return p;
}

StartupPlace FolderPlace(const std::wstring& text, const std::wstring& folder, const std::wstring& parking) {
    StartupPlace p;
    p.kind = PlaceKind::Folder;
    p.editorText = p.location = text;
    p.folder = folder.empty() ? folder : IncludeTrailingBackslash(folder);
    p.parking = parking.empty() ? parking : IncludeTrailingBackslash(parking);
    return p;
}

bool EndsWithText(const std::wstring& s, const std::wstring& tail) {
    return s.size() >= tail.size() && SameText(s.substr(s.size() - tail.size()), tail);
}

std::wstring WithoutExtension(const std::wstring& fileName) {
    size_t dot = fileName.find_last_of(L'.');
    return dot == std::wstring::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

RegKey OpenPlaceKey(const StartupPlace& p, bool enabled, bool create, REGSAM access, LONG* rcOut = nullptr) {
    std::wstring path = enabled ? p.key : p.ParkedKey();
    RegKey key;
    LONG rc;
    if (create)
        rc = ::RegCreateKeyExW(p.root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access | p.view, nullptr,
                               key.put(), nullptr);
    else
        rc = ::RegOpenKeyExW(p.root, path.c_str(), 0, access | p.view, key.put());
    if (rc != ERROR_SUCCESS) key.reset();
    if (rcOut) *rcOut = rc;
    return key;
}

void SetRawValue(HKEY key, const std::wstring& name, DWORD type, const std::vector<BYTE>& data, const std::wstring& where) {
    LONG rc = ::RegSetValueExW(key, name.c_str(), 0, type, data.empty() ? nullptr : data.data(),
                               static_cast<DWORD>(data.size()));
    if (rc != ERROR_SUCCESS) ThrowSystemError(L"Cannot write \"" + name + L"\" in " + where, static_cast<DWORD>(rc));
}

std::vector<BYTE> StringData(const std::wstring& text) {
    const BYTE* b = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(b, b + (text.size() + 1) * sizeof(wchar_t));
}

std::wstring KeyText(const StartupPlace& p, bool enabled) {
    return p.location.substr(0, p.location.find(L'\\')) + L"\\" + (enabled ? p.key : p.ParkedKey());
}

// Creates a folder and the folders above it; true when it exists afterwards.
bool MakeFolder(const std::wstring& folder) {
    std::wstring f = ExcludeTrailingBackslash(folder);
    if (DirectoryExists(f)) return true;
    ::SHCreateDirectoryExW(nullptr, f.c_str(), nullptr);
    return DirectoryExists(f);
}

std::wstring Quote(const std::wstring& s) { return L"\"" + s + L"\""; }

// Whether the row's program is surely gone. A value that is no text starts nothing to look for,
// and a file in a StartUp folder that is no shortcut is there itself.
bool ProgramMissing(const StartupRow& row, PlaceKind kind) {
    if (kind == PlaceKind::Registry && row.valueType != REG_SZ && row.valueType != REG_EXPAND_SZ) return false;
    if (kind == PlaceKind::Folder && !row.isShortcut) return false;
    return FindProgram(row.command) == ProgramPresence::Missing;
}

// The "Disabled" key is made when the first entry is parked; it goes again when its last entry
// left it, so that parking and bringing back leave the registry as it was.
void DropEmptyParkingKey(const StartupPlace& p) {
    {
        RegKey parked = OpenPlaceKey(p, false, false, KEY_READ);
        if (!parked) return;
        DWORD subkeys = 1, values = 1;
        if (::RegQueryInfoKeyW(parked.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                               nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            subkeys != 0 || values != 0)
            return;
    }
    RegKey enabled = OpenPlaceKey(p, true, false, KEY_READ | KEY_WRITE);
    if (enabled) ::RegDeleteKeyExW(enabled.get(), L"Disabled", p.view, 0);
}

}  // namespace

// --- places -------------------------------------------------------------------------------------

StartupConfig StartupConfig::Standard(HKEY user, HKEY machine, const std::wstring& iniFile,
                                      const std::wstring& startupFolder, const std::wstring& parkingFolder) {
    StartupConfig c;
    c.iniFile = iniFile;
    c.places.push_back(FolderPlace(L"StartUp Folder", startupFolder, parkingFolder));
    const std::wstring cu = L"HKEY_CURRENT_USER", lm = L"HKEY_LOCAL_MACHINE";
    c.places.push_back(RegistryPlace(user, cu, 0, kRunKeysPath, L"Run", L"Registry: Current User...Run", L""));
    c.places.push_back(RegistryPlace(user, cu, 0, kRunKeysPath, L"RunOnce", L"Registry: Current User...RunOnce", L""));
    for (const wchar_t* k : {L"Run", L"RunOnce", L"RunOnceEx", L"RunServices", L"RunServicesOnce"})
        c.places.push_back(RegistryPlace(machine, lm, 0, kRunKeysPath, k, std::wstring(L"Registry: Local Machine...") + k, L""));
    c.places.push_back(IniPlace(L"Run"));
    c.places.push_back(IniPlace(L"Load"));
    return c;
}

void StartupConfig::AddOtherViewPlaces(HKEY machine, REGSAM view, const std::wstring& keyPrefix, const std::wstring& viewName) {
    for (const wchar_t* k : {L"Run", L"RunOnce"})
        places.push_back(RegistryPlace(machine, L"HKEY_LOCAL_MACHINE", view, keyPrefix, k,
                                       L"Registry: Local Machine (" + viewName + L")..." + k, L" (" + viewName + L")"));
}

void StartupConfig::AddCommonStartupPlace(const std::wstring& folder, const std::wstring& parkingFolder) {
    places.push_back(FolderPlace(L"Common StartUp Folder", folder, parkingFolder));
}

REGSAM OtherRegistryView() {
#if defined(_WIN64)
    return KEY_WOW64_32KEY;
#else
    BOOL wow = FALSE;
    if (::IsWow64Process(::GetCurrentProcess(), &wow) && wow) return KEY_WOW64_64KEY;
    return 0;
#endif
}

StartupConfig StartupConfig::ForThisMachine() {
    std::wstring user = GetStartupFolder();
    StartupConfig c = Standard(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, GetWindowsFolder() + L"\\Win.ini", user,
                               StartupParkingFolder());
    if (REGSAM view = OtherRegistryView())
        c.AddOtherViewPlaces(HKEY_LOCAL_MACHINE, view, kRunKeysPath, view == KEY_WOW64_32KEY ? L"32-bit" : L"64-bit");
    std::wstring common = ShellFolderPath(CSIDL_COMMON_STARTUP);
    if (!common.empty() && DirectoryExists(common) &&
        !SameText(ExcludeTrailingBackslash(common), ExcludeTrailingBackslash(user)))
        c.AddCommonStartupPlace(common, CommonStartupParkingFolder());
    return c;
}

std::vector<size_t> StartupConfig::ListingOrder() const {
    std::vector<size_t> order;
    for (PlaceKind kind : {PlaceKind::Registry, PlaceKind::WinIni, PlaceKind::Folder})
        for (size_t i = 0; i < places.size(); ++i)
            if (places[i].kind == kind) order.push_back(i);
    return order;
}

// --- texts --------------------------------------------------------------------------------------

std::wstring ShortcutCommand(const std::wstring& target, const std::wstring& arguments) {
    return arguments.empty() ? Quote(target) : Quote(target) + L" " + arguments;
}

std::wstring RegistryDataText(DWORD type, const std::vector<BYTE>& data) {
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ: return RegDataToString(data);
        case REG_DWORD:
            if (data.size() >= 4) {
                DWORD v;
                memcpy(&v, data.data(), 4);
                return std::to_wstring(v);
            }
            break;
        case REG_QWORD:
            if (data.size() >= 8) {
                unsigned long long v;
                memcpy(&v, data.data(), 8);
                return std::to_wstring(v);
            }
            break;
        case REG_MULTI_SZ: {
            std::wstring all(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t)), out;
            size_t p = 0;
            while (p < all.size()) {
                size_t e = all.find(L'\0', p);
                if (e == std::wstring::npos) e = all.size();
                if (e > p) out += (out.empty() ? L"" : L" ") + all.substr(p, e - p);
                p = e + 1;
            }
            return out;
        }
        default: break;
    }
    std::wstring hex;
    for (BYTE b : data) {
        wchar_t h[4];
        swprintf(h, 4, L"%02X", b);
        hex += (hex.empty() ? L"" : L" ") + std::wstring(h);
    }
    return hex;
}

// --- listing ------------------------------------------------------------------------------------

StartupEngine::StartupEngine(StartupConfig config) : config_(std::move(config)) {}

std::vector<StartupRow> StartupEngine::ReadAll() const {
    std::vector<StartupRow> rows;
    ComInit com;
    for (bool enabled : {true, false})
        for (size_t i : config_.ListingOrder()) ReadPlace(i, enabled, rows);
    return rows;
}

void StartupEngine::ReadPlace(size_t index, bool enabled, std::vector<StartupRow>& rows) const {
    size_t first = rows.size();
    ReadEntries(index, enabled, rows);
    for (size_t i = first; i < rows.size(); ++i) rows[i].programMissing = ProgramMissing(rows[i], Place(index).kind);
}

void StartupEngine::ReadEntries(size_t index, bool enabled, std::vector<StartupRow>& rows) const {
    const StartupPlace& p = Place(index);
    StartupRow base;
    base.place = index;
    base.enabled = enabled;
    switch (p.kind) {
        case PlaceKind::Registry: {
            RegKey key = OpenPlaceKey(p, enabled, false, KEY_READ);
            if (!key) return;
            for (const std::wstring& name : EnumValueNames(key.get())) {
                std::optional<RegValue> v = QueryValue(key.get(), name);
                if (!v) continue;
                StartupRow r = base;
                r.name = name;
                r.valueType = v->type;
                r.command = RegistryDataText(v->type, v->data);
                rows.push_back(r);
            }
            break;
        }
        case PlaceKind::WinIni: {
            std::wstring line = ReadIni(enabled ? kIniEnabledSection : kIniParkedSection, p.iniKey);
            for (const IniCommand& c : SplitIniCommands(line)) {
                StartupRow r = base;
                r.command = c.text;
                r.name = ProgramFileName(ParseCommandLine(c.text).program);
                rows.push_back(r);
            }
            break;
        }
        case PlaceKind::Folder: {
            std::wstring folder = enabled ? p.folder : p.parking;
            if (folder.empty()) return;
            WIN32_FIND_DATAW fd;
            FindHandle h(::FindFirstFileW((folder + L"*").c_str(), &fd));
            if (!h.valid()) return;
            std::vector<std::wstring> names;
            do {
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
                // The folder's own view settings, never a program.
                if (SameText(fd.cFileName, L"desktop.ini")) continue;
                names.push_back(fd.cFileName);
            } while (::FindNextFileW(h.get(), &fd));
            for (const std::wstring& name : names) {
                StartupRow r = base;
                r.file = folder + name;
                r.name = WithoutExtension(name);
                try {
                    TShellLinkInfo info = ReadShellLink(r.file);
                    r.isShortcut = true;
                    r.command = ShortcutCommand(info.PathName, info.Arguments);
                } catch (const KesError&) {
                    r.command = Quote(r.file);   // a program or document started as it is
                }
                rows.push_back(r);
            }
            break;
        }
    }
}

// --- Win.ini ------------------------------------------------------------------------------------

std::wstring StartupEngine::ReadIni(const std::wstring& section, const std::wstring& key) const {
    for (DWORD size = 1024;; size *= 4) {
        std::wstring buf(size, L'\0');
        DWORD n = ::GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buf.data(), size, config_.iniFile.c_str());
        if (n + 2 < size || size > (1u << 22)) return buf.substr(0, n);
    }
}

void StartupEngine::WriteIni(const std::wstring& section, const std::wstring& key, const std::wstring& value) const {
    const wchar_t* file = config_.iniFile.c_str();
    BOOL ok;
    if (value.empty() && SameText(section, kIniParkedSection)) {
        // An empty parking key goes, and so does the parking section once it holds nothing.
        ok = ::WritePrivateProfileStringW(section.c_str(), key.c_str(), nullptr, file);
        wchar_t probe[4] = L"";
        if (ok && ::GetPrivateProfileSectionW(section.c_str(), probe, 4, file) == 0)
            ok = ::WritePrivateProfileStringW(section.c_str(), nullptr, nullptr, file);
    } else {
        // The profile functions drop one pair of quotes around a whole value when reading it:
        // a value that starts and ends with a quote is written inside one more pair.
        std::wstring v = value;
        if (v.size() >= 2 && v.front() == L'"' && v.back() == L'"') v = Quote(v);
        ok = ::WritePrivateProfileStringW(section.c_str(), key.c_str(), v.c_str(), file);
    }
    if (!ok) ThrowSystemError(L"Cannot write \"" + key + L"\" in section \"" + section + L"\" of " + config_.iniFile, ::GetLastError());
}

// --- state changes ------------------------------------------------------------------------------

ActionResult StartupEngine::ChangeState(StartupRow& row, bool enable, StartupEvents* events) const {
    if (row.enabled == enable) return {true, false, L""};
    try {
        switch (Place(row.place).kind) {
            case PlaceKind::Registry: return MoveRegistryValue(row, enable, events);
            case PlaceKind::WinIni: return MoveIniCommand(row, enable);
            case PlaceKind::Folder: return MoveFolderFile(row, enable, events);
        }
    } catch (const KesError& e) {
        return {false, false, e.message()};
    }
    return {};
}

ActionResult StartupEngine::MoveRegistryValue(StartupRow& row, bool enable, StartupEvents* events) const {
    const StartupPlace& p = Place(row.place);
    LONG rc = 0;
    RegKey source = OpenPlaceKey(p, !enable, false, KEY_READ | KEY_WRITE, &rc);
    if (!source) return {false, false, L"Cannot open " + KeyText(p, !enable) + L": " + SystemErrorText(static_cast<DWORD>(rc))};
    std::optional<RegValue> value = QueryValue(source.get(), row.name);
    if (!value) return {false, false, L"\"" + row.name + L"\" is no longer in " + KeyText(p, !enable) + L"."};
    RegKey target = OpenPlaceKey(p, enable, true, KEY_READ | KEY_WRITE, &rc);
    if (!target) return {false, false, L"Cannot create " + KeyText(p, enable) + L": " + SystemErrorText(static_cast<DWORD>(rc))};

    std::wstring newName = row.name;
    bool alreadyThere = false;
    if (std::optional<RegValue> existing = QueryValue(target.get(), row.name)) {
        if (existing->type == value->type && existing->data == value->data) {
            alreadyThere = true;   // the same entry waits there: nothing to copy, nothing lost
        } else {
            HKEY t = target.get();
            newName = FreeName(row.name, [t](const std::wstring& n) { return ValueExists(t, n); }, NumberPlace::AtEnd);
            if (!events || !events->KeepBothOnClash(row, newName)) return {false, true, L""};
        }
    }
    if (!alreadyThere) SetRawValue(target.get(), newName, value->type, value->data, KeyText(p, enable));
    rc = ::RegDeleteValueW(source.get(), row.name.c_str());
    if (rc != ERROR_SUCCESS) {
        if (!alreadyThere) ::RegDeleteValueW(target.get(), newName.c_str());   // one copy, where it was
        return {false, false, L"Cannot remove \"" + row.name + L"\" from " + KeyText(p, !enable) + L": " +
                                  SystemErrorText(static_cast<DWORD>(rc))};
    }
    if (enable) DropEmptyParkingKey(p);
    row.name = newName;
    row.enabled = enable;
    return {true, false, L""};
}

ActionResult StartupEngine::MoveIniCommand(StartupRow& row, bool enable) const {
    const StartupPlace& p = Place(row.place);
    std::wstring from = enable ? kIniParkedSection : kIniEnabledSection;
    std::wstring to = enable ? kIniEnabledSection : kIniParkedSection;
    std::wstring source = ReadIni(from, p.iniKey);
    std::wstring rest = source;
    if (!RemoveIniCommand(rest, row.command))
        return {false, false, L"\"" + row.command + L"\" is no longer in the \"" + p.iniKey + L"\" key of section \"" + from + L"\" of Win.ini."};
    std::wstring target = ReadIni(to, p.iniKey);
    bool added = false;
    if (!HasIniCommand(target, row.command)) {
        WriteIni(to, p.iniKey, AppendIniCommand(target, row.command));
        added = true;
    }
    try {
        WriteIni(from, p.iniKey, rest);
    } catch (const KesError&) {
        if (added) WriteIni(to, p.iniKey, target);
        throw;
    }
    row.enabled = enable;
    return {true, false, L""};
}

ActionResult StartupEngine::MoveFolderFile(StartupRow& row, bool enable, StartupEvents* events) const {
    const StartupPlace& p = Place(row.place);
    std::wstring dest = enable ? p.folder : p.parking;
    if (dest.empty()) return {false, false, L"The folder to move \"" + row.file + L"\" to is not known."};
    if (!FileExists(row.file)) return {false, false, L"\"" + row.file + L"\" no longer exists."};
    if (!MakeFolder(dest)) return {false, false, L"Cannot create the folder \"" + dest + L"\"."};
    std::wstring name = ExtractFileName(row.file);
    std::wstring free = FreeName(name, [&](const std::wstring& n) {
        return ::GetFileAttributesW((dest + n).c_str()) != INVALID_FILE_ATTRIBUTES;
    });
    bool keepBoth = false;
    if (!SameText(free, name)) {
        if (!events || !events->KeepBothOnClash(row, WithoutExtension(free))) return {false, true, L""};
        keepBoth = true;
    }
    Remover mover;
    mover.Method = RemovalMethod::Move;
    mover.MoveFolder = dest;
    mover.RenameOnCollision = keepBoth;
    RemoverOutcome o = mover.Remove(row.file);
    if (o.Removed() && !o.result.target.empty() && FileExists(o.result.target)) {
        row.file = o.result.target;
        row.name = WithoutExtension(ExtractFileName(o.result.target));
        row.enabled = enable;
        return {true, false, L""};
    }
    return {false, false, L"\"" + row.file + L"\" could not be moved to \"" + dest + L"\": " + RemovalWhy(o.result) + L"."};
}

// --- deleting -----------------------------------------------------------------------------------

ActionResult StartupEngine::Delete(const StartupRow& row) const {
    const StartupPlace& p = Place(row.place);
    try {
        switch (p.kind) {
            case PlaceKind::Registry: {
                LONG rc = 0;
                RegKey key = OpenPlaceKey(p, row.enabled, false, KEY_READ | KEY_SET_VALUE, &rc);
                if (!key) {
                    if (rc == ERROR_FILE_NOT_FOUND) return {true, false, L""};
                    return {false, false, L"Cannot open " + KeyText(p, row.enabled) + L": " + SystemErrorText(static_cast<DWORD>(rc))};
                }
                rc = ::RegDeleteValueW(key.get(), row.name.c_str());
                if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
                    return {false, false, L"Cannot delete \"" + row.name + L"\" from " + KeyText(p, row.enabled) + L": " +
                                              SystemErrorText(static_cast<DWORD>(rc))};
                return {true, false, L""};
            }
            case PlaceKind::WinIni: {
                std::wstring section = row.enabled ? kIniEnabledSection : kIniParkedSection;
                std::wstring line = ReadIni(section, p.iniKey);
                if (RemoveIniCommand(line, row.command)) WriteIni(section, p.iniKey, line);
                return {true, false, L""};
            }
            case PlaceKind::Folder: {
                if (!FileExists(row.file)) return {true, false, L""};
                Remover remover;
                remover.Method = RemovalMethod::Delete;
                RemoverOutcome o = remover.Remove(row.file);
                if (o.Removed()) return {true, false, L""};
                return {false, false, L"\"" + row.file + L"\" could not be deleted: " + RemovalWhy(o.result) + L"."};
            }
        }
    } catch (const KesError& e) {
        return {false, false, e.message()};
    }
    return {};
}

// --- the item editor ----------------------------------------------------------------------------

std::wstring StartupEngine::IniProgramText(const std::wstring& command) const {
    std::wstring program = ParseCommandLine(command).program;
    return ShortPathName(program);
}

EntryProblem StartupEngine::CheckEntry(const StartupEntry& entry) const {
    if (Place(entry.place).kind != PlaceKind::WinIni) return EntryProblem::None;
    CommandParts parts = ParseCommandLine(entry.command);
    if (!parts.arguments.empty()) return EntryProblem::IniArguments;
    std::wstring text = ShortPathName(parts.program);
    if (text.find_first_of(L" \t\"") != std::wstring::npos) return EntryProblem::IniNoShortForm;
    return EntryProblem::None;
}

std::wstring StartupEngine::TargetPath(const StartupEntry& entry) const {
    const StartupPlace& p = Place(entry.place);
    std::wstring folder = entry.enabled ? p.folder : p.parking;
    std::wstring name = entry.name;
    if (!EndsWithText(name, L".lnk")) name += L".lnk";
    return folder + name;
}

bool StartupEngine::TargetTaken(const StartupEntry& entry, const StartupRow* old) const {
    const StartupPlace& p = Place(entry.place);
    switch (p.kind) {
        case PlaceKind::Registry: {
            if (old && old->place == entry.place && old->enabled == entry.enabled && old->name == entry.name) return false;
            RegKey key = OpenPlaceKey(p, entry.enabled, false, KEY_READ);
            return key && ValueExists(key.get(), entry.name);
        }
        case PlaceKind::Folder: {
            if ((entry.enabled ? p.folder : p.parking).empty()) return false;
            std::wstring target = TargetPath(entry);
            if (old && Place(old->place).kind == PlaceKind::Folder && SameText(old->file, target)) return false;
            return ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
        }
        case PlaceKind::WinIni: return false;   // programs have no names there; a repeat is not added twice
    }
    return false;
}

EditResult StartupEngine::WriteEntry(const StartupEntry& entry, const StartupRow* old, bool overwrite) const {
    EditResult result;
    if (old && old->place == entry.place && old->enabled == entry.enabled && old->command == entry.command &&
        (Place(entry.place).kind == PlaceKind::WinIni || old->name == entry.name)) {
        result.row = *old;   // nothing changed: the entry stays byte for byte as it is
        return result;
    }
    if (old && Place(old->place).kind == PlaceKind::Folder && !old->isShortcut)
        // Replacing it would delete a file that may exist nowhere else (a script, a document).
        throw KesError(L"\"" + old->file + L"\" is not a shortcut: it can be disabled, enabled or deleted, but not edited.");
    if (TargetTaken(entry, old) && !overwrite)
        throw KesError(L"An entry named \"" + entry.name + L"\" already exists in " + Place(entry.place).editorText + L".");

    const StartupPlace& p = Place(entry.place);
    StartupRow row;
    row.place = entry.place;
    row.enabled = entry.enabled;
    bool replacedInPlace = false;   // the old entry itself was rewritten
    bool oldIsRegistry = old && Place(old->place).kind == PlaceKind::Registry;
    bool oldIsFolder = old && Place(old->place).kind == PlaceKind::Folder;

    switch (p.kind) {
        case PlaceKind::Registry: {
            DWORD type = REG_SZ;
            std::vector<BYTE> data = StringData(entry.command);
            if (oldIsRegistry) {
                if (old->command == entry.command) {
                    // Same data under another name or place: the value as stored, type included.
                    RegKey k = OpenPlaceKey(Place(old->place), old->enabled, false, KEY_READ);
                    if (k)
                        if (std::optional<RegValue> v = QueryValue(k.get(), old->name)) {
                            type = v->type;
                            data = v->data;
                        }
                } else if (old->valueType == REG_EXPAND_SZ) {
                    type = REG_EXPAND_SZ;
                }
            }
            LONG rc = 0;
            RegKey key = OpenPlaceKey(p, entry.enabled, true, KEY_READ | KEY_WRITE, &rc);
            if (!key) ThrowSystemError(L"Cannot create " + KeyText(p, entry.enabled), static_cast<DWORD>(rc));
            SetRawValue(key.get(), entry.name, type, data, KeyText(p, entry.enabled));
            replacedInPlace = oldIsRegistry && old->place == entry.place && old->enabled == entry.enabled && old->name == entry.name;
            row.name = entry.name;
            row.valueType = type;
            row.command = RegistryDataText(type, data);
            break;
        }
        case PlaceKind::Folder: {
            if ((entry.enabled ? p.folder : p.parking).empty())
                throw KesError(L"The folder of " + p.editorText + L" is not known.");
            std::wstring target = TargetPath(entry);
            ComInit com;
            TShellLinkInfo info;
            info.ShowCmd = SW_SHOWNORMAL;
            info.Description = entry.name;
            bool keepTarget = false;
            if (oldIsFolder && old->isShortcut) {
                // A rewritten shortcut keeps its working folder, icon, hot key and show command.
                info = ReadShellLink(old->file);
                if (info.Description == old->name) info.Description = entry.name;
                keepTarget = old->command == entry.command;
            }
            if (!keepTarget) {
                CommandParts parts = ParseCommandLine(entry.command);
                info.PathName = parts.program;
                info.Arguments = parts.arguments;
            }
            if (!MakeFolder(ExtractFilePath(target))) throw KesError(L"Cannot create the folder \"" + ExtractFilePath(target) + L"\".");
            replacedInPlace = oldIsFolder && SameText(old->file, target);
            if (replacedInPlace) WriteShellLink(target, info);
            else CreateShellLink(target, info);
            row.file = target;
            row.name = WithoutExtension(ExtractFileName(target));
            row.isShortcut = true;
            row.command = ShortcutCommand(info.PathName, info.Arguments);
            break;
        }
        case PlaceKind::WinIni: {
            if (CheckEntry(entry) != EntryProblem::None)
                throw KesError(L"\"" + entry.command + L"\" cannot be written to Win.ini.");
            std::wstring text = IniProgramText(entry.command);
            std::wstring section = entry.enabled ? kIniEnabledSection : kIniParkedSection;
            std::wstring line = ReadIni(section, p.iniKey);
            bool oldHere = old && old->place == entry.place && old->enabled == entry.enabled;
            if (oldHere && old->command != text) {
                // The same key: the old program's place in the line takes the new one.
                for (const IniCommand& c : SplitIniCommands(line)) {
                    if (c.text != old->command) continue;
                    std::wstring updated = line;
                    if (HasIniCommand(line, text)) RemoveIniCommand(updated, old->command);   // already listed
                    else updated.replace(c.start, c.length, text);
                    WriteIni(section, p.iniKey, updated);
                    replacedInPlace = true;
                    break;
                }
            }
            if (!replacedInPlace && !HasIniCommand(line, text)) WriteIni(section, p.iniKey, AppendIniCommand(line, text));
            if (oldHere && old->command == text) replacedInPlace = true;
            row.command = text;
            row.name = ProgramFileName(text);
            break;
        }
    }
    row.programMissing = ProgramMissing(row, p.kind);
    result.changed = true;
    result.row = row;
    if (old && !replacedInPlace) {
        ActionResult removed = Delete(*old);
        if (!removed.done) result.warning = removed.error;
    }
    return result;
}
