#include <gtest/gtest.h>
#include "tests/support/testenv.h"
#include "ui/dialogs.h"
#include "widgets/checkedlist.h"

TEST(Files, ValidFileNameNamesTheNineCharacters) {
    ui::DialogScript dialogs;
    EXPECT_TRUE(IsValidFileName(L"My Program 2", L"Label"));
    EXPECT_EQ(dialogs.Count(), 0u);
    EXPECT_FALSE(IsValidFileName(L"a/b", L"You may not use the following characters in this type of entry's description"));
    EXPECT_FALSE(IsValidFileName(L"say \"hi\"", L"L"));
    ASSERT_EQ(dialogs.Count(), 2u);
    EXPECT_EQ(dialogs.Seen()[0].text,
              L"You may not use the following characters in this type of entry's description: \\ / : * ? \" < > |");
}
