// Registry values through QSettings in the platform's native format. On
// Windows the key lies under HKEY_LOCAL_MACHINE like the original program's;
// elsewhere there is no machine-wide store a user may write, so the user's own.
#include "platform/registry/Registry.h"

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

void Registry::write(std::uint8_t product, const QString &name, const QString &value)
{
    const std::unique_ptr<QSettings> key = openKey(product);
    const QString stored = storedName(*key, name);
    if (!stored.isEmpty() && stored != name)
        key->remove(stored);
    key->setValue(name, value);
    key->sync();
    if (key->status() != QSettings::NoError)
        throw RegistryError("Cannot write the registry value " + name.toStdString() +
                            " under Software\\Tarvex\\" + std::to_string(product) + " (" +
                            key->fileName().toStdString() + ")");
}

} // namespace platform
