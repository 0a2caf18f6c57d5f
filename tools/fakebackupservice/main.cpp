// fakebackupservice: the tests' loopback backup service, listening on
// 127.0.0.1 until it is stopped.
//
//   fakebackupservice --tcp-port P --http-port H --store DIR
#include "FakeBackupService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

// Options are checked first, then the service is built, and its ports are printed before the event
// loop starts. A missing or nonexistent store folder exits with 2, a port that cannot be opened
// with 1; otherwise the exit status is the loop's own.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption tcpPort(QStringLiteral("tcp-port"), QStringLiteral("Packet port (0: any)."),
                                     QStringLiteral("P"), QStringLiteral("0"));
    const QCommandLineOption httpPort(QStringLiteral("http-port"),
                                      QStringLiteral("Address-file port (0: any)."), QStringLiteral("H"),
                                      QStringLiteral("0"));
    const QCommandLineOption store(QStringLiteral("store"), QStringLiteral("Folder for its scratch files."),
                                   QStringLiteral("DIR"));
    const QCommandLineOption email(QStringLiteral("email"), QStringLiteral("The account's e-mail."),
                                   QStringLiteral("E"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("The account's password."),
                                      QStringLiteral("P"));
    parser.addOptions({tcpPort, httpPort, store, email, password});
    parser.process(app);
    if (!parser.isSet(store) || !QDir(parser.value(store)).exists()) {
        std::fprintf(stderr, "--store DIR: an existing folder\n");
        return 2;
    }
    // toUInt() yields 0 for text that is not a number, so a mistyped port acts like the default 0
    // and lets any port be taken. The ports really in use are therefore read back from the service
    // below.
    fakeservice::FakeBackupService service(parser.value(store), quint16(parser.value(tcpPort).toUInt()),
                                           quint16(parser.value(httpPort).toUInt()));
    if (service.tcpPort() == 0 || service.httpPort() == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    // Without these options the service keeps the account values it was constructed with.
    if (parser.isSet(email))
        service.email = parser.value(email);
    if (parser.isSet(password))
        service.password = parser.value(password);
    // The service's address file names its TCP port only through the caller: print both.
    std::printf("tcp %u\nurl %s\n", service.tcpPort(), service.addressUrl().toUtf8().constData());
    // exec() blocks until the service is stopped, and stdout into a pipe is buffered, so without
    // this flush a waiting parent process would not see the two lines.
    std::fflush(stdout);
    return app.exec();
}
