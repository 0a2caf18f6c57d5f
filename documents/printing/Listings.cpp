/*
 * Prints receipts through RTF templates and fills workbook templates with the cash register's
 * listing and the list of sewerage consumers. The receipts build a list of fields, have PrintRtf
 * or PrintReceipt write the document and pass the outcome to Shown. The workbook lists go through
 * OpenTemplateMessage, then the supplier's markers, then FillAndSave, which closes the model
 * itself when the band cannot be filled. Two entry points only gather rows from the database and
 * hand them to a function that accepts any BandRows. A refusal comes back as a DocumentResult with
 * an empty path and a message for the user.
 */
#include "documents/printing/Listings.h"
#include "frame/core/ErrorText.h"

#include "billing/CashRegister.h"
#include "billing/Rounding.h"
#include "documents/printing/Supplier.h"
#include "documents/xls/TExportXLSModel.h"
#include "frame/core/Folders.h"
#include "frame/core/SettingsStore.h"
#include "frame/core/Templates.h"
#include "platform/sql/Database.h"
#include "platform/system/FileCase.h"
#include "platform/system/Shell.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/file/TZuzImport.h"

#include <QDir>
#include <QFileInfo>

namespace documents {

namespace {

// The search ignores case; when it finds nothing, the plain joined path is returned instead of an
// empty one, so the step that opens the template can still name the file it misses.
QString dataFile(const DocumentContext &context, const QString &file)
{
    const QString found = platform::findFileAnyCase(context.folders.DataFolder, file);
    return found.isEmpty() ? context.folders.DataFolder + u'/' + file : found;
}

std::string iso(QDate date)
{
    return date.toString(Qt::ISODate).toStdString();
}

QString dateText(QDate date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString column(const platform::Statement &st, int i)
{
    return QString::fromStdString(st.toText(i));
}

// A failed print has an empty path, so nothing is opened and its message is passed on. Warnings
// are not set here; a caller that has gathered some must put them on the result afterwards.
DocumentResult Shown(const DocumentContext &context, const RtfPrint &print)
{
    if (!print.path.isEmpty() && context.show)
        platform::openWithDefaultApp(print.path);
    return {print.path, print.message, {}};
}

// The service's own data in the open template.
void ReplaceSupplierMarkers(const DocumentContext &context, TExportXLSModel &model)
{
    std::vector<TExportXLSModel::Replacement> markers;
    // The overload taking the database is used, so that the account and bank markers are filled as
    // well.
    for (const auto &[marker, text] : SupplierXlsMarkers(SupplierOf(context.settings, context.db)))
        markers.push_back({marker, text.toStdU16String()});
    model.ReplaceFrom(markers, 1);
}

// Fills the open template's band from rows, saves and shows it; `narrow` is what a refusal of
// too many rows advises.
DocumentResult FillAndSave(const DocumentContext &context, TExportXLSModel &model, const QString &file,
                           BandRows &rows, NarrowBy narrow)
{
    // Only the filling is guarded: SaveAndShow reports its own failure through saved.message.
    try {
        // A negative result is the refusal of too many rows; the model is closed unsaved and the
        // path stays empty.
        if (model.FillFromDataSet(rows) < 0) {
            model.Close();
            return {{}, TooManyRowsText(narrow), {}};
        }
    } catch (const spreadsheet::EExcelException &error) {
        model.Close();
        return {{},
                QStringLiteral("\rModelul ") + file + QStringLiteral(" nu poate fi folosit:\r") +
                    frame::ErrorText(error),
                {}};
    }
    const TExportXLSModel::Saved saved = model.SaveAndShow(context.folders.ProgramFolder, context.show);
    return {saved.path, saved.message, {}};
}

} // namespace

DocumentResult PrintStoredReceipt(const DocumentContext &context, std::int64_t idchit)
{
    // The LEFT JOIN keeps a receipt whose consumer is no longer in Oameni; the O columns are then
    // NULL. The reads below go by position, so a change to the column list must be carried through
    // to them.
    platform::Statement st = context.db.prepare(
        "SELECT C.TIP, C.SERIEC, C.NRC, C.PLATITOR, C.DATAC, C.SUMA, C.RESTANTA, C.PENAL, O.ROL, O.NUMEP, "
        "O.ADRESA, O.LOC, O.CNP, O.CANAL FROM Chitante C LEFT JOIN Oameni O ON C.IDOM=O.IDOM WHERE "
        "C.IDCHIT=?");
    st.bind(1, idchit);
    if (!st.step())
        return {{}, QStringLiteral("\rChitanta %1 nu exista!").arg(idchit), {}};
    ReceiptRow receipt;
    receipt.TIP = column(st, 0);
    receipt.SERIEC = column(st, 1);
    receipt.NRC = QString::number(st.toInt(2));
    receipt.PLATITOR = column(st, 3);
    // The first ten characters are the date itself, so "2024-03-05 00:00:00" parses as 2024-03-05
    // and a time after it does no harm.
    receipt.DATAC = QDate::fromString(column(st, 4).left(10), Qt::ISODate);
    receipt.SUMA = billing::storedAmount(st.toDouble(5));
    receipt.RESTANTA = billing::storedAmount(st.toDouble(6));
    receipt.PENAL = billing::storedAmount(st.toDouble(7));
    // Positions 8 to 13 follow the field order of ReceiptConsumer, since the initialisation is
    // positional.
    const ReceiptConsumer consumer{column(st, 8),  column(st, 9),  column(st, 10),
                                   column(st, 11), column(st, 12), column(st, 13)};
    // Everything needed has been copied out, so the query is let go before the warning callback
    // and the printing run.
    st = platform::Statement();
    DocumentResult result;
    // PrintReceipt makes the same test, but its RtfPrint has no room for a title; testing here
    // adds the title and also skips the template warning for a document that will not be printed.
    if (receipt.TIP.trimmed().toUpper() == QStringLiteral("O")) {
        result.message = QStringLiteral("\rNu puteti lista Ordine de Plata!");
        result.title = QStringLiteral("Listare incasare");
        return result;
    }
    if (context.store.ReadSharedIni(QStringLiteral("CONST"), QStringLiteral("MODCHIT2"))
            .trimmed()
            .isEmpty()) {
        const QString warning = QStringLiteral(
            "\rCompletati mai intai datele in Modelul de Chitanta, de la butonul Administrare!");
        // With a callback the user is told before the printing starts; without one the text
        // travels in the result. Neither way stops the receipt.
        if (context.warn)
            context.warn(warning);
        else
            result.warnings << warning;
    }
    DocumentResult printed =
        Shown(context, PrintReceipt(context.folders.DataFolder, context.folders.ProgramFolder, receipt,
                                    consumer, context.settings));
    // Shown built a new result, so the warnings gathered above are carried over to it.
    printed.warnings = result.warnings;
    return printed;
}

RtfFields OtherIncomeFields(const OtherIncome &income)
{
    // The code's length decides where it prints: 13 characters go to [CNP], any other length to
    // [CF], and the other field gets "-". An 8-character code thus prints under [CF]; an empty one
    // leaves "-" in both.
    const QString code = income.CNP.trimmed();
    return {
        {QStringLiteral("[SERIEC]"), income.SERIEC},
        {QStringLiteral("[NRC]"), QString::number(income.NRC)},
        {QStringLiteral("[ROL]"), income.ROL},
        {QStringLiteral("[CNP]"), code.size() == 13 ? code : QStringLiteral("-")},
        {QStringLiteral("[CF]"), !code.isEmpty() && code.size() != 13 ? code : QStringLiteral("-")},
        {QStringLiteral("[NUMEP]"), income.NUMEP},
        {QStringLiteral("[ADRESA]"), income.ADRESA},
        {QStringLiteral("[LOC]"), income.LOC},
        {QStringLiteral("[PLATITOR]"), income.NUMEP},
        {QStringLiteral("[DATA]"), dateText(income.DATA)},
        {QStringLiteral("[LINIA1]"), income.purpose},
        {QStringLiteral("[CURENT1]"), QString::fromStdString(billing::formatMoney(income.amount))},
    };
}

DocumentResult PrintOtherIncomeReceipt(const DocumentContext &context, const OtherIncome &income)
{
    RtfFields fields = OtherIncomeFields(income);
    for (auto &field : SupplierRtfFields(SupplierOf(context.settings)))
        fields.push_back(std::move(field));
    // The output base is the one PrintReceipt uses, so both kinds of receipt share one series of
    // Chit numbers.
    return Shown(context, PrintRtf(dataFile(context, QStringLiteral("ModelChitantaD.rtf")),
                                   context.folders.ProgramFolder + QStringLiteral("/Chit"), fields));
}

DocumentResult ListCashRegister(const DocumentContext &context, QDate first, QDate last,
                                const QString &previousBalance, BandRows &rows)
{
    TExportXLSModel model;
    const QString opened = OpenTemplateMessage(model, dataFile(context, QStringLiteral("RC.xls")));
    if (!opened.isEmpty())
        return {{}, opened, {}};
    ReplaceSupplierMarkers(context, model);
    model.ReplaceText(QStringLiteral("#PERIOADA"),
                      QStringLiteral("perioada ") + dateText(first) + QStringLiteral(" - ") + dateText(last));
    // The balance is a number the sheet can add to; a text that is none stays text.
    const QString balance = previousBalance.section(u':', -1).trimmed();
    if (const auto amount = frame::Money::fromText(balance))
        model.ReplaceFrom({{QStringLiteral("#SOLDP"), billing::toDouble(*amount)}}, 1);
    else
        model.ReplaceText(QStringLiteral("#SOLDP"), balance);
    // Set here, before FillAndSave reads the rows, so it holds for whichever source the caller
    // passes.
    rows.dateColumns = QStringList{QStringLiteral("DATAR")};
    return FillAndSave(context, model, QStringLiteral("RC.xls"), rows, NarrowBy::Period);
}

DocumentResult ListCashRegisterFromTables(const DocumentContext &context, QDate first, QDate last)
{
    // A period whose documents cannot fit on the sheet is refused before the list is built.
    {
        // This model is opened only to learn how many rows the template takes up, which decides
        // how many are left for the band. It is closed before ListCashRegister opens the template
        // again for the real filling.
        TExportXLSModel model;
        const QString opened = OpenTemplateMessage(model, dataFile(context, QStringLiteral("RC.xls")));
        if (!opened.isEmpty())
            return {{}, opened, {}};
        const int templateRows = model.Cells().MaxRow();
        model.Close();
        if (!billing::CashRowsFit(context.db, first, last, BandRowsThatFit(templateRows)))
            return {{}, TooManyRowsText(), {}};
    }
    // Must run before the query below: it builds the period's list and also yields the previous
    // balance.
    const billing::CashFigures figures = billing::BuildCashPeriod(context.db, first, last);
    platform::Statement st = context.db.prepare(billing::CashPeriodSql);
    st.bind(1, iso(first)).bind(2, iso(last));
    StatementRows rows(st);
    // The balance goes over as text and is parsed back into an amount there; having no caption, it
    // passes the cut at the colon unchanged.
    return ListCashRegister(context, first, last,
                            QString::fromStdString(billing::formatMoney(figures.previous)), rows);
}

DocumentResult ListSewerConsumers(const DocumentContext &context)
{
    const frame::ClaimedName claimed =
        context.folders.ClaimTempName(QStringLiteral("ConCan"), QStringLiteral(".xls"));
    // A reference into claimed, which therefore has to live until the list is finished.
    const QString &name = claimed.name;
    if (name.isEmpty())
        return {{},
                QStringLiteral("\rNu pot scrie in ") + QDir::toNativeSeparators(context.folders.TempFolder) +
                    QStringLiteral("!"),
                {}};
    // The built-in template is written under the claimed name, so the filling works on a fresh
    // copy and a user's edited file plays no part.
    try {
        frame::ExtractResource(QStringLiteral("ConCan"), QStringLiteral("MODEL"), name);
    } catch (const std::exception &error) {
        return {{}, QStringLiteral("\r") + frame::ErrorText(error), {}};
    }
    platform::Statement st = context.db.prepare(
        "SELECT LOC, ROL, NUMEP, ADRESA, CNP, TIP, NRPERS FROM Oameni WHERE CANAL=? ORDER BY LOC, NUMEP");
    st.bind(1, std::string("DA"));
    StatementRows rows(st);
    return FillSewerConsumers(context, name, rows);
}

DocumentResult FillSewerConsumers(const DocumentContext &context, const QString &workbook, BandRows &rows)
{
    TExportXLSModel model;
    const QString opened = OpenTemplateMessage(model, workbook);
    if (!opened.isEmpty())
        return {{}, opened, {}};
    ReplaceSupplierMarkers(context, model);
    // The list has no period to shorten, hence NarrowBy::Nothing. Only the file name is passed,
    // which keeps the Temp path out of the error message.
    return FillAndSave(context, model, QFileInfo(workbook).fileName(), rows, NarrowBy::Nothing);
}

} // namespace documents
