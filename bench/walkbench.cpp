// Times folder walks over a generated tree and prints one line per measure:
//   BENCH <name> <median seconds> <ratio to bare>
// kes_bench walk ROOT [--reps N]   bare, scanner13, permask13
// kes_bench junk ROOT [--reps N]   bare, junkscan (ROOT must be a drive root, e.g. T:\); bare is
//   here the listing plus what the rules require of any scanner: one exclusive open and close
//   of every file of a checked type (see BareJunk), not the listing alone as for walk; then
//   shellrecycle, junkremove, oldremove: 5,000 files made afresh in the temporary folder for
//   each measure, recycled by one call of the shell, by the junk removal engine (with its log),
//   and one by one with the checks the junk window used to make (ratios to shellrecycle)
// kes_bench registry [--values N] [--reps N]   bare, engine, bareareas, regwindow (regbench.cpp)
// kes_bench browsers [--files N] [--reps N]   a browser cache erased against the platform's own
//   delete and recycle of the same files (browserbench.cpp)
// kes_bench unattended ROOT [--reps N]   bare, unattended, unattended4mb: the whole process
//   "Kestrune.exe /CLEANJUNK" on the drive ROOT (nothing to remove: the file types match no file),
//   from a program folder without logs and from one with 4 MB of old logs; the last line gives
//   the ratio of the two (log size must not matter). Uses the prefix's product key, so only
//   when the prefix has none (a build folder of its own); removes it at the end.
// kes_bench shortcuts ROOT [--reps N]   bare, linkread, shortcutscan, scan-minus-read, movedsearch
//   (puts 2,000 shortcuts into the tree on its first run, a quarter of them broken)
// kes_bench snapshot ROOT [--reps N]
//   disk: two bare passes against the install monitor's snapshot before and after a change of 1%
//   of the files (changed, added, deleted; the change itself not timed) and their comparison;
//   registry: two bare walks of HKEY_USERS and HKEY_LOCAL_MACHINE (every key, every value with
//   its data) against two registry snapshots and their comparison, with 50,000 extra values
// With KES_BENCH_NOINUSE set the junk scan runs without its in-use test (to see its share);
// with KES_BENCH_NOREMOVE set the removal measures are left out.
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include <psapi.h>
#include "bench/platformremove.h"
#include "bench/timing.h"
#if __has_include("tools/installmon/engine/session.h")
#include "tools/installmon/engine/session.h"
#define KES_BENCH_SNAPSHOT 1
#endif
#include "core/winhandle.h"
#include "scan/TreeScan.h"
#include <shellapi.h>
#include "core/common.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/removal.h"
#include "sched/engine/schedule.h"
#include "core/remover.h"
#include "tools/junk/engine/junkrules.h"
#include "tools/junk/engine/junkscan.h"
#define KES_BENCH_JUNK 1
#if __has_include("tools/shortcuts/engine/linkscan.h")
#include <objidl.h>
#include <shlobj.h>
#include "core/common.h"
#include "core/paths.h"
#include "tools/shortcuts/engine/linkscan.h"
#define KES_BENCH_LINKS 1
#endif

namespace {

const wchar_t* const kMasks[] = {L"*.~*", L"~*.*", L"*.??~", L"*.---", L"*.tmp", L"*._mp", L"*.old",
                                 L"*.bak", L"*.syd", L"*.chk", L"*.gid", L"mscreate.dir", L"0???????.nch"};


// The limit: one listing per folder, nothing else.
long long g_entries = 0;
void Bare(const std::wstring& folder) {
    std::vector<std::wstring> subs;
    WIN32_FIND_DATAW fd;
    FindHandle h(::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                    FIND_FIRST_EX_LARGE_FETCH));
    if (!h.valid()) return;
    do {
        ++g_entries;
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && wcscmp(fd.cFileName, L".") != 0 &&
            wcscmp(fd.cFileName, L"..") != 0)
            subs.push_back(folder + fd.cFileName + L"\\");
    } while (::FindNextFileW(h.get(), &fd));
    for (const auto& s : subs) Bare(s);
}

// The least any junk scanner must ask of the system: one listing per folder and, for every file
// that matches one of the file types (and is neither read-only nor a system file, which the rules
// leave out unopened), one exclusive open and its close: the in-use test.
long long g_candidates = 0;
void BareJunk(const std::wstring& folder, const std::vector<std::wstring>& upperMasks) {
    std::vector<std::wstring> subs;
    {
        WIN32_FIND_DATAW fd;
        FindHandle h(::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                        FIND_FIRST_EX_LARGE_FETCH));
        if (!h.valid()) return;
        std::wstring upper;
        do {
            const DWORD a = fd.dwFileAttributes;
            if (a & FILE_ATTRIBUTE_DIRECTORY) {
                if (wcscmp(fd.cFileName, L".") != 0 && wcscmp(fd.cFileName, L"..") != 0)
                    subs.push_back(folder + fd.cFileName + L"\\");
                continue;
            }
            if (a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM)) continue;
            upper.assign(fd.cFileName);
            UpperCaseInPlace(upper);
            bool match = false;
            for (const auto& m : upperMasks)
                if (MatchUpperMask(upper.data(), upper.size(), m.data(), m.size())) {
                    match = true;
                    break;
                }
            if (!match) continue;
            ++g_candidates;
            UniqueHandle f(::CreateFileW((folder + fd.cFileName).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        } while (::FindNextFileW(h.get(), &fd));
    }
    for (const auto& s : subs) BareJunk(s, upperMasks);
}

// The walk as first designed: one search for the subfolders and one per mask in every folder,
// results kept in sorted lists.
long long g_permaskFiles = 0;
void PerMask(const std::wstring& folder) {
    ::PeekMessageW(nullptr, nullptr, 0, 0, PM_NOREMOVE);
    SortedTextList subs, files;
    WIN32_FIND_DATAW fd;
    {
        FindHandle h(::FindFirstFileW((folder + L"*.*").c_str(), &fd));
        if (h.valid()) do {
                if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) &&
                    wcscmp(fd.cFileName, L".") != 0 && wcscmp(fd.cFileName, L"..") != 0)
                    subs.Add(folder + fd.cFileName + L"\\");
            } while (::FindNextFileW(h.get(), &fd));
    }
    for (const wchar_t* m : kMasks) {
        FindHandle h(::FindFirstFileW((folder + m).c_str(), &fd));
        if (h.valid()) do {
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.Add(folder + fd.cFileName);
            } while (::FindNextFileW(h.get(), &fd));
    }
    g_permaskFiles += static_cast<long long>(files.Size());
    for (const auto& s : subs.Items()) PerMask(s);
}

// The junk engine's scan of one drive with the default file types and rules, as an unattended
// run makes it, without a window: the pump only empties the message queue.
int RunJunkScanForBench(const std::wstring& root) {
    JunkScanOptions o;
    for (const auto& r : ParseScanTypes(kDefaultScanFor, kDefaultScanDesc))
        if (r.checked) o.masks.push_back(r.mask);
    o.drives = std::wstring(1, root[0]);
    o.filter.inUse = _wgetenv(L"KES_BENCH_NOINUSE") == nullptr;
    JunkScan scan;
    int rows = 0;
    scan.OnFileFound = [&](const JunkFile&) { ++rows; };
    scan.OnPump = [] {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    };
    scan.Run(o);
    return rows;
}

// --- removal ---------------------------------------------------------------------------------------

constexpr int kRemoveFiles = 5000;
constexpr int kRemoveFolders = 50;

// Makes 5,000 small files in 50 folders under `base`, named apart for every measure and round
// (the trash never holds two of a name, which would make the shell look for free names).
std::vector<std::wstring> MakeRemovalFiles(const std::wstring& base, const std::wstring& tag) {
    std::vector<std::wstring> files;
    std::string content(1500, 'j');
    for (int d = 0; d < kRemoveFolders; ++d) {
        std::wstring folder = base + L"d" + std::to_wstring(d) + L"\\";
        ::CreateDirectoryW(folder.c_str(), nullptr);
        for (int i = 0; i < kRemoveFiles / kRemoveFolders; ++i) {
            std::wstring path = folder + L"kesrb-" + tag + L"-" + std::to_wstring(d) + L"-" + std::to_wstring(i) + L".tmp";
            UniqueHandle h(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            DWORD w = 0;
            if (h) ::WriteFile(h.get(), content.data(), static_cast<DWORD>(content.size()), &w, nullptr);
            files.push_back(path);
        }
    }
    return files;
}

int CountLeft(const std::vector<std::wstring>& files) {
    int n = 0;
    for (const auto& f : files) n += ::GetFileAttributesW(f.c_str()) != INVALID_FILE_ATTRIBUTES;
    return n;
}

// The junk removal engine, recycling, with its log lines written batch by batch.
void EngineRecycle(const std::vector<std::wstring>& files, const std::wstring& base) {
    std::vector<RemoverItem> items;
    for (const auto& f : files) items.push_back({f, base});
    Remover r;
    r.ReportInUse = true;
    r.OnLog = [](const std::vector<std::wstring>& lines) { WriteLogLines(kLogJunk, lines); };
    r.Remove(items);
}

// What the junk window did before: per file an existence check, an in-use test, a size read,
// the gate on that one file and a log line written in its own open of the log.
void OldRecycle(const std::vector<std::wstring>& files, const std::wstring& base) {
    RemovalGate gate;
    for (const auto& f : files) {
        if (FileExists(f) && IsFileInUse(f)) continue;
        WIN32_FILE_ATTRIBUTE_DATA fa;
        ::GetFileAttributesExW(f.c_str(), GetFileExInfoStandard, &fa);
        RemovalResult r = gate.Recycle(f, base);
        WriteLogLine(kLogJunk, (r.Removed() ? L"  Moving to recycle bin: " : L"  Unable to remove ") + f);
    }
}

// The unattended junk run as a process, from a program folder of its own.
class UnattendedRunBench {
public:
    bool Prepare(const std::wstring& root) {
        if (KeyExists(HKEY_CURRENT_USER, kProductKey)) {
            std::fwprintf(stderr, L"the prefix has a product key of its own: use a build folder of its own\n");
            return false;
        }
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring benchDir = ExtractFilePath(self);
        std::wstring exe = benchDir + L"..\\bin\\" + kProgramExeName;
        for (const wchar_t* sub : {L"unattended-nologs\\", L"unattended-logs\\"}) {
            std::wstring dir = benchDir + sub;
            ::CreateDirectoryW(dir.c_str(), nullptr);
            if (!::CopyFileW(exe.c_str(), (dir + kProgramExeName).c_str(), FALSE)) {
                std::fwprintf(stderr, L"cannot copy %ls\n", exe.c_str());
                return false;
            }
        }
        noLogs_ = benchDir + L"unattended-nologs\\";
        withLogs_ = benchDir + L"unattended-logs\\";
        // Old logs: 4 MB of removal lines in the task's own log.
        std::string line = "  Moving to recycle bin: T:\\d01234\\f0004567.tmp\r\n";
        oldLog_.reserve(4000000 + line.size());
        while (oldLog_.size() < 4000000) oldLog_ += line;
        // A junk task that walks the whole drive and finds nothing to remove.
        std::vector<ScanTypeRow> types{{L"*.kes-nothing", L"No such files", true}};
        WriteRegString(kJunkKey, L"ScanFor", FormatScanFor(types));
        WriteRegString(kJunkKey, L"ScanDesc", FormatScanDesc(types));
        WriteRegString(kJunkKey, L"Drives", std::wstring(1, root[0]));
        for (const wchar_t* box : {L"cbTemp", L"cbZeroLength", L"cbDays", L"cbConfirm", L"cbInUse"})
            WriteRegInteger(kJunkPosKey, box, 0);
        OpenKey(HKEY_CURRENT_USER, NormalizeKeyPath(kJunkFoldersKey), true);
        OpenKey(HKEY_CURRENT_USER, NormalizeKeyPath(kJunkExcludedKey), true);
        WriteRegInteger(TaskKey(SchedTask::Junk), L"ShowProgress", 0);
        prepared_ = true;
        return true;
    }
    ~UnattendedRunBench() {
        if (prepared_) DeleteKeyTree(HKEY_CURRENT_USER, kProductKey);
    }
    // One run each; the logs are put back as they were first, so every round is the same.
    void RunNoLogs() { Run(noLogs_, false); }
    void RunWithLogs() { Run(withLogs_, true); }
    double last = 0;

private:
    void Run(const std::wstring& dir, bool logs) {
        std::wstring log = dir + L"JunkLog.txt";
        ::DeleteFileW(log.c_str());
        if (logs) {
            UniqueHandle h(::CreateFileW(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            DWORD n = 0;
            ::WriteFile(h.get(), oldLog_.data(), static_cast<DWORD>(oldLog_.size()), &n, nullptr);
        }
        std::wstring exe = dir + kProgramExeName;
        std::wstring cmd = L"\"" + exe + L"\" /CLEANJUNK";
        STARTUPINFOW si{sizeof(si)};
        PROCESS_INFORMATION pi{};
        last = bench::Seconds([&] {
            if (!::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
                return;
            ::WaitForSingleObject(pi.hProcess, 600000);
        });
        DWORD code = 0;
        if (pi.hProcess) {
            ::GetExitCodeProcess(pi.hProcess, &code);
            ::CloseHandle(pi.hProcess);
            ::CloseHandle(pi.hThread);
        }
        if (code != 0) std::wprintf(L"note: the run ended with exit code %lu\n", code);
    }
    bool prepared_ = false;
    std::wstring noLogs_, withLogs_;
    std::string oldLog_;
};
#ifdef KES_BENCH_LINKS
// Every file (but shortcuts) and every folder of the tree, in walk order.
void Collect(const std::wstring& folder, std::vector<std::wstring>& files, std::vector<std::wstring>& folders) {
    folders.push_back(folder);
    std::vector<std::wstring> subs;
    WIN32_FIND_DATAW fd;
    FindHandle h(::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                    FIND_FIRST_EX_LARGE_FETCH));
    if (!h.valid()) return;
    do {
        std::wstring name = fd.cFileName;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (name != L"." && name != L"..") subs.push_back(folder + name + L"\\");
        } else if (ExtractFileExt(name) != L".lnk") {
            files.push_back(folder + name);
        }
    } while (::FindNextFileW(h.get(), &fd));
    for (const auto& sub : subs) Collect(sub, files, folders);
}

// Puts 2,000 shortcuts into the tree once (the marker "links.ready" in the root says it is
// done): three quarters point at files of the tree, a quarter at where a file of the tree used
// to be (a "gone" folder beside it), so each broken one has exactly one moved target.
std::vector<std::wstring> PrepareShortcuts(const std::wstring& root) {
    std::vector<std::wstring> files, folders, links;
    Collect(root, files, folders);
    uint32_t seed = 20240611u;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const bool ready = FileExists(root + L"links.ready");
    for (int i = 0; i < 2000 && !files.empty(); ++i) {
        std::wstring lnk = folders[next() % folders.size()] + L"s" + std::to_wstring(i) + L".lnk";
        const std::wstring& file = files[next() % files.size()];
        std::wstring target = i % 4 == 0 ? ExtractFilePath(file) + L"gone\\" + ExtractFileName(file) : file;
        links.push_back(lnk);
        if (ready) continue;
        ComPtr<IShellLinkW> link;
        ComPtr<IPersistFile> pf;
        if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())) ||
            FAILED(link->SetPath(target.c_str())) || FAILED(link->QueryInterface(IID_IPersistFile, pf.put_void())) ||
            FAILED(pf->Save(lnk.c_str(), TRUE)))
            std::fwprintf(stderr, L"cannot write %ls\n", lnk.c_str());
    }
    if (!ready) {
        FILE* f = _wfopen((root + L"links.ready").c_str(), L"w");
        if (f) std::fclose(f);
    }
    return links;
}
#endif

#ifdef KES_BENCH_SNAPSHOT
// --- the install monitor's snapshots ------------------------------------------------------------
size_t PeakMemory() {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    return ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof pmc) ? pmc.PeakWorkingSetSize : 0;
}

void ListFiles(const std::wstring& folder, std::vector<std::wstring>& files) {
    std::vector<std::wstring> subs;
    WIN32_FIND_DATAW fd;
    FindHandle h(::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0));
    if (!h.valid()) return;
    do {
        if (fd.cFileName[0] == L'.') continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) subs.push_back(folder + fd.cFileName + L"\\");
        else files.push_back(folder + fd.cFileName);
    } while (::FindNextFileW(h.get(), &fd));
    for (const auto& s : subs) ListFiles(s, files);
}

// 1% of the files changed (grown), 1% deleted (moved to a stash outside the tree) and 1% added;
// Undo puts the tree back.
struct TreeChange {
    std::vector<std::wstring> changed, deleted, added;
    std::vector<LARGE_INTEGER> sizes;
    std::wstring stash;
    void Apply(const std::vector<std::wstring>& files) {
        changed.clear(); deleted.clear(); added.clear(); sizes.clear();
        ::CreateDirectoryW(stash.c_str(), nullptr);
        for (size_t i = 0; i + 66 < files.size(); i += 100) {
            changed.push_back(files[i]);
            deleted.push_back(files[i + 33]);
            added.push_back(files[i + 66] + L".added");
        }
        for (const auto& f : changed) {
            UniqueHandle h(::CreateFileW(f.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            LARGE_INTEGER size{};
            ::GetFileSizeEx(h.get(), &size);
            sizes.push_back(size);
            ::SetFilePointer(h.get(), 0, nullptr, FILE_END);
            DWORD n = 0;
            ::WriteFile(h.get(), "changed", 7, &n, nullptr);
        }
        for (size_t i = 0; i < deleted.size(); ++i) ::MoveFileExW(deleted[i].c_str(), (stash + std::to_wstring(i)).c_str(), MOVEFILE_COPY_ALLOWED);
        for (const auto& f : added) {
            UniqueHandle h(::CreateFileW(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            DWORD n = 0;
            ::WriteFile(h.get(), "added", 5, &n, nullptr);
        }
    }
    void Undo() {
        for (size_t i = 0; i < changed.size(); ++i) {
            UniqueHandle h(::CreateFileW(changed[i].c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ::SetFilePointerEx(h.get(), sizes[i], nullptr, FILE_BEGIN);
            ::SetEndOfFile(h.get());
        }
        for (size_t i = 0; i < deleted.size(); ++i) ::MoveFileExW((stash + std::to_wstring(i)).c_str(), deleted[i].c_str(), MOVEFILE_COPY_ALLOWED);
        for (const auto& f : added) ::DeleteFileW(f.c_str());
    }
};

double g_snapshotSeconds = 0;
size_t g_snapshotChanges = 0;
void DiskSnapshotRound(const std::wstring& root, const std::vector<std::wstring>& files, TreeChange& change,
                       const std::wstring& work) {
    std::vector<std::wstring> added, deleted, changed;
    double t = bench::Seconds([&] { WriteDiskSnapshot(work + L"S_INST$$.##1", {root}, {}); });
    change.Apply(files);
    t += bench::Seconds([&] {
        WriteDiskSnapshot(work + L"S_INST$$.##2", {root}, {});
        CompareDiskSnapshots(work + L"S_INST$$.##1", work + L"S_INST$$.##2", added, deleted, changed, {});
    });
    change.Undo();
    g_snapshotSeconds = t;
    g_snapshotChanges = added.size() + deleted.size() + changed.size();
}

// Every key and every value with its data, as plainly as the platform allows.
long long g_regValues = 0;
void BareRegistry(HKEY key, int depth) {
    DWORD maxName = 0, maxData = 0;
    ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData, nullptr, nullptr);
    std::vector<wchar_t> name(maxName + 2);
    std::vector<BYTE> data(maxData + 2);
    for (DWORD i = 0;; ++i) {
        DWORD nl = static_cast<DWORD>(name.size()), dl = static_cast<DWORD>(data.size()), type = 0;
        LONG rc = ::RegEnumValueW(key, i, name.data(), &nl, nullptr, &type, data.data(), &dl);
        if (rc == ERROR_MORE_DATA) { data.resize(dl + 2); --i; continue; }
        if (rc != ERROR_SUCCESS) break;
        ++g_regValues;
    }
    wchar_t sub[512];
    for (DWORD i = 0;; ++i) {
        DWORD len = 512;
        if (::RegEnumKeyExW(key, i, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        RegKey child;
        if (depth < 512 && ::RegOpenKeyExW(key, sub, 0, KEY_READ, child.put()) == ERROR_SUCCESS) BareRegistry(child.get(), depth + 1);
    }
}

double g_regSeconds = 0;
size_t g_regChanges = 0;
void RegistrySnapshotRound(const std::wstring& work) {
    RegistryChanges c;
    g_regSeconds = bench::Seconds([&] {
        WriteRegistrySnapshot(work + L"REG$$$$$", L".##1", DefaultKeysToIgnore(), {});
        WriteRegistrySnapshot(work + L"REG$$$$$", L".##2", DefaultKeysToIgnore(), {});
        CompareRegistrySnapshots(work + L"REG$$$$$.##1", work + L"REG$$$$$.##2", c, {});
    });
    g_regChanges = c.keysAdded.size() + c.keysDeleted.size() + c.valuesAdded.size() + c.valuesDeleted.size() +
                   c.valuesChanged.size();
}

constexpr const wchar_t* kBenchValuesKey = L"Software\\KestruneBenchValues";
void AddRegistryValues(int count) {
    for (int k = 0; k < count / 100; ++k) {
        RegKey key = OpenKey(HKEY_CURRENT_USER, std::wstring(kBenchValuesKey) + L"\\Key" + std::to_wstring(k), true);
        for (int v = 0; v < 100; ++v) {
            std::wstring text = L"C:\\Program Files\\Bench\\file" + std::to_wstring(k * 100 + v) + L".dll";
            SetString(key.get(), L"Value" + std::to_wstring(v), text);
        }
    }
}

int RunSnapshotBench(const std::wstring& root, int reps) {
    wchar_t tmp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, tmp);
    std::wstring work = std::wstring(tmp) + L"kes_bench_snapshot\\";
    ::CreateDirectoryW(work.c_str(), nullptr);
    std::vector<std::wstring> files;
    ListFiles(root, files);
    TreeChange change;
    change.stash = work + L"stash\\";   // outside the tree
    Bare(root);
    size_t memoryBefore = PeakMemory();
    std::vector<double> bare2, disk, regBare2, reg;
    for (int r = 0; r < reps; ++r) {
        bare2.push_back(bench::Seconds([&] { Bare(root); Bare(root); }));
        DiskSnapshotRound(root, files, change, work);
        disk.push_back(g_snapshotSeconds);
    }
    size_t memoryDisk = PeakMemory();
    {
        WriteDiskSnapshot(work + L"S_INST$$.##1", {root}, {});
        LineReader in(work + L"S_INST$$.##1");
        std::string line;
        size_t lines = 0;
        while (in.Next(line)) ++lines;
        g_entries = 0;
        Bare(root);
        std::wprintf(L"disk: the snapshot holds %zu lines; a bare pass sees %lld entries (with . and ..)\n", lines, g_entries);
    }
    std::wprintf(L"disk: %zu files, %zu changes found per round (expected %zu); peak working set %.1f MB -> %.1f MB\n",
                 files.size(), g_snapshotChanges, change.changed.size() + change.deleted.size() + change.added.size(),
                 memoryBefore / 1048576.0, memoryDisk / 1048576.0);
    DeleteKeyTree(HKEY_CURRENT_USER, kBenchValuesKey);
    AddRegistryValues(50000);
    BareRegistry(HKEY_USERS, 0);   // warm
    for (int r = 0; r < reps; ++r) {
        g_regValues = 0;
        regBare2.push_back(bench::Seconds([&] {
            BareRegistry(HKEY_USERS, 0);
            BareRegistry(HKEY_LOCAL_MACHINE, 0);
            BareRegistry(HKEY_USERS, 0);
            BareRegistry(HKEY_LOCAL_MACHINE, 0);
        }));
        RegistrySnapshotRound(work);
        reg.push_back(g_regSeconds);
    }
    DeleteKeyTree(HKEY_CURRENT_USER, kBenchValuesKey);
    std::wprintf(L"registry: %lld values per walk, %zu changes found (expected 0)\n", g_regValues / 2, g_regChanges);
    for (const wchar_t* ext : {L".##1", L".##2"})
        for (const wchar_t* n : {L"S_INST$$", L"REG$$$$$"}) ::DeleteFileW((work + n + ext).c_str());
    ::RemoveDirectoryW(change.stash.c_str());
    ::RemoveDirectoryW(work.c_str());
    double b = bench::Median(bare2), d = bench::Median(disk), rb = bench::Median(regBare2), rs = bench::Median(reg);
    std::wprintf(L"BENCH bare2 %.3f 1.00\nBENCH disksnapshot %.3f %.2f\n", b, d, d / b);
    std::wprintf(L"BENCH regbare2 %.3f 1.00\nBENCH regsnapshot %.3f %.2f\n", rb, rs, rs / rb);
    return 0;
}
#endif


std::wstring MaskText() {
    std::wstring t;
    for (const wchar_t* m : kMasks) t += std::wstring(t.empty() ? L"" : L",") + m;
    return t;
}

}  // namespace

int RegistryBench(int argc, wchar_t** argv);

namespace {

// Removing 5,000 files: the shell's recycle of them in one call against the junk engine's and
// the old per-file way. Only the removal is timed; the files are made afresh before each.
void RemovalBench(int reps) {
    wchar_t tmp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, tmp);
    SetProgramFolderOverride(tmp);   // the log lines go beside the files, not beside the program
    const std::wstring base = std::wstring(tmp) + L"kes-remove-bench-" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
    ::CreateDirectoryW(base.c_str(), nullptr);
    struct Measure {
        const wchar_t* name;
        std::function<void(const std::vector<std::wstring>&, const bench::CheckedFiles&)> run;
        std::vector<double> times;
        int left = 0;
    };
    std::vector<Measure> measures{
        // The platform's own recycle: one call of the shell for all the files the gate's checks let through.
        {L"shellrecycle", [](const std::vector<std::wstring>&, const bench::CheckedFiles& c) { bench::ShellRemove(c, true); }, {}},
        {L"junkremove", [&](const std::vector<std::wstring>& f, const bench::CheckedFiles&) { EngineRecycle(f, base); }, {}},
        {L"oldremove", [&](const std::vector<std::wstring>& f, const bench::CheckedFiles&) { OldRecycle(f, base); }, {}},
    };
    for (int r = 0; r < reps; ++r)
        for (size_t k = 0; k < measures.size(); ++k) {
            auto files = MakeRemovalFiles(base, std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(r) +
                                                    L"-" + std::to_wstring(k));
            const bench::CheckedFiles checked = bench::ScratchFiles(files, base);
            measures[k].times.push_back(bench::Seconds([&] { measures[k].run(files, checked); }));
            measures[k].left += CountLeft(files);
        }
    for (int d = 0; d < kRemoveFolders; ++d) ::RemoveDirectoryW((base + L"d" + std::to_wstring(d)).c_str());
    ::RemoveDirectoryW(base.c_str());
    ::DeleteFileW((std::wstring(tmp) + kLogJunk).c_str());
    const double shell = bench::Median(measures[0].times);
    for (auto& m : measures) {
        if (m.left) std::wprintf(L"%ls left %d files in place\n", m.name, m.left);
        double t = bench::Median(m.times);
        std::wprintf(L"BENCH %ls %.3f %.2f\n", m.name, t, t / shell);
    }
}

}  // namespace

int BrowserBench(int argc, wchar_t** argv);   // browserbench.cpp

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wstring(argv[1]) == L"registry") return RegistryBench(argc, argv);
    if (argc >= 2 && std::wstring(argv[1]) == L"browsers") return BrowserBench(argc, argv);
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: kes_bench walk|junk|unattended|shortcuts|snapshot ROOT [--reps N]"
                              L" | registry [--values N] [--reps N] | browsers [--files N] [--reps N]\n");
        return 2;
    }
    std::wstring mode = argv[1], root = argv[2];
    if (root.back() != L'\\') root += L'\\';
    int reps = 5;
    for (int i = 3; i + 1 < argc; ++i)
        if (std::wstring(argv[i]) == L"--reps") reps = std::max(1, _wtoi(argv[i + 1]));

#ifdef KES_BENCH_SNAPSHOT
    if (mode == L"snapshot") return RunSnapshotBench(root, reps);
#endif
    Bare(root);   // warm the caches
    g_entries = 0;
    Bare(root);
    std::wprintf(L"tree %ls: %lld entries, %d rounds\n", root.c_str(), g_entries, reps);

    // Every round runs each measure once, so a change of the machine's load hits all of them.
    struct Measure {
        const wchar_t* name;
        std::function<void()> run;
        std::vector<double> times;
    };
    std::vector<Measure> measures;
    std::vector<std::wstring> upperMasks;
    for (const wchar_t* m : kMasks) upperMasks.push_back(UpperCase(m));
    if (mode == L"junk")
        measures.push_back({L"bare", [&] { g_candidates = 0; BareJunk(root, upperMasks); }, {}});
    else
        measures.push_back({L"bare", [&] { Bare(root); }, {}});
    long long found = 0;
    TTreeScanner ts;
    int junkRows = 0;
    bool known = false;
    if (mode == L"walk") {
        known = true;
        ts.FindHiddenFiles = ts.FindHiddenFolders = true;
        ts.SetFileMaskCommaText(MaskText());
        ts.OnFileFound = [&](TTreeScanner&) { ++found; };
        measures.push_back({L"scanner13", [&] { found = 0; ts.InitialDirectory = root; ts.Scan(); }, {}});
        measures.push_back({L"permask13", [&] { g_permaskFiles = 0; PerMask(root); }, {}});
    }
#ifdef KES_BENCH_JUNK
    if (mode == L"junk") {
        known = true;
        measures.push_back({L"junkscan", [&] { junkRows = RunJunkScanForBench(root); }, {}});
    }
#endif
#ifdef KES_BENCH_JUNK
    UnattendedRunBench unattended;
    if (mode == L"unattended") {
        known = true;
        if (!unattended.Prepare(root)) return 1;
        measures.push_back({L"unattended", [&] { unattended.RunNoLogs(); }, {}});
        measures.push_back({L"unattended4mb", [&] { unattended.RunWithLogs(); }, {}});
    }
#endif
#ifdef KES_BENCH_LINKS
    ComInit com;
    std::vector<std::wstring> links, brokenTargets;
    int scanRows = 0;
    size_t movedFound = 0;
    if (mode == L"shortcuts") {
        known = true;
        links = PrepareShortcuts(root);
        Bare(root);
        {
            ShortcutScanner once;
            once.OnRow = [&](const LinkRow& row) { brokenTargets.push_back(row.target); };
            once.ScanFolder(root);
        }
        // Reading and judging every shortcut alone: the part of the scan that is not the walk.
        measures.push_back({L"linkread", [&] {
            // As the scan judges them: each drive's type asked once.
            LinkRuleOptions o;
            UINT rootType = ::GetDriveTypeW(root.substr(0, 3).c_str());
            o.driveType = [&](const std::wstring& r) {
                return SameText(r, root.substr(0, 3)) ? rootType : ::GetDriveTypeW(r.c_str());
            };
            LinkRow row;
            for (const auto& l : links) JudgeShortcut(l, o, row);
        }, {}});
        measures.push_back({L"shortcutscan", [&] {
            ShortcutScanner scanner;
            scanner.ScanFolder(root);
            scanRows = scanner.Found();
        }, {}});
        measures.push_back({L"movedsearch", [&] {
            MovedTargetSearch search;
            auto results = search.Search(brokenTargets, {root});
            movedFound = 0;
            for (const auto& r : results) movedFound += r.empty() ? 0 : 1;
        }, {}});
    }
#endif
    if (!known) {
        std::fwprintf(stderr, L"unknown mode\n");
        return 2;
    }
    for (int r = 0; r < reps; ++r)
        for (auto& m : measures) {
            double t = bench::Seconds(m.run);
#ifdef KES_BENCH_JUNK
            if (std::wstring(m.name).rfind(L"unattended", 0) == 0) t = unattended.last;   // the process alone
#endif
            m.times.push_back(t);
        }
    const double bare = bench::Median(measures[0].times);
    if (mode == L"walk") {
        std::wprintf(L"scanner13 found %lld files; permask13 found %lld (8.3 aliases match too)\n", found,
                     g_permaskFiles);
    } else if (mode == L"junk") {
        std::wprintf(L"junkscan listed %d files; bare opened %lld\n", junkRows, g_candidates);
    }
    for (auto& m : measures) {
        double t = bench::Median(m.times);
        std::wprintf(L"BENCH %ls %.3f %.2f\n", m.name, t, t / bare);
    }
    if (mode == L"junk" && !_wgetenv(L"KES_BENCH_NOREMOVE")) RemovalBench(reps);
    if (mode == L"unattended") {
        // Log size must not matter: the run with 4 MB of old logs against the same run without.
        std::wprintf(L"RATIO unattended4mb/unattended %.2f\n", bench::Median(measures[2].times) / bench::Median(measures[1].times));
    }
#ifdef KES_BENCH_LINKS
    if (mode == L"shortcuts") {
        // The scan without the reading of the shortcuts, against the bare walk.
        double net = bench::Median(measures[2].times) - bench::Median(measures[1].times);
        std::wprintf(L"BENCH scan-minus-read %.3f %.2f\n", net, net / bare);
        std::wprintf(L"%zu shortcuts; the scan listed %d; the moved search found targets for %zu of %zu\n",
                     links.size(), scanRows, movedFound, brokenTargets.size());
    }
#endif
    return 0;
}
