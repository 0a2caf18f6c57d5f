// The service's address file on its web host: one GET, then the first line
// of a short text.
#pragma once

#include "backup/remote/RemoteSettings.h"

#include <QByteArray>
#include <QString>

namespace backup::remote {

// The address file is a line or two; anything longer is not it.
inline constexpr qint64 kMaxAddressFileBytes = 4096;

// The address in the file's text: the whole text trimmed, then (each line
// followed by CR LF) 7 to 20 characters long; its first line. Empty otherwise.
QString addressFromText(const QByteArray &body);

// The outcome of one GET: 0 the body arrived, 2 no connection (no answer, a
// status other than 200, a read error, or a body over the cap).
struct HttpGetResult
{
    int result = 2;
    QByteArray body;
};

// One GET with the agent "Roruvizu", always from the network ("Cache-Control:
// no-cache"), through the settings' proxy; it gives up after settings.waitMs.
HttpGetResult HttpGet(const QString &url, const RemoteSettings &settings);

} // namespace backup::remote
