// "Facturi Furnizori": one supplier invoice entered or changed. It proposes a known supplier's
// fiscal code, address and rate, and splits the total into base and VAT.
#pragma once

#include "billing/SupplierInvoices.h"
#include "billing/forms/FormUi.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace controls {
class TFadeButton;
class TNumericF;
} // namespace controls
namespace frame {
class Services;
}

namespace billing {

class TAddFurniz : public QDialog
{
    Q_OBJECT

public:
    // save stores the invoice or throws SupplierRefused; the dialog then stays open.
    using SaveFunction = std::function<void(const SupplierInvoice &)>;
    TAddFurniz(frame::Services &services, FormUi ui, QWidget *parent = nullptr);

    // Every field reset for a new invoice, the supplier list refilled.
    void LoadSupplierNames();
    // The fields of a stored invoice, as stored: nothing is recomputed or looked up.
    void Fill(const SupplierInvoice &inv);
    // Shows the dialog (a new invoice resets it first); true when "Memoreaza" saved it.
    bool Execute(bool isNew, const SaveFunction &save);

public slots:
    void TVAPChange();
    void NumeChange();
    void MBut1Click();

private:
    // The rate list: the rates offered, and the one an older invoice was entered with.
    void setRates(std::optional<int> kept = std::nullopt);

    frame::Services &m_services;
    FormUi m_ui;
    SaveFunction m_save;
    std::int64_t m_idff = 0;
    bool m_ok = false;

    QLabel *Header;
    QLineEdit *SerieF, *CUI, *Adresa;
    controls::TNumericF *NrF, *Total, *Baza, *TVA;
    QDateEdit *DataF;
    QComboBox *Nume, *TVAP;
    QPlainTextEdit *Obs;
    controls::TFadeButton *MBut1;
};

} // namespace billing
