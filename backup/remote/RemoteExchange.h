// One request to the backup service and its reply: the request file is
// built, the service's address fetched, the client connected and logged in,
// the request sent as a stream, the reply received as one, then read.
// Progress and the error texts go out through callbacks and errorText().
#pragma once

#include "backup/remote/RemoteSettings.h"
#include "backup/remote/ReplyFile.h"
#include "backup/remote/TPacketTCPClient.h"

#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QEventLoop;

namespace platform {
class ReplacingDevice;
}

namespace backup::remote {

// The description the request stream is offered with: the word between double quotes.
inline const QString kRequestDescription = QStringLiteral("\"trimit\"");

class RemoteExchange : public QObject
{
    Q_OBJECT
public:
    // Where the exchange stands (`step`).
    enum Step {
        Connecting = 0, // waiting for the login answer
        Sending = 1,
        Receiving = 2,
        Done = 3,   // login accepted, request received, or reply complete
        Broken = 4, // disconnected
    };

    explicit RemoteExchange(RemoteSettings settings, QObject *parent = nullptr);
    ~RemoteExchange() override;

    // The account in the login fields.
    QString Email;
    QString Pass;

    // `Descr`, `Bar1` (position, maximum) and `Panel3` of the form.
    std::function<void(const QString &text)> onDescr;
    std::function<void(qint64 position, qint64 maximum)> onBar;
    std::function<void(bool shown)> onBusy;

    // A new request: a fresh request file name and empty lists.
    void NewCommand();
    void addCommand(const QString &command, const QString &value = {});
    void addAttachment(const QString &path);
    // Writes the request file; false (error text set) when it could not be written.
    bool BuildCommandFile();
    // Connect, log in, send, receive: true when a whole reply file arrived.
    bool SendCommand();
    bool ConnectToServer();
    // Reads the reply and extracts its attachments into Temp: true when the
    // reply was usable ("/PASS NO" included). The reply file is then deleted,
    // except after "/PASS NO".
    bool ParseReply();
    QString FetchServerAddress();
    // The form closed: ends any wait and the connection.
    void Abort();

    const QString &errorText() const { return m_error; }
    const ReplyHead &reply() const { return m_reply; }
    int step() const { return m_step; }
    const QString &requestPath() const { return m_requestPath; }
    const QString &replyPath() const { return m_replyPath; }
    const RemoteSettings &settings() const { return m_settings; }
    TPacketTCPClient &Cli1() { return m_cli1; }

private:
    // Handlers of the client's events.
    void TransmiteUnPachet();
    void ServerulAPrimit();
    void VineRaspuns(qint64 streamSize, const QString &dataInfo, bool &accept);
    void VineBlock(const QByteArray &data, qint64 dataSize);
    void ReplyComplete();
    void SaDeconectat();
    void Cli1Error(int socket, int errorCode, const QString &errorMsg);
    void AsteptareTimer();
    void DeadlineTimer();
    // The deadline from now: twice the wait, and the time `bytes` take at the slowest rate
    // waited for.
    void armDeadline(qint64 bytes);

    void descr(const QString &text);
    void bar(qint64 position, qint64 maximum);
    void waitUntil(const std::function<bool()> &done);
    void wake();
    void dropFiles();

    RemoteSettings m_settings;
    TPacketTCPClient m_cli1;
    QTimer m_asteptare; // from the connect to the reply's offer
    QTimer m_receiving; // silence while the reply comes
    QTimer m_closeWait; // the service's close after a complete reply
    QTimer m_deadline;  // the whole request, however its bytes trickle in
    int m_step = Broken;
    bool m_abort = false;
    bool m_timedOut = false; // a timer, not the user, ended the wait
    bool m_deadlineHit = false; // the transfer's deadline, not the wait for an answer, ended it
    QString m_error;
    QString m_requestPath;
    QString m_replyPath;
    // Their names' claims, held from the search until the files are gone.
    struct HeldNames;
    std::unique_ptr<HeldNames> m_held;
    QStringList m_lines;
    QStringList m_attachments;
    QFile m_out;
    // The reply, written through the checked writer: it is in place only once whole.
    std::unique_ptr<platform::ReplacingDevice> m_in;
    qint64 m_replySize = 0;
    qint64 m_replyReceived = 0;
    bool m_requestSent = false;
    bool m_replyStarted = false;
    bool m_replyComplete = false;
    ReplyHead m_reply;
    QEventLoop *m_loop = nullptr;
    std::function<bool()> m_until;
};

} // namespace backup::remote
