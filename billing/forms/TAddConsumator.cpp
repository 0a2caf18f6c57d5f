// The consumer dialog.
#include "billing/forms/TAddConsumator.h"

#include "controls/DateField.h"
#include "controls/TFadeButton.h"
#include "controls/TNumericF.h"
#include "frame/core/Services.h"
#include "frame/forms/Combos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace billing {

namespace {

std::string text(const QLineEdit *edit)
{
    return edit->text().toStdString();
}

// For an editable combo this is the text in its edit line, so a value typed by hand and absent
// from the list is read too.
std::string text(const QComboBox *combo)
{
    return combo->currentText().toStdString();
}

} // namespace

// Builds the form and registers the fields that a refusal can point at in m_fields, keyed by
// ConsumerField. Call Reset for a new consumer or Fill for an existing one before Execute: they
// set the values and m_idom, and m_idom decides how Execute behaves.
TAddConsumator::TAddConsumator(frame::Services &services, FormUi ui, QWidget *parent)
    : QDialog(parent), m_services(services), m_ui(FormUi::withDefaults(std::move(ui)))
{
    setWindowTitle(QStringLiteral("Consumatori"));
    auto *layout = new QVBoxLayout(this);
    Header = TitleLine(this, QStringLiteral("Adaugare Consumator"));
    layout->addWidget(Header);
    auto *form = new QFormLayout;
    // Kept because TipCChange shows and hides whole rows, which the form layout does and the
    // single widgets cannot.
    m_form = form;
    // The length limit comes from ConsumerFieldWidth, so the entry stops at the width set for that
    // field. Registering the widget here keeps a new line from being forgotten in m_fields.
    auto line = [this](ConsumerField field, bool upper) {
        auto *edit = new QLineEdit(this);
        edit->setMaxLength(ConsumerFieldWidth(field));
        if (upper)
            UpperCaseEntry(edit);
        m_fields[field] = edit;
        return edit;
    };
    // The list holds suggestions and free text is allowed. The length and upper case rules
    // therefore go on the inner line edit, where the typing happens.
    auto combo = [this](ConsumerField field, bool upper) {
        auto *box = new QComboBox(this);
        box->setEditable(true);
        box->lineEdit()->setMaxLength(ConsumerFieldWidth(field));
        if (upper)
            UpperCaseEntry(box->lineEdit());
        m_fields[field] = box;
        return box;
    };
    NumeL = line(ConsumerField::NumeL, true);
    CNPL = line(ConsumerField::CNPL, false);
    CISeria = line(ConsumerField::CISeria, true);
    CINr = line(ConsumerField::CINr, true);
    LocL = combo(ConsumerField::LocL, true);
    ROLL = line(ConsumerField::ROLL, true);
    NrPers = NumericEdit(this, "NrPers", 6, 0);
    AdresaL = combo(ConsumerField::AdresaL, false);
    TipC = new QComboBox(this);
    // The index is stored as the consumer's TIP and read back by Fill, so the order of these
    // entries is part of the data. A fourth entry would also need the 0 to 2 range in Execute
    // widened.
    TipC->addItems(
        {QStringLiteral("PAUSAL"), QStringLiteral("APOMETRU INDIVIDUAL"), QStringLiteral("APOMETRU COMUN")});
    SerieCL = combo(ConsumerField::SerieCL, true);
    IdxL = NumericEdit(this, "IdxL", 10, 0);
    m_fields[ConsumerField::IdxL] = IdxL;
    CotaL = NumericEdit(this, "CotaL", 8, 2);
    m_fields[ConsumerField::CotaL] = CotaL;
    Canal = new QCheckBox(QStringLiteral("Are canalizare"), this);
    // An advance paid before the first invoice is a negative opening balance.
    RestL = NumericEdit(this, "RestL", -8, 2);
    ConNr = line(ConsumerField::ConNr, true);
    ConData = DateEdit(this, "ConData");
    CSTOP = new QCheckBox(QStringLiteral("Oprire Penalitati de la data de"), this);
    CDataStop = DateEdit(this, "CDataStop");
    m_fields[ConsumerField::CDataStop] = CDataStop;
    for (auto [widget, name] : {std::pair<QWidget *, const char *>{NumeL, "NumeL"},
                                {CNPL, "CNPL"},
                                {LocL, "LocL"},
                                {AdresaL, "AdresaL"},
                                {TipC, "TipC"},
                                {SerieCL, "SerieCL"}})
        widget->setObjectName(QString::fromLatin1(name));
    form->addRow(QStringLiteral("Titular"), NumeL);
    form->addRow(QStringLiteral("C.N.P. / C.U.I."), CNPL);
    auto *ci = new QHBoxLayout;
    ci->addWidget(new QLabel(QStringLiteral("Seria"), this));
    ci->addWidget(CISeria);
    ci->addWidget(new QLabel(QStringLiteral("Nr."), this));
    ci->addWidget(CINr);
    form->addRow(QStringLiteral("C.I."), ci);
    form->addRow(QStringLiteral("Localitatea"), LocL);
    form->addRow(QStringLiteral("Numar unic de R.O.L."), ROLL);
    form->addRow(QStringLiteral("Numar persoane"), NrPers);
    form->addRow(QStringLiteral("Adresa"), AdresaL);
    form->addRow(QStringLiteral("Mod de distribuire"), TipC);
    form->addRow(QStringLiteral("Serie apometru"), SerieCL);
    form->addRow(QStringLiteral("Index curent"), IdxL);
    form->addRow(QStringLiteral("Consum (mc)"), CotaL);
    form->addRow(QString(), Canal);
    form->addRow(QStringLiteral("Sold initial (lei)"), RestL);
    auto *contract = new QHBoxLayout;
    contract->addWidget(new QLabel(QStringLiteral("Numarul"), this));
    contract->addWidget(ConNr);
    contract->addWidget(new QLabel(QStringLiteral("Din data"), this));
    contract->addWidget(ConData);
    form->addRow(QStringLiteral("CONTRACT"), contract);
    auto *stop = new QHBoxLayout;
    stop->addWidget(CSTOP);
    stop->addWidget(CDataStop);
    form->addRow(QString(), stop);
    layout->addLayout(form);
    controls::TFadeButton *ok = SaveCancelRow(this, layout);
    connect(ok, &QAbstractButton::clicked, this, &TAddConsumator::MBut1Click);
    connect(TipC, &QComboBox::currentIndexChanged, this, &TAddConsumator::TipCChange);
    connect(SerieCL, &QComboBox::currentTextChanged, this, &TAddConsumator::SerieCLChange);
    connect(CSTOP, &QCheckBox::toggled, CDataStop, &QWidget::setEnabled);
    ok->setObjectName(QStringLiteral("MBut1"));
    // The callback clicks the button instead of calling MBut1Click, so the keyboard takes the same
    // path as the mouse.
    EnterTab({NumeL, CNPL, CISeria, CINr, LocL, ROLL, NrPers, AdresaL, TipC, SerieCL, IdxL, CotaL, Canal, RestL,
              ConNr, ConData, CSTOP, CDataStop},
             RestL, [ok] { ok->click(); });
}

// Prepares the dialog for a new consumer and reads the suggestions again, so that values stored
// since the last opening are offered. TipC is not touched: Execute proposes the type when m_idom
// is 0.
void TAddConsumator::Reset()
{
    for (QLineEdit *e : {NumeL, CNPL, CISeria, CINr, ConNr})
        e->clear();
    platform::Database &db = m_services.db();
    for (QComboBox *c : {LocL, AdresaL, SerieCL})
        c->clear();
    frame::FillComboDistinct(LocL, db, QStringLiteral("Oameni"), QStringLiteral("LOC"));
    frame::FillComboDistinct(AdresaL, db, QStringLiteral("Oameni"), QStringLiteral("ADRESA"));
    frame::FillComboDistinct(SerieCL, db, QStringLiteral("Oameni"), QStringLiteral("SERIEC"));
    // Filling an empty combo makes its first item the current text. Emptying the edit line keeps
    // the suggestions but leaves the new consumer without a locality, address or serial nobody
    // typed.
    for (QComboBox *c : {LocL, AdresaL, SerieCL})
        c->setEditText(QString());
    ROLL->setText(QStringLiteral("0"));
    NrPers->setText(QStringLiteral("1"));
    CotaL->setText(QStringLiteral("1"));
    IdxL->setText(QStringLiteral("0"));
    RestL->setText(QStringLiteral("0"));
    Canal->setChecked(true);
    CSTOP->setChecked(false);
    ConData->setDate(QDate::currentDate());
    CDataStop->setDate(QDate::currentDate());
    // Set by hand because toggled is emitted on a change only: if CSTOP was already off,
    // unchecking it sends nothing and the date would keep its former state.
    CDataStop->setEnabled(false);
    m_idom = 0;
}

// Loads an existing consumer. Its IDOM is kept in m_idom and handed back by current(), so the
// saving routine can tell which record is meant. The suggestion lists are not loaded here; Reset
// does that.
void TAddConsumator::Fill(const ConsumerRecord &c)
{
    m_idom = c.IDOM;
    NumeL->setText(QString::fromStdString(c.NUMEP));
    CNPL->setText(QString::fromStdString(c.CNP));
    CISeria->setText(QString::fromStdString(c.CISERIA));
    CINr->setText(QString::fromStdString(c.CINR));
    LocL->setEditText(QString::fromStdString(c.LOC));
    ROLL->setText(QString::fromStdString(c.ROL));
    NrPers->setText(QString::number(c.NRPERS));
    AdresaL->setEditText(QString::fromStdString(c.ADRESA));
    TipC->setCurrentIndex(c.TIP);
    // Written before the index: if this text change led to a meter lookup, the record's own index
    // set on the next line would still win.
    SerieCL->setEditText(QString::fromStdString(c.SERIEC));
    IdxL->setText(QString::number(c.IDX));
    CotaL->setText(c.COTA.toText());
    Canal->setChecked(c.CANAL);
    RestL->setText(c.REST.toText());
    ConNr->setText(QString::fromStdString(c.CONNR));
    ConData->setDate(c.CONDATA);
    CSTOP->setChecked(c.CSTOP);
    CDataStop->setDate(c.CDATASTOP);
    // As in Reset, the signal cannot be relied on here, since CSTOP may already have had this
    // value.
    CDataStop->setEnabled(c.CSTOP);
}

// Shows the dialog and returns true when save accepted the record. m_idom of 0 means a new
// consumer, which starts with the type used for the last one added; an existing one keeps the type
// Fill gave it.
bool TAddConsumator::Execute(const QString &header, const SaveFunction &save)
{
    m_ok = false;
    m_save = save;
    Header->setText(header);
    if (m_idom == 0) {
        bool ok = false;
        const int proposed = m_services.settings()
                                 .ReadSharedIni(QStringLiteral("CONST"), QStringLiteral("TIPCADD"))
                                 .toInt(&ok);
        // Missing or non-numeric text leaves ok false and gives 0, as does a number outside the
        // list: "2" selects entry 2, while "3" and an empty text select entry 0.
        TipC->setCurrentIndex(ok && proposed >= 0 && proposed <= 2 ? proposed : 0);
    }
    // Called directly because setCurrentIndex emits nothing when the index stays the same. On a
    // first opening with type 0 the meter rows would otherwise stay as they were built.
    TipCChange();
    NumeL->setFocus();
    exec();
    // The type is remembered only after a new consumer was saved. Cancelling, or editing an
    // existing one, leaves the next proposal alone.
    if (m_ok && m_idom == 0)
        m_services.settings().WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("TIPCADD"),
                                             QString::number(TipC->currentIndex()));
    return m_ok;
}

// Shows the rows that belong to the chosen type. Hidden fields keep their contents and current()
// still reads them, so switching the type back and forth loses nothing.
void TAddConsumator::TipCChange()
{
    // A field goes with its caption.
    const MeterFieldsShown shown = DialogMeterFields(TipC->currentIndex());
    m_form->setRowVisible(SerieCL, shown.meter);
    m_form->setRowVisible(IdxL, shown.meter);
    m_form->setRowVisible(CotaL, shown.share);
}

// Offers the index already known for the serial, looked up at each change of the text. An unknown
// serial leaves the index as typed. Changes made while the dialog is hidden are ignored, so Reset
// and Fill can set the serial without the index being replaced.
void TAddConsumator::SerieCLChange()
{
    if (!isVisible())
        return;
    if (const auto index = KnownMeterIndex(m_services.db(), text(SerieCL)))
        IdxL->setText(QString::number(*index));
}

// Collects the fields into a record without judging them: refusing a value is left to the saving
// routine, which answers with ConsumerRefused.
ConsumerRecord TAddConsumator::current() const
{
    ConsumerRecord c;
    c.IDOM = m_idom;
    c.NUMEP = text(NumeL);
    c.CNP = text(CNPL);
    c.CISERIA = text(CISeria);
    c.CINR = text(CINr);
    c.LOC = text(LocL);
    c.ROL = text(ROLL);
    c.NRPERS = static_cast<std::int64_t>(NrPers->GetValue());
    c.ADRESA = text(AdresaL);
    c.TIP = TipC->currentIndex();
    c.SERIEC = text(SerieCL);
    c.IDX = static_cast<std::int64_t>(IdxL->GetValue());
    // Read from the text and not through GetValue, so the typed digits reach Money directly. Empty
    // or unreadable text gives a default Money; the opening balance below is treated the same way.
    c.COTA = Money::fromText(CotaL->text()).value_or(Money());
    c.CANAL = Canal->isChecked();
    c.REST = Money::fromText(RestL->text()).value_or(Money());
    c.CONNR = text(ConNr);
    c.CONDATA = ConData->date();
    c.CSTOP = CSTOP->isChecked();
    // The date is passed on even when CSTOP is off, so a reader of the record must look at CSTOP
    // before using it.
    c.CDATASTOP = CDataStop->date();
    return c;
}

// Saves while the dialog is still open, so a refused record can be corrected without typing it
// again. accept() is reached only after m_save has returned without throwing.
void TAddConsumator::MBut1Click()
{
    if (!controls::DateField::SettleAll(this))
        return;
    try {
        m_save(current());
    } catch (const ConsumerRefused &refused) {
        // Finds the widget the refusal is about. A field that was not registered, such as the
        // number of persons, has its message shown at the name.
        auto at = m_fields.find(refused.problem().field);
        m_ui.problem(at == m_fields.end() ? static_cast<QWidget *>(NumeL) : at->second,
                     QString::fromUtf8(refused.what()));
        return;
    }
    // Execute returns this flag, not the dialog's result. It stays false when the user cancels,
    // even after refused attempts.
    m_ok = true;
    accept();
}

} // namespace billing
