// quenta-bench-documents FOLDER [--vat-month [KEEP.xls]]: on a folder written by quenta-datagen,
// times the invoice prints of its last month: the RTF period road for the invoices of one
// locality and for the whole month, the VAT workbook of the same locality and of the whole month
// (on as many sheets as it takes; the two VAT workbooks alone with --vat-month); the arrears (with
// the penalties and the invoice query), the filling and the writing apart, against a plain SELECT
// of the same invoices in the same run. The documents go to a scratch program folder that is
// removed at the end; KEEP.xls, when named, receives a copy of the last whole month's VAT workbook
// (for reading it back, e.g. converted by LibreOffice).
#include "documents/printing/InvoicePrint.h"
#include "frame/core/Folders.h"
#include "frame/core/SettingsStore.h"
#include "frame/core/Templates.h"
#include "platform/sql/Database.h"
#include "platform/system/FolderTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <vector>

namespace {

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// A plain SELECT of the invoices and their consumers the print is made from, every cell read.
double PlainSelect(platform::Database &db, QDate first, QDate last, const QString &loc)
{
    QElapsedTimer timer;
    timer.start();
    std::string sql = "SELECT F.*, O.* FROM Facturi F LEFT JOIN Oameni O ON F.IDOM=O.IDOM "
                      "WHERE F.DATAF>=? AND F.DATAF<=?";
    if (!loc.isEmpty())
        sql += " AND O.LOC=?";
    platform::Statement st = db.prepare(sql + " ORDER BY F.DATAF, F.SERIEF, F.NRF");
    st.bind(1, first.toString(Qt::ISODate).toStdString()).bind(2, last.toString(Qt::ISODate).toStdString());
    if (!loc.isEmpty())
        st.bind(3, loc.toStdString());
    std::size_t cells = 0;
    while (st.step())
        for (int c = 0; c < st.columnCount(); ++c)
            cells += st.toText(c).size();
    // Kept, so the reads are not left out.
    if (cells == std::size_t(-1))
        std::printf("\n");
    return seconds(timer);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Five rounds of the plain SELECT and the print, alternated; medians and the print's range.
void Run(const char *title, const documents::DocumentContext &base, QDate first, QDate last,
         const QString &loc, bool vat, const QString &keep = {})
{
    frame::AdminSettings settings = base.settings;
    settings.CuTVA = vat;
    documents::PrintTimings timings;
    documents::DocumentContext context{base.db,    settings, base.store, base.folders,
                                       base.clock, {},       false,      &timings};
    const std::size_t count = documents::PeriodInvoices(base.db, first, last, loc).size();
    std::vector<double> reference, totals, cpu;
    for (int round = 0; round < 5; ++round) {
        reference.push_back(PlainSelect(base.db, first, last, loc));
        QElapsedTimer timer;
        timer.start();
        const std::clock_t cpuStart = std::clock();
        const documents::DocumentResult result = documents::PrintPeriodInvoices(context, first, last, loc);
        totals.push_back(seconds(timer));
        cpu.push_back(double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        if (!result.ok()) {
            std::printf("%s: %s\n", title, qPrintable(result.message.simplified()));
            return;
        }
        if (!keep.isEmpty() && round == 4) {
            QFile::remove(keep);
            if (!QFile::copy(result.path, keep))
                std::printf("%s: cannot keep %s\n", title, qPrintable(keep));
        }
    }
    const double select = median(reference), total = median(totals);
    const auto [low, high] = std::minmax_element(totals.begin(), totals.end());
    // The processor time beside the time taken: on a busy machine the two part.
    std::printf(
        "%-28s %5zu invoices: %6.3f s (%.3f-%.3f; processor %.3f s; last run: arrears %.3f, fill %.3f, "
        "write %.3f), select %.3f s, %.1f x select\n",
        title, count, total, *low, *high, median(cpu), timings.arrearsSeconds, timings.fillSeconds,
        timings.writeSeconds, select, total / select);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool onlyVatMonth = (argc == 3 || argc == 4) && QByteArray(argv[2]) == "--vat-month";
    if (argc != 2 && !onlyVatMonth) {
        std::fprintf(stderr, "usage: quenta-bench-documents FOLDER [--vat-month [KEEP.xls]]\n");
        return 2;
    }
    try {
        const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
        QTemporaryDir program;
        platform::Database db(QFile::encodeName(folder).toStdString());
        frame::SettingsStore store(folder, folder);
        frame::AdminSettings settings;
        frame::LoadSettings(settings, store, QString());
        settings.Penal = true;
        frame::ExtractTemplates(folder);
        frame::Folders folders = frame::Folders::ForProgram(program.path());
        folders.setDataFolder(folder);

        platform::Statement last = db.prepare("SELECT MAX(DATAF) FROM Facturi");
        last.step();
        const QDate end = QDate::fromString(QString::fromStdString(last.toText(0)).left(10), Qt::ISODate);
        last = platform::Statement();
        const QDate start(end.year(), end.month(), 1);
        platform::Statement loc =
            db.prepare("SELECT O.LOC, COUNT(*) FROM Facturi F JOIN Oameni O ON F.IDOM=O.IDOM "
                       "WHERE F.DATAF>=? AND F.DATAF<=? GROUP BY O.LOC ORDER BY 2 DESC");
        loc.bind(1, start.toString(Qt::ISODate).toStdString())
            .bind(2, end.toString(Qt::ISODate).toStdString());
        QStringList localities;
        while (loc.step())
            localities.append(QString::fromStdString(loc.toText(0)));
        loc = platform::Statement();
        const QString locality = localities.value(0);

        const documents::DocumentContext context{
            db, settings, store, folders, frame::Clock::Fixed(end.addDays(20)), {}, false};
        std::printf("month %s - %s, locality %s\n", qPrintable(start.toString(Qt::ISODate)),
                    qPrintable(end.toString(Qt::ISODate)), qPrintable(locality));
        if (!onlyVatMonth) {
            Run("RTF, one locality", context, start, end, locality, false);
            Run("RTF, whole month", context, start, end, QString(), false);
        }
        // The month of one locality beside the whole month: a fill that costs what it copies
        // takes the whole month about as many times longer as it has more invoices.
        Run("VAT workbook, one locality", context, start, end, locality, true);
        const QString keep = argc == 4 ? QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath() : QString();
        Run("VAT workbook, whole month", context, start, end, QString(), true, keep);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quenta-bench-documents: %s\n", error.what());
        return 1;
    }
    return 0;
}
