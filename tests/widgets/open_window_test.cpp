// Opening a file with the shell: a failure is said, naming the file.
#include <gtest/gtest.h>
#include "core/shellopen.h"
#include "tests/support/testenv.h"
#include "ui/dialogs.h"
#include "widgets/checkedlist.h"

TEST(OpenFileOrSay, AFailedOpenIsSaidAndASuccessfulOneIsNot) {
    ui::DialogScript dialogs;
    bool answer = false;
    std::vector<std::wstring> asked;
    ShellOpener previous = SetShellOpener([&](const std::wstring& t, const std::wstring& v, const std::wstring& p) {
        asked.push_back(v + L"|" + t + L"|" + p);
        return answer;
    });
    EXPECT_FALSE(OpenFileOrSay(L"C:\\logs\\JunkLog.txt", L"Open"));
    ASSERT_EQ(dialogs.Count(), 1u);
    EXPECT_NE(dialogs.Last().text.find(L"\"C:\\logs\\JunkLog.txt\""), std::wstring::npos);
    EXPECT_EQ(dialogs.Last().icon, ui::MsgIcon::Warning);
    answer = true;
    EXPECT_TRUE(OpenFileOrSay(L"C:\\viewer.exe", L"open", L"\"C:\\a b.tmp\""));
    EXPECT_EQ(dialogs.Count(), 1u);
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"Open|C:\\logs\\JunkLog.txt|", L"open|C:\\viewer.exe|\"C:\\a b.tmp\""}));
    SetShellOpener(previous);
}
