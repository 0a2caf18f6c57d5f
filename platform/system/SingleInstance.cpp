// The claim is decided by a lock file, not by the socket: two programs started
// at the same moment could otherwise both find no server and both listen. The
// lock file names its owner's process, so a crashed instance does not block
// the next start, and the socket it left behind is removed before listening.
#include "platform/system/SingleInstance.h"

#include "platform/system/Machine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <utility>

namespace platform {

namespace {

const QByteArray raiseMessage = QByteArrayLiteral("raise\n");
constexpr int connectAttempts = 20; // the first instance may be between its lock and its listen
constexpr int attemptPauseMs = 100;
constexpr int writeTimeoutMs = 1000;

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject *parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
    // Socket names are file names on Unix: a hash keeps odd user names out.
    const QByteArray user = userName().toUtf8();
    return QStringLiteral("quenta-ixo-") +
           QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha1).toHex().left(16));
}

bool SingleInstance::claim()
{
    auto lock = std::make_unique<QLockFile>(QDir::temp().filePath(m_serverName + QStringLiteral(".lock")));
    lock->setStaleLockTime(0); // stale only when the owner process is gone
    if (lock->tryLock(0)) {
        QLocalServer::removeServer(m_serverName);
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readRequest);
        if (!m_server->listen(m_serverName))
            qWarning("SingleInstance: cannot listen on %s: %s", qPrintable(m_serverName),
                     qPrintable(m_server->errorString()));
        m_lock = std::move(lock);
        return true;
    }

    for (int attempt = 0; attempt < connectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(writeTimeoutMs)) {
            socket.write(raiseMessage);
            socket.waitForBytesWritten(writeTimeoutMs);
            socket.disconnectFromServer();
            return false;
        }
        QThread::msleep(attemptPauseMs);
    }
    // The lock is held by a live process that does not answer: starting a
    // second copy on the same data would be worse than not starting.
    return false;
}

void SingleInstance::readRequest()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto handle = [this, socket] {
            if (socket->canReadLine() && socket->readLine() == raiseMessage)
                emit raiseRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        if (socket->bytesAvailable() > 0)
            handle();
    }
}

} // namespace platform
