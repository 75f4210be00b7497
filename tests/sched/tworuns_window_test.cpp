// Two starts of the program over the same junk at the same time, as real processes: the resident
// scheduler starting "/CLEANJUNK" again while the last run still works, and a scheduled run
// beside the junk cleaner's window. Each run touches only files it chose, a file the other run
// already took is "already gone" (neither counted nor a failure), the counters add up to exactly
// what was removed, and every log line stays whole.
// A copy of Kestrune.exe in a scratch folder is the program folder; the child sees the test
// prefix's product key, which the test uses only when it does not exist yet and removes after.
#include <gtest/gtest.h>
#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include "core/logs.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/text.h"
#include "sched/engine/schedule.h"
#include "sched/sched.h"
#include "tests/sched/junktask.h"
#include "tests/support/testenv.h"
#include "tools/junk/junk.h"
#include "ui/dialogs.h"

namespace {

constexpr int kFolders = 30, kPerFolder = 100, kFileSize = 1000;

class TwoRuns : public ::testing::Test {
protected:
    kestest::PrefixProductKey productKey;
    kestest::ScratchFolder folder;
    kestest::ExtraDrive drive{L'X'};
    std::wstring exe;
    std::set<std::wstring> junk;           // upper-cased paths
    std::vector<std::wstring> keep;

    void SetUp() override {
        if (KeyExists(HKEY_CURRENT_USER, kProductKey)) GTEST_SKIP() << "the prefix has a product key of its own";
        exe = folder / kProgramExeName;
        ASSERT_TRUE(::CopyFileW((kestest::ProductBinFolder() + kProgramExeName).c_str(), exe.c_str(), FALSE));
        StoreScratchJunkTask();
        WriteRegInteger(TaskKey(SchedTask::Junk), L"ShowProgress", 0);
        const std::string bytes(kFileSize, 'j');
        for (int d = 0; d < kFolders; ++d) {
            std::wstring sub = L"d" + std::to_wstring(d) + L"\\";
            for (int i = 0; i < kPerFolder; ++i)
                junk.insert(UpperCase(drive.WriteFile(sub + L"f" + std::to_wstring(i) + L".tmp", bytes)));
            keep.push_back(drive.WriteFile(sub + L"keep.txt", "keep"));
        }
        // Junk of the right type that no run chose: it lies outside the stored drive.
        keep.push_back(folder.WriteFile(L"outside\\not-chosen.tmp", "keep"));
    }
    void TearDown() override {
        SetProgramFolderOverride(L"");
        DeleteKeyTree(HKEY_CURRENT_USER, kProductKey);
    }

    PROCESS_INFORMATION Start(const std::wstring& arguments) {
        std::wstring cmd = L"\"" + exe + L"\" " + arguments;
        STARTUPINFOW si{sizeof(si)};
        PROCESS_INFORMATION pi{};
        EXPECT_TRUE(::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        return pi;
    }
    // The exit code, or -1 when the run did not end within the limit (it is then ended).
    static int Wait(PROCESS_INFORMATION& pi, DWORD timeoutMs = 180000) { return kestest::WaitForProgram(pi, timeoutMs); }
    std::string Log(const wchar_t* name) const { return kestest::ReadTextFile(folder / name); }

    // Every line of the logs whole; the removal lines name each junk file once as removed, and at
    // most once more as already gone. Answers how many each log removed.
    std::map<std::wstring, int> CheckLogs(std::initializer_list<const wchar_t*> names) {
        const std::string moving = "  Moving to recycle bin: ", unable = "  Unable to remove \"",
                          gone = "\".  The file no longer exists.";
        std::map<std::wstring, int> removedBy;
        std::map<std::string, int> removed, vanished;
        for (const wchar_t* name : names) {
            std::string text = Log(name);
            EXPECT_TRUE(text.empty() || text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
                << kestest::Narrow(name) << " ends inside a line";
            for (size_t at = 0; at < text.size();) {
                size_t end = text.find("\r\n", at);
                if (end == std::string::npos) end = text.size();
                std::string line = text.substr(at, end - at);
                at = end + 2;
                // A line cut by another run's line would show two of these in one line.
                EXPECT_LE(std::count(line.begin(), line.end(), ':'), 3) << line;
                if (line.rfind(moving, 0) == 0) {
                    std::string path = line.substr(moving.size());
                    EXPECT_TRUE(junk.count(UpperCase(kestest::Widen(path)))) << line;
                    ++removed[path];
                    ++removedBy[name];
                } else if (line.rfind(unable, 0) == 0) {
                    if (line.size() <= unable.size() + gone.size()) {
                        ADD_FAILURE() << line;
                        continue;
                    }
                    EXPECT_EQ(line.substr(line.size() - gone.size()), gone) << line;
                    std::string path = line.substr(unable.size(), line.size() - gone.size() - unable.size());
                    EXPECT_TRUE(junk.count(UpperCase(kestest::Widen(path)))) << line;
                    ++vanished[path];
                }
            }
        }
        EXPECT_EQ(removed.size(), junk.size());
        for (const auto& [path, n] : removed) EXPECT_EQ(n, 1) << path << " was logged as removed " << n << " times";
        for (const auto& [path, n] : vanished) {
            EXPECT_EQ(n, 1) << path;
            EXPECT_EQ(removed.count(path), 1u) << path << " was gone but nobody removed it";
        }
        return removedBy;
    }
    void CheckFilesAndCounters() {
        for (const auto& path : junk) EXPECT_EQ(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << kestest::Narrow(path);
        for (const auto& path : keep) EXPECT_NE(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << kestest::Narrow(path);
        EXPECT_EQ(ReadCounter(L"JunkFiles"), static_cast<uint32_t>(junk.size()));
        EXPECT_EQ(ReadCounter(L"JunkBytes"), static_cast<uint32_t>(junk.size() * kFileSize));
    }
};

// The scheduler starts the task again while its last run still works: the second start says so
// in the log and ends at once; the first does the whole task.
TEST_F(TwoRuns, TheSameTaskStartedAgainWhileItRunsEndsAndSaysSo) {
    PROCESS_INFORMATION first = Start(L"/CLEANJUNK");
    // The first run has begun once its log says so.
    ASSERT_TRUE(kestest::PumpUntil([&] { return Log(kLogJunk).find("OPERATION START: ") != std::string::npos; }, 60000));
    PROCESS_INFORMATION second = Start(L"/CleanJunk");
    EXPECT_EQ(Wait(second, 60000), 0);
    EXPECT_EQ(Wait(first), 0);
    std::string log = Log(kLogJunk);
    EXPECT_NE(log.find(kestest::Narrow(kTaskAlreadyRunningPrefix)), std::string::npos) << log.substr(0, 400);
    EXPECT_EQ(log.find("OPERATION START: "), log.rfind("OPERATION START: ")) << "the task ran twice";
    EXPECT_NE(log.find("OPERATION COMPLETE: "), std::string::npos);
    CheckLogs({kLogJunk});
    CheckFilesAndCounters();
}

// The junk cleaner's window removes the files a scheduled run has also chosen, at the same time:
// each file is removed and counted once, by one of them.
TEST_F(TwoRuns, AWindowAndAScheduledRunRemovingTheSameFilesCountEachOnce) {
    SetProgramFolderOverride(folder.path());
    ui::DialogScript dialogs;
    PROCESS_INFORMATION run = Start(L"/CLEANJUNK");
    {
        TfrmJunk window;
        window.Removal.cbConfirm.SetChecked(false);
        window.cmdGo.Click();
        ASSERT_EQ(window.lv.Count(), static_cast<int>(junk.size()));
        // Both have chosen the files once the run's log has its scan total.
        ASSERT_TRUE(kestest::PumpUntil([&] { return Log(kLogJunk).find(" found in ") != std::string::npos; }, 60000));
        window.lv.SelectAll(true);
        window.cmdDelete.Click();
        window.Close();
    }
    EXPECT_EQ(Wait(run), 0);
    EXPECT_EQ(dialogs.Count(), 0u);
    std::map<std::wstring, int> removedBy = CheckLogs({kLogJunk, kLogManualJunk});
    // Seen to overlap when run: both removed a share (not asserted: the system decides the order).
    std::cout << "removed by the run: " << removedBy[kLogJunk] << ", by the window: " << removedBy[kLogManualJunk]
              << std::endl;
    CheckFilesAndCounters();
}

}  // namespace
