// The install monitor's session without its window: the settings under the "Setwarden" key,
// the record that keeps a session across exit and restart, the two snapshot phases and the
// comparison report.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "core/registry.h"
#include "tools/installmon/engine/in32INIu.h"
#include "tools/installmon/engine/in32Regu.h"
#include "tools/installmon/engine/in32allU.h"
#include "tools/installmon/engine/in32dsku.h"

// Under HKEY_CURRENT_USER.
inline constexpr const wchar_t* kSetwardenKey = KES_PRODUCT_KEY L"\\Setwarden";

// --- the settings: an INI-style view of the key, every value a string, a section a subkey -----
// section "" is the key itself; subkey names are matched with case ignored.
std::wstring ReadSetting(const std::wstring& section, const std::wstring& name, const std::wstring& fallback);
void WriteSetting(const std::wstring& section, const std::wstring& name, const std::wstring& value);
void DeleteSetting(const std::wstring& section, const std::wstring& name);
std::vector<std::wstring> SettingNames(const std::wstring& section);   // the value names of a section
void EraseSettingSection(const std::wstring& section);

// The record of a stored session ("Survival").
struct SurvivalRecord {
    // "YES" after a restart of Windows, "TwoPhase" after a manual snapshot, "Unfinished" for an
    // installer's session whose report could not be written.
    std::wstring survivedRestart = L"NO";
    std::wstring description;
    int exeType = -1;
    std::wstring reportName;
    uint64_t startTime = 0;
};
// Reads the record and deletes it (a missing one reads "NO").
SurvivalRecord TakeSurvivalRecord();
inline constexpr const wchar_t* kUnfinishedSession = L"Unfinished";
// withExeType: the restart and unfinished records carry "ExeType", the manual one does not.
void WriteSurvivalRecord(const SurvivalRecord& record, bool withExeType);

// "Setwarden" = "<program>" /RecoverInstall in the RunOnce key Windows runs for this user.
inline constexpr const wchar_t* kSetwardenRunOnceKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
void WriteRecoveryRunOnce(const std::wstring& programPath);

// --- the watched INI files ----------------------------------------------------------------------
// Whether the last component of a path names a device rather than a file: CON, PRN, AUX, NUL,
// COM0-9, LPT0-9 (and CLOCK$, CONIN$, CONOUT$), alone or before an extension, in any letter case,
// trailing blanks ignored ("con.ini", "X:\\dir\\NUL.txt", "LPT1 ").
bool IsDeviceName(const std::wstring& path);
// The watched INI files as the settings list them, sorted out: the files kept, the files that do
// not exist and the device names, which are never read.
struct WatchedIniFiles {
    std::vector<std::wstring> kept, missing, devices;
};
WatchedIniFiles CheckWatchedIniFiles(const std::vector<std::wstring>& names);
// The one warning that names every file dropped from the watch list; empty when none was.
std::wstring DroppedIniFilesWarning(const WatchedIniFiles& files);

// --- report names -----------------------------------------------------------------------------
// A text made safe as (part of) a file name: no folder separators, drive colons, wildcards,
// quotes or control characters, no leading or trailing dots or blanks (so no ".."), and no
// device name (CON, NUL, COM1, ...). Empty when nothing is left.
std::wstring SafeFileName(const std::wstring& text);
// The first 10 characters of the description made safe (SafeFileName), or "Report".
std::wstring ReportNameStem(const std::wstring& description);
// workFolder + stem + " - " + a four-digit number + ".TXT", the lowest free number from
// firstNumber on.
std::wstring ProposeReportPath(const std::wstring& workFolder, const std::wstring& description, int firstNumber = 1);
// The report path of a stored session: only the file name of the stored path counts, made safe
// like a description and kept to a length that can be created, in the work folder. An empty
// stored name gets a proposed one.
std::wstring StoredReportPath(const std::wstring& workFolder, const std::wstring& storedName);
// A free name beside an existing report: the same folder, name and extension with " - " and the
// lowest free four-digit number ("notes.txt" -> "notes - 0001.txt"; "App - 0001.TXT" ->
// "App - 0002.TXT").
std::wstring FreeReportPath(const std::wstring& path);

// --- the session's work -----------------------------------------------------------------------
struct SetwardenJob {
    std::wstring workFolder;                 // with its trailing backslash
    std::vector<std::wstring> drives;        // roots, "C:\"
    int trackMode = 1;                       // 0 file times, 1 disk contents
    bool dosBased = false;                   // no INI files and no registry
    std::vector<std::wstring> iniFiles;
    std::vector<std::wstring> keysToIgnore = DefaultKeysToIgnore();
    std::vector<RegistryRoot> registryRoots = DefaultRegistryRoots();
    uint64_t startTime = 0;                  // UTC file time taken when the first snapshot ended
};

// Takes one set of snapshots into the work folder with the extension (kBeforeExt or kAfterExt):
// the disk in disk-contents mode, then (unless DOS-based) each INI file with its device list,
// then the registry. step() runs after the disk, after each INI file and after the registry.
// False when aborted.
bool TakeSnapshots(const SetwardenJob& job, const std::wstring& ext, const SnapshotEvents& events,
                   const std::function<void()>& step);

struct ReportHeader {
    std::wstring description;
    std::wstring trackModeLabel;             // the text of the window's tracking-mode label
    SYSTEMTIME when{};                       // local time
};
struct ReportResult {
    bool aborted = false;
    // What could not be compared (a missing or damaged snapshot); also written into the report.
    std::vector<std::wstring> problems;
};
// "Saturday, December 12, 2026  02:05 PM" (the user's day and month names).
std::wstring FormatReportDate(const SYSTEMTIME& st);
// The comparison and the report file (UTF-8, lines ended by CR LF), replacing reportPath.
// step() runs after each comparison. Throws KesError when the report cannot be written.
ReportResult WriteComparisonReport(const SetwardenJob& job, const ReportHeader& header, const std::wstring& reportPath,
                                   const SnapshotEvents& events, const std::function<void()>& step);
// Entries of the disk lists that never reach the report: the swap and registry files, the work
// files of the session.
void DropUntrackedEntries(std::vector<std::wstring>& list, const SetwardenJob& job);
