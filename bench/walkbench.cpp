// Times folder walks over a generated tree and prints one line per measure:
//   BENCH <name> <median seconds> <ratio to bare>
// kes_bench walk ROOT [--reps N]   bare, scanner13, permask13
// kes_bench junk ROOT [--reps N]   bare, junkscan (ROOT must be a drive root, e.g. T:\), then
//   shellrecycle, junkremove, oldremove: 5,000 files made afresh in the temporary folder for
//   each measure, recycled by one call of the shell, by the junk removal engine (with its log),
//   and one by one with the checks the junk window used to make (ratios to shellrecycle)
// kes_bench registry [--values N] [--reps N]   bare, engine, bareareas, regwindow (regbench.cpp)
// With KES_BENCH_NOINUSE set the junk scan runs without its in-use test (to see its share);
// with KES_BENCH_NOREMOVE set the removal measures are left out.
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "bench/timing.h"
#include "core/winhandle.h"
#include "scan/TreeScan.h"
#include <shellapi.h>
#include "core/common.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/removal.h"
#include "tools/junk/engine/junkremove.h"
#include "tools/junk/engine/junkscan.h"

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

// The platform's own recycle of the files: one call of the shell for all of them.
void ShellRecycle(const std::vector<std::wstring>& files) {
    std::wstring from;
    for (const auto& f : files) {
        from += f;
        from.push_back(L'\0');
    }
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    ::SHFileOperationW(&op);
}

// The junk removal engine, recycling, with its log lines written batch by batch.
void EngineRecycle(const std::vector<std::wstring>& files, const std::wstring& base) {
    std::vector<JunkRemoveItem> items;
    for (const auto& f : files) items.push_back({f, base, FILE_ATTRIBUTE_ARCHIVE});
    JunkRemover r;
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
        std::function<void(const std::vector<std::wstring>&)> run;
        std::vector<double> times;
        int left = 0;
    };
    std::vector<Measure> measures{
        {L"shellrecycle", [](const std::vector<std::wstring>& f) { ShellRecycle(f); }, {}},
        {L"junkremove", [&](const std::vector<std::wstring>& f) { EngineRecycle(f, base); }, {}},
        {L"oldremove", [&](const std::vector<std::wstring>& f) { OldRecycle(f, base); }, {}},
    };
    for (int r = 0; r < reps; ++r)
        for (size_t k = 0; k < measures.size(); ++k) {
            auto files = MakeRemovalFiles(base, std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(r) +
                                                    L"-" + std::to_wstring(k));
            measures[k].times.push_back(bench::Seconds([&] { measures[k].run(files); }));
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

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wstring(argv[1]) == L"registry") return RegistryBench(argc, argv);
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: kes_bench walk|junk ROOT [--reps N] | registry [--values N] [--reps N]\n");
        return 2;
    }
    std::wstring mode = argv[1], root = argv[2];
    if (root.back() != L'\\') root += L'\\';
    int reps = 5;
    for (int i = 3; i + 1 < argc; ++i)
        if (std::wstring(argv[i]) == L"--reps") reps = std::max(1, _wtoi(argv[i + 1]));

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
    else if (mode == L"junk") {
        measures.push_back({L"junkscan", [&] { junkRows = RunJunkScanForBench(root); }, {}});
    } else {
        std::fwprintf(stderr, L"unknown mode\n");
        return 2;
    }
    for (int r = 0; r < reps; ++r)
        for (auto& m : measures) {
            m.times.push_back(bench::Seconds(m.run));
        }
    const double bare = bench::Median(measures[0].times);
    if (mode == L"walk") {
        std::wprintf(L"scanner13 found %lld files; permask13 found %lld (8.3 aliases match too)\n", found,
                     g_permaskFiles);
    } else {
        std::wprintf(L"junkscan listed %d files\n", junkRows);
    }
    for (auto& m : measures) {
        double t = bench::Median(m.times);
        std::wprintf(L"BENCH %ls %.3f %.2f\n", m.name, t, t / bare);
    }
    if (mode == L"junk" && !_wgetenv(L"KES_BENCH_NOREMOVE")) RemovalBench(reps);
    return 0;
}
