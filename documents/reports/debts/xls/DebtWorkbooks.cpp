// The debt reports' documents.
#include "documents/reports/debts/xls/DebtWorkbooks.h"

#include "billing/Rounding.h"
#include "documents/reports/debts/CollectionList.h"
#include "documents/reports/debts/DetailedSituation.h"
#include "documents/reports/debts/Statement.h"
#include "documents/xls/TExportXLSModel.h"
#include "frame/core/Templates.h"
#include "platform/system/Shell.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/file/TZuzImport.h"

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
                            Fill fill, bool keepEmptyBand = false)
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
        // An empty band keeps its row, markers and all, as the automation filler leaves it.
        if (rowCount > 0 || !keepEmptyBand)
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

// Replaces every marker inside the texts of rows 1 to lastRow, whatever its letter case, in
// one pass per cell: a value holding a marker's text is not filled again.
void ReplaceInTexts(spreadsheet::TZuzImport &cells, int lastRow,
                    const std::vector<std::pair<QString, QString>> &markers)
{
    for (int row = 1; row <= lastRow; ++row)
        for (int col = 1; col <= cells.MaxCol(); ++col) {
            const spreadsheet::Variant value = cells.GetCellValue(row, col);
            const auto *text = std::get_if<std::u16string>(&value);
            if (!text)
                continue;
            const QString in = QString::fromStdU16String(*text);
            QString out;
            bool changed = false;
            for (qsizetype at = 0; at < in.size();) {
                bool hit = false;
                for (const auto &[marker, replacement] : markers)
                    if (in.mid(at, marker.size()).compare(marker, Qt::CaseInsensitive) == 0) {
                        out += replacement;
                        at += marker.size();
                        hit = changed = true;
                        break;
                    }
                if (!hit)
                    out += in.at(at++);
            }
            if (changed)
                cells.SetCellValue(row, col, spreadsheet::Variant(out.toStdU16String()));
        }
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

DocumentResult ListToCollect(const DocumentContext &context, const std::optional<QString> &locality)
{
    const QDate today = context.clock.today();
    const std::vector<CollectionRow> list = ListToCollectRows(context.db, context.settings, locality, today);
    std::vector<std::vector<platform::Value>> values;
    values.reserve(list.size());
    for (const CollectionRow &r : list)
        values.push_back({text(r.NUMEP), text(r.ADRESA), r.IDX0, r.IDX1, r.TOTAL, r.PENAL});
    MemoryRows rows({QStringLiteral("NUMEP"), QStringLiteral("ADRESA"), QStringLiteral("IDX0"),
                     QStringLiteral("IDX1"), QStringLiteral("TOTAL"), QStringLiteral("PENAL")},
                    std::move(values));
    return FillTemplate(context, QStringLiteral("DEINCASAT"), QStringLiteral("MODEL"),
                        QStringLiteral("DeIncX"), 6, rows, list.size(), [&](TExportXLSModel &model) {
                            model.ReplaceText(QStringLiteral("[DATA]"), dmy(today));
                            model.ReplaceText(QStringLiteral("[LOCALIT]"),
                                              locality ? *locality : QStringLiteral("* indiferent *"));
                        });
}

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
    return FillTemplate(
        context, QStringLiteral("SITFIN"), QStringLiteral("MODEL"), QStringLiteral("FisSit"), 7, rows,
        statement.rows.size(),
        [&](TExportXLSModel &model) {
            ReplaceInTexts(
                model.Cells(), 5,
                {{QStringLiteral("[NUME]"), statement.NUMEP},
                 {QStringLiteral("[ADRESA]"), statement.ADRESA},
                 {QStringLiteral("[LADATA]"), QStringLiteral("la data de ") + dmy(context.clock.today())}});
        },
        true);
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
