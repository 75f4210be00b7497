// What the logs window reads after damage: the log files (which other programs and people may
// change) and the statistics counters with values of other types and sizes.
#include <gtest/gtest.h>
#include "core/logs.h"
#include "core/paths.h"
#include "core/registry.h"
#include "logs/engine/logstats.h"
#include "tests/support/mutate.h"
#include "tests/support/testenv.h"

using namespace kestest;

TEST(LogsFuzz, DamagedLogsShowWholeInTheirPanes) {
    ScratchFolder dir;
    SetProgramFolderOverride(dir.path());
    WriteOperationStart(kLogJunk, true);
    for (int i = 0; i < 200; ++i) WriteLogLine(kLogJunk, L"  Moving to recycle bin: X:\\old\\f" + std::to_wstring(i) + L".tmp");
    WriteOperationComplete(kLogJunk, {TotalSpaceLine(200000)}, true);
    SetProgramFolderOverride(L"");
    const std::string sample = ReadTextFile(dir / kLogJunk);
    const std::wstring path = dir / L"damaged.txt";
    const size_t limit = 4096;
    FuzzSamples({sample}, 14, 800, [&](const std::string& damaged, Mutator& m) {
        WriteTextFile(path, damaged);
        std::wstring pane = LogPaneText(path, limit);
        EXPECT_EQ(pane.find(L'\0'), std::wstring::npos) << m.Last();
        // A large log shows its end only, however long its lines.
        EXPECT_LE(pane.size(), limit + 200) << m.Last();
        if (damaged.size() <= limit) EXPECT_EQ(pane.size(), ReadLogText(path).size()) << m.Last();
    });
}

TEST(LogsFuzz, CountersWithoutANumberReadAsZeroAndAreNamedOnce) {
    ScratchRegistry reg;
    Mutator m(15);
    int named = 0;
    for (int i = 0; i < 1000; ++i) {
        for (const wchar_t* name : kCounterNames) WriteRegInteger(kLogsKey, name, 1000);
        RegKey key = OpenKey(HKEY_CURRENT_USER, NormalizeKeyPath(kLogsKey), false);
        const wchar_t* damagedName = kCounterNames[m.Below(10)];
        Mutator::Value v = m.MutateValue({REG_DWORD, {0xE8, 0x03, 0, 0}});
        ::RegSetValueExW(key.get(), damagedName, 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
        std::vector<std::wstring> unreadable;
        LogStatistics s;
        EXPECT_NO_THROW(s = ReadStatistics(&unreadable)) << m.Last();
        EXPECT_LE(unreadable.size(), 1u);
        // The other nine are read as stored.
        uint64_t files = s.junkFiles + s.shortRemoved + s.dupeFiles;
        bool counts = std::wstring(damagedName) == L"JunkFiles" || std::wstring(damagedName) == L"ShortRemoved" ||
                      std::wstring(damagedName) == L"DupeFiles";
        if (!counts) EXPECT_EQ(files, 3000u) << m.Last();
        if (!unreadable.empty()) {
            EXPECT_EQ(unreadable[0], damagedName);
            EXPECT_NE(UnreadableCountersText(unreadable).find(damagedName), std::wstring::npos);
            ++named;
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(named, 0);
}
