// "Chitanta": the receipt dialog. It proposes the kind's series and number, checks what was
// typed and hands the receipt to the saving routine its caller gives.
#pragma once

#include "billing/Receipts.h"
#include "billing/forms/FormUi.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace controls {
class TFadeButton;
class TNumericF;
} // namespace controls
namespace frame {
class SettingsStore;
}

namespace billing {

class TAddChit : public QDialog
{
    Q_OBJECT

public:
    // save stores the receipt or throws ReceiptRefused; the dialog then stays open.
    using SaveFunction = std::function<void(const ReceiptInput &, bool autoList)>;
    TAddChit(frame::SettingsStore &store, FormUi ui, QWidget *parent = nullptr);

    void Preset(std::int64_t idom, const QString &holder, const QString &locality, const QString &roll,
                const QString &address);
    // Shows the dialog for a new receipt; true when "Memoreaza" saved it.
    bool Execute(const SaveFunction &save);

public slots:
    void TIPChange();
    void MBut1Click();

private:
    frame::SettingsStore &m_store;
    FormUi m_ui;
    SaveFunction m_save;
    std::int64_t m_idom = 0;
    bool ChitOk = false;

    QLabel *Label2, *Titular, *Localitatea, *ROL, *Adresa;
    QComboBox *TIP;
    QLineEdit *SerieC, *Platitor;
    controls::TNumericF *NrC, *Suma;
    QDateEdit *DataC;
    QCheckBox *AutoList;
    controls::TFadeButton *MBut1;
};

} // namespace billing
