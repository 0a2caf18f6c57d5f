// The water service's own data as the documents print them: its name, fiscal code,
// address and bank account, taken from the settings (and the payment account of
// Conturi) each time a template is filled, so that the built-in templates never keep
// a placeholder once the administration holds the data. A template the user edited
// without these fields keeps his own text.
#pragma once

#include "documents/printing/ReceiptPrint.h"
#include "frame/core/AdminSettings.h"

#include <QString>

#include <utility>
#include <vector>

namespace platform {
class Database;
}

namespace documents {

struct Supplier
{
    QString name;    // DenumSoc
    QString code;    // CodFisc
    QString address; // the street address, the locality and the county
    QString account; // the payment account (frame::PaymentAccount)
    QString bank;    // its bank
};

// The settings' data, without the account.
Supplier SupplierOf(const frame::AdminSettings &settings);
// The same with the payment account: the one chosen in the administration, else the first.
Supplier SupplierOf(const frame::AdminSettings &settings, platform::Database &db);

// What an empty datum prints: the templates' old placeholder.
inline const QString SupplierPlaceholder = QStringLiteral("(de completat)");

// The RTF fields "[Furnizor]", "[CIFFurnizor]", "[AdresaFurnizor]", "[ContFurnizor]" and
// "[BancaFurnizor]", an empty datum as the placeholder.
RtfFields SupplierRtfFields(const Supplier &supplier);

// The workbook markers (whole cells): "#FURNIZOR" ("Furnizor: " and the name), "#UNITATEA"
// (the name alone), "#CIFFURNIZOR" ("C.I.F.: " and the code), "#ADRESAFURNIZOR"
// ("Adresa: " and the address) and "#CONTFURNIZOR" ("Cont: ", the account, "   Banca: ",
// the bank), an empty datum as the placeholder.
std::vector<std::pair<QString, QString>> SupplierXlsMarkers(const Supplier &supplier);

} // namespace documents
