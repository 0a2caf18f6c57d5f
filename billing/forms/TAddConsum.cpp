/*
 * Builds and drives a modal form that narrows a consumer list, issues a consumption run over the
 * rows shown and removes an earlier run. A change in a filter combo goes through PuneFiltru to
 * applyFilter and ends in reopenList, which turns CurrentInput into a query and loads S1.
 * MBut1Click reads the same CurrentInput and walks the same S1, so the run covers the rows the
 * user sees. Execute calls InitLists before the form opens, and that call makes the first query.
 * m_loading silences the combos while code refills them, and m_order keeps the chosen sorting from
 * one query to the next.
 */
#include "billing/forms/TAddConsum.h"
#include "frame/core/ErrorText.h"

#include "billing/DistributionChecks.h"
#include "billing/forms/ListColumns.h"
#include "billing/forms/TAlegeConsum.h"
#include "controls/DateField.h"
#include "controls/TFadeButton.h"
#include "controls/TNumericF.h"
#include "controls/grid/TListGrid.h"
#include "controls/grid/TListGridColumn.h"
#include "frame/core/Checks.h"
#include "frame/core/Services.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlQueryModel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace billing {

using controls::TFadeButton;
using controls::TListGrid;
using controls::TNumericF;

namespace {

// Widths of the columns the typed texts are stored in: nothing typed is ever cut.
constexpr int serieFWidth = 24;
constexpr int obsWidth = 160;

// Passes the typed text through CollapseSpaces and leaves the field itself as typed, so the value
// handed to a run can differ from the text on screen. CurrentInput uses it for the series and both
// note lines.
QString collapsed(const QLineEdit *edit)
{
    return frame::CollapseSpaces(edit->text());
}

} // namespace

// Creates the widgets with the dialog as parent, so they are destroyed with it. The filter lists
// stay empty until InitLists, and S1 is not given to the grid until the first reopenList has run a
// query.
TAddConsum::TAddConsum(frame::Services &services, FormUi ui, QWidget *parent)
    : QDialog(parent), m_services(services), m_ui(FormUi::withDefaults(std::move(ui)))
{
    setWindowTitle(QStringLiteral("Distribuire consum"));
    resize(1000, 680);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TitleLine(this, QStringLiteral("Evidenta Consumuri. Listare Facturi.")));

    auto *filters = new QGridLayout;
    Localit = new QComboBox(this);
    NumeP = new QComboBox(this);
    ROL = new QComboBox(this);
    SerieC = new QComboBox(this);
    TipC = new QComboBox(this);
    // The position in this list is the type itself: applyFilter casts the index to
    // DistributionType and CurrentInput stores it in filter.TIP. Entries must keep the order of
    // that enum, and index 0 must stay the unmetered one, because ListGrid3DblClick tests for 0.
    TipC->addItems(
        {QStringLiteral("PAUSAL"), QStringLiteral("APOMETRU INDIVIDUAL"), QStringLiteral("APOMETRU COMUN")});
    SerieCReset = new QToolButton(this);
    SerieCReset->setText(QStringLiteral("X"));
    SerieCReset->setToolTip(QStringLiteral("Reseteaza casuta Serie apometru"));
    SerieCLabel = new QLabel(QStringLiteral("Serie apometru"), this);
    filters->addWidget(new QLabel(QStringLiteral("Localitatea"), this), 0, 0);
    filters->addWidget(new QLabel(QStringLiteral("Nume"), this), 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("Rol"), this), 0, 2);
    filters->addWidget(SerieCLabel, 0, 3);
    filters->addWidget(new QLabel(QStringLiteral("Tip distribuire"), this), 0, 5);
    filters->addWidget(Localit, 1, 0);
    filters->addWidget(NumeP, 1, 1);
    filters->addWidget(ROL, 1, 2);
    filters->addWidget(SerieC, 1, 3);
    filters->addWidget(SerieCReset, 1, 4);
    filters->addWidget(TipC, 1, 5);
    layout->addLayout(filters);

    S1 = new platform::SqlQueryModel(m_services.db(), this);
    // The row's identity is its IDOM. That lets reopenList find the same consumer after a new
    // query, and lets MBut1Click compare the grid's CurrentId with the ids it collects.
    S1->setIdColumn(QStringLiteral("IDOM"));
    ListGrid3 = ListGrid(this);
    layout->addWidget(ListGrid3, 1);
    NrAfis = new QLabel(this);
    layout->addWidget(NrAfis);

    auto *entry = new QGridLayout;
    Consum = NumericEdit(this, "Consum", 10, 2);
    Pierdere = NumericEdit(this, "Pierdere", 7, 2);
    NrLuni = NumericEdit(this, "NrLuni", 2, 0);
    NrF = NumericEdit(this, "NrF", 12, 0);
    SerieF = new QLineEdit(this);
    SerieF->setMaxLength(serieFWidth);
    UpperCaseEntry(SerieF);
    Obs1 = new QLineEdit(this);
    Obs2 = new QLineEdit(this);
    Obs1->setMaxLength(obsWidth);
    Obs2->setMaxLength(obsWidth);
    DataF = DateEdit(this, "DataF");
    ConsumLabel = new QLabel(this);
    PierdereLabel = new QLabel(QStringLiteral("Pierderi (mc)"), this);
    NrLuniLabel = new QLabel(QStringLiteral("Luni citite"), this);
    entry->addWidget(ConsumLabel, 0, 0);
    entry->addWidget(Consum, 1, 0);
    entry->addWidget(PierdereLabel, 0, 1);
    entry->addWidget(Pierdere, 1, 1);
    entry->addWidget(NrLuniLabel, 0, 2);
    entry->addWidget(NrLuni, 1, 2);
    entry->addWidget(new QLabel(QStringLiteral("Serie factura"), this), 0, 3);
    entry->addWidget(SerieF, 1, 3);
    entry->addWidget(new QLabel(QStringLiteral("Nr. prima factura"), this), 0, 4);
    entry->addWidget(NrF, 1, 4);
    entry->addWidget(new QLabel(QStringLiteral("Data facturii"), this), 0, 5);
    entry->addWidget(DataF, 1, 5);
    entry->addWidget(new QLabel(QStringLiteral("Observatii"), this), 2, 0);
    entry->addWidget(Obs1, 2, 1, 1, 5);
    entry->addWidget(Obs2, 3, 1, 1, 5);
    layout->addLayout(entry);

    auto *buttons = new QHBoxLayout;
    MBut1 = new TFadeButton(this);
    MBut1->setText(QStringLiteral("Adauga consum"));
    StergeConsum = new TFadeButton(this);
    StergeConsum->setText(QStringLiteral("Sterge consum"));
    Listeaza = new TFadeButton(this);
    Listeaza->setText(QStringLiteral("Listeaza facturi"));
    Listeaza->setEnabled(false); // invoice printing comes with the documents
    Renunt = new TFadeButton(this);
    Renunt->setText(QStringLiteral("Renunt"));
    for (TFadeButton *b : {MBut1, StergeConsum, Listeaza, Renunt}) {
        b->setMinimumSize(140, 32);
        b->SetAlignment(Qt::AlignHCenter);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    const std::pair<QWidget *, const char *> names[] = {
        {Localit, "Localit"}, {NumeP, "NumeP"}, {ROL, "ROL"},   {SerieC, "SerieC"},       {TipC, "TipC"},
        {SerieF, "SerieF"},   {Obs1, "Obs1"},   {Obs2, "Obs2"}, {ListGrid3, "ListGrid3"}, {NrAfis, "NrAfis"}};
    for (const auto &[widget, objectName] : names)
        widget->setObjectName(QLatin1String(objectName));
    // Connected after TipC has its items: the first item added to an empty combo becomes current
    // and emits the signal, which would start a query before the grid and entry fields exist. Each
    // combo passes itself, since applyFilter does extra work for TipC and Localit.
    for (QComboBox *combo : {Localit, NumeP, ROL, SerieC, TipC})
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] { PuneFiltru(combo); });
    connect(SerieCReset, &QToolButton::clicked, this, &TAddConsum::SerieCResetClick);
    connect(ListGrid3, &QAbstractItemView::doubleClicked, this, &TAddConsum::ListGrid3DblClick);
    ListGrid3->OnTitleClick = [this](TListGrid *, controls::TListGridColumn *column) {
        ListGrid3TitleClick(column);
    };
    connect(MBut1, &QAbstractButton::clicked, this, &TAddConsum::MBut1Click);
    connect(StergeConsum, &QAbstractButton::clicked, this, &TAddConsum::StergeConsumClick);
    connect(Renunt, &QAbstractButton::clicked, this, &QDialog::reject);
    // listInvoices is a public member the owner may set or clear after construction, so it is
    // tested at the click and not captured here.
    connect(Listeaza, &QAbstractButton::clicked, this, [this] {
        if (listInvoices)
            listInvoices(this);
    });
    // Tab and Enter go through the fields as they stand, the series before the first number.
    const std::initializer_list<QWidget *> fields{Consum, Pierdere, NrLuni, SerieF, NrF, DataF, Obs1, Obs2};
    // Each call links one neighbouring pair, so the eight fields give seven links, from Consum to
    // Pierdere up to Obs1 to Obs2. The loop stops while w + 1 is still a field.
    for (auto w = fields.begin(); w + 1 != fields.end(); ++w)
        QWidget::setTabOrder(*w, *(w + 1));
    for (QWidget *w : fields)
        w->installEventFilter(this);
}

// RunAdded is cleared first, so a form opened twice reports just the runs of the current opening.
// The answer comes from RunAdded and not from exec(), because a run leaves the form open and the
// user closes it later. Removing a run does not set it.
bool TAddConsum::Execute()
{
    RunAdded = false;
    Listeaza->setEnabled(bool(listInvoices));
    InitLists();
    ROL->setFocus();
    exec();
    return RunAdded;
}

// Entry 0 is the "any" text, which CurrentInput reads as no filter, so real values start at index
// 1. Only the first result column is read; a second one such as ROLX serves the sorting. Clearing
// and filling change the current index and emit signals, so callers set m_loading around the call.
void TAddConsum::fillCombo(QComboBox *combo, const char *anyText, const std::string &sql,
                           const std::vector<platform::Value> &values)
{
    combo->clear();
    combo->addItem(QString::fromUtf8(anyText));
    platform::Statement st = m_services.db().prepare(sql);
    // SQL parameters count from 1 and the vector from 0: values[0] goes to the first question
    // mark.
    for (std::size_t i = 0; i < values.size(); ++i)
        st.bind(static_cast<int>(i + 1), values[i]);
    // No blank entry: a consumer without a meter serial (or roll number) is no value to choose.
    while (st.step()) {
        // Trimming serves the blank test alone. The item keeps the stored text unchanged, so that
        // a later comparison such as LOC=? still matches the row it came from.
        const QString value = QString::fromStdString(st.toText(0));
        if (!value.trimmed().isEmpty())
            combo->addItem(value);
    }
    combo->setCurrentIndex(0);
}

// Brings every filter and entry field back to its default and the order back to locality and name,
// then queries once. Anything typed before is lost, so it belongs at the opening of the form.
void TAddConsum::InitLists()
{
    m_loading = true;
    m_order = "LOC, NUMEP";
    fillCombo(SerieC, anyMeter, "SELECT DISTINCT SERIEC FROM Oameni ORDER BY SERIEC");
    fillCombo(Localit, anyValue, "SELECT DISTINCT LOC FROM Oameni ORDER BY LOC");
    fillCombo(NumeP, anyValue, "SELECT DISTINCT NUMEP FROM Oameni ORDER BY NUMEP");
    // ROL is text, and sorting it as text would put "10" before "2". The cast gives numeric order,
    // 2 before 10, while the combo still shows the original text from the first column.
    fillCombo(ROL, anyValue, "SELECT DISTINCT ROL, CAST(ROL AS INTEGER) AS ROLX FROM Oameni ORDER BY ROLX");
    frame::SettingsStore &store = m_services.settings();
    SerieF->setText(store.ReadSharedIni(QStringLiteral("CONST"), QStringLiteral("SERIEFACTURA")));
    NrF->setText(QString::number(store.ReadIndex(QStringLiteral("NRF"))));
    Consum->setText(QStringLiteral("0"));
    Pierdere->setText(QStringLiteral("0"));
    NrLuni->setText(QStringLiteral("1"));
    DataF->setDate(QDate::currentDate());
    // Index 1 is the individual meter. It is set while m_loading is on, so this change alone
    // starts no query.
    TipC->setCurrentIndex(1);
    m_loading = false;
    // One query stands for all the changes above. TipC must be the sender, because applyFilter
    // sets the visible fields and the reading's caption for that sender alone; with the default
    // nullptr they would keep their former state.
    PuneFiltru(TipC);
}

// Runs one filter pass at a time. Changes that arrive during a pass are merged: three of them
// leave one mark and cost one more pass, which is enough because applyFilter reads the combos
// afresh. During m_loading a change is dropped, not marked, since the code that set the flag
// queries afterwards.
void TAddConsum::PuneFiltru(QObject *sender)
{
    if (m_loading)
        return;
    if (m_filtering) {
        m_filterPending = true;
        return;
    }
    m_filtering = true;
    try {
        applyFilter(sender);
        while (m_filterPending) {
            // Cleared before the pass, not after it, so a change arriving during this pass sets
            // the mark again and gets its own repeat.
            m_filterPending = false;
            applyFilter(nullptr);
        }
    } catch (...) {
        // Both flags are reset before the exception goes on. With m_filtering left on, each later
        // change would just be marked as pending and the list would never follow the filters
        // again.
        m_filtering = false;
        m_filterPending = false;
        throw;
    }
    m_filtering = false;
}

// The sender decides what is brought in line before the query: TipC the visible fields, Localit
// the names and rolls on offer. Other senders, and nullptr, go straight to the list.
void TAddConsum::applyFilter(QObject *sender)
{
    const auto type = static_cast<DistributionType>(TipC->currentIndex());
    const bool metered = type != DistributionType::Pausal;
    if (sender == TipC) {
        // Hiding a field does not clear it. CurrentInput still reads Consum, Pierdere and the
        // SerieC choice, and they reappear with their values when a metered type is chosen again.
        for (QWidget *w : std::initializer_list<QWidget *>{Consum, Pierdere, SerieC, SerieCReset, ConsumLabel,
                                                           PierdereLabel, SerieCLabel})
            w->setVisible(metered);
        // CurrentInput asks MonthsShown the same question, so the field is visible exactly when
        // its value counts. Change both places together.
        const bool months = MonthsShown(type, m_services.admin().ModTarifApa);
        NrLuni->setVisible(months);
        NrLuniLabel->setVisible(months);
        ConsumLabel->setText(metered ? QStringLiteral("Index nou") : QStringLiteral("Consum total apa (mc)"));
    }
    if (sender == Localit) {
        // The two refills below would each send index changes back to PuneFiltru. A pass is
        // already running, so they would be marked as pending and cost a second query; with
        // m_loading on they are ignored.
        m_loading = true;
        if (Localit->currentIndex() > 0) {
            // Refilling puts both combos back on "any", so a name or roll chosen in another
            // locality cannot stay behind and empty the list. The meter serial is not tied to the
            // locality and keeps its choice.
            const std::vector<platform::Value> loc{Localit->currentText().toStdString()};
            fillCombo(NumeP, anyValue, "SELECT DISTINCT NUMEP FROM Oameni WHERE LOC=? ORDER BY NUMEP", loc);
            fillCombo(
                ROL, anyValue,
                "SELECT DISTINCT ROL, CAST(ROL AS INTEGER) AS ROLX FROM Oameni WHERE LOC=? ORDER BY ROLX",
                loc);
        } else {
            fillCombo(NumeP, anyValue, "SELECT DISTINCT NUMEP FROM Oameni ORDER BY NUMEP");
            fillCombo(ROL, anyValue,
                      "SELECT DISTINCT ROL, CAST(ROL AS INTEGER) AS ROLX FROM Oameni ORDER BY ROLX");
        }
        m_loading = false;
    }
    // The current consumer's id is read before the query replaces the rows, so the cursor can
    // return to it if it is still listed.
    reopenList(ListGrid3->CurrentId());
}

// Queries with the filters as they stand and m_order, then restores the cursor. It throws when the
// query fails, so MBut1Click and StergeConsumClick call it in a try block of its own, after their
// work is done.
void TAddConsum::reopenList(const QVariant &keepId)
{
    const DistributionInput in = CurrentInput();
    S1->setQuery(BoundConsumerListSql(m_services.db(), in.filter, DistributionListColumns, m_order));
    // The rows are loaded before anything uses rowCount: the label below shows it as the number of
    // consumers, and MBut1Click walks that many rows to build the run.
    S1->fetchAll();
    // True on the first query only. Later queries refill the same model, so the columns are set up
    // once.
    if (ListGrid3->model() != S1) {
        ListGrid3->setModel(S1);
        // The captions the records screen gives the same fields.
        SetListColumns(ListGrid3, {{"NUMEP", "Nume si prenume"},
                                   {"LOC", "Localitatea"},
                                   {"ADRESA", "Adresa"},
                                   {"ROL", "ROL", -1, 0, true},
                                   {"SERIEC", "Serie apometru"},
                                   {"IDX", "Index curent"},
                                   {"COTA", "Cota de consum"},
                                   {"NRPERS", "Numar persoane"},
                                   {"CANAL", "Are canalizare"}});
    }
    NrAfis->setText(QStringLiteral("Titulari afisati : %1").arg(S1->rowCount()));
    // When the consumer has been filtered out, or keepId holds none, the cursor goes to the first
    // row. An empty list gets no current row.
    if (!ListGrid3->LocateId(keepId) && S1->rowCount() > 0)
        ListGrid3->GoToRow(0);
}

// The one place where widgets become values: reopenList takes the filter from it and MBut1Click
// the whole input. It changes nothing on the form.
DistributionInput TAddConsum::CurrentInput() const
{
    DistributionInput in;
    in.filter.TIP = TipC->currentIndex();
    // Index 0 is the "any" entry and -1 a combo without entries. Both give an empty string, which
    // stands for no filter on that column.
    auto chosen = [](const QComboBox *combo) {
        return combo->currentIndex() > 0 ? combo->currentText().toStdString() : std::string();
    };
    in.filter.LOC = chosen(Localit);
    in.filter.NUMEP = chosen(NumeP);
    in.filter.ROL = chosen(ROL);
    in.filter.SERIEC = chosen(SerieC);
    in.newIndex = Consum->GetValue();
    in.losses = Pierdere->GetValue();
    // A hidden month count is taken as 1, whatever number the field still holds.
    in.months = MonthsShown(in.type(), m_services.admin().ModTarifApa) ? NrLuni->GetValue() : 1;
    in.series = collapsed(SerieF).toStdString();
    in.firstNumber = static_cast<std::int64_t>(NrF->GetValue());
    in.date = DataF->date();
    in.obs1 = collapsed(Obs1).toStdString();
    in.obs2 = collapsed(Obs2).toStdString();
    return in;
}

// Turns the checks' field code into the widget where the message belongs. A code not listed here
// falls through to the grid.
QWidget *TAddConsum::fieldOf(CheckField field) const
{
    switch (field) {
    case CheckField::List: return ListGrid3;
    case CheckField::SerieF: return SerieF;
    case CheckField::NrF: return NrF;
    case CheckField::DataF: return DataF;
    case CheckField::Consum: return Consum;
    case CheckField::NrLuni: return NrLuni;
    }
    return ListGrid3;
}

// Issues a run: settle the dates, read the input once, collect the listed consumers, check, run,
// show the list again. Each refusal returns with the form open and the entries kept. It is called
// by the button and by Enter on the last reading field.
void TAddConsum::MBut1Click()
{
    // A date left half typed is put back and shown, not issued unseen.
    if (!controls::DateField::SettleAll(this))
        return;
    // Read once and used for the check, for the run and for restoring the number after a failure,
    // so the values checked are the values issued.
    const DistributionInput in = CurrentInput();
    // The texts show what the run will read, every digit of it.
    NrLuni->SetValue(in.months);
    Pierdere->SetValue(in.losses);
    Consum->SetValue(in.newIndex);

    std::vector<ListedConsumer> listed;
    std::vector<std::int64_t> ids;
    const ListedConsumer *current = nullptr;
    const QVariant cursor = ListGrid3->CurrentId();
    for (int row = 0; row < S1->rowCount(); ++row) {
        // Columns are read by position: 0, 2 and 6 here, 5 in ListGrid3DblClick. A change in
        // DistributionListColumns must be carried over to these numbers.
        const std::int64_t id = S1->data(S1->index(row, 0)).toLongLong();
        listed.push_back({id, S1->data(S1->index(row, 2)).toString().toStdString(),
                          S1->data(S1->index(row, 6)).toDouble()});
        ids.push_back(id);
    }
    // The pointer is taken after the vector is complete, because a push_back may move the elements
    // and leave it dangling. Nothing may be added to listed while current is in use.
    for (const ListedConsumer &c : listed)
        if (cursor.isValid() && c.IDOM == cursor.toLongLong())
            current = &c;
    // Without a cursor row the first listed consumer stands in. On an empty list current stays
    // null and goes to the check like that; the run below dereferences it, so it must be reached
    // only with a consumer.
    if (!current && !listed.empty())
        current = &listed.front();

    CheckUi checks;
    // The checks know field codes and plain strings, not widgets. These two functions translate
    // them for the form, and both capture this, so checks must not outlive the call.
    checks.problem = [this](CheckField field, const std::string &text) {
        m_ui.problem(fieldOf(field), QString::fromStdString(text));
    };
    checks.ask = [this](const std::string &title, const std::string &text, MessageKind kind) {
        return m_ui.ask(this, QString::fromStdString(title), QString::fromStdString(text), kind);
    };
    if (!CheckDistribution(m_services.db(), m_services.admin(), in, listed, current, checks))
        return;

    // Disabled during the run, so that no click or key can start a second run or change the
    // filters if events are handled while progress is reported. Both the failure and the success
    // path enable it again before showing a message.
    setEnabled(false);
    m_ui.progress(0, static_cast<int>(ids.size()));
    RunResult run;
    try {
        run = AddRun(m_services.db(), m_services.settings(), m_services.log(), m_services.admin(), in, ids,
                     current->IDOM, m_ui.progress);
    } catch (const std::exception &error) {
        m_ui.progress(0, 0);
        setEnabled(true);
        // Puts back the number this run was to start with, so the user can try again with the same
        // one.
        NrF->setText(QString::number(in.firstNumber));
        m_ui.tell(this, QStringLiteral("Adaugare consum"), frame::ErrorText(error),
                  MessageKind::Error);
        return;
    }
    m_ui.progress(0, 0);
    setEnabled(true);
    // Set as soon as AddRun has returned, before the list is read again, so Execute reports the
    // run even if that reading fails.
    RunAdded = true;
    NrF->setText(QString::number(run.nextNumber));
    // The run is committed: a list that cannot be shown again is no failure of the run.
    try {
        reopenList(cursor);
    } catch (const std::exception &error) {
        m_ui.tell(this, QStringLiteral("Adaugare consum"),
                  QStringLiteral("Consumul a fost adaugat, dar lista nu poate fi reafisata: ") +
                      frame::ErrorText(error),
                  MessageKind::Warning);
        return;
    }
    m_ui.tell(this, QStringLiteral("Adaugare consum"), QStringLiteral("Consumul a fost adaugat!"),
              MessageKind::Information);
}

// Lets the user pick a run and removes it. Removal and refresh have separate try blocks: a failed
// removal is an error and ends here, while a failed refresh is just a warning, because the run is
// already gone.
void TAddConsum::StergeConsumClick()
{
    // The picker is offered the number before the stored one: with IDDIS at 8 it gets 7.
    const std::int64_t preselected = m_services.settings().ReadIndex(QStringLiteral("IDDIS")) - 1;
    TAlegeConsum picker(m_services.db(), m_ui, this);
    std::int64_t chosen = 0;
    if (!picker.Execute(preselected, &chosen))
        return;
    try {
        RemoveRun(m_services.db(), m_services.log(), chosen);
    } catch (const std::exception &error) {
        m_ui.tell(this, QStringLiteral("Stergere Consum"), frame::ErrorText(error),
                  MessageKind::Error);
        return;
    }
    try {
        reopenList(ListGrid3->CurrentId());
    } catch (const std::exception &error) {
        m_ui.tell(this, QStringLiteral("Stergere Consum"),
                  QStringLiteral("Consumul a fost sters, dar lista nu poate fi reafisata: ") +
                      frame::ErrorText(error),
                  MessageKind::Warning);
        return;
    }
    m_ui.tell(this, QStringLiteral("Stergere Consum"), QStringLiteral("Consumul a fost sters!"),
              MessageKind::Information);
}

// With fewer than two rows there is nothing to order. A column for which ConsumerListOrder has no
// answer leaves the present order. The text becomes part of the query, so it is taken from that
// function and not from the column's name.
void TAddConsum::ListGrid3TitleClick(controls::TListGridColumn *column)
{
    if (!column || S1->rowCount() < 2)
        return;
    const std::optional<std::string> order = ConsumerListOrder(column->FieldName.toStdString());
    if (!order)
        return;
    m_order = *order;
    reopenList(ListGrid3->CurrentId());
}

// Choosing the "any" entry emits the combo's signal, and that refreshes the list. If it is already
// chosen nothing is emitted and no query runs.
void TAddConsum::SerieCResetClick()
{
    SerieC->setCurrentIndex(0);
}

// Narrows the list to the meter of the double-clicked row by choosing its serial in SerieC, whose
// signal runs the filter. Type 0 is left out because SerieC is hidden there. A serial missing from
// the combo gives -1 and the filter stays as it is.
void TAddConsum::ListGrid3DblClick()
{
    if (S1->rowCount() == 0 || TipC->currentIndex() == 0)
        return;
    const QModelIndex current = ListGrid3->currentIndex();
    const int at = SerieC->findText(S1->data(S1->index(current.row(), 5)).toString());
    if (at >= 0)
        SerieC->setCurrentIndex(at);
}

// Handles Enter for the entry fields it is installed on. With the months shown, Enter in Pierdere
// moves to NrLuni and Enter in NrLuni issues the run; with them hidden, Enter in Pierdere issues
// it. In the invoice and note fields Enter just moves on.
bool TAddConsum::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves on; on the last reading field it issues the run.
            const QWidget *last = NrLuni->isVisible() ? static_cast<QWidget *>(NrLuni) : Pierdere;
            if (watched == last)
                MBut1Click();
            else
                focusNextChild();
            // The key is used up here; passed on, it could also reach the dialog, which answers
            // Enter by pressing its default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace billing
