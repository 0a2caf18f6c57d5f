// The debt reports as documents: the workbooks filled from the program's templates, the
// detailed situation's plain list, the statement and the letters.
#pragma once

#include "documents/printing/InvoicePrint.h"
#include "documents/reports/debts/PaymentLetters.h"
#include "documents/reports/debts/UnpaidReports.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

namespace documents {

// "Lista Facturi neincasate - Penalitati" at date.
DocumentResult ListUnpaidPenalties(const DocumentContext &context, QDate date);
// "Situatie Sumara"; locality empty for "* indiferent *".
DocumentResult SummarySituation(const DocumentContext &context, const std::optional<QString> &locality,
                                SummaryOrder order);
// "Lista De incasat".
DocumentResult ListToCollect(const DocumentContext &context, const std::optional<QString> &locality);
// "Situatie financiara" of the consumer idom.
DocumentResult FinancialStatement(const DocumentContext &context, std::int64_t idom);
// "Situatie Detaliata".
DocumentResult DetailedSituationDocument(const DocumentContext &context,
                                         const std::optional<QString> &locality);
// One of the payment letters; without panel figures the balance at today's are used.
DocumentResult PaymentLetterDocument(const DocumentContext &context, LetterKind kind, std::int64_t idom,
                                     std::optional<LetterPanel> panel, std::int64_t *stopIdfact = nullptr);

} // namespace documents
