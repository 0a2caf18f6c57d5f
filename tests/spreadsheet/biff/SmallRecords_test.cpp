// The small workbook and sheet records: accessors and their quirks.
#include "Biff_fixture.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/SheetRecords.h"
#include "spreadsheet/biff/WorkbookRecords.h"
#include "spreadsheet/core/EExcelException.h"

#include <gtest/gtest.h>

using namespace spreadsheet;
using namespace biff_test;

// Builds small records from literal payload bytes, then checks what their accessors return and
// what their setters leave in the data or option words. The tests share no state: each makes its
// own records, with words laid into the payload low byte first. Tables of cases pin a rounding,
// limiting or remapping rule at its edges. Order counts inside a test, since later checks read
// what earlier setters left behind.
TEST(TSCLRecord, ZoomRoundsHalvesToEvenAndIsLimited)
{
    struct Case
    {
        std::uint16_t numerator, denominator;
        std::int32_t zoom;
    };
    // A zero denominator gives 100. The ties show the rounding: 1/8 is 12.5 and goes to 12, 3/8 is
    // 37.5 and goes to 38, 5/8 is 62.5 and goes to 62.
    for (const Case c : {Case{3, 0, 100}, Case{1, 2, 50}, Case{1, 3, 33}, Case{2, 3, 67}, Case{1, 8, 12},
                         Case{3, 8, 38}, Case{5, 8, 62}, Case{150, 100, 150}}) {
        Bytes data;
        PutWord(data, c.numerator);
        PutWord(data, c.denominator);
        EXPECT_EQ(TSCLRecord(0x00A0, data).Zoom(), c.zoom) << c.numerator << "/" << c.denominator;
    }
    // The zoom is held between 10 and 400: asking for 5 stores 10 over 100, and asking for 1000
    // reads back as 400.
    auto scl = TSCLRecord::CreateNew(5);
    EXPECT_EQ(scl->Data(), (Bytes{10, 0, 100, 0}));
    scl->SetZoom(1000);
    EXPECT_EQ(scl->Zoom(), 400);
}

TEST(TSetupRecord, UnsetPrinterValuesAndTheirSetters)
{
    Bytes data(34, 0);
    SetWord(data, 0, 9);
    SetWord(data, 2, 55);
    // While bit 0x0004 is set, the stored 9, 55 and 3 are not reported; the getters give 0, 100
    // and 1 instead.
    SetWord(data, 10, 0x0204); // not set, plus a high-byte bit
    SetWord(data, 32, 3);
    TSetupRecord setup(0x00A1, data);
    EXPECT_EQ(setup.PaperSize(), 0);
    EXPECT_EQ(setup.Scale(), 100);
    EXPECT_EQ(setup.Copies(), 1);
    EXPECT_EQ(setup.HResolution(), 100);
    // Setting the scale clears bit 0x0004 (0x0204 becomes 0x0200), so from here on the stored
    // values show, such as the 3 copies.
    setup.SetScale(75);
    EXPECT_EQ(setup.Scale(), 75);
    EXPECT_EQ(setup.Options(), 0x0200);
    setup.SetPaperSize(1);
    EXPECT_EQ(setup.Options(), 0x0000); // the high byte is dropped
    EXPECT_EQ(setup.PaperSize(), 1);
    EXPECT_EQ(setup.Copies(), 3);
    setup.SetOptions(0x0306);
    EXPECT_EQ(setup.Options(), 0x0006);
    setup.SetHeaderMargin(0.5);
    EXPECT_EQ(setup.HeaderMargin(), 0.5);
}

TEST(TWsBoolRecord, SettersChangeOneBit)
{
    // The bytes read low first as 0x05C1; the flag is bit 0x0100, so only that bit may differ
    // between the two checks.
    TWsBoolRecord wsBool(0x0081, {0xC1, 0x05});
    wsBool.SetFlag(TWsBoolRecord::FitToPage, false);
    EXPECT_EQ(wsBool.Options(), 0x04C1);
    wsBool.SetFlag(TWsBoolRecord::FitToPage, true);
    EXPECT_EQ(wsBool.Options(), 0x05C1);
}

TEST(TGutsRecord, LevelsGiveGutterAndCount)
{
    struct Case
    {
        std::int32_t level;
        std::uint16_t gutter, count;
    };
    TGutsRecord guts(0x0080, Bytes(8, 0));
    // Levels 1 to 7 give level + 1 as the count and 29 + 12 * level as the gutter: 41 at 1, 113 at
    // 7. Zero and below give 0 for both, and 9 is held at 7. One record serves all cases, so each
    // call must replace the earlier values.
    for (const Case c : {Case{0, 0, 0}, Case{-3, 0, 0}, Case{1, 41, 2}, Case{7, 113, 8}, Case{9, 113, 8}}) {
        guts.SetRowLevel(c.level);
        guts.SetColLevel(c.level);
        EXPECT_EQ(guts.RowGutter(), c.gutter) << c.level;
        EXPECT_EQ(guts.RowLevels(), c.count) << c.level;
        EXPECT_EQ(guts.ColGutter(), c.gutter) << c.level;
        EXPECT_EQ(guts.ColLevels(), c.count) << c.level;
    }
    guts.SetRecalc(true);
    EXPECT_TRUE(static_cast<TGutsRecord &>(*guts.Clone()).Recalc());
}

TEST(TPaneRecord, FixActivePane)
{
    struct Case
    {
        std::uint16_t column, row, active, fixed;
    };
    // With no column split the pane number gains bit 2, with no row split bit 1; with both splits
    // it stays. So a row split alone turns 0 into 2 and 1 into 3, and no split at all gives 3.
    for (const Case c :
         {Case{0, 3, 0, 2}, Case{0, 0, 0, 3}, Case{2, 0, 0, 1}, Case{2, 3, 0, 0}, Case{0, 3, 1, 3},
          Case{2, 3, 1, 1}, Case{2, 0, 2, 3}, Case{2, 3, 2, 2}, Case{0, 0, 3, 3}}) {
        TPaneRecord pane(0x0041, Bytes(10, 0));
        pane.SetSplitColumn(c.column);
        pane.SetSplitRow(c.row);
        pane.SetActivePane(c.active);
        pane.FixActivePane();
        EXPECT_EQ(pane.ActivePane(), c.fixed) << c.column << "," << c.row << "," << c.active;
    }
}

TEST(TWindow2Record, CloneIsNotSelected)
{
    Bytes data(18, 0);
    // The clone loses the bits 0x0600 and keeps the rest, 0x00B6. On the window itself,
    // deselecting and selecting again must come back to the same word.
    SetWord(data, 0, 0x06B6);
    TWindow2Record window(0x023E, data);
    EXPECT_TRUE(window.IsSelected());
    auto copy = window.Clone();
    EXPECT_EQ(static_cast<TWindow2Record &>(*copy).Options(), 0x00B6);
    window.SetSelected(false);
    window.SetSelected(true);
    EXPECT_EQ(window.Options(), 0x06B6);
}

TEST(WorkbookRecords, BoundSheetCodeNameWindow1HeaderAndMargins)
{
    auto sheet = TBoundSheetRecord::CreateNew(0x0001, u"Situație lunară");
    EXPECT_EQ(sheet->SheetName(), u"Situație lunară");
    EXPECT_EQ(sheet->Visibility(), 1);
    sheet->SetSheetName(u"Foaie");
    // Six fixed bytes, two for the length and option byte, then one byte for each of the five
    // Latin characters.
    EXPECT_EQ(sheet->DataSize(), 6 + 2 + 5);
    EXPECT_EQ(sheet->SheetName(), u"Foaie");
    EXPECT_THROW(TBoundSheetRecord::CreateNew(0, std::u16string(256, u'a')), EExcelException);

    EXPECT_EQ(TCodeNameRecord::CreateNew(u"Sheet1")->Name(), u"Sheet1");

    // Every field starts as 0xFFFF, so the zero first sheet and the single selected sheet can only
    // come from SetActiveSheet.
    TWindow1Record window(0x003D, Bytes(18, 0xFF));
    window.SetActiveSheet(2);
    EXPECT_EQ(window.ActiveSheet(), 2);
    EXPECT_EQ(window.FirstSheetVisible(), 0);
    EXPECT_EQ(window.SelectedCount(), 1);

    TPageHeaderRecord header(0x0014, {});
    EXPECT_EQ(header.Text(), u"");
    header.SetText(u"&CPagina &P");
    EXPECT_EQ(header.Text(), u"&CPagina &P");

    TMarginRecord margin(0x0026, Bytes(8, 0));
    margin.SetValue(0.75);
    EXPECT_EQ(margin.Value(), 0.75);
    // The value is an eight-byte double, so four bytes are too few to write as well as to read.
    TMarginRecord shortMargin(0x0026, Bytes(4, 0));
    EXPECT_THROW(shortMargin.SetValue(1), EExcelException);
    EXPECT_THROW(shortMargin.Value(), EExcelException);

    auto txo = TTXORecord::CreateNew();
    EXPECT_EQ(txo->DataSize(), 18);
    EXPECT_EQ(txo->Data()[0], 0x12);
    EXPECT_EQ(txo->Data()[1], 0x02);

    TObjRecord obj(0x005D, {0x15, 0, 0x12, 0, 0x08, 0, 1, 0});
    EXPECT_EQ(obj.FirstSubRecordType(), 0x15);
    EXPECT_EQ(obj.ObjectType(), 8);

    // Accessors on records shorter than their fields raise, never read past the data.
    TDimensionsRecord dimensions(0x0200, Bytes(6, 0));
    EXPECT_THROW(dimensions.LastColumnPlusOne(), EExcelException);
}
