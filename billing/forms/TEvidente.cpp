// The records screen over the lists' statements and the receipt and consumer routines.
#include "billing/forms/TEvidente.h"
#include "frame/core/ErrorText.h"

#include "billing/Accounts.h"
#include "billing/CashRegister.h"
#include "billing/ConsumerImport.h"
#include "billing/ConsumerRecord.h"
#include "billing/Receipts.h"
#include "billing/RecordsScreen.h"
#include "billing/forms/ListColumns.h"
#include "billing/forms/TAddChit.h"
#include "billing/forms/TAddConsumator.h"
#include "billing/forms/TAddPlata.h"
#include "controls/TFadeButton.h"
#include "controls/grid/TListGrid.h"
#include "controls/grid/TListGridColumn.h"
#include "frame/core/Services.h"
#include "frame/core/StartupRules.h"
#include "frame/forms/TPreluare.h"
#include "platform/sql/Database.h"
#include "platform/sql/SqlQueryModel.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QVBoxLayout>

namespace billing {

using controls::TFadeButton;
using controls::TListGrid;

namespace {

TFadeButton *button(QWidget *parent, const char *caption, const char *hint = nullptr)
{
    TFadeButton *b = CommandButton(parent, caption, 140);
    if (hint)
        b->setToolTip(QString::fromLatin1(hint));
    return b;
}

// A button of the documents: disabled until its hook is set and the lists allow it.
TFadeButton *documentButton(QWidget *parent, const char *caption, bool connected, const char *hint = nullptr)
{
    // When the hook is not set, the tooltip tells that instead of giving the button's own hint.
    TFadeButton *b = button(parent, caption, connected ? hint : DocumentsNotAvailable);
    // enableDocuments, FxAfterScroll and ShowBalance enable it later, and each of them tests the
    // hook again.
    b->setEnabled(false);
    return b;
}

// Turns a stored ISO date into day.month.year for the log lines; a value that is no date gives an
// empty text.
QString dateText(const QVariant &iso)
{
    return QDate::fromString(iso.toString(), Qt::ISODate).toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// Ox, Fx and Cx are the models of consumers, invoices and receipts, shown by ListGrid3, ListGrid1
// and ListGrid2 in that order. Their queries are not set here but in OpenLists, so the lists are
// empty until that has run.
TEvidente::TEvidente(frame::Services &services, FormUi ui, RecordsDocuments documents, QWidget *parent)
    : QDialog(parent), m_services(services),
      m_importProgress(ui.progress ? ui.progress
                                   : FormUi::DefaultProgress(QStringLiteral("Preluare date..."))),
      m_documents(std::move(documents))
{
    // Moved only here, after the initialisers have looked at ui.progress: the import gets a
    // progress with its own caption when the caller gave none.
    m_ui = FormUi::withDefaults(std::move(ui));
    setWindowTitle(frame::ProgramTitle);
    resize(1240, 860);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Cauta nume:"), this));
    NameSearch = new QLineEdit(this);
    NameSearch->setObjectName(QStringLiteral("NameSearch"));
    NameSearch->setMaxLength(40);
    UpperCaseEntry(NameSearch);
    connect(NameSearch, &QLineEdit::textChanged, this, &TEvidente::NameSearchChange);
    top->addWidget(NameSearch);
    top->addWidget(new QLabel(QStringLiteral("Consumatori afisati :"), this));
    NrConsumatoriL = new QLabel(QStringLiteral("0"), this);
    // Room for any count, so that the search does not move as the count changes.
    NrConsumatoriL->setMinimumWidth(
        NrConsumatoriL->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    top->addWidget(NrConsumatoriL);
    top->addStretch();
    AddConB = button(this, "Adauga");
    ModiConB = button(this, "Modifica");
    StergeConB = button(this, "Sterge");
    top->addWidget(AddConB);
    top->addWidget(ModiConB);
    top->addWidget(StergeConB);
    layout->addLayout(top);

    Ox = new platform::SqlQueryModel(m_services.db(), this);
    // Names the column that CurrentId and LocateId work with, by which the lists return to a row
    // after a new query.
    Ox->setIdColumn(QStringLiteral("IDOM"));
    Fx = new platform::SqlQueryModel(m_services.db(), this);
    Fx->setIdColumn(QStringLiteral("IDFACT"));
    Cx = new platform::SqlQueryModel(m_services.db(), this);
    Cx->setIdColumn(QStringLiteral("IDCHIT"));

    auto *middle = new QHBoxLayout;
    ListGrid3 = ListGrid(this);
    middle->addWidget(ListGrid3, 3);
    auto *sideColumn = new QWidget(this);
    auto *side = new QVBoxLayout(sideColumn);
    side->setContentsMargins(0, 0, 0, 0);
    auto *details = new QGroupBox(this);
    auto *detailsForm = new QGridLayout(details);
    NumeD = new QLabel(details);
    QFont bold = NumeD->font();
    bold.setBold(true);
    NumeD->setFont(bold);
    NumeD->setWordWrap(true);
    // Two lines for the name, whatever the name: the lists around keep their place.
    NumeD->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NumeD->setFixedHeight(2 * QFontMetrics(bold).lineSpacing());
    detailsForm->addWidget(NumeD, 0, 0, 1, 2);
    const char *const detailCaptions[] = {"Serie apometru", "Index curent", "Cota de consum",
                                          "Mod de distribuire", "Are canalizare"};
    // The captions stand in the order of the field names in reopenDetails. A detail added or moved
    // has to change in both places, and the first three rows there are hidden by their position.
    for (int i = 0; i < int(Details.size()); ++i) {
        DetailCaptions[i] = new QLabel(QString::fromLatin1(detailCaptions[i]), details);
        detailsForm->addWidget(DetailCaptions[i], i + 1, 0);
        Details[i] = new QLabel(details);
        detailsForm->addWidget(Details[i], i + 1, 1);
    }
    // As tall with the meter's rows hidden (a flat rate) or with nothing to show (a search that
    // found no one) as with every row: the rows hidden leave their room at the foot, and the
    // lists below do not move.
    detailsForm->setRowStretch(int(Details.size()) + 1, 1);
    side->addWidget(details);
    auto *panel = new QGroupBox(QStringLiteral("Situatia consumatorului"), this);
    auto *figures = new QGridLayout(panel);
    // The five figures take rows 0 to 4, the two buttons rows 5 and 6, and row 7 takes the space
    // left over. Each pair holds the address of a member, through which the loop stores the label
    // it creates.
    int row = 0;
    for (auto [caption, label] :
         {std::pair{"Sold initial", &SoldInitial}, std::pair{"Total facturat", &TotalFacturat},
          std::pair{"Penalitati", &Penalitati}, std::pair{"Total incasat", &TotalIncasat},
          std::pair{"Rest de plata", &RestPlata}}) {
        figures->addWidget(new QLabel(QString::fromLatin1(caption), panel), row, 0);
        *label = new QLabel(QStringLiteral("0.00"), panel);
        (*label)->setAlignment(Qt::AlignRight);
        figures->addWidget(*label, row++, 1);
    }
    SomatieB = documentButton(panel, "Executare silita", bool(m_documents.paymentLetter));
    // The menu exists only with the hook; without it the button stays disabled.
    if (m_documents.paymentLetter) {
        auto *letters = new QMenu(SomatieB);
        for (const auto &item : {std::pair{"Instiintare de plata", PaymentLetter::Notice},
                                 std::pair{"Somatie de plata", PaymentLetter::Demand},
                                 std::pair{"Titlu executoriu", PaymentLetter::Enforcement}}) {
            // Copied by value into the lambda, because the action is triggered long after the list
            // the loop runs over is gone.
            const PaymentLetter letter = item.second;
            connect(letters->addAction(QString::fromLatin1(item.first)), &QAction::triggered, this,
                    [this, letter] { SomatieBClick(letter); });
        }
        SomatieB->SetPopupMenu(letters);
    }
    figures->addWidget(SomatieB, row++, 0, 1, 2);
    DetSitB = documentButton(panel, "Situatie financiara", bool(m_documents.financialStatement));
    figures->addWidget(DetSitB, row++, 0, 1, 2);
    figures->setRowStretch(row, 1);
    side->addWidget(panel, 1);
    // The column beside the consumers as wide and tall for every consumer, for none and for the
    // widest figures: measured once with the longest texts it shows, so that the lists around it
    // never move.
    for (QLabel *value : Details)
        value->setText(QStringLiteral("apometru individual"));
    for (QLabel *figure : {SoldInitial, TotalFacturat, Penalitati, TotalIncasat, RestPlata})
        figure->setText(QStringLiteral("-99999999.99"));
    // Has to come while the sample texts are still in place; the labels are emptied only after
    // both sizes are taken. The width is fixed, so a longer text added to this column needs its
    // sample above as well.
    details->setMinimumHeight(details->sizeHint().height());
    sideColumn->setFixedWidth(sideColumn->sizeHint().width());
    for (QLabel *value : Details)
        value->clear();
    for (QLabel *figure : {SoldInitial, TotalFacturat, Penalitati, TotalIncasat, RestPlata})
        figure->setText(QStringLiteral("0.00"));
    middle->addWidget(sideColumn);
    layout->addLayout(middle, 3);

    auto *invoices = new QHBoxLayout;
    ListGrid1 = ListGrid(this);
    invoices->addWidget(ListGrid1, 1);
    auto *invoiceButtons = new QVBoxLayout;
    ListFactB = documentButton(this, "Listeaza Factura", bool(m_documents.listInvoice));
    XMLB = documentButton(this, "Ro eFactura", bool(m_documents.eInvoice));
    invoiceButtons->addWidget(ListFactB);
    invoiceButtons->addWidget(XMLB);
    invoiceButtons->addStretch();
    invoices->addLayout(invoiceButtons);
    layout->addLayout(invoices, 2);

    auto *receipts = new QHBoxLayout;
    ListGrid2 = ListGrid(this);
    receipts->addWidget(ListGrid2, 1);
    auto *receiptButtons = new QVBoxLayout;
    AddChitB = button(this, "Adauga Incasare", "Incasare noua. Elibereaza chitanta.");
    DelChitB = button(this, "Sterge incasarea");
    ListChitB = documentButton(this, "Listeaza chitanta", bool(m_documents.listReceipt));
    AddChitDB = button(this, "Incasari diverse");
    receiptButtons->addWidget(AddChitB);
    receiptButtons->addWidget(AddChitDB);
    receiptButtons->addWidget(DelChitB);
    receiptButtons->addWidget(ListChitB);
    receiptButtons->addStretch();
    receipts->addLayout(receiptButtons);
    layout->addLayout(receipts, 2);

    connect(AddChitB, &QAbstractButton::clicked, this, &TEvidente::AddChitBClick);
    connect(AddChitDB, &QAbstractButton::clicked, this, &TEvidente::AddChitDBClick);
    connect(DelChitB, &QAbstractButton::clicked, this, &TEvidente::DelChitBClick);
    connect(StergeConB, &QAbstractButton::clicked, this, &TEvidente::StergeConBClick);
    connect(ListFactB, &QAbstractButton::clicked, this, &TEvidente::ListFactBClick);
    connect(XMLB, &QAbstractButton::clicked, this, &TEvidente::XMLBClick);
    connect(ListChitB, &QAbstractButton::clicked, this, &TEvidente::ListChitBClick);
    connect(DetSitB, &QAbstractButton::clicked, this, &TEvidente::DetSitBClick);
    ListGrid3->OnTitleClick = [this](TListGrid *, controls::TListGridColumn *column) { AranjareF(column); };
    connect(AddConB, &QAbstractButton::clicked, this, &TEvidente::AddConBClick);
    connect(ModiConB, &QAbstractButton::clicked, this, &TEvidente::ModiConBClick);
    ListGrid3->OnDblClick = [this](TListGrid *) { ModiConBClick(); };
    // Enter opens the consumer for a change, as a double click does. key is a reference and is
    // zeroed before the dialog opens, so the grid finds no Enter left when this returns.
    ListGrid3->OnKeyDown = [this](TListGrid *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            ModiConBClick();
        }
    };
    // The three dialogs are made once and used again for each entry. The handlers therefore call
    // Preset or Reset before Execute, while TAddPlata clears itself in its own Execute.
    m_addChit = new TAddChit(m_services.settings(), m_ui, this);
    m_addConsumator = new TAddConsumator(m_services, m_ui, this);
    m_addPlata = new TAddPlata(m_services, m_ui, this);
}

QString TEvidente::NrConsumatori() const
{
    return NrConsumatoriL->text();
}

// Gives 0 when the list has no current consumer; the callers take 0 as "none".
std::int64_t TEvidente::currentConsumer() const
{
    const QVariant id = ListGrid3->CurrentId();
    return id.isValid() ? id.toLongLong() : 0;
}

// Can be called again on the same screen: it empties the search, sets all three queries anew and
// ends on the first consumer.
void TEvidente::OpenLists()
{
    // Raised to 1 so that a textChanged from the clearing brings NameSearchChange to 2, where it
    // returns without reading the consumers. Set back to 0 afterwards, whether or not the signal
    // came.
    ++m_searchCount;
    NameSearch->clear();
    m_searchCount = 0;
    m_balanceCount = 0;
    // The statements for the lists take neither name nor consumer as an argument, so both are set
    // through the database before any of the queries runs.
    SetRecordsName(m_services.db(), std::string());
    SetRecordsConsumer(m_services.db(), 0);
    Fx->setQuery(RecordsInvoicesSql());
    Cx->setQuery(RecordsReceiptsSql());
    ListGrid1->setModel(Fx);
    // Connected after setModel, since a view gets a new selection model with a new model.
    // UniqueConnection keeps a second OpenLists from connecting the slot twice when the selection
    // model is still the same.
    connect(ListGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TEvidente::FxAfterScroll, Qt::UniqueConnection);
    SetListColumns(ListGrid1, {{"DATAF", "Data"},
                               {"SERIEF", "Seria"},
                               {"NRF", "Nr."},
                               {"ABONAMENT", "Abonament (lei)"},
                               {"IDX1", "Index curent"},
                               {"CONSUMA", "Consum (mc)"},
                               {"PIERDERE", "Pierderi (mc)"},
                               {"PRETUA", "Pret unitar apa (lei/mc)"},
                               {"PRETUC", "Pret unitar canal (mc)"},
                               {"TOTAL", "Total de plata (lei)"},
                               {"NRLUNI", "Nr. luni"}});
    ListGrid2->setModel(Cx);
    SetListColumns(ListGrid2,
                   // Series, number and payer narrower than their columns' widths, so that the
                   // split of the sum and its total stand in sight on a small screen.
                   {{"DOCJUS", "Document justificativ", -1, 14},
                    {"DATAC", "Data"},
                    {"SERIEC", "Seria", -1, 8},
                    {"NRC", "Nr.", -1, 8},
                    {"PLATITOR", "Platitor", -1, 20},
                    {"RESTANTA", "Restanta", 0},
                    {"SUMA", "Curent", 0},
                    {"PENAL", "Penalitati", 0},
                    {"TOTAL", "TOTAL", -1, 10, true}},
                   {QStringLiteral("Reprezentand")});
    // Set once: the grid takes its columns from it.
    Ox->setKeyedQuery(RecordsConsumerKeysSql(m_sortKey), RecordsConsumerRowSql());
    ListGrid3->setModel(Ox);
    // The number after a caption points into the list of shared headings at the end: 0 puts CONNR
    // under "Contract", 1 puts CISERIA under "C.I.", and -1 stands for no heading. Moving a
    // heading means renumbering its columns.
    SetListColumns(ListGrid3,
                   {{"NUMEP", "Nume si prenume"},
                    {"LOC", "Localitatea"},
                    {"ADRESA", "Adresa"},
                    {"NRPERS", "Numar persoane"},
                    {"CSTOP", "Oprit", 0},
                    {"CONNR", "Numar", 0},
                    {"CONDATAS", "Din data", 0, 10},
                    {"CDATASTOPS", "Data expirarii", 0, 10},
                    {"ROL", "ROL", -1, 0, true},
                    {"CNP", "CNP"},
                    {"CISERIA", "Seria", 1},
                    {"CINR", "Numarul", 1}},
                   {QStringLiteral("Contract"), QStringLiteral("C.I.")});
    connect(ListGrid3->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TEvidente::OxAfterScroll, Qt::UniqueConnection);
    // No consumer to return to, so the list starts on its first row and the details are filled
    // from there.
    showConsumers(QVariant());
}

// The screen opens only when there is something to work on or the user chose to enter consumers by
// hand; a cancelled choice or a failed import returns without showing it.
void TEvidente::OpenRecords()
{
    OpenLists();
    // OpenLists has just cleared the search, so an empty list here is not the result of a filter.
    if (Ox->rowCount() == 0) {
        frame::TPreluare choice(this);
        // Stays so when the choice dialog is closed without a confirmation.
        FirstRun chosen = FirstRun::Cancel;
        if (choice.Execute())
            chosen = choice.RadioButton1()->isChecked()   ? FirstRun::LocalTax
                     : choice.RadioButton2()->isChecked() ? FirstRun::AgriculturalRegister
                                                          : FirstRun::Manual;
        if (!FirstRunImport(chosen))
            return;
    }
    NameSearch->setFocus();
    exec();
}

// Returns whether the screen may open. Manual entry imports nothing and gives true; an import
// gives true only when it went through, after the consumers have been read again.
bool TEvidente::FirstRunImport(FirstRun choice)
{
    if (choice == FirstRun::Cancel)
        return false;
    if (choice == FirstRun::Manual)
        return true;
    const ImportSource source =
        choice == FirstRun::LocalTax ? ImportSource::LocalTax : ImportSource::AgriculturalRegister;
    const QString program = source == ImportSource::LocalTax ? frame::TPreluare::LocalTaxProgram
                                                             : frame::TPreluare::AgriculturalRegisterProgram;
    // The import fails in two ways, both shown to the user: a refusal it returns, with its own
    // title and text, and an exception, shown under the name of the program the data come from.
    try {
        if (const std::optional<ImportRefusal> refusal =
                ImportConsumers(m_services.db(), m_services.settings(), m_services.folders(), source, program,
                                m_importProgress)) {
            m_ui.tell(this, refusal->title, refusal->text, MessageKind::Error);
            return false;
        }
    } catch (const std::exception &error) {
        m_ui.tell(this, QStringLiteral("Import date din ") + program, frame::ErrorText(error),
                  MessageKind::Error);
        return false;
    }
    // The list was read while there were no consumers, so it has to be read again before the
    // screen shows.
    reopenConsumers(QVariant());
    return true;
}

// Runs the consumer statements again, with the sort order in m_sortKey and the name last set by
// SetRecordsName. Only the statement for the keys carries the order.
void TEvidente::reopenConsumers(const QVariant &keepId)
{
    Ox->setKeyedQuery(RecordsConsumerKeysSql(m_sortKey), RecordsConsumerRowSql());
    showConsumers(keepId);
}

void TEvidente::showConsumers(const QVariant &keepId)
{
    // Reads all rows first, so that the count shown is that of the whole list and not of the part
    // read so far.
    Ox->fetchAll();
    NrConsumatoriL->setText(QString::number(Ox->rowCount()));
    // An invalid id, or one the list no longer holds, leads to the first row; an empty list is
    // left without a current row.
    if (!(keepId.isValid() && ListGrid3->LocateId(keepId)) && Ox->rowCount() > 0)
        ListGrid3->GoToRow(0);
    // Called outright because the signal comes only when the current row changes. On an empty
    // list, or when the same row stays current over new data, the details would otherwise keep the
    // old consumer.
    OxAfterScroll();
}

// Refills everything that depends on the current consumer except the balance. The callers follow
// it with ShowBalance, which adds up the rows read here. A valid keepReceipt names the receipt to
// stand on.
void TEvidente::reopenDetails(const QVariant &keepReceipt)
{
    // With no consumer in the list the name and details are emptied, and the type passed on below
    // is 0.
    const int at = ListGrid3->currentIndex().row();
    const bool shown = at >= 0 && Ox->rowCount() > 0;
    NumeD->setText(shown ? ListCell(Ox, at, "NUMEP").toString() : QString());
    // In the order of the captions set in the constructor.
    const char *const detailFields[] = {"SERIEC", "IDX", "COTA", "TIPC", "CANAL"};
    for (int i = 0; i < int(Details.size()); ++i)
        Details[i]->setText(shown ? ListCell(Ox, at, detailFields[i], Qt::DisplayRole).toString()
                                  : QString());
    // When PanelMeterFields gives no value, the three rows stay shown or hidden as they were.
    if (const std::optional<MeterFieldsShown> meter =
            PanelMeterFields(shown ? ListCell(Ox, at, "TIP").toInt() : 0)) {
        // Series and index, then the share.
        for (int i = 0; i < 3; ++i) {
            const bool visible = i < 2 ? meter->meter : meter->share;
            DetailCaptions[i]->setVisible(visible);
            Details[i]->setVisible(visible);
        }
    }
    // Has to come before the two queries, which read the invoices and receipts of the consumer set
    // here. Without a current consumer it sets 0.
    SetRecordsConsumer(m_services.db(), currentConsumer());
    Fx->setQuery(RecordsInvoicesSql());
    Cx->setQuery(RecordsReceiptsSql());
    // All rows are needed, both to find the last one and because ListedBalance sums only what the
    // model has read.
    Fx->fetchAll();
    // On the newest invoice, the one the documents' buttons are mostly wanted for.
    if (Fx->rowCount() > 0)
        ListGrid1->GoToRow(Fx->rowCount() - 1);
    Cx->fetchAll();
    // Returns to the receipt asked for, such as one just saved; otherwise it goes to the last in
    // the list.
    if (!(keepReceipt.isValid() && ListGrid2->LocateId(keepReceipt)) && Cx->rowCount() > 0)
        ListGrid2->GoToRow(Cx->rowCount() - 1);
    const bool hasReceipts = Cx->rowCount() > 0;
    DelChitB->setEnabled(hasReceipts);
    StergeConB->setEnabled(currentConsumer() != 0);
    ModiConB->setEnabled(currentConsumer() != 0);
    AddChitB->setEnabled(currentConsumer() != 0);
    AddChitDB->setEnabled(currentConsumer() != 0);
    enableDocuments();
}

// Sets the document buttons from the hooks and the current rows; the two invoice buttons are left
// to FxAfterScroll, which also runs on its own when the current invoice changes.
void TEvidente::enableDocuments()
{
    const bool consumer = currentConsumer() != 0;
    ListChitB->setEnabled(m_documents.listReceipt && Cx->rowCount() > 0);
    DetSitB->setEnabled(m_documents.financialStatement && consumer);
    // m_balance may still be that of the consumer shown before; ShowBalance sets this button again
    // once the new balance is computed.
    SomatieB->setEnabled(m_documents.paymentLetter && consumer && m_balance.enforcementAllowed);
    FxAfterScroll();
}

void TEvidente::FxAfterScroll()
{
    const bool invoice = ListGrid1->currentIndex().isValid() && Fx->rowCount() > 0;
    ListFactB->setEnabled(m_documents.listInvoice && invoice);
    bool xml = m_documents.eInvoice && invoice;
    // The second hook is optional: without it, having the eInvoice hook and an invoice is enough.
    // When it is set it has the last word, and it also gets the consumer's CNP, which is empty
    // when there is no consumer.
    if (xml && m_documents.eInvoiceEnabled) {
        const int row = ListGrid3->currentIndex().row();
        const bool consumer = row >= 0 && Ox->rowCount() > 0;
        xml = m_documents.eInvoiceEnabled(invoice, consumer,
                                          consumer ? ListCell(Ox, row, "CNP").toString() : QString());
    }
    XMLB->setEnabled(xml);
}

// The order matters: the balance is summed from the invoice and receipt rows that reopenDetails
// has just read for this consumer.
void TEvidente::OxAfterScroll()
{
    reopenDetails(QVariant());
    ShowBalance();
}

// The panel is computed from the rows the lists show, so a move reads each list once and the
// figures always agree with the lists.
Balance TEvidente::ListedBalance() const
{
    // Without a current consumer the balance is an empty one, and the panel shows its figures.
    const int at = ListGrid3->currentIndex().row();
    if (at < 0 || Ox->rowCount() == 0)
        return Balance{};
    // The stop counts as set only when CSTOP holds exactly "X". The date comes from CDATASTOP in
    // ISO form, while the list shows another column, CDATASTOPS.
    const PenaltyStop stop{ListCell(Ox, at, "CSTOP").toString() == QLatin1String("X"),
                           QDate::fromString(ListCell(Ox, at, "CDATASTOP").toString(), Qt::ISODate)};
    std::vector<InvoiceAmount> invoices;
    // The columns are looked up once for all rows. EditRole is asked for to get the stored value
    // and not the text formatted for display.
    const int dataf = ListColumnOf(Fx, "DATAF"), total = ListColumnOf(Fx, "TOTAL");
    for (int r = 0; r < Fx->rowCount(); ++r)
        invoices.push_back(
            {QDate::fromString(Fx->data(Fx->index(r, dataf), Qt::EditRole).toString(), Qt::ISODate),
             storedAmount(Fx->data(Fx->index(r, total), Qt::EditRole).toDouble())});
    // Adds up the current and the overdue part of each receipt and leaves PENAL out: a receipt
    // with RESTANTA 30.00, SUMA 50.00 and PENAL 5.00 adds 80.00.
    Money collected;
    const int suma = ListColumnOf(Cx, "SUMA"), restanta = ListColumnOf(Cx, "RESTANTA");
    for (int r = 0; r < Cx->rowCount(); ++r)
        collected = collected + storedAmount(Cx->data(Cx->index(r, suma), Qt::EditRole).toDouble()) +
                    storedAmount(Cx->data(Cx->index(r, restanta), Qt::EditRole).toDouble());
    // Taken once, so that both dates given to ComputeBalance are the same day even if midnight
    // passes between.
    const QDate today = QDate::currentDate();
    return ComputeBalance(m_services.admin(), storedAmount(ListCell(Ox, at, "REST").toDouble()), invoices,
                          collected, stop, today, today);
}

// Guards against running inside itself. processEvents below can deliver a move to another
// consumer, which comes back here through OxAfterScroll; that inner call only raises the count and
// returns, and the outer loop computes again.
void TEvidente::ShowBalance()
{
    if (++m_balanceCount > 1)
        return;
    do {
        // Set back to 1 on each pass, so that several moves during one pass cost a single
        // repetition: three of them bring the count to 4, and one more pass shows the consumer the
        // list stands on by then.
        m_balanceCount = 1;
        m_balance = ListedBalance();
        SoldInitial->setText(QString::fromStdString(formatMoney(m_balance.opening)));
        TotalFacturat->setText(QString::fromStdString(formatMoney(m_balance.invoiced)));
        Penalitati->setText(QString::fromStdString(formatMoney(m_balance.penalties)));
        TotalIncasat->setText(QString::fromStdString(formatMoney(m_balance.collected)));
        RestPlata->setText(QString::fromStdString(formatMoney(m_balance.restToPay)));
        // Set here as well as in enableDocuments, because only now does m_balance belong to the
        // current consumer.
        SomatieB->setEnabled(m_documents.paymentLetter && currentConsumer() != 0 &&
                             m_balance.enforcementAllowed);
        QCoreApplication::processEvents();
    } while (m_balanceCount > 1);
    // Back to 0, or the next call would count to 2 and return without showing anything.
    m_balanceCount = 0;
}

// Works as ShowBalance does: letters typed while the list is being read are delivered by
// processEvents, raise the count and return. If two more letters arrive during the first pass, the
// list is read once more, with the whole text, and not once for each letter.
void TEvidente::NameSearchChange()
{
    if (++m_searchCount > 1)
        return;
    do {
        m_searchCount = 1;
        // The name has to be set before the list is reopened, as the consumer statements are not
        // given it. The consumer shown stays current if it still matches.
        SetRecordsName(m_services.db(), NameSearch->text().toStdString());
        reopenConsumers(ListGrid3->CurrentId());
        QCoreApplication::processEvents();
    } while (m_searchCount > 1);
    m_searchCount = 0;
}

// Orders the consumers by the column clicked and stays on the same consumer. A column without a
// sort key leaves the order as it is.
void TEvidente::AranjareF(controls::TListGridColumn *column)
{
    if (!column || Ox->rowCount() == 0)
        return;
    const std::optional<std::string> key = SortKeyOfField(column->FieldName.toStdString());
    if (!key)
        return;
    m_sortKey = column->FieldName.toStdString();
    reopenConsumers(ListGrid3->CurrentId());
}

// The consumer is read from the database and not from the list, so the dialog starts from the
// stored name, place, ROL and address. With none found it does nothing.
void TEvidente::AddChitBClick()
{
    const std::int64_t idom = currentConsumer();
    const std::optional<ConsumerRecord> c = LoadConsumer(m_services.db(), idom);
    if (!c)
        return;
    m_addChit->Preset(idom, QString::fromStdString(c->NUMEP), QString::fromStdString(c->LOC),
                      QString::fromStdString(c->ROL), QString::fromStdString(c->ADRESA));
    std::int64_t saved = 0;
    bool print = false;
    // The routine runs while the dialog is still open and hands its results out through saved and
    // print. Both are captured by reference, which holds because Execute returns before they go
    // out of scope.
    const bool ok = m_addChit->Execute([&](const ReceiptInput &in, bool autoList) {
        print = autoList;
        saved = SaveReceipt(m_services.db(), m_services.settings(), m_services.admin(), m_services.log(), in,
                            QDate::currentDate())
                    .IDCHIT;
    });
    if (!ok)
        return;
    // The receipt is saved: a screen that cannot be brought up to date says so as what it is.
    try {
        // Stands the receipts on the one just saved, which the printing below depends on:
        // ListChitBClick takes the current row. When this fails, the method returns without
        // printing, since another receipt could be the current one.
        reopenDetails(QVariant::fromValue<qlonglong>(saved));
        ShowBalance();
    } catch (const std::exception &error) {
        m_ui.tell(this, QStringLiteral("Incasare"),
                  QStringLiteral("Incasarea a fost salvata, dar lista nu poate fi reafisata: ") +
                      frame::ErrorText(error),
                  MessageKind::Warning);
        return;
    }
    if (print && m_documents.listReceipt)
        ListChitBClick();
}

void TEvidente::DelChitBClick()
{
    const QModelIndex at = ListGrid2->currentIndex();
    if (!at.isValid())
        return;
    // Reads the row at each call, so every use has to come before reopenDetails replaces the rows.
    auto text = [&](const char *field) { return ListCell(Cx, at.row(), field).toString(); };
    if (!m_ui.ask(this, QStringLiteral("Stergere Chitanta"),
                  QStringLiteral("\rDoriti sa stergeti chitanta seria ") + text("SERIEC") +
                      QStringLiteral(" nr.") + text("NRC") + QStringLiteral("?"),
                  MessageKind::Confirmation))
        return;
    // Read only for the name in the log; a consumer not found leaves that name empty and does not
    // stop the deletion.
    const std::optional<ConsumerRecord> c = LoadConsumer(m_services.db(), currentConsumer());
    const QDate date = QDate::fromString(text("DATAC"), Qt::ISODate);
    // The deletion and its audit row in one commit.
    platform::Transaction tx = m_services.db().transaction();
    m_services.WriteLog(QStringLiteral("Stergere Chitanta: ") + text("NRC") + QStringLiteral("/") +
                        date.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ") +
                        QString::fromStdString(c ? c->NUMEP : std::string()) + QStringLiteral(" = ") +
                        QString::fromStdString(formatMoney(text("TOTAL").toDouble())) +
                        QStringLiteral(" lei."));
    m_services.db().execute("DELETE FROM Chitante WHERE IDCHIT=?",
                            {std::int64_t(text("IDCHIT").toLongLong())});
    // Commit comes before the lists are read again, so that the screen shows what is stored.
    tx.commit();
    reopenDetails(QVariant());
    ShowBalance();
}

// Takes an income that is not a consumption receipt, through the cash dialog in its income mode.
// The dialog calls AddOtherIncome with this consumer's id and stays open if the document is
// refused.
void TEvidente::AddChitDBClick()
{
    const std::int64_t idom = currentConsumer();
    const std::optional<ConsumerRecord> c = LoadConsumer(m_services.db(), idom);
    if (!c)
        return;
    if (!m_addPlata->Execute(false, [&](const CashDocument &doc) {
            AddOtherIncome(m_services.db(), m_services.settings(), m_services.log(), idom, doc);
        }))
        return;
    // The income is already saved at this point; the hook only decides whether a receipt is made
    // out for it.
    if (!m_documents.otherIncomeReceipt)
        return;
    // The document as saved, with its texts collapsed, while the consumer's data are those read
    // before the dialog opened.
    const CashDocument &doc = m_addPlata->Document();
    OtherIncomeReceipt receipt;
    receipt.IDOM = idom;
    receipt.ROL = QString::fromStdString(c->ROL);
    receipt.CNP = QString::fromStdString(c->CNP);
    receipt.NUMEP = QString::fromStdString(c->NUMEP);
    receipt.ADRESA = QString::fromStdString(c->ADRESA);
    receipt.LOC = QString::fromStdString(c->LOC);
    receipt.SERIEC = QString::fromStdString(doc.SERIE);
    receipt.NRC = doc.NR;
    receipt.DATA = doc.DATAR;
    receipt.purpose = QString::fromStdString(doc.REPREZ);
    receipt.amount = doc.amount;
    m_documents.otherIncomeReceipt(this, receipt);
}

// Reset clears what an earlier change left in the shared dialog. The list then moves to the new
// consumer, or to its first row when the name searched for leaves the new one out.
void TEvidente::AddConBClick()
{
    m_addConsumator->Reset();
    std::int64_t added = 0;
    if (!m_addConsumator->Execute(QStringLiteral("Adaugare Consumator"), [&](const ConsumerRecord &c) {
            added = AddConsumer(m_services.db(), m_services.settings(), m_services.log(), c);
        }))
        return;
    reopenConsumers(QVariant::fromValue<qlonglong>(added));
}

void TEvidente::ModiConBClick()
{
    // On an empty list there is no consumer to change.
    const std::optional<ConsumerRecord> c = LoadConsumer(m_services.db(), currentConsumer());
    if (!c)
        return;
    // Reset comes first, as Fill is meant for a cleared dialog.
    m_addConsumator->Reset();
    m_addConsumator->Fill(*c);
    if (!m_addConsumator->Execute(QStringLiteral("Modificare Consumator"),
                                  [&](const ConsumerRecord &changed) {
                                      ChangeConsumer(m_services.db(), m_services.log(), changed);
                                  }))
        return;
    // The consumer is found again by id, because a changed name can give it another place in the
    // order. If the search no longer lets it through, the list goes to its first row.
    reopenConsumers(QVariant::fromValue<qlonglong>(c->IDOM));
}

void TEvidente::StergeConBClick()
{
    const std::int64_t idom = currentConsumer();
    const std::optional<ConsumerRecord> c = LoadConsumer(m_services.db(), idom);
    if (!c)
        return;
    if (!m_ui.ask(this, QStringLiteral("Stergere Consumator"),
                  QStringLiteral("Doriti sa-l stergeti pe ") + QString::fromStdString(c->NUMEP) +
                      QStringLiteral(" cu toata evidenta lui ?"),
                  MessageKind::Confirmation))
        return;
    // The list returns to the consumer that followed, or to its first row after the last one.
    const int row = ListGrid3->currentIndex().row();
    QVariant next;
    // Taken before the deletion, while the rows are still there. Column 0 has to hold the IDOM, as
    // the value is used as an id afterwards. From row 3 the list returns to the consumer of row 4;
    // from the last row next stays invalid, which means the first row.
    if (row + 1 < Ox->rowCount())
        next = Ox->data(Ox->index(row + 1, 0));
    DeleteConsumer(m_services.db(), m_services.log(), idom);
    reopenConsumers(next);
}

// The listing is logged only when the hook returns true. The hook and the row are tested here too,
// not only when the button is enabled.
void TEvidente::ListFactBClick()
{
    const QModelIndex at = ListGrid1->currentIndex();
    if (!m_documents.listInvoice || !at.isValid())
        return;
    const std::int64_t idfact = ListCell(Fx, at.row(), "IDFACT").toLongLong();
    if (!m_documents.listInvoice(this, idfact))
        return;
    const std::optional<ConsumerRecord> c = LoadConsumer(m_services.db(), currentConsumer());
    m_services.WriteLog(QStringLiteral("Listare factura: ") + ListCell(Fx, at.row(), "NRF").toString() +
                        QStringLiteral("/") + dateText(ListCell(Fx, at.row(), "DATAF")) +
                        QStringLiteral(" - ") + QString::fromStdString(c ? c->NUMEP : std::string()));
}

// Hands over the id of the current invoice and writes no log line of its own.
void TEvidente::XMLBClick()
{
    const QModelIndex at = ListGrid1->currentIndex();
    if (m_documents.eInvoice && at.isValid())
        m_documents.eInvoice(this, ListCell(Fx, at.row(), "IDFACT").toLongLong());
}

// Also called by AddChitBClick right after a save, so it prints whichever receipt the list stands
// on. As with the invoices, only a listing the hook confirms is logged.
void TEvidente::ListChitBClick()
{
    const QModelIndex at = ListGrid2->currentIndex();
    if (!m_documents.listReceipt || !at.isValid())
        return;
    if (!m_documents.listReceipt(this, ListCell(Cx, at.row(), "IDCHIT").toLongLong()))
        return;
    const std::optional<ConsumerRecord> c = LoadConsumer(m_services.db(), currentConsumer());
    m_services.WriteLog(QStringLiteral("Listare Chitanta: ") + ListCell(Cx, at.row(), "NRC").toString() +
                        QStringLiteral("/") + dateText(ListCell(Cx, at.row(), "DATAC")) +
                        QStringLiteral(" - ") + QString::fromStdString(c ? c->NUMEP : std::string()));
}

void TEvidente::DetSitBClick()
{
    if (m_documents.financialStatement && currentConsumer() != 0)
        m_documents.financialStatement(this, currentConsumer());
}

void TEvidente::SomatieBClick(PaymentLetter letter)
{
    if (!m_documents.paymentLetter || currentConsumer() == 0)
        return;
    // The letter takes the figures the panel shows.
    const PanelFigures panel{frame::Money::fromText(Penalitati->text()).value_or(frame::Money()),
                             frame::Money::fromText(RestPlata->text()).value_or(frame::Money())};
    // A result other than 0 is the id of an invoice, and the invoice list moves to it; 0 leaves
    // the list where it is.
    const std::int64_t stopped = m_documents.paymentLetter(this, letter, currentConsumer(), panel);
    if (stopped != 0)
        ListGrid1->LocateId(QVariant::fromValue<qlonglong>(stopped));
}

} // namespace billing
