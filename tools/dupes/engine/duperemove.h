// The duplicate finder's removal decisions, free of any window: which of the selected files may
// go. The last remaining copy of a group is always kept, and a file goes only when another
// member of its group stays that is a different file of the same size (and, for a list reloaded
// from an earlier session, of the same content, compared byte by byte).
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "tools/dupes/engine/dupelists.h"

enum class RemovalVerdict {
    Remove,           // another copy stays: may be removed
    Gone,             // no longer exists: its row goes, nothing is removed or counted
    KeptLastCopy,     // every other copy is gone or selected as well: kept
    KeptUnverified,   // no other member still holds the same content: kept
};

struct RemovalDecision {
    size_t row = 0;
    std::wstring path;
    uint64_t size = 0;
    RemovalVerdict verdict = RemovalVerdict::Remove;
};

// One decision per selected file row (other rows are passed over), in row order. `reloaded`:
// the rows come from a result file of an earlier session, so contents are compared again.
std::vector<RemovalDecision> PlanRemoval(const std::vector<ResultRow>& rows, const std::vector<size_t>& selected,
                                         bool reloaded);

// Files whose viewer would run them (programs, scripts, shortcuts, registry files, ...).
bool IsRunnableFile(const std::wstring& path);
