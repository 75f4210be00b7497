// Other programs' files the eraser reads after damage: Netscape's prefs.js, rewritten without its
// typed addresses, and a browser cache's index.dat, whose names choose the folders to empty.
#include <gtest/gtest.h>
#include "core/errors.h"
#include "tests/support/mutate.h"
#include "tests/support/testenv.h"
#include "tools/eraser/engine/Dirscan.h"

using namespace kestest;

namespace {

WIN32_FIND_DATAW EntryOf(const std::wstring& folder, const std::wstring& name) {
    WIN32_FIND_DATAW fd{};
    HANDLE h = ::FindFirstFileW((folder + name).c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) ::FindClose(h);
    return fd;
}

}  // namespace

// A damaged prefs.js loses exactly its typed-address lines, or nothing; nothing beside it changes.
TEST(PrefsFuzz, DamagedPrefsLoseOnlyTheirTypedAddresses) {
    ScratchFolder dir;
    std::string sample = "# Mozilla User Preferences\r\n\r\n";
    for (int i = 0; i < 60; ++i) {
        sample += "user_pref(\"browser.setting." + std::to_string(i) + "\", \"value\");\r\n";
        if (i % 4 == 0) sample += "user_pref(\"browser.url_history.URL_" + std::to_string(i) + "\", \"http://a/\");\r\n";
    }
    dir.WriteFile(L"bookmarks.html", "<html>keep</html>");
    const std::wstring prefs = dir / L"prefs.js";
    const std::vector<std::wstring> before = [&] {
        WriteTextFile(prefs, sample);
        return FilesBelow(dir.path());
    }();
    FuzzSamples({sample}, 16, 600, [&](const std::string& damaged, Mutator& m) {
        WriteTextFile(prefs, damaged);
        TraceFileEraser eraser;
        eraser.StripUrlHistory(dir.path(), EntryOf(dir.path(), L"prefs.js"));
        std::string expected;
        if (!StripUrlHistoryText(damaged, expected)) expected = damaged;
        EXPECT_EQ(ReadTextFile(prefs), expected) << m.Last();
        EXPECT_TRUE(eraser.FailedFiles.empty()) << m.Last();
        EXPECT_EQ(FilesBelow(dir.path()), before) << m.Last();
    });
}

// Whatever a damaged index names, only folders directly inside the cache folder are emptied:
// nothing beside or above it, and never the index itself. A file too short to be an index is
// reported as such.
TEST(CacheIndexFuzz, DamagedIndexesNeverReachBeyondTheCacheFolder) {
    ScratchFolder dir;
    dir.WriteFile(L"keep.txt", "above the cache");
    dir.WriteFile(L"Beside\\keep.htm", "beside the cache");
    dir.WriteFile(L"AB12CD34\\keep.htm", "a folder of an indexed name beside the cache");
    const std::wstring cache = dir / L"Cache";
    std::string sample;
    for (const char* name : {"AB12CD34", "ZX98YU76", "..\\Beside", "Q1W2E3R4"}) {
        sample += std::string(12, '\x01') + name;
        sample += std::string(20, '\0');
    }
    sample.resize(700, '\0');
    const std::vector<std::wstring> outside = [&] {
        std::vector<std::wstring> all = FilesBelow(dir.path()), kept;
        for (const auto& f : all)
            if (f.rfind(L"CACHE\\", 0) != 0) kept.push_back(f);
        return kept;
    }();
    int reported = 0;
    FuzzSamples({sample}, 17, 250, [&](const std::string& damaged, Mutator& m) {
        dir.WriteFile(L"Cache\\AB12CD34\\a.htm", "1");
        dir.WriteFile(L"Cache\\ZX98YU76\\b.gif", "2");
        dir.WriteFile(L"Cache\\notes.txt", "in the cache folder itself");
        WriteTextFile(cache + L"\\index.dat", damaged);
        TraceFileEraser eraser;
        try {
            EraseIndexedFolders(cache, eraser);
        } catch (const KesError& e) {
            EXPECT_NE(e.message().find(L"index.dat"), std::wstring::npos) << m.Last();
            ++reported;
        }
        std::vector<std::wstring> all = FilesBelow(dir.path()), now;
        for (const auto& f : all)
            if (f.rfind(L"CACHE\\", 0) != 0) now.push_back(f);
        EXPECT_EQ(now, outside) << m.Last();
        EXPECT_NE(::GetFileAttributesW((cache + L"\\index.dat").c_str()), INVALID_FILE_ATTRIBUTES) << m.Last();
        EXPECT_NE(::GetFileAttributesW((cache + L"\\notes.txt").c_str()), INVALID_FILE_ATTRIBUTES) << m.Last();
    });
    EXPECT_GT(reported, 0);
}
