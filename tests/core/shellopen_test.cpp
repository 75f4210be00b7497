// The shell's own answer when it cannot open something: a reason, never a silent success, and
// no box of its own (the caller says it).
#include <gtest/gtest.h>
#include <windows.h>
#include "core/shellopen.h"
#include "tests/support/testenv.h"

TEST(ShellOpenError, TheShellsReasonComesBackWithoutABox) {
    kestest::ScratchFolder dir;
    std::wstring unknown = dir.WriteFile(L"data.kesnoassoc", "no program shows this");
    struct Case {
        const char* name;
        std::wstring target;
        DWORD reason;
    };
    const Case cases[] = {
        // Wine tries such a file as a program (ERROR_BAD_EXE_FORMAT); Windows says it has no association.
        {"a kind of file no program is associated with", unknown, ERROR_NO_ASSOCIATION},
        {"a program file that is no program", dir.WriteFile(L"broken.exe", "text"), ERROR_BAD_EXE_FORMAT},
        {"a file that is not there", dir / L"gone.txt", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShellOpenError(c.target, L"open"), c.reason);
        EXPECT_FALSE(ShellOpen(c.target));
    }
}
