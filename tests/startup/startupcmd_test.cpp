#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/registry.h"
#include "tests/support/testenv.h"
#include "tools/startup/engine/startupcmd.h"

using namespace kestest;

namespace {
// Nothing exists: the split follows the text alone.
bool NoFiles(const std::wstring&) { return false; }

std::vector<std::wstring> Split(const std::wstring& line) {
    std::vector<std::wstring> out;
    for (const IniCommand& c : SplitIniCommands(line, NoFiles)) out.push_back(c.text);
    return out;
}
}  // namespace

TEST(StartupCommands, WinIniLineSplitsIntoWholePrograms) {
    struct Case {
        std::wstring line;
        std::vector<std::wstring> programs;
    } cases[] = {
        {L"a.exe b.exe", {L"a.exe", L"b.exe"}},
        {L"C:\\Program Files\\Tools\\x.exe", {L"C:\\Program Files\\Tools\\x.exe"}},
        {L"C:\\Program Files\\x.exe C:\\y.exe", {L"C:\\Program Files\\x.exe", L"C:\\y.exe"}},
        {L"\"C:\\Program Files\\x.exe\" b.exe", {L"\"C:\\Program Files\\x.exe\"", L"b.exe"}},
        {L"  a.exe\tb.exe  ", {L"a.exe", L"b.exe"}},
        {L"aa.exe a.exe a.exe", {L"aa.exe", L"a.exe", L"a.exe"}},
        {L"C:\\x.com.au\\a.exe", {L"C:\\x.com.au\\a.exe"}},
        // A switch belongs to the program before it, never to the next one.
        {L"\"C:\\Program Files\\Tray Tool\\tray.exe\" /min aa.exe a.exe",
         {L"\"C:\\Program Files\\Tray Tool\\tray.exe\" /min", L"aa.exe", L"a.exe"}},
        {L"\"C:\\Program Files\\x.exe\"/min b.exe", {L"\"C:\\Program Files\\x.exe\"/min", L"b.exe"}},
        {L"\"C:\\Program Files\\x.exe\",1 b.exe", {L"\"C:\\Program Files\\x.exe\",1", L"b.exe"}},   // whatever is glued
        {L"tray.exe -min  /x aa.exe", {L"tray.exe -min  /x", L"aa.exe"}},
        {L"tool /min aa.exe", {L"tool /min", L"aa.exe"}},
        {L"a.exe /opt:\"b c.exe\" d.exe", {L"a.exe /opt:\"b c.exe\"", L"d.exe"}},
        {L"/min a.exe", {L"/min", L"a.exe"}},
        {L"", {}},
        {L"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split(c.line), c.programs) << c.line;
}

TEST(StartupCommands, RemovingTakesOutExactlyThatProgram) {
    struct Case {
        std::wstring line, command, after;
        bool found;
    } cases[] = {
        {L"aa.exe a.exe", L"a.exe", L"aa.exe", true},          // not the text inside aa.exe
        {L"a.exe aa.exe", L"a.exe", L"aa.exe", true},
        {L"a.exe a.exe", L"a.exe", L"a.exe", true},            // one of two equal programs
        {L"a.exe b.exe c.exe", L"b.exe", L"a.exe c.exe", true},
        {L"a.exe\tb.exe", L"a.exe", L"b.exe", true},
        {L"a.exe  b.exe", L"b.exe", L"a.exe", true},
        {L"C:\\Program Files\\x.exe b.exe", L"C:\\Program Files\\x.exe", L"b.exe", true},
        {L"\"C:\\Program Files\\x.exe\" b.exe", L"\"C:\\Program Files\\x.exe\"", L"b.exe", true},
        {L"a.exe", L"a.exe", L"", true},
        {L"\"C:\\Program Files\\t.exe\" /min aa.exe a.exe", L"aa.exe", L"\"C:\\Program Files\\t.exe\" /min a.exe", true},
        {L"a.exe /min b.exe", L"a.exe /min", L"b.exe", true},
        {L"a.exe /min b.exe", L"a.exe", L"a.exe /min b.exe", false},   // the program with its switch only
        {L"a.exe b.exe", L"x.exe", L"a.exe b.exe", false},     // not there: nothing changes
        {L"abc.exe", L"a", L"abc.exe", false},
        {L"a.exe b.exe", L"", L"a.exe b.exe", false},
    };
    for (const Case& c : cases) {
        std::wstring line = c.line;
        EXPECT_EQ(RemoveIniCommand(line, c.command, NoFiles), c.found) << c.line << " - " << c.command;
        EXPECT_EQ(line, c.after) << c.line << " - " << c.command;
    }
    EXPECT_EQ(AppendIniCommand(L"", L"b.exe"), L"b.exe");
    EXPECT_EQ(AppendIniCommand(L"  ", L"b.exe"), L"b.exe");
    EXPECT_EQ(AppendIniCommand(L"a.exe  ", L"b.exe"), L"a.exe b.exe");
}

TEST(StartupCommands, CommandLineSplitsIntoProgramAndArguments) {
    struct Case {
        std::wstring command, program, arguments;
        bool quoted;
    } cases[] = {
        {L"x.exe -min", L"x.exe", L"-min", false},
        {L"x.exe/min", L"x.exe", L"/min", false},
        {L"C:\\Tools\\tool.exe /min", L"C:\\Tools\\tool.exe", L"/min", false},
        {L"C:\\Program Files\\App\\app.exe /s /q", L"C:\\Program Files\\App\\app.exe", L"/s /q", false},
        {L"\"C:\\Program Files\\App\\app.exe\" -a \"b c\"", L"C:\\Program Files\\App\\app.exe", L"-a \"b c\"", true},
        {L"\"C:\\Program Files\\App\\app.exe\"", L"C:\\Program Files\\App\\app.exe", L"", true},
        {L"  tool /min  ", L"tool", L"/min", false},
        {L"C:\\APP.EXE", L"C:\\APP.EXE", L"", false},
        {L"", L"", L"", false},
    };
    for (const Case& c : cases) {
        CommandParts p = ParseCommandLine(c.command, NoFiles);
        EXPECT_EQ(p.program, c.program) << c.command;
        EXPECT_EQ(p.arguments, c.arguments) << c.command;
        EXPECT_EQ(p.quoted, c.quoted) << c.command;
    }
    // Without an executable name the first prefix naming an existing file is the program.
    auto exists = [](const std::wstring& p) { return p == L"C:\\My Tools\\runner"; };
    CommandParts p = ParseCommandLine(L"C:\\My Tools\\runner -x", exists);
    EXPECT_EQ(p.program, L"C:\\My Tools\\runner");
    EXPECT_EQ(p.arguments, L"-x");
    EXPECT_EQ(ProgramFileName(L"\"C:\\Program Files\\x.exe\""), L"x.exe");
    EXPECT_EQ(ProgramFileName(L"C:\\PROGRA~1\\TOOL.EXE"), L"TOOL.EXE");
}

TEST(StartupCommands, ProgramIsLookedForAsWindowsWouldStartIt) {
    ScratchFolder dir;
    ScratchRegistry reg{true};
    ExtraDrive network{L'W'};
    dir.WriteFile(L"My Apps\\app.exe", "MZ");
    dir.WriteFile(L"Tools\\runner.exe", "MZ");
    dir.MakeDir(L"Docs");
    ::SetEnvironmentVariableW(L"KES_STARTUP_TOOLS", (dir / L"Tools").c_str());
    {
        RegKey k = OpenKey(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\kesregistered.exe", true);
        SetString(k.get(), L"", L"%KES_STARTUP_TOOLS%\\runner.exe");
    }
    wchar_t absent = 0;   // a drive letter that names nothing
    for (wchar_t c = L'Q'; c >= L'D' && !absent; --c)
        if (!(::GetLogicalDrives() & (1u << (c - L'A')))) absent = c;
    ASSERT_NE(absent, 0);

    using P = ProgramPresence;
    struct Case {
        std::wstring command;
        P presence;
    } cases[] = {
        {L"\"" + dir / L"My Apps\\app.exe\" -min", P::Found},
        {dir / L"My Apps\\app.exe /min", P::Found},                  // unquoted, blanks in the path
        {L"\"" + dir / L"My Apps\\gone.exe\" -min", P::Missing},
        {dir / L"Gone Folder\\gone.exe", P::Missing},
        {dir / L"Tools\\runner -x", P::Found},                       // the executable extension added
        {dir / L"Tools\\nothing -x", P::Missing},
        {dir / L"Docs", P::Found},                                    // a folder opens
        {L"%KES_STARTUP_TOOLS%\\runner.exe /s", P::Found},
        {L"%KES_STARTUP_TOOLS%\\gone.exe", P::Missing},
        {L"%KES_NO_SUCH_VARIABLE%\\runner.exe", P::Unknown},
        {L"notepad.exe", P::Found},                                   // along the search path
        {L"regedit /s x.reg", P::Found},
        {L"kesregistered.exe -q", P::Found},                          // under App Paths
        {L"kes-no-such-program.exe", P::Missing},
        {L"kes-no-such-program", P::Unknown},                         // no extension: may be known otherwise
        {L"Tools\\runner.exe", P::Unknown},                           // relative
        {L"\\\\server\\share\\gone.exe", P::Unknown},
        {network.root() + L"gone.exe", P::Unknown},
        {std::wstring(1, absent) + L":\\gone.exe", P::Unknown},
        {L"\"\"", P::Unknown},                                         // a shortcut without a file target
        {L"", P::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(FindProgram(c.command), c.presence) << c.command;
    ::SetEnvironmentVariableW(L"KES_STARTUP_TOOLS", nullptr);
}
