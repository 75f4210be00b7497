#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include "core/common.h"
#include "core/logs.h"
#include "core/paths.h"
#include "tests/support/testenv.h"
#include "tools/dupes/engine/dupesearch.h"

using namespace kestest;

namespace {

using Groups = std::vector<std::vector<std::wstring>>;   // relative paths, each group sorted

// Sets a file's modification time to a fixed day plus `seconds`.
void SetTime(const std::wstring& path, int seconds) {
    UniqueHandle h(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(h.valid());
    SYSTEMTIME st{2024, 5, 0, 10, 12, 0, 0, 0};
    FILETIME ft;
    ::SystemTimeToFileTime(&st, &ft);
    ULARGE_INTEGER u{{ft.dwLowDateTime, ft.dwHighDateTime}};
    u.QuadPart += static_cast<uint64_t>(seconds) * 10000000ull;
    ft = {u.LowPart, u.HighPart};
    ASSERT_TRUE(::SetFileTime(h.get(), nullptr, nullptr, &ft));
}

struct Search {
    DupeFinder finder;
    Groups groups;
    std::vector<DupeGroup> raw;
    std::wstring base;
    explicit Search(const std::wstring& root) : base(root) {
        finder.OnGroup = [this](const DupeGroup& g) {
            raw.push_back(g);
            std::vector<std::wstring> names;
            for (const auto& f : g.files) names.push_back(f.path.substr(base.size()));
            groups.push_back(names);
        };
    }
    Groups Run(std::vector<std::wstring> roots = {}) {
        if (roots.empty()) roots.push_back(base);
        for (const auto& r : roots) EXPECT_TRUE(finder.Collect(r, ScanMode::Normal));
        EXPECT_TRUE(finder.Compare());
        return groups;
    }
};

std::string Block(char c, size_t n) { return std::string(n, c); }

}  // namespace

// The matching rules over a table of small trees: each case writes its files (all with one
// modification time unless it says otherwise), sets the requirements and expects the groups.
TEST(DupeSearch, RequirementsAndRunsAsATable) {
    const std::string big(10000, 'q');
    std::string late = big, early = big, head = big;
    late[9990] = 'Z';    // differs only near the end, beyond every first block
    early[3] = 'Z';      // differs in the first bytes
    std::string head2 = big;
    head2[600] = 'Z';    // differs after 512 bytes but inside the first 4096
    struct File {
        const wchar_t* name;
        std::string content;
        int time = 0;
    };
    struct Case {
        const char* what;
        bool size, name, time, skipEmpty;
        std::vector<File> files;
        Groups expected;
    };
    const Case cases[] = {
        {"defaults: equal content and time", true, false, true, true,
         {{L"a\\one.txt", "same text"}, {L"b\\two.txt", "same text"}}, {{L"a\\one.txt", L"b\\two.txt"}}},
        {"defaults: another time", true, false, true, true,
         {{L"a\\one.txt", "same text"}, {L"b\\two.txt", "same text", 60}}, {}},
        {"time within two seconds counts as equal", true, false, true, true,
         {{L"a\\one.txt", "same text"}, {L"b\\two.txt", "same text", 1}}, {{L"a\\one.txt", L"b\\two.txt"}}},
        {"size only: times do not matter", true, false, false, true,
         {{L"a\\one.txt", "same text"}, {L"b\\two.txt", "same text", 3600}}, {{L"a\\one.txt", L"b\\two.txt"}}},
        {"differs near the end", true, false, false, true, {{L"x.bin", big}, {L"y.bin", late}}, {}},
        {"differs in the first bytes", true, false, false, true, {{L"x.bin", big}, {L"y.bin", early}}, {}},
        {"differs after 512 bytes", true, false, false, true, {{L"x.bin", big}, {L"y.bin", head2}}, {}},
        {"the first of a run differs, the other two are equal", true, false, false, true,
         {{L"a.bin", early}, {L"b.bin", big}, {L"c.bin", big}}, {{L"b.bin", L"c.bin"}}},
        {"two classes in one run", true, false, false, true,
         {{L"a.bin", big}, {L"b.bin", late}, {L"c.bin", big}, {L"d.bin", late}, {L"e.bin", early}},
         {{L"a.bin", L"c.bin"}, {L"b.bin", L"d.bin"}}},
        {"two classes of small files", true, false, false, true,
         {{L"1.txt", "abcd"}, {L"2.txt", "wxyz"}, {L"3.txt", "abcd"}, {L"4.txt", "wxyz"}, {L"5.txt", "abcd"}},
         {{L"1.txt", L"3.txt", L"5.txt"}, {L"2.txt", L"4.txt"}}},
        {"size and name: other names are no duplicates", true, true, false, true,
         {{L"a\\one.txt", "same"}, {L"b\\two.txt", "same"}, {L"c\\ONE.txt", "same"}}, {{L"a\\one.txt", L"c\\ONE.txt"}}},
        {"name only: grouped unread", false, true, false, true,
         {{L"a\\Readme.txt", "first"}, {L"b\\README.TXT", "other content"}, {L"c\\other.txt", "first"}},
         {{L"a\\Readme.txt", L"b\\README.TXT"}}},
        {"zero-length files skipped", true, false, false, true, {{L"a\\e1", ""}, {L"b\\e2", ""}}, {}},
        {"zero-length files of all folders form one group", true, false, false, false,
         {{L"a\\e1", ""}, {L"b\\e2", ""}, {L"e3", ""}}, {{L"a\\e1", L"b\\e2", L"e3"}}},
        {"mm256.dat is never listed, a file named dat is", true, false, false, true,
         {{L"a\\mm256.dat", "x"}, {L"b\\MM256.DAT", "x"}, {L"c\\dat", "y"}, {L"d\\a", "y"}}, {{L"c\\dat", L"d\\a"}}},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        for (const auto& f : c.files) {
            dir.WriteFile(f.name, f.content);
            SetTime(dir / f.name, f.time);
        }
        Search s(dir.path());
        s.finder.Options.requireSize = c.size;
        s.finder.Options.requireName = c.name;
        s.finder.Options.requireTime = c.time;
        s.finder.Options.skipEmptyFiles = c.skipEmpty;
        EXPECT_EQ(s.Run(), c.expected) << c.what;
    }
}

TEST(DupeSearch, GroupsComeLargestFirstWithTheirTotals) {
    ScratchFolder dir;
    for (const wchar_t* n : {L"s1", L"s2", L"s3"}) dir.WriteFile(n, "12345");
    for (const wchar_t* n : {L"b1", L"b2"}) dir.WriteFile(n, Block('b', 70000));
    Search s(dir.path());
    s.finder.Options.requireTime = false;
    std::vector<std::pair<size_t, size_t>> progress;
    s.finder.OnProgress = [&](size_t done, size_t total) { progress.push_back({done, total}); };
    EXPECT_EQ(s.Run(), (Groups{{L"b1", L"b2"}, {L"s1", L"s2", L"s3"}}));
    EXPECT_EQ(s.raw[0].size, 70000u);
    EXPECT_EQ(s.finder.DuplicateCount(), 3);
    EXPECT_EQ(s.finder.DuplicateBytes(), 70000 + 2 * 5);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (std::pair<size_t, size_t>{5, 5}));
    EXPECT_EQ(s.finder.CollectedCount(), 0u);   // released after comparing
}

// Many equal-size files are more than can be read side by side: they are hashed and confirmed.
TEST(DupeSearch, LargeRunsAreStillSplitExactly) {
    ScratchFolder dir;
    std::string a = Block('a', 9000), b = Block('a', 9000);
    b[8999] = 'b';
    for (int i = 0; i < 80; ++i) dir.WriteFile(L"f" + std::to_wstring(i), i % 2 ? a : b);
    dir.WriteFile(L"odd", Block('c', 9000));
    Search s(dir.path());
    s.finder.Options.requireTime = false;
    Groups g = s.Run();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].size() + g[1].size(), 80u);
    EXPECT_EQ(g[0].size(), 40u);
}

TEST(DupeSearch, HardLinksAndFoldersReachedTwiceAreOneFile) {
    ScratchFolder dir;
    std::wstring a = dir.WriteFile(L"data\\a.txt", "content");
    ASSERT_TRUE(::CreateHardLinkW((dir / L"data\\a-link.txt").c_str(), a.c_str(), nullptr));
    {
        // Only two names of one file: no group.
        Search s(dir.path());
        s.finder.Options.requireTime = false;
        EXPECT_EQ(s.Run(), Groups{});
    }
    dir.WriteFile(L"copy\\b.txt", "content");
    Search s(dir.path());
    s.finder.Options.requireTime = false;
    // The tree walked again, in another letter case and through a subfolder.
    Groups g = s.Run({dir.path(), UpperCase(dir.path()), dir / L"data\\"});
    ASSERT_EQ(g.size(), 1u);
    ASSERT_EQ(g[0].size(), 2u);
    EXPECT_EQ(g[0][0], L"copy\\b.txt");
    EXPECT_EQ(s.finder.DuplicateCount(), 1);
}

// Z: reaches the test drive X: through the host's own path (on Windows a subst drive or a
// mounted folder does the same): one file under two drive letters is one file.
TEST(DupeSearch, OneFileUnderTwoDriveLettersIsNoGroup) {
    ExtraDrive x{L'X'};
    x.WriteFile(L"sub\\report.doc", "quarterly figures");
    std::wstring linked = x.WriteFile(L"a\\same.txt", "one file, two names");
    ::CreateDirectoryW(L"X:\\b", nullptr);
    ASSERT_TRUE(::CreateHardLinkW(L"X:\\b\\same.txt", linked.c_str(), nullptr));
    const std::wstring host = HostRootPathOf(L"X:\\");
    if (host.empty()) GTEST_SKIP() << "no drive here reaches X: a second way";
    auto run = [](std::vector<std::wstring> roots) {
        Search s(L"");
        s.finder.Options.requireTime = false;
        return s.Run(roots);
    };
    // One folder collected through both letters.
    EXPECT_EQ(run({L"X:\\sub\\", host + L"sub\\"}), Groups{});
    // Two names of one file in two folders, each folder reached through another letter.
    EXPECT_EQ(run({L"X:\\a\\", host + L"b\\"}), Groups{});
    // A real copy beside them is still found, once.
    x.WriteFile(L"copy\\report.doc", "quarterly figures");
    EXPECT_EQ(run({host + L"sub\\", L"X:\\", host}), (Groups{{L"X:\\copy\\report.doc", host + L"sub\\report.doc"}}));
}

// The Windows and program folders are known by identity: given under another spelling (another
// drive letter) they are still passed over, a walk that starts inside one collects nothing from
// it, and a folder whose name merely begins the same is searched.
TEST(DupeSearch, SystemFoldersArePassedOverWhateverTheirSpelling) {
    ExtraDrive x{L'X'};
    for (const wchar_t* n : {L"Sys\\app.dll", L"Sys\\Sub\\app.dll", L"Sys\\Sub\\app copy.dll", L"SysOther\\app.dll",
                             L"Data\\app.dll"})
        x.WriteFile(n, "same library");
    const std::wstring host = HostRootPathOf(L"X:\\Sys\\");
    const std::wstring sys = host.empty() ? std::wstring(L"x:\\SYS") : host;
    auto search = [&](const std::wstring& root, bool skip) {
        auto s = std::make_unique<Search>(L"");
        s->finder.Options.requireTime = false;
        s->finder.Options.systemFolders = {sys};
        s->finder.Options.skipSystemFolders = skip;
        s->Run({root});
        return s;
    };
    EXPECT_EQ(search(L"X:\\", true)->groups, (Groups{{L"X:\\Data\\app.dll", L"X:\\SysOther\\app.dll"}}));
    EXPECT_EQ(search(L"X:\\Sys\\Sub\\", true)->groups, Groups{});
    // Included: collected and marked.
    auto all = search(L"X:\\", false);
    ASSERT_EQ(all->raw.size(), 1u);
    std::vector<std::pair<std::wstring, bool>> marks;
    for (const auto& f : all->raw[0].files) marks.push_back({f.path, f.systemFile});
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(marks, (std::vector<std::pair<std::wstring, bool>>{{L"X:\\Data\\app.dll", false},
                                                                {L"X:\\SysOther\\app.dll", false},
                                                                {L"X:\\Sys\\Sub\\app copy.dll", true},
                                                                {L"X:\\Sys\\Sub\\app.dll", true},
                                                                {L"X:\\Sys\\app.dll", true}}));
    // The real ones: the Windows folder and Program Files.
    std::vector<std::wstring> real = SystemAndProgramFolders();
    auto has = [&](const std::wstring& f) {
        return std::any_of(real.begin(), real.end(), [&](const std::wstring& r) { return SameText(r, IncludeTrailingBackslash(f)); });
    };
    EXPECT_TRUE(has(GetWindowsFolder()));
    wchar_t pf[MAX_PATH];
    ASSERT_TRUE(::GetEnvironmentVariableW(L"ProgramFiles", pf, MAX_PATH));
    EXPECT_TRUE(has(pf));
}

TEST(DupeSearch, FolderAndFileRules) {
    ScratchFolder dir;
    for (const wchar_t* n : {L"keep1\\x.txt", L"keep2\\x.txt", L"virtual\\x.txt", L"virtual\\sub\\x.txt",
                             L"Backup\\x.txt", L"backup\\old\\y.txt", L"w\\SYSBCKUP\\x.txt", L"moved\\x.txt",
                             L"moved\\deeper\\x.txt", L"z\\x.bak", L"z\\X.BAK.txt", L"known\\x.txt"})
        dir.WriteFile(n, "payload");
    dir.WriteFile(L"virtual\\desktop.ini", "[.ShellClassInfo]");
    Search s(dir.path());
    s.finder.Options.requireTime = false;
    s.finder.Options.excludedFolders = {L"\\BACKUP\\"};
    s.finder.Options.excludedFiles = {L"*.bak"};
    s.finder.Options.moveFolder = dir / L"Moved";
    s.finder.Options.knownDuplicates = {UpperCase(dir / L"known\\x.txt")};
    std::vector<std::pair<std::wstring, bool>> folders;
    s.finder.OnFolder = [&](const std::wstring& f, bool skipped) { folders.push_back({f.substr(dir.path().size()), skipped}); };
    Groups g = s.Run();
    EXPECT_EQ(g, (Groups{{L"keep1\\x.txt", L"keep2\\x.txt", L"virtual\\sub\\x.txt", L"z\\X.BAK.txt"}}));
    EXPECT_NE(std::find(folders.begin(), folders.end(), std::make_pair(std::wstring(L"virtual\\"), true)), folders.end());
    EXPECT_NE(std::find(folders.begin(), folders.end(), std::make_pair(std::wstring(L"virtual\\sub\\"), false)),
              folders.end());
}

TEST(DupeSearch, MasterFolderFiltersLaterWalks) {
    ScratchFolder master, other;
    master.WriteFile(L"m.txt", "12345");
    other.WriteFile(L"a.txt", "12345");
    other.WriteFile(L"b.txt", "12345");
    other.WriteFile(L"c.txt", "123456");
    other.WriteFile(L"d.txt", "123456");   // a pair, but of a size the master does not hold
    Search s(master.path());
    s.finder.Options.requireTime = false;
    std::vector<std::wstring> found;
    s.finder.OnGroup = [&](const DupeGroup& g) {
        for (const auto& f : g.files) found.push_back(ExtractFileName(f.path));
    };
    ASSERT_TRUE(s.finder.Collect(master.path(), ScanMode::Master));
    ASSERT_TRUE(s.finder.Collect(other.path(), ScanMode::Filtered));
    EXPECT_EQ(s.finder.CollectedCount(), 3u);
    ASSERT_TRUE(s.finder.Compare());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::wstring>{L"a.txt", L"b.txt", L"m.txt"}));
}

TEST(DupeSearch, StopEndsEitherPhase) {
    ScratchFolder dir;
    for (int i = 0; i < 6; ++i) dir.WriteFile(L"d" + std::to_wstring(i) + L"\\f.txt", "same");
    DupeFinder f;
    f.Options.requireTime = false;
    int folders = 0;
    f.OnFolder = [&](const std::wstring&, bool) { ++folders; };
    bool stop = false;
    f.StopRequested = [&] { return stop; };
    f.OnPump = [] {};
    f.OnFolder = [&](const std::wstring&, bool) { stop = ++folders >= 3; };
    EXPECT_FALSE(f.Collect(dir.path(), ScanMode::Normal));
    EXPECT_LT(folders, 7);
    stop = false;
    int groups = 0;
    f.OnGroup = [&](const DupeGroup&) { ++groups; };
    f.OnRun = [&](uint64_t, const std::wstring&) { stop = true; };
    EXPECT_FALSE(f.Compare());
    EXPECT_EQ(groups, 0);
}

// Sizes beyond 4 GB: sparse files, so nothing is really written. A size that would wrap to a
// small one in 32 bits never meets that small size, and equal large sizes that differ early
// are told apart after reading only their start.
TEST(DupeSearch, SizesBeyondFourGigabytes) {
    ScratchFolder dir;
    const uint64_t big = (5ull << 30) + 10;
    auto sparse = [&](const wchar_t* name, char mark, uint64_t markAt) {
        std::wstring p = dir / name;
        UniqueHandle h(::CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(h.valid());
        DWORD n;
        ::DeviceIoControl(h.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &n, nullptr);
        ASSERT_TRUE(::WriteFile(h.get(), "head", 4, &n, nullptr));
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(markAt);
        ASSERT_TRUE(::SetFilePointerEx(h.get(), at, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::WriteFile(h.get(), &mark, 1, &n, nullptr));
        at.QuadPart = static_cast<LONGLONG>(big);
        ASSERT_TRUE(::SetFilePointerEx(h.get(), at, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(h.get()));
    };
    sparse(L"big1.bin", 'x', 1 << 20);
    sparse(L"big2.bin", 'y', 1 << 20);
    // The wrapped size of `big` in 32 bits: 1 GB + 10 is no equal size, nor is 10.
    std::string small = "head";
    small.resize(10, '\0');
    dir.WriteFile(L"small1.bin", small);
    dir.WriteFile(L"small2.bin", small);
    Search s(dir.path());
    s.finder.Options.requireTime = false;
    std::vector<uint64_t> runs;
    s.finder.OnRun = [&](uint64_t size, const std::wstring&) { runs.push_back(size); };
    EXPECT_EQ(s.Run(), (Groups{{L"small1.bin", L"small2.bin"}}));
    EXPECT_EQ(runs, (std::vector<uint64_t>{big, 10}));
    EXPECT_EQ(ComparingStatusText(big, true), L"Comparing " + FormatBytes(static_cast<int64_t>(big)) + L" byte files...");
}

TEST(DupeSearch, TotalsTexts) {
    EXPECT_EQ(FoundTotalsText(0, 4), L"0 bytes (" + FormatMegabytes(0) + L" megabytes) found in 4 duplicate files.");
    EXPECT_EQ(FoundTotalsText(2048000, 2),
              FormatBytes(2048000) + L" bytes (" + FormatMegabytes(2048000) + L" megabytes) found in 2 duplicate files.");
    const int64_t huge = 6ll << 30;   // beyond 32 bits: no negative or wrapped figure
    std::wstring t = FoundTotalsText(huge, 3);
    EXPECT_EQ(t.find(L'-'), std::wstring::npos);
    EXPECT_EQ(t.substr(0, FormatBytes(huge).size()), FormatBytes(huge));
    EXPECT_EQ(RecoveredTotalsText(2048000, 2), L"Total space recovered: " + FormatBytes(2048000) + L" bytes (" +
                                                   FormatMegabytes(2048000) + L" megabytes) in 2 duplicate files.");
}

TEST(DupeSearch, FileComparison) {
    ScratchFolder dir;
    std::string a = Block('a', 3u << 20), b = a, c = a;
    b[(3u << 20) - 1] = 'b';
    std::wstring pa = dir.WriteFile(L"a", a), pb = dir.WriteFile(L"b", b), pc = dir.WriteFile(L"c", c);
    EXPECT_TRUE(FilesEqual(pa, pc));
    EXPECT_FALSE(FilesEqual(pa, pb));
    EXPECT_FALSE(FilesEqual(pa, dir / L"missing"));
    EXPECT_FALSE(FilesEqual(pa, dir.WriteFile(L"short", a.substr(0, 100))));
}

// A file that changed between the walk and the comparison is no copy: grown by bytes equal to
// its own (so all it had still matches) or shrunk, it is left out, and its unchanged copies are
// still one group. Whole first blocks, longer files compared side by side, and runs too long to
// compare side by side.
TEST(DupeSearch, FilesChangedSinceTheWalkAreLeftOut) {
    struct Case {
        const char* what;
        size_t size;
        int copies;
        int change;   // bytes added to the last copy (negative: removed)
    } cases[] = {
        // Small files are read whole at their first open...
        {"small, grown", 100, 3, 1},
        {"one whole block, grown", 4096, 3, 1},
        {"read whole, grown", 10000, 3, 1},
        {"read whole, shrunk", 10000, 3, -1},
        {"small, shrunk", 100, 3, -1},
        // ...longer ones, and small ones of a run too large to hold whole, block by block.
        {"long, grown", 100000, 3, 1},
        {"long, grown by a chunk", 140000, 3, 65536},
        {"long, shrunk", 100000, 3, -1},
        {"run too large to read whole, grown", 40000, 420, 1},
        {"long run, grown", 70000, 70, 1},
        {"unchanged", 9000, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        const std::string content = Block('k', c.size);
        std::vector<std::wstring> names;
        for (int i = 0; i < c.copies; ++i) {
            wchar_t name[16];
            std::swprintf(name, 16, L"f%03d.dat", i);
            names.push_back(name);
            dir.WriteFile(name, content);
        }
        Search s(dir.path());
        s.finder.Options.requireTime = false;
        ASSERT_TRUE(s.finder.Collect(dir.path(), ScanMode::Normal));
        if (c.change > 0) {
            dir.WriteFile(names.back(), content + Block('k', static_cast<size_t>(c.change)));
        } else if (c.change < 0) {
            dir.WriteFile(names.back(), content.substr(0, c.size - static_cast<size_t>(-c.change)));
        }
        ASSERT_TRUE(s.finder.Compare());
        std::vector<std::wstring> expected = names;
        if (c.change != 0) expected.pop_back();
        EXPECT_EQ(s.groups, Groups{expected});
    }
}

// A run of small files too large to keep whole is hashed at the first read; files whose hashes
// agree are read again and compared byte by byte, so only identical files are grouped: copies,
// files that differ only in their last byte, and the many unique files among them.
TEST(DupeSearch, ALongRunOfSmallFilesIsHashedAndConfirmed) {
    ScratchFolder dir;
    const size_t size = 40000, count = 430;   // 17.2 MB together
    const std::string a = Block('a', size);
    std::string b = a;
    b.back() = 'b';
    for (int i = 0; i < 3; ++i) dir.WriteFile(L"a" + std::to_wstring(i) + L".dat", a);
    for (int i = 0; i < 2; ++i) dir.WriteFile(L"b" + std::to_wstring(i) + L".dat", b);
    for (size_t i = 5; i < count; ++i) {
        std::string u = a;
        std::snprintf(&u[size / 2], 12, "%010zu", i);
        dir.WriteFile(L"u" + std::to_wstring(i) + L".dat", u);
    }
    Search s(dir.path());
    s.finder.Options.requireTime = false;
    EXPECT_EQ(s.Run(), (Groups{{L"a0.dat", L"a1.dat", L"a2.dat"}, {L"b0.dat", L"b1.dat"}}));
}

// What is reported does not hang on the order in which the walk meets files: groups of one size
// come in the order of their first paths (a folder's own files are walked before its
// subfolders, yet "a\sub\x" comes before "a\zz"), and of two names of one file the first by
// path stands for it.
TEST(DupeSearch, GroupsAndNamesInPathOrderWhateverTheWalksOrder) {
    ScratchFolder dir;
    dir.WriteFile(L"a\\zz.bin", "xxxx");
    dir.WriteFile(L"a\\sub\\x.bin", "xxxx");
    dir.WriteFile(L"a\\sub\\y.bin", "yyyy");
    dir.WriteFile(L"b\\q.bin", "yyyy");
    std::wstring first = dir.WriteFile(L"h\\z-name.dat", "linked");
    ASSERT_TRUE(::CreateHardLinkW((dir / L"h\\a-name.dat").c_str(), first.c_str(), nullptr));
    ASSERT_TRUE(::CreateHardLinkW((dir / L"h\\m-name.dat").c_str(), first.c_str(), nullptr));
    dir.WriteFile(L"copy.dat", "linked");
    Search s(dir.path());
    s.finder.Options.requireTime = false;
    EXPECT_EQ(s.Run(), (Groups{{L"copy.dat", L"h\\a-name.dat"},
                               {L"a\\sub\\x.bin", L"a\\zz.bin"},
                               {L"a\\sub\\y.bin", L"b\\q.bin"}}));
}
