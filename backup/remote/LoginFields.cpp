// Login strings.
#include "backup/remote/LoginFields.h"

#include "backup/remote/PacketProtocol.h"

#include <algorithm>

namespace backup::remote {

// "abc" becomes the bytes 6, 3 and the three letters. In the UTF-8 form the length counts bytes,
// not characters: "ă" counts as 2.
QByteArray writerString(const QString &text)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    QByteArray out;
    // 255 is the most one length byte can hold; ASCII of 256 characters takes the four-byte form.
    if (ascii && text.size() <= 255) {
        out.append(char(6));
        out.append(char(text.size()));
        out.append(text.toLatin1());
    } else if (ascii) {
        out.append(char(12));
        appendInt32(out, static_cast<qint32>(text.size()));
        out.append(text.toLatin1());
    } else {
        const QByteArray utf8 = text.toUtf8();
        out.append(char(20));
        appendInt32(out, static_cast<qint32>(utf8.size()));
        out.append(utf8);
    }
    return out;
}

QString loginUserName(const QString &email)
{
    return QStringLiteral("%1").arg(kProductNumber, 3, 10, QLatin1Char('0')) + email;
}

// Cutting the password at 40 keeps the marker at a fixed place: 40 + 14 characters, then 86 blanks
// to reach 140.
QString loginRoom(const QString &password)
{
    return (password.leftJustified(kRoomPasswordWidth, QLatin1Char(' '), true) +
            QStringLiteral("UNITATEA/JUDET"))
        .leftJustified(kRoomWidth, QLatin1Char(' '));
}

} // namespace backup::remote
