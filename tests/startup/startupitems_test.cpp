#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <string>
#include <vector>
#include "core/errors.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/winhandle.h"
#include "scan/ShellLink.h"
#include "tests/support/testenv.h"
#include "tools/startup/engine/startupcmd.h"
#include "tools/startup/engine/startupitems.h"

using namespace kestest;

namespace {

const std::wstring kRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::wstring kRunOnce = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const std::wstring kWow = L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\";
enum { kFolder = 0, kUserRun = 1, kUserRunOnce = 2, kMachineRun = 3, kRunServices = 6, kIniRun = 8, kIniLoad = 9,
       kWowRun = 10, kWowRunOnce = 11, kCommon = 12 };

StartupConfig ScratchConfig(const ScratchFolder& dir) {
    // HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE are scratch keys here (ScratchRegistry); the
    // other view stands in as the key path it has on 64-bit Windows.
    StartupConfig c = StartupConfig::Standard(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, dir / L"win.ini", dir / L"StartUp",
                                              dir / L"prog\\StartUp\\Disabled");
    c.AddOtherViewPlaces(HKEY_LOCAL_MACHINE, 0, kWow, L"32-bit");
    c.AddCommonStartupPlace(dir / L"Common", dir / L"prog\\StartUp\\Disabled (All Users)");
    return c;
}

// Answers name clashes as told and remembers the questions.
struct ClashAnswers : StartupEvents {
    bool keepBoth = false;
    std::vector<std::wstring> asked;
    bool KeepBothOnClash(const StartupRow& row, const std::wstring& freeName) override {
        asked.push_back(row.name + L" -> " + freeName);
        return keepBoth;
    }
};

struct StartupEnv {
    ScratchRegistry reg{true};
    ScratchFolder dir;
    ComInit com;
    StartupEngine engine{ScratchConfig(dir)};
    StartupEnv() {
        ::CreateDirectoryW((dir / L"StartUp").c_str(), nullptr);
        ::CreateDirectoryW((dir / L"Common").c_str(), nullptr);
    }

    static void SetValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type, const std::vector<BYTE>& data) {
        RegKey k = OpenKeyOrThrow(root, key, true);
        ASSERT_EQ(::RegSetValueExW(k.get(), name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
    }
    static std::vector<BYTE> Text(const std::wstring& s) {
        const BYTE* b = reinterpret_cast<const BYTE*>(s.c_str());
        return std::vector<BYTE>(b, b + (s.size() + 1) * 2);
    }
    static void SetText(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& text,
                        DWORD type = REG_SZ) {
        SetValue(root, key, name, type, Text(text));
    }
    static std::optional<RegValue> Value(HKEY root, const std::wstring& key, const std::wstring& name) {
        RegKey k = OpenKey(root, key, false, KEY_READ);
        return k ? QueryValue(k.get(), name) : std::nullopt;
    }
    // Every value of a key with its type and data, for before/after comparisons.
    static std::vector<std::pair<std::wstring, RegValue>> Snapshot(HKEY root, const std::wstring& key) {
        std::vector<std::pair<std::wstring, RegValue>> out;
        RegKey k = OpenKey(root, key, false, KEY_READ);
        if (!k) return out;
        for (const std::wstring& n : EnumValueNames(k.get())) out.push_back({n, *QueryValue(k.get(), n)});
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return out;
    }
    std::wstring Link(const std::wstring& path, const std::wstring& target, const std::wstring& args = L"") {
        TShellLinkInfo info;
        info.PathName = target;
        info.Arguments = args;
        CreateShellLink(path, info);
        return path;
    }
    void WriteIniFile(const std::string& text) { WriteTextFile(dir / L"win.ini", text); }
    std::string IniFile() const { return ReadTextFile(dir / L"win.ini"); }
    std::vector<StartupRow> Rows() const { return engine.ReadAll(); }
    static const StartupRow* Find(const std::vector<StartupRow>& rows, const std::wstring& name) {
        for (const StartupRow& r : rows)
            if (r.name == name) return &r;
        return nullptr;
    }
};

}  // namespace

static bool operator==(const RegValue& a, const RegValue& b) { return a.type == b.type && a.data == b.data; }

TEST(StartupEngine, ListsEveryPlaceInOrderAndKeepsGoingPastValuesThatAreNotText) {
    StartupEnv env;
    StartupEnv::SetText(HKEY_CURRENT_USER, kRun, L"Agent", L"C:\\agent.exe");
    StartupEnv::SetText(HKEY_CURRENT_USER, kRun, L"Expand", L"%windir%\\x.exe", REG_EXPAND_SZ);
    StartupEnv::SetValue(HKEY_CURRENT_USER, kRun, L"Number", REG_DWORD, {0x2A, 0, 0, 0});
    StartupEnv::SetText(HKEY_CURRENT_USER, kRunOnce, L"Once", L"once.exe");
    StartupEnv::SetText(HKEY_LOCAL_MACHINE, kRun, L"Machine", L"\"C:\\Program Files\\m.exe\" -q");
    StartupEnv::SetText(HKEY_LOCAL_MACHINE, kWow + L"Run", L"Old32", L"C:\\old32.exe");
    StartupEnv::SetText(HKEY_LOCAL_MACHINE, kRun + L"\\Disabled", L"Parked", L"parked.exe");
    env.WriteIniFile("[windows]\r\nrun=C:\\Program Files\\Tools\\x.exe b.exe\r\nload=\r\n[SS_Disabled]\r\nload=c.exe\r\n");
    env.Link(env.dir / L"StartUp\\My.Tool.lnk", L"C:\\tool.exe", L"/min");
    env.Link(env.dir / L"Common\\All.lnk", L"C:\\all.exe");
    env.dir.WriteFile(L"StartUp\\desktop.ini", "[.ShellClassInfo]");
    env.dir.WriteFile(L"prog\\StartUp\\Disabled\\notes.txt", "x");

    std::vector<StartupRow> rows = env.Rows();
    std::vector<std::wstring> seen;
    for (const StartupRow& r : rows)
        seen.push_back(std::wstring(r.enabled ? L"+ " : L"- ") + r.name + L" | " + r.command + L" | " +
                       env.engine.Place(r.place).location);
    std::vector<std::wstring> expected = {
        L"+ Agent | C:\\agent.exe | HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
        L"+ Expand | %windir%\\x.exe | HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
        L"+ Number | 42 | HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
        L"+ Once | once.exe | HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
        L"+ Machine | \"C:\\Program Files\\m.exe\" -q | HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
        L"+ Old32 | C:\\old32.exe | HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run (32-bit)",
        L"+ x.exe | C:\\Program Files\\Tools\\x.exe | Win.ini: \"Run\" Section",
        L"+ b.exe | b.exe | Win.ini: \"Run\" Section",
        L"+ My.Tool | \"C:\\tool.exe\" /min | StartUp Folder",
        L"+ All | \"C:\\all.exe\" | Common StartUp Folder",
        L"- Parked | parked.exe | HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
        L"- c.exe | c.exe | Win.ini: \"Load\" Section",
        L"- notes | \"" + (env.dir / L"prog\\StartUp\\Disabled\\notes.txt") + L"\" | StartUp Folder",
    };
    EXPECT_EQ(seen, expected);
    const StartupRow* tool = StartupEnv::Find(rows, L"My.Tool");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->file, env.dir / L"StartUp\\My.Tool.lnk");
    EXPECT_EQ(StartupEnv::Find(rows, L"Number")->valueType, static_cast<DWORD>(REG_DWORD));
}

TEST(StartupEngine, RowsTellWhichProgramsAreGone) {
    StartupEnv env;
    std::wstring live = env.dir.WriteFile(L"Apps\\live.exe", "MZ");
    StartupEnv::SetText(HKEY_CURRENT_USER, kRun, L"Live", L"\"" + live + L"\" -tray");
    StartupEnv::SetText(HKEY_CURRENT_USER, kRun, L"Gone", L"\"" + env.dir / L"Apps\\gone.exe\" -tray");
    StartupEnv::SetValue(HKEY_CURRENT_USER, kRun, L"Number", REG_DWORD, {0x2A, 0, 0, 0});
    StartupEnv::SetText(HKEY_CURRENT_USER, kRun + L"\\Disabled", L"Parked", env.dir / L"Apps\\parked.exe");
    env.engine.WriteIni(L"Windows", L"Load", ShortPathName(live) + L" " + env.dir / L"Apps\\old.exe");
    env.Link(env.dir / L"StartUp\\Live.lnk", live);
    env.Link(env.dir / L"StartUp\\Dead.lnk", env.dir / L"Apps\\dead.exe", L"/min");
    env.dir.WriteFile(L"StartUp\\start.bat", "@echo off");

    std::vector<std::wstring> gone;
    for (const StartupRow& r : env.Rows())
        if (r.programMissing) gone.push_back(r.name);
    EXPECT_EQ(gone, (std::vector<std::wstring>{L"Gone", L"old.exe", L"Dead", L"Parked"}));

    // A written entry is looked at too.
    EditResult r = env.engine.WriteEntry({kUserRunOnce, true, L"New", env.dir / L"Apps\\new.exe /x"}, nullptr, false);
    EXPECT_TRUE(r.row.programMissing);
    r = env.engine.WriteEntry({kUserRunOnce, true, L"New", live}, &r.row, false);
    EXPECT_FALSE(r.row.programMissing);
}

TEST(StartupEngine, DisableThenEnableLeavesEveryPlaceAsItWas) {
    StartupEnv env;
    StartupEnv::SetText(HKEY_CURRENT_USER, kRun, L"Plain", L"\"C:\\Program Files\\p.exe\" -min");
    StartupEnv::SetText(HKEY_CURRENT_USER, kRun, L"Expand", L"%ProgramFiles%\\e.exe", REG_EXPAND_SZ);
    StartupEnv::SetValue(HKEY_CURRENT_USER, kRun, L"Number", REG_DWORD, {1, 2, 3, 4});
    StartupEnv::SetText(HKEY_LOCAL_MACHINE, kWow + L"RunOnce", L"Wow", L"w.exe");
    env.WriteIniFile("[windows]\r\nrun=a.exe C:\\Program Files\\b.exe\r\nload=l.exe\r\n");
    std::wstring lnk = env.Link(env.dir / L"StartUp\\Tool.lnk", L"C:\\tool.exe", L"-x");
    std::wstring common = env.Link(env.dir / L"Common\\Shared.lnk", L"C:\\shared.exe");
    std::string lnkBytes = ReadTextFile(lnk), commonBytes = ReadTextFile(common);
    auto userRun = StartupEnv::Snapshot(HKEY_CURRENT_USER, kRun);
    auto wow = StartupEnv::Snapshot(HKEY_LOCAL_MACHINE, kWow + L"RunOnce");
    std::string ini = env.IniFile();

    std::vector<StartupRow> rows = env.Rows();
    ASSERT_EQ(rows.size(), 9u);
    for (StartupRow& r : rows) {
        ActionResult res = env.engine.ChangeState(r, false);
        EXPECT_TRUE(res.done) << r.name << ": " << res.error;
        EXPECT_FALSE(r.enabled);
    }
    // Parked: the values wait in the Disabled keys with their types, the programs in SS_Disabled,
    // the shortcuts in the parking folders.
    EXPECT_TRUE(StartupEnv::Snapshot(HKEY_CURRENT_USER, kRun).empty());
    EXPECT_EQ(StartupEnv::Value(HKEY_CURRENT_USER, kRun + L"\\Disabled", L"Expand")->type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(StartupEnv::Snapshot(HKEY_CURRENT_USER, kRun + L"\\Disabled"), userRun);
    EXPECT_FALSE(FileExists(lnk));
    EXPECT_EQ(ReadTextFile(env.dir / L"prog\\StartUp\\Disabled\\Tool.lnk"), lnkBytes);
    EXPECT_EQ(ReadTextFile(env.dir / L"prog\\StartUp\\Disabled (All Users)\\Shared.lnk"), commonBytes);
    EXPECT_EQ(env.engine.ReadIni(L"Windows", L"Run"), L"");
    EXPECT_EQ(env.engine.ReadIni(L"SS_Disabled", L"Run"), L"a.exe C:\\Program Files\\b.exe");
    std::vector<StartupRow> parked = env.Rows();
    ASSERT_EQ(parked.size(), 9u);
    for (const StartupRow& r : parked) EXPECT_FALSE(r.enabled) << r.name;

    // Enabled again in the same order, so that the Win.ini programs return in their order.
    for (StartupRow& r : rows) {
        ActionResult res = env.engine.ChangeState(r, true);
        EXPECT_TRUE(res.done) << r.name << ": " << res.error;
    }
    EXPECT_EQ(StartupEnv::Snapshot(HKEY_CURRENT_USER, kRun), userRun);
    EXPECT_EQ(StartupEnv::Snapshot(HKEY_LOCAL_MACHINE, kWow + L"RunOnce"), wow);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kRun + L"\\Disabled"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kWow + L"RunOnce\\Disabled"));
    EXPECT_EQ(ReadTextFile(lnk), lnkBytes);
    EXPECT_EQ(ReadTextFile(common), commonBytes);
    EXPECT_EQ(env.engine.ReadIni(L"Windows", L"Run"), L"a.exe C:\\Program Files\\b.exe");
    EXPECT_EQ(env.engine.ReadIni(L"Windows", L"Load"), L"l.exe");
    EXPECT_EQ(env.engine.ReadIni(L"SS_Disabled", L"Run"), L"");

    // A single program goes and comes back to the very same file.
    env.WriteIniFile(ini);
    rows = env.Rows();
    StartupRow load = *StartupEnv::Find(rows, L"l.exe");
    ASSERT_TRUE(env.engine.ChangeState(load, false).done);
    ASSERT_TRUE(env.engine.ChangeState(load, true).done);
    EXPECT_EQ(env.IniFile(), ini);
}

TEST(StartupEngine, QuotedWinIniProgramKeepsItsQuotesThroughTheProfileFunctions) {
    StartupEnv env;
    env.WriteIniFile("[windows]\r\nrun=\"C:\\Program Files\\q.exe\" z.exe\r\n");
    std::vector<StartupRow> rows = env.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].command, L"\"C:\\Program Files\\q.exe\"");
    EXPECT_EQ(rows[0].name, L"q.exe");
    StartupRow z = rows[1];
    ASSERT_TRUE(env.engine.ChangeState(z, false).done);
    // What is left starts and ends with a quote, which the profile functions would strip.
    EXPECT_EQ(env.engine.ReadIni(L"Windows", L"Run"), L"\"C:\\Program Files\\q.exe\"");
    rows = env.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].command, L"\"C:\\Program Files\\q.exe\"");
}

TEST(StartupEngine, WinIniProgramKeepsItsSwitchThroughDisableAndEnable) {
    StartupEnv env;
    const std::wstring tray = L"\"C:\\Program Files\\Tray Tool\\tray.exe\" /min";
    const std::wstring line = tray + L" aa.exe a.exe";
    env.engine.WriteIni(L"Windows", L"Run", line);
    auto programs = [](const std::wstring& text) {
        std::vector<std::wstring> out;
        for (const IniCommand& c : SplitIniCommands(text)) out.push_back(c.text);
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<StartupRow> rows = env.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].command, tray);
    EXPECT_EQ(rows[0].name, L"tray.exe");
    EXPECT_EQ(rows[1].command, L"aa.exe");
    EXPECT_EQ(rows[1].name, L"aa.exe");

    // The program after the switch goes and comes back: every program keeps its arguments.
    StartupRow aa = rows[1];
    ASSERT_TRUE(env.engine.ChangeState(aa, false).done);
    EXPECT_EQ(env.engine.ReadIni(L"Windows", L"Run"), tray + L" a.exe");
    EXPECT_EQ(env.engine.ReadIni(L"SS_Disabled", L"Run"), L"aa.exe");
    ASSERT_TRUE(env.engine.ChangeState(aa, true).done);
    EXPECT_EQ(programs(env.engine.ReadIni(L"Windows", L"Run")), programs(line));

    // So does the program with the switch, parked alone and beside others.
    env.engine.WriteIni(L"Windows", L"Run", line);
    rows = env.Rows();
    for (StartupRow& r : rows) ASSERT_TRUE(env.engine.ChangeState(r, false).done) << r.command;
    EXPECT_EQ(env.engine.ReadIni(L"SS_Disabled", L"Run"), line);
    for (StartupRow& r : rows) ASSERT_TRUE(env.engine.ChangeState(r, true).done) << r.command;
    EXPECT_EQ(env.engine.ReadIni(L"Windows", L"Run"), line);
    EXPECT_EQ(env.engine.ReadIni(L"SS_Disabled", L"Run"), L"");
}

TEST(StartupEngine, EachRowActsOnItsOwnFileAlone) {
    StartupEnv env;
    std::wstring my = env.Link(env.dir / L"StartUp\\My.lnk", L"C:\\tool.exe");
    std::wstring myTool = env.Link(env.dir / L"StartUp\\My.Tool.lnk", L"C:\\tool.exe");
    std::wstring other = env.Link(env.dir / L"StartUp\\Other.lnk", L"C:\\tool.exe.bak");
    std::vector<StartupRow> rows = env.Rows();
    ASSERT_EQ(rows.size(), 3u);
    StartupRow tool = *StartupEnv::Find(rows, L"My.Tool");
    ASSERT_TRUE(env.engine.ChangeState(tool, false).done);
    EXPECT_TRUE(FileExists(my));
    EXPECT_TRUE(FileExists(other));
    EXPECT_FALSE(FileExists(myTool));
    EXPECT_EQ(tool.file, env.dir / L"prog\\StartUp\\Disabled\\My.Tool.lnk");
    EXPECT_TRUE(env.engine.Delete(tool).done);
    EXPECT_FALSE(FileExists(tool.file));
    EXPECT_TRUE(FileExists(my));
    StartupRow plain = *StartupEnv::Find(rows, L"My");
    EXPECT_TRUE(env.engine.Delete(plain).done);
    EXPECT_FALSE(FileExists(my));
    EXPECT_TRUE(FileExists(other));

    // Registry and Win.ini deletions take only the row's own entry.
    StartupEnv::SetText(HKEY_CURRENT_USER, kRun, L"A", L"a.exe");
    StartupEnv::SetText(HKEY_CURRENT_USER, kRun, L"AB", L"a.exe");
    env.WriteIniFile("[windows]\r\nrun=aa.exe a.exe\r\n");
    rows = env.Rows();
    for (const StartupRow& r : rows)
        if (r.name == L"A" || r.name == L"a.exe") {
            EXPECT_TRUE(env.engine.Delete(r).done) << r.name;
        }
    EXPECT_EQ(StartupEnv::Snapshot(HKEY_CURRENT_USER, kRun).size(), 1u);
    EXPECT_TRUE(StartupEnv::Value(HKEY_CURRENT_USER, kRun, L"AB"));
    EXPECT_EQ(env.engine.ReadIni(L"Windows", L"Run"), L"aa.exe");
}

TEST(StartupEngine, ANameTakenInTheParkingPlaceIsNeverOverwritten) {
    StartupEnv env;
    StartupEnv::SetText(HKEY_CURRENT_USER, kRun, L"App", L"new.exe", REG_EXPAND_SZ);
    StartupEnv::SetText(HKEY_CURRENT_USER, kRun + L"\\Disabled", L"App", L"old.exe");
    StartupEnv::SetText(HKEY_CURRENT_USER, kRunOnce, L"Same", L"same.exe");
    StartupEnv::SetText(HKEY_CURRENT_USER, kRunOnce + L"\\Disabled", L"Same", L"same.exe");
    std::wstring lnk = env.Link(env.dir / L"StartUp\\Tool.lnk", L"C:\\new.exe");
    env.dir.MakeDir(L"prog\\StartUp\\Disabled");
    std::wstring parkedLnk = env.Link(env.dir / L"prog\\StartUp\\Disabled\\Tool.lnk", L"C:\\old.exe");
    std::vector<StartupRow> rows = env.Rows();
    auto enabledRow = [&](const std::wstring& name) {
        for (const StartupRow& r : rows)
            if (r.name == name && r.enabled) return r;
        ADD_FAILURE() << "no row " << name;
        return StartupRow();
    };

    // Declined: both stay where they are, and the row keeps its state.
    ClashAnswers no;
    StartupRow app = enabledRow(L"App"), tool = enabledRow(L"Tool");
    ActionResult r1 = env.engine.ChangeState(app, false, &no);
    ActionResult r2 = env.engine.ChangeState(tool, false, &no);
    EXPECT_TRUE(r1.skipped && !r1.done);
    EXPECT_TRUE(r2.skipped && !r2.done);
    EXPECT_TRUE(app.enabled);
    EXPECT_TRUE(tool.enabled);
    EXPECT_EQ(no.asked, (std::vector<std::wstring>{L"App -> App (2)", L"Tool -> Tool (2)"}));
    EXPECT_EQ(RegDataToString(StartupEnv::Value(HKEY_CURRENT_USER, kRun, L"App")->data), L"new.exe");
    EXPECT_EQ(RegDataToString(StartupEnv::Value(HKEY_CURRENT_USER, kRun + L"\\Disabled", L"App")->data), L"old.exe");
    EXPECT_TRUE(FileExists(lnk));
    EXPECT_EQ(ReadShellLink(parkedLnk).PathName, L"C:\\old.exe");

    // Keep both: the moving entry takes the free name, type and data unchanged.
    ClashAnswers yes;
    yes.keepBoth = true;
    ASSERT_TRUE(env.engine.ChangeState(app, false, &yes).done);
    ASSERT_TRUE(env.engine.ChangeState(tool, false, &yes).done);
    EXPECT_EQ(app.name, L"App (2)");
    EXPECT_EQ(tool.name, L"Tool (2)");
    std::optional<RegValue> moved = StartupEnv::Value(HKEY_CURRENT_USER, kRun + L"\\Disabled", L"App (2)");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(RegDataToString(StartupEnv::Value(HKEY_CURRENT_USER, kRun + L"\\Disabled", L"App")->data), L"old.exe");
    EXPECT_EQ(ReadShellLink(parkedLnk).PathName, L"C:\\old.exe");
    EXPECT_EQ(ReadShellLink(env.dir / L"prog\\StartUp\\Disabled\\Tool (2).lnk").PathName, L"C:\\new.exe");

    // The very same value already parked: nothing to ask, nothing lost.
    ClashAnswers none;
    StartupRow same = enabledRow(L"Same");
    ASSERT_TRUE(env.engine.ChangeState(same, false, &none).done);
    EXPECT_TRUE(none.asked.empty());
    EXPECT_FALSE(StartupEnv::Value(HKEY_CURRENT_USER, kRunOnce, L"Same"));
    EXPECT_TRUE(StartupEnv::Value(HKEY_CURRENT_USER, kRunOnce + L"\\Disabled", L"Same"));
}

TEST(StartupEngine, AFailedMoveLeavesTheRowAndTheEntry) {
    StartupEnv env;
    std::wstring lnk = env.Link(env.dir / L"StartUp\\Tool.lnk", L"C:\\tool.exe");
    env.WriteIniFile("[windows]\r\nrun=a.exe\r\n");
    std::vector<StartupRow> rows = env.Rows();
    ASSERT_EQ(rows.size(), 2u);
    // A file stands where the parking folder would be made.
    env.dir.WriteFile(L"prog\\StartUp\\Disabled", "not a folder");
    StartupRow tool = rows[1];
    ActionResult r = env.engine.ChangeState(tool, false);
    EXPECT_FALSE(r.done);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(tool.enabled);
    EXPECT_TRUE(FileExists(lnk));
    // A program no longer in the line is reported, not moved.
    env.WriteIniFile("[windows]\r\nrun=b.exe\r\n");
    StartupRow a = rows[0];
    r = env.engine.ChangeState(a, false);
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(a.enabled);
    EXPECT_EQ(env.engine.ReadIni(L"Windows", L"Run"), L"b.exe");
    EXPECT_EQ(env.engine.ReadIni(L"SS_Disabled", L"Run"), L"");
}

TEST(StartupEngine, EditingWithoutAChangeWritesNothing) {
    StartupEnv env;
    StartupEnv::SetText(HKEY_CURRENT_USER, kRun, L"Quoted", L"\"C:\\Program Files\\q.exe\" -min", REG_EXPAND_SZ);
    env.WriteIniFile("[windows]\r\nrun=a.exe b.exe\r\n");
    std::wstring lnk = env.Link(env.dir / L"StartUp\\Tool.lnk", L"C:\\Program Files\\tool.exe", L"x.exe/min");
    auto before = StartupEnv::Snapshot(HKEY_CURRENT_USER, kRun);
    std::string ini = env.IniFile(), lnkBytes = ReadTextFile(lnk);
    for (const StartupRow& r : env.Rows()) {
        StartupEntry e{r.place, r.enabled, r.name, r.command};
        EditResult res = env.engine.WriteEntry(e, &r, false);
        EXPECT_FALSE(res.changed) << r.name;
        EXPECT_EQ(res.row.command, r.command);
    }
    EXPECT_EQ(StartupEnv::Snapshot(HKEY_CURRENT_USER, kRun), before);
    EXPECT_EQ(env.IniFile(), ini);
    EXPECT_EQ(ReadTextFile(lnk), lnkBytes);
}

TEST(StartupEngine, EditingWritesTheNewEntryFirstAndKeepsWhatItDoesNotChange) {
    StartupEnv env;
    StartupEnv::SetText(HKEY_CURRENT_USER, kRun, L"Old", L"%windir%\\old.exe", REG_EXPAND_SZ);
    std::wstring lnk = env.dir / L"StartUp\\Tool.lnk";
    TShellLinkInfo info;
    info.PathName = L"C:\\Program Files\\tool.exe";
    info.Arguments = L"-min";
    info.WorkingDirectory = L"C:\\Work";
    info.IconLocation = L"C:\\icons.dll";
    info.IconIndex = 3;
    info.HotKey = static_cast<uint16_t>((HOTKEYF_CONTROL << 8) | 'T');
    info.Description = L"My tool";
    CreateShellLink(lnk, info);
    std::vector<StartupRow> rows = env.Rows();
    StartupRow reg = *StartupEnv::Find(rows, L"Old"), tool = *StartupEnv::Find(rows, L"Tool");

    // Renamed and moved to the machine's Run key, parked: the value keeps its type.
    EditResult r = env.engine.WriteEntry({kMachineRun, false, L"New", reg.command}, &reg, false);
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(r.warning.empty()) << r.warning;
    EXPECT_FALSE(StartupEnv::Value(HKEY_CURRENT_USER, kRun, L"Old"));
    std::optional<RegValue> v = StartupEnv::Value(HKEY_LOCAL_MACHINE, kRun + L"\\Disabled", L"New");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(r.row.name, L"New");
    EXPECT_FALSE(r.row.enabled);
    EXPECT_EQ(env.engine.Place(r.row.place).location, L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

    // A shortcut renamed with new arguments keeps its working folder, icon and hot key.
    r = env.engine.WriteEntry({kFolder, true, L"Renamed", L"\"C:\\Program Files\\tool.exe\" -max"}, &tool, false);
    EXPECT_TRUE(r.changed);
    EXPECT_FALSE(FileExists(lnk));
    TShellLinkInfo back = ReadShellLink(env.dir / L"StartUp\\Renamed.lnk");
    EXPECT_EQ(back.PathName, L"C:\\Program Files\\tool.exe");
    EXPECT_EQ(back.Arguments, L"-max");
    EXPECT_EQ(back.WorkingDirectory, L"C:\\Work");
    EXPECT_EQ(back.IconLocation, L"C:\\icons.dll");
    EXPECT_EQ(back.IconIndex, 3);
    EXPECT_EQ(back.HotKey, info.HotKey);
    EXPECT_EQ(back.Description, L"My tool");
    EXPECT_EQ(r.row.file, env.dir / L"StartUp\\Renamed.lnk");
    EXPECT_EQ(r.row.command, L"\"C:\\Program Files\\tool.exe\" -max");

    // A write that fails loses nothing: the parking folder cannot be made.
    env.dir.WriteFile(L"prog\\StartUp\\Disabled", "not a folder");
    StartupRow renamed = r.row;
    EXPECT_THROW(env.engine.WriteEntry({kFolder, false, L"Renamed", renamed.command}, &renamed, false), KesError);
    EXPECT_TRUE(FileExists(renamed.file));
    StartupRow parked = *StartupEnv::Find(env.Rows(), L"New");
    ::DeleteFileW((env.dir / L"prog\\StartUp\\Disabled").c_str());
    env.dir.WriteFile(L"prog\\StartUp\\Disabled", "not a folder");
    EXPECT_THROW(env.engine.WriteEntry({kFolder, false, L"New", L"C:\\new.exe"}, &parked, false), KesError);
    EXPECT_TRUE(StartupEnv::Value(HKEY_LOCAL_MACHINE, kRun + L"\\Disabled", L"New"));

    // A file in the StartUp folder that is no shortcut is never replaced by one (nor deleted).
    std::wstring script = env.dir.WriteFile(L"StartUp\\start.bat", "@echo off");
    StartupRow bat = *StartupEnv::Find(env.Rows(), L"start");
    EXPECT_FALSE(bat.isShortcut);
    EXPECT_THROW(env.engine.WriteEntry({kFolder, true, L"start", L"C:\\other.exe"}, &bat, false), KesError);
    EXPECT_EQ(ReadTextFile(script), "@echo off");
    EXPECT_FALSE(FileExists(env.dir / L"StartUp\\start.lnk"));
}

TEST(StartupEngine, EditorReplacesATakenNameOnlyWhenTold) {
    StartupEnv env;
    StartupEnv::SetText(HKEY_CURRENT_USER, kRun, L"Taken", L"taken.exe");
    env.Link(env.dir / L"StartUp\\Taken.lnk", L"C:\\taken.exe");
    StartupEntry reg{kUserRun, true, L"Taken", L"other.exe"}, lnk{kFolder, true, L"Taken", L"C:\\other.exe"};
    EXPECT_TRUE(env.engine.TargetTaken(reg, nullptr));
    EXPECT_TRUE(env.engine.TargetTaken(lnk, nullptr));
    EXPECT_THROW(env.engine.WriteEntry(reg, nullptr, false), KesError);
    EXPECT_THROW(env.engine.WriteEntry(lnk, nullptr, false), KesError);
    EXPECT_EQ(RegDataToString(StartupEnv::Value(HKEY_CURRENT_USER, kRun, L"Taken")->data), L"taken.exe");
    EXPECT_EQ(ReadShellLink(env.dir / L"StartUp\\Taken.lnk").PathName, L"C:\\taken.exe");
    env.engine.WriteEntry(reg, nullptr, true);
    EXPECT_EQ(RegDataToString(StartupEnv::Value(HKEY_CURRENT_USER, kRun, L"Taken")->data), L"other.exe");
    // A row's own entry is not "taken" by itself.
    StartupRow self = *StartupEnv::Find(env.Rows(), L"Taken");
    EXPECT_FALSE(env.engine.TargetTaken({self.place, self.enabled, self.name, L"x.exe"}, &self));
}

TEST(StartupEngine, AddingWritesEveryKindOfPlace) {
    StartupEnv env;
    env.WriteIniFile("[windows]\r\nrun=a.exe\r\n");
    std::wstring spaced = env.dir.WriteFile(L"Program Files\\Tools\\tool.exe", "MZ");

    EditResult r = env.engine.WriteEntry({kFolder, true, L"Tool", L"C:\\Tools\\tool.exe /min"}, nullptr, false);
    TShellLinkInfo info = ReadShellLink(env.dir / L"StartUp\\Tool.lnk");
    EXPECT_EQ(info.PathName, L"C:\\Tools\\tool.exe");
    EXPECT_EQ(info.Arguments, L"/min");
    EXPECT_EQ(r.row.name, L"Tool");
    r = env.engine.WriteEntry({kFolder, false, L"Parked", L"C:\\Tools\\tool.exe"}, nullptr, false);
    EXPECT_TRUE(FileExists(env.dir / L"prog\\StartUp\\Disabled\\Parked.lnk"));
    EXPECT_FALSE(r.row.enabled);

    r = env.engine.WriteEntry({kRunServices, true, L"Svc: a?", L"\"C:\\Program Files\\s.exe\" -q"}, nullptr, false);
    EXPECT_EQ(RegDataToString(StartupEnv::Value(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\RunServices",
                                                L"Svc: a?")->data),
              L"\"C:\\Program Files\\s.exe\" -q");
    EXPECT_EQ(StartupEnv::Value(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\RunServices", L"Svc: a?")->type,
              static_cast<DWORD>(REG_SZ));

    // Win.ini: only a program without arguments, written in its short form.
    EXPECT_EQ(env.engine.CheckEntry({kIniRun, true, L"", L"C:\\Tools\\tool.exe /min"}), EntryProblem::IniArguments);
    EXPECT_EQ(env.engine.CheckEntry({kIniRun, true, L"", L"C:\\No Such Folder\\x.exe"}), EntryProblem::IniNoShortForm);
    EXPECT_THROW(env.engine.WriteEntry({kIniRun, true, L"", L"C:\\No Such Folder\\x.exe"}, nullptr, false), KesError);
    EXPECT_EQ(env.engine.ReadIni(L"Windows", L"Run"), L"a.exe");
    std::wstring shortForm = ShortPathName(spaced);
    ASSERT_EQ(shortForm.find(L' '), std::wstring::npos) << shortForm;
    r = env.engine.WriteEntry({kIniRun, true, L"", L"\"" + spaced + L"\""}, nullptr, false);
    EXPECT_EQ(env.engine.ReadIni(L"Windows", L"Run"), L"a.exe " + shortForm);
    EXPECT_EQ(r.row.command, shortForm);
    EXPECT_EQ(env.engine.CheckEntry({kIniLoad, false, L"", L"C:\\Tools\\tool.exe"}), EntryProblem::None);
    env.engine.WriteEntry({kIniLoad, false, L"", L"C:\\Tools\\tool.exe"}, nullptr, false);
    EXPECT_EQ(env.engine.ReadIni(L"SS_Disabled", L"Load"), L"C:\\Tools\\tool.exe");
}

TEST(StartupEngine, AnUnknownStartUpFolderWritesNothingAnywhere) {
    ScratchRegistry reg{true};
    ScratchFolder dir;
    ComInit com;
    StartupEngine engine(StartupConfig::Standard(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, dir / L"win.ini", L"", L""));
    std::vector<StartupRow> rows;
    engine.ReadPlace(kFolder, true, rows);
    EXPECT_TRUE(rows.empty());
    StartupEntry entry{kFolder, true, L"Tool", L"C:\\tool.exe"};
    EXPECT_FALSE(engine.TargetTaken(entry, nullptr));
    EXPECT_THROW(engine.WriteEntry(entry, nullptr, false), KesError);
    EXPECT_FALSE(FileExists(L"Tool.lnk"));
}

TEST(StartupEngine, ThisMachineHasTheStandardPlacesAndTheOtherRegistryView) {
    ScratchRegistry reg{true};
    ScratchFolder dir;
    SetProgramFolderOverride(dir.path());
    StartupConfig c = StartupConfig::ForThisMachine();
    SetProgramFolderOverride(L"");
    ASSERT_GE(c.places.size(), 10u);
    std::vector<std::wstring> texts;
    for (size_t i = 0; i < 10; ++i) texts.push_back(c.places[i].editorText);
    EXPECT_EQ(texts, (std::vector<std::wstring>{
                         L"StartUp Folder", L"Registry: Current User...Run", L"Registry: Current User...RunOnce",
                         L"Registry: Local Machine...Run", L"Registry: Local Machine...RunOnce",
                         L"Registry: Local Machine...RunOnceEx", L"Registry: Local Machine...RunServices",
                         L"Registry: Local Machine...RunServicesOnce", L"Win.ini: \"Run\" Section", L"Win.ini: \"Load\" Section"}));
    EXPECT_EQ(c.places[0].parking, dir / L"StartUp\\Disabled\\");
    EXPECT_EQ(c.iniFile.substr(c.iniFile.size() - 8), L"\\Win.ini");
    EXPECT_EQ(c.places[5].location, L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx");
#if defined(_WIN64)
    ASSERT_GE(c.places.size(), 12u);
    EXPECT_EQ(c.places[10].editorText, L"Registry: Local Machine (32-bit)...Run");
    EXPECT_EQ(c.places[10].view, static_cast<REGSAM>(KEY_WOW64_32KEY));
    EXPECT_EQ(c.places[11].location, L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce (32-bit)");
#endif
    for (size_t i = 10; i < c.places.size(); ++i) {
        if (c.places[i].kind == PlaceKind::Folder) {
            EXPECT_NE(c.places[i].parking, c.places[0].parking);
        }
    }
}
