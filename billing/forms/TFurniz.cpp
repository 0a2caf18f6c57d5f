// The supplier invoices' list over the supplier routines.
#include "billing/forms/TFurniz.h"

#include "billing/SupplierInvoices.h"
#include "billing/forms/ListColumns.h"
#include "billing/forms/TAddFurniz.h"
#include "controls/TFadeButton.h"
#include "controls/grid/TListGrid.h"
#include "controls/grid/TListGridColumn.h"
#include "frame/core/Services.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlQueryModel.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace billing {

// Only builds the controls and connects them. No list is read here: m_open starts false, so a date
// change does nothing until OpenLists has run.
TFurniz::TFurniz(frame::Services &services, FormUi ui, QWidget *parent)
    : QDialog(parent), m_services(services), m_ui(FormUi::withDefaults(std::move(ui)))
{
    setWindowTitle(QStringLiteral("Furnizori"));
    resize(1100, 700);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TitleLine(this, QStringLiteral("Lista facturilor de la Furnizori")));

    auto *period = new QHBoxLayout;
    const QDate today = QDate::currentDate();
    Data0 = DateEdit(this, "Data0");
    // Going to day 1 before stepping back gives the first day of the previous month: 15 March
    // becomes 1 March, then 1 February; in January it lands on 1 December of the year before.
    Data0->setDate(QDate(today.year(), today.month(), 1).addMonths(-1));
    Data1 = DateEdit(this, "Data1");
    for (QDateEdit *edit : {Data0, Data1})
        connect(edit, &QDateEdit::dateChanged, this, &TFurniz::Data0Change);
    period->addWidget(new QLabel(QStringLiteral("Perioada afisata"), this));
    period->addWidget(Data0);
    period->addWidget(Data1);
    period->addStretch();
    layout->addLayout(period);

    Fx = new platform::SqlQueryModel(m_services.db(), this);
    // IDFF identifies an invoice across rereads; reopen looks for this id, since row numbers shift
    // when the list is sorted, filtered or changed.
    Fx->setIdColumn(QStringLiteral("IDFF"));
    Grid = ListGrid(this);
    layout->addWidget(Grid, 1);

    auto *buttons = new QHBoxLayout;
    AddFact = CommandButton(this, "Adauga Factura");
    EditFact = CommandButton(this, "Modifica Factura");
    DelFact = CommandButton(this, "Sterge Factura");
    for (auto *b : {AddFact, EditFact, DelFact})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(AddFact, &QAbstractButton::clicked, this, &TFurniz::AddFactClick);
    connect(EditFact, &QAbstractButton::clicked, this, &TFurniz::EditFactClick);
    connect(DelFact, &QAbstractButton::clicked, this, &TFurniz::DelFactClick);
    Grid->OnTitleClick = [this](controls::TListGrid *, controls::TListGridColumn *column) {
        ListGrid3TitleClick(column);
    };
    Grid->OnDblClick = [this](controls::TListGrid *) { EditFactClick(); };
    // One entry dialog, owned by this form, serves both adding and changing.
    m_addFurniz = new TAddFurniz(m_services, m_ui, this);
}

// Moves both ends of the period with at most one reread. With m_open off, the dateChanged signals
// of the two edits are ignored, so no list is read for a half-changed period. The flag is restored
// before Data0Change, so on an unopened list the dates are merely kept for OpenLists.
void TFurniz::SetPeriod(QDate first, QDate last)
{
    const bool open = m_open;
    m_open = false;
    Data0->setDate(first);
    Data1->setDate(last);
    m_open = open;
    Data0Change();
}

void TFurniz::OpenLists()
{
    // SupplierListSql receives only the sort field, so the period has to be set in the database
    // before the query runs.
    SetSupplierPeriod(m_services.db(), Data0->date(), Data1->date());
    Fx->setQuery(SupplierListSql(m_sortField));
    Grid->setModel(Fx);
    SetListColumns(Grid,
                   {{"SERIEF", "Seria", 0},
                    {"NRF", "Numarul", 0},
                    {"DATAF", "Din data", 0},
                    {"NUME", "Cumparator"},
                    {"CUI", "C.U.I."},
                    {"ADRESA", "Adresa"},
                    {"BAZA", "Baza impozabila"},
                    {"TVA", "Valoare", 1},
                    {"TVAP", "%", 1},
                    {"TOTAL", "Total"},
                    {"OBS", "Observatii"}},
                   {QStringLiteral("Factura"), QStringLiteral("TVA")});
    // Connected after setModel, because a Qt view gets its selection model along with its model.
    // The unique connection keeps a repeated OpenLists from attaching the slot twice to the same
    // one.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFurniz::FxAfterScroll,
            Qt::UniqueConnection);
    m_open = true;
    reopen(QVariant());
}

void TFurniz::OpenSupplierInvoices()
{
    OpenLists();
    exec();
    // exec returns once the form is closed; from then on date changes and title clicks are ignored
    // until OpenLists runs again.
    m_open = false;
    Fx->setQuery(std::string());
}

void TFurniz::reopen(const QVariant &remembered)
{
    SetSupplierPeriod(m_services.db(), Data0->date(), Data1->date());
    Fx->setQuery(SupplierListSql(m_sortField));
    // All rows are fetched first, so that rowCount is the full count and the last row is really
    // the end of the list.
    Fx->fetchAll();
    // The last row is chosen both when no id was given and when the id is no longer listed, for
    // example after the period was narrowed. An empty list gets no current row.
    if (!(remembered.isValid() && Grid->LocateId(remembered)) && Fx->rowCount() > 0)
        Grid->GoToRow(Fx->rowCount() - 1);
    // Called directly, since an empty list or an unchanged row number may bring no row change
    // signal, and the buttons must still match the list.
    FxAfterScroll();
}

// Serves both date edits and keeps the current invoice if it still falls within the new period.
void TFurniz::Data0Change()
{
    if (m_open)
        reopen(Grid->CurrentId());
}

void TFurniz::FxAfterScroll()
{
    const bool rows = Fx->rowCount() > 0;
    EditFact->setEnabled(rows);
    DelFact->setEnabled(rows);
}

void TFurniz::ListGrid3TitleClick(controls::TListGridColumn *column)
{
    // With one row or none there is nothing to sort, and the previous sort field stays in force.
    if (!m_open || !column || Fx->rowCount() <= 1)
        return;
    // Kept in the member, so later rereads after a date change, an addition or a deletion use the
    // same order.
    m_sortField = column->FieldName.toStdString();
    reopen(Grid->CurrentId());
}

void TFurniz::AddFactClick()
{
    // Filled by the callback that stores the invoice; it is used only if Execute returns true, so
    // a cancelled entry leaves the list as it was.
    std::int64_t added = 0;
    if (!m_addFurniz->Execute(true, [&](const SupplierInvoice &inv) {
            added = AddSupplierInvoice(m_services.db(), m_services.settings(), inv);
        }))
        return;
    reopen(QVariant::fromValue<qlonglong>(added));
}

// Also reached by a double click on the grid, hence its own check for a current row. The dialog is
// filled from the listed cells, not from a fresh read of the invoice.
void TFurniz::EditFactClick()
{
    const QModelIndex at = Grid->currentIndex();
    if (!at.isValid() || Fx->rowCount() == 0)
        return;
    const int row = at.row();
    auto text = [&](const char *field) { return ListCell(Fx, row, field).toString().toStdString(); };
    auto money = [&](const char *field) { return storedAmount(ListCell(Fx, row, field).toDouble()); };
    SupplierInvoice inv;
    inv.IDFF = ListCell(Fx, row, "IDFF").toLongLong();
    inv.SERIEF = text("SERIEF");
    inv.NRF = ListCell(Fx, row, "NRF").toLongLong();
    // The cell must hold an ISO date such as 2024-03-05; other text gives an invalid QDate.
    inv.DATAF = QDate::fromString(ListCell(Fx, row, "DATAF").toString(), Qt::ISODate);
    inv.NUME = text("NUME");
    inv.CUI = text("CUI");
    inv.ADRESA = text("ADRESA");
    inv.OBS = text("OBS");
    inv.TVAP = ListCell(Fx, row, "TVAP").toInt();
    inv.TOTAL = money("TOTAL");
    inv.BAZA = money("BAZA");
    inv.TVA = money("TVA");
    m_addFurniz->LoadSupplierNames();
    m_addFurniz->Fill(inv);
    if (!m_addFurniz->Execute(
            false, [&](const SupplierInvoice &changed) { ChangeSupplierInvoice(m_services.db(), changed); }))
        return;
    // The id comes from the local copy taken before the dialog, so the same invoice is found again
    // even if its new data moved it to another row.
    reopen(QVariant::fromValue<qlonglong>(inv.IDFF));
}

void TFurniz::DelFactClick()
{
    const QModelIndex at = Grid->currentIndex();
    if (!at.isValid() || Fx->rowCount() == 0)
        return;
    // The row number is taken before the deletion because reopen goes to the last row. With five
    // invoices, deleting row 2 leaves four and returns to row 2; deleting row 4 gives min(4, 3),
    // row 3.
    const int row = at.row();
    if (!m_ui.ask(this, QStringLiteral("Stergere factura"),
                  QStringLiteral("\rDoriti sa stergeti Factura nr.") + ListCell(Fx, row, "NRF").toString() +
                      QStringLiteral(" ?"),
                  MessageKind::Confirmation))
        return;
    DeleteSupplierInvoice(m_services.db(), ListCell(Fx, row, "IDFF").toLongLong());
    reopen(QVariant());
    // The invoice that followed takes the deleted one's place; after the last, the new last row.
    if (Fx->rowCount() > 0)
        Grid->GoToRow(std::min(row, Fx->rowCount() - 1));
}

} // namespace billing
