// The startup manager's engine: the places Windows starts programs from, each with the parking
// place where a disabled entry waits, the listing of their entries, moving an entry between a
// place and its parking place, deleting it, and writing an entry from the item editor.
//
// A row always carries what it came from (the value name, the exact Win.ini program, the real
// file), and every action acts on that entry alone. Nothing is lost on the way: a registry value
// keeps its type and data, a name already taken in the target is never overwritten without the
// caller's say, and an entry is written to its new place before it is removed from the old one.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

enum class PlaceKind { Registry, WinIni, Folder };

// One startup place and its parking place.
struct StartupPlace {
    PlaceKind kind = PlaceKind::Registry;
    std::wstring editorText;   // the item editor's name for it ("Registry: Current User...Run")
    std::wstring location;     // the list's Location column, the same for enabled and parked rows
    // Registry: the enabled key below `root` in the registry view `view` (0 for the default
    // view); a parked value lives in its "Disabled" subkey.
    HKEY root = nullptr;
    REGSAM view = 0;
    std::wstring key;
    // Win.ini: the key ("Run" or "Load"), in section "Windows" or parked in "SS_Disabled".
    std::wstring iniKey;
    // Folder: the folder and its parking folder, both with a trailing backslash.
    std::wstring folder, parking;

    std::wstring ParkedKey() const { return key + L"\\Disabled"; }
};

inline constexpr const wchar_t* kIniEnabledSection = L"Windows";
inline constexpr const wchar_t* kIniParkedSection = L"SS_Disabled";
inline constexpr const wchar_t* kRunKeysPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\";

struct StartupConfig {
    // In the item editor's order: the StartUp folder, the seven registry keys, the two Win.ini
    // keys, then the places this machine has beyond them (the other registry view's Run and
    // RunOnce keys, the all-users StartUp folder).
    std::vector<StartupPlace> places;
    std::wstring iniFile;   // Win.ini

    // The ten standard places over the given roots, Win.ini file and folders (folders with or
    // without a trailing backslash; an empty StartUp folder lists nothing).
    static StartupConfig Standard(HKEY user, HKEY machine, const std::wstring& iniFile,
                                  const std::wstring& startupFolder, const std::wstring& parkingFolder);
    // This machine's places: the standard ones over the real registry, the Windows folder's
    // Win.ini, the user's StartUp folder and "StartUp\Disabled" beside the program, plus the Run
    // and RunOnce keys of the machine's other registry view (on 64-bit Windows) and the
    // all-users StartUp folder, when they exist and differ from the standard ones.
    static StartupConfig ForThisMachine();

    // The extra places (used by ForThisMachine; tests build them over scratch roots).
    void AddOtherViewPlaces(HKEY machine, REGSAM view, const std::wstring& keyPrefix, const std::wstring& viewName);
    void AddCommonStartupPlace(const std::wstring& folder, const std::wstring& parkingFolder);

    // Place indices in the order the list is filled for one state: registry keys, Win.ini keys,
    // folders, each in editor order.
    std::vector<size_t> ListingOrder() const;
};

// The registry view other than the one this process sees by default (KEY_WOW64_32KEY for a
// 64-bit program, KEY_WOW64_64KEY for a 32-bit one on 64-bit Windows); 0 when there is none.
REGSAM OtherRegistryView();

// One entry of the list.
struct StartupRow {
    size_t place = 0;
    bool enabled = true;
    std::wstring name;      // Program Name: value name, Win.ini program's file name, file name without extension
    std::wstring command;   // Command Line: the value's data as text, the Win.ini program as written,
                            // "target" arguments of a shortcut (a file that is no shortcut: "its path")
    std::wstring file;      // folder rows: the full path of the file the row came from
    DWORD valueType = REG_SZ;   // registry rows
    bool isShortcut = false;    // folder rows
    bool programMissing = false;   // the program it starts is surely gone (FindProgram of startupcmd.h)
};

// What an action came to.
struct ActionResult {
    bool done = false;      // the entry is where it was asked to be
    bool skipped = false;   // the caller chose to leave it (a name clash)
    std::wstring error;     // why it failed (when neither done nor skipped)
};

// Questions an action may ask its caller.
class StartupEvents {
public:
    virtual ~StartupEvents() = default;
    // The row's name is already used by another entry in the place it moves to. true keeps both
    // (the moving entry takes `freeName`); false leaves the row's entry where it is.
    virtual bool KeepBothOnClash(const StartupRow& row, const std::wstring& freeName) { return false; }
};

// An entry as the item editor describes it.
struct StartupEntry {
    size_t place = 0;
    bool enabled = true;
    std::wstring name;      // value name or shortcut name (not used by the Win.ini places)
    std::wstring command;
};

enum class EntryProblem {
    None,
    IniArguments,    // a Win.ini program cannot take arguments
    IniNoShortForm,  // a Win.ini program with a blank in its path that has no short form
};

struct EditResult {
    StartupRow row;          // the entry as it now stands
    bool changed = false;    // something was written
    std::wstring warning;    // the new entry was written but the old one could not be removed
};

class StartupEngine {
public:
    explicit StartupEngine(StartupConfig config);
    const StartupConfig& Config() const { return config_; }
    const StartupPlace& Place(size_t index) const { return config_.places.at(index); }

    // Every entry of every place: the enabled ones, then the parked ones.
    std::vector<StartupRow> ReadAll() const;
    // One place in one state (a missing key or folder lists nothing).
    void ReadPlace(size_t place, bool enabled, std::vector<StartupRow>& rows) const;

    // Moves the row's entry to its parking place (enable false) or back. On success the row
    // describes the entry where it now is; otherwise the row and the entry stay as they were.
    ActionResult ChangeState(StartupRow& row, bool enable, StartupEvents* events = nullptr) const;
    // Deletes the row's entry for good. An entry that is already gone counts as deleted.
    ActionResult Delete(const StartupRow& row) const;

    // The item editor. What would stop the entry from being written as given.
    EntryProblem CheckEntry(const StartupEntry& entry) const;
    // The Win.ini text written for a command: the short form of its program.
    std::wstring IniProgramText(const std::wstring& command) const;
    // Whether writing the entry would replace another entry of the same name (never `old`).
    bool TargetTaken(const StartupEntry& entry, const StartupRow* old) const;
    // Writes the entry, then removes `old` (the row being edited) when it is another entry.
    // Editing without a change writes nothing. A target of the same name is replaced only when
    // `overwrite` is set. Throws KesError when the new entry cannot be written: `old` is then
    // untouched.
    EditResult WriteEntry(const StartupEntry& entry, const StartupRow* old, bool overwrite) const;

    // Win.ini access through the profile functions.
    std::wstring ReadIni(const std::wstring& section, const std::wstring& key) const;
    void WriteIni(const std::wstring& section, const std::wstring& key, const std::wstring& value) const;

private:
    void ReadEntries(size_t place, bool enabled, std::vector<StartupRow>& rows) const;
    ActionResult MoveRegistryValue(StartupRow& row, bool enable, StartupEvents* events) const;
    ActionResult MoveIniCommand(StartupRow& row, bool enable) const;
    ActionResult MoveFolderFile(StartupRow& row, bool enable, StartupEvents* events) const;
    std::wstring TargetPath(const StartupEntry& entry) const;   // folder places: the shortcut file
    StartupConfig config_;
};

// The Command Line column of a shortcut: the target in double quotes, a blank and the arguments
// (no blank when there are none).
std::wstring ShortcutCommand(const std::wstring& target, const std::wstring& arguments);
// A registry value's data as the list shows it: the text of a string, the number of a DWORD or
// QWORD, the strings of a multi-string separated by blanks, else the bytes in hexadecimal.
std::wstring RegistryDataText(DWORD type, const std::vector<BYTE>& data);
