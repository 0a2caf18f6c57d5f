// The receipt dialog.
#include "billing/forms/TAddChit.h"

#include "controls/DateField.h"
#include "controls/TFadeButton.h"
#include "controls/TNumericF.h"
#include "frame/core/ErrorText.h"
#include "frame/core/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace billing {

// Builds the controls, then connects them. Preset must supply the consumer before Execute runs the
// dialog, and Execute supplies the save function that MBut1Click calls, so the order is construct,
// Preset, Execute.
TAddChit::TAddChit(frame::SettingsStore &store, FormUi ui, QWidget *parent)
    : QDialog(parent), m_store(store), m_ui(FormUi::withDefaults(std::move(ui)))
{
    setWindowTitle(QStringLiteral("Chitanta"));
    auto *layout = new QVBoxLayout(this);
    Label2 = TitleLine(this, QStringLiteral("Incasare noua"));
    layout->addWidget(Label2);
    auto *form = new QFormLayout;
    Titular = new QLabel(this);
    Localitatea = new QLabel(this);
    ROL = new QLabel(this);
    Adresa = new QLabel(this);
    form->addRow(QStringLiteral("Titular"), Titular);
    form->addRow(QStringLiteral("Localitatea"), Localitatea);
    form->addRow(QStringLiteral("R.O.L."), ROL);
    form->addRow(QStringLiteral("Adresa"), Adresa);
    TIP = new QComboBox(this);
    TIP->addItems(
        {QStringLiteral("CHITANTA"), QStringLiteral("ORDIN DE PLATA"), QStringLiteral("CARD BANCAR")});
    SerieC = new QLineEdit(this);
    SerieC->setMaxLength(ReceiptSeriesWidth);
    UpperCaseEntry(SerieC);
    NrC = NumericEdit(this, "NrC", 12, 0);
    DataC = DateEdit(this, "DataC");
    Platitor = new QLineEdit(this);
    Platitor->setMaxLength(ReceiptPayerWidth);
    UpperCaseEntry(Platitor);
    Suma = NumericEdit(this, "Suma", 8, 2);
    form->addRow(QStringLiteral("Mod de incasare"), TIP);
    form->addRow(QStringLiteral("Seria"), SerieC);
    form->addRow(QStringLiteral("Numarul"), NrC);
    form->addRow(QStringLiteral("Din data"), DataC);
    form->addRow(QStringLiteral("Platitor"), Platitor);
    form->addRow(QStringLiteral("Suma achitata"), Suma);
    for (QWidget *w : std::initializer_list<QWidget *>{TIP, SerieC, NrC, DataC, Platitor, Suma})
        w->setObjectName(QString::fromLatin1(w == TIP        ? "TIP"
                                             : w == SerieC   ? "SerieC"
                                             : w == NrC      ? "NrC"
                                             : w == DataC    ? "DataC"
                                             : w == Platitor ? "Platitor"
                                                             : "Suma"));
    layout->addLayout(form);
    AutoList = new QCheckBox(QStringLiteral("Listeaza Chitanta in momentul memorarii"), this);
    layout->addWidget(AutoList);
    MBut1 = SaveCancelRow(this, layout);
    // Connected after the items are added, so filling the list does not yet ask the store for a
    // receipt number.
    connect(TIP, &QComboBox::currentIndexChanged, this, &TAddChit::TIPChange);
    connect(MBut1, &QAbstractButton::clicked, this, &TAddChit::MBut1Click);
    EnterTab({TIP, SerieC, NrC, DataC, Platitor, Suma}, [this] { MBut1Click(); });
}

void TAddChit::Preset(std::int64_t idom, const QString &holder, const QString &locality, const QString &roll,
                      const QString &address)
{
    m_idom = idom;
    DataC->setDate(QDate::currentDate());
    Suma->setText(QStringLiteral("0"));
    Titular->setText(holder);
    Localitatea->setText(locality);
    ROL->setText(roll);
    Adresa->setText(address);
    Platitor->setText(holder.left(ReceiptPayerWidth));
}

// The item's position is cast straight to ReceiptKind, so the order of the texts in TIP must match
// the order of that enum. Each change of kind overwrites the series and number, including anything
// typed there.
void TAddChit::TIPChange()
{
    const auto kind = static_cast<ReceiptKind>(TIP->currentIndex());
    const ReceiptNumbering n = ProposeReceiptNumber(m_store, kind);
    AutoList->setVisible(n.autoListShown);
    SerieC->setReadOnly(!n.seriesEditable);
    SerieC->setText(QString::fromStdString(n.series));
    NrC->setText(QString::number(n.number));
}

bool TAddChit::Execute(const SaveFunction &save)
{
    m_save = save;
    // Cleared on every run and set only after a successful save, so closing the dialog in any
    // other way returns false. The result of exec is not used.
    ChitOk = false;
    Label2->setText(QStringLiteral("Incasare noua"));
    // Called directly because the kind may be the same as in the last run, in which case no change
    // signal would come and the old number would stay.
    TIPChange();
    AutoList->setChecked(m_store.ReadSharedIni(QStringLiteral("CONST"), QStringLiteral("AUTOLIST")) ==
                         QLatin1String("DA"));
    TIP->setFocus();
    exec();
    return ChitOk;
}

void TAddChit::MBut1Click()
{
    // A date field that cannot be settled stops the save before any value is read.
    if (!controls::DateField::SettleAll(this))
        return;
    ReceiptInput in;
    in.IDOM = m_idom;
    in.kind = static_cast<ReceiptKind>(TIP->currentIndex());
    in.series = SerieC->text().toStdString();
    in.number = NrC->text().toLongLong();
    in.date = DataC->date();
    in.payer = Platitor->text().toStdString();
    // A text that is not an amount becomes zero, which leaves the decision to CheckReceipt.
    in.amount = Money::fromText(Suma->text()).value_or(Money());
    auto widgetOf = [this](ReceiptField field) -> QWidget * {
        switch (field) {
        case ReceiptField::SerieC: return SerieC;
        case ReceiptField::NrC: return NrC;
        case ReceiptField::DataC: return DataC;
        case ReceiptField::Platitor: return Platitor;
        case ReceiptField::Suma:
        // The consumer has no control to edit in this dialog, so a problem with it points at the
        // amount, as does any field not listed.
        case ReceiptField::Consumer: break;
        }
        return Suma;
    };
    // The entries are checked first without calling the save function; on a problem the dialog
    // stays open with everything typed still in place.
    if (auto problem = CheckReceipt(in)) {
        m_ui.problem(widgetOf(problem->field), QString::fromStdString(problem->text));
        return;
    }
    try {
        // The box can stay ticked while hidden for a kind that has no automatic listing, so its
        // visibility counts too: ticked but hidden passes false.
        m_save(in, AutoList->isVisible() && AutoList->isChecked());
    } catch (const ReceiptRefused &refused) {
        // The save function can still refuse what passed the check above. A refusal over the
        // number or the consumer is told in a message form, the others on the control concerned;
        // either way nothing is marked as saved and the user can try again.
        if (refused.problem().field == ReceiptField::NrC || refused.problem().field == ReceiptField::Consumer)
            m_ui.tell(this, Label2->text(), QString::fromUtf8(refused.what()), MessageKind::Error);
        else
            m_ui.problem(widgetOf(refused.problem().field), QString::fromUtf8(refused.what()));
        return;
    }
    // The receipt is saved: whatever fails from here on is said as what it is and the dialog
    // closes, so that nobody saves the same payment twice.
    ChitOk = true;
    try {
        // Written only after a successful save, so cancelling leaves the stored choice alone. The
        // tick is stored even when the box is hidden, and Execute reads it back at the next run,
        // where anything but DA means unticked.
        m_store.WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("AUTOLIST"),
                               AutoList->isChecked() ? QStringLiteral("DA") : QStringLiteral("NU"));
    } catch (const std::exception &error) {
        m_ui.tell(this, Label2->text(),
                  QStringLiteral("Incasarea a fost salvata, dar alegerea listarii nu a putut fi memorata: ") +
                      frame::ErrorText(error),
                  MessageKind::Warning);
    }
    // Reached whether or not the choice could be stored, since the warning above does not return.
    accept();
}

} // namespace billing
