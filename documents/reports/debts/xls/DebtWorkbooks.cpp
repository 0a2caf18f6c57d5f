// The debt reports' documents.
#include "documents/reports/debts/xls/DebtWorkbooks.h"

#include "billing/Rounding.h"
#include "documents/printing/Supplier.h"
#include "documents/reports/ReportRoad.h"
#include "documents/reports/TExpXLSOLE.h"
#include "documents/reports/debts/CollectionList.h"
#include "documents/reports/debts/DetailedSituation.h"
#include "documents/reports/debts/Statement.h"
#include "documents/xls/TExportXLSModel.h"
#include "frame/core/Templates.h"
#include "platform/system/Shell.h"
#include "spreadsheet/core/EExcelException.h"

#include <QFile>
#include <QFileInfo>

namespace documents {

namespace {

// An invalid date gives an empty text, so a heading built on it ends after its words.
QString dmy(QDate d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// The row values carry UTF-8, while the marker texts made by cellText carry UTF-16.
platform::Value text(const QString &s)
{
    return s.toStdString();
}
// 5 March 2024 becomes the text "2024-03-05", and an invalid date an empty value instead of a
// text. Since the value is only text, the reports that use it also name its column in dateColumns.
platform::Value iso(QDate d)
{
    return d.isValid() ? platform::Value(d.toString(Qt::ISODate).toStdString()) : platform::Value();
}
platform::Value lei(frame::Money m)
{
    return billing::toDouble(m);
}

// A template resource copied to Temp/<prefix><n>.xls, opened, filled by fill, the band
// written from rows, saved as Rap<n>.xls and shown; the Temp copy is deleted.
// The resource as the report's template, after the sheet check: the copy in Temp, deleted
// once the report is written or has failed.
struct TemplateCopy
{
    // The row count is checked before the resource is copied, so a list that does not fit leaves
    // path empty and puts no file in Temp. The reason is then read from road.message().
    TemplateCopy(const DocumentContext &context, const QString &type, const QString &name,
                 const QString &prefix, int templateRows, std::size_t rowCount, NarrowBy narrow)
        : reportContext(context.db, context.folders, context.settings), road(reportContext, narrow)
    {
        if (road.FitsWorkbook(templateRows, rowCount))
            path = road.ResourceTemplate(type, name, prefix);
    }
    // The fillers are declared after the copy in both fill functions, so they are destroyed before
    // this runs and the file is removed last. An empty path means there is nothing to remove.
    ~TemplateCopy()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
    // For failures after the template was opened: the message names the copy without its folder
    // and adds the engine's own text.
    QString refused(const spreadsheet::EExcelException &error) const
    {
        return QStringLiteral("\rModelul ") + QFileInfo(path).fileName() +
               QStringLiteral(" nu poate fi folosit:\r") + QString::fromStdString(error.what());
    }

    // Must stay declared before road: members are initialised in the order of declaration, and
    // road is built from this one.
    ReportContext reportContext;
    ReportRoad road;
    QString path; // empty, with road.message(), when the report stops
};

// The spreadsheet filler's road: the band filled, saved as Rap<n>.xls and shown.
template <typename Fill>
DocumentResult FillTemplate(const DocumentContext &context, const QString &type, const QString &name,
                            const QString &prefix, int templateRows, MemoryRows &rows, std::size_t rowCount,
                            NarrowBy narrow, Fill fill)
{
    // Held for the whole function, as its destructor removes the file the model works from.
    const TemplateCopy copy(context, type, name, prefix, templateRows, rowCount, narrow);
    // The results are built by position: the path, the message, then the warnings. An empty path
    // with a message tells the caller that no workbook was written.
    if (copy.path.isEmpty())
        return {{}, copy.road.message(), {}};
    TExportXLSModel model;
    // An empty text means the template opened; otherwise it is the message to show.
    const QString opened = OpenTemplateMessage(model, copy.path);
    if (!opened.isEmpty())
        return {{}, opened, {}};
    try {
        // The markers are replaced before the rows are written, so this replacing cannot touch a
        // consumer's name or address that happens to contain a marker's text.
        fill(model);
        model.FillFromDataSet(rows);
    } catch (const spreadsheet::EExcelException &error) {
        // Closed by hand before returning, so that the model is done with the template before the
        // copy is removed. Exceptions of other types are not caught here and go on to the caller.
        model.Close();
        return {{}, copy.refused(error), {}};
    }
    const TExportXLSModel::Saved saved = model.SaveAndShow(context.folders.ProgramFolder, context.show);
    return {saved.path, saved.message, {}};
}

// The automation filler's road on the spreadsheet engine: the resource copied to
// Temp/<prefix><n>.xls, markers replaced inside the texts, the band filled (an empty band
// prints empty), the work saved as Temp/XLSTmp<n>.xls and shown.
template <typename Fill>
DocumentResult FillEngineTemplate(const DocumentContext &context, const QString &type, const QString &name,
                                  const QString &prefix, int templateRows, BandRows &rows,
                                  std::size_t rowCount, bool useExcel, NarrowBy narrow, Fill fill)
{
    // The same course as FillTemplate with the other filler, which is built from the folders and
    // is also told whether Excel is wanted. The copy again has to outlive the filler.
    const TemplateCopy copy(context, type, name, prefix, templateRows, rowCount, narrow);
    if (copy.path.isEmpty())
        return {{}, copy.road.message(), {}};
    TExpXLSOLE filler(context.folders);
    const QString opened = OpenTemplateMessage(filler, copy.path, useExcel);
    if (!opened.isEmpty())
        return {{}, opened, {}};
    try {
        fill(filler);
        filler.FillFromDataSet(rows);
    } catch (const spreadsheet::EExcelException &error) {
        // Nothing has been saved at this point, so the result carries only the message.
        filler.Close();
        return {{}, copy.refused(error), {}};
    }
    const TExpXLSOLE::Saved saved = filler.SaveAndShow(context.show);
    return {saved.path, saved.message, {}};
}

// For the texts given to the fillers' replace calls, which take the engine's own variant and not a
// platform::Value.
spreadsheet::Variant cellText(const QString &text)
{
    return spreadsheet::Variant(text.toStdU16String());
}

} // namespace

// The rows are computed first, then turned into plain values, then written. The progress callbacks
// go down to the row builder, which may be given empty ones.
DocumentResult ListUnpaidPenalties(const DocumentContext &context, QDate date)
{
    const std::vector<UnpaidInvoiceRow> unpaid =
        ListUnpaidPenaltiesRows(context.db, context.settings, date, context.clock.today(),
                                context.progress.start, context.progress.step);
    std::vector<std::vector<platform::Value>> values;
    values.reserve(unpaid.size());
    // Values are matched to columns by position: the third value, NRF, stands under the third name
    // given to MemoryRows below. A column added or moved in one list must change in the other.
    // PENAL passes through truncSymmetric2 only here; the row keeps the full figure.
    for (const UnpaidInvoiceRow &r : unpaid)
        values.push_back({iso(r.DATAF), text(r.SERIEF), r.NRF, text(r.NUMEP), text(r.ADRESA), lei(r.TOTAL),
                          billing::truncSymmetric2(r.PENAL)});
    MemoryRows rows({QStringLiteral("DATAF"), QStringLiteral("SERIEF"), QStringLiteral("NRF"),
                     QStringLiteral("NUMEP"), QStringLiteral("ADRESA"), QStringLiteral("TOTAL"),
                     QStringLiteral("PENAL")},
                    std::move(values));
    rows.dateColumns = {QStringLiteral("DATAF")};
    DocumentResult written = FillTemplate(
        context, QStringLiteral("LISTAFACTPEN"), QStringLiteral("Incluse"), QStringLiteral("ListaFactP"), 9,
        rows, unpaid.size(), NarrowBy::Nothing, [&](TExportXLSModel &model) {
            // At 31 December 2024 the first marker becomes "la data de 31.12.2024". The supplier's
            // markers join the same list, so one call replaces them all.
            std::vector<TExportXLSModel::Replacement> markers{
                {QStringLiteral("[DATA]"), cellText(QStringLiteral("la data de ") + dmy(date))}};
            for (const auto &[marker, value] : SupplierXlsMarkers(SupplierOf(context.settings, context.db)))
                markers.push_back({marker, cellText(value)});
            model.ReplaceFrom(markers, 1);
        });
    // The step the row builder leaves to its caller. FillTemplate returns its failures as results,
    // so the step is taken for a refused report too; an exception skips it.
    if (context.progress.step)
        context.progress.step();
    return written;
}

DocumentResult SummarySituation(const DocumentContext &context, const std::optional<QString> &locality,
                                SummaryOrder order)
{
    // Read once, so the penalties and the date in the heading agree even when the report runs past
    // midnight.
    const QDate today = context.clock.today();
    const std::vector<SummaryRow> summary =
        SummarySituationRows(context.db, context.settings, locality, order, today);
    std::vector<std::vector<platform::Value>> values;
    values.reserve(summary.size());
    // A consumer without penalties gets an empty value in PENAL, not 0, which keeps "no unpaid
    // debt" apart from a penalty of zero. The order follows the column names below.
    for (const SummaryRow &r : summary)
        values.push_back({text(r.NUMEP), text(r.CNP), text(r.ROL), text(r.LOC), text(r.ADRESA), text(r.TIPAP),
                          text(r.SERIEC), r.IDX, lei(r.DATORIE),
                          r.PENAL ? platform::Value(billing::truncSymmetric2(*r.PENAL)) : platform::Value()});
    MemoryRows rows({QStringLiteral("NUMEP"), QStringLiteral("CNP"), QStringLiteral("ROL"),
                     QStringLiteral("LOC"), QStringLiteral("ADRESA"), QStringLiteral("TIPAP"),
                     QStringLiteral("SERIEC"), QStringLiteral("IDX"), QStringLiteral("DATORIE"),
                     QStringLiteral("PENAL")},
                    std::move(values));
    return FillTemplate(
        context, QStringLiteral("SIT2"), QStringLiteral("Incluse"), QStringLiteral("Sit2"), 6, rows,
        summary.size(), NarrowBy::Locality, [&](TExportXLSModel &model) {
            // Without a locality the marker becomes a lone "*"; with one, its name follows
            // "Localitatea: ".
            model.ReplaceText(QStringLiteral("[LOCALIT]"),
                              locality ? QStringLiteral("Localitatea: ") + *locality : QStringLiteral("*"));
            model.ReplaceText(QStringLiteral("[LADATA]"),
                              QStringLiteral("SITUATIA CONSUMATORILOR LA DATA DE ") + dmy(today));
        });
}

DocumentResult ListToCollect(const DocumentContext &context, const std::optional<QString> &locality)
{
    // The same day serves the figures and the [Data] marker.
    const QDate today = context.clock.today();
    const std::vector<CollectionListRow> list =
        ListToCollectRows(context.db, context.settings, locality, today);
    std::vector<std::vector<platform::Value>> values;
    values.reserve(list.size());
    // TOTAL and PENAL go over as the row holds them, without the conversions the other lists
    // apply.
    for (const CollectionListRow &r : list)
        values.push_back({text(r.NUMEP), text(r.ADRESA), r.IDX0, r.IDX1, r.TOTAL, r.PENAL});
    MemoryRows rows({QStringLiteral("NUMEP"), QStringLiteral("ADRESA"), QStringLiteral("IDX0"),
                     QStringLiteral("IDX1"), QStringLiteral("TOTAL"), QStringLiteral("PENAL")},
                    std::move(values));
    return FillEngineTemplate(
        context, QStringLiteral("DEINCASAT"), QStringLiteral("MODEL"), QStringLiteral("DeIncX"), 6, rows,
        list.size(), false, NarrowBy::Locality, [&](TExpXLSOLE &filler) {
            // Both markers go in one call, so a locality's name is not searched again for the
            // other marker. No locality prints "* indiferent *", the wording of the dialog's first
            // entry.
            filler.ReplaceTexts({{QStringLiteral("[Data]"), cellText(dmy(today))},
                                 {QStringLiteral("[Localit]"),
                                  cellText(locality ? *locality : QStringLiteral("* indiferent *"))}});
        });
}

// The heading's name and address come from the same load as the movements, so one read serves the
// whole sheet. A movement without a valid DATAX gets an empty date.
DocumentResult FinancialStatement(const DocumentContext &context, std::int64_t idom)
{
    const StatementData statement = LoadStatement(context.db, idom);
    std::vector<std::vector<platform::Value>> values;
    values.reserve(statement.rows.size());
    for (const StatementRow &r : statement.rows)
        values.push_back({iso(r.DATAX), text(r.DOCJUS), lei(r.DEBIT), lei(r.CREDIT), lei(r.SOLD)});
    MemoryRows rows({QStringLiteral("DATAX"), QStringLiteral("DOCJUS"), QStringLiteral("DEBIT"),
                     QStringLiteral("CREDIT"), QStringLiteral("SOLD")},
                    std::move(values));
    rows.dateColumns = {QStringLiteral("DATAX")};
    // The statement asks for Excel; on the spreadsheet engine that changes nothing.
    return FillEngineTemplate(
        context, QStringLiteral("SITFIN"), QStringLiteral("MODEL"), QStringLiteral("FisSit"), 7, rows,
        statement.rows.size(), true, NarrowBy::Nothing, [&](TExpXLSOLE &filler) {
            // One pass: a name or an address holding a marker's text prints as it is.
            filler.ReplaceTexts({{QStringLiteral("[NUME]"), cellText(statement.NUMEP)},
                                 {QStringLiteral("[ADRESA]"), cellText(statement.ADRESA)},
                                 {QStringLiteral("[LADATA]"),
                                  cellText(QStringLiteral("la data de ") + dmy(context.clock.today()))}});
        });
}

// No template or filler here: DetailedSituation gives back the path of its own file, and only the
// opening is left to do.
DocumentResult DetailedSituationDocument(const DocumentContext &context,
                                         const std::optional<QString> &locality)
{
    const DetailedResult r =
        DetailedSituation(context.db, context.settings, context.folders, locality, context.clock.today());
    // Both conditions count: a failure leaves no path to open, and a caller that turned show off
    // gets the path alone.
    if (!r.path.isEmpty() && context.show)
        platform::openWithDefaultApp(r.path);
    return {r.path, r.error, {}};
}

// Gives the letter as a DocumentResult and shows no message itself: the error and the reminder are
// left for the caller to tell.
DocumentResult PaymentLetterDocument(const DocumentContext &context, LetterKind kind, std::int64_t idom,
                                     std::optional<LetterPanel> panel, std::int64_t *stopIdfact)
{
    const LetterResult r = PrintLetter(context.db, context.settings, context.store, context.folders, idom,
                                       kind, context.clock.today(), panel);
    // Written whether or not the letter succeeded, so a caller must look at the result's message
    // before relying on it. A null pointer means the number is not wanted.
    if (stopIdfact)
        *stopIdfact = r.stopIdfact;
    DocumentResult result{r.path, r.error, {}};
    // The reminder travels as a warning and not as the message, so a letter that was made is not
    // reported as failed.
    if (r.remind)
        result.warnings << LetterOf(kind).reminder;
    if (!r.path.isEmpty() && context.show)
        platform::openWithDefaultApp(r.path);
    return result;
}

} // namespace documents
