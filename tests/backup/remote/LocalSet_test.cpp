// The remembered account in Local.set: the three-digit code, malformed
// values, the file's mode and forgetting.
#include "backup/remote/LocalSet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace backup::remote;

namespace {

TEST(DigitCode, EncodesEachCharacterAsThreeDigits)
{
    // A group is the character's code in decimal, padded with zeros to three digits: "a" is 97,
    // hence "097", and "ă" is U+0103, hence "259".
    EXPECT_EQ(EncodeDigits3(QStringLiteral("ab")), std::optional<QString>(QStringLiteral("097098")));
    // Empty text encodes to an engaged optional holding an empty string; nullopt is kept for text
    // that has no encoding.
    EXPECT_EQ(EncodeDigits3(QString()), std::optional<QString>(QString()));
    EXPECT_EQ(EncodeDigits3(QStringLiteral("ă")), std::optional<QString>(QStringLiteral("259")));
    EXPECT_EQ(EncodeDigits3(QStringLiteral("a\u03E7")), std::optional<QString>(QStringLiteral("097999")));
    EXPECT_EQ(EncodeDigits3(QStringLiteral("a\u03E8")), std::nullopt); // 1000: four digits
    EXPECT_EQ(EncodeDigits3(QStringLiteral("ș")), std::optional<QString>(QStringLiteral("537")));
}

TEST(DigitCode, DecodesOnlyWholeGroupsOfDigits)
{
    // The decoder returns a plain string, so malformed digits and empty input both come out empty.
    // A bad group spoils the whole value: "097x98" does not yield the "a" of its first group.
    struct Case
    {
        QString digits;
        QString text;
    };
    const Case cases[] = {
        {QStringLiteral("097098"), QStringLiteral("ab")},
        {QStringLiteral("259"), QStringLiteral("ă")},
        {QString(), QString()},
        {QStringLiteral("09709"), QString()},  // not a whole group
        {QStringLiteral("097x98"), QString()}, // not a digit
        {QStringLiteral("-97098"), QString()},
        {QStringLiteral(" 97098"), QString()},
        {QStringLiteral("٠٩٧"), QString()}, // digits of another script
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeDigits3(c.digits), c.text) << c.digits.toStdString();
}

TEST(LocalSetFile, RemembersPrivatelyAndForgets)
{
    QTemporaryDir program;
    const QString path = program.filePath(QStringLiteral("Local.set"));
    ASSERT_TRUE(RememberAccount(program.path(), QStringLiteral("ab@c.ro"), QStringLiteral("PAROLA")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[CONST]\r\nEM=097098064099046114111\r\nPS=080065082079076065\r\n"));
    // The mask covers the owner, group and other bits and leaves out 0x0700, Qt's bits for the
    // current user, so the comparison amounts to mode 0600.
    EXPECT_EQ(QFile::permissions(path) & QFile::Permissions(0x7077), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(RememberedAccount(program.path()),
              std::make_pair(QStringLiteral("ab@c.ro"), QStringLiteral("PAROLA")));

    // A password that cannot be written as codes is not remembered, and neither is the old one.
    EXPECT_FALSE(RememberAccount(program.path(), QStringLiteral("ab@c.ro"), QStringLiteral("PAR\u20ACOLA")));
    // U+20AC is 8364, four digits. The address could be encoded, yet it is dropped with the
    // password, so no half account stays behind.
    EXPECT_EQ(RememberedAccount(program.path()), std::make_pair(QString(), QString()));

    // The two values are decoded separately: "12" is no whole group and reads as empty, while
    // "097" beside it still gives "a".
    WriteLocalSet(program.path(), QStringLiteral("CONST"), QStringLiteral("EM"), QStringLiteral("12"));
    WriteLocalSet(program.path(), QStringLiteral("CONST"), QStringLiteral("PS"), QStringLiteral("097"));
    EXPECT_EQ(RememberedAccount(program.path()), std::make_pair(QString(), QStringLiteral("a")));
    RemoveLocalSet(program.path(), QStringLiteral("CONST"), QStringLiteral("PS"));
    // Removing one key leaves its neighbour in the section, and ReadLocalSet hands back the stored
    // digits undecoded.
    EXPECT_EQ(ReadLocalSet(program.path(), QStringLiteral("CONST"), QStringLiteral("PS")), QString());
    EXPECT_EQ(ReadLocalSet(program.path(), QStringLiteral("CONST"), QStringLiteral("EM")),
              QStringLiteral("12"));
}

} // namespace
