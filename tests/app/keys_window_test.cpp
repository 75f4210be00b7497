// The keys the tools' menus name, pressed for real in their shown windows, and the focus after a
// real confirmation box.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "core/paths.h"
#include "core/registry.h"
#include "tests/support/keys.h"
#include "tests/support/shortcuts.h"
#include "tests/support/testenv.h"
#include "tools/junk/junk.h"
#include "tools/shortcuts/startmenu.h"
#include "tools/startup/startup.h"
#include "ui/dialogs.h"
#include "widgets/Hint.h"

using namespace kestest;

namespace {

struct KeysEnv {
    ScratchRegistry reg{true};
    ScratchFolder logs;
    ExtraDrive x{L'X'};
    std::wstring oldTmp;
    HintPresenter previousPresenter;
    KeysEnv() {
        SetProgramFolderOverride(logs.path());
        previousPresenter = SetHintPresenter([](TfrmHint&) {});
        wchar_t buf[MAX_PATH] = {};
        ::GetEnvironmentVariableW(L"TMP", buf, MAX_PATH);
        oldTmp = buf;
        ::CreateDirectoryW(L"X:\\Temp", nullptr);
        ::SetEnvironmentVariableW(L"TMP", L"X:\\Temp");
        x.WriteFile(L"one.tmp", "1");
        x.WriteFile(L"two.tmp", "22");
        x.WriteFile(L"three.tmp", "333");
        ::CreateDirectoryW(L"X:\\Links", nullptr);
        MakeShortcut(L"X:\\Links\\Gone.lnk", L"X:\\Old Apps\\gone.exe");
        MakeShortcut(L"X:\\Links\\Lost.lnk", L"X:\\Old Apps\\lost.exe");
        logs.MakeDir(L"StartUp");
        RegKey run = OpenKey(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", true);
        SetString(run.get(), L"Agent", L"C:\\agent.exe -tray");
        SetString(run.get(), L"Updater", L"C:\\upd.exe");
    }
    ~KeysEnv() {
        ::SetEnvironmentVariableW(L"TMP", oldTmp.c_str());
        SetHintPresenter(previousPresenter);
        SetProgramFolderOverride(L"");
    }
};

template <class F>
void OnlyDriveX(F& f) {
    for (int i = 0; i < f.DiskListView1.Count(); ++i)
        f.DiskListView1.SetChecked(i, DriveLetterOfCaption(f.DiskListView1.ItemText(i)) == L'X');
}

// A tool window scanned and shown in front, with the list to press keys in.
struct Opened {
    std::unique_ptr<ui::Form> form;
    ui::ListView* list = nullptr;
};

Opened OpenJunk(ui::ListView& (*pick)(TfrmJunk&)) {
    auto f = std::make_unique<TfrmJunk>();
    OnlyDriveX(*f);
    f->cmdGo.Click();
    ui::ListView* list = &pick(*f);
    if (list == &f->lvScan) f->PageControl1.SetActivePage(f->TabSheet2);
    return {std::move(f), list};
}

Opened OpenShortcuts() {
    auto f = std::make_unique<TfrmStartMenu>();
    OnlyDriveX(*f);
    f->cmdGo.Click();
    ui::ListView* list = &f->lvLinks;
    return {std::move(f), list};
}

Opened OpenStartup(const KeysEnv& env) {
    StartupConfig c = StartupConfig::Standard(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, env.logs / L"win.ini",
                                              env.logs / L"StartUp", env.logs / L"StartUp\\Disabled");
    auto f = std::make_unique<TfrmStartup>(c);
    ui::ListView* list = &f->lv;
    return {std::move(f), list};
}

ui::ListView& JunkResults(TfrmJunk& f) { return f.lv; }
ui::ListView& JunkTypes(TfrmJunk& f) { return f.lvScan; }

}  // namespace

// Each key a menu caption names, in the window and list whose menu names it, does what the menu
// item does: shown by the dialog it opens (answered No or cancelled, so nothing goes) or by the
// selection it makes.
TEST(ToolKeys, EveryMenuKeyActsInItsWindow) {
    KeysEnv env;
    struct Case {
        const char* window;
        std::function<Opened()> open;
        const wchar_t* key;             // as the menu caption names it
        bool selectFirst;               // a row selected before the key
        ui::DialogRequest::Kind kind;   // the dialog the command opens ...
        const wchar_t* text;            // ... with this text (empty: no dialog)
        int selectedAfter = -1;         // or the rows selected afterwards
        const wchar_t* firstRowAfter = nullptr;   // or the first row's first column afterwards
    } cases[] = {
        {"junk results", [] { return OpenJunk(JunkResults); }, L"Ctrl+A", false, {}, L"", 3},
        {"junk results", [] { return OpenJunk(JunkResults); }, L"Del", true, ui::DialogRequest::Message,
         L"Are you sure you wish to remove the selected file(s) ?"},
        {"junk results", [] { return OpenJunk(JunkResults); }, L"Ctrl+Shift+Del", false, ui::DialogRequest::Message,
         L"Are you sure you wish to remove the selected file(s) ?", 3},
        {"junk file types", [] { return OpenJunk(JunkTypes); }, L"Ctrl+A", false, ui::DialogRequest::Input,
         L"Extension or name of the file you wish to scan for:"},
        {"shortcuts", OpenShortcuts, L"Del", true, ui::DialogRequest::Message,
         L"Are you sure you wish to remove the selected shortcuts?"},
        {"shortcuts", OpenShortcuts, L"Ctrl+Shift+Del", false, ui::DialogRequest::Message,
         L"Are you sure you wish to remove all of the displayed shortcuts?"},
        {"shortcuts", OpenShortcuts, L"Enter", true, ui::DialogRequest::File, L"*.*"},
        {"startup", [&env] { return OpenStartup(env); }, L"Del", true, ui::DialogRequest::Message,
         L"Are you sure you want to delete the selected item(s)?\r\n\r\nThis action cannot be undone."},
        {"startup", [&env] { return OpenStartup(env); }, L"Ctrl+D", true, {}, L"", -1, L"Disabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + Narrow(c.key));
        ui::DialogScript dialogs;
        Opened o = c.open();
        ASSERT_GT(o.list->Count(), 1);
        o.list->SelectAll(false);
        if (c.selectFirst) o.list->SetSelected(0, true);
        o.form->Show();
        ASSERT_TRUE(BringToFront(o.form->Handle()));
        o.list->SetFocus();
        dialogs.ClearSeen();
        dialogs.Answer(ui::MsgResult::No);
        int rows = o.list->Count();
        ui::ShortcutKey k = ui::ShortcutOfCaption(std::wstring(L"\t") + c.key);
        ASSERT_NE(k.vk, 0);
        PressKey(k.vk, k.ctrl, k.shift, k.alt);
        if (*c.text) {
            ASSERT_EQ(dialogs.Count(), 1u);
            EXPECT_EQ(dialogs.Last().kind, c.kind);
            EXPECT_EQ(dialogs.Last().text, c.text);
        } else {
            EXPECT_EQ(dialogs.Count(), 0u);
        }
        if (c.selectedAfter >= 0) EXPECT_EQ(o.list->SelectedCount(), c.selectedAfter);
        if (c.firstRowAfter) EXPECT_EQ(o.list->ItemText(0, 0), c.firstRowAfter);
        EXPECT_EQ(o.list->Count(), rows) << "nothing removed";
        EXPECT_EQ(::GetFocus(), o.list->Handle()) << "the focus stays in the list";
        o.form->Close();
    }
}

// After the real confirmation box (no answerer) the focus is back in the list, so the next key
// works at once.
TEST(ToolKeys, AfterARealConfirmationTheListHasTheFocus) {
    KeysEnv env;
    ui::DialogAnswerer none = ui::SetDialogAnswerer({});
    Opened o = OpenJunk(JunkResults);
    ASSERT_EQ(o.list->Count(), 3);
    o.list->SelectAll(false);
    o.list->SetSelected(0, true);
    o.form->Show();
    ASSERT_TRUE(BringToFront(o.form->Handle()));
    o.list->SetFocus();
    AnswerNextBox(IDNO);
    PressKey(VK_DELETE);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(o.list->Count(), 3);
    EXPECT_EQ(::GetFocus(), o.list->Handle());
    PressKey('A', true);
    EXPECT_EQ(o.list->SelectedCount(), 3);
    // Confirmed: the files go and the list keeps the focus for the next key.
    o.list->SelectAll(false);
    o.list->SetSelected(0, true);
    AnswerNextBox(IDYES);
    PressKey(VK_DELETE);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(o.list->Count(), 2);
    EXPECT_EQ(::GetFocus(), o.list->Handle());
    o.form->Close();
    ui::SetDialogAnswerer(none);
}
