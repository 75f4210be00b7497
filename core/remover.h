// The one remover of the tools: the files a tool found go, the way the user chose (recycle bin,
// permanent deletion, a move into a folder), through the removal gate (core/removal.h) in
// batches. Every file gets one outcome saying what really happened and, when it stays, why in
// the gate's words; its log line is made from that outcome, and the totals count only what
// was really removed. Each window owns its remover.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "core/removal.h"

enum class RemovalMethod { Recycle, Delete, Move };

// One file to remove.
struct RemoverItem {
    std::wstring path;      // as listed
    std::wstring within;    // the folder it was found in ("" when not known): the gate refuses
                            // a file that is not inside it
    bool inUse = false;     // known to be in use: left alone and reported so
};

// What became of one file.
struct RemoverOutcome {
    std::wstring path;
    RemovalResult result;
    bool inUse = false;     // left alone because it is in use
    bool Removed() const { return result.Removed(); }
};

// Why the gate did not remove the file, in its words: "it no longer exists", or the reason of a
// refusal or failure ("Sharing violation", "the move-to folder X:\a does not exist", ...).
std::wstring RemovalWhy(const RemovalResult& r);
// The same as the end of an "  Unable to remove" line: "The file no longer exists.", "The file
// was not removed: <reason>." (refused) or "The file could not be removed: <reason>." (failed).
std::wstring RemovalFailureText(const RemovalResult& r);

class Remover {
public:
    RemovalMethod Method = RemovalMethod::Recycle;
    std::wstring MoveFolder;          // the move-to folder, as the user gave it
    bool RenameOnCollision = true;    // a taken name in the move-to folder: "name (2).ext"; false: the file stays
    bool MakeFolder = false;          // a move-to folder that does not exist is created
    // A file that stays because another program holds it open is reported in use ("This file
    // is currently in use.") instead of with the system's words.
    bool ReportInUse = false;
    size_t BatchSize = 256;
    // Asked before a file the recycle bin cannot take would be deleted for good; unset, the
    // file is kept and reported with the reason.
    NotRecyclableQuestion OnNotRecyclable;
    // The protected folders; the process's set when not given.
    std::shared_ptr<const ProtectedFolders> Protected;
    // The log line of a moved file, from its path and MoveFolder; unset: "  Relocating: <path>
    // to <folder>".
    std::function<std::wstring(const std::wstring& path, const std::wstring& folder)> MovedLine;
    // The log lines of one batch, in item order, to be written together.
    std::function<void(const std::vector<std::wstring>& lines)> OnLog;
    // One batch is done: its outcomes in item order; `first` is the index of its first item.
    std::function<void(const std::vector<RemoverOutcome>& outcomes, size_t first)> OnBatchDone;

    // Totals over every call: the size and number of the files really removed.
    int64_t RemovedBytes = 0;
    int32_t RemovedFiles = 0;

    // Removes the items in order, batch by batch; answers every outcome in item order. Each
    // file is removed only through the gate, which looks at it afresh.
    std::vector<RemoverOutcome> Remove(const std::vector<RemoverItem>& items);
    // One file.
    RemoverOutcome Remove(const std::wstring& path, const std::wstring& within = L"");

    // The log line of one outcome, from what really happened whatever was asked for:
    // "  Moving to recycle bin: <path>", "  Permanently deleting: <path>", MovedLine, or
    // "  Unable to remove "<path>".  " followed by the reason (RemovalFailureText, or "This file
    // is currently in use.").
    std::wstring LogLine(const RemoverOutcome& o) const;

private:
    void RemoveBatch(RemovalGate& gate, const std::vector<RemoverItem>& items, size_t first, size_t count,
                     std::vector<RemoverOutcome>& all);
};
