// The stored junk task the unattended-run tests use: only drive X:, only "*.tmp", no temp
// folder, no zero-length files, no age test, no confirmation, empty folder lists.
#pragma once
#include <vector>
#include "core/registry.h"
#include "tools/junk/engine/junkrules.h"

inline void StoreScratchJunkTask() {
    std::vector<ScanTypeRow> types{{L"*.tmp", L"Temporary files", true}};
    WriteRegString(kJunkKey, L"ScanFor", FormatScanFor(types));
    WriteRegString(kJunkKey, L"ScanDesc", FormatScanDesc(types));
    WriteRegString(kJunkKey, L"Drives", L"X");
    for (const wchar_t* box : {L"cbTemp", L"cbZeroLength", L"cbDays", L"cbConfirm"}) WriteRegInteger(kJunkPosKey, box, 0);
    OpenKey(HKEY_CURRENT_USER, NormalizeKeyPath(kJunkFoldersKey), true);
    OpenKey(HKEY_CURRENT_USER, NormalizeKeyPath(kJunkExcludedKey), true);
}
