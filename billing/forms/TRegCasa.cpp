// The cash register form over the register's working list and routines.
#include "billing/forms/TRegCasa.h"

#include "billing/forms/ListColumns.h"
#include "billing/forms/TAddPlata.h"
#include "controls/DateField.h"
#include "controls/TFadeButton.h"
#include "controls/grid/TListGrid.h"
#include "frame/core/Services.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlQueryModel.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace billing {

// Shows the cash documents of a period in a grid, with the balance before it, the totals and the
// final balance, and lets the user add, delete and list them. OpenLists builds the working table
// and binds the grid to Rx; changed dates, added documents and deletions then lead to Filtreaza,
// which sets the period in the database, reruns the query and refreshes the labels from m_figures.
// m_filterCount is the shared guard: zero means idle, and a call to Filtreaza that finds it raised
// leaves its work to the pass already under way. OpenLists has to come before the form is used.
TRegCasa::TRegCasa(frame::Services &services, FormUi ui, RecordsDocuments documents, QWidget *parent)
    : QDialog(parent), m_services(services),
      m_progress(ui.progress ? ui.progress : FormUi::DefaultProgress(QStringLiteral("Pregatire..."))),
      m_documents(std::move(documents))
{
    // The initializer list has already copied ui.progress into m_progress, so ui can be moved from
    // here. m_ui must be complete before TAddPlata receives it at the end of the constructor.
    m_ui = FormUi::withDefaults(std::move(ui));
    setWindowTitle(QStringLiteral("Registru de casa"));
    resize(1000, 700);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TitleLine(this, QStringLiteral("Registru de casa")));

    auto *period = new QHBoxLayout;
    Data0 = DateEdit(this, "Data0");
    Data1 = DateEdit(this, "Data1");
    // The filter lets events run while it works: started from inside the date field's key
    // handling, the keys typed meanwhile would land in the field half-way through the one before.
    // It runs from the event loop instead, once the date typed is whole.
    for (QDateEdit *edit : {Data0, Data1})
        connect(edit, &QDateEdit::dateChanged, this, &TRegCasa::PeriodChanged, Qt::QueuedConnection);
    period->addWidget(new QLabel(QStringLiteral("incepand cu"), this));
    period->addWidget(Data0);
    period->addWidget(new QLabel(QStringLiteral("terminand cu"), this));
    period->addWidget(Data1);
    period->addStretch();
    SoldP = new QLabel(QStringLiteral(" Sold precedent: 0.00"), this);
    period->addWidget(SoldP);
    layout->addLayout(period);

    Rx = new platform::SqlQueryModel(m_services.db(), this);
    // DelChitBClick reads the same column to decide whether a row may be deleted.
    Rx->setIdColumn(QStringLiteral("IDTMP"));
    Grid = ListGrid(this);
    layout->addWidget(Grid, 1);

    auto *totals = new QHBoxLayout;
    totals->addStretch();
    totals->addWidget(new QLabel(QStringLiteral("Total incasat"), this));
    TInc = new QLabel(QStringLiteral("0.00"), this);
    totals->addWidget(TInc);
    totals->addSpacing(24);
    totals->addWidget(new QLabel(QStringLiteral("Total platit"), this));
    TPlat = new QLabel(QStringLiteral("0.00"), this);
    totals->addWidget(TPlat);
    totals->addSpacing(24);
    SoldF = new QLabel(QStringLiteral(" Sold final: 0.00"), this);
    totals->addWidget(SoldF);
    layout->addLayout(totals);

    auto *buttons = new QHBoxLayout;
    PlataBut = CommandButton(this, "Adauga plata");
    IncasBut = CommandButton(this, "Adauga incasare");
    DelChitB = CommandButton(this, "Sterge incasare/plata");
    ListB = CommandButton(this, "Listeaza");
    // Without a listing callback the button stays visible but disabled, and its tooltip gives the
    // reason.
    ListB->setEnabled(bool(m_documents.listCashRegister));
    if (!m_documents.listCashRegister)
        ListB->setToolTip(QString::fromLatin1(DocumentsNotAvailable));
    for (auto *b : {PlataBut, IncasBut, DelChitB, ListB})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(PlataBut, &QAbstractButton::clicked, this, [this] { PlataButClick(true); });
    connect(IncasBut, &QAbstractButton::clicked, this, [this] { PlataButClick(false); });
    connect(DelChitB, &QAbstractButton::clicked, this, &TRegCasa::DelChitBClick);
    connect(ListB, &QAbstractButton::clicked, this, &TRegCasa::FadeButton1Click);
    m_addPlata = new TAddPlata(m_services, m_ui, this);
}

void TRegCasa::SetPeriod(QDate first, QDate last)
{
    // The date signals are queued, so neither setDate runs the filter directly and the call below
    // sees both new dates together. The counter must be back at zero before that call, or
    // Filtreaza would return at once.
    ++m_filterCount;
    Data0->setDate(first);
    Data1->setDate(last);
    m_filterCount = 0;
    Filtreaza();
}

void TRegCasa::OpenLists()
{
    // Holds the filter off while the table is being built: a date change handled meanwhile raises
    // the counter further and returns before touching the table.
    ++m_filterCount;
    m_progress(0, CashTableSteps);
    try {
        BuildCashTable(m_services.db(), m_progress);
        SetCashPeriod(m_services.db(), Data0->date(), Data1->date());
        Rx->setQuery(CashListSql());
    } catch (...) {
        // A failed build closes the progress display and releases the guard before the exception
        // goes on. With the counter left raised, later calls to Filtreaza would return without
        // doing anything.
        m_progress(0, 0);
        m_filterCount = 0;
        throw;
    }
    m_progress(CashTableSteps, CashTableSteps);
    m_progress(0, 0);
    Grid->setModel(Rx);
    SetListColumns(Grid, {{"DOCJUS", "Document justificativ"},
                          {"DATAR", "Data"},
                          {"SERIE", "Seria"},
                          {"NR", "Nr."},
                          {"INCASAT", "Incasat"},
                          {"PLATIT", "Platit"},
                          {"REPREZ", "Reprezentand"}});
    // The view gets its selection model for Rx in setModel, so the connection has to follow it.
    // OpenLists may run again on the same form, and the unique connection keeps the slot from
    // being attached twice.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TRegCasa::RxAfterScroll,
            Qt::UniqueConnection);
    m_filterCount = 0;
    Filtreaza();
}

void TRegCasa::OpenCashRegister()
{
    // The grid has no model until OpenLists has run, so this precedes exec, which blocks until the
    // dialog closes.
    OpenLists();
    exec();
    Rx->setQuery(std::string());
}

void TRegCasa::Filtreaza()
{
    // A call arriving during a pass leaves its mark in the counter and returns; the running loop
    // picks it up.
    if (++m_filterCount > 1)
        return;
    do {
        // Resetting to 1 folds all requests made during the last pass into one more pass. Three
        // nested calls raise the counter to 4, yet the loop repeats once, unless new requests
        // arrive.
        m_filterCount = 1;
        // The dates are read anew in each pass, so a repeated pass uses the latest ones, and the
        // list and the figures of one pass share the same period.
        const QDate first = Data0->date(), last = Data1->date();
        SetCashPeriod(m_services.db(), first, last);
        Rx->setQuery(CashListSql());
        // Rows are fetched in full first, so that rowCount() - 1 below is the last row of the
        // period and not of a partly loaded list.
        Rx->fetchAll();
        // The cursor stays on the period's last row.
        if (Rx->rowCount() > 0)
            Grid->GoToRow(Rx->rowCount() - 1);
        m_figures = CashPeriod(m_services.db(), first, last);
        SoldP->setText(QStringLiteral(" Sold precedent: ") +
                       QString::fromStdString(formatMoney(m_figures.previous)));
        TInc->setText(QString::fromStdString(formatMoney(m_figures.received)));
        TPlat->setText(QString::fromStdString(formatMoney(m_figures.paid)));
        SoldF->setText(QStringLiteral(" Sold final: ") +
                       QString::fromStdString(formatMoney(m_figures.final)));
        // Called directly as well, because a period without rows may not produce a row change, and
        // the delete button must still be disabled.
        RxAfterScroll();
        // Delivers the queued date changes while the guard is still up; those that reach Filtreaza
        // raise the counter tested below.
        QCoreApplication::processEvents();
    } while (m_filterCount > 1);
    m_filterCount = 0;
}

void TRegCasa::PeriodChanged()
{
    // One unfinished date is enough to put the filter off. An edit that is not a DateField counts
    // as whole.
    for (QDateEdit *edit : {Data0, Data1})
        if (auto *field = qobject_cast<controls::DateField *>(edit); field && !field->Whole())
            return;
    Filtreaza();
}

void TRegCasa::RxAfterScroll()
{
    DelChitB->setEnabled(Rx->rowCount() > 0);
}

void TRegCasa::PlataButClick(bool isPayment)
{
    std::int64_t added = 0;
    // The dialog gets the saving step as a callback, which stores the new document's id in added.
    // When Execute returns false the list is left as it was.
    if (!m_addPlata->Execute(isPayment, [&](const CashDocument &doc) {
            added = AddCashDocument(m_services.db(), m_services.settings(), doc, isPayment);
        }))
        return;
    Filtreaza();
    // Must follow Filtreaza, which reloads the rows and puts the cursor on the last one.
    Grid->LocateId(QVariant::fromValue<qlonglong>(added));
}

void TRegCasa::DelChitBClick()
{
    const QModelIndex at = Grid->currentIndex();
    if (!at.isValid())
        return;
    const int row = at.row();
    // The id is taken before the question is asked, so the deletion does not depend on where the
    // cursor stands afterwards.
    const std::int64_t id = ListCell(Rx, row, "IDTMP").toLongLong();
    // The sign of the id tells the rows apart: -12 is an income on an invoice and is refused here,
    // while 12 goes on to the confirmation.
    if (id < 0) {
        m_ui.tell(this, QStringLiteral("Sterge Operatiune"),
                  QStringLiteral("Aceasta este o incasare la o factura!\rStergeti-o de la butonul Incasari!"),
                  MessageKind::Error);
        return;
    }
    if (!m_ui.ask(this, QStringLiteral("Stergere Operatiune"),
                  QStringLiteral("Doriti sa stergeti ") + ListCell(Rx, row, "DOCJUS").toString() +
                      QStringLiteral(" seria ") + ListCell(Rx, row, "SERIE").toString() +
                      QStringLiteral(" nr.") + ListCell(Rx, row, "NR").toString() +
                      QStringLiteral("\r reprezentand ") + ListCell(Rx, row, "REPREZ").toString() +
                      QStringLiteral(" ?"),
                  MessageKind::Confirmation))
        return;
    DeleteCashDocument(m_services.db(), id);
    Filtreaza();
}

void TRegCasa::FadeButton1Click()
{
    // The slot is public and can be reached without the button, so the callback is checked again.
    // The date fields are settled before their dates are read for the query and the heading.
    if (!m_documents.listCashRegister || !controls::DateField::SettleAll(this))
        return;
    platform::Statement rows = m_services.db().prepare(CashPeriodSql);
    rows.bind(1, Data0->date().toString(Qt::ISODate).toStdString());
    rows.bind(2, Data1->date().toString(Qt::ISODate).toStdString());
    m_documents.listCashRegister(this, Data0->date(), Data1->date(),
                                 QString::fromStdString(formatMoney(m_figures.previous)), rows);
    if (Rx->rowCount() > 0)
        Grid->GoToRow(Rx->rowCount() - 1);
}

} // namespace billing
