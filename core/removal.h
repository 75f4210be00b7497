// The removal gate: the one way the program deletes, recycles, moves or empties anything.
//
// Every path a caller hands in is first reduced to the exact item the system will act on, and
// refused when it is not a plain absolute path (Canonicalize, core/canonical.h). The item is then
// identified by its volume serial number and file index and compared with the protected folders
// (ProtectedFolders, core/protectedset.h): a protected folder, any folder above one and any drive
// root is never emptied, walked for removal or removed, whatever its spelling. A link
// (junction, symbolic link, mount point) is removed as a link and never entered.
//
// Emptying a folder (taking every file in it, whatever its name) asks more than removing the
// files that match a mask: a folder that is, or lies anywhere inside, a folder that is never
// emptied (the Windows folder but for its own temporary folder, Program Files, ProgramData, the
// folders of a person's own files) is refused as a whole (CheckFolderToEmpty). Mask-based walks
// and single files are not affected.
//
// Every operation reports, per item, what really happened (RemovalResult): removed for good,
// recycled, moved, refused (with the reason), failed (with the system's error) or vanished
// (gone before the gate came to it). A permanent deletion is never reported as recycled: when
// the recycle bin cannot take an item (no bin for that drive, the bin is switched off, the file
// is larger than the bin allows, a name the shell cannot handle; see core/recycleprobe.h) the
// gate asks the caller's OnNotRecyclable first: an interactive caller asks the user, an
// unattended one keeps the file and logs the reason (the default).
//
// This header brings its parts with it: a caller includes only core/removal.h.
//
// Window-free: Win32 and the standard library only.
#pragma once
#include <windows.h>
#include "core/canonical.h"
#include "core/fileid.h"
#include "core/protectedset.h"
#include "core/recycleprobe.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// --- results ---------------------------------------------------------------------------------------

enum class RemovalOutcome {
    Deleted,    // removed for good
    Recycled,   // in the recycle bin
    Moved,      // in the move-to folder (see target)
    Refused,    // not touched: reason says why
    Failed,     // the system refused: error and reason say why
    Vanished,   // was already gone
};

struct RemovalResult {
    std::wstring path;     // as the caller gave it
    std::wstring target;   // a move: where the item went
    RemovalOutcome outcome = RemovalOutcome::Refused;
    std::wstring reason;   // Refused/Failed: a short text fit for a log line
    DWORD error = 0;       // Failed: the system's error code
    uint64_t size = 0;     // the size of the file acted on
    bool Removed() const {
        return outcome == RemovalOutcome::Deleted || outcome == RemovalOutcome::Recycled ||
               outcome == RemovalOutcome::Moved;
    }
};

// "removed permanently", "moved to the recycle bin", "moved to <target>", "refused: <reason>",
// "failed: <reason>", "already gone".
std::wstring DescribeOutcome(const RemovalResult& r);

// What to do with an item the recycle bin cannot take.
enum class NotRecyclableChoice { Keep, DeletePermanently };
using NotRecyclableQuestion = std::function<NotRecyclableChoice(const std::wstring& path, const std::wstring& why)>;

// The result of emptying a folder: every item inside it that was acted on, refused or failed.
struct EmptyFolderResult {
    RemovalResult folder;                  // the folder itself: Refused/Vanished/Failed, or
                                           // Deleted when everything inside it is gone
    std::vector<RemovalResult> items;      // one row per file, link or subfolder acted on
    bool AllGone() const { return folder.outcome == RemovalOutcome::Deleted; }
    size_t RemovedCount() const;
    size_t FailedCount() const;            // Failed and Refused items
};

// --- the gate ----------------------------------------------------------------------------------------

// One file of a batch: its path and, when known, the folder it was found in (see Delete).
struct RemovalRequest {
    std::wstring path;
    std::wstring within;
};

class RemovalGate {
public:
    // Uses ProtectedFolders::ForThisProcess().
    RemovalGate();
    explicit RemovalGate(std::shared_ptr<const ProtectedFolders> set);

    // Asked before an item the recycle bin cannot take would be deleted for good. Unset: the
    // item is kept and reported Refused with the reason (what an unattended run wants).
    NotRecyclableQuestion OnNotRecyclable;
    // Replaces PlatformRecycleProbe (tests).
    RecycleProbe Probe;
    // Read-only files are removed like others (their attribute cleared first); false leaves
    // them and reports them Failed, as a plain file deletion would.
    bool RemoveReadOnly = true;

    // Single files (or links, removed as links). `within`, when given, is the folder the item
    // was meant to be in: an item that is not inside it (by identity), or that is reached from
    // it through a link, is refused. Folders are refused: use EmptyFolder.
    RemovalResult Delete(const std::wstring& path, const std::wstring& within = L"");
    RemovalResult Recycle(const std::wstring& path, const std::wstring& within = L"");
    // Moves the file into `folder`, never overwriting: a taken name gets "name (2).ext", ...
    // when renameOnCollision is set and is refused otherwise. A missing folder is created when
    // makeFolder is set.
    RemovalResult Move(const std::wstring& path, const std::wstring& folder, const std::wstring& within = L"",
                       bool renameOnCollision = true, bool makeFolder = false);

    // Removes a folder that is already empty (a link is refused, never entered): checked like a
    // file against the protected folders and, when given, the folder it was meant to be in.
    // A folder that still holds anything is reported Failed and stays.
    RemovalResult RemoveEmptyFolder(const std::wstring& folder, const std::wstring& within = L"");

    // Many files at once, each checked exactly as by Delete, Recycle or Move; the results come in
    // the order given. The checks that depend only on a file's folder are made once per folder,
    // and recycling hands every checked file to the shell in one call; a file that call left in
    // place is tried again on its own, so each result says what really happened to that file.
    std::vector<RemovalResult> DeleteFiles(const std::vector<RemovalRequest>& files);
    std::vector<RemovalResult> RecycleFiles(const std::vector<RemovalRequest>& files);
    std::vector<RemovalResult> MoveFiles(const std::vector<RemovalRequest>& files, const std::wstring& folder,
                                         bool renameOnCollision = true, bool makeFolder = false);

    // Whether a folder may be emptied or walked for removal: empty when it may, otherwise why
    // not (bad spelling, missing, a link, a protected folder or above one, a drive root).
    // *canonical receives the folder as the system names it.
    std::wstring CheckFolder(const std::wstring& folder, CanonicalPath* canonical = nullptr);
    // Whether every file of the folder may be taken (emptied, or listed for removal whatever
    // the files' names): CheckFolder, and the folder neither is nor lies inside a folder that
    // is never emptied (ProtectedFolders::CheckEmptying). Empty when it may, otherwise why not.
    std::wstring CheckFolderToEmpty(const std::wstring& folder, CanonicalPath* canonical = nullptr);
    // Removes everything inside the folder, never the folder itself: files are deleted (or
    // recycled), links are removed as links and never entered, subfolders are emptied and
    // removed; a protected subfolder is left alone (reported Refused). A folder that
    // CheckFolderToEmpty refuses is not touched (reported Refused with the reason).
    EmptyFolderResult EmptyFolder(const std::wstring& folder, bool recycle);

    const ProtectedFolders& Protected() const { return *set_; }

private:
    enum class Action { Delete, Recycle, Move };
    // What one call learns once and reuses for each of its files (CheckWithin's answers).
    struct BatchCache;
    // A file of a batch that passed every check and waits for the shell's recycle bin.
    struct Admitted;
    // Why a folder is refused, for the gate's own decisions; the text says it in the logs.
    enum class FolderRefusal { None, BadSpelling, Missing, NotAFolder, Link, Protected };
    struct FolderVerdict {
        FolderRefusal code = FolderRefusal::None;
        std::wstring text;   // empty when code is None
    };

    RemovalResult Act(Action action, const std::wstring& path, const std::wstring& within, const std::wstring& folder,
                      bool renameOnCollision, bool makeFolder);
    // The checks every action makes first: a refusal or failure, or nothing when the item may
    // be acted on (item and info then describe it).
    std::optional<RemovalResult> Admit(const std::wstring& given, const std::wstring& within, CanonicalPath& item,
                                       ItemInfo& info, BatchCache& cache);
    RemovalResult MoveItem(const CanonicalPath& item, const ItemInfo& info, const std::wstring& given,
                           const std::wstring& folder, bool renameOnCollision, bool makeFolder);
    std::vector<RemovalResult> ActOnFiles(Action action, const std::vector<RemovalRequest>& files,
                                          const std::wstring& folder, bool renameOnCollision, bool makeFolder);
    // Hands the admitted files of a batch to the shell's recycle bin in one call; a file that
    // call left in place is tried again on its own (RecycleItem). Fills their results.
    void RecycleBatch(std::vector<Admitted>& admitted, const std::vector<RemovalRequest>& files,
                      std::vector<RemovalResult>& results);
    // Checks the item against `within`: empty when it is inside, through no link.
    std::wstring CheckWithin(const CanonicalPath& item, const std::wstring& within, BatchCache& cache);
    std::wstring CheckWithinSlow(const CanonicalPath& item, const std::wstring& within, BatchCache& cache);
    RemovalResult DeleteItem(const CanonicalPath& item, const ItemInfo& info, const std::wstring& given);
    RemovalResult RecycleItem(const CanonicalPath& item, const ItemInfo& info, const std::wstring& given);
    void EmptyInto(const CanonicalPath& folder, bool recycle, EmptyFolderResult& out);
    // CheckFolder, also answering what the system says about the folder.
    FolderVerdict CheckFolderInfo(const std::wstring& folder, CanonicalPath& canonical, ItemInfo& info);
    // CheckFolderToEmpty with its code.
    FolderVerdict CheckToEmpty(const std::wstring& folder, CanonicalPath& canonical);

    std::shared_ptr<const ProtectedFolders> set_;
};
