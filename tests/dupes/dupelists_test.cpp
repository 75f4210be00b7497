#include <gtest/gtest.h>
#include "core/common.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/winhandle.h"
#include "scan/TreeScan.h"
#include "tests/support/testenv.h"
#include "tools/dupes/engine/dupelists.h"
#include "tools/dupes/engine/duperemove.h"

using namespace kestest;

namespace {

ResultRow FileRow(const std::wstring& path, const std::wstring& size = L"100") {
    return {LowerCase(path), {size, L"txt file", L"2024/05/10 12:00", L"   A", L"", L""}};
}

std::vector<ResultRow> TwoGroups(const std::vector<std::wstring>& first, const std::vector<std::wstring>& second) {
    std::vector<ResultRow> rows, files;
    for (const auto& p : first) files.push_back(FileRow(p));
    AppendGroupRows(rows, files);
    files.clear();
    for (const auto& p : second) files.push_back(FileRow(p));
    if (!files.empty()) AppendGroupRows(rows, files);
    return rows;
}

std::vector<std::wstring> Captions(const std::vector<ResultRow>& rows) {
    std::vector<std::wstring> out;
    for (const auto& r : rows) out.push_back(r.caption);
    return out;
}

}  // namespace

TEST(DupeLists, SettingNumbers) {
    struct { const wchar_t* text; int64_t expected; } cases[] = {
        {L"1", 1}, {L"0", 0}, {L" 12 ", 12}, {L"0x1F", 31}, {L"0X10", 16}, {L"-3", -3},
        {L"", 99}, {L"abc", 99}, {L"0x", 99}, {L"1.5", 99}, {L"0xG1", 99}, {L"99999999999999999999", 99},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseSettingNumber(c.text, 99), c.expected) << Narrow(c.text);

    ScratchRegistry reg;
    EXPECT_TRUE(ReadDupeBool(L"SkipEmptyFiles", true));   // missing: the default
    WriteRegString(kDupeListKey, L"SkipEmptyFiles", L"0x0");
    EXPECT_FALSE(ReadDupeBool(L"SkipEmptyFiles", true));
    WriteRegString(kDupeListKey, L"RemoveType", L"0x3");
    EXPECT_EQ(ReadDupeNumber(L"RemoveType", 1), 3);
    WriteRegString(kDupeListKey, L"RemoveType", L"move");
    EXPECT_EQ(ReadDupeNumber(L"RemoveType", 1), 1);
    WriteDupeBool(L"CheckFileName", true);
    EXPECT_EQ(ReadRegString(kDupeListKey, L"CheckFileName"), L"1");
    EXPECT_EQ(ReadDupeText(L"DriveList", L"---"), L"---");
}

// The comma text of the result file: every kind of value comes back as written.
TEST(DupeLists, CommaTextRoundTrip) {
    const std::vector<std::vector<std::wstring>> cases = {
        {L"plain", L"with blank", L"a,comma", L"say \"hi\"", L"", L"last"},
        {L"", L"x"},
        {L"tab\there", L"ctl\x01", L"x"},
        {L"\"\"", L"trailing,"},
    };
    for (const auto& values : cases) EXPECT_EQ(ParseCommaText(JoinCommaText(values)), values) << Narrow(JoinCommaText(values));
    EXPECT_EQ(JoinCommaText({L"a b", L"", L"c"}), L"\"a b\",,c");
    // Nothing for a comma at the very end: a last empty value does not come back.
    EXPECT_EQ(ParseCommaText(L"a,b,"), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(ParseCommaText(L"a,,b"), (std::vector<std::wstring>{L"a", L"", L"b"}));
    EXPECT_EQ(ParseCommaText(L"\"\""), (std::vector<std::wstring>{L""}));
    EXPECT_EQ(ParseCommaText(L"  a ,  b"), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST(DupeLists, ResultFilesRoundTripWithTotals) {
    ScratchFolder dir;
    // Two groups of three 100-byte files: 400 bytes in 6 files.
    auto rows = TwoGroups({L"C:\\A\\x.txt", L"C:\\B\\x.txt", L"C:\\C\\x.txt"},
                          {L"D:\\With Blank\\y, z.txt", L"D:\\e\\y.txt", L"\\\\server\\share\\y.txt"});
    EXPECT_EQ(ResultFileLine(rows[0]), L"\"---- Duplicate File Group ----\"");
    EXPECT_EQ(ResultFileLine(rows[4]), L"\"\"");
    EXPECT_EQ(ResultFileLine(rows[1]), L"\"c:\\a\\x.txt\",100,\"txt file\",\"2024/05/10 12:00\",\"   A\",,");
    std::wstring err;
    ASSERT_TRUE(WriteResultFiles(rows, dir / kDuplicateFilesName, dir / kNewDuplicateFilesName, err)) << Narrow(err);
    ReloadedList back = ReadResultFile(dir / kDuplicateFilesName);
    EXPECT_EQ(Captions(back.rows), Captions(rows));
    // Values come back trimmed; the empty version columns at the end are not produced.
    EXPECT_EQ(back.rows[6].columns, (std::vector<std::wstring>{L"100", L"txt file", L"2024/05/10 12:00", L"A", L""}));
    EXPECT_EQ(back.duplicateBytes, 400);
    EXPECT_EQ(back.duplicateCount, 4);
    EXPECT_EQ(NumFiles(back.rows), 6);
    // The new list: the file rows of lettered drives, read back as paths.
    std::vector<std::wstring> lines;
    ASSERT_TRUE(ReadTextLines(dir / kNewDuplicateFilesName, lines));
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"c:\\a\\x.txt", L"c:\\b\\x.txt", L"c:\\c\\x.txt",
                                                L"d:\\with blank\\y, z.txt", L"d:\\e\\y.txt"}));
    // A write error is reported.
    EXPECT_FALSE(WriteResultFiles(rows, dir / L"no\\such\\folder.txt", dir / L"n.txt", err));
    EXPECT_FALSE(err.empty());
}

TEST(DupeLists, DamagedResultFilesReloadWhatTheyCan) {
    ScratchFolder dir;
    struct { const char* what; std::string content; std::vector<std::wstring> captions; int64_t bytes, count; } cases[] = {
        {"empty", "", {}, 0, 0},
        {"only a header", "\"---- Duplicate File Group ----\"\r\n", {}, 0, 0},
        {"cut after the first file", "\"---- Duplicate File Group ----\"\r\n\"c:\\a.txt\",5,x\r\n\"c:\\b.t", {}, 0, 0},
        {"cut in the second group",
         "\"---- Duplicate File Group ----\"\r\n\"c:\\a.txt\",5\r\nc:\\b.txt,5\r\n\"\"\r\n\"---- Duplicate File Group ----\"\r\n\"c:\\c.txt\",7",
         {L"---- Duplicate File Group ----", L"c:\\a.txt", L"c:\\b.txt"}, 5, 1},
        {"a size that is no number", "\"---- Duplicate File Group ----\"\r\n\"c:\\a.txt\",x\r\n\"c:\\b.txt\",many\r\n",
         {L"---- Duplicate File Group ----", L"c:\\a.txt", L"c:\\b.txt"}, 0, 1},
        {"files without a group", "\"c:\\a.txt\",5\r\n\"c:\\b.txt\",5\r\n", {}, 0, 0},
    };
    for (const auto& c : cases) {
        std::wstring p = dir.WriteFile(L"list.txt", c.content);
        ReloadedList r = ReadResultFile(p);
        EXPECT_EQ(Captions(r.rows), c.captions) << c.what;
        EXPECT_EQ(r.duplicateBytes, c.bytes) << c.what;
        EXPECT_EQ(r.duplicateCount, c.count) << c.what;
    }
    EXPECT_TRUE(ReadResultFile(dir / L"missing.txt").rows.empty());
}

TEST(DupeLists, TidyingKeepsOnlyGroupsOfTwoOrMore) {
    auto rows = TwoGroups({L"c:\\1", L"c:\\2"}, {L"c:\\3", L"c:\\4", L"c:\\5"});
    EXPECT_TRUE(RowsToTidy(rows).empty());
    size_t first, last;
    GroupRange(rows, 6, first, last);
    EXPECT_EQ(first, 4u);
    EXPECT_EQ(last, 8u);
    // The first group left with one file: it goes with the separator behind it.
    auto one = rows;
    one.erase(one.begin() + 1);
    EXPECT_EQ(RowsToTidy(one), (std::vector<size_t>{0, 1, 2}));
    // The last group left with one file: its separator, header and file go.
    auto last1 = rows;
    last1.erase(last1.begin() + 6, last1.begin() + 8);
    EXPECT_EQ(RowsToTidy(last1), (std::vector<size_t>{3, 4, 5}));
}

// --- removal decisions -------------------------------------------------------------------------

TEST(DupeRemoval, TheLastCopyIsAlwaysKept) {
    ScratchFolder dir;
    std::wstring a = dir.WriteFile(L"a.txt", "same"), b = dir.WriteFile(L"b.txt", "same"),
                 c = dir.WriteFile(L"c.txt", "same");
    auto rows = TwoGroups({a, b, c}, {});
    // Every row of the group selected: the first stays.
    auto d = PlanRemoval(rows, {0, 1, 2, 3}, false);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].verdict, RemovalVerdict::KeptLastCopy);
    EXPECT_EQ(d[1].verdict, RemovalVerdict::Remove);
    EXPECT_EQ(d[2].verdict, RemovalVerdict::Remove);
    EXPECT_EQ(d[1].size, 4u);
    // One copy already gone, the other two selected: one of them stays.
    auto gone = rows;
    ::DeleteFileW(c.c_str());   // the test's own scratch file
    d = PlanRemoval(gone, {1, 2, 3}, false);
    EXPECT_EQ(d[0].verdict, RemovalVerdict::KeptLastCopy);
    EXPECT_EQ(d[1].verdict, RemovalVerdict::Remove);
    EXPECT_EQ(d[2].verdict, RemovalVerdict::Gone);
    // A header or separator row selected is passed over.
    EXPECT_TRUE(PlanRemoval(rows, {0}, false).empty());
}

TEST(DupeRemoval, ReloadedListsAreCheckedAgainstTheDisk) {
    ScratchFolder dir;
    std::wstring a = dir.WriteFile(L"a.txt", "same content"), b = dir.WriteFile(L"b.txt", "same content");
    auto rows = TwoGroups({a, b}, {});
    EXPECT_EQ(PlanRemoval(rows, {1}, true)[0].verdict, RemovalVerdict::Remove);
    // The other copy was changed since the list was written (same size): a's content is in no
    // other file any more.
    dir.WriteFile(L"b.txt", "other conten");
    EXPECT_EQ(PlanRemoval(rows, {1}, true)[0].verdict, RemovalVerdict::KeptUnverified);
    // A fresh list trusts equal sizes; a changed size is never trusted.
    EXPECT_EQ(PlanRemoval(rows, {1}, false)[0].verdict, RemovalVerdict::Remove);
    dir.WriteFile(L"b.txt", "short");
    EXPECT_EQ(PlanRemoval(rows, {1}, false)[0].verdict, RemovalVerdict::KeptUnverified);
}

TEST(DupeRemoval, AnotherNameOfTheSameFileIsNoCopy) {
    ScratchFolder dir;
    std::wstring a = dir.WriteFile(L"a.txt", "linked");
    std::wstring link = dir / L"link.txt";
    ASSERT_TRUE(::CreateHardLinkW(link.c_str(), a.c_str(), nullptr));
    // A stale list that holds both names, and the same path twice in other letter case.
    auto rows = TwoGroups({a, link}, {a, UpperCase(a)});
    auto d = PlanRemoval(rows, {1, 6}, true);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].verdict, RemovalVerdict::KeptUnverified);
    EXPECT_EQ(d[1].verdict, RemovalVerdict::KeptUnverified);
}

// A result file of an earlier session that lists one file under two drive letters (Z: reaches
// X: through the host's path): whichever rows are selected, the only copy stays.
TEST(DupeRemoval, OneFileUnderTwoDriveLettersIsNeverItsOwnCopy) {
    ExtraDrive x{L'X'};
    std::wstring only = x.WriteFile(L"sub\\report.doc", "the only copy");
    std::wstring host = HostRootPathOf(only);
    if (host.empty()) GTEST_SKIP() << "no drive here reaches X: a second way";
    auto rows = TwoGroups({only, host}, {});
    for (bool reloaded : {true, false})
        for (const std::vector<size_t>& selected : {std::vector<size_t>{1}, {2}, {1, 2}}) {
            auto d = PlanRemoval(rows, selected, reloaded);
            ASSERT_EQ(d.size(), selected.size());
            for (const auto& one : d)
                EXPECT_NE(one.verdict, RemovalVerdict::Remove) << Narrow(one.path) << (reloaded ? " reloaded" : "");
        }
}

// Sizes beyond 4 GB (sparse files, nothing really written): a 5 GB copy counts as 5 GB, and a
// member exactly 4 GB smaller is no copy of it.
TEST(DupeRemoval, SizesBeyondFourGigabytesAreComparedWhole) {
    ScratchFolder dir;
    const uint64_t big = (5ull << 30) + 10, wrapped = big - (4ull << 30);
    auto sparse = [&](const wchar_t* name, uint64_t size) {
        std::wstring p = dir / name;
        UniqueHandle h(::CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        EXPECT_TRUE(h.valid());
        DWORD n;
        ::DeviceIoControl(h.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &n, nullptr);
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(size);
        EXPECT_TRUE(::SetFilePointerEx(h.get(), at, nullptr, FILE_BEGIN) && ::SetEndOfFile(h.get()));
        return p;
    };
    std::wstring a = sparse(L"a.iso", big), b = sparse(L"b.iso", big), c = sparse(L"c.iso", wrapped);
    auto rows = TwoGroups({a, b}, {a, c});
    auto d = PlanRemoval(rows, {2, 6}, false);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].verdict, RemovalVerdict::Remove);
    EXPECT_EQ(d[0].size, big);
    EXPECT_EQ(d[1].verdict, RemovalVerdict::KeptUnverified) << "a file 4 GB smaller taken for a copy";
}

TEST(DupeRemoval, ViewNeverRunsPrograms) {
    for (const wchar_t* p : {L"c:\\a.exe", L"c:\\A.BAT", L"c:\\a.cmd", L"c:\\a.com", L"c:\\a.pif", L"c:\\a.scr",
                             L"c:\\a.lnk", L"c:\\a.reg", L"c:\\a.vbs"})
        EXPECT_TRUE(IsRunnableFile(p)) << Narrow(p);
    for (const wchar_t* p : {L"c:\\a.txt", L"c:\\a.jpg", L"c:\\exe", L"c:\\a.exe.txt"})
        EXPECT_FALSE(IsRunnableFile(p)) << Narrow(p);
}
