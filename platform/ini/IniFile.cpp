// Settings file access: one open, one operation, one close per call.
#include "platform/ini/IniFile.h"

#include "platform/ini/IniDocument.h"
#include "platform/ini/SettingsLock.h"

#include <QFile>
#include <QSaveFile>

#include <limits>
#include <utility>

namespace platform {

namespace {

// The whole file, or nothing when it does not exist. A file that exists but
// cannot be read is an error for writers: rewriting it would lose its content.
std::optional<QByteArray> readBytes(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

IniDocument load(const QString &path)
{
    const std::optional<QByteArray> bytes = readBytes(path);
    return bytes ? IniDocument::parse(*bytes) : IniDocument();
}

IniDocument loadForWriting(const QString &path)
{
    const std::optional<QByteArray> bytes = readBytes(path);
    if (!bytes)
        throw IniError("Cannot read the settings file " + path.toStdString());
    return IniDocument::parse(*bytes);
}

void save(const QString &path, const IniDocument &doc, IniFile::Access access)
{
    // A new file written in full, then renamed over the old one: readers that
    // take no lock see the old or the new content, never an empty file. A
    // private file gets its mode before any byte is written into it.
    QSaveFile file(path);
    const QByteArray bytes = doc.serialize();
    const bool opened = file.open(QIODevice::WriteOnly);
    const bool modeSet = access == IniFile::Access::Shared ||
                         (opened && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    if (!opened || !modeSet || file.write(bytes) != bytes.size() || !file.commit())
        throw IniError("Cannot write the settings file " + path.toStdString() + ": " +
                       file.errorString().toStdString());
}

} // namespace

IniFile::IniFile(QString path, Access access) : m_path(std::move(path)), m_access(access) {}

QString IniFile::lockPath() const
{
    return m_path + QStringLiteral(".lck");
}

QString IniFile::read(const QString &section, const QString &key, const QString &defaultValue) const
{
    return load(m_path).value(section, key).value_or(defaultValue);
}

void IniFile::write(const QString &section, const QString &key, const QString &value)
{
    SettingsLock lock(lockPath());
    IniDocument doc = loadForWriting(m_path);
    doc.setValue(section, key, value);
    save(m_path, doc, m_access);
}

void IniFile::remove(const QString &section, const QString &key)
{
    SettingsLock lock(lockPath());
    IniDocument doc = loadForWriting(m_path);
    if (doc.removeKey(section, key))
        save(m_path, doc, m_access);
}

std::int64_t IniFile::readCounter(const QString &section, const QString &key) const
{
    return parseWholeNumber(read(section, key)).value_or(1);
}

std::int64_t IniFile::takeNext(const QString &section, const QString &key, std::int64_t count)
{
    if (count < 1)
        throw IniError("A counter hands out at least one id");
    SettingsLock lock(lockPath());
    IniDocument doc = loadForWriting(m_path);
    const std::optional<QString> stored = doc.value(section, key);
    const std::int64_t id = stored ? parseWholeNumber(*stored).value_or(1) : 1;
    if (id > std::numeric_limits<std::int64_t>::max() - count)
        throw IniError("The counter " + key.toStdString() + " of the settings file " + m_path.toStdString() +
                       " is at its largest value");
    doc.setValue(section, key, QString::number(id + count));
    save(m_path, doc, m_access);
    return id;
}

} // namespace platform
