#include "core/protectedset.h"

#include <windows.h>
#include <shlobj.h>
#include <knownfolders.h>
#include <userenv.h>
#include <mutex>
#include <optional>
#include "core/common.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/winhandle.h"

void ProtectedFolders::AddChain(const std::wstring& folder) {
    CanonicalPath c = Canonicalize(folder, PathKind::Folder);
    while (c.ok) {
        if (auto info = QueryItem(c.Extended())) {
            ids_.insert(info->id);
            names_.emplace(info->id, c.path);
        }
        if (c.isRoot) break;
        c = Canonicalize(c.Parent(), PathKind::Folder);
    }
}

void ProtectedFolders::Add(const std::wstring& folder) {
    if (folder.empty()) return;
    CanonicalPath c = Canonicalize(folder, PathKind::Folder);
    if (!c.ok || !QueryItem(c.Extended())) return;
    folders_.push_back(c.path);
    AddChain(c.path);
    if (std::wstring real = RealPlace(c); !real.empty()) AddChain(real);
}

std::vector<FileId> ProtectedFolders::IdsOf(const CanonicalPath& c) const {
    std::vector<FileId> ids;
    if (auto info = QueryItem(c.Extended())) ids.push_back(info->id);
    if (std::wstring real = RealPlace(c); !real.empty()) {
        CanonicalPath r = Canonicalize(real, PathKind::Folder);
        if (r.ok)
            if (auto info = QueryItem(r.Extended())) ids.push_back(info->id);
    }
    return ids;
}

void ProtectedFolders::AddNeverEmptied(const std::wstring& folder) {
    if (folder.empty()) return;
    CanonicalPath c = Canonicalize(folder, PathKind::Folder);
    if (!c.ok || !QueryItem(c.Extended())) return;
    Add(c.path);
    for (const FileId& id : IdsOf(c)) neverEmptied_.insert(id);
}

void ProtectedFolders::AddEmptyingException(const std::wstring& folder) {
    if (folder.empty()) return;
    CanonicalPath c = Canonicalize(folder, PathKind::Folder);
    if (!c.ok) return;
    for (const FileId& id : IdsOf(c)) emptyingExceptions_.insert(id);
}

void ProtectedFolders::AddWithChildren(const std::wstring& folder) {
    Add(folder);
    CanonicalPath c = Canonicalize(folder, PathKind::Folder);
    if (!c.ok) return;
    WIN32_FIND_DATAW fd;
    FindHandle h(::FindFirstFileExW((c.Extended() + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                    nullptr, 0));
    if (!h.valid()) return;
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L".." || !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        std::wstring child = c.path + (c.isRoot ? L"" : L"\\") + name;
        CanonicalPath cc = Canonicalize(child, PathKind::Folder);
        if (!cc.ok) continue;
        if (auto info = QueryItem(cc.Extended())) {
            ids_.insert(info->id);
            names_.emplace(info->id, cc.path);
            folders_.push_back(cc.path);
        }
    } while (::FindNextFileW(h.get(), &fd));
}

std::wstring ProtectedFolders::Check(const CanonicalPath& item, const ItemInfo& info) const {
    if (item.isRoot) return L"a drive root";
    if (ids_.count(info.id)) {
        auto it = names_.find(info.id);
        return L"a protected folder (" + (it != names_.end() ? it->second : item.path) + L")";
    }
    // A folder that is the root of its volume under another name (a mapped or substituted drive).
    wchar_t volume[2048];
    if (info.IsFolder() && ::GetVolumePathNameW(item.Extended().c_str(), volume, 2048)) {
        if (auto root = QueryItem(volume); root && root->id == info.id) return L"a drive root";
    }
    return std::wstring();
}

std::wstring ProtectedFolders::CheckEmptying(const CanonicalPath& folder, const ItemInfo& info) const {
    if (std::wstring why = Check(folder, info); !why.empty()) return why;
    if (neverEmptied_.empty()) return std::wstring();
    // Up from the folder itself: the first never-emptied folder met refuses it, unless an
    // exception comes first. The place the folder really lives at is walked as well, and a
    // refusal on either way wins (a link inside an exception may lead into a never-emptied one).
    auto walk = [this](CanonicalPath p, std::optional<ItemInfo> first) -> std::wstring {
        while (p.ok) {
            std::optional<ItemInfo> i = first ? first : QueryItem(p.Extended());
            first.reset();
            if (i) {
                if (emptyingExceptions_.count(i->id)) return std::wstring();
                if (neverEmptied_.count(i->id)) {
                    auto name = names_.find(i->id);
                    return L"inside a folder that is never emptied (" + (name != names_.end() ? name->second : p.path) +
                           L")";
                }
            }
            if (p.isRoot) break;
            p = Canonicalize(p.Parent(), PathKind::Folder);
        }
        return std::wstring();
    };
    if (std::wstring why = walk(folder, info); !why.empty()) return why;
    if (std::wstring real = RealPlace(folder); !real.empty())
        if (std::wstring why = walk(Canonicalize(real, PathKind::Folder), std::nullopt); !why.empty()) return why;
    return std::wstring();
}

ProtectedFolders ProtectedFolders::FromSystem() {
    ProtectedFolders p;
    // The Windows folders are never emptied, but for the Windows folder's own temporary folder.
    std::vector<std::wstring> windows{GetWindowsFolder()};
    wchar_t buf[MAX_PATH + 1];
    if (UINT n = ::GetSystemWindowsDirectoryW(buf, MAX_PATH + 1); n > 0 && n <= MAX_PATH) windows.push_back(buf);
    for (const wchar_t* env : {L"SystemRoot", L"windir"}) windows.push_back(GetEnvironmentText(env));
    for (const auto& w : windows) {
        p.AddNeverEmptied(w);
        if (!w.empty()) p.AddEmptyingException(ExcludeTrailingBackslash(w) + L"\\Temp");
    }
    p.AddNeverEmptied(GetSystemFolder());
    // Programs and the data they share, and the folders of a person's own files.
    for (int csidl : {CSIDL_SYSTEMX86, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON,
                      CSIDL_COMMON_APPDATA, CSIDL_PERSONAL, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DOCUMENTS,
                      CSIDL_COMMON_DESKTOPDIRECTORY})
        p.AddNeverEmptied(GetShellFolder(csidl));
    for (const wchar_t* env : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"ProgramData"})
        p.AddNeverEmptied(GetEnvironmentText(env));
    for (const KNOWNFOLDERID* id : {&FOLDERID_Documents, &FOLDERID_Pictures, &FOLDERID_Music, &FOLDERID_Videos,
                                    &FOLDERID_Downloads, &FOLDERID_Desktop, &FOLDERID_Favorites,
                                    &FOLDERID_PublicDocuments, &FOLDERID_PublicPictures, &FOLDERID_PublicMusic,
                                    &FOLDERID_PublicVideos, &FOLDERID_PublicDownloads, &FOLDERID_PublicDesktop,
                                    &FOLDERID_ProgramData, &FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86,
                                    &FOLDERID_ProgramFilesX64})
        p.AddNeverEmptied(GetKnownFolder(*id));
    // The profile and the application data inside it: protected themselves, and the folders
    // inside them (the temporary folder, the browser's caches) may be emptied.
    for (int csidl : {CSIDL_PROFILE, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA}) p.Add(GetShellFolder(csidl));
    for (const wchar_t* env : {L"USERPROFILE", L"PUBLIC", L"APPDATA", L"LOCALAPPDATA"}) p.Add(GetEnvironmentText(env));
    DWORD n = MAX_PATH + 1;
    if (::GetProfilesDirectoryW(buf, &n)) p.AddWithChildren(buf);
    // Profiles kept elsewhere than in the profiles folder.
    for (const auto& folder : ProfileListFolders()) p.Add(folder);
    p.Add(ProgramFolder());
    // The program's own files: beside it, or in the user's folder for an installed copy.
    p.Add(DataFolder());
    return p;
}

namespace {
std::mutex g_setLock;
std::shared_ptr<const ProtectedFolders> g_override, g_cached;
std::wstring g_cachedFor;
}  // namespace

std::shared_ptr<const ProtectedFolders> ProtectedFolders::ForThisProcess() {
    std::lock_guard<std::mutex> g(g_setLock);
    if (g_override) return g_override;
    std::wstring program = ProgramFolder();
    if (!g_cached || g_cachedFor != program) {
        g_cached = std::make_shared<const ProtectedFolders>(FromSystem());
        g_cachedFor = program;
    }
    return g_cached;
}

void ProtectedFolders::SetForThisProcess(std::shared_ptr<const ProtectedFolders> set) {
    std::lock_guard<std::mutex> g(g_setLock);
    g_override = std::move(set);
}
