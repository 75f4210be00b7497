// Shared pieces of the tool windows: the checked folder and mask lists with descriptions, and
// the messages several tools show.
#pragma once
#ifdef KES_WINDOW_FREE
#error "the foundation, the scanner and the engines never include windows"
#endif
#include <windows.h>
#include <string>

namespace ui { class ListView; }

// --- checked lists with descriptions ----------------------------------------------------------
// Column 0 holds the item text, column 1 the description. Stored under key K (a full path under
// HKEY_CURRENT_USER): K: text -> DWORD 1/0; K\Desc: text -> description (" " when none).
// Answers false when K does not exist: the list keeps its built-in rows, all checked.
// imageIndex: a picture of the shared 16-pixel list (CommonImage, widgets/commontools.h).
bool LoadCheckedList(ui::ListView& list, const std::wstring& key, int imageIndex);
void SaveCheckedList(ui::ListView& list, const std::wstring& key);
// The folder chooser, then AddFolderItem with the chosen folder (checked).
void AddOrEditFolder(ui::ListView& list, bool edit, int imageIndex);
void AddFolderItem(ui::ListView& list, const std::wstring& folder, bool checked, bool edit, int imageIndex);
void CheckAllItems(ui::ListView& list, bool state);
void DeleteSelectedItem(ui::ListView& list);
// Checks every fixed-disk row of a drive list when key has no subkey `subkey` yet. The drive
// letter is read from the row caption, which ends with "(X:)".
void CheckFixedDrivesOnFirstUse(const std::wstring& key, const std::wstring& subkey, ui::ListView& drives);

// --- messages ---------------------------------------------------------------------------------
void ShowRegistryAccessError();
// Opens a file, folder or address with the shell (verb "open" or another); when that fails, says
// so in a message naming it and the system's reason, and answers false.
bool OpenFileOrSay(const std::wstring& path, const std::wstring& verb = L"open", const std::wstring& params = L"");
// Opens a plain-text file (a log, a report) with the program associated with it, else with the
// system's text editor; when the file is gone or both fail, says why and answers false.
bool OpenTextFileOrSay(const std::wstring& path);
// Shows a file for viewing: with the quick viewer of old systems when it is there, else with the
// program associated with the file; a failure is said as OpenFileOrSay does.
bool ViewFileOrSay(const std::wstring& path);
// False (after a message naming the characters a file name cannot hold) when text holds one.
bool IsValidFileName(const std::wstring& text, const std::wstring& label);
