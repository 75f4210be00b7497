// Times the duplicate finder's engine on a generated tree (size requirement only) and writes
// the groups it found, one path per line and an empty line after each group:
//   kes_dupebench ROOT GROUPS-FILE [--reps N]
// Prints: BENCH dupes <median seconds>, the group and file counts, and the peak memory of the
// process: MEM <peak working set MB> <peak private MB>.
//   kes_dupebench ROOT --bare [--reps N]
// The bare platform pass, the least any duplicate finder has to ask of the system here: one
// listing of every folder, then an open, a read of the first 4 KB and a close of every file whose
// size another file shares. Prints: BENCH bare <median seconds>.
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <unordered_map>
#include <vector>
#include "core/text.h"
#include "core/winhandle.h"
#include "tools/dupes/engine/dupesearch.h"

namespace {

double Seconds() {
    LARGE_INTEGER f, c;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

struct Listed {
    std::wstring path;
    uint64_t size;
};

void List(const std::wstring& folder, std::vector<Listed>& files) {
    WIN32_FIND_DATAW fd;
    FindHandle h(::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                    FIND_FIRST_EX_LARGE_FETCH));
    if (!h.valid()) return;
    std::vector<std::wstring> subs;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (std::wcscmp(fd.cFileName, L".") != 0 && std::wcscmp(fd.cFileName, L"..") != 0 &&
                !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                subs.push_back(folder + fd.cFileName + L"\\");
        } else {
            files.push_back({folder + fd.cFileName, (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow});
        }
    } while (::FindNextFileW(h.get(), &fd));
    for (const auto& s : subs) List(s, files);
}

// Answers the number of files opened.
size_t BarePass(const std::wstring& root) {
    std::vector<Listed> files;
    List(root, files);
    std::unordered_map<uint64_t, int> sizes;
    for (const auto& f : files)
        if (f.size > 0) ++sizes[f.size];
    std::vector<char> buf(4096);
    size_t opened = 0;
    for (const auto& f : files) {
        if (f.size == 0 || sizes[f.size] < 2) continue;
        UniqueHandle h(::CreateFileW(f.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!h.valid()) continue;
        DWORD got = 0;
        ::ReadFile(h.get(), buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr);
        ++opened;
    }
    return opened;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kes_dupebench ROOT (GROUPS-FILE | --bare) [--reps N]\n");
        return 2;
    }
    std::wstring root = argv[1], out = argv[2];
    if (!root.empty() && root.back() != L'\\') root += L'\\';
    int reps = 1;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::wstring(argv[i]) == L"--reps") reps = std::max(1, _wtoi(argv[i + 1]));
    if (out == L"--bare") {
        std::vector<double> bare;
        size_t opened = 0;
        for (int r = 0; r < reps; ++r) {
            double a = Seconds();
            opened = BarePass(root);
            bare.push_back(Seconds() - a);
        }
        std::sort(bare.begin(), bare.end());
        std::printf("bare pass opened %zu files\n", opened);
        std::printf("BENCH bare %.3f\n", bare[bare.size() / 2]);
        return 0;
    }
    std::vector<double> times, collectTimes;
    std::vector<DupeGroup> groups;
    size_t collected = 0;
    for (int r = 0; r < reps; ++r) {
        groups.clear();
        DupeFinder f;
        f.Options.requireSize = true;
        f.Options.requireTime = false;
        f.Options.requireName = false;
        f.OnGroup = [&](const DupeGroup& g) { groups.push_back(g); };
        LARGE_INTEGER freq, a, b;
        ::QueryPerformanceFrequency(&freq);
        ::QueryPerformanceCounter(&a);
        f.Collect(root, ScanMode::Normal);
        collected = f.CollectedCount();
        LARGE_INTEGER m;
        ::QueryPerformanceCounter(&m);
        f.Compare();
        ::QueryPerformanceCounter(&b);
        collectTimes.push_back(static_cast<double>(m.QuadPart - a.QuadPart) / static_cast<double>(freq.QuadPart));
        times.push_back(static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(freq.QuadPart));
    }
    std::sort(times.begin(), times.end());
    size_t files = 0;
    std::string text;
    for (const auto& g : groups) {
        for (const auto& file : g.files) text += ToUtf8(file.path) + "\n";
        text += "\n";
        files += g.files.size();
    }
    if (FILE* fp = _wfopen(out.c_str(), L"wb")) {
        std::fwrite(text.data(), 1, text.size(), fp);
        std::fclose(fp);
    }
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof(pmc);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &pmc, sizeof(pmc));
    std::printf("collected %zu files, %zu groups, %zu files in groups\n", collected, groups.size(), files);
    std::sort(collectTimes.begin(), collectTimes.end());
    std::printf("collecting %.3f s, comparing %.3f s (medians)\n", collectTimes[collectTimes.size() / 2],
                times[times.size() / 2] - collectTimes[collectTimes.size() / 2]);
    std::printf("BENCH dupes %.3f\n", times[times.size() / 2]);
    std::printf("MEM %.1f %.1f\n", pmc.PeakWorkingSetSize / 1048576.0, pmc.PeakPagefileUsage / 1048576.0);
    return 0;
}
