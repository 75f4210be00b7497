// The undo file: before a tool deletes a registry value or key it appends exactly what is about
// to go to a file in the registry editor's own format, so that importing the file puts back
// what was removed.
#pragma once
#include <windows.h>
#include <map>
#include <string>
#include <vector>
#include "core/registry.h"

// The text of one registry-editor file, version 5 ("Windows Registry Editor Version 5.00").
namespace regfile {
inline constexpr const wchar_t* kHeader = L"Windows Registry Editor Version 5.00";
// A quoted value name ("name") or @ for the default value. Backslash, quote, carriage return
// and line feed are escaped (\\ \" \r \n), so any name reads back as it was.
std::wstring ValueNameText(const std::wstring& name);
// The part after '=': "text", dword:0000000a, hex:.., hex(2):.., hex(7):.., hex(N):..
// `nameLength` is the length of the text before '=' (the editor wraps hex lines near 80
// columns, with a backslash and two blanks on the following lines).
std::wstring ValueDataText(const RegValue& value, size_t nameLength);
// One line: name=data (without the line break).
std::wstring ValueLine(const std::wstring& name, const RegValue& value);
// False when a key path cannot be written in a key heading: the format has no escapes there,
// so a name with a line break would not read back.
bool KeyPathWritable(const std::wstring& keyPath);
}  // namespace regfile

// A registry name for a log line: as it is when it holds no control characters, otherwise
// quoted with the escapes of the registry editor's files (\r, \n, \\, \", and \xHH for other
// control characters), so each name stays on its one line.
std::wstring OneLineName(const std::wstring& name);

// True when the file exists and starts with a registry editor header (UTF-16LE with byte order
// mark and "Windows Registry Editor Version 5.00", or the older ANSI "REGEDIT4").
bool IsRegistryEditorFile(const std::wstring& path);

// Whether the file is a whole registry editor file that can be imported: the header, then only
// key headings, value lines (quoted text, dword:, hex: and hex(n): data with their continued
// lines, deletions) and comments, and a line end at the very end. A file cut short, with NUL
// characters, stray text or a broken value is refused: `why` then says what is wrong and where,
// and nothing of it should be imported, since a half file would restore half a registry.
bool CheckRegistryEditorFile(const std::wstring& path, std::wstring& why);

// The registry root for a hive name ("HKEY_CURRENT_USER", ...), or nullptr.
HKEY RootFromName(const std::wstring& rootName);

// One value for the undo file: the key (a root and its name, a path below it) and the value's name.
struct UndoValue {
    HKEY root = nullptr;
    std::wstring rootName, keyPath, name;
};

// The file is rewritten whole with every addition (core/wholefile.h): at every moment it is the
// complete file of what was saved so far, never half an entry, and it is on the disk before the
// caller deletes anything it holds.
class RegUndoFile {
public:
    // The file is made on first use: folder + "Undo_yyyy-mm-dd_hh-nn-ss.reg" (the time of this
    // object's creation; a number is added when such a file exists already).
    explicit RegUndoFile(std::wstring folder);
    // For the program's own folder: DataFolder() + "Registry Backup\".
    static std::wstring DefaultFolder();

    // Appends the value `name` of root\keyPath as it is now. Answers false (with the reason in
    // LastError) when the value cannot be read or the file cannot be written; the caller then
    // must not delete the value.
    // A value already saved with the same type and data is not written again.
    bool AppendValue(HKEY root, const std::wstring& rootName, const std::wstring& keyPath,
                     const std::wstring& name);
    // Several values in one write of the file, before any of them is deleted. False (nothing
    // written) when one cannot be read or the file cannot be written.
    bool AppendValues(const std::vector<UndoValue>& values);
    // Appends the key with all its values and subkeys.
    bool AppendKeyTree(HKEY root, const std::wstring& rootName, const std::wstring& keyPath);

    // The full path of the file (it may not exist yet).
    const std::wstring& Path() const { return path_; }
    bool Created() const { return created_; }
    const std::wstring& LastError() const { return lastError_; }

private:
    bool Write(const std::wstring& text);
    bool AppendTree(HKEY key, const std::wstring& fullName, std::wstring& text, int depth);
    // The entry of one value as it is now, or false with LastError set.
    bool ValueEntry(const UndoValue& value, std::wstring& text, RegValue& data);
    static std::wstring SavedKey(const UndoValue& value);
    std::wstring folder_, path_, lastError_;
    std::wstring text_;                          // every entry saved so far
    std::map<std::wstring, RegValue> saved_;     // the values saved, by key and name
    bool created_ = false;
};
