// The detailed situation: per consumer his identity, his meter and every debt still open
// today with its penalty, written cell by cell as a plain BIFF list.
#pragma once

#include "documents/biff/TBiffListWriter.h"
#include "documents/reports/debts/DebtData.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace documents {

struct DetailedSituationSheet
{
    const DebtData *data = nullptr;
    std::vector<DebtWalkResult> walks; // one per consumer of data
    int lastRow = 0;                   // the sheet's last row (1-based)
};

// Walks every consumer's debts at today, with his own opening-balance date.
DetailedSituationSheet PlanDetailedSituation(const frame::AdminSettings &settings, const DebtData &data,
                                             QDate today);

// Every record of the list after BeginFile: fonts, page set-up, title, consumers.
void WriteDetailedSituation(TBiffListWriter &writer, const frame::AdminSettings &settings,
                            const DetailedSituationSheet &sheet, QDate today);

enum class DetailedOutcome { Written, TooManyRows, NoFreeName };

struct DetailedResult
{
    DetailedOutcome outcome = DetailedOutcome::Written;
    QString path; // the workbook written
};

// The whole report into reportPath (nothing written when the sheet would overflow or
// reportPath is empty). locality empty: every consumer.
DetailedResult DetailedSituation(platform::Database &db, const frame::AdminSettings &settings,
                                 const std::optional<QString> &locality, const QString &reportPath,
                                 QDate today);

} // namespace documents
