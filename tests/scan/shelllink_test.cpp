#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include "core/errors.h"
#include "core/paths.h"
#include "core/winhandle.h"
#include "scan/ShellLink.h"
#include "tests/support/shortcuts.h"
#include "tests/support/testenv.h"

using namespace kestest;

TEST(ShellLink, WriteThenReadKeepsEveryField) {
    ComInit com;
    ScratchFolder dir;
    std::wstring target = dir.WriteFile(L"tool\\prog.exe", "x");
    std::wstring lnk = dir / L"Prog.lnk";
    MakeShortcut(lnk, target);
    TShellLinkInfo info = ReadShellLink(lnk);
    EXPECT_EQ(info.PathName, target);
    info.Arguments = L"-min \"a b\"";
    info.Description = L"Δοκιμή";
    info.WorkingDirectory = dir / L"tool";
    info.IconLocation = target;
    info.IconIndex = 2;
    info.ShowCmd = SW_SHOWMAXIMIZED;
    info.HotKey = static_cast<uint16_t>((HOTKEYF_CONTROL << 8) | 'K');
    WriteShellLink(lnk, info);
    TShellLinkInfo back = ReadShellLink(lnk);
    EXPECT_EQ(back.PathName, info.PathName);
    EXPECT_EQ(back.Arguments, info.Arguments);
    EXPECT_EQ(back.Description, info.Description);
    EXPECT_EQ(back.WorkingDirectory, info.WorkingDirectory);
    EXPECT_EQ(back.IconLocation, info.IconLocation);
    EXPECT_EQ(back.IconIndex, 2);
    // The show command as the file holds it (the header field at 0x3C): Wine's shortcut object
    // writes it but reads every shortcut back as SW_SHOWNORMAL.
    std::string bytes = ReadTextFile(lnk);
    ASSERT_GE(bytes.size(), 0x40u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0x3C]), SW_SHOWMAXIMIZED);
    EXPECT_EQ(back.HotKey, info.HotKey);
}

TEST(ShellLink, FailuresThrow) {
    ComInit com;
    ScratchFolder dir;
    EXPECT_THROW(ReadShellLink(dir / L"missing.lnk"), KesError);
    std::wstring notALink = dir.WriteFile(L"plain.lnk", "not a shortcut");
    EXPECT_THROW(ReadShellLink(notALink), KesError);
    EXPECT_THROW(WriteShellLink(notALink, TShellLinkInfo{}), KesError);
    // A write that cannot be saved (another program holds the file against writing) is
    // reported, not taken for a fixed shortcut.
    std::wstring lnk = dir / L"held.lnk";
    MakeShortcut(lnk, dir.WriteFile(L"t.exe", "x"));
    TShellLinkInfo info = ReadShellLink(lnk);
    info.Arguments = L"/changed";
    {
        UniqueHandle held(::CreateFileW(lnk.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.valid());
        EXPECT_THROW(WriteShellLink(lnk, info), KesError);
    }
    EXPECT_EQ(ReadShellLink(lnk).Arguments, L"");
}

TEST(ShellLink, ShortAndLongFormsAndTheListComparison) {
    ScratchFolder dir;
    std::wstring file = dir.WriteFile(L"A rather long name.text", "x");
    std::wstring shortForm = ShortPathName(file);
    EXPECT_FALSE(shortForm.empty());
    EXPECT_EQ(LongPathName(shortForm), file);
    EXPECT_EQ(ShortPathName(dir / L"missing file.txt"), dir / L"missing file.txt");
    EXPECT_EQ(LongPathName(dir / L"missing file.txt"), dir / L"missing file.txt");

    std::vector<std::wstring> a{L"b", L"x"}, b{L"a", L"y"}, c{L"B"};
    EXPECT_EQ(CompareListItems(a, b, 0), 1);
    EXPECT_EQ(CompareListItems(a, b, 1), -1);
    EXPECT_EQ(CompareListItems(a, c, 0), 1);    // ordinal: lower case after upper case
    EXPECT_EQ(CompareListItems(a, c, 1), 0);    // c lacks the sub-item
    EXPECT_EQ(CompareListItems(a, a, 0), 0);
}

TEST(ShellLink, CreateMakesANewShortcutAndThrowsWhenItCannotBeSaved) {
    ComInit com;
    ScratchFolder dir;
    TShellLinkInfo info;
    info.PathName = L"C:\\Tools\\tool.exe";
    info.Arguments = L"/min";
    info.Description = L"Tool";
    CreateShellLink(dir / L"Tool.lnk", info);
    TShellLinkInfo back = ReadShellLink(dir / L"Tool.lnk");
    EXPECT_EQ(back.PathName, info.PathName);
    EXPECT_EQ(back.Arguments, info.Arguments);
    EXPECT_EQ(back.Description, info.Description);
    EXPECT_THROW(CreateShellLink(dir / L"no such folder\\Tool.lnk", info), KesError);
    EXPECT_FALSE(FileExists(dir / L"no such folder\\Tool.lnk"));
}

TEST(ShellLink, LongTargetPathOfAMissingTarget) {
    ScratchFolder dir;
    std::wstring folder = dir.MakeDir(L"Πρόγραμμα με μακρύ όνομα");
    std::wstring alias = ShortPathName(folder);
    ASSERT_NE(alias, folder);
    // The existing part takes its long form, the missing rest stays as it is.
    EXPECT_EQ(LongTargetPath(alias + L"gone\\app.exe"), folder + L"gone\\app.exe");
    EXPECT_EQ(LongTargetPath(alias), folder);
    EXPECT_EQ(LongTargetPath(L"Q:\\PROGRA~1\\app.exe"), L"Q:\\PROGRA~1\\app.exe");
    EXPECT_EQ(LongTargetPath(dir / L"plain\\app.exe"), dir / L"plain\\app.exe");
    EXPECT_EQ(LongTargetPath(L""), L"");
}
