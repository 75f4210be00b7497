// Two runs of the program at once share the removal gate's recycle call, the statistics counters
// and the log files. Threads stand in for the second start here (the locks are the same named
// objects either way); tests/sched runs two real processes.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "core/logs.h"
#include "core/paths.h"
#include "core/proclock.h"
#include "core/registry.h"
#include "core/text.h"
#include "core/removal.h"
#include "tests/support/testenv.h"

using namespace kestest;

namespace {

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// Another run takes a file after this run chose it and before the shell's call: the file is
// "already gone" here, neither removed by this run (so not counted) nor a failure; every other
// file of the batch is still recycled, in one call or alone.
TEST(TwoRuns, AFileAnotherRunTookIsVanishedNotRecycled) {
    struct Case {
        const char* name;
        int files;     // in one folder: 6 are listed once, 2 are looked up one by one
        bool batch;    // RecycleFiles, else Recycle one by one
    };
    for (const Case& c : {Case{"listed batch", 6, true}, Case{"small batch", 2, true}, Case{"single", 1, false}}) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        std::vector<std::wstring> files;
        for (int i = 0; i < c.files; ++i) files.push_back(dir.WriteFile(L"f" + std::to_wstring(i) + L".tmp", "12345"));
        const std::wstring taken = files.back();
        RemovalGate gate;
        // The probe runs after the gate chose the file and before the shell is called.
        gate.Probe = [&](const CanonicalPath& item, const ItemInfo&) {
            if (SameText(item.path, taken)) ::DeleteFileW(taken.c_str());
            return std::wstring();
        };
        std::vector<RemovalResult> results;
        if (c.batch) {
            std::vector<RemovalRequest> requests;
            for (const auto& f : files) requests.push_back({f, L""});
            results = gate.RecycleFiles(requests);
        } else {
            results.push_back(gate.Recycle(taken));
        }
        ASSERT_EQ(results.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_FALSE(Exists(files[i])) << i;
            if (files[i] == taken) {
                EXPECT_EQ(results[i].outcome, RemovalOutcome::Vanished) << DescribeOutcome(results[i]);
                EXPECT_FALSE(results[i].Removed());
                EXPECT_EQ(results[i].size, 0u);
            } else {
                EXPECT_EQ(results[i].outcome, RemovalOutcome::Recycled) << i << " " << Narrow(DescribeOutcome(results[i]));
                EXPECT_EQ(results[i].size, 5u);
            }
        }
    }
}

// One holder at a time; a waiter gives up after its bounded wait; a lock whose holder ended
// without letting go is free again.
TEST(TwoRuns, ProcessLockIsHeldByOneAndFreedWhenItsHolderEnds) {
    const std::wstring name = L"test lock " + std::to_wstring(::GetCurrentProcessId());
    {
        ProcessLock first(name, 0);
        ASSERT_TRUE(first.Held());
        bool other = true;
        DWORD waited = 0;
        std::thread t([&] {
            DWORD start = ::GetTickCount();
            ProcessLock second(name, 300);
            other = second.Held();
            waited = ::GetTickCount() - start;
        });
        t.join();
        EXPECT_FALSE(other);
        EXPECT_GE(waited, 250u);
    }
    std::thread ender([&] {
        ProcessLock* leaked = new ProcessLock(name, 0);   // ends without letting go
        EXPECT_TRUE(leaked->Held());
    });
    ender.join();
    ProcessLock after(name, 1000);
    EXPECT_TRUE(after.Held());
    // Letter case and backslashes make no other lock.
    EXPECT_EQ(ProcessLockObjectName(L"Log:C:\\a\\JunkLog.txt"), ProcessLockObjectName(L"log:c:\\A\\junklog.TXT"));
    EXPECT_EQ(ProcessLockObjectName(L"a\\b").find(L'\\', 6), std::wstring::npos);
    EXPECT_LT(ProcessLockObjectName(std::wstring(5000, L'x')).size(), 200u);
}

// Runs that end together each add what they removed: no addition is lost between another's
// read and write.
TEST(TwoRuns, CounterAdditionsAtOnceAllCount) {
    ScratchRegistry reg;
    const int kThreads = 4, kAdds = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kAdds; ++i) AddToCounter(L"JunkFiles", 1);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(ReadCounter(L"JunkFiles"), static_cast<uint32_t>(kThreads * kAdds));
}

// Runs that log to one file at once: every line and every block stays whole and nothing fails.
TEST(TwoRuns, LogBlocksWrittenAtOnceStayWhole) {
    ScratchFolder dir;
    SetProgramFolderOverride(dir.path());
    const int kThreads = 3, kBlocks = 60;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const std::wstring mark = L"run" + std::to_wstring(t);
            for (int i = 0; i < kBlocks; ++i) {
                try {
                    WriteSessionClose(kLogJunk, mark + L" ", {mark + L" total", mark + L" count"});
                    WriteLogLines(kLogJunk, {L"  " + mark + L" line a " + std::wstring(300, L'x'), L"  " + mark + L" line b"});
                } catch (...) {
                    ++failures;
                }
            }
        });
    for (auto& t : threads) t.join();
    SetProgramFolderOverride(L"");
    EXPECT_EQ(failures.load(), 0);
    std::string text = ReadTextFile(dir / kLogJunk);
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "the log ends inside a line";
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    // Blocks ("", separator, heading, total, count, separator, "") and single lines, each whole.
    size_t blocks = 0, singles = 0;
    for (size_t i = 0; i < lines.size();) {
        if (lines[i].empty()) {
            ASSERT_LE(i + 7, lines.size());
            const std::string mark = lines[i + 2].substr(0, 4);
            EXPECT_EQ(lines[i + 1], std::string(40, '=')) << i;
            EXPECT_EQ(lines[i + 3], mark + " total") << i;
            EXPECT_EQ(lines[i + 4], mark + " count") << i;
            EXPECT_EQ(lines[i + 5], std::string(40, '=')) << i;
            EXPECT_EQ(lines[i + 6], "") << i;
            ++blocks;
            i += 7;
        } else {
            const std::string mark = lines[i].substr(2, 4);
            EXPECT_TRUE(lines[i] == "  " + mark + " line a " + std::string(300, 'x') || lines[i] == "  " + mark + " line b")
                << lines[i];
            ++singles;
            ++i;
        }
    }
    EXPECT_EQ(blocks, static_cast<size_t>(kThreads * kBlocks));
    EXPECT_EQ(singles, static_cast<size_t>(kThreads * kBlocks * 2));
}
