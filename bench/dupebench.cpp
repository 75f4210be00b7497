// Times the duplicate finder's engine on a generated tree (size requirement only) and writes
// the groups it found, one path per line and an empty line after each group:
//   kes_dupebench ROOT GROUPS-FILE [--reps N] [--paired]
// Prints: BENCH dupes <median seconds>, the group and file counts, and the peak memory of the
// process: MEM <peak working set MB> <peak private MB>. --paired follows every run of the
// engine with the bare pass below, in the same process, and prints their medians and the median
// of the ratios (PAIRED): steadier than two separate runs on a busy machine (the memory figure
// then counts the bare pass's listing too). The rounds alternate which of the two runs first,
// after one round of both that is not counted (it brings every file into the cache).
//   kes_dupebench ROOT --bare [--reps N]
// The bare platform pass, the least any duplicate finder has to ask of the system here: one
// listing of every folder, then one open and one close of every file whose size another file
// shares, with a read of its first 4 KB in between; a file whose size and first 4 KB another
// file shares (not a second name of the same file) is read in full instead, since telling it
// apart from that file, or proving the two equal, takes all of both: up to 4 MB a read, in the
// listing's order. Which files those are is found once beforehand, in a pass that is not timed:
// the timed pass reads exactly what a finder that guessed every answer right would read.
// Prints: BENCH bare <median seconds>, and the time of the listing alone.
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "core/fileid.h"
#include "core/text.h"
#include "core/winhandle.h"
#include "tools/dupes/engine/dupesearch.h"

namespace {

double Median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t.empty() ? 0 : t[t.size() / 2];
}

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

// The files the bare pass reads in full: those whose size and first 4 KB another file shares,
// one name of each file (a second name of a file is opened and its head read, as a finder must
// to learn that it is the same file).
std::unordered_set<std::wstring> MustReadInFull(const std::wstring& root) {
    std::vector<Listed> files;
    List(root, files);
    std::unordered_map<uint64_t, int> sizes;
    for (const auto& f : files)
        if (f.size > 0) ++sizes[f.size];
    struct Seen {
        uint64_t index;   // one tree, one volume
        size_t file;
    };
    std::map<std::pair<uint64_t, size_t>, std::vector<Seen>> byHead;   // (size, hash of the head)
    std::vector<char> head(4096);
    for (size_t i = 0; i < files.size(); ++i) {
        const auto& f = files[i];
        if (f.size == 0 || sizes[f.size] < 2) continue;
        UniqueHandle h(::CreateFileW(f.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
        uint64_t index = 0;
        DWORD got = 0;
        if (!h.valid() || !FileIndexOf(h.get(), index) ||
            !::ReadFile(h.get(), head.data(), static_cast<DWORD>(head.size()), &got, nullptr))
            continue;
        const size_t hash = std::hash<std::string_view>{}(std::string_view(head.data(), got));
        byHead[{f.size, hash}].push_back({index, i});
    }
    std::unordered_set<std::wstring> out;
    for (const auto& [key, seen] : byHead) {
        std::vector<const Seen*> distinct;
        for (const auto& s : seen) {
            bool again = false;
            for (const Seen* d : distinct)
                again = again || d->index == s.index;
            if (!again) distinct.push_back(&s);
        }
        if (distinct.size() >= 2)
            for (const Seen* d : distinct) out.insert(files[d->file].path);
    }
    return out;
}

struct BareCounts {
    size_t opened = 0, readInFull = 0;
    double listing = 0;   // seconds
};

BareCounts BarePass(const std::wstring& root, const std::unordered_set<std::wstring>& readInFull) {
    std::vector<Listed> files;
    const double start = Seconds();
    List(root, files);
    BareCounts counts;
    counts.listing = Seconds() - start;
    std::unordered_map<uint64_t, int> sizes;
    for (const auto& f : files)
        if (f.size > 0) ++sizes[f.size];
    constexpr DWORD kHead = 4096, kChunk = 4u << 20;
    std::vector<char> buf(kChunk);
    for (const auto& f : files) {
        if (f.size == 0 || sizes[f.size] < 2) continue;
        const bool full = readInFull.count(f.path) != 0;
        UniqueHandle h(::CreateFileW(f.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!h.valid()) continue;
        ++counts.opened;
        if (!full) {
            DWORD got = 0;
            ::ReadFile(h.get(), buf.data(), kHead, &got, nullptr);
            continue;
        }
        ++counts.readInFull;
        for (uint64_t left = f.size; left > 0;) {
            DWORD got = 0;
            if (!::ReadFile(h.get(), buf.data(), static_cast<DWORD>(std::min<uint64_t>(left, kChunk)), &got, nullptr) ||
                got == 0)
                break;
            left -= std::min<uint64_t>(left, got);
        }
    }
    return counts;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kes_dupebench ROOT (GROUPS-FILE [--paired] | --bare) [--reps N]\n");
        return 2;
    }
    std::wstring root = argv[1], out = argv[2];
    if (!root.empty() && root.back() != L'\\') root += L'\\';
    int reps = 1;
    bool paired = false;
    for (int i = 2; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"--reps" && i + 1 < argc) reps = std::max(1, _wtoi(argv[i + 1]));
        if (std::wstring(argv[i]) == L"--paired") paired = true;
    }
    if (out == L"--bare") {
        const std::unordered_set<std::wstring> readInFull = MustReadInFull(root);
        std::vector<double> bare, listings;
        BareCounts counts;
        for (int r = 0; r < reps; ++r) {
            double a = Seconds();
            counts = BarePass(root, readInFull);
            bare.push_back(Seconds() - a);
            listings.push_back(counts.listing);
        }
        std::sort(bare.begin(), bare.end());
        std::printf("bare pass opened %zu files, read %zu of them in full; listing %.3f s (median)\n", counts.opened,
                    counts.readInFull, Median(listings));
        std::printf("BENCH bare %.3f\n", bare[bare.size() / 2]);
        return 0;
    }
    std::vector<double> times, collectTimes, bareTimes, ratios;
    std::vector<DupeGroup> groups;
    size_t collected = 0;
    std::unordered_set<std::wstring> readInFull;
    if (paired) readInFull = MustReadInFull(root);
    BareCounts bareCounts;
    std::vector<double> bareListings;
    auto runEngine = [&] {
        groups.clear();
        DupeFinder f;
        f.Options.requireSize = true;
        f.Options.requireTime = false;
        f.Options.requireName = false;
        f.OnGroup = [&](const DupeGroup& g) { groups.push_back(g); };
        const double a = Seconds();
        f.Collect(root, ScanMode::Normal);
        collected = f.CollectedCount();
        const double m = Seconds();
        f.Compare();
        const double b = Seconds();
        collectTimes.push_back(m - a);
        times.push_back(b - a);
    };
    auto runBare = [&] {
        const double s = Seconds();
        bareCounts = BarePass(root, readInFull);
        bareListings.push_back(bareCounts.listing);
        bareTimes.push_back(Seconds() - s);
    };
    if (paired) {
        // One round that is not counted: the pass above read only the files' first blocks, so the
        // first engine run would otherwise be the one to bring the rest into the cache.
        runEngine();
        runBare();
        times.clear();
        collectTimes.clear();
        bareTimes.clear();
        bareListings.clear();
    }
    for (int r = 0; r < reps; ++r) {
        // Paired rounds alternate which of the two goes first, so that neither gains from
        // following the other.
        if (paired && r % 2 == 1) {
            runBare();
            runEngine();
        } else {
            runEngine();
            if (paired) runBare();
        }
        if (paired) ratios.push_back(times.back() / bareTimes.back());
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
    if (paired) {
        std::printf("bare pass opened %zu files, read %zu of them in full; listing %.3f s (median)\n", bareCounts.opened,
                    bareCounts.readInFull, Median(bareListings));
        std::printf("rounds (engine/bare):");
        for (size_t i = 0; i < ratios.size(); ++i) std::printf(" %.2f", ratios[i]);
        std::printf("\n");
        std::printf("PAIRED engine %.3f bare %.3f ratio %.2f (medians; the two side by side in every round)\n",
                    Median(times), Median(bareTimes), Median(ratios));
    }
    std::printf("BENCH dupes %.3f\n", times[times.size() / 2]);
    std::printf("MEM %.1f %.1f\n", pmc.PeakWorkingSetSize / 1048576.0, pmc.PeakPagefileUsage / 1048576.0);
    return 0;
}
