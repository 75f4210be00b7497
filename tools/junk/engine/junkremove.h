// The junk cleaner's removal, free of any window: the chosen rows go to the removal gate in
// batches, each batch's log lines are handed on together, and the session totals count only
// what was really removed.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "core/removal.h"

enum class JunkRemoval { Recycle, Delete, Move };

// One chosen row.
struct JunkRemoveItem {
    std::wstring path;        // as listed
    std::wstring within;      // the root of the walk that found it ("" when not known)
    DWORD attributes = 0;     // as listed
};

// What became of one row.
struct JunkRemoveOutcome {
    std::wstring path;
    RemovalResult result;
    bool inUse = false;       // left alone: the file is in use (or read-only)
    bool Removed() const { return result.Removed(); }
};

// The end of an "  Unable to remove" line: why the gate did not remove the file.
std::wstring RemovalFailureText(const RemovalResult& r);

class JunkRemover {
public:
    JunkRemoval Method = JunkRemoval::Recycle;
    std::wstring MoveFolder;   // the move-to folder as the user typed it
    size_t BatchSize = 256;
    // Asked before a file the recycle bin cannot take would be deleted for good; unset, it is kept.
    NotRecyclableQuestion OnNotRecyclable;
    // The protected folders; the process's set when not given.
    std::shared_ptr<const ProtectedFolders> Protected;
    // The log lines of one batch, in row order, to be written together.
    std::function<void(const std::vector<std::wstring>& lines)> OnLog;
    // One batch is done: its outcomes in row order; `first` is the index of its first item.
    std::function<void(const std::vector<JunkRemoveOutcome>& outcomes, size_t first)> OnBatchDone;

    // Session totals: the size and number of the files really removed.
    int64_t RemovedBytes = 0;
    int32_t RemovedFiles = 0;

    // Removes the items in order, batch by batch. A file is removed only through the gate, which
    // looks at it afresh; one that is in use (or read-only, as listed) stays and is reported so.
    void Remove(const std::vector<JunkRemoveItem>& items);

    // The log line of one outcome: "  Moving to recycle bin: ...", "  Permanently deleting: ...",
    // "  Relocating file: ...\r     To: ...", "  Unable to remove "...".  ...".
    std::wstring LogLine(const JunkRemoveOutcome& o) const;

private:
    void RemoveBatch(RemovalGate& gate, const std::vector<JunkRemoveItem>& items, size_t first, size_t count);
};
