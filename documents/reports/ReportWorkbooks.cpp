// Each report: its template, its rows as a band, its single-value markers.
#include "documents/reports/ReportWorkbooks.h"

#include "billing/Rounding.h"
#include "billing/Tariffs.h"
#include "billing/VatRates.h"
#include "documents/reports/PeriodRows.h"
#include "documents/reports/ReportValues.h"
#include "documents/reports/SalesJournal.h"
#include "documents/reports/TExpXLSOLE.h"
#include "documents/xls/TExportXLSModel.h"
#include "platform/sql/Database.h"
#include "platform/sql/Statement.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/file/TZuzImport.h"

#include <functional>
#include <optional>

namespace documents {

namespace {

using spreadsheet::Variant;

const QString DayFormat = QStringLiteral("dd.MM.yyyy");

DocumentResult result(const QString &path, const QString &message)
{
    DocumentResult out;
    out.path = path;
    out.message = message;
    return out;
}

Variant cellText(const QString &value)
{
    return value.toStdU16String();
}

platform::Value money(Money value)
{
    return billing::toDouble(value);
}

platform::Value field(const QString &value)
{
    return value.toStdString();
}

platform::Value day(QDate value)
{
    return value.isValid() ? platform::Value(isoDay(value)) : platform::Value();
}

// The rows of a band: their column names, their values, which columns are dates.
struct Band
{
    QStringList names;
    QStringList dates;
    std::vector<std::vector<platform::Value>> rows;
};

// Opens the template and checks that the band rows fit on its sheets, before they are worked
// out: a period too long is refused at once. fits(atMost) tells whether the rows are no more
// than atMost, the most that fit. The message when they are not.
QString openFitting(ReportRoad &road, TExportXLSModel &model, const QString &templatePath,
                    const std::function<bool(std::int64_t atMost)> &fits)
{
    if (const QString problem = OpenTemplateMessage(model, templatePath); !problem.isEmpty())
        return problem;
    if (fits(BandRowsThatFit(model.Cells().MaxRow())))
        return {};
    model.Close();
    road.Fail(road.TooManyRows());
    return road.message();
}

// Rows known before the template is opened.
std::function<bool(std::int64_t)> counted(std::int64_t rows)
{
    return [rows](std::int64_t atMost) { return rows <= atMost; };
}

// A band's rows worked out one at a time as the fill reads them, so that a long band is not
// held as rows besides what the band keeps of them.
class PulledRows : public BandRows
{
public:
    using Pull = std::function<bool(std::vector<platform::Value> &)>;
    PulledRows(QStringList names, QStringList dates, Pull pull) : m_names(std::move(names)), m_pull(std::move(pull))
    {
        dateColumns = std::move(dates);
    }
    int columnCount() const override { return int(m_names.size()); }
    QString columnName(int column) const override { return m_names.at(column); }
    bool next() override { return m_pull(m_row); }
    platform::Value value(int column) const override
    {
        return std::size_t(column) < m_row.size() ? m_row[std::size_t(column)] : platform::Value{};
    }

private:
    QStringList m_names;
    Pull m_pull;
    std::vector<platform::Value> m_row;
};

// Replaces the single markers of the open template, fills the band with the rows `read` reads
// and saves; empty, after the road's message, when it stops (the rows counted before may have
// grown since).
DocumentResult fillAndSave(ReportRoad &road, TExportXLSModel &model, const TExportXLSModel::BandRead &read,
                           const std::vector<TExportXLSModel::Replacement> &replacements)
{
    model.ReplaceFrom(replacements, 1);
    if (model.FillFromDataSet(read) < 0) {
        model.Close();
        return result({}, road.TooManyRows());
    }
    const TExportXLSModel::Saved saved =
        model.SaveAndShow(road.context().folders.ProgramFolder, road.context().show);
    return result(saved.path, saved.message);
}

DocumentResult fillAndSave(ReportRoad &road, TExportXLSModel &model, Band band,
                           const std::vector<TExportXLSModel::Replacement> &replacements)
{
    if (!road.FitsWorkbook(model.Cells().MaxRow(), std::int64_t(band.rows.size()))) {
        model.Close();
        return result({}, road.message());
    }
    MemoryRows rows(band.names, std::move(band.rows));
    rows.dateColumns = band.dates;
    return fillAndSave(
        road, model, [&rows](const auto &take) { return take(rows); }, replacements);
}

// A band read as one state of the folder while other workstations write: makeRows makes the rows
// and hands them to take, again from the start when a commit changed what they are read from.
template <typename MakeRows>
TExportXLSModel::BandRead readWhileWritersGoOn(platform::Database &db, MakeRows makeRows)
{
    return [&db, makeRows](const std::function<BandValues(BandRows &)> &take) {
        return db.readConsistently([&] { return makeRows(take); });
    };
}

std::int64_t consumersOnRecord(platform::Database &db, const char *where = "")
{
    auto st = db.prepare(std::string("SELECT COUNT(*) FROM Oameni") + where);
    return st.step() ? st.toInt(0) : 0;
}

QString periodDays(QDate from, QDate to)
{
    return from.toString(DayFormat) + QStringLiteral(" - ") + to.toString(DayFormat);
}

} // namespace

DocumentResult ListBalancesWorkbook(const ReportContext &context, BalanceMode mode, QDate date)
{
    // The consumers at a date: no period nor locality to narrow.
    ReportRoad road(context, NarrowBy::Nothing);
    const QString path =
        road.ResourceTemplate(QStringLiteral("SOLDURI"), QStringLiteral("MODEL"), QStringLiteral("Soldt"));
    if (path.isEmpty())
        return result({}, road.message());
    // Every consumer is listed in the first mode; the others list some of them.
    TExportXLSModel model;
    const std::int64_t listed =
        mode == BalanceMode::All ? consumersOnRecord(context.db, " WHERE IDOM>=0") : 0;
    if (const QString stop = openFitting(road, model, path, counted(listed)); !stop.isEmpty())
        return result({}, stop);
    Band band{{"IDOM", "LOC", "ROL", "ADRESA", "NUMEP", "REST", "FR", "FC", "TC", "SOLD"}, {}, {}};
    for (const BalanceRow &r : ListBalances(context.db, context.settings, date, mode))
        band.rows.push_back({r.IDOM, field(r.LOC), field(r.ROL), field(r.ADRESA), field(r.NUMEP),
                             money(r.REST), money(r.FR), money(r.FC), money(r.TC), money(r.SOLD)});
    return fillAndSave(road, model, std::move(band),
                       {{QStringLiteral("#TITLU"), cellText(BalancesTitle(mode, date))}});
}

DocumentResult ListReceiptsWorkbook(const ReportContext &context, ReceiptMode mode, QDate from, QDate to)
{
    ReportRoad road(context);
    const QString path = road.DataFolderTemplate(QStringLiteral("ListaChit.xls"));
    if (path.isEmpty())
        return result({}, road.message());
    TExportXLSModel model;
    if (const QString stop =
            openFitting(road, model, path,
                        [&](std::int64_t atMost) { return ReceiptsFit(context.db, from, to, mode, atMost); });
        !stop.isEmpty())
        return result({}, stop);
    // A year of a large office is some 600,000 receipts: they go into the band as they are read.
    const auto read = readWhileWritersGoOn(context.db, [&](const auto &take) {
        platform::Statement receipts = PrepareReceipts(context.db, from, to, mode);
        PulledRows rows({"SUMA", "PENAL", "RESTANTA", "SERIEC", "NRC", "DATAC", "NUMEP", "ADRESA", "ALTEINC"},
                        {"DATAC"}, [&receipts](std::vector<platform::Value> &row) {
                            if (!receipts.step())
                                return false;
                            const CollectionRow r = ReceiptAt(receipts);
                            row = {money(r.SUMA), money(r.PENAL), money(r.RESTANTA), field(r.SERIEC), r.NRC,
                                   day(r.DATAC),  field(r.NUMEP), field(r.ADRESA),   money(r.ALTEINC)};
                            return true;
                        });
        return take(rows);
    });
    const frame::AdminSettings &s = context.settings;
    const Money one = Money::fromLei(1);
    // Prices as numbers: the template's formulas compute with them.
    const double water = billing::toDouble(billing::WaterUnitPrice(s, one, one, one));
    return fillAndSave(road, model, read,
                       {{QStringLiteral("#PERIOADA"), cellText(periodDays(from, to))},
                        {QStringLiteral("[TITLU]"), cellText(ReceiptsTitle(mode))},
                        {QStringLiteral("[CHITANTA]"), cellText(ReceiptsDocumentHead(mode))},
                        {QStringLiteral("[PAPA]"), water},
                        {QStringLiteral("[PCANAL]"), billing::toDouble(s.PretUC)}});
}

DocumentResult SalesJournalWorkbook(const ReportContext &context, QDate from, QDate to)
{
    ReportRoad road(context);
    const QString path = road.DataFolderTemplate(QStringLiteral("JurnalV.xls"));
    if (path.isEmpty())
        return result({}, road.message());
    TExportXLSModel model;
    if (const QString stop =
            openFitting(road, model, path,
                        [&](std::int64_t atMost) { return SalesJournalFits(context.db, from, to, atMost); });
        !stop.isEmpty())
        return result({}, stop);
    // Ten years of a large office are millions of invoices: they go into the band as they are read.
    const auto read = readWhileWritersGoOn(context.db, [&](const auto &take) {
        std::optional<SalesJournalReader> journal;
        {
            const ProgressGuard progress(context, QStringLiteral("Calculez..."), 1);
            journal.emplace(context.db, context.settings, from, to);
            progress.step();
        }
        PulledRows rows({"SERIEF", "NRF", "DATAF", "NUMEP", "CNP", "TOTAL", "BAZA", "TVA"}, {"DATAF"},
                        [&journal](std::vector<platform::Value> &row) {
                            LFactRow r;
                            if (!journal->next(r))
                                return false;
                            row = {field(r.SERIEF), r.NRF,          day(r.DATAF),  field(r.NUMEP),
                                   field(r.CNP),    money(r.TOTAL), money(r.BAZA), money(r.TVA)};
                            return true;
                        });
        return take(rows);
    });
    return fillAndSave(
        road, model, read,
        {{QStringLiteral("#PERIOADA"), cellText(QStringLiteral("in perioada ") + periodDays(from, to))},
         // The rate in force, or both when the period holds a change of rate.
         {QStringLiteral("[TVA]"),
          cellText(context.settings.CuTVA ? billing::RatesText(billing::ReducedRatesBetween(from, to))
                                          : QStringLiteral("0"))}});
}

DocumentResult WaterBordereauWorkbook(const ReportContext &context, QDate from, QDate to,
                                      const QString &locality)
{
    ReportRoad road(context, NarrowBy::PeriodOrLocality);
    const QString path = road.DataFolderTemplate(QStringLiteral("BordApaF2.xls"));
    if (path.isEmpty())
        return result({}, road.message());
    TExportXLSModel model;
    if (const QString stop = openFitting(
            road, model, path,
            [&](std::int64_t atMost) { return WaterBordereauFits(context.db, from, to, locality, atMost); });
        !stop.isEmpty())
        return result({}, stop);
    const auto read = readWhileWritersGoOn(context.db, [&](const auto &take) {
        WaterBordereauReader bordereau(context.db, from, to, locality);
        PulledRows rows(
            {"CONSUMA", "PIERDERE", "PRET", "NRLUNI", "SERIEF", "NRF", "DATAF", "NUMEP", "CNP", "CANAL"},
            {"DATAF"}, [&bordereau](std::vector<platform::Value> &row) {
                BordereauRow r;
                if (!bordereau.next(r))
                    return false;
                row = {r.CONSUMA, r.PIERDERE,   money(r.PRET),  r.NRLUNI,     field(r.SERIEF),
                       r.NRF,     day(r.DATAF), field(r.NUMEP), field(r.CNP), field(r.CANAL)};
                return true;
            });
        return take(rows);
    });
    return fillAndSave(
        road, model, read,
        {{QStringLiteral("#PERIOADA"), cellText(PeriodText(from, to))},
         {QStringLiteral("#LOC"),
          cellText(locality.isEmpty() ? QStringLiteral(" ") : QStringLiteral("Localitatea : ") + locality)}});
}

DocumentResult AnalyticBalanceWorkbook(const ReportContext &context, QDate from, QDate to)
{
    // A row for every consumer, whatever the period.
    ReportRoad road(context, NarrowBy::Nothing);
    const QString path = road.DataFolderTemplate(QStringLiteral("BordAnalitic.xls"));
    if (path.isEmpty())
        return result({}, road.message());
    TExportXLSModel model;
    if (const QString stop = openFitting(road, model, path, counted(consumersOnRecord(context.db)));
        !stop.isEmpty())
        return result({}, stop);
    Band band{{"SOLDI", "CHIT1", "FACT1", "NUMEP", "CNP"}, {}, {}};
    {
        const ProgressGuard progress(context, QStringLiteral("Prelucrez..."), 1);
        for (const AnalyticRow &r : AnalyticBalance(context.db, from, to))
            band.rows.push_back(
                {money(r.SOLDI), money(r.CHIT1), money(r.FACT1), field(r.NUMEP), field(r.CNP)});
        progress.step();
    }
    return fillAndSave(road, model, std::move(band),
                       {{QStringLiteral("#PERIOADA"), cellText(PeriodText(from, to))}});
}

DocumentResult SyntheticBalanceWorkbook(const ReportContext &context, QDate from, QDate to)
{
    ReportRoad road(context);
    const QString path = road.ResourceTemplate(QStringLiteral("BORDSINTETIC"), QStringLiteral("Incluse"),
                                               QStringLiteral("BalS"));
    if (path.isEmpty())
        return result({}, road.message());
    TExpXLSOLE filler(context.folders);
    {
        const ProgressGuard progress(context, QStringLiteral("Prelucrez..."), 4);
        if (const QString problem = OpenTemplateMessage(filler, path, true); !problem.isEmpty())
            return result({}, problem);
        filler.ReplaceText(QStringLiteral("[perioada]"), cellText(PeriodText(from, to)));
        const SyntheticFigures f = SyntheticBalance(context.db, from, to);
        const std::pair<const char *, Money> figures[] = {{"[SOLD0]", f.SOLD0},
                                                          {"[TFACT]", f.TFACT},
                                                          {"[TCHIT]", f.TCHIT},
                                                          {"[PENI]", f.PENI},
                                                          {"[TALTE]", f.TALTE}};
        for (const auto &[marker, value] : figures) {
            filler.ReplaceText(QString::fromLatin1(marker), billing::toDouble(value));
            progress.step();
        }
    }
    const TExpXLSOLE::Saved saved = filler.SaveAndShow(context.show);
    return result(saved.path, saved.message);
}

} // namespace documents
