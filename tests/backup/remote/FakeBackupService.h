// A loopback stand-in for the remote backup service: the address file over
// HTTP and the packet protocol on TCP, both on 127.0.0.1, with scripted faults.
// It keeps its own frame reader and request parser, so that a fault in the
// client's cannot hide itself by being shared.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <functional>
#include <map>
#include <optional>

namespace fakeservice {

// Where a scripted fault strikes, and what it does there.
struct Fault
{
    enum class Point {
        None,
        AfterLogin,         // the login reply has come; instead of the answer
        AtRequestOffer,     // the request's offer (2) has come; instead of 5
        AfterRequestBlocks, // `blocks` blocks of the request have come; instead of the next 1 (or 20)
        AtReplyOffer,       // instead of offering the reply
        AfterReplyBlocks,   // `blocks` blocks of the reply are sent; instead of waiting for the next 1
        AfterReply,         // the client's 20 has come; instead of the close
    };
    enum class Action {
        Close,          // orderly close
        Reset,          // close with a reset
        Stall,          // go silent, pings included
        Deny,           // packet 4
        Kick,           // packet 15, then close
        Refuse,         // packet 17, then close
        Raw,            // send `raw` as it is; then go on as usual when `thenGoOn`, else only read
        LastBlockClose, // at AfterReplyBlocks: close right after the last block, before the client's 20
    };
    Point point = Point::None;
    Action action = Action::Close;
    int blocks = 0;
    QByteArray raw;
    bool thenGoOn = false;
};

struct Script
{
    bool sendLoginRequest = true;
    qint32 loginAnswer = 18; // 16 or 17 answer and close
    bool answerPings = true;
    int replyBlockSize = 65535;
    int delayEachNeedMoreMs = 0;             // before each 1 of the upload
    int delayEachReplyBlockMs = 0;           // before each block of the reply after the first
    bool byteByByte = false;                 // every byte in a write of its own
    bool pingsBetweenBlocks = false;         // a 9 glued before each reply block, several frames a write
    std::optional<QByteArray> replyOverride; // the reply file sent as it is
    Fault fault;
};

struct Login
{
    QString userName;
    QString room;
    QByteArray raw;
};

// One request as the service's own parser read it.
struct Request
{
    QByteArray raw;
    QList<QByteArray> lines;                              // before "/END"
    QList<std::pair<QByteArray, QByteArray>> attachments; // name, bytes
};

class FakeBackupService : public QObject
{
    Q_OBJECT
public:
    explicit FakeBackupService(const QString &storeDir, quint16 tcpPort = 0, quint16 httpPort = 0);
    ~FakeBackupService() override;

    quint16 tcpPort() const { return m_tcp.serverPort(); }
    quint16 httpPort() const { return m_http.serverPort(); }
    QString addressUrl() const;

    Script script;
    // The address file.
    QByteArray addressBody = "127.0.0.1\r\n";
    int httpStatus = 200;
    bool httpEndless = false;       // a body that never ends
    bool httpCloseMidBody = false;  // Content-Length promises more than is sent
    QList<QByteArray> httpRequests; // request heads as received

    // The account.
    QString email = QStringLiteral("client@apa.ro");
    QString password = QStringLiteral("PAROLA");
    QString code = QStringLiteral("000012");
    bool codeConfirmed = true;
    QString createdOn = QStringLiteral("05.03.2019");
    // Refuse connections beyond this many.
    int maxConnections = 64;

    // What happened.
    int connections = 0;
    QList<Login> logins;
    QList<Request> requests;
    QStringList violations; // client behaviour the service's rules forbid
    int requestBlocks = 0;
    int largestRequestBlock = 0;
    int replyBlocksSent = 0;
    int needMoreSent = 0;
    bool sessionOpen() const { return m_openSessions > 0; }

    // The stored backups: id -> (when, remark, bytes).
    struct Stored
    {
        QDateTime when;
        QString remark;
        QByteArray bytes;
    };
    std::map<int, Stored> stock;
    int nextId = 1;

    // The reply to a request from a session logged in as `login`.
    QByteArray answerFor(const Request &request, const Login &login);

private:
    class Session;
    void onHttp();
    QTcpServer m_tcp;
    QTcpServer m_http;
    QString m_storeDir;
    int m_openSessions = 0;
    friend class Session;
};

// A 32-bit little-endian integer and a whole frame, as the service writes them.
QByteArray int32le(qint32 value);
QByteArray packetFrame(qint32 id, const QByteArray &payload = {});

// The request grammar as the service reads it; nullopt when broken.
std::optional<Request> parseRequest(const QByteArray &raw);

} // namespace fakeservice
