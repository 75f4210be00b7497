#include "tools/junk/engine/junkplaces.h"
#include <knownfolders.h>
#include "core/common.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/removal.h"
#include "core/text.h"
#include "scan/TreeScan.h"

namespace {

std::optional<JunkPlaceRoots>& TestRoots() {
    static std::optional<JunkPlaceRoots> roots;
    return roots;
}

std::wstring Under(const std::wstring& root, const std::wstring& rest) {
    return root.empty() ? std::wstring() : ExcludeTrailingBackslash(root) + L"\\" + rest;
}

constexpr uint64_t kFileTimeDay = 864000000000ULL;   // 100-ns steps in a day

}  // namespace

JunkPlaceRoots JunkPlaceRoots::FromSystem() {
    JunkPlaceRoots r;
    r.windows = GetWindowsFolder();
    r.programData = ExcludeTrailingBackslash(GetKnownFolder(FOLDERID_ProgramData));
    r.localAppData = ExcludeTrailingBackslash(GetKnownFolder(FOLDERID_LocalAppData));
    return r;
}

JunkPlaceRoots JunkPlaceRoots::ForThisProcess() {
    if (TestRoots()) return *TestRoots();
    std::wstring scratch = GetEnvironmentText(L"KES_TEST_PLACES_ROOT");
    if (!scratch.empty()) {
        scratch = ExcludeTrailingBackslash(scratch);
        return {scratch + L"\\Windows", scratch + L"\\ProgramData", scratch + L"\\LocalAppData"};
    }
    return FromSystem();
}

void JunkPlaceRoots::SetForThisProcess(std::optional<JunkPlaceRoots> roots) { TestRoots() = std::move(roots); }

bool JunkPlaceSpot::TakesEveryFile() const {
    for (const auto& m : masks)
        if (m == L"*" || m == L"*.*") return true;
    return false;
}

bool JunkPlaceSpot::OldEnough(const FILETIME& lastWrite, uint64_t now) const {
    if (olderThanDays <= 0) return true;
    uint64_t written = (static_cast<uint64_t>(lastWrite.dwHighDateTime) << 32) | lastWrite.dwLowDateTime;
    uint64_t age = static_cast<uint64_t>(olderThanDays) * kFileTimeDay;
    return now > age && written <= now - age;
}

uint64_t FileTimeNow() {
    FILETIME ft;
    ::GetSystemTimeAsFileTime(&ft);
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

std::vector<JunkPlace> KnownJunkPlaces(const JunkPlaceRoots& roots) {
    const std::wstring& win = roots.windows;
    const std::wstring& data = roots.programData;
    const std::wstring& local = roots.localAppData;
    const std::vector<std::wstring> every{L"*.*"};
    std::vector<JunkPlace> places{
        {L"WindowsTemp", L"Windows' temporary folder",
         L"Files that installers and services left in the Windows folder's Temp (not written for a day)",
         {{Under(win, L"Temp"), every, true, 1}}},
        {L"Thumbnails", L"Thumbnail and icon caches",
         L"Explorer's small pictures of files and its icons; Windows draws them again when needed",
         {{Under(local, L"Microsoft\\Windows\\Explorer"), {L"thumbcache_*.db", L"iconcache_*.db"}},
          {local, {L"IconCache.db"}}}},
        {L"ErrorReports", L"Windows error reports",
         L"Reports about programs that stopped working, already sent or waiting to be sent",
         {{Under(data, L"Microsoft\\Windows\\WER\\ReportArchive"), every, true},
          {Under(data, L"Microsoft\\Windows\\WER\\ReportQueue"), every, true},
          {Under(local, L"Microsoft\\Windows\\WER\\ReportArchive"), every, true},
          {Under(local, L"Microsoft\\Windows\\WER\\ReportQueue"), every, true}}},
        {L"CrashDumps", L"Crash dumps",
         L"Memory that programs or Windows wrote out when they stopped; only needed to find out why",
         {{Under(local, L"CrashDumps"), {L"*.dmp"}},
          {Under(win, L"Minidump"), {L"*.dmp"}},
          {win, {L"MEMORY.DMP"}}}},
        {L"DeliveryOptimization", L"Delivery Optimization cache",
         L"Pieces of updates kept to share with other PCs; Windows fetches them again when needed",
         {{Under(win, L"ServiceProfiles\\NetworkService\\AppData\\Local\\Microsoft\\Windows\\DeliveryOptimization\\Cache"),
           every, true}}},
        {L"UpdateDownloads", L"Windows Update downloads",
         L"Updates downloaded and not touched for 10 days; an update still in progress is left alone",
         {{Under(win, L"SoftwareDistribution\\Download"), every, true, 10}}},
        {L"OldLogs", L"Old Windows logs",
         L"Servicing logs under the Windows folder's Logs (CBS, DISM) not written for 30 days",
         {{Under(win, L"Logs\\CBS"), {L"*.log", L"*.cab"}, false, 30}, {Under(win, L"Logs\\DISM"), {L"*.log"}, false, 30}}},
    };
    for (auto& p : places)
        std::erase_if(p.spots, [](const JunkPlaceSpot& s) { return s.folder.empty() || s.folder == L"\\"; });
    return places;
}

std::wstring FormatCheckedPlaces(const std::vector<std::wstring>& ids) {
    std::wstring out;
    for (const auto& id : ids) out += id + L",";
    return out;
}

std::vector<std::wstring> ParseCheckedPlaces(const std::wstring& text) {
    std::vector<std::wstring> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(L',', start);
        std::wstring id = Trim(text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
        if (!id.empty()) out.push_back(id);
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    return out;
}

std::wstring CheckJunkPlaceSpot(const JunkPlaceSpot& spot, bool* exists, std::wstring* canonicalFolder) {
    // Whatever stands at the folder's name (a file or a link too) is there, and is then checked.
    DWORD a = ::GetFileAttributesW(spot.folder.c_str());
    *exists = a != INVALID_FILE_ATTRIBUTES;
    if (!*exists) return L"";
    CanonicalPath canonical;
    std::wstring why = RemovalGate().CheckFolder(spot.folder, &canonical);
    if (!why.empty()) {
        // Only a folder whose every file is taken must be one the gate would walk; a search for
        // named files is not affected (like a drive searched by mask), but a link is never entered.
        if (spot.TakesEveryFile() || (a & FILE_ATTRIBUTE_REPARSE_POINT) || !(a & FILE_ATTRIBUTE_DIRECTORY) ||
            !canonical.ok)
            return why;
    }
    if (canonicalFolder) *canonicalFolder = canonical.ok ? canonical.path : spot.folder;
    return L"";
}

JunkPlaceSize MeasureJunkPlace(const JunkPlace& place, const std::function<bool()>& pump) {
    JunkPlaceSize size;
    const uint64_t now = FileTimeNow();
    TTreeScanner ts;
    ts.FindHiddenFiles = ts.FindHiddenFolders = true;
    ts.PumpIntervalMs = 15;
    const JunkPlaceSpot* spot = nullptr;
    ts.OnFileFound = [&](TTreeScanner& s) {
        if (!spot->OldEnough(s.FileLastWrite(), now)) return;
        ++size.files;
        size.bytes += s.FileSize64();
    };
    ts.OnPumpMessages = [&] {
        if (pump && !pump()) ts.KeepScanning = false;
    };
    for (const auto& s : place.spots) {
        bool exists = false;
        std::wstring folder;
        std::wstring why = CheckJunkPlaceSpot(s, &exists, &folder);
        if (!exists) continue;
        size.found = true;
        if (!why.empty()) {
            size.refused.push_back(s.folder + L": " + why);
            continue;
        }
        spot = &s;
        std::wstring masks;
        for (const auto& m : s.masks) masks += (masks.empty() ? L"" : L",") + m;
        ts.SetFileMaskCommaText(masks);
        ts.Recursive = s.subfolders;
        ts.InitialDirectory = IncludeTrailingBackslash(folder);
        ts.Scan();
        if (pump && !pump()) break;
    }
    return size;
}

std::wstring JunkPlaceSizeText(const JunkPlaceSize& size) {
    if (!size.found) return L"not on this PC";
    if (size.files == 0) return size.refused.empty() ? L"nothing" : L"refused";
    const auto bytes = static_cast<int64_t>(size.bytes);
    return FormatBytes(static_cast<int64_t>(size.files)) + (size.files == 1 ? L" file, " : L" files, ") +
           (bytes < 1024      ? FormatBytes(bytes) + (bytes == 1 ? L" byte" : L" bytes")
            : bytes < 1048576 ? FormatBytes((bytes + 1023) / 1024) + L" KB"
                              : FormatMegabytes(bytes) + L" MB");
}

std::wstring PlaceFoundLogLine(const JunkPlace& place, uint64_t files, uint64_t bytes) {
    return L"  " + place.caption + L": " + FormatBytes(static_cast<int64_t>(bytes)) + L" bytes (" +
           FormatMegabytes(static_cast<int64_t>(bytes)) + L" megabytes) found in " +
           FormatBytes(static_cast<int64_t>(files)) + L" files.";
}
