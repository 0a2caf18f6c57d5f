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
#include "platform/sql/ReadAside.h"
#include "platform/system/FileCase.h"
#include "platform/system/Shell.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/file/TZuzImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <set>

namespace documents {

namespace {

QString money(double value)
{
    return QString::fromStdString(billing::formatMoney(value));
}

QString dateText(QDate date)
{
    // "dd.MM.yyyy", as QDate::toString writes it for the years of a calendar of ours, without its
    // format parser: a period prints two dates an invoice.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    char16_t text[10];
    auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = static_cast<char16_t>(u'0' + value % 10);
    };
    put(0, date.day(), 2);
    text[2] = u'.';
    put(3, date.month(), 2);
    text[5] = u'.';
    put(6, date.year(), 4);
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

// A stored number as text: whole numbers without decimals.
QString numberText(double value)
{
    // Ids, indexes and numbers are whole: written as such, the same text and much sooner.
    if (value == std::trunc(value) && std::fabs(value) < 1e15 && !std::signbit(value == 0 ? value : 1.0))
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

// A date as year * 10000 + month * 100 + day; invalid for 0.
QDate dayDate(std::int64_t day)
{
    return day == 0 ? QDate() : QDate(int(day / 10000), int(day / 100 % 100), int(day % 100));
}

// "YYYY-MM-DD" as the tables give dates; invalid for anything else.
QDate isoDate(const std::string &text)
{
    auto digits = [&](size_t from, size_t count) {
        int value = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return {};
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    return QDate(year, month, day);
}

std::string iso(QDate date)
{
    return date.toString(Qt::ISODate).toStdString();
}

QString text(const platform::Statement &st, int column)
{
    return QString::fromStdString(st.toText(column));
}

// The invoice's columns (as ReadInvoice reads them), then the consumer's (ReadConsumer).
const char *const InvoiceOnlySelect =
    "SELECT F.IDOM, F.CONSUMA, F.PIERDERE, F.PRETUA, F.PRETUC, F.TOTAL, F.SERIEF, F.NRF, F.DATAF, F.IDX0, "
    "F.IDX1, F.OBS1, F.OBS2, F.NRLUNI, F.ABONAMENT ";
const std::string InvoiceSelect =
    std::string(InvoiceOnlySelect) +
    ", O.LOC, O.ROL, O.NRPERS, O.ADRESA, O.NUMEP, O.CNP, O.CISERIA, O.CINR, O.CSTOP, "
    "O.CDATASTOP, O.TIP, O.SERIEC, O.COTA, O.IDX, O.REST ";
const std::string InvoiceColumns =
    std::string(InvoiceSelect) + "FROM Facturi F LEFT JOIN Oameni O ON F.IDOM=O.IDOM ";

// The invoice's columns of a row, from column 0 on.
void ReadInvoice(const platform::Statement &st, InvoicePrintRow &r)
{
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
}

// The consumer's columns of a row, from column `at` on.
void ReadConsumer(const platform::Statement &st, int at, InvoicePrintRow &r)
{
    r.LOC = text(st, at);
    r.ROL = text(st, at + 1);
    r.NRPERS = st.toDouble(at + 2);
    r.ADRESA = text(st, at + 3);
    r.NUMEP = text(st, at + 4);
    r.CNP = text(st, at + 5);
    r.CISERIA = text(st, at + 6);
    r.CINR = text(st, at + 7);
    r.CSTOP = text(st, at + 8);
    r.CDATASTOP = isoDate(st.toText(at + 9));
    r.TIP = int(st.toInt(at + 10));
    r.SERIEC = text(st, at + 11);
    r.COTA = st.toDouble(at + 12);
    r.IDX = st.toDouble(at + 13);
    r.REST = st.toDouble(at + 14);
}

InvoicePrintRow ReadRow(const platform::Statement &st)
{
    InvoicePrintRow r;
    ReadInvoice(st, r);
    ReadConsumer(st, 15, r);
    return r;
}

// Consumers read for a period's join: their numbers, and their texts as the bytes the engine
// gave, one after the other in blocks shared by many consumers. The texts become strings for the
// invoice they go on, and are kept as strings from a consumer's second invoice on: strings of
// their own for every one of tens of thousands of consumers, most of them used once in a month,
// cost more in fresh memory than making them again.
class HeldConsumers
{
public:
    // The consumer's columns of the row, from column `at` on, in ReadConsumer's order.
    void add(const platform::Statement &st, int at)
    {
        if (m_held.empty() || m_held.back().size() == kHeldBlock)
            m_held.emplace_back().reserve(kHeldBlock);
        Held &held = m_held.back().emplace_back();
        for (std::size_t t = 0; t < kTexts; ++t) {
            const std::string value = st.toText(at + kTextColumns[t]);
            held.texts[t] = keep(value);
            held.lengths[t] = static_cast<std::uint32_t>(value.size());
        }
        held.NRPERS = st.toDouble(at + 2);
        held.CDATASTOP = isoDate(st.toText(at + 9));
        held.TIP = int(st.toInt(at + 10));
        held.COTA = st.toDouble(at + 12);
        held.IDX = st.toDouble(at + 13);
        held.REST = st.toDouble(at + 14);
    }
    // Sets the consumer's fields of `r` as ReadConsumer would have from the same row.
    void fill(std::uint32_t consumer, InvoicePrintRow &r)
    {
        Held &held = m_held[consumer / kHeldBlock][consumer % kHeldBlock];
        QString *const texts[kTexts] = {&r.LOC,     &r.ROL,  &r.ADRESA, &r.NUMEP, &r.CNP,
                                        &r.CISERIA, &r.CINR, &r.CSTOP,  &r.SERIEC};
        if (held.strings) {
            for (std::size_t t = 0; t < kTexts; ++t)
                *texts[t] = (*held.strings)[t];
        } else {
            for (std::size_t t = 0; t < kTexts; ++t)
                *texts[t] = QString::fromUtf8(held.texts[t], static_cast<qsizetype>(held.lengths[t]));
            if (held.usedBefore) {
                held.strings = std::make_unique<std::array<QString, kTexts>>();
                for (std::size_t t = 0; t < kTexts; ++t)
                    (*held.strings)[t] = *texts[t];
            }
            held.usedBefore = true;
        }
        r.NRPERS = held.NRPERS;
        r.CDATASTOP = held.CDATASTOP;
        r.TIP = held.TIP;
        r.COTA = held.COTA;
        r.IDX = held.IDX;
        r.REST = held.REST;
    }

private:
    // LOC, ROL, ADRESA, NUMEP, CNP, CISERIA, CINR, CSTOP, SERIEC, from the consumer's first column.
    static constexpr std::size_t kTexts = 9;
    static constexpr int kTextColumns[kTexts] = {0, 1, 3, 4, 5, 6, 7, 8, 11};
    static constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
    static constexpr std::size_t kHeldBlock = 1024;
    struct Held
    {
        const char *texts[kTexts];
        std::uint32_t lengths[kTexts];
        double NRPERS, COTA, IDX, REST;
        QDate CDATASTOP;
        int TIP;
        bool usedBefore;
        std::unique_ptr<std::array<QString, kTexts>> strings; // from the second invoice on
    };

    const char *keep(const std::string &value)
    {
        if (value.empty())
            return "";
        if (value.size() > m_left) {
            const std::size_t size = std::max(kBlockBytes, value.size());
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
            m_free = m_blocks.back().get();
            m_left = size;
        }
        char *at = m_free;
        std::memcpy(at, value.data(), value.size());
        m_free += value.size();
        m_left -= value.size();
        return at;
    }

    std::vector<std::vector<Held>> m_held; // in blocks: growing moves none of them
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char *m_free = nullptr;
    std::size_t m_left = 0;
};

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

// Hands each invoice with its debt to a sink, in order.
using InvoiceSink = std::function<void(const InvoicePrintRow &, const InvoiceDebt &)>;
using InvoiceSource = std::function<void(const InvoiceSink &)>;

// The RTF document of the invoices into rtf.RTFDest (chosen by the caller), each written as it
// comes.
DocumentResult WriteRtf(const DocumentContext &context, TRTFReplace &rtf, const InvoiceSource &invoices,
                        InvoiceRoad road)
{
    const QString message = BeginRtfDocument(rtf);
    if (!message.isEmpty())
        return {{}, message, {}};
    QElapsedTimer timer;
    timer.start();
    const RtfFields supplier = SupplierRtfFields(SupplierOf(context.settings, context.db));
    std::size_t written = 0;
    invoices([&](const InvoicePrintRow &row, const InvoiceDebt &debt) {
        if (written > 0)
            rtf.AppendPageBreak();
        rtf.ClearFields();
        for (auto &[name, value] : InvoiceRtfFields(row, debt, road, context.settings))
            rtf.AddField(name, std::move(value));
        for (const auto &[name, value] : supplier)
            rtf.AddField(name, value);
        rtf.MergeRecords(1);
        StepPer25(context, written++);
    });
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

QString TooManyInvoicesText()
{
    return QStringLiteral("\rPrea multe facturi pentru un fisier Excel!\rAlegeti o perioada mai scurta sau o "
                          "localitate.");
}

// The page breaks each invoice's block sets: its "#PAGEBREAK" cells in column 1.
int PageBreaksPerBlock(spreadsheet::TZuzImport &cells)
{
    int breaks = 0;
    for (int row = 1, last = cells.MaxRow(); row <= last; ++row)
        breaks += MarkerText(cells.GetCellValue(row, 1)) == QStringLiteral("#PAGEBREAK");
    return breaks;
}

} // namespace

std::optional<std::int64_t> VatWorkbookMost(const DocumentContext &context)
{
    TExportXLSModel model;
    if (!OpenTemplateMessage(model, templatePath(context, QStringLiteral("FacturaTVA4.xls"))).isEmpty())
        return std::nullopt;
    const int blockRows = model.Cells().MaxRow();
    const int breaks = PageBreaksPerBlock(model.Cells());
    model.Close();
    const std::int64_t perSheet =
        std::min<std::int64_t>((SheetRowCount - blockRows) / (1 + blockRows),
                               breaks > 0 ? SheetPageBreakLimit / breaks : SheetRowCount);
    return std::max<std::int64_t>(perSheet, 0) * WorkbookSheetLimit;
}

namespace {

spreadsheet::Variant cellValue(const XlsMarker &marker)
{
    if (marker.number)
        return *marker.number;
    return marker.text.toStdU16String();
}

// The invoices [first, last) of a period with their lines, on the active sheet, a copy of the
// template with the service's data.
void FillVatSheet(const DocumentContext &context, TExportXLSModel &model,
                  const std::vector<InvoicePrintRow> &rows, const std::vector<InvoiceDebt> &debts,
                  const std::vector<std::vector<PricedLine>> &lines, std::size_t firstInvoice,
                  std::size_t lastInvoice, InvoiceRoad road)
{
    spreadsheet::TZuzImport &cells = model.Cells();
    const int blockRows = cells.MaxRow();
    // Each invoice is the template block with its two line tables grown to its lines,
    // after an empty row (the line row copied onto itself, so the totals below grow with
    // it). Copying block by block onto a growing sheet costs the whole
    // sheet each time, so a grown block is prepared once per line count below the
    // template, and each run of invoices with the same count is copied in one go.
    std::map<int, int> variantRow; // line count -> first row of its prepared block
    for (std::size_t i = firstInvoice; i < lastInvoice; ++i)
        variantRow.emplace(std::max(int(lines[i].size()), 1), 0);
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
    starts.reserve(lastInvoice - firstInvoice);
    for (std::size_t i = firstInvoice; i < lastInvoice;) {
        const int count = std::max(int(lines[i].size()), 1);
        std::size_t run = i;
        while (run < lastInvoice && std::max(int(lines[run].size()), 1) == count)
            ++run;
        const int unitFirst = variantRow[count] - 1;
        const int unitRows = 1 + height(count);
        const int dest = cells.MaxRow() + 1;
        cells.InsertAndCopyRows(unitFirst, unitFirst + unitRows - 1, dest, int(run - i));
        for (std::size_t k = 0; k < run - i; ++k)
            starts.push_back(dest + int(k) * unitRows + 1);
        i = run;
    }
    for (std::size_t i = firstInvoice; i < lastInvoice; ++i) {
        const int first = starts[i - firstInvoice];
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
        std::vector<std::vector<PricedLine>> lines;
        lines.reserve(rows.size());
        for (const InvoicePrintRow &row : rows)
            lines.push_back(VatInvoiceLines(LinesRow(row), context.settings));
        // The invoices a sheet after another, each whole on its sheet: while a sheet is filled it
        // holds the template, a prepared block per line count and the invoices; each invoice
        // sets its page breaks.
        const int breaks = PageBreaksPerBlock(cells);
        std::vector<std::size_t> sheetStarts{0};
        {
            std::int64_t used = blockRows, breaksUsed = 0;
            std::set<int> counts;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const int count = std::max(int(lines[i].size()), 1);
                const std::int64_t unit = 1 + blockRows + 2 * (count - 1);
                const std::int64_t more = unit + (counts.count(count) ? 0 : unit);
                if ((used + more > SheetRowCount || breaksUsed + breaks > SheetPageBreakLimit) &&
                    i > sheetStarts.back()) {
                    sheetStarts.push_back(i);
                    used = blockRows;
                    breaksUsed = 0;
                    counts.clear();
                }
                used += unit + (counts.insert(count).second ? unit : 0);
                breaksUsed += breaks;
                if (used > SheetRowCount || breaksUsed > SheetPageBreakLimit ||
                    int(sheetStarts.size()) > WorkbookSheetLimit) {
                    model.Close();
                    return {{}, TooManyInvoicesText(), {}};
                }
            }
        }
        SpreadOverSheets(cells, int(sheetStarts.size()));
        for (std::size_t sheet = 0; sheet < sheetStarts.size(); ++sheet) {
            cells.SetActiveSheet(int(sheet) + 1);
            const std::size_t last = sheet + 1 < sheetStarts.size() ? sheetStarts[sheet + 1] : rows.size();
            FillVatSheet(context, model, rows, debts, lines, sheetStarts[sheet], last, road);
        }
        cells.SetActiveSheet(1);
    } catch (const spreadsheet::EExcelException &error) {
        model.Close();
        return {{},
                QStringLiteral("\rModelul FacturaTVA4.xls nu poate fi folosit:\r") + frame::ErrorText(error),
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
    std::vector<std::pair<QString, QString>> lines = RtfInvoiceLineFields(LinesRow(row), settings);
    fields.reserve(fields.size() + 2 + lines.size());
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
    for (auto &line : lines)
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

namespace {

// The joined rows of a period: with a locality only invoices of a consumer on record can match,
// and CROSS JOIN keeps the invoices of the dates outside (the engine would otherwise go through
// every invoice of each consumer of the locality).
std::string PeriodSql(const std::string &columns, const QString &locality)
{
    if (locality.isEmpty())
        return columns +
               "FROM Facturi F LEFT JOIN Oameni O ON F.IDOM=O.IDOM WHERE F.DATAF>=? AND F.DATAF<=? ";
    return columns +
           "FROM Facturi F CROSS JOIN Oameni O ON F.IDOM=O.IDOM WHERE F.DATAF>=? AND F.DATAF<=? AND "
           "O.LOC=? ";
}

void BindPeriod(platform::Statement &st, QDate first, QDate last, const QString &locality)
{
    st.bind(1, iso(first)).bind(2, iso(last));
    if (!locality.isEmpty())
        st.bind(3, locality.toStdString());
}

} // namespace

std::vector<InvoicePrintRow> PeriodInvoices(platform::Database &db, QDate first, QDate last,
                                            const QString &locality)
{
    std::vector<InvoicePrintRow> rows;
    ForEachPeriodInvoice(db, first, last, locality,
                         [&rows](const InvoicePrintRow &row) { rows.push_back(row); });
    return rows;
}

namespace {

// The consumers of a period's rows, read once and joined to them: a period holds each of them many
// times. As the engine's join would, an invoice comes once per consumer of its id (none with a
// locality, once with blank consumer columns without one, when there is no such consumer), in the
// order they were read. They are found through their ids sorted beside them.
struct PeriodConsumers
{
    HeldConsumers held;
    std::vector<std::pair<std::int64_t, std::uint32_t>> byId; // id, then the place among `held`
};

PeriodConsumers ReadPeriodConsumers(platform::Database &db, const QString &locality)
{
    PeriodConsumers consumers;
    platform::Statement st = db.prepare("SELECT IDOM, LOC, ROL, NRPERS, ADRESA, NUMEP, CNP, CISERIA, "
                                        "CINR, CSTOP, CDATASTOP, TIP, SERIEC, COTA, "
                                        "IDX, REST FROM Oameni WHERE IDOM IS NOT NULL" +
                                        std::string(locality.isEmpty() ? "" : " AND LOC=?"));
    if (!locality.isEmpty())
        st.bind(1, locality.toStdString());
    while (st.step()) {
        consumers.byId.emplace_back(st.toInt(0), static_cast<std::uint32_t>(consumers.byId.size()));
        consumers.held.add(st, 1);
    }
    // By id, those of one id in the order read.
    std::sort(consumers.byId.begin(), consumers.byId.end());
    return consumers;
}

} // namespace

void ForEachPeriodInvoice(platform::Database &db, QDate first, QDate last, const QString &locality,
                          const std::function<void(const InvoicePrintRow &)> &each)
{
    if (!first.isValid() || !last.isValid())
        return;
    // Read while this connection sorts the period's first month.
    platform::ReadAside<PeriodConsumers> aside(
        db, [locality](platform::Database &on) { return ReadPeriodConsumers(on, locality); });
    PeriodConsumers *consumers = nullptr;
    // Runs work that does not need the consumers yet; once it is done, or has failed, they are
    // waited for, and a failure of theirs goes first (they were always read first).
    const auto beforeConsumers = [&](const auto &work) {
        std::exception_ptr failed;
        try {
            work();
        } catch (...) {
            failed = std::current_exception();
        }
        consumers = &aside.get();
        if (failed)
            std::rethrow_exception(failed);
    };
    // The next row; the first one sorted waits for the consumers.
    const auto step = [&](platform::Statement &st) {
        if (consumers)
            return st.step();
        bool row = false;
        beforeConsumers([&] { row = st.step(); });
        return row;
    };
    const auto consumersOf = [&consumers](std::int64_t idom) {
        const auto &byId = consumers->byId;
        return std::equal_range(byId.begin(), byId.end(), std::pair<std::int64_t, std::uint32_t>(idom, 0),
                                [](const auto &a, const auto &b) { return a.first < b.first; });
    };
    // The rows are ordered by date first, so the months one after the other, each sorted on its
    // own, are the period in order.
    platform::Statement st;
    std::exception_ptr unprepared;
    try {
        st = db.prepare(std::string(InvoiceOnlySelect) +
                        "FROM Facturi F WHERE F.DATAF>=? AND F.DATAF<=? ORDER BY F.DATAF, F.SERIEF, F.NRF");
    } catch (...) {
        unprepared = std::current_exception();
    }
    if (unprepared)
        beforeConsumers([&] { std::rethrow_exception(unprepared); });
    for (QDate from = first; from <= last;) {
        const QDate monthEnd = QDate(from.year(), from.month(), 1).addMonths(1).addDays(-1);
        const QDate to = std::min(monthEnd, last);
        st.reset();
        st.bind(1, iso(from)).bind(2, iso(to));
        while (step(st)) {
            const auto [firstOf, endOf] = st.isNull(0)
                                              ? std::make_pair(consumers->byId.end(), consumers->byId.end())
                                              : consumersOf(st.toInt(0));
            if (firstOf == endOf) {
                if (locality.isEmpty()) {
                    InvoicePrintRow row;
                    ReadInvoice(st, row);
                    each(row);
                }
                continue;
            }
            for (auto at = firstOf; at != endOf; ++at) {
                InvoicePrintRow row;
                consumers->held.fill(at->second, row);
                ReadInvoice(st, row);
                each(row);
            }
        }
        from = to.addDays(1);
    }
    // A period without a day still reads the consumers, and fails as they do.
    aside.get();
}

namespace {

// The period's rows of those of the locality's consumers whose dated invoices all lie in the
// period: a part of the locality's rows, told by the invoices counted per consumer (kept beside the
// table) without reading the invoices.
std::int64_t InvoicesWhollyInPeriod(platform::Database &db, QDate first, QDate last, const QString &locality)
{
    const auto day = [](QDate date) {
        return std::int64_t(date.year()) * 10000 + date.month() * 100 + date.day();
    };
    std::unordered_map<std::int64_t, std::int64_t> within;
    for (const platform::KeyTotals &t :
         db.keyTotals("Facturi", platform::TotalsRequest{"IDOM", {}, "DATAF"})) {
        if (t.key && t.dated > 0 && t.first >= day(first) && t.last <= day(last))
            within.emplace(*t.key, t.dated);
    }
    // Each of the locality's consumers brings his invoices, as the period's join does.
    std::int64_t rows = 0;
    platform::Statement st = db.prepare("SELECT IDOM FROM Oameni WHERE LOC=? AND IDOM IS NOT NULL");
    st.bind(1, locality.toStdString());
    while (st.step()) {
        if (const auto found = within.find(st.toInt(0)); found != within.end())
            rows += found->second;
    }
    return rows;
}

} // namespace

std::int64_t CountPeriodInvoices(platform::Database &db, QDate first, QDate last, const QString &locality,
                                 std::int64_t atMost)
{
    if (atMost < 0) {
        platform::Statement st = db.prepare(PeriodSql("SELECT COUNT(*) ", locality));
        BindPeriod(st, first, last, locality);
        return st.step() ? st.toInt(0) : 0;
    }
    // A month at a time from the first: ten years of a large office would otherwise have the
    // dates' index hand over millions of rows to stop after the first of them.
    const auto count = [&](const std::string &rows, const QString &of) {
        platform::Statement st = db.prepare("SELECT COUNT(*) FROM (" + rows + "LIMIT ?" +
                                            std::to_string(of.isEmpty() ? 3 : 4) + ")");
        std::int64_t counted = 0;
        for (QDate from = first; from.isValid() && from <= last && counted <= atMost;) {
            const QDate to = std::min(QDate(from.year(), from.month(), 1).addMonths(1).addDays(-1), last);
            st.reset();
            BindPeriod(st, from, to, of);
            st.bind(of.isEmpty() ? 3 : 4, atMost + 1 - counted);
            counted += st.step() ? st.toInt(0) : 0;
            from = to.addDays(1);
        }
        return counted;
    };
    // Without a locality each invoice is a row at least: past the most, the invoices alone say
    // so, without the consumers read for them.
    if (locality.isEmpty()) {
        if (const std::int64_t invoices =
                count("SELECT 1 FROM Facturi F WHERE F.DATAF>=? AND F.DATAF<=? ", {});
            invoices > atMost)
            return invoices;
    } else if (const std::int64_t surely = InvoicesWhollyInPeriod(db, first, last, locality);
               surely > atMost) {
        // A locality's invoices are a twelfth of every month's, or less: months of them would be
        // gone through to pass the most.
        return surely;
    }
    return count(PeriodSql("SELECT 1 ", locality), locality);
}

PeriodDebts::PeriodDebts(platform::Database &db, const frame::AdminSettings &settings, QDate today)
    : m_settings(settings), m_today(today)
{
    // The sums and the invoices read for the penalties see the tables as they stand at one moment,
    // while other workstations go on committing.
    db.readConsistently([&] {
        m_arrears.clear();
        m_invoices.clear();
        std::unordered_map<std::int64_t, Consumer> consumers;
        // Read in one pass over each table, holding nothing but the sums.
        const platform::TotalsRequest invoiced{"IDOM", {{"TOTAL"}}, settings.Penal ? "DATAF" : ""};
        for (const platform::KeyTotals &totals : db.keyTotals("Facturi", invoiced)) {
            const std::int64_t idom = totals.key.value_or(0);
            m_arrears[idom] += totals.sums[0];
            if (settings.Penal) {
                Consumer &c = consumers[idom];
                c.dated = totals.dated;
                c.undated = totals.rows - c.dated;
                c.first = dayDate(totals.first);
                c.last = dayDate(totals.last);
            }
        }
        for (const platform::KeyTotals &totals :
             db.keyTotals("Chitante", platform::TotalsRequest{"IDOM", {{"SUMA", "RESTANTA"}}, ""}))
            m_arrears[totals.key.value_or(0)] -= totals.sums[0];
        m_arrears.erase(0);
        if (settings.Penal) {
            // A consumer owes his arrears and opening balance (the most of any of his records); one
            // without arrears (no consumer, id 0) owes each invoice's own total: all are read.
            std::unordered_map<std::int64_t, double> opening;
            platform::Statement st = db.prepare("SELECT IDOM, REST FROM Oameni WHERE IDOM IS NOT NULL");
            while (st.step()) {
                const auto [at, added] = opening.emplace(st.toInt(0), st.toDouble(1));
                if (!added)
                    at->second = std::max(at->second, st.toDouble(1));
            }
            st = platform::Statement();
            for (auto &[idom, c] : consumers) {
                const auto arrears = m_arrears.find(idom);
                const auto rest = opening.find(idom);
                c.target = arrears == m_arrears.end()
                               ? std::numeric_limits<double>::infinity()
                               : arrears->second + (rest == opening.end() ? 0.0 : rest->second);
            }
            collectNewest(db, consumers);
        }
    });
}

void PeriodDebts::collectNewest(platform::Database &db, std::unordered_map<std::int64_t, Consumer> &consumers)
{
    // Each consumer still short of his target, and what his invoices have not covered yet, as
    // ConsumerPenalties subtracts them.
    struct Short
    {
        double left;
        std::int64_t dated;
        std::vector<std::pair<double, billing::InvoiceAmount>> month; // NRF, then the amount
    };
    std::unordered_map<std::int64_t, Short> shortOf, onlyUndated;
    QDate newest, oldest;
    for (const auto &[idom, c] : consumers) {
        if (!(c.target > 0))
            continue;
        // A ban more than the target: what each of his rows owes is worked out in another order of
        // the same additions, and an invoice more in the list changes no walk.
        const Short s{c.target + 0.01, c.dated, {}};
        if (c.dated == 0) {
            onlyUndated.emplace(idom, s);
            continue;
        }
        shortOf.emplace(idom, s);
        newest = newest.isValid() ? std::max(newest, c.last) : c.last;
        oldest = oldest.isValid() ? std::min(oldest, c.first) : c.first;
    }
    // Keeps a consumer's invoices just read, newest first, until they cover what he has left.
    const auto keepWhileShort = [this](std::int64_t idom, Short &s) {
        std::sort(s.month.begin(), s.month.end(), [](const auto &a, const auto &b) {
            return a.second.date != b.second.date ? a.second.date > b.second.date : a.first > b.first;
        });
        std::vector<billing::InvoiceAmount> &kept = m_invoices[idom].newestFirst;
        for (const auto &entry : s.month) {
            if (s.left <= 0)
                break;
            kept.push_back(entry.second);
            s.left -= billing::toDouble(entry.second.total);
        }
    };
    // The dated invoices, a month at a time from the newest; a consumer drops out once they cover
    // his target or none of his are left.
    platform::Statement month =
        db.prepare("SELECT IDOM, TOTAL, DATAF, NRF FROM Facturi WHERE DATAF>=? AND DATAF<=?");
    for (QDate start = newest.isValid() ? QDate(newest.year(), newest.month(), 1) : QDate();
         start.isValid() && !shortOf.empty() && start.addMonths(1) > oldest; start = start.addMonths(-1)) {
        month.reset();
        month.bind(1, iso(start)).bind(2, iso(start.addMonths(1).addDays(-1)));
        std::vector<std::int64_t> touched;
        while (month.step()) {
            const auto found = shortOf.find(month.toInt(0));
            if (found == shortOf.end())
                continue;
            if (found->second.month.empty())
                touched.push_back(found->first);
            found->second.month.push_back(
                {month.toDouble(3), {isoDate(month.toText(2)), billing::storedAmount(month.toDouble(1))}});
        }
        for (const std::int64_t idom : touched) {
            Short &s = shortOf.at(idom);
            keepWhileShort(idom, s);
            s.dated -= std::int64_t(s.month.size());
            s.month.clear();
            if (s.left <= 0 || (s.dated <= 0 && consumers.at(idom).undated == 0))
                shortOf.erase(idom);
        }
    }
    // Invoices without a date come after every dated one.
    for (auto it = shortOf.begin(); it != shortOf.end();)
        it = it->second.left > 0 && consumers.at(it->first).undated > 0 ? std::next(it) : shortOf.erase(it);
    shortOf.merge(onlyUndated);
    if (shortOf.empty())
        return;
    platform::Statement undated = db.prepare("SELECT IDOM, TOTAL, NRF FROM Facturi WHERE DATAF IS NULL");
    while (undated.step()) {
        const auto found = shortOf.find(undated.toInt(0));
        if (found != shortOf.end())
            found->second.month.push_back(
                {undated.toDouble(2), {QDate(), billing::storedAmount(undated.toDouble(1))}});
    }
    for (auto &[idom, s] : shortOf)
        keepWhileShort(idom, s);
}

InvoiceDebt PeriodDebts::of(const InvoicePrintRow &row)
{
    InvoiceDebt debt;
    const auto found = m_arrears.find(row.IDOM);
    if (found != m_arrears.end())
        debt.arrears = found->second - row.TOTAL + row.REST;
    if (!m_settings.Penal)
        return debt;
    // What the consumer owes, TOTAL + arrears, is the same on each of his invoices: worked out once.
    const double owed = row.TOTAL + debt.arrears;
    const billing::PenaltyStop stop{row.CSTOP.trimmed() == QStringLiteral("X"), row.CDATASTOP};
    Invoices &invoices = m_invoices[row.IDOM];
    for (const Penalties &known : invoices.workedOut)
        if (known.owed == owed && known.stop.active == stop.active && known.stop.date == stop.date) {
            debt.penalties = known.penalties;
            return debt;
        }
    debt.penalties = billing::ConsumerPenalties(m_settings, invoices.newestFirst, stop, owed, m_today);
    invoices.workedOut.push_back({owed, stop, debt.penalties});
    return debt;
}

std::optional<InvoicePrintRow> OneInvoice(platform::Database &db, std::int64_t idfact)
{
    platform::Statement st = db.prepare(InvoiceColumns + "WHERE F.IDFACT=?");
    st.bind(1, idfact);
    if (!st.step())
        return std::nullopt;
    return ReadRow(st);
}

std::unordered_map<std::int64_t, double> ConsumerArrears(platform::Database &db, std::optional<QDate> upTo,
                                                         std::int64_t idom)
{
    // One state of the folder, read while other workstations go on committing.
    return db.readConsistently([&] {
        db.execute("DROP TABLE IF EXISTS temp.Fct");
        db.execute("CREATE TEMP TABLE Fct (IDOM INTEGER, FACTURAT REAL, INCASAT REAL)");
        const std::string invoiced =
            "INSERT INTO temp.Fct (IDOM, FACTURAT, INCASAT) SELECT IDOM, SUM(TOTAL), 0 "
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
        return arrears;
    });
}

namespace {

// The debts of a period's print, summed over every invoice and receipt of the folder while this
// connection reads the period's own rows.
class DebtsAside : public platform::ReadAside<PeriodDebts>
{
public:
    explicit DebtsAside(const DocumentContext &context)
        : platform::ReadAside<PeriodDebts>(
              context.db, [&settings = context.settings, today = context.clock.today()](
                              platform::Database &on) { return PeriodDebts(on, settings, today); })
    {
    }
};

// Rows read before the debts are summed wait for them, up to this many; past them the reading
// waits too. By then the consumers are read and the period's rows sorted, which is most of the
// reading; holding more costs fresh memory.
constexpr std::int64_t kRowsWaitingForDebts = 4096;
std::atomic<std::int64_t> rowsWaitingSet{-1};

std::size_t RowsWaitingForDebts()
{
    const std::int64_t set = rowsWaitingSet;
    return static_cast<std::size_t>(set >= 0 ? set : kRowsWaitingForDebts);
}

} // namespace

void SetRowsWaitingForDebts(std::int64_t rows)
{
    rowsWaitingSet = rows;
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
    const QString &locality = period->locality;
    // Only the workbook's refusal and the progress window need the count first: a print with
    // neither reads the period's rows once. Each invoice takes a block of the template's rows, a
    // sheet after another: a period that cannot fit in the workbook is refused before anything
    // is read, counted no further than that.
    const std::optional<std::int64_t> most = context.settings.CuTVA ? VatWorkbookMost(context) : std::nullopt;
    const bool countFirst = context.settings.CuTVA || static_cast<bool>(context.progress.start);
    const std::int64_t count =
        countFirst ? CountPeriodInvoices(context.db, first, last, locality, most.value_or(-1)) : 0;
    // Written without opening it: the window goes first.
    DocumentContext quiet = context;
    quiet.show = false;
    DocumentResult written;
    if (most && (count > *most || *most == 0)) {
        written.message = TooManyInvoicesText();
        written.warnings = result.warnings;
        return written;
    }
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
        progress.start(static_cast<int>(count / 25));

    if (context.settings.CuTVA) {
        // Held while the workbook is filled, read as one state of the folder while other
        // workstations go on writing.
        std::vector<InvoicePrintRow> rows;
        std::vector<InvoiceDebt> rowDebts;
        context.db.readConsistently([&] {
            DebtsAside read(context);
            rows.clear();
            ForEachPeriodInvoice(context.db, first, last, locality,
                                 [&](const InvoicePrintRow &row) { rows.push_back(row); });
            rowDebts.clear();
            rowDebts.reserve(rows.size());
            for (const InvoicePrintRow &row : rows)
                rowDebts.push_back(read.get().of(row));
        });
        if (context.timings)
            context.timings->arrearsSeconds = seconds(timer);
        written = WriteVatWorkbook(quiet, rows, rowDebts, InvoiceRoad::Period);
    } else {
        TRTFReplace rtf;
        rtf.RTFSursa = templatePath(context, QStringLiteral("ModelFact4.rtf"));
        // A failure of the sums goes before the template's: they were read first.
        if (!QFileInfo::exists(rtf.RTFSursa)) {
            PeriodDebts(context.db, context.settings, context.clock.today());
            written.message = MissingTemplateMessage(rtf.RTFSursa);
        } else if (!rtf.FindFreeDestName(context.folders.ProgramFolder + QStringLiteral("/Fact"))) {
            PeriodDebts(context.db, context.settings, context.clock.today());
            written.message = noWrite(context.folders.ProgramFolder);
        } else {
            // Written as the period's rows are read, all of one state of the folder, while other
            // workstations go on committing (at the reading's pauses): a commit that changed what
            // was read has the document written again from its start. The window's bar never goes
            // back nor past its end: written again, the invoices move it only past where it was.
            int shown = 0, reached = 0;
            if (context.progress.step)
                quiet.progress.step = [&] {
                    if (++reached > shown) {
                        shown = reached;
                        context.progress.step();
                    }
                };
            written = context.db.readConsistently([&] {
                reached = 0;
                DebtsAside debts(context);
                return WriteRtf(
                    quiet, rtf,
                    [&](const InvoiceSink &sink) {
                        std::vector<InvoicePrintRow> waiting;
                        const auto flush = [&] {
                            PeriodDebts &known = debts.get();
                            if (context.timings)
                                context.timings->arrearsSeconds = seconds(timer);
                            for (const InvoicePrintRow &row : waiting)
                                sink(row, known.of(row));
                            waiting = {};
                        };
                        bool known = false;
                        const std::size_t mayWait = RowsWaitingForDebts();
                        const auto each = [&](const InvoicePrintRow &row) {
                            if (!known && waiting.size() < mayWait && !debts.ready()) {
                                waiting.push_back(row);
                                return;
                            }
                            if (!known) {
                                flush();
                                known = true;
                            }
                            sink(row, debts.get().of(row));
                        };
                        ForEachPeriodInvoice(context.db, first, last, locality, each);
                        if (!known)
                            flush();
                    },
                    InvoiceRoad::Period);
            });
        }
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
    const QDate today = context.clock.today();
    // The invoice and what its consumer owes, of one state of the folder, read while other
    // workstations go on committing.
    InvoiceDebt debt;
    const std::optional<InvoicePrintRow> row = context.db.readConsistently([&] {
        std::optional<InvoicePrintRow> read = OneInvoice(context.db, idfact);
        if (!read)
            return read;
        const QDate invoiceDate = read->DATAF.isValid() ? read->DATAF : today;
        const auto arrears = ConsumerArrears(context.db, invoiceDate, read->IDOM);
        const auto found = arrears.find(read->IDOM);
        debt = InvoiceDebt();
        debt.arrears = (found != arrears.end() ? found->second : 0) - read->TOTAL + read->REST;
        if (debt.arrears > 0) {
            // The penalty the records screen shows for the consumer today, to the ban.
            const auto balance =
                billing::ConsumerBalance(context.db, context.settings, read->IDOM, today, today);
            if (balance)
                debt.penalties = money(balance->penalties).toDouble();
        }
        return read;
    });
    if (!row) {
        result.message = QStringLiteral("\rFactura %1 nu exista!").arg(idfact);
        return result;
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
            rtf.HoldDest(context.folders.ClaimTempName(QStringLiteral("Fact"), QStringLiteral(".rtf")));
            if (rtf.RTFDest.isEmpty())
                written.message = noWrite(context.folders.TempFolder);
            else
                written = WriteRtf(
                    context, rtf, [&](const InvoiceSink &sink) { sink(*row, debt); },
                    InvoiceRoad::OneInvoice);
        }
    }
    if (written.ok() && context.writeLog)
        context.writeLog(QStringLiteral("Listare factura: ") + numberText(row->NRF) + u'/' +
                         dateText(row->DATAF) + QStringLiteral(" - ") + row->NUMEP);
    written.warnings = result.warnings;
    return written;
}

} // namespace documents
