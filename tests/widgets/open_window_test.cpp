// Opening a file with the shell: a failure is said, naming the file and the reason; a text file
// the shell cannot open goes to the system's text editor.
#include <gtest/gtest.h>
#include "core/errors.h"
#include "core/shellopen.h"
#include "tests/support/testenv.h"
#include "ui/dialogs.h"
#include "widgets/checkedlist.h"

namespace {
// Records every open and answers from a list of reasons (0: opened), one per call.
struct FakeShell {
    std::vector<std::wstring> asked;
    std::vector<DWORD> answers;
    ShellOpener previous;
    FakeShell() {
        previous = SetShellOpener([this](const std::wstring& t, const std::wstring& v, const std::wstring& p) {
            asked.push_back(v + L"|" + t + L"|" + p);
            DWORD code = asked.size() <= answers.size() ? answers[asked.size() - 1] : 0;
            ::SetLastError(code);
            return code == 0;
        });
    }
    ~FakeShell() { SetShellOpener(previous); }
};
bool Has(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }
}  // namespace

TEST(OpenFileOrSay, AFailedOpenIsSaidWithItsReasonAndASuccessfulOneIsNot) {
    ui::DialogScript dialogs;
    FakeShell shell;
    shell.answers = {ERROR_NO_ASSOCIATION, 0};
    EXPECT_FALSE(OpenFileOrSay(L"C:\\logs\\JunkLog.txt", L"Open"));
    ASSERT_EQ(dialogs.Count(), 1u);
    EXPECT_TRUE(Has(dialogs.Last().text, L"\"C:\\logs\\JunkLog.txt\"")) << dialogs.Last().text;
    EXPECT_TRUE(Has(dialogs.Last().text, SystemErrorText(ERROR_NO_ASSOCIATION))) << dialogs.Last().text;
    EXPECT_EQ(dialogs.Last().icon, ui::MsgIcon::Warning);
    EXPECT_TRUE(OpenFileOrSay(L"C:\\viewer.exe", L"open", L"\"C:\\a b.tmp\""));
    EXPECT_EQ(dialogs.Count(), 1u);
    EXPECT_EQ(shell.asked,
              (std::vector<std::wstring>{L"Open|C:\\logs\\JunkLog.txt|", L"open|C:\\viewer.exe|\"C:\\a b.tmp\""}));
}

// A report or log: its own program, else the text editor of the Windows folder; what failed is said.
TEST(OpenTextFileOrSay, FallsBackToTheTextEditorAndSaysWhyWhenThatFailsToo) {
    kestest::ScratchFolder dir;
    std::wstring report = dir.WriteFile(L"my report.txt", "changes\r\n");
    std::wstring gone = dir / L"gone.txt";
    const std::wstring editor = SystemTextEditor();
    ASSERT_TRUE(Has(editor, L"\\notepad.exe"));
    const std::wstring byShell = L"open|" + report + L"|", byEditor = L"open|" + editor + L"|\"" + report + L"\"";
    struct Case {
        const char* name;
        std::wstring file;
        std::vector<DWORD> answers;
        bool opened;
        std::vector<std::wstring> asked;
        std::vector<DWORD> reasonsSaid;
    };
    const Case cases[] = {
        {"associated program", report, {0}, true, {byShell}, {}},
        {"no association: the editor", report, {ERROR_NO_ASSOCIATION, 0}, true, {byShell, byEditor}, {}},
        {"both fail", report, {ERROR_NO_ASSOCIATION, ERROR_FILE_NOT_FOUND}, false, {byShell, byEditor},
         {ERROR_NO_ASSOCIATION, ERROR_FILE_NOT_FOUND}},
        {"file gone: no editor", gone, {ERROR_FILE_NOT_FOUND}, false, {L"open|" + gone + L"|"}, {ERROR_FILE_NOT_FOUND}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::DialogScript dialogs;
        FakeShell shell;
        shell.answers = c.answers;
        EXPECT_EQ(OpenTextFileOrSay(c.file), c.opened);
        EXPECT_EQ(shell.asked, c.asked);
        if (c.reasonsSaid.empty()) {
            EXPECT_EQ(dialogs.Count(), 0u);
            continue;
        }
        ASSERT_EQ(dialogs.Count(), 1u);
        const std::wstring& text = dialogs.Last().text;
        EXPECT_TRUE(Has(text, L"\"" + c.file + L"\"")) << text;
        for (DWORD code : c.reasonsSaid) EXPECT_TRUE(Has(text, SystemErrorText(code))) << text;
        EXPECT_EQ(Has(text, editor), c.reasonsSaid.size() > 1) << text;
    }
}
