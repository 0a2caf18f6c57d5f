// A finished sheet whose cells wait for the save in a scratch file: the workbook written is the
// one written with every cell in memory, the strings added after the spill renumbering the
// string table, and a write the disk refuses is reported with nothing left behind.
#include "File_fixture.h"
#include "FullDisk.h"

#include "spreadsheet/core/EExcelException.h"

#include <gtest/gtest.h>

#include <QString>

#include <csignal>
#include <sys/resource.h>

using namespace filetest;
using namespace spreadsheet;

namespace {

struct Case
{
    const char *name;
    // A formula on the spilled sheets naming another sheet: such a sheet must stay in memory,
    // since a change of that sheet's rows moves the reference.
    const char *otherSheetFormula;
    bool spilled;
};

// Three sheets of numbers, texts shared by the sheets, texts of one sheet and formulas; sheets
// 1 and 2 handed to `finished` once filled. The later sheets add shorter strings, which the
// table puts before the longer ones.
void Fill(TXLSFile &file, const Case &c, const std::function<void(int sheet)> &finished)
{
    file.NewFile(3);
    for (int sheet = 1; sheet <= 3; ++sheet) {
        file.SetActiveSheet(sheet);
        const QString tag = QString(4 - sheet, QLatin1Char('s'));
        for (int row = 1; row <= 400; ++row) {
            file.SetCellValue(row, 1, double(row) / 4);
            file.SetCellValue(row, 2, QStringLiteral("comun %1").arg(row % 37).toStdU16String());
            file.SetCellValue(row, 3, (tag + QString::number(row)).toStdU16String());
            file.SetCellFormula(row, 4, QStringLiteral("=A%1*2").arg(row));
            file.SetCellFormula(row, 5, QStringLiteral("=B%1&\"-\"&C%1").arg(row));
        }
        file.SetCellFormula(401, 1, QStringLiteral("=SUM(A1:A400)"));
        if (c.otherSheetFormula && sheet < 3)
            file.SetCellFormula(402, 1, QString::fromUtf8(c.otherSheetFormula));
        if (sheet < 3)
            finished(sheet);
    }
    file.SetActiveSheet(1);
}

Bytes Written(const ScratchDir &scratch, const std::string &name, const Case &c, bool spill)
{
    TBiffAdapter adapter;
    TXLSFile file(&adapter, true);
    file.Connect();
    std::vector<std::filesystem::path> spills;
    Fill(file, c, [&](int sheet) {
        if (!spill)
            return;
        const auto path = scratch / (name + "-sheet" + std::to_string(sheet) + ".tmp");
        EXPECT_EQ(file.SpillActiveSheet(path.string()), c.spilled);
        EXPECT_EQ(std::filesystem::exists(path), c.spilled);
        spills.push_back(path);
    });
    const auto path = scratch / (name + ".xls");
    file.Save(true, path.string(), nullptr, nullptr, nullptr);
    file.NewFile(1);
    // The workbook gone, its scratch files are too.
    for (const auto &spilled : spills)
        EXPECT_FALSE(std::filesystem::exists(spilled)) << spilled;
    return readFile(path);
}

} // namespace

TEST(SpilledSheets, TheWorkbookIsTheOneWrittenFromMemory)
{
    ScratchDir scratch;
    for (const Case &c : {Case{"plain", nullptr, true}, Case{"3d", "=Sheet!A1+1", false}}) {
        SCOPED_TRACE(c.name);
        const Bytes fromMemory = Written(scratch, std::string(c.name) + "-memory", c, false);
        const Bytes spilled = Written(scratch, std::string(c.name) + "-spilled", c, true);
        ASSERT_FALSE(fromMemory.empty());
        EXPECT_TRUE(spilled == fromMemory);
    }
}

TEST(SpilledSheets, ARefusedWriteIsReportedAndLeavesNoFileNorLostCells)
{
    ScratchDir scratch;
    const Case c{"plain", nullptr, true};
    const Bytes fromMemory = Written(scratch, "memory", c, false);
    TBiffAdapter adapter;
    TXLSFile file(&adapter, true);
    file.Connect();
    const auto spill = scratch / "refused.tmp";
    Fill(file, c, [&](int) {
        std::string message;
        {
            const quenta_test::FileSizeCap full(4096);
            try {
                file.SpillActiveSheet(spill.string());
            } catch (const EExcelWriteRefused &error) {
                message = error.cause();
            }
        }
        EXPECT_NE(message.find(spill.string()), std::string::npos) << message;
        EXPECT_FALSE(std::filesystem::exists(spill));
    });
    // The sheets stayed whole in memory.
    const auto path = scratch / "after.xls";
    file.Save(true, path.string(), nullptr, nullptr, nullptr);
    EXPECT_TRUE(readFile(path) == fromMemory);
}
