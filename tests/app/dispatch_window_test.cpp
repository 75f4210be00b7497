// The choice of mode by the first command-line argument.
#include <gtest/gtest.h>
#include "app/Navigator.h"
#include "app/app.h"
#include "ui/dialogs.h"
#include "tests/support/testenv.h"

using namespace kestest;

TEST(Dispatch, FirstArgumentOnlyUpperCasedAndExact) {
    struct { std::vector<std::wstring> args; AppMode mode; } cases[] = {
        {{}, AppMode::Navigator},
        {{L"/COMPLETECACHE"}, AppMode::CompleteCache},
        {{L"/completecache"}, AppMode::CompleteCache},
        {{L"/CompleteCache"}, AppMode::CompleteCache},
        {{L"/CleanJunk", L"/REGISTRYCLEAN", L"extra"}, AppMode::CleanJunk},
        {{L"/cleanhistory"}, AppMode::CleanHistory},
        {{L"/RegistryClean"}, AppMode::RegistryClean},
        {{L"/setschedule"}, AppMode::SetSchedule},
        {{L"/RecoverInstall"}, AppMode::RecoverInstall},
        {{L"/RECOVERINSTALL"}, AppMode::RecoverInstall},
        {{L"/RECOVER"}, AppMode::Unknown},
        {{L"/SCAN"}, AppMode::Unknown},
        {{L"/CLEANJUNK2"}, AppMode::Unknown},
        {{L"CLEANJUNK"}, AppMode::Unknown},
        {{L""}, AppMode::Unknown},
        {{L"x", L"/CLEANJUNK"}, AppMode::Unknown},
        {{L"/?"}, AppMode::Help},
        {{L"/?", L"/CLEANJUNK"}, AppMode::Help},
        {{L"/??"}, AppMode::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(ModeFromArguments(c.args), c.mode) << Narrow(c.args.empty() ? L"" : c.args[0]);
}

TEST(Dispatch, NavigatorOpensTheInstallMonitor) {
    NavigatorActions actions = DefaultNavigatorActions();
    EXPECT_TRUE(static_cast<bool>(actions.installMonitor));
}

TEST(Dispatch, HelpShowsEverySwitchAndTheExitCodes) {
    ui::DialogScript script;
    ShowSwitchHelp();
    ASSERT_EQ(script.Count(), 1u);
    const std::wstring& text = script.Last().text;
    for (const wchar_t* sw : {L"/CLEANJUNK", L"/CLEANHISTORY", L"/REGISTRYCLEAN", L"/COMPLETECACHE", L"/SETSCHEDULE",
                              L"/RECOVERINSTALL", L"/?", L"Exit code 0", L"Exit code 1"})
        EXPECT_NE(text.find(sw), std::wstring::npos) << Narrow(sw);
    // Every switch the list names is one the program knows.
    std::wstring console = SwitchHelpText(true);
    for (size_t at = 0; (at = console.find(L"\r\n/", at)) != std::wstring::npos; ++at) {
        std::wstring sw = console.substr(at + 2, console.find(L' ', at) - at - 2);
        EXPECT_NE(ModeFromArguments({sw}), AppMode::Unknown) << Narrow(sw);
    }
}

TEST(Dispatch, OnlyTheInstalledNavigatorAsksForAdministratorRights) {
    struct { AppMode mode; bool installed; TOKEN_ELEVATION_TYPE token; bool asks; } cases[] = {
        {AppMode::Navigator, true, TokenElevationTypeLimited, true},
        {AppMode::Navigator, true, TokenElevationTypeFull, false},      // already elevated
        {AppMode::Navigator, true, TokenElevationTypeDefault, false},   // a standard user, or no UAC
        {AppMode::Navigator, false, TokenElevationTypeLimited, false},  // a build or a portable copy
        {AppMode::CleanJunk, true, TokenElevationTypeLimited, false},   // nobody there to answer
        {AppMode::SetSchedule, true, TokenElevationTypeLimited, false},
        {AppMode::CompleteCache, true, TokenElevationTypeLimited, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WantsElevation(c.mode, c.installed, c.token), c.asks) << static_cast<int>(c.mode) << " " << c.token;
}
