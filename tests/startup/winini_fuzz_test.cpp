// Win.ini's "Run" and "Load" lines after damage (any program or person may edit the file): each
// program of a line is read whole, as it stands in the line, and can be taken out alone.
#include <gtest/gtest.h>
#include <algorithm>
#include "core/errors.h"
#include "tests/support/mutate.h"
#include "tests/support/testenv.h"
#include "tools/startup/engine/startupcmd.h"
#include "tools/startup/engine/startupitems.h"

using namespace kestest;

namespace {

const std::string kLines[] = {
    "C:\\WINDOWS\\a.exe \"C:\\Program Files\\App\\b.exe\" /min c.exe",
    "\"C:\\Program Files\\Tool\\t.exe\"/quiet  d:\\x\\y.com -s   e.bat",
    "C:\\Progra~1\\Long\\z.exe",
};

bool NoFile(const std::wstring&) { return false; }

}  // namespace

TEST(WinIniFuzz, DamagedLinesGiveWholeProgramsThatCanBeTakenOutAlone) {
    std::vector<std::string> samples(std::begin(kLines), std::end(kLines));
    FuzzSamples(samples, 18, 3000, [&](const std::string& damaged, Mutator& m) {
        // What the profile functions hand over: one line, up to its end.
        std::wstring line = Widen(damaged.substr(0, damaged.find_first_of(std::string("\r\n\0", 3))));
        if (line.empty() && !damaged.empty()) line.assign(damaged.begin(), damaged.begin() + std::min<size_t>(damaged.size(), 300));
        std::vector<IniCommand> commands = SplitIniCommands(line, NoFile);
        size_t last = 0;
        for (const IniCommand& c : commands) {
            ASSERT_LE(c.start + c.length, line.size()) << m.Last();
            EXPECT_GE(c.start, last) << m.Last();
            EXPECT_EQ(c.text, line.substr(c.start, c.length)) << m.Last();
            EXPECT_FALSE(c.text.empty()) << m.Last();
            last = c.start + c.length;
        }
        if (commands.empty()) return;
        // The first program with the chosen text goes, with blanks beside it; every other
        // character of the line stays where it was.
        const std::wstring text = commands[m.Below(static_cast<uint32_t>(commands.size()))].text;
        const IniCommand& one = *std::find_if(commands.begin(), commands.end(), [&](const IniCommand& c) { return c.text == text; });
        EXPECT_TRUE(HasIniCommand(line, one.text, NoFile)) << m.Last();
        std::wstring less = line;
        ASSERT_TRUE(RemoveIniCommand(less, one.text, NoFile)) << m.Last();
        auto noBlanks = [](std::wstring t) {
            t.erase(std::remove_if(t.begin(), t.end(), [](wchar_t c) { return c == L' ' || c == L'\t'; }), t.end());
            return t;
        };
        EXPECT_EQ(noBlanks(less), noBlanks(line.substr(0, one.start) + line.substr(one.start + one.length)))
            << m.Last() << " removing " << Narrow(one.text);
    });
}

// The whole file damaged: the startup manager lists what it can read from it and nothing else.
TEST(WinIniFuzz, DamagedFileListsWhatItCanRead) {
    ScratchRegistry reg(true);
    ScratchFolder dir;
    StartupConfig config = StartupConfig::Standard(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, dir / L"win.ini", dir / L"StartUp",
                                                   dir / L"prog\\StartUp\\Disabled");
    StartupEngine engine(config);
    std::string sample = "[windows]\r\nrun=" + kLines[0] + "\r\nload=" + kLines[2] + "\r\nDevice=x\r\n\r\n[SS_Disabled]\r\nrun=" +
                         kLines[1] + "\r\n[Other]\r\na=b\r\n";
    const std::wstring ini = dir / L"win.ini";
    FuzzSamples({sample}, 19, 250, [&](const std::string& damaged, Mutator& m) {
        WriteTextFile(ini, damaged);
        std::vector<StartupRow> rows;
        try {
            rows = engine.ReadAll();
        } catch (const KesError& e) {
            ADD_FAILURE() << m.Last() << ": " << Narrow(e.message());
        }
        for (const StartupRow& r : rows) {
            if (engine.Place(r.place).kind != PlaceKind::WinIni) continue;
            EXPECT_FALSE(r.command.empty()) << m.Last();
            EXPECT_EQ(r.command.find(L'\0'), std::wstring::npos) << m.Last();
        }
    }, 3000);
}
