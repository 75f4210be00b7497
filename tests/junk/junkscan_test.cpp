#include <gtest/gtest.h>
#include <algorithm>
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
            const wchar_t* k = kind == JunkWalkKind::Folder ? L"folder" : kind == JunkWalkKind::FileTypes ? L"types" : L"zero";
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
