// The receipts printed from the tables, the other-income receipt, the cash register's
// listing and the list of consumers with sewerage.
#pragma once

#include "documents/printing/InvoicePrint.h"
#include "frame/core/Money.h"

#include <QDate>
#include <QString>

#include <cstdint>

namespace documents {

class BandRows;

// "Listeaza chitanta" for the receipt IDCHIT: ModelChitanta2.rtf into Chit<n>.rtf. A payment
// order is refused under its own title ("Listare incasare"); a receipt template never filled in
// (MODCHIT2 empty) is warned of, and the receipt printed all the same.
DocumentResult PrintStoredReceipt(const DocumentContext &context, std::int64_t idchit);

// An other income of a consumer ("Incasari diverse"), as entered, with the consumer's columns.
struct OtherIncome
{
    QString ROL, CNP, NUMEP, ADRESA, LOC;
    QString SERIEC;
    std::int64_t NRC = 0;
    QDate DATA;
    QString purpose; // without the consumer's name
    frame::Money amount;
};

// The fields of ModelChitantaD.rtf. "[NUMEP]" and "[PLATITOR]" print in capitals, the
// purpose ("[Linia1]"), address and locality as entered.
RtfFields OtherIncomeFields(const OtherIncome &income);

// Its receipt: ModelChitantaD.rtf into Chit<n>.rtf of the program folder.
DocumentResult PrintOtherIncomeReceipt(const DocumentContext &context, const OtherIncome &income);

// The cash register's "Listeaza": RC.xls with the period, the previous balance as shown
// and one band row per cash document (DOCJUS, DATAR, SERIE, NR, REPREZ, INCASAT, PLATIT).
DocumentResult ListCashRegister(const DocumentContext &context, QDate first, QDate last,
                                const QString &previousBalance, BandRows &rows);

// The same from the tables: the register's working list built, the period's figures and rows.
DocumentResult ListCashRegisterFromTables(const DocumentContext &context, QDate first, QDate last);

// "Lista consumatorilor cu canalizare": the consumers with CANAL "DA" by locality and name,
// into the template ConCan written anew into Temp.
DocumentResult ListSewerConsumers(const DocumentContext &context);

// The list's workbook: `workbook` (a copy of ConCan) opened, the service's markers replaced,
// the band filled from `rows` (columns of Oameni), saved and shown.
DocumentResult FillSewerConsumers(const DocumentContext &context, const QString &workbook, BandRows &rows);

} // namespace documents
