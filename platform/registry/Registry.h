// The program's values under "Software\Tarvex\<product number>": the registry
// on Windows, a file in the user's configuration folder elsewhere.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

namespace platform {

// A registry value that could not be written.
class RegistryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Registry
{
public:
    // The program's own product number; 91 is another program whose data the
    // records screen imports.
    static constexpr std::uint8_t ProgramProduct = 37;

    // The string value under the product's key; empty when missing.
    // Value names are matched without regard to letter case, as in the registry.
    QString read(std::uint8_t product, const QString &name) const;

    // Creates the key when needed; throws RegistryError when the value cannot be stored.
    // The file is replaced whole or not at all (see ReplacingFile).
    void write(std::uint8_t product, const QString &name, const QString &value);
};

#ifndef Q_OS_WIN
// A key and a text value as QSettings' settings-file format holds them: the key
// percent-encoded, the value quoted and escaped, so that QSettings reads back
// exactly the text that was given.
QByteArray settingsFileKey(const QString &key);
QByteArray settingsFileValue(const QString &value);
#endif

} // namespace platform
