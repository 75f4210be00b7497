// kes_bench browsers [--files N] [--reps N]: erasing a browser's disk cache of N files (default
// 50,000; 1 GB at that count, each file 1/50,000 of a gigabyte) against the platform removing
// the same files. Every measure gets the cache made afresh in the temporary folder, untimed:
//   delete        DeleteFileW on each file: the least any removal costs
//   shelldelete   the shell's delete of the files in one call (no recycle bin)
//   shellrecycle  the shell's recycle of the files in one call
//   eraser        the eraser's browser erase of the profile's cache (finding the profile from its
//                 Local State, emptying the cache folders through the removal gate)
// Prints BENCH <name> <median seconds> <ratio to shelldelete>.
#include <windows.h>
#include <shellapi.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "bench/platformremove.h"
#include "bench/timing.h"
#include "core/winhandle.h"
#include "core/protectedset.h"
#include "core/removal.h"
#include "tools/eraser/engine/browsers.h"

namespace {

constexpr long long kGigabyte = 1024LL * 1024 * 1024;

struct Cache {
    BrowserUser user;
    std::vector<std::wstring> files;
    bench::CheckedFiles platform;   // the files the platform measures may remove
};

void Put(const std::wstring& path, const std::string& content) {
    UniqueHandle h(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD w = 0;
    if (h) ::WriteFile(h.get(), content.data(), static_cast<DWORD>(content.size()), &w, nullptr);
}

void MakeFolders(const std::wstring& path) {
    for (size_t i = path.find(L'\\', 3); i != std::wstring::npos; i = path.find(L'\\', i + 1))
        ::CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    ::CreateDirectoryW(path.c_str(), nullptr);
}

// A Chrome profile whose cache holds `count` files: nine in ten in the disk cache (one flat
// folder, as the browser keeps it), the rest in the code cache's two folders. The names carry
// `tag`, so that the recycle bin never holds two of a name.
Cache MakeCache(const std::wstring& base, int count, const std::wstring& tag) {
    Cache c;
    c.user = {base + L"Roaming", base + L"Local"};
    const std::wstring data = c.user.local + L"\\Google\\Chrome\\User Data";
    const std::wstring profile = data + L"\\Default";
    MakeFolders(profile + L"\\Cache\\Cache_Data");
    MakeFolders(profile + L"\\Code Cache\\js");
    MakeFolders(profile + L"\\Code Cache\\wasm");
    MakeFolders(c.user.roaming);
    Put(data + L"\\Local State", "{\"profile\":{\"info_cache\":{\"Default\":{\"name\":\"Person 1\"}}}}");
    Put(profile + L"\\Bookmarks", "{}");
    Put(profile + L"\\Preferences", "{}");   // what makes the folder a profile the browser has used
    const std::string content(static_cast<size_t>(kGigabyte / 50000), 'c');
    for (int i = 0; i < count; ++i) {
        const wchar_t* folder = i % 10 == 9 ? (i % 20 == 19 ? L"\\Code Cache\\wasm\\" : L"\\Code Cache\\js\\")
                                            : L"\\Cache\\Cache_Data\\";
        wchar_t name[64];
        std::swprintf(name, 64, L"kesrb-%ls-f_%06x", tag.c_str(), i);
        c.files.push_back(profile + folder + name);
        Put(c.files.back(), content);
    }
    c.platform = bench::ScratchFiles(c.files, base);
    return c;
}

int CountLeft(const std::vector<std::wstring>& files) {
    int n = 0;
    for (const auto& f : files) n += ::GetFileAttributesW(f.c_str()) != INVALID_FILE_ATTRIBUTES;
    return n;
}

// A round's scratch folder goes through the removal gate like every removal of the program (a link
// inside is removed, never followed).
void RemoveScratch(const std::wstring& folder) {
    RemovalGate gate;
    gate.EmptyFolder(folder, false);
    gate.RemoveEmptyFolder(folder);
}

}  // namespace

int BrowserBench(int argc, wchar_t** argv) {
    int files = 50000, reps = 3;
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::wstring(argv[i]) == L"--files") files = std::max(1, _wtoi(argv[i + 1]));
        if (std::wstring(argv[i]) == L"--reps") reps = std::max(1, _wtoi(argv[i + 1]));
    }
    wchar_t tmp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, tmp);
    const std::wstring base = std::wstring(tmp) + L"kes-browser-bench-" + std::to_wstring(::GetCurrentProcessId());
    const std::vector<BrowserChoice> cacheOnly{{&KnownBrowsers()[0], {true, false, false, false, false}}};
    struct Measure {
        const wchar_t* name;
        std::function<void(const Cache&)> run;
        std::vector<double> times;
        int left = 0;
    };
    // The three platform measures are what the gate is weighed against, so they call the system
    // themselves, on the files of this round's own folder that the gate's checks let through.
    std::vector<Measure> measures{
        {L"delete", [](const Cache& c) { bench::DeleteEach(c.platform); }, {}},
        {L"shelldelete", [](const Cache& c) { bench::ShellRemove(c.platform, false); }, {}},
        {L"shellrecycle", [](const Cache& c) { bench::ShellRemove(c.platform, true); }, {}},
        {L"eraser", [&](const Cache& c) { EraseBrowserTraces({c.user}, cacheOnly); }, {}},
    };
    // The protected folders are learnt once per process, by any removal: not part of a measure.
    ProtectedFolders::ForThisProcess();
    std::wprintf(L"browser cache of %d files, %.2f GB, %d rounds\n", files,
                 static_cast<double>(files) * static_cast<double>(kGigabyte / 50000) / static_cast<double>(kGigabyte), reps);
    // Every round runs each measure once, so a change of the machine's load hits all of them.
    for (int r = 0; r < reps; ++r)
        for (size_t k = 0; k < measures.size(); ++k) {
            const std::wstring tag = std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(r) + L"-" +
                                     std::to_wstring(k);
            const std::wstring folder = base + L"-" + tag + L"\\";
            Cache c = MakeCache(folder, files, tag);
            measures[k].times.push_back(bench::Seconds([&] { measures[k].run(c); }));
            measures[k].left += CountLeft(c.files);
            if (::GetFileAttributesW((c.user.local + L"\\Google\\Chrome\\User Data\\Default\\Bookmarks").c_str()) ==
                INVALID_FILE_ATTRIBUTES)
                std::wprintf(L"%ls removed the bookmarks\n", measures[k].name);
            RemoveScratch(folder.substr(0, folder.size() - 1));
        }
    const double shell = bench::Median(measures[1].times);
    for (auto& m : measures) {
        if (m.left) std::wprintf(L"%ls left %d files in place\n", m.name, m.left);
        double t = bench::Median(m.times);
        std::wprintf(L"BENCH browsers-%ls %.3f %.2f\n", m.name, t, shell > 0 ? t / shell : 0);
    }
    return 0;
}
