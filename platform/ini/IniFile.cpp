// Settings file access: one open, one operation, one close per call.
#include "platform/ini/IniFile.h"

#include "platform/ini/IniDocument.h"
#include "platform/ini/SettingsLock.h"

#include "platform/file/ReplacingDevice.h"

#include <QFile>

#include <algorithm>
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

QByteArray bytesForWriting(const QString &path)
{
    std::optional<QByteArray> bytes = readBytes(path);
    if (!bytes)
        throw IniError("Fisierul de setari " + path.toStdString() +
                       " nu poate fi citit: rescrierea lui i-ar pierde continutul");
    return std::move(*bytes);
}

IniDocument loadForWriting(const QString &path)
{
    return IniDocument::parse(bytesForWriting(path));
}

void save(const QString &path, const IniDocument &doc, IniFile::Access access)
{
    // A new file written in full, checked, forced to disk and then renamed over
    // the old one: readers that take no lock see the old or the new content,
    // and a full disk leaves the old file as it was. A private file is private
    // from its first byte.
    const platform::ReplacingFile::Options options{access == IniFile::Access::OwnerOnly
                                                       ? platform::ReplacingFile::Access::OwnerOnly
                                                       : platform::ReplacingFile::Access::Shared};
    QString error;
    if (!platform::replaceFile(path, doc.serialize(), &error, options))
        throw IniError(error.toStdString());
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
    const QByteArray bytes = bytesForWriting(m_path);
    IniDocument doc = IniDocument::parse(bytes);
    doc.setValue(section, key, value);
    // A value written again as it stands (the next number a run proposed, the series it used)
    // leaves the shared file as it is: replacing it would only force the same bytes to disk. A
    // private file is written all the same, which also makes it private again.
    if (m_access == Access::Shared && !bytes.isEmpty() && doc.serialize() == bytes)
        return;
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
        throw IniError("Un contor da cel putin un numar");
    SettingsLock lock(lockPath());
    IniDocument doc = loadForWriting(m_path);
    const std::int64_t id = takeNext(doc, section, key, count, m_path);
    save(m_path, doc, m_access);
    return id;
}

std::int64_t IniFile::takeNext(IniDocument &doc, const QString &section, const QString &key,
                               std::int64_t count, const QString &path, std::int64_t floor)
{
    if (count < 1)
        throw IniError("Un contor da cel putin un numar");
    const std::optional<QString> stored = doc.value(section, key);
    const std::int64_t id = std::max(stored ? parseWholeNumber(*stored).value_or(1) : 1, floor);
    if (id > std::numeric_limits<std::int64_t>::max() - count)
        throw IniError("Contorul " + key.toStdString() + " din fisierul de setari " + path.toStdString() +
                       " a ajuns la cea mai mare valoare");
    doc.setValue(section, key, QString::number(id + count));
    return id;
}

} // namespace platform
