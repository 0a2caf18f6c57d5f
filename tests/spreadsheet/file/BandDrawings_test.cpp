// A LibreOffice template with an array formula, pictures anchored each of the
// three ways, a comment and charts plotting other sheets, filled through
// xlsdump --fill with twenty copies of its band and a row deleted, then read
// back by LibreOffice and python3-xlrd: values, drawings, the comment box and
// the charts' series where they belong.
#include "File_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace filetest {
namespace {

// The band row 3 is 0.9 cm high; nineteen more of them stand above the
// drawings once twenty copies are in and one row is out again.
constexpr double BandShift = 19 * 0.9;
// LibreOffice gives positions to 0.01 cm; anchors keep them to a 255th of a
// row and a 1024th of a column.
constexpr double Tolerance = 0.05;

std::filesystem::path Fixture()
{
    return std::filesystem::path(QUENTA_SOURCE_DIR) / "tests/corpus/xls/lo_band_drawings.xls";
}

// Quantities 2.5, 3.5, ... 22.5 in the 21 band rows; row 10 (9.5) goes again.
std::string FillCommands()
{
    std::string commands = "sheet 2\ncopyrows 3 3 4 20\n";
    for (int row = 3; row <= 23; ++row)
        commands += "value " + std::to_string(row) + " 2 n " + std::to_string(row - 0.5) + "\n";
    return commands + "deleterows 10 1\n";
}

CommandResult Fill(const std::filesystem::path &in, const std::filesystem::path &out, const std::string &as)
{
    const auto script = out.parent_path() / "commands.txt";
    std::ofstream(script) << FillCommands();
    return run(quote(xlsdump()) + " --fill " + quote(in.string()) + " " + quote(out.string()) + as + " < " +
               quote(script.string()) + " 2>&1");
}

// The numbers after "KIND SHEET NAME" on the line that starts so.
std::vector<double> Numbers(const std::string &seen, const std::string &start)
{
    std::istringstream lines(seen);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start + " ", 0) == 0) {
            std::istringstream rest(line.substr(start.size()));
            std::vector<double> numbers;
            for (double n; rest >> n;)
                numbers.push_back(n);
            return numbers;
        }
    ADD_FAILURE() << "no line " << start << " in\n" << seen;
    return {};
}

void ExpectNear(const std::vector<double> &seen, const std::vector<double> &expected, const std::string &what)
{
    ASSERT_EQ(seen.size(), expected.size()) << what;
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], expected[i], Tolerance) << what << " value " << i;
}

TEST(BandDrawings, FilledTemplateReadsBackInLibreOfficeAndXlrd)
{
    ScratchDir scratch;
    // LibreOffice writes no picture that moves with its cell and keeps its
    // size: one of its pictures is given that anchor as Excel writes it.
    const auto template_ = scratch / "sablon.xls";
    const CommandResult made = python("drawcheck.py", "flags " + quote(Fixture().string()) + " " +
                                                          quote(template_.string()) + " 'Keeps its size' 2");
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string before = Seen(scratch, template_);

    const auto out = scratch / "raport.xls";
    const CommandResult fill = Fill(template_, out, "");
    ASSERT_EQ(fill.status, 0) << fill.output;
    const std::string after = Seen(scratch, out);

    // Totals as numbers for a reader that does not recalculate, the array
    // formula's and the rounded share's too; the IF an empty text, no errors.
    for (const char *line :
         {"xlrd Raport 24 2 number 253.0", "xlrd Raport 24 4 number 885.5", "xlrd Raport 24 5 number 885.5",
          "xlrd Raport 24 6 number 295.17", "xlrd Raport 24 7 text ''", "xlrd Raport 3 4 number 8.75",
          "lo Raport 24 5 885.5", "lo Raport 24 7 1"})
        EXPECT_TRUE(Has(after, line)) << line << "\n" << after;
    EXPECT_EQ(after.find(" error "), std::string::npos) << after;

    // Pictures and the chart that follow their cells are nineteen band rows
    // lower with their size; the one anchored to the page has not moved.
    for (const char *name : {"Moves_and_sizes", "Keeps_its_size"}) {
        std::vector<double> expected = Numbers(before, std::string("frame Raport ") + name);
        if (expected.size() == 4)
            expected[1] += BandShift;
        ExpectNear(Numbers(after, std::string("frame Raport ") + name), expected, name);
    }
    ExpectNear(Numbers(after, "frame Raport Stays_on_the_page"),
               Numbers(before, "frame Raport Stays_on_the_page"), "Stays_on_the_page");

    // The comment box stands beside its cell, which moved from row 5 to 24.
    ExpectNear(Numbers(after, "note Raport 24 1"), Numbers(before, "note Raport 5 1"), "comment box");

    // The chart on the band's sheet still plots the other sheet; the chart on
    // the other sheet plots the band as it grew.
    bool dataChart = false, bandChart = false;
    std::istringstream lines(after);
    for (std::string line; std::getline(lines, line);) {
        dataChart = dataChart || (line.rfind("series Raport ", 0) == 0 && line.ends_with(" Date.B1:Date.B4"));
        bandChart =
            bandChart || (line.rfind("series Grafic ", 0) == 0 && line.ends_with(" Raport.B3:Raport.B23"));
    }
    EXPECT_TRUE(dataChart) << after;
    EXPECT_TRUE(bandChart) << after;
}

TEST(BandDrawings, TextExportRoundsHalvesAwayFromZero)
{
    ScratchDir scratch;
    const auto out = scratch / "raport.csv";
    const CommandResult fill = Fill(Fixture(), out, " --as csv");
    ASSERT_EQ(fill.status, 0) << fill.output;
    const Bytes bytes = readFile(out);
    const std::string text(bytes.begin(), bytes.end());
    // 2.5 shown as "0" is 3; the totals carry their computed results.
    EXPECT_NE(text.find("\r\nProdus,3,3.50,8.75,,,\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nTotal,253,,885.50,885.50,295.17,\r\n"), std::string::npos) << text;
}

} // namespace
} // namespace filetest
