// The registry cleaner's rules and walk, free of any window: which strings are dead references,
// the depth-first key walk, the shared-DLL pass, the row captions and the removal of one row.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>
#include "core/paths.h"   // DriveRootOf

class RegUndoFile;

// True when nothing is wrong with S. Only plain absolute paths on local fixed drives (C: to Z:,
// no ';', ',' or blank) are judged: S must name an existing file or folder, or an existing file
// followed by a resource index ("...\vbscript.dll\2", "...\shell32.dll\-101"). Never changes the
// current folder. Asks the system afresh; a scan uses a ReferenceChecker instead.
bool IsValidReference(const std::wstring& s);

// IsValidReference with memory: within one scan each drive's type and each folder's and file's
// existence is asked of the system once (case ignored), so thousands of values naming the same
// folders cost one look each. Make a new one for each scan: it never notices later changes.
class ReferenceChecker {
public:
    bool IsValidReference(const std::wstring& s);
    // GetDriveTypeW of a drive root ("X:\" or "\\server\share\").
    UINT DriveType(const std::wstring& root);
    // GetFileAttributesW of a path (INVALID_FILE_ATTRIBUTES when it does not exist); a folder
    // is the same with or without its trailing backslash.
    DWORD Attributes(const std::wstring& path);

private:
    std::unordered_map<std::wstring, UINT> drives_;
    std::unordered_map<std::wstring, DWORD> paths_;
    std::wstring key_;
};

// The system's own name of an open key ("\REGISTRY\USER\S-1-5-21-...", upper case), the same
// whichever alias or link it was opened through; empty when it cannot be read.
std::wstring KeyIdentity(HKEY key);
// The identities of the current user's hive and of its classes (HKEY_CURRENT_USER and its
// Software\Classes), which HKEY_USERS shows again under the user's SID and SID_Classes.
std::vector<std::wstring> CurrentUserIdentities();

// "mm/dd/yyyy hh:mmAM" with the user's date and time separators; no conversion to local time.
std::wstring FormatKeyTime(const FILETIME& ft);

// Row images of the result list.
inline constexpr int kImgKeyRow = 17;   // the registry picture of the shared list
inline constexpr int kImgDllRow = 11;   // the file-type picture

inline constexpr const wchar_t* kSharedDllKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

struct RegRow {
    std::wstring caption;        // root name + ": " + key path
    int image = kImgKeyRow;
    std::wstring modified;       // FormatKeyTime of the key
    std::wstring valueName;
    std::wstring data;
};

// Splits a row caption into root name and key path (with a leading backslash). False when the
// caption has no ':' or names no known hive.
bool ParseRowCaption(const std::wstring& caption, std::wstring& rootName, std::wstring& keyPath, HKEY& root);

// The walk over one area. Rows are handed to OnRow as they are found.
class RegistryWalker {
public:
    // rootName is the hive name shown in the rows.
    RegistryWalker(HKEY root, std::wstring rootName) : root_(root), rootName_(std::move(rootName)) {}

    std::function<void(const RegRow&)> OnRow;
    // Before each examined string value, with the name of its key (the window shows it and
    // processes messages there).
    std::function<void(const std::wstring& keyName)> OnAnalyzing;
    // Checked after each examined value and each subkey; true ends the walk.
    std::function<bool()> StopRequested;
    // The scan's memory of drives, folders and files; the walker's own when not set.
    ReferenceChecker* Checker = nullptr;
    // Identities (KeyIdentity) of keys walked already in this scan: a subkey of the start key
    // that is one of them is an alias and is left out with everything below it. Subkeys of the
    // start key that are aliases of each other are walked once in any case, and a Classes key
    // deeper down that is a link to one of them is not followed.
    std::vector<std::wstring> KeysWalked;

    // Walks every key below startPath ("" for the hive root, "Software", ...); the values of the
    // start key itself are not examined. Answers false when the start key cannot be opened.
    bool ScanKeys(const std::wstring& startPath);
    // The shared-DLL pass over the values of keyPath: a value named by a path that is not an
    // existing file gives a row; with excludeRemote, paths on CD-ROM and network drives are
    // passed over. Answers false when the key cannot be opened.
    bool DoAnalyzeDLLs(const std::wstring& keyPath, bool excludeRemote);

private:
    bool Stop() const { return StopRequested && StopRequested(); }
    ReferenceChecker& Check() { return Checker ? *Checker : own_; }
    void Walk(HKEY key, const std::wstring& path, int depth);
    // True when the child key is an alias of a key walked (or to be walked) on its own.
    bool WalkedElsewhere(HKEY child, const std::wstring& name, int depth, std::vector<std::wstring>& seen);
    void AnalyzeValues(HKEY key, const std::wstring& path, const std::wstring& name);
    HKEY root_;
    std::wstring rootName_;
    ReferenceChecker own_;
    std::vector<std::wstring> topKeys_;
    // Reused by every key: a value's name, type and data come in one call.
    std::vector<wchar_t> nameBuf_;
    std::vector<BYTE> dataBuf_;
};

// The outcome of removing one row's value.
enum class RemoveResult { Removed, KeyMissing, ValueMissing, NotSaved, Failed };

// Deletes the value of a row after appending it to the undo file. Nothing is deleted when the
// undo record cannot be written (NotSaved). `error` receives a readable reason on failure.
RemoveResult RemoveRowValue(const RegRow& row, RegUndoFile& undo, std::wstring& error);
// Saves the values of the rows that still exist into the undo file in one write, before the
// first of them is removed (RemoveRowValue then finds each saved already). False when the undo
// file could not take them; each row is then saved on its own as it is removed.
bool SaveRowValues(const std::vector<RegRow>& rows, RegUndoFile& undo);

// --- the registry editor for whole-registry backup and restore -------------------------------
struct RegistryEditor {
    std::wstring program = L"regedit.exe";
    DWORD timeoutMs = 10 * 60 * 1000;   // a whole-registry export is slow on big registries
    // Called while waiting (the window processes its messages there).
    std::function<void()> OnWaiting;
    // Runs the editor with the parameters and waits until it ends. False (with the reason) when
    // it could not be started or did not end within the timeout.
    bool Run(HWND owner, const std::wstring& parameters, std::wstring& error) const;
};

// Exports the whole registry to `target`: written to a temporary file beside it first, checked
// (a registry editor header), then moved over the old file, so a failed export keeps the old
// backup. False with the reason on failure.
bool ExportRegistry(const RegistryEditor& editor, HWND owner, const std::wstring& target, std::wstring& error);
