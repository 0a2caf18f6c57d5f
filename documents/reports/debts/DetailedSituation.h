// The detailed situation: per consumer his identity, his meter and every debt still open
// today with its penalty, written cell by cell as a plain BIFF list.
#pragma once

#include "documents/biff/TBiffListWriter.h"
#include "documents/reports/debts/DebtData.h"
#include "frame/core/Folders.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace documents {

struct DetailedSituationSheet
{
    const DebtData *data = nullptr;
    std::vector<DebtWalkResult> walks; // one per consumer of data
    int lastRow = 0;                   // the sheet's last row (1-based)
    // The series and number of the invoices the sheet lists, by their place among the invoices
    // read (DebtAmount::row), where the data was read without them (ReadListedNumbers).
    std::unordered_map<std::uint32_t, std::pair<std::string, std::int64_t>> numbers;
};

// Walks every consumer's debts at today, with his own opening-balance date.
DetailedSituationSheet PlanDetailedSituation(const frame::AdminSettings &settings, const DebtData &data,
                                             QDate today);

// The series and numbers of the invoices the sheet lists, read by their records (the data read
// with InvoiceRecords), in the transaction the data was read in.
void ReadListedNumbers(platform::Database &db, DetailedSituationSheet &sheet);

// Every record of the list after BeginFile: fonts, page set-up, title, consumers.
void WriteDetailedSituation(TBiffListWriter &writer, const frame::AdminSettings &settings,
                            const DetailedSituationSheet &sheet, QDate today);

struct DetailedResult
{
    QString path;  // the workbook written
    QString error; // else the message, titled DetailedSituationTitle, kind error
};

inline const QString DetailedSituationTitle = QStringLiteral("Situatie Consumatori");

// Writes the sheet into the first free Rap<n>.xls of the program folder; nothing when the
// sheet would pass the list's last row or no name is free.
DetailedResult WriteDetailedSituationFile(const frame::AdminSettings &settings, const DebtData &data,
                                          const frame::Folders &folders, QDate today);
DetailedResult WriteDetailedSituationFile(const frame::AdminSettings &settings,
                                          const DetailedSituationSheet &sheet, const frame::Folders &folders,
                                          QDate today);

// The most consumers the sheet may hold, each with no debt still open: more never fit.
std::int64_t MostConsumersOnTheSheet();
// Whether the consumers of locality (every consumer when it is empty) are no more than that,
// counted no further than one past it.
bool ConsumersMayFitTheSheet(platform::Database &db, const std::optional<QString> &locality);

// The report of the consumers of locality, or of every consumer when it is empty.
DetailedResult DetailedSituation(platform::Database &db, const frame::AdminSettings &settings,
                                 const frame::Folders &folders, const std::optional<QString> &locality,
                                 QDate today);

// The message of a report whose rows would not fit one sheet.
QString SheetLimitMessage();

} // namespace documents
