// The service's own data as the documents print it, read afresh at each print.
#include "documents/printing/Supplier.h"

#include "frame/core/BankAccounts.h"

#include <QStringList>

namespace documents {

namespace {

// A value of blanks only counts as empty and prints the placeholder.
QString shown(const QString &value)
{
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? SupplierPlaceholder : trimmed;
}

} // namespace

Supplier SupplierOf(const frame::AdminSettings &settings)
{
    Supplier s;
    s.name = settings.DenumSoc.trimmed();
    s.code = settings.CodFisc.trimmed();
    // Empty parts are left out so that no stray comma prints: the street "Str. Lunga 5", no
    // locality and the county "Cluj" give "Str. Lunga 5, jud. Cluj". With all three empty the
    // address is empty and becomes the placeholder when shown.
    QStringList parts;
    for (const QString &part : {settings.Adresa.trimmed(), settings.Localit.trimmed()})
        if (!part.isEmpty())
            parts << part;
    if (!settings.Judet.trimmed().isEmpty())
        parts << QStringLiteral("jud. ") + settings.Judet.trimmed();
    s.address = parts.join(QStringLiteral(", "));
    return s;
}

// Starts from the settings' data and adds what only the database can give; the other overload
// leaves account and bank empty.
Supplier SupplierOf(const frame::AdminSettings &settings, platform::Database &db)
{
    Supplier s = SupplierOf(settings);
    // The account the e-invoice names too.
    const frame::CompanyAccount account = frame::PaymentAccount(db, settings.Cont);
    s.account = account.iban;
    s.bank = account.bank;
    return s;
}

RtfFields SupplierRtfFields(const Supplier &supplier)
{
    return {
        {QStringLiteral("[Furnizor]"), shown(supplier.name)},
        {QStringLiteral("[CIFFurnizor]"), shown(supplier.code)},
        {QStringLiteral("[AdresaFurnizor]"), shown(supplier.address)},
        {QStringLiteral("[ContFurnizor]"), shown(supplier.account)},
        {QStringLiteral("[BancaFurnizor]"), shown(supplier.bank)},
    };
}

// The labels stay in front of the placeholder, as in "C.I.F.: (de completat)". The account and the
// bank share one cell but are replaced separately, so a missing bank does not hide a known
// account.
std::vector<std::pair<QString, QString>> SupplierXlsMarkers(const Supplier &supplier)
{
    return {
        {QStringLiteral("#FURNIZOR"), QStringLiteral("Furnizor: ") + shown(supplier.name)},
        {QStringLiteral("#UNITATEA"), shown(supplier.name)},
        {QStringLiteral("#CIFFURNIZOR"), QStringLiteral("C.I.F.: ") + shown(supplier.code)},
        {QStringLiteral("#ADRESAFURNIZOR"), QStringLiteral("Adresa: ") + shown(supplier.address)},
        {QStringLiteral("#CONTFURNIZOR"), QStringLiteral("Cont: ") + shown(supplier.account) +
                                              QStringLiteral("   Banca: ") + shown(supplier.bank)},
    };
}

} // namespace documents
