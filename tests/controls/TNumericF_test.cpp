// Numeric edit: the text check, the key table of the filter, the value and the widget's keys.
#include "ControlsTestSupport.h"
#include "controls/NumericMask.h"
#include "controls/TNumericF.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

using namespace controls;

TEST(NumericMask, TextCheck)
{
    struct Case
    {
        const char *text;
        int maskInt, maskZec;
        bool valid;
    };
    const Case cases[] = {
        {"", 8, 2, true},           {"12345678", 8, 2, true},
        {"123456789", 8, 2, false}, {"12345678.12", 8, 2, true},
        {"1.123", 8, 2, false},     {"123456789.1", 8, 2, false},
        {"-12345678", -8, 2, true}, {"-123456789", -8, 2, false},
        {"00", 8, 2, false},        {"-00", -8, 2, false},
        {"007", 0, 0, false},       {"12345678901", 0, 0, true},
        {".5", 8, 2, true},         {"0.5", 8, 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(numericTextValid(QString::fromLatin1(c.text), c.maskInt, c.maskZec), c.valid) << c.text;
}

TEST(NumericMask, KeyTable)
{
    struct Case
    {
        const char *text;
        int caret, selStart, selLength;
        char key;
        int maskInt, maskZec;
        const char *result;
        int resultCaret;
        bool beep;
    };
    const Case cases[] = {
        // a digit typed on "0" replaces it
        {"0", 1, 0, 0, '7', 8, 2, "7", 1, false},
        {"0", 0, 0, 0, '7', 8, 2, "7", 1, false},
        // the ninth integer digit, the third decimal and a second separator are refused
        {"12345678", 8, 0, 0, '9', 8, 2, "12345678", 8, true},
        {"1.25", 4, 0, 0, '3', 8, 2, "1.25", 4, true},
        {"1.2", 3, 0, 0, '5', 8, 2, "1.25", 4, false},
        {"1.2", 3, 0, 0, '.', 8, 2, "1.2", 3, true},
        {"12", 2, 0, 0, '.', 8, 2, "12.", 3, false},
        // no separator without decimals
        {"12", 2, 0, 0, '.', 8, 0, "12", 2, true},
        // the minus sign: only with a signed mask, only at the start, only once
        {"12", 0, 0, 0, '-', -8, 2, "-12", 1, false},
        {"12", 1, 0, 0, '-', -8, 2, "12", 1, true},
        {"-12", 0, 0, 0, '-', -8, 2, "-12", 0, true},
        {"12", 0, 0, 0, '-', 8, 2, "12", 0, true},
        {"0", 1, 0, 0, '-', -8, 2, "-", 1, false},
        {"0", 0, 0, 0, '-', -8, 2, "-", 1, false},
        // nothing in front of the sign
        {"-12", 0, 0, 0, '5', -8, 2, "-12", 0, true},
        // no leading zeros
        {"5", 0, 0, 0, '0', 8, 2, "5", 0, true},
        {"-5", 1, 0, 0, '0', -8, 2, "-5", 1, true},
        {".5", 0, 0, 0, '0', 8, 2, "0.5", 1, false},
        {"5", 1, 0, 0, '0', 8, 2, "50", 2, false},
        // letters and other characters
        {"12", 2, 0, 0, 'a', 8, 2, "12", 2, true},
        {"12", 2, 0, 0, ',', 8, 2, "12", 2, true},
        // a selection is replaced by the typed digit
        {"1234", 1, 1, 2, '9', 8, 2, "194", 2, false},
        // Backspace
        {"5", 1, 0, 0, '\b', 8, 2, "0", 1, true},
        {"-", 1, 0, 0, '\b', -8, 2, "0", 1, true},
        {"123", 3, 0, 0, '\b', 8, 2, "12", 2, false},
        {"123", 0, 0, 0, '\b', 8, 2, "123", 0, false},
        {"1.5", 2, 0, 0, '\b', 8, 2, "15", 1, false},
        {"12345678.5", 9, 0, 0, '\b', 8, 2, "12345678.5", 9, true}, // would make 9 integer digits
        {"1234", 0, 0, 4, '\b', 8, 2, "0", 1, true},                // whole text selected
        {"-5", 0, 0, 2, '\b', -8, 2, "0", 1, true},
        {"1234", 1, 1, 2, '\b', 8, 2, "14", 1, false}, // only the selection goes
    };
    for (const Case &c : cases) {
        EditState s{QString::fromLatin1(c.text), c.caret, c.selStart, c.selLength};
        const NumericKeyResult r = numericKey(s, QLatin1Char(c.key), c.maskInt, c.maskZec);
        const std::string label = std::string(c.text) + " key " + c.key;
        EXPECT_EQ(r.state.text.toStdString(), c.result) << label;
        EXPECT_EQ(r.state.caret, c.resultCaret) << label;
        EXPECT_EQ(r.beep, c.beep) << label;
    }
}

TEST(NumericMask, Value)
{
    struct Case
    {
        const char *text;
        double value;
    };
    const Case cases[] = {{"12.5", 12.5}, {".5", 0.5}, {"-.5", -0.5}, {"-3", -3}, {"", 0},
                          {"-", 0},       {"abc", 0},  {"12a", 0},    {"0", 0},   {"1e3", 1000}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(numericValue(QString::fromLatin1(c.text)), c.value) << c.text;
}

// A value written back reads back as itself and fits the masks it was typed under: every digit,
// never an exponent, no trailing zeros.
TEST(NumericMask, TextOfAValue)
{
    struct Case
    {
        double value;
        int maskZec;
        const char *text;
    };
    const Case cases[] = {{1234567, 2, "1234567"},
                          {2500000.75, 2, "2500000.75"},
                          {9999999999.99, 2, "9999999999.99"},
                          {12.5, 2, "12.5"},
                          {0.05, 2, "0.05"},
                          {-2.5, 2, "-2.5"},
                          {-0.0, 2, "0"},
                          {0.1 + 0.2, 2, "0.3"},
                          {3, 0, "3"},
                          {123456789012.0, 0, "123456789012"}};
    for (const Case &c : cases) {
        EXPECT_EQ(numericText(c.value, c.maskZec).toStdString(), c.text) << c.value;
        EXPECT_DOUBLE_EQ(numericValue(numericText(c.value, c.maskZec)), std::stod(c.text)) << c.value;
    }
}

TEST(TNumericF, Construction)
{
    TNumericF edit;
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    EXPECT_EQ(edit.maxLength(), 10);
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    EXPECT_EQ(edit.MaskInt(), 0);
    EXPECT_EQ(edit.MaskZec(), 0);
}

TEST(TNumericF, TypingThroughTheKeyboard)
{
    TNumericF edit;
    edit.SetMaskInt(-8);
    edit.SetMaskZec(2);
    edit.show();
    edit.setCursorPosition(1);
    QTest::keyClicks(&edit, QStringLiteral("-12x.345"));
    EXPECT_EQ(edit.text(), QStringLiteral("-12.34"));
    EXPECT_DOUBLE_EQ(edit.GetValue(), -12.34);

    edit.setCursorPosition(1);
    QTest::keyClick(&edit, Qt::Key_Delete); // only Backspace deletes
    EXPECT_EQ(edit.text(), QStringLiteral("-12.34"));
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("-12.3"));

    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier); // no undo around the filter
    EXPECT_EQ(edit.text(), QStringLiteral("-12.3"));
}

TEST(TNumericF, PasteGoesThroughTheFilter)
{
    TNumericF edit;
    edit.SetMaskInt(8);
    edit.SetMaskZec(2);
    edit.show();
    edit.selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("12a3.4567"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("123.45"));

    // A text set by the program is not filtered; a non-number reads as 0.
    edit.setText(QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(edit.GetValue(), 0);
}

TEST(TNumericF, LengthLimitOfTheEdit)
{
    TNumericF edit;
    edit.SetMaskInt(8);
    edit.SetMaskZec(2);
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("12345678.12"));
    EXPECT_EQ(edit.text(), QStringLiteral("12345678.1")); // ten characters at most
}
