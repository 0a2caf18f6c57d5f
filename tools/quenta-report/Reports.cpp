/*
 * Binds the report names typed on the command line to the printing functions. A row's lambda gets
 * its arguments as plain text and converts them itself, so a malformed date or id throws
 * UsageError while the report runs, not while options are parsed. The lambdas index args directly
 * and rely on the count having been checked against the row's limits.
 */
#include "Reports.h"

#include "documents/printing/Listings.h"

namespace quentareport {

QDate DateArgument(const QString &text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // The length test refuses text that goes on after the day, such as a time.
    if (!date.isValid() || text.size() != 10)
        throw UsageError("not a date YYYY-MM-DD: " + text.toStdString());
    return date;
}

std::int64_t IdArgument(const QString &text)
{
    bool ok = false;
    const qlonglong id = text.toLongLong(&ok);
    // A number too big for 64 bits also clears ok.
    if (!ok || id <= 0)
        throw UsageError("not an id: " + text.toStdString());
    return id;
}

const std::vector<Report> &Reports()
{
    using documents::DocumentContext;
    static const std::vector<Report> reports{
        {"facturi", "FROM TO [LOC]", 2, 3,
         [](const DocumentContext &context, const QStringList &args) {
             // value(2) gives an empty text when LOC is left out.
             return documents::PrintPeriodInvoices(context, DateArgument(args[0]), DateArgument(args[1]),
                                                   args.value(2));
         }},
        {"factura", "IDFACT", 1, 1,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::PrintOneInvoice(context, IdArgument(args[0]));
         }},
        {"chitanta", "IDCHIT", 1, 1,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::PrintStoredReceipt(context, IdArgument(args[0]));
         }},
        {"registru", "FROM TO", 2, 2,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::ListCashRegisterFromTables(context, DateArgument(args[0]),
                                                          DateArgument(args[1]));
         }},
        {"canal", "", 0, 0,
         [](const DocumentContext &context, const QStringList &) {
             return documents::ListSewerConsumers(context);
         }},
    };
    return reports;
}

} // namespace quentareport
