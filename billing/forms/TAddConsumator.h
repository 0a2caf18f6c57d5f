// "Consumatori": the consumer dialog. It edits one consumer's fields and hands them to the
// add or change routine its caller gives; a refusal shows on the field concerned.
#pragma once

#include "billing/ConsumerRecord.h"
#include "billing/forms/FormUi.h"

#include <QDialog>

#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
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

class TAddConsumator : public QDialog
{
    Q_OBJECT

public:
    // save stores the consumer or throws ConsumerRefused; the dialog then stays open.
    using SaveFunction = std::function<void(const ConsumerRecord &)>;
    TAddConsumator(frame::Services &services, FormUi ui, QWidget *parent = nullptr);

    // Clears the dialog for a new consumer; then Fill for a change.
    void Reset();
    void Fill(const ConsumerRecord &c);
    bool Execute(const QString &header, const SaveFunction &save);

public slots:
    void TipCChange();
    void SerieCLChange();
    void MBut1Click();

private:
    ConsumerRecord current() const;

    frame::Services &m_services;
    FormUi m_ui;
    SaveFunction m_save;
    std::int64_t m_idom = 0;
    bool m_ok = false;

    QLabel *Header;
    QFormLayout *m_form;
    QLineEdit *NumeL, *CNPL, *CISeria, *CINr, *ROLL, *ConNr;
    QComboBox *LocL, *AdresaL, *TipC, *SerieCL;
    controls::TNumericF *NrPers, *IdxL, *CotaL, *RestL;
    QCheckBox *Canal, *CSTOP;
    QDateEdit *ConData, *CDataStop;
    std::map<ConsumerField, QWidget *> m_fields;
};

} // namespace billing
