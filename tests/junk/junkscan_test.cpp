#include <gtest/gtest.h>
#include <algorithm>
#include "core/paths.h"
#include "core/removal.h"
#include "core/text.h"
#include "core/winhandle.h"
#include "tests/support/testenv.h"
#include "tools/junk/engine/junkscan.h"

using namespace kestest;

namespace {

// What a scan reported, in order.
struct Recorder {
    std::vector<std::wstring> events;   // "walk <root> <kind>", "skip <folder>"
    std::vector<std::wstring> found;    // paths, in the order reported
    std::vector<int> progress;
    void Bind(JunkScan& s) {
        s.OnFileFound = [this](const JunkFile& f) { found.push_back(LowerCase(f.path)); };
        s.OnWalkDone = [this](const std::wstring& root, JunkWalkKind kind) {
            const wchar_t* k = kind == JunkWalkKind::Folder      ? L"folder"
                               : kind == JunkWalkKind::FileTypes ? L"types"
                               : kind == JunkWalkKind::Place     ? L"place"
                                                                 : L"zero";
            events.push_back(L"walk " + root + L" " + k);
        };
        s.OnFolderSkipped = [this](const std::wstring& folder, const std::wstring&) { events.push_back(L"skip " + folder); };
        s.OnProgress = [this](int p) { progress.push_back(p); };
    }
    std::vector<std::wstring> Sorted() const {
        auto r = found;
        std::sort(r.begin(), r.end());
        return r;
    }
};

JunkScanOptions Options(const ExtraDrive& x) {
    JunkScanOptions o;
    o.tempFolder = true;
    o.tempFolderPath = x.root() + L"Temp\\";
    o.hasFolderRows = true;
    o.folders = {x.root() + L"Rows", L"relative\\folder", x.root()};   // the last two are never walked
    o.masks = {L"*.tmp", L"~*.*"};
    o.drives = std::wstring(1, x.letter());
    o.zeroLength = true;
    o.filter.SetExcluded({x.root() + L"Excl\\"});
    o.filter.SetMoveFolder(x.root() + L"Saved");
    return o;
}

}  // namespace

// The walks come in their order, each file is reported once (under the walk that found it
// first), and the rules leave out what they should.
TEST(JunkScan, WalkOrderRulesAndEachFileOnce) {
    ExtraDrive x;
    x.WriteFile(L"Temp\\~old.tmp", "12");     // temp folder, both masks, and again on the drive
    x.WriteFile(L"Temp\\notes.txt", "123");   // temp folder: every file
    x.WriteFile(L"Rows\\any.dat", "1");       // a folder row: every file
    x.WriteFile(L"Other\\a.tmp", "1");
    x.WriteFile(L"Excl\\b.tmp", "1");         // excluded
    x.WriteFile(L"Excl\\zero.dat", "");       // zero length: the exclusion does not apply
    x.WriteFile(L"Saved\\c.tmp", "1");        // in the move-to folder
    x.WriteFile(L"Saved\\empty.dat", "");     // ... for zero-length files too
    x.WriteFile(L"Other\\empty.dat", "");
    std::wstring sys = x.WriteFile(L"sys.tmp", "1");
    ::SetFileAttributesW(sys.c_str(), FILE_ATTRIBUTE_SYSTEM);

    JunkScan scan;
    Recorder r;
    r.Bind(scan);
    JunkScanOptions o = Options(x);
    scan.Run(o);
    EXPECT_EQ(r.Sorted(), (std::vector<std::wstring>{L"x:\\excl\\zero.dat", L"x:\\other\\a.tmp", L"x:\\other\\empty.dat",
                                                     L"x:\\rows\\any.dat", L"x:\\temp\\notes.txt", L"x:\\temp\\~old.tmp"}));
    EXPECT_EQ(scan.WalkedRoots(), (std::vector<std::wstring>{L"X:\\Temp\\", L"X:\\Rows\\", L"X:\\", L"X:\\"}));
    EXPECT_EQ(r.events, (std::vector<std::wstring>{L"walk X:\\Temp\\ folder", L"walk X:\\Rows\\ folder",
                                                   L"skip relative\\folder", L"skip X:\\", L"walk X:\\ types",
                                                   L"walk X:\\ zero"}));
    EXPECT_EQ(JunkScan::ProgressMax(o), 4);
    EXPECT_EQ(r.progress, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(scan.RootOf(L"X:\\TEMP\\~OLD.TMP"), L"X:\\Temp\\");
    EXPECT_EQ(scan.RootOf(L"x:\\other\\a.tmp"), L"X:\\");
    EXPECT_TRUE(scan.IsListed(L"X:\\Other\\A.TMP"));
    EXPECT_EQ(scan.ListedCount(), 6u);
    ::SetFileAttributesW(sys.c_str(), FILE_ATTRIBUTE_NORMAL);

    // No checked file type (or only an empty one): the drives are not walked for types.
    o.masks = {L""};
    o.tempFolder = o.hasFolderRows = false;
    r = Recorder();
    r.Bind(scan);
    scan.Run(o);
    EXPECT_EQ(scan.WalkedRoots(), (std::vector<std::wstring>{L"X:\\"}));
    EXPECT_EQ(r.events, (std::vector<std::wstring>{L"walk X:\\ zero"}));
    EXPECT_EQ(r.progress, (std::vector<int>{1}));   // the types' steps are not counted without a walk
}

// A stop asked for during a walk ends the scan there: no further walk starts, and what was
// still being tested is not listed.
TEST(JunkScan, StopEndsTheScanAtOnce) {
    ExtraDrive x;
    for (int i = 0; i < 30; ++i) x.WriteFile(L"Temp\\f" + std::to_wstring(i) + L"\\a.tmp", "1");
    x.WriteFile(L"b.tmp", "1");
    JunkScan scan;
    Recorder r;
    r.Bind(scan);
    scan.OnFileFound = [&](const JunkFile& f) {
        r.found.push_back(f.path);
        scan.Stop();
    };
    scan.Run(Options(x));
    EXPECT_TRUE(scan.Stopped());
    EXPECT_EQ(scan.WalkedRoots(), (std::vector<std::wstring>{L"X:\\Temp\\"}));
    EXPECT_LE(r.found.size(), 1u);

    // The same through StopRequested, checked when the scan pumps.
    bool stop = false;
    scan.OnFileFound = nullptr;
    scan.OnPump = [&] { stop = true; };
    scan.StopRequested = [&] { return stop; };
    scan.Run(Options(x));
    EXPECT_EQ(scan.WalkedRoots(), (std::vector<std::wstring>{L"X:\\Temp\\"}));
    EXPECT_EQ(scan.ListedCount(), 0u);
}

// The in-use rule: a file held open without sharing is left out however long ago it was
// written; one held open with full sharing too (it cannot be opened alone); a read-only file
// counts as in use. With the rule off all of them are listed.
TEST(JunkScan, FilesInUseAreLeftOutWhateverTheirDates) {
    ExtraDrive x;
    std::wstring old = x.WriteFile(L"old.tmp", "1");
    std::wstring shared = x.WriteFile(L"shared.tmp", "1");
    std::wstring ro = x.WriteFile(L"ro.tmp", "1");
    std::wstring free = x.WriteFile(L"free.tmp", "1");
    {
        UniqueHandle h(::CreateFileW(old.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        FILETIME yearAgo;
        SYSTEMTIME st{2025, 1, 0, 1, 12, 0, 0, 0};
        ::SystemTimeToFileTime(&st, &yearAgo);
        ASSERT_TRUE(::SetFileTime(h.get(), &yearAgo, &yearAgo, &yearAgo));
    }
    ::SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_READONLY);
    UniqueHandle holdOld(::CreateFileW(old.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    UniqueHandle holdShared(::CreateFileW(shared.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                          nullptr));
    ASSERT_TRUE(holdOld.valid() && holdShared.valid());
    JunkScanOptions o;
    o.masks = {L"*.tmp"};
    o.drives = std::wstring(1, x.letter());
    o.filter.skipAttr = false;
    for (bool inUse : {true, false}) {
        o.filter.inUse = inUse;
        JunkScan scan;
        Recorder r;
        r.Bind(scan);
        scan.Run(o);
        if (inUse)
            EXPECT_EQ(r.Sorted(), std::vector<std::wstring>{L"x:\\free.tmp"});
        else
            EXPECT_EQ(r.Sorted(), (std::vector<std::wstring>{L"x:\\free.tmp", L"x:\\old.tmp", L"x:\\ro.tmp",
                                                             L"x:\\shared.tmp"}));
    }
    ::SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// --- the known places -------------------------------------------------------------------------------

namespace {

// Sets the file's last write to `days` days ago.
void AgeFile(const std::wstring& path, int days) {
    UniqueHandle h(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(h.valid());
    uint64_t t = FileTimeNow() - static_cast<uint64_t>(days) * 864000000000ULL;
    FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    ASSERT_TRUE(::SetFileTime(h.get(), nullptr, nullptr, &ft));
}

// Folders of a scratch drive standing in for the Windows folder, ProgramData and local
// application data.
struct PlaceRoots {
    ExtraDrive x;
    std::wstring At(const std::wstring& relative) const { return x.root() + relative; }
    JunkPlaceRoots roots{At(L"Windows"), At(L"ProgramData"), At(L"LocalAppData")};
    struct Planted {
        const wchar_t* path;   // below the scratch folder
        int ageDays;
        const wchar_t* place;  // the place that takes it, or nullptr
    };
    // What each place's rule takes and leaves, with a size of 10 bytes each.
    static constexpr Planted kFiles[] = {
        {L"Windows\\Temp\\setup.log", 2, L"WindowsTemp"},
        {L"Windows\\Temp\\Sub\\part.tmp", 3, L"WindowsTemp"},
        {L"Windows\\Temp\\fresh.tmp", 0, nullptr},   // an installer may be using it
        {L"LocalAppData\\Microsoft\\Windows\\Explorer\\thumbcache_256.db", 0, L"Thumbnails"},
        {L"LocalAppData\\Microsoft\\Windows\\Explorer\\iconcache_32.db", 0, L"Thumbnails"},
        {L"LocalAppData\\Microsoft\\Windows\\Explorer\\ExplorerStartupLog.etl", 0, nullptr},
        {L"LocalAppData\\IconCache.db", 0, L"Thumbnails"},
        {L"LocalAppData\\settings.db", 0, nullptr},
        {L"ProgramData\\Microsoft\\Windows\\WER\\ReportArchive\\AppCrash_x\\Report.wer", 0, L"ErrorReports"},
        {L"ProgramData\\Microsoft\\Windows\\WER\\ReportQueue\\AppHang_y\\Report.wer", 0, L"ErrorReports"},
        {L"ProgramData\\Microsoft\\Windows\\WER\\Temp\\keep.xml", 0, nullptr},
        {L"LocalAppData\\Microsoft\\Windows\\WER\\ReportArchive\\AppCrash_z\\Report.wer", 0, L"ErrorReports"},
        {L"LocalAppData\\CrashDumps\\app.exe.1234.dmp", 0, L"CrashDumps"},
        {L"LocalAppData\\CrashDumps\\Deeper\\other.dmp", 0, nullptr},
        {L"Windows\\Minidump\\121326-01.dmp", 0, L"CrashDumps"},
        {L"Windows\\MEMORY.DMP", 0, L"CrashDumps"},
        {L"Windows\\notepad.exe", 0, nullptr},
        {L"Windows\\ServiceProfiles\\NetworkService\\AppData\\Local\\Microsoft\\Windows\\DeliveryOptimization\\Cache\\ab\\cd",
         0, L"DeliveryOptimization"},
        {L"Windows\\SoftwareDistribution\\Download\\old\\update.cab", 11, L"UpdateDownloads"},
        {L"Windows\\SoftwareDistribution\\Download\\new\\update.cab", 2, nullptr},
        {L"Windows\\SoftwareDistribution\\DataStore\\DataStore.edb", 40, nullptr},
        {L"Windows\\Logs\\CBS\\CbsPersist_2026.log", 31, L"OldLogs"},
        {L"Windows\\Logs\\CBS\\CbsPersist_2025.cab", 60, L"OldLogs"},
        {L"Windows\\Logs\\CBS\\CBS.log", 0, nullptr},
        {L"Windows\\Logs\\DISM\\dism.log", 45, L"OldLogs"},
        {L"Windows\\Logs\\DISM\\Sub\\dism.log", 45, nullptr},
        {L"Windows\\Panther\\setupact.log", 400, nullptr},
    };
    PlaceRoots() {
        for (const auto& f : kFiles) {
            std::wstring p = x.WriteFile(f.path, "0123456789");
            if (f.ageDays) AgeFile(p, f.ageDays);
        }
    }
    std::vector<std::wstring> Taken(const std::wstring& place) const {
        std::vector<std::wstring> out;
        for (const auto& f : kFiles)
            if (f.place && place == f.place) out.push_back(LowerCase(At(f.path)));
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

// Each place takes the files its rule names and nothing else; the scan and the count of the
// place's page agree, and each file's removal is bound to the place's folder that found it.
TEST(JunkScan, KnownPlacesTakeOnlyWhatTheirRulesName) {
    PlaceRoots fx;
    std::vector<JunkPlace> places = KnownJunkPlaces(fx.roots);
    ASSERT_EQ(places.size(), 7u);
    for (const JunkPlace& place : places) {
        SCOPED_TRACE(Narrow(place.id));
        JunkScanOptions o;
        o.places = {place};
        o.filter.inUse = false;
        JunkScan scan;
        Recorder r;
        r.Bind(scan);
        uint64_t files = 0, bytes = 0;
        int done = 0;
        scan.OnPlaceDone = [&](const JunkPlace& p, uint64_t n, uint64_t b) {
            EXPECT_EQ(p.id, place.id);
            files = n;
            bytes = b;
            ++done;
        };
        scan.Run(o);
        std::vector<std::wstring> taken = fx.Taken(place.id);
        EXPECT_EQ(r.Sorted(), taken);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(files, taken.size());
        EXPECT_EQ(bytes, 10 * taken.size());
        EXPECT_EQ(r.progress, std::vector<int>{1});
        JunkPlaceSize size = MeasureJunkPlace(place);
        EXPECT_TRUE(size.found);
        EXPECT_EQ(size.files, taken.size());
        EXPECT_EQ(size.bytes, 10 * taken.size());
        for (const auto& path : taken) {
            std::wstring root = LowerCase(scan.RootOf(path));
            EXPECT_FALSE(root.empty());
            EXPECT_EQ(path.rfind(root, 0), 0u) << Narrow(path) << " under " << Narrow(root);
        }
    }
    // A place none of whose folders is there.
    JunkPlaceSize none = MeasureJunkPlace(KnownJunkPlaces({fx.At(L"W"), fx.At(L"P"), fx.At(L"L")})[4]);
    EXPECT_FALSE(none.found);
    EXPECT_EQ(JunkPlaceSizeText(none), L"not on this PC");
}

// A place folder the gate would not walk (a protected folder) is never walked when every file
// of it would be taken (it is said, and nothing of it is listed); named files in a protected
// folder are found as a drive search by mask finds them.
TEST(JunkScan, APlaceFolderTheGateWouldNotWalkIsSkippedAndSaid) {
    PlaceRoots fx;
    auto set = std::make_shared<ProtectedFolders>(ProtectedFolders::FromSystem());
    std::wstring queue = fx.At(L"ProgramData\\Microsoft\\Windows\\WER\\ReportQueue");
    set->Add(queue);
    set->Add(fx.At(L"Windows"));   // MEMORY.DMP is named: still found
    ProtectedFolders::SetForThisProcess(set);
    struct Restore {
        ~Restore() { ProtectedFolders::SetForThisProcess(nullptr); }
    } restore;
    std::vector<JunkPlace> places = KnownJunkPlaces(fx.roots);
    JunkScanOptions o;
    o.places = {places[2], places[3]};   // error reports, crash dumps
    o.filter.inUse = false;
    JunkScan scan;
    Recorder r;
    r.Bind(scan);
    scan.Run(o);
    std::vector<std::wstring> expected = {LowerCase(fx.At(L"LocalAppData\\CrashDumps\\app.exe.1234.dmp")),
                                          LowerCase(fx.At(L"LocalAppData\\Microsoft\\Windows\\WER\\ReportArchive\\AppCrash_z\\Report.wer")),
                                          LowerCase(fx.At(L"ProgramData\\Microsoft\\Windows\\WER\\ReportArchive\\AppCrash_x\\Report.wer")),
                                          LowerCase(fx.At(L"Windows\\MEMORY.DMP")),
                                          LowerCase(fx.At(L"Windows\\Minidump\\121326-01.dmp"))};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(r.Sorted(), expected);
    EXPECT_NE(std::find(r.events.begin(), r.events.end(), L"skip " + queue), r.events.end());
    JunkPlaceSize size = MeasureJunkPlace(places[2]);
    EXPECT_EQ(size.files, 2u);
    EXPECT_FALSE(size.refused.empty());
}

TEST(JunkPlaces, CheckedListRoundTripsAndIgnoresBlanks) {
    EXPECT_EQ(FormatCheckedPlaces({L"CrashDumps", L"OldLogs"}), L"CrashDumps,OldLogs,");
    EXPECT_EQ(ParseCheckedPlaces(L"CrashDumps,OldLogs,"), (std::vector<std::wstring>{L"CrashDumps", L"OldLogs"}));
    EXPECT_EQ(ParseCheckedPlaces(L" Thumbnails ,,OldLogs"), (std::vector<std::wstring>{L"Thumbnails", L"OldLogs"}));
    EXPECT_TRUE(ParseCheckedPlaces(L"").empty());
}
