#include "tools/junk/engine/junkremove.h"
#include <algorithm>
#include "core/common.h"

std::wstring RemovalFailureText(const RemovalResult& r) {
    switch (r.outcome) {
        case RemovalOutcome::Vanished: return L"The file no longer exists.";
        case RemovalOutcome::Refused: return L"The file was not removed: " + r.reason + L".";
        case RemovalOutcome::Failed: return L"The file could not be removed: " + r.reason + L".";
        default: return L"The file was not removed.";
    }
}

std::wstring JunkRemover::LogLine(const JunkRemoveOutcome& o) const {
    // The line tells what really happened, whatever removal was asked for.
    if (o.inUse) return L"  Unable to remove \"" + o.path + L"\".  This file is currently in use.";
    switch (o.result.outcome) {
        case RemovalOutcome::Deleted: return L"  Permanently deleting: " + o.path;
        case RemovalOutcome::Recycled: return L"  Moving to recycle bin: " + o.path;
        case RemovalOutcome::Moved: return L"  Relocating file: " + o.path + L"\r     To: " + MoveFolder;
        default: return L"  Unable to remove \"" + o.path + L"\".  " + RemovalFailureText(o.result);
    }
}

void JunkRemover::Remove(const std::vector<JunkRemoveItem>& items) {
    RemovalGate gate(Protected);
    gate.OnNotRecyclable = OnNotRecyclable;
    const size_t batch = std::max<size_t>(BatchSize, 1);
    for (size_t first = 0; first < items.size(); first += batch)
        RemoveBatch(gate, items, first, std::min(batch, items.size() - first));
}

namespace {

// The removal failed because another program holds the file open.
bool HeldOpen(const RemovalResult& r, const std::wstring& path) {
    if (r.outcome != RemovalOutcome::Failed) return false;
    if (r.error == ERROR_SHARING_VIOLATION || r.error == ERROR_LOCK_VIOLATION) return true;
    // The shell's answers are not always system errors: ask the file itself.
    CanonicalPath c = Canonicalize(path, PathKind::File);
    return IsFileInUse(c.ok ? c.Extended() : path);
}

}  // namespace

void JunkRemover::RemoveBatch(RemovalGate& gate, const std::vector<JunkRemoveItem>& items, size_t first, size_t count) {
    std::vector<JunkRemoveOutcome> outcomes(count);
    std::vector<RemovalRequest> requests;
    std::vector<size_t> handed;   // outcome index of each request
    for (size_t i = 0; i < count; ++i) {
        const JunkRemoveItem& item = items[first + i];
        outcomes[i].path = item.path;
        outcomes[i].result.path = item.path;
        // A read-only file cannot be opened for writing: it counts as in use and is not touched.
        if (item.attributes & FILE_ATTRIBUTE_READONLY) {
            outcomes[i].inUse = true;
            continue;
        }
        requests.push_back({item.path, item.within});
        handed.push_back(i);
    }
    std::vector<RemovalResult> results;
    if (!requests.empty()) {
        if (Method == JunkRemoval::Delete) results = gate.DeleteFiles(requests);
        else if (Method == JunkRemoval::Move) results = gate.MoveFiles(requests, MoveFolder, true, false);
        else results = gate.RecycleFiles(requests);
    }
    std::vector<std::wstring> lines;
    lines.reserve(count);
    for (size_t k = 0; k < results.size(); ++k) {
        JunkRemoveOutcome& o = outcomes[handed[k]];
        o.result = std::move(results[k]);
        o.result.path = o.path;
        if (o.result.Removed()) {
            RemovedBytes += static_cast<int64_t>(o.result.size);
            RemovedFiles += 1;
        } else {
            o.inUse = HeldOpen(o.result, o.path);
        }
    }
    for (const auto& o : outcomes) lines.push_back(LogLine(o));
    if (OnLog) OnLog(lines);
    if (OnBatchDone) OnBatchDone(outcomes, first);
}
