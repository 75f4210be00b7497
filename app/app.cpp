#include "app/app.h"
#include <shellapi.h>
#include <cwctype>
#include "widgets/commontools.h"
#include "app/completecache.h"
#include "widgets/help.h"
#include "app/Navigator.h"
#include "app/writeloop.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/winhandle.h"
#include "ui/ui.h"

std::vector<std::wstring> CommandLineArguments() {
    std::vector<std::wstring> args;
    int n = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &n);
    if (!argv) return args;
    for (int i = 1; i < n; ++i) args.emplace_back(argv[i]);
    ::LocalFree(argv);
    return args;
}

AppMode ModeFromArguments(const std::vector<std::wstring>& args) {
    if (args.empty()) return AppMode::Navigator;
    std::wstring a = args[0];
    for (auto& c : a) c = static_cast<wchar_t>(std::towupper(c));
    if (a == L"/COMPLETECACHE") return AppMode::CompleteCache;
    if (a == L"/CLEANJUNK") return AppMode::CleanJunk;
    if (a == L"/CLEANHISTORY") return AppMode::CleanHistory;
    if (a == L"/REGISTRYCLEAN") return AppMode::RegistryClean;
    if (a == L"/SETSCHEDULE") return AppMode::SetSchedule;
    if (a == L"/RECOVERINSTALL") return AppMode::RecoverInstall;
    return AppMode::Unknown;
}

std::wstring HelpFileName() { return ProgramFolder() + L"Kestrune.hlp"; }

int RunKestrune(HINSTANCE instance) {
    RunTestWriteLoopIfAsked();
    AppMode mode = ModeFromArguments(CommandLineArguments());
    if (mode == AppMode::Unknown) return 0;   // not a switch of this program: nothing is shown

    ComInit com;
    ui::InitApplication(instance, L"Kestrune");
    ui::SetHelpHandler([](const std::wstring& topic) { ShowHelpTopic(topic); });
    CreateCommonTools();
    int status = 0;
    // Every mode shows and logs dates alike: the formats a file list sets when it is created are
    // in force from the start, whether a tool with a file list was opened before or not.
    SetProcessDateTimeFormats(L"yyyy/mm/dd", L"hh:nn");
    try {
        switch (mode) {
            case AppMode::Navigator: RunNavigator(); break;
            case AppMode::CompleteCache: status = RunCompleteCache(); break;
            case AppMode::RecoverInstall: RunRecoverInstall(); break;
            default: status = RunScheduledMode(mode); break;
        }
    } catch (...) {
        ui::ReportException(std::current_exception());
        status = 1;
    }
    ui::ProcessMessages();
    CloseHelpViewer();
    FreeCommonTools();
    ui::ProcessMessages();
    return status;
}
