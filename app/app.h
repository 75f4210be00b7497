// Program entry: the start-up sequence and the dispatch on the first command-line argument.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// The mode chosen by the first argument (upper-cased, compared exactly).
enum class AppMode { Navigator, CompleteCache, CleanJunk, CleanHistory, RegistryClean, SetSchedule, RecoverInstall, Help, Unknown };
AppMode ModeFromArguments(const std::vector<std::wstring>& args);

// "/?": the switches and what each does, with the exit codes of the unattended runs. `forConsole`
// lines the descriptions up with blanks; otherwise with tabs, for a message box.
std::wstring SwitchHelpText(bool forConsole);
// Writes the list to the console of the program that started this one (or to a redirected
// standard output), when there is one, and shows it in a message box.
void ShowSwitchHelp();

// The installed navigator asks for an administrator's rights when the user is an administrator
// whose rights Windows holds back (the registry cleaner, the startup manager and the
// uninstall-list cleaner change settings of the whole machine); declined, it runs as it is.
// Nothing else asks: the unattended switches run from the user's start-up list and the resident
// scheduler, where nobody could answer. A build and a portable copy never ask.
bool WantsElevation(AppMode mode, bool installedCopy, TOKEN_ELEVATION_TYPE elevation);

// The command-line arguments after the program name.
std::vector<std::wstring> CommandLineArguments();

int RunKestrune(HINSTANCE instance);

// The help file the topics belong to: the program folder + "Kestrune.hlp".
std::wstring HelpFileName();

// "/RECOVERINSTALL" (the install monitor's RunOnce value after Windows ended during a session):
// the navigator with the install monitor opened on the restored session.
void RunRecoverInstall();

// The scheduler's modes (/CLEANJUNK, /CLEANHISTORY, /REGISTRYCLEAN, /SETSCHEDULE); answers the
// exit status (non-zero when an unattended run recorded an error).
int RunScheduledMode(AppMode mode);
