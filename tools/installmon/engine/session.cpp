#include "tools/installmon/engine/session.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include "core/common.h"
#include "core/errors.h"
#include "core/paths.h"
#include "core/registry.h"

namespace {

std::wstring SectionPath(const std::wstring& section) {
    return section.empty() ? std::wstring(kSetwardenKey) : std::wstring(kSetwardenKey) + L"\\" + section;
}

}  // namespace

// --- settings ---------------------------------------------------------------------------------
std::wstring ReadSetting(const std::wstring& section, const std::wstring& name, const std::wstring& fallback) {
    RegKey key = OpenKey(HKEY_CURRENT_USER, SectionPath(section), false, KEY_READ);
    if (!key) return fallback;
    std::optional<RegValue> v = QueryValue(key.get(), name);
    if (!v) return fallback;
    if (v->type == REG_SZ || v->type == REG_EXPAND_SZ) return RegDataToString(v->data);
    if (v->type == REG_DWORD && v->data.size() >= 4) {
        uint32_t d = 0;
        for (int i = 3; i >= 0; --i) d = (d << 8) | v->data[static_cast<size_t>(i)];
        return std::to_wstring(static_cast<int32_t>(d));
    }
    return fallback;
}

void WriteSetting(const std::wstring& section, const std::wstring& name, const std::wstring& value) {
    RegKey key = OpenKeyOrThrow(HKEY_CURRENT_USER, SectionPath(section), true);
    SetString(key.get(), name, value);
}

void DeleteSetting(const std::wstring& section, const std::wstring& name) {
    RegKey key = OpenKey(HKEY_CURRENT_USER, SectionPath(section), false, KEY_SET_VALUE);
    if (key) ::RegDeleteValueW(key.get(), name.c_str());
}

std::vector<std::wstring> SettingNames(const std::wstring& section) {
    RegKey key = OpenKey(HKEY_CURRENT_USER, SectionPath(section), false, KEY_READ);
    return key ? EnumValueNames(key.get()) : std::vector<std::wstring>{};
}

void EraseSettingSection(const std::wstring& section) {
    if (!section.empty()) DeleteKeyTree(HKEY_CURRENT_USER, SectionPath(section));
}

SurvivalRecord TakeSurvivalRecord() {
    SurvivalRecord r;
    r.survivedRestart = ReadSetting(L"Survival", L"SurvivedRestart", L"NO");
    r.description = ReadSetting(L"Survival", L"Description", L"");
    r.exeType = _wtoi(ReadSetting(L"Survival", L"ExeType", L"-1").c_str());
    r.reportName = ReadSetting(L"Survival", L"ReportName", L"");
    RegKey key = OpenKey(HKEY_CURRENT_USER, SectionPath(L"Survival"), false, KEY_READ);
    if (key) {
        std::optional<RegValue> v = QueryValue(key.get(), L"StartTime");
        if (v && v->data.size() == 8)
            for (int i = 7; i >= 0; --i) r.startTime = (r.startTime << 8) | v->data[static_cast<size_t>(i)];
    }
    key.reset();
    EraseSettingSection(L"Survival");
    return r;
}

void WriteSurvivalRecord(const SurvivalRecord& r, bool withExeType) {
    WriteSetting(L"Survival", L"SurvivedRestart", r.survivedRestart);
    WriteSetting(L"Survival", L"Description", r.description);
    if (withExeType) WriteSetting(L"Survival", L"ExeType", std::to_wstring(r.exeType));
    WriteSetting(L"Survival", L"ReportName", r.reportName);
    BYTE bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<BYTE>(r.startTime >> (8 * i));
    RegKey key = OpenKeyOrThrow(HKEY_CURRENT_USER, SectionPath(L"Survival"), true);
    SetBinary(key.get(), L"StartTime", bytes, 8);
}

void WriteRecoveryRunOnce(const std::wstring& programPath) {
    RegKey key = OpenKeyOrThrow(HKEY_CURRENT_USER, kSetwardenRunOnceKey, true);
    SetString(key.get(), L"Setwarden", L"\"" + programPath + L"\" /RecoverInstall");
}

// --- the watched INI files ----------------------------------------------------------------------
bool IsDeviceName(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/:");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // A device name, alone or before an extension, is taken as the device.
    std::wstring head = UpperCase(name.substr(0, name.find(L'.')));
    while (!head.empty() && head.back() == L' ') head.pop_back();
    static const wchar_t* reserved[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CLOCK$", L"CONIN$", L"CONOUT$"};
    if (std::any_of(std::begin(reserved), std::end(reserved), [&](const wchar_t* r) { return head == r; })) return true;
    // COM0 and LPT0 and the superscript digits are reserved as well.
    return head.size() == 4 && (head.compare(0, 3, L"COM") == 0 || head.compare(0, 3, L"LPT") == 0) &&
           ((head[3] >= L'0' && head[3] <= L'9') || head[3] == L'\u00B9' || head[3] == L'\u00B2' || head[3] == L'\u00B3');
}

WatchedIniFiles CheckWatchedIniFiles(const std::vector<std::wstring>& names) {
    WatchedIniFiles files;
    for (const std::wstring& n : names) {
        if (IsDeviceName(n)) files.devices.push_back(n);
        else if (FileExists(ResolveIniPath(n))) files.kept.push_back(n);
        else files.missing.push_back(n);
    }
    return files;
}

namespace {

// At most this many names are listed; the rest are counted.
constexpr size_t kListedNames = 20;

std::wstring NameList(const std::vector<std::wstring>& names) {
    std::wstring text;
    for (size_t i = 0; i < names.size() && i < kListedNames; ++i) text += L"\r    " + names[i];
    if (names.size() > kListedNames) text += L"\r    ... and " + std::to_wstring(names.size() - kListedNames) + L" more.";
    return text;
}

}  // namespace

std::wstring DroppedIniFilesWarning(const WatchedIniFiles& files) {
    std::wstring text;
    if (files.missing.size() == 1)
        text = L"The file " + files.missing[0] + L", specified as an INI File for Setwarden to Watch, does not exist!";
    else if (!files.missing.empty())
        text = L"These " + std::to_wstring(files.missing.size()) +
               L" files, specified as INI Files for Setwarden to Watch, do not exist and were removed from the list:\r" +
               NameList(files.missing);
    if (!files.devices.empty()) {
        if (!text.empty()) text += L"\r\r";
        text += L"These names, specified as INI Files for Setwarden to Watch, name a device, not a file, and are not "
                L"watched:\r" + NameList(files.devices);
    }
    return text;
}

// --- report names -----------------------------------------------------------------------------
std::wstring SafeFileName(const std::wstring& text) {
    std::wstring s = text;
    for (wchar_t& c : s)
        if (c < 32 || std::wcschr(L"\\/:*?\"<>|", c)) c = L'_';
    size_t b = s.find_first_not_of(L". ");
    size_t e = s.find_last_not_of(L". ");
    s = b == std::wstring::npos ? L"" : s.substr(b, e - b + 1);
    return !s.empty() && IsDeviceName(s) ? L"_" + s : s;
}

std::wstring ReportNameStem(const std::wstring& description) {
    std::wstring s = SafeFileName(description.substr(0, std::min<size_t>(description.size(), 10)));
    return s.empty() ? L"Report" : s;
}

std::wstring ProposeReportPath(const std::wstring& workFolder, const std::wstring& description, int firstNumber) {
    if (!DirectoryExists(workFolder)) ::CreateDirectoryW(workFolder.c_str(), nullptr);
    std::wstring stem = workFolder + ReportNameStem(description) + L" - ";
    for (int n = std::max(firstNumber, 0);; ++n) {
        wchar_t num[24];
        std::swprintf(num, 24, L"%.4d.TXT", n);
        std::wstring path = stem + num;
        if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return path;
    }
}

namespace {

// Longer names are cut (the extension kept): the work folder and the name stay well inside what
// a path may hold.
constexpr size_t kMaxStoredName = 100;

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

std::wstring StoredReportPath(const std::wstring& workFolder, const std::wstring& storedName) {
    size_t sep = storedName.find_last_of(L"\\/:");
    std::wstring name = SafeFileName(sep == std::wstring::npos ? storedName : storedName.substr(sep + 1));
    if (name.empty()) return ProposeReportPath(workFolder, L"");
    if (name.size() > kMaxStoredName) {
        size_t dot = name.find_last_of(L'.');
        std::wstring ext = dot != std::wstring::npos && name.size() - dot <= 10 ? name.substr(dot) : L"";
        name = SafeFileName(name.substr(0, kMaxStoredName - ext.size()) + ext);
    }
    return IncludeTrailingBackslash(workFolder) + name;
}

std::wstring FreeReportPath(const std::wstring& path) {
    std::wstring folder = ExtractFilePath(path), name = ExtractFileName(path);
    size_t dot = name.find_last_of(L'.');
    std::wstring ext = dot == std::wstring::npos ? L"" : name.substr(dot), base = name.substr(0, dot);
    int first = 1;
    // "<stem> - 0007" counts on from its own number.
    if (base.size() > 7 && base.compare(base.size() - 7, 3, L" - ") == 0 &&
        std::all_of(base.end() - 4, base.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        first = std::stoi(base.substr(base.size() - 4)) + 1;
        base.erase(base.size() - 7);
    }
    for (int n = first;; ++n) {
        wchar_t num[24];
        std::swprintf(num, 24, L" - %.4d", n);
        std::wstring candidate = folder + base + num + ext;
        if (!Exists(candidate)) return candidate;
    }
}

// --- snapshots --------------------------------------------------------------------------------
bool TakeSnapshots(const SetwardenJob& job, const std::wstring& ext, const SnapshotEvents& events,
                   const std::function<void()>& step) {
    auto next = [&] {
        if (step) step();
    };
    if (job.trackMode == 1) {
        if (!WriteDiskSnapshot(job.workFolder + kDiskWorkName + ext, job.drives, events)) return false;
        next();
    }
    if (job.dosBased) return true;
    for (const std::wstring& ini : job.iniFiles) {
        bool done = WriteIniSnapshot(ini, job.workFolder, ext, events);
        if (done && HasDeviceList(ini)) {
            events.Progress(L"Recording INI file:", L"SYSTEM.INI devices");
            WriteDeviceList(ini, DeviceListFileName(job.workFolder, ini, ext));
        }
        next();
        if (!done || events.Aborted()) return false;
    }
    if (!WriteRegistrySnapshot(job.workFolder + kRegistryWorkName, ext, job.keysToIgnore, events, job.registryRoots))
        return false;
    next();
    return true;
}

// --- the report -------------------------------------------------------------------------------
std::wstring FormatReportDate(const SYSTEMTIME& st) {
    wchar_t date[128] = L"";
    ::GetDateFormatW(LOCALE_USER_DEFAULT, 0, &st, L"dddd, MMMM d, yyyy", date, 128);
    unsigned hour = st.wHour % 12;
    if (hour == 0) hour = 12;
    wchar_t time[32];
    std::swprintf(time, 32, L"%02u:%02u %ls", hour, st.wMinute, st.wHour < 12 ? L"AM" : L"PM");
    return std::wstring(date) + L"  " + time;
}

void DropUntrackedEntries(std::vector<std::wstring>& list, const SetwardenJob& job) {
    static const wchar_t* systemFiles[] = {L"386SPART.PAR", L"WIN386.SWP", L"PAGEFILE.SYS", L"USER.DAT",
                                           L"USER.DA0",     L"SYSTEM.DAT", L"SYSTEM.DA0"};
    std::vector<std::wstring> work = SessionWorkFiles(job.workFolder, job.iniFiles);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::wstring& path) {
                                  std::wstring name = ExtractFileName(path);
                                  // Case ignored: NT names its swap file "pagefile.sys".
                                  for (const wchar_t* f : systemFiles)
                                      if (SameText(name, f)) return true;
                                  for (const std::wstring& w : work)
                                      if (SameText(w, path)) return true;
                                  return false;
                              }),
               list.end());
}

namespace {

class ReportOut {
public:
    explicit ReportOut(const std::wstring& path) : out_(path) { out_.WriteBytes("\xEF\xBB\xBF", 3); }
    void Line(const std::wstring& text) { out_.WriteLine(text); }
    void Section(const std::wstring& title, const std::vector<std::wstring>& entries) {
        if (entries.empty()) return;
        Line(title + L"(" + std::to_wstring(entries.size()) + L")");
        for (const std::wstring& e : entries) Line(e);
        Line(L"");
    }
    void Close() { out_.Close(); }
private:
    LineWriter out_;
};

}  // namespace

ReportResult WriteComparisonReport(const SetwardenJob& job, const ReportHeader& header, const std::wstring& reportPath,
                                   const SnapshotEvents& events, const std::function<void()>& step) {
    ReportResult result;
    auto next = [&] {
        if (step) step();
    };
    // The disks.
    std::vector<std::wstring> added, deleted, changed;
    std::wstring diskProblem;
    if (job.trackMode == 0) {
        if (!FindNewerEntries(added, job.startTime, job.drives, events)) result.aborted = true;
    } else {
        std::wstring before = job.workFolder + kDiskWorkName + kBeforeExt, after = job.workFolder + kDiskWorkName + kAfterExt;
        if (!Exists(before) || !Exists(after)) {
            diskProblem = L"DRIVES NOT COMPARED: the snapshot taken " +
                          std::wstring(Exists(before) ? L"after" : L"before") + L" the installation is missing.";
        } else {
            try {
                if (!CompareDiskSnapshots(before, after, added, deleted, changed, events)) result.aborted = true;
            } catch (const KesError& e) {
                diskProblem = L"DRIVES NOT COMPARED: " + e.message();
            }
        }
    }
    next();
    if (result.aborted) return result;
    DropUntrackedEntries(changed, job);
    DropUntrackedEntries(added, job);

    ReportOut out(reportPath);
    out.Line(L"System Changes Report: " + header.description);
    out.Line(L"==========================================");
    out.Line(L"generated by Kestrune Setwardener");
    out.Line(FormatReportDate(header.when));
    out.Line(L"System modifcations tracked via: " + header.trackModeLabel);
    out.Line(L"Drives Tracked: ");
    for (const std::wstring& d : job.drives) out.Line(L"    " + d);
    out.Line(L"");

    if (!diskProblem.empty()) {
        result.problems.push_back(diskProblem);
        out.Line(diskProblem);
        out.Line(L"");
    } else if (added.empty() && deleted.empty() && changed.empty()) {
        out.Line(L"NO CHANGES IN TRACKED DRIVES");
        out.Line(L"");
    } else if (job.trackMode == 0) {
        out.Section(L"FILES AND FOLDERS ADDED OR CHANGED: ", added);
    } else {
        out.Section(L"FILES AND DIRECTORIES ADDED: ", added);
        out.Section(L"FILES AND DIRECTORIES DELETED: ", deleted);
        out.Section(L"FILES CHANGED: ", changed);
    }

    if (job.dosBased) {
        out.Line(L"DOS-Based install - INI files not tracked");
        out.Line(L"DOS-Based install - Registry not tracked");
        out.Line(L"");
        out.Close();
        next();
        return result;
    }

    // The INI files. A snapshot missing on one side stands for an empty file (an empty name),
    // and the report says which side was missing.
    auto emptyFile = [] { return std::wstring(); };
    IniChanges ini;
    for (const std::wstring& f : job.iniFiles) {
        events.Progress(L"checking INI files", f);
        std::wstring before = IniWorkFileName(job.workFolder, f, kBeforeExt), after = IniWorkFileName(job.workFolder, f, kAfterExt);
        bool hasBefore = Exists(before), hasAfter = Exists(after);
        if (!hasBefore && !hasAfter) {
            std::wstring note = L"NOT COMPARED: " + f + L" (the file did not exist before or after the installation)";
            out.Line(note);
            out.Line(L"");
            continue;
        }
        std::wstring note;
        if (!hasBefore) note = L"NOT RECORDED BEFORE THE INSTALLATION: " + f + L" (every entry is listed as added)";
        if (!hasAfter) note = L"NOT FOUND AFTER THE INSTALLATION: " + f + L" (every entry is listed as deleted)";
        try {
            CompareIniSnapshots(hasBefore ? before : emptyFile(), hasAfter ? after : emptyFile(), ini);
            if (HasDeviceList(f)) {
                events.Progress(L"checking INI files", L"SYSTEM.INI devices");
                std::wstring db = DeviceListFileName(job.workFolder, f, kBeforeExt),
                             da = DeviceListFileName(job.workFolder, f, kAfterExt);
                CompareDeviceLists(Exists(db) ? db : emptyFile(), Exists(da) ? da : emptyFile(), ini);
            }
        } catch (const KesError& e) {
            std::wstring problem = L"NOT COMPARED: " + f + L" (" + e.message() + L")";
            result.problems.push_back(problem);
            out.Line(problem);
            out.Line(L"");
            continue;
        }
        if (!note.empty()) out.Line(note);
        if (ini.Empty()) {
            out.Line(L"NO CHANGES MADE TO " + f + L"...");
            out.Line(L"");
            continue;
        }
        out.Line(L"CHANGES MADE TO " + f + L"...");
        out.Section(L"SECTIONS ADDED TO " + f + L": ", ini.sectionsAdded);
        out.Section(L"SECTIONS DELETED FROM " + f + L": ", ini.sectionsDeleted);
        out.Section(L"KEYS ADDED TO " + f + L": ", ini.keysAdded);
        out.Section(L"KEYS DELETED FROM " + f + L": ", ini.keysDeleted);
        out.Section(L"KEYS CHANGED IN " + f + L": ", ini.keysChanged);
    }

    // The registry.
    std::wstring rb = job.workFolder + kRegistryWorkName + kBeforeExt, ra = job.workFolder + kRegistryWorkName + kAfterExt;
    RegistryChanges reg;
    std::wstring regProblem;
    if (!Exists(rb) || !Exists(ra)) {
        regProblem = L"REGISTRY NOT COMPARED: the snapshot taken " + std::wstring(Exists(rb) ? L"after" : L"before") +
                     L" the installation is missing.";
    } else {
        try {
            if (!CompareRegistrySnapshots(rb, ra, reg, events)) result.aborted = true;
        } catch (const KesError& e) {
            regProblem = L"REGISTRY NOT COMPARED: " + e.message();
        }
    }
    next();
    if (!regProblem.empty()) {
        result.problems.push_back(regProblem);
        out.Line(regProblem);
        out.Line(L"");
    } else if (reg.Empty()) {
        out.Line(L"NO CHANGES IN REGISTRY");
        out.Line(L"");
    } else {
        out.Section(L"REGISTRY KEYS ADDED: ", reg.keysAdded);
        out.Section(L"REGISTRY KEYS DELETED: ", reg.keysDeleted);
        out.Section(L"REGISTRY KEY VALUES CHANGED: ", reg.valuesChanged);
        out.Section(L"REGISTRY KEY VALUES ADDED: ", reg.valuesAdded);
        out.Section(L"REGISTRY KEY VALUES DELETED: ", reg.valuesDeleted);
    }
    out.Close();
    return result;
}
