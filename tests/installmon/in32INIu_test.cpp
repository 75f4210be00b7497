#include <gtest/gtest.h>
#include "core/common.h"
#include "core/paths.h"
#include "tests/support/testenv.h"
#include "tools/installmon/engine/in32INIu.h"

using namespace kestest;

namespace {

using List = std::vector<std::wstring>;

std::vector<std::string> FileLines(const std::wstring& path) {
    std::vector<std::string> lines;
    LineReader in(path);
    std::string l;
    while (in.Next(l)) lines.push_back(l);
    return lines;
}

// Two versions of one INI file, snapshots of both and their comparison.
IniChanges CompareVersions(const std::string& before, const std::string& after) {
    ScratchFolder work, dir;
    std::wstring ini = dir.WriteFile(L"APP.INI", before);
    EXPECT_TRUE(WriteIniSnapshot(ini, work.path(), L".##1", {}));
    WriteTextFile(ini, after);
    EXPECT_TRUE(WriteIniSnapshot(ini, work.path(), L".##2", {}));
    IniChanges c;
    CompareIniSnapshots(IniWorkFileName(work.path(), ini, L".##1"), IniWorkFileName(work.path(), ini, L".##2"), c);
    return c;
}

}  // namespace

TEST(IniSnapshot, WritesSortedSectionsAndNonEmptyKeysOnce) {
    ScratchFolder work, dir;
    std::wstring ini = dir.WriteFile(L"APP.INI",
                                     "[zeta]\r\nb=2\r\na=1\r\nempty=\r\na=again\r\n; note=x\r\n"
                                     "[Alpha]\r\nquoted=\"q v\"\r\n[Empty]\r\n");
    ASSERT_TRUE(WriteIniSnapshot(ini, work.path(), L".##1", {}));
    std::vector<std::string> expected = {"[Alpha]", "[Alpha]quoted=q v", "[Empty]", "[zeta]", "[zeta]a=1", "[zeta]b=2"};
    EXPECT_EQ(FileLines(IniWorkFileName(work.path(), ini, L".##1")), expected);
    // A missing INI file gets no snapshot file.
    ASSERT_TRUE(WriteIniSnapshot(dir / L"NONE.INI", work.path(), L".##1", {}));
    EXPECT_FALSE(FileExists(IniWorkFileName(work.path(), dir / L"NONE.INI", L".##1")));
}

TEST(IniSnapshot, ReadsLargeSectionsWhole) {
    ScratchFolder dir;
    std::string text = "[Big]\r\n";
    for (int i = 0; i < 3000; ++i) text += "key" + std::to_string(10000 + i) + "=value number " + std::to_string(i) + "\r\n";
    std::string names;
    for (int i = 0; i < 300; ++i) text += "[Section with a long name " + std::to_string(10000 + i) + "]\r\nk=v\r\n";
    std::vector<IniSection> sections = ReadIniForSnapshot(dir.WriteFile(L"BIG.INI", text));
    ASSERT_EQ(sections.size(), 301u);
    EXPECT_EQ(sections[0].name, L"Big");
    EXPECT_EQ(sections[0].lines.size(), 3000u);
    EXPECT_EQ(sections[0].lines.back(), L"key12999=value number 2999");
}

TEST(IniSnapshot, ComparisonCases) {
    struct Case {
        const char* name;
        std::string before, after;
        IniChanges expected;
    } cases[] = {
        {"changed value", "[S]\r\nkey=1\r\nz=9\r\n", "[S]\r\nkey=2\r\nz=9\r\n", {{}, {}, {L"[S]key=1 to 2"}, {}, {}}},
        {"changed last line", "[S]\r\nkey=1\r\n", "[S]\r\nkey=2\r\n", {{}, {}, {L"[S]key=1 to 2"}, {}, {}}},
        {"new section with two keys", "[A]\r\nx=1\r\n", "[A]\r\nx=1\r\n[New]\r\np=1\r\nq=2\r\n",
         {{L"[New]p=1", L"[New]q=2"}, {}, {}, {L"[New]"}, {}}},
        {"value emptied", "[S]\r\nkey=1\r\nz=1\r\n", "[S]\r\nkey=\r\nz=1\r\n", {{}, {L"[S]key=1"}, {}, {}, {}}},
        {"section removed", "[A]\r\nx=1\r\n[B]\r\ny=1\r\n", "[B]\r\ny=1\r\n", {{}, {L"[A]x=1"}, {}, {}, {L"[A]"}}},
        {"before ends first", "[A]\r\nx=1\r\n", "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n",
         {{L"[A]y=2", L"[B]z=3"}, {}, {}, {L"[B]"}, {}}},
        {"same key in another section", "[A]\r\nk=1\r\n", "[B]\r\nk=1\r\n",
         {{L"[B]k=1"}, {L"[A]k=1"}, {}, {L"[B]"}, {L"[A]"}}},
        {"letter case only", "[S]\r\nKey=Value\r\n", "[s]\r\nkey=value\r\n", {}},
        {"no change", "[S]\r\na=1\r\n", "[S]\r\na=1\r\n", {}},
    };
    for (const Case& c : cases) {
        IniChanges got = CompareVersions(c.before, c.after);
        EXPECT_EQ(got.keysAdded, c.expected.keysAdded) << c.name;
        EXPECT_EQ(got.keysDeleted, c.expected.keysDeleted) << c.name;
        EXPECT_EQ(got.keysChanged, c.expected.keysChanged) << c.name;
        EXPECT_EQ(got.sectionsAdded, c.expected.sectionsAdded) << c.name;
        EXPECT_EQ(got.sectionsDeleted, c.expected.sectionsDeleted) << c.name;
    }
}

TEST(IniSnapshot, DeviceLinesAreComparedOneByOne) {
    ScratchFolder work, dir;
    std::string head = "[boot]\r\nshell=Explorer.exe\r\n[386Enh]\r\n  device=*vpicd  \r\nDEVICE=*vtd\r\nother=1\r\n";
    std::wstring ini = dir.WriteFile(L"SYSTEM.INI", head + "\r\n[Next]\r\ndevice=not this\r\n");
    std::wstring db = DeviceListFileName(work.path(), ini, L".##1"), da = DeviceListFileName(work.path(), ini, L".##2");
    WriteDeviceList(ini, db);
    EXPECT_EQ(FileLines(db), (std::vector<std::string>{"device=*vpicd", "DEVICE=*vtd"}));
    ASSERT_TRUE(WriteIniSnapshot(ini, work.path(), L".##1", {}));
    WriteTextFile(ini, head + "device=c:\\new\\one.386\r\ndevice=c:\\new\\two.386\r\n[Next]\r\n");
    WriteDeviceList(ini, da);
    ASSERT_TRUE(WriteIniSnapshot(ini, work.path(), L".##2", {}));
    IniChanges c;
    CompareIniSnapshots(IniWorkFileName(work.path(), ini, L".##1"), IniWorkFileName(work.path(), ini, L".##2"), c);
    CompareDeviceLists(db, da, c);
    EXPECT_EQ(c.keysAdded, (List{L"[386Enh]device=c:\\new\\one.386", L"[386Enh]device=c:\\new\\two.386"}));
    EXPECT_EQ(c.keysDeleted, (List{L"[Next]device=not this"}));
    for (const auto* list : {&c.keysAdded, &c.keysDeleted, &c.keysChanged})
        for (const std::wstring& s : *list) EXPECT_EQ(s.find(L"[386Enh]device=*"), std::wstring::npos);
}

TEST(IniSnapshot, EveryWatchedFileHasItsOwnWorkFiles) {
    std::wstring work = L"C:\\Work\\", win = IncludeTrailingBackslash(GetWindowsFolder());
    EXPECT_EQ(IniWorkFileName(work, win + L"WIN.INI", L".##1"), L"C:\\Work\\WIN.##1");
    EXPECT_EQ(IniWorkFileName(work, L"WIN.INI", L".##2"), L"C:\\Work\\WIN.##2");
    std::wstring a = IniWorkFileName(work, L"C:\\A\\APP.INI", L".##1"), b = IniWorkFileName(work, L"C:\\B\\APP.INI", L".##1");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(0, 12), L"C:\\Work\\APP-");
    EXPECT_TRUE(SameText(IniWorkFileName(work, L"c:\\a\\app.ini", L".##1"), a));   // letter case names the same file
    EXPECT_NE(IniWorkFileName(work, win + L"REG$$$$$.INI", L".##1"), L"C:\\Work\\REG$$$$$.##1");
    EXPECT_EQ(DeviceListFileName(work, win + L"SYSTEM.INI", L".##1"), L"C:\\Work\\DEV$$$$$.##1");
    EXPECT_NE(DeviceListFileName(work, L"C:\\Other\\SYSTEM.INI", L".##1"), L"C:\\Work\\DEV$$$$$.##1");
    std::vector<std::wstring> files = SessionWorkFiles(work, {win + L"SYSTEM.INI", L"C:\\A\\APP.INI", L"C:\\B\\APP.INI"});
    EXPECT_EQ(files.size(), 2u * (3 + 3));   // disk, registry, device; three INI files (the device file shared by name)
}
