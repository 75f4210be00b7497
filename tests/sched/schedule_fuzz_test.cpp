// The stored schedules after damage: every value of a task ("Enabled", "SchedType", "Params",
// "NextRun", "LastRan") with other types, sizes and contents. The resident scheduler still
// starts the other tasks; the scheduling window's texts are computed or the broken value is
// named in the error.
#include <gtest/gtest.h>
#include "core/errors.h"
#include "core/registry.h"
#include "sched/engine/residentcore.h"
#include "sched/engine/schedule.h"
#include "tests/support/mutate.h"
#include "tests/support/testenv.h"

namespace {

double DT(int y, int mo, int d, int h = 0, int mi = 0) { return EncodeDateTime(y, mo, d, h, mi); }

void StoreTask(SchedTask task, int kind, const std::wstring& params, double nextRun, double lastRan) {
    std::wstring key = TaskKey(task);
    WriteRegInteger(key, L"Enabled", 1);
    WriteRegInteger(key, L"SchedType", kind);
    WriteRegString(key, L"Params", params);
    WriteDateTimeValue(key, L"NextRun", nextRun);
    WriteDateTimeValue(key, L"LastRan", lastRan);
}

}  // namespace

TEST(ScheduleFuzz, ADamagedTaskNeverStopsTheOthers) {
    kestest::ScratchRegistry reg;
    const double now = DT(2024, 1, 10, 12, 0);
    const wchar_t* const names[] = {L"Enabled", L"SchedType", L"Params", L"NextRun", L"LastRan"};
    const struct {
        int kind;
        const wchar_t* params;
    } schedules[] = {{kKindMinutes, L"30"}, {kKindHours, L"2|15"}, {kKindDays, L"5|0.25"}, {kKindWeeks, L"1|3"},
                     {kKindMonths, L"1|31"}, {kKindWinStart, L""}, {kKindWinEnd, L""}};
    kestest::Mutator m(13);
    int named = 0;
    for (int i = 0; i < 1500; ++i) {
        const auto& s = schedules[m.Below(7)];
        StoreTask(SchedTask::Junk, s.kind, s.params, DT(2024, 1, 10, 11), DT(2024, 1, 9));
        StoreTask(SchedTask::Registry, kKindDays, L"1|0.5", DT(2024, 1, 10, 6), DT(2024, 1, 9, 12));
        // Damage one or two values of the junk task.
        RegKey key = OpenKey(HKEY_CURRENT_USER, TaskKey(SchedTask::Junk), false);
        for (uint32_t d = 0, n = 1 + m.Below(2); d < n; ++d) {
            const wchar_t* name = names[m.Below(5)];
            std::optional<RegValue> v = QueryValue(key.get(), name);
            kestest::Mutator::Value damaged = m.MutateValue({v ? v->type : REG_NONE, v ? v->data : std::vector<BYTE>{}});
            if (damaged.type == REG_SZ && m.Below(2)) {   // or a text of the right type that is no number
                std::wstring text = kestest::Widen(m.Mutate(kestest::Narrow(s.params) + "|7"));
                damaged.data.assign(reinterpret_cast<const BYTE*>(text.c_str()),
                                    reinterpret_cast<const BYTE*>(text.c_str() + text.size() + 1));
            }
            ::RegSetValueExW(key.get(), name, 0, damaged.type, damaged.data.data(), static_cast<DWORD>(damaged.data.size()));
        }
        key.reset();
        ResidentScheduler scheduler([] { return std::optional<uint64_t>(); });
        std::vector<SchedTask> started;
        DWORD t0 = ::GetTickCount();
        EXPECT_NO_THROW(started = scheduler.Tick(now)) << m.Last();
        EXPECT_LT(::GetTickCount() - t0, 2000u) << m.Last();
        EXPECT_EQ(std::count(started.begin(), started.end(), SchedTask::Registry), 1) << m.Last();
        auto next = ReadDateTimeValue(TaskKey(SchedTask::Registry), L"NextRun");
        EXPECT_TRUE(next && *next > now) << m.Last();
        // The window's texts: computed, or the error names the value.
        try {
            ScheduleTexts texts = ComputeScheduleTexts(TaskKey(SchedTask::Junk), now);
            if (texts.nextRun) EXPECT_EQ(texts.nextRun->find(L'\0'), std::wstring::npos);
        } catch (const KesError& e) {
            bool names_it = false;
            for (const wchar_t* n : names) names_it = names_it || e.message().find(n) != std::wstring::npos;
            EXPECT_TRUE(names_it) << m.Last() << ": " << kestest::Narrow(e.message());
            ++named;
        }
        if (::testing::Test::HasFailure()) break;
        DeleteKeyTree(HKEY_CURRENT_USER, NormalizeKeyPath(TaskKey(SchedTask::Junk)));
    }
    EXPECT_GT(named, 0);
}
