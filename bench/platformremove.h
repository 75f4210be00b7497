// The platform's own removals, for the benchmarks to weigh the removal gate against: DeleteFileW
// on each file, and the shell's delete or recycle of many files in one call. They are the
// measure, so they call the system themselves, but only on what the gate's own rules let through,
// checked before any timing: the benchmark's scratch folder must be one the gate would empty
// (not protected, not a link, not inside a folder that is never emptied), and each file must be,
// as the system names it (no wildcard, no stream, no "." or ".." part), a plain file (not a
// folder, not itself a link) inside that folder reached through no link. The removals take only
// such a checked list; a file that fails a check stays in place, and the benchmark's count of
// files left shows it.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <map>
#include <string>
#include <vector>
#include "core/removal.h"
#include "core/text.h"

namespace bench {

class CheckedFiles {
public:
    const std::vector<std::wstring>& Paths() const { return paths_; }

private:
    friend CheckedFiles ScratchFiles(const std::vector<std::wstring>& made, const std::wstring& scratch);
    std::vector<std::wstring> paths_;
};

// The files of `made` (files the benchmark has just made under `scratch`) that pass the checks.
inline CheckedFiles ScratchFiles(const std::vector<std::wstring>& made, const std::wstring& scratch) {
    CheckedFiles out;
    RemovalGate gate;
    CanonicalPath folder;
    if (!gate.CheckFolderToEmpty(scratch, &folder).empty()) return out;
    const std::wstring prefix = folder.path + L'\\';
    std::map<std::wstring, bool> plainFolders;   // upper-cased folder: reached through no link
    for (const auto& f : made) {
        const CanonicalPath c = Canonicalize(f, PathKind::File);
        if (!c.ok || c.path.size() <= prefix.size() || !StartsWithText(c.path, prefix)) continue;
        auto [at, added] = plainFolders.try_emplace(UpperCase(c.Parent()), false);
        if (added) {
            const CanonicalPath parent = Canonicalize(c.Parent(), PathKind::Folder);
            at->second = parent.ok && RealPlace(parent).empty();
        }
        // A plain file only: the shell would empty a folder, or a folder a link leads to.
        const DWORD attrs = ::GetFileAttributesW(c.path.c_str());
        if (at->second && attrs != INVALID_FILE_ATTRIBUTES &&
            !(attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            out.paths_.push_back(c.path);
    }
    return out;
}

// DeleteFileW on each file: the least any removal costs.
inline void DeleteEach(const CheckedFiles& files) {
    for (const auto& f : files.Paths()) ::DeleteFileW(f.c_str());
}

// The shell's delete of the files in one call, to the recycle bin or for good.
inline void ShellRemove(const CheckedFiles& files, bool recycle) {
    std::wstring from;
    for (const auto& f : files.Paths()) {
        from += f;
        from.push_back(L'\0');
    }
    if (from.empty()) return;   // an empty list would be no list at all to the shell
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | (recycle ? FOF_ALLOWUNDO : 0);
    ::SHFileOperationW(&op);
}

}  // namespace bench
