// The wire frame of the backup service's packet protocol and its packet ids.
// Every integer on the wire is 32-bit little-endian.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace backup::remote {

// Frame header: the total length (header included) and the packet id.
inline constexpr qint64 kFrameHeaderBytes = 8;
// The largest payload accepted for any packet but a stream block: the service
// sends short texts and empty packets, so a bigger frame is taken as garbage
// rather than buffered.
inline constexpr qint64 kMaxPacketPayload = 1 << 20;
// A stream block the program sends carries at most this many bytes.
inline constexpr qint64 kMaxBlockBytes = 65535;
// Packet texts travel one byte per character (the service reads them so); the
// name length at the end of packet 24 is a count of these bytes.
inline constexpr int kBytesPerPacketChar = 1;

// Packet ids; S = sent by the service, C = sent by the client.
namespace packet {
inline constexpr qint32 NeedMoreData = 1;        // S, C: send the next block
inline constexpr qint32 NewStream = 2;           // S, C: int32 size + description
inline constexpr qint32 DenyStream = 4;          // S, C
inline constexpr qint32 AcceptStream = 5;        // S, C
inline constexpr qint32 StopReceivingStream = 6; // S
inline constexpr qint32 StopSendingStream = 7;   // S
inline constexpr qint32 Message = 8;             // S: text
inline constexpr qint32 Ping = 9;                // S, C
inline constexpr qint32 Pong = 10;               // S, C
inline constexpr qint32 LoginReply = 11;         // C: user name and room
inline constexpr qint32 LoginRequest = 12;       // S
inline constexpr qint32 DisconnectAll = 13;      // S
inline constexpr qint32 DisconnectYou = 14;      // S
inline constexpr qint32 KickYouOut = 15;         // S
inline constexpr qint32 NameInUse = 16;          // S
inline constexpr qint32 NotLetIn = 17;           // S
inline constexpr qint32 Accept = 18;             // S: login accepted
inline constexpr qint32 StreamBlock = 19;        // S, C: block bytes
inline constexpr qint32 ReceivedStream = 20;     // S, C: the whole stream arrived
inline constexpr qint32 NameList = 21;           // S: text, one name a line
inline constexpr qint32 ClientJoin = 22;         // S: text
inline constexpr qint32 ClientLeave = 23;        // S: text
inline constexpr qint32 FromClient = 24;         // S: data, name, int32 name length
} // namespace packet

// One whole frame: header and payload.
QByteArray encodeFrame(qint32 id, const QByteArray &payload);

// Little-endian 32-bit integers as the frame carries them.
void appendInt32(QByteArray &out, qint32 value);
qint32 readInt32(const char *bytes);

} // namespace backup::remote
