#include "billing/DistributionChecks.h"

#include "controls/DateTyping.h"
#include "platform/sql/Database.h"

#include <cmath>

namespace billing {

namespace {

std::string iso(QDate date)
{
    return date.toString(Qt::ISODate).toStdString();
}

std::string shown(QDate date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy")).toStdString();
}

QDate dateOf(const platform::Statement &st, int column)
{
    return QDate::fromString(QString::fromStdString(st.toText(column)), Qt::ISODate);
}

// A whole value without decimals, a fractional one as typed.
std::string number(double value)
{
    if (value == std::trunc(value))
        return std::to_string(static_cast<std::int64_t>(value));
    return QString::number(value, 'f', 2).toStdString();
}

} // namespace

// The numbering checks name the column the lookup goes by: every invoice of a service shares
// its series, and a year holds tens of thousands of invoices, while a run's numbers, or the dates
// after a run's date, are few. A "+" keeps the engine from choosing another column, and CROSS
// JOIN from going through the invoices consumer by consumer.

std::optional<InvoiceRef> FindUsedNumber(platform::Database &db, const std::string &series,
                                         std::int64_t first, std::int64_t count, QDate date)
{
    platform::Statement st = db.prepare(
        "SELECT A.NRF, A.DATAF, B.NUMEP FROM Facturi A CROSS JOIN Oameni B ON A.IDOM=B.IDOM "
        "WHERE +A.SERIEF=? AND A.NRF>=? AND A.NRF<? AND +A.DATAF>=? AND +A.DATAF<=? ORDER BY A.NRF LIMIT 1");
    st.bind(1, series).bind(2, first).bind(3, first + count);
    st.bind(4, iso(QDate(date.year(), 1, 1))).bind(5, iso(QDate(date.year(), 12, 31)));
    if (!st.step())
        return std::nullopt;
    return InvoiceRef{series, st.toInt(0), dateOf(st, 1), st.toText(2)};
}

std::optional<InvoiceRef> FindOutOfOrder(platform::Database &db, const std::string &series,
                                         std::int64_t first, QDate date)
{
    const std::string day = iso(date);
    // A lower number dated later in the year: found by the dates after the run's date.
    platform::Statement later =
        db.prepare("SELECT rowid, SERIEF, NRF, DATAF FROM Facturi WHERE +SERIEF=? AND +NRF<? AND DATAF>? AND "
                   "DATAF<=? ORDER BY rowid LIMIT 1");
    later.bind(1, series).bind(2, first).bind(3, day).bind(4, iso(QDate(date.year(), 12, 31)));
    // A higher number dated earlier in the year: found by the numbers after the run's first
    // (bounded above by the largest whole number, so that the range has two ends).
    platform::Statement earlier =
        db.prepare("SELECT rowid, SERIEF, NRF, DATAF FROM Facturi WHERE +SERIEF=? AND NRF>? AND "
                   "NRF<=9223372036854775807 AND +DATAF>=? AND +DATAF<? ORDER BY rowid LIMIT 1");
    earlier.bind(1, series).bind(2, first).bind(3, iso(QDate(date.year(), 1, 1))).bind(4, day);
    // The one a scan of the table would meet first.
    const bool hasLater = later.step();
    const bool hasEarlier = earlier.step();
    if (!hasLater && !hasEarlier)
        return std::nullopt;
    platform::Statement &st =
        !hasEarlier || (hasLater && later.toInt(0) < earlier.toInt(0)) ? later : earlier;
    return InvoiceRef{st.toText(1), st.toInt(2), dateOf(st, 3), {}};
}

std::optional<InvoiceRef> FindInvoiceInMonth(platform::Database &db, std::int64_t idom, QDate date)
{
    // By the month's dates, as the checks before it: a month holds a run or two.
    platform::Statement st =
        db.prepare("SELECT SERIEF, NRF, DATAF FROM Facturi WHERE +IDOM=? AND DATAF>=? AND DATAF<? LIMIT 1");
    const QDate month(date.year(), date.month(), 1);
    st.bind(1, idom).bind(2, iso(month)).bind(3, iso(month.addMonths(1)));
    if (!st.step())
        return std::nullopt;
    return InvoiceRef{st.toText(0), st.toInt(1), dateOf(st, 2), {}};
}

bool CheckDistribution(platform::Database &db, const AdminSettings &settings, const DistributionInput &in,
                       const std::vector<ListedConsumer> &listed, const ListedConsumer *current,
                       const CheckUi &ui)
{
    const DistributionType type = in.type();
    const bool metered = type != DistributionType::Pausal;
    if (listed.empty() || !current) {
        ui.problem(CheckField::List, "Nu aveti nici un platitor in lista!");
        return false;
    }
    if (in.series.empty()) {
        ui.problem(CheckField::SerieF, "Nu ati trecut seria facturii!");
        return false;
    }
    if (in.firstNumber < 1) {
        ui.problem(CheckField::NrF, "Nu ati scris numarul primei facturi!");
        return false;
    }
    if (!controls::dateInRange(in.date)) {
        ui.problem(CheckField::DataF, controls::dateRangeProblem().toStdString());
        return false;
    }
    if (metered && in.newIndex < 0) {
        ui.problem(CheckField::Consum, "indexul nou nu poate fi negativ!");
        return false;
    }
    if (type == DistributionType::Individual && listed.size() > 1) {
        ui.problem(CheckField::List, "Nu pot fi mai multi pe un apometru individual!");
        return false;
    }
    if (metered && in.newIndex < current->IDX &&
        !ui.ask("Adaugare consum",
                "\nIndexul nou este mai mic decat indexul vechi = " + number(current->IDX) +
                    " mc!\n Continuam asa?",
                MessageKind::Warning))
        return false;
    if (MonthsShown(type, settings.ModTarifApa) && !(in.months > 0)) {
        ui.problem(CheckField::NrLuni, "Numar de luni incorect!");
        return false;
    }
    if (listed.size() > 1 &&
        !ui.ask("Distribuire consum",
                "\nDistribuim consumul la cei " + std::to_string(listed.size()) + " beneficiari din tabel?",
                MessageKind::Confirmation))
        return false;

    if (const auto used =
            FindUsedNumber(db, in.series, in.firstNumber, std::int64_t(listed.size()), in.date)) {
        if (!ui.ask("Adaugare Consum",
                    "\nFactura " + in.series + " nr." + std::to_string(used->NRF) + " mai exista la " +
                        used->NUMEP + " din " + shown(used->DATAF) + "!\nCONTINUAM ASA?!",
                    MessageKind::Warning))
            return false;
    }
    if (const auto order = FindOutOfOrder(db, in.series, in.firstNumber, in.date)) {
        if (!ui.ask("Adaugare Consum",
                    "\nExista Factura " + order->SERIEF + " nr." + std::to_string(order->NRF) +
                        " din data de " + shown(order->DATAF) +
                        " !\nNU se respecta ordinea cronologica a facturilor!\nCONTINUAM ASA?",
                    MessageKind::Warning))
            return false;
    }
    if (FindInvoiceInMonth(db, current->IDOM, in.date)) {
        const std::string month = in.date.toString(QStringLiteral("MM.yyyy")).toStdString();
        if (!ui.ask("Adaugare Consum",
                    "\nPentru " + current->NUMEP + " ati mai eliberat o factura in luna " + month +
                        " !\nContinuam asa?",
                    MessageKind::Warning))
            return false;
    }
    return true;
}

} // namespace billing
