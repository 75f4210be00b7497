// Keeps a tool window on screen for a few seconds when KES_SHOW names it, so that it can be looked
// at in a screenshot (scripts/screenshot.sh on the same DISPLAY):
//   KES_SHOW=regclean    the Registry Cleaner after a scan with results, maximised
//   KES_SHOW=uninstall   the uninstall-list cleaner with two invalid entries, made wider
//   KES_SHOW=junkwide    the junk cleaner after a scan of long paths, resized to 1000 by 700
//   KES_SHOW=nav         the navigator with the keyboard on its third button (Down three times)
// KES_SHOW_SIZE=max or least sizes the registry and uninstall-list cleaners otherwise.
#include <gtest/gtest.h>
#include "app/Navigator.h"
#include "core/paths.h"
#include "core/registry.h"
#include "tests/support/testenv.h"
#include "tools/junk/junk.h"
#include "tools/regclean/regclean.h"
#include "tools/uninstall/addremove.h"
#include "tools/uninstall/engine/uninstrule.h"
#include "ui/dialogs.h"
#include "widgets/Hint.h"

using namespace kestest;

namespace {

std::wstring ShowName() {
    wchar_t name[32] = L"";
    if (!::GetEnvironmentVariableW(L"KES_SHOW", name, 32)) return L"";
    return name;
}

void Keep(ui::Form& f, DWORD ms = 6000) {
    PumpUntil([&] { return f.IsClosed(); }, ms);
}

}  // namespace

TEST(ToolShowcase, Show) {
    const std::wstring name = ShowName();
    if (name.empty()) GTEST_SKIP() << "KES_SHOW not set";
    ScratchRegistry reg{true};
    ScratchFolder dir;
    ::CreateDirectoryW((dir / L"prog").c_str(), nullptr);
    SetProgramFolderOverride(dir / L"prog\\");
    HintPresenter previous = SetHintPresenter([](TfrmHint&) {});
    ui::DialogScript dialogs;
    if (name == L"regclean") {
        for (int i = 0; i < 12; ++i) {
            RegKey k = OpenKey(HKEY_CURRENT_USER, L"Software\\Showcase\\Application " + std::to_wstring(i) + L"\\Paths", true);
            SetString(k.get(), L"Install" + std::to_wstring(i), L"C:\\GoneAway" + std::to_wstring(i) + L"\\Bin\\app.exe");
        }
        TfrmRegClean f;
        f.Show();
        for (int i = 0; i < 4; ++i) f.lvScanFor.SetChecked(i, i == 0);
        f.cbBackup.SetChecked(false);
        f.btnStart.Click();
        ::ShowWindow(f.Handle(), SW_MAXIMIZE);
        SizeForShowcase(f.Handle());
        Keep(f);
        f.Close();
    } else if (name == L"uninstall") {
        for (const wchar_t* n : {L"Alpha Tool", L"Zeta Player"}) {
            RegKey k = OpenKey(HKEY_LOCAL_MACHINE, std::wstring(kUninstallKey) + L"\\" + n, true);
            SetString(k.get(), L"DisplayName", n);
            SetString(k.get(), L"UninstallString", dir / (std::wstring(n) + L"\\uninst.exe"));
        }
        TfrmAddRemove f;
        f.Show();
        ::SetWindowPos(f.Handle(), nullptr, 0, 0, ui::Scale(820), ui::Scale(420), SWP_NOMOVE | SWP_NOZORDER);
        SizeForShowcase(f.Handle());
        Keep(f);
        f.Close();
    } else if (name == L"junkwide") {
        ExtraDrive x{L'X'};
        const std::wstring deep = L"Program Files\\Some Vendor Name\\A Rather Long Product Name\\Cache\\Temporary Files\\";
        for (int i = 0; i < 30; ++i)
            x.WriteFile(deep + L"left-over-" + std::to_wstring(i) + L".tmp", std::string(100 + i * 1000, 'x'));
        TfrmJunk f;
        f.Show();
        for (int i = 0; i < f.DiskListView1.Count(); ++i)
            f.DiskListView1.SetChecked(i, f.DiskListView1.ItemText(i).find(L"(X:)") != std::wstring::npos);
        f.cmdGo.Click();
        ::SetWindowPos(f.Handle(), nullptr, 10, 10, ui::Scale(1000), ui::Scale(700), SWP_NOZORDER);
        Keep(f);
        f.Close();
    } else if (name == L"nav") {
        TfrmNav nav;
        nav.Show();
        for (int i = 0; i < 3; ++i) {
            MSG m{nav.Handle(), WM_KEYDOWN, VK_DOWN, 0, 0, {}};
            nav.PreTranslate(m);
        }
        Keep(nav);
        nav.Close();
    }
    SetHintPresenter(previous);
    SetProgramFolderOverride(L"");
}
