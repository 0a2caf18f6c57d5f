// xlsdump --fill from outside: a LibreOffice-written template filled, its
// band copied and shortened, formulas set, a page break added; the result read
// back by python3-xlrd and by LibreOffice itself.
#include "File_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace filetest {
namespace {

// The path is built from QUENTA_SOURCE_DIR, so the template is found whatever directory the tests
// run in.
std::filesystem::path Template()
{
    return std::filesystem::path(QUENTA_SOURCE_DIR) / "tests/spreadsheet/file/data/band_template.xls";
}

// Runs xlsdump on the template with the commands on its standard input and returns its status and
// output. The script gets a scratch directory of its own, apart from the one the caller keeps the
// result in. The text in as follows the output path directly, so an option must begin with a
// blank, as " --as csv" does.
CommandResult Fill(const std::filesystem::path &out, const std::string &commands, const std::string &as = "")
{
    ScratchDir scratch;
    const auto script = scratch / "commands.txt";
    // The unnamed stream is closed at the end of this statement, so the commands are on disk
    // before the shell opens the script.
    std::ofstream(script) << commands;
    // Standard error is joined to the output so that a test can look for the engine's message in
    // it.
    return run(quote(xlsdump()) + " --fill " + quote(Template().string()) + " " + quote(out.string()) + as +
               " < " + quote(script.string()) + " 2>&1");
}

// The band is row 3 (name, quantity, price, quantity x price) under a merged
// title and a header; row 4 totals it; the second sheet points at the total.
std::string BandCommands()
{
    // The copy puts 20 bands below row 3, making rows 3 to 23 with the total pushed to row 24.
    // Taking out rows 5 and 6 leaves 19 bands in rows 3 to 21 and the total in row 22, the rows
    // the commands below count on.
    std::string commands = "# twenty copies of the band, two rows taken out again\n"
                           "value 1 1 s Raport de proba\n"
                           "copyrows 3 3 4 20\n"
                           "deleterows 5 2\n";
    // Each quantity is its row's number and each price is 2, so the quantities add up to (3 + 21)
    // * 19 / 2 = 228 and the values to 456.
    for (int row = 3; row <= 21; ++row)
        commands += "value " + std::to_string(row) + " 2 n " + std::to_string(row) + "\nvalue " +
                    std::to_string(row) + " 3 n 2\n";
    commands += "formula 22 2 =SUM(B3:B21)\n"
                "formula 22 4 =SUM(D3:D21)\n"
                "hbreak 12\n";
    return commands;
}

TEST(XlsdumpFill, FilledTemplateReadsBackInXlrdAndLibreOffice)
{
    ScratchDir scratch;
    const auto out = scratch / "raport.xls";
    const CommandResult fill = Fill(out, BandCommands());
    ASSERT_EQ(fill.status, 0) << fill.output;

    const CommandResult formulas = run(quote(xlsdump()) + " --formulas " + quote(out.string()));
    ASSERT_EQ(formulas.status, 0);
    // No command sets the band's own formulas: these two show that the copies were adjusted to
    // their rows, up to the last one.
    EXPECT_TRUE(Has(formulas.output, "Raport!D3\t=B3*C3")) << formulas.output;
    EXPECT_TRUE(Has(formulas.output, "Raport!D21\t=B21*C21")) << formulas.output;
    EXPECT_TRUE(Has(formulas.output, "Raport!B22\t=SUM(B3:B21)")) << formulas.output;
    EXPECT_TRUE(Has(formulas.output, "Raport!D22\t=SUM(D3:D21)")) << formulas.output;
    // The second sheet's reference is not set by a command either; it has to follow the total from
    // row 4 to row 22 through the copy and the deletion.
    EXPECT_TRUE(Has(formulas.output, "Date!B1\t='Raport'!D22")) << formulas.output;

    // LibreOffice computes the formulas of its own export.
    ASSERT_TRUE(convertToFods(scratch, out));
    const CommandResult check =
        python("fillcheck.py", quote(out.string()) + " --fods " + quote((scratch / "raport.fods").string()));
    ASSERT_EQ(check.status, 0) << check.output;
    const std::string &seen = check.output;
    EXPECT_TRUE(Has(seen, "cell Raport 1 1 'Raport de proba'")) << seen;
    EXPECT_TRUE(Has(seen, "cell Raport 21 1 'Produs'")) << seen;
    EXPECT_TRUE(Has(seen, "cell Raport 22 1 'Total'")) << seen;
    EXPECT_TRUE(Has(seen, "cell Raport 21 2 21.0")) << seen;
    // The merged range counts from 0 with its ends excluded, so 0 1 0 4 is the first row across
    // four columns; the cell lines count from 1.
    EXPECT_TRUE(Has(seen, "merged Raport 0 1 0 4")) << seen;
    EXPECT_TRUE(Has(seen, "hbreak Raport 12")) << seen;
    EXPECT_TRUE(Has(seen, "sheet Raport 22")) << seen;
    // Row 21 holds 21 * 2 = 42.
    EXPECT_TRUE(Has(seen, "lo Raport 21 4 42")) << seen;
    EXPECT_TRUE(Has(seen, "lo Raport 22 2 228")) << seen;
    EXPECT_TRUE(Has(seen, "lo Raport 22 4 456")) << seen;
    EXPECT_TRUE(Has(seen, "lo Date 1 2 456")) << seen;

    // Every BOUNDSHEET points at a BOF the records listing shows.
    const CommandResult records = run(quote(xlsdump()) + " --records " + quote(out.string()));
    std::set<std::string> bofs;
    std::istringstream lines(records.output);
    // Offsets are kept as the text xlsdump prints, and are compared as text with those from the
    // script.
    for (std::string offset, id, size; lines >> offset >> id >> size;)
        if (id == "0809")
            bofs.insert(offset);
    // The list begins after the word "boundsheets", which is read and dropped, and ends at the
    // first "lo" line or at the end of the output.
    std::istringstream positions(seen.substr(seen.find("boundsheets")));
    std::string word;
    positions >> word;
    int count = 0;
    for (std::string position; positions >> position && position != "lo"; ++count)
        EXPECT_TRUE(bofs.count(position)) << position;
    // One position for each of the two sheets; without this count an empty list would pass the
    // loop.
    EXPECT_EQ(count, 2);
}

TEST(XlsdumpFill, WritesTheTextFormats)
{
    ScratchDir scratch;
    const struct
    {
        const char *as;
        const char *rows;
        bool band = false;
    } cases[] = {
        {" --as csv", "\"Raport, \"\"lunar\"\"\",,,\r\nNume,Cantitate,Pret,Valoare\r\n"},
        {" --as csv-semicolon", "\"Raport, \"\"lunar\"\"\";;;\r\nNume;Cantitate;Pret;Valoare\r\n"},
        {" --as tab", "\"Raport, \"\"lunar\"\"\"\t\t\t\r\nNume\tCantitate\tPret\tValoare\r\n"},
        {" --as csv", "Produs,2,3.5,7\r\nTotal,2,,7\r\n", true},
    };
    for (const auto &c : cases) {
        const auto out = scratch / "raport.txt";
        // The title holds a comma and quotes, so it is wrapped in quotes with the inner ones
        // doubled, whichever separator is in use.
        const CommandResult fill = Fill(out, "value 1 1 s Raport, \"lunar\"\n", c.as);
        ASSERT_EQ(fill.status, 0) << fill.output;
        const Bytes bytes = readFile(out);
        const std::string text(bytes.begin(), bytes.end());
        // The title's row first, or the band and the total (numbers through
        // their formats, formulas with the results the template cached).
        const std::string rows = c.band ? text.substr(text.find("Produs")) : text;
        // Just as many characters as the case lists are compared; what follows them in the file is
        // not checked.
        EXPECT_EQ(rows.substr(0, std::string(c.rows).size()), c.rows) << c.as;
    }
}

TEST(XlsdumpFill, AnEngineErrorNamesTheLineAndLeavesTheOutput)
{
    ScratchDir scratch;
    const auto out = scratch / "raport.xls";
    // The output exists beforehand, so the test can tell an untouched file from one that was
    // replaced.
    std::ofstream(out) << "old";
    const CommandResult fill = Fill(out, "value 1 1 n 5\n# band inside itself\ncopyrows 3 5 4 1\n");
    EXPECT_EQ(fill.status, 1);
    EXPECT_NE(fill.output.find("line 3: Ivalid arguments to call InsertAndCopyRows"), std::string::npos)
        << fill.output;
    const Bytes kept = readFile(out);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old");
}

} // namespace
} // namespace filetest
