// Shared helpers of every tool: special folders, the small file-system tests, dates and text. (The typed registry helpers are in core/registry.h.)
#pragma once
#include <windows.h>
#include <string>
#include "core/text.h"

// --- special folders and environment ----------------------------------------------------------
std::wstring GetTempFolder();       // with trailing backslash
std::wstring GetWindowsFolder();    // without trailing backslash
std::wstring GetSystemFolder();     // without trailing backslash
std::wstring GetStartupFolder();    // "StartUp" of the user's Shell Folders, or empty
std::wstring ExpandEnvironment(const std::wstring& text);
bool IsAdministrator();

// --- files ------------------------------------------------------------------------------------
// In use: read-only, missing, or not to be opened exclusively for writing. The second form
// takes the attributes a folder listing already gave.
bool IsFileInUse(const std::wstring& path);
bool IsFileInUse(const std::wstring& path, DWORD attributes);
double GetLastAccessDate(const std::wstring& path);   // date-time value, 0 when unknown
bool IsFolderEmpty(const std::wstring& folder);        // folder ends with a backslash
// Deletes everything inside the folder (not the folder itself) through the shell, silently.
// Refuses (answers false, touches nothing) a folder that IsSafeFolderToEmpty rejects.
bool DeleteFolderContents(const std::wstring& folder, bool recycle);
// A folder whose contents may be emptied wholesale: an absolute local path (X:\...) with no
// wildcard, no ".." and no control characters, that is not a drive root, the Windows or system
// folder (or above them), the Program Files folders, the user-profile root or any profile root.
bool IsSafeFolderToEmpty(const std::wstring& folder);
// A path may be acted on: absolute, no wildcard characters, no "." or ".." component.
bool IsPlainAbsolutePath(const std::wstring& path);
// Case-insensitive (ordinal, upper-cased) test that `path` lies strictly inside `folder`.
bool IsPathInside(const std::wstring& path, const std::wstring& folder);

// --- date-time values: days since 30 December 1899, time of day as fraction -----------------
double SystemTimeToDateTime(const SYSTEMTIME& st);
SYSTEMTIME DateTimeToSystemTime(double value);
double NowDateTime();   // local time
