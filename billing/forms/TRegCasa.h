// The cash register: the cash operations of a period with the balance before it, its totals and
// the final balance; payments and incomes added, rows of Plati deleted, the period listed.
#pragma once

#include "billing/CashRegister.h"
#include "billing/forms/FormUi.h"
#include "billing/forms/RecordsDocuments.h"

#include <QDialog>

class QDateEdit;
class QLabel;

namespace controls {
class TFadeButton;
class TListGrid;
} // namespace controls
namespace frame {
class Services;
}
namespace platform {
class SqlQueryModel;
}

namespace billing {

class TAddPlata;

class TRegCasa : public QDialog
{
    Q_OBJECT

public:
    TRegCasa(frame::Services &services, FormUi ui, RecordsDocuments documents = {},
             QWidget *parent = nullptr);

    // Builds the working list and shows the register modally.
    void OpenCashRegister();
    // Builds the working list and applies the period without showing the form (tests).
    void OpenLists();

    controls::TListGrid *list() const { return Grid; }
    const CashFigures &Figures() const { return m_figures; }
    void SetPeriod(QDate first, QDate last);

public slots:
    void Filtreaza();
    // A date of the period changed: the filter, when both dates stand whole.
    void PeriodChanged();
    void PlataButClick(bool isPayment);
    void DelChitBClick();
    void FadeButton1Click();
    void RxAfterScroll();

private:
    frame::Services &m_services;
    FormUi m_ui;
    // "Pregatire..." while the working list is built.
    std::function<void(int, int)> m_progress;
    RecordsDocuments m_documents;
    // A period change asked for while the filter runs is run once more at the end.
    int m_filterCount = 0;
    CashFigures m_figures;
    TAddPlata *m_addPlata = nullptr;

    QDateEdit *Data0, *Data1;
    QLabel *SoldP, *TInc, *TPlat, *SoldF;
    controls::TListGrid *Grid;
    platform::SqlQueryModel *Rx;
    controls::TFadeButton *PlataBut, *IncasBut, *DelChitB, *ListB;
};

} // namespace billing
