/*
 * Turns the dialog's list indexes into a period and decides whether its values can go into a
 * declaration. Months come in as list indexes from 0 and are raised by one for QDate. The checks
 * work on the caller's values, so after a failure the texts already passed are collapsed and the
 * later ones are still as typed.
 */
#include "documents/d394/Period.h"

#include "controls/CnpRules.h"
#include "frame/core/Checks.h"

namespace d394 {

namespace {

// One month on from the first, then a day back: for 2 and 2024 that is 1 March less a day, 29
// February. A month outside 1 to 12 gives an invalid date.
QDate lastDayOf(int month, int year)
{
    return QDate(year, month, 1).addMonths(1).addDays(-1);
}

// The months a declaration of each type spans, less the last one.
int monthsBack(int typeIndex)
{
    switch (static_cast<DeclarationType>(typeIndex)) {
    case DeclarationType::Trimestriala: return 2;
    case DeclarationType::Semestriala: return 5;
    case DeclarationType::Anuala: return 11;
    default: return 0;
    }
}

// Collapses the text in place; true when something is left.
bool filled(QString &text)
{
    text = frame::CollapseSpaces(text);
    return !text.isEmpty();
}

} // namespace

// The letters follow the order of DeclarationType; an index outside the list gives an empty text.
QString TypeLetter(int typeIndex)
{
    static const char *const letters[] = {"L", "T", "S", "A"};
    return typeIndex >= 0 && typeIndex < 4 ? QString::fromLatin1(letters[typeIndex]) : QString();
}

// A quarterly declaration with monthIndex 5 in 2025 goes back two months from 1 June, so it runs
// from 1 April to 30 June.
Period D394Period(int typeIndex, int monthIndex, int year)
{
    const QDate first(year, monthIndex + 1, 1);
    return {first.addMonths(-monthsBack(typeIndex)), lastDayOf(monthIndex + 1, year)};
}

std::optional<Problem> CheckD394Input(DialogValues &v, const QDate &today)
{
    auto fail = [](const char *control, const char *message) {
        return std::optional<Problem>(Problem{QString::fromLatin1(control), QString::fromUtf8(message)});
    };

    bool yearOk = false;
    const int year = v.An.trimmed().toInt(&yearOk);
    const QDate last = yearOk ? lastDayOf(v.Luna + 1, year) : QDate();
    // The period must be over: its last day still fails, the day after passes. A year that is not
    // a number leaves the date invalid and ends here too.
    if (!last.isValid() || today <= last)
        return fail("Luna", "Luna de raportat nu s-a incheiat!");

    switch (static_cast<DeclarationType>(v.Tip_D394)) {
    case DeclarationType::Trimestriala:
        // Indexes 2, 5, 8 and 11 leave 2: March, June, September and December.
        if (v.Luna % 3 != 2)
            return fail("Luna", "Luna trebuie sa fie 03,06,09 sau 12!");
        break;
    case DeclarationType::Semestriala:
        if (v.Luna != 5 && v.Luna != 11)
            return fail("Luna", "Luna trebuie sa fie 06 sau 12!");
        break;
    case DeclarationType::Anuala:
        if (v.Luna != 11)
            return fail("Luna", "Luna trebuie sa fie 12!");
        break;
    case DeclarationType::Lunara: break;
    }

    if (!filled(v.DenR))
        return fail("DenR", "Lipseste Nume reprezentant!");
    if (!filled(v.Functie_reprez))
        return fail("Functie_reprez", "Lipseste Functie reprezentant!");
    if (!filled(v.adresaR))
        return fail("adresaR", "Lipseste Adresa reprezentantului!");

    // Checked on a copy, so v.CUI keeps its text, unlike the preparer's code below.
    QString code = v.CUI;
    if (code.size() < 2 || !frame::CheckCUI(code))
        return fail("CUI", "Cod fiscal incorect!");

    if (v.tip_intocmit) {
        QString preparer = v.cif_intocmit;
        if (!frame::CheckCUI(preparer))
            return fail("cif_intocmit", "Cod fiscal incorect!");
        v.cif_intocmit = preparer;
    } else if (!controls::cnpCorect(v.cif_intocmit, false)) {
        return fail("cif_intocmit", "C.N.P. incorect!");
    }

    if (!filled(v.den_intocmit))
        return fail("den_intocmit", "Lipseste Denumire intocmit!");
    if (!filled(v.calitate_intocmit))
        return fail("calitate_intocmit", "Lipseste Calitate intocmit!");
    // Text that is not a number converts to 0 and fails here too.
    if (v.Caen.trimmed().toLongLong() < 1)
        return fail("Caen", "Cod C.A.E.N. incorect!");
    if (!filled(v.Den))
        return fail("Den", "Lipseste Denumirea!");
    if (!filled(v.Adresa))
        return fail("Adresa", "Lipseste Adresa!");
    if (!filled(v.Telefon))
        return fail("Telefon", "Lipseste Telefonul!");
    return std::nullopt;
}

} // namespace d394
