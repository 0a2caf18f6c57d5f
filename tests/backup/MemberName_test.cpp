// The bare-name rule: what an archive or a reply may call a file.
#include "backup/archive/MemberName.h"

#include <gtest/gtest.h>

using backup::isBareMemberName;
using backup::sameMemberName;

// The table pairs each name with the verdict expected, and a failure prints the name in hex
// because some hold control bytes.
TEST(MemberName, OnlyBareNamesPass)
{
    // The length limit lies between 255 and 256 bytes. The name with a zero byte needs its
    // explicit length of 3, or it would be cut to "a" and pass.
    const std::pair<QByteArray, bool> cases[] = {
        {"Facturi.dbf", true},
        {"Ixo.i", true},
        {QByteArray("\xBA"
                    "ant.dbf"),
         true}, // cp1250 s-cedilla
        {QByteArray(255, 'a'), true},
        {QByteArray(256, 'a'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"...", true},
        {"..\\x", false},
        {"../x", false},
        {"/abs", false},
        {"C:\\x", false},
        {"C:x", false},
        {"a\\b", false},
        {"a/b", false},
        {QByteArray("a\0b", 3), false},
        {"a\tb", false},
        {"a\x7F", false},
    };
    for (const auto &[name, bare] : cases)
        EXPECT_EQ(isBareMemberName(name), bare) << name.toHex().constData();
}

// Folding must follow cp1250: 0xBA and 0xAA are one letter in two cases, which an ASCII-only
// comparison would take for different names.
TEST(MemberName, DuplicatesIgnoreLetterCase)
{
    EXPECT_TRUE(sameMemberName("Facturi.dbf", "FACTURI.DBF"));
    EXPECT_TRUE(sameMemberName("\xBA"
                               "a",
                               "\xAA"
                               "A")); // s-cedilla and S-cedilla
    EXPECT_FALSE(sameMemberName("Facturi.dbf", "Facturi.dbf2"));
}
