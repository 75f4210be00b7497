// The tools this build has: the navigator's buttons and the scheduler's command-line modes.
#include "app/Navigator.h"
#include "app/app.h"
#include "logs/logs.h"
#include "sched/sched.h"
#include "tools/dupes/FindDupes.h"
#include "tools/eraser/Net.h"
#include "tools/installmon/setwarden.h"
#include "tools/junk/junk.h"
#include "tools/regclean/regclean.h"
#include "tools/shortcuts/startmenu.h"
#include "tools/startup/startup.h"
#include "tools/uninstall/addremove.h"

NavigatorActions DefaultNavigatorActions() {
    NavigatorActions a;
    a.junk = [] { ShowJunkCleaner(); };
    a.eraser = [] { ShowEraser(); };
    a.shortcuts = [] { ShowShortcutRepair(); };
    a.uninstall = [] { ShowAddRemoveCleaner(); };
    a.dupes = [] { ShowDupeFinder(); };
    a.registry = [] { ShowRegistryCleaner(); };
    a.startup = [] { ShowStartupManager(); };
    a.installMonitor = [] { ShowSetwarden(); };
    a.schedule = [] { ShowScheduler(); };
    a.logs = [] { ShowLogsViewer(); };
    return a;
}

int RunScheduledMode(AppMode mode) {
    switch (mode) {
        case AppMode::CleanJunk: return RunScheduledTask(SchedTask::Junk);
        case AppMode::CleanHistory: return RunScheduledTask(SchedTask::Eraser);
        case AppMode::RegistryClean: return RunScheduledTask(SchedTask::Registry);
        case AppMode::SetSchedule: ShowScheduler(); break;
        default: break;
    }
    return 0;
}

void RunRecoverInstall() {
    NavigatorActions actions = DefaultNavigatorActions();
    TfrmNav nav(actions);
    nav.Show();
    actions.installMonitor();
    if (!nav.IsClosed()) ui::RunMessageLoop();
}
