// ixoremote: sends one request to the backup service through the remote
// copy's exchange and prints what the reply held, or runs one of the remote
// copy form's handlers with every question answered "Da".
//
//   ixoremote [--url URL] [--port N] [--wait MS] [--ping MS] --folder DIR
//             --email E --password-file F LINE... [--attach FILE]...
//   ixoremote ... store FILE [REMARK] | list | delete ID | fetch ID DATAFOLDER
//                 | login | checkcode CODE | sendpass | setpass NEW
#include "backup/archive/FileOps.h"
#include "backup/remote/NetCommands.h"
#include "backup/remote/RemoteExchange.h"
#include "backup/remote/TempNameClaim.h"
#include "backup/service/BackupHost.h"
#include "frame/core/Checks.h"
#include "platform/sql/SqlQueryModel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace backup::remote;

namespace {

// Returns the exit status 1 as well as printing, so that main can report and leave in one
// statement.
int fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    return 1;
}

void print(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
}

// The program around the handlers: the folders under --folder (the data
// folder may be given), messages on stderr, every question answered "Da".
class ToolHost : public backup::BackupHost
{
public:
    // The two folders are separate because a fetch may restore into a data folder outside the
    // program folder; localDataFolder() stays under the program folder in either case.
    ToolHost(const QString &program, const QString &data) : m_program(program), m_data(data) {}
    QString programFolder() const override { return m_program; }
    QString dataFolder() const override { return m_data; }
    QString localDataFolder() const override { return m_program + QStringLiteral("/Data"); }
    QString tempFolder() const override { return m_program + QStringLiteral("/Temp"); }
    QString caleSalvari() const override { return QStringLiteral("-"); }
    QDate today() const override { return QDate::currentDate(); }
    QString freeTempName(const QString &prefix, const QString &ext) override
    {
        return freeTempNameIn(tempFolder(), prefix, ext);
    }
    frame::ClaimedName claimTempName(const QString &prefix, const QString &ext) override
    {
        return claimTempNameIn(tempFolder(), prefix, ext);
    }
    // Stands in for the message box. Messages of kind KindEroare are counted in errors, which is
    // how runRoad learns that a handler failed, since the handlers' own results are not looked at
    // there.
    int mesaj(const QString &title, const QString &text, int kind, int buttons) override
    {
        // Carriage returns become blanks so that they do not send a terminal's cursor back over
        // the text; line feeds inside the text are kept.
        std::fprintf(
            stderr, "%s / %s\n", title.toUtf8().constData(),
            QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')).trimmed().toUtf8().constData());
        if (kind == backup::KindEroare)
            ++errors;
        // Da is answered only when the box offers that button; any other box gets 1.
        return (buttons & backup::ButtonDa) ? backup::kResultDa : 1;
    }
    // No file dialog exists here, so both choosers return an empty path.
    QString chooseSaveArchive() override { return {}; }
    QString chooseOpenArchive() override { return {}; }
    void progressStart(const QString &) override {}
    void progressPosition(qint64, qint64) override {}
    void progressStop() override {}
    void closeDatabase() override {}
    // Only recorded, as there is no event loop to end. The fetch road reads the flag as the sign
    // that the restore went through.
    void requestQuit() override { quit = true; }

    // Number of error messages shown so far; zero at the end of runRoad means exit status 0.
    int errors = 0;
    bool quit = false;

private:
    QString m_program;
    QString m_data;
};

// The list's row of a stored backup, -1 when it is not there.
int rowOfId(NetCommands &commands, const QString &id)
{
    // The model pointer may be null, for instance when no list could be loaded; the loop condition
    // then skips straight to -1. Ids are compared as trimmed text from column 0.
    platform::SqlQueryModel *s1 = commands.S1();
    for (int row = 0; s1 && row < s1->rowCount(); ++row)
        if (s1->data(s1->index(row, 0)).toString().trimmed() == id)
            return row;
    return -1;
}

// One handler road; the exit status says whether it went through.
int runRoad(ToolHost &host, RemoteExchange &exchange, const QString &email, const QString &password,
            const QStringList &args)
{
    // The callbacks capture env, host and args by reference, so env is declared before commands
    // and outlives it.
    NetSurroundings env;
    env.showProblem = [&](const QString &control, const QString &text) {
        host.mesaj(QStringLiteral("Problema !"), control + QStringLiteral(": ") + text, backup::KindEroare,
                   backup::ButtonOK);
    };
    // An empty optional is the answer of a cancelled input box: no text can be typed here.
    env.inputQuery = [](const QString &, const QString &) { return std::optional<QString>(); };
    const QString road = args.value(0);
    // Supplies the new password of setpass from the command line instead of a dialog. Runs of
    // spaces are collapsed first, and a password that is empty after that is reported as an error
    // and refused.
    env.editPass = [&]() -> std::optional<QString> {
        const QString collapsed = frame::CollapseSpaces(args.value(1));
        if (collapsed.isEmpty()) {
            env.showProblem(QStringLiteral("PassN"), nettexts::kNicioParola);
            return std::nullopt;
        }
        return collapsed;
    };
    // Built only after every callback of env has been assigned, so the handlers find them all in
    // place.
    NetCommands commands(host, exchange, env);
    commands.state.email = email;
    commands.state.pass = password;
    // Counts the arguments after the road's name. For "fetch 12" args.size() - 1 is 1, less than
    // the 2 wanted, so an error is counted and false returned; the chain below then falls to its
    // last branch, which stays silent because errors is no longer 0.
    const auto wants = [&](int count) {
        if (args.size() - 1 < count)
            host.mesaj(QStringLiteral("ixoremote"), QStringLiteral("Lipsesc argumentele pentru ") + road,
                       backup::KindEroare, backup::ButtonOK);
        return args.size() - 1 >= count;
    };
    // Does what a user does before pressing a button on a row: loads the list, then makes the row
    // with this id current. delete and fetch act on state.s1Row, so they must not run when this
    // returns false.
    const auto select = [&](const QString &id) {
        commands.LoadButClick();
        commands.state.s1Row = rowOfId(commands, id);
        if (commands.state.s1Row >= 0)
            return true;
        // When loading the list already reported an error, a second message saying the backup does
        // not exist would mislead.
        if (host.errors == 0)
            host.mesaj(QStringLiteral("ixoremote"), QStringLiteral("Nu exista salvarea ") + id,
                       backup::KindEroare, backup::ButtonOK);
        return false;
    };

    if (road == QLatin1String("login")) {
        commands.LoginBClick();
        print(commands.state.flags);
    } else if (road == QLatin1String("checkcode") && wants(1)) {
        // The code goes into the state first, where the form's edit would have left it before the
        // click.
        commands.state.codConf = args[1];
        commands.CheckCodBClick();
        print(commands.state.flags);
    } else if (road == QLatin1String("sendpass")) {
        commands.SendPassBClick();
        print(commands.state.flags);
    } else if (road == QLatin1String("setpass") && wants(1)) {
        // The new password is not handed over here: env.editPass takes it from args[1].
        commands.PassChangeBClick();
        print(commands.state.flags);
    } else if (road == QLatin1String("store") && wants(1)) {
        // The path is made absolute against the current folder; an omitted remark becomes an empty
        // string.
        commands.storeArchive(QFileInfo(args[1]).absoluteFilePath(), args.value(2));
    } else if (road == QLatin1String("list")) {
        commands.LoadButClick();
        platform::SqlQueryModel *s1 = commands.S1();
        for (int row = 0; s1 && row < s1->rowCount(); ++row) {
            QStringList cells;
            // Column 0, the id that delete and fetch expect, is printed first; the other columns
            // follow in the order 3, 4, 2, separated by tabs.
            for (int column : {0, 3, 4, 2})
                cells.append(s1->data(s1->index(row, column)).toString().trimmed());
            print(cells.join(QLatin1Char('\t')));
        }
    } else if (road == QLatin1String("delete") && wants(1)) {
        if (select(args[1]))
            commands.DelSBClick();
    } else if (road == QLatin1String("fetch") && wants(2)) {
        if (select(args[1]))
            commands.LoadSBClick();
        // A restore that went through ends by asking the program to quit. If neither a quit nor an
        // error was recorded, the fetch stopped quietly, so an error is counted to make the exit
        // status 1.
        if (!host.quit && host.errors == 0)
            ++host.errors;
    } else if (host.errors == 0) {
        // Skipped when an error is already counted, so a road with too few arguments is not also
        // called unknown.
        host.mesaj(QStringLiteral("ixoremote"), QStringLiteral("Comanda necunoscuta: ") + road,
                   backup::KindEroare, backup::ButtonOK);
    }
    return host.errors == 0 ? 0 : 1;
}

// Decides in main whether the first positional argument names a handler or is a raw command line.
// A new road needs an entry here as well as a branch in runRoad; without the entry its name would
// be sent to the service as a command.
const QStringList kRoads = {QStringLiteral("login"),    QStringLiteral("checkcode"),
                            QStringLiteral("sendpass"), QStringLiteral("setpass"),
                            QStringLiteral("store"),    QStringLiteral("list"),
                            QStringLiteral("delete"),   QStringLiteral("fetch")};

} // namespace

// Reads the options into the exchange settings, then takes one of two ways: a first argument found
// in kRoads runs a form handler through runRoad, anything else is sent as raw command lines and
// the reply printed.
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

    // The built-in settings are the starting point, and only options actually given replace them.
    RemoteSettings settings = RemoteSettings::builtIn(parser.value(folder));
    bool numbersOk = true;
    // Returns the fallback when the option is absent. Otherwise a value that is not a number or is
    // below 1 clears numbersOk, which stays false for the later calls too, so one test after all
    // three is enough.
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
    // The port is tested again after narrowing to 16 bits: 65536 passes as a positive number but
    // becomes 0.
    if (!numbersOk || settings.port == 0)
        return fail(QStringLiteral("--port, --wait si --ping cer numere pozitive."));

    QFile secret(parser.value(passwordFile));
    if (!secret.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Nu pot citi fisierul cu parola."));
    // Only the first line counts. Its line ending is removed, since it would otherwise become part
    // of the password; blanks are kept.
    const QString password =
        QString::fromUtf8(secret.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));

    const QStringList args = parser.positionalArguments();
    // first() is valid here because an empty argument list was refused above.
    if (kRoads.contains(args.first())) {
        // The data folder a fetch restores into; the program's own otherwise.
        const QString program = QDir(parser.value(folder)).absolutePath();
        // With the folder missing from a fetch, the default is used just to build the host;
        // runRoad then refuses the command for its missing argument.
        const QString data = args.first() == QLatin1String("fetch") && args.size() > 2
                                 ? QDir(args[2]).absolutePath()
                                 : program + QStringLiteral("/Data");
        settings.programFolder = program;
        ToolHost host(program, data);
        RemoteExchange exchange(settings);
        return runRoad(host, exchange, parser.value(email), password, args);
    }

    RemoteExchange exchange(settings);
    exchange.Email = parser.value(email);
    exchange.Pass = password;
    exchange.NewCommand();
    for (const QString &line : parser.positionalArguments()) {
        // Splits at the first blank only, so "/CMD a b" gives the command "/CMD" with the
        // parameter "a b", and "/INFO" gives an empty parameter.
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        exchange.addCommand(blank < 0 ? line : line.left(blank), blank < 0 ? QString() : line.mid(blank + 1));
    }
    for (const QString &file : parser.values(attach))
        exchange.addAttachment(file);
    // The steps depend on each other and stop at the first that fails, whose errorText() is then
    // printed.
    if (!exchange.BuildCommandFile() || !exchange.SendCommand() || !exchange.ParseReply())
        return fail(exchange.errorText());

    // The command lines; the attachment lines follow as the attachments were extracted.
    for (const QString &line : exchange.reply().lines)
        if (!line.trimmed().startsWith(QStringLiteral("#ATTACH"), Qt::CaseInsensitive))
            std::printf("%s\n", line.toUtf8().constData());
    // After "/PASS NO" nothing of the reply was extracted.
    if (exchange.reply().status != ReplyHead::Status::Usable)
        return 0;
    // Printed from the attachments themselves, with their names and sizes, in place of the reply's
    // own #ATTACH lines filtered out above.
    for (const ReplyAttachment &a : exchange.reply().attachments)
        std::printf("#ATTACH %s : %lld\n", QString::fromLatin1(a.name).toUtf8().constData(),
                    static_cast<long long>(a.size));
    return 0;
}
