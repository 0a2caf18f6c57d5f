// The remembered account.
#include "backup/remote/LocalSet.h"

#include "platform/ini/IniFile.h"

namespace backup::remote {

namespace {

// Built anew for each access, so no settings object is kept between calls.
platform::IniFile localSet(const QString &programFolder)
{
    return platform::IniFile(programFolder + QStringLiteral("/Local.set"),
                             platform::IniFile::Access::OwnerOnly);
}

const QString kSection = QStringLiteral("CONST");

} // namespace

// One character that does not fit fails the whole text; no partial encoding is returned.
std::optional<QString> EncodeDigits3(const QString &text)
{
    QString out;
    out.reserve(text.size() * 3);
    for (QChar c : text) {
        // Three digits end at 999: "ș" (537) fits, "€" (8364) does not.
        if (c.unicode() > 999)
            return std::nullopt;
        // The leading zeros keep every group three digits wide, which is what DecodeDigits3() cuts
        // by: "a" is 97 and becomes "097".
        out += QStringLiteral("%1").arg(c.unicode(), 3, 10, QLatin1Char('0'));
    }
    return out;
}

// All or nothing: "097098" gives "ab", while "0970" or "09x098" gives the empty text, even where
// some groups could be read.
QString DecodeDigits3(const QString &digits)
{
    if (digits.size() % 3 != 0)
        return {};
    QString out;
    for (qsizetype i = 0; i < digits.size(); i += 3) {
        int code = 0;
        for (qsizetype j = i; j < i + 3; ++j) {
            const char16_t d = digits[j].unicode();
            // Only the ASCII digits count; other Unicode digits would break the subtraction below.
            if (d < u'0' || d > u'9')
                return {};
            code = code * 10 + (d - u'0');
        }
        out += QChar(char16_t(code));
    }
    return out;
}

QString ReadLocalSet(const QString &programFolder, const QString &section, const QString &key)
{
    return localSet(programFolder).read(section, key);
}

void WriteLocalSet(const QString &programFolder, const QString &section, const QString &key,
                   const QString &value)
{
    localSet(programFolder).write(section, key, value);
}

void RemoveLocalSet(const QString &programFolder, const QString &section, const QString &key)
{
    localSet(programFolder).remove(section, key);
}

// Both texts are encoded before either is written, so a password that cannot be encoded never
// leaves a new e-mail beside an old password.
bool RememberAccount(const QString &programFolder, const QString &email, const QString &password)
{
    const std::optional<QString> em = EncodeDigits3(email);
    const std::optional<QString> ps = EncodeDigits3(password);
    if (!em || !ps) {
        // An account remembered earlier goes too, otherwise it would come back in place of the one
        // just refused.
        RemoveLocalSet(programFolder, kSection, QStringLiteral("EM"));
        RemoveLocalSet(programFolder, kSection, QStringLiteral("PS"));
        return false;
    }
    WriteLocalSet(programFolder, kSection, QStringLiteral("EM"), *em);
    WriteLocalSet(programFolder, kSection, QStringLiteral("PS"), *ps);
    return true;
}

// The two values are decoded apart: a damaged one comes back empty without affecting the other.
std::pair<QString, QString> RememberedAccount(const QString &programFolder)
{
    return {DecodeDigits3(ReadLocalSet(programFolder, kSection, QStringLiteral("EM"))),
            DecodeDigits3(ReadLocalSet(programFolder, kSection, QStringLiteral("PS")))};
}

} // namespace backup::remote
