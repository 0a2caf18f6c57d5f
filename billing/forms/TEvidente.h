// The records screen: the consumers, the current consumer's invoices and receipts, and its
// balance panel; receipts are taken and deleted here, consumers searched, sorted and deleted.
#pragma once

#include "billing/Balances.h"
#include "billing/forms/FormUi.h"
#include "billing/forms/RecordsDocuments.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;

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

class TAddChit;
class TAddConsumator;
class TAddPlata;

class TEvidente : public QDialog
{
    Q_OBJECT

public:
    TEvidente(frame::Services &services, FormUi ui, RecordsDocuments documents = {},
              QWidget *parent = nullptr);

    // Opens the lists, offers the first-run import on an empty register, and shows the screen
    // modally.
    void OpenRecords();
    // How an empty register is to be filled: the choice dialog's answers.
    enum class FirstRun { Cancel, Manual, LocalTax, AgriculturalRegister };
    // Runs the choice; false when the screen is not to be shown (cancelled, refused or failed).
    bool FirstRunImport(FirstRun choice);
    // Opens the lists without showing the screen (the benchmark and the tests).
    void OpenLists();

    controls::TListGrid *consumers() const { return ListGrid3; }
    controls::TListGrid *invoices() const { return ListGrid1; }
    controls::TListGrid *receipts() const { return ListGrid2; }
    QString NrConsumatori() const;
    const Balance &CurrentBalance() const { return m_balance; }

public slots:
    void NameSearchChange();
    void OxAfterScroll();
    void ShowBalance();
    void AddChitBClick();
    void AddChitDBClick();
    void DelChitBClick();
    void StergeConBClick();
    void AddConBClick();
    void ModiConBClick();
    void FxAfterScroll();
    void ListFactBClick();
    void XMLBClick();
    void ListChitBClick();
    void DetSitBClick();
    void SomatieBClick(PaymentLetter letter);

private:
    void AranjareF(controls::TListGridColumn *column);
    void reopenConsumers(const QVariant &keepId);
    // The consumer list as read: its count, the consumer kept (or the first) and his details.
    void showConsumers(const QVariant &keepId);
    void reopenDetails(const QVariant &keepReceipt);
    std::int64_t currentConsumer() const;
    Balance ListedBalance() const;
    void enableDocuments();

    frame::Services &m_services;
    FormUi m_ui;
    std::function<void(int, int)> m_importProgress;
    RecordsDocuments m_documents;
    std::string m_sortKey = "NUMEP";
    // A search or balance asked for while one runs is run once more at the end.
    int m_searchCount = 0;
    int m_balanceCount = 0;
    Balance m_balance;
    TAddChit *m_addChit = nullptr;
    TAddConsumator *m_addConsumator = nullptr;
    TAddPlata *m_addPlata = nullptr;

    QLineEdit *NameSearch;
    QLabel *NrConsumatoriL;
    // The current consumer's name, meter series, index, share, distribution type and sewerage.
    QLabel *NumeD;
    std::array<QLabel *, 5> Details{};
    std::array<QLabel *, 5> DetailCaptions{};
    QLabel *SoldInitial, *TotalFacturat, *Penalitati, *TotalIncasat, *RestPlata;
    controls::TListGrid *ListGrid3, *ListGrid1, *ListGrid2;
    platform::SqlQueryModel *Ox, *Fx, *Cx;
    controls::TFadeButton *SomatieB, *ListFactB, *XMLB, *AddChitB, *AddChitDB, *DelChitB, *ListChitB,
        *DetSitB, *StergeConB, *AddConB, *ModiConB;
};

} // namespace billing
