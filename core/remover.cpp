#include "core/remover.h"
#include <algorithm>
#include <iterator>
#include "core/common.h"

std::wstring RemovalWhy(const RemovalResult& r) {
    switch (r.outcome) {
        case RemovalOutcome::Vanished: return L"it no longer exists";
        case RemovalOutcome::Refused:
        case RemovalOutcome::Failed: return r.reason.empty() ? std::wstring(L"the system did not say why") : r.reason;
        default: return std::wstring();
    }
}

std::wstring RemovalFailureText(const RemovalResult& r) {
    switch (r.outcome) {
        case RemovalOutcome::Vanished: return L"The file no longer exists.";
        case RemovalOutcome::Refused: return L"The file was not removed: " + RemovalWhy(r) + L".";
        case RemovalOutcome::Failed: return L"The file could not be removed: " + RemovalWhy(r) + L".";
        default: return L"The file was not removed.";
    }
}

std::wstring Remover::LogLine(const RemoverOutcome& o) const {
    if (o.inUse) return L"  Unable to remove \"" + o.path + L"\".  This file is currently in use.";
    switch (o.result.outcome) {
        case RemovalOutcome::Deleted: return L"  Permanently deleting: " + o.path;
        case RemovalOutcome::Recycled: return L"  Moving to recycle bin: " + o.path;
        case RemovalOutcome::Moved:
            return MovedLine ? MovedLine(o.path, MoveFolder) : L"  Relocating: " + o.path + L" to " + MoveFolder;
        default: return L"  Unable to remove \"" + o.path + L"\".  " + RemovalFailureText(o.result);
    }
}

std::vector<RemoverOutcome> Remover::Remove(const std::vector<RemoverItem>& items) {
    std::vector<RemoverOutcome> all;
    all.reserve(items.size());
    RemovalGate gate(Protected);
    gate.OnNotRecyclable = OnNotRecyclable;
    const size_t batch = std::max<size_t>(BatchSize, 1);
    for (size_t first = 0; first < items.size(); first += batch)
        RemoveBatch(gate, items, first, std::min(batch, items.size() - first), all);
    return all;
}

RemoverOutcome Remover::Remove(const std::wstring& path, const std::wstring& within) {
    return Remove(std::vector<RemoverItem>{{path, within}}).front();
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

void Remover::RemoveBatch(RemovalGate& gate, const std::vector<RemoverItem>& items, size_t first, size_t count,
                          std::vector<RemoverOutcome>& all) {
    std::vector<RemoverOutcome> outcomes(count);
    std::vector<RemovalRequest> requests;
    std::vector<size_t> handed;   // outcome index of each request
    for (size_t i = 0; i < count; ++i) {
        const RemoverItem& item = items[first + i];
        outcomes[i].path = item.path;
        outcomes[i].result.path = item.path;
        if (item.inUse) {
            outcomes[i].inUse = true;
            continue;
        }
        requests.push_back({item.path, item.within});
        handed.push_back(i);
    }
    std::vector<RemovalResult> results;
    if (!requests.empty()) {
        if (Method == RemovalMethod::Delete) results = gate.DeleteFiles(requests);
        else if (Method == RemovalMethod::Move) results = gate.MoveFiles(requests, MoveFolder, RenameOnCollision, MakeFolder);
        else results = gate.RecycleFiles(requests);
    }
    for (size_t k = 0; k < results.size(); ++k) {
        RemoverOutcome& o = outcomes[handed[k]];
        o.result = std::move(results[k]);
        o.result.path = o.path;
        if (o.result.Removed()) {
            RemovedBytes += static_cast<int64_t>(o.result.size);
            RemovedFiles += 1;
        } else if (ReportInUse) {
            o.inUse = HeldOpen(o.result, o.path);
        }
    }
    if (OnLog) {
        std::vector<std::wstring> lines;
        lines.reserve(count);
        for (const auto& o : outcomes) lines.push_back(LogLine(o));
        OnLog(lines);
    }
    if (OnBatchDone) OnBatchDone(outcomes, first);
    all.insert(all.end(), std::make_move_iterator(outcomes.begin()), std::make_move_iterator(outcomes.end()));
}
