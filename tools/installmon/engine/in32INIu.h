// The install monitor's INI engine: a normalised, sorted copy of each watched INI file written
// before and after an installation and merged into sections and keys added, deleted and changed,
// and the device lines of SYSTEM.INI's [386Enh] section, which the INI interface cannot return
// one by one.
//
// INI snapshot file (text, UTF-8, lines ended by CR LF): for each section in the order of
// CompareNames, the line "[S]", then "[S]key=value" for each key with a non-empty value, ordered
// by key, then value. A key given more than once in a section counts once, with its first value.
// Device list file: the trimmed "device=" lines of [386Enh], sorted, one per line.
#pragma once
#include <string>
#include <vector>
#include "tools/installmon/engine/in32allU.h"

struct IniChanges {
    std::vector<std::wstring> keysAdded, keysDeleted, keysChanged, sectionsAdded, sectionsDeleted;
    void Clear();
    bool Empty() const;
};

// Records the INI file (a name without folder lies in the Windows folder) into its snapshot file
// IniWorkFileName(workFolder, iniFile, ext). Nothing is written when the file does not exist.
// False when aborted before it started.
bool WriteIniSnapshot(const std::wstring& iniFile, const std::wstring& workFolder, const std::wstring& ext,
                      const SnapshotEvents& events);

// The key=value lines of an INI file by section as the snapshot records them (for tests and the
// snapshot itself): each section read once.
struct IniSection {
    std::wstring name;
    std::vector<std::wstring> lines;   // "key=value", sorted
};
std::vector<IniSection> ReadIniForSnapshot(const std::wstring& path);

void WriteDeviceList(const std::wstring& iniFile, const std::wstring& deviceListFile);

// Merges two INI snapshot files into the changes (cleared first). A changed key is reported as
// the old line + " to " + the new value. An empty file name stands for an empty snapshot (a file
// that was not recorded). Throws KesError when a file cannot be read.
void CompareIniSnapshots(const std::wstring& before, const std::wstring& after, IniChanges& changes);

// Replaces the general comparison's view of [386Enh] device= lines by the merge of the two
// device list files.
void CompareDeviceLists(const std::wstring& before, const std::wstring& after, IniChanges& changes);
