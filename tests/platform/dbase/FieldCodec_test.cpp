// Field bytes to values and back: rounding of amounts, widths, dates, logicals, code pages.
#include "platform/dbase/CodePage.h"
#include "platform/dbase/DbfTable.h"
#include "platform/dbase/FieldCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace platform;

namespace {

// Checks both directions of the field conversion, value to fixed-width bytes and bytes to value,
// together with the code page tables they rest on. The helpers fix the code page to cp1250 and the
// table name to T.dbf, so a test supplies just a field description and a value, then compares the
// bytes, the decoded value or the error message. Writing is strict and throws DbfError for what a
// field cannot hold, while reading turns damaged numbers, dates and logicals into an empty value.
// The last tests call the code page functions and the number scanner directly.
const CodePage &cp1250()
{
    return CodePage::get(CodePage::Id::Cp1250);
}

// Returns exactly the field's width in bytes, so expected strings must include the padding.
std::string encode(const DbfField &field, const DbfValue &value)
{
    // The '#' filler makes a byte that encodeField leaves untouched show up in the comparison; a
    // filler of blanks would pass for padding.
    std::string out(static_cast<std::size_t>(field.length), '#');
    encodeField(field, value, cp1250(), out.data(), "T.dbf");
    return out;
}

DbfValue decode(const DbfField &field, const std::string &bytes)
{
    return decodeField(field, bytes.data(), cp1250());
}

// An empty result means the write succeeded, which is how the tests check values that just fit. An
// exception other than DbfError is not caught and fails the test.
std::string errorOf(const DbfField &field, const DbfValue &value)
{
    try {
        encode(field, value);
    } catch (const DbfError &error) {
        return error.what();
    }
    return {};
}

} // namespace

// Amounts are rounded half away from zero on the decimal text of the value, not its binary
// approximation (2.675 is 2.67499999... in binary and must still give 2.68).
TEST(FieldCodec, NumbersRoundHalfAwayFromZeroOnTheirDecimalText)
{
    // The width of 10 counts the sign and the point: with two decimals, seven places are left
    // before the point, or six and a minus.
    const DbfField total{"TOTAL", 'N', 10, 2};
    // Rounding may carry through every digit: 99.995 becomes 100.00. Text goes by the same rules
    // as numbers, with blanks around it ignored and a comma taken as the decimal point. An empty
    // text and a missing value both give a blank field, not 0.00, and true counts as 1.
    const std::vector<std::pair<DbfValue, std::string>> cases = {
        {12.345, "     12.35"},
        {-12.345, "    -12.35"},
        {0.005, "      0.01"},
        {-0.005, "     -0.01"},
        {2.675, "      2.68"},
        {1.005, "      1.01"},
        {0.004999, "      0.00"},
        {-0.001, "      0.00"}, // no "-0.00"
        {99.995, "    100.00"},
        {1e-20, "      0.00"},
        {1234567.89, "1234567.89"},
        {std::int64_t{42}, "     42.00"},
        {std::string("12.345"), "     12.35"},
        {std::string(" -3,5 "), "     -3.50"},
        {std::string("1e2"), "    100.00"},
        {std::string(""), "          "},
        {std::monostate{}, "          "},
        {true, "      1.00"},
    };
    for (const auto &[value, expected] : cases) {
        EXPECT_EQ(encode(total, value), expected) << expected;
    }
    // Without decimals no point is written, so all ten bytes can hold digits: 9999999999 fills the
    // field, and a negative number has nine digits beside its sign.
    const DbfField id{"IDOM", 'N', 10, 0};
    EXPECT_EQ(encode(id, 2.5), "         3");
    EXPECT_EQ(encode(id, -2.5), "        -3");
    EXPECT_EQ(encode(id, std::int64_t{9999999999}), "9999999999");
    EXPECT_EQ(encode(id, std::int64_t{-999999999}), "-999999999");
}

// Whole numbers and amounts that need no rounding are written without the general road: the
// bytes must be the ones that road writes, for every width, sign and magnitude.
TEST(FieldCodec, NumbersWithoutRoundingAreWrittenAsByTheirDecimalText)
{
    // A fixed seed gives the same sequence in each run, so a failing value can be reproduced.
    std::mt19937_64 random(36);
    const double scales[] = {1, 10, 100, 1e4, 1e6, 1e9, 1e12, 1e15, 1e17};
    for (int decimals : {0, 1, 2, 3, 4}) {
        const DbfField field{"N", 'N', 20, decimals};
        for (int i = 0; i < 4000; ++i) {
            const double scale = scales[random() % std::size(scales)];
            DbfValue value;
            // The four kinds take turns: whole numbers as int64, whole numbers divided by a power
            // of ten, amounts in hundredths, and values multiplied by 3.7, which tend to have more
            // digits than the field keeps.
            switch (i % 4) {
            // The cast to a signed type comes before the subtraction; in the generator's unsigned
            // type a small remainder minus 1000000000 would wrap round. The range is -1000000000
            // to 1000000000.
            case 0: value = std::int64_t(random() % 2000000001) - 1000000000; break;
            case 1: value = std::round(double(random() % 100000000) - 5e7) / scale; break;
            case 2: value = double(std::int64_t(random() % 2000001) - 1000000) / 100.0; break;
            default: value = (double(random() % 1000000) - 5e5) / scale * 3.7; break;
            }
            std::string text;
            // The expected bytes are built separately from encodeField: the value's own text is
            // rounded as text, then set against the right edge of the field.
            const std::string source = std::holds_alternative<std::int64_t>(value)
                                           ? std::to_string(std::get<std::int64_t>(value))
                                           : shortestText(std::get<double>(value));
            // A text wider than the field's 20 bytes has no bytes to compare, since encoding it is
            // an error.
            if (!roundDecimalText(source, decimals, text) || text.size() > 20)
                continue;
            EXPECT_EQ(encode(field, value), std::string(20 - text.size(), ' ') + text)
                << source << " " << decimals;
        }
    }
    const DbfField money{"TOTAL", 'N', 10, 2};
    // A negative zero loses its sign here, as -0.001 does after rounding.
    EXPECT_EQ(encode(money, -0.0), "      0.00");
    // A field whose header claims more decimals than a number can have goes the general road.
    EXPECT_EQ(encode(DbfField{"N", 'N', 40, 30}, 1.5), std::string(8, ' ') + "1.5" + std::string(29, '0'));
}

TEST(FieldCodec, RoundDecimalTextTable)
{
    // The work is done on characters, so the number may be longer than int64 or double can hold:
    // the 30 digits before ".5" are rounded up exactly. Leading zeros and a plus sign are dropped,
    // missing digits are filled in (".5" gives "0.5", "+3" with three decimals gives "3.000"), and
    // exponents are written out.
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {"12.345", 2, "12.35"},
        {"-12.345", 2, "-12.35"},
        {"0.5", 0, "1"},
        {"-0.5", 0, "-1"},
        {"0.49", 0, "0"},
        {"9.999", 2, "10.00"},
        {"007.10", 1, "7.1"},
        {"1e+21", 0, "1000000000000000000000"},
        {"5e-324", 2, "0.00"},
        {"+3", 3, "3.000"},
        {".5", 1, "0.5"},
        {"5.", 0, "5"},
        {"123456789012345678901234567890.5", 0, "123456789012345678901234567891"},
    };
    for (const auto &[text, decimals, expected] : cases) {
        std::string out;
        ASSERT_TRUE(roundDecimalText(text, decimals, out)) << text;
        EXPECT_EQ(out, expected) << text;
    }
    // The whole text must be one decimal number. Spellings that strtod would accept in full, such
    // as "0x10", "nan" and "inf", are refused too.
    for (const char *bad : {"", "-", ".", "1.2.3", "12a", "e5", "1e", "--1", "1 2", "0x10", "nan", "inf"}) {
        std::string out;
        EXPECT_FALSE(roundDecimalText(bad, 2, out)) << bad;
    }
    // The text is the shortest that reads back as the same double. That is why 2.675 can round up
    // as text, and why 0.1 + 0.2 needs all its 17 digits.
    EXPECT_EQ(shortestText(2.675), "2.675");
    EXPECT_EQ(shortestText(0.1 + 0.2), "0.30000000000000004");
}

// A number that does not fit is an error naming the field and the value, never a cut number.
TEST(FieldCodec, NumbersThatDoNotFitAreErrors)
{
    const DbfField total{"TOTAL", 'N', 10, 2};
    // With ".00" added, 1e9 takes 13 characters, -1e8 also 13 and 100000000 takes 12, against a
    // width of 10. Infinity and NaN have no decimal digits at all and end in the same kind of
    // message.
    const std::vector<DbfValue> tooWide = {1e9,
                                           -1e8,
                                           std::int64_t{100000000},
                                           1e300,
                                           std::string("123456789.5"),
                                           std::numeric_limits<double>::infinity(),
                                           std::nan("")};
    for (const DbfValue &value : tooWide) {
        const std::string message = errorOf(total, value);
        EXPECT_NE(message.find("TOTAL N(10,2)"), std::string::npos) << message;
        EXPECT_NE(message.find("T.dbf"), std::string::npos) << message;
    }
    // The message shows the value in plain digits, not as 1e9.
    EXPECT_NE(errorOf(total, 1e9).find("1000000000"), std::string::npos);
    EXPECT_NE(errorOf(total, std::string("12 lei")).find("nu este un numar"), std::string::npos);
    EXPECT_NE(errorOf(total, DbfDate{2024, 1, 1}).find("TOTAL"), std::string::npos);
    // The largest and smallest values that fit: both 9999999.99 and -999999.99 are exactly ten
    // characters.
    EXPECT_EQ(errorOf(total, 9999999.99), "");
    EXPECT_EQ(errorOf(total, -999999.99), "");
}

TEST(FieldCodec, TextIsPaddedCutAndEncodedInCp1250)
{
    // Text stands at the left edge with blanks after it, and text that is too long is cut without
    // an error, unlike a number.
    const DbfField name{"NUME", 'C', 6};
    EXPECT_EQ(encode(name, std::string("ab")), "ab    ");
    EXPECT_EQ(encode(name, std::string("abcdefgh")), "abcdef");
    // Cutting counts characters, not UTF-8 bytes: six two-byte letters fill six bytes.
    EXPECT_EQ(encode(name, std::string("ăâîșțĂÂÎ")), "\xE3\xE2\xEE\xBA\xFE\xC3");
    // cp1250 has just the cedilla forms of these letters, so the comma-below and the cedilla
    // spelling give the same byte: 0xAA for S and 0xDE for T. Reading returns the cedilla form.
    EXPECT_EQ(encode(name, std::string("ȘȚŞŢ")), "\xAA\xDE\xAA\xDE  ");
    EXPECT_EQ(encode(name, std::int64_t{42}), "42    ");
    EXPECT_EQ(encode(name, std::monostate{}), "      ");

    // The euro sign is in cp1250, so the snowman is what spoils the first text; the last is not
    // valid UTF-8, because 0xFF never occurs in it.
    for (const std::string &bad : {std::string("€ și ☃"), std::string("日本"), std::string("ok\xff")}) {
        const std::string message = errorOf(name, bad);
        EXPECT_NE(message.find("NUME"), std::string::npos) << message;
    }
    EXPECT_NE(errorOf(name, std::string("a☃")).find("U+2603"), std::string::npos);
    EXPECT_NE(errorOf(name, std::string("a☃")).find("cp1250"), std::string::npos);

    // A NUL would end the text for every reader: refused, and the message shows all of it.
    for (const std::string &withNul :
         {std::string("A\0B", 3), std::string("\0", 1), std::string("abcdefg\0", 8)})
        EXPECT_EQ(errorOf(name, withNul).substr(0, 10), "Valoarea \"") << withNul.size();
    // The explicit length is needed: built from the literal alone, the string would end at the
    // NUL. The eight-byte case above has its NUL beyond the six characters that would be kept and
    // is refused all the same, so the value is checked before it is cut.
    EXPECT_EQ(errorOf(name, std::string("A\0B", 3)),
              "Valoarea \"A\\0B\" nu poate fi scrisa in campul NUME C(6) al tabelei T.dbf: textul contine "
              "caracterul NUL (cod 0), care nu poate fi pastrat");
    // Other control characters are bytes like any other.
    EXPECT_EQ(encode(name, std::string("a\x01\x1f\x7f")), "a\x01\x1f\x7f  ");
}

TEST(FieldCodec, DatesAndLogicals)
{
    const DbfField day{"DATAF", 'D', 8};
    EXPECT_EQ(encode(day, DbfDate{2024, 2, 29}), "20240229");
    EXPECT_EQ(encode(day, std::string("2024-03-01")), "20240301");
    EXPECT_EQ(encode(day, std::string("01.01.1900")), "19000101");
    EXPECT_EQ(encode(day, std::string("")), "        ");
    EXPECT_EQ(encode(day, std::monostate{}), "        ");
    // Days are checked against the calendar, including leap years: 29 February exists in 2024 but
    // not in 2023, and April has no 31st. A bare number is not taken for a date.
    for (const DbfValue &bad :
         std::vector<DbfValue>{DbfDate{2023, 2, 29}, std::string("2024-13-01"), std::string("31.04.2024"),
                               std::string("ieri"), std::int64_t{3}})
        EXPECT_NE(errorOf(day, bad).find("DATAF"), std::string::npos);

    EXPECT_EQ(decode(day, "20240229"), DbfValue(DbfDate{2024, 2, 29}));
    // Reading does not throw for a bad date: "20230229" gives an empty value here, though writing
    // the same day is an error.
    for (const std::string &blank : {"        ", "00000000", "20230229", "2024-1-1", "abcdefgh", "20241301"})
        EXPECT_TRUE(std::holds_alternative<std::monostate>(decode(day, blank))) << blank;

    const DbfField flag{"ACTIV", 'L', 1};
    for (char c : std::string("TtYy"))
        EXPECT_EQ(decode(flag, std::string(1, c)), DbfValue(true));
    for (char c : std::string("FfNn"))
        EXPECT_EQ(decode(flag, std::string(1, c)), DbfValue(false));
    // Anything but the eight letters above means unknown. A missing value is written as a blank,
    // so it is read back as missing.
    for (char c : std::string("? x"))
        EXPECT_TRUE(std::holds_alternative<std::monostate>(decode(flag, std::string(1, c))));
    EXPECT_EQ(encode(flag, true), "T");
    EXPECT_EQ(encode(flag, std::int64_t{0}), "F");
    EXPECT_EQ(encode(flag, std::monostate{}), " ");
}

TEST(FieldCodec, NumbersRead)
{
    const DbfField id{"ID", 'N', 6, 0};
    const DbfField sum{"SUMA", 'N', 9, 2};
    const DbfField real{"X", 'F', 12, 3};
    // The declared decimals choose the type: a field with none gives int64 for a whole number,
    // while SUMA gives a double even for "12".
    EXPECT_EQ(decode(id, "    42"), DbfValue(std::int64_t{42}));
    EXPECT_EQ(decode(id, "   -42"), DbfValue(std::int64_t{-42}));
    EXPECT_EQ(decode(id, "  12.5"), DbfValue(12.5)); // a fraction in a whole-number field is kept
    EXPECT_EQ(decode(sum, "  9594.69"), DbfValue(9594.69));
    EXPECT_EQ(decode(sum, "       12"), DbfValue(12.0));
    EXPECT_EQ(decode(sum, "    -3,50"), DbfValue(-3.5));
    EXPECT_EQ(decode(real, " 1.5E+03    "), DbfValue(1500.0));
    // The explicit length of 9 lets the row of NULs through as nine bytes instead of an empty
    // string. Digits broken by other characters, as in "1#2.3a" or "1 2", give no value, not the
    // part before the break.
    for (const char *blank :
         {"         ", "*********", "1#2.3a   ", "   -     ", "  1 2    ", "\0\0\0\0\0\0\0\0\0"})
        EXPECT_TRUE(std::holds_alternative<std::monostate>(decode(sum, std::string(blank, 9)))) << blank;
    // The sign bit is tested because -0.0 == 0.0 is true, so comparing values would not notice a
    // negative zero.
    for (const char *zero : {"    -0.00", "     -0.0", "       -0", "    -,000"}) {
        const DbfValue value = decode(sum, zero);
        ASSERT_TRUE(std::holds_alternative<double>(value)) << zero;
        EXPECT_FALSE(std::signbit(std::get<double>(value))) << zero << ": a negative zero";
    }
    const DbfField wide{"BIG", 'N', 20, 0};
    EXPECT_EQ(decode(wide, "99999999999999999999"), DbfValue(1e20)); // beyond int64: kept as a number
}

TEST(FieldCodec, TextRead)
{
    const DbfField name{"NUME", 'C', 8};
    EXPECT_EQ(decode(name, "\xAA\xBA\xDE\xFE\xE3\xE2\xEE "), DbfValue(std::string("ŞşŢţăâî")));
    // Blanks and NULs are trimmed from the end in any mixture.
    EXPECT_EQ(decode(name, std::string("ab\0\0  \0 ", 8)), DbfValue(std::string("ab")));
    // A blank text field is an empty string, not a missing value as in numbers and dates.
    EXPECT_EQ(decode(name, "        "), DbfValue(std::string()));
    // Bytes cp1250 leaves undefined survive a read and a write unchanged.
    const std::string odd = "\x81\x83\x88\x90\x98xyz";
    // Decoding has to give each such byte a character of its own that encoding can turn back; one
    // shared replacement character would lose which byte it was.
    const DbfValue read = decode(name, odd);
    EXPECT_EQ(encode(name, read), odd);
}

TEST(CodePage, LanguageDriversAndRoundTrips)
{
    EXPECT_EQ(CodePage::forLanguageDriver(0xC8).id(), CodePage::Id::Cp1250);
    // Driver byte 0, which names no page, is read as cp1250, while an unknown non-zero byte such
    // as 0x7F throws.
    EXPECT_EQ(CodePage::forLanguageDriver(0x00).id(), CodePage::Id::Cp1250);
    EXPECT_EQ(CodePage::forLanguageDriver(0x03).id(), CodePage::Id::Cp1252);
    EXPECT_EQ(CodePage::forLanguageDriver(0x57).id(), CodePage::Id::Cp1252);
    EXPECT_EQ(CodePage::forLanguageDriver(0x64).id(), CodePage::Id::Cp852);
    EXPECT_EQ(CodePage::forLanguageDriver(0x01).id(), CodePage::Id::Cp437);
    // A byte that names no code page is not taken for cp1250.
    EXPECT_THROW(CodePage::forLanguageDriver(0x7F), DbfError);

    // The program's own pages, and pages read from the system's converter (cp1251, cp866, cp1253,
    // whose undefined bytes must come back too).
    std::vector<const CodePage *> pages;
    for (auto id : {CodePage::Id::Cp1250, CodePage::Id::Cp1252, CodePage::Id::Cp852, CodePage::Id::Cp437})
        pages.push_back(&CodePage::get(id));
    for (std::uint8_t driver : {0xC9, 0x26, 0xCB})
        pages.push_back(&CodePage::forLanguageDriver(driver));
    for (const CodePage *each : pages) {
        const CodePage &page = *each;
        std::string all;
        // All byte values but NUL go through in one string, 255 bytes. The result matches only if
        // no two bytes decode to the same character.
        for (int b = 1; b < 256; ++b)
            all += static_cast<char>(b);
        std::string back;
        ASSERT_TRUE(page.encode(page.decode(all.data(), all.size()), back)) << page.name();
        EXPECT_EQ(back, all) << page.name();
    }
    std::string out;
    // The comma-below letter falls back to the cedilla one in cp852 as well, where it is 0xAD.
    EXPECT_TRUE(CodePage::get(CodePage::Id::Cp852).encode("ș", out));
    EXPECT_EQ(out, "\xAD");
    out.clear();
    EXPECT_FALSE(CodePage::get(CodePage::Id::Cp1252).encode("ș", out)); // cp1252 has no s-cedilla either

    bool ok = false;
    EXPECT_EQ(utf8ToCp1250("Ștefan Țicu", &ok), "\xAAtefan \xDEicu");
    EXPECT_TRUE(ok);
    // The expected literal is split because "b" is a hexadecimal digit and would otherwise be read
    // as part of the \x80 escape.
    EXPECT_EQ(utf8ToCp1250("a€b", &ok), "a\x80"
                                        "b");
    EXPECT_EQ(utf8ToCp1250("a\xC0\x80", &ok), ""); // overlong encoding of NUL
    EXPECT_FALSE(ok);
    // These are the first two of the euro sign's three bytes. Invalid input gives an empty result
    // with ok set to false, not the part that was valid.
    EXPECT_EQ(utf8ToCp1250("\xE2\x82", &ok), ""); // cut sequence
    EXPECT_FALSE(ok);
    EXPECT_EQ(cp1250ToUtf8("\xAA\xBA"), "Şş");
}

// The quick scanner takes at most 15 digits and leaves longer numbers to the general decoder,
// without overflowing on the way (a run of digits past 19 used to).
TEST(FieldCodec, QuickNumberScanStopsPastFifteenDigits)
{
    struct Case
    {
        const char *text;
        bool taken;
        std::int64_t mantissa;
        int fraction;
    };
    // A number is its mantissa divided by ten to the power of fraction: -12345678901234.5 is
    // -123456789012345 with fraction 1. The limit counts digits on both sides of the point; blanks
    // and the sign do not count.
    const Case cases[] = {
        {"   123456789012345", true, 123456789012345, 0},
        {"-12345678901234.5", true, -123456789012345, 1},
        {"  1234567890123456", false, 0, 0},
        {"99999999999999999999999999999999", false, 0, 0},
        {"-9999999999999999999999.99999999", false, 0, 0},
    };
    for (const Case &c : cases) {
        platform::PlainNumber number;
        EXPECT_EQ(platform::scanPlainNumber(c.text, int(std::strlen(c.text)), number), c.taken) << c.text;
        // When the scan declines, the contents of number are not looked at, and the zeros in the
        // table are just fillers.
        if (c.taken) {
            EXPECT_EQ(number.mantissa, c.mantissa) << c.text;
            EXPECT_EQ(number.fraction, c.fraction) << c.text;
        }
    }
}
