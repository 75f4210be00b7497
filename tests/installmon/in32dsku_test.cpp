#include <gtest/gtest.h>
#include <algorithm>
#include "core/errors.h"
#include "core/paths.h"
#include "tests/support/testenv.h"
#include "tools/installmon/engine/in32dsku.h"

using namespace kestest;

namespace {

using List = std::vector<std::wstring>;

// The lines of a snapshot file with the 4 signature bytes of every entry line taken out.
std::vector<std::string> LinesWithoutSignatures(const std::wstring& file) {
    std::vector<std::string> lines;
    LineReader in(file);
    std::string l;
    while (in.Next(l)) {
        EXPECT_TRUE(l[0] == '0' || l.size() >= 5) << l;
        lines.push_back(l[0] == '0' ? l : l.substr(0, 1) + l.substr(5));
    }
    return lines;
}

void SetWriteTime(const std::wstring& path, uint64_t value) {
    UniqueHandle h(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(h.valid());
    FILETIME ft{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
    ASSERT_TRUE(::SetFileTime(h.get(), &ft, nullptr, &ft));
}

// A snapshot, a change, a second snapshot and the comparison, over a scratch folder standing for
// a drive.
struct DiskCase {
    ScratchFolder work, tree;
    List added, deleted, changed;
    std::wstring Root() const { return tree.path(); }
    void Before() { ASSERT_TRUE(WriteDiskSnapshot(work / L"S_INST$$.##1", {Root()}, {})); }
    void AfterAndCompare() {
        ASSERT_TRUE(WriteDiskSnapshot(work / L"S_INST$$.##2", {Root()}, {}));
        ASSERT_TRUE(CompareDiskSnapshots(work / L"S_INST$$.##1", work / L"S_INST$$.##2", added, deleted, changed, {}));
    }
    std::wstring P(const std::wstring& rel) const { return tree.path() + rel; }
};

}  // namespace

TEST(DiskSnapshot, WritesDriveLineAndSortedPreOrderEntriesWithoutDotNames) {
    ScratchFolder work, tree;
    tree.WriteFile(L"b.txt", "b");
    tree.WriteFile(L"Sub\\x.dat", "x");
    tree.WriteFile(L"Sub\\Inner\\y.dat", "y");
    tree.MakeDir(L"a");
    tree.WriteFile(L".git\\config", "c");
    tree.WriteFile(L".profile", "p");
    tree.WriteFile(L"Sub\\.cache", "c");
    ::SetFileAttributesW((tree / L"b.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(WriteDiskSnapshot(work / L"S_INST$$.##1", {tree.path()}, {}));
    ::SetFileAttributesW((tree / L"b.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    std::vector<std::string> expected = {"0" + Narrow(tree.path()), "1a", "1b.txt", "1Sub", "2Inner", "3y.dat", "2x.dat"};
    EXPECT_EQ(LinesWithoutSignatures(work / L"S_INST$$.##1"), expected);
    std::string raw = ReadTextFile(work / L"S_INST$$.##1");
    EXPECT_NE(raw.find("\r\n"), std::string::npos);
}

TEST(DiskSnapshot, SignatureNeverHoldsControlBytes) {
    FILETIME ft{0x5A3B6C00u, 0x01D9A000u};
    FILETIME local{};
    WORD date = 0, time = 0;
    ASSERT_TRUE(::FileTimeToLocalFileTime(&ft, &local));
    ASSERT_TRUE(::FileTimeToDosDateTime(&local, &date, &time));
    uint32_t packed = (uint32_t(date) << 16) | time;
    // XOR with the size gives chosen bytes: least significant first.
    struct Case { uint32_t value; std::string stored; } cases[] = {
        {0x00000000u, std::string("    ")},
        {0x1A0D0A09u, std::string("\x29\x2A\x2D\x3A")},
        {0x08FF4100u, std::string("\x20\x41\xFF\x28")},
    };
    for (const Case& c : cases) EXPECT_EQ(DiskSignature(ft, packed ^ c.value), c.stored) << std::hex << c.value;
}

TEST(DiskSnapshot, ComparisonFindsAddedDeletedAndChangedButNotCaseOnlyRenames) {
    DiskCase d;
    d.tree.WriteFile(L"keep.txt", "same");
    d.tree.WriteFile(L"grow.txt", "small");
    d.tree.WriteFile(L"Readme.TXT", "text");
    d.tree.WriteFile(L"gone\\inside.txt", "x");
    d.tree.WriteFile(L"Busy\\stays.txt", "x");
    d.tree.WriteFile(L".hidden\\old.txt", "x");
    d.tree.WriteFile(L"a-b.txt", "1");
    d.tree.WriteFile(L"ab.txt", "2");
    d.tree.WriteFile(L"\u03b1\u03c1\u03c7\u03b5\u03af\u03bf.txt", "greek");
    d.Before();
    d.tree.WriteFile(L"grow.txt", "much larger now");
    ASSERT_TRUE(::MoveFileW(d.P(L"Readme.TXT").c_str(), d.P(L"README.txt").c_str()));
    RemoveTree(d.P(L"gone"));
    d.tree.WriteFile(L"New\\one.txt", "1");
    d.tree.WriteFile(L"New\\Deep\\two.txt", "2");
    d.tree.WriteFile(L".hidden\\new.txt", "x");
    d.tree.WriteFile(L".newdot", "x");
    d.tree.WriteFile(L"Busy\\arrived.txt", "x");
    SetWriteTime(d.P(L"Busy"), CurrentFileTime() + 50000000);   // the folder's own time moved
    d.tree.WriteFile(L"\u00dcbersicht.txt", "new");
    d.AfterAndCompare();
    EXPECT_EQ(d.added, (List{d.P(L"Busy\\arrived.txt"), d.P(L"New"), d.P(L"New\\Deep"), d.P(L"New\\Deep\\two.txt"), d.P(L"New\\one.txt"),
                             d.P(L"\u00dcbersicht.txt")}));
    EXPECT_EQ(d.deleted, (List{d.P(L"gone"), d.P(L"gone\\inside.txt")}));
    EXPECT_EQ(d.changed, (List{d.P(L"grow.txt")}));
}

TEST(DiskSnapshot, MergeKeepsStepAtTheEndsOfTheFiles) {
    // Hand-written files: the last entry of the last drive deleted while the after file ends
    // with a different, added entry; and a second drive present only after.
    ScratchFolder work;
    WriteTextFile(work / L"a", "0C:\\\r\n1SSSSalpha\r\n1SSSSomega\r\n");
    WriteTextFile(work / L"b", "0C:\\\r\n1SSSSalpha\r\n1SSSSbeta\r\n2SSSSinner\r\n0D:\\\r\n1SSSSdata\r\n");
    List added, deleted, changed;
    ASSERT_TRUE(CompareDiskSnapshots(work / L"a", work / L"b", added, deleted, changed, {}));
    EXPECT_EQ(added, (List{L"C:\\beta", L"C:\\beta\\inner", L"D:\\", L"D:\\data"}));
    EXPECT_EQ(deleted, (List{L"C:\\omega"}));
    EXPECT_TRUE(changed.empty());
    // The other way round.
    ASSERT_TRUE(CompareDiskSnapshots(work / L"b", work / L"a", added, deleted, changed, {}));
    EXPECT_EQ(added, (List{L"C:\\omega"}));
    EXPECT_EQ(deleted, (List{L"C:\\beta", L"C:\\beta\\inner", L"D:\\", L"D:\\data"}));
}

TEST(DiskSnapshot, FileTimeWalkListsNewerFilesAndFoldersButNotDotFolders) {
    ScratchFolder tree;
    tree.WriteFile(L"old.txt", "o");
    tree.WriteFile(L"OldDir\\fresh.txt", "f");
    tree.WriteFile(L"NewDir\\inner.txt", "i");
    tree.WriteFile(L".dotdir\\fresh.txt", "f");
    tree.WriteFile(L".dotfile", "d");
    uint64_t start = CurrentFileTime();
    uint64_t old = start - 10ull * 24 * 3600 * 10000000;   // ten days earlier
    for (const wchar_t* p : {L"old.txt", L"OldDir"}) {
        UniqueHandle h(::CreateFileW((tree / p).c_str(), FILE_WRITE_ATTRIBUTES, 7, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        FILETIME ft{static_cast<DWORD>(old), static_cast<DWORD>(old >> 32)};
        ASSERT_TRUE(::SetFileTime(h.get(), &ft, &ft, &ft));
    }
    uint64_t later = start + 10000000;   // one second after the start
    for (const wchar_t* p : {L"OldDir\\fresh.txt", L"NewDir", L"NewDir\\inner.txt", L".dotdir\\fresh.txt", L".dotfile"})
        SetWriteTime(tree / p, later);
    List found;
    ASSERT_TRUE(FindNewerEntries(found, start, {tree.path()}, {}));
    std::sort(found.begin(), found.end());
    std::wstring base = ExcludeTrailingBackslash(tree.path());
    List expected = {base + L"\\.dotfile", base + L"\\NewDir", base + L"\\NewDir\\inner.txt", base + L"\\OldDir\\fresh.txt"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST(DiskSnapshot, AbortLeavesAShortFileAndPartLists) {
    ScratchFolder work, tree;
    for (int i = 0; i < 5; ++i) tree.WriteFile(L"d" + std::to_wstring(i) + L"\\f.txt", "x");
    int checks = 0;
    SnapshotEvents stopSoon;
    stopSoon.CheckAbort = [&] { return ++checks > 3; };
    EXPECT_FALSE(WriteDiskSnapshot(work / L"short", {tree.path()}, stopSoon));
    ASSERT_TRUE(WriteDiskSnapshot(work / L"full", {tree.path()}, {}));
    EXPECT_LT(LinesWithoutSignatures(work / L"short").size(), LinesWithoutSignatures(work / L"full").size());
    WriteTextFile(work / L"empty", "");
    std::string big = "0C:\\\r\n";
    for (int i = 0; i < 1000; ++i) big += "1SSSSfile" + std::to_string(1000 + i) + "\r\n";
    WriteTextFile(work / L"big", big);
    List added, deleted, changed;
    checks = 2;   // the comparison looks every 256 entries: stops at its second look
    EXPECT_FALSE(CompareDiskSnapshots(work / L"empty", work / L"big", added, deleted, changed, stopSoon));
    EXPECT_EQ(added.size(), 256u);
}

TEST(DiskSnapshot, ProgressNamesTheUpperFolders) {
    ScratchFolder work, tree;
    tree.WriteFile(L"a\\b\\c\\d\\e.txt", "x");
    std::vector<std::wstring> captions, details;
    SnapshotEvents ev;
    ev.OnProgress = [&](const std::wstring& c, const std::wstring& d) {
        captions.push_back(c);
        details.push_back(d);
    };
    ASSERT_TRUE(WriteDiskSnapshot(work / L"s", {tree.path()}, ev));
    EXPECT_EQ(captions.size(), 3u);   // the root, a, a\b: folders down to depth 3
    EXPECT_EQ(captions[0], L"Recording directory:");
}

TEST(DiskSnapshot, MissingFileIsAnError) {
    ScratchFolder work;
    List a, d, c;
    EXPECT_THROW(CompareDiskSnapshots(work / L"none.##1", work / L"none.##2", a, d, c, {}), KesError);
    EXPECT_THROW(WriteDiskSnapshot(work / L"no\\such\\folder\\s", {work.path()}, {}), KesError);
}

TEST(ShortenPath, KeepsTheNameAndCutsTheFolders) {
    struct Case { const wchar_t* in; const wchar_t* out; } cases[] = {
        {L"C:\\WINDOWS\\SYSTEM", L"C:\\WINDOWS\\SYSTEM"},
        {L"C:\\Program Files\\Common Files\\System\\ole.dll", L"C:\\Program Files\\..\\ole.dll"},
        {L"C:\\Program Files\\Microsoft Office\\Office\\winword.exe", L"C:\\Program Files\\..\\winword..."},
        {L"C:\\a\\b\\averyveryveryverylongfilename.txt", L"C:..\\averyveryveryverylongf..."},
        {L"C:\\abcdefghijklmnopqrstuvwxyz\\abc", L"C:..\\abc"},
    };
    for (const Case& c : cases) {
        std::wstring got = ShortenPath(c.in);
        EXPECT_EQ(got, std::wstring(c.out)) << Narrow(c.in);
    }
}
