// Shared helpers of every tool: special folders, the small file-system tests, dates and text. (The typed registry helpers are in core/registry.h.)
#pragma once
#include <windows.h>
#include <shtypes.h>
#include <string>
#include <vector>
#include "core/text.h"

// --- special folders and environment ----------------------------------------------------------
// The temporary folder the system names, with trailing backslash; empty when it names none
// (TMP or TEMP longer than the system takes, say), and *why then says why. Never another folder
// in its place.
std::wstring GetTempFolder(std::wstring* why = nullptr);
std::wstring GetWindowsFolder();    // without trailing backslash
std::wstring GetSystemFolder();     // without trailing backslash
std::wstring GetStartupFolder();    // "StartUp" of the user's Shell Folders, or empty
// A shell folder by its CSIDL (CSIDL_STARTMENU, ...) or by its known-folder id (FOLDERID_...),
// as the system spells it; empty when the system names none.
std::wstring ShellFolderPath(int csidl);
std::wstring KnownFolderPath(const GUID& id);
std::wstring ExpandEnvironment(const std::wstring& text);
// A folder the shell names by its CSIDL or by its known-folder id, as the system spells it;
// empty when the system names none (a folder that does not exist on this machine).
std::wstring GetShellFolder(int csidl);
std::wstring GetKnownFolder(REFKNOWNFOLDERID id);
// The folder of every user profile the machine's profile list names (its "ProfileImagePath"
// values, expanded), in the list's order; a value of another type is passed over.
std::vector<std::wstring> ProfileListFolders();
// The value of an environment variable, however long; empty when it is not set.
std::wstring GetEnvironmentText(const std::wstring& name);
bool IsAdministrator();

// --- files ------------------------------------------------------------------------------------
// In use: read-only, missing, or not to be opened exclusively for writing. The second form
// takes the attributes a folder listing already gave.
bool IsFileInUse(const std::wstring& path);
bool IsFileInUse(const std::wstring& path, DWORD attributes);
double GetLastAccessDate(const std::wstring& path);   // date-time value, 0 when unknown
bool IsFolderEmpty(const std::wstring& folder);        // folder ends with a backslash
// Deletes everything inside the folder (not the folder itself) through the removal gate
// (core/removal.h): links inside it are removed as links, never entered; a folder the gate
// refuses (see IsSafeFolderToEmpty) is not touched. True when nothing inside it is left.
// With `recycle`, files the recycle bin cannot take are kept (never deleted for good).
bool DeleteFolderContents(const std::wstring& folder, bool recycle);
// A folder whose every file may be taken (emptied, or walked for removal whatever the files'
// names): a plain absolute path that names a folder (not a link) that is neither a protected
// folder nor above one, nor a drive root, nor is or lies inside a folder that is never emptied,
// decided by the identity of the folder the system would act on (RemovalGate::
// CheckFolderToEmpty), whatever its spelling. A plainly spelled folder that does not exist
// passes. The second form answers why not (empty when it is safe).
bool IsSafeFolderToEmpty(const std::wstring& folder);
std::wstring WhyNotSafeFolderToEmpty(const std::wstring& folder);
// Why a folder may not be searched for files by name (a mask) to remove: the same without the
// rule of the never-emptied folders (RemovalGate::CheckFolder). Empty when it may.
std::wstring WhyNotSafeFolderToSearch(const std::wstring& folder);
// A path may be acted on: absolute, no wildcard characters, no "." or ".." component.
bool IsPlainAbsolutePath(const std::wstring& path);
// Case-insensitive (ordinal, upper-cased) test that `path` lies strictly inside `folder`.
bool IsPathInside(const std::wstring& path, const std::wstring& folder);

// --- date-time values: days since 30 December 1899, time of day as fraction -----------------
double SystemTimeToDateTime(const SYSTEMTIME& st);
SYSTEMTIME DateTimeToSystemTime(double value);
double NowDateTime();   // local time
