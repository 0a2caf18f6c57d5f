// Registry values through QSettings in the platform's native format. On
// Windows the key lies under HKEY_LOCAL_MACHINE like the original program's;
// elsewhere there is no machine-wide store a user may write, so the user's own.
// There the key is a settings file, read through QSettings and written here, in
// the same format, through the checked writer: QSettings' own save renamed a
// file whose buffered write had failed over the old one.
#include "platform/registry/Registry.h"

#include "platform/file/ReplacingDevice.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QSettings>

#include <memory>

namespace platform {

namespace {

constexpr const char *organisation = "Tarvex";

std::unique_ptr<QSettings> openKey(std::uint8_t product)
{
#ifdef Q_OS_WIN
    const QSettings::Scope scope = QSettings::SystemScope;
#else
    const QSettings::Scope scope = QSettings::UserScope;
#endif
    return std::make_unique<QSettings>(QSettings::NativeFormat, scope, QString::fromLatin1(organisation),
                                       QString::number(product));
}

// The stored spelling of a value name. The Windows registry ignores letter
// case in value names; a settings file does not, so it is looked up here.
QString storedName(const QSettings &key, const QString &name)
{
    if (key.contains(name))
        return name;
    const QStringList names = key.childKeys();
    for (const QString &candidate : names)
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    return {};
}

} // namespace

QString Registry::read(std::uint8_t product, const QString &name) const
{
    const std::unique_ptr<QSettings> key = openKey(product);
    const QString stored = storedName(*key, name);
    return stored.isEmpty() ? QString() : key->value(stored).toString();
}

#ifndef Q_OS_WIN

namespace {

char hexUpper(uint value)
{
    return "0123456789ABCDEF"[value & 0xF];
}

bool isHexDigit(char32_t c)
{
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

} // namespace

QByteArray settingsFileKey(const QString &key)
{
    QByteArray out;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u == u'/')
            out += '\\';
        else if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                 u == u'_' || u == u'-' || u == u'.')
            out += char(u);
        else if (u <= 0xFF)
            out += '%' + QByteArray(1, hexUpper(u >> 4)) + hexUpper(u);
        else
            out +=
                "%U" + QByteArray(1, hexUpper(u >> 12)) + hexUpper(u >> 8) + hexUpper(u >> 4) + hexUpper(u);
    }
    return out;
}

QByteArray settingsFileValue(const QString &value)
{
    // Always between quotes, so commas, semicolons and blanks at the ends stay text; a
    // leading "@" is doubled, as QSettings marks its typed values with one.
    const QString text = value.startsWith(u'@') ? u'@' + value : value;
    QByteArray out = "\"";
    bool escapeHexDigit = false;
    for (const char32_t c : text.toUcs4()) {
        if (escapeHexDigit && isHexDigit(c)) {
            // A hex digit after "\x..." would be read as part of that escape.
            out += "\\x" + QByteArray::number(uint(c), 16);
            continue;
        }
        escapeHexDigit = false;
        switch (c) {
        case U'"': out += "\\\""; break;
        case U'\\': out += "\\\\"; break;
        case U'\n': out += "\\n"; break;
        case U'\r': out += "\\r"; break;
        case U'\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\x" + QByteArray::number(uint(c), 16);
                escapeHexDigit = true;
            } else {
                out += QString::fromUcs4(&c, 1).toUtf8();
            }
        }
    }
    return out + '"';
}

#endif

void Registry::write(std::uint8_t product, const QString &name, const QString &value)
{
    const auto failure = [&](const QString &why) {
        return RegistryError("Valoarea " + name.toStdString() + " din Software\\Tarvex\\" +
                             std::to_string(product) + " nu poate fi scrisa: " + why.toStdString());
    };
#ifdef Q_OS_WIN
    const std::unique_ptr<QSettings> key = openKey(product);
    const QString stored = storedName(*key, name);
    if (!stored.isEmpty() && stored != name)
        key->remove(stored);
    key->setValue(name, value);
    key->sync();
    if (key->status() != QSettings::NoError)
        throw failure(key->fileName());
#else
    QString fileName;
    QMap<QString, QMap<QString, QString>> groups;
    {
        const std::unique_ptr<QSettings> key = openKey(product);
        fileName = key->fileName();
        const QString stored = storedName(*key, name);
        for (const QString &path : key->allKeys()) {
            if (path == stored)
                continue;
            const qsizetype slash = path.lastIndexOf(u'/');
            groups[slash < 0 ? QString() : path.left(slash)][slash < 0 ? path : path.mid(slash + 1)] =
                key->value(path).toString();
        }
    }
    groups[QString()][name] = value;
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        throw failure(QStringLiteral("dosarul ") + QFileInfo(fileName).absolutePath() +
                      QStringLiteral(" nu poate fi creat"));
    // The lock QSettings takes for the same file, so that neither loses the other's value.
    QLockFile lock(fileName + QStringLiteral(".lock"));
    if (!lock.lock())
        throw failure(QStringLiteral("fisierul ") + fileName + QStringLiteral(" este blocat"));
    QByteArray bytes;
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        if (!bytes.isEmpty())
            bytes += '\n';
        bytes += '[' + (group.key().isEmpty() ? QByteArray("General") : settingsFileKey(group.key())) + "]\n";
        for (auto entry = group->cbegin(); entry != group->cend(); ++entry)
            bytes += settingsFileKey(entry.key()) + '=' + settingsFileValue(entry.value()) + '\n';
    }
    QString error;
    if (!replaceFile(fileName, bytes, &error))
        throw RegistryError(error.toStdString());
#endif
}

} // namespace platform
