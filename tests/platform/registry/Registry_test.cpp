// The program's registry values, kept in a scratch configuration folder.
#include "platform/registry/Registry.h"

#include "FullDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

using platform::Registry;
using platform::RegistryError;

namespace {

class RegistryTest : public ::testing::Test
{
protected:
    // The path is a setting of the whole process and affects objects made after the call, so it
    // has to be set before a test builds its Registry. Each test points it at its own folder,
    // which keeps the user's real configuration out of reach.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    }
    QTemporaryDir dir;
};

TEST_F(RegistryTest, ValuesLiveUnderTheProductKey)
{
    Registry registry;
    // A value that was never written reads as an empty string, not as an error.
    EXPECT_EQ(registry.read(Registry::ProgramProduct, QStringLiteral("CALE")), QString());

    registry.write(Registry::ProgramProduct, QStringLiteral("CALE"), QStringLiteral("/opt/quenta"));
    registry.write(Registry::ProgramProduct, QStringLiteral("VER"), QStringLiteral("Ixo – Apă şi Canal 4.2"));
    registry.write(Registry::ProgramProduct, QStringLiteral("CALESALVARI"), QStringLiteral("-"));
    // The same value name under another product number must stay apart from the first one.
    registry.write(91, QStringLiteral("CALE"), QStringLiteral("C:\\Alt\\Program"));

    Registry later; // a new start reads what the last one wrote
    // Written under ProgramProduct and read under 37, so this also holds the constant to that
    // number, which decides the name of the file checked below.
    EXPECT_EQ(later.read(37, QStringLiteral("CALE")), QStringLiteral("/opt/quenta"));
    EXPECT_EQ(later.read(37, QStringLiteral("VER")), QStringLiteral("Ixo – Apă şi Canal 4.2"));
    EXPECT_EQ(later.read(37, QStringLiteral("CALESALVARI")), QStringLiteral("-"));
    EXPECT_EQ(later.read(91, QStringLiteral("CALE")), QStringLiteral("C:\\Alt\\Program"));
    EXPECT_EQ(later.read(37, QStringLiteral("Erori")), QString());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Tarvex/37.conf"))));
}

TEST_F(RegistryTest, ValueNamesIgnoreLetterCase)
{
    Registry registry;
    registry.write(37, QStringLiteral("Erori"), QStringLiteral("abc"));
    EXPECT_EQ(registry.read(37, QStringLiteral("ERORI")), QStringLiteral("abc"));
    // Writing an empty text does not delete the value: its name is still listed below, in the
    // spelling of the latest write.
    registry.write(37, QStringLiteral("ERORI"), QString());
    EXPECT_EQ(registry.read(37, QStringLiteral("erori")), QString());

    // Reads the key file directly because Registry ignores letter case and would hide a second
    // spelling, while QSettings tells the two apart in such files.
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarvex"),
                  QStringLiteral("37"));
    EXPECT_EQ(raw.childKeys(), QStringList{QStringLiteral("ERORI")}) << "one value, not two spellings";
}

// The obstacle is a plain file rather than a permission, so it stops root as well. Writing throws,
// while reading a key that cannot be reached gives an empty string, as for a missing value.
TEST_F(RegistryTest, AValueThatCannotBeStoredIsAnError)
{
    // A file where the key's folder should be: nothing can be written below it.
    QFile blocker(dir.filePath(QStringLiteral("Tarvex")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Registry registry;
    EXPECT_THROW(registry.write(37, QStringLiteral("CALE"), QStringLiteral("/x")), RegistryError);
    EXPECT_EQ(registry.read(37, QStringLiteral("CALE")), QString());
}

// The key file is written by us and read by QSettings: every text must come back as it went.
TEST_F(RegistryTest, EveryTextReadsBackAsItWasWritten)
{
    const QString values[] = {
        QString(),
        QStringLiteral("simplu"),
        QStringLiteral("C:\\Program Files\\Ixo\\"),
        QStringLiteral("/home/ana/Salvari Ixo"),
        QStringLiteral("a,b;c=d"),
        QStringLiteral("  blanks at both ends  "),
        QStringLiteral("\"quoted\" and 'single'"),
        QStringLiteral("@ByteArray(not a byte array)"),
        QStringLiteral("@@"),
        QStringLiteral("#not a comment ;nor this"),
        QStringLiteral("line one\nline two\r\ttab"),
        QString::fromUtf16(u"nul\0inside\u0001\u001fA\u007fB", 15),
        QStringLiteral("\u0001F"), // a control character before a hex digit
        QStringLiteral("Ap\u0103 \u015fi Canal \u20ac"),
        QString::fromUcs4(U"\U0001F600 emoji"),
        QStringLiteral("[General]"),
    };
    Registry registry;
    // A neighbour value that is not written again: each rewrite of the file in the loop has to
    // carry it along unchanged.
    registry.write(37, QStringLiteral("CALE"), QStringLiteral("/opt/quenta"));
    for (const QString &value : values) {
        SCOPED_TRACE(value.toStdString());
        registry.write(37, QStringLiteral("Erori"), value);
        EXPECT_EQ(Registry().read(37, QStringLiteral("Erori")), value);
        // Made anew in each round so that it parses the file as it stands now. An unquoted
        // "a,b;c=d" would be read as a list, whose toString is empty, so this check shows whether
        // the quoting is right.
        QSettings raw(dir.filePath(QStringLiteral("Tarvex/37.conf")), QSettings::IniFormat);
        EXPECT_EQ(raw.value(QStringLiteral("Erori")).toString(), value);
        EXPECT_EQ(raw.value(QStringLiteral("CALE")).toString(), QStringLiteral("/opt/quenta"));
    }
}

TEST_F(RegistryTest, AFullDiskKeepsTheKeyAsItWas)
{
    Registry registry;
    registry.write(37, QStringLiteral("CALE"), QStringLiteral("/opt/quenta"));
    registry.write(37, QStringLiteral("VER"), QStringLiteral("Ixo 2.63"));
    QFile file(dir.filePath(QStringLiteral("Tarvex/37.conf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // The limit of 10 bytes is less than the new value alone needs. The code is 0 if the write
    // went through, 1 for an accepted message and 2 for any other RegistryError.
    const int code = quenta_test::runWithFileLimit(10, [&] {
        try {
            Registry().write(37, QStringLiteral("CALESALVARI"), QStringLiteral("/home/ana/Salvari_Ixo"));
            return 0;
        } catch (const RegistryError &e) {
            // The lock file, or the key file itself, is refused: either way it is said.
            const QString text = QString::fromUtf8(e.what());
            return text.contains(QStringLiteral("nu a putut fi scris")) ||
                           text.startsWith(QStringLiteral(
                               "Valoarea CALESALVARI din Software\\Tarvex\\37 nu poate fi scrisa"))
                       ? 1
                       : 2;
        }
    });
    EXPECT_EQ(code, 1);
    // Opened again by name, so it reads whatever file now stands at the path, even if another one
    // was moved into its place.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

} // namespace
