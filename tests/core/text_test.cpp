#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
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

// Sort keys order texts exactly as the comparison does: every pair of texts drawn from letters
// in both cases, digits, the punctuation the comparison treats specially (hyphen, apostrophe),
// accented and combining letters, ligatures, other scripts and a no-break space, with equal
// texts in another letter case among them.
TEST(CompareTextLocale, SortKeysCompareAsTheTextsDo) {
    const std::wstring pool =
        L"aAbBzZ019_-'.,~!#$%&()[]{}+=; \u00e9\u00c9\u00e8\u00fc\u00dc\u00df\u00e6\u00f8\u00c5\u00f1\u0153"
        L"\u4e2d\u6587\u0410\u0430\u05d0\u00a0\u2013\u2019\u00bd\u00b2\u0301";
    uint32_t seed = 20261213;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    std::vector<std::wstring> texts{L"a", L"A", L"a-b", L"ab", L"a'b", L"co-op", L"coop", L"file10", L"file9"};
    while (texts.size() < 400) {
        std::wstring t;
        if (next() % 4 == 0) {
            t = texts[next() % texts.size()];
            t = next() % 2 ? UpperCase(t) : LowerCase(t);
        } else {
            for (size_t n = 1 + next() % 10; n > 0; --n) t += pool[next() % pool.size()];
        }
        texts.push_back(t);
    }
    std::vector<std::string> keys(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) ASSERT_TRUE(LocaleSortKey(texts[i].data(), texts[i].size(), keys[i]));
    int differ = 0;
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = 0; j < texts.size(); ++j) {
            const int byText = CompareTextLocale(texts[i], texts[j]);
            const int byKey = keys[i].compare(keys[j]);
            if ((byText > 0) - (byText < 0) != (byKey > 0) - (byKey < 0) && ++differ <= 5)
                ADD_FAILURE() << "pair " << i << ", " << j << ": comparison " << byText << ", keys " << byKey;
        }
    EXPECT_EQ(differ, 0);
    std::string none;
    EXPECT_FALSE(LocaleSortKey(L"", 0, none));
    // A text longer than the first guess at its key's size.
    std::wstring longText(5000, L'\u00e9');
    std::string key;
    ASSERT_TRUE(LocaleSortKey(longText.data(), longText.size(), key));
    std::string shorter;
    ASSERT_TRUE(LocaleSortKey(longText.data(), longText.size() - 1, shorter));
    EXPECT_GT(key, shorter);
}
