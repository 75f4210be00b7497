#include <gtest/gtest.h>
#include "core/common.h"
#include "core/registry.h"
#include "sched/engine/residentcore.h"
#include "sched/engine/schedule.h"
#include "core/paths.h"
#include "tests/support/testenv.h"

namespace {

double DT(int y, int mo, int d, int h = 0, int mi = 0) { return EncodeDateTime(y, mo, d, h, mi); }

void SetTask(SchedTask task, int kind, const std::wstring& params, std::optional<double> nextRun, bool enabled = true) {
    std::wstring key = TaskKey(task);
    WriteRegInteger(key, L"Enabled", enabled ? 1 : 0);
    WriteRegInteger(key, L"SchedType", kind);
    WriteRegString(key, L"Params", params);
    if (nextRun) WriteDateTimeValue(key, L"NextRun", *nextRun);
}

class ResidentLogic : public ::testing::Test {
protected:
    kestest::ScratchRegistry reg;
    std::optional<uint64_t> freeBytes = 500ull * 1024000;
    ResidentScheduler scheduler{[this] { return freeBytes; }};
    const double now = DT(2024, 1, 10, 12, 0);
};

TEST_F(ResidentLogic, DueTaskStartsOnceAndGetsItsNextRun) {
    SetTask(SchedTask::Junk, kKindMinutes, L"30", DT(2024, 1, 10, 11, 10));
    SetTask(SchedTask::Eraser, kKindDays, L"1|0.5", DT(2024, 1, 11, 8, 0));      // not yet due
    SetTask(SchedTask::Registry, kKindMinutes, L"5", DT(2024, 1, 1), false);      // disabled
    auto started = scheduler.Tick(now);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], SchedTask::Junk);
    // The rhythm is kept: 11:10 + 30 minutes steps, the first after now.
    EXPECT_EQ(*ReadDateTimeValue(TaskKey(SchedTask::Junk), L"NextRun"), DT(2024, 1, 10, 12, 10));
    EXPECT_TRUE(scheduler.Tick(now).empty());
    EXPECT_TRUE(scheduler.Tick(now + 5.0 / 1440).empty());
    // Restarted with the same stored values at the same time: nothing is due any more.
    ResidentScheduler fresh{[this] { return freeBytes; }};
    EXPECT_TRUE(fresh.Tick(now).empty());
    EXPECT_EQ(fresh.Tick(DT(2024, 1, 10, 12, 10)).size(), 1u);
}

TEST_F(ResidentLogic, FreeSpaceOptionAndBrokenValues) {
    const std::wstring root = ScheduleRoot();
    WriteRegInteger(root, L"OnlyScan", 1);
    WriteRegInteger(root, L"SpaceFree", 100);
    SetTask(SchedTask::Junk, kKindDays, L"1|0.25", DT(2024, 1, 9));
    // 500 MB free, the option asks for less than 100: skipped, but its next run moves on.
    EXPECT_TRUE(scheduler.Tick(now).empty());
    EXPECT_EQ(*ReadDateTimeValue(TaskKey(SchedTask::Junk), L"NextRun"), DT(2024, 1, 11, 6, 0));
    freeBytes = 99ull * 1024000;
    SetTask(SchedTask::Junk, kKindDays, L"1|0.25", DT(2024, 1, 9, 1));
    EXPECT_EQ(scheduler.Tick(now).size(), 1u);

    // A broken value of one task leaves the others running.
    WriteRegInteger(root, L"OnlyScan", 0);
    SetTask(SchedTask::Junk, kKindDays, L"1|0.25", std::nullopt);
    RegKey junk = OpenKey(HKEY_CURRENT_USER, TaskKey(SchedTask::Junk), false);
    SetBinary(junk.get(), L"NextRun", "xyz", 3);
    SetTask(SchedTask::Eraser, kKindMinutes, L"not a number", DT(2024, 1, 1));
    RegKey reg2 = OpenKey(HKEY_CURRENT_USER, TaskKey(SchedTask::Registry), true);
    SetTask(SchedTask::Registry, kKindMonths, L"1|31", DT(2024, 1, 2));
    SetString(reg2.get(), L"Enabled", L"yes");   // wrong type
    auto first = scheduler.Tick(now);
    ASSERT_EQ(first.size(), 1u);   // unusable parameters still run the due task once
    EXPECT_EQ(first[0], SchedTask::Eraser);
    SetDword(reg2.get(), L"Enabled", 1);
    auto second = scheduler.Tick(now);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], SchedTask::Registry);
    EXPECT_EQ(*ReadDateTimeValue(TaskKey(SchedTask::Registry), L"NextRun"), DT(2024, 2, 29));
    EXPECT_TRUE(scheduler.Tick(now).empty());
}

TEST_F(ResidentLogic, StartUpAndShutDownKindsAreNotTimed) {
    SetTask(SchedTask::Junk, kKindWinStart, L"", DT(2024, 1, 1));
    SetTask(SchedTask::Eraser, kKindWinEnd, L"", DT(2024, 1, 1));
    EXPECT_TRUE(scheduler.Tick(now).empty());
    EXPECT_TRUE(ResidentScheduler::RunsAtShutDown(SchedTask::Eraser));
    EXPECT_FALSE(ResidentScheduler::RunsAtShutDown(SchedTask::Junk));
}

}  // namespace
