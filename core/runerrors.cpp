#include "core/runerrors.h"
#include <windows.h>
#include "core/errors.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/proclock.h"
#include "core/text.h"
#include "core/winhandle.h"

namespace {

struct RunState {
    bool active = false;
    bool failed = false;
    std::wstring task, logFile;
};
RunState g_run;
std::wstring g_errorLogOverride;

// Appends one line (ANSI, CR LF) to a file given by its full path, creating its folders.
bool AppendLine(const std::wstring& path, const std::wstring& text) {
    std::wstring folder = ExtractFilePath(path);
    // Creates the missing folders from the top down; existing ones are left as they are.
    for (size_t i = folder.find(L'\\', 3); i != std::wstring::npos; i = folder.find(L'\\', i + 1))
        ::CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
    // Runs of other tasks may write the same file at the same moment: one line, one write, in turn.
    ProcessLock turn(L"Log:" + path, kShortLockWaitMs);
    UniqueHandle h(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return false;
    std::string line = ToAnsi(text) + "\r\n";
    DWORD written = 0;
    return ::WriteFile(h.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
           written == line.size();
}

// One line of the log as the log writer keeps it: line breaks inside the text would start
// lines of their own.
std::wstring OneLine(std::wstring text) {
    for (auto& c : text)
        if (c == L'\r' || c == L'\n') c = L' ';
    return text;
}

}  // namespace

void BeginRunErrors(const std::wstring& task, const std::wstring& logFile) {
    g_run = RunState{};
    g_run.active = true;
    g_run.task = task;
    g_run.logFile = logFile;
}

void EndRunErrors() { g_run.active = false; }

bool RunErrorsActive() { return g_run.active; }

bool ReportRunError(const std::wstring& text) {
    if (!g_run.active) return false;
    g_run.failed = true;
    std::wstring line = OneLine(text);
    if (!g_run.logFile.empty()) {
        try {
            WriteLogLine(g_run.logFile, L"  ERROR: " + line);
            return true;
        } catch (...) {
            line += L"  (The log " + g_run.logFile + L" could not be written.)";
        }
    }
    std::wstring stamp;
    try {
        stamp = TimestampNow();
    } catch (...) {
    }
    AppendLine(RunErrorLogPath(), stamp + L"  " + g_run.task + L": " + line);
    return true;
}

void MarkRunFailed() {
    if (g_run.active) g_run.failed = true;
}

bool RunFailed() { return g_run.failed; }

std::wstring RunErrorLogPath() {
    if (!g_errorLogOverride.empty()) return g_errorLogOverride;
    std::wstring folder = UserDataFolder();
    if (folder.empty()) folder = ProgramFolder() + L"Ostrel\\Kestrune\\";
    return folder + kRunErrorLogName;
}

void SetRunErrorLogOverride(const std::wstring& path) { g_errorLogOverride = path; }
