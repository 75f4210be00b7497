#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "app/Navigator.h"
#include "core/paths.h"
#include "core/registry.h"
#include "core/removal.h"
#include "core/winhandle.h"
#include "scan/ShellLink.h"
#include "tests/support/testenv.h"
#include "tools/startup/Add.h"
#include "tools/startup/startup.h"
#include "ui/dialogs.h"

using namespace kestest;

namespace {

const std::wstring kRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

struct StartupWindowEnv {
    ScratchRegistry reg{true};
    ScratchFolder dir;
    ComInit com;
    ui::DialogScript dialogs;
    StartupWindowEnv() {
        dir.MakeDir(L"StartUp");
        dir.MakeDir(L"Common");
        dir.MakeDir(L"prog");
        SetProgramFolderOverride(dir / L"prog\\");
        RegKey k = OpenKey(HKEY_CURRENT_USER, kRun, true);
        SetString(k.get(), L"Agent", L"\"C:\\Program Files\\Agent\\agent.exe\" -tray");
        SetString(k.get(), L"Updater", L"%ProgramFiles%\\upd.exe", REG_EXPAND_SZ);
        RegKey parked = OpenKey(HKEY_LOCAL_MACHINE, kRun + L"\\Disabled", true);
        SetString(parked.get(), L"Old Helper", L"C:\\helper.exe");
        WriteTextFile(dir / L"win.ini", "[windows]\r\nrun=C:\\Program Files\\Tools\\x.exe b.exe\r\n");
        Link(L"StartUp\\My.Tool.lnk", L"C:\\tool.exe", L"/min");
        Link(L"StartUp\\My.lnk", L"C:\\tool.exe", L"");
    }
    ~StartupWindowEnv() { SetProgramFolderOverride(L""); }
    void Link(const std::wstring& relative, const std::wstring& target, const std::wstring& args) {
        TShellLinkInfo info;
        info.PathName = target;
        info.Arguments = args;
        CreateShellLink(dir / relative, info);
    }
    StartupConfig Config() const {
        StartupConfig c = StartupConfig::Standard(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, dir / L"win.ini", dir / L"StartUp",
                                                  dir / L"prog\\StartUp\\Disabled");
        c.AddCommonStartupPlace(dir / L"Common", dir / L"prog\\StartUp\\Disabled (All Users)");
        return c;
    }
    static int Find(TfrmStartup& f, const std::wstring& name) {
        for (int i = 0; i < f.lv.Count(); ++i)
            if (f.lv.ItemText(i, 1) == name) return i;
        return -1;
    }
    static void SelectOnly(TfrmStartup& f, std::initializer_list<int> rows) {
        f.lv.SelectAll(false);
        for (int r : rows) f.lv.SetSelected(r, true);
        f.lvChange();
    }
};

}  // namespace

TEST(StartupWindow, ListsTheEntriesAndSetsTheButtonsBySelection) {
    StartupWindowEnv env;
    TfrmStartup f(env.Config());
    EXPECT_EQ(f.Caption(), L"Kestrune StartUp Manager");
    ASSERT_EQ(f.lv.Count(), 7);
    EXPECT_EQ(f.lv.ColumnCaption(0), L"Status");
    EXPECT_EQ(f.lv.ColumnCaption(3), L"Location");
    EXPECT_EQ(f.lv.ItemText(0, 0), L"Enabled");
    EXPECT_EQ(f.lv.ItemText(0, 1), L"Agent");
    EXPECT_EQ(f.lv.ItemText(2, 2), L"C:\\Program Files\\Tools\\x.exe");
    EXPECT_EQ(f.lv.ItemText(2, 3), L"Win.ini: \"Run\" Section");
    int helper = StartupWindowEnv::Find(f, L"Old Helper");
    ASSERT_GE(helper, 0);
    EXPECT_EQ(f.lv.ItemText(helper, 0), L"Disabled");
    EXPECT_EQ(f.lv.ItemImage(helper), TfrmStartup::kImgDisabledNotFound);   // C:\helper.exe is not there
    EXPECT_EQ(f.lv.ItemText(helper, 3), L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_EQ(f.lv.ItemText(StartupWindowEnv::Find(f, L"My.Tool"), 2), L"\"C:\\tool.exe\" /min");

    // The first row is selected after reading: an enabled one.
    EXPECT_TRUE(f.lv.Selected(0));
    EXPECT_TRUE(f.cmdDisable.Enabled());
    EXPECT_FALSE(f.cmdEnable.Enabled());
    EXPECT_TRUE(f.cmdEdit.Enabled());
    StartupWindowEnv::SelectOnly(f, {0, helper});   // different states: neither
    EXPECT_FALSE(f.cmdDisable.Enabled());
    EXPECT_FALSE(f.cmdEnable.Enabled());
    EXPECT_FALSE(f.cmdEdit.Enabled());
    EXPECT_TRUE(f.cmdDelete.Enabled());
    f.pmPopup();
    EXPECT_FALSE(f.mnuDisable.enabled);
    EXPECT_TRUE(f.mnuAdd.enabled);
    StartupWindowEnv::SelectOnly(f, {helper});
    EXPECT_TRUE(f.cmdEnable.Enabled());
    EXPECT_FALSE(f.cmdDisable.Enabled());

    f.lvdColumnClick(1);   // by program name, ordinal
    EXPECT_EQ(f.lv.ItemText(0, 1), L"Agent");
    EXPECT_EQ(f.lv.ItemText(1, 1), L"My");
    EXPECT_EQ(f.lv.ItemText(2, 1), L"My.Tool");
    EXPECT_EQ(env.dialogs.Count(), 0u);
    f.Close();
}

TEST(StartupWindow, DisablingMovesOnlyTheSelectedEntriesAndAFailureKeepsTheRow) {
    StartupWindowEnv env;
    TfrmStartup f(env.Config());
    int agent = StartupWindowEnv::Find(f, L"Agent"), tool = StartupWindowEnv::Find(f, L"My.Tool");
    StartupWindowEnv::SelectOnly(f, {agent, tool});
    f.cmdDisable.Click();
    EXPECT_EQ(f.lv.ItemText(agent, 0), L"Disabled");
    EXPECT_EQ(f.lv.ItemImage(agent), TfrmStartup::kImgDisabledNotFound);   // no agent.exe here
    EXPECT_EQ(f.lv.ItemText(tool, 0), L"Disabled");
    EXPECT_TRUE(f.cmdEnable.Enabled());
    EXPECT_FALSE(f.cmdDisable.Enabled());
    EXPECT_TRUE(FileExists(env.dir / L"StartUp\\My.lnk"));
    EXPECT_TRUE(FileExists(env.dir / L"prog\\StartUp\\Disabled\\My.Tool.lnk"));
    RegKey parked = OpenKey(HKEY_CURRENT_USER, kRun + L"\\Disabled", false, KEY_READ);
    ASSERT_TRUE(parked);
    EXPECT_EQ(GetString(parked.get(), L"Agent").value_or(L""), L"\"C:\\Program Files\\Agent\\agent.exe\" -tray");

    // A shortcut of the same name already parked: asked, declined, nothing moves, row stays.
    env.Link(L"StartUp\\Again.lnk", L"C:\\again.exe", L"");
    env.Link(L"prog\\StartUp\\Disabled\\Again.lnk", L"C:\\older.exe", L"");
    f.cmdRefresh.Click();
    int again = -1;
    for (int i = 0; i < f.lv.Count(); ++i)
        if (f.lv.ItemText(i, 1) == L"Again" && f.lv.ItemText(i, 0) == L"Enabled") again = i;
    ASSERT_GE(again, 0);
    StartupWindowEnv::SelectOnly(f, {again});
    env.dialogs.Answer(ui::MsgResult::No);
    f.cmdDisable.Click();
    ASSERT_EQ(env.dialogs.Count(), 1u);
    EXPECT_EQ(env.dialogs.Last().text.rfind(L"A duplicate copy of this startup item alredy exists in a disabled state", 0), 0u);
    EXPECT_EQ(f.lv.ItemText(again, 0), L"Enabled");
    EXPECT_TRUE(FileExists(env.dir / L"StartUp\\Again.lnk"));

    // A move that fails is shown, and the row keeps its state.
    env.dialogs.ClearSeen();
    ::DeleteFileW((env.dir / L"StartUp\\Again.lnk").c_str());
    f.cmdDisable.Click();
    ASSERT_EQ(env.dialogs.Count(), 1u);
    EXPECT_EQ(env.dialogs.Last().text.rfind(L"An error ocured while disabling Again.lnk", 0), 0u);
    EXPECT_EQ(f.lv.ItemText(again, 0), L"Enabled");
    f.Close();
}

// A StartUp shortcut another program holds open, without any sharing, is neither parked nor
// deleted, and the message says why in the words of the removal gate.
TEST(StartupWindow, AShortcutHeldOpenIsReportedWithTheGatesReason) {
    StartupWindowEnv env;
    const std::wstring lnk = env.dir / L"StartUp\\My.lnk";
    const std::wstring parking = env.dir.MakeDir(L"prog\\StartUp\\Disabled");
    TfrmStartup f(env.Config());
    UniqueHandle held(::CreateFileW(lnk.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.valid());
    RemovalGate gate(std::make_shared<ProtectedFolders>());
    struct Case {
        bool disable;
        RemovalResult probe;
        std::wstring start;
    } cases[] = {
        {true, gate.Move(lnk, parking, L"", false), L"An error ocured while disabling My.lnk"},
        {false, gate.Delete(lnk), L"Error removing the corresponding shortcut file for the \"My\" entry."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disable ? "disable" : "delete");
        ASSERT_EQ(c.probe.outcome, RemovalOutcome::Failed);
        ASSERT_FALSE(c.probe.reason.empty());
        env.dialogs.ClearSeen();
        StartupWindowEnv::SelectOnly(f, {StartupWindowEnv::Find(f, L"My")});
        if (c.disable) {
            f.cmdDisable.Click();
        } else {
            env.dialogs.Answer(ui::MsgResult::Yes);
            f.cmdDelete.Click();
        }
        const std::wstring text = env.dialogs.Last().text;
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << Narrow(text);
        EXPECT_NE(text.find(c.probe.reason), std::wstring::npos) << Narrow(text);
        EXPECT_TRUE(FileExists(lnk));
        EXPECT_EQ(f.lv.ItemText(StartupWindowEnv::Find(f, L"My"), 0), L"Enabled");
    }
    f.Close();
}

TEST(StartupWindow, RowsWhoseProgramIsGoneAreMarked) {
    StartupWindowEnv env;
    std::wstring live = env.dir.WriteFile(L"Apps\\live.exe", "MZ");
    {
        RegKey k = OpenKey(HKEY_CURRENT_USER, kRun, true);
        SetString(k.get(), L"Live", L"\"" + live + L"\" /tray");
        SetString(k.get(), L"Somewhere", L"%KES_NO_SUCH_VARIABLE%\\x.exe");
    }
    TfrmStartup f(env.Config());
    EXPECT_EQ(f.lv.ColumnCaption(4), L"File");
    struct Case {
        std::wstring name, file;
        int image;
    } cases[] = {
        {L"Live", L"", TfrmStartup::kImgEnabled},
        {L"Somewhere", L"", TfrmStartup::kImgEnabled},   // cannot be told: not marked
        {L"Agent", L"File not found", TfrmStartup::kImgEnabledNotFound},
        {L"x.exe", L"File not found", TfrmStartup::kImgEnabledNotFound},
        {L"My.Tool", L"File not found", TfrmStartup::kImgEnabledNotFound},
        {L"Old Helper", L"File not found", TfrmStartup::kImgDisabledNotFound},
    };
    for (const Case& c : cases) {
        int row = StartupWindowEnv::Find(f, c.name);
        ASSERT_GE(row, 0) << c.name;
        EXPECT_EQ(f.lv.ItemText(row, 4), c.file) << c.name;
        EXPECT_EQ(f.lv.ItemImage(row), c.image) << c.name;
    }
    // The mark stays with the entry when it is parked; the state shows in the caption and picture.
    int agent = StartupWindowEnv::Find(f, L"Agent");
    StartupWindowEnv::SelectOnly(f, {agent});
    f.cmdDisable.Click();
    EXPECT_EQ(f.lv.ItemText(agent, 0), L"Disabled");
    EXPECT_EQ(f.lv.ItemText(agent, 4), L"File not found");
    EXPECT_EQ(f.lv.ItemImage(agent), TfrmStartup::kImgDisabledNotFound);
    EXPECT_EQ(f.ilState.Count(), 4);
    f.Close();
}

TEST(StartupWindow, DeletingAsksFirstAndRemovesOnlyTheRowsReallyGone) {
    StartupWindowEnv env;
    TfrmStartup f(env.Config());
    int count = f.lv.Count();
    int tool = StartupWindowEnv::Find(f, L"My.Tool"), updater = StartupWindowEnv::Find(f, L"Updater");
    StartupWindowEnv::SelectOnly(f, {tool, updater});
    env.dialogs.Answer(ui::MsgResult::No);
    f.cmdDelete.Click();
    EXPECT_EQ(f.lv.Count(), count);
    EXPECT_EQ(env.dialogs.Last().caption, L"Confirm permanent deletion...");
    EXPECT_EQ(env.dialogs.Last().text, L"Are you sure you want to delete the selected item(s)?\r\n\r\nThis action cannot be undone.");
    env.dialogs.Answer(ui::MsgResult::Yes);
    f.cmdDelete.Click();
    EXPECT_EQ(f.lv.Count(), count - 2);
    EXPECT_FALSE(FileExists(env.dir / L"StartUp\\My.Tool.lnk"));
    EXPECT_TRUE(FileExists(env.dir / L"StartUp\\My.lnk"));
    RegKey run = OpenKey(HKEY_CURRENT_USER, kRun, false, KEY_READ);
    EXPECT_FALSE(ValueExists(run.get(), L"Updater"));
    EXPECT_TRUE(ValueExists(run.get(), L"Agent"));
    EXPECT_EQ(StartupWindowEnv::Find(f, L"My.Tool"), -1);
    f.Close();
}

TEST(StartupWindow, EditorAddsChecksAndReplaces) {
    StartupWindowEnv env;
    TfrmStartup f(env.Config());
    int count = f.lv.Count();
    {
        TfrmEdit add(f, false);
        EXPECT_EQ(add.Caption(), L"Add a StartUp Item");
        EXPECT_EQ(add.cbLoc.Count(), 11);
        EXPECT_EQ(add.cbLoc.Item(8), L"Win.ini: \"Run\" Section");
        EXPECT_EQ(add.cbLoc.ItemIndex(), 0);
        EXPECT_TRUE(add.cbEnabled.Checked());
        EXPECT_FALSE(add.cmdOK.Enabled());
        add.edtDesc.SetText(L"Tool: new?");
        add.feCLine.SetText(L"C:\\Tools\\tool.exe /min");
        EXPECT_TRUE(add.cmdOK.Enabled());
        add.cmdOK.Click();   // not a file name
        EXPECT_EQ(env.dialogs.Last().text.rfind(L"You may not use the following characters in this type of entry's description", 0), 0u);
        EXPECT_EQ(f.lv.Count(), count);
        add.cbLoc.SetItemIndex(8);
        add.cbLocChange();
        EXPECT_FALSE(add.edtDesc.Enabled());
        add.cmdOK.Click();
        EXPECT_EQ(env.dialogs.Last().text, L"You may not add entries to the Win.ini file that contain command line parameters.");
        add.cbLoc.SetItemIndex(0);
        add.edtDesc.SetText(L"Tool");
        add.cbEnabled.SetChecked(false);
        add.cmdOK.Click();
        EXPECT_TRUE(add.IsClosed());
    }
    ASSERT_EQ(f.lv.Count(), count + 1);
    EXPECT_EQ(f.lv.ItemText(count, 0), L"Disabled");
    EXPECT_EQ(f.lv.ItemText(count, 1), L"Tool");
    EXPECT_EQ(f.lv.ItemText(count, 2), L"\"C:\\Tools\\tool.exe\" /min");
    TShellLinkInfo info = ReadShellLink(env.dir / L"prog\\StartUp\\Disabled\\Tool.lnk");
    EXPECT_EQ(info.Arguments, L"/min");

    // Editing without a change leaves the value as it was; renaming onto a taken name asks.
    int agent = StartupWindowEnv::Find(f, L"Agent");
    StartupWindowEnv::SelectOnly(f, {agent});
    size_t seen = env.dialogs.Count();
    {
        TfrmEdit edit(f, true);
        EXPECT_EQ(edit.Caption(), L"Edit Startup Item");
        EXPECT_EQ(edit.edtDesc.Text(), L"Agent");
        EXPECT_EQ(edit.feCLine.Text(), L"\"C:\\Program Files\\Agent\\agent.exe\" -tray");
        EXPECT_EQ(edit.cbLoc.ItemIndex(), 1);
        edit.cmdOK.Click();
        EXPECT_TRUE(edit.IsClosed());
    }
    EXPECT_EQ(env.dialogs.Count(), seen);
    {
        TfrmEdit edit(f, true);
        edit.edtDesc.SetText(L"Updater");
        env.dialogs.Answer(ui::MsgResult::No);
        edit.cmdOK.Click();
        EXPECT_FALSE(edit.IsClosed());
        EXPECT_EQ(env.dialogs.Last().text.rfind(L"An entry named \"Updater\" already exists", 0), 0u);
        edit.edtDesc.SetText(L"Agent 2");
        edit.cmdOK.Click();
        EXPECT_TRUE(edit.IsClosed());
    }
    EXPECT_EQ(f.lv.ItemText(agent, 1), L"Agent 2");
    RegKey run = OpenKey(HKEY_CURRENT_USER, kRun, false, KEY_READ);
    EXPECT_FALSE(ValueExists(run.get(), L"Agent"));
    EXPECT_EQ(GetString(run.get(), L"Agent 2").value_or(L""), L"\"C:\\Program Files\\Agent\\agent.exe\" -tray");
    EXPECT_EQ(GetString(run.get(), L"Updater").value_or(L""), L"%ProgramFiles%\\upd.exe");
    f.Close();
}

TEST(StartupWindow, EditorRefusesACommandLineOfBlanks) {
    StartupWindowEnv env;
    TfrmStartup f(env.Config());
    int count = f.lv.Count();
    std::wstring iniRun = f.Engine().ReadIni(L"Windows", L"Run");
    for (int place : {0, 1, 8}) {
        TfrmEdit add(f, false);
        add.cbLoc.SetItemIndex(place);
        add.cbLocChange();
        add.edtDesc.SetText(L"Blank");
        add.feCLine.SetText(L" \t  ");
        size_t seen = env.dialogs.Count();
        add.cmdOK.Click();
        ASSERT_EQ(env.dialogs.Count(), seen + 1) << place;
        EXPECT_EQ(env.dialogs.Last().text, L"Please enter a command line for this entry.");
        EXPECT_FALSE(add.IsClosed()) << place;
        add.Close();
    }
    EXPECT_EQ(f.lv.Count(), count);
    EXPECT_FALSE(FileExists(env.dir / L"StartUp\\Blank.lnk"));
    RegKey run = OpenKey(HKEY_CURRENT_USER, kRun, false, KEY_READ);
    EXPECT_FALSE(ValueExists(run.get(), L"Blank"));
    EXPECT_EQ(f.Engine().ReadIni(L"Windows", L"Run"), iniRun);
    f.Close();
}

TEST(StartupWindow, TheNavigatorOpensItOnlyPastTheAdministratorCheck) {
    ScratchRegistry reg;
    ui::DialogScript dialogs;
    EXPECT_TRUE(static_cast<bool>(DefaultNavigatorActions().startup));
    int opened = 0;
    NavigatorActions a;
    a.startup = [&] { ++opened; };
    TfrmNav nav(a);
    nav.IsAdmin = [] { return false; };
    nav.imgStartUp.over.Click();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(dialogs.Last().text, L"Due to security issues under Windows NT you must be logged in as an "
                                   L"administrator in order to access this tool.");
    nav.IsAdmin = [] { return true; };
    nav.imgStartUp.over.Click();
    EXPECT_EQ(opened, 1);
    nav.Close();
}

// KES_SHOW=startup or KES_SHOW=startupedit keeps the manager (or the editor over it) on screen
// for a picture.
TEST(StartupWindow, Showcase) {
    wchar_t name[32] = L"";
    ::GetEnvironmentVariableW(L"KES_SHOW", name, 32);
    std::wstring show = name;
    if (show != L"startup" && show != L"startupedit") GTEST_SKIP() << "KES_SHOW=startup or startupedit not set";
    StartupWindowEnv env;
    // Programs of the prefix, and one entry whose program is gone.
    {
        RegKey k = OpenKey(HKEY_CURRENT_USER, kRun, true);
        SetString(k.get(), L"Agent", L"\"C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe\" -tray");
        SetString(k.get(), L"Updater", L"%SystemRoot%\\system32\\taskmgr.exe", REG_EXPAND_SZ);
        SetString(k.get(), L"Old Updater", L"\"C:\\Program Files\\Old Updater\\update.exe\" /check");
        RegKey parked = OpenKey(HKEY_LOCAL_MACHINE, kRun + L"\\Disabled", true);
        SetString(parked.get(), L"Old Helper", L"C:\\windows\\system32\\winemine.exe");
        // Keys whose names differ only at their end.
        RegKey once = OpenKey(HKEY_LOCAL_MACHINE, kRun + L"Once", true);
        SetString(once.get(), L"Finish Setup", L"C:\\windows\\system32\\winecfg.exe");
        RegKey services = OpenKey(HKEY_LOCAL_MACHINE, kRun + L"Services", true);
        SetString(services.get(), L"Net Agent", L"C:\\windows\\system32\\net.exe start");
        WriteTextFile(env.dir / L"win.ini", "[windows]\r\nrun=C:\\windows\\notepad.exe hh.exe\r\n");
        env.Link(L"StartUp\\My.Tool.lnk", L"C:\\windows\\notepad.exe", L"/min");
        env.Link(L"StartUp\\My.lnk", L"C:\\windows\\explorer.exe", L"");
    }
    TfrmStartup f(env.Config());
    f.Show();
    int helper = StartupWindowEnv::Find(f, L"Old Helper");
    StartupWindowEnv::SelectOnly(f, {helper});
    SizeForShowcase(f.Handle());
    if (show == L"startupedit") {
        TfrmEdit edit(f, true);
        edit.Show();
        PumpUntil([] { return false; }, 6000);
        edit.Close();
    } else {
        PumpUntil([] { return false; }, 6000);
    }
    f.Close();
}
