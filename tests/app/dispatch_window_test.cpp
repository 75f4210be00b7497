// The choice of mode by the first command-line argument.
#include <gtest/gtest.h>
#include "app/Navigator.h"
#include "app/app.h"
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
    };
    for (const auto& c : cases) EXPECT_EQ(ModeFromArguments(c.args), c.mode) << Narrow(c.args.empty() ? L"" : c.args[0]);
}

TEST(Dispatch, NavigatorOpensTheInstallMonitor) {
    NavigatorActions actions = DefaultNavigatorActions();
    EXPECT_TRUE(static_cast<bool>(actions.installMonitor));
}
