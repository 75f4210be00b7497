// Times the duplicate finder's engine on a generated tree (size requirement only) and writes
// the groups it found, one path per line and an empty line after each group:
//   kes_dupebench ROOT GROUPS-FILE [--reps N]
// Prints: BENCH dupes <median seconds>, the group and file counts, and the peak memory of the
// process: MEM <peak working set MB> <peak private MB>.
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "tools/dupes/engine/dupesearch.h"

namespace {

std::string Utf8(const std::wstring& s) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kes_dupebench ROOT GROUPS-FILE [--reps N]\n");
        return 2;
    }
    std::wstring root = argv[1], out = argv[2];
    int reps = 1;
    for (int i = 3; i + 1 < argc; ++i)
        if (std::wstring(argv[i]) == L"--reps") reps = std::max(1, _wtoi(argv[i + 1]));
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
        for (const auto& file : g.files) text += Utf8(file.path) + "\n";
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
