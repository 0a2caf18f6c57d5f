// The loopback backup service: its own frames, login check, stream rules,
// request parser and answers, with the faults a script asks for.
#include "FakeBackupService.h"

#include "platform/dbase/DbfTable.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace fakeservice {

namespace {

// Plays the server side of the backup protocol on two loopback listeners, one for framed TCP
// sessions and one for the address file over HTTP. A Session cuts the incoming bytes into frames
// and steps through phases: login, offered request, its blocks, offered reply, its blocks, the
// client's closing 20. The finished request is parsed and answered from the service's own stock,
// password and code, so these outlast the connection. Breaches of the protocol are collected in
// violations, mostly without ending the session, and the script sets the delays and faults.
constexpr qint64 kLargestBlock = 65535;

// Reads little-endian, from the highest byte down: 0C 00 00 00 gives 12. The caller must have
// checked that four bytes exist at the index. The quint8 cast keeps a byte such as 0xFF from being
// sign-extended over the others.
qint32 int32At(const QByteArray &bytes, qsizetype at)
{
    quint32 u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | quint8(bytes[at + i]);
    return static_cast<qint32>(u);
}

QString fromCp1250(const QByteArray &bytes)
{
    return QString::fromStdString(platform::cp1250ToUtf8(bytes.toStdString()));
}

QByteArray toCp1250(const QString &text)
{
    bool ok = false;
    return QByteArray::fromStdString(platform::utf8ToCp1250(text.toStdString(), &ok));
}

// A class-library writer string at `at`: type 6 (1-byte length), 12 (4-byte
// length) or 20 (4-byte byte count, UTF-8); nullopt when it is anything else.
std::optional<QString> writerStringAt(const QByteArray &bytes, qsizetype &at)
{
    if (at >= bytes.size())
        return std::nullopt;
    // The index moves as bytes are consumed, also on paths that end in nullopt, so after a failure
    // it no longer marks the start of a string.
    const int type = quint8(bytes[at++]);
    qint64 length = 0;
    if (type == 6) {
        if (at >= bytes.size())
            return std::nullopt;
        length = quint8(bytes[at++]);
    } else if (type == 12 || type == 20) {
        if (at + 4 > bytes.size())
            return std::nullopt;
        length = int32At(bytes, at);
        at += 4;
    } else {
        return std::nullopt;
    }
    // The 4-byte length is signed, so a negative one is refused before it can reach mid(), which
    // would take it as "to the end".
    if (length < 0 || at + length > bytes.size())
        return std::nullopt;
    const QByteArray text = bytes.mid(at, length);
    at += length;
    if (type == 20)
        return QString::fromUtf8(text);
    // Types 6 and 12 must be plain ASCII; text with accents has to come as type 20. This is also
    // why fromLatin1 below loses nothing.
    for (char c : text)
        if (quint8(c) >= 0x80)
            return std::nullopt;
    // A text of 255 characters must be type 6 and one of 256 type 12. A 140-character text sent as
    // type 12 makes the two sides differ, true against false, and is refused.
    if ((type == 12) != (length > 255))
        return std::nullopt; // the short form is used whenever it fits
    return QString::fromLatin1(text);
}

// Days since 30.12.1899 with the time as the fraction.
double floatingDateTime(const QDateTime &when)
{
    // Noon on 31.12.1899 gives 1.5: one whole day, plus 43200000 of the 86400000 milliseconds in a
    // day.
    const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(when.date())) + when.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

QByteArray int32le(qint32 value)
{
    QByteArray out(4, '\0');
    // Going through the unsigned type makes the shifts well defined for negative values too: -1
    // becomes four FF bytes, which int32At turns back into -1.
    const quint32 u = static_cast<quint32>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = char((u >> (8 * i)) & 0xFF);
    return out;
}

QByteArray packetFrame(qint32 id, const QByteArray &payload)
{
    // The length counts its own 8-byte header, so a packet with no payload says 8 and one with 5
    // payload bytes says 13. onRead relies on this when it cuts the stream.
    return int32le(static_cast<qint32>(payload.size() + 8)) + int32le(id) + payload;
}

// Accepts command lines, then attachment lines, then /END, then the attachments' bytes in the
// order announced. The sizes are gathered first because the bytes begin after /END. The buffer
// must be used up exactly: a missing or an extra byte makes the whole request nullopt.
std::optional<Request> parseRequest(const QByteArray &raw)
{
    Request request;
    request.raw = raw;
    qsizetype at = 0;
    QList<std::pair<QByteArray, qint64>> sizes;
    for (;;) {
        const qsizetype end = raw.indexOf("\r\n", at);
        if (end < 0)
            return std::nullopt;
        const QByteArray line = raw.mid(at, end - at);
        at = end + 2;
        if (line == "/END")
            break;
        if (line.startsWith("#ATTACH ")) {
            // The last separator counts, so a name may contain one itself: "#ATTACH a : b : 12" is
            // the name "a : b" with 12 bytes.
            const qsizetype colon = line.lastIndexOf(" : ");
            if (colon < 0)
                return std::nullopt;
            bool ok = false;
            const qint64 size = line.mid(colon + 3).toLongLong(&ok);
            if (!ok || size < 0)
                return std::nullopt;
            sizes.append({line.mid(8, colon - 8), size});
            continue;
        }
        if (!sizes.isEmpty())
            return std::nullopt; // command lines come before the attachment lines
        request.lines.append(line);
    }
    for (const auto &[name, size] : sizes) {
        if (at + size > raw.size())
            return std::nullopt;
        request.attachments.append({name, raw.mid(at, size)});
        at += size;
    }
    if (at != raw.size())
        return std::nullopt;
    return request;
}

// One client connection, carrying one request and one reply. It owns its socket and has no owner
// of its own: it lives until finish() schedules its deletion.
class FakeBackupService::Session : public QObject
{
public:
    Session(FakeBackupService *service, QTcpSocket *socket) : m_service(service), m_socket(socket)
    {
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        ++service->m_openSessions;
        connect(socket, &QTcpSocket::readyRead, this, &Session::onRead);
        connect(socket, &QTcpSocket::disconnected, this, &Session::finish);
        // A zero interval fires once per pass of the event loop, so the bytes trickle out and the
        // client can meet a frame cut at any point, even inside the length.
        m_drip.setInterval(0);
        connect(&m_drip, &QTimer::timeout, this, &Session::dripOne);
        if (script().sendLoginRequest)
            write(packetFrame(12));
    }

private:
    // A session goes from Login to AwaitDone in this order. Stalled keeps the connection open but
    // ignores what arrives; Closing also ignores it while the last bytes go out.
    enum class Phase { Login, Idle, Upload, ReplyOffered, Download, AwaitDone, Stalled, Closing };

    const Script &script() const { return m_service->script; }
    void violation(const QString &what) { m_service->violations.append(what); }

    void finish()
    {
        // A reset can come here twice, through the disconnected signal that abort() emits and
        // through the direct call after it. Without the flag the count of open sessions would drop
        // twice.
        if (m_finished)
            return;
        m_finished = true;
        --m_service->m_openSessions;
        deleteLater();
    }

    void write(const QByteArray &bytes)
    {
        if (!script().byteByByte) {
            m_socket->write(bytes);
            m_socket->flush();
            return;
        }
        // Later writes join the same queue, so frames keep their order even when one is added
        // while another is still dripping.
        m_dripQueue += bytes;
        if (!m_drip.isActive())
            m_drip.start();
    }

    void dripOne()
    {
        if (m_dripQueue.isEmpty()) {
            m_drip.stop();
            // The queue is empty now, so the close that closeNow put off goes through this time.
            if (m_closeAfterDrip)
                closeNow(m_resetAfterDrip);
            return;
        }
        m_socket->write(m_dripQueue.left(1));
        m_socket->flush();
        m_dripQueue.remove(0, 1);
    }

    void closeNow(bool reset)
    {
        // Set before the queue is looked at, so frames arriving while the last bytes drip out are
        // no longer handled.
        m_phase = Phase::Closing;
        if (!m_dripQueue.isEmpty()) {
            m_closeAfterDrip = true;
            m_resetAfterDrip = reset;
            return;
        }
        if (reset) {
            // Linger on with zero seconds makes the close send a reset instead of an orderly end,
            // and unsent data is dropped. disconnectFromHost below does the opposite: it lets
            // pending writes go out first.
            linger option{1, 0};
            ::setsockopt(int(m_socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &option, sizeof option);
            m_socket->abort();
            finish();
            return;
        }
        m_socket->disconnectFromHost();
    }

    // Applies the script's fault when it is due here; true when it took over.
    bool strike(Fault::Point point, int count = 0)
    {
        const Fault &fault = script().fault;
        // The count must match exactly: a fault with blocks at 3 strikes after the third block,
        // not after later ones. Points that are not counted pass 0, so their fault needs blocks at
        // 0.
        if (fault.point != point || count != fault.blocks)
            return false;
        switch (fault.action) {
        case Fault::Action::Close: closeNow(false); break;
        case Fault::Action::Reset: closeNow(true); break;
        case Fault::Action::Stall: m_phase = Phase::Stalled; break;
        // The refusal leaves the connection open and the phase as it was; true makes the caller
        // return before it moves on.
        case Fault::Action::Deny: write(packetFrame(4)); break;
        case Fault::Action::Kick:
            write(packetFrame(15));
            closeNow(false);
            break;
        case Fault::Action::Refuse:
            write(packetFrame(17));
            closeNow(false);
            break;
        // With thenGoOn the raw bytes come in addition to the normal answer, because false lets
        // the caller continue; without it they replace that answer.
        case Fault::Action::Raw: write(fault.raw); return !fault.thenGoOn;
        case Fault::Action::LastBlockClose: return false; // see sendBlock
        }
        return true;
    }

    void onRead()
    {
        m_inbox += m_socket->readAll();
        // One read may bring half a frame or several, so the loop takes complete ones and leaves
        // the rest in the inbox. The phase is tested again on each turn because handling a frame
        // may have closed the session.
        while (m_inbox.size() >= 8 && m_phase != Phase::Closing) {
            const qint32 length = int32At(m_inbox, 0);
            const qint32 id = int32At(m_inbox, 4);
            // A length under 8 could not even cover the header, and one above 16 MiB would leave
            // the session waiting for bytes that may not come. After either the frame borders are
            // lost, so the connection is reset.
            if (length < 8 || length > 16 * 1024 * 1024) {
                violation(QStringLiteral("frame length %1").arg(length));
                closeNow(true);
                return;
            }
            if (m_inbox.size() < length)
                return;
            const QByteArray payload = m_inbox.mid(8, length - 8);
            m_inbox.remove(0, length);
            onFrame(id, payload);
        }
    }

    void onFrame(qint32 id, const QByteArray &payload)
    {
        // This stands before the switch so that a stalled session does not answer pings either;
        // the client has to notice the silence by its own timeout.
        if (m_phase == Phase::Stalled || m_phase == Phase::Closing)
            return;
        switch (id) {
        case 9:
            if (script().answerPings)
                write(packetFrame(10));
            return;
        case 10: return;
        case 11: return onLogin(payload);
        case 2: return onOffer(payload);
        case 19: return onBlock(payload);
        case 5:
            if (m_phase != Phase::ReplyOffered)
                return violation(QStringLiteral("5 with no reply offered"));
            m_phase = Phase::Download;
            // Accepting the offer brings the first block at once; each later block waits for a 1
            // from the client.
            return sendBlock();
        case 4: violation(QStringLiteral("the reply was refused")); return closeNow(false);
        case 1:
            if (m_phase != Phase::Download)
                return violation(QStringLiteral("1 outside the download"));
            if (script().delayEachReplyBlockMs > 0) {
                // Passing this as context cancels the call if the session is deleted meanwhile.
                // The phase is checked again when the timer fires, since a close or a stall may
                // have come in between.
                QTimer::singleShot(script().delayEachReplyBlockMs, this, [this] {
                    if (m_phase == Phase::Download)
                        sendBlock();
                });
                return;
            }
            return sendBlock();
        case 20:
            if (m_phase != Phase::AwaitDone)
                return violation(QStringLiteral("20 before the whole reply"));
            if (strike(Fault::Point::AfterReply))
                return;
            return closeNow(false);
        default: return violation(QStringLiteral("packet %1 from the client").arg(id));
        }
    }

    void onLogin(const QByteArray &payload)
    {
        if (m_phase != Phase::Login)
            return violation(QStringLiteral("a second login"));
        qsizetype at = 0;
        const std::optional<QString> user = writerStringAt(payload, at);
        const std::optional<QString> room = writerStringAt(payload, at);
        if (!user || !room || at != payload.size())
            violation(QStringLiteral("login strings"));
        Login login{user.value_or(QString()), room.value_or(QString()), payload};
        // The room is 140 characters: 40 that answerFor reads as the password, the 14 of the fixed
        // text at 40 to 53, and 86 blanks. A wrong layout is noted, but the login goes on.
        if (login.room.size() != 140 || login.room.mid(40, 14) != QStringLiteral("UNITATEA/JUDET") ||
            !login.room.mid(54).trimmed().isEmpty())
            violation(QStringLiteral("room layout"));
        m_service->logins.append(login);
        m_login = login;
        if (strike(Fault::Point::AfterLogin))
            return;
        write(packetFrame(script().loginAnswer));
        // Any answer but 18 ends the session once it is sent. The password is not judged here: a
        // wrong one shows later, as /PASS NO in the reply.
        if (script().loginAnswer != 18)
            return closeNow(false);
        m_phase = Phase::Idle;
    }

    void onOffer(const QByteArray &payload)
    {
        if (m_phase != Phase::Idle)
            return violation(QStringLiteral("offer outside the session"));
        if (payload.size() < 4)
            return violation(QStringLiteral("short offer"));
        // The description follows the 4-byte size and includes its quotation marks. A mismatch is
        // noted in hex, so unprintable bytes can be read in a failed test.
        if (payload.mid(4) != QByteArray("\"trimit\""))
            violation(QStringLiteral("description ") + QString::fromLatin1(payload.mid(4).toHex()));
        m_upSize = int32At(payload, 0);
        if (strike(Fault::Point::AtRequestOffer))
            return;
        m_phase = Phase::Upload;
        write(packetFrame(5));
    }

    void onBlock(const QByteArray &payload)
    {
        if (m_phase != Phase::Upload)
            return violation(QStringLiteral("block outside the upload"));
        if (payload.size() > kLargestBlock)
            violation(QStringLiteral("block of %1 bytes").arg(payload.size()));
        if (m_up.size() + payload.size() > m_upSize)
            violation(QStringLiteral("block beyond the announced size"));
        m_up += payload;
        ++m_upBlocks;
        ++m_service->requestBlocks;
        m_service->largestRequestBlock = std::max<int>(m_service->largestRequestBlock, int(payload.size()));
        if (strike(Fault::Point::AfterRequestBlocks, m_upBlocks))
            return;
        // With 70000 bytes announced, a block of 65535 is answered by 1 and the next, of 4465, by
        // 20. The last block gets no 1, so needMoreSent stays one below the number of blocks.
        if (m_up.size() < m_upSize) {
            ++m_service->needMoreSent;
            if (script().delayEachNeedMoreMs > 0)
                QTimer::singleShot(script().delayEachNeedMoreMs, this, [this] {
                    if (m_phase == Phase::Upload)
                        write(packetFrame(1));
                });
            else
                write(packetFrame(1));
            return;
        }
        write(packetFrame(20));
        const std::optional<Request> request = parseRequest(m_up);
        if (!request)
            violation(QStringLiteral("request grammar"));
        // A request that does not parse is still recorded, with its raw bytes and no lines;
        // answerFor then gives a reply holding just /END.
        const Request got = request.value_or(Request{m_up, {}, {}});
        m_service->requests.append(got);
        // An override skips answerFor altogether, so the request's commands leave the stock and
        // the password untouched.
        m_reply = script().replyOverride ? *script().replyOverride : m_service->answerFor(got, m_login);
        // The commands have taken effect by now: a fault here loses the reply to a /PUT_FILE whose
        // archive is already in the stock.
        if (strike(Fault::Point::AtReplyOffer))
            return;
        m_phase = Phase::ReplyOffered;
        write(packetFrame(2, int32le(qint32(m_reply.size())) + "raspuns"));
    }

    void sendBlock()
    {
        // A reply of 10 bytes in blocks of 4 goes out as 4, 4 and 2. Nothing is left after that,
        // and a further call is noted as a violation.
        const qint64 n = std::min<qint64>(script().replyBlockSize, m_reply.size() - m_replyPos);
        if (n <= 0)
            return violation(QStringLiteral("1 after the whole reply"));
        const QByteArray block = packetFrame(19, m_reply.mid(m_replyPos, n));
        m_replyPos += n;
        ++m_replyBlocks;
        ++m_service->replyBlocksSent;
        write(script().pingsBetweenBlocks ? packetFrame(9) + block : block);
        if (m_replyPos == m_reply.size()) {
            // Set before the fault is looked at, because a close or a stall changes the phase
            // again and must have the last word.
            m_phase = Phase::AwaitDone;
            const Fault &fault = script().fault;
            if (fault.point == Fault::Point::AfterReplyBlocks &&
                fault.action == Fault::Action::LastBlockClose)
                return closeNow(false); // without waiting for the client's 20
        }
        strike(Fault::Point::AfterReplyBlocks, m_replyBlocks);
    }

    FakeBackupService *m_service;
    QTcpSocket *m_socket;
    QByteArray m_inbox;
    Phase m_phase = Phase::Login;
    Login m_login;
    qint64 m_upSize = 0;
    QByteArray m_up;
    int m_upBlocks = 0;
    QByteArray m_reply;
    qint64 m_replyPos = 0;
    int m_replyBlocks = 0;
    QTimer m_drip;
    QByteArray m_dripQueue;
    bool m_closeAfterDrip = false;
    bool m_resetAfterDrip = false;
    bool m_finished = false;
};

FakeBackupService::FakeBackupService(const QString &storeDir, quint16 tcpPort, quint16 httpPort)
    : m_storeDir(storeDir)
{
    m_tcp.listen(QHostAddress::LocalHost, tcpPort);
    m_http.listen(QHostAddress::LocalHost, httpPort);
    connect(&m_tcp, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
            // Refused connections count as well, and the count does not go down when a session
            // ends, so this limits the total number of connections, not how many are open
            // together.
            if (++connections > maxConnections) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            new Session(this, socket);
        }
    });
    connect(&m_http, &QTcpServer::newConnection, this, &FakeBackupService::onHttp);
}

FakeBackupService::~FakeBackupService() = default;

QString FakeBackupService::addressUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/demo/BackUpS/adr.txt").arg(httpPort());
}

void FakeBackupService::onHttp()
{
    while (QTcpSocket *socket = m_http.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The request head may arrive in several reads. The shared buffer keeps the pieces between
        // calls of the handler and is freed with the connection.
        auto head = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
            *head += socket->readAll();
            if (!head->contains("\r\n\r\n") || head->size() > 65536)
                return;
            httpRequests.append(*head);
            const bool found = head->startsWith("GET /demo/BackUpS/adr.txt ");
            const int status = found ? httpStatus : 404;
            const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Error";
            QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n";
            if (httpEndless) {
                socket->write(response + "Connection: close\r\n\r\n");
                // A body that never ends: refilled whenever the socket has sent its share.
                connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
                    // Refilling when less than 64 KiB is waiting keeps the stream going without
                    // letting the unsent data pile up when the client reads slowly.
                    if (socket->bytesToWrite() < 65536)
                        socket->write(QByteArray(65536, '1'));
                });
                socket->write(QByteArray(65536, '1'));
                return;
            }
            const QByteArray body = status == 200 ? addressBody : QByteArray("lipsa");
            // Promises 100 bytes more than it sends before closing, so the client can tell a body
            // that stopped short from a complete one.
            const qsizetype promised = httpCloseMidBody ? body.size() + 100 : body.size();
            response += "Content-Length: " + QByteArray::number(promised) + "\r\nConnection: close\r\n\r\n";
            socket->write(response + body);
            socket->disconnectFromHost();
        });
    }
}

QByteArray FakeBackupService::answerFor(const Request &request, const Login &login)
{
    QList<QByteArray> lines;
    QList<std::pair<QByteArray, QByteArray>> attach;
    // Worked out once, before the commands run, so a /SET_PASS does not shut out the lines after
    // it in the same request; the next login needs the new password.
    const bool passOk =
        login.userName == QStringLiteral("037") + email && login.room.left(40).trimmed() == password;
    for (const QByteArray &line : request.lines) {
        const qsizetype blank = line.indexOf(' ');
        const QByteArray command = (blank < 0 ? line : line.left(blank)).toUpper();
        const QString value = fromCp1250(blank < 0 ? QByteArray() : line.mid(blank + 1));
        if (!passOk) {
            // Replaces the answer and leaves the loop at the first line, so a wrong login carries
            // out no command.
            lines = {"/PASS NO"};
            break;
        }
        if (command == "/INFO") {
            lines.append("/PASS OK");
            lines.append(codeConfirmed ? "/CODCONF OK" : "/CODCONF NO");
            lines.append("/DATAIN " + createdOn.toLatin1());
        } else if (command == "/CHECKCOD") {
            // Neither a right nor a wrong code gets a line of its own. The client sees the result
            // in /CODCONF from an /INFO that comes later, in this request or another.
            if (value == code)
                codeConfirmed = true;
        } else if (command == "/EMAIL_PASS") {
            lines.append("/MSG_DLG Parola a fost trimisa pe adresa " + toCp1250(email));
        } else if (command == "/SET_PASS") {
            password = value;
            // \xe3 is the letter ă in code page 1250: these literals are already in the encoding
            // of the reply and skip toCp1250.
            lines.append("/MSG_DLG Parola a fost schimbat\xe3.");
        } else if (command == "/PUT_FILE") {
            if (request.attachments.size() != 1) {
                violations.append(QStringLiteral("/PUT_FILE without its archive"));
                continue;
            }
            stock[nextId++] = Stored{QDateTime::currentDateTime(), value, request.attachments[0].second};
            lines.append("/MSG_DLG Salvarea a fost primit\xe3.");
        } else if (command == "/GET_STOC") {
            const QString path = QDir(m_storeDir).filePath(QStringLiteral("stoc-%1.dbf").arg(nextId));
            QFile::remove(path);
            platform::DbfTable::create(
                path.toStdString(), {{"IDSTOC", 'N', 10, 0}, {"DATAORA", 'N', 20, 10}, {"OBS", 'C', 120, 0}});
            {
                // The inner block closes the table before the file is read back, so the bytes sent
                // include the appended rows. The table takes this way over the disk because
                // DbfTable works on a path.
                auto table = platform::DbfTable::open(path.toStdString());
                for (const auto &[id, stored] : stock)
                    table->append(
                        {std::int64_t(id), floatingDateTime(stored.when), stored.remark.toStdString()});
            }
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            attach.append({"Stoc.dbf", file.readAll()});
            file.close();
            QFile::remove(path);
        } else if (command == "/DEL") {
            // Erasing an id that is not there does nothing, and the reply is the same. A value
            // that is no number counts as id 0.
            stock.erase(value.toInt());
            lines.append("/MSG_DLG Salvarea a fost stears\xe3.");
        } else if (command == "/GET_FILE") {
            const auto found = stock.find(value.toInt());
            if (found != stock.end())
                attach.append({value.toLatin1(), found->second.bytes});
            else
                lines.append("/MSG_DLG Salvarea nu exist\xe3.");
        } else {
            violations.append(QStringLiteral("unknown command ") + QString::fromLatin1(command));
        }
    }
    // Built in the layout parseRequest accepts. A 3-byte archive fetched as 7 gives "#ATTACH 7 :
    // 3", then /END, then the 3 bytes; both loops over attach must keep the same order, or names
    // and contents would no longer match.
    QByteArray reply;
    for (const QByteArray &line : lines)
        reply += line + "\r\n";
    for (const auto &[name, bytes] : attach)
        reply += "#ATTACH " + name + " : " + QByteArray::number(bytes.size()) + "\r\n";
    reply += "/END\r\n";
    for (const auto &a : attach)
        reply += a.second;
    return reply;
}

} // namespace fakeservice
