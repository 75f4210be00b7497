#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>
#include <regex>
#include "core/paths.h"
#include "core/registry.h"
#include "tests/support/testenv.h"
#include "tools/regclean/engine/regscan.h"
#include "core/regundo.h"

using namespace kestest;

namespace {

std::wstring CurrentFolder() {
    wchar_t buf[MAX_PATH];
    DWORD n = ::GetCurrentDirectoryW(MAX_PATH, buf);
    return std::wstring(buf, n);
}

void SetText(const std::wstring& key, const std::wstring& name, const std::wstring& value, DWORD type = REG_SZ) {
    RegKey k = OpenKey(HKEY_CURRENT_USER, key, true);
    SetString(k.get(), name, value, type);
}

struct Found {
    std::wstring caption, name, data;
    bool operator<(const Found& o) const { return std::tie(caption, name) < std::tie(o.caption, o.name); }
    bool operator==(const Found& o) const { return caption == o.caption && name == o.name && data == o.data; }
};

std::vector<Found> Sorted(const std::vector<RegRow>& rows) {
    std::vector<Found> f;
    for (const RegRow& r : rows) f.push_back({r.caption, r.valueName, r.data});
    std::sort(f.begin(), f.end());
    return f;
}

}  // namespace

TEST(IsValidReference, JudgesOnlyPlainPathsOnFixedDrives) {
    ExtraDrive x(L'X'), cd(L'Y'), net(L'W'), floppy(L'V');
    x.WriteFile(L"app\\app.exe", "MZ");
    x.WriteFile(L"lib\\vbscript.dll", "MZ");
    x.WriteFile(L"lib\\LICENSE", "text");
    ::CreateDirectoryW(L"X:\\data.d", nullptr);
    // A file whose full path is longer than the classic limit.
    std::wstring deep = L"X:";
    for (int i = 0; i < 6; ++i) {
        deep += L"\\" + std::wstring(50, static_cast<wchar_t>(L'a' + i));
        ::CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr);
    }
    deep += L"\\deep.dll";
    ASSERT_GT(deep.size(), static_cast<size_t>(MAX_PATH));
    { UniqueHandle f(::CreateFileW((L"\\\\?\\" + deep).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)); ASSERT_TRUE(f); }
    struct RemoveDeep {
        std::wstring path;
        ~RemoveDeep() {
            ::DeleteFileW((L"\\\\?\\" + path).c_str());
            for (std::wstring p = ExtractFilePath(path); p.size() > 3; p = ExtractFilePath(ExcludeTrailingBackslash(p)))
                ::RemoveDirectoryW((L"\\\\?\\" + ExcludeTrailingBackslash(p)).c_str());
        }
    } removeDeep{deep};
    std::wstring before = CurrentFolder();
    struct Case { std::wstring s; bool valid; } cases[] = {
        {L"", true}, {L"X:", true},
        {L"A:\\SETUP.EXE", true}, {L"b:\\gone\\x.exe", true},
        {L"%SystemRoot%\\x.dll", true},
        {L"X:\\Program Files\\Foo\\foo.exe", true},           // a blank: not judged
        {L"X:\\gone;X:\\other", true}, {L"X:\\a,b.exe", true},
        {L"X:gone.exe", true}, {L"X/gone/x.exe", true},
        {L"X:\\gone\\*.exe", true},                           // a mask is not a path
        {L"X:\\app\\app.exe", true}, {L"x:\\APP\\APP.EXE", true},
        {L"X:\\app\\gone.exe", false}, {L"X:\\oldapp\\app.exe", false},
        {L"X:\\app", true}, {L"X:\\app\\", true}, {L"X:\\oldapp", false}, {L"X:\\oldapp\\", false},
        {L"X:\\", true},
        {L"X:\\data.d", true},                                // a folder with a dot has readable attributes
        // A resource index after an existing file: type libraries, icons, message tables.
        {L"X:\\lib\\vbscript.dll\\2", true}, {L"X:\\lib\\VBSCRIPT.DLL\\-101", true},
        {L"X:\\lib\\vbscript.dll,2", true}, {L"X:\\lib\\vbscript.dll,-101", true},
        {L"X:\\lib\\gone.dll\\2", false}, {L"X:\\oldlib\\gone.dll\\2", false},
        {L"X:\\lib\\vbscript.dll\\two", false}, {L"X:\\lib\\vbscript.dll\\2\\3", false},
        {L"X:\\lib\\vbscript.dll\\", false}, {L"X:\\app\\2", false},
        // An existing file of any name; a missing one without extension is still dead.
        {L"X:\\lib\\LICENSE", true}, {L"x:\\lib\\license", true}, {L"X:\\lib\\gone", false},
        {deep, true}, {deep.substr(0, deep.size() - 5) + L"gone.dll", false},
        {L"Y:\\gone\\x.exe", true}, {L"W:\\gone\\x.exe", true}, {L"V:\\gone", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidReference(c.s), c.valid) << Narrow(c.s);
    // A scan's checker remembers what it saw: the same verdicts in any order, whatever was asked
    // before (a folder's answer never stands in for a file's, nor one case for another).
    ReferenceChecker checker;
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[round == 0 ? i : std::size(cases) - 1 - i];
            EXPECT_EQ(checker.IsValidReference(c.s), c.valid) << Narrow(c.s) << " round " << round;
        }
    EXPECT_EQ(CurrentFolder(), before);
}

TEST(RegScan, HelpersFormatAndParse) {
    struct Root { const wchar_t* path; const wchar_t* root; } roots[] = {
        {L"C:\\x\\y.dll", L"C:\\"}, {L"w:", L"w:\\"}, {L"\\\\srv\\share\\lib\\a.dll", L"\\\\srv\\share\\"},
        {L"\\\\srv", L""}, {L"lib\\a.dll", L""}};
    for (const Root& r : roots) EXPECT_EQ(DriveRootOf(r.path), r.root) << Narrow(r.path);

    std::wstring rootName, path;
    HKEY root = nullptr;
    ASSERT_TRUE(ParseRowCaption(L"HKEY_CURRENT_USER: \\Software\\Foo", rootName, path, root));
    EXPECT_EQ(root, HKEY_CURRENT_USER);
    EXPECT_EQ(path, L"\\Software\\Foo");
    ASSERT_TRUE(ParseRowCaption(L"HKEY_LOCAL_MACHINE: Software\\Foo", rootName, path, root));
    EXPECT_EQ(root, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(rootName, L"HKEY_LOCAL_MACHINE");
    EXPECT_EQ(path, L"\\Software\\Foo");
    EXPECT_FALSE(ParseRowCaption(L"HKEY_NOWHERE: \\x", rootName, path, root));
    EXPECT_FALSE(ParseRowCaption(L"no colon", rootName, path, root));

    wchar_t ds[8] = L"/", ts[8] = L":";
    ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDATE, ds, 8);
    ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, ts, 8);
    struct Time { WORD h, m; const wchar_t* clock; } times[] = {
        {0, 7, L"12:07AM"}, {9, 30, L"09:30AM"}, {12, 0, L"12:00PM"}, {13, 45, L"01:45PM"}, {23, 59, L"11:59PM"}};
    for (const Time& t : times) {
        SYSTEMTIME st{2026, 3, 0, 5, t.h, t.m, 0, 0};
        FILETIME ft;
        ::SystemTimeToFileTime(&st, &ft);
        std::wstring clock = t.clock;
        clock.replace(2, 1, ts);
        EXPECT_EQ(FormatKeyTime(ft), std::wstring(L"03") + ds + L"05" + ds + L"2026 " + clock);
    }
}

TEST(RegScan, WalkReportsDeadNamesAndDataAndSkipsOtherTypes) {
    ExtraDrive x(L'X');
    x.WriteFile(L"app\\app.exe", "MZ");
    ScratchRegistry reg;
    SetText(L"", L"AtTheRoot", L"X:\\gone\\root.exe");   // values of the start key are not examined
    SetText(L"Software\\KT\\Live", L"ok", L"X:\\app\\app.exe");
    SetText(L"Software\\KT\\Live", L"text", L"just words");
    SetText(L"Software\\KT\\Dead", L"gone", L"X:\\oldapp\\app.exe");
    SetText(L"Software\\KT\\Dead", L"folder", L"X:\\nofolder", REG_EXPAND_SZ);
    SetText(L"Software\\KT\\Dead", L"X:\\dead\\name.exe", L"X:\\app\\app.exe");
    SetText(L"Software\\KT\\Deep\\Deeper\\Deepest", L"d", L"X:\\missing");
    // Data larger than the walker's first buffer: a big binary is passed over, a big string read whole.
    const std::wstring big = L"X:\\gone\\" + std::wstring(3000, L'b') + L".exe";
    {
        RegKey k = OpenKey(HKEY_CURRENT_USER, L"Software\\KT\\Big", true);
        std::vector<BYTE> blob(20000, 0x41);
        SetBinary(k.get(), L"blob", blob.data(), blob.size());
        SetString(k.get(), L"big", big);
        SetString(k.get(), L"after", L"X:\\gone\\after.exe");
    }
    {
        RegKey k = OpenKey(HKEY_CURRENT_USER, L"Software\\KT\\Live", true);
        SetDword(k.get(), L"X:\\dword\\gone.exe", 5);
        const char bin[] = "X:\\binary\\gone.exe";
        SetBinary(k.get(), L"bin", bin, sizeof bin);
    }
    RegistryWalker walker(HKEY_CURRENT_USER, L"HKEY_CURRENT_USER");
    std::vector<RegRow> rows;
    int analyzed = 0;
    walker.OnRow = [&](const RegRow& r) { rows.push_back(r); };
    walker.OnAnalyzing = [&](const std::wstring&) { ++analyzed; };
    ASSERT_TRUE(walker.ScanKeys(L""));
    std::vector<Found> expected = {
        {L"HKEY_CURRENT_USER: \\Software\\KT\\Big", L"after", L"X:\\gone\\after.exe"},
        {L"HKEY_CURRENT_USER: \\Software\\KT\\Big", L"big", big},
        {L"HKEY_CURRENT_USER: \\Software\\KT\\Dead", L"X:\\dead\\name.exe", L"X:\\app\\app.exe"},
        {L"HKEY_CURRENT_USER: \\Software\\KT\\Dead", L"folder", L"X:\\nofolder"},
        {L"HKEY_CURRENT_USER: \\Software\\KT\\Dead", L"gone", L"X:\\oldapp\\app.exe"},
        {L"HKEY_CURRENT_USER: \\Software\\KT\\Deep\\Deeper\\Deepest", L"d", L"X:\\missing"},
    };
    EXPECT_EQ(Sorted(rows), expected);
    EXPECT_EQ(analyzed, 8);   // the string values only
    std::wregex time(L"\\d\\d.\\d\\d.\\d{4} \\d\\d.\\d\\d(AM|PM)");
    for (const RegRow& r : rows) {
        EXPECT_EQ(r.image, kImgKeyRow);
        EXPECT_TRUE(std::regex_match(r.modified, time)) << Narrow(r.modified);
    }
}

TEST(RegScan, WalkBelowSoftwareAndStop) {
    ExtraDrive x(L'X');
    ScratchRegistry reg(true);
    {
        RegKey k = OpenKey(HKEY_LOCAL_MACHINE, L"Software\\KT\\A", true);
        SetString(k.get(), L"a1", L"X:\\gone\\a1.exe");
        SetString(k.get(), L"a2", L"X:\\gone\\a2.exe");
        RegKey b = OpenKey(HKEY_LOCAL_MACHINE, L"Software\\KT\\B", true);
        SetString(b.get(), L"b1", L"X:\\gone\\b1.exe");
    }
    RegistryWalker walker(HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE");
    std::vector<RegRow> rows;
    walker.OnRow = [&](const RegRow& r) { rows.push_back(r); };
    ASSERT_TRUE(walker.ScanKeys(L"\\Software"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].caption.rfind(L"HKEY_LOCAL_MACHINE: Software\\KT\\", 0), 0u);

    // A stop asked for at the first examined value ends the walk there.
    rows.clear();
    int analyzed = 0;
    walker.OnAnalyzing = [&](const std::wstring&) { ++analyzed; };
    walker.StopRequested = [&] { return analyzed > 0; };
    ASSERT_TRUE(walker.ScanKeys(L"Software"));
    EXPECT_EQ(analyzed, 1);
    EXPECT_TRUE(rows.empty());

    EXPECT_FALSE(walker.ScanKeys(L"Software\\NoSuchKey"));
}

TEST(RegScan, SharedDllsWithAndWithoutExclude) {
    ExtraDrive x(L'X'), cd(L'Y'), net(L'W'), stick(L'V');
    x.WriteFile(L"lib\\present.dll", "MZ");
    ScratchRegistry reg(true);
    {
        RegKey k = OpenKey(HKEY_LOCAL_MACHINE, kSharedDllKey, true);
        for (const wchar_t* name : {L"X:\\lib\\present.dll", L"X:\\lib\\gone.dll", L"X:\\lib", L"W:\\net\\gone.dll",
                                    L"Y:\\cd\\gone.dll", L"V:\\stick\\gone.dll"})
            SetDword(k.get(), name, 1);
    }
    auto scan = [](bool exclude) {
        RegistryWalker walker(HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE");
        std::vector<RegRow> rows;
        walker.OnRow = [&](const RegRow& r) { rows.push_back(r); };
        EXPECT_TRUE(walker.DoAnalyzeDLLs(std::wstring(L"\\") + kSharedDllKey, exclude));
        std::vector<std::wstring> names;
        for (const RegRow& r : rows) {
            EXPECT_EQ(r.caption, std::wstring(L"HKEY_LOCAL_MACHINE: ") + kSharedDllKey);
            EXPECT_EQ(r.image, kImgDllRow);
            EXPECT_EQ(r.data, r.valueName);
            names.push_back(r.valueName);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    // A removable drive is no CD-ROM: what is missing there is listed either way.
    EXPECT_EQ(scan(true), (std::vector<std::wstring>{L"V:\\stick\\gone.dll", L"X:\\lib", L"X:\\lib\\gone.dll"}));
    EXPECT_EQ(scan(false), (std::vector<std::wstring>{L"V:\\stick\\gone.dll", L"W:\\net\\gone.dll", L"X:\\lib",
                                                      L"X:\\lib\\gone.dll", L"Y:\\cd\\gone.dll"}));
}

TEST(RegScan, RemoveRowSavesBeforeDeletingAndReportsFailures) {
    ScratchRegistry reg;
    ScratchFolder dir;
    SetText(L"Software\\KT\\Dead", L"gone", L"X:\\oldapp\\app.exe");
    SetText(L"Software\\KT\\Dead", L"kept", L"X:\\oldapp\\kept.exe");
    RegRow row{L"HKEY_CURRENT_USER: \\Software\\KT\\Dead", kImgKeyRow, L"", L"gone", L""};
    RegUndoFile undo(dir / L"Registry Backup");
    std::wstring error;
    EXPECT_EQ(RemoveRowValue(row, undo, error), RemoveResult::Removed);
    RegKey k = OpenKey(HKEY_CURRENT_USER, L"Software\\KT\\Dead", false);
    EXPECT_FALSE(ValueExists(k.get(), L"gone"));
    ASSERT_TRUE(undo.Created());
    std::string bytes = ReadTextFile(undo.Path());
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    EXPECT_NE(text.find(L"[HKEY_CURRENT_USER\\Software\\KT\\Dead]\r\n\"gone\"=\"X:\\\\oldapp\\\\app.exe\"\r\n"),
              std::wstring::npos);

    EXPECT_EQ(RemoveRowValue(row, undo, error), RemoveResult::ValueMissing);
    RegRow noKey{L"HKEY_CURRENT_USER: \\Software\\KT\\Nowhere", kImgKeyRow, L"", L"gone", L""};
    EXPECT_EQ(RemoveRowValue(noKey, undo, error), RemoveResult::KeyMissing);
    EXPECT_EQ(error, L"Error opening registry key \\Software\\KT\\Nowhere");

    // A key whose name the undo file cannot hold keeps its value.
    SetText(L"Software\\KT\\two\r\nlines", L"v", L"X:\\gone\\v.exe");
    RegRow broken{L"HKEY_CURRENT_USER: \\Software\\KT\\two\r\nlines", kImgKeyRow, L"", L"v", L""};
    EXPECT_EQ(RemoveRowValue(broken, undo, error), RemoveResult::NotSaved);
    EXPECT_NE(error.find(L"\"HKEY_CURRENT_USER\\\\Software\\\\KT\\\\two\\r\\nlines\""), std::wstring::npos) << Narrow(error);
    EXPECT_TRUE(ValueExists(OpenKey(HKEY_CURRENT_USER, L"Software\\KT\\two\r\nlines", false).get(), L"v"));

    // An undo file that cannot be written keeps the value.
    dir.WriteFile(L"blocked", "a file where the folder should be");
    RegUndoFile blocked(dir / L"blocked");
    RegRow kept{L"HKEY_CURRENT_USER: \\Software\\KT\\Dead", kImgKeyRow, L"", L"kept", L""};
    EXPECT_EQ(RemoveRowValue(kept, blocked, error), RemoveResult::NotSaved);
    EXPECT_TRUE(ValueExists(k.get(), L"kept"));
}

// Every chosen value is in the undo file, whole, before the first one goes; removing each then
// adds nothing to it, and a value changed meanwhile is saved again as it is.
TEST(RegScan, TheUndoFileHoldsEveryChosenValueBeforeTheFirstGoes) {
    ScratchRegistry reg;
    ScratchFolder dir;
    std::vector<RegRow> rows;
    for (int i = 0; i < 5; ++i) {
        std::wstring name = L"v" + std::to_wstring(i);
        SetText(L"Software\\KT\\Many", name, L"X:\\gone\\" + name + L".exe");
        rows.push_back(RegRow{L"HKEY_CURRENT_USER: \\Software\\KT\\Many", kImgKeyRow, L"", name, L""});
    }
    rows.push_back(RegRow{L"HKEY_CURRENT_USER: \\Software\\KT\\Many", kImgKeyRow, L"", L"never there", L""});
    RegUndoFile undo(dir / L"Registry Backup");
    ASSERT_TRUE(SaveRowValues(rows, undo));
    const std::string saved = ReadTextFile(undo.Path());
    std::wstring text(reinterpret_cast<const wchar_t*>(saved.data()), saved.size() / 2);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(text.find(L"\"v" + std::to_wstring(i) + L"\"=\"X:\\\\gone\\\\v" + std::to_wstring(i) + L".exe\""),
                  std::wstring::npos) << i;
    EXPECT_EQ(text.substr(text.size() - 4), L"\r\n\r\n");

    SetText(L"Software\\KT\\Many", L"v4", L"X:\\changed.exe");
    std::wstring error;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(RemoveRowValue(rows[static_cast<size_t>(i)], undo, error), RemoveResult::Removed);
    EXPECT_EQ(ReadTextFile(undo.Path()), saved);
    EXPECT_EQ(RemoveRowValue(rows[4], undo, error), RemoveResult::Removed);
    std::string after = ReadTextFile(undo.Path());
    EXPECT_EQ(after.compare(0, saved.size(), saved), 0);
    std::wstring added(reinterpret_cast<const wchar_t*>(after.data() + saved.size()), (after.size() - saved.size()) / 2);
    EXPECT_NE(added.find(L"\"v4\"=\"X:\\\\changed.exe\""), std::wstring::npos);
}
