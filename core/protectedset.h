// The protected folders: what the removal gate never empties, walks for removal or removes, and
// the folders it never empties as a whole. Every folder is held by its identity (core/fileid.h),
// so no spelling, drive mapping or link gets past it.
//
// Window-free: Win32 and the standard library only.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "core/canonical.h"
#include "core/fileid.h"

// Folders that are never emptied, walked for removal or removed. A protected folder protects
// itself and every folder above it (by identity, also through the host path it really lives
// at); drive roots are always protected.
class ProtectedFolders {
public:
    // The real folders of this machine and user: the Windows and system folders, Program Files
    // and its 32-bit twin, ProgramData, the profiles folder and every profile root, the user's
    // profile, application data (roaming and local), the program's own folder, and each folder
    // of a person's own files by its own known folder (Documents, Pictures, Music, Videos,
    // Downloads, Desktop, Favorites, and their public twins). The Windows folders, Program
    // Files, ProgramData and a person's own folders are never emptied, nor anything inside them,
    // except the Windows folder's own temporary folder.
    static ProtectedFolders FromSystem();
    // The set every caller that is handed no set uses: FromSystem(), built once (again when the
    // program folder changes), unless a test installed another one.
    static std::shared_ptr<const ProtectedFolders> ForThisProcess();
    // Tests: the set ForThisProcess() answers from now on; nullptr restores the real one.
    static void SetForThisProcess(std::shared_ptr<const ProtectedFolders> set);

    // Protects the folder and every folder above it. A folder that does not exist adds nothing.
    void Add(const std::wstring& folder);
    // Protects the folder (as Add) and every folder directly inside it (the profiles folder).
    void AddWithChildren(const std::wstring& folder);
    // Protects the folder (as Add) and besides never lets it, or any folder inside it, be
    // emptied as a whole. A folder that does not exist adds nothing.
    void AddNeverEmptied(const std::wstring& folder);
    // A folder inside a never-emptied one that may be emptied all the same, with every folder
    // inside it (the Windows folder's own temporary folder). It is not protected by this.
    void AddEmptyingException(const std::wstring& folder);
    // The folders as added (for messages and tests).
    const std::vector<std::wstring>& Folders() const { return folders_; }

    bool Contains(const FileId& id) const { return ids_.count(id) != 0; }
    // Why the item may not be emptied, walked for removal or removed; empty when it may.
    std::wstring Check(const CanonicalPath& item, const ItemInfo& info) const;
    // Why every file of the folder may not be taken: Check, or the folder is, or lies inside, a
    // never-emptied folder (by identity, up through its folders and through the place it
    // really lives at) and no emptying exception comes first on the way up. Empty when it may.
    std::wstring CheckEmptying(const CanonicalPath& folder, const ItemInfo& info) const;

private:
    void AddChain(const std::wstring& folder);
    // The identities of the folder and of the place it really lives at.
    std::vector<FileId> IdsOf(const CanonicalPath& folder) const;
    std::unordered_set<FileId, FileIdHash> ids_;
    std::unordered_map<FileId, std::wstring, FileIdHash> names_;   // what each id protects
    std::unordered_set<FileId, FileIdHash> neverEmptied_, emptyingExceptions_;
    std::vector<std::wstring> folders_;
};
