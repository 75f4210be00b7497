// Times folder walks over a generated tree and prints one line per measure:
//   BENCH <name> <median seconds> <ratio to bare>
// kes_bench walk ROOT [--reps N]   bare, scanner13, permask13
// kes_bench junk ROOT [--reps N]   bare, junkscan (ROOT must be a drive root, e.g. T:\)
// kes_bench snapshot ROOT [--reps N]
//   disk: two bare passes against the install monitor's snapshot before and after a change of 1%
//   of the files (changed, added, deleted; the change itself not timed) and their comparison;
//   registry: two bare walks of HKEY_USERS and HKEY_LOCAL_MACHINE (every key, every value with
//   its data) against two registry snapshots and their comparison, with 50,000 extra values
// With KES_BENCH_NOINUSE set the junk scan runs without its in-use test (to see its share).
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include <psapi.h>
#include "core/paths.h"
#include "core/registry.h"
#include "core/winhandle.h"
#include "scan/TreeScan.h"
#if __has_include("tools/installmon/engine/session.h")
#include "tools/installmon/engine/session.h"
#define KES_BENCH_SNAPSHOT 1
#endif
#if __has_include("tools/junk/junk.h")
#include "widgets/commontools.h"
#include "core/paths.h"
#include "core/registry.h"
#include "tools/junk/junk.h"
#include "ui/ui.h"
#define KES_BENCH_JUNK 1
#endif

namespace {

const wchar_t* const kMasks[] = {L"*.~*", L"~*.*", L"*.??~", L"*.---", L"*.tmp", L"*._mp", L"*.old",
                                 L"*.bak", L"*.syd", L"*.chk", L"*.gid", L"mscreate.dir", L"0???????.nch"};

double Seconds(const std::function<void()>& f) {
    LARGE_INTEGER freq, a, b;
    ::QueryPerformanceFrequency(&freq);
    ::QueryPerformanceCounter(&a);
    f();
    ::QueryPerformanceCounter(&b);
    return static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(freq.QuadPart);
}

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

#ifdef KES_BENCH_JUNK
// The hidden junk window's scan of one drive with the default file types, driven as the
// scheduler drives it. The registry of this process is redirected to a scratch key.
double g_junkSeconds = 0;
int RunJunkScanForBench(const std::wstring& root) {
    static bool once = false;
    static RegKey scratch;
    if (!once) {
        once = true;
        ui::InitApplication(::GetModuleHandleW(nullptr), L"Kestrune");
        scratch = OpenKey(HKEY_CURRENT_USER, L"Software\\KestruneBench", true, KEY_ALL_ACCESS);
        ::RegOverridePredefKey(HKEY_CURRENT_USER, scratch.get());
        wchar_t tmp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, tmp);
        SetProgramFolderOverride(tmp);
    }
    WriteRegString(L"\\Software\\Ostrel\\Kestrune\\Junk", L"Drives", std::wstring(1, root[0]));
    TfrmJunk form;
    form.Unattended = true;
    form.cbInUse.SetChecked(_wgetenv(L"KES_BENCH_NOINUSE") == nullptr);   // the stored choice would persist between runs
    g_junkSeconds = Seconds([&] { form.cmdGo.Click(); });
    int rows = form.lv.Count();
    form.Close();
    return rows;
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
    double t = Seconds([&] { WriteDiskSnapshot(work + L"S_INST$$.##1", {root}, {}); });
    change.Apply(files);
    t += Seconds([&] {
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
    g_regSeconds = Seconds([&] {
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
        bare2.push_back(Seconds([&] { Bare(root); Bare(root); }));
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
        regBare2.push_back(Seconds([&] {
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
    auto median = [](std::vector<double> t) {
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    };
    double b = median(bare2), d = median(disk), rb = median(regBare2), rs = median(reg);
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

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: kes_bench walk|junk ROOT [--reps N]\n");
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
    measures.push_back({L"bare", [&] { Bare(root); }, {}});
    long long found = 0;
    TTreeScanner ts;
    int junkRows = 0;
    if (mode == L"walk") {
        ts.FindHiddenFiles = ts.FindHiddenFolders = true;
        ts.SetFileMaskCommaText(MaskText());
        ts.OnFileFound = [&](TTreeScanner&) { ++found; };
        measures.push_back({L"scanner13", [&] { found = 0; ts.InitialDirectory = root; ts.Scan(); }, {}});
        measures.push_back({L"permask13", [&] { g_permaskFiles = 0; PerMask(root); }, {}});
    }
#ifdef KES_BENCH_JUNK
    else if (mode == L"junk") {
        measures.push_back({L"junkscan", [&] { junkRows = RunJunkScanForBench(root); }, {}});
    }
#endif
    else {
        std::fwprintf(stderr, L"unknown mode\n");
        return 2;
    }
    for (int r = 0; r < reps; ++r)
        for (auto& m : measures) {
            double t = Seconds(m.run);
#ifdef KES_BENCH_JUNK
            if (std::wstring(m.name) == L"junkscan") t = g_junkSeconds;   // the scan, not the window's creation
#endif
            m.times.push_back(t);
        }
    auto median = [](std::vector<double> t) {
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    };
    const double bare = median(measures[0].times);
    if (mode == L"walk") {
        std::wprintf(L"scanner13 found %lld files; permask13 found %lld (8.3 aliases match too)\n", found,
                     g_permaskFiles);
    } else {
        std::wprintf(L"junkscan listed %d files\n", junkRows);
    }
    for (auto& m : measures) {
        double t = median(m.times);
        std::wprintf(L"BENCH %ls %.3f %.2f\n", m.name, t, t / bare);
    }
    return 0;
}
