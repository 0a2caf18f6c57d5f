// Sheet operations on workbooks written by LibreOffice, read back by
// LibreOffice and python3-xlrd: a sheet cleared, columns copied and deleted,
// conditional formats and chart series following rows and sheets, the screen
// tips of links.
#include "File_fixture.h"

#include "spreadsheet/drawing/THLinkRecord.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <sstream>

namespace filetest {
namespace {

using namespace spreadsheet;

std::filesystem::path Workbook(const char *name)
{
    return std::filesystem::path(QUENTA_SOURCE_DIR) / "tests/corpus/xls" / name;
}

// Sheet "Foaie": A1:A4 1..4, B1:B4 =A*2, C1 =SUM(A1:B4), C2 =$A$4+A2, a link
// in D1; conditional formats on A1:A4 (value above 2) and on B1:B4 (a
// formula comparing with $A$4).
std::filesystem::path Features()
{
    return Workbook("lo_sheet_features.xls");
}

// Sheets "Date", "Raport" (with a chart plotting Date!B1:B4, pictures and a
// comment) and "Grafic" (a chart plotting Raport!B3:B4).
std::filesystem::path Drawings()
{
    return Workbook("lo_band_drawings.xls");
}

std::string Saved(const ScratchDir &scratch, TXLSFile &file, const std::string &name)
{
    const auto out = scratch / name;
    file.Save(true, out.string(), nullptr, nullptr, nullptr);
    return Seen(scratch, out);
}

void ExpectLines(const std::string &seen, std::initializer_list<const char *> lines, bool present = true)
{
    for (const char *line : lines)
        EXPECT_EQ(Has(seen, line), present) << line << "\n" << seen;
}

bool HasLineStarting(const std::string &seen, const std::string &start)
{
    return seen.find("\n" + start) != std::string::npos || seen.rfind(start, 0) == 0;
}

TEST(SheetOperations, ClearSheetEmptiesOneSheetAndLeavesTheOthers)
{
    ScratchDir scratch;
    OpenedFile opened(Drawings());
    TXLSFile &file = *opened.file;
    file.SetActiveSheet(2);
    file.ClearSheet();
    EXPECT_EQ(file.MaxRow(), 0);
    EXPECT_EQ(file.GetActiveSheetName().toStdString(), "Raport");
    const std::string seen = Saved(scratch, file, "golit.xls");
    for (const char *start : {"xlrd Raport", "frame Raport", "note Raport", "lo Raport"})
        EXPECT_FALSE(HasLineStarting(seen, start)) << start << "\n" << seen;
    ExpectLines(seen, {"xlrd Date 1 1 text 'Ianuarie'", "xlrd Date 4 2 number 25.0",
                       "xlrd Grafic 1 1 text 'Cantitati'"});
    EXPECT_TRUE(HasLineStarting(seen, "frame Grafic")) << seen;
}

TEST(SheetOperations, CopiedColumnsCarryTheirFormulasMovedAlong)
{
    ScratchDir scratch;
    OpenedFile opened(Features());
    TXLSFile &file = *opened.file;
    // Two copies of A:B after the link's column: E:F and G:H.
    file.InsertAndCopyCols(1, 2, 5, 2, false);
    EXPECT_EQ(file.GetCellFormula(1, 6).toStdString(), "=E1*2");
    EXPECT_EQ(file.GetCellFormula(4, 8).toStdString(), "=G4*2");
    EXPECT_EQ(file.GetCellFormula(1, 3).toStdString(), "=SUM(A1:B4)");
    EXPECT_EQ(file.GetCellFormula(2, 3).toStdString(), "=$A$4+A2");
    const std::string seen = Saved(scratch, file, "coloane.xls");
    ExpectLines(seen, {"lo Foaie 1 5 1", "lo Foaie 1 6 2", "lo Foaie 4 8 8", "lo Foaie 1 3 30",
                       "xlrd Foaie 4 8 number 8.0", "link Foaie 1 4 1 https://www.example.com/factura None"});
}

TEST(SheetOperations, DeletedColumnLeavesItsReferencesAsRefErrors)
{
    ScratchDir scratch;
    OpenedFile opened(Features());
    TXLSFile &file = *opened.file;
    file.DeleteCols(1, 1);
    // The cells that named column A show #REF!; the sum shrinks to the one
    // column of its range that is left, whose cells are such errors now; the
    // link moves left.
    EXPECT_EQ(file.GetCellFormula(1, 1).toStdString(), "=#REF!*2");
    EXPECT_EQ(file.GetCellFormula(2, 2).toStdString(), "=#REF!+#REF!");
    EXPECT_EQ(file.GetCellFormula(1, 2).toStdString(), "=SUM(A1:A4)");
    const std::string seen = Saved(scratch, file, "sters.xls");
    // LibreOffice computes the errors; xlrd reads no result, and no error.
    ExpectLines(seen, {"lo Foaie 1 1 error", "lo Foaie 2 2 error", "lo Foaie 1 2 error",
                       "xlrd Foaie 1 1 text ''", "xlrd Foaie 1 2 text ''", "xlrd Foaie 2 2 text ''",
                       "link Foaie 1 3 1 https://www.example.com/factura None",
                       // The deleted column's conditional format goes; the other one
                       // moves left, its comparison with $A$4 a deleted reference.
                       "condition Foaie Foaie.A1:Foaie.A4 formula-is([.A1]>[#REF!])"});
    EXPECT_FALSE(Has(seen, "condition Foaie Foaie.A1:Foaie.A4 >2")) << seen;
    std::istringstream lines(seen);
    for (std::string line; std::getline(lines, line);)
        EXPECT_FALSE(line.rfind("xlrd ", 0) == 0 && line.find(" error ") != std::string::npos) << line;
}

TEST(SheetOperations, ConditionalFormatsFollowRows)
{
    const struct
    {
        const char *what;
        std::function<void(TXLSFile &)> change;
        std::initializer_list<const char *> expected;
    } cases[] = {
        {"the first row deleted",
         [](TXLSFile &file) { file.DeleteRows(1, 1); },
         {"condition Foaie Foaie.A1:Foaie.A3 >2",
          "condition Foaie Foaie.B1:Foaie.B3 formula-is([.B1]>[.$A$3])"}},
        {"two empty rows copied in above",
         [](TXLSFile &file) { file.InsertAndCopyRows(6, 6, 1, 2, false); },
         {"condition Foaie Foaie.A3:Foaie.A6 >2",
          "condition Foaie Foaie.B3:Foaie.B6 formula-is([.B3]>[.$A$6])"}},
    };
    ScratchDir scratch;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        OpenedFile opened(Features());
        c.change(*opened.file);
        ExpectLines(Saved(scratch, *opened.file, "conditii.xls"), c.expected);
    }
}

TEST(SheetOperations, ChartSeriesFollowRowsAndSheets)
{
    ScratchDir scratch;
    OpenedFile opened(Drawings());
    TXLSFile &file = *opened.file;
    // A copy of "Raport" after it, an empty sheet before everything, a row
    // copied into "Date", and the empty sheet deleted again.
    file.InsertSheets(2, 3, 1);
    file.InsertSheets(0, 1, 1);
    file.SetActiveSheet(2);
    ASSERT_EQ(file.GetActiveSheetName().toStdString(), "Date");
    file.InsertAndCopyRows(2, 2, 3, 1, false);
    file.SetActiveSheet(1);
    file.DeleteSheets(1);
    const std::string seen = Saved(scratch, file, "grafice.xls");
    int plotsDate = 0, plotsBand = 0;
    std::istringstream lines(seen);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("series ", 0) != 0)
            continue;
        plotsDate += line.ends_with(" Date.B1:Date.B5") && line.rfind("series Grafic ", 0) != 0;
        plotsBand += line.rfind("series Grafic ", 0) == 0 && line.ends_with(" Raport.B3:Raport.B4");
    }
    // The chart of "Raport" and the one of its copy plot the grown "Date";
    // the chart of "Grafic" still plots the band of "Raport", not of the copy.
    EXPECT_EQ(plotsDate, 2) << seen;
    EXPECT_EQ(plotsBand, 1) << seen;
}

TEST(SheetOperations, ScreenTipsOfLinksAreKeptAndCopied)
{
    ScratchDir scratch;
    const auto out = scratch / "legaturi.xls";
    {
        OpenedFile opened(Features());
        TXLSFile &file = *opened.file;
        ASSERT_EQ(file.HyperLinkCount(), 1);
        THyperLink link = file.GetHyperLink(1);
        EXPECT_EQ(link.Hint, u"");
        link.Hint = u"Deschide factura";
        file.SetHyperLink(1, link);
        // The link's row copied twice below it, then one of the copies deleted.
        file.InsertAndCopyRows(1, 1, 2, 2, false);
        file.DeleteRows(2, 1);
        file.Save(true, out.string(), nullptr, nullptr, nullptr);
    }
    const std::string seen = Seen(scratch, out);
    ExpectLines(seen, {"link Foaie 1 4 1 https://www.example.com/factura 'Deschide factura'",
                       "link Foaie 2 4 2 https://www.example.com/factura 'Deschide factura'"});
    OpenedFile again(out);
    ASSERT_EQ(again.file->HyperLinkCount(), 2);
    EXPECT_EQ(again.file->GetHyperLink(2).Hint, u"Deschide factura");
    // An empty tip takes the screen tip away.
    THyperLink link = again.file->GetHyperLink(2);
    link.Hint.clear();
    again.file->SetHyperLink(2, link);
    const auto plain = scratch / "fara.xls";
    again.file->Save(true, plain.string(), nullptr, nullptr, nullptr);
    ExpectLines(Seen(scratch, plain), {"link Foaie 2 4 2 https://www.example.com/factura None"});
}

} // namespace
} // namespace filetest
