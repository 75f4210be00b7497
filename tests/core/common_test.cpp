#include <gtest/gtest.h>
#include "core/common.h"
#include "tools/eraser/engine/completecache.h"
#include "core/errors.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/removal.h"
#include "tests/support/testenv.h"

using namespace kestest;

TEST(Files, FolderEmptyAndInUse) {
    ScratchFolder dir;
    std::wstring empty = dir.MakeDir(L"empty");
    EXPECT_TRUE(IsFolderEmpty(empty));
    dir.WriteFile(L"full\\a.txt", "x");
    EXPECT_FALSE(IsFolderEmpty(dir.path() + L"full\\"));
    EXPECT_TRUE(IsFolderEmpty(dir.path() + L"missing\\"));

    std::wstring f = dir.WriteFile(L"locked.txt", "x");
    EXPECT_FALSE(IsFileInUse(f));
    {
        UniqueHandle h(::CreateFileW(f.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(h.valid());
        EXPECT_TRUE(IsFileInUse(f));
    }
    ::SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(IsFileInUse(f));
    EXPECT_TRUE(IsFileInUse(dir.path() + L"missing.txt"));
}

TEST(Files, LastAccessDateIsReadAndLeftAsItWas) {
    ScratchFolder dir;
    std::wstring f = dir.WriteFile(L"a.txt", "x");
    {
        UniqueHandle h(::CreateFileW(f.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        SYSTEMTIME st{2001, 5, 4, 17, 14, 3, 0, 0};
        FILETIME ft;
        ::SystemTimeToFileTime(&st, &ft);
        ::SetFileTime(h.get(), nullptr, &ft, nullptr);
    }
    double d = GetLastAccessDate(f);
    EXPECT_GT(d, 37027.0);   // 17 May 2001 (local time may shift it by hours)
    EXPECT_LT(d, 37029.0);
    EXPECT_DOUBLE_EQ(GetLastAccessDate(f), d);
    EXPECT_EQ(GetLastAccessDate(dir.path() + L"missing"), 0.0);
}

TEST(DateTime, EncodingMatchesTheDayCount) {
    SYSTEMTIME st{1899, 12, 0, 30, 0, 0, 0, 0};
    EXPECT_DOUBLE_EQ(SystemTimeToDateTime(st), 0.0);
    SYSTEMTIME noon{2000, 1, 0, 1, 12, 0, 0, 0};
    EXPECT_DOUBLE_EQ(SystemTimeToDateTime(noon), 36526.5);
    SYSTEMTIME back = DateTimeToSystemTime(36526.5);
    EXPECT_EQ(back.wYear, 2000);
    EXPECT_EQ(back.wHour, 12);
    EXPECT_EQ(back.wMinute, 0);
}

TEST(Environment, ExpandsOrLeavesUnchanged) {
    ::SetEnvironmentVariableW(L"KES_TEST_VAR", L"value");
    EXPECT_EQ(ExpandEnvironment(L"a%KES_TEST_VAR%b"), L"avalueb");
    std::wstring longText(300, L'x');
    EXPECT_EQ(ExpandEnvironment(longText), longText);
    // Long results are expanded in full, not cut or left as they were.
    ::SetEnvironmentVariableW(L"KES_TEST_VAR", std::wstring(400, L'v').c_str());
    EXPECT_EQ(ExpandEnvironment(L"%KES_TEST_VAR%\\" + longText), std::wstring(400, L'v') + L"\\" + longText);
    EXPECT_EQ(ExpandEnvironment(L"%KES_NO_SUCH_VAR%"), L"%KES_NO_SUCH_VAR%");
    ::SetEnvironmentVariableW(L"KES_TEST_VAR", nullptr);
    EXPECT_EQ(GetTempFolder().back(), L'\\');
    EXPECT_NE(GetWindowsFolder().back(), L'\\');
}

// The folder check and the emptying go through the removal gate (tests/core/removal_test.cpp
// has the protected folders and the hostile spellings); here only what the helpers add.
TEST(Safety, DeleteFolderContentsEmptiesOnlyTheFolder) {
    ScratchFolder dir;
    dir.WriteFile(L"cache\\a.txt", "x");
    dir.WriteFile(L"cache\\noext", "x");
    dir.WriteFile(L"cache\\sub\\b.dat", "x");
    dir.WriteFile(L"keep.txt", "x");
    EXPECT_TRUE(IsSafeFolderToEmpty(dir.path() + L"cache"));
    EXPECT_TRUE(IsSafeFolderToEmpty(dir.path() + L"missing"));   // holds nothing
    EXPECT_FALSE(IsSafeFolderToEmpty(dir.path() + L"missing."));
    EXPECT_FALSE(IsSafeFolderToEmpty(dir.path() + L"cache."));
    EXPECT_FALSE(IsSafeFolderToEmpty(L"cache"));
    EXPECT_FALSE(DeleteFolderContents(dir.path() + L"missing", false));
    EXPECT_FALSE(DeleteFolderContents(dir.path() + L"*", false));
    EXPECT_FALSE(DeleteFolderContents(dir.path() + L"cache\\..\\cache", false));
    EXPECT_TRUE(FileExists(dir.path() + L"cache\\a.txt"));
    EXPECT_TRUE(DeleteFolderContents(dir.path() + L"cache", false));
    EXPECT_TRUE(DirectoryExists(dir.path() + L"cache"));
    EXPECT_TRUE(IsFolderEmpty(dir.path() + L"cache\\"));
    EXPECT_TRUE(FileExists(dir.path() + L"keep.txt"));
}

TEST(CompleteCache, EmptiesRecordedFoldersAndDropsEveryRecord) {
    ScratchRegistry reg;
    ScratchFolder dir;
    dir.WriteFile(L"hist\\h1.dat", "x");
    dir.WriteFile(L"cook\\c1.txt", "x");
    // A scratch folder stands in for the Windows folder.
    std::wstring windows = ExcludeTrailingBackslash(dir.MakeDir(L"windows"));
    std::wstring windowsFile = dir.WriteFile(L"windows\\win.ini", "x");
    auto set = std::make_shared<ProtectedFolders>();
    set->Add(windows);
    ProtectedFolders::SetForThisProcess(set);
    struct Restore { ~Restore() { ProtectedFolders::SetForThisProcess(nullptr); } } restore;
    WriteRegString(kPrivacyKey, L"History", dir.path() + L"hist");
    WriteRegString(kPrivacyKey, L"Cache", windows + L".");   // never emptied, in no spelling
    WriteRegString(kPrivacyKey, L"Cookies", dir.path() + L"gone");
    std::vector<std::wstring> steps;
    CompletePendingFolders([&](const std::wstring& s) { steps.push_back(s); });
    EXPECT_EQ(steps, (std::vector<std::wstring>{L"Cleaning up cookies...", L"Cleaning up cache...",
                                                L"Cleaning up history..."}));
    EXPECT_TRUE(IsFolderEmpty(dir.path() + L"hist\\"));
    EXPECT_TRUE(FileExists(dir.path() + L"cook\\c1.txt"));
    EXPECT_TRUE(FileExists(windowsFile));
    RegKey k = OpenKey(HKEY_CURRENT_USER, kPrivacyKey, false);
    ASSERT_TRUE(k);
    EXPECT_TRUE(EnumValueNames(k.get()).empty());
}

TEST(CompleteCache, NoRecordCreatesTheKeyAndAWrongTypeFailsAfterTheOthers) {
    ScratchRegistry reg;
    ScratchFolder dir;
    int steps = 0;
    CompletePendingFolders([&](const std::wstring&) { ++steps; });
    EXPECT_EQ(steps, 0);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kPrivacyKey));
    RegKey k = OpenKey(HKEY_CURRENT_USER, kPrivacyKey, true);
    // A broken record does not keep the later ones from being completed.
    SetDword(k.get(), L"Cache", 5);
    dir.WriteFile(L"hist\\h1.dat", "x");
    WriteRegString(kPrivacyKey, L"History", dir.path() + L"hist");
    EXPECT_THROW(CompletePendingFolders(nullptr), KesError);
    EXPECT_TRUE(IsFolderEmpty(dir.path() + L"hist\\"));
    EXPECT_TRUE(EnumValueNames(k.get()).empty());
}

// Every record the cache completion refuses is said, with the record, the folder and the reason;
// a REG_EXPAND_SZ record names the folder it expands to; a record of a folder that is gone is
// dropped silently. Every record is dropped.
TEST(CompleteCache, EveryRefusedRecordIsSaidAndAnExpandableOneIsExpanded) {
    ScratchRegistry reg;
    ScratchFolder dir;
    std::wstring windows = ExcludeTrailingBackslash(dir.MakeDir(L"windows"));
    std::wstring driver = dir.WriteFile(L"windows\\system32\\drivers\\disk.sys", "x");
    dir.WriteFile(L"hist\\h1.dat", "x");
    auto set = std::make_shared<ProtectedFolders>();
    set->AddNeverEmptied(windows);
    ProtectedFolders::SetForThisProcess(set);
    struct Restore {
        ~Restore() {
            ProtectedFolders::SetForThisProcess(nullptr);
            ::SetEnvironmentVariableW(L"KESTEST_HISTORY", nullptr);
        }
    } restore;
    ::SetEnvironmentVariableW(L"KESTEST_HISTORY", (dir.path() + L"hist").c_str());
    struct Case {
        const wchar_t* record;
        std::wstring folder;
        bool said;
    } const cases[] = {
        {L"Cookies", windows + L"\\system32\\drivers", true},   // inside a never-emptied folder
        {L"Cache", L"X:", true},                               // the current folder of a drive
        {L"History", dir.path() + L"gone", false},             // no longer there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.record));
        WriteRegString(kPrivacyKey, c.record, c.folder);
        std::vector<std::wstring> said;
        CompletePendingFolders(nullptr, [&](const std::wstring& t) { said.push_back(t); });
        ASSERT_EQ(said.size(), c.said ? 1u : 0u);
        if (c.said) EXPECT_EQ(said[0].rfind(L"The " + std::wstring(c.record) + L" record \"" + c.folder + L"\" was dropped", 0), 0u)
            << Narrow(said[0]);
        EXPECT_TRUE(EnumValueNames(OpenKey(HKEY_CURRENT_USER, kPrivacyKey, false).get()).empty());
    }
    EXPECT_TRUE(FileExists(driver));
    RegKey k = OpenKey(HKEY_CURRENT_USER, kPrivacyKey, true);
    SetString(k.get(), L"History", L"%KESTEST_HISTORY%", REG_EXPAND_SZ);
    CompletePendingFolders(nullptr);
    EXPECT_TRUE(IsFolderEmpty(dir.path() + L"hist\\"));
    EXPECT_TRUE(EnumValueNames(k.get()).empty());
}
