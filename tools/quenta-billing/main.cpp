// quenta-billing: runs the billing routines of the distribution form and the records screen
// on a data folder, with that folder's settings and counters (Ixo.i).
//
//   quenta-billing FOLDER distribute --type 0|1|2 [--loc L] [--name N] [--rol R] [--meter S]
//       --index X --losses Y --months M --series S --first N --date YYYY-MM-DD
//       [--obs1 T] [--obs2 T] [--yes]                       prints the run id
//   quenta-billing FOLDER undo IDDIS                        prints the invoices deleted
//   quenta-billing FOLDER balance IDOM DATE                 CSV, then "amount;penalty" lines
//   quenta-billing FOLDER split IDOM DATE AMOUNT            CSV
//   quenta-billing FOLDER receipt --consumer IDOM --kind C|O|B --date YYYY-MM-DD --amount A
//       [--series S] [--number N] [--payer P]               prints the new IDCHIT
//
// A question of the checks stops with its text unless --yes answers Da. Any refusal or error
// is one line on standard error, exit status 1, and nothing in the folder changed (tables,
// counters, audit log): each command lands in one commit or not at all.
#include "billing/Accounts.h"
#include "billing/Distribution.h"
#include "billing/DistributionChecks.h"
#include "billing/Receipts.h"
#include "frame/core/AuditLog.h"
#include "frame/core/Checks.h"
#include "frame/core/Counters.h"
#include "frame/core/FolderNotices.h"
#include "frame/core/Services.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace billing;

namespace {

const char *usage = "usage: quenta-billing FOLDER distribute|undo|balance|split|receipt ...";

// A refusal: its text is the whole message.
struct Refusal
{
    std::string text;
};

std::string collapse(const std::string &text)
{
    return frame::CollapseSpaces(QString::fromStdString(text)).toStdString();
}

std::string oneLine(std::string text)
{
    for (char &c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : collapse(text.substr(first));
}

double number(const std::string &text, const char *what)
{
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        if (used == text.size())
            return value;
    } catch (const std::exception &) {
    }
    throw Refusal{std::string("valoare incorecta pentru ") + what + ": " + text};
}

std::int64_t whole(const std::string &text, const char *what)
{
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used);
        if (used == text.size())
            return value;
    } catch (const std::exception &) {
    }
    throw Refusal{std::string("valoare incorecta pentru ") + what + ": " + text};
}

QDate date(const std::string &text)
{
    const QDate d = QDate::fromString(QString::fromStdString(text), Qt::ISODate);
    if (!d.isValid() || text.size() != 10)
        throw Refusal{"data incorecta: " + text};
    return d;
}

// Each edit of the form holds at most its column's width, so nothing is cut when stored.
void checkWidth(const std::string &text, int width, const char *what)
{
    if (QString::fromStdString(text).size() > width)
        throw Refusal{std::string(what) + " are mai mult de " + std::to_string(width) + " caractere"};
}

int distribute(platform::Database &db, frame::SettingsStore &store, const AdminSettings &settings,
               frame::AuditLog &log, const std::vector<std::string> &args, std::ostream &out)
{
    std::map<std::string, std::string> options;
    bool yes = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--yes") {
            yes = true;
            continue;
        }
        static const char *known[] = {"--type",  "--loc",    "--name",   "--rol",    "--meter",
                                      "--index", "--losses", "--months", "--series", "--first",
                                      "--date",  "--obs1",   "--obs2"};
        if (std::find(std::begin(known), std::end(known), args[i]) == std::end(known) || i + 1 >= args.size())
            throw Refusal{usage};
        options[args[i]] = args[i + 1];
        ++i;
    }
    for (const char *required :
         {"--type", "--index", "--losses", "--months", "--series", "--first", "--date"})
        if (!options.count(required))
            throw Refusal{std::string("lipseste ") + required};

    DistributionInput in;
    in.filter.TIP = static_cast<int>(whole(options["--type"], "--type"));
    if (in.filter.TIP < 0 || in.filter.TIP > 2)
        throw Refusal{"tip incorect: " + options["--type"]};
    in.filter.LOC = options["--loc"];
    in.filter.NUMEP = options["--name"];
    in.filter.ROL = options["--rol"];
    in.filter.SERIEC = options["--meter"];
    in.newIndex = number(options["--index"], "--index");
    in.losses = number(options["--losses"], "--losses");
    in.months = MonthsShown(in.type(), settings.ModTarifApa) ? number(options["--months"], "--months") : 1;
    in.series = collapse(options["--series"]);
    in.firstNumber = whole(options["--first"], "--first");
    in.date = date(options["--date"]);
    in.obs1 = collapse(options["--obs1"]);
    in.obs2 = collapse(options["--obs2"]);
    checkWidth(in.series, 24, "seria");
    checkWidth(in.obs1, 160, "--obs1");
    checkWidth(in.obs2, 160, "--obs2");

    const std::vector<ListedConsumer> listed = ListConsumers(db, in.filter);
    // The form's cursor stands on the first row after the filter is applied.
    const ListedConsumer *current = listed.empty() ? nullptr : &listed.front();
    CheckUi ui;
    ui.problem = [](CheckField, const std::string &text) { throw Refusal{text}; };
    ui.ask = [yes](const std::string &, const std::string &text, MessageKind) {
        if (!yes)
            throw Refusal{text};
        return true;
    };
    if (!CheckDistribution(db, settings, in, listed, current, ui))
        return 1;
    std::vector<std::int64_t> ids;
    for (const ListedConsumer &c : listed)
        ids.push_back(c.IDOM);
    const RunResult run = AddRun(db, store, log, settings, in, ids, current->IDOM);
    out << run.IDDIS << "\n";
    return 0;
}

int balance(platform::Database &db, const AdminSettings &settings, const std::vector<std::string> &args,
            bool split)
{
    if (args.size() != (split ? 3u : 2u))
        throw Refusal{usage};
    const std::int64_t idom = whole(args[0], "IDOM");
    const QDate at = date(args[1]);
    const std::optional<ConsumerAccount> account = LoadAccount(db, idom);
    if (!account)
        throw Refusal{"Nu exista consumatorul " + args[0] + "!"};
    const std::optional<Balance> b =
        ComputeBalance(settings, account->REST, account->invoices, account->collected, account->stop, at,
                       QDate::currentDate());
    if (split) {
        const PaymentSplit parts =
            SplitPayment(settings, b->unpaid, !account->invoices.empty(), number(args[2], "suma"));
        std::cout << "PENAL,SUMA,RESTANTA\n"
                  << formatMoney(parts.penalty) << "," << formatMoney(parts.current) << ","
                  << formatMoney(parts.arrears) << "\n";
        return 0;
    }
    std::cout << "REST,FACTURAT,PENALITATI,INCASAT,RESTPLATA\n"
              << formatMoney(b->opening) << "," << formatMoney(b->invoiced) << ","
              << formatMoney(b->penalties) << "," << formatMoney(b->collected) << ","
              << formatMoney(b->restToPay) << "\n";
    for (const UnpaidEntry &entry : b->unpaid)
        std::cout << formatUnpaidEntry(entry) << "\n";
    return 0;
}

// The receipt dialog's "Memoreaza" with the dialog's proposals standing in for what is not
// given: the series and number of the kind, the consumer's name as payer.
int receipt(platform::Database &db, frame::SettingsStore &store, const AdminSettings &settings,
            frame::AuditLog &log, const std::vector<std::string> &args, std::ostream &out)
{
    std::map<std::string, std::string> options;
    static const char *known[] = {"--consumer", "--kind",   "--date", "--amount",
                                  "--series",   "--number", "--payer"};
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (std::find(std::begin(known), std::end(known), args[i]) == std::end(known) || i + 1 >= args.size())
            throw Refusal{usage};
        options[args[i]] = args[i + 1];
    }
    for (const char *required : {"--consumer", "--kind", "--date", "--amount"})
        if (!options.count(required))
            throw Refusal{std::string("lipseste ") + required};
    ReceiptInput in;
    in.IDOM = whole(options["--consumer"], "--consumer");
    const std::optional<ReceiptKind> kind =
        options["--kind"].size() == 1 ? ReceiptKindOfCode(options["--kind"][0]) : std::nullopt;
    if (!kind)
        throw Refusal{"tip incorect: " + options["--kind"]};
    in.kind = *kind;
    const ReceiptNumbering proposed = ProposeReceiptNumber(store, in.kind);
    in.series = options.count("--series") ? options["--series"] : proposed.series;
    in.number = options.count("--number") ? whole(options["--number"], "--number") : proposed.number;
    in.date = date(options["--date"]);
    const std::optional<Money> amount = Money::fromText(QString::fromStdString(options["--amount"]));
    if (!amount)
        throw Refusal{"valoare incorecta pentru --amount: " + options["--amount"]};
    in.amount = *amount;
    if (options.count("--payer")) {
        in.payer = options["--payer"];
    } else {
        platform::Statement st = db.prepare("SELECT NUMEP FROM Oameni WHERE IDOM=?");
        st.bind(1, in.IDOM);
        if (st.step())
            in.payer = QString::fromStdString(st.toText(0)).left(ReceiptPayerWidth).toStdString();
    }
    try {
        out << SaveReceipt(db, store, settings, log, in, QDate::currentDate()).IDCHIT << "\n";
    } catch (const ReceiptRefused &refused) {
        throw Refusal{refused.what()};
    }
    return 0;
}

int run(const std::vector<std::string> &args)
{
    if (args.size() < 2)
        throw Refusal{usage};
    const std::string &folder = args[0];
    platform::Database db(folder);
    const QString dataFolder = QString::fromStdString(folder);
    frame::SettingsStore store(dataFolder, dataFolder);
    // Counters and settings change with the folder's commits (see SettingsStore::attach).
    store.attach(&db);
    // Looked at before the settings load stores its defaults into a lost file.
    const QString damage = frame::TellFolderProblems(db, store, std::cerr);
    for (const char *table :
         {"Oameni", "Facturi", "Distrib", "Chitante", "Plati", "Furniz", "Conturi", "Log"})
        if (!db.hasTable(table))
            throw Refusal{"Baza de date " + folder + " NU este corecta!"};
    AdminSettings settings;
    // No home folder: reading the settings must not make a backup folder.
    frame::LoadSettings(settings, store, QString());
    frame::AuditLog log(db, store, frame::CurrentLogUser());
    const std::string &command = args[1];
    const std::vector<std::string> rest(args.begin() + 2, args.end());
    if (command == "balance" || command == "split")
        return balance(db, settings, rest, command == "split");
    if (command != "distribute" && command != "undo" && command != "receipt")
        throw Refusal{usage};
    // A damaged settings file gets its counters back from the tables in the command's own commit;
    // what the command answers is printed once that commit has landed.
    std::ostringstream answer;
    platform::Transaction tx = db.transaction();
    if (!damage.isEmpty())
        frame::RebuildCounters(db, store, log);
    int status = 0;
    if (command == "distribute") {
        status = distribute(db, store, settings, log, rest, answer);
    } else if (command == "undo") {
        if (rest.size() != 1)
            throw Refusal{usage};
        answer << RemoveRun(db, log, whole(rest[0], "IDDIS")) << "\n";
    } else {
        status = receipt(db, store, settings, log, rest, answer);
    }
    if (status != 0)
        return status;
    tx.commit();
    std::cout << answer.str();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Refusal &refusal) {
        std::cerr << oneLine(refusal.text) << "\n";
    } catch (const std::exception &error) {
        std::cerr << oneLine(error.what()) << "\n";
    }
    return 1;
}
