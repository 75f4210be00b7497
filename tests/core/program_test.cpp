// Kestrune.exe run as a process, as Windows or the scheduler would start it. These tests use the
// real product key of the private test prefix (a child process does not see a redirected
// registry) and put it back as it was.
#include <gtest/gtest.h>
#include "core/common.h"
#include "tools/eraser/engine/completecache.h"
#include "core/paths.h"
#include "core/registry.h"
#include "tests/support/testenv.h"

using namespace kestest;

namespace {
std::wstring Exe() { return ProductBinFolder() + L"Kestrune.exe"; }

// Puts the product key back as it was: the records go, and so does the product key itself when
// the prefix had none (the runs create it), so later tests still see a prefix without one.
struct PrivacyKeyGuard {
    bool hadProductKey = KeyExists(HKEY_CURRENT_USER, kProductKey);
    ~PrivacyKeyGuard() {
        DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Ostrel\\Kestrune\\privacy");
        if (!hadProductKey) DeleteKeyTree(HKEY_CURRENT_USER, kProductKey);
    }
};
}  // namespace

TEST(Program, UnknownSwitchEndsAtOnce) {
    ASSERT_TRUE(FileExists(Exe()));
    EXPECT_EQ(RunProgram(Exe(), L"/NOSUCHSWITCH", 20000), 0);
    EXPECT_EQ(RunProgram(Exe(), L"CLEANJUNK", 20000), 0);
}

TEST(Program, CompleteCacheEmptiesTheRecordedFoldersAndRemovesTheRecord) {
    PrefixProductKey productKey;
    PrivacyKeyGuard guard;
    ScratchFolder dir;
    ExtraDrive drive(L'X');
    std::wstring rootFile = drive.WriteFile(L"keep.txt", "x");
    std::wstring inner = drive.WriteFile(L"data\\keep.txt", "x");
    dir.WriteFile(L"history\\a.dat", "x");
    dir.WriteFile(L"history\\sub\\b.dat", "x");
    dir.WriteFile(L"other\\keep.txt", "x");
    WriteRegString(kPrivacyKey, L"History", dir.path() + L"history");
    // Hostile records: a drive root in odd spellings, never emptied; the refusals make the run
    // end with exit code 1.
    WriteRegString(kPrivacyKey, L"Cookies", L"X:\\.");
    WriteRegString(kPrivacyKey, L"Cache", L"X:\\data\\..");
    EXPECT_EQ(RunProgram(Exe(), L"/completecache", 60000), 1);
    EXPECT_TRUE(IsFolderEmpty(dir.path() + L"history\\"));
    EXPECT_TRUE(FileExists(dir.path() + L"other\\keep.txt"));
    EXPECT_TRUE(FileExists(rootFile));
    EXPECT_TRUE(FileExists(inner));
    RegKey k = OpenKey(HKEY_CURRENT_USER, kPrivacyKey, false);
    ASSERT_TRUE(k);
    EXPECT_TRUE(EnumValueNames(k.get()).empty());

    // The same with "X:" alone, which names the current folder of drive X:.
    WriteRegString(kPrivacyKey, L"Cookies", L"X:");
    EXPECT_EQ(RunProgram(Exe(), L"/completecache", 60000), 1);
    // A good record alone completes with exit code 0.
    WriteRegString(kPrivacyKey, L"History", dir.path() + L"history");
    EXPECT_EQ(RunProgram(Exe(), L"/completecache", 60000), 0);
    EXPECT_TRUE(FileExists(rootFile));
    EXPECT_TRUE(FileExists(inner));
}
