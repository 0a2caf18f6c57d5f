// Array formulas of a LibreOffice-written workbook: opened beside its shared
// formula, kept through a save, following rows copied and deleted, and read
// back by LibreOffice with the values it computes.
#include "File_fixture.h"

#include <gtest/gtest.h>

#include <QString>

#include <map>
#include <utility>

namespace filetest {
namespace {

// A1:B2 hold 1 2 / 3 4; A3 holds {=SUM(A1:A2*B1:B2)}, B3:B4 {=A1:A2*2};
// C1:C4 hold =A+B of their row, stored as one shared formula.
std::filesystem::path Workbook()
{
    return std::filesystem::path(QUENTA_SOURCE_DIR) / "tests/corpus/xls/lo_array_formula.xls";
}

using Formulas = std::map<std::pair<int, int>, std::string>;

// Keys are row and column, both counted from 1. Only the listed cells are compared, so a case must
// name each cell it cares about; an empty expected text means the cell has no formula left. EXPECT
// rather than ASSERT lets one run report all the cells that differ.
void ExpectFormulas(spreadsheet::TXLSFile &file, const Formulas &expected)
{
    for (const auto &[cell, text] : expected)
        EXPECT_EQ(file.GetCellFormula(cell.first, cell.second).toStdString(), text)
            << "row " << cell.first << " column " << cell.second;
}

TEST(ArrayFormulas, OpenAndSaveBesideASharedFormula)
{
    // Both cells of B3:B4 give the same text, because the array formula belongs to the range and
    // not to one cell. C1 and C4 are the ends of the shared formula, whose one stored form has to
    // be read relative to each row.
    const Formulas expected = {
        {{3, 1}, "={=SUM(A1:A2*B1:B2)}"},
        {{3, 2}, "={=A1:A2*2}"},
        {{4, 2}, "={=A1:A2*2}"},
        {{1, 3}, "=A1+B1"},
        {{4, 3}, "=A4+B4"},
    };
    ScratchDir scratch;
    const auto saved = scratch / "saved.xls";
    {
        // The block closes the workbook before its saved copy is opened, so the second check sees
        // just what reached the disk.
        OpenedFile opened(Workbook());
        ExpectFormulas(*opened.file, expected);
        opened.file->Save(true, saved.string(), nullptr, nullptr, nullptr);
    }
    OpenedFile again(saved);
    ExpectFormulas(*again.file, expected);
}

TEST(ArrayFormulas, FollowRowsCopiedAndDeleted)
{
    // Copying rows 1-4 twice to row 5 fills rows 5-8 and 9-12, so A3's array shows again in A7 and
    // A11 with its references 4 and 8 rows lower. Rows put in above move the original instead: A3
    // goes to A5 and A1:A2 to A3:A4. Deleting row 1 shrinks A1:A2 to A1:A1.
    const struct
    {
        const char *what;
        std::function<void(spreadsheet::TXLSFile &)> change;
        Formulas expected;
    } cases[] = {
        {"rows 1-4 copied below them",
         [](auto &file) { file.InsertAndCopyRows(1, 4, 5, 2, false); },
         {{{3, 1}, "={=SUM(A1:A2*B1:B2)}"},
          {{7, 1}, "={=SUM(A5:A6*B5:B6)}"},
          {{11, 1}, "={=SUM(A9:A10*B9:B10)}"},
          {{7, 2}, "={=A5:A6*2}"},
          {{8, 2}, "={=A5:A6*2}"},
          {{12, 2}, "={=A9:A10*2}"}}},
        {"two copies of row 1 above everything",
         [](auto &file) { file.InsertAndCopyRows(1, 1, 1, 2, false); },
         {{{5, 1}, "={=SUM(A3:A4*B3:B4)}"}, {{5, 2}, "={=A3:A4*2}"}, {{6, 2}, "={=A3:A4*2}"}}},
        {"the first row deleted",
         [](auto &file) { file.DeleteRows(1, 1); },
         {{{2, 1}, "={=SUM(A1:A1*B1:B1)}"}, {{2, 2}, "={=A1:A1*2}"}, {{3, 2}, "={=A1:A1*2}"}}},
        {"the second row of the two-cell array deleted",
         [](auto &file) { file.DeleteRows(4, 1); },
         {{{3, 1}, "={=SUM(A1:A2*B1:B2)}"}, {{3, 2}, "={=A1:A2*2}"}, {{4, 2}, ""}}},
        {"the first row of the two-cell array deleted: its other cell is left a deleted reference",
         [](auto &file) { file.DeleteRows(3, 1); },
         {{{3, 1}, ""}, {{3, 2}, "=#REF!"}, {{3, 3}, "=A3+B3"}}},
    };
    ScratchDir scratch;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto saved = scratch / "changed.xls";
        {
            OpenedFile opened(Workbook());
            c.change(*opened.file);
            // Checked before the save as well as after it, which tells a wrong row operation from
            // a wrong write.
            ExpectFormulas(*opened.file, c.expected);
            opened.file->Save(true, saved.string(), nullptr, nullptr, nullptr);
        }
        OpenedFile again(saved);
        ExpectFormulas(*again.file, c.expected);
    }
}

TEST(ArrayFormulas, LibreOfficeComputesTheCopiedArrays)
{
    ScratchDir scratch;
    const auto out = scratch / "copied.xls";
    {
        OpenedFile opened(Workbook());
        opened.file->InsertAndCopyRows(1, 4, 5, 1, false);
        // Row 6 is the copy of row 2. The new value makes the copy's results differ from the
        // original's, so results merely carried over from the first block would not pass.
        opened.file->SetCellValue(6, 2, 10.0);
        opened.file->Save(true, out.string(), nullptr, nullptr, nullptr);
    }
    // The converted file takes its name from the workbook, copied.xls giving copied.fods, and the
    // script below reads it; without it there is nothing to check.
    ASSERT_TRUE(convertToFods(scratch, out));
    const CommandResult check =
        python("fillcheck.py", quote(out.string()) + " --fods " + quote((scratch / "copied.fods").string()));
    ASSERT_EQ(check.status, 0) << check.output;
    const std::string &seen = check.output;
    // The copy's B2 is 10: 1*2 + 3*10 in the copy, the first block unchanged.
    EXPECT_TRUE(Has(seen, "lo Date 3 1 14")) << seen;
    EXPECT_TRUE(Has(seen, "lo Date 7 1 32")) << seen;
    // A5:A6 holds 1 and 3, so the copied two-cell array gives 2 and 6, one in each row. C6 is 3+10
    // = 13, from the copied shared formula.
    EXPECT_TRUE(Has(seen, "lo Date 7 2 2")) << seen;
    EXPECT_TRUE(Has(seen, "lo Date 8 2 6")) << seen;
    EXPECT_TRUE(Has(seen, "lo Date 6 3 13")) << seen;
}

} // namespace
} // namespace filetest
