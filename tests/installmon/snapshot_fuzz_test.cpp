// The install monitor's stored files after damage: the snapshot and work files of a session
// (disk, INI files with the device list of a SYSTEM.INI, registry), the watched INI files that
// other programs write, and the record of a session kept across a restart.
#include <gtest/gtest.h>
#include "core/errors.h"
#include "core/registry.h"
#include "tests/support/mutate.h"
#include "tests/support/testenv.h"
#include "tools/installmon/engine/session.h"

using namespace kestest;

namespace {

// A session over scratch places, with one snapshot of each kind before and after a change.
struct Session {
    ScratchRegistry reg;
    ScratchFolder work, tree, dir;
    RegKey hive = OpenKey(HKEY_CURRENT_USER, L"Hive", true);
    std::wstring ini = dir.WriteFile(L"APP.INI", "[Main]\r\nmode=1\r\nname=\u00e9t\u00e9\r\n[Other]\r\na=b\r\n");
    std::wstring system = dir.WriteFile(L"SYSTEM.INI", "[boot]\r\nshell=x\r\n[386Enh]\r\ndevice=a.386\r\ndevice=b.vxd\r\n");
    SetwardenJob job;
    ReportHeader header;
    Session() {
        for (int i = 0; i < 30; ++i) tree.WriteFile(L"sub" + std::to_wstring(i % 4) + L"\\file" + std::to_wstring(i) + L".txt", "x");
        RegKey app = OpenKey(HKEY_CURRENT_USER, L"Hive\\Software\\App", true);
        SetString(app.get(), L"Version", L"1.0");
        SetDword(app.get(), L"Count", 7);
        job.workFolder = work.path();
        job.drives = {tree.path()};
        job.iniFiles = {ini, system};
        job.registryRoots = {{hive.get(), L"HKEY_USERS"}};
        header.description = L"Fuzz";
        header.trackModeLabel = L"Disk contents comparison";
        header.when = SYSTEMTIME{2026, 12, 6, 12, 14, 5, 0, 0};
        EXPECT_TRUE(TakeSnapshots(job, kBeforeExt, {}, {}));
        tree.WriteFile(L"sub1\\new.txt", "new");
        ::DeleteFileW((tree / L"sub2\\file2.txt").c_str());
        WriteTextFile(ini, "[Main]\r\nmode=2\r\n[Added]\r\nk=v\r\n");
        WriteTextFile(system, "[boot]\r\nshell=x\r\n[386Enh]\r\ndevice=a.386\r\ndevice=c.vxd\r\n");
        SetString(app.get(), L"Version", L"2.0");
        EXPECT_TRUE(TakeSnapshots(job, kAfterExt, {}, {}));
    }
};

}  // namespace

// One damaged work file at a time: the report is still written, compares everything else, and
// names what it could not compare once.
TEST(SnapshotFuzz, DamagedWorkFilesLeaveTheRestOfTheReport) {
    Session s;
    std::vector<std::wstring> files;
    std::vector<std::string> contents;
    for (const std::wstring& f : SessionWorkFiles(s.work.path(), s.job.iniFiles))
        if (::GetFileAttributesW(f.c_str()) != INVALID_FILE_ATTRIBUTES) {
            files.push_back(f);
            contents.push_back(ReadTextFile(f));
        }
    ASSERT_EQ(files.size(), 10u);   // disk, registry, two INI files and a device list, before and after
    const std::wstring report = s.work / L"report.txt";
    ReportResult whole = WriteComparisonReport(s.job, s.header, report, {}, {});
    ASSERT_TRUE(whole.problems.empty());
    const std::string wholeText = ReadTextFile(report);

    Mutator pick(99);
    int reported = 0;
    FuzzSamples({std::string()}, 10, 300, [&](const std::string&, Mutator& m) {
        size_t k = pick.Below(static_cast<uint32_t>(files.size()));
        WriteTextFile(files[k], m.Mutate(contents[k]));
        ReportResult r;
        try {
            r = WriteComparisonReport(s.job, s.header, report, {}, {});
        } catch (const KesError& e) {
            ADD_FAILURE() << m.Last() << " in " << Narrow(files[k]) << ": " << Narrow(e.message());
        }
        EXPECT_LE(r.problems.size(), 1u) << m.Last();
        std::string text = ReadTextFile(report);
        EXPECT_EQ(text.compare(0, 40, wholeText, 0, 40), 0) << m.Last();
        for (const auto& p : r.problems) {
            EXPECT_FALSE(p.empty());
            EXPECT_NE(text.find(Narrow(p)), std::string::npos) << m.Last();
            ++reported;
        }
        WriteTextFile(files[k], contents[k]);
    });
    EXPECT_GT(reported, 0);
}

// The watched INI files belong to other programs: a damaged one is recorded as far as it reads.
TEST(SnapshotFuzz, DamagedWatchedIniFilesAreRecorded) {
    ScratchFolder work, dir;
    const std::string sample = "[Main]\r\nmode=1\r\nname=x\r\n[386Enh]\r\ndevice=a.386\r\ndevice=b.vxd\r\n";
    const std::wstring ini = dir / L"SYSTEM.INI";
    FuzzSamples({sample}, 11, 300, [&](const std::string& damaged, Mutator& m) {
        WriteTextFile(ini, damaged);
        try {
            EXPECT_TRUE(WriteIniSnapshot(ini, work.path(), kBeforeExt, {})) << m.Last();
            WriteDeviceList(ini, DeviceListFileName(work.path(), ini, kBeforeExt));
        } catch (const KesError& e) {
            ADD_FAILURE() << m.Last() << ": " << Narrow(e.message());
        }
    });
}

// The record of a stored session with values of other types and sizes reads as far as it can
// and is taken away: it never comes back to start a session twice.
TEST(SnapshotFuzz, DamagedSessionRecordReadsAndIsTakenAway) {
    ScratchRegistry reg;
    SurvivalRecord sample;
    sample.survivedRestart = L"YES";
    sample.description = L"Setup";
    sample.exeType = 5;
    sample.reportName = L"Setup - 0001.TXT";
    sample.startTime = 0x01DB000012345678ull;
    const wchar_t* const names[] = {L"SurvivedRestart", L"Description", L"ExeType", L"ReportName", L"StartTime"};
    Mutator m(12);
    for (int i = 0; i < 600; ++i) {
        WriteSurvivalRecord(sample, true);
        RegKey key = OpenKey(HKEY_CURRENT_USER, std::wstring(kSetwardenKey) + L"\\Survival", false);
        const wchar_t* name = names[m.Below(5)];
        std::optional<RegValue> v = QueryValue(key.get(), name);
        ASSERT_TRUE(v);
        Mutator::Value damaged = m.MutateValue({v->type, v->data});
        ::RegSetValueExW(key.get(), name, 0, damaged.type, damaged.data.data(), static_cast<DWORD>(damaged.data.size()));
        key.reset();
        SurvivalRecord r;
        try {
            r = TakeSurvivalRecord();
        } catch (const KesError& e) {
            ADD_FAILURE() << m.Last() << ": " << Narrow(e.message());
        }
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::wstring(kSetwardenKey) + L"\\Survival")) << m.Last();
        if (std::wstring(name) != L"Description") EXPECT_EQ(r.description, L"Setup") << m.Last();
        EXPECT_EQ(r.description.find(L'\0'), std::wstring::npos) << m.Last();
        EXPECT_EQ(r.reportName.find(L'\0'), std::wstring::npos) << m.Last();
        if (::testing::Test::HasFailure()) break;
    }
}
