// A helper the installer test runs inside its own Wine prefix, where it can ask Windows what the
// shell script cannot:
//   kes_setupprobe orphans        prints the key of every uninstall entry the uninstall-list
//                                 cleaner would list, one a line
//   kes_setupprobe junktask       stores the unattended junk task of the command-line tests
//                                 (drive X:, "*.tmp" only, no progress window)
//   kes_setupprobe window CLASS   exit code 0 when a top-level window of that class exists
//   kes_setupprobe waitwindow CLASS   waits up to 20 s for one; exit code 0 when it came
#include <windows.h>
#include <shellapi.h>
#include <cstdio>
#include <string>
#include <vector>
#include "core/registry.h"
#include "sched/engine/schedule.h"
#include "tests/sched/junktask.h"
#include "tools/uninstall/engine/uninstrule.h"

int main() {
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::vector<std::wstring> args(argv, argv + argc);
    ::LocalFree(argv);
    if (args.size() < 2) return 2;
    try {
        if (args[1] == L"orphans") {
            for (const UninstallRow& row : FindOrphanedEntries(HKEY_LOCAL_MACHINE))
                std::printf("%ls\n", row.keyName.c_str());
            return 0;
        }
        if (args[1] == L"junktask") {
            StoreScratchJunkTask();
            WriteRegInteger(TaskKey(SchedTask::Junk), L"ShowProgress", 0);
            return 0;
        }
        if (args[1] == L"window" && args.size() > 2) return ::FindWindowW(args[2].c_str(), nullptr) ? 0 : 1;
        if (args[1] == L"waitwindow" && args.size() > 2) {
            for (int i = 0; i < 200; ++i) {
                if (::FindWindowW(args[2].c_str(), nullptr)) return 0;
                ::Sleep(100);
            }
            return 1;
        }
    } catch (...) {
        std::fprintf(stderr, "kes_setupprobe: %ls failed\n", args[1].c_str());
        return 3;
    }
    return 2;
}
