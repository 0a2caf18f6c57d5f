// quenta-bench-d394 FOLDER [YEAR]: on a folder written by quenta-datagen, writes a
// declarant into section D394 of its Ixo.i and times the yearly declaration of YEAR
// (by default 2025, the folder's last year): the sales journal, the supplier rows,
// the figures, the document, and the whole run into FOLDER/../d394-bench/Decl394ANAF.
// The reference is one plain scan of the year's invoices in the same process.
#include "documents/d394/Journal.h"
#include "documents/d394/Run.h"
#include "documents/d394/Settings.h"
#include "documents/d394/XmlWriter.h"
#include "frame/core/AdminSettings.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"

#include <QDir>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>

using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

d394::StoredValues benchDeclarant()
{
    d394::StoredValues s;
    s.values.Tip_D394 = int(d394::DeclarationType::Anuala);
    s.values.Luna = 11;
    s.values.CUI = QStringLiteral("18547290");
    s.values.Caen = QStringLiteral("3600");
    s.values.Den = QStringLiteral("APA SERV SA");
    s.values.Adresa = QStringLiteral("STR. MARE 1");
    s.values.Telefon = QStringLiteral("0212345678");
    s.values.DenR = QStringLiteral("IONESCU ANA");
    s.values.Functie_reprez = QStringLiteral("ADMINISTRATOR");
    s.values.adresaR = QStringLiteral("STR. MICA 2");
    s.values.den_intocmit = QStringLiteral("POP DAN");
    s.values.cif_intocmit = QStringLiteral("1800101221144");
    s.values.calitate_intocmit = QStringLiteral("CONTABIL");
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: quenta-bench-d394 FOLDER [YEAR]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int year = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2025;
    try {
        platform::Database db(folder.toStdString());
        frame::SettingsStore store(folder, folder);
        d394::SaveD394Settings(store, benchDeclarant());
        frame::AdminSettings settings;
        frame::LoadSettings(settings, store, QString());
        // Only a VAT payer reaches the declaration; the generated folder's setting is left as it is.
        settings.CuTVA = true;
        d394::DialogValues values = d394::LoadD394Settings(store).values;
        values.An = QString::number(year);
        const d394::Declarant declarant = d394::DeclarantOf(values);
        const d394::Period period = d394::D394Period(values.Tip_D394, values.Luna, year);
        const d394::SalesSource journal = d394::JournalSales(db, settings);

        auto start = Clock::now();
        platform::Statement scan =
            db.prepare("SELECT COUNT(*), SUM(TOTAL) FROM Facturi WHERE DATAF >= ? AND DATAF <= ?");
        scan.bind(1, period.from.toString(Qt::ISODate).toStdString());
        scan.bind(2, period.to.toString(Qt::ISODate).toStdString());
        scan.step();
        const double reference = msSince(start);
        std::printf("reference scan of the year's invoices: %.1f ms (%s invoices)\n", reference,
                    scan.toText(0).c_str());

        start = Clock::now();
        const std::vector<d394::SalesRow> sales = journal(period.from, period.to);
        const double journalMs = msSince(start);
        start = Clock::now();
        const std::vector<d394::SupplierRow> suppliers = d394::ReadSupplierRows(db, period.from, period.to);
        const double suppliersMs = msSince(start);
        start = Clock::now();
        const d394::Document doc = d394::ComputeD394(sales, suppliers, declarant);
        const double computeMs = msSince(start);
        start = Clock::now();
        const QByteArray xml = d394::D394Xml(doc);
        const double xmlMs = msSince(start);
        std::printf("journal: %.1f ms (%zu invoices)\nsupplier rows: %.1f ms (%zu rows, %lld invoices)\n"
                    "figures: %.1f ms\ndocument: %.1f ms (%lld bytes)\n",
                    journalMs, sales.size(), suppliersMs, suppliers.size(), (long long)doc.totals.NRIN,
                    computeMs, xmlMs, (long long)xml.size());

        const QString out = d394::OutputFolder(folder + QStringLiteral("/../d394-bench"));
        QString error;
        start = Clock::now();
        const std::clock_t cpuStart = std::clock();
        if (!d394::WriteD394Folder(db, period, journal, declarant, out, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const double whole = msSince(start);
        // On a loaded machine the processor time says more than the wall clock.
        const double cpu = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        std::printf("whole run: %.1f ms (processor %.1f ms), %.1f times the reference scan\n%s\n", whole, cpu,
                    whole / reference, qPrintable(QDir::cleanPath(out)));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
