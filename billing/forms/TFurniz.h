// "Furnizori": the supplier invoices of a period, added, changed and deleted here.
#pragma once

#include "billing/forms/FormUi.h"

#include <QDialog>

#include <string>

class QDateEdit;

namespace controls {
class TFadeButton;
class TListGrid;
class TListGridColumn;
} // namespace controls
namespace frame {
class Services;
}
namespace platform {
class SqlQueryModel;
}

namespace billing {

class TAddFurniz;

class TFurniz : public QDialog
{
    Q_OBJECT

public:
    TFurniz(frame::Services &services, FormUi ui, QWidget *parent = nullptr);

    // Opens the list of the period and shows the form modally.
    void OpenSupplierInvoices();
    // Opens the list without showing the form (tests).
    void OpenLists();

    controls::TListGrid *list() const { return Grid; }
    void SetPeriod(QDate first, QDate last);

public slots:
    void Data0Change();
    void FxAfterScroll();
    void AddFactClick();
    void EditFactClick();
    void DelFactClick();

private:
    void ListGrid3TitleClick(controls::TListGridColumn *column);
    // Reopens the list and goes to the remembered invoice, or to the last row without one.
    void reopen(const QVariant &remembered);

    frame::Services &m_services;
    FormUi m_ui;
    std::string m_sortField;
    bool m_open = false;
    TAddFurniz *m_addFurniz = nullptr;

    QDateEdit *Data0, *Data1;
    controls::TListGrid *Grid;
    platform::SqlQueryModel *Fx;
    controls::TFadeButton *AddFact, *EditFact, *DelFact;
};

} // namespace billing
