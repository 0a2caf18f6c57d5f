// IBAN and fiscal-code checks, amounts in words, rounding and text cleaning.
#include "frame/core/Checks.h"

#include "FrameTest.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace frame;

namespace {

// Pins down the text and number helpers with tables of inputs and expected results, needing no
// database or folders. CheckIBAN and CheckCUI return a verdict and also rewrite their arguments,
// so their tests compare both the result and what is left in the variables. The other helpers are
// judged by their return value alone.
TEST(Checks, IbanCleanedCheckedAndItsBankNamed)
{
    struct Case
    {
        const char *input;
        const char *cleaned;
        bool valid;
        const char *bank;
    };
    // A bank can be named for a failing IBAN: RO67 differs from the valid RO71 only in its check
    // digits and still yields the bank. Wrong length, country or non-digit check digits leave the
    // name empty. An unknown bank code, as in the first row, does not make an IBAN invalid.
    const Case cases[] = {
        {"ro49 aaaa 1b31 0075 9384 0000", "RO49AAAA1B31007593840000", true, ""},
        {"RO71BTRL01301205S36917XX", "RO71BTRL01301205S36917XX", true, "BANCA TRANSILVANIA SA"},
        {"RO67BTRL01301205S36917XX", "RO67BTRL01301205S36917XX", false, "BANCA TRANSILVANIA SA"},
        {"RO-71-btrl-01301205S36917XX", "RO71BTRL01301205S36917XX", true, "BANCA TRANSILVANIA SA"},
        {"RO71BTRL01301205S36917X", "RO71BTRL01301205S36917X", false, ""},   // 23 characters
        {"DE71BTRL01301205S36917XX", "DE71BTRL01301205S36917XX", false, ""}, // not Romanian
        {"ROA1BTRL01301205S36917XX", "ROA1BTRL01301205S36917XX", false, ""}, // check digits not digits
        {"", "", false, ""},
    };
    for (const Case &c : cases) {
        QString iban = QString::fromUtf8(c.input);
        // Starts non-empty to prove that CheckIBAN overwrites the name even when it finds none.
        QString bank = QStringLiteral("stale");
        EXPECT_EQ(CheckIBAN(iban, bank), c.valid) << c.input;
        EXPECT_EQ(iban, QString::fromUtf8(c.cleaned)) << c.input;
        EXPECT_EQ(bank, QString::fromUtf8(c.bank)) << c.input;
    }
}

TEST(Checks, FiscalCodeCheckDigitAndCleanedArgument)
{
    struct Case
    {
        const char *input;
        bool valid;
        const char *after;
    };
    // The cleaned code is left in the argument even on failure, so "RO" alone becomes empty. Some
    // rows fail for reasons other than the check digit: 2147483648 has a fitting one (weighted sum
    // 146, 1460 mod 11 = 8) but is one above the largest signed 32-bit value, and all zeros is
    // refused too.
    const Case cases[] = {
        {"18547290", true, "18547290"},
        {"RO 18547290", true, "18547290"},
        {" RO18547290 ", true, "18547290"},
        {"18547291", false, "18547291"},
        {"ro18547290", false, "ro18547290"}, // only capital RO is a prefix
        {"12345678901", false, "12345678901"},
        {"12", false, "12"},
        {"0000000", false, "0000000"},
        {"2147483648", false, "2147483648"},
        {"1", false, "1"},
        {"18547A90", false, "18547A90"},
        {"RO", false, ""},
    };
    for (const Case &c : cases) {
        QString code = QString::fromUtf8(c.input);
        EXPECT_EQ(CheckCUI(code), c.valid) << c.input;
        EXPECT_EQ(code, QString::fromUtf8(c.after)) << c.input;
    }
}

TEST(Checks, AmountsInWords)
{
    // Amounts come as text. A missing part counts as zero, a single decimal means tens (".5" is 50
    // bani), and decimals past the second are dropped, not rounded: 7.129 gives 12 bani.
    const std::pair<const char *, const char *> cases[] = {
        {"123.45", "unasutadouazecisitrei lei si patruzecisicinci bani"},
        {"2.00", "doi lei si zero bani"},
        {"21.01", "douazecisiunu lei si unu bani"},
        {"1000.50", "unamii lei si cincizeci bani"},
        {"", "zero lei si zero bani"},
        {".5", "zero lei si cincizeci bani"},
        {"7.129", "sapte lei si doisprezece bani"},
        {"1", "unu lei si zero bani"},
        {"12.11", "doisprezece lei si unsprezece bani"},
        {"17.10", "saptesprezece lei si zece bani"},
        {"2002.02", "douamiidoi lei si doi bani"},
        {"1234567.89",
         "unamilioanedouasutetreizecisipatrumiicincisutesasezecisisapte lei si optzecisinoua bani"},
        {"1000000000", "unamiliarde lei si zero bani"},
        {"200", "douasute lei si zero bani"},
    };
    for (const auto &[amount, words] : cases)
        EXPECT_EQ(AmountInWords(QString::fromUtf8(amount)), QString::fromUtf8(words)) << amount;
}

TEST(Checks, RoundHalfUpIsSymmetric)
{
    // Halves go away from zero on both sides: -2.5 gives -3, where floor(x + 0.5) would give -2.
    const std::pair<double, std::int32_t> cases[] = {
        {2.5, 3}, {2.49, 2}, {0, 0}, {0.5, 1}, {-1.2, -1}, {-2.5, -3}, {-2.49, -2}, {7, 7}, {-0.4, 0},
    };
    for (const auto &[x, expected] : cases)
        EXPECT_EQ(RoundHalfUp(x), expected) << x;
}

TEST(Checks, FilterJoiningAndBlankCollapsing)
{
    // Outer blanks are dropped and " AND " goes between adjoining conditions; a blank filter stays
    // empty, with no stray AND.
    EXPECT_EQ(JoinFilter(" (A=1)(B=2)(C=3) "), "(A=1) AND (B=2) AND (C=3)");
    EXPECT_EQ(JoinFilter("(A=1)"), "(A=1)");
    EXPECT_EQ(JoinFilter("   "), "");
    EXPECT_EQ(CollapseSpaces("  Apa   Nova  SRL "), "Apa Nova SRL");
    EXPECT_EQ(CollapseSpaces("   "), "");
}

} // namespace
