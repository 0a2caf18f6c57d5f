// The program's registry values, kept in a scratch configuration folder.
#include "platform/registry/Registry.h"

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
    EXPECT_EQ(registry.read(Registry::ProgramProduct, QStringLiteral("CALE")), QString());

    registry.write(Registry::ProgramProduct, QStringLiteral("CALE"), QStringLiteral("/opt/quenta"));
    registry.write(Registry::ProgramProduct, QStringLiteral("VER"), QStringLiteral("Ixo – Apă şi Canal 4.2"));
    registry.write(Registry::ProgramProduct, QStringLiteral("CALESALVARI"), QStringLiteral("-"));
    registry.write(91, QStringLiteral("CALE"), QStringLiteral("C:\\Alt\\Program"));

    Registry later; // a new start reads what the last one wrote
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
    registry.write(37, QStringLiteral("ERORI"), QString());
    EXPECT_EQ(registry.read(37, QStringLiteral("erori")), QString());

    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarvex"),
                  QStringLiteral("37"));
    EXPECT_EQ(raw.childKeys(), QStringList{QStringLiteral("ERORI")}) << "one value, not two spellings";
}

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

} // namespace
