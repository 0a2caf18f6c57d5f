// Settings files through IniFile, registry values through Registry.
#include "frame/core/SettingsStore.h"

#include "platform/ini/IniFile.h"
#include "platform/system/FileCase.h"

#include <utility>

namespace frame {

namespace {

const QString IndexSection = QStringLiteral("INDEX");

} // namespace

SettingsStore::SettingsStore(QString dataFolder, QString localDataFolder)
    : m_dataFolder(std::move(dataFolder)), m_localDataFolder(std::move(localDataFolder))
{
}

QString SettingsStore::sharedPath() const
{
    return platform::fileInFolder(m_dataFolder, FileName);
}

QString SettingsStore::localPath() const
{
    return platform::fileInFolder(m_localDataFolder, FileName);
}

QString SettingsStore::ReadSharedIni(const QString &section, const QString &key) const
{
    return platform::IniFile(sharedPath()).read(section, key);
}

void SettingsStore::WriteSharedIni(const QString &section, const QString &key, const QString &value)
{
    platform::IniFile(sharedPath()).write(section, key, value);
}

QString SettingsStore::ReadLocalIni(const QString &section, const QString &key) const
{
    return platform::IniFile(localPath()).read(section, key);
}

void SettingsStore::WriteLocalIni(const QString &section, const QString &key, const QString &value)
{
    platform::IniFile(localPath()).write(section, key, value);
}

std::int64_t SettingsStore::NextID(const QString &key, std::int64_t count)
{
    return platform::IniFile(sharedPath()).takeNext(IndexSection, key, count);
}

std::int64_t SettingsStore::ReadIndex(const QString &key) const
{
    return platform::IniFile(sharedPath()).readCounter(IndexSection, key);
}

void SettingsStore::WriteIndex(const QString &key, const QString &value)
{
    WriteSharedIni(IndexSection, key, value);
}

void SettingsStore::WriteIndex(const QString &key, std::int64_t value)
{
    WriteIndex(key, QString::number(value));
}

QString SettingsStore::ReadRegistry(std::uint8_t product, const QString &name) const
{
    return m_registry.read(product, name);
}

void SettingsStore::WriteRegistry(std::uint8_t product, const QString &name, const QString &value)
{
    m_registry.write(product, name, value);
}

} // namespace frame
