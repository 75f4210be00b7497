// Where the program keeps its own files: beside itself, or in the user's own folder when it is
// the installed copy (a user cannot write into Program Files).
#include <gtest/gtest.h>
#include "core/paths.h"
#include "tests/support/testenv.h"

using namespace kestest;

TEST(DataFolder, OnlyTheInstalledCopyWritesIntoTheUsersFolder) {
    const std::wstring user = L"C:\\Users\\ann\\AppData\\Local\\Ostrel\\Kestrune";
    struct {
        std::wstring program, installLocation, userFolder, expected;
    } cases[] = {
        {L"C:\\Program Files\\Kestrune\\", L"C:\\Program Files\\Kestrune", user, user + L"\\"},
        {L"C:\\Program Files\\Kestrune\\", L"c:\\program files\\KESTRUNE\\", user, user + L"\\"},
        // A portable copy, a copy beside the installed one, a machine without the entry.
        {L"D:\\Tools\\Kestrune\\", L"C:\\Program Files\\Kestrune", user, L"D:\\Tools\\Kestrune\\"},
        {L"C:\\Program Files\\Kestrune2\\", L"C:\\Program Files\\Kestrune", user, L"C:\\Program Files\\Kestrune2\\"},
        {L"C:\\Program Files\\Kestrune\\", L"", user, L"C:\\Program Files\\Kestrune\\"},
        // Windows names no folder for the user: beside the program, as before.
        {L"C:\\Program Files\\Kestrune\\", L"C:\\Program Files\\Kestrune", L"", L"C:\\Program Files\\Kestrune\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseDataFolder(IsInstallLocation(c.program, c.installLocation), c.program, c.userFolder), c.expected)
            << Narrow(c.program) << " / " << Narrow(c.installLocation);
}

TEST(DataFolder, FollowsTheProgramFolderOfATest) {
    ScratchFolder dir;
    SetProgramFolderOverride(dir.path());
    EXPECT_EQ(DataFolder(), dir.path());
    SetProgramFolderOverride(L"");
    // The build's program folder is no installed copy: its files stay beside it.
    EXPECT_EQ(DataFolder(), ProgramFolder());
}
