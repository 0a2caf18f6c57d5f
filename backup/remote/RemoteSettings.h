// What the remote copy needs from its surroundings: where the service is,
// how long to wait, and the program's folders with their free-name rule.
#pragma once

#include <QNetworkProxy>
#include <QString>

#include <functional>
#include <optional>

namespace backup::remote {

inline constexpr quint16 kServicePort = 1235;
inline constexpr int kWaitMs = 60000;    // `Asteptare`
inline constexpr int kMaxPingMs = 30000; // the client's ping period
// The largest reply accepted. The largest reply is a stored backup: ten years of a
// service's data (350 MB of tables) make an archive of about 22 MB, so 1 GiB leaves room
// for far larger services, while the offers up to the protocol's 2 GiB that only a broken
// or hostile service makes are refused before a byte is written.
inline constexpr qint64 kMaxReplyBytes = qint64(1) << 30;
// The slowest transfer a request waits for: 16 KiB a second, below any link the service
// is used over. A request ends at its deadline, however its bytes trickle in.
inline constexpr qint64 kMinBytesPerSecond = 16 * 1024;

struct RemoteSettings
{
    // The service's address file; empty means "Nu aveti internet!".
    QString addressUrl;
    quint16 port = kServicePort;
    int waitMs = kWaitMs;
    int maxPingMs = kMaxPingMs;
    qint64 maxReplyBytes = kMaxReplyBytes;
    // The proxy for the address file; none set means the system's.
    std::optional<QNetworkProxy> proxy;
    // The program folder; its "Temp" sub-folder holds the request and reply
    // files and receives the attachments.
    QString programFolder;
    // A free temporary name (prefix, extension) -> path, empty when none is free; nothing holds
    // it. When not set, the request and the reply take names claimed in tempFolder(), held while
    // they are written and read (claimTempNameIn).
    std::function<QString(const QString &prefix, const QString &ext)> freeTempName;

    QString tempFolder() const { return programFolder + QStringLiteral("/Temp"); }

    // The settings built into this program: the address URL from the build.
    static RemoteSettings builtIn(const QString &programFolder);
};

// The first usable folder/prefix+n+ext for n = 1 to 100: a name without a file,
// or one whose file could be deleted; the folder is made when missing; empty
// when none of the 100 is usable.
QString freeTempNameIn(const QString &folder, const QString &prefix, const QString &ext);

} // namespace backup::remote
