#include <gtest/gtest.h>
#include <string>
#include "core/text.h"

// UTF-8 both ways, ASCII and not, mixed in one text: every character kept, byte for byte.
TEST(CodePages, Utf8KeepsEveryCharacter) {
    struct Case {
        std::wstring text;
        std::string bytes;
    } cases[] = {
        {L"", ""},
        {L"plain.txt", "plain.txt"},
        {L"caf\u00e9", "caf\xC3\xA9"},
        {L"\u03b1\u03c1\u03c7\u03b5\u03af\u03bf.txt", "\xCE\xB1\xCF\x81\xCF\x87\xCE\xB5\xCE\xAF\xCE\xBF.txt"},
        {L"a\u20ac b", "a\xE2\x82\xAC b"},
        {L"\U0001F600", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUtf8(c.text), c.bytes);
        EXPECT_EQ(FromUtf8(c.bytes), c.text);
        EXPECT_EQ(FromUtf8(c.bytes.data(), c.bytes.size()), c.text);
    }
    // A length, not a terminator, ends the bytes.
    EXPECT_EQ(FromUtf8("ab\xCE\xB1" "cd", 4), L"ab\u03b1");
}

// The ANSI code page: ASCII as it stands, a character the code page lacks as one replacement
// byte, and the bytes back as the same text.
TEST(CodePages, AnsiKeepsAsciiAndReplacesWhatTheCodePageLacks) {
    EXPECT_EQ(ToAnsi(L""), "");
    EXPECT_EQ(ToAnsi(L"Log line 1"), "Log line 1");
    EXPECT_EQ(FromAnsi(std::string("Log line 1")), L"Log line 1");
    EXPECT_EQ(FromAnsi("abc", 2), L"ab");
    std::string greek = ToAnsi(L"a\u03b1b");
    ASSERT_EQ(greek.size(), 3u);
    EXPECT_EQ(greek.front(), 'a');
    EXPECT_EQ(greek.back(), 'b');
    EXPECT_EQ(FromAnsi(ToAnsi(L"r\u00e9sum\u00e9")), L"r\u00e9sum\u00e9");
}
