// Times folder walks over a generated tree and prints one line per measure:
//   BENCH <name> <median seconds> <ratio to bare>
// kes_bench walk ROOT [--reps N]   bare, scanner13, permask13
// kes_bench junk ROOT [--reps N]   bare, junkscan (ROOT must be a drive root, e.g. T:\)
// kes_bench shortcuts ROOT [--reps N]   bare, linkread, shortcutscan, scan-minus-read, movedsearch
//   (puts 2,000 shortcuts into the tree on its first run, a quarter of them broken)
// With KES_BENCH_NOINUSE set the junk scan runs without its in-use test (to see its share).
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "core/winhandle.h"
#include "scan/TreeScan.h"
#if __has_include("tools/junk/junk.h")
#include "widgets/commontools.h"
#include "core/paths.h"
#include "core/registry.h"
#include "tools/junk/junk.h"
#include "ui/ui.h"
#define KES_BENCH_JUNK 1
#endif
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

std::wstring MaskText() {
    std::wstring t;
    for (const wchar_t* m : kMasks) t += std::wstring(t.empty() ? L"" : L",") + m;
    return t;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: kes_bench walk|junk|shortcuts ROOT [--reps N]\n");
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
    } else if (mode == L"junk") {
        std::wprintf(L"junkscan listed %d files\n", junkRows);
    }
    for (auto& m : measures) {
        double t = median(m.times);
        std::wprintf(L"BENCH %ls %.3f %.2f\n", m.name, t, t / bare);
    }
#ifdef KES_BENCH_LINKS
    if (mode == L"shortcuts") {
        // The scan without the reading of the shortcuts, against the bare walk.
        double net = median(measures[2].times) - median(measures[1].times);
        std::wprintf(L"BENCH scan-minus-read %.3f %.2f\n", net, net / bare);
        std::wprintf(L"%zu shortcuts; the scan listed %d; the moved search found targets for %zu of %zu\n",
                     links.size(), scanRows, movedFound, brokenTargets.size());
    }
#endif
    return 0;
}
