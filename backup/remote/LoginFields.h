// What the client sends in its login reply: the user name and the room, each
// as a class-library writer string.
#pragma once

#include <QByteArray>
#include <QString>

namespace backup::remote {

// The product number at the head of the user name.
inline constexpr int kProductNumber = 37;
// The room: the password padded to 40, the unit and county marker, blanks to 140.
inline constexpr int kRoomPasswordWidth = 40;
inline constexpr int kRoomWidth = 140;

// Value type 6 and a one-byte length for ASCII up to 255 characters, type 12
// and a four-byte length for longer ASCII, otherwise type 20, a four-byte byte
// count and the UTF-8 bytes.
QByteArray writerString(const QString &text);

// "037" + the e-mail address.
QString loginUserName(const QString &email);
// The password cut or padded to 40 characters, "UNITATEA/JUDET", blanks up to 140.
QString loginRoom(const QString &password);

} // namespace backup::remote
