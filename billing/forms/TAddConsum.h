// "Distribuire consum": the filtered consumer list, the reading and the invoice numbering
// typed by the user, and the buttons that issue a run or undo one.
#pragma once

#include "billing/Distribution.h"
#include "billing/forms/FormUi.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;

namespace controls {
class TFadeButton;
class TListGrid;
class TListGridColumn;
class TNumericF;
} // namespace controls
namespace frame {
class Services;
}
namespace platform {
class SqlQueryModel;
}

namespace billing {

class TAddConsum : public QDialog
{
    Q_OBJECT

public:
    TAddConsum(frame::Services &services, FormUi ui, QWidget *parent = nullptr);

    // Shows the form modally; true when a run was issued while it was open.
    bool Execute();
    // Fills the filter lists and the defaults (also done by Execute).
    void InitLists();

    // The values as the form would hand them to a run.
    DistributionInput CurrentInput() const;

    // "Listeaza facturi": the invoices of a period printed; unset, the button stays disabled.
    std::function<void(QWidget *parent)> listInvoices;

public slots:
    void PuneFiltru(QObject *sender = nullptr);
    void MBut1Click();
    void StergeConsumClick();
    void SerieCResetClick();
    void ListGrid3DblClick();
    // A column title clicked: the list ordered by that column, on the consumer it was on.
    void ListGrid3TitleClick(controls::TListGridColumn *column);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillCombo(QComboBox *combo, const char *anyText, const std::string &sql,
                   const std::vector<platform::Value> &values = {});
    void applyFilter(QObject *sender);
    void reopenList(const QVariant &keepId);
    QWidget *fieldOf(CheckField field) const;

    frame::Services &m_services;
    FormUi m_ui;
    bool RunAdded = false;
    // A filter change that arrives while the filter works is run once more at the end.
    bool m_filtering = false;
    bool m_filterPending = false;
    bool m_loading = false;
    // The list's order: by locality and name, or by the column whose title was clicked.
    std::string m_order = "LOC, NUMEP";

    QComboBox *Localit, *NumeP, *ROL, *SerieC, *TipC;
    QToolButton *SerieCReset;
    controls::TNumericF *Consum, *Pierdere, *NrLuni, *NrF;
    QLabel *ConsumLabel, *PierdereLabel, *NrLuniLabel, *SerieCLabel, *NrAfis;
    QLineEdit *SerieF, *Obs1, *Obs2;
    QDateEdit *DataF;
    controls::TListGrid *ListGrid3;
    platform::SqlQueryModel *S1;
    controls::TFadeButton *MBut1, *StergeConsum, *Listeaza, *Renunt;
};

} // namespace billing
