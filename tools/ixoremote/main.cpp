// ixoremote: sends one request to the backup service through the remote
// copy's exchange and prints what the reply held.
//
//   ixoremote [--url URL] [--port N] [--wait MS] [--ping MS] --folder DIR
//             --email E --password-file F LINE... [--attach FILE]...
#include "backup/remote/RemoteExchange.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace backup::remote;

namespace {

int fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Trimite o cerere serviciului de salvari la distanta."));
    parser.addHelpOption();
    const QCommandLineOption url(QStringLiteral("url"),
                                 QStringLiteral("Adresa fisierului cu adresa serverului."),
                                 QStringLiteral("URL"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Portul serverului."),
                                  QStringLiteral("N"));
    const QCommandLineOption wait(QStringLiteral("wait"), QStringLiteral("Timpul de asteptare, ms."),
                                  QStringLiteral("MS"));
    const QCommandLineOption ping(QStringLiteral("ping"), QStringLiteral("Intervalul ping, ms."),
                                  QStringLiteral("MS"));
    const QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("Dosarul programului."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption email(QStringLiteral("email"), QStringLiteral("Adresa de e-mail a contului."),
                                   QStringLiteral("E"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"),
                                          QStringLiteral("Fisierul cu parola contului (prima linie)."),
                                          QStringLiteral("F"));
    const QCommandLineOption attach(QStringLiteral("attach"), QStringLiteral("Un fisier atasat cererii."),
                                    QStringLiteral("FILE"));
    parser.addOptions({url, port, wait, ping, folder, email, passwordFile, attach});
    parser.addPositionalArgument(QStringLiteral("LINE"),
                                 QStringLiteral("O linie de comanda, de ex. \"/INFO\"."),
                                 QStringLiteral("LINE..."));
    parser.process(app);

    if (!parser.isSet(folder) || !parser.isSet(email) || !parser.isSet(passwordFile) ||
        parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Lipsesc --folder, --email, --password-file sau liniile de comanda."));

    RemoteSettings settings = RemoteSettings::builtIn(parser.value(folder));
    bool numbersOk = true;
    const auto number = [&](const QCommandLineOption &option, int fallback) {
        if (!parser.isSet(option))
            return fallback;
        bool ok = false;
        const int value = parser.value(option).toInt(&ok);
        numbersOk = numbersOk && ok && value > 0;
        return value;
    };
    if (parser.isSet(url))
        settings.addressUrl = parser.value(url);
    settings.port = static_cast<quint16>(number(port, settings.port));
    settings.waitMs = number(wait, settings.waitMs);
    settings.maxPingMs = number(ping, settings.maxPingMs);
    if (!numbersOk || settings.port == 0)
        return fail(QStringLiteral("--port, --wait si --ping cer numere pozitive."));

    QFile secret(parser.value(passwordFile));
    if (!secret.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Nu pot citi fisierul cu parola."));
    const QString password =
        QString::fromUtf8(secret.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));

    RemoteExchange exchange(settings);
    exchange.Email = parser.value(email);
    exchange.Pass = password;
    exchange.NewCommand();
    for (const QString &line : parser.positionalArguments()) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        exchange.addCommand(blank < 0 ? line : line.left(blank), blank < 0 ? QString() : line.mid(blank + 1));
    }
    for (const QString &file : parser.values(attach))
        exchange.addAttachment(file);
    if (!exchange.BuildCommandFile() || !exchange.SendCommand() || !exchange.ParseReply())
        return fail(exchange.errorText());

    // The command lines; the attachment lines follow as the attachments were extracted.
    for (const QString &line : exchange.reply().lines)
        if (!line.trimmed().startsWith(QStringLiteral("#ATTACH"), Qt::CaseInsensitive))
            std::printf("%s\n", line.toUtf8().constData());
    // After "/PASS NO" nothing of the reply was extracted.
    if (exchange.reply().status != ReplyHead::Status::Usable)
        return 0;
    for (const ReplyAttachment &a : exchange.reply().attachments)
        std::printf("#ATTACH %s : %lld\n", QString::fromLatin1(a.name).toUtf8().constData(),
                    static_cast<long long>(a.size));
    return 0;
}
