// Receipts: numbering, checks and the saving routine that the receipt dialog and
// quenta-billing share.
#include "billing/Receipts.h"

#include "billing/Accounts.h"
#include "controls/DateTyping.h"
#include "frame/core/AuditLog.h"
#include "frame/core/Checks.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"

namespace billing {

namespace {

const QString Const = QStringLiteral("CONST");
// Both the document name and the fixed series of a card receipt, so changing it changes what is
// stored in SERIEC too.
const char *const CardSeries = "CARD BANCAR";

} // namespace

// The SQL counterpart of ReceiptDocument, for queries that have a TIP column; the texts and codes
// must stay in step with ReceiptCode. An unknown code reads as CHITANTA here.
const char *const ReceiptDocumentSql =
    "CASE TIP WHEN 'O' THEN 'ORDIN DE PLATA' WHEN 'B' THEN 'CARD BANCAR' ELSE 'CHITANTA' END";

// The letter stored in TIP. DuplicateReceipt and ReceiptDocumentSql spell these letters out in
// their SQL, so a change here has to be made there as well.
char ReceiptCode(ReceiptKind kind)
{
    switch (kind) {
    case ReceiptKind::OrdinDePlata: return 'O';
    case ReceiptKind::CardBancar: return 'B';
    case ReceiptKind::Chitanta: break;
    }
    return 'C';
}

// The inverse of ReceiptCode. An unknown letter gives no kind, where the SQL text falls back to
// CHITANTA.
std::optional<ReceiptKind> ReceiptKindOfCode(char code)
{
    switch (code) {
    case 'C': return ReceiptKind::Chitanta;
    case 'O': return ReceiptKind::OrdinDePlata;
    case 'B': return ReceiptKind::CardBancar;
    default: return std::nullopt;
    }
}

const char *ReceiptDocument(ReceiptKind kind)
{
    switch (kind) {
    case ReceiptKind::OrdinDePlata: return "ORDIN DE PLATA";
    case ReceiptKind::CardBancar: return CardSeries;
    case ReceiptKind::Chitanta: break;
    }
    return "CHITANTA";
}

// Only reads the counters; they move in AdvanceReceiptCounters when a receipt is saved, so a
// proposal that is dropped uses up no number.
ReceiptNumbering ProposeReceiptNumber(const frame::SettingsStore &store, ReceiptKind kind)
{
    ReceiptNumbering n;
    switch (kind) {
    case ReceiptKind::Chitanta:
        n.series = store.ReadSharedIni(Const, QStringLiteral("SERIEC")).toStdString();
        n.number = store.ReadIndex(QStringLiteral("NRC"));
        break;
    // A payment order has no counter, so series and number keep their defaults.
    case ReceiptKind::OrdinDePlata: n.autoListShown = false; break;
    case ReceiptKind::CardBancar:
        n.series = CardSeries;
        n.seriesEditable = false;
        n.number = store.ReadIndex(QStringLiteral("NRB"));
        break;
    }
    return n;
}

// The next number follows the one really used, not the old counter: saving number 500 proposes
// 501, even if 20 had been proposed. A payment order moves nothing, and a card receipt leaves
// SERIEC alone because its series is fixed.
void AdvanceReceiptCounters(frame::SettingsStore &store, ReceiptKind kind, const std::string &series,
                            std::int64_t number)
{
    if (kind == ReceiptKind::Chitanta) {
        store.WriteSharedIni(Const, QStringLiteral("SERIEC"), QString::fromStdString(series));
        store.WriteIndex(QStringLiteral("NRC"), number + 1);
    } else if (kind == ReceiptKind::CardBancar) {
        store.WriteIndex(QStringLiteral("NRB"), number + 1);
    }
}

// The base is initialised first and copies the text, so moving the problem into the member
// afterwards loses nothing.
ReceiptRefused::ReceiptRefused(ReceiptProblem problem)
    : std::runtime_error(problem.text), m_problem(std::move(problem))
{
}

// Normalises the input in place while checking it and returns the first problem found. The caller
// must go on with the changed input, since those are the values that passed.
std::optional<ReceiptProblem> CheckReceipt(ReceiptInput &in)
{
    CollapseInPlace(in.series);
    // Whatever number was typed for a payment order becomes 0, and a card receipt always takes the
    // fixed series; a payment order's series stays as typed and may be empty.
    if (in.kind == ReceiptKind::OrdinDePlata) {
        in.number = 0;
    } else if (in.kind == ReceiptKind::CardBancar) {
        in.series = CardSeries;
    }
    if (in.kind == ReceiptKind::Chitanta) {
        if (in.series.empty())
            return ReceiptProblem{ReceiptField::SerieC, "Nu ati scris Seria chitantei!"};
        if (in.number < 1)
            return ReceiptProblem{ReceiptField::NrC, "Nu ati scris Numarul chitantei!"};
    }
    // Measured after the blanks are collapsed, so doubled blanks do not count towards the width.
    if (auto problem = TextProblem(in.series, ReceiptSeriesWidth))
        return ReceiptProblem{ReceiptField::SerieC, *problem};
    CollapseInPlace(in.payer);
    if (in.payer.empty())
        return ReceiptProblem{ReceiptField::Platitor, "Nu ati scris Platitorul!"};
    if (auto problem = TextProblem(in.payer, ReceiptPayerWidth))
        return ReceiptProblem{ReceiptField::Platitor, *problem};
    // The lower bound also refuses zero and negative amounts.
    if (in.amount < Money::fromUnits(100))
        return ReceiptProblem{ReceiptField::Suma, "Suma incorecta!"};
    if (!in.date.isValid())
        return ReceiptProblem{ReceiptField::DataC, "Data incorecta!"};
    if (!controls::dateInRange(in.date))
        return ReceiptProblem{ReceiptField::DataC, controls::dateRangeProblem().toStdString()};
    return std::nullopt;
}

// A number may repeat in another year or another series, and only rows of TIP C count. Returns the
// payer of the receipt found, for the message; `except` leaves one receipt out, so that it does
// not clash with itself.
std::optional<std::string> DuplicateReceipt(platform::Database &db, const std::string &series,
                                            std::int64_t number, QDate date,
                                            std::optional<std::int64_t> except)
{
    // The year is compared on the stored ISO date, as a date.
    platform::Statement st = db.prepare("SELECT PLATITOR FROM Chitante WHERE SERIEC=? AND NRC=? AND "
                                        "strftime('%Y', DATAC)=? AND TIP='C' AND IDCHIT<>?");
    st.bind(1, series);
    st.bind(2, number);
    // Bound as text because strftime returns text, and SQLite does not find a text equal to a
    // whole number.
    st.bind(3, date.toString(QStringLiteral("yyyy")).toStdString());
    // With no receipt to leave out, -1 is bound, which excludes only a row with that very id.
    st.bind(4, except.value_or(-1));
    if (!st.step())
        return std::nullopt;
    return st.toText(0);
}

std::string DuplicateReceiptMessage(const std::string &series, std::int64_t number, const std::string &payer)
{
    return "Chitanta cu seria " + series + " Nr." + std::to_string(number) + " exista si la " + payer + "!";
}

// SaveReceipt passes the consumer's NUMEP as the name, not the payer typed on the receipt. For a
// payment order the number shown is 0, as CheckReceipt set it.
std::string ReceiptAddedAction(ReceiptKind kind, std::int64_t number, QDate date, const std::string &name,
                               double total)
{
    return std::string("Adaugare ") + ReceiptDocument(kind) + ": " + std::to_string(number) + "/" +
           date.toString(QStringLiteral("dd.MM.yyyy")).toStdString() + " - " + name + " = " +
           formatMoney(total) + " lei.";
}

// Takes the input by value, so the normalising in CheckReceipt does not reach the caller's copy.
// The checks on typed values come before the transaction, those that need the database inside it;
// both refuse by throwing ReceiptRefused, before anything is written.
SavedReceipt SaveReceipt(platform::Database &db, frame::SettingsStore &store, const AdminSettings &settings,
                         frame::AuditLog &log, ReceiptInput in, QDate today)
{
    if (auto problem = CheckReceipt(in))
        throw ReceiptRefused(*problem);
    SavedReceipt saved;
    std::string name;
    {
        platform::Transaction tx = db.transaction();
        {
            platform::Statement st = db.prepare("SELECT NUMEP FROM Oameni WHERE IDOM=?");
            st.bind(1, in.IDOM);
            if (!st.step())
                throw ReceiptRefused(
                    {ReceiptField::Consumer, "Nu exista consumatorul " + std::to_string(in.IDOM) + "!"});
            name = st.toText(0);
        }
        // The other kinds are not compared: payment orders all carry the number 0, and the lookup
        // sees TIP C only.
        if (in.kind == ReceiptKind::Chitanta) {
            if (auto payer = DuplicateReceipt(db, in.series, in.number, in.date))
                throw ReceiptRefused(
                    {ReceiptField::NrC, DuplicateReceiptMessage(in.series, in.number, *payer)});
        }
        const std::optional<ConsumerAccount> account = LoadAccount(db, in.IDOM);
        const Balance balance = ComputeBalance(settings, account->REST, account->invoices, account->collected,
                                               account->stop, in.date, today);
        // Divides the payment into penalty, current and arrears from the balance computed for the
        // receipt's date.
        saved.split = SplitPayment(settings, balance.unpaid, !account->invoices.empty(), toDouble(in.amount));
        saved.IDCHIT = store.NextID(QStringLiteral("IDCHIT"));
        // SUMA receives only the current part; the whole payment is PENAL + SUMA + RESTANTA.
        db.execute(
            "INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC, SERIEC, DATAC, PLATITOR, PENAL, SUMA, RESTANTA) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {in.IDOM, saved.IDCHIT, std::string(1, ReceiptCode(in.kind)), in.number, in.series,
             in.date.toString(Qt::ISODate).toStdString(), in.payer, saved.split.penalty, saved.split.current,
             saved.split.arrears});
        // The counters and the audit row land in the receipt's own commit: once it is saved the
        // next number is proposed, and a receipt reported as not saved left no trace to pay twice.
        AdvanceReceiptCounters(store, in.kind, in.series, in.number);
        // Added up from the three parts as stored, so the audit text agrees with the row: parts of
        // 10, 25 and 5 give 40.
        saved.total = toDouble(storedAmount(saved.split.penalty) + storedAmount(saved.split.current) +
                               storedAmount(saved.split.arrears));
        log.WriteLog(QString::fromStdString(ReceiptAddedAction(in.kind, in.number, in.date, name, saved.total)));
        tx.commit();
    }
    return saved;
}

} // namespace billing
