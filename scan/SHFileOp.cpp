#include "scan/SHFileOp.h"
#include "core/common.h"
#include <shlobj.h>
#include <algorithm>
#include <unordered_map>

void TShellFileOp::AddFile(const std::wstring& path, const std::wstring& within) {
    AddFile(path);
    if (!within.empty()) within_.emplace_back(path, within);
}

void TShellFileOp::AddFile(const std::wstring& path) {
    if (ClearOnAdd) Clear();
    auto it = std::lower_bound(files_.begin(), files_.end(), path,
                               [](const std::wstring& a, const std::wstring& b) { return CompareTextLocale(a, b) < 0; });
    if (it != files_.end() && CompareTextLocale(*it, path) == 0) return;
    files_.insert(it, path);
}

FILEOP_FLAGS TShellFileOp::Flags(Operation op) const {
    FILEOP_FLAGS f = 0;
    if (FilesOnly) f |= FOF_FILESONLY;
    if (NoConfirmation) f |= FOF_NOCONFIRMATION;
    if (!Animate) f |= FOF_SILENT;
    if (op == Operation::Recycle) f |= FOF_ALLOWUNDO;
    if (!ProgressTitle.empty()) f |= FOF_SIMPLEPROGRESS;
    if (op == Operation::Move && AutoMakeDir) f |= FOF_NOCONFIRMMKDIR;
    if (op == Operation::Move && RenameOnCollision) f |= FOF_RENAMEONCOLLISION;
    return f;
}

std::wstring TShellFileOp::DoubleNulList(const std::vector<std::wstring>& paths) {
    std::wstring s;
    for (const auto& p : paths) {
        s += p;
        s += L'\0';
    }
    s += L'\0';
    return s;
}

std::wstring TShellFileOp::FreeTargetName(const std::wstring& folder, const std::wstring& fileName,
                                          const std::vector<std::wstring>& taken) {
    auto used = [&](const std::wstring& name) {
        for (const auto& t : taken)
            if (SameText(t, name)) return true;
        return ::GetFileAttributesW((folder + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    if (!used(fileName)) return fileName;
    size_t dot = fileName.find_last_of(L'.');
    std::wstring stem = dot == std::wstring::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    std::wstring ext = dot == std::wstring::npos || dot == 0 ? std::wstring() : fileName.substr(dot);
    for (int n = 2;; ++n) {
        std::wstring candidate = stem + L" (" + std::to_wstring(n) + L")" + ext;
        if (!used(candidate)) return candidate;
    }
}

bool TShellFileOp::Delete() { return Perform(Operation::Delete, L""); }
bool TShellFileOp::Recycle() { return Perform(Operation::Recycle, L""); }
bool TShellFileOp::MoveTo(const std::wstring& folder) { return Perform(Operation::Move, folder); }

bool TShellFileOp::WasRemoved(const std::wstring& path) const {
    for (const auto& r : results_)
        if (r.removed && SameText(r.path, path)) return true;
    return false;
}

int TShellFileOp::RemovedCount() const {
    return static_cast<int>(std::count_if(results_.begin(), results_.end(), [](const Outcome& o) { return o.removed; }));
}

bool TShellFileOp::Perform(Operation op, const std::wstring& folder) {
    results_.clear();
    if (files_.empty()) return false;
    std::vector<std::wstring> files;
    files.swap(files_);   // the list is emptied whatever happens below
    std::vector<std::pair<std::wstring, std::wstring>> within;
    within.swap(within_);
    std::unordered_map<std::wstring, std::wstring> withinOf;
    for (auto& w : within) withinOf.emplace(std::move(w.first), std::move(w.second));
    if (op == Operation::Move) destination_ = folder;
    RemovalGate gate;
    gate.OnNotRecyclable = OnNotRecyclable;
    // One batch: the gate checks every file as it would alone, but looks at each folder once and
    // hands all the files it recycles to the shell together.
    std::vector<RemovalRequest> requests;
    requests.reserve(files.size());
    for (const auto& p : files) {
        auto w = withinOf.find(p);
        requests.push_back({p, w == withinOf.end() ? std::wstring() : w->second});
    }
    std::vector<RemovalResult> results = op == Operation::Delete    ? gate.DeleteFiles(requests)
                                         : op == Operation::Recycle ? gate.RecycleFiles(requests)
                                                                    : gate.MoveFiles(requests, folder, RenameOnCollision, AutoMakeDir);
    bool aborted = false;
    for (size_t i = 0; i < files.size(); ++i) {
        Outcome o;
        o.path = files[i];
        o.result = std::move(results[i]);
        o.removed = o.result.Removed();
        o.existed = o.result.outcome != RemovalOutcome::Vanished &&
                    !(o.result.outcome == RemovalOutcome::Refused && !IsPlainAbsolutePath(files[i]));
        o.target = o.result.target;
        if (o.existed && !o.removed) aborted = true;
        results_.push_back(std::move(o));
    }
    return aborted;
}
