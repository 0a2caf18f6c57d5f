// The error codes and English texts the packet client reports, in the WinSock
// numbering the service's clients have always used.
#pragma once

#include <QAbstractSocket>
#include <QString>

namespace backup::remote {

inline constexpr int kWouldBlock = 10035;   // WSAEWOULDBLOCK: not a failure
inline constexpr int kLookupFailed = 10014; // the host name gave no IPv4 address
// A peer that broke the frame protocol: outside the WinSock table on purpose,
// so it reads "Unkown error was encountered!".
inline constexpr int kProtocolError = 20001;

// The text for a code; "Unkown error was encountered!" (sic) for codes outside the table.
QString socketErrorText(int code);

// The WinSock code closest to a Qt socket error; 0 for a peer's orderly close
// (reported as a disconnect, not as an error).
int socketErrorCode(QAbstractSocket::SocketError error);

} // namespace backup::remote
