#include <gtest/gtest.h>
#include <memory>
#include "core/paths.h"
#include "core/winhandle.h"
#include "tests/support/testenv.h"
#include "tools/junk/engine/junkremove.h"

using namespace kestest;

namespace {

// A remover over a scratch folder: the protected set is empty (drive roots stay protected).
struct Removal {
    ScratchFolder dir;
    JunkRemover r;
    std::vector<std::vector<std::wstring>> logs;   // one entry per batch
    std::vector<size_t> firsts;
    std::vector<JunkRemoveOutcome> outcomes;
    Removal() {
        r.Protected = std::make_shared<ProtectedFolders>();
        r.OnLog = [this](const std::vector<std::wstring>& lines) { logs.push_back(lines); };
        r.OnBatchDone = [this](const std::vector<JunkRemoveOutcome>& o, size_t first) {
            firsts.push_back(first);
            outcomes.insert(outcomes.end(), o.begin(), o.end());
        };
    }
    std::vector<JunkRemoveItem> Files(int n, size_t size = 100) {
        std::vector<JunkRemoveItem> items;
        for (int i = 0; i < n; ++i)
            items.push_back({dir.WriteFile(L"sub\\f" + std::to_wstring(i) + L".tmp", std::string(size, 'x')), dir.path(),
                             FILE_ATTRIBUTE_ARCHIVE});
        return items;
    }
    std::vector<std::wstring> AllLines() const {
        std::vector<std::wstring> all;
        for (const auto& b : logs) all.insert(all.end(), b.begin(), b.end());
        return all;
    }
};

}  // namespace

// Batches come in order with their first index; every row gets one outcome and one log line
// saying what really happened; only what was removed is counted. Small batches look at each
// file on its own, a large one at the folder's listing: a file the shell left (held open) is
// reported either way.
TEST(JunkRemove, BatchesOutcomesLinesAndTotals) {
    for (size_t batch : {size_t{4}, size_t{16}})
    for (JunkRemoval method : {JunkRemoval::Delete, JunkRemoval::Recycle}) {
        SCOPED_TRACE(batch);
        Removal t;
        t.r.Method = method;
        t.r.BatchSize = batch;
        auto items = t.Files(10, 1000);
        items[2].attributes |= FILE_ATTRIBUTE_READONLY;   // listed read-only: counts as in use
        ::DeleteFileW(items[5].path.c_str());              // gone before its turn
        UniqueHandle held(::CreateFileW(items[7].path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.valid());
        items.push_back({L"relative\\x.tmp", L"", 0});                        // refused spelling
        items.push_back({t.dir.WriteFile(L"outside.tmp", "o"), t.dir / L"sub", 0});   // not inside its root
        t.r.Remove(items);

        EXPECT_EQ(t.firsts, batch == 4 ? (std::vector<size_t>{0, 4, 8}) : (std::vector<size_t>{0}));
        ASSERT_EQ(t.outcomes.size(), items.size());
        const wchar_t* verb = method == JunkRemoval::Delete ? L"  Permanently deleting: " : L"  Moving to recycle bin: ";
        auto lines = t.AllLines();
        ASSERT_EQ(lines.size(), items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const auto& o = t.outcomes[i];
            EXPECT_EQ(o.path, items[i].path);
            bool gone = ::GetFileAttributesW(items[i].path.c_str()) == INVALID_FILE_ATTRIBUTES;
            if (i == 2 || i == 7) {
                EXPECT_TRUE(o.inUse) << i;
                EXPECT_FALSE(gone) << i;
                EXPECT_EQ(lines[i], L"  Unable to remove \"" + items[i].path + L"\".  This file is currently in use.");
            } else if (i == 5) {
                EXPECT_EQ(o.result.outcome, RemovalOutcome::Vanished);
                EXPECT_EQ(lines[i], L"  Unable to remove \"" + items[i].path + L"\".  The file no longer exists.");
            } else if (i >= 10) {
                EXPECT_EQ(o.result.outcome, RemovalOutcome::Refused) << i;
                EXPECT_FALSE(o.inUse);
                EXPECT_EQ(lines[i].rfind(L"  Unable to remove \"" + items[i].path + L"\".  The file was not removed: ", 0), 0u);
            } else {
                EXPECT_TRUE(o.Removed()) << i;
                EXPECT_TRUE(gone) << i;
                EXPECT_EQ(o.result.outcome, method == JunkRemoval::Delete ? RemovalOutcome::Deleted : RemovalOutcome::Recycled);
                EXPECT_EQ(lines[i], verb + items[i].path);
            }
        }
        EXPECT_TRUE(FileExists(items[11].path));
        EXPECT_EQ(t.r.RemovedFiles, 7);
        EXPECT_EQ(t.r.RemovedBytes, 7000);
        held.reset();
        ::SetFileAttributesW(items[2].path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// Moving: a taken name gets a new one, the line names the folder as the user typed it, and the
// totals keep growing over several removals.
TEST(JunkRemove, MovesAndKeepsTheSessionTotals) {
    Removal t;
    std::wstring to = t.dir.MakeDir(L"Saved");
    t.dir.WriteFile(L"Saved\\f0.tmp", "already here");
    t.r.Method = JunkRemoval::Move;
    t.r.MoveFolder = to;
    auto items = t.Files(2, 10);
    t.r.Remove(items);
    EXPECT_EQ(t.AllLines(), (std::vector<std::wstring>{L"  Relocating file: " + items[0].path + L"\r     To: " + to,
                                                      L"  Relocating file: " + items[1].path + L"\r     To: " + to}));
    EXPECT_EQ(ReadTextFile(IncludeTrailingBackslash(to) + L"f0.tmp"), "already here");
    EXPECT_EQ(ReadTextFile(IncludeTrailingBackslash(to) + L"f0 (2).tmp"), std::string(10, 'x'));
    t.r.Method = JunkRemoval::Delete;
    t.r.Remove({{t.dir.WriteFile(L"more.tmp", "12345"), L"", 0}});
    EXPECT_EQ(t.r.RemovedFiles, 3);
    EXPECT_EQ(t.r.RemovedBytes, 25);
}
