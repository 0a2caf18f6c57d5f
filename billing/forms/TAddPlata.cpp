// The cash document dialog.
#include "billing/forms/TAddPlata.h"

#include "billing/Receipts.h"
#include "billing/TextChecks.h"
#include "controls/DateField.h"
#include "controls/TFadeButton.h"
#include "controls/TNumericF.h"
#include "frame/core/Services.h"
#include "frame/forms/Combos.h"
#include "platform/sql/Database.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace billing {

// Only the widgets and their connections are made here; the lists and starting values come from
// FillLists on each Execute. The callback given to EnterTab runs the same save as the button, with
// the same checks.
TAddPlata::TAddPlata(frame::Services &services, FormUi ui, QWidget *parent)
    : QDialog(parent), m_services(services), m_ui(FormUi::withDefaults(std::move(ui)))
{
    setWindowTitle(QStringLiteral("Registru de casa"));
    auto *layout = new QVBoxLayout(this);
    Header = TitleLine(this, QStringLiteral("Adaugare Incasare"));
    layout->addWidget(Header);
    auto *form = new QFormLayout;
    DocJus = EditableCombo(this, "DocJus", 24, true);
    Serie = new QLineEdit(this);
    Serie->setObjectName(QStringLiteral("Serie"));
    Serie->setMaxLength(24);
    UpperCaseEntry(Serie);
    Nr = NumericEdit(this, "Nr", 12, 0);
    DataR = DateEdit(this, "DataR");
    Reprez = EditableCombo(this, "Reprez", 60, false);
    Reprez->setMinimumWidth(360);
    Suma = NumericEdit(this, "Suma", 8, 2);
    form->addRow(QStringLiteral("Document justificativ"), DocJus);
    form->addRow(QStringLiteral("Seria"), Serie);
    form->addRow(QStringLiteral("Numarul"), Nr);
    form->addRow(QStringLiteral("Din data"), DataR);
    form->addRow(QStringLiteral("Reprezentand"), Reprez);
    form->addRow(QStringLiteral("Suma"), Suma);
    layout->addLayout(form);
    MBut1 = SaveCancelRow(this, layout);
    connect(MBut1, &QAbstractButton::clicked, this, &TAddPlata::MBut1Click);
    EnterTab({DocJus, Serie, Nr, DataR, Reprez, Suma}, [this] { MBut1Click(); });
}

// Reads m_isPayment, so Execute sets the mode before calling it.
void TAddPlata::FillLists()
{
    platform::Database &db = m_services.db();
    DocJus->clear();
    // The document names proposed come from rows of the same kind: those with an amount paid for a
    // payment, those with an amount received for an income.
    frame::FillComboDistinct(DocJus, db, QStringLiteral("Plati"), QStringLiteral("DOCJUS"),
                             m_isPayment ? QStringLiteral("PLATIT>0") : QStringLiteral("INCASAT>0"));
    // The distinct stored purposes in Romanian order, each cut at its first " - ", which drops
    // the consumer's name an other income appends; the cut ones are not merged again, so a
    // purpose stored for two consumers lists twice. A purpose that was only a name lists nothing.
    Reprez->clear();
    platform::Statement st = db.prepare("SELECT DISTINCT REPREZ FROM Plati ORDER BY REPREZ");
    while (st.step()) {
        const QString stored = QString::fromStdString(st.toText(0));
        // Without a separator indexOf gives -1, and left with a negative length returns the whole
        // text. "Taxa - Nume" is listed as "Taxa", and "Taxa" stays as it is.
        const QString purpose = stored.left(stored.indexOf(QStringLiteral(" - ")));
        if (!purpose.trimmed().isEmpty())
            Reprez->addItem(purpose);
    }
    // Cleared only after the lists are filled, because the first item added to an empty combo box
    // becomes its current one and its text would stand in the entry.
    DocJus->setEditText(QString());
    Serie->clear();
    Nr->setText(QStringLiteral("0"));
    Reprez->setEditText(QString());
    DataR->setDate(QDate::currentDate());
    Suma->setText(QStringLiteral("0"));
}

bool TAddPlata::Execute(bool isPayment, const SaveFunction &save)
{
    // Only m_ok is reset. m_document keeps the last document saved, so Document() belongs to this
    // run only when the result is true.
    m_ok = false;
    m_isPayment = isPayment;
    m_save = save;
    FillLists();
    Header->setText(isPayment ? QStringLiteral("Adaugare Plata") : QStringLiteral("Adaugare Incasare"));
    // Has to follow FillLists, which clears the series and sets the number to 0. A payment keeps
    // those empty values for the user to fill in.
    if (!isPayment) {
        // Incomes continue the receipts' series and numbers.
        const ReceiptNumbering n = ProposeReceiptNumber(m_services.settings(), ReceiptKind::Chitanta);
        Serie->setText(QString::fromStdString(n.series));
        Nr->setText(QString::number(n.number));
    }
    DocJus->setFocus();
    exec();
    return m_ok;
}

// A refusal leaves the dialog open with the entries as typed, and neither m_document nor m_ok
// changes.
void TAddPlata::MBut1Click()
{
    if (!controls::DateField::SettleAll(this))
        return;
    CashDocument doc;
    doc.DOCJUS = DocJus->currentText().toStdString();
    doc.SERIE = Serie->text().toStdString();
    doc.NR = static_cast<std::int64_t>(Nr->GetValue());
    doc.DATAR = DataR->date();
    doc.REPREZ = Reprez->currentText().toStdString();
    doc.amount = Money::fromText(Suma->text()).value_or(Money());
    // The three texts are collapsed in the document and not in the fields, before the save, so
    // that the stored document and the one Document() returns carry the same text.
    CollapseInPlace(doc.DOCJUS);
    CollapseInPlace(doc.SERIE);
    CollapseInPlace(doc.REPREZ);
    try {
        m_save(doc);
    } catch (const CashRefused &refused) {
        // DocJus is the field pointed at unless a case below names another.
        QWidget *control = DocJus;
        switch (refused.problem().field) {
        case CashField::DocJus: control = DocJus; break;
        case CashField::Serie: control = Serie; break;
        case CashField::Reprez: control = Reprez; break;
        case CashField::DataR: control = DataR; break;
        case CashField::Suma: control = Suma; break;
        }
        m_ui.problem(control, QString::fromStdString(refused.problem().text));
        return;
    }
    // Kept before accept, so that the document is ready by the time Execute returns to its caller.
    m_document = doc;
    m_ok = true;
    accept();
}

} // namespace billing
