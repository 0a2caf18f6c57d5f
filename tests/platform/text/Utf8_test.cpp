// UTF-8 and UTF-16 conversions: the Romanian letters, characters beyond the
// basic plane, and what happens to bytes and units that do not convert.
#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Utf8, RoundTripsThroughUtf16)
{
    const char *texts[] = {
        "", "abc", "Ștefan Țăranu, Brăila", "Ş ş Ţ ţ â î", "€ 12,50", "\xF0\x9F\x92\xA7 apă"};
    for (const char *text : texts) {
        const std::u16string wide = utf8ToUtf16(text);
        EXPECT_EQ(utf16ToUtf8(wide), text);
    }
    EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x92\xA7"), std::u16string({0xD83D, 0xDCA7}));
}

TEST(Utf8, WhatDoesNotConvertBecomesTheReplacementCharacter)
{
    struct Case
    {
        std::string utf8;
        std::u16string wide;
    };
    const Case cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},                           // a byte that never starts a sequence
        {"\xC3", u"\uFFFD"},                     // a sequence cut at the end
        {"\xC0\xAF", u"\uFFFD\uFFFD"},           // an overlong form of "/"
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // a surrogate written as UTF-8
    };
    for (const Case &c : cases)
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.wide);
    EXPECT_EQ(utf16ToUtf8(std::u16string({u'x', 0xD800})), "x\xEF\xBF\xBD");
    EXPECT_EQ(utf16ToUtf8(std::u16string({0xDC00, u'y'})), "\xEF\xBF\xBDy");
}

TEST(Utf8, NextLeavesThePositionOnAMalformedSequence)
{
    std::size_t pos = 1;
    char32_t c = 0;
    EXPECT_FALSE(nextUtf8("a\xE2\x82", pos, c));
    EXPECT_EQ(pos, 1u);
    EXPECT_TRUE(nextUtf8("a\xE2\x82\xAC", pos, c));
    EXPECT_EQ(c, U'€');
    EXPECT_EQ(pos, 4u);
    EXPECT_FALSE(nextUtf8("a", pos, c));
}
