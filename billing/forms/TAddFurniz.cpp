// The supplier invoice dialog.
#include "billing/forms/TAddFurniz.h"

#include "billing/VatRates.h"
#include "controls/DateField.h"
#include "controls/TFadeButton.h"
#include "controls/TNumericF.h"
#include "frame/core/Services.h"
#include "frame/forms/Combos.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace billing {

namespace {

// The limit is kept by the textChanged handler in the constructor, because a QPlainTextEdit has no
// maximum length of its own as a QLineEdit has.
constexpr int ObsWidth = 120;

// The amount fields are filled through this and read back with Money::fromText.
QString moneyText(Money value)
{
    return QString::fromStdString(formatMoney(value));
}

} // namespace

// The rate list is filled before the signals are connected, and the slots for rate, total and name
// return while the dialog is hidden, so building it computes no split and looks up no supplier.
TAddFurniz::TAddFurniz(frame::Services &services, FormUi ui, QWidget *parent)
    : QDialog(parent), m_services(services), m_ui(FormUi::withDefaults(std::move(ui)))
{
    setWindowTitle(QStringLiteral("Facturi Furnizori"));
    auto *layout = new QVBoxLayout(this);
    Header = TitleLine(this, QStringLiteral("Adaugare Factura"));
    layout->addWidget(Header);

    // width is the greatest number of characters the field accepts, not its size on screen.
    auto edit = [this](const char *name, int width, bool upper) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(width);
        if (upper)
            UpperCaseEntry(e);
        return e;
    };

    auto *invoice = new QGroupBox(QStringLiteral("Factura"), this);
    auto *invoiceForm = new QFormLayout(invoice);
    SerieF = edit("SerieF", 24, true);
    NrF = NumericEdit(this, "NrF", 12, 0);
    DataF = DateEdit(this, "DataF");
    invoiceForm->addRow(QStringLiteral("Seria"), SerieF);
    invoiceForm->addRow(QStringLiteral("Numarul"), NrF);
    invoiceForm->addRow(QStringLiteral("din data"), DataF);
    layout->addWidget(invoice);

    auto *supplier = new QGroupBox(QStringLiteral("Furnizor"), this);
    auto *supplierForm = new QFormLayout(supplier);
    Nume = EditableCombo(this, "Nume", 60, true);
    Nume->setMinimumWidth(360);
    CUI = edit("CUI", 16, true);
    Adresa = edit("Adresa", 100, false);
    supplierForm->addRow(QStringLiteral("Nume si prenume"), Nume);
    supplierForm->addRow(QStringLiteral("Cod Fiscal"), CUI);
    supplierForm->addRow(QStringLiteral("Adresa"), Adresa);
    layout->addWidget(supplier);

    auto *amounts = new QFormLayout;
    TVAP = new QComboBox(this);
    TVAP->setObjectName(QStringLiteral("TVAP"));
    // A credit invoice from a supplier is negative, with its base and VAT.
    Total = NumericEdit(this, "Total", -8, 2);
    Baza = NumericEdit(this, "Baza", -8, 2);
    TVA = NumericEdit(this, "TVA", -8, 2);
    Obs = new QPlainTextEdit(this);
    Obs->setObjectName(QStringLiteral("Obs"));
    Obs->setTabChangesFocus(true);
    Obs->setFixedHeight(60);
    setRates();
    amounts->addRow(QStringLiteral("TVA %"), TVAP);
    amounts->addRow(QStringLiteral("Valoare totala (lei)"), Total);
    amounts->addRow(QStringLiteral("Baza impozabila"), Baza);
    amounts->addRow(QStringLiteral("T.V.A."), TVA);
    amounts->addRow(QStringLiteral("Observatii"), Obs);
    layout->addLayout(amounts);

    MBut1 = SaveCancelRow(this, layout);

    // The rate and the total both drive the split. Baza and TVA are not connected, so a figure
    // corrected there by hand stands until the total, the rate or the supplier's name changes
    // again.
    connect(TVAP, &QComboBox::currentIndexChanged, this, &TAddFurniz::TVAPChange);
    connect(Total, &QLineEdit::textChanged, this, &TAddFurniz::TVAPChange);
    // currentTextChanged comes for each character typed as well as for a name picked from the
    // list, so the supplier is looked up on every change of the text.
    connect(Nume, &QComboBox::currentTextChanged, this, &TAddFurniz::NumeChange);
    // The memo keeps at most its column's width.
    connect(Obs, &QPlainTextEdit::textChanged, this, [this] {
        // Setting the cut text raises textChanged once more; that second pass finds no more than
        // 120 characters and ends there. A pasted text of 125 characters keeps its first 120.
        const QString text = Obs->toPlainText();
        if (text.size() > ObsWidth)
            Obs->setPlainText(text.left(ObsWidth));
    });
    connect(MBut1, &QAbstractButton::clicked, this, &TAddFurniz::MBut1Click);
    EnterTab({SerieF, NrF, DataF, Nume, CUI, Adresa, TVAP, Total, Baza, TVA, Obs});
}

void TAddFurniz::LoadSupplierNames()
{
    // Zero marks an invoice not stored yet. Fill puts a stored invoice's id here, and MBut1Click
    // passes on whichever it finds as IDFF.
    m_idff = 0;
    SerieF->clear();
    NrF->setText(QStringLiteral("0"));
    DataF->setDate(QDate::currentDate());
    // Held to the end of the method, so that clearing and refilling the names does not raise
    // NumeChange for each text the combo passes through.
    const QSignalBlocker blockName(Nume);
    Nume->clear();
    frame::FillComboDistinct(Nume, m_services.db(), QStringLiteral("Furniz"), QStringLiteral("NUME"));
    Nume->setEditText(QString());
    CUI->clear();
    Adresa->clear();
    setRates();
    // The standard rate depends on the invoice date, so DataF has to be set before this. The list
    // was rebuilt just above, which also drops an older rate kept for the invoice shown before.
    frame::SelectComboText(TVAP, QString::number(SupplierStandardVatRate(DataF->date())));
    Total->setText(QStringLiteral("0"));
    Baza->setText(QStringLiteral("0"));
    TVA->setText(QStringLiteral("0"));
    Obs->clear();
}

// Rebuilds the list with its signals blocked, so TVAPChange does not run for the passing
// selections. LoadSupplierNames and Fill select the wanted rate afterwards.
void TAddFurniz::setRates(std::optional<int> kept)
{
    const QSignalBlocker block(TVAP);
    TVAP->clear();
    std::vector<int> rates = SupplierVatPercents();
    if (kept && std::find(rates.begin(), rates.end(), *kept) == rates.end())
        rates.insert(std::upper_bound(rates.begin(), rates.end(), *kept), *kept);
    // The kept rate has gone in at its sorted place, which relies on the offered rates being in
    // ascending order: were 5, 9 and 19 offered and 16 kept, the list would read 5, 9, 16, 19.
    for (int rate : rates)
        TVAP->addItem(QString::number(rate));
}

// Call it before Execute with isNew false, which changes only the title and leaves the fields as
// they stand. Setting the name, rate and total here raises their signals, and the stored figures
// survive because the slots return while the dialog is hidden.
void TAddFurniz::Fill(const SupplierInvoice &inv)
{
    m_idff = inv.IDFF;
    SerieF->setText(QString::fromStdString(inv.SERIEF));
    NrF->setText(QString::number(inv.NRF));
    DataF->setDate(inv.DATAF);
    Nume->setEditText(QString::fromStdString(inv.NUME));
    CUI->setText(QString::fromStdString(inv.CUI));
    Adresa->setText(QString::fromStdString(inv.ADRESA));
    // An older invoice keeps the rate it was entered with, also one the list no longer offers.
    if (inv.TVAP)
        setRates(*inv.TVAP);
    // An invoice stored without a rate asks for the empty text, which matches no number in the
    // list.
    frame::SelectComboText(TVAP, inv.TVAP ? QString::number(*inv.TVAP) : QString());
    Total->setText(moneyText(inv.TOTAL));
    Baza->setText(moneyText(inv.BAZA));
    TVA->setText(moneyText(inv.TVA));
    Obs->setPlainText(QString::fromStdString(inv.OBS));
}

// exec returns only when the dialog closes. m_ok is cleared first because the same dialog may be
// run again, and MBut1Click alone sets it, after a save that succeeded; closing in any other way
// gives false.
bool TAddFurniz::Execute(bool isNew, const SaveFunction &save)
{
    m_ok = false;
    m_save = save;
    if (isNew) {
        Header->setText(QStringLiteral("Adaugare Factura"));
        LoadSupplierNames();
    } else {
        Header->setText(QStringLiteral("Modificare Factura"));
    }
    SerieF->setFocus();
    exec();
    return m_ok;
}

void TAddFurniz::TVAPChange()
{
    // Filling the dialog before it shows keeps the stored split.
    if (!isVisible())
        return;
    // A total that is no amount, as it can be in the middle of typing, counts as zero, and a blank
    // rate reaches SplitVat as 0 because toInt gives 0 for an empty text.
    const VatSplit split =
        SplitVat(Money::fromText(Total->text()).value_or(Money()), TVAP->currentText().toInt());
    Baza->setText(moneyText(split.base));
    TVA->setText(moneyText(split.vat));
}

// An unknown name clears the fiscal code and the address, also what was typed there by hand, so
// the name has to be entered before them. Selecting another rate raises TVAPChange in turn, which
// splits the total again.
void TAddFurniz::NumeChange()
{
    if (!isVisible())
        return;
    const std::optional<KnownSupplier> known =
        FindSupplier(m_services.db(), Nume->currentText().toStdString());
    CUI->setText(known ? QString::fromStdString(known->CUI) : QString());
    Adresa->setText(known ? QString::fromStdString(known->ADRESA) : QString());
    // A rate the list does not offer leaves the rate blank, to be chosen before saving.
    frame::SelectComboText(TVAP,
                           QString::number(known ? known->TVAP : SupplierStandardVatRate(DataF->date())));
}

void TAddFurniz::MBut1Click()
{
    // Runs before DataF is read below; when it fails, nothing is saved and the dialog stays open.
    if (!controls::DateField::SettleAll(this))
        return;
    SupplierInvoice inv;
    inv.IDFF = m_idff;
    inv.SERIEF = SerieF->text().toStdString();
    inv.NRF = static_cast<std::int64_t>(NrF->GetValue());
    inv.DATAF = DataF->date();
    inv.NUME = Nume->currentText().toStdString();
    inv.CUI = CUI->text().toStdString();
    inv.ADRESA = Adresa->text().toStdString();
    inv.OBS = Obs->toPlainText().toStdString();
    // A blank rate is handed over as no value, so that the saving routine can tell it from a rate
    // of 0.
    inv.TVAP = TVAP->currentIndex() >= 0 ? std::optional<int>(TVAP->currentText().toInt()) : std::nullopt;
    inv.TOTAL = Money::fromText(Total->text()).value_or(Money());
    inv.BAZA = Money::fromText(Baza->text()).value_or(Money());
    inv.TVA = Money::fromText(TVA->text()).value_or(Money());
    try {
        m_save(inv);
    } catch (const SupplierRefused &refused) {
        // Total is the field pointed at unless a case below names another.
        QWidget *control = Total;
        switch (refused.problem().field) {
        case SupplierField::SerieF: control = SerieF; break;
        case SupplierField::DataF: control = DataF; break;
        case SupplierField::Nume: control = Nume; break;
        case SupplierField::CUI: control = CUI; break;
        case SupplierField::Adresa: control = Adresa; break;
        case SupplierField::TVAP: control = TVAP; break;
        case SupplierField::Total: control = Total; break;
        case SupplierField::Obs: control = Obs; break;
        }
        m_ui.problem(control, QString::fromStdString(refused.problem().text));
        return;
    }
    // Reached only when m_save returned without a refusal; Execute gives this value to its caller
    // once accept ends exec.
    m_ok = true;
    accept();
}

} // namespace billing
