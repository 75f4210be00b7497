// The program folder, where the executable lives, and the data folder, where it writes its own files.
#pragma once
#include <string>

// The folder of the running executable, with its trailing backslash.
std::wstring ProgramFolder();
// Tests point the program folder at a scratch folder; an empty text restores the real one. The
// data folder follows it.
void SetProgramFolderOverride(const std::wstring& folder);
// Beside the program: where the startup manager parks the disabled entries of the user's and
// of the all-users StartUp folder (with trailing backslashes). The scans of other tools pass
// them over: what waits there belongs to a disabled startup entry.
std::wstring StartupParkingFolder();
std::wstring CommonStartupParkingFolder();

// The folder the program writes its own files into, with its trailing backslash: the logs, the
// "Registry Backup" folder, the parked startup shortcuts ("StartUp\Disabled"), the install
// monitor's reports and the duplicate finder's lists. A build or a portable copy keeps them
// beside the executable. The installed copy (its folder is the install location of the machine's
// uninstall entry, normally under Program Files, where a user cannot write) keeps them in the
// user's own <local application data>\Ostrel\Kestrune\, created on first use.
std::wstring DataFolder();
// The rule behind DataFolder: `userDataFolder` is the user's folder for the product (empty when
// Windows names none).
std::wstring ChooseDataFolder(bool installedCopy, const std::wstring& programFolder, const std::wstring& userDataFolder);
// True when the program folder is the install location of the machine's uninstall entry.
bool IsInstalledCopy();
bool IsInstallLocation(const std::wstring& programFolder, const std::wstring& installLocation);
// <local application data>\Ostrel\Kestrune\ of the user running the program; empty when
// Windows names no such folder.
std::wstring UserDataFolder();
// The uninstall entry the installer writes (under HKEY_LOCAL_MACHINE, 64-bit view).
inline constexpr const wchar_t* kInstalledEntryKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestrune";
// Its "InstallLocation", or empty.
std::wstring InstalledLocation();

// Path helpers on Windows paths.
std::wstring IncludeTrailingBackslash(const std::wstring& path);
std::wstring ExcludeTrailingBackslash(const std::wstring& path);
std::wstring ExtractFilePath(const std::wstring& path);   // up to and including the last '\' or ':'
std::wstring ExtractFileName(const std::wstring& path);
std::wstring ExtractFileExt(const std::wstring& path);    // with the dot, or empty
// The drive part of a path with a trailing backslash: "X:\" or "\\server\share\"; empty when
// the path has neither.
std::wstring DriveRootOf(const std::wstring& path);
bool FileExists(const std::wstring& path);                 // an existing file, not a folder
bool DirectoryExists(const std::wstring& path);
