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
    if (a == L"/?") return AppMode::Help;
    return AppMode::Unknown;
}

namespace {

struct SwitchLine {
    const wchar_t* name;
    const wchar_t* what;
};

const SwitchLine kSwitchLines[] = {
    {L"(none)", L"opens the navigator."},
    {L"/CLEANJUNK", L"runs the scheduled junk file clean."},
    {L"/CLEANHISTORY", L"runs the scheduled trace erase."},
    {L"/REGISTRYCLEAN", L"runs the scheduled registry clean."},
    {L"/COMPLETECACHE", L"finishes a deferred cache erase."},
    {L"/SETSCHEDULE", L"opens the scheduling window."},
    {L"/RECOVERINSTALL", L"resumes the install monitor."},
    {L"/?", L"shows this list."},
};

const wchar_t* const kSwitchNotes[] = {
    L"Letter case does not matter; only the first argument counts, and any other argument starts nothing.",
    L"The unattended runs (/CLEANJUNK, /CLEANHISTORY, /REGISTRYCLEAN, /COMPLETECACHE) never wait for a person. "
    L"Exit code 0: the run completed. Exit code 1: it recorded an error, in the task's log or, when that log "
    L"cannot be written, in Unattended_Errors.txt (the logs window's \"Run Errors\" page).",
};

// Breaks a paragraph into lines of at most `width` characters at blanks.
std::wstring WrapLines(const std::wstring& paragraph, size_t width) {
    std::wstring out, line;
    size_t at = 0;
    while (at < paragraph.size()) {
        size_t end = paragraph.find(L' ', at);
        if (end == std::wstring::npos) end = paragraph.size();
        std::wstring word = paragraph.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + L"\r\n";
            line.clear();
        }
        line += (line.empty() ? L"" : L" ") + word;
        at = end + 1;
    }
    return out + line + L"\r\n";
}

}  // namespace

std::wstring SwitchHelpText(bool forConsole) {
    std::wstring text = L"Kestrune " KES_VERSION_TEXT L"\r\nUsage: Kestrune.exe [switch]\r\n\r\n";
    for (const SwitchLine& line : kSwitchLines) {
        std::wstring name = line.name;
        if (forConsole) name.resize(18, L' ');
        else name += L": ";
        text += name + line.what + L"\r\n";
    }
    for (const wchar_t* note : kSwitchNotes) text += L"\r\n" + (forConsole ? WrapLines(note, 79) : note + std::wstring(L"\r\n"));
    return text;
}

namespace {

// The text for whoever started the program from a command line: a redirected standard output
// gets it as UTF-8, a console window through the console.
void WriteToConsole(const std::wstring& text) {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD type = out && out != INVALID_HANDLE_VALUE ? ::GetFileType(out) : FILE_TYPE_UNKNOWN;
    if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) {
        int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<size_t>(n), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
        DWORD written = 0;
        ::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        return;
    }
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    {
        UniqueHandle console(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
        // The prompt of the console is already back: the list starts on a line of its own.
        std::wstring shown = L"\r\n" + text;
        DWORD written = 0;
        if (console) ::WriteConsoleW(console.get(), shown.data(), static_cast<DWORD>(shown.size()), &written, nullptr);
    }
    ::FreeConsole();
}

TOKEN_ELEVATION_TYPE ProcessElevation() {
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return type;
    UniqueHandle owned(token);
    DWORD size = 0;
    if (!::GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size)) type = TokenElevationTypeDefault;
    return type;
}

// Starts the navigator again with an administrator's rights; true when it started (Windows asked
// the user and the user agreed).
bool RestartElevated() {
    std::wstring exe = ProgramFolder() + L"Kestrune.exe";
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = exe.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&info) != FALSE;
}

}  // namespace

void ShowSwitchHelp() {
    WriteToConsole(SwitchHelpText(true));
    ui::MessageBox(SwitchHelpText(false), L"Kestrune command line", ui::MsgIcon::Information);
}

bool WantsElevation(AppMode mode, bool installedCopy, TOKEN_ELEVATION_TYPE elevation) {
    return mode == AppMode::Navigator && installedCopy && elevation == TokenElevationTypeLimited;
}

std::wstring HelpFileName() { return ProgramFolder() + L"Kestrune.hlp"; }

int RunKestrune(HINSTANCE instance) {
    RunTestWriteLoopIfAsked();
    AppMode mode = ModeFromArguments(CommandLineArguments());
    if (mode == AppMode::Unknown) return 0;   // not a switch of this program: nothing is shown

    ComInit com;
    if (WantsElevation(mode, IsInstalledCopy(), ProcessElevation()) && RestartElevated()) return 0;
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
            case AppMode::Help: ShowSwitchHelp(); break;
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
