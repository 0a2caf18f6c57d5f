// Cell formats and fonts: font index positions, find-or-add of fonts and
// number formats, XF to format and back, the built-in date formats, colours.
#include "Sheet_fixture.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/sheet/CellFormats.h"

#include <gtest/gtest.h>

using namespace spreadsheet;
using namespace sheet_test;

namespace {

// Checks how fonts, number formats and whole cell formats turn into workbook records and back. The
// fixture starts each test with five fonts, no number format records and a fixed day-first date
// format, so the expected indexes and date texts do not depend on the machine. A cell format
// passes through the font and number format lists when its XF record is created, and the same two
// lists are needed to read it back. The last test needs no lists: it feeds damaged bytes straight
// to the record constructors.
TZuzFont Arial(int size20)
{
    TZuzFont font;
    font.Name = u"Arial";
    font.Size20 = size20;
    font.ColorIndex = 57; // palette index 0x40, the automatic colour
    return font;
}

class CellFormatsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Five sizes, 200 to 280, make five distinct fonts. Their indexes are 0, 1, 2, 3 and 5, so
        // the fifth is the first one past the gap at 4.
        for (int i = 0; i < 5; ++i)
            fonts.AddFont(Arial(200 + 20 * i));
        SetDateFormatForTesting(&dayFirst);
    }
    // Withdraws the test's date format, including the one a test put in place of dayFirst, so that
    // it does not reach the next test.
    void TearDown() override { SetDateFormatForTesting(nullptr); }
    SystemDateFormat dayFirst{"dd.MM.yyyy", ".", ":"};
    TFontRecordList fonts;
    TFormatRecordList formats;
};

TEST_F(CellFormatsTest, FontIndexSkipsFourAndAddFontShares)
{
    EXPECT_EQ(fonts.Count(), 5u);
    EXPECT_EQ(fonts.PositionOf(5), 4u);
    EXPECT_EQ(fonts.PositionOf(4), 3u);
    // An index past the end falls back to the first font.
    EXPECT_EQ(fonts.PositionOf(77), 0u);
    EXPECT_EQ(fonts.AddFont(Arial(200)), 0);
    TZuzFont bold = Arial(200);
    bold.Style = FontStyle::Bold | FontStyle::Italic;
    bold.Underline = 3;
    bold.Name = u"Ţară"; // Latin-1 cannot hold it: stored 16-bit
    // The sixth font sits at position 5, which the gap turns into index 6.
    EXPECT_EQ(fonts.AddFont(bold), 6);
    EXPECT_EQ(fonts.Font(6)->GetFont(), bold);
    EXPECT_EQ(fonts.Count(), 6u);
}

TEST_F(CellFormatsTest, AddFormatFindsRecordsThenBuiltInsThenAdds)
{
    EXPECT_EQ(formats.AddFormat(u"0.00"), 2);
    // A built-in text is answered with its fixed index and adds no record.
    EXPECT_EQ(formats.Count(), 0u);
    EXPECT_EQ(formats.AddFormat(u"0.000"), 164);
    formats.Add(TFormatRecord::CreateNew(170, u"#,##0.0"));
    // The new index is one past the highest in use, 170, and does not fill the gap after 164.
    EXPECT_EQ(formats.AddFormat(u"0.0000"), 171);
    EXPECT_EQ(formats.AddFormat(u"0.000"), 164);
    EXPECT_EQ(formats.FormatText(170), u"#,##0.0");
    EXPECT_EQ(formats.FormatText(13), u"# ?\?/??");
    EXPECT_EQ(formats.FormatText(14), u"dd.mm.YYYY");
    EXPECT_EQ(formats.FormatText(22), u"dd.mm.YYYY hh:mm");
    EXPECT_EQ(formats.FormatText(30), u"");
    EXPECT_EQ(formats.FormatText(500), u"");
    const SystemDateFormat none{"", "/", ":"};
    SetDateFormatForTesting(&none);
    // With no system pattern, format 14 falls back to month first, using the given separator.
    EXPECT_EQ(formats.FormatText(14), u"mm/dd/YYYY");
}

TEST_F(CellFormatsTest, FormatsGoToXFAndBack)
{
    TZuzFormat format;
    format.Font = Arial(240);
    format.Font.Style = FontStyle::Subscript;
    // The sides differ in both style and colour, so that two sides swapped in the record would
    // fail the comparison.
    format.Left = {1, 3};
    format.Right = {2, 56};
    format.Top = {5, 10};
    format.Bottom = {7, 20};
    format.DiagonalStyle = 3;
    format.DiagonalColor = 12;
    format.DiagonalDirection = 2;
    format.Format = u"0.00%";
    format.FillPattern = 2;
    format.PatternForeColor = 6;
    format.PatternBackColor = 9;
    format.HAlign = 2;
    format.VAlign = 1;
    format.Locked = true;
    format.WrapText = true;
    format.ShrinkToFit = true;
    format.Rotation = 45;
    format.Indent = 3;
    TXFRecordList xfs;
    auto xf = TXFRecord::CreateFromFormat(format, fonts, formats);
    EXPECT_EQ(xf->GetFormat(fonts, formats), format);
    // The list gets a second record built from the same format, so FindXF has to match by content
    // and not by address.
    xfs.Add(TXFRecord::CreateFromFormat(format, fonts, formats));
    EXPECT_EQ(xfs.FindXF(*xf), 0);
    format.Indent = 4;
    EXPECT_EQ(xfs.FindXF(*TXFRecord::CreateFromFormat(format, fonts, formats)), -1);

    const auto used = xfs.UsedColors(57, fonts);
    // Borders, diagonal, the solid fill's foreground and the font; a solid
    // fill shows no background colour.
    for (int position : {3, 56, 10, 20, 12, 6})
        EXPECT_TRUE(used[std::size_t(position)]) << position;
    EXPECT_FALSE(used[9]);
    EXPECT_FALSE(used[4]);
}

TEST_F(CellFormatsTest, BorderColoursAreClampedToThePalette)
{
    const struct
    {
        std::int32_t Color;
        // Within the palette the stored index is the colour plus 7: 1 gives 8 and 57 gives 64.
        // Zero and below give 8, 58 to 120 stay at 64, and 121 drops back to 8.
        std::uint16_t Index;
    } cases[] = {{0, 8}, {-7, 8}, {1, 8}, {57, 64}, {58, 64}, {120, 64}, {121, 8}};
    for (const auto &c : cases) {
        TZuzFormat format;
        format.Left = {1, c.Color};
        const auto xf = TXFRecord::CreateFromFormat(format, fonts, formats);
        // The left border's colour is the low seven bits of this word; the mask leaves out what
        // shares it.
        EXPECT_EQ(GetWord(xf->Data(), 12) & 127, c.Index) << c.Color;
    }
}

TEST(FormatRecords, TruncatedRecordsAreRefused)
{
    const struct
    {
        const char *Name;
        std::uint16_t Id;
        Bytes Data;
    } cases[] = {
        {"XF of 19 bytes", 0x00E0, Bytes(19, 0)},
        {"FONT without its name", 0x0031, Bytes(14, 0)},
        {"FONT name longer than the record", 0x0031,
         [] {
             Bytes b(14, 0);
             b.push_back(20);
             b.push_back(0);
             b.push_back('A');
             return b;
         }()},
        {"FORMAT text longer than the record", 0x041E, Bytes{164, 0, 10, 0, 0, '0'}},
        {"FORMAT 16-bit text cut in a character", 0x041E, Bytes{164, 0, 1, 0, 1, '0'}},
    };
    for (const auto &c : cases) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "Record with ID 0x%X is invalid", c.Id);
        // Nothing is called on the temporary record, so the refusal has to come from the
        // constructor itself.
        EXPECT_EQ(MessageOf([&] {
                      if (c.Id == 0x00E0)
                          TXFRecord(c.Id, c.Data);
                      else if (c.Id == 0x0031)
                          TFontRecord(c.Id, c.Data);
                      else
                          TFormatRecord(c.Id, c.Data);
                  }),
                  expected)
            << c.Name;
    }
}

} // namespace
