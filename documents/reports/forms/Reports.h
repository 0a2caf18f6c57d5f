// The reports of the main menu's "Rapoarte": each asks for its values with its
// selection dialog and, when accepted, writes and opens its workbook. A failure
// of the engine or the tables is told under the dialog's title.
#pragma once

#include "documents/printing/InvoicePrint.h"
#include "documents/reports/ReportRoad.h"

#include <QString>

#include <functional>

namespace frame {
class Services;
class TContor;
class TErori;
} // namespace frame

namespace documents {

class SelectionDialogs;

class Reports
{
public:
    Reports(frame::Services &services, SelectionDialogs &dialogs, frame::TErori &erori,
            frame::TContor &contor);

    // Mode 1 every consumer, 2 the arrears, 3 the advances; asks for the date.
    void ListBalances(int mode);
    // Mode 1 receipts, 2 transfers, 3 all; asks for the period.
    void ListReceipts(int mode);
    void SalesJournal();
    void WaterBordereau();
    void AnalyticBalance();
    void SyntheticBalance();

    // The context the reports run in: the live settings, the message form and the progress window.
    ReportContext Context();

private:
    void run(const QString &title, const std::function<DocumentResult(const ReportContext &)> &work);

    frame::Services &m_services;
    SelectionDialogs &m_dialogs;
    frame::TErori &m_erori;
    frame::TContor &m_contor;
};

} // namespace documents
