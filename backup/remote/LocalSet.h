// `Local.set` in the program folder: the remembered remote-copy account, each
// character kept as its three-digit decimal code.
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace backup::remote {

// Each UTF-16 code as three digits ("ab" -> "097098"); nullopt when a code
// is above 999 and cannot be written so.
std::optional<QString> EncodeDigits3(const QString &text);
// The reverse; a text that is not groups of three digits gives the empty text.
QString DecodeDigits3(const QString &digits);

// Section/key access to `Local.set`, which is written readable by its owner only.
QString ReadLocalSet(const QString &programFolder, const QString &section, const QString &key);
void WriteLocalSet(const QString &programFolder, const QString &section, const QString &key,
                   const QString &value);
void RemoveLocalSet(const QString &programFolder, const QString &section, const QString &key);

// `EM` and `PS` of section `CONST`. Remembering fails (false, and nothing is
// left remembered) when a character cannot be encoded. Throws IniError when
// the file cannot be written.
bool RememberAccount(const QString &programFolder, const QString &email, const QString &password);
std::pair<QString, QString> RememberedAccount(const QString &programFolder);

} // namespace backup::remote
