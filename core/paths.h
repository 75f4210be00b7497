// The program folder: where the executable lives, and with it the logs, backups and reports.
#pragma once
#include <string>

// The folder of the running executable, with its trailing backslash.
std::wstring ProgramFolder();
// Tests point the program folder at a scratch folder; an empty text restores the real one.
void SetProgramFolderOverride(const std::wstring& folder);
// Beside the program: where the startup manager parks the disabled entries of the user's and
// of the all-users StartUp folder (with trailing backslashes). The scans of other tools pass
// them over: what waits there belongs to a disabled startup entry.
std::wstring StartupParkingFolder();
std::wstring CommonStartupParkingFolder();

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
