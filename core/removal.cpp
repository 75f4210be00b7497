#include "core/removal.h"
#include "core/freename.h"

#include <shellapi.h>
#include <shlobj.h>
#include <algorithm>
#include <unordered_map>
#include "core/errors.h"
#include "core/proclock.h"
#include "core/text.h"
#include "core/winhandle.h"

namespace {

// The system's text for an error without its closing full stop: a result's reason is a phrase.
std::wstring ErrorPhrase(DWORD code) {
    std::wstring text = SystemErrorText(code);
    while (!text.empty() && (text.back() == L'.' || text.back() == L' ')) text.pop_back();
    return text;
}

bool IsGoneError(DWORD e) { return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND; }

// Every start of the program takes this lock around the shell's recycle call (see RecycleBatch).
const wchar_t* const kRecycleLockName = L"Recycle";

// The listing's attributes of one item: under Wine only a listing marks a link to a folder.
DWORD ListedAttributes(const std::wstring& extended) {
    WIN32_FIND_DATAW fd;
    FindHandle h(::FindFirstFileExW(extended.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
    return h.valid() ? fd.dwFileAttributes : 0;
}

// An entry of a folder listing, by its upper-cased name.
struct ListedItem {
    DWORD attributes = 0;
    uint64_t size = 0;
    bool unique = true;   // no other entry has the same name but for case
};

// Every entry of a folder (one listing instead of one lookup per file).
std::unordered_map<std::wstring, ListedItem> ListFolder(const std::wstring& folder) {
    std::unordered_map<std::wstring, ListedItem> out;
    CanonicalPath c = Canonicalize(folder, PathKind::Folder);
    if (!c.ok) return out;
    WIN32_FIND_DATAW fd;
    FindHandle h(::FindFirstFileExW((c.Extended() + (c.isRoot ? L"*" : L"\\*")).c_str(), FindExInfoBasic, &fd,
                                    FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!h.valid()) return out;
    do {
        ListedItem item;
        item.attributes = fd.dwFileAttributes;
        item.size = (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        auto [it, added] = out.emplace(UpperCase(fd.cFileName), item);
        if (!added) it->second.unique = false;
    } while (::FindNextFileW(h.get(), &fd));
    return out;
}

// The listing of one item (its exact name: the path has no wildcard, the gate refused those).
bool ListExact(const CanonicalPath& item, ListedItem& out) {
    WIN32_FIND_DATAW fd;
    FindHandle h(::FindFirstFileExW(item.Extended().c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
    if (!h.valid() || UpperCase(fd.cFileName) != UpperCase(item.Name())) return false;
    out.attributes = fd.dwFileAttributes;
    out.size = (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    return true;
}

// Hands the files to the shell's recycle bin in one call, silently. The shell takes no "\\?\"
// paths: the gate checked that it names each of them exactly.
int ShellRecycle(const std::vector<std::wstring>& paths, bool* aborted = nullptr) {
    std::wstring from;
    for (const auto& p : paths) {
        from += p;
        from.push_back(L'\0');
    }
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR;
    int rc = ::SHFileOperationW(&op);
    if (aborted) *aborted = op.fAnyOperationsAborted != FALSE;
    return rc;
}

RemovalResult Make(const std::wstring& given, RemovalOutcome outcome, const std::wstring& reason = L"", DWORD error = 0) {
    RemovalResult r;
    r.path = given;
    r.outcome = outcome;
    r.reason = reason;
    r.error = error;
    return r;
}

RemovalResult Failure(const std::wstring& given, DWORD error) {
    if (IsGoneError(error)) return Make(given, RemovalOutcome::Vanished);
    return Make(given, RemovalOutcome::Failed, ErrorPhrase(error), error);
}

}  // namespace

// --- results ---------------------------------------------------------------------------------------

std::wstring DescribeOutcome(const RemovalResult& r) {
    switch (r.outcome) {
        case RemovalOutcome::Deleted: return L"removed permanently";
        case RemovalOutcome::Recycled: return L"moved to the recycle bin";
        case RemovalOutcome::Moved: return L"moved to " + r.target;
        case RemovalOutcome::Refused: return L"refused: " + r.reason;
        case RemovalOutcome::Failed: return L"failed: " + r.reason;
        case RemovalOutcome::Vanished: return L"already gone";
    }
    return std::wstring();
}

size_t EmptyFolderResult::RemovedCount() const {
    return static_cast<size_t>(std::count_if(items.begin(), items.end(), [](const RemovalResult& r) { return r.Removed(); }));
}

size_t EmptyFolderResult::FailedCount() const {
    return static_cast<size_t>(std::count_if(items.begin(), items.end(), [](const RemovalResult& r) {
        return r.outcome == RemovalOutcome::Failed || r.outcome == RemovalOutcome::Refused;
    }));
}

// --- the gate ----------------------------------------------------------------------------------------

// CheckWithin's answers, learned once per call and reused for each of its files.
struct RemovalGate::BatchCache {
    // The answer for the files of one folder meant to be in one folder: by that folder as the
    // caller gave it, then by the canonical folder that holds the files.
    std::unordered_map<std::wstring, std::unordered_map<std::wstring, std::wstring>> byFolder;
    // A folder the files were meant to be in, by its upper-cased canonical path.
    struct Within {
        std::optional<FileId> id;   // nothing: it does not exist
        // The answer for every folder passed on the way up to it, by upper-cased canonical path.
        std::unordered_map<std::wstring, std::wstring> passed;
    };
    std::unordered_map<std::wstring, Within> within;
};

struct RemovalGate::Admitted {
    size_t index;
    CanonicalPath item;
    ItemInfo info;
    bool gone = false;   // gone before the shell's call: someone else removed it
};

RemovalGate::RemovalGate() : set_(ProtectedFolders::ForThisProcess()) {}

RemovalGate::RemovalGate(std::shared_ptr<const ProtectedFolders> set)
    : set_(set ? std::move(set) : ProtectedFolders::ForThisProcess()) {}

RemovalResult RemovalGate::Delete(const std::wstring& path, const std::wstring& within) {
    return Act(Action::Delete, path, within, L"", false, false);
}

RemovalResult RemovalGate::Recycle(const std::wstring& path, const std::wstring& within) {
    return Act(Action::Recycle, path, within, L"", false, false);
}

RemovalResult RemovalGate::Move(const std::wstring& path, const std::wstring& folder, const std::wstring& within,
                                bool renameOnCollision, bool makeFolder) {
    return Act(Action::Move, path, within, folder, renameOnCollision, makeFolder);
}

std::wstring RemovalGate::CheckWithin(const CanonicalPath& item, const std::wstring& within, BatchCache& cache) {
    // Files of one folder meant for one folder get one answer.
    std::unordered_map<std::wstring, std::wstring>& answers = cache.byFolder[within];
    const std::wstring folder = item.Parent();
    if (auto it = answers.find(folder); it != answers.end()) return it->second;
    std::wstring answer = CheckWithinSlow(item, within, cache);
    answers.emplace(folder, answer);
    return answer;
}

std::wstring RemovalGate::CheckWithinSlow(const CanonicalPath& item, const std::wstring& within, BatchCache& cache) {
    CanonicalPath w = Canonicalize(within, PathKind::Folder);
    if (!w.ok) return L"the folder it was to be in is " + w.reason;
    // The folder's identity is looked up once per call.
    auto [entry, first] = cache.within.try_emplace(UpperCase(w.path));
    BatchCache::Within& wanted = entry->second;
    if (first)
        if (auto info = QueryItem(w.Extended())) wanted.id = info->id;
    if (!wanted.id) return L"the folder it was to be in does not exist";
    // Up from the item's folder until the folder itself, a link, or the root. Every folder
    // passed on the way gets the same answer, so a sibling stops where this walk went before.
    std::vector<std::wstring> passed;
    std::wstring answer;
    bool known = false;
    CanonicalPath p = Canonicalize(item.Parent(), PathKind::Folder);
    while (p.ok) {
        std::wstring key = UpperCase(p.path);
        if (auto it = wanted.passed.find(key); it != wanted.passed.end()) {
            answer = it->second;
            known = true;
            break;
        }
        passed.push_back(std::move(key));
        auto info = QueryItem(p.Extended());
        if (!info) {
            answer = L"its folder cannot be read";
            known = true;
            break;
        }
        if (info->id == *wanted.id) {
            known = true;
            break;
        }
        if (info->IsLink() || (ListedAttributes(p.Extended()) & FILE_ATTRIBUTE_REPARSE_POINT)) {
            answer = L"it is reached through a link";
            known = true;
            break;
        }
        if (p.isRoot) break;
        p = Canonicalize(p.Parent(), PathKind::Folder);
    }
    if (!known) answer = L"it is not inside " + w.path;
    for (const auto& k : passed) wanted.passed.emplace(k, answer);
    return answer;
}

std::optional<RemovalResult> RemovalGate::Admit(const std::wstring& given, const std::wstring& within,
                                                CanonicalPath& item, ItemInfo& info, BatchCache& cache) {
    item = Canonicalize(given, PathKind::File);
    if (!item.ok) return Make(given, RemovalOutcome::Refused, item.reason);
    if (item.isRoot) return Make(given, RemovalOutcome::Refused, L"a drive root");
    DWORD error = 0;
    auto queried = QueryItem(item.Extended(), &error);
    if (!queried) return Failure(given, error);
    info = *queried;
    info.attributes |= ListedAttributes(item.Extended()) & FILE_ATTRIBUTE_REPARSE_POINT;
    if (info.IsFolder() && !info.IsLink())
        return Make(given, RemovalOutcome::Refused, L"a folder (only files are removed one by one)");
    if (std::wstring why = set_->Check(item, info); !why.empty()) return Make(given, RemovalOutcome::Refused, why);
    if (!within.empty()) {
        if (std::wstring why = CheckWithin(item, within, cache); !why.empty())
            return Make(given, RemovalOutcome::Refused, why);
    }
    return std::nullopt;
}

RemovalResult RemovalGate::RemoveEmptyFolder(const std::wstring& given, const std::wstring& within) {
    CanonicalPath item = Canonicalize(given, PathKind::Folder);
    if (!item.ok) return Make(given, RemovalOutcome::Refused, item.reason);
    if (item.isRoot) return Make(given, RemovalOutcome::Refused, L"a drive root");
    DWORD error = 0;
    auto info = QueryItem(item.Extended(), &error);
    if (!info) return Failure(given, error);
    info->attributes |= ListedAttributes(item.Extended()) & FILE_ATTRIBUTE_REPARSE_POINT;
    if (!info->IsFolder()) return Make(given, RemovalOutcome::Refused, L"not a folder");
    if (info->IsLink()) return Make(given, RemovalOutcome::Refused, L"a link is not removed as a folder");
    if (std::wstring why = set_->Check(item, *info); !why.empty()) return Make(given, RemovalOutcome::Refused, why);
    if (!within.empty()) {
        BatchCache cache;
        if (std::wstring why = CheckWithin(item, within, cache); !why.empty())
            return Make(given, RemovalOutcome::Refused, why);
    }
    // The system removes only an empty folder: one that holds anything stays, with its reason.
    if (!::RemoveDirectoryW(item.Extended().c_str())) return Failure(given, ::GetLastError());
    return Make(given, RemovalOutcome::Deleted);
}

RemovalResult RemovalGate::Act(Action action, const std::wstring& given, const std::wstring& within,
                               const std::wstring& folder, bool renameOnCollision, bool makeFolder) {
    CanonicalPath item;
    ItemInfo info;
    BatchCache cache;
    if (auto refused = Admit(given, within, item, info, cache)) return *refused;
    if (action == Action::Delete) return DeleteItem(item, info, given);
    if (action == Action::Recycle) return RecycleItem(item, info, given);
    return MoveItem(item, info, given, folder, renameOnCollision, makeFolder);
}

std::vector<RemovalResult> RemovalGate::DeleteFiles(const std::vector<RemovalRequest>& files) {
    return ActOnFiles(Action::Delete, files, L"", false, false);
}

std::vector<RemovalResult> RemovalGate::RecycleFiles(const std::vector<RemovalRequest>& files) {
    return ActOnFiles(Action::Recycle, files, L"", false, false);
}

std::vector<RemovalResult> RemovalGate::MoveFiles(const std::vector<RemovalRequest>& files, const std::wstring& folder,
                                                  bool renameOnCollision, bool makeFolder) {
    return ActOnFiles(Action::Move, files, folder, renameOnCollision, makeFolder);
}

std::vector<RemovalResult> RemovalGate::ActOnFiles(Action action, const std::vector<RemovalRequest>& files,
                                                   const std::wstring& folder, bool renameOnCollision,
                                                   bool makeFolder) {
    BatchCache cache;
    std::vector<RemovalResult> results(files.size());
    std::vector<Admitted> toRecycle;
    // A folder with several of the files is listed once; a file alone in its folder is looked up.
    std::vector<CanonicalPath> items(files.size());
    std::unordered_map<std::wstring, size_t> perFolder;
    for (size_t i = 0; i < files.size(); ++i) {
        items[i] = Canonicalize(files[i].path, PathKind::File);
        if (items[i].ok && !items[i].isRoot) ++perFolder[items[i].Parent()];
    }
    std::unordered_map<std::wstring, std::unordered_map<std::wstring, ListedItem>> listings;
    for (const auto& [folder, count] : perFolder)
        if (count >= 4) listings.emplace(folder, ListFolder(folder));
    for (size_t i = 0; i < files.size(); ++i) {
        const std::wstring& given = files[i].path;
        CanonicalPath item = items[i];
        ItemInfo info;
        std::optional<RemovalResult> refused;
        const ListedItem* listed = nullptr;
        ListedItem exact;
        if (item.ok && !item.isRoot) {
            auto l = listings.find(item.Parent());
            if (l != listings.end()) {
                auto e = l->second.find(UpperCase(item.Name()));
                if (e != l->second.end() && e->second.unique) listed = &e->second;
            } else if (ListExact(item, exact)) {
                listed = &exact;
            }
        }
        if (listed && !(listed->attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // A file (or a link to a file): no protected folder can be it, so its listing is
            // all the gate needs to know; the folder checks are those of Admit.
            info.attributes = listed->attributes;
            info.size = listed->size;
            if (!files[i].within.empty())
                if (std::wstring why = CheckWithin(item, files[i].within, cache); !why.empty())
                    refused = Make(given, RemovalOutcome::Refused, why);
        } else {
            refused = Admit(given, files[i].within, item, info, cache);
        }
        if (refused) {
            results[i] = *refused;
            continue;
        }
        if (action == Action::Delete) {
            results[i] = DeleteItem(item, info, given);
        } else if (action == Action::Move) {
            results[i] = MoveItem(item, info, given, folder, renameOnCollision, makeFolder);
        } else {
            std::wstring why = Probe ? Probe(item, info) : PlatformRecycleProbe(item, info);
            if (!why.empty())
                results[i] = RecycleItem(item, info, given);   // asks, keeps or refuses as for one file
            else
                toRecycle.push_back({i, std::move(item), info});
        }
    }
    if (!toRecycle.empty()) RecycleBatch(toRecycle, files, results);
    return results;
}

void RemovalGate::RecycleBatch(std::vector<Admitted>& admitted, const std::vector<RemovalRequest>& files,
                               std::vector<RemovalResult>& results) {
    // The shell takes the lot in one call. Another start of the program may be removing the
    // same files: what is still there is looked at under the lock every start takes for this
    // call, so a file gone by then was removed by someone else and is reported Vanished, and a
    // file gone after the call went with it. (The shell would also refuse the whole call for one
    // missing file, and report a missing file's recycling as its own failure.)
    // One listing of each folder that holds several of the files (a name still listed in any
    // letter case counts as there); the others are looked up one by one, and so are the files of
    // a folder whose listing came back empty, which may have failed.
    using Listings = std::unordered_map<std::wstring, std::unordered_map<std::wstring, ListedItem>>;
    auto listFolders = [&] {
        std::unordered_map<std::wstring, size_t> perFolder;
        for (const auto& a : admitted) ++perFolder[a.item.Parent()];
        Listings listed;
        for (const auto& [f, count] : perFolder)
            if (count >= 4)
                if (auto listing = ListFolder(f); !listing.empty()) listed.emplace(f, std::move(listing));
        return listed;
    };
    auto present = [](const Admitted& a, const Listings& listed) {
        auto l = listed.find(a.item.Parent());
        return l != listed.end() ? l->second.count(UpperCase(a.item.Name())) > 0
                                 : ::GetFileAttributesW(a.item.Extended().c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    int rc = 0;
    bool alone = false;
    {
        ProcessLock turn(kRecycleLockName, kRemovalLockWaitMs);
        alone = turn.Held();
        auto before = listFolders();
        std::vector<std::wstring> paths;
        for (auto& a : admitted) {
            a.gone = !present(a, before);
            if (a.gone) results[a.index] = Make(files[a.index].path, RemovalOutcome::Vanished);
            else paths.push_back(a.item.path);
        }
        if (!paths.empty()) rc = ShellRecycle(paths);
    }
    // What is left is seen the same way: a file still there is then tried on its own.
    auto after = listFolders();
    for (auto& a : admitted) {
        if (a.gone) continue;
        const std::wstring& given = files[a.index].path;
        if (present(a, after)) {
            // Still there: the shell may have stopped at another file; this one on its own says why.
            results[a.index] = RecycleItem(a.item, a.info, given);
            continue;
        }
        // Without the lock a failed call leaves it open who took a file that is gone: it is not
        // counted as this call's.
        if (rc != 0 && !alone) {
            results[a.index] = Make(given, RemovalOutcome::Vanished);
            continue;
        }
        RemovalResult r = Make(given, RemovalOutcome::Recycled);
        r.size = a.info.size;
        results[a.index] = std::move(r);
    }
}

RemovalResult RemovalGate::MoveItem(const CanonicalPath& item, const ItemInfo& infoIn, const std::wstring& given,
                                    const std::wstring& folder, bool renameOnCollision, bool makeFolder) {
    const ItemInfo* info = &infoIn;
    // A move: into an existing folder (or one made now), never over another file.
    if (info->IsLink()) return Make(given, RemovalOutcome::Refused, L"a link is not moved");
    if (folder.empty()) return Make(given, RemovalOutcome::Refused, L"no move-to folder was chosen");
    CanonicalPath dest = Canonicalize(folder, PathKind::Folder);
    if (!dest.ok) return Make(given, RemovalOutcome::Refused, L"the move-to folder is " + dest.reason);
    auto destInfo = QueryItem(dest.Extended());
    if (!destInfo && makeFolder && ::SHCreateDirectoryExW(nullptr, dest.path.c_str(), nullptr) == ERROR_SUCCESS)
        destInfo = QueryItem(dest.Extended());
    if (!destInfo || !destInfo->IsFolder())
        return Make(given, RemovalOutcome::Refused, L"the move-to folder " + dest.path + L" does not exist");
    if (destInfo->IsLink() || (ListedAttributes(dest.Extended()) & FILE_ATTRIBUTE_REPARSE_POINT))
        return Make(given, RemovalOutcome::Refused, L"the move-to folder is a link");
    if (auto parent = QueryItem(Canonicalize(item.Parent(), PathKind::Folder).Extended()); parent && parent->id == destInfo->id)
        return Make(given, RemovalOutcome::Refused, L"it is already in the move-to folder");
    const std::wstring destBase = dest.path + (dest.isRoot ? L"" : L"\\");
    std::wstring name = item.Name();
    auto taken = [&](const std::wstring& n) {
        CanonicalPath t = Canonicalize(destBase + n, PathKind::File);
        return !t.ok || ::GetFileAttributesW(t.Extended().c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    if (taken(name)) {
        if (!renameOnCollision) return Make(given, RemovalOutcome::Refused, L"the move-to folder holds a file of that name");
        name = FreeName(name, taken);
    }
    CanonicalPath target = Canonicalize(destBase + name, PathKind::File);
    if (!::MoveFileExW(item.Extended().c_str(), target.Extended().c_str(), MOVEFILE_COPY_ALLOWED))
        return Failure(given, ::GetLastError());
    RemovalResult r = Make(given, RemovalOutcome::Moved);
    r.target = target.path;
    r.size = info->size;
    return r;
}

RemovalResult RemovalGate::DeleteItem(const CanonicalPath& item, const ItemInfo& info, const std::wstring& given) {
    const std::wstring ext = item.Extended();
    BOOL ok;
    if (info.IsLink() && info.IsFolder()) {
        ok = ::RemoveDirectoryW(ext.c_str());   // the link only, never what it points to
    } else {
        // A read-only file is removed like any other; it keeps its attribute if that fails.
        if ((info.attributes & FILE_ATTRIBUTE_READONLY) && !RemoveReadOnly)
            return Make(given, RemovalOutcome::Failed, L"the file is read-only", ERROR_ACCESS_DENIED);
        if (info.attributes & FILE_ATTRIBUTE_READONLY)
            ::SetFileAttributesW(ext.c_str(), info.attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        ok = ::DeleteFileW(ext.c_str());
        if (!ok && (info.attributes & FILE_ATTRIBUTE_READONLY)) {
            DWORD e = ::GetLastError();
            ::SetFileAttributesW(ext.c_str(), info.attributes);
            ::SetLastError(e);
        }
    }
    if (!ok) {
        DWORD e = ::GetLastError();
        RemovalResult r = Failure(given, e ? e : ERROR_ACCESS_DENIED);
        if (r.outcome == RemovalOutcome::Failed && info.IsLink()) r.reason = L"a link that cannot be removed: " + r.reason;
        return r;
    }
    if (::GetFileAttributesW(ext.c_str()) != INVALID_FILE_ATTRIBUTES)
        return Make(given, RemovalOutcome::Failed, L"still there after its removal", ERROR_ACCESS_DENIED);
    RemovalResult r = Make(given, RemovalOutcome::Deleted);
    r.size = info.size;
    return r;
}

RemovalResult RemovalGate::RecycleItem(const CanonicalPath& item, const ItemInfo& info, const std::wstring& given) {
    std::wstring why = Probe ? Probe(item, info) : PlatformRecycleProbe(item, info);
    if (!why.empty()) {
        NotRecyclableChoice choice = OnNotRecyclable ? OnNotRecyclable(item.path, why) : NotRecyclableChoice::Keep;
        if (choice == NotRecyclableChoice::Keep)
            return Make(given, RemovalOutcome::Refused, why + L": it would be deleted for good, so it was kept");
        return DeleteItem(item, info, given);   // reported as deleted, never as recycled
    }
    bool aborted = false;
    const std::wstring ext = item.Extended();
    int rc = 0;
    bool alone = false;
    {
        // As for a batch: a file gone before the shell's call was removed by someone else, and
        // the shell's "recycling" of a missing file is no removal of this program's.
        ProcessLock turn(kRecycleLockName, kRemovalLockWaitMs);
        alone = turn.Held();
        if (::GetFileAttributesW(ext.c_str()) == INVALID_FILE_ATTRIBUTES) {
            DWORD e = ::GetLastError();
            if (IsGoneError(e)) return Make(given, RemovalOutcome::Vanished);
        }
        rc = ShellRecycle({item.path}, &aborted);
    }
    if (::GetFileAttributesW(ext.c_str()) != INVALID_FILE_ATTRIBUTES) {
        DWORD e = rc ? static_cast<DWORD>(rc) : ERROR_ACCESS_DENIED;
        RemovalResult r = Make(given, RemovalOutcome::Failed, L"the recycle bin refused it", e);
        if (aborted) r.reason = L"the recycle bin refused it (aborted)";
        return r;
    }
    if (rc != 0 && !alone) return Make(given, RemovalOutcome::Vanished);
    RemovalResult r = Make(given, RemovalOutcome::Recycled);
    r.size = info.size;
    return r;
}

RemovalGate::FolderVerdict RemovalGate::CheckFolderInfo(const std::wstring& folder, CanonicalPath& c, ItemInfo& info) {
    c = Canonicalize(folder, PathKind::Folder);
    if (!c.ok) return {FolderRefusal::BadSpelling, c.reason};
    auto queried = QueryItem(c.Extended());
    if (!queried) return {FolderRefusal::Missing, L"the folder does not exist"};
    info = *queried;
    info.attributes |= ListedAttributes(c.Extended()) & FILE_ATTRIBUTE_REPARSE_POINT;
    if (!info.IsFolder()) return {FolderRefusal::NotAFolder, L"not a folder"};
    if (info.IsLink()) return {FolderRefusal::Link, L"a link (never entered)"};
    if (std::wstring why = set_->Check(c, info); !why.empty()) return {FolderRefusal::Protected, why};
    return {};
}

RemovalGate::FolderVerdict RemovalGate::CheckToEmpty(const std::wstring& folder, CanonicalPath& c) {
    ItemInfo info;
    FolderVerdict verdict = CheckFolderInfo(folder, c, info);
    if (verdict.code != FolderRefusal::None) return verdict;
    if (std::wstring why = set_->CheckEmptying(c, info); !why.empty()) return {FolderRefusal::Protected, why};
    return {};
}

std::wstring RemovalGate::CheckFolder(const std::wstring& folder, CanonicalPath* canonical) {
    CanonicalPath c;
    ItemInfo info;
    FolderVerdict verdict = CheckFolderInfo(folder, c, info);
    if (canonical) *canonical = c;
    return verdict.text;
}

std::wstring RemovalGate::CheckFolderToEmpty(const std::wstring& folder, CanonicalPath* canonical) {
    CanonicalPath c;
    FolderVerdict verdict = CheckToEmpty(folder, c);
    if (canonical) *canonical = c;
    return verdict.text;
}

EmptyFolderResult RemovalGate::EmptyFolder(const std::wstring& folder, bool recycle) {
    EmptyFolderResult out;
    out.folder.path = folder;
    CanonicalPath c;
    FolderVerdict verdict = CheckToEmpty(folder, c);
    if (verdict.code != FolderRefusal::None) {
        out.folder.outcome = verdict.code == FolderRefusal::Missing ? RemovalOutcome::Vanished : RemovalOutcome::Refused;
        out.folder.reason = verdict.text;
        return out;
    }
    EmptyInto(c, recycle, out);
    bool gone = true;
    for (const auto& r : out.items)
        if (r.outcome == RemovalOutcome::Failed || r.outcome == RemovalOutcome::Refused) gone = false;
    out.folder.outcome = gone ? RemovalOutcome::Deleted : RemovalOutcome::Failed;
    if (!gone) out.folder.reason = L"some items inside it stayed";
    return out;
}

void RemovalGate::EmptyInto(const CanonicalPath& folder, bool recycle, EmptyFolderResult& out) {
    struct Entry {
        std::wstring name;
        DWORD attributes;
    };
    std::vector<Entry> entries;
    {
        WIN32_FIND_DATAW fd;
        FindHandle h(::FindFirstFileExW((folder.Extended() + (folder.isRoot ? L"*" : L"\\*")).c_str(), FindExInfoBasic,
                                        &fd, FindExSearchNameMatch, nullptr, 0));
        if (!h.valid()) {
            DWORD e = ::GetLastError();
            if (e != ERROR_FILE_NOT_FOUND && e != ERROR_NO_MORE_FILES) out.items.push_back(Failure(folder.path, e));
            return;
        }
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            entries.push_back({name, fd.dwFileAttributes});
        } while (::FindNextFileW(h.get(), &fd));
    }
    const std::wstring base = folder.path + (folder.isRoot ? L"" : L"\\");
    for (const auto& e : entries) {
        const std::wstring path = base + e.name;
        bool isFolder = (e.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        bool isLink = (e.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        CanonicalPath item = Canonicalize(path, isFolder && !isLink ? PathKind::Folder : PathKind::File);
        if (!item.ok) {
            // A folder named with a trailing dot or blank: only a "\\?\" walk reaches it, and the
            // rule is never to act on such a spelling.
            out.items.push_back(Make(path, RemovalOutcome::Refused, item.reason));
            continue;
        }
        DWORD error = 0;
        auto info = QueryItem(item.Extended(), &error);
        if (!info) {
            out.items.push_back(Failure(path, error));
            continue;
        }
        info->attributes |= e.attributes & FILE_ATTRIBUTE_REPARSE_POINT;
        if (info->IsLink()) {
            // Removed as a link, never entered; it is not recycled (the shell would follow it).
            out.items.push_back(DeleteItem(item, *info, path));
            continue;
        }
        if (info->IsFolder()) {
            if (std::wstring why = set_->Check(item, *info); !why.empty()) {
                out.items.push_back(Make(path, RemovalOutcome::Refused, why));
                continue;
            }
            size_t before = out.items.size();
            EmptyInto(item, recycle, out);
            bool clean = std::none_of(out.items.begin() + static_cast<std::ptrdiff_t>(before), out.items.end(),
                                      [](const RemovalResult& r) {
                                          return r.outcome == RemovalOutcome::Failed ||
                                                 r.outcome == RemovalOutcome::Refused;
                                      });
            if (!clean) continue;   // what stayed inside was reported
            if (info->attributes & FILE_ATTRIBUTE_READONLY)
                ::SetFileAttributesW(item.Extended().c_str(), info->attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
            if (::RemoveDirectoryW(item.Extended().c_str()))
                out.items.push_back(Make(path, RemovalOutcome::Deleted));
            else
                out.items.push_back(Failure(path, ::GetLastError()));
            continue;
        }
        if (set_->Contains(info->id)) {
            out.items.push_back(Make(path, RemovalOutcome::Refused, L"a protected item"));
            continue;
        }
        out.items.push_back(recycle ? RecycleItem(item, *info, path) : DeleteItem(item, *info, path));
    }
}
