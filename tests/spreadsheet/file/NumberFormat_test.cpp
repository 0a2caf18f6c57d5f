// Number-format rendering: sections by sign, colours, literals, date and time
// runs, number runs, text sections; and the date reader and its helpers.
#include "spreadsheet/file/DateTimeText.h"
#include "spreadsheet/file/ExcelUtils.h"
#include "spreadsheet/file/FormatCellValue.h"

#include <gtest/gtest.h>

using namespace spreadsheet;

namespace {

// 15 March 2023 as a serial date.
constexpr double March15 = 45000;

// Checks the number-format renderer and the text helpers around it, mostly by tables of input and
// expected text. Each Case becomes a test of its own that renders one value and compares the
// result; the later tests look at what such a table cannot show, namely the colour and the date
// and time flags returned through references. The rest covers splitting a format into sections,
// reading dates from text, replacing outside quotes and naming columns.
struct Case
{
    const char *format;
    Variant value;
    const char *expected;
};

// Lets GoogleTest print a failing case as its format and expected text instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const Case &c)
{
    return out << '"' << c.format << "\" -> \"" << c.expected << '"';
}

class FormatCellValueCases : public testing::TestWithParam<Case>
{
};

TEST_P(FormatCellValueCases, RendersAsTheSpreadsheetShowsIt)
{
    std::uint32_t color = 0xDEAD;
    EXPECT_EQ(FormatCellValue(GetParam().value, QString::fromUtf8(GetParam().format), color).toStdString(),
              GetParam().expected);
}

// The sign picks the section. With two sections zero uses the first, so "0;(0)" gives "0" for 0
// and "(5)" for -5, without a minus because the second section gets the absolute value. For the
// same reason -1 under two date sections is day 1, 31.12.1899. In "mm:ss" no hour comes before mm,
// so it is the month: 03 for March.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatCellValueCases,
    testing::Values(Case{"0.00", 3.14159, "3.14"}, Case{"0.00", -2.0, "-2.00"}, Case{"0;(0)", -5.0, "(5)"},
                    Case{"0;(0)", 0.0, "0"}, Case{"0;(0);\"nimic\"", 0.0, "nimic"}, Case{"0%", 0.25, "25%"},
                    Case{"#,##0.00", 1234567.891, "1,234,567.89"}, Case{"#,##0", -1234.0, "-1,234"},
                    Case{"0.00E+00", 12345.0, "1.23E+04"}, Case{"0.0#", 1.5, "1.5"},
                    Case{"0.0#", 1.257, "1.26"}, Case{"General", 3.5, "3.5"}, Case{"", 0.1, "0.1"},
                    // Halves go away from zero, at the 15 digits the spreadsheet keeps
                    // (1.005 is stored a little below itself).
                    Case{"0", 2.5, "3"}, Case{"0", -2.5, "-3"}, Case{"0.00", 0.125, "0.13"},
                    Case{"#,##0", 1234.5, "1,235"}, Case{"0.00", 1.005, "1.01"}, Case{"0", 0.49999, "0"},
                    Case{"0.00", 9.995, "10.00"}, Case{"0.0E+00", 9.96, "1.0E+01"},
                    // Dates and times: the full stops belong to the date run, a hyphen is
                    // a number run of its own.
                    Case{"dd.mm.yyyy", March15, "15.03.2023"}, Case{"dd-mm-yyyy", March15, "15-03-2023"},
                    Case{"d mmm yy", March15, "15 mar 23"}, Case{"h:mm AM/PM", March15 + 0.5625, "13:30 PM"},
                    Case{"hh:mm:ss", 0.75, "18:00:00"}, Case{"mm:ss", March15 + 0.5, "03:00"},
                    Case{"[$-F800]dddd, mmmm dd, yyyy", March15, "15 martie 2023"},
                    Case{"dd.mm.yyyy;dd.mm.yyyy", -1.0, "31.12.1899"},
                    // Text values: the text section, or the value itself.
                    Case{"0.00", std::u16string(u"abc"), "abc"},
                    Case{"\"Nume: \"@", std::u16string(u"Ion"), "Nume: Ion"},
                    Case{"0;0;0;[Red]\"<\"@\">\"", std::u16string(u"x"), "<x>"}, Case{"0", true, "TRUE"},
                    Case{"0.00", false, "FALSE"},
                    // A character of no class: the value's plain text.
                    Case{"0.0?", 3.14159, "3.14159"}, Case{"\\$0", 5.0, "$5"}, Case{"_(0_)", 5.0, " 5 "},
                    Case{"[>100]0", 5.0, "5"}, Case{"[$RON-418] #,##0.00", 1500.0, "RON 1,500.00"}));

TEST(FormatCellValue, ColourNamesAreCaseSensitive)
{
    // A marker that none of the formats sets, so finding it unchanged shows that no colour was
    // written.
    std::uint32_t color = 0xDEAD;
    EXPECT_EQ(FormatCellValue(7.0, "[Red]0", color), "7");
    // Red sits in the lowest byte of the colour value.
    EXPECT_EQ(color, 0x0000FFu);
    color = 0xDEAD;
    EXPECT_EQ(FormatCellValue(7.0, "[red]0", color), "7");
    EXPECT_EQ(color, 0xDEADu);
    // A negative value uses the second section, so the green there applies, the blue of the first
    // does not, and the minus is gone.
    EXPECT_EQ(FormatCellValue(-7.0, "[Blue]0;[Green]0", color), "7");
    EXPECT_EQ(color, 0x008000u);
}

TEST(FormatCellValue, TellsWhetherDatesOrTimesWereShown)
{
    std::uint32_t color = 0;
    bool hasDate = false, hasTime = false;
    FormatCellValue(March15, "dd.mm.yyyy", color, hasDate, hasTime);
    EXPECT_TRUE(hasDate);
    EXPECT_FALSE(hasTime);
    // hasDate comes in as true from the call before, so this also shows that the function clears
    // the flags and does not only set them.
    FormatCellValue(0.5, "hh:mm", color, hasDate, hasTime);
    EXPECT_FALSE(hasDate);
    EXPECT_TRUE(hasTime);
}

TEST(GetSection, SplitsOutsideQuotesAndBrackets)
{
    bool exists = false;
    // Sections count from 0. The semicolons inside the quotes and the brackets do not split, so
    // this format has three sections and not five.
    EXPECT_EQ(GetSection(1, "0;\"a;b\";[x;y]0", exists), "\"a;b\"");
    EXPECT_TRUE(exists);
    EXPECT_EQ(GetSection(2, "0;\"a;b\";[x;y]0", exists), "[x;y]0");
    // For a section that is not there the first one is returned, and only the flag tells the
    // difference.
    EXPECT_EQ(GetSection(3, "0;(0)", exists), "0");
    EXPECT_FALSE(exists);
}

TEST(SafeFormatDateTime, GivesHashesForValuesOutsideTheCalendar)
{
    EXPECT_EQ(SafeFormatDateTime("dd.mm.yyyy", 1e9), "##");
    // Day 0 is 30.12.1899, so day 2 is the first of January 1900.
    EXPECT_EQ(SafeFormatDateTime("dd.mm.yyyy", 2.0), "01.01.1900");
}

// One line of the table below; the two flags and the format matter only where ok is true.
struct DateCase
{
    const char *text;
    bool ok;
    bool hasDate;
    bool hasTime;
    const char *format;
};

TEST(TryParseDateTimeText, RecognisesDatesAndTimesButNotNumbers)
{
    // A number with one full stop stays a number, and a date must exist in the calendar, so
    // 31.02.2023 is refused. The format returned is the default one, whatever separators were
    // typed: 15/03/2023 gives dd.mm.yyyy.
    const DateCase cases[] = {
        {"1.5", false, false, false, ""},
        {"1.2.3", false, false, false, ""},
        {"12:30", true, false, true, "hh:mm"},
        {"15/03/2023", true, true, false, "dd.mm.yyyy"},
        {"15.03.2023", true, true, false, "dd.mm.yyyy"},
        {"15-03-23 8:05", true, true, true, "dd.mm.yyyy hh:mm"},
        {"31.02.2023", false, false, false, ""},
        {"abc", false, false, false, ""},
        {"2:30 PM", true, false, true, "hh:mm"},
    };
    for (const DateCase &c : cases) {
        double value = 0;
        QString format;
        bool hasDate = false, hasTime = false;
        EXPECT_EQ(TryParseDateTimeText(c.text, value, format, QString(), QString(), hasDate, hasTime), c.ok)
            << c.text;
        // The outputs of a refused text are not part of what is tested.
        if (!c.ok)
            continue;
        EXPECT_EQ(hasDate, c.hasDate) << c.text;
        EXPECT_EQ(hasTime, c.hasTime) << c.text;
        EXPECT_EQ(format.toStdString(), c.format) << c.text;
    }
    double value = 0;
    QString format;
    bool hasDate = false, hasTime = false;
    ASSERT_TRUE(TryParseDateTimeText("15.03.2023", value, format, QString(), QString(), hasDate, hasTime));
    EXPECT_EQ(value, March15);
    // A time format passed in replaces the default hh:mm and comes back with AMPM turned into
    // AM/PM. 2:30 PM is 14.5 hours, stored as the fraction 14.5 / 24 of a day.
    ASSERT_TRUE(TryParseDateTimeText("2:30 PM", value, format, QString(), "h:mm AMPM", hasDate, hasTime));
    EXPECT_DOUBLE_EQ(value, 14.5 / 24);
    EXPECT_EQ(format, "h:mm AM/PM");
}

TEST(ReplaceOutsideQuotes, LeavesQuotedTextAlone)
{
    // The search ignores case, so the lower-case ampm is replaced, while the same letters in
    // quotes stay.
    EXPECT_EQ(ReplaceOutsideQuotes("h:mm ampm \"AMPM\"", "AMPM", "AM/PM"), "h:mm AM/PM \"AMPM\"");
}

TEST(ColumnLetters, CountsLikeTheColumnHeaders)
{
    const std::pair<int, const char *> cases[] = {{1, "A"},   {26, "Z"},  {27, "AA"},
                                                  {52, "AZ"}, {53, "BA"}, {256, "IV"}};
    for (const auto &[column, letters] : cases)
        EXPECT_EQ(ColumnLetters(column), letters) << column;
}

} // namespace
