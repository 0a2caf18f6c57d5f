// The two invoice roads and their two documents. The roads differ on purpose: the
// period road takes arrears over every date and penalties at today for each consumer,
// the one-invoice road only what is dated up to the invoice, its penalty from the
// consumer's balance at today, and clamps the amount to pay at 0.
#include "documents/printing/InvoicePrint.h"
#include "frame/core/ErrorText.h"

#include "billing/Accounts.h"
#include "billing/Balances.h"
#include "billing/Rounding.h"
#include "billing/VatRates.h"
#include "documents/lines/InvoiceLines.h"
#include "documents/printing/Supplier.h"
#include "documents/rtf/TRTFReplace.h"
#include "documents/xls/TExportXLSModel.h"
#include "frame/core/Folders.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"
#include "platform/system/FileCase.h"
#include "platform/system/Shell.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/file/TZuzImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace documents {

namespace {

QString money(double value)
{
    return QString::fromStdString(billing::formatMoney(value));
}

QString dateText(QDate date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// A stored number as text: whole numbers without decimals.
QString numberText(double value)
{
    return QString::number(value, 'g', 15);
}

QDate isoDate(const std::string &text)
{
    return QDate::fromString(QString::fromStdString(text).left(10), Qt::ISODate);
}

std::string iso(QDate date)
{
    return date.toString(Qt::ISODate).toStdString();
}

QString text(const platform::Statement &st, int column)
{
    return QString::fromStdString(st.toText(column));
}

const char *const InvoiceColumns =
    "SELECT F.IDOM, F.CONSUMA, F.PIERDERE, F.PRETUA, F.PRETUC, F.TOTAL, F.SERIEF, F.NRF, F.DATAF, F.IDX0, "
    "F.IDX1, F.OBS1, F.OBS2, F.NRLUNI, F.ABONAMENT, O.LOC, O.ROL, O.NRPERS, O.ADRESA, O.NUMEP, O.CNP, "
    "O.CISERIA, O.CINR, O.CSTOP, O.CDATASTOP, O.TIP, O.SERIEC, O.COTA, O.IDX, O.REST "
    "FROM Facturi F LEFT JOIN Oameni O ON F.IDOM=O.IDOM ";

InvoicePrintRow ReadRow(const platform::Statement &st)
{
    InvoicePrintRow r;
    r.IDOM = st.toInt(0);
    r.CONSUMA = st.toDouble(1);
    r.PIERDERE = st.toDouble(2);
    r.PRETUA = st.toDouble(3);
    r.PRETUC = st.toDouble(4);
    r.TOTAL = st.toDouble(5);
    r.SERIEF = text(st, 6);
    r.NRF = st.toDouble(7);
    r.DATAF = isoDate(st.toText(8));
    r.IDX0 = st.toDouble(9);
    r.IDX1 = st.toDouble(10);
    r.OBS1 = text(st, 11);
    r.OBS2 = text(st, 12);
    r.NRLUNI = st.toDouble(13);
    r.ABONAMENT = st.toDouble(14);
    r.LOC = text(st, 15);
    r.ROL = text(st, 16);
    r.NRPERS = st.toDouble(17);
    r.ADRESA = text(st, 18);
    r.NUMEP = text(st, 19);
    r.CNP = text(st, 20);
    r.CISERIA = text(st, 21);
    r.CINR = text(st, 22);
    r.CSTOP = text(st, 23);
    r.CDATASTOP = isoDate(st.toText(24));
    r.TIP = int(st.toInt(25));
    r.SERIEC = text(st, 26);
    r.COTA = st.toDouble(27);
    r.IDX = st.toDouble(28);
    r.REST = st.toDouble(29);
    return r;
}

InvoiceRowForLines LinesRow(const InvoicePrintRow &row)
{
    InvoiceRowForLines lines;
    lines.CONSUMA = row.CONSUMA;
    lines.PIERDERE = row.PIERDERE;
    lines.PRETUA = row.PRETUA;
    lines.PRETUC = row.PRETUC;
    lines.ABONAMENT = row.ABONAMENT;
    lines.NRLUNI = row.NRLUNI;
    lines.NRPERS = row.NRPERS;
    return lines;
}

QString lossPercent(const InvoicePrintRow &row)
{
    return money(row.CONSUMA == 0 ? 0 : 100 * row.PIERDERE / row.CONSUMA);
}

QString identityCard(const InvoicePrintRow &row)
{
    return QStringLiteral("C.I.seria ") + row.CISERIA + QStringLiteral(" nr.") + row.CINR;
}

QString noWrite(const QString &folder)
{
    return QStringLiteral("\rNu pot scrie in ") + QDir::toNativeSeparators(folder) + QStringLiteral("!");
}

QString templatePath(const DocumentContext &context, const QString &file)
{
    const QString found = platform::findFileAnyCase(context.folders.DataFolder, file);
    return found.isEmpty() ? context.folders.DataFolder + u'/' + file : found;
}

// The warning of an invoice template whose service data were never filled in.
std::optional<QString> TemplateWarning(const DocumentContext &context, InvoiceRoad road)
{
    const QString key = context.settings.CuTVA ? QStringLiteral("MODFACTTVA4") : QStringLiteral("MODFACT4");
    if (!context.store.ReadSharedIni(QStringLiteral("CONST"), key).trimmed().isEmpty())
        return std::nullopt;
    return (road == InvoiceRoad::Period ? QStringLiteral("\r") : QString()) +
           QStringLiteral("Completati mai intai datele in Modelul de Factura, de la butonul Administrare!");
}

// A warning shown at once when the context can, else kept with the result.
void Warn(const DocumentContext &context, DocumentResult &result, const QString &text)
{
    if (context.warn)
        context.warn(text);
    else
        result.warnings << text;
}

// The progress window moves on after every 25th invoice written (index from 0).
void StepPer25(const DocumentContext &context, std::size_t index)
{
    if ((index + 1) % 25 == 0 && context.progress.step)
        context.progress.step();
}

double seconds(QElapsedTimer &timer)
{
    const double s = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    return s;
}

// The RTF document of the rows into rtf.RTFDest (chosen by the caller).
DocumentResult WriteRtf(const DocumentContext &context, TRTFReplace &rtf,
                        const std::vector<InvoicePrintRow> &rows, const std::vector<InvoiceDebt> &debts,
                        InvoiceRoad road)
{
    const QString message = BeginRtfDocument(rtf);
    if (!message.isEmpty())
        return {{}, message, {}};
    QElapsedTimer timer;
    timer.start();
    const RtfFields supplier = SupplierRtfFields(SupplierOf(context.settings, context.db));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            rtf.AppendPageBreak();
        rtf.ClearFields();
        for (const auto &[name, value] : InvoiceRtfFields(rows[i], debts[i], road, context.settings))
            rtf.AddField(name, value);
        for (const auto &[name, value] : supplier)
            rtf.AddField(name, value);
        rtf.MergeRecords(1);
        StepPer25(context, i);
    }
    if (context.timings)
        context.timings->fillSeconds = seconds(timer);
    if (!rtf.FinishDocument())
        return {{}, QStringLiteral("\r") + rtf.LastError(), {}};
    if (context.timings)
        context.timings->writeSeconds = seconds(timer);
    if (context.show)
        rtf.OpenResult();
    return {rtf.RTFDest, {}, {}};
}

spreadsheet::Variant cellValue(const XlsMarker &marker)
{
    if (marker.number)
        return *marker.number;
    return marker.text.toStdU16String();
}

DocumentResult WriteVatWorkbook(const DocumentContext &context, const std::vector<InvoicePrintRow> &rows,
                                const std::vector<InvoiceDebt> &debts, InvoiceRoad road)
{
    TExportXLSModel model;
    const QString opened =
        OpenTemplateMessage(model, templatePath(context, QStringLiteral("FacturaTVA4.xls")));
    if (!opened.isEmpty())
        return {{}, opened, {}};
    QElapsedTimer timer;
    timer.start();
    try {
        spreadsheet::TZuzImport &cells = model.Cells();
        // The service's own data, once in the template before it is copied per invoice.
        std::vector<TExportXLSModel::Replacement> supplier;
        for (const auto &[marker, text] : SupplierXlsMarkers(SupplierOf(context.settings, context.db)))
            supplier.push_back({marker, text.toStdU16String()});
        model.ReplaceFrom(supplier, 1);
        const int blockRows = cells.MaxRow();
        // Each invoice is the template block with its two line tables grown to its lines,
        // after an empty row (the line row copied onto itself, so the totals below grow with
        // it). Copying block by block onto a growing sheet costs the whole
        // sheet each time, so a grown block is prepared once per line count below the
        // template, and each run of invoices with the same count is copied in one go.
        std::vector<std::vector<PricedLine>> lines;
        lines.reserve(rows.size());
        std::map<int, int> variantRow; // line count -> first row of its prepared block
        std::int64_t prepared = 0;
        for (const InvoicePrintRow &row : rows) {
            lines.push_back(VatInvoiceLines(LinesRow(row), context.settings));
            const int count = std::max(int(lines.back().size()), 1);
            if (variantRow.emplace(count, 0).second)
                prepared += 1 + blockRows + 2 * (count - 1);
        }
        if (VatWorkbookRows(rows, context.settings, blockRows) + prepared > SheetRowLimit) {
            model.Close();
            return {{},
                    QStringLiteral("\rPrea multe facturi pentru o foaie Excel!\rAlegeti o perioada mai "
                                   "scurta sau o localitate."),
                    {}};
        }
        const auto height = [blockRows](int count) { return blockRows + 2 * (count - 1); };
        // Where each prepared block holds its markers, so an invoice's block is filled
        // without reading it again.
        struct MarkerCell
        {
            int rowOffset;
            int col;
            QString marker;
        };
        std::map<int, std::vector<MarkerCell>> variantMarkers;
        const int lastCol = cells.MaxCol();
        for (auto &[count, first] : variantRow) {
            first = cells.MaxRow() + 2;
            cells.InsertAndCopyRows(1, blockRows, first, 1);
            int from = first;
            for (int table = 0; table < 2; ++table) {
                const auto [lineRow, col] = model.FindMarker(QStringLiteral("#DBF"), from, false);
                if (lineRow == 0)
                    break;
                if (count > 1) {
                    cells.InsertAndCopyRows(lineRow, lineRow, lineRow, count - 1);
                    for (int r = lineRow + 1; r < lineRow + count; ++r)
                        cells.SetCellValue(r, col, std::u16string());
                }
                from = lineRow + count;
            }
            for (int r = first; r < first + height(count); ++r)
                for (int c = 1; c <= lastCol; ++c) {
                    const spreadsheet::Variant value = cells.GetCellValue(r, c);
                    if (!std::holds_alternative<std::u16string>(value))
                        continue;
                    const QString marker = MarkerText(value);
                    if (marker.startsWith(u'#'))
                        variantMarkers[count].push_back({r - first, c, marker});
                }
        }
        const int top = cells.MaxRow();
        // Runs of equal line counts, each copied with the empty row before its block.
        std::vector<int> starts;
        starts.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size();) {
            const int count = std::max(int(lines[i].size()), 1);
            std::size_t run = i;
            while (run < rows.size() && std::max(int(lines[run].size()), 1) == count)
                ++run;
            const int unitFirst = variantRow[count] - 1;
            const int unitRows = 1 + height(count);
            const int dest = cells.MaxRow() + 1;
            cells.InsertAndCopyRows(unitFirst, unitFirst + unitRows - 1, dest, int(run - i));
            for (std::size_t k = 0; k < run - i; ++k)
                starts.push_back(dest + int(k) * unitRows + 1);
            i = run;
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int first = starts[i];
            std::map<QString, spreadsheet::Variant> values;
            for (const XlsMarker &marker : InvoiceXlsMarkers(rows[i], debts[i], road, context.settings))
                values.emplace(marker.marker.toUpper(), cellValue(marker));
            model.ClearLines();
            const frame::Money rate =
                frame::Money::fromLei(billing::InvoiceVatPercent(context.settings, rows[i].DATAF));
            for (const PricedLine &line : lines[i])
                model.AddLine(line.Name, line.UnitCode, line.Quantity, line.UnitPriceWithVAT, rate);
            for (const MarkerCell &cell : variantMarkers[std::max(int(lines[i].size()), 1)]) {
                const auto found = values.find(cell.marker);
                if (found != values.end())
                    cells.SetCellValue(first + cell.rowOffset, cell.col, found->second);
                else if (cell.marker == QStringLiteral("#DBF") && model.Lines().count() > 0)
                    model.WriteLinesAt(first + cell.rowOffset, cell.col, false);
            }
            StepPer25(context, i);
        }
        // The template, the prepared blocks and the empty row before the first invoice.
        cells.DeleteRows(1, std::min(top + 1, cells.MaxRow()));
        const int last = cells.MaxRow();
        for (int row = 1; row <= last; ++row)
            if (MarkerText(cells.GetCellValue(row, 1)) == QStringLiteral("#PAGEBREAK")) {
                cells.SetCellValue(row, 1, std::u16string());
                cells.AddHPageBreak(row);
            }
    } catch (const spreadsheet::EExcelException &error) {
        model.Close();
        return {{},
                QStringLiteral("\rModelul FacturaTVA4.xls nu poate fi folosit:\r") +
                    frame::ErrorText(error),
                {}};
    }
    if (context.timings)
        context.timings->fillSeconds = seconds(timer);
    const TExportXLSModel::Saved saved = model.SaveAndShow(context.folders.ProgramFolder, context.show);
    if (context.timings)
        context.timings->writeSeconds = seconds(timer);
    return {saved.path, saved.message, {}};
}

} // namespace

RtfFields InvoiceRtfFields(const InvoicePrintRow &row, const InvoiceDebt &debt, InvoiceRoad road,
                           const frame::AdminSettings &settings)
{
    const bool period = road == InvoiceRoad::Period;
    QString owed;
    double toPay = row.TOTAL + debt.arrears + debt.penalties;
    if (period) {
        owed = debt.arrears < 0
                   ? QStringLiteral("AVANS: ") + money(-debt.arrears) + QStringLiteral(" lei; ")
                   : QStringLiteral("RESTANTA:") + money(debt.arrears) + QStringLiteral(" lei; ");
        if (settings.Penal)
            owed += QStringLiteral("PENALITATI:") + money(debt.penalties) + QStringLiteral(" lei; ");
    } else {
        owed = QStringLiteral("RESTANTA : ") + money(debt.arrears) + QStringLiteral(" lei; ");
        if (debt.penalties > 0)
            owed += QStringLiteral(" MAJORARI : ") + money(debt.penalties);
        toPay = std::max(toPay, 0.0);
    }

    RtfFields fields{
        {QStringLiteral("[NUMEP]"), row.NUMEP},
        {QStringLiteral("[SERIEA]"), row.SERIEC},
        {QStringLiteral("[INDEX0]"), numberText(period ? row.IDX : row.IDX0)},
        {QStringLiteral("[CNP]"), row.CNP},
        {QStringLiteral("[CI]"), identityCard(row)},
        {QStringLiteral("[ADRESA]"), row.ADRESA},
        {QStringLiteral("[LOC]"), row.LOC},
        {QStringLiteral("[ROL]"), row.ROL},
        {QStringLiteral("[SERIEF]"), row.SERIEF},
        {QStringLiteral("[NRF]"), numberText(row.NRF)},
        {QStringLiteral("[DATAF]"), dateText(row.DATAF)},
        {QStringLiteral("[OBS1]"), row.OBS1 + u' '},
        {QStringLiteral("[OBS2]"), row.OBS2 + u' '},
        {QStringLiteral("[TOTAL]"), money(row.TOTAL)},
        {QStringLiteral("[DATASCAD]"), dateText(row.DATAF.addDays(settings.ZiPen))},
        {QStringLiteral("[RESTANTA]"), owed},
        {QStringLiteral("[TOTALG]"), money(toPay)},
    };
    if (!period)
        fields.push_back({QStringLiteral("[INDEX1]"), numberText(row.IDX1)});
    switch (row.TIP) {
    case 0: fields.push_back({QStringLiteral("[DETALII]"), QStringLiteral(" ")}); break;
    case 1:
        fields.push_back({QStringLiteral("[DETALII]"),
                          QStringLiteral("Contor seria: ") + row.SERIEC + QStringLiteral("; Index vechi: ") +
                              numberText(row.IDX0) + QStringLiteral("; Index nou: ") + numberText(row.IDX1) +
                              QStringLiteral("; pierderi: ") + lossPercent(row) + QStringLiteral(" %")});
        break;
    case 2:
        fields.push_back(
            {QStringLiteral("[DETALII]"), QStringLiteral("Index nou: ") + numberText(row.IDX1) +
                                              QStringLiteral(";   pierderi: ") + lossPercent(row) +
                                              QStringLiteral(" %;   Cota parte: ") + numberText(row.COTA)});
        break;
    default: break;
    }
    for (auto &line : RtfInvoiceLineFields(LinesRow(row), settings))
        fields.push_back(std::move(line));
    return fields;
}

std::vector<XlsMarker> InvoiceXlsMarkers(const InvoicePrintRow &row, const InvoiceDebt &debt,
                                         InvoiceRoad road, const frame::AdminSettings &settings)
{
    const bool period = road == InvoiceRoad::Period;
    std::vector<XlsMarker> markers{
        {QStringLiteral("#CUMPARATOR"), row.NUMEP, {}},
        {QStringLiteral("#INDEX"),
         QStringLiteral("Contor seria: ") + row.SERIEC + QStringLiteral(", Index nou: ") +
             numberText(period ? row.IDX : row.IDX1),
         {}},
        {QStringLiteral("#CUIC"), row.CNP, {}},
        {QStringLiteral("#CI"), identityCard(row), {}},
        {QStringLiteral("#ADRESAC"), row.ADRESA + QStringLiteral(", ") + row.LOC, {}},
        {QStringLiteral("#ROL"), row.ROL, {}},
        {QStringLiteral("#SR"), row.SERIEF, {}},
        {QStringLiteral("#NR"), numberText(row.NRF), {}},
        {QStringLiteral("#DATA"), dateText(row.DATAF), {}},
        {QStringLiteral("#OBS1"), row.OBS1, {}},
        {QStringLiteral("#OBS2"), row.OBS2, {}},
        {QStringLiteral("#RESTANTA"), {}, debt.arrears},
        {QStringLiteral("#MAJORARI"), {}, billing::truncSymmetric2(debt.penalties)},
        {QStringLiteral("#COTATVA"),
         QStringLiteral("Cota TVA: %1%").arg(billing::InvoiceVatPercent(settings, row.DATAF)),
         {}},
    };
    if (!period)
        markers.push_back({QStringLiteral("#DATASCAD"), dateText(row.DATAF.addDays(settings.ZiPen)), {}});
    switch (row.TIP) {
    case 0: markers.push_back({QStringLiteral("#DETALII"), QStringLiteral(" "), {}}); break;
    case 1:
        markers.push_back({QStringLiteral("#DETALII"),
                           QStringLiteral("Index vechi: ") + numberText(row.IDX0) +
                               QStringLiteral(";   pierderi: ") + lossPercent(row) + QStringLiteral(" %"),
                           {}});
        break;
    case 2:
        markers.push_back({QStringLiteral("#DETALII"),
                           QStringLiteral("Index citit: ") + numberText(row.IDX1) +
                               QStringLiteral(";   pierderi: ") + lossPercent(row) +
                               QStringLiteral(" %;   Cota parte: ") + numberText(row.COTA),
                           {}});
        break;
    default: break;
    }
    return markers;
}

std::vector<InvoicePrintRow> PeriodInvoices(platform::Database &db, QDate first, QDate last,
                                            const QString &locality)
{
    std::string sql = std::string(InvoiceColumns) + "WHERE F.DATAF>=? AND F.DATAF<=? ";
    if (!locality.isEmpty())
        sql += "AND O.LOC=? ";
    sql += "ORDER BY F.DATAF, F.SERIEF, F.NRF";
    platform::Statement st = db.prepare(sql);
    st.bind(1, iso(first)).bind(2, iso(last));
    if (!locality.isEmpty())
        st.bind(3, locality.toStdString());
    std::vector<InvoicePrintRow> rows;
    while (st.step())
        rows.push_back(ReadRow(st));
    return rows;
}

std::optional<InvoicePrintRow> OneInvoice(platform::Database &db, std::int64_t idfact)
{
    platform::Statement st = db.prepare(std::string(InvoiceColumns) + "WHERE F.IDFACT=?");
    st.bind(1, idfact);
    if (!st.step())
        return std::nullopt;
    return ReadRow(st);
}

std::unordered_map<std::int64_t, double> ConsumerArrears(platform::Database &db, std::optional<QDate> upTo,
                                                         std::int64_t idom)
{
    platform::Transaction tx = db.transaction();
    db.execute("DROP TABLE IF EXISTS temp.Fct");
    db.execute("CREATE TEMP TABLE Fct (IDOM INTEGER, FACTURAT REAL, INCASAT REAL)");
    const std::string invoiced = "INSERT INTO temp.Fct (IDOM, FACTURAT, INCASAT) SELECT IDOM, SUM(TOTAL), 0 "
                                 "FROM Facturi ";
    const std::string collected = "INSERT INTO temp.Fct (IDOM, FACTURAT, INCASAT) "
                                  "SELECT IDOM, 0, SUM(SUMA+RESTANTA) FROM Chitante ";
    if (upTo) {
        db.execute(invoiced + "WHERE DATAF<=? AND IDOM=? GROUP BY IDOM", {iso(*upTo), idom});
        db.execute(collected + "WHERE DATAC<=? AND IDOM=? GROUP BY IDOM", {iso(*upTo), idom});
    } else {
        db.execute(invoiced + "GROUP BY IDOM");
        db.execute(collected + "GROUP BY IDOM");
    }
    db.execute("DELETE FROM temp.Fct WHERE IDOM=0");
    std::unordered_map<std::int64_t, double> arrears;
    {
        platform::Statement st = db.prepare("SELECT IDOM, (SUM(FACTURAT)-SUM(INCASAT)) AS RESTANTA FROM "
                                            "temp.Fct GROUP BY IDOM ORDER BY IDOM");
        while (st.step())
            arrears[st.toInt(0)] = st.toDouble(1);
    }
    db.execute("DROP TABLE temp.Fct");
    tx.commit();
    return arrears;
}

std::int64_t VatWorkbookRows(const std::vector<InvoicePrintRow> &rows, const frame::AdminSettings &settings,
                             int templateRows)
{
    std::int64_t total = templateRows;
    for (const InvoicePrintRow &row : rows) {
        const auto lines = std::int64_t(VatInvoiceLines(LinesRow(row), settings).size());
        // The empty row, the block, and the rows each of its two line tables grows by.
        total += 1 + templateRows + 2 * std::max<std::int64_t>(lines - 1, 0);
    }
    return total;
}

DocumentResult PrintPeriodInvoices(const DocumentContext &context, QDate first, QDate last,
                                   const QString &locality)
{
    return PrintPeriodInvoices(context, [&]() {
        return std::optional<InvoicePeriod>({first, last, locality});
    });
}

DocumentResult PrintPeriodInvoices(const DocumentContext &context,
                                   const std::function<std::optional<InvoicePeriod>()> &choose)
{
    DocumentResult result;
    if (const auto warning = TemplateWarning(context, InvoiceRoad::Period))
        Warn(context, result, *warning);
    const std::optional<InvoicePeriod> period = choose();
    if (!period)
        return result;
    const QDate first = period->first, last = period->last;
    if (context.writeLog)
        context.writeLog(QStringLiteral("Listare Facturi perioada ") + dateText(first) +
                         QStringLiteral(" - ") + dateText(last));

    QElapsedTimer timer;
    timer.start();
    const std::vector<InvoicePrintRow> rows = PeriodInvoices(context.db, first, last, period->locality);
    // The window steps once per 25 invoices written; it goes before the document opens, and on
    // every way out.
    const PrintProgress &progress = context.progress;
    struct StopAtExit
    {
        const PrintProgress &progress;
        bool running = true;
        void stop()
        {
            if (running && progress.stop)
                progress.stop();
            running = false;
        }
        ~StopAtExit() { stop(); }
    } window{progress};
    if (progress.start)
        progress.start(static_cast<int>(rows.size() / 25));
    // Every consumer's invoices whatever their date, in one pass: their sum gives the arrears,
    // and the penalties take the invoices of the consumers printed, newest first.
    std::unordered_map<std::int64_t, double> arrears;
    std::unordered_map<std::int64_t, std::vector<billing::InvoiceAmount>> invoices;
    if (!rows.empty()) {
        if (context.settings.Penal)
            for (const InvoicePrintRow &row : rows)
                invoices.emplace(row.IDOM, std::vector<billing::InvoiceAmount>{});
        platform::Transaction tx = context.db.transaction();
        platform::Statement st = context.db.prepare("SELECT IDOM, DATAF, TOTAL, NRF FROM Facturi");
        std::unordered_map<std::int64_t, std::vector<std::pair<double, billing::InvoiceAmount>>> numbered;
        while (st.step()) {
            const std::int64_t idom = st.toInt(0);
            const double total = st.toDouble(2);
            arrears[idom] += total;
            if (invoices.count(idom))
                numbered[idom].push_back(
                    {st.toDouble(3), {isoDate(st.toText(1)), billing::storedAmount(total)}});
        }
        for (auto &[idom, list] : numbered) {
            std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
                return a.second.date != b.second.date ? a.second.date > b.second.date : a.first > b.first;
            });
            auto &out = invoices[idom];
            out.reserve(list.size());
            for (const auto &entry : list)
                out.push_back(entry.second);
        }
        platform::Statement paid =
            context.db.prepare("SELECT IDOM, SUM(SUMA+RESTANTA) FROM Chitante GROUP BY IDOM");
        while (paid.step())
            arrears[paid.toInt(0)] -= paid.toDouble(1);
        st = platform::Statement();
        paid = platform::Statement();
        tx.commit();
        arrears.erase(0);
    }
    std::vector<InvoiceDebt> debts;
    debts.reserve(rows.size());
    const QDate today = context.clock.today();
    for (const InvoicePrintRow &row : rows) {
        InvoiceDebt debt;
        const auto found = arrears.find(row.IDOM);
        if (found != arrears.end())
            debt.arrears = found->second - row.TOTAL + row.REST;
        if (context.settings.Penal) {
            billing::PenaltyStop stop{row.CSTOP.trimmed() == QStringLiteral("X"), row.CDATASTOP};
            debt.penalties = billing::ConsumerPenalties(context.settings, invoices[row.IDOM], stop,
                                                        row.TOTAL + debt.arrears, today);
        }
        debts.push_back(debt);
    }
    if (context.timings)
        context.timings->arrearsSeconds = seconds(timer);

    // Written without opening it: the window goes first.
    DocumentContext quiet = context;
    quiet.show = false;
    DocumentResult written;
    if (context.settings.CuTVA) {
        written = WriteVatWorkbook(quiet, rows, debts, InvoiceRoad::Period);
    } else {
        TRTFReplace rtf;
        rtf.RTFSursa = templatePath(context, QStringLiteral("ModelFact4.rtf"));
        if (!QFileInfo::exists(rtf.RTFSursa))
            written.message = MissingTemplateMessage(rtf.RTFSursa);
        else if (!rtf.FindFreeDestName(context.folders.ProgramFolder + QStringLiteral("/Fact")))
            written.message = noWrite(context.folders.ProgramFolder);
        else
            written = WriteRtf(quiet, rtf, rows, debts, InvoiceRoad::Period);
    }
    window.stop();
    if (written.ok() && !written.path.isEmpty() && context.show)
        platform::openWithDefaultApp(written.path);
    written.warnings = result.warnings;
    return written;
}

DocumentResult PrintOneInvoice(const DocumentContext &context, std::int64_t idfact)
{
    DocumentResult result;
    if (const auto warning = TemplateWarning(context, InvoiceRoad::OneInvoice))
        Warn(context, result, *warning);
    const std::optional<InvoicePrintRow> row = OneInvoice(context.db, idfact);
    if (!row) {
        result.message = QStringLiteral("\rFactura %1 nu exista!").arg(idfact);
        return result;
    }
    const QDate today = context.clock.today();
    const QDate invoiceDate = row->DATAF.isValid() ? row->DATAF : today;
    InvoiceDebt debt;
    const auto arrears = ConsumerArrears(context.db, invoiceDate, row->IDOM);
    const auto found = arrears.find(row->IDOM);
    debt.arrears = (found != arrears.end() ? found->second : 0) - row->TOTAL + row->REST;
    if (debt.arrears > 0) {
        // The penalty the records screen shows for the consumer today, to the ban.
        const auto balance = billing::ConsumerBalance(context.db, context.settings, row->IDOM, today, today);
        if (balance)
            debt.penalties = money(balance->penalties).toDouble();
    }

    DocumentResult written;
    if (context.settings.CuTVA) {
        written = WriteVatWorkbook(context, {*row}, {debt}, InvoiceRoad::OneInvoice);
    } else {
        TRTFReplace rtf;
        rtf.RTFSursa = templatePath(context, QStringLiteral("ModelFact4.rtf"));
        if (!QFileInfo::exists(rtf.RTFSursa)) {
            written.message = MissingTemplateMessage(rtf.RTFSursa);
        } else {
            rtf.RTFDest = context.folders.FreeTempName(QStringLiteral("Fact"), QStringLiteral(".rtf"));
            if (rtf.RTFDest.isEmpty())
                written.message = noWrite(context.folders.TempFolder);
            else
                written = WriteRtf(context, rtf, {*row}, {debt}, InvoiceRoad::OneInvoice);
        }
    }
    if (written.ok() && context.writeLog)
        context.writeLog(QStringLiteral("Listare factura: ") + numberText(row->NRF) + u'/' +
                         dateText(row->DATAF) + QStringLiteral(" - ") + row->NUMEP);
    written.warnings = result.warnings;
    return written;
}

} // namespace documents
