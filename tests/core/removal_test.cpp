// The removal gate, always with scratch folders standing in for the protected ones: no test here
// hands a real folder of the prefix to a deleting call.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <knownfolders.h>
#include <userenv.h>
#include "core/common.h"
#include "core/paths.h"
#include "core/removal.h"
#include "tests/support/testenv.h"

using namespace kestest;

namespace {

std::wstring ShortName(const std::wstring& path) {
    wchar_t buf[1024];
    DWORD n = ::GetShortPathNameW(path.c_str(), buf, 1024);
    return n > 0 && n < 1024 ? std::wstring(buf, n) : std::wstring();
}

bool Exists(const std::wstring& path) {
    CanonicalPath c = Canonicalize(path, PathKind::File);
    return c.ok && ::GetFileAttributesW(c.Extended().c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A scratch tree shaped like a system drive; every folder of it that a real system protects
// is protected here, and each holds a canary file.
struct FakeSystem {
    ScratchFolder dir;
    std::vector<std::pair<std::wstring, std::wstring>> roles;   // role -> folder (no backslash)
    std::shared_ptr<ProtectedFolders> set = std::make_shared<ProtectedFolders>();
    FakeSystem() {
        const wchar_t* const folders[][2] = {
            {L"Windows", L"Windows"},
            {L"system folder", L"Windows\\System32"},
            {L"Program Files", L"Program Files"},
            {L"Program Files (x86)", L"Program Files (x86)"},
            {L"ProgramData", L"ProgramData"},
            {L"profiles folder", L"Users"},
            {L"profile root", L"Users\\alice"},
            {L"other profile root", L"Users\\bob"},
            {L"Documents", L"Users\\alice\\Documents"},
            {L"Desktop", L"Users\\alice\\Desktop"},
            {L"program folder", L"Kestrune"},
        };
        for (const auto& f : folders) {
            std::wstring path = ExcludeTrailingBackslash(dir.MakeDir(f[1]));
            dir.WriteFile(std::wstring(f[1]) + L"\\canary.txt", "keep");
            roles.emplace_back(f[0], path);
        }
        for (const auto& r : roles)
            if (r.first != L"profiles folder" && r.first != L"other profile root") set->Add(r.second);
        set->AddWithChildren(dir / L"Users");   // bob is protected only as a profile root
        dir.WriteFile(L"Users\\alice\\Cache\\old.tmp", "x");
        dir.WriteFile(L"Users\\alice\\Cache\\sub\\older.tmp", "x");
    }
    std::wstring Folder(const std::wstring& role) const {
        for (const auto& r : roles)
            if (r.first == role) return r.second;
        return std::wstring();
    }
};

}  // namespace

TEST(RemovalPaths, HostileSpellingsAreRefusedOrMadeExact) {
    struct Case {
        std::wstring text;
        PathKind kind;
        bool ok;
        std::wstring canonical;
    } cases[] = {
        {L"", PathKind::Folder, false, L""},
        {L"   ", PathKind::Folder, false, L""},
        {L"cache", PathKind::Folder, false, L""},
        {L".\\cache", PathKind::Folder, false, L""},
        {L"..\\cache", PathKind::Folder, false, L""},
        {L"C:", PathKind::Folder, false, L""},
        {L"C:cache", PathKind::Folder, false, L""},
        {L"\\cache", PathKind::Folder, false, L""},
        {L"C:\\\\windows", PathKind::Folder, false, L""},
        {L"C:\\windows\\\\system32", PathKind::Folder, false, L""},
        {L"C:\\windows.", PathKind::Folder, false, L""},
        {L"C:\\windows.\\", PathKind::Folder, false, L""},
        {L"C:\\windows \\", PathKind::Folder, false, L""},
        {L"C:\\windows. \\temp", PathKind::Folder, false, L""},
        {L"C:\\windows.\\temp\\a.tmp", PathKind::File, false, L""},
        {L"C:\\windows\\..", PathKind::Folder, false, L""},
        {L"C:\\temp\\.\\x", PathKind::Folder, false, L""},
        {L"C:\\a.txt:stream", PathKind::File, false, L""},
        {L"C:\\a.txt::$DATA", PathKind::File, false, L""},
        {L"\\\\.\\C:", PathKind::Folder, false, L""},
        {L"\\\\.\\PhysicalDrive0", PathKind::File, false, L""},
        {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1", PathKind::Folder, false, L""},
        {L"\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\", PathKind::Folder, false, L""},
        {L"\\??\\C:\\windows", PathKind::Folder, false, L""},
        {L"C:/windows", PathKind::Folder, false, L""},
        {L"C:\\temp\\*.*", PathKind::File, false, L""},
        {L"C:\\temp\\a?.tmp", PathKind::File, false, L""},
        {L"\\\\server", PathKind::Folder, false, L""},
        {L"\\\\server\\", PathKind::Folder, false, L""},
        {L"C:\\temp\\x\ny", PathKind::File, false, L""},
        {L"c:\\Temp\\", PathKind::Folder, true, L"C:\\Temp"},
        {L"C:\\", PathKind::Folder, true, L"C:\\"},
        {L"\\\\?\\C:\\Temp\\a.tmp", PathKind::File, true, L"C:\\Temp\\a.tmp"},
        {L"\\\\?\\UNC\\server\\share\\a.tmp", PathKind::File, true, L"\\\\server\\share\\a.tmp"},
        {L"\\\\server\\share\\dir\\", PathKind::Folder, true, L"\\\\server\\share\\dir"},
        {L"C:\\Temp\\report.txt.", PathKind::File, true, L"C:\\Temp\\report.txt."},
        {L"C:\\Temp\\budget.bak ", PathKind::File, true, L"C:\\Temp\\budget.bak "},
        {L"C:\\Temp\\nul.txt", PathKind::File, true, L"C:\\Temp\\nul.txt"},
    };
    for (const auto& c : cases) {
        CanonicalPath p = Canonicalize(c.text, c.kind);
        EXPECT_EQ(p.ok, c.ok) << Narrow(c.text) << " -> " << Narrow(p.path) << " / " << Narrow(p.reason);
        if (c.ok) EXPECT_EQ(p.path, c.canonical) << Narrow(c.text);
        if (!c.ok) EXPECT_FALSE(p.reason.empty()) << Narrow(c.text);
    }
    EXPECT_EQ(Canonicalize(L"C:\\Temp\\report.txt.", PathKind::File).Extended(), L"\\\\?\\C:\\Temp\\report.txt.");
    EXPECT_EQ(Canonicalize(L"\\\\server\\share\\a", PathKind::File).Extended(), L"\\\\?\\UNC\\server\\share\\a");
}

// Every protected folder, in every spelling that reaches it, is neither emptied nor walked.
TEST(RemovalGate, EveryProtectedFolderInEverySpellingIsRefused) {
    FakeSystem sys;
    RemovalGate gate(sys.set);
    for (const auto& [role, folder] : sys.roles) {
        std::vector<std::wstring> spellings = {folder, folder + L"\\", L"\\\\?\\" + folder, UpperCase(folder),
                                               LowerCase(folder) + L"\\", folder + L".", folder + L".\\",
                                               folder + L" ", folder + L"\\.", folder + L"\\sub\\..",
                                               ExtractFilePath(folder) + L"\\" + ExtractFileName(folder)};
        if (std::wstring s = ShortName(folder); !s.empty()) spellings.push_back(s);
        for (const auto& spelling : spellings) {
            EXPECT_FALSE(gate.CheckFolder(spelling).empty()) << Narrow(role) << ": " << Narrow(spelling);
            EmptyFolderResult r = gate.EmptyFolder(spelling, false);
            EXPECT_FALSE(r.AllGone()) << Narrow(spelling);
            EXPECT_TRUE(r.items.empty()) << Narrow(spelling);
            EXPECT_TRUE(FileExists(folder + L"\\canary.txt")) << Narrow(role) << ": " << Narrow(spelling);
        }
    }
    // Above a protected folder: the folder that holds the scratch system, and a drive root.
    EXPECT_FALSE(gate.CheckFolder(sys.dir.path()).empty());
    ExtraDrive drive(L'X');
    drive.WriteFile(L"keep.txt", "keep");
    for (const wchar_t* root : {L"X:\\", L"X:", L"x:\\", L"\\\\?\\X:\\"}) {
        EXPECT_FALSE(gate.EmptyFolder(root, false).AllGone()) << Narrow(root);
        EXPECT_TRUE(FileExists(L"X:\\keep.txt")) << Narrow(root);
    }
    // Documents is in the set: dropping it would let its canary go.
    EXPECT_TRUE(sys.set->Contains(QueryItem(sys.Folder(L"Documents"))->id));
}

TEST(RemovalGate, AnOrdinaryFolderIsEmptiedButProtectedFoldersInsideItStay) {
    FakeSystem sys;
    RemovalGate gate(sys.set);
    const std::wstring cache = sys.dir / L"Users\\alice\\Cache";
    EXPECT_EQ(gate.CheckFolder(cache), L"");
    EmptyFolderResult r = gate.EmptyFolder(ShortName(cache).empty() ? cache : ShortName(cache), false);
    EXPECT_TRUE(r.AllGone());
    EXPECT_EQ(r.RemovedCount(), 3u);   // two files and the emptied subfolder
    EXPECT_TRUE(DirectoryExists(cache));
    EXPECT_TRUE(IsFolderEmpty(IncludeTrailingBackslash(cache)));
    EXPECT_TRUE(FileExists(sys.Folder(L"profile root") + L"\\canary.txt"));

    // A folder that holds a protected one may not be emptied as a whole.
    ScratchFolder outer;
    std::wstring guarded = ExcludeTrailingBackslash(outer.MakeDir(L"guarded"));
    auto set = std::make_shared<ProtectedFolders>();
    set->Add(guarded);
    EXPECT_FALSE(RemovalGate(set).CheckFolder(outer.path()).empty());
}

TEST(RemovalGate, OnlyAnEmptyUnprotectedFolderInsideItsPlaceIsRemoved) {
    FakeSystem sys;
    RemovalGate gate(sys.set);
    const std::wstring menu = ExcludeTrailingBackslash(sys.dir.MakeDir(L"Users\\alice\\Start Menu"));
    const std::wstring empty = ExcludeTrailingBackslash(sys.dir.MakeDir(L"Users\\alice\\Start Menu\\Old Group"));
    const std::wstring full = ExcludeTrailingBackslash(sys.dir.MakeDir(L"Users\\alice\\Start Menu\\Tools"));
    sys.dir.WriteFile(L"Users\\alice\\Start Menu\\Tools\\tool.lnk", "x");
    const std::wstring elsewhere = ExcludeTrailingBackslash(sys.dir.MakeDir(L"elsewhere"));

    EXPECT_EQ(gate.RemoveEmptyFolder(full, menu).outcome, RemovalOutcome::Failed);   // holds a shortcut
    EXPECT_TRUE(FileExists(full + L"\\tool.lnk"));
    EXPECT_EQ(gate.RemoveEmptyFolder(elsewhere, menu).outcome, RemovalOutcome::Refused);   // not in its place
    EXPECT_TRUE(DirectoryExists(elsewhere));
    // A protected folder, emptied first, in its plain spelling and one the system resolves to it.
    const std::wstring desktop = sys.Folder(L"Desktop");
    RemovalGate().Delete(desktop + L"\\canary.txt");
    for (const std::wstring& spelling : {desktop, desktop + L".", sys.dir / L"Users\\alice\\.\\Desktop"})
        EXPECT_NE(gate.RemoveEmptyFolder(spelling).outcome, RemovalOutcome::Deleted) << Narrow(spelling);
    EXPECT_TRUE(DirectoryExists(desktop));
    EXPECT_EQ(gate.RemoveEmptyFolder(menu + L"\\Old Group", menu).outcome, RemovalOutcome::Deleted);
    EXPECT_FALSE(DirectoryExists(empty));
    EXPECT_TRUE(DirectoryExists(menu));
}

TEST(RemovalGate, ExactNamesWithTrailingDotsAndBlanks) {
    ScratchFolder dir;
    std::wstring plain = dir.WriteFile(L"report.txt", "plain");
    std::wstring bakPlain = dir.WriteFile(L"budget.bak", "plain");
    for (const wchar_t* odd : {L"report.txt.", L"budget.bak "}) {
        CanonicalPath c = Canonicalize(dir / odd, PathKind::File);
        ASSERT_TRUE(c.ok);
        UniqueHandle h(::CreateFileW(c.Extended().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(h.valid()) << Narrow(odd);
    }
    RemovalGate gate;
    // The shell cannot name them exactly: recycling keeps them and says why.
    RemovalResult kept = gate.Recycle(dir / L"report.txt.");
    EXPECT_EQ(kept.outcome, RemovalOutcome::Refused);
    EXPECT_TRUE(Exists(dir / L"report.txt.") && FileExists(plain));

    EXPECT_EQ(gate.Delete(dir / L"report.txt.").outcome, RemovalOutcome::Deleted);
    EXPECT_EQ(gate.Delete(dir / L"budget.bak ", dir.path()).outcome, RemovalOutcome::Deleted);
    EXPECT_FALSE(Exists(dir / L"report.txt."));
    EXPECT_FALSE(Exists(dir / L"budget.bak "));
    EXPECT_EQ(ReadTextFile(plain), "plain");
    EXPECT_EQ(ReadTextFile(bakPlain), "plain");
    EXPECT_EQ(gate.Delete(dir / L"report.txt.").outcome, RemovalOutcome::Vanished);
}

TEST(RemovalGate, OrdinaryInputOfEveryKindIsReportedAsItHappened) {
    ScratchFolder dir;
    ScratchFolder other;
    RemovalGate gate;
    std::wstring readOnly = dir.WriteFile(L"ro.tmp", "r");
    ::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    std::wstring locked = dir.WriteFile(L"locked.tmp", "l");
    std::wstring huge = dir / L"huge.tmp";
    {
        UniqueHandle h(::CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        LARGE_INTEGER at;
        at.QuadPart = 5LL * 1024 * 1024 * 1024;   // 5 GB, sparse where the file system allows
        ASSERT_TRUE(::SetFilePointerEx(h.get(), at, nullptr, FILE_BEGIN) && ::SetEndOfFile(h.get()));
    }
    std::wstring elsewhere = other.WriteFile(L"elsewhere.tmp", "e");
    std::wstring deep = dir.WriteFile(std::wstring(30, L'd') + L"\\" + std::wstring(120, L'e') + L"\\" +
                                          std::wstring(120, L'f') + L".tmp",
                                      "long");
    UniqueHandle lock(::CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock.valid());

    RemovalResult r = gate.Delete(readOnly);
    EXPECT_EQ(r.outcome, RemovalOutcome::Deleted);
    r = gate.Delete(huge, dir.path());
    EXPECT_EQ(r.outcome, RemovalOutcome::Deleted);
    EXPECT_EQ(r.size, 5ULL * 1024 * 1024 * 1024);
    r = gate.Delete(locked);
    EXPECT_EQ(r.outcome, RemovalOutcome::Failed);
    EXPECT_NE(r.error, 0u);
    EXPECT_TRUE(FileExists(locked));
    EXPECT_EQ(gate.Delete(dir / L"never-there.tmp").outcome, RemovalOutcome::Vanished);
    // Not in the folder it was meant to be in.
    r = gate.Delete(elsewhere, dir.path());
    EXPECT_EQ(r.outcome, RemovalOutcome::Refused);
    EXPECT_TRUE(FileExists(elsewhere));
    // A folder is never removed as a single item.
    EXPECT_EQ(gate.Delete(dir / std::wstring(30, L'd')).outcome, RemovalOutcome::Refused);
    // Longer than MAX_PATH: acted on through "\\?\".
    ASSERT_GT(deep.size(), static_cast<size_t>(MAX_PATH));
    EXPECT_EQ(gate.Delete(deep, dir.path()).outcome, RemovalOutcome::Deleted);
    EXPECT_FALSE(Exists(deep));
    // A move never overwrites and says where the file went.
    std::wstring dest = other.MakeDir(L"dest");
    other.WriteFile(L"dest\\elsewhere.tmp", "old");
    r = gate.Move(elsewhere, dest);
    EXPECT_EQ(r.outcome, RemovalOutcome::Moved);
    EXPECT_EQ(r.target, dest + L"elsewhere (2).tmp");
    EXPECT_EQ(ReadTextFile(dest + L"elsewhere.tmp"), "old");
    EXPECT_EQ(gate.Move(dest + L"elsewhere.tmp", L"").outcome, RemovalOutcome::Refused);
    EXPECT_EQ(gate.Move(dest + L"elsewhere.tmp", other / L"missing").outcome, RemovalOutcome::Refused);
}

// The recycle bin cannot take the file: it is never deleted behind the caller's back, and a
// permanent deletion is reported as one.
TEST(RemovalGate, RecyclingThatWouldBePermanentAsksFirst) {
    ScratchFolder dir;
    std::wstring a = dir.WriteFile(L"a.tmp", "a"), b = dir.WriteFile(L"b.tmp", "b"), c = dir.WriteFile(L"c.tmp", "c");
    RemovalGate gate;
    gate.Probe = [](const CanonicalPath&, const ItemInfo&) { return std::wstring(L"this drive has no recycle bin"); };
    RemovalResult r = gate.Recycle(a);   // no question set: an unattended caller keeps the file
    EXPECT_EQ(r.outcome, RemovalOutcome::Refused);
    EXPECT_NE(r.reason.find(L"no recycle bin"), std::wstring::npos);
    EXPECT_TRUE(FileExists(a));

    std::vector<std::wstring> asked;
    gate.OnNotRecyclable = [&](const std::wstring& path, const std::wstring&) {
        asked.push_back(path);
        return path == Canonicalize(b, PathKind::File).path ? NotRecyclableChoice::Keep
                                                            : NotRecyclableChoice::DeletePermanently;
    };
    EXPECT_EQ(gate.Recycle(b).outcome, RemovalOutcome::Refused);
    EXPECT_TRUE(FileExists(b));
    r = gate.Recycle(c);
    EXPECT_EQ(r.outcome, RemovalOutcome::Deleted);   // never "Recycled"
    EXPECT_FALSE(FileExists(c));
    EXPECT_EQ(asked.size(), 2u);

    // With the bin available the file really goes to it.
    RemovalGate plain;
    plain.Probe = [](const CanonicalPath&, const ItemInfo&) { return std::wstring(); };
    EXPECT_EQ(plain.Recycle(a).outcome, RemovalOutcome::Recycled);
    EXPECT_FALSE(FileExists(a));
}

TEST(RemovalGate, PlatformProbeNamesWhatTheBinCannotTake) {
    ScratchFolder dir;
    std::wstring ok = dir.WriteFile(L"fine.tmp", "x");
    CanonicalPath c = Canonicalize(ok, PathKind::File);
    auto info = QueryItem(c.Extended());
    ASSERT_TRUE(info);
    EXPECT_EQ(PlatformRecycleProbe(c, *info), L"");
    for (const wchar_t* name : {L"odd.tmp.", L"odd.tmp ", L"con.tmp"}) {
        CanonicalPath odd = Canonicalize(dir / name, PathKind::File);
        EXPECT_NE(PlatformRecycleProbe(odd, *info), L"") << Narrow(name);
    }
}

// The link is made on the host side: Wine creates no link itself.
namespace {
using UnixNameFn = char*(__cdecl*)(const wchar_t*);
UnixNameFn UnixNameOf() {
    HMODULE k32 = ::GetModuleHandleW(L"kernel32.dll");
    return reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(::GetProcAddress(k32, "wine_get_unix_file_name")));
}
std::wstring UnixPath(const std::wstring& p) {
    UnixNameFn toUnix = UnixNameOf();
    char* u = toUnix ? toUnix(p.c_str()) : nullptr;
    std::string s = u ? u : "";
    if (u) ::HeapFree(::GetProcessHeap(), 0, u);
    return Widen(s);
}
// Runs a host program (Wine starts Unix programs too) and waits a little for it.
void HostRun(std::wstring commandLine) {
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    ::WaitForSingleObject(process.get(), 10000);
}
bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
    if (!UnixNameOf()) return ::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) != 0;
    std::wstring t = UnixPath(ExcludeTrailingBackslash(target)), l = UnixPath(ExcludeTrailingBackslash(link));
    if (t.empty() || l.empty()) return false;
    HostRun(L"Z:\\bin\\ln -s \"" + t + L"\" \"" + l + L"\"");
    DWORD a = ::GetFileAttributesW(link.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
}  // namespace

TEST(RemovalGate, ALinkInsideAnEmptiedFolderIsNeverEntered) {
    ScratchFolder dir;
    std::wstring target = dir.MakeDir(L"elsewhere");
    std::wstring precious = dir.WriteFile(L"elsewhere\\precious.txt", "keep");
    std::wstring cache = dir.MakeDir(L"cache");
    dir.WriteFile(L"cache\\old.tmp", "x");
    if (!MakeFolderLink(cache + L"link", target)) GTEST_SKIP() << "no folder link can be made here";
    // The shared helper the eraser and the cache completion use.
    DeleteFolderContents(cache, false);
    EXPECT_TRUE(FileExists(precious));
    EXPECT_FALSE(FileExists(cache + L"old.tmp"));
    // The gate itself, reporting the link.
    dir.WriteFile(L"cache\\again.tmp", "x");
    RemovalGate gate;
    EXPECT_FALSE(gate.CheckFolder(cache + L"link").empty());   // a link is never emptied itself
    EmptyFolderResult r = gate.EmptyFolder(cache, false);
    EXPECT_TRUE(FileExists(precious));
    EXPECT_FALSE(FileExists(cache + L"again.tmp"));
    bool reported = false;
    for (const auto& item : r.items)
        if (item.path == ExcludeTrailingBackslash(cache) + L"\\link") {
            reported = true;
            // Removed as a link where the system can do that; otherwise left and reported.
            EXPECT_TRUE(item.outcome == RemovalOutcome::Deleted || item.outcome == RemovalOutcome::Failed);
            if (item.outcome == RemovalOutcome::Deleted) EXPECT_FALSE(Exists(cache + L"link"));
        }
    EXPECT_TRUE(reported);
    // Clean up a link the system could not remove, from the host side.
    if (Exists(cache + L"link") && UnixNameOf()) HostRun(L"Z:\\bin\\rm -f \"" + UnixPath(cache + L"link") + L"\"");
}

// The set the program really uses: every kind of protected folder is in it (checked by
// identity, nothing is removed).
TEST(RemovalGate, TheSystemSetHoldsEveryKindOfProtectedFolder) {
    ProtectedFolders set = ProtectedFolders::FromSystem();
    auto has = [&](const std::wstring& folder) {
        auto info = QueryItem(Canonicalize(folder, PathKind::Folder).Extended());
        return info && set.Contains(info->id);
    };
    auto known = [](int csidl) {
        wchar_t buf[MAX_PATH];
        return SUCCEEDED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf)) ? std::wstring(buf)
                                                                                                : std::wstring();
    };
    EXPECT_TRUE(has(GetWindowsFolder()));
    EXPECT_TRUE(has(GetSystemFolder()));
    EXPECT_TRUE(has(ExcludeTrailingBackslash(ProgramFolder())));
    EXPECT_TRUE(has(L"C:\\"));
    for (int csidl : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_COMMON_APPDATA, CSIDL_PROFILE, CSIDL_PERSONAL,
                      CSIDL_DESKTOPDIRECTORY}) {
        std::wstring f = known(csidl);
        if (f.empty() || !DirectoryExists(f)) continue;
        EXPECT_TRUE(has(f)) << Narrow(f);
    }
    wchar_t profiles[MAX_PATH];
    DWORD n = MAX_PATH;
    ASSERT_TRUE(::GetProfilesDirectoryW(profiles, &n));
    EXPECT_TRUE(has(profiles));
    WIN32_FIND_DATAW fd;
    FindHandle h(::FindFirstFileW((std::wstring(profiles) + L"\\*").c_str(), &fd));
    ASSERT_TRUE(h.valid());
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L".." || !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        EXPECT_TRUE(has(std::wstring(profiles) + L"\\" + name)) << Narrow(name);
    } while (::FindNextFileW(h.get(), &fd));
    // A short spelling of Program Files is the same folder.
    std::wstring pf = known(CSIDL_PROGRAM_FILES);
    if (std::wstring s = ShortName(pf); !s.empty()) EXPECT_TRUE(has(s)) << Narrow(s);
}

// Emptying a folder takes every file in it: the Windows folder (but for its own temporary
// folder), Program Files, ProgramData and the folders of a person's own files are never
// emptied, nor is any folder inside them or above them. The profile root and the application
// data are protected themselves, while the folders inside them (the temporary folder, the
// browser's caches) may be emptied. Searching by mask is not affected.
TEST(RemovalGate, NeverEmptiedFoldersAndEverythingInsideThemStay) {
    ScratchFolder dir;
    struct Role {
        const wchar_t* name;
        const wchar_t* folder;
        enum { NeverEmptied, Exception, ItselfOnly } kind;
    } const roles[] = {
        {L"Windows", L"Windows", Role::NeverEmptied},
        {L"Windows temporary folder", L"Windows\\Temp", Role::Exception},
        {L"Program Files", L"Program Files", Role::NeverEmptied},
        {L"Program Files (x86)", L"Program Files (x86)", Role::NeverEmptied},
        {L"ProgramData", L"ProgramData", Role::NeverEmptied},
        {L"Documents", L"Users\\alice\\Documents", Role::NeverEmptied},
        {L"Pictures", L"Users\\alice\\Pictures", Role::NeverEmptied},
        {L"Music", L"Users\\alice\\Music", Role::NeverEmptied},
        {L"Videos", L"Users\\alice\\Videos", Role::NeverEmptied},
        {L"Downloads", L"Users\\alice\\Downloads", Role::NeverEmptied},
        {L"Desktop", L"Users\\alice\\Desktop", Role::NeverEmptied},
        {L"Favorites", L"Users\\alice\\Favorites", Role::NeverEmptied},
        {L"profile root", L"Users\\alice", Role::ItselfOnly},
        {L"application data", L"Users\\alice\\AppData\\Roaming", Role::ItselfOnly},
    };
    auto set = std::make_shared<ProtectedFolders>();
    for (const Role& r : roles) {
        for (const wchar_t* level : {L"", L"\\one", L"\\one\\two"})
            dir.WriteFile(std::wstring(r.folder) + level + L"\\canary.txt", "keep");
        const std::wstring folder = dir / r.folder;
        if (r.kind == Role::NeverEmptied) set->AddNeverEmptied(folder);
        if (r.kind == Role::Exception) set->AddEmptyingException(folder);
        if (r.kind == Role::ItselfOnly) set->Add(folder);
    }
    RemovalGate gate(set);
    for (const Role& r : roles) {
        for (const wchar_t* level : {L"", L"\\one", L"\\one\\two"}) {
            const std::wstring folder = dir / (std::wstring(r.folder) + level);
            const bool itself = level[0] == 0;
            const bool refused = r.kind == Role::NeverEmptied || (r.kind == Role::ItselfOnly && itself);
            SCOPED_TRACE(Narrow(std::wstring(r.name) + L": " + folder));
            std::vector<std::wstring> spellings = {folder, folder + L"\\", L"\\\\?\\" + folder, UpperCase(folder)};
            if (std::wstring s = ShortName(folder); !s.empty()) spellings.push_back(s);
            for (const auto& spelling : spellings)
                EXPECT_EQ(gate.CheckFolderToEmpty(spelling).empty(), !refused) << Narrow(spelling);
            if (refused && !itself)
                EXPECT_NE(gate.CheckFolderToEmpty(folder).find(L"never emptied"), std::wstring::npos);
            // A search by mask inside them is not affected.
            if (!itself) EXPECT_EQ(gate.CheckFolder(folder), L"");
        }
        // The folder that holds the role may not be emptied either.
        EXPECT_FALSE(gate.CheckFolderToEmpty(ExtractFilePath(dir / r.folder)).empty()) << Narrow(r.name);
    }
    // Emptying: refused folders keep every file; the others are emptied.
    for (const Role& r : roles) {
        const std::wstring deepest = dir / (std::wstring(r.folder) + L"\\one\\two");
        EmptyFolderResult result = gate.EmptyFolder(deepest, false);
        if (r.kind == Role::NeverEmptied) {
            EXPECT_EQ(result.folder.outcome, RemovalOutcome::Refused) << Narrow(r.name);
            EXPECT_TRUE(result.items.empty()) << Narrow(r.name);
            EXPECT_TRUE(FileExists(deepest + L"\\canary.txt")) << Narrow(r.name);
        } else {
            EXPECT_TRUE(result.AllGone()) << Narrow(r.name);
            EXPECT_FALSE(FileExists(deepest + L"\\canary.txt")) << Narrow(r.name);
        }
        EXPECT_TRUE(FileExists(dir / (std::wstring(r.folder) + L"\\canary.txt"))) << Narrow(r.name);
    }
    // The same rule holds for the shared helpers the eraser and the cache completion use.
    ProtectedFolders::SetForThisProcess(set);
    struct Restore { ~Restore() { ProtectedFolders::SetForThisProcess(nullptr); } } restore;
    EXPECT_FALSE(IsSafeFolderToEmpty(dir / L"Windows\\one"));
    EXPECT_FALSE(DeleteFolderContents(dir / L"Users\\alice\\Pictures\\one", false));
    EXPECT_TRUE(FileExists(dir / L"Users\\alice\\Pictures\\one\\canary.txt"));
    EXPECT_TRUE(IsSafeFolderToEmpty(dir / L"Windows\\Temp\\one"));
}

// A link inside the Windows folder's temporary folder that leads into the Windows folder: the
// place the folder really lives at decides.
TEST(RemovalGate, ALinkOutOfAnEmptyingExceptionDoesNotCarryItsException) {
    ScratchFolder dir;
    std::wstring inf = ExcludeTrailingBackslash(dir.MakeDir(L"Windows\\inf"));
    std::wstring file = dir.WriteFile(L"Windows\\inf\\sub\\setup.inf", "keep");
    std::wstring temp = ExcludeTrailingBackslash(dir.MakeDir(L"Windows\\Temp"));
    auto set = std::make_shared<ProtectedFolders>();
    set->AddNeverEmptied(dir / L"Windows");
    set->AddEmptyingException(temp);
    if (!MakeFolderLink(temp + L"\\lnk", inf)) GTEST_SKIP() << "no folder link can be made here";
    RemovalGate gate(set);
    EXPECT_NE(gate.CheckFolderToEmpty(temp + L"\\lnk\\sub"), L"");
    EXPECT_EQ(gate.EmptyFolder(temp + L"\\lnk\\sub", false).folder.outcome, RemovalOutcome::Refused);
    EXPECT_TRUE(FileExists(file));
    if (UnixNameOf()) HostRun(L"Z:\\bin\\rm -f \"" + UnixPath(temp + L"\\lnk") + L"\"");
}

// The set the program really uses names each role by its own known folder, and takes the
// roaming application data as protected (checked by identity, nothing is removed).
TEST(RemovalGate, TheSystemSetNeverEmptiesEachRoleByItsOwnKnownFolder) {
    auto set = std::make_shared<ProtectedFolders>(ProtectedFolders::FromSystem());
    RemovalGate gate(set);
    auto known = [](const KNOWNFOLDERID& id) {
        PWSTR p = nullptr;
        std::wstring r = SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &p)) && p ? std::wstring(p) : std::wstring();
        ::CoTaskMemFree(p);
        return r;
    };
    int seen = 0;
    for (const KNOWNFOLDERID* id : {&FOLDERID_Windows, &FOLDERID_ProgramFiles, &FOLDERID_ProgramData,
                                    &FOLDERID_Documents, &FOLDERID_Pictures, &FOLDERID_Music, &FOLDERID_Videos,
                                    &FOLDERID_Downloads, &FOLDERID_Desktop, &FOLDERID_Favorites}) {
        std::wstring f = known(*id);
        if (f.empty() || !DirectoryExists(f)) continue;   // a folder this system lacks adds nothing
        ++seen;
        EXPECT_NE(gate.CheckFolderToEmpty(f), L"") << Narrow(f);
        // Every folder directly inside it is refused as well.
        WIN32_FIND_DATAW fd;
        FindHandle h(::FindFirstFileW((f + L"\\*").c_str(), &fd));
        if (!h.valid()) continue;
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L".." || !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
                (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                continue;
            if (SameItem(f + L"\\" + name, GetWindowsFolder() + L"\\Temp")) continue;   // the one exception
            EXPECT_NE(gate.CheckFolderToEmpty(f + L"\\" + name), L"") << Narrow(f + L"\\" + name);
        } while (::FindNextFileW(h.get(), &fd));
    }
    EXPECT_GE(seen, 4);
    // The Windows folder's own temporary folder may be emptied; the user's own temporary folder too.
    std::wstring windowsTemp = GetWindowsFolder() + L"\\Temp";
    if (DirectoryExists(windowsTemp)) EXPECT_EQ(gate.CheckFolderToEmpty(windowsTemp), L"");
    // The roaming application data is protected itself, the folders inside it are not.
    std::wstring roaming = known(FOLDERID_RoamingAppData);
    ASSERT_FALSE(roaming.empty());
    auto info = QueryItem(Canonicalize(roaming, PathKind::Folder).Extended());
    ASSERT_TRUE(info);
    EXPECT_TRUE(set->Contains(info->id));
    ScratchFolder inside;   // the system temp folder lies inside the profile or is the Windows one
    EXPECT_EQ(gate.CheckFolderToEmpty(inside.path()), L"");
}
