// The lines of one settings file in memory, with the profile-function rules
// for finding and replacing a value. Lines are kept as their raw cp1250 bytes
// so that anything this class does not touch is written back unchanged.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class IniDocument
{
public:
    // Splits at LF, dropping a CR before it; a missing last line end is fine.
    static IniDocument parse(const QByteArray &bytes);

    // The trimmed value of the first matching key of the first matching section.
    std::optional<QString> value(const QString &section, const QString &key) const;

    // Throws IniError for names or values that cannot be stored (see IniFile::write).
    void setValue(const QString &section, const QString &key, const QString &value);

    // Drops the first matching key's line, as the profile functions' key delete
    // does; false when there was none. Other lines stay as they were.
    bool removeKey(const QString &section, const QString &key);

    // Every line followed by CRLF.
    QByteArray serialize() const;

    const std::vector<std::string> &lines() const { return m_lines; }

private:
    struct Location
    {
        std::optional<std::size_t> header; // the section's "[...]" line
        std::size_t end = 0;               // one past the last non-blank line of the section
        std::optional<std::size_t> keyLine;
    };
    Location locate(const QString &section, const QString &key) const;

    std::vector<std::string> m_lines;
};

// Whole-number reading of a counter value: optional sign and decimal digits,
// within 64 bits; anything else is empty.
std::optional<std::int64_t> parseWholeNumber(const QString &text);

} // namespace platform
