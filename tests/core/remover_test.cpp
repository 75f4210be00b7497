// The tools' remover, over scratch folders with an empty protected set (drive roots stay
// protected).
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include "core/freename.h"
#include "core/paths.h"
#include "core/remover.h"
#include "core/winhandle.h"
#include "tests/support/testenv.h"

using namespace kestest;

namespace {

struct Removal {
    ScratchFolder dir;
    Remover r;
    std::vector<std::vector<std::wstring>> logs;   // one entry per batch
    std::vector<size_t> firsts;
    Removal() {
        r.Protected = std::make_shared<ProtectedFolders>();
        r.OnLog = [this](const std::vector<std::wstring>& lines) { logs.push_back(lines); };
        r.OnBatchDone = [this](const std::vector<RemoverOutcome>&, size_t first) { firsts.push_back(first); };
    }
    std::vector<RemoverItem> Files(int n, size_t size = 100) {
        std::vector<RemoverItem> items;
        for (int i = 0; i < n; ++i)
            items.push_back({dir.WriteFile(L"sub\\f" + std::to_wstring(i) + L".tmp", std::string(size, 'x')), dir.path()});
        return items;
    }
    std::vector<std::wstring> AllLines() const {
        std::vector<std::wstring> all;
        for (const auto& b : logs) all.insert(all.end(), b.begin(), b.end());
        return all;
    }
};

}  // namespace

// Batches come in order with their first index; every item gets one outcome and one log line
// saying what really happened; only what was removed is counted. Small batches look at each
// file on its own, a large one at the folder's listing: a file the shell left (held open) is
// reported either way, in use when asked to, else in the gate's words.
TEST(Remover, BatchesOutcomesLinesAndTotals) {
    for (bool reportInUse : {true, false})
    for (size_t batch : {size_t{4}, size_t{16}})
    for (RemovalMethod method : {RemovalMethod::Delete, RemovalMethod::Recycle}) {
        SCOPED_TRACE(testing::Message() << batch << " " << reportInUse << " " << static_cast<int>(method));
        Removal t;
        t.r.Method = method;
        t.r.BatchSize = batch;
        t.r.ReportInUse = reportInUse;
        auto items = t.Files(10, 1000);
        items[2].inUse = true;                          // known to be in use: not touched
        ::DeleteFileW(items[5].path.c_str());           // gone before its turn
        UniqueHandle held(::CreateFileW(items[7].path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held.valid());
        items.push_back({L"relative\\x.tmp", L""});                                   // refused spelling
        items.push_back({t.dir.WriteFile(L"outside.tmp", "o"), t.dir / L"sub"});     // not inside its root
        items.push_back({t.dir / L"sub\\*.tmp", L""});                               // a wildcard is never acted on
        std::vector<RemoverOutcome> outcomes = t.r.Remove(items);

        EXPECT_EQ(t.firsts, batch == 4 ? (std::vector<size_t>{0, 4, 8, 12}) : (std::vector<size_t>{0}));
        ASSERT_EQ(outcomes.size(), items.size());
        const wchar_t* verb = method == RemovalMethod::Delete ? L"  Permanently deleting: " : L"  Moving to recycle bin: ";
        auto lines = t.AllLines();
        ASSERT_EQ(lines.size(), items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const auto& o = outcomes[i];
            const std::wstring unable = L"  Unable to remove \"" + items[i].path + L"\".  ";
            EXPECT_EQ(o.path, items[i].path);
            EXPECT_EQ(lines[i], t.r.LogLine(o));
            bool gone = ::GetFileAttributesW(items[i].path.c_str()) == INVALID_FILE_ATTRIBUTES;
            if (i == 2 || (i == 7 && reportInUse)) {
                EXPECT_TRUE(o.inUse) << i;
                EXPECT_FALSE(gone) << i;
                EXPECT_EQ(lines[i], unable + L"This file is currently in use.");
            } else if (i == 7) {
                EXPECT_FALSE(o.inUse);
                EXPECT_FALSE(gone);
                EXPECT_EQ(o.result.outcome, RemovalOutcome::Failed);
                ASSERT_FALSE(o.result.reason.empty());
                EXPECT_EQ(lines[i], unable + L"The file could not be removed: " + o.result.reason + L".");
            } else if (i == 5) {
                EXPECT_EQ(o.result.outcome, RemovalOutcome::Vanished);
                EXPECT_EQ(lines[i], unable + L"The file no longer exists.");
            } else if (i >= 10) {
                EXPECT_EQ(o.result.outcome, RemovalOutcome::Refused) << i;
                EXPECT_FALSE(o.inUse);
                EXPECT_EQ(lines[i], unable + L"The file was not removed: " + o.result.reason + L".");
            } else {
                EXPECT_TRUE(o.Removed()) << i;
                EXPECT_TRUE(gone) << i;
                EXPECT_EQ(o.result.outcome, method == RemovalMethod::Delete ? RemovalOutcome::Deleted : RemovalOutcome::Recycled);
                EXPECT_EQ(lines[i], verb + items[i].path);
            }
        }
        EXPECT_TRUE(FileExists(items[11].path));
        EXPECT_EQ(t.r.RemovedFiles, 7);
        EXPECT_EQ(t.r.RemovedBytes, 7000);
    }
}

// A move never overwrites: a taken name gets "name (2).ext", "name (3).ext", ... (also between
// the files of one batch), or leaves the file where it was without renaming. The line names the
// folder as the user gave it, and the totals keep growing over several removals.
TEST(Remover, MovesNeverOverwriteAndTheTotalsGrow) {
    Removal t;
    std::wstring to = t.dir.MakeDir(L"Saved");
    t.dir.WriteFile(L"Saved\\x.tmp", "old");
    std::wstring s1 = t.dir.WriteFile(L"one\\x.tmp", "first"), s2 = t.dir.WriteFile(L"two\\x.tmp", "second");
    std::wstring s3 = t.dir.WriteFile(L"two\\y.tmp", "y");
    t.r.Method = RemovalMethod::Move;
    t.r.MoveFolder = ExcludeTrailingBackslash(to);
    t.r.MovedLine = [](const std::wstring& path, const std::wstring& folder) {
        return L"  Relocating file: " + path + L"\r     To: " + folder;
    };
    auto outcomes = t.r.Remove(std::vector<RemoverItem>{{s1}, {s2}, {s3}});
    EXPECT_EQ(ReadTextFile(to + L"x.tmp"), "old");
    EXPECT_EQ(ReadTextFile(to + L"x (2).tmp"), "first");
    EXPECT_EQ(ReadTextFile(to + L"x (3).tmp"), "second");
    EXPECT_EQ(ReadTextFile(to + L"y.tmp"), "y");
    EXPECT_EQ(outcomes[0].result.target, to + L"x (2).tmp");
    EXPECT_EQ(t.AllLines().front(), L"  Relocating file: " + s1 + L"\r     To: " + t.r.MoveFolder);
    EXPECT_EQ(t.r.RemovedFiles, 3);

    // Without renaming, a taken name leaves the file where it was; the default line.
    std::wstring s4 = t.dir.WriteFile(L"three\\y.tmp", "new y"), s5 = t.dir.WriteFile(L"three\\z.tmp", "z");
    t.r.RenameOnCollision = false;
    t.r.MovedLine = nullptr;
    t.logs.clear();
    outcomes = t.r.Remove(std::vector<RemoverItem>{{s4}, {s5}});
    EXPECT_EQ(ReadTextFile(to + L"y.tmp"), "y");
    EXPECT_TRUE(FileExists(s4));
    EXPECT_EQ(outcomes[0].result.outcome, RemovalOutcome::Refused);
    EXPECT_EQ(t.AllLines(), (std::vector<std::wstring>{
                                L"  Unable to remove \"" + s4 + L"\".  The file was not removed: " + outcomes[0].result.reason + L".",
                                L"  Relocating: " + s5 + L" to " + t.r.MoveFolder}));

    t.r.Method = RemovalMethod::Delete;
    t.r.Remove(t.dir.WriteFile(L"more.tmp", "12345"));
    EXPECT_EQ(t.r.RemovedFiles, 5);
    EXPECT_EQ(t.r.RemovedBytes, 5 + 6 + 1 + 1 + 5);
}

// A move-to folder that does not exist, or is no plain folder path, moves nothing and says why;
// MakeFolder creates a missing one.
TEST(Remover, MoveIntoAMissingFolderMovesNothingUnlessItIsMade) {
    Removal t;
    std::wstring f = t.dir.WriteFile(L"f.tmp", "f");
    t.r.Method = RemovalMethod::Move;
    for (const std::wstring& bad : {t.dir / L"new\\deeper", std::wstring(L""), std::wstring(L"relative\\dir"),
                                    std::wstring(L"C:\\a\\..\\b"), std::wstring(L"C:\\x*")}) {
        t.r.MoveFolder = bad;
        RemoverOutcome o = t.r.Remove(f);
        EXPECT_EQ(o.result.outcome, RemovalOutcome::Refused) << Narrow(bad);
        EXPECT_FALSE(RemovalWhy(o.result).empty());
        EXPECT_TRUE(FileExists(f));
    }
    EXPECT_FALSE(DirectoryExists(t.dir / L"new"));
    t.r.MoveFolder = t.dir / L"new\\deeper";
    t.r.MakeFolder = true;
    EXPECT_TRUE(t.r.Remove(f).Removed());
    EXPECT_EQ(ReadTextFile(t.dir / L"new\\deeper\\f.tmp"), "f");
}

TEST(FreeName, NumbersTheFirstFreeName) {
    std::set<std::wstring> taken = {L"a.txt", L"a (2).txt", L"b", L"My.Tool", L".profile", L"c.tar.gz"};
    auto isTaken = [&](const std::wstring& n) { return taken.count(n) != 0; };
    struct {
        const wchar_t* name;
        NumberPlace place;
        const wchar_t* free;
    } cases[] = {
        {L"new.txt", NumberPlace::BeforeExtension, L"new.txt"},
        {L"a.txt", NumberPlace::BeforeExtension, L"a (3).txt"},
        {L"b", NumberPlace::BeforeExtension, L"b (2)"},
        {L".profile", NumberPlace::BeforeExtension, L".profile (2)"},
        {L"c.tar.gz", NumberPlace::BeforeExtension, L"c.tar (2).gz"},
        {L"My.Tool", NumberPlace::BeforeExtension, L"My (2).Tool"},
        {L"My.Tool", NumberPlace::AtEnd, L"My.Tool (2)"},
    };
    for (const auto& c : cases) EXPECT_EQ(FreeName(c.name, isTaken, c.place), c.free) << Narrow(c.name);
}
