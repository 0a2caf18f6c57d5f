// One cash document: a payment or an income of the cash register, or an other income of a
// consumer. It proposes the receipts' series and number for an income, and hands the document to
// the saving routine its caller gives.
#pragma once

#include "billing/CashRegister.h"
#include "billing/forms/FormUi.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace controls {
class TFadeButton;
class TNumericF;
} // namespace controls
namespace frame {
class Services;
}

namespace billing {

class TAddPlata : public QDialog
{
    Q_OBJECT

public:
    // save stores the document or throws CashRefused; the dialog then stays open.
    using SaveFunction = std::function<void(const CashDocument &)>;
    TAddPlata(frame::Services &services, FormUi ui, QWidget *parent = nullptr);

    // Refills the lists for the mode and clears the fields.
    void FillLists();
    // Shows the dialog; true when "Memoreaza" saved the document.
    bool Execute(bool isPayment, const SaveFunction &save);
    // The document as it was saved.
    const CashDocument &Document() const { return m_document; }

public slots:
    void MBut1Click();

private:
    frame::Services &m_services;
    FormUi m_ui;
    SaveFunction m_save;
    CashDocument m_document;
    bool m_isPayment = false;
    bool m_ok = false;

    QLabel *Header;
    QComboBox *DocJus, *Reprez;
    QLineEdit *Serie;
    controls::TNumericF *Nr, *Suma;
    QDateEdit *DataR;
    controls::TFadeButton *MBut1;
};

} // namespace billing
