// The file object and the facade: corpus workbooks opened and saved, the
// program's road through the facade, failed saves, sheet operations and their
// checks, copies of sheets with 3D references, text into cells, text import.
#include "File_fixture.h"

#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TTemplateStore.h"
#include "spreadsheet/cfb/TXlsStorage.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/core/MemoryStream.h"
#include "spreadsheet/file/DelimitedText.h"
#include "spreadsheet/file/TClipboard.h"
#include "spreadsheet/file/TZuzImport.h"

#include <gtest/gtest.h>

#include <QString>

#include <fstream>
#include <sstream>

namespace filetest {
namespace {

using namespace spreadsheet;

// Sheet Raport has a merged title in row 1, the band "Produs" in row 3 with =B3*C3 in column D,
// and "Total" in row 4. Sheet Date refers to the total from its B1. The row numbers in the tests
// below rest on this layout.
std::filesystem::path Template()
{
    return std::filesystem::path(QUENTA_SOURCE_DIR) / "tests/spreadsheet/file/data/band_template.xls";
}

// The template saved into a scratch folder: failed saves over it must leave
// its bytes and no other file.
struct SavedTemplate
{
    // The bytes are taken after the save, so they are the engine's own output and not those of the
    // template in the source tree.
    SavedTemplate()
    {
        OpenedFile opened(Template());
        opened.file->Save(true, out.string(), nullptr, nullptr, nullptr);
        before = readFile(out);
    }
    // Comparing the whole folder listing, not just looking for raport.xls, is what catches a
    // temporary file left behind. Nothing else may be written into this scratch folder, or the
    // check fails.
    void ExpectUntouched() const
    {
        EXPECT_TRUE(readFile(out) == before);
        std::vector<std::string> names;
        for (const auto &item : std::filesystem::directory_iterator(scratch.path()))
            names.push_back(item.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"raport.xls"});
    }
    ScratchDir scratch;
    // Built from scratch, so scratch has to stay declared above it: members are initialised in the
    // order of their declaration.
    std::filesystem::path out = scratch / "raport.xls";
    Bytes before;
};

// The first save is compared with the source by the script, since its bytes may differ. The second
// save, made from the first, must match it byte for byte: what the engine writes, it reads and
// writes again without change.
TEST(FileObject, CorpusWorkbooksSaveAsTheyWereAndSaveAgainToTheSameBytes)
{
    const auto workbooks = corpusWorkbooks();
    // An empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(workbooks.empty());
    ScratchDir scratch;
    for (const auto &path : workbooks) {
        SCOPED_TRACE(path.filename().string());
        const auto first = scratch / ("first-" + path.filename().string());
        const auto second = scratch / ("second-" + path.filename().string());
        {
            OpenedFile opened(path);
            opened.file->Save(true, first.string(), nullptr, nullptr, nullptr);
        }
        const CommandResult compare =
            python("xlscompare.py", quote(path.string()) + " " + quote(first.string()) + " --streams");
        EXPECT_EQ(compare.status, 0) << compare.output;
        {
            // The first save is opened here, not the corpus file, so the test shows that saving
            // settles at once.
            OpenedFile opened(first);
            opened.file->Save(true, second.string(), nullptr, nullptr, nullptr);
        }
        EXPECT_TRUE(readFile(first) == readFile(second));
    }
}

TEST(Facade, TheProgramsRoadCopiesABandWithItsMergesAndBreaksAndDeletesRows)
{
    ScratchDir scratch;
    TBiffAdapter adapter;
    // Needed by the last check of this test, where a second save under the same name has to be
    // refused.
    adapter.AllowOverwritingFiles = false;
    TZuzImport facade;
    facade.Adapter = &adapter;
    facade.OpenFile(Template().string());
    EXPECT_EQ(facade.MaxRow(), 4);
    EXPECT_EQ(facade.MaxCol(), 4);
    facade.SetActiveSheet(1);
    // The band row with a merged pair, and a break below it (breaks count
    // 0-based: the break before row 4).
    TExcelFile &file = *facade.Workbook();
    // The arguments are first row, first column, last row, last column: this merges B3:C3.
    file.MergeCells(3, 2, 3, 3);
    facade.AddHPageBreak(3);
    // Row 3 is copied three times to row 4, so the bands fill rows 3-6 and the total moves from
    // row 4 to row 7.
    facade.InsertAndCopyRows(3, 3, 4, 3);
    EXPECT_EQ(facade.MaxRow(), 7);
    EXPECT_EQ(file.MergedCellCount(), 5); // the title and four bands
    for (int row = 3; row <= 6; ++row) {
        EXPECT_EQ(facade.GetCellValue(row, 1), Variant(std::u16string(u"Produs"))) << row;
        EXPECT_EQ(file.GetCellFormula(row, 4), QString("=B%1*C%1").arg(row)) << row;
        // Asked for column 3, the merged range answers with its left column 2, so each copy has
        // its own B:C pair.
        EXPECT_EQ(file.GetMergedRangeOfCell(row, 3).Left, 2) << row;
    }
    // The copies go in below row 3, outside D3:D3, so the range does not grow. It would if rows
    // were put in between its first and last row.
    EXPECT_EQ(file.GetCellFormula(7, 4), "=SUM(D3:D3)");
    // The break stood between the band and the total, and moves down with the total: 3 plus three
    // rows is 6. None is left at its old place.
    EXPECT_TRUE(file.HasHPageBreak(6));
    EXPECT_FALSE(file.HasHPageBreak(3));
    // Rows 5 and 6, two of the four bands, go with their merges: the total moves from row 7 to 5,
    // the merges drop from five to three and the break moves from 6 to 4.
    facade.DeleteRows(5, 2);
    EXPECT_EQ(facade.GetCellValue(5, 1), Variant(std::u16string(u"Total")));
    EXPECT_EQ(file.MergedCellCount(), 3);
    EXPECT_TRUE(file.HasHPageBreak(4));
    facade.AddHPageBreak(2);
    const auto out = scratch / "raport.xls";
    facade.Save(out.string());
    EXPECT_EQ(facade.FileName(), out.string());
    // The workbook is closed before other programs read the saved file.
    facade.CloseFile();

    const CommandResult check = python("fillcheck.py", quote(out.string()));
    ASSERT_EQ(check.status, 0) << check.output;
    EXPECT_TRUE(Has(check.output, "sheet Raport 5")) << check.output;
    EXPECT_TRUE(Has(check.output, "cell Raport 4 1 'Produs'")) << check.output;
    EXPECT_TRUE(Has(check.output, "cell Raport 5 1 'Total'")) << check.output;
    // The script gives merged ranges counted from 0 with the end left out: rows 3 to 4 and columns
    // 1 to 3 are B4:C4, the remaining copy of the band.
    EXPECT_TRUE(Has(check.output, "merged Raport 3 4 1 3")) << check.output;
    EXPECT_TRUE(Has(check.output, "hbreak Raport 2")) << check.output;
    EXPECT_TRUE(Has(check.output, "hbreak Raport 4")) << check.output;
    const CommandResult formulas = run(quote(xlsdump()) + " --formulas " + quote(out.string()));
    EXPECT_TRUE(Has(formulas.output, "Raport!D4\t=B4*C4")) << formulas.output;
    // The reference from the other sheet has followed the total through both changes, from row 4
    // to 7 and back up to 5.
    EXPECT_TRUE(Has(formulas.output, "Date!B1\t='Raport'!D5")) << formulas.output;

    // Not overwriting: the same name again is refused before anything is written.
    facade.OpenFile(out.string());
    // The file exists from the save above and the adapter does not allow overwriting, so the same
    // call that worked before now fails.
    EXPECT_EQ(Message([&] { facade.Save(out.string()); }),
              "Can't write to file \"" + out.string() + "\". Check it is not in use by another user");
}

TEST(Facade, BuildsAWorkbookFromNothing)
{
    ScratchDir scratch;
    TBiffAdapter adapter;
    adapter.AllowOverwritingFiles = false;
    TZuzImport facade;
    facade.Adapter = &adapter;
    facade.NewFile(3);
    TExcelFile &file = *facade.Workbook();
    ASSERT_EQ(file.SheetCount(), 3);
    EXPECT_EQ(file.GetActiveSheet(), 1);
    // A sheet without cells has 0 as its last row.
    EXPECT_EQ(facade.MaxRow(), 0);
    std::vector<QString> names;
    for (int sheet = 1; sheet <= 3; ++sheet) {
        facade.SetActiveSheet(sheet);
        EXPECT_TRUE(file.IsWorkSheet(sheet));
        names.push_back(file.GetActiveSheetName());
    }
    EXPECT_EQ(names, (std::vector<QString>{"Sheet1", "Sheet2", "Sheet"}));

    facade.SetActiveSheet(1);
    file.SetActiveSheetName("Situatie");
    facade.SetCellValue(1, 1, std::u16string(u"Situație încasări"));
    file.MergeCells(1, 1, 1, 3);
    // A cell holds the number of a format. To change one, its format is read into a copy, the copy
    // altered and added to the workbook, and the number that AddFormat returns given to the cell;
    // altering the copy alone changes nothing in the file.
    TZuzFormat title = file.GetFormat(file.GetCellFormat(1, 1));
    title.Font.Style = FontStyle::Bold;
    // Font sizes are in twentieths of a point, so 280 is 14 points; the 200 expected for the other
    // cells is 10 points.
    title.Font.Size20 = 280;
    file.SetCellFormat(1, 1, file.AddFormat(title));
    TZuzFormat money = file.GetFormat(file.GetCellFormat(2, 2));
    money.Format = u"#,##0.00";
    const int moneyXF = file.AddFormat(money);
    // The amounts are 2001, 3001.5 and 4002, which add up to the 9004.5 that LibreOffice has to
    // compute below.
    for (int row = 2; row <= 4; ++row) {
        facade.SetCellValue(row, 1, std::u16string(u"Client ") + QString::number(row).toStdU16String());
        file.SetCellValueAndFormat(row, 2, TCellValue{row * 1000.5, moneyXF, false});
    }
    file.SetCellFormula(5, 2, "=SUM(B2:B4)");
    file.SetCellFormat(5, 2, moneyXF);
    // Column widths are in 256ths of a character: 20 characters are stored as 5120, the number
    // checked below.
    file.SetColumnWidth(1, 20 * 256);
    facade.AddHPageBreak(3);
    facade.SetActiveSheet(2);
    facade.SetCellValue(1, 1, true);

    const auto out = scratch / "nou.xls";
    facade.Save(out.string());
    facade.CloseFile();

    const CommandResult check = python("fillcheck.py", quote(out.string()) + " --styles");
    ASSERT_EQ(check.status, 0) << check.output;
    for (const char *line : {"sheet Situatie 5", "sheet Sheet2 1", "sheet Sheet 0",
                             "cell Situatie 1 1 'Situație încasări'", "cell Situatie 3 1 'Client 3'",
                             "cell Situatie 4 2 4002.0", "merged Situatie 0 1 0 3", "hbreak Situatie 3",
                             "style Situatie 1 1 'General' 700 280", "style Situatie 2 2 '#,##0.00' 400 200",
                             "style Situatie 5 2 '#,##0.00' 400 200", "width Situatie 1 5120"})
        EXPECT_TRUE(Has(check.output, line)) << line << "\n" << check.output;
    const CommandResult formulas = run(quote(xlsdump()) + " --formulas " + quote(out.string()));
    EXPECT_TRUE(Has(formulas.output, "Situatie!B5\t=SUM(B2:B4)")) << formulas.output;

    // LibreOffice reads it too, and computes the total.
    ASSERT_TRUE(convertToFods(scratch, out));
    const CommandResult computed =
        python("fillcheck.py", quote(out.string()) + " --fods " + quote((scratch / "nou.fods").string()));
    // The total was entered as a formula with no value given for it, so this number shows that
    // another program can read the formula and its cells.
    EXPECT_TRUE(Has(computed.output, "lo Situatie 5 2 9004.5")) << computed.output;
    EXPECT_TRUE(Has(computed.output, "lo Sheet2 1 1 1")) << computed.output;

    // The workbook opens again and its sheets take rows like any template.
    facade.OpenFile(out.string());
    facade.SetActiveSheet(1);
    EXPECT_EQ(facade.GetCellValue(4, 2), Variant(4002.0));
    // Here the copies of row 2 go in at row 3, inside B2:B4, so the range grows by two rows to
    // B2:B6 while the formula itself moves from row 5 to 7.
    facade.InsertAndCopyRows(2, 2, 3, 2);
    EXPECT_EQ(facade.Workbook()->GetCellFormula(7, 2), "=SUM(B2:B6)");
}

// Each new sheet goes in before those added earlier, under the next unique name
// made from "Sheet"; the first one is the empty workbook's own.
TEST(FileObject, NewFileNamesItsSheetsInInsertOrder)
{
    // With four sheets, "Sheet" goes in after Sheet1 first. The next takes "Sheet2", as "Sheet"
    // and "Sheet1" are in use, and stands before "Sheet"; then "Sheet3" stands before "Sheet2".
    const struct
    {
        int count;
        std::vector<QString> names;
    } cases[] = {
        {1, {"Sheet1"}},
        {2, {"Sheet1", "Sheet"}},
        {3, {"Sheet1", "Sheet2", "Sheet"}},
        {4, {"Sheet1", "Sheet3", "Sheet2", "Sheet"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        TBiffAdapter adapter;
        TXLSFile file(&adapter, true);
        file.Connect();
        file.NewFile(c.count);
        std::vector<QString> names;
        for (int sheet = 1; sheet <= file.SheetCount(); ++sheet) {
            // The name is read from the active sheet, so each sheet is made active in turn.
            file.SetActiveSheet(sheet);
            names.push_back(file.GetActiveSheetName());
        }
        EXPECT_EQ(names, c.names);
    }
}

// The refused call must leave the facade usable: the same object makes a one-sheet workbook right
// after it.
TEST(FileObject, NewFileRefusesASheetCountBelowOne)
{
    TBiffAdapter adapter;
    TZuzImport facade;
    facade.Adapter = &adapter;
    EXPECT_EQ(Message([&] { facade.NewFile(0); }), "Sheet number \"0\" invalid. Must be between 1 and 255");
    facade.NewFile(1);
    EXPECT_EQ(facade.Workbook()->SheetCount(), 1);
}

TEST(FileObject, CommentsLinksPicturesAndConditionalFormatsFollowRows)
{
    ScratchDir scratch;
    OpenedFile opened(corpus("lo_features.xls"));
    TXLSFile &file = *opened.file;
    // The conditional format of the first sheet covers E2:E41.
    file.SetActiveSheet(1);
    // Two rows put in stretch the conditional format from E2:E41 to E2:E43, and the row deleted
    // next takes it back to E2:E42, as checked below.
    file.InsertAndCopyRows(3, 3, 4, 2, false);
    file.DeleteRows(6, 1);
    // Two comments and a link in row 31 of the third sheet: the band is
    // copied twice below it, then a row above goes.
    file.SetActiveSheet(3);
    // Row 31 and its two copies fill rows 31-33. Deleting row 2 moves them to rows 30-32, which
    // the loop below walks, and moves the merged A3:B4 up to A2:B3.
    file.InsertAndCopyRows(31, 31, 32, 2, false);
    file.DeleteRows(2, 1);
    // A copy of the sheet keeps its comments and links.
    file.InsertSheets(3, 5, 1);
    const auto out = scratch / "copiat.xls";
    file.Save(true, out.string(), nullptr, nullptr, nullptr);

    const CommandResult check = python("fillcheck.py", quote(out.string()) + " --notes");
    ASSERT_EQ(check.status, 0) << check.output;
    // "Sheet" is the name the copy was given. The same three rows are expected on both sheets,
    // with each comment and link standing in its own row.
    for (const char *sheet : {"Situație lunară", "Sheet"})
        for (int row = 30; row <= 32; ++row) {
            const std::string at = std::string(sheet) + " " + std::to_string(row);
            for (const std::string &line :
                 {"note " + at + " 1 'Notă: verificați cantitățile înainte de închidere.'",
                  "note " + at + " 2 'Al doilea rând\\nal comentariului — șț'",
                  "link " + at + " 3 " + std::to_string(row) +
                      " 'https://www.example.com/raport?an=2024&luna=3'"})
                EXPECT_TRUE(Has(check.output, line)) << line << "\n" << check.output;
        }
    // Rows of one sheet move nothing on the others.
    EXPECT_TRUE(Has(check.output, "condfmt 1 2 42 5 5")) << check.output;
    EXPECT_TRUE(Has(check.output, "merged Situație lunară 1 3 0 2")) << check.output;
    const CommandResult layout = run(quote(xlsdump()) + " --layout " + quote(out.string()));
    int pictures = 0, notes = 0;
    std::istringstream lines(layout.output);
    for (std::string line; std::getline(lines, line);) {
        // A comparison counts as 0 or 1, so each layout line adds at most one to either count.
        pictures += line.find("\tpicture\t") != std::string::npos;
        notes += line.find("\tnote\t") != std::string::npos;
    }
    // Two comments in each of three rows on two sheets make 12; a larger number would mean that a
    // copy or a deletion left one behind.
    EXPECT_EQ(notes, 12) << layout.output;
    EXPECT_GE(pictures, 4) << layout.output;
}

// A copied range carries the page breaks, column settings, notes, merged
// cells, conditional formats and links that lie in it, and only those. The
// workbook it puts on the clipboard is read back by xlrd, and by the engine
// for what xlrd leaves out (vertical breaks; notes, whose boxes a range
// leaves behind with the drawing).
TEST(FileObject, ACopiedRangeCarriesWhatLiesInIt)
{
    // Takes the place of the system clipboard for this test. It keeps the workbook that a copy
    // puts out, drops the second buffer, and offers nothing for pasting.
    struct Capture : TClipboardService
    {
        void Put(const std::vector<std::uint8_t> &biff8, const std::vector<std::uint8_t> &) override
        {
            workbook = biff8;
        }
        bool GetBiff8(std::vector<std::uint8_t> &) override { return false; }
        bool GetText(std::vector<std::uint8_t> &) override { return false; }
        Bytes workbook;
    } clipboard;
    SetClipboard(&clipboard);
    // The clipboard is set for the whole program and points to a local object. The destructor
    // takes it out again even when an ASSERT leaves the test early. It must stay declared after
    // clipboard, so that it runs before that object is gone.
    const struct Uninstall
    {
        ~Uninstall() { SetClipboard(nullptr); }
    } uninstall;
    ScratchDir scratch;
    OpenedFile opened(corpus("lo_features.xls"));
    TXLSFile &file = *opened.file;
    // Sheet 1: a break below row 20, a width for every column, a conditional
    // format over E2:E41; two vertical breaks added. Sheet 3: merged A1:F1 and
    // A3:B4, two notes and a link in row 31.
    file.SetActiveSheet(1);
    file.AddVPageBreak(5);
    file.AddVPageBreak(9);
    // A range is left, top, right, bottom: {4, 15, 6, 25} is D15:F25. What is copied keeps its own
    // place, so the break is still at 20 and the widths still belong to columns 4 and 6. The
    // conditional format comes whole, rows 2 to 41, though the range cuts through it.
    const struct
    {
        int sheet;
        TXlsCellRange range;
        std::vector<std::string> present, absent;
        int notesInRow31;
        bool vbreak5;
    } cases[] = {
        {1,
         {4, 15, 6, 25},
         {"hbreak Date 20", "width Date 4 3200", "width Date 6 2972", "condfmt 1 2 41 5 5"},
         {"width Date 3 2514", "width Date 7 2286"},
         0,
         true},
        {1,
         {1, 1, 3, 10},
         {"width Date 1 1371", "width Date 3 2514"},
         {"hbreak Date 20", "width Date 4 3200"},
         0,
         false},
        {3,
         {1, 30, 3, 31},
         {"link Situație lunară 31 3 31 'https://www.example.com/raport?an=2024&luna=3'"},
         {"merged Situație lunară 0 1 0 6", "merged Situație lunară 2 4 0 2"},
         2,
         false},
        {3,
         {1, 1, 6, 4},
         {"merged Situație lunară 0 1 0 6", "merged Situație lunară 2 4 0 2"},
         {"link Situație lunară 31 3 31 'https://www.example.com/raport?an=2024&luna=3'"},
         0,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.sheet) + ": " + std::to_string(c.range.Top) + ".." +
                     std::to_string(c.range.Bottom));
        file.SetActiveSheet(c.sheet);
        // Emptied before each copy, so that a copy which puts nothing out fails here and does not
        // pass on the bytes of the case before.
        clipboard.workbook.clear();
        file.CopyToClipboard(c.range);
        ASSERT_FALSE(clipboard.workbook.empty());
        const auto copied = scratch / "copiat.xls";
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete when the script opens it.
        std::ofstream(copied, std::ios::binary)
            .write(reinterpret_cast<const char *>(clipboard.workbook.data()),
                   std::streamsize(clipboard.workbook.size()));
        const CommandResult check = python("fillcheck.py", quote(copied.string()) + " --notes --styles");
        ASSERT_EQ(check.status, 0) << check.output;
        for (const std::string &line : c.present)
            EXPECT_TRUE(Has(check.output, line)) << line << "\n" << check.output;
        for (const std::string &line : c.absent)
            EXPECT_FALSE(Has(check.output, line)) << line << "\n" << check.output;

        OpenedFile back(copied);
        // The copied sheet is the first of the clipboard's workbook, whichever sheet it came from.
        back.file->SetActiveSheet(1);
        EXPECT_EQ(back.file->GetNoteCountInRow(31), c.notesInRow31);
        EXPECT_EQ(back.file->HasVPageBreak(5), c.vbreak5);
        // Column 9 lies right of all four ranges, the widest of which end at column 6, so this
        // break must be missing each time.
        EXPECT_FALSE(back.file->HasVPageBreak(9));
    }
}

// Without a workbook, reading and changing calls give the same message; opening first asks for an
// adapter. The order of the checks matters, as each one needs the state that the lines before it
// left.
TEST(Facade, RefusesCallsWithoutAnOpenFileOrAnAdapter)
{
    TZuzImport facade;
    EXPECT_EQ(Message([&] { facade.GetCellValue(1, 1); }), "There is no open file");
    EXPECT_EQ(Message([&] { facade.InsertAndCopyRows(1, 1, 2, 1); }), "There is no open file");
    EXPECT_EQ(Message([&] { facade.OpenFile(Template().string()); }),
              "There is no Adapter linked to the report");
    // Closing is allowed with nothing open, and again after that, so callers need not keep track.
    facade.CloseFile();
    facade.CloseFile();
    TBiffAdapter adapter;
    facade.Adapter = &adapter;
    // An adapter that goes away is announced to the facade, which then must not keep the pointer
    // to it.
    facade.AdapterRemoved(&adapter);
    EXPECT_EQ(facade.Adapter, nullptr);
    // A failed open leaves the new file object for the caller to close.
    facade.Adapter = &adapter;
    EXPECT_EQ(Message([&] { facade.OpenFile("/nu/exista.xls"); }), "Can't find the file \"/nu/exista.xls\"");
    // The facade still holds the file object after the error, and the Close below is what drops
    // it.
    EXPECT_NE(facade.Workbook(), nullptr);
    facade.CloseFile();
    EXPECT_EQ(facade.Workbook(), nullptr);
}

TEST(FileObject, AFailedSaveLeavesThePreviousFileAndNoTemporaryFile)
{
    // Failing a check: the selected sheet hidden.
    const SavedTemplate saved;
    OpenedFile opened(Template());
    // Makes the workbook differ from the saved one, so that a write made despite the error would
    // show in the bytes.
    opened.file->SetCellValue(1, 1, 99.0);
    opened.file->SetActiveSheet(1);
    // The value 1 hides the sheet. Both sheets are hidden in turn, so whichever is selected is not
    // visible and the save is refused.
    opened.file->SetActiveSheetVisible(1);
    opened.file->SetActiveSheet(2);
    opened.file->SetActiveSheetVisible(1);
    EXPECT_EQ(Message([&] { opened.file->Save(true, saved.out.string(), nullptr, nullptr, nullptr); }),
              "To save this file, you must select a visible sheet");
    saved.ExpectUntouched();
}

// The messages are compared whole, as their numbers and limits show which check refused the call.
// The count of sheets further down also depends on the refused calls having added or removed none.
TEST(FileObject, SheetOperationsCheckTheirArguments)
{
    OpenedFile opened(Template());
    TXLSFile &file = *opened.file;
    EXPECT_EQ(file.SheetCount(), 2);
    EXPECT_EQ(Message([&] { file.SetActiveSheet(0); }),
              "Sheet number \"0\" invalid. Must be between 1 and 2");
    EXPECT_EQ(Message([&] { file.SetActiveSheet(3); }),
              "Sheet number \"3\" invalid. Must be between 1 and 2");
    // This message counts from 0: sheet 3 is reported as 2, with 0 and 1 allowed in a workbook of
    // two sheets.
    EXPECT_EQ(Message([&] { file.SelectSheet(3); }), "Sheet number \"2\" invalid. Must be between 0 and 1");
    EXPECT_EQ(Message([&] { file.InsertSheets(1, 2, -1); }),
              "Sheet number \"-1\" invalid. Must be between 0 and 65536");
    // A new sheet may go in before an existing one or right after the last, so with two sheets
    // position 3 is the highest. Position 4 is reported counted from 0, as 3 with a limit of 2.
    EXPECT_EQ(Message([&] { file.InsertSheets(1, 4, 1); }),
              "Sheet number \"3\" invalid. Must be between 0 and 2");
    // Deleting both sheets would leave the workbook with none to show.
    EXPECT_EQ(Message([&] { file.DeleteSheets(2); }), "There are not visible sheets on the file");
    // Row 4 lies inside the copied rows 3-5, and a block cannot be put into its own middle.
    EXPECT_EQ(Message([&] { file.InsertAndCopyRows(3, 5, 4, 1, false); }),
              "Ivalid arguments to call InsertAndCopyRows");
    EXPECT_EQ(Message([&] { file.InsertAndCopyRows(3, 3, 4, -1, false); }),
              "Ivalid arguments to call InsertAndCopyRows");
    // Three rows taken 30000 times are 90000, more than the 65536 rows of a sheet.
    EXPECT_EQ(Message([&] { file.InsertAndCopyRows(1, 3, 4, 30000, false); }),
              "Ivalid arguments to call InsertAndCopyRows");
    EXPECT_EQ(Message([&] { file.DeleteRows(2, -1); }), "Ivalid arguments to call InsertAndCopyRows");
    // An empty text means that nothing was thrown. Copies may go right above their source, at its
    // first row, or further below it with rows in between; only the inside of the block is
    // refused.
    EXPECT_EQ(Message([&] { file.InsertAndCopyRows(3, 3, 3, 1, false); }), "");
    EXPECT_EQ(Message([&] { file.InsertAndCopyRows(3, 3, 5, 1, false); }), "");

    // Deleting the active last sheet leaves the one before it active.
    file.InsertSheets(0, 3, 1);
    EXPECT_EQ(file.SheetCount(), 3);
    file.SetActiveSheet(3);
    file.DeleteSheets(1);
    EXPECT_EQ(file.SheetCount(), 2);
    EXPECT_EQ(file.GetActiveSheet(), 2);
}

// References that name the copied sheet itself must name the copy in the copy, while those to
// other sheets stay as they are. The formulas are checked in the open workbook and again in the
// saved file.
TEST(FileObject, ACopiedSheetsFormulasPointAtTheCopy)
{
    ScratchDir scratch;
    const auto out = scratch / "copie.xls";
    {
        OpenedFile opened(Template());
        TXLSFile &file = *opened.file;
        file.SetActiveSheet(1);
        // Entered without quotes; the engine gives sheet names back in quotes, which is why the
        // texts expected below differ from these.
        file.SetCellFormula(3, 5, "=Raport!B3*2");
        file.SetCellFormula(4, 5, "=SUM(Raport!B3:C3)+Date!B1");
        file.InsertSheets(1, 3, 1);
        ASSERT_EQ(file.SheetCount(), 3);
        file.SetActiveSheet(3);
        EXPECT_EQ(file.GetActiveSheetName(), "Sheet");
        EXPECT_EQ(file.GetCellFormula(3, 5), "='Sheet'!B3*2");
        EXPECT_EQ(file.GetCellFormula(4, 5), "=SUM('Sheet'!B3:C3)+'Date'!B1");
        // The source sheet has to keep its own references: changing them along with the copy's
        // would go unseen if just the copy were checked.
        file.SetActiveSheet(1);
        EXPECT_EQ(file.GetCellFormula(3, 5), "='Raport'!B3*2");
        file.Save(true, out.string(), nullptr, nullptr, nullptr);
    }
    const CommandResult formulas = run(quote(xlsdump()) + " --formulas " + quote(out.string()));
    EXPECT_TRUE(Has(formulas.output, "Sheet!E3\t='Sheet'!B3*2")) << formulas.output;
    EXPECT_TRUE(Has(formulas.output, "Raport!E3\t='Raport'!B3*2")) << formulas.output;
    const CommandResult check = python("fillcheck.py", quote(out.string()));
    EXPECT_EQ(check.status, 0) << check.output;
    // The copy has the four rows of its source.
    EXPECT_TRUE(Has(check.output, "sheet Sheet 4")) << check.output;
}

TEST(FileObject, FormulasTheParserDoesNotReadGiveItsMessage)
{
    OpenedFile opened(Template());
    TXLSFile &file = *opened.file;
    // A defined name, an intersection written as a space and a range of whole columns are refused.
    // Which message comes does not matter here, just that one does. Whole rows, as in =1:3 below,
    // are read and given back unchanged.
    for (const char *text : {"=Total*2", "=A1 B1", "=A:C"})
        EXPECT_NE(Message([&] { file.SetCellFormula(6, 1, text); }), "") << text;
    file.SetCellFormula(6, 1, "=1:3");
    EXPECT_EQ(file.GetCellFormula(6, 1), "=1:3");
}

TEST(FileObject, TextIntoCellsBecomesNumbersBooleansDatesOrText)
{
    OpenedFile opened(Template());
    TXLSFile &file = *opened.file;
    // Commas count as thousands separators only where they part groups of three digits with digits
    // in front: "1,23" and ",123" stay text. Booleans are read in either case, but "yes" is not
    // one. Dates are days and times parts of a day: 15.03.2023 is day 45000, and 12:30 is 12.5/24
    // = 0.5208.
    const struct
    {
        const char *text;
        Variant value;
    } cases[] = {
        {"1,234.5", 1234.5},
        {"1,23", std::u16string(u"1,23")},
        {"12,345,678", 12345678.0},
        {"-1,234", -1234.0},
        {",123", std::u16string(u",123")},
        {"true", true},
        {"False", false},
        {"yes", std::u16string(u"yes")},
        {"15.03.2023", 45000.0},
        {"12:30", 0.5208333333333334},
    };
    for (const auto &c : cases) {
        // The same cell takes each text in turn, so a value must fully replace the one before it,
        // whatever its type.
        file.SetCellFromText(7, 1, c.text, QString(), QString());
        EXPECT_EQ(file.GetCellValue(7, 1), c.value) << c.text;
    }
    // Row 8 is used for the formats, as A7 may still carry one from the loop above. A date or time
    // sets a matching number format; without it the cell would show a bare number.
    file.SetCellFromText(8, 1, "15.03.2023", QString(), QString());
    EXPECT_EQ(file.GetFormat(file.GetCellFormat(8, 1)).Format, u"dd.mm.yyyy");
    file.SetCellFromText(8, 2, "12:30", QString(), QString());
    EXPECT_EQ(file.GetFormat(file.GetCellFormat(8, 2)).Format, u"hh:mm");
}

TEST(DelimitedText, ImportsFieldsQuotesAndEmptyColumns)
{
    OpenedFile opened(Template());
    TXLSFile &file = *opened.file;
    // Mixes what a reader can trip over: a doubled quote, an empty field, both kinds of line end,
    // a delimiter and a line end inside quotes, and a last line that has no line end.
    const std::string text = "a;\"b\"\"c\";;d\r\ne;12;x\ny;\"q;\nr\"\n;;z";
    MemoryStream stream(reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
    // Fields go in from row 10, column 2. The three settings belong to the first three fields, so
    // columns 2, 3 and 4 of the sheet; the fourth field, "d", has no setting and is still
    // imported, into column 5.
    LoadDelimitedText(
        stream, file, ';', 10, 2,
        {TColumnImportType::ColumnGeneral, TColumnImportType::ColumnText, TColumnImportType::ColumnSkip});
    // A skipped field leaves its column empty and does not pull later ones to the left: "d" stays
    // in column 5. The 12 is text because its column is imported as text, and the quoted field
    // with a line end inside stays in one cell of row 12.
    const struct
    {
        int row, col;
        Variant value;
    } cells[] = {
        {10, 2, std::u16string(u"a")},
        {10, 3, std::u16string(u"b\"c")},
        {10, 4, Variant{}},
        {10, 5, std::u16string(u"d")},
        {11, 2, std::u16string(u"e")},
        {11, 3, std::u16string(u"12")},
        {11, 4, Variant{}},
        {12, 3, std::u16string(u"q;\nr")},
        {13, 4, Variant{}},
    };
    for (const auto &c : cells)
        EXPECT_EQ(file.GetCellValue(c.row, c.col), c.value) << c.row << "," << c.col;
    EXPECT_EQ(file.GetCellValue(13, 4), Variant{});

    // The text ends right after "b", with neither delimiter nor line end, and the last field must
    // still be stored. An empty list of settings imports all the fields.
    MemoryStream last(reinterpret_cast<const std::uint8_t *>("a;b"), 3);
    LoadDelimitedText(last, file, ';', 20, 1, {});
    EXPECT_EQ(file.GetCellValue(20, 2), Variant(std::u16string(u"b")));
}

TEST(DelimitedText, ExportsThroughNumberFormatsWithQuoting)
{
    OpenedFile opened(Template());
    TXLSFile &file = *opened.file;
    file.SetCellValue(3, 1, std::u16string(u"a, b"));
    TZuzFormat money = file.GetFormat(file.GetCellFormat(3, 3));
    money.Format = u"#,##0.00";
    // The number is exported as its format shows it. 1234.5 becomes 1,234.50, which now contains
    // the delimiter and so has to be quoted.
    file.SetCellValueAndFormat(3, 3, TCellValue{1234.5, file.AddFormat(money), false});
    MemoryStream out;
    // The range is A3:C5. Row 5 has no cells but is part of the range, so it gives a line with its
    // two delimiters.
    SaveRangeAsText(out, file, ',', TXlsCellRange{1, 3, 3, 5});
    const std::string text(out.Bytes().begin(), out.Bytes().end());
    EXPECT_EQ(text, "\"a, b\",2,\"1,234.50\"\r\nTotal,2,\r\n,,\r\n");
}

// Fields stand where their columns are, whatever cells a row holds and
// wherever the range cuts it.
TEST(DelimitedText, EmptyColumnsAreEmptyFieldsWhereverTheRangeCuts)
{
    TBiffAdapter adapter;
    TXLSFile file(&adapter, true);
    file.Connect();
    file.NewFile(1);
    file.SetCellValue(1, 2, std::u16string(u"b"));
    file.SetCellValue(1, 5, 5.0);
    file.SetCellValue(2, 1, std::u16string(u"x\"y"));
    file.SetCellValue(3, 6, std::u16string(u"f"));
    // A line has one delimiter fewer than the range has columns: six columns give five, also for a
    // row without cells. A quote inside a field is doubled and the field quoted. In the last case
    // the left column 3 is beyond the right column 2, which leaves just the line end.
    const struct
    {
        TXlsCellRange range;
        const char *text;
    } cases[] = {
        {{1, 1, 6, 4}, ",b,,,5,\r\n\"x\"\"y\",,,,,\r\n,,,,,f\r\n,,,,,\r\n"},
        {{3, 1, 5, 3}, ",,5\r\n,,\r\n,,\r\n"}, // cells left and right of the range
        {{2, 1, 2, 2}, "b\r\n\r\n"},           // one column: no delimiter
        {{3, 1, 2, 1}, "\r\n"},                // no column at all
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        MemoryStream out;
        SaveRangeAsText(out, file, ',', c.range);
        EXPECT_EQ(std::string(out.Bytes().begin(), out.Bytes().end()), c.text);
    }

    // A sheet whose one far cell makes the whole rectangle: every row, every
    // column.
    file.ClearSheet();
    // The last cell an xls sheet can have, in row 65536 and column 256.
    file.SetCellValue(65536, 256, 7.0);
    MemoryStream out;
    SaveSheetAsText(out, file, '\t');
    const std::string empty = std::string(255, '\t') + "\r\n";
    const std::string text(out.Bytes().begin(), out.Bytes().end());
    // 65535 empty rows of 255 tabs and a two-byte line end, then a last row of 255 tabs, the 7 and
    // its line end: 16842753 bytes. ASSERT, because the substr calls below need a text of at least
    // that shape.
    ASSERT_EQ(text.size(), 65535 * empty.size() + 255 + 1 + 2);
    EXPECT_EQ(text.substr(0, empty.size()), empty);
    EXPECT_EQ(text.substr(text.size() - 4), "\t7\r\n");
}

} // namespace
} // namespace filetest

namespace filetest {
namespace {

TEST(FileObject, MarkedRowsBecomeBreaksOrGo)
{
    OpenedFile opened(Template());
    TXLSFile &file = *opened.file;
    // Eight copies below row 3 make bands in rows 3-11 and put the total in row 12.
    file.InsertAndCopyRows(3, 3, 4, 8, false);
    for (int row : {5, 8})
        file.SetCellValue(row, 1, std::u16string(u"#PAGEBREAK"));
    // The marked row stays and just loses its text. The break goes above it: the marks in rows 5
    // and 8 become breaks 4 and 7.
    file.MarkersToPageBreaks("#PAGEBREAK");
    EXPECT_EQ(file.GetCellValue(5, 1), Variant{});
    EXPECT_TRUE(file.HasHPageBreak(4));
    EXPECT_TRUE(file.HasHPageBreak(7));
    EXPECT_FALSE(file.HasHPageBreak(5));

    // Two marked rows apart from each other: deleting one moves the rows below it, and the other
    // must still be found.
    for (int row : {6, 9})
        file.SetCellValue(row, 1, std::u16string(u"#STERGE"));
    const int rows = file.MaxRow();
    file.DeleteMarkedRows("#STERGE");
    // Counted from the last row before the deletion, so exactly the two marked rows may go; the
    // total has to be the last row still.
    EXPECT_EQ(file.MaxRow(), rows - 2);
    EXPECT_EQ(file.GetCellValue(file.MaxRow(), 1), Variant(std::u16string(u"Total")));
}

} // namespace
} // namespace filetest

namespace filetest {
namespace {

// Templates held in memory, as a template store gives them.
class MemoryTemplateStore : public TTemplateStore
{
public:
    // Reads the compound file once into the list. The storage is local and closed when the
    // constructor ends, so the workbook is served from memory from then on.
    explicit MemoryTemplateStore(const std::filesystem::path &path)
    {
        TOle2Storage storage(path, true, TOle2Storage::Mode::Read);
        TXlsStorage::LoadFromStorage(entries_, storage, true);
    }
    // Gives the same entries whatever name is asked for, and keeps the name so a test can see what
    // was passed on. The list is returned by reference, so the store has to outlive its use by the
    // adapter.
    const TXlsStorageList &GetStorages(const std::string &name) override
    {
        asked = name;
        return entries_;
    }
    std::string asked;
    // Lets a test add entries to the workbook before it is opened.
    TXlsStorageList &Entries() { return entries_; }

private:
    TXlsStorageList entries_;
};

// The checks pass, then the compound file refuses the second of two kept
// streams whose names differ only in case.
TEST(FileObject, ASaveFailingInTheWriteLeavesThePreviousFileAndNoTemporaryFile)
{
    const SavedTemplate saved;
    MemoryTemplateStore store(Template());
    // Names in a compound file are compared without regard to case, so these two are the same name
    // there. The list takes both, which moves the failure to the moment of writing.
    for (const char16_t *name : {u"Extra", u"EXTRA"}) {
        auto entry = std::make_unique<TXlsStorage>();
        entry->Name = name;
        entry->Data = {1, 2, 3};
        store.Entries().Add(std::move(entry));
    }
    TBiffAdapter adapter;
    // The target already exists. Without this the save would be refused for its name, before it
    // reached the write that this test is about.
    adapter.AllowOverwritingFiles = true;
    adapter.TemplateStore = &store;
    TXLSFile file(&adapter, true);
    file.Connect();
    file.OpenFile("sablon.xls");
    // Changes the workbook, so that a target overwritten in part or in full could not match the
    // bytes kept before.
    file.SetCellValue(1, 1, 99.0);
    EXPECT_NE(Message([&] { file.Save(true, saved.out.string(), nullptr, nullptr, nullptr); }), "");
    saved.ExpectUntouched();
}

TEST(Facade, OpensTemplatesFromAStore)
{
    MemoryTemplateStore store(Template());
    TBiffAdapter adapter;
    adapter.TemplateStore = &store;
    adapter.AllowOverwritingFiles = true;
    TZuzImport facade;
    facade.Adapter = &adapter;
    // The name is no path to a file: with a store set, it is handed over as it stands and the
    // workbook comes from the store's entries.
    facade.OpenFile("raport");
    EXPECT_EQ(store.asked, "raport");
    EXPECT_EQ(facade.GetCellValue(3, 1), Variant(std::u16string(u"Produs")));
    facade.SetCellValue(3, 2, 5.0);
    ScratchDir scratch;
    const auto out = scratch / "din-magazie.xls";
    facade.Save(out.string());
    facade.CloseFile();
    // The saved file is read by another program, to show that a workbook opened from memory is
    // written out complete and with the change made to it.
    const CommandResult check = python("fillcheck.py", quote(out.string()));
    ASSERT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("cell Raport 3 2 5.0"), std::string::npos) << check.output;
}

} // namespace
} // namespace filetest
