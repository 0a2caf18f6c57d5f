// The debt reports' documents.
#include "documents/reports/debts/xls/DebtWorkbooks.h"

#include "billing/Rounding.h"
#include "documents/reports/debts/DetailedSituation.h"
#include "documents/xls/TExportXLSModel.h"
#include "frame/core/Templates.h"
#include "platform/system/Shell.h"
#include "spreadsheet/core/EExcelException.h"

#include <QFile>
#include <QFileInfo>

namespace documents {

namespace {

QString dmy(QDate d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

platform::Value text(const QString &s)
{
    return s.toStdString();
}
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
template <typename Fill>
DocumentResult FillTemplate(const DocumentContext &context, const QString &type, const QString &name,
                            const QString &prefix, int templateRows, MemoryRows &rows, std::size_t rowCount,
                            Fill fill)
{
    // An Excel 97 sheet holds 65,536 rows: the template's own, the band row among them, and the band.
    if (static_cast<std::size_t>(templateRows) + rowCount - 1 > 65536)
        return {{}, SheetLimitMessage(), {}};
    const QString copy = context.folders.FreeTempName(prefix, QStringLiteral(".xls"));
    if (copy.isEmpty())
        return {{}, QStringLiteral("\rNu pot scrie in ") + context.folders.TempFolder + u'!', {}};
    struct Remove
    {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove{copy};
    try {
        frame::ExtractResource(type, name, copy);
    } catch (const std::exception &error) {
        return {{}, QStringLiteral("\r") + QString::fromStdString(error.what()), {}};
    }
    TExportXLSModel model;
    const QString opened = OpenTemplateMessage(model, copy);
    if (!opened.isEmpty())
        return {{}, opened, {}};
    try {
        fill(model);
        model.FillFromDataSet(rows);
    } catch (const spreadsheet::EExcelException &error) {
        model.Close();
        return {{},
                QStringLiteral("\rModelul ") + QFileInfo(copy).fileName() +
                    QStringLiteral(" nu poate fi folosit:\r") + QString::fromStdString(error.what()),
                {}};
    }
    const TExportXLSModel::Saved saved = model.SaveAndShow(context.folders.ProgramFolder, context.show);
    return {saved.path, saved.message, {}};
}

} // namespace

DocumentResult ListUnpaidPenalties(const DocumentContext &context, QDate date)
{
    const std::vector<UnpaidInvoiceRow> unpaid =
        ListUnpaidPenaltiesRows(context.db, context.settings, date, context.clock.today());
    std::vector<std::vector<platform::Value>> values;
    values.reserve(unpaid.size());
    for (const UnpaidInvoiceRow &r : unpaid)
        values.push_back({iso(r.DATAF), text(r.SERIEF), r.NRF, text(r.NUMEP), text(r.ADRESA), lei(r.TOTAL),
                          billing::truncSymmetric2(r.PENAL)});
    MemoryRows rows({QStringLiteral("DATAF"), QStringLiteral("SERIEF"), QStringLiteral("NRF"),
                     QStringLiteral("NUMEP"), QStringLiteral("ADRESA"), QStringLiteral("TOTAL"),
                     QStringLiteral("PENAL")},
                    std::move(values));
    rows.dateColumns = {QStringLiteral("DATAF")};
    return FillTemplate(context, QStringLiteral("LISTAFACTPEN"), QStringLiteral("Incluse"),
                        QStringLiteral("ListaFactP"), 9, rows, unpaid.size(), [&](TExportXLSModel &model) {
                            model.ReplaceText(QStringLiteral("[DATA]"),
                                              QStringLiteral("la data de ") + dmy(date));
                        });
}

DocumentResult SummarySituation(const DocumentContext &context, const std::optional<QString> &locality,
                                SummaryOrder order)
{
    const QDate today = context.clock.today();
    const std::vector<SummaryRow> summary =
        SummarySituationRows(context.db, context.settings, locality, order, today);
    std::vector<std::vector<platform::Value>> values;
    values.reserve(summary.size());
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
        summary.size(), [&](TExportXLSModel &model) {
            model.ReplaceText(QStringLiteral("[LOCALIT]"),
                              locality ? QStringLiteral("Localitatea: ") + *locality : QStringLiteral("*"));
            model.ReplaceText(QStringLiteral("[LADATA]"),
                              QStringLiteral("SITUATIA CONSUMATORILOR LA DATA DE ") + dmy(today));
        });
}

DocumentResult DetailedSituationDocument(const DocumentContext &context,
                                         const std::optional<QString> &locality)
{
    const DetailedResult r =
        DetailedSituation(context.db, context.settings, context.folders, locality, context.clock.today());
    if (!r.path.isEmpty() && context.show)
        platform::openWithDefaultApp(r.path);
    return {r.path, r.error, {}};
}

DocumentResult PaymentLetterDocument(const DocumentContext &context, LetterKind kind, std::int64_t idom,
                                     std::optional<LetterPanel> panel, std::int64_t *stopIdfact)
{
    const LetterResult r = PrintLetter(context.db, context.settings, context.store, context.folders, idom,
                                       kind, context.clock.today(), panel);
    if (stopIdfact)
        *stopIdfact = r.stopIdfact;
    DocumentResult result{r.path, r.error, {}};
    if (r.remind)
        result.warnings << LetterOf(kind).reminder;
    if (!r.path.isEmpty() && context.show)
        platform::openWithDefaultApp(r.path);
    return result;
}

} // namespace documents
