// The file object's comments, pictures, hyperlinks, defined names with the
// column window, panes, printer settings, rich text, fonts and the
// clipboard, on a workbook built from nothing and read back by xlrd.
#include "File_fixture.h"

#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/file/TClipboard.h"

#include <gtest/gtest.h>

#include <QString>

#include <fstream>
#include <iterator>
#include <sstream>

namespace filetest {
namespace {

using namespace spreadsheet;

// Drives one file object through its parts, each test starting from a new two-sheet workbook with
// the first sheet active. A test changes the workbook, checks what the object's getters answer,
// and mostly saves it and looks for exact lines in what partscheck.py prints of the file, so that
// a change has to survive the writing too. Expected refusals are compared as whole messages,
// caught by Message and built by RangeText. The last test hands its file to LibreOffice instead
// and searches the flat export for fragments.
Bytes Source(const char *name)
{
    const std::string path = std::string(QUENTA_CORPUS_DIR "/sources/") + name;
    std::ifstream file(path, std::ios::binary);
    Bytes bytes(std::istreambuf_iterator<char>(file), {});
    // The failure recorded here does not stop the test: the caller still gets the empty bytes and
    // has to assert on them if it cannot go on.
    if (bytes.empty())
        ADD_FAILURE() << "cannot read " << path;
    return bytes;
}

// Builds the whole text of the engine's range error, so that a test pins the property, the refused
// index and both limits at once.
std::string RangeText(const std::string &property, int index, int low, int high)
{
    return "The index \"" + std::to_string(index) + "\" of the property \"" + property +
           "\" is not in the range " + std::to_string(low) + "-" + std::to_string(high);
}

class NewWorkbook : public ::testing::Test
{
protected:
    // Connect comes before NewFile, which makes the two sheets; sheet numbers count from 1. The
    // second sheet serves as the paste target and as the place a name can point to besides Sheet1.
    NewWorkbook() : file(&adapter, true)
    {
        file.Connect();
        file.NewFile(2);
        file.SetActiveSheet(1);
    }
    // Saved and read back by xlrd.
    std::string Saved()
    {
        // The name is fixed, so a second call in the same test writes over the first file and
        // reports only the latest state.
        const auto out = scratch / "parti.xls";
        file.Save(true, out.string(), nullptr, nullptr, nullptr);
        const CommandResult check = python("partscheck.py", quote(out.string()));
        // A failing check is recorded with the script's own output, and the text is still
        // returned, so the caller's line checks run as well.
        EXPECT_EQ(check.status, 0) << check.output;
        return check.output;
    }

    // The order of these members matters: the file object is built on the adapter's address, so
    // the adapter must exist before it and be destroyed after it. The scratch folder, declared
    // first, is deleted last.
    ScratchDir scratch;
    TBiffAdapter adapter;
    TXLSFile file;
};

TEST_F(NewWorkbook, CommentsAreAddedChangedAndDeletedByCellOrPosition)
{
    TImageProperties box;
    box.Col1 = 4, box.Row1 = 1, box.Col2 = 6, box.Row2 = 4;
    file.SetCellValue(2, 3, std::u16string(u"Consum"));
    file.SetCellComment(2, 3, box, "Verificați indexul");
    file.SetCellComment(2, 1, box, "Prima");
    // An empty text on a cell without a note adds nothing, which is why row 5 counts 0 below.
    file.SetCellComment(5, 2, box, "");
    EXPECT_EQ(file.GetNoteCountInRow(2), 2);
    EXPECT_EQ(file.GetNoteCountInRow(5), 0);
    // Positions in a row count from 0 in column order, not in the order of adding: column 1 was
    // added second but is position 0, and column 3 is position 1.
    EXPECT_EQ(file.GetNoteColumn(2, 1), 3);
    // A position past the last note does not throw; it answers column 1.
    EXPECT_EQ(file.GetNoteColumn(2, 7), 1);
    EXPECT_EQ(file.GetCellComment(2, 3), "Verificați indexul");
    file.SetNoteText(2, 0, "Prima, schimbată");
    EXPECT_EQ(file.GetNoteText(2, 0), "Prima, schimbată");
    EXPECT_EQ(file.GetNoteText(9, 0), "");

    const std::string seen = Saved();
    EXPECT_TRUE(Has(seen, "note Sheet1 2 1 'Prima, schimbată'")) << seen;
    EXPECT_TRUE(Has(seen, "note Sheet1 2 3 'Verificați indexul'")) << seen;

    // An empty text deletes the note and its box.
    file.SetCellComment(2, 3, box, "");
    // With the note of column 3 already gone, position 0 is the only one left in the row, and
    // emptying it brings the count to 0.
    file.SetNoteText(2, 0, "");
    EXPECT_EQ(file.GetNoteCountInRow(2), 0);
    EXPECT_EQ(Saved().find("note "), std::string::npos);
}

TEST_F(NewWorkbook, HyperLinksByIndexWithTheirRanges)
{
    THyperLink link{THyperLinkType::URL, u"Portal", u"", u"", u"https://www.anaf.ro/", u""};
    // The range is given as left, top, right, bottom: columns 2 to 4 of row 3.
    file.AddHyperLink({2, 3, 4, 3}, link);
    ASSERT_EQ(file.HyperLinkCount(), 1);
    EXPECT_EQ(file.GetHyperLinkCellRange(1).Left, 2);
    EXPECT_EQ(file.GetHyperLinkCellRange(1).Bottom, 3);
    link.Text = u"https://e-factura.anaf.ro/";
    // The same structure is passed again with only its address changed, so the description
    // "Portal" stays and shows up in the saved link.
    file.SetHyperLink(1, link);
    // Column 1, rows 5 to 6. The checker prints row before column, hence "5 1 6 1" in its line.
    file.SetHyperLinkCellRange(1, {1, 5, 1, 6});
    EXPECT_EQ(file.GetHyperLink(1).Text, u"https://e-factura.anaf.ro/");
    // Link indexes count from 1, so with one link both neighbours of the valid index are refused,
    // and the link must still be there afterwards.
    for (int index : {0, 2})
        EXPECT_EQ(Message([&] { file.DeleteHyperLink(index); }), RangeText("HyperLinkIndex", index, 1, 1));
    const std::string seen = Saved();
    EXPECT_TRUE(Has(seen, "link Sheet1 5 1 6 1 'https://e-factura.anaf.ro/' 'Portal'")) << seen;
    file.DeleteHyperLink(1);
    EXPECT_EQ(file.HyperLinkCount(), 0);
}

TEST_F(NewWorkbook, PicturesByRowWithTheirAnchors)
{
    const Bytes png = Source("lo_features.png"), jpeg = Source("lo_features.jpg");
    ASSERT_FALSE(png.empty());
    TImageProperties at;
    at.Col1 = 2, at.Row1 = 3, at.Col2 = 4, at.Row2 = 8;
    at.FileName = u"sigla.png";
    file.AddImage(png, TXlsImgTypes::Png, at);
    at.Row1 = 10, at.Row2 = 12;
    at.FileName = u"semnatura.jpg";
    file.AddImage(jpeg, TXlsImgTypes::Jpeg, at);
    // Built once both pictures are in, since the lookups by row that follow have to find the two
    // of them.
    file.BuildImageRowIndex();
    // Row 0 stands for the whole sheet; any other row counts only the pictures whose top edge lies
    // in it. The first picture covers rows 3 to 8, yet row 4 counts none.
    EXPECT_EQ(file.ImageCountInRow(0), 2);
    EXPECT_EQ(file.ImageCountInRow(3), 1);
    EXPECT_EQ(file.ImageCountInRow(4), 0);
    EXPECT_EQ(file.GetImageName(10, 0), "semnatura.jpg");
    Bytes data;
    TXlsImgTypes type = TXlsImgTypes::Unknown;
    TImageAnchor anchor = file.GetImage(3, 0, &data, &type);
    EXPECT_EQ(data, png);
    EXPECT_EQ(type, TXlsImgTypes::Png);
    EXPECT_EQ(anchor.Row1, 3);
    EXPECT_EQ(anchor.Col2, 4);

    anchor.Kind = 2; // neither moves nor sizes: stored as 3
    anchor.Row1 = 20, anchor.Row2 = 24;
    file.SetImageAnchor(3, 0, anchor);
    // Asking by row 0 takes the picture by its place on the sheet, so the lookup does not depend
    // on the row it has just been moved from. Null pointers leave out the data and the type.
    anchor = file.GetImage(0, 0, nullptr, nullptr);
    EXPECT_EQ(anchor.Kind, 3);
    EXPECT_EQ(anchor.Row1, 20);
    // Clearing does not remove the picture: place 1 can still be read, and now answers with a
    // bitmap in place of the JPEG.
    file.ClearImage(1);
    file.GetImage(0, 1, &data, &type);
    EXPECT_EQ(type, TXlsImgTypes::Bmp);
    EXPECT_EQ(Message([&] { file.DeleteImage(2); }), RangeText("ImageIndex", 2, 0, 2));
    // No picture starts in row 5, so the lookup by row ends in index -1, and that is the number
    // the message carries.
    EXPECT_EQ(Message([&] { file.GetImageName(5, 0); }), RangeText("ImageIndex", -1, 0, 2));

    const auto out = scratch / "poze.xls";
    file.Save(true, out.string(), nullptr, nullptr, nullptr);
    // The project's own dump tool has to recognise the picture as a PNG, and xlrd has to open the
    // same file.
    const CommandResult layout = run(quote(xlsdump()) + " --layout " + quote(out.string()));
    EXPECT_NE(layout.output.find("Sheet1!\tpicture\tpng"), std::string::npos) << layout.output;
    EXPECT_EQ(python("partscheck.py", quote(out.string())).status, 0);
}

TEST_F(NewWorkbook, NamedRangesAndTheColumnWindow)
{
    file.AddNamedRange({"Zona", "=Sheet1!$B$2:$D$5", 0, 0});
    // A name that reads as a cell reference is refused, and nothing is added: the count stays 1
    // and index 1 is still Zona.
    EXPECT_EQ(Message([&] {
                  file.AddNamedRange({"A1", "=Sheet1!$A$1", 0, 0});
              }),
              "Invalid named range: \"A1\"");
    ASSERT_EQ(file.NamedRangeCount(), 1);
    EXPECT_EQ(file.GetNamedRangeName(1), "Zona");
    // Rows and columns are read from the formula and count from 1: $B$2:$D$5 gives rows 2 to 5 and
    // columns 2 to 4.
    EXPECT_EQ(file.GetNamedRangeFirstRow(1), 2);
    EXPECT_EQ(file.GetNamedRangeLastRow(1), 5);
    EXPECT_EQ(file.GetNamedRangeFirstCol(1), 2);
    EXPECT_EQ(file.GetNamedRangeLastCol(1), 4);
    EXPECT_EQ(file.GetNamedRangeSheet(1), 1);
    file.SetNamedRangeLastRow(1, 9);
    EXPECT_EQ(file.GetNamedRangeLastRow(1), 9);
    EXPECT_EQ(Message([&] { file.GetNamedRangeFirstRow(2); }), RangeText("NamedRangeIndex", 2, 1, 1));

    // The window starts at the name's first column; the plain operations
    // keep addressing absolute columns.
    file.SetColumnWindow(1);
    EXPECT_EQ(file.GetColumnWindowFirst(), 2);
    // Window columns count from 0 at the window's first column, so column 0 here is sheet column 2
    // + 0 = 2.
    file.SetWindowCellValue(3, 0, 7.0);
    file.SetCellValue(3, 4, 9.0);
    EXPECT_EQ(file.GetCellValue(3, 2), Variant(7.0));
    // Sheet column 4 is window column 4 - 2 = 2, so the value written by the plain call is seen
    // through the window.
    EXPECT_EQ(file.GetWindowCellValue(3, 2), Variant(9.0));
    // Row 3 reaches from column 2 to column 4, which makes 4 - 2 + 1 = 3 columns; row 30 holds no
    // cells and gives 0.
    EXPECT_EQ(file.ColumnWindowWidth(3), 3);
    EXPECT_EQ(file.ColumnWindowWidth(30), 0);
    const std::string seen = Saved();
    EXPECT_TRUE(Has(seen, "cell Sheet1 3 2 7.0 'General'")) << seen;
    EXPECT_NE(seen.find("name Zona"), std::string::npos) << seen;
}

TEST_F(NewWorkbook, CopyingASheetCopiesTheNamesPointingIntoIt)
{
    file.AddNamedRange({"Zona", "=Sheet1!$B$2:$D$5", 0, 0});   // a workbook name on Sheet1
    // This name belongs to the workbook and points to a sheet that is not copied, so it must not
    // get a twin; the last check of this test looks for one.
    file.AddNamedRange({"Alta", "=Sheet!$A$1:$A$3", 0, 0});    // a workbook name on the second sheet
    file.AddNamedRange({"Locala", "=Sheet1!$C$1:$C$2", 0, 1}); // a name of Sheet1
    file.InsertSheets(1, 3, 1);                                // Sheet1 copied to the end
    // The checker prints the scope first, -1 for the workbook or a sheet counted from 0, then
    // half-open bounds of sheets, rows and columns, also from 0. $B$2:$D$5 on Sheet1 becomes (0,
    // 1, 1, 5, 1, 4), and its copy on the third sheet starts with 2, 3.
    const std::string seen = Saved();
    // The copies are names of the new sheet (scope 2) on its own cells.
    for (const char *line : {
             "name Zona  -1 (0, 1, 1, 5, 1, 4)",
             "name Zona  2 (2, 3, 1, 5, 1, 4)",
             "name Alta  -1 (1, 2, 0, 3, 0, 1)",
             "name Locala  0 (0, 1, 0, 2, 2, 3)",
             "name Locala  2 (2, 3, 0, 2, 2, 3)",
         })
        EXPECT_TRUE(Has(seen, line)) << line << "\n" << seen;
    EXPECT_EQ(seen.find("name Alta  2"), std::string::npos) << seen;
}

TEST_F(NewWorkbook, ABuiltInNameIsStoredAsBuiltIn)
{
    // Character 6 names the print area; the check that finds it built in
    // marks the record so.
    file.AddNamedRange({QString(QChar(6)), "=Sheet1!$A$1:$C$3", 0, 1});
    // The sheet number 1 given above is scope 0 in the checker's output, and A1:C3 becomes rows 0
    // to 3 and columns 0 to 3 with the end left out.
    const std::string seen = Saved();
    EXPECT_TRUE(Has(seen, "name Print_Area  0 (0, 1, 0, 3, 0, 3)")) << seen;
}

TEST_F(NewWorkbook, PanesPrinterSettingsAndSheetOptions)
{
    int row = 0, col = 0;
    // Without frozen panes the answer is cell (1, 1), the first cell that scrolls, and not zeros.
    file.GetFrozenPanes(row, col);
    EXPECT_EQ(std::make_pair(row, col), std::make_pair(1, 1));
    // The cell named is the first one that still scrolls: (3, 2) holds two rows and one column,
    // which the checker prints as "2 1".
    file.FreezePanes(3, 2);
    file.GetFrozenPanes(row, col);
    EXPECT_EQ(std::make_pair(row, col), std::make_pair(3, 2));
    // Frozen panes are not reported as a split, so both sizes stay 0 here.
    file.GetSplitWindow(row, col);
    EXPECT_EQ(std::make_pair(row, col), std::make_pair(0, 0));

    const TPrinterDriverSettings settings{7, {1, 2, 3, 4, 5}};
    file.SetPrinterDriverSettings(settings);
    EXPECT_EQ(file.GetPrinterDriverSettings().Data, settings.Data);
    EXPECT_EQ(file.GetPrinterDriverSettings().Environment, 7);
    file.SetPrintFitToPage(true);
    file.SetPrintFitWidth(1);
    file.SetPrintFitHeight(3);
    file.SetPrintOptions(0x1234);
    // Only the low byte is compared, 0x34 of 0x1234; the test makes no demand on the upper one.
    EXPECT_EQ(file.GetPrintOptions() & 0xFF, 0x34);
    EXPECT_TRUE(file.GetPrintFitToPage());
    EXPECT_EQ(file.GetPrintFitHeight(), 3);
    file.SetSummaryRowsBelow(false);
    // The two outline directions are separate settings: changing the rows leaves the columns at
    // their default.
    EXPECT_FALSE(file.GetSummaryRowsBelow());
    EXPECT_TRUE(file.GetSummaryColsRight());
    file.SetShowHeaders(false);
    EXPECT_FALSE(file.GetShowHeaders());
    EXPECT_TRUE(Has(Saved(), "frozen Sheet1 2 1"));

    // Empty settings take the stored ones away.
    file.SetPrinterDriverSettings({});
    EXPECT_TRUE(file.GetPrinterDriverSettings().Data.empty());
    // Freezing at (1, 1) holds no row and no column, which undoes the freeze before the split is
    // set.
    file.FreezePanes(1, 1);
    file.SplitWindow(1200, 600);
    file.GetSplitWindow(row, col);
    EXPECT_EQ(std::make_pair(row, col), std::make_pair(1200, 600));
    EXPECT_EQ(Saved().find("frozen "), std::string::npos);
}

// A header or footer longer than its record holds is refused when set, and
// the sheet keeps the text it had; the file still saves.
TEST_F(NewWorkbook, PageHeadersAndFootersLongerThanTheirRecordAreRefused)
{
    // The letter needs more than one byte in UTF-8 and in UTF-16, so this text passes only if the
    // limit of 255 counts characters and not bytes.
    const QString most(255, QChar(u'ș'));
    file.SetPageHeader(most);
    EXPECT_EQ(Message([&] { file.SetPageHeader(most + "x"); }), RangeText("PageHeader", 256, 0, 255));
    EXPECT_EQ(Message([&] { file.SetPageFooter(QString(4000, 'a')); }),
              RangeText("PageFooter", 4000, 0, 255));
    // The refused texts left no trace: the header is the one set before, and the footer, never set
    // with success, is still empty.
    EXPECT_EQ(file.GetPageHeader(), most);
    EXPECT_EQ(file.GetPageFooter(), "");
    Saved();
}

TEST_F(NewWorkbook, RichTextFontsAndFormats)
{
    TZuzFont bold = file.GetFont(0);
    bold.Style = FontStyle::Bold;
    const int boldIndex = file.AddFont(bold);
    EXPECT_EQ(boldIndex, 5); // index 4 does not exist
    // The count runs over the gap at 4: indexes 0 to 5 make 6. Asking for the missing index gives
    // font 0 instead of an error.
    EXPECT_EQ(file.FontCount(), 6);
    EXPECT_EQ(file.GetFont(4), file.GetFont(0));
    EXPECT_EQ(file.GetFont(boldIndex).Style, FontStyle::Bold);

    // Runs are 1-based here: "Total" plain, then from character 7 bold.
    file.SetCellRich(1, 1, TCellValue{std::u16string(u"Total: 120 lei"), -1, false},
                     {{7, std::uint16_t(boldIndex)}});
    TRTFRunList runs;
    const TCellValue value = file.GetCellRich(1, 1, runs);
    EXPECT_EQ(value.Value, Variant(std::u16string(u"Total: 120 lei")));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].FirstChar, 7);
    // The window calls count from 0 in both respects: column 0 is sheet column 1, and the run that
    // starts at character 7 is reported at 6.
    file.GetWindowCellRich(1, 0, runs);
    EXPECT_EQ(runs[0].FirstChar, 6);

    TZuzFormat percent = file.GetFormat(15);
    percent.Format = u"0.00%";
    // The text is read as a number before it is stored: "0.5" comes back from the file as 0.5
    // under the given format. The next call passes no format at all.
    file.SetCellFromTextAndFormat(2, 1, "0.5", &percent, "", "");
    file.SetCellFromTextAndFormat(3, 1, "text", nullptr, "", "");
    file.SetRowOutlineLevel(4, 6, 2);
    EXPECT_EQ(file.GetRowOutlineLevel(5), 2);
    EXPECT_EQ(file.CellColumnAt(1, 1), 1);
    // Row 1 has a single cell, so position 2 finds none and answers 0. Positions count from 1.
    EXPECT_EQ(file.CellColumnAt(1, 2), 0);
    EXPECT_EQ(file.CellPositionOfColumn(1, 0), 1);
    const std::string seen = Saved();
    // The file stores run starts from 0, hence 6 for character 7; 700 is the weight of a bold
    // font.
    EXPECT_TRUE(Has(seen, "runs Sheet1 1 1 6:700")) << seen;
    EXPECT_TRUE(Has(seen, "cell Sheet1 2 1 0.5 '0.00%'")) << seen;
}

TEST_F(NewWorkbook, ClipboardCarriesValuesAndFormatsOrText)
{
    TZuzFormat money = file.GetFormat(15);
    money.Format = u"#,##0.00";
    const int moneyXF = file.AddFormat(money);
    // Each value tells where it came from, for example 2 * 10 + 3 = 23 for row 2, column 3. Only
    // column 3 gets the money format, so a paste that mixes up columns is noticed.
    for (int row = 2; row <= 3; ++row)
        for (int col = 2; col <= 4; ++col)
            file.SetCellValueAndFormat(row, col,
                                       TCellValue{row * 10.0 + col, col == 3 ? moneyXF : -1, false});
    // Replaces the 34 written above. A tab would end a field in tab-delimited text, so getting
    // this string back whole in one cell shows that the values were not pasted that way.
    file.SetCellValue(3, 4, std::u16string(u"a\tb"));
    file.CopyToClipboard({2, 2, 4, 3});
    file.CopyToClipboard({3, 2, 2, 3}); // reversed: nothing copied
    file.SetActiveSheet(2);
    // The block's corner (2, 2) lands on (10, 5), a shift of 8 rows and 3 columns: (3, 3) goes to
    // (11, 6) and (3, 4) to (11, 7). Row 12 lies below the two copied rows and must stay empty.
    file.PasteFromClipboard(10, 5);
    EXPECT_EQ(file.GetCellValue(10, 5), Variant(22.0));
    EXPECT_EQ(file.GetCellValue(11, 7), Variant(std::u16string(u"a\tb")));
    EXPECT_EQ(file.GetFormat(file.GetCellFormat(11, 6)).Format, u"#,##0.00");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(file.GetCellValue(12, 5)));

    // Plain text only: read as tab-delimited fields.
    struct TextOnly : TClipboardService
    {
        void Put(const std::vector<std::uint8_t> &, const std::vector<std::uint8_t> &) override {}
        // Answering false here is what sends the paste on to GetText.
        bool GetBiff8(std::vector<std::uint8_t> &) override { return false; }
        bool GetText(std::vector<std::uint8_t> &text) override
        {
            // The second line starts with a tab, so its first field is empty and "x" belongs in
            // column 2. "1.5" must arrive as a number.
            const std::string fields = "1.5\tcasa\r\n\tx\r\n";
            text.assign(fields.begin(), fields.end());
            return true;
        }
    } textOnly;
    SetClipboard(&textOnly);
    file.PasteFromClipboard(1, 1);
    // Withdrawn before textOnly goes out of scope; otherwise the clipboard would keep a pointer to
    // a destroyed object.
    SetClipboard(nullptr);
    EXPECT_EQ(file.GetCellValue(1, 1), Variant(1.5));
    EXPECT_EQ(file.GetCellValue(2, 2), Variant(std::u16string(u"x")));
}

} // namespace
} // namespace filetest

namespace filetest {
namespace {

// LibreOffice opens a workbook with a comment, a picture, a link and frozen
// panes, and shows the picture and the link. (Its import of this format
// leaves comments out, even of workbooks it wrote itself, and a headless
// export keeps no window settings; xlrd checks those above.)
TEST_F(NewWorkbook, LibreOfficeReadsPicturesAndLinksBesideCommentsAndPanes)
{
    TImageProperties box;
    box.Col1 = 4, box.Row1 = 1, box.Col2 = 6, box.Row2 = 4;
    file.SetCellValue(2, 2, std::u16string(u"Index"));
    file.SetCellComment(2, 2, box, "Citit la 15");
    TImageProperties at;
    at.Col1 = 2, at.Row1 = 6, at.Col2 = 4, at.Row2 = 12;
    at.FileName = u"sigla.png";
    file.AddImage(Source("lo_features.png"), TXlsImgTypes::Png, at);
    file.AddHyperLink({1, 3, 1, 3},
                      THyperLink{THyperLinkType::URL, u"", u"", u"", u"https://www.anaf.ro/", u""});
    file.SetCellValue(3, 1, std::u16string(u"ANAF"));
    file.FreezePanes(2, 1);
    // LibreOffice names its export after the workbook, so this name decides the lo.fods read
    // below.
    const auto out = scratch / "lo.xls";
    file.Save(true, out.string(), nullptr, nullptr, nullptr);

    // Without the export there is nothing to search, so the test stops here.
    ASSERT_TRUE(convertToFods(scratch, out));
    const Bytes fods = readFile(scratch / "lo.fods");
    // The flat export is plain XML, so the picture element, the link target and the cell text can
    // be found by a simple search.
    const std::string text(fods.begin(), fods.end());
    for (const char *part : {"<draw:image", "xlink:href=\"https://www.anaf.ro/\"", ">Index<"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

} // namespace
} // namespace filetest
