// Benchmark of the remote copy on loopback: "/PUT_FILE" and "/GET_FILE" of a
// backup archive through the loopback service (time, throughput, blocks),
// with a bulk loopback copy of the same bytes as the reference, then the
// upload with the service delaying each request for the next block, against
// the 60 s wait that runs from the connect through the whole upload.
//
//   quenta-bench-remote (--archive FILE | --folder DIR | --size N) [--delays 20,50,100]
//
// --folder packs the folder's files with zlib level 9, one stream per file,
// as a stand-in of its archive's size and content.
#include "FakeBackupService.h"
#include "backup/remote/RemoteExchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>

using namespace backup::remote;

namespace {

double seconds(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// Counts in units of 1024 * 1024 bytes: 5,242,880 bytes in 2 s give 2.5. A time of zero gives 0
// instead of a division by zero.
double mibPerSecond(qint64 bytes, double s)
{
    return s > 0 ? bytes / 1048576.0 / s : 0;
}

// Joins the compressed files in memory in whatever order the iterator yields them. A file that
// cannot be opened is skipped, and a folder without readable files gives an empty array, which
// main answers with the usage text.
QByteArray packFolder(const QString &folder)
{
    QByteArray out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            out += qCompress(file.readAll(), 9);
    }
    return out;
}

// The reference: the same bytes written at once over a loopback connection and read whole.
double bulkCopySeconds(const QByteArray &bytes)
{
    QTcpServer server;
    // Port 0 lets the system pick a free port, so serverPort() has its value only after this call.
    server.listen(QHostAddress::LocalHost, 0);
    QTcpSocket sender;
    QTcpSocket *receiver = nullptr;
    qint64 received = 0;
    QElapsedTimer clock;
    // Started before the connect, so the reference includes the connection's setup as well as the
    // transfer.
    clock.start();
    sender.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        receiver = server.nextPendingConnection();
        QObject::connect(receiver, &QTcpSocket::readyRead, [&] { received += receiver->readAll().size(); });
    });
    QObject::connect(&sender, &QTcpSocket::connected, [&] { sender.write(bytes); });
    // The sockets work through signals, so events must be processed here for bytes to move.
    // WaitForMoreEvents sleeps between events rather than spinning, and the loop ends once the
    // received count reaches the full size.
    while (received < bytes.size())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return seconds(clock);
}

struct Run
{
    bool ok = false;
    double seconds = 0;
    QString error;
};

// Sends one command through the exchange and times it from NewCommand to the parsed reply. An
// empty attachment means the command carries no file, as for the download.
Run timed(RemoteExchange &exchange, const QString &line, const QString &attachment)
{
    QElapsedTimer clock;
    clock.start();
    exchange.NewCommand();
    // Splits at the first blank only: in "/PUT_FILE bench" it stands at 9, so the command is
    // "/PUT_FILE" and the rest, from 10, is "bench".
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    exchange.addCommand(line.left(blank), line.mid(blank + 1));
    if (!attachment.isEmpty())
        exchange.addAttachment(attachment);
    Run run;
    // The steps depend on each other and stop at the first that fails, so the time of a failed run
    // covers only the steps reached.
    run.ok = exchange.BuildCommandFile() && exchange.SendCommand() && exchange.ParseReply();
    run.seconds = seconds(clock);
    run.error = exchange.errorText();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QByteArray archive;
    QString source;
    QList<int> delays{20, 50, 100};
    // Options are read in pairs of name and value. A last name without a value is ignored, an
    // unknown name is skipped with its value, and a later source replaces an earlier one.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--archive")) {
            QFile file(args[i + 1]);
            if (file.open(QIODevice::ReadOnly))
                archive = file.readAll();
            source = QStringLiteral("archive ") + args[i + 1];
        } else if (args[i] == QStringLiteral("--folder")) {
            archive = packFolder(args[i + 1]);
            source = QStringLiteral("zlib-9 pack of ") + args[i + 1];
        } else if (args[i] == QStringLiteral("--size")) {
            archive.resize(args[i + 1].toLongLong());
            // The fixed seed gives the same bytes for the same size, so runs can be compared.
            QRandomGenerator gen(1);
            for (char &c : archive)
                c = char(gen.generate() & 0xFF);
            source = QStringLiteral("random bytes");
        } else if (args[i] == QStringLiteral("--delays")) {
            // A given list replaces the default delays instead of adding to them. An entry that is
            // not a number becomes 0, an upload without delay.
            delays.clear();
            for (const QString &d : args[i + 1].split(QLatin1Char(',')))
                delays.append(d.toInt());
        }
    }
    if (archive.isEmpty()) {
        std::fprintf(stderr, "usage: quenta-bench-remote (--archive FILE | --folder DIR | --size N) "
                             "[--delays 20,50,100]\n");
        return 2;
    }

    // Both folders are declared before the service and the exchange, so they are removed only
    // after those two are destroyed.
    QTemporaryDir program;
    QTemporaryDir store;
    fakeservice::FakeBackupService service(store.path());
    RemoteSettings settings;
    settings.addressUrl = service.addressUrl();
    settings.port = service.tcpPort();
    settings.proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    settings.programFolder = program.path();
    settings.waitMs = 60 * 60 * 1000; // measured, not cut: the 60 s budget is compared below
    RemoteExchange exchange(settings);
    exchange.Email = service.email;
    exchange.Pass = service.password;
    QDir(program.path()).mkpath(QStringLiteral("Temp"));
    const QString srv = program.path() + QStringLiteral("/Temp/Srv");
    {
        // The inner block closes the file, which flushes its buffer, before an upload reads it.
        QFile file(srv);
        file.open(QIODevice::WriteOnly);
        file.write(archive);
    }
    const qint64 size = archive.size();
    std::printf("source: %s, %lld bytes (%.1f MiB)\n", source.toUtf8().constData(),
                static_cast<long long>(size), size / 1048576.0);

    const double bulk = bulkCopySeconds(archive);
    std::printf("bulk loopback copy:  %8.3f s  %8.1f MiB/s\n", bulk, mibPerSecond(size, bulk));

    Run put = timed(exchange, QStringLiteral("/PUT_FILE bench"), srv);
    std::printf("/PUT_FILE:           %8.3f s  %8.1f MiB/s  %d blocks  x%.1f of bulk  %s\n", put.seconds,
                mibPerSecond(size, put.seconds), service.requestBlocks, bulk > 0 ? put.seconds / bulk : 0,
                put.ok ? "ok" : put.error.toUtf8().constData());
    // The key of the last stock entry names the file to download; 0 stands in when the upload
    // stored nothing.
    const int id = service.stock.empty() ? 0 : service.stock.rbegin()->first;
    // The service's counters run on across commands, so later runs report the difference from a
    // value taken beforehand.
    const int blocksBefore = service.replyBlocksSent;
    Run get = timed(exchange, QStringLiteral("/GET_FILE %1").arg(id), QString());
    std::printf("/GET_FILE:           %8.3f s  %8.1f MiB/s  %d blocks  x%.1f of bulk  %s\n", get.seconds,
                mibPerSecond(size, get.seconds), service.replyBlocksSent - blocksBefore,
                bulk > 0 ? get.seconds / bulk : 0, get.ok ? "ok" : get.error.toUtf8().constData());
    bool allOk = put.ok && get.ok;

    // Each delay repeats the whole upload on the same exchange and service. At 100 ms a request,
    // 600 blocks spend 60 s on the delays alone, so the archive's size decides which delays still
    // fit.
    for (int delay : delays) {
        service.script.delayEachNeedMoreMs = delay;
        const int blocksBeforeUpload = service.requestBlocks;
        Run slow = timed(exchange, QStringLiteral("/PUT_FILE bench"), srv);
        std::printf("/PUT_FILE, %3d ms before each 1: %8.2f s  %d blocks  %s the 60 s wait  %s\n", delay,
                    slow.seconds, service.requestBlocks - blocksBeforeUpload,
                    slow.seconds < kWaitMs / 1000.0 ? "within" : "BEYOND",
                    slow.ok ? "ok" : slow.error.toUtf8().constData());
        // One failed upload makes the exit code 1, but the remaining delays are still measured. An
        // upload that succeeds beyond the wait is only printed as such and does not change the
        // exit code.
        allOk = allOk && slow.ok;
    }
    return allOk ? 0 : 1;
}
