// The request/reply exchange with the backup service.
#include "backup/remote/RemoteExchange.h"

#include "backup/remote/AddressFile.h"
#include "backup/remote/CommandFile.h"
#include "backup/remote/LoginFields.h"
#include "backup/remote/PacketProtocol.h"
#include "backup/remote/TempNameClaim.h"
#include "platform/file/ReplacingDevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QStorageInfo>

#include <limits>

namespace backup::remote {

namespace {

// Presents an event-driven packet connection as one blocking request. A caller starts with
// NewCommand, adds its lines, writes them with BuildCommandFile, then calls SendCommand and, if
// that succeeds, ParseReply. While SendCommand waits in a nested event loop, the client's events
// and four timers move m_step, fill the reply file and wake the loop. Refusals, drops and timeouts
// meet in SaDeconectat, which deletes the files of an unfinished request and keeps the first error
// text.
const QString kNoInternet = QStringLiteral("Nu aveti internet!");
const QString kWaitedTooLong = QStringLiteral("Timp de asteptare prea mare!");
const QString kNoAnswer = QStringLiteral("Serverul nu raspunde!");
const QString kTransferError = QStringLiteral("Eroare la transmisie.");
const QString kForcedStop = QStringLiteral("Oprire fortata.");
const QString kNotConfigured = QStringLiteral("Serviciul de copiere la distanta nu este configurat!");
const QString kCannotWrite = QStringLiteral("Nu pot scrie pe harddisk!!");

QString tooSlow(qint64 seconds)
{
    return QStringLiteral("Serverul nu a terminat cererea in timpul permis (%1 secunde): legatura este prea "
                          "lenta sau serverul nu mai trimite.")
        .arg(seconds);
}

} // namespace

// Defined here so that the header needs only a forward declaration of the claims. The destructor
// has to stay in this file too, since unique_ptr needs the whole type to delete it.
struct RemoteExchange::HeldNames
{
    frame::ClaimedName request;
    frame::ClaimedName reply;
};

RemoteExchange::RemoteExchange(RemoteSettings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_held(std::make_unique<HeldNames>())
{
    m_cli1.setMaxPing(m_settings.maxPingMs);
    m_cli1.OnServerAccept = [this] {
        // An accept that comes after the wait has been broken must not turn Broken back into Done.
        if (m_step == Connecting)
            m_step = Done;
        wake();
    };
    // The upload is paced by the service: its accept brings out the first block and each later
    // request for data one more.
    m_cli1.OnServerAcceptStream = [this] { TransmiteUnPachet(); };
    m_cli1.OnServerNeedMoreData = [this] { TransmiteUnPachet(); };
    m_cli1.OnServerReceivedStream = [this] { ServerulAPrimit(); };
    m_cli1.OnNewStreamComing = [this](qint64 size, const QString &info, bool &accept) {
        VineRaspuns(size, info, accept);
    };
    m_cli1.OnPacketCome = [this](const QByteArray &data, qint64 size) { VineBlock(data, size); };
    m_cli1.OnStreamReceived = [this](qint64, const QString &) { ReplyComplete(); };
    // Refusals, kicks and stops from the service get the same treatment as a lost connection.
    const auto broken = [this] { SaDeconectat(); };
    m_cli1.OnDisconnected = broken;
    m_cli1.OnServerDenyStream = broken;
    m_cli1.OnServerDisconnectAll = broken;
    m_cli1.OnServerDisconnectYou = broken;
    m_cli1.OnServerKickYouOut = broken;
    m_cli1.OnServerNotLetIn = broken;
    m_cli1.OnServerStopReceivingStream = broken;
    m_cli1.OnServerStopSendingStream = broken;
    m_cli1.OnTimeOut = broken;
    m_cli1.OnError = [this](int socket, int code, const QString &text) { Cli1Error(socket, code, text); };

    m_asteptare.setSingleShot(true);
    connect(&m_asteptare, &QTimer::timeout, this, &RemoteExchange::AsteptareTimer);
    // A reply that stops coming breaks the exchange like a dropped connection.
    m_receiving.setSingleShot(true);
    connect(&m_receiving, &QTimer::timeout, this, [this] { m_cli1.setConnected(false); });
    // The reply is whole: the service's close is only awaited so long.
    m_closeWait.setSingleShot(true);
    connect(&m_closeWait, &QTimer::timeout, this, [this] { m_cli1.setConnected(false); });
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &RemoteExchange::DeadlineTimer);
}

RemoteExchange::~RemoteExchange()
{
    // Closing would otherwise call SaDeconectat on an object that is being destroyed.
    m_cli1.OnDisconnected = nullptr;
    m_cli1.setConnected(false);
}

// Starting a running timer replaces its deadline, so the reply's offer gets a new allowance based
// on its own size. With a wait of 30000 ms and no bytes the limit is 60000 ms. The result is
// capped because QTimer takes an int.
void RemoteExchange::armDeadline(qint64 bytes)
{
    // Twice the wait: once for the peer to start, once for the round trips of its blocks.
    const qint64 ms = 2 * qint64(m_settings.waitMs) + bytes * 1000 / kMinBytesPerSecond;
    m_deadline.start(static_cast<int>(std::min<qint64>(ms, std::numeric_limits<int>::max())));
}

void RemoteExchange::descr(const QString &text)
{
    if (onDescr)
        onDescr(text);
}

void RemoteExchange::bar(qint64 position, qint64 maximum)
{
    if (onBar)
        onBar(position, maximum);
}

// Blocks the caller while events keep running. The condition is tested first because a handler may
// already have met it, and a quit before exec would be lost. The outer loop and condition are
// saved and put back, so a wait started from within another one leaves the outer wait intact.
void RemoteExchange::waitUntil(const std::function<bool()> &done)
{
    if (done())
        return;
    QEventLoop loop;
    QEventLoop *outerLoop = std::exchange(m_loop, &loop);
    std::function<bool()> outerUntil = std::exchange(m_until, done);
    // Every handler wakes the loop; the guard only covers a change no handler saw.
    QTimer guard;
    connect(&guard, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    guard.start(100);
    loop.exec();
    m_loop = outerLoop;
    m_until = std::move(outerUntil);
}

// Handlers may call this freely: the loop ends only if the condition of the innermost wait holds.
void RemoteExchange::wake()
{
    if (m_loop && m_until && m_until())
        m_loop->quit();
}

// Has to come before addCommand and addAttachment, since it empties both lists. An empty claimed
// name is not reported here but makes BuildCommandFile fail.
void RemoteExchange::NewCommand()
{
    m_held->request = {}; // the last request's name is this process's to take again
    m_held->request = claimTempName(m_settings, QStringLiteral("Comanda"), QStringLiteral("cmd"));
    m_requestPath = m_held->request.name;
    m_lines.clear();
    m_attachments.clear();
}

void RemoteExchange::addCommand(const QString &command, const QString &value)
{
    m_lines.append(commandLine(command, value));
}

void RemoteExchange::addAttachment(const QString &path)
{
    m_attachments.append(path);
}

bool RemoteExchange::BuildCommandFile()
{
    const bool ok = !m_requestPath.isEmpty() && writeCommandFile(m_requestPath, m_lines, m_attachments);
    // Emptied on failure too, so another attempt has to add its lines again.
    m_lines.clear();
    m_attachments.clear();
    if (!ok)
        m_error = kCannotWrite;
    else
        frame::HoldWritten(m_held->request);
    return ok;
}

QString RemoteExchange::FetchServerAddress()
{
    if (m_settings.addressUrl.isEmpty())
        return {};
    const HttpGetResult got = HttpGet(m_settings.addressUrl, m_settings);
    return got.result == 0 ? addressFromText(got.body) : QString();
}

// Expects m_abort to be cleared beforehand, as SendCommand does; a flag left from an earlier
// request would end the login wait at once. On success m_asteptare is left running for the rest of
// the exchange.
bool RemoteExchange::ConnectToServer()
{
    // Without the service's address there is nothing to ask the network for.
    if (m_settings.addressUrl.isEmpty()) {
        m_error = kNotConfigured;
        return false;
    }
    const QString address = FetchServerAddress();
    if (address.isEmpty()) {
        m_error = kNoInternet;
        return false;
    }
    m_cli1.setConnected(false);
    m_cli1.setPort(m_settings.port);
    m_cli1.setHost(address);
    descr(QStringLiteral("Conectare Server..."));
    QCoreApplication::processEvents();
    m_cli1.UserName = loginUserName(Email);
    m_cli1.Room = loginRoom(Pass);
    // The step is set first: a connect that fails at once breaks it again.
    m_step = Connecting;
    try {
        m_cli1.setConnected(true);
    } catch (const PacketSocketException &) {
        m_step = Broken;
    }
    m_asteptare.start(m_settings.waitMs);
    waitUntil([this] { return m_step != Connecting || m_abort; });
    // Tested before the step, because a timeout sets both m_abort and Broken and would otherwise
    // be reported as a refused login.
    if (m_abort) {
        m_cli1.setConnected(false);
        m_error = kWaitedTooLong;
        return false;
    }
    if (m_step == Done)
        return true;
    m_cli1.setConnected(false);
    m_error = kNoAnswer;
    return false;
}

// Needs the file written by BuildCommandFile. A failure deletes that file, even when no connection
// was made, so a retry has to build the request again.
bool RemoteExchange::SendCommand()
{
    m_error.clear();
    m_abort = false;
    m_timedOut = false;
    m_deadlineHit = false;
    m_requestSent = m_replyStarted = m_replyComplete = false;
    m_replyPath.clear();
    m_held->reply = {};
    m_reply = ReplyHead{};
    descr(QStringLiteral("Verific conexiunea..."));
    bar(0, 0);
    if (onBusy)
        onBusy(true);
    QCoreApplication::processEvents();

    if (ConnectToServer()) {
        // Set before the stream is offered: ServerulAPrimit ignores a confirmation in any other
        // step.
        m_step = Sending;
        m_held->reply = claimTempName(m_settings, QStringLiteral("Primit"), QStringLiteral(".cmd"));
        m_replyPath = m_held->reply.name;
        descr(QStringLiteral("Transmit comanda..."));
        m_out.setFileName(m_requestPath);
        // The offer carries the size as a signed 32-bit number, so a file of 2147483648 bytes is
        // already refused.
        if (!m_replyPath.isEmpty() && m_out.open(QIODevice::ReadOnly) &&
            m_out.size() <= std::numeric_limits<qint32>::max()) {
            bar(0, m_out.size());
            // The upload and the wait for the reply's offer; the offer moves the deadline.
            armDeadline(m_out.size());
            m_cli1.SendStream(static_cast<qint32>(m_out.size()), kRequestDescription);
            // A complete reply does not end this wait by itself; the service's close or
            // m_closeWait does.
            waitUntil([this] { return m_abort || !m_cli1.Connected() || m_step == Broken; });
            // Stopped while the request was on its way, by the user or by the wait for the
            // service's answer; only the deadline of a slow transfer keeps its own reason.
            if (m_abort && !m_deadlineHit)
                m_error = kForcedStop;
        } else {
            m_error = kTransferError;
        }
    }
    // Whatever happened, the connection ends here, so the next request starts afresh.
    m_asteptare.stop();
    m_receiving.stop();
    m_closeWait.stop();
    m_deadline.stop();
    m_cli1.setConnected(false);
    m_out.close();
    m_in.reset();
    // The step cannot tell success here, since a normal close after a complete reply also leaves
    // it at Broken.
    const bool arrived = m_replyComplete && !m_replyPath.isEmpty() && QFile::exists(m_replyPath);
    if (arrived)
        frame::HoldWritten(m_held->reply);
    if (!arrived) {
        dropFiles();
        if (m_error.isEmpty())
            m_error = kTransferError;
    }
    if (onBusy)
        onBusy(false);
    return arrived;
}

bool RemoteExchange::ParseReply()
{
    QFile file(m_replyPath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = kTransferError;
        return false;
    }
    m_reply = readReplyHead(file, QFileInfo(m_replyPath).fileName().toLatin1());
    // Returns before the clean-up below, so the reply file and its claim stay until a later
    // request releases the claim.
    if (m_reply.status == ReplyHead::Status::PassNo)
        return true;
    bool ok = m_reply.status == ReplyHead::Status::Usable;
    if (ok && !m_reply.attachments.isEmpty()) {
        FolderSink sink(m_settings.tempFolder());
        ok = extractAttachments(file, m_reply, sink);
    }
    // Closed before the removal because Windows does not delete a file that is still open here.
    file.close();
    QFile::remove(m_replyPath);
    m_held->reply = {};
    if (!ok) {
        // The caller must not see the head of a reply whose attachments were not all extracted.
        m_reply = ReplyHead{};
        m_error = kTransferError;
    }
    QCoreApplication::processEvents();
    return ok;
}

void RemoteExchange::Abort()
{
    // Set before closing, so that handlers run by the close already find the wait's condition met.
    m_abort = true;
    m_cli1.setConnected(false);
    wake();
}

void RemoteExchange::TransmiteUnPachet()
{
    if (!m_out.isOpen()) {
        wake();
        return; // a late request for data after the request was sent
    }
    bar(m_out.pos(), m_out.size());
    // A request of 100000 bytes goes out as blocks of 65535 and 34465; a further call only moves
    // the bar to its end.
    if (m_out.pos() < m_out.size()) {
        try {
            m_cli1.SendNextBlock(m_out, kMaxBlockBytes);
        } catch (const PacketSocketException &) {
            m_cli1.setConnected(false);
        }
    }
    wake();
}

void RemoteExchange::ServerulAPrimit()
{
    if (m_step != Sending) {
        wake();
        return; // nothing of ours was being sent
    }
    // Done together with m_requestSent is what lets VineRaspuns take an offer.
    m_step = Done;
    m_requestSent = true;
    // Closing comes before the removal and also makes TransmiteUnPachet ignore late requests for
    // data.
    m_out.close();
    descr(QStringLiteral("Astept raspuns..."));
    bar(0, 0);
    QFile::remove(m_requestPath);
    m_held->request = {};
    // A timer already running goes on: the count runs from the connect.
    if (!m_asteptare.isActive())
        m_asteptare.start(m_settings.waitMs);
    wake();
}

// Takes the offer only once the reply file is open; each earlier return leaves `accept` as the
// caller passed it. Where a reason is given, it is stored before the connection is closed, because
// SaDeconectat fills in its general text only when m_error is empty.
void RemoteExchange::VineRaspuns(qint64 streamSize, const QString &, bool &accept)
{
    // Only one reply, and only to a request the service confirmed.
    if (!m_requestSent || m_replyStarted || m_step != Done)
        return;
    if (streamSize > m_settings.maxReplyBytes) {
        m_error = QStringLiteral("Raspunsul serverului are %1 octeti, peste limita de %2 octeti.")
                      .arg(streamSize)
                      .arg(m_settings.maxReplyBytes);
        m_cli1.setConnected(false);
        return;
    }
    const QStorageInfo disk(m_settings.tempFolder());
    // A negative count means that the free space is unknown, and the offer is then not refused for
    // it.
    if (disk.isValid() && disk.bytesAvailable() >= 0 && streamSize > disk.bytesAvailable()) {
        m_error = QStringLiteral("Nu este loc pe disc pentru raspunsul serverului (%1 octeti) in ")
                      .arg(streamSize) +
                  QDir::toNativeSeparators(m_settings.tempFolder()) + u'.';
        m_cli1.setConnected(false);
        return;
    }
    m_in = std::make_unique<platform::ReplacingDevice>(m_replyPath);
    if (!m_in->open(QIODevice::WriteOnly)) {
        m_error = kCannotWrite + u'\r' + m_in->error();
        m_in.reset();
        m_cli1.setConnected(false);
        return;
    }
    accept = true;
    m_replyStarted = true;
    m_replySize = streamSize;
    m_replyReceived = 0;
    m_step = Receiving;
    // From here silence is measured by m_receiving, which starts again with each block, while
    // m_deadline limits the whole transfer.
    m_asteptare.stop();
    m_receiving.start(m_settings.waitMs);
    armDeadline(streamSize);
    bar(0, streamSize);
    descr(QStringLiteral("Primesc raspunsul..."));
}

void RemoteExchange::VineBlock(const QByteArray &data, qint64)
{
    if (!m_in || !m_in->isOpen())
        return;
    if (m_in->write(data) != data.size()) {
        m_error = kCannotWrite + u'\r' + m_in->error();
        m_cli1.setConnected(false);
        return;
    }
    m_replyReceived += data.size();
    m_receiving.start(m_settings.waitMs);
    bar(m_replyReceived, m_replySize);
    // The last block asks for nothing more. For a reply of 100000 bytes arriving as 60000 and
    // 40000, one request is sent, after the first block.
    if (m_replyReceived < m_replySize)
        m_cli1.RequestMoreData();
}

void RemoteExchange::ReplyComplete()
{
    if (m_step != Receiving || !m_in || !m_in->isOpen())
        return;
    m_receiving.stop();
    const bool written = m_in->commit();
    if (!written) {
        m_error = kCannotWrite + u'\r' + m_in->error();
        m_in.reset();
        m_cli1.setConnected(false);
        return;
    }
    m_in.reset();
    // Only the service's close is still awaited, and a slow close must not count as a slow
    // transfer.
    m_deadline.stop();
    m_step = Done;
    // Has to be set before events are processed: the service's close may be among them, and
    // SaDeconectat would delete the reply as unfinished.
    m_replyComplete = true;
    m_closeWait.start(m_settings.waitMs);
    QCoreApplication::processEvents();
    wake();
}

// Both files are closed before they are deleted, and the claims are released last, so a name
// becomes free only after its file has been dealt with. A second call does no harm.
void RemoteExchange::dropFiles()
{
    m_out.close();
    m_in.reset();
    if (!m_requestPath.isEmpty())
        QFile::remove(m_requestPath);
    if (!m_replyPath.isEmpty())
        QFile::remove(m_replyPath);
    m_held->request = {};
    m_held->reply = {};
}

void RemoteExchange::SaDeconectat()
{
    // The last part covers the gap between the confirmed request and the reply's offer, when the
    // step is already Done.
    const bool midway = m_step == Sending || m_step == Receiving || (m_requestSent && !m_replyComplete);
    if (midway && m_step != Broken) {
        dropFiles();
        // The first reason stands: a refused offer or a full disk is not a transfer error.
        if (m_error.isEmpty())
            m_error = kTransferError;
    }
    // Set before closing: if the close calls this handler again, the second pass finds Broken and
    // leaves files and error text alone.
    m_step = Broken;
    m_receiving.stop();
    m_closeWait.stop();
    m_cli1.setConnected(false);
    wake();
}

// The socket's own details are dropped; the user gets the fixed text for the stage reached.
void RemoteExchange::Cli1Error(int, int, const QString &)
{
    SaDeconectat();
}

// Serves both the login and the wait for the reply's offer. m_abort meets the condition of either
// wait, and the waiting method then picks the text to report.
void RemoteExchange::AsteptareTimer()
{
    m_error = kNoAnswer;
    m_abort = true;
    m_timedOut = true;
    m_asteptare.stop();
    SaDeconectat();
}

void RemoteExchange::DeadlineTimer()
{
    // Tells SendCommand to keep the text chosen here instead of reporting a forced stop.
    m_deadlineHit = true;
    if (m_error.isEmpty())
        m_error = tooSlow((m_deadline.interval() + 999) / 1000);
    m_abort = true;
    m_timedOut = true;
    SaDeconectat();
}

} // namespace backup::remote
