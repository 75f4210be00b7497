// The install monitor's registry engine: the hives written to a text file before and after an
// installation and merged line by line into keys added and deleted and values added, deleted
// and changed.
//
// Snapshot file (text, UTF-8, lines ended by CR LF; d is the depth character, '0' + depth):
//   hive line   "00HKEY_USERS" / "00HKEY_LOCAL_MACHINE"
//   key line    d "0" name
//   value line  d "1" name ("@" for the unnamed value), then at once its data line:
//   data line   d+1, type character ('0' + type + 2, 16 more when folded into a digest), data text
// Inside a key its values come first, then its subkeys, each group in the order of CompareNames;
// the merge orders entries of one key by (kind, name) the same way, so a value and a subkey
// never change places. CR and LF in names and data are stored as blanks.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "tools/installmon/engine/in32allU.h"

// A hive as the snapshot walks it: the open key and the name its hive line carries.
struct RegistryRoot {
    HKEY key;
    std::wstring name;
};
// HKEY_USERS, then HKEY_LOCAL_MACHINE.
std::vector<RegistryRoot> DefaultRegistryRoots();

// The keys-to-ignore list the install monitor keeps: the product's own settings.
std::vector<std::wstring> DefaultKeysToIgnore();

// Whether a key (hive name + path, "HKEY_USERS\.DEFAULT\Software") is left out with everything
// below it: the install monitor's own session ("...Software\Ostrel\Kestrune\Setwarden"), an
// entry of the ignore list, and the product's key of every user
// (HKEY_USERS\<user>\Software\Ostrel\Kestrune), which the monitor itself writes while it runs.
bool IsIgnoredRegistryKey(const std::wstring& fullPath, const std::vector<std::wstring>& keysToIgnore);

// The type character and data text of a value as the snapshot stores them.
struct RegistryDataText {
    wchar_t typeChar;
    std::wstring text;
};
RegistryDataText FormatRegistryData(DWORD type, const BYTE* data, size_t size);

// Writes fileName + ext. False when aborted (the file is short). A key that cannot be opened or
// listed and a value that cannot be read are passed over (the value with empty data); nothing
// but a file error ends the snapshot early (KesError naming the file).
bool WriteRegistrySnapshot(const std::wstring& fileName, const std::wstring& ext,
                           const std::vector<std::wstring>& keysToIgnore, const SnapshotEvents& events,
                           const std::vector<RegistryRoot>& roots = DefaultRegistryRoots());

// The current user's key under HKEY_USERS (the text form of the user's SID); empty when unknown.
std::wstring CurrentUserKeyName();
// A path as the report shows it: the current user's hive, recorded under HKEY_USERS, reads as
// HKEY_CURRENT_USER ("HKEY_USERS\<user>\Software" -> "HKEY_CURRENT_USER\Software"), and
// the user's classes hive "HKEY_USERS\<user>_Classes" as HKEY_CURRENT_USER\Software\Classes.
// Other users' hives, .DEFAULT included, keep HKEY_USERS.
std::wstring ReportedRegistryPath(const std::wstring& path, const std::wstring& currentUser);

struct RegistryChanges {
    std::vector<std::wstring> keysAdded, keysDeleted, valuesChanged, valuesAdded, valuesDeleted;
    void Clear();
    bool Empty() const;
};
// Merges the two files (changes cleared first). False when aborted. Throws KesError when a file
// cannot be read or is damaged ("Stored Registry data is corrupted"). The changes name the
// keys as ReportedRegistryPath does for currentUser.
bool CompareRegistrySnapshots(const std::wstring& before, const std::wstring& after, RegistryChanges& changes,
                              const SnapshotEvents& events, const std::wstring& currentUser = CurrentUserKeyName());
