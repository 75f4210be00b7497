#include <gtest/gtest.h>
#include "core/paths.h"
#include "scan/Fexetype.h"
#include "scan/ItemProp.h"
#include "tests/support/testenv.h"

using namespace kestest;

TEST(ExeType, Table) {
    ScratchFolder dir;
    std::wstring notes = dir.WriteFile(L"notes.txt", "text");
    std::wstring inf = dir.WriteFile(L"setup.inf", "[Version]\r\n");
    std::wstring exe = TestBinFolder() + L"fixtures\\fixture_verinfo.exe";
    struct { std::wstring path; bool shell; int code; } cases[] = {
        {L"", true, 0},
        {L"readme", true, -3},
        {L"a.bc", true, -3},
        {dir / L"setup.exe", true, -1},
        {notes, true, -2},
        {notes, false, -2},
        {inf, true, 6},
        {exe, true, 5},
        {exe, false, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(GetExeType(c.path, c.shell), c.code) << Narrow(c.path) << " " << c.shell;

    const wchar_t* texts[] = {L"(two phase operation)", L"DOS EXE file", L"DOS COM file", L"DOS batch file",
                              L"Windows Executable", L"32-bit Windows Executable", L"Setup .INF file"};
    for (int i = 0; i <= 6; ++i) EXPECT_EQ(ExeTypeText(i), texts[i]);
    EXPECT_EQ(ExeTypeText(-1), L"File does not exist");
    EXPECT_EQ(ExeTypeText(-2), L"Not an executable file");
    EXPECT_EQ(ExeTypeText(-3), L"");
    EXPECT_EQ(ExeTypeText(42), L"");
}

// A 64-bit program keeps the stored code 5 (saved sessions rely on it) but is described as what it is.
TEST(ExeType, SixtyFourBitProgramIsNamedSo) {
    ScratchFolder dir;
    std::wstring exe64 = TestBinFolder() + L"fixtures\\fixture_verinfo.exe";
    // The headers of a 32-bit image: "MZ", the PE header at 0x40, the optional header's magic 0x10B.
    std::string pe32(0x40 + 24 + 2, '\0');
    pe32[0] = 'M', pe32[1] = 'Z', pe32[0x3C] = 0x40;
    pe32.replace(0x40, 4, std::string("PE\0\0", 4));
    pe32[0x40 + 24] = 0x0B, pe32[0x40 + 25] = 0x01;
    std::string pe64 = pe32;
    pe64[0x40 + 25] = 0x02;
    std::wstring img32 = dir.WriteFile(L"img32.exe", pe32), img64 = dir.WriteFile(L"img64.exe", pe64);
    std::wstring cut = dir.WriteFile(L"cut.exe", pe64.substr(0, 0x50)), notes = dir.WriteFile(L"notes.txt", "MZ");
    EXPECT_EQ(GetExeType(exe64, true), 5);
    struct { std::wstring path; int code; const wchar_t* text; } cases[] = {
        {exe64, 5, L"64-bit Windows Executable"},
        {img64, 5, L"64-bit Windows Executable"},
        {img32, 5, L"32-bit Windows Executable"},
        {cut, 5, L"32-bit Windows Executable"},
        {dir / L"missing.exe", 5, L"32-bit Windows Executable"},
        {img64, 4, L"Windows Executable"},
        {notes, -2, L"Not an executable file"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExeTypeText(c.code, c.path), c.text) << Narrow(c.path);
}

TEST(ItemProp, MissingFileShowsNothing) {
    ScratchFolder dir;
    EXPECT_FALSE(ShowFileProperties(dir / L"nothing.txt", nullptr));
    EXPECT_FALSE(ShowFileProperties(L"", nullptr));
}
