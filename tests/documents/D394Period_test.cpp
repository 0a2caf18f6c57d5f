// The period of a declaration and the dialog's checks, without the dialog.
#include "D394_fixture.h"
#include "documents/d394/Period.h"
#include "frame/core/Checks.h"

#include <gtest/gtest.h>

#include <functional>

using namespace d394;
using d394test::withCheckDigit;

namespace {

// Tests the period arithmetic and the input checks on plain values, with no window or store. The
// current day is passed in, so the fixed 1 April 2026 keeps results independent of the clock and
// makes March 2026 the newest month that is over. CheckD394Input returns the first problem, or
// nothing, and also tidies the values it is given, which is why the tests work on their own copies
// of acceptedValues.
const QDate kToday(2026, 4, 1);

} // namespace

TEST(D394Period, TypeAndMonth)
{
    struct Case
    {
        int type, month, year;
        QDate from, to;
    };
    // Month counts from 0 and is the last month of the period; type 0 is a month, 1 a quarter, 2 a
    // half-year, 3 a year. So {1, 5, 2026} ends in June and starts two months earlier, on 1 April.
    // February 2024 checks the leap day.
    const Case cases[] = {
        {0, 2, 2026, {2026, 3, 1}, {2026, 3, 31}},   {1, 5, 2026, {2026, 4, 1}, {2026, 6, 30}},
        {2, 11, 2025, {2025, 7, 1}, {2025, 12, 31}}, {3, 11, 2025, {2025, 1, 1}, {2025, 12, 31}},
        {0, 1, 2024, {2024, 2, 1}, {2024, 2, 29}},   {1, 2, 2026, {2026, 1, 1}, {2026, 3, 31}},
    };
    for (const Case &c : cases) {
        const Period p = D394Period(c.type, c.month, c.year);
        EXPECT_EQ(p.from, c.from) << c.type << " " << c.month;
        EXPECT_EQ(p.to, c.to) << c.type << " " << c.month;
    }
    EXPECT_EQ(TypeLetter(0) + TypeLetter(1) + TypeLetter(2) + TypeLetter(3), "LTSA");
}

TEST(D394Period, EachCheckFailingAlone)
{
    // Some cases below index into these two codes, so an empty one has to stop the test here.
    ASSERT_FALSE(d394test::acceptedValues().CUI.isEmpty());
    ASSERT_FALSE(d394test::acceptedValues().cif_intocmit.isEmpty());
    DialogValues good = d394test::acceptedValues();
    EXPECT_FALSE(CheckD394Input(good, kToday).has_value());
    struct Case
    {
        const char *control;
        const char *message;
        std::function<void(DialogValues &)> spoil;
    };
    // The wrong-type cases use January or March, both already over, so only the rule about the
    // type can fail. The altered digits are swapped for a different one, which makes the check
    // digit wrong whatever it was.
    const Case cases[] = {
        {"Luna", "Luna de raportat nu s-a incheiat!", [](DialogValues &v) { v.Luna = 3; }},
        {"Luna", "Luna trebuie sa fie 03,06,09 sau 12!", [](DialogValues &v) { v.Tip_D394 = 1, v.Luna = 0; }},
        {"Luna", "Luna trebuie sa fie 06 sau 12!", [](DialogValues &v) { v.Tip_D394 = 2, v.Luna = 2; }},
        {"Luna", "Luna trebuie sa fie 12!", [](DialogValues &v) { v.Tip_D394 = 3, v.Luna = 2; }},
        {"DenR", "Lipseste Nume reprezentant!", [](DialogValues &v) { v.DenR = "   "; }},
        {"Functie_reprez", "Lipseste Functie reprezentant!", [](DialogValues &v) { v.Functie_reprez = ""; }},
        {"adresaR", "Lipseste Adresa reprezentantului!", [](DialogValues &v) { v.adresaR = " "; }},
        {"CUI", "Cod fiscal incorect!", [](DialogValues &v) { v.CUI = "7"; }},
        {"CUI", "Cod fiscal incorect!",
         [](DialogValues &v) { v.CUI[v.CUI.size() - 1] = v.CUI.back() == '0' ? '1' : '0'; }},
        {"cif_intocmit", "Cod fiscal incorect!", [](DialogValues &v) { v.tip_intocmit = true; }},
        {"cif_intocmit", "C.N.P. incorect!",
         [](DialogValues &v) { v.cif_intocmit[12] = v.cif_intocmit[12] == '0' ? '1' : '0'; }},
        {"den_intocmit", "Lipseste Denumire intocmit!", [](DialogValues &v) { v.den_intocmit = ""; }},
        {"calitate_intocmit", "Lipseste Calitate intocmit!",
         [](DialogValues &v) { v.calitate_intocmit = ""; }},
        {"Caen", "Cod C.A.E.N. incorect!", [](DialogValues &v) { v.Caen = "0"; }},
        {"Den", "Lipseste Denumirea!", [](DialogValues &v) { v.Den = ""; }},
        {"Adresa", "Lipseste Adresa!", [](DialogValues &v) { v.Adresa = ""; }},
        {"Telefon", "Lipseste Telefonul!", [](DialogValues &v) { v.Telefon = "  "; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // Fresh values each time: both the spoiling and the check change them.
        DialogValues v = d394test::acceptedValues();
        c.spoil(v);
        const auto problem = CheckD394Input(v, kToday);
        // A fatal check, because the next lines dereference the result.
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->control.toStdString(), c.control);
        EXPECT_EQ(problem->message.toStdString(), c.message);
    }
}

TEST(D394Period, TheMonthIsOverOnlyFromTheFirstOfTheNext)
{
    DialogValues v = d394test::acceptedValues();
    // The last day of the month still counts as not over.
    EXPECT_TRUE(CheckD394Input(v, QDate(2026, 3, 31)).has_value());
    EXPECT_FALSE(CheckD394Input(v, QDate(2026, 4, 1)).has_value());
}

TEST(D394Period, TextsCollapsedAndPreparerCodeNormalised)
{
    DialogValues v = d394test::acceptedValues();
    const QString firm = withCheckDigit("1854729", false);
    v.tip_intocmit = true;
    v.cif_intocmit = " RO" + firm + " ";
    v.DenR = "  IONESCU   ANA ";
    // Sets the form value and keeps a copy, so the last line can tell that the prefix was left in
    // place.
    const QString declarantCode = v.CUI = "RO" + firm;
    EXPECT_FALSE(CheckD394Input(v, kToday).has_value());
    // The preparer's code, unlike the declarant's, is rewritten in the caller's values: blanks and
    // the RO prefix are gone.
    EXPECT_EQ(v.cif_intocmit, firm);
    EXPECT_EQ(v.DenR, "IONESCU ANA");
    EXPECT_EQ(v.CUI, declarantCode) << "the declarant's code is checked on a copy";
}
