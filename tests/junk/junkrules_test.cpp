#include <gtest/gtest.h>
#include <stdexcept>
#include "core/text.h"
#include "core/winhandle.h"
#include "tests/support/testenv.h"
#include "tools/junk/engine/junkrules.h"

using namespace kestest;

TEST(JunkRules, StoredFileTypes) {
    auto def = ParseScanTypes(kDefaultScanFor, kDefaultScanDesc);
    ASSERT_EQ(def.size(), 13u);
    EXPECT_EQ(def[0], (ScanTypeRow{L"*.~*", L"Temporary Files", true}));
    EXPECT_EQ(def[12], (ScanTypeRow{L"0???????.nch", L"Temporary cached newsgroup data", true}));
    EXPECT_EQ(FormatScanFor(def), kDefaultScanFor);
    EXPECT_EQ(FormatScanDesc(def), kDefaultScanDesc);

    struct { const wchar_t* scanFor; const wchar_t* scanDesc; std::vector<ScanTypeRow> rows; } cases[] = {
        {L"*.tmp,1,*.bak,0,", L"Temp,1,Backup,0,", {{L"*.tmp", L"Temp", true}, {L"*.bak", L"Backup", false}}},
        // The first incomplete entry ends the list; surplus descriptions are ignored, missing ones empty.
        {L"*.tmp,1,*.bak,1", L"Temp,1,Backup,1,Extra,1,", {{L"*.tmp", L"Temp", true}}},
        {L"*.tmp,1,*.bak", L"", {{L"*.tmp", L"", true}}},
        {L"*.a,x,*.b,1,", L"A,1", {{L"*.a", L"", false}, {L"*.b", L"", true}}},
        {L"", L"Temp,1,", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseScanTypes(c.scanFor, c.scanDesc), c.rows) << Narrow(c.scanFor);
}

TEST(JunkRules, MoveFolderAndExcludedFolders) {
    JunkFilter f;
    EXPECT_FALSE(f.InMoveFolder(L"D:\\JUNK\\a.tmp", true));   // no move folder: nothing is left out
    f.SetMoveFolder(L"d:\\junk\\saved");
    struct { const wchar_t* path; bool out; } cases[] = {
        {L"D:\\a.tmp", true}, {L"D:\\JUNK\\a.tmp", true}, {L"d:\\junk\\saved\\a.tmp", true},
        {L"D:\\JUNK\\SAVED\\SUB\\a.tmp", true},   // inside the move-to folder itself
        {L"D:\\OTHER\\a.tmp", false}, {L"C:\\JUNK\\a.tmp", false},
    };
    for (const auto& c : cases) EXPECT_EQ(f.InMoveFolder(c.path, false), c.out) << Narrow(c.path);

    f.SetExcluded({L"C:\\Keep\\", L""});
    EXPECT_TRUE(f.InExcludedFolder(L"c:\\keep\\x.tmp"));
    EXPECT_TRUE(f.InExcludedFolder(L"C:\\KEEP\\deeper\\x.tmp"));
    EXPECT_FALSE(f.InExcludedFolder(L"C:\\Keeper\\x.tmp"));
}

TEST(JunkRules, RestrictedFiles) {
    JunkFilter f;
    f.inUse = false;
    f.days = true;
    f.dayCount = 30;
    f.today = 40000;
    double accessed = 0;
    f.lastAccess = [&](const std::wstring&) { return accessed; };
    struct { double accessed; bool out; } days[] = {{40000 - 45, false}, {40000 - 30, false}, {40000 - 29.5, true},
                                                    {40000 - 1, true},   {0, false}};
    for (const auto& d : days) {
        accessed = d.accessed;
        EXPECT_EQ(f.Restricted(L"x", FILE_ATTRIBUTE_ARCHIVE), d.out) << d.accessed;
    }
    f.days = false;
    EXPECT_TRUE(f.Restricted(L"x", FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(f.Restricted(L"x", FILE_ATTRIBUTE_SYSTEM));
    f.skipAttr = false;
    EXPECT_FALSE(f.Restricted(L"x", FILE_ATTRIBUTE_READONLY));
    f.inUse = true;
    f.isInUse = [](const std::wstring& p, DWORD) { return p == L"busy"; };
    EXPECT_TRUE(f.Restricted(L"busy", 0));
    EXPECT_FALSE(f.Restricted(L"idle", 0));
}

// The worker gives back, in the order handed over, exactly the files that passed; a cleared
// run gives back nothing, not even the file it was testing.
TEST(JunkRules, RuleWorkerKeepsOrderAndDropsWhatIsCleared) {
    using File = RuleWorker::File;
    RuleWorker w(4);
    std::vector<std::wstring> taken;
    auto take = [&](File& f) { taken.push_back(f.path); };
    w.Start([](const File& f) {
        if (f.path == L"throws") throw std::runtime_error("unreadable");
        return f.path.find(L"keep") == std::wstring::npos;   // true: left out
    });
    std::vector<std::wstring> expected;
    for (int i = 0; i < 50; ++i) {
        std::wstring p = (i % 3 ? L"keep" : L"drop") + std::to_wstring(i);
        if (i % 3) expected.push_back(p);
        w.Push({p});
        if (i == 20) w.Push({L"throws"});   // a failing test leaves the file out
    }
    EXPECT_TRUE(w.Finish(take, [] { return true; }));
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(w.Pending(), 0u);

    // A test that hangs: Finish gives up when the pump says so, Clear drops the file.
    UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    taken.clear();
    w.Start([&](const File&) {
        ::WaitForSingleObject(release.get(), 10000);
        return false;
    });
    w.Push({L"slow"});
    w.Push({L"queued"});
    int pumps = 0;
    EXPECT_FALSE(w.Finish(take, [&] { return ++pumps < 3; }));
    EXPECT_EQ(pumps, 3);
    w.Clear();
    EXPECT_EQ(w.Pending(), 0u);
    ::SetEvent(release.get());
    w.Push({L"next"});   // tested after the dropped file has ended
    EXPECT_TRUE(w.Finish(take, nullptr));
    EXPECT_EQ(taken, std::vector<std::wstring>{L"next"});
}

