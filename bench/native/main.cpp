// quenta-bench-native FOLDER [--runs N]
//                     [--part lookups|documents|commits|printing|month|refusals|distribution|balances|
//                             reports|windows|after-runs|refused|waits|all]
//                     [--before DIR] [--only TEXT,...]
//
// On a copy of a folder written by quenta-datagen (it writes index files and distribution runs
// into it, and the company's data the e-invoice needs into its Ixo.i), times as whole processes,
// each alternated with its reference and given as the median and range of N runs:
//   lookups       the first lookup by IDFACT in a process (no index file / with one / a second
//                 connection), one invoice, one receipt and one e-invoice as processes, later
//                 lookups and the aggregate SUM(TOTAL) GROUP BY IDOM, against native SQLite;
//   commits       the first lookup by IDFACT in a process right after another process committed
//                 an invoice, against native SQLite (it adds invoices to the folder);
//   printing      a month, a year and ten years of invoices printed, against the native query of
//                 the same rows (month: the month alone); the month also right after another
//                 process took a receipt and appended an invoice (it adds them to the folder), and
//                 with the debts' totals kept beside the tables set aside first, as after a change
//                 they cannot be carried across;
//   refusals      the ten-year workbook reports (chitante, jurnal, borderou, registru): the
//                 decision whether the period fits the workbook, as a process that stops there,
//                 taken by counting the period's rows (the way before) and as the reports take it
//                 now, against a native COUNT; then each whole report once, where the folder is
//                 small enough to print ten years;
//   documents     one invoice, one receipt and one e-invoice as processes, against native SQLite
//                 looking up the invoice and against the start-up alone (quenta-report refusing
//                 its arguments); with --before DIR also the same tools of DIR, in turn;
//   distribution  a run over every consumer with its checks, against the native statements;
//   balances      the balances report, against the native statements;
//   reports       every workbook report as a process, with its peak memory; with --before DIR
//                 against the same report of DIR, whose document must be the same bytes;
//   windows       the list's first and last pages in IDFACT's order as processes, settled and right
//                 after another process wrote a remark, made a distribution run and took it back;
//   after-runs    the first lookup, an invoice and an e-invoice as processes right after another
//                 process made three distribution runs and took each back, against the settled
//                 folder;
//   refused       each report refused at the folder's size (the VAT invoices of ten years, of
//                 one locality, the detailed situation of every locality) as a process, with its
//                 peak memory, against a native COUNT of the rows it decides on (it sets the
//                 folder's VAT on for the run); with --before DIR also DIR's tools;
//   waits         receipts of another workstation taken while the ten-year sales journal and
//                 collections reports, the RTF invoices of ten years and of a year, the
//                 declaration 394 of a year and the cash register's figures run, each as a
//                 process: how long each takes against one taken with no report running; with
//                 --before DIR also under DIR's tools (its quenta-bench-native for the figures);
//                 --only keeps the cases whose names hold one of the texts.
// Native SQLite is the same rows imported into FOLDER.native-indexed.sqlite and
// FOLDER.native-plain.sqlite (made once, kept beside the folder).
#include "Native.h"
#include "Processes.h"

#include "billing/CashRegister.h"
#include "billing/ConsumerList.h"
#include "billing/Distribution.h"
#include "billing/DistributionChecks.h"
#include "billing/Receipts.h"
#include "documents/d394/Settings.h"
#include "documents/printing/InvoicePrint.h"
#include "documents/reports/BalanceRows.h"
#include "documents/reports/PeriodRows.h"
#include "documents/reports/SalesJournal.h"
#include "documents/reports/debts/DetailedSituation.h"
#include "documents/xls/TExportXLSModel.h"
#include "frame/core/AdminSettings.h"
#include "frame/core/AuditLog.h"
#include "frame/core/Folders.h"
#include "frame/core/SettingsStore.h"
#include "frame/core/Templates.h"
#include "platform/sql/Database.h"
#include "platform/sql/IndexStore.h"
#include "spreadsheet/file/TZuzImport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using bench::ProcessRun;
using bench::runProcess;
using bench::Spread;
using bench::spread;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string self;     // this program, for its child jobs
std::string toolsDir; // where quenta-report and quenta-einvoice are
std::string beforeDir; // --before: where the tools to compare with are
std::string onlyCases; // --only: the waits' cases whose names hold one of these comma-separated texts

std::int64_t scalar(platform::Database &db, const std::string &sql)
{
    platform::Statement st = db.prepare(sql);
    return st.step() ? st.toInt(0) : 0;
}

// ---- child jobs: each runs in a process of its own -------------------------------------------

void readRow(platform::Statement &st)
{
    std::size_t bytes = 0;
    for (int c = 0; c < st.columnCount(); ++c)
        bytes += st.toText(c).size();
    if (bytes == 0)
        throw std::runtime_error("empty row");
}

int childLookup(const std::string &folder, std::int64_t id)
{
    platform::Database db(folder);
    platform::Statement st = db.prepare("SELECT * FROM Facturi WHERE IDFACT = ?");
    st.bind(1, id);
    while (st.step())
        readRow(st);
    return 0;
}

// Prints the milliseconds of opening the folder, of the first lookup by IDFACT, and of a first
// lookup on a second connection of the same process.
int childFirstLookup(const std::string &folder, std::int64_t id)
{
    auto start = Clock::now();
    platform::Database db(folder);
    const double open = msSince(start);
    start = Clock::now();
    {
        platform::Statement st = db.prepare("SELECT * FROM Facturi WHERE IDFACT = ?");
        st.bind(1, id);
        while (st.step())
            readRow(st);
    }
    const double first = msSince(start);
    platform::Database other(folder);
    start = Clock::now();
    {
        platform::Statement st = other.prepare("SELECT * FROM Facturi WHERE IDFACT = ?");
        st.bind(1, id + 1);
        while (st.step())
            readRow(st);
    }
    std::printf("%.3f %.3f %.3f\n", open, first, msSince(start));
    return 0;
}

// One invoice appended, a copy of invoice `like` under the next id; that id.
std::int64_t appendInvoiceLike(platform::Database &db, std::int64_t like)
{
    const std::int64_t next = scalar(db, "SELECT MAX(IDFACT) FROM Facturi") + 1;
    db.execute("INSERT INTO Facturi (IDOM, IDFACT, IDDIS, CONSUMA, TOTAL, NRLUNI, SERIEF, NRF, DATAF) "
               "SELECT IDOM, ?, IDDIS, CONSUMA, TOTAL, NRLUNI, SERIEF, NRF, DATAF FROM Facturi WHERE IDFACT = ?",
               {next, like});
    return next;
}

// Another workstation's commit: one invoice appended, a copy of invoice `like` under the next id.
int childAppend(const std::string &folder, std::int64_t like)
{
    platform::Database db(folder);
    std::printf("%lld\n", static_cast<long long>(appendInvoiceLike(db, like)));
    return 0;
}

// Another workstation's day: a receipt taken (a copy of the newest one under the next id) and an
// invoice appended (a copy of the newest one), each its own commit.
int childAppendBoth(const std::string &folder)
{
    platform::Database db(folder);
    const std::int64_t receipt = scalar(db, "SELECT MAX(IDCHIT) FROM Chitante");
    db.execute("INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC, SERIEC, DATAC, PLATITOR, PENAL, SUMA, RESTANTA) "
               "SELECT IDOM, ?1 + 1, TIP, NRC + 1, SERIEC, DATAC, PLATITOR, PENAL, SUMA, RESTANTA FROM Chitante "
               "WHERE IDCHIT = ?1",
               {receipt});
    appendInvoiceLike(db, scalar(db, "SELECT MAX(IDFACT) FROM Facturi"));
    return 0;
}

// Prints the microseconds of a later lookup by IDFACT and the seconds of the aggregate.
int childLater(const std::string &folder)
{
    platform::Database db(folder);
    const std::int64_t count = scalar(db, "SELECT MAX(IDFACT) FROM Facturi");
    std::mt19937 random(36);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 5000; ++i)
        ids.push_back(1 + std::int64_t(random() % std::uint32_t(count)));
    platform::Statement st = db.prepare("SELECT * FROM Facturi WHERE IDFACT = ?");
    st.bind(1, ids.front());
    while (st.step()) {
    }
    st.reset();
    auto start = Clock::now();
    for (std::int64_t id : ids) {
        st.reset();
        st.bind(1, id);
        while (st.step())
            readRow(st);
    }
    const double later = msSince(start) * 1000 / double(ids.size());
    double aggregate = 0;
    for (int round = 0; round < 2; ++round) {
        start = Clock::now();
        platform::Statement sum = db.prepare("SELECT IDOM, SUM(TOTAL) FROM Facturi GROUP BY IDOM");
        double total = 0;
        while (sum.step())
            total += sum.toDouble(1);
        aggregate = msSince(start) / 1000;
        if (total == 0)
            throw std::runtime_error("no invoices");
    }
    std::printf("%.3f %.4f\n", later, aggregate);
    return 0;
}

// A folder as the program's screens hold it: its tables, its settings file, whose counters move
// with the commits as the forms' store does, and the settings read from it.
struct OpenFolder
{
    explicit OpenFolder(const std::string &folder)
        : db(folder), store(QString::fromStdString(folder), QString::fromStdString(folder))
    {
        store.attach(&db);
        frame::LoadSettings(settings, store, QString());
    }
    platform::Database db;
    frame::SettingsStore store;
    frame::AdminSettings settings;
};

// The distribution form's "Adauga consum" over every consumer, flat rate, questions answered Da.
int childDistribute(const std::string &folder, const std::string &series, std::int64_t first,
                    const std::string &date)
{
    OpenFolder open(folder);
    platform::Database &db = open.db;
    frame::SettingsStore &store = open.store;
    const frame::AdminSettings &settings = open.settings;
    billing::DistributionInput in;
    in.filter.TIP = 0;
    in.series = series;
    in.firstNumber = first;
    in.date = QDate::fromString(QString::fromStdString(date), Qt::ISODate);
    std::vector<billing::ListedConsumer> listed;
    {
        platform::Statement st = db.prepare("SELECT IDOM, NUMEP, IDX FROM Oameni ORDER BY LOC, NUMEP");
        while (st.step())
            listed.push_back({st.toInt(0), st.toText(1), st.toDouble(2)});
    }
    billing::CheckUi ui;
    ui.problem = [](billing::CheckField, const std::string &text) { throw std::runtime_error(text); };
    ui.ask = [](const std::string &, const std::string &, billing::MessageKind) { return true; };
    if (!billing::CheckDistribution(db, settings, in, listed, &listed.front(), ui))
        return 1;
    std::vector<std::int64_t> ids;
    for (const auto &c : listed)
        ids.push_back(c.IDOM);
    const billing::RunResult run = billing::DistributeConsumption(db, store, settings, in, ids, ids.front());
    std::printf("%lld\n", static_cast<long long>(run.IDDIS));
    return 0;
}

// The numbering checks of a run alone, as the form makes them before anything is written.
int childChecks(const std::string &folder, const std::string &series, std::int64_t first,
                const std::string &date)
{
    platform::Database db(folder);
    const QDate day = QDate::fromString(QString::fromStdString(date), Qt::ISODate);
    const std::int64_t consumers = scalar(db, "SELECT COUNT(*) FROM Oameni");
    billing::FindUsedNumber(db, series, first, consumers, day);
    billing::FindOutOfOrder(db, series, first, day);
    billing::FindInvoiceInMonth(db, scalar(db, "SELECT MIN(IDOM) FROM Oameni"), day);
    return 0;
}

// A ten-year report's road up to its decision whether the period fits the workbook: the folder,
// its settings and templates, the template opened; then the rows counted (how "count", as the
// reports did before) or the reports' own decision (how "fits"). Prints 1 when it fits.
int childSizing(const std::string &folder, const std::string &how, const std::string &report,
                const std::string &from, const std::string &to)
{
    OpenFolder open(folder);
    platform::Database &db = open.db;
    const QString data = QString::fromStdString(folder);
    frame::ExtractTemplates(data);
    const QDate first = QDate::fromString(QString::fromStdString(from), Qt::ISODate);
    const QDate last = QDate::fromString(QString::fromStdString(to), Qt::ISODate);
    const bool counting = how == "count";
    const std::map<std::string, std::pair<QString, std::function<bool(std::int64_t)>>> roads{
        {"chitante",
         {QStringLiteral("ListaChit.xls"),
          [&](std::int64_t atMost) {
              const auto mode = documents::ReceiptMode::All;
              return counting ? documents::CountReceipts(db, first, last, mode, atMost) <= atMost
                              : documents::ReceiptsFit(db, first, last, mode, atMost);
          }}},
        {"jurnal",
         {QStringLiteral("JurnalV.xls"),
          [&](std::int64_t atMost) {
              return counting ? documents::CountSalesJournal(db, first, last, atMost) <= atMost
                              : documents::SalesJournalFits(db, first, last, atMost);
          }}},
        {"borderou",
         {QStringLiteral("BordApaF2.xls"),
          [&](std::int64_t atMost) {
              return counting ? documents::CountWaterBordereau(db, first, last, {}, atMost) <= atMost
                              : documents::WaterBordereauFits(db, first, last, {}, atMost);
          }}},
        {"registru", {QStringLiteral("RC.xls"), [&](std::int64_t atMost) {
                          return counting ? billing::CashRowsInPeriod(db, first, last, atMost) <= atMost
                                          : billing::CashRowsFit(db, first, last, atMost);
                      }}}};
    const auto &[file, fits] = roads.at(report);
    documents::TExportXLSModel model;
    if (const QString problem = documents::OpenTemplateMessage(model, data + u'/' + file); !problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    const int templateRows = model.Cells().MaxRow();
    model.Close();
    std::printf("%d\n", fits(documents::BandRowsThatFit(templateRows)) ? 1 : 0);
    return 0;
}

// Another workstation takes a receipt: the first consumer's, dated `date`, under a number of its
// own; prints the milliseconds SaveReceipt took (its reads and its commit, which waits for the
// folder as a clerk's would), or "busy" when the commit waited in vain.
int childReceipt(const std::string &folder, const std::string &date)
{
    OpenFolder open(folder);
    frame::AuditLog log(open.db, open.store, QStringLiteral("bench"));
    billing::ReceiptInput in;
    in.IDOM = scalar(open.db, "SELECT MIN(IDOM) FROM Oameni");
    in.series = "BENCH";
    in.number = std::chrono::system_clock::now().time_since_epoch().count() / 1000 % 1000000000;
    in.date = QDate::fromString(QString::fromStdString(date), Qt::ISODate);
    in.amount = frame::Money::fromLei(10);
    in.payer = "Bench";
    const auto start = Clock::now();
    try {
        billing::SaveReceipt(open.db, open.store, open.settings, log, in, in.date);
    } catch (const platform::SqlError &e) {
        if (!e.isBusy())
            throw;
        std::printf("busy\n");
        return 0;
    }
    std::printf("%.3f\n", msSince(start));
    return 0;
}

// The most invoices the folder's VAT workbook holds, as the print decides.
int childVatMost(const std::string &folder)
{
    OpenFolder open(folder);
    const QString data = QString::fromStdString(folder);
    frame::ExtractTemplates(data);
    frame::Folders folders =
        frame::Folders::ForProgram(QFileInfo(QString::fromStdString(self)).absolutePath());
    folders.setDataFolder(data);
    const documents::DocumentContext context{
        open.db, open.settings, open.store, folders, frame::Clock::System(), {}, false};
    std::printf("%lld\n", static_cast<long long>(documents::VatWorkbookMost(context).value_or(-1)));
    return 0;
}

int childUndo(const std::string &folder, std::int64_t iddis)
{
    platform::Database db(folder);
    billing::UndoDistribution(db, iddis);
    return 0;
}

// The undone invoices stay in the file as deleted records: packed away, so that every run meets
// the table as generated.
int childPack(const std::string &folder)
{
    platform::Database db(folder);
    db.pack("Facturi");
    return 0;
}

// Every row of a statement, read whole; prints how many.
int childRows(const std::string &folder, const std::string &sql)
{
    platform::Database db(folder);
    platform::Statement st = db.prepare(sql);
    long long rows = 0;
    for (; st.step(); ++rows)
        readRow(st);
    std::printf("%lld\n", rows);
    return 0;
}

// Another workstation's change in place: a remark written on one invoice, no key of it moved.
int childRemark(const std::string &folder, std::int64_t idfact)
{
    platform::Database db(folder);
    const std::string remark = "Nota " + std::to_string(Clock::now().time_since_epoch().count());
    db.execute("UPDATE Facturi SET OBS2 = ? WHERE IDFACT = ?", {remark, idfact});
    return 0;
}

// The cash register screen's list of every receipt and document of the folder, and its figures
// of ten years, as the screen makes them when it opens.
int childCashFigures(const std::string &folder, const std::string &from, const std::string &to)
{
    platform::Database db(folder);
    billing::BuildCashTable(db);
    const billing::CashFigures f =
        billing::CashPeriod(db, QDate::fromString(QString::fromStdString(from), Qt::ISODate),
                            QDate::fromString(QString::fromStdString(to), Qt::ISODate));
    std::printf("%s\n", f.final.toText().toStdString().c_str());
    return 0;
}

int child(const std::vector<std::string> &a)
{
    const std::string &job = a.at(0);
    if (job == "lookup")
        return childLookup(a.at(1), std::stoll(a.at(2)));
    if (job == "first-lookup")
        return childFirstLookup(a.at(1), std::stoll(a.at(2)));
    if (job == "later")
        return childLater(a.at(1));
    if (job == "append")
        return childAppend(a.at(1), std::stoll(a.at(2)));
    if (job == "append-both")
        return childAppendBoth(a.at(1));
    if (job == "distribute")
        return childDistribute(a.at(1), a.at(2), std::stoll(a.at(3)), a.at(4));
    if (job == "checks")
        return childChecks(a.at(1), a.at(2), std::stoll(a.at(3)), a.at(4));
    if (job == "undo")
        return childUndo(a.at(1), std::stoll(a.at(2)));
    if (job == "pack")
        return childPack(a.at(1));
    if (job == "rows")
        return childRows(a.at(1), a.at(2));
    if (job == "remark")
        return childRemark(a.at(1), std::stoll(a.at(2)));
    if (job == "native-rows") {
        std::printf("%lld\n", static_cast<long long>(bench::native::readAll(a.at(1), a.at(2))));
        return 0;
    }
    if (job == "sizing")
        return childSizing(a.at(1), a.at(2), a.at(3), a.at(4), a.at(5));
    if (job == "cash-figures")
        return childCashFigures(a.at(1), a.at(2), a.at(3));
    if (job == "receipt")
        return childReceipt(a.at(1), a.at(2));
    if (job == "vat-most")
        return childVatMost(a.at(1));
    if (job == "native-scalar") {
        std::printf("%lld\n", static_cast<long long>(bench::native::scalar(
                                  a.at(1), a.at(2), std::vector<std::string>(a.begin() + 3, a.end()))));
        return 0;
    }
    if (job == "native-lookup") {
        bench::native::lookup(a.at(1), a.at(2), a.at(3), std::stoll(a.at(4)));
        return 0;
    }
    if (job == "native-later") {
        std::mt19937 random(36);
        std::vector<std::int64_t> ids;
        const auto count = std::uint32_t(std::stoll(a.at(2)));
        for (int i = 0; i < 5000; ++i)
            ids.push_back(1 + std::int64_t(random() % count));
        std::printf("%.3f %.4f\n", bench::native::laterLookups(a.at(1), ids),
                    bench::native::aggregate(a.at(1)));
        return 0;
    }
    if (job == "native-aggregate") {
        std::printf("%.4f\n", bench::native::aggregate(a.at(1)));
        return 0;
    }
    if (job == "native-distribute") {
        bench::native::distribute(a.at(1), a.at(2), std::stoll(a.at(3)), a.at(4));
        return 0;
    }
    if (job == "native-undo") {
        bench::native::undoDistribution(a.at(1));
        return 0;
    }
    if (job == "native-period") {
        std::printf("%lld\n", static_cast<long long>(bench::native::periodRows(a.at(1), a.at(2), a.at(3))));
        return 0;
    }
    if (job == "native-balances") {
        bench::native::balances(a.at(1), a.at(2), a.at(3));
        return 0;
    }
    if (job == "native-count") {
        std::printf("%lld\n", static_cast<long long>(
                                  bench::native::countPeriod(a.at(1), a.at(2), a.at(3), a.at(4), a.at(5))));
        return 0;
    }
    throw std::runtime_error("unknown job " + job);
}

// ---- the parent --------------------------------------------------------------------------------

struct Figure
{
    std::vector<double> ours, reference;
    std::vector<double> oursMemory, oursPrivate;
};

ProcessRun mustRun(const std::vector<std::string> &argv)
{
    ProcessRun run = runProcess(argv);
    if (run.status != 0)
        throw std::runtime_error(argv[0] + " " + (argv.size() > 1 ? argv[1] : "") + " failed: " + run.output);
    return run;
}

void report(const std::string &what, const Figure &f, const char *unit, double scale, const std::string &aim)
{
    const Spread ours = spread(f.ours);
    std::printf("%-46s %9.1f %s [%.1f-%.1f]", what.c_str(), ours.median * scale, unit, ours.low * scale,
                ours.high * scale);
    if (!f.reference.empty()) {
        const Spread ref = spread(f.reference);
        std::vector<double> ratios;
        for (size_t i = 0; i < f.ours.size() && i < f.reference.size(); ++i)
            ratios.push_back(f.ours[i] / f.reference[i]);
        const Spread r = spread(ratios);
        std::printf("  ref %8.1f %s  ratio %.2f [%.2f-%.2f]", ref.median * scale, unit, r.median, r.low,
                    r.high);
    }
    if (!f.oursMemory.empty())
        std::printf("  peak %.0f MiB (private %.0f MiB)", spread(f.oursMemory).high / 1024,
                    spread(f.oursPrivate).high / 1024);
    std::printf("   %s\n", aim.c_str());
    std::fflush(stdout);
}

std::string nativeIndexed, nativePlain;

void ensureNative(const std::string &folder)
{
    std::printf("native copies: %s, %s\n", nativeIndexed.c_str(), nativePlain.c_str());
    bench::native::importFolder(folder, nativeIndexed, true);
    bench::native::importFolder(folder, nativePlain, false);
}

// The company data an e-invoice needs, when the folder's settings lack them.
void ensureCompany(const std::string &folder)
{
    const QString data = QString::fromStdString(folder);
    frame::SettingsStore store(data, data);
    if (!store.ReadSharedIni(QStringLiteral("CONST"), QStringLiteral("LOCALIT")).isEmpty())
        return;
    const std::pair<const char *, const char *> values[] = {{"DENUMSOC", "Apa Test SRL"},
                                                            {"CODFISC", "18547290"},
                                                            {"LOCALIT", "Cluj-Napoca"},
                                                            {"ADRESA", "str. Avram Iancu 3"},
                                                            {"JUDET", "CLUJ"}};
    for (const auto &[key, value] : values)
        store.WriteSharedIni(QStringLiteral("CONST"), QString::fromLatin1(key), QString::fromLatin1(value));
}

// The folder's VAT set on while it lives, as it was after.
class VatOn
{
public:
    explicit VatOn(const std::string &folder)
        : m_data(QString::fromStdString(folder)), m_store(m_data, m_data),
          m_was(m_store.ReadSharedIni(QStringLiteral("CONST"), QStringLiteral("CUTVA")))
    {
        m_store.WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("CUTVA"), QStringLiteral("DA"));
    }
    ~VatOn() { m_store.WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("CUTVA"), m_was); }
    VatOn(const VatOn &) = delete;
    VatOn &operator=(const VatOn &) = delete;

private:
    QString m_data;
    frame::SettingsStore m_store;
    QString m_was;
};

// The declarant's data the declaration 394 needs, when the folder's settings lack them.
void ensureDeclarant(const std::string &folder)
{
    const QString data = QString::fromStdString(folder);
    frame::SettingsStore store(data, data);
    d394::StoredValues stored = d394::LoadD394Settings(store);
    if (!stored.values.DenR.isEmpty())
        return;
    d394::DialogValues &v = stored.values;
    v.CUI = QStringLiteral("18547290");
    v.Caen = QStringLiteral("3600");
    v.Den = QStringLiteral("APA TEST SRL");
    v.Adresa = QStringLiteral("STR. AVRAM IANCU 3");
    v.Telefon = QStringLiteral("0264123456");
    v.DenR = QStringLiteral("IONESCU ANA");
    v.Functie_reprez = QStringLiteral("ADMINISTRATOR");
    v.adresaR = QStringLiteral("STR. MICA 2");
    v.den_intocmit = QStringLiteral("POP DAN");
    v.cif_intocmit = QStringLiteral("1800101221144");
    v.calitate_intocmit = QStringLiteral("CONTABIL");
    d394::SaveD394Settings(store, stored);
}

std::string indexFileOfIdfact(const std::string &folder)
{
    platform::Database db(folder);
    return platform::IndexStore::filePath(db.tablePath("Facturi"), 1);
}

void partLookups(const std::string &folder, int runs)
{
    ensureNative(folder);
    std::int64_t idfact = 0, invoices = 0;
    {
        platform::Database db(folder);
        invoices = scalar(db, "SELECT MAX(IDFACT) FROM Facturi");
        idfact = invoices / 2;
    }
    const std::string indexFile = indexFileOfIdfact(folder);
    const std::string ours = std::to_string(idfact);

    Figure open, coldFirst, warmFirst, secondConnection, coldProcess;
    for (int i = 0; i < runs; ++i) {
        std::filesystem::remove(indexFile);
        const ProcessRun cold = mustRun({self, "--child", "first-lookup", folder, ours});
        const ProcessRun warm = mustRun({self, "--child", "first-lookup", folder, ours});
        double o, f, s;
        if (std::sscanf(cold.output.c_str(), "%lf %lf %lf", &o, &f, &s) == 3) {
            coldFirst.ours.push_back(f / 1000);
            coldProcess.ours.push_back(cold.seconds);
        }
        if (std::sscanf(warm.output.c_str(), "%lf %lf %lf", &o, &f, &s) == 3) {
            open.ours.push_back(o / 1000);
            warmFirst.ours.push_back(f / 1000);
            secondConnection.ours.push_back(s / 1000);
        }
    }
    std::printf("\nfirst lookup by IDFACT of %lld invoices, in-process\n", static_cast<long long>(invoices));
    report("open of the folder", open, "ms", 1000, "");
    report("first lookup, no index file (reads the table)", coldFirst, "ms", 1000, "");
    report("first lookup, index file beside the table", warmFirst, "ms", 1000, "< 30 ms");
    report("first lookup on a second connection", secondConnection, "ms", 1000, "");

    Figure process, native, plain;
    for (int i = 0; i < runs; ++i) {
        process.ours.push_back(mustRun({self, "--child", "lookup", folder, ours}).seconds);
        native.ours.push_back(
            mustRun({self, "--child", "native-lookup", nativeIndexed, "Facturi", "IDFACT", ours}).seconds);
        plain.ours.push_back(
            mustRun({self, "--child", "native-lookup", nativePlain, "Facturi", "IDFACT", ours}).seconds);
    }
    process.reference = native.ours;
    coldProcess.reference = native.ours;
    plain.reference = native.ours;
    std::printf("\nwhole processes (ref: native SQLite, indexed, the same lookup as a process)\n");
    report("native SQLite, indexed", native, "ms", 1000, "");
    report("native SQLite, no index (ratio to indexed)", plain, "ms", 1000, "");
    report("lookup by IDFACT", process, "ms", 1000, "within 10x");
    report("lookup by IDFACT, no index file", coldProcess, "ms", 1000, "");

    Figure later, aggregate, aggregateIndexed;
    for (int i = 0; i < runs; ++i) {
        double a, b, c, d;
        if (std::sscanf(mustRun({self, "--child", "later", folder}).output.c_str(), "%lf %lf", &a, &b) != 2 ||
            std::sscanf(mustRun({self, "--child", "native-later", nativeIndexed, std::to_string(invoices)})
                            .output.c_str(),
                        "%lf %lf", &c, &d) != 2)
            throw std::runtime_error("later lookups");
        double g;
        if (std::sscanf(mustRun({self, "--child", "native-aggregate", nativePlain}).output.c_str(), "%lf",
                        &g) != 1)
            throw std::runtime_error("native aggregate");
        later.ours.push_back(a / 1e6);
        later.reference.push_back(c / 1e6);
        aggregate.ours.push_back(b);
        aggregate.reference.push_back(g);
        aggregateIndexed.ours.push_back(b);
        aggregateIndexed.reference.push_back(d);
    }
    std::printf("\nin one connection\n");
    report("later lookup by IDFACT (ref: native indexed)", later, "us", 1e6, "at par");
    report("SUM(TOTAL) GROUP BY IDOM (ref: native, no index)", aggregate, "ms", 1000, "<= 1");
    report("SUM(TOTAL) GROUP BY IDOM (ref: native, indexed)", aggregateIndexed, "ms", 1000, "");

}

// The documents a clerk prints one at a time: an invoice and a receipt halfway through the
// folder's, and the newest invoice of the first consumer with a fiscal code (an e-invoice).
struct OneDocuments
{
    std::int64_t idfact = 0, idchit = 0, einvoice = 0;
};

OneDocuments oneDocuments(const std::string &folder)
{
    platform::Database db(folder);
    OneDocuments ids;
    ids.idfact = scalar(db, "SELECT MAX(IDFACT) FROM Facturi") / 2;
    ids.idchit = scalar(db, "SELECT MAX(IDCHIT) FROM Chitante") / 2;
    ids.einvoice =
        scalar(db, "SELECT MAX(F.IDFACT) FROM Facturi F JOIN Oameni O ON F.IDOM=O.IDOM "
                   "WHERE O.CNP LIKE 'RO%' AND O.IDOM IN (SELECT IDOM FROM Oameni WHERE CNP LIKE 'RO%' "
                   "LIMIT 1)");
    return ids;
}

std::vector<std::string> invoicePrint(const std::string &dir, const std::string &folder, std::int64_t idfact)
{
    return {dir + "/quenta-report", "--out", "/tmp/quenta-bench-native-f.rtf", folder, "factura",
            std::to_string(idfact)};
}

std::vector<std::string> einvoiceWrite(const std::string &dir, const std::string &folder, std::int64_t idfact)
{
    return {dir + "/quenta-einvoice", "--yes", folder, std::to_string(idfact),
            "/tmp/quenta-bench-native-e.xml"};
}

// One invoice, one receipt and one e-invoice as the clerk prints them, each a whole process.
void partDocuments(const std::string &folder, int runs)
{
    ensureNative(folder);
    ensureCompany(folder);
    const OneDocuments ids = oneDocuments(folder);
    const std::int64_t idfact = ids.idfact;
    struct Tool
    {
        const char *what;
        std::function<std::vector<std::string>(const std::string &dir)> argv;
    };
    const Tool tools[] = {
        {"quenta-report factura",
         [&](const std::string &dir) { return invoicePrint(dir, folder, ids.idfact); }},
        {"quenta-report chitanta",
         [&](const std::string &dir) {
             return std::vector<std::string>{
                 dir + "/quenta-report",    "--out", "/tmp/quenta-bench-native-c.rtf", folder, "chitanta",
                 std::to_string(ids.idchit)};
         }},
        {"quenta-einvoice", [&](const std::string &dir) { return einvoiceWrite(dir, folder, ids.einvoice); }},
    };
    std::vector<std::string> dirs{toolsDir};
    if (!beforeDir.empty())
        dirs.push_back(beforeDir);
    // Wall-clock time and, in cpu, the processes' own time (user and system).
    Figure native, startup, nativeCpu, startupCpu;
    std::vector<std::vector<Figure>> figures(dirs.size(), std::vector<Figure>(std::size(tools)));
    std::vector<std::vector<Figure>> cpu(dirs.size(), std::vector<Figure>(std::size(tools)));
    for (int i = 0; i < runs; ++i) {
        const ProcessRun lookup = mustRun(
            {self, "--child", "native-lookup", nativeIndexed, "Facturi", "IDFACT", std::to_string(idfact)});
        native.ours.push_back(lookup.seconds);
        nativeCpu.ours.push_back(lookup.cpuSeconds);
        // The start-up alone: the same program, its libraries and Qt, stopped by a report it lacks.
        const ProcessRun start = runProcess({toolsDir + "/quenta-report", folder, "-"});
        startup.ours.push_back(start.seconds);
        startupCpu.ours.push_back(start.cpuSeconds);
        for (size_t d = 0; d < dirs.size(); ++d) {
            for (size_t t = 0; t < std::size(tools); ++t) {
                const ProcessRun run = mustRun(tools[t].argv(dirs[d]));
                figures[d][t].ours.push_back(run.seconds);
                cpu[d][t].ours.push_back(run.cpuSeconds);
                figures[d][t].oursMemory.push_back(double(run.peakKb));
                figures[d][t].oursPrivate.push_back(double(run.peakPrivateKb));
            }
        }
    }
    std::printf(
        "\none document as a process (ratio to native SQLite looking the invoice up, indexed, as a process; "
        "then to the start-up alone)\n");
    report("native SQLite, indexed", native, "ms", 1000, "");
    startup.reference = native.ours;
    report("start-up alone", startup, "ms", 1000, "");
    for (size_t d = 0; d < dirs.size(); ++d) {
        for (size_t t = 0; t < std::size(tools); ++t) {
            Figure f = figures[d][t];
            const std::string what = std::string(tools[t].what) + (d == 0 ? "" : " (before)");
            f.reference = native.ours;
            report(what, f, "ms", 1000, d == 0 ? "< 150 ms" : "");
            f.reference = startup.ours;
            f.oursMemory.clear();
            report("  against the start-up", f, "ms", 1000, "");
        }
    }
    std::printf("\nthe same as cpu time of the process (user and system)\n");
    startupCpu.reference = nativeCpu.ours;
    report("native SQLite, indexed (cpu)", nativeCpu, "ms", 1000, "");
    report("start-up alone (cpu)", startupCpu, "ms", 1000, "");
    for (size_t d = 0; d < dirs.size(); ++d) {
        for (size_t t = 0; t < std::size(tools); ++t) {
            Figure f = cpu[d][t];
            f.reference = startupCpu.ours;
            report(std::string(tools[t].what) + (d == 0 ? " (cpu)" : " (cpu, before)") + " / start-up", f,
                   "ms", 1000, "");
        }
    }
}

// Each run, another process commits one invoice and the next process looks one up, the index
// file kept before the first of those commits. It adds invoices to the folder.
void partCommits(const std::string &folder, int runs)
{
    ensureNative(folder);
    std::int64_t invoices = 0;
    {
        platform::Database db(folder);
        invoices = scalar(db, "SELECT MAX(IDFACT) FROM Facturi");
    }
    const std::string ours = std::to_string(invoices / 2);
    std::string notes;
    {
        platform::Database db(folder);
        notes = platform::IndexStore::appendsPath(db.tablePath("Facturi"));
    }
    Figure afterCommit, afterCommitFirst, afterCommitNative, withoutNotes;
    mustRun({self, "--child", "first-lookup", folder, ours});
    for (int i = 0; i < runs; ++i) {
        const std::string added = mustRun({self, "--child", "append", folder, ours}).output;
        // The invoice just added (read from past the index file) and an old one, in turn.
        const std::string id = i % 2 == 0 ? std::to_string(std::stoll(added)) : ours;
        const ProcessRun run = mustRun({self, "--child", "first-lookup", folder, id});
        double o, f, s2;
        if (std::sscanf(run.output.c_str(), "%lf %lf %lf", &o, &f, &s2) != 3)
            throw std::runtime_error("first lookup after a commit");
        afterCommit.ours.push_back(run.seconds);
        afterCommitFirst.ours.push_back(f / 1000);
        afterCommitNative.ours.push_back(
            mustRun({self, "--child", "native-lookup", nativeIndexed, "Facturi", "IDFACT", ours}).seconds);
        // The same lookup with the notes of the appends set aside: the table is read, as it was
        // before commits left notes. They are put back for the next run.
        std::filesystem::rename(notes, notes + ".aside");
        withoutNotes.ours.push_back(mustRun({self, "--child", "first-lookup", folder, id}).seconds);
        std::filesystem::rename(notes + ".aside", notes);
    }
    withoutNotes.reference = afterCommitNative.ours;
    afterCommit.reference = afterCommitNative.ours;
    afterCommitFirst.reference = afterCommitNative.ours;
    std::printf("\nright after another process committed one invoice (ref: native SQLite, indexed, as a "
                "process)\n");
    report("lookup by IDFACT as a process", afterCommit, "ms", 1000, "within 3x");
    report("its first lookup alone, in-process", afterCommitFirst, "ms", 1000, "");
    report("the same without the notes of the appends", withoutNotes, "ms", 1000, "");
}

// The date of the folder's newest invoice, as ISO text.
std::string lastInvoiceDate(const std::string &folder)
{
    platform::Database db(folder);
    platform::Statement st = db.prepare("SELECT MAX(DATAF) FROM Facturi");
    st.step();
    return st.toText(0);
}

void partPrinting(const std::string &folder, int runs, bool monthOnly)
{
    ensureNative(folder);
    const std::string last = lastInvoiceDate(folder);
    const int year = std::stoi(last.substr(0, 4));
    const struct
    {
        const char *what;
        std::string from, to;
        int runs;
    } periods[] = {
        {"a month", last.substr(0, 8) + "01", last, runs},
        {"a year", std::to_string(year) + "-01-01", std::to_string(year) + "-12-31", runs},
        {"ten years", std::to_string(year - 9) + "-01-01", std::to_string(year) + "-12-31",
         std::max(3, runs / 2)},
    };
    std::printf("\nperiod printing, quenta-report facturi (ref: the native query of the period's rows)\n");
    std::map<std::string, double> medians;
    for (const auto &p : periods) {
        if (monthOnly && &p != &periods[0])
            break;
        Figure f, cpu, afresh;
        const bool month = std::string(p.what) == "a month";
        const auto print = [&](Figure &into, Figure *time) {
            const ProcessRun run =
                mustRun({toolsDir + "/quenta-report", "--out", "/tmp/quenta-bench-native-p.rtf", folder,
                         "facturi", p.from, p.to});
            into.ours.push_back(run.seconds);
            into.oursMemory.push_back(double(run.peakKb));
            into.oursPrivate.push_back(double(run.peakPrivateKb));
            if (time)
                time->ours.push_back(run.cpuSeconds);
            // The program prints each time to a name of its own; a run that replaced the last
            // run's document would also pay for freeing it.
            std::filesystem::remove("/tmp/quenta-bench-native-p.rtf");
        };
        for (int i = 0; i < p.runs; ++i) {
            print(f, &cpu);
            const ProcessRun native =
                mustRun({self, "--child", "native-period", nativeIndexed, p.from, p.to});
            f.reference.push_back(native.seconds);
            cpu.reference.push_back(native.cpuSeconds);
            if (month) {
                // The totals kept by the last print are no use once a table changed: the print reads
                // both tables again (and keeps them anew).
                std::error_code ec;
                for (const auto &entry :
                     std::filesystem::directory_iterator(folder + "/quenta.index", ec)) {
                    if (entry.path().extension() == ".qkt")
                        std::filesystem::remove(entry.path(), ec);
                }
                print(afresh, nullptr);
                afresh.reference.push_back(native.seconds);
            }
        }
        // Right after another workstation took a receipt and appended an invoice: the totals kept
        // before are carried on by the records appended since (this adds them to the folder).
        Figure carried;
        for (int i = 0; month && i < p.runs; ++i) {
            mustRun({self, "--child", "append-both", folder});
            print(carried, nullptr);
            carried.reference.push_back(
                mustRun({self, "--child", "native-period", nativeIndexed, p.from, p.to}).seconds);
        }
        std::filesystem::remove("/tmp/quenta-bench-native-p.rtf");
        report(std::string(p.what) + " " + p.from + " - " + p.to, f, "ms", 1000,
               std::string(p.what) == "a year"    ? "< 2 s, < 200 MiB"
               : std::string(p.what) == "a month" ? "within 5x, < 200 MiB"
                                                  : "< 200 MiB");
        // Processor time: what a machine busy with other work changes least.
        report("  its processor time", cpu, "ms", 1000, "");
        if (month) {
            report("  right after a receipt and an invoice of another process", carried, "ms", 1000,
                   "within 5x");
            report("  its debts read again (after a change that cannot be carried)", afresh, "ms", 1000, "");
        }
        medians[p.what] = spread(f.ours).median;
    }
    if (!monthOnly)
        std::printf("ten years : a year = %.2f (aim within 10)\n", medians["ten years"] / medians["a year"]);
}

void partRefusals(const std::string &folder, int runs)
{
    ensureNative(folder);
    const std::string from = "2016-01-01", to = "2025-12-31";
    const struct
    {
        const char *report;
        const char *table, *column;
    } reports[] = {
        {"chitante", "Chitante", "DATAC"},
        {"jurnal", "Facturi", "DATAF"},
        {"borderou", "Facturi", "DATAF"},
        {"registru", "Chitante", "DATAC"},
    };
    std::printf("\nten-year reports %s - %s: whether the period fits the workbook, as a process that stops "
                "there\n(ref: native COUNT of the period's rows, indexed, as a process; 'counted' is the way "
                "before, 'fits' the reports' own now)\n",
                from.c_str(), to.c_str());
    for (const auto &r : reports) {
        Figure counted, fits, countedCpu, fitsCpu;
        std::string said[2];
        for (int i = 0; i < runs; ++i) {
            const double native =
                mustRun({self, "--child", "native-count", nativeIndexed, r.table, r.column, from, to})
                    .seconds;
            int which = 0;
            for (Figure *f : {&counted, &fits}) {
                const ProcessRun run = mustRun({self, "--child", "sizing", folder,
                                                f == &counted ? "count" : "fits", r.report, from, to});
                said[which++] = run.output;
                f->ours.push_back(run.seconds);
                f->oursMemory.push_back(double(run.peakKb));
                f->oursPrivate.push_back(double(run.peakPrivateKb));
                f->reference.push_back(native);
                (f == &counted ? countedCpu : fitsCpu).ours.push_back(run.cpuSeconds);
            }
        }
        const auto verdict = [](const std::string &out) {
            return out.rfind("1", 0) == 0 ? "fits (printed)" : out.rfind("0", 0) == 0 ? "refused" : "?";
        };
        report(std::string(r.report) + " counted", counted, "ms", 1000, verdict(said[0]));
        report(std::string(r.report) + " fits", fits, "ms", 1000,
               std::string(verdict(said[1])) + ", < 500 ms");
        fitsCpu.reference = countedCpu.ours;
        report(std::string(r.report) + " cpu: fits / counted", fitsCpu, "ms", 1000, "");
        if (said[0].substr(0, 1) != said[1].substr(0, 1))
            throw std::runtime_error(std::string(r.report) + ": the two ways disagree");
    }
    std::int64_t invoices = 0;
    {
        platform::Database db(folder);
        invoices = scalar(db, "SELECT COUNT(*) FROM Facturi");
    }
    // Ten years of a large folder would take minutes and gigabytes for each report.
    if (invoices > 1000000) {
        std::printf("whole reports: skipped, %lld invoices\n", static_cast<long long>(invoices));
        return;
    }
    std::printf("\nthe whole reports, once each, as processes\n");
    for (const auto &r : reports) {
        std::vector<std::string> argv{toolsDir + "/quenta-report", "--out", "/tmp/quenta-bench-native-r.xls",
                                      folder, r.report};
        if (std::string(r.report) == "chitante")
            argv.push_back("3");
        argv.insert(argv.end(), {from, to});
        const ProcessRun run = runProcess(argv);
        std::printf("%-46s %9.1f s  peak %.0f MiB (private %.0f MiB)  %s\n", r.report, run.seconds,
                    double(run.peakKb) / 1024, double(run.peakPrivateKb) / 1024,
                    run.status == 0 ? "written" : ("not written: " + run.output).c_str());
        std::fflush(stdout);
    }
    std::filesystem::remove("/tmp/quenta-bench-native-r.xls");
}

// Every workbook report as a process, over the periods a clerk asks for, with its peak memory;
// with --before DIR each run is alternated with the same report of DIR's tools (the reference),
// and both documents must be the same bytes.
void partReports(const std::string &folder, int runs)
{
    const std::string last = lastInvoiceDate(folder);
    const int year = std::stoi(last.substr(0, 4));
    const std::string yearFrom = std::to_string(year) + "-01-01", yearTo = std::to_string(year) + "-12-31";
    const std::string tenFrom = std::to_string(year - 9) + "-01-01";
    const std::vector<std::vector<std::string>> reports{
        {"chitante", "1", yearFrom, yearTo}, {"chitante", "2", yearFrom, yearTo},
        {"chitante", "3", yearFrom, yearTo}, {"chitante", "3", tenFrom, yearTo},
        {"jurnal", yearFrom, yearTo},        {"jurnal", tenFrom, yearTo},
        {"borderou", yearFrom, yearTo},      {"borderou", tenFrom, yearTo},
        {"registru", yearFrom, yearTo},      {"registru", tenFrom, yearTo},
        {"solduri", "1", yearTo},            {"solduri", "2", yearTo},
        {"solduri", "3", yearTo},            {"neincasate", yearTo},
        {"sintetica", tenFrom, yearTo},      {"analitica", yearFrom, yearTo},
        {"canal"},
    };
    std::printf("\nevery workbook report as a process%s\n",
                beforeDir.empty() ? "" : " (ref: the same report of the --before tools, alternated)");
    const std::string out = "/tmp/quenta-bench-native-w.xls", outBefore = "/tmp/quenta-bench-native-w0.xls";
    // Documents of hundreds of megabytes are compared a block at a time.
    const auto same = [](const std::string &a, const std::string &b) {
        std::ifstream one(a, std::ios::binary), two(b, std::ios::binary);
        std::vector<char> x(1 << 20), y(1 << 20);
        while (one && two) {
            one.read(x.data(), std::streamsize(x.size()));
            two.read(y.data(), std::streamsize(y.size()));
            if (one.gcount() != two.gcount() || !std::equal(x.begin(), x.begin() + one.gcount(), y.begin()))
                return false;
        }
        return one.eof() && two.eof();
    };
    for (const auto &args : reports) {
        std::string what;
        for (const auto &a : args)
            what += (what.empty() ? "" : " ") + a;
        const auto run = [&](const std::string &dir, const std::string &document) {
            std::vector<std::string> argv{dir + "/quenta-report", "--today", last, "--out", document, folder};
            argv.insert(argv.end(), args.begin(), args.end());
            return mustRun(argv);
        };
        // A first run, not counted, leaves the index files the report reads: the runs counted
        // all find them.
        run(toolsDir, out);
        std::filesystem::remove(out);
        Figure f;
        long beforePeak = 0;
        for (int i = 0; i < runs; ++i) {
            const ProcessRun ours = run(toolsDir, out);
            f.ours.push_back(ours.seconds);
            f.oursMemory.push_back(double(ours.peakKb));
            f.oursPrivate.push_back(double(ours.peakPrivateKb));
            if (!beforeDir.empty()) {
                const ProcessRun before = run(beforeDir, outBefore);
                f.reference.push_back(before.seconds);
                beforePeak = std::max(beforePeak, before.peakKb);
                if (!same(out, outBefore))
                    throw std::runtime_error(what + ": the two documents differ");
            }
            // The program writes each report to a name of its own: no run pays for freeing the last.
            std::filesystem::remove(out);
            std::filesystem::remove(outBefore);
        }
        report(what, f, "s", 1, beforeDir.empty() ? "< 500 MiB"
                                                  : "< 500 MiB, time no worse; before: peak " +
                                                        std::to_string(beforePeak / 1024) + " MiB");
    }
}

// A distribution run as the form offers it on the folder: the series most invoices have, the
// number after its highest, the date of its newest invoice.
struct NextRun
{
    std::string series, date;
    std::int64_t first = 0;
    std::vector<std::string> argv(const std::string &folder) const
    {
        return {self, "--child", "distribute", folder, series, std::to_string(first), date};
    }
};

NextRun nextRun(const std::string &folder)
{
    platform::Database db(folder);
    platform::Statement st = db.prepare("SELECT SERIEF, MAX(NRF), MAX(DATAF) FROM Facturi GROUP BY SERIEF "
                                        "ORDER BY COUNT(*) DESC LIMIT 1");
    st.step();
    return {st.toText(0), st.toText(2), st.toInt(1) + 1};
}

void partDistribution(const std::string &folder, int runs)
{
    ensureNative(folder);
    const NextRun next = nextRun(folder);
    const std::string &series = next.series, &date = next.date;
    const std::int64_t first = next.first;
    std::int64_t consumers = 0;
    {
        platform::Database db(folder);
        consumers = scalar(db, "SELECT COUNT(*) FROM Oameni");
    }
    // Each run is undone before the next. A run usually comes long after the last change of the
    // invoices, when their index files are there: the checks are run once (untimed) on the settled
    // table before the run that is timed with the files. The second run follows at once the undo
    // of the first (its invoices marked deleted, as the program takes a run back); the third
    // follows the table's packing (a rewrite of the whole file, which only the maintenance of the
    // tables makes), after which every index is read from the table again.
    Figure withFiles, afterChange, afterPack;
    const std::vector<std::string> run = next.argv(folder);
    for (int i = 0; i < runs; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        mustRun({self, "--child", "checks", folder, series, std::to_string(first), date});
        ProcessRun timed = mustRun(run);
        withFiles.ours.push_back(timed.seconds);
        withFiles.oursMemory.push_back(double(timed.peakKb));
        withFiles.oursPrivate.push_back(double(timed.peakPrivateKb));
        mustRun({self, "--child", "undo", folder, std::to_string(std::stoll(timed.output))});
        timed = mustRun(run);
        afterChange.ours.push_back(timed.seconds);
        afterChange.oursMemory.push_back(double(timed.peakKb));
        afterChange.oursPrivate.push_back(double(timed.peakPrivateKb));
        mustRun({self, "--child", "undo", folder, std::to_string(std::stoll(timed.output))});
        mustRun({self, "--child", "pack", folder});
        timed = mustRun(run);
        afterPack.ours.push_back(timed.seconds);
        mustRun({self, "--child", "undo", folder, std::to_string(std::stoll(timed.output))});
        mustRun({self, "--child", "pack", folder});
        const double native = mustRun({self, "--child", "native-distribute", nativeIndexed, series,
                                       std::to_string(first), date})
                                  .seconds;
        mustRun({self, "--child", "native-undo", nativeIndexed});
        withFiles.reference.push_back(native);
        afterChange.reference.push_back(native);
        afterPack.reference.push_back(native);
    }
    std::printf("\ndistribution run over %lld consumers, checks included, as a process (ref: the native "
                "statements, indexed)\n",
                static_cast<long long>(consumers));
    report("run, index files current", withFiles, "ms", 1000, "< 500 ms, within 1.5x");
    report("run right after a run was taken back", afterChange, "ms", 1000, "within 1.5x");
    report("run right after the invoices were packed", afterPack, "ms", 1000, "");
}

// Ratios of figures taken side by side in the same rounds: the one against the other.
Figure against(const Figure &ours, const Figure &reference)
{
    Figure f = ours;
    f.reference = reference.ours;
    f.oursMemory.clear();
    return f;
}

// Windows of the invoices in IDFACT's order, as the list asks for its first page, its last and a
// page up from the end, each a whole process: on a settled folder, then right after another process
// wrote a remark on an invoice, made a distribution run and took it back; against native SQLite
// and against the settled folder of the same round. Each round ends with the run's deleted
// invoices packed away, as the tables' upkeep does, so that every round starts from the folder
// as it was made.
void partWindows(const std::string &folder, int runs)
{
    bench::native::importFolder(folder, nativeIndexed, true);
    const struct
    {
        const char *what;
        const char *sql;
    } windows[] = {
        {"first page", "SELECT * FROM Facturi ORDER BY IDFACT LIMIT 60"},
        {"last page", "SELECT * FROM Facturi ORDER BY IDFACT DESC LIMIT 60"},
        {"a page up from the end", "SELECT * FROM Facturi ORDER BY IDFACT DESC LIMIT 60 OFFSET 3000"},
    };
    const char *const states[] = {"settled", "after a remark written", "after a distribution run",
                                  "after the run taken back"};
    constexpr std::size_t kStates = std::size(states), kWindows = std::size(windows);
    Figure f[kStates][kWindows];
    std::int64_t idfact = 0;
    {
        platform::Database db(folder);
        idfact = scalar(db, "SELECT MAX(IDFACT) FROM Facturi") / 2;
    }
    const NextRun next = nextRun(folder);
    const auto timeWindows = [&](std::size_t state) {
        for (std::size_t w = 0; w < kWindows; ++w) {
            const ProcessRun ours = mustRun({self, "--child", "rows", folder, windows[w].sql});
            const ProcessRun native =
                mustRun({self, "--child", "native-rows", nativeIndexed, windows[w].sql});
            if (ours.output != native.output)
                throw std::runtime_error(std::string(windows[w].what) + ": " + ours.output +
                                         " rows, native " + native.output);
            f[state][w].ours.push_back(ours.seconds);
            f[state][w].oursMemory.push_back(double(ours.peakKb));
            f[state][w].oursPrivate.push_back(double(ours.peakPrivateKb));
            f[state][w].reference.push_back(native.seconds);
        }
    };
    for (int i = 0; i < runs; ++i) {
        // Settled: the first process after a second keeps what it reads for the next ones.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        for (const auto &window : windows)
            mustRun({self, "--child", "rows", folder, window.sql});
        timeWindows(0);
        mustRun({self, "--child", "remark", folder, std::to_string(idfact + i)});
        timeWindows(1);
        const std::string iddis = mustRun(next.argv(folder)).output;
        timeWindows(2);
        mustRun({self, "--child", "undo", folder, std::to_string(std::stoll(iddis))});
        timeWindows(3);
        mustRun({self, "--child", "pack", folder});
    }
    std::printf("\nwindows of the invoices in IDFACT's order, 60 rows, each a process (ref: native SQLite, "
                "indexed, as a process; then the settled folder in the same round)\n");
    for (std::size_t w = 0; w < kWindows; ++w) {
        for (std::size_t state = 0; state < kStates; ++state) {
            report(std::string(windows[w].what) + ", " + states[state], f[state][w], "ms", 1000,
                   state == 0 ? "" : "within 3x native");
            if (state > 0)
                report("  against the settled folder", against(f[state][w], f[0][w]), "ms", 1000,
                       "within 3x");
        }
    }
}

// The first lookup by IDFACT, one invoice and one e-invoice, each a whole process, right after
// another workstation made three distribution runs and took each back (the file's indexes then
// lag the table by three runs' invoices): against native SQLite (the lookup) and against the same
// on the settled folder of the round. Each round ends with the runs' invoices packed away.
void partAfterRuns(const std::string &folder, int runs)
{
    bench::native::importFolder(folder, nativeIndexed, true);
    ensureCompany(folder);
    const OneDocuments ids = oneDocuments(folder);
    const NextRun next = nextRun(folder);
    const std::string idfact = std::to_string(ids.idfact);
    Figure lookup[2], invoice[2], einvoice[2];
    const auto timeAll = [&](int state) {
        lookup[state].ours.push_back(mustRun({self, "--child", "lookup", folder, idfact}).seconds);
        lookup[state].reference.push_back(
            mustRun({self, "--child", "native-lookup", nativeIndexed, "Facturi", "IDFACT", idfact}).seconds);
        for (auto [into, argv] :
             {std::pair{&invoice[state], invoicePrint(toolsDir, folder, ids.idfact)},
              std::pair{&einvoice[state], einvoiceWrite(toolsDir, folder, ids.einvoice)}}) {
            const ProcessRun run = mustRun(argv);
            into->ours.push_back(run.seconds);
            into->oursMemory.push_back(double(run.peakKb));
            into->oursPrivate.push_back(double(run.peakPrivateKb));
            into->reference.push_back(lookup[state].reference.back());
        }
    };
    for (int i = 0; i < runs; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        mustRun({self, "--child", "lookup", folder, idfact});
        mustRun(invoicePrint(toolsDir, folder, ids.idfact));
        mustRun(einvoiceWrite(toolsDir, folder, ids.einvoice));
        timeAll(0);
        for (int r = 0; r < 3; ++r) {
            const std::string iddis = mustRun(next.argv(folder)).output;
            mustRun({self, "--child", "undo", folder, std::to_string(std::stoll(iddis))});
        }
        timeAll(1);
        mustRun({self, "--child", "pack", folder});
    }
    std::filesystem::remove("/tmp/quenta-bench-native-f.rtf");
    std::filesystem::remove("/tmp/quenta-bench-native-e.xml");
    std::printf(
        "\nright after three distribution runs, each taken back, by another process (ref: native SQLite "
        "looking the invoice up, indexed, as a process; then the settled folder in the same round)\n");
    const char *const states[] = {"settled", "after three runs taken back"};
    for (int state = 0; state < 2; ++state) {
        report(std::string("lookup by IDFACT, ") + states[state], lookup[state], "ms", 1000,
               state ? "within 3x" : "");
        report(std::string("quenta-report factura, ") + states[state], invoice[state], "ms", 1000, "");
        report(std::string("quenta-einvoice, ") + states[state], einvoice[state], "ms", 1000, "");
    }
    report("lookup: after / settled", against(lookup[1], lookup[0]), "ms", 1000, "");
    report("quenta-report factura: after / settled", against(invoice[1], invoice[0]), "ms", 1000,
           "within 1.5x");
    report("quenta-einvoice: after / settled", against(einvoice[1], einvoice[0]), "ms", 1000, "within 1.5x");
}

void partBalances(const std::string &folder, int runs)
{
    ensureNative(folder);
    const std::string last = lastInvoiceDate(folder);
    Figure f;
    for (int i = 0; i < runs; ++i) {
        const ProcessRun run = mustRun({toolsDir + "/quenta-report", "--out",
                                        "/tmp/quenta-bench-native-s.xls", folder, "solduri", "1", last});
        f.ours.push_back(run.seconds);
        f.oursMemory.push_back(double(run.peakKb));
        f.oursPrivate.push_back(double(run.peakPrivateKb));
        const std::string due = QDate::fromString(QString::fromStdString(last), Qt::ISODate)
                                    .addDays(-31)
                                    .toString(Qt::ISODate)
                                    .toStdString();
        f.reference.push_back(mustRun({self, "--child", "native-balances", nativePlain, last, due}).seconds);
    }
    std::printf("\nbalances report as a process, workbook included (ref: its statements on native SQLite, no "
                "index, as a process)\n");
    report("quenta-report solduri 1 " + last, f, "ms", 1000, "< 2 s at 50,000 consumers");
}

// Each report refused at the folder's size, as a process: the time and peak memory of its refusal
// against a native COUNT of the rows it decides on.
void partRefused(const std::string &folder, int runs)
{
    ensureNative(folder);
    const std::string last = lastInvoiceDate(folder);
    const int year = std::stoi(last.substr(0, 4));
    const std::string tenFrom = std::to_string(year - 9) + "-01-01",
                      yearFrom = std::to_string(year) + "-01-01";
    std::string locality;
    {
        platform::Database db(folder);
        platform::Statement st =
            db.prepare("SELECT LOC FROM Oameni WHERE IDOM = (SELECT MIN(IDOM) FROM Oameni)");
        if (st.step())
            locality = st.toText(0);
    }
    // The VAT invoices are printed as the VAT workbook, which refuses what it cannot hold.
    const VatOn vat(folder);
    const std::int64_t most = std::stoll(mustRun({self, "--child", "vat-most", folder}).output);
    const std::string invoices = "SELECT COUNT(*) FROM Facturi WHERE DATAF>=? AND DATAF<=?";
    const std::string ofLocality = "SELECT COUNT(*) FROM Facturi F JOIN Oameni O ON F.IDOM=O.IDOM "
                                   "WHERE F.DATAF>=? AND F.DATAF<=? AND O.LOC=?";
    const struct
    {
        std::string what;
        std::vector<std::string> report;
        std::string sql; // the native count
        std::vector<std::string> values;
        std::int64_t most; // the most the report holds
    } cases[] = {
        {"VAT invoices, ten years", {"facturi", tenFrom, last}, invoices, {tenFrom, last}, most},
        {"VAT invoices, a year", {"facturi", yearFrom, last}, invoices, {yearFrom, last}, most},
        {"VAT invoices of " + locality + ", ten years",
         {"facturi", tenFrom, last, locality},
         ofLocality,
         {tenFrom, last, locality},
         most},
        {"detailed situation, every locality",
         {"detaliata", "*"},
         "SELECT COUNT(*) FROM Oameni",
         {},
         documents::MostConsumersOnTheSheet()},
    };
    std::printf(
        "\nrefusals at the folder's size, quenta-report as a process (ref: a native COUNT of the rows "
        "decided on, indexed, as a process)\n");
    for (const auto &c : cases) {
        std::vector<std::string> native{self, "--child", "native-scalar", nativeIndexed, c.sql};
        native.insert(native.end(), c.values.begin(), c.values.end());
        const std::int64_t rows = std::stoll(mustRun(native).output);
        if (rows <= c.most) {
            std::printf("%-46s fits at this size (%lld rows, at most %lld): not a refusal\n", c.what.c_str(),
                        static_cast<long long>(rows), static_cast<long long>(c.most));
            continue;
        }
        const auto refuse = [&](const std::string &dir) {
            std::vector<std::string> argv{dir + "/quenta-report", "--out", "/tmp/quenta-bench-native-f.xls",
                                          folder};
            argv.insert(argv.end(), c.report.begin(), c.report.end());
            const ProcessRun run = runProcess(argv);
            if (run.status != 1 || run.output.find("rea multe") == std::string::npos)
                throw std::runtime_error(c.what + ": not refused: " + run.output);
            return run;
        };
        // Once uncounted: the kept files a first refusal may leave serve the runs counted.
        refuse(toolsDir);
        Figure f, before;
        std::vector<double> peaks;
        for (int i = 0; i < runs; ++i) {
            const ProcessRun run = refuse(toolsDir);
            f.ours.push_back(run.seconds);
            f.oursMemory.push_back(double(run.peakKb));
            f.oursPrivate.push_back(double(run.peakPrivateKb));
            peaks.push_back(double(run.peakKb) / 1024);
            f.reference.push_back(mustRun(native).seconds);
            if (!beforeDir.empty()) {
                const ProcessRun was = refuse(beforeDir);
                before.ours.push_back(was.seconds);
                before.oursMemory.push_back(double(was.peakKb));
                before.oursPrivate.push_back(double(was.peakPrivateKb));
            }
        }
        report(c.what + " (" + std::to_string(rows) + " rows)", f, "ms", 1000,
               "< 500 ms, < 50 MiB; median peak " + std::to_string(int(spread(peaks).median + 0.5)) + " MiB");
        if (!beforeDir.empty())
            report("  the --before tools", before, "ms", 1000, "");
    }
}

// Receipts of another workstation taken while each long report runs, as processes one after
// another: how long each took against one taken with no report running.
void partWaits(const std::string &folder, int runs)
{
    const std::string last = lastInvoiceDate(folder);
    const int year = std::stoi(last.substr(0, 4));
    const std::string tenFrom = std::to_string(year - 9) + "-01-01";
    const std::string yearFrom = std::to_string(year) + "-01-01";
    const std::string d394Out = "/tmp/quenta-bench-native-d394";
    // The declaration of a year is made once the year is over, of the declarant's data.
    const std::string afterTheYear = std::to_string(year + 1) + "-01-15";
    ensureDeclarant(folder);
    struct Case
    {
        std::string what;
        std::function<std::vector<std::string>(const std::string &dir)> argv; // of the tools in dir
        bool vat = false; // made by a VAT payer (the declaration 394)
    };
    const auto reportRun = [&](std::vector<std::string> args, const char *out) {
        return [folder, args, out](const std::string &dir) {
            std::vector<std::string> argv{dir + "/quenta-report", "--out", out, folder};
            argv.insert(argv.end(), args.begin(), args.end());
            return argv;
        };
    };
    const std::vector<Case> cases{
        {"jurnal " + tenFrom + " " + last,
         reportRun({"jurnal", tenFrom, last}, "/tmp/quenta-bench-native-w.xls")},
        {"chitante 3 " + tenFrom + " " + last,
         reportRun({"chitante", "3", tenFrom, last}, "/tmp/quenta-bench-native-w.xls")},
        {"RTF invoices " + tenFrom + " " + last,
         reportRun({"facturi", tenFrom, last}, "/tmp/quenta-bench-native-w.rtf")},
        {"RTF invoices " + yearFrom + " " + last,
         reportRun({"facturi", yearFrom, last}, "/tmp/quenta-bench-native-w.rtf")},
        {"declaration 394 of " + std::to_string(year),
         [&](const std::string &dir) {
             return std::vector<std::string>{dir + "/quenta-d394", "--today", afterTheYear, folder, "A", "12",
                                             std::to_string(year), d394Out};
         },
         true},
        {"cash register figures " + tenFrom + " " + last,
         [&](const std::string &dir) {
             return std::vector<std::string>{
                 dir + "/quenta-bench-native", "--child", "cash-figures", folder, tenFrom, last};
         }},
    };
    const auto receipt = [&] {
        const std::string out = mustRun({self, "--child", "receipt", folder, last}).output;
        return out.rfind("busy", 0) == 0 ? -1.0 : std::stod(out) / 1000;
    };
    std::printf("\nreceipts of another workstation while a long report runs, each a process (ref: a "
                "receipt with no report running; 'busy': refused after waiting for the folder)\n");
    receipt();
    const auto chosen = [](const std::string &what) {
        if (onlyCases.empty())
            return true;
        for (std::size_t from = 0; from <= onlyCases.size();) {
            const std::size_t comma = std::min(onlyCases.find(',', from), onlyCases.size());
            if (comma > from && what.find(onlyCases.substr(from, comma - from)) != std::string::npos)
                return true;
            from = comma + 1;
        }
        return false;
    };
    for (const Case &c : cases) {
        if (!chosen(c.what))
            continue;
        std::optional<VatOn> vat;
        if (c.vat)
            vat.emplace(folder);
        for (const std::string &dir : beforeDir.empty() ? std::vector<std::string>{toolsDir}
                                                        : std::vector<std::string>{toolsDir, beforeDir}) {
            Figure f;
            std::vector<double> reportSeconds;
            int refused = 0;
            for (int i = 0; i < runs; ++i) {
                const double idle = receipt();
                std::atomic<bool> done{false};
                ProcessRun run;
                std::thread reading([&] {
                    run = runProcess(c.argv(dir));
                    done = true;
                });
                // The first receipt once the report is reading, the others every half second: the
                // shorter reports take only a second or two.
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                while (!done) {
                    const double took = receipt();
                    if (took < 0) {
                        ++refused;
                    } else {
                        f.ours.push_back(took);
                        f.reference.push_back(idle);
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                }
                reading.join();
                for (const char *out : {"/tmp/quenta-bench-native-w.xls", "/tmp/quenta-bench-native-w.rtf"})
                    std::filesystem::remove(out);
                std::filesystem::remove_all(d394Out);
                if (run.status != 0)
                    throw std::runtime_error(c.what + ": " + run.output);
                reportSeconds.push_back(run.seconds);
            }
            const Spread waits = spread(f.ours);
            char aim[160];
            std::snprintf(aim, sizeof aim, "longest %.0f ms, %zu taken, %d busy; the report %.1f s",
                          f.ours.empty() ? 0.0 : waits.high * 1000, f.ours.size(), refused,
                          spread(reportSeconds).median);
            report(c.what + (dir == toolsDir ? "" : " (--before)"), f, "ms", 1000, aim);
        }
    }
}

int usage()
{
    std::fprintf(
        stderr,
        "usage: quenta-bench-native FOLDER [--runs N] "
        "[--part lookups|documents|commits|printing|month|refusals|distribution|balances|reports|windows|"
        "after-runs|refused|waits|all] "
        "[--before DIR] [--only TEXT,...]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    self = std::filesystem::canonical("/proc/self/exe").string();
    toolsDir = std::filesystem::path(self).parent_path().string();
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (!args.empty() && args[0] == "--child")
            return child(std::vector<std::string>(args.begin() + 1, args.end()));
        if (args.empty() || args[0].empty() || args[0][0] == '-')
            return usage();
        const std::string folder = std::filesystem::canonical(args[0]).string();
        int runs = 7;
        std::string part = "all";
        for (size_t i = 1; i + 1 < args.size(); i += 2) {
            if (args[i] == "--runs")
                runs = std::max(1, std::stoi(args[i + 1]));
            else if (args[i] == "--part")
                part = args[i + 1];
            else if (args[i] == "--before")
                beforeDir = std::filesystem::canonical(args[i + 1]).string();
            else if (args[i] == "--only")
                onlyCases = args[i + 1];
            else
                return usage();
        }
        if (args.size() % 2 == 0)
            return usage();
        nativeIndexed = folder + ".native-indexed.sqlite";
        nativePlain = folder + ".native-plain.sqlite";
        const std::map<std::string, std::function<void(const std::string &, int)>> parts{
            {"lookups", partLookups},
            {"commits", partCommits},
            {"printing", [](const std::string &f, int r) { partPrinting(f, r, false); }},
            {"month", [](const std::string &f, int r) { partPrinting(f, r, true); }},
            {"refusals", partRefusals},
            {"documents", partDocuments},
            {"distribution", partDistribution},
            {"balances", partBalances},
            {"reports", partReports},
            {"windows", partWindows},
            {"after-runs", partAfterRuns},
            {"refused", partRefused},
            {"waits", partWaits}};
        if (part == "all") {
            for (const char *p :
                 {"lookups", "documents", "printing", "refusals", "balances", "distribution", "commits"})
                parts.at(p)(folder, runs);
        } else if (parts.count(part)) {
            parts.at(part)(folder, runs);
        } else {
            return usage();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "quenta-bench-native: %s\n", e.what());
        return 1;
    }
    return 0;
}
