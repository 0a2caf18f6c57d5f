// xlsdump --streams and --copy on the corpus workbooks, and files of our own
// writer, checked against independent readers: python3-olefile (olecheck.py)
// and gsf from libgsf-bin.
#include "Cfb_fixture.h"

#include "spreadsheet/cfb/CompoundFileWriter.h"
#include "spreadsheet/cfb/CompoundName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <zlib.h>

using namespace cfbtest;

namespace {

const std::string XlsdumpPath = std::string(QUENTA_BINARY_DIR) + "/bin/xlsdump";
// The command is run as text, so the script path is quoted in case the source directory contains
// spaces.
const std::string OleCheck =
    "/usr/bin/python3 " + quote(std::string(QUENTA_SOURCE_DIR) + "/tests/spreadsheet/cfb/olecheck.py");

// Sorting makes two listings comparable when the tools print their entries in different orders.
// The order is by byte value, which a hand-written expected list has to follow.
std::vector<std::string> sortedLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool haveTool(const std::string &check)
{
    // The tool's output is discarded and just the exit status counts. A command the shell cannot
    // find gives a non-zero status too, so a missing tool yields false.
    return run(check + " >/dev/null 2>&1").status == 0;
}

std::filesystem::path expectedJson(const std::filesystem::path &workbook)
{
    // The suffix is appended to the full name and does not replace the extension: a.xls gives
    // a.xls.json, then a.xls.json.gz. The second is returned without a check, so if it is missing
    // as well, the failure shows up in the status of the command that reads it.
    std::filesystem::path json = workbook;
    json += ".json";
    if (std::filesystem::exists(json))
        return json;
    json += ".gz";
    return json;
}

// The entries and bytes as olefile reads them.
CommandResult oleDump(const std::filesystem::path &file)
{
    // Status and output are both returned, and callers assert the status first: two failed dumps
    // could have equal output and pass for a match.
    return run(OleCheck + " dump " + quote(file.string()));
}

std::string gsfList(const std::filesystem::path &file)
{
    // The first line names the file itself.
    const std::string out = run("gsf list " + quote(file.string())).output;
    const auto eol = out.find('\n');
    return eol == std::string::npos ? std::string() : out.substr(eol + 1);
}

std::string gsfCat(const std::filesystem::path &file, const std::string &stream)
{
    // The bytes come back in a std::string, which can hold zeros. A nested stream is named by its
    // path, as in Macros/Module1.
    return run("gsf cat " + quote(file.string()) + " " + quote(stream)).output;
}

class Xlsdump : public ::testing::Test
{
protected:
    // A skip raised in SetUp keeps the test body from running, so a build without the tool reports
    // these tests as skipped and not failed.
    void SetUp() override
    {
        if (!std::filesystem::exists(XlsdumpPath))
            GTEST_SKIP() << "xlsdump is not built";
    }
};

} // namespace

TEST_F(Xlsdump, StreamsOfEveryCorpusWorkbookAgreeWithTheJson)
{
    const auto files = corpusWorkbooks();
    // With no workbooks the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(files.empty());
    for (const auto &file : files) {
        SCOPED_TRACE(file.filename().string());
        const CommandResult listed = run(quote(XlsdumpPath) + " --streams " + quote(file.string()));
        ASSERT_EQ(listed.status, 0);
        const CommandResult expected = run(OleCheck + " expected " + quote(expectedJson(file).string()));
        ASSERT_EQ(expected.status, 0);
        EXPECT_EQ(sortedLines(listed.output), sortedLines(expected.output));
    }
}

TEST_F(Xlsdump, CopyKeepsEveryStreamOfEveryCorpusWorkbook)
{
    const auto files = corpusWorkbooks();
    ASSERT_FALSE(files.empty());
    // Looked up once for the whole run. The gsf comparison is optional, while the olefile one is
    // required for each workbook.
    const bool gsf = haveTool("gsf --help");
    ScratchDir dir;
    for (const auto &file : files) {
        SCOPED_TRACE(file.filename().string());
        const auto copy = dir / file.filename().string();
        const CommandResult copied =
            run(quote(XlsdumpPath) + " --copy " + quote(file.string()) + " " + quote(copy.string()));
        ASSERT_EQ(copied.status, 0);

        const CommandResult original = oleDump(file);
        const CommandResult written = oleDump(copy);
        ASSERT_EQ(original.status, 0);
        ASSERT_EQ(written.status, 0) << "olefile cannot read the copy";
        EXPECT_EQ(original.output, written.output) << "olefile sees other streams or bytes";

        if (gsf) {
            EXPECT_EQ(gsfList(file), gsfList(copy));
            // The comparison is wrapped in EXPECT_TRUE so that a mismatch does not print two whole
            // binary streams.
            EXPECT_TRUE(gsfCat(file, "Workbook") == gsfCat(copy, "Workbook")) << "gsf reads another Workbook";
        }
    }
}

TEST_F(Xlsdump, WriterOutputReadsTheSameInOlefileAndGsf)
{
    // Streams below and above the cut-off, a nested storage, an empty stream,
    // and 7.5 MB so that the FAT needs DIFAT sectors.
    std::vector<std::unique_ptr<CompoundEntry>> inner;
    inner.push_back(stream(u"dir", pattern(700, 3)));
    inner.push_back(stream(u"Module1", pattern(5000, 4)));
    std::vector<std::unique_ptr<CompoundEntry>> children;
    children.push_back(stream(u"\x05SummaryInformation", pattern(172, 1)));
    children.push_back(storage(u"Macros", std::move(inner)));
    children.push_back(stream(u"Empty", {}));
    // With 512-byte sectors this stream takes 14649 of them. A FAT sector maps 128 sectors, so at
    // least 115 are needed, and the header has room for the addresses of 109. A stream under about
    // 7.1 MB could leave that path untested.
    children.push_back(stream(u"Workbook", pattern(7500000, 5)));
    const auto tree = root(std::move(children));

    ScratchDir dir;
    const auto file = dir / "written.xls";
    writeFile(file, spreadsheet::CompoundFileWriter::write(*tree));

    // Formats the checksum as eight lower-case hex digits padded with zeros, to match the dump's
    // text. No bytes at all give 00000000, as in the line for Empty.
    auto crc = [](const Bytes &b) {
        char text[16];
        std::snprintf(text, sizeof text, "%08lx", crc32(0, b.data(), static_cast<uInt>(b.size())));
        return std::string(text);
    };
    // The list is already in byte order, since just the tool's side is sorted. Tab sorts before
    // the slash, so Macros precedes its children; capitals precede small letters, so Module1 comes
    // before dir; and the backslash follows W. The control character is spelled out as the four
    // characters \x05.
    const std::vector<std::string> expected = {
        "Empty\tstream\t0\t00000000",
        "Macros\tstorage",
        "Macros/Module1\tstream\t5000\t" + crc(pattern(5000, 4)),
        "Macros/dir\tstream\t700\t" + crc(pattern(700, 3)),
        "Workbook\tstream\t7500000\t" + crc(pattern(7500000, 5)),
        "\\x05SummaryInformation\tstream\t172\t" + crc(pattern(172, 1)),
    };
    const CommandResult ole = oleDump(file);
    ASSERT_EQ(ole.status, 0);
    EXPECT_EQ(sortedLines(ole.output), expected);

    // This listing has the same names and sizes but no checksum column, so the contents are
    // covered by the other two readers.
    const CommandResult listed = run(quote(XlsdumpPath) + " --streams " + quote(file.string()));
    EXPECT_EQ(sortedLines(listed.output),
              (std::vector<std::string>{"Empty\tstream\t0", "Macros\tstorage", "Macros/Module1\tstream\t5000",
                                        "Macros/dir\tstream\t700", "Workbook\tstream\t7500000",
                                        "\\x05SummaryInformation\tstream\t172"}));

    if (haveTool("gsf --help")) {
        const std::string workbook = gsfCat(file, "Workbook");
        const Bytes want = pattern(7500000, 5);
        // The size test has to come first, because std::equal reads as many bytes from the output
        // as the pattern has. The cast matters where char is signed: a byte such as 0x80 would
        // otherwise be negative and differ from the same value in the pattern.
        EXPECT_TRUE(workbook.size() == want.size() &&
                    std::equal(want.begin(), want.end(), workbook.begin(),
                               [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
        const std::string module = gsfCat(file, "Macros/Module1");
        EXPECT_EQ(module.size(), 5000u);
    }
}

TEST_F(Xlsdump, ErrorsAreOneLineAndExitStatusOne)
{
    ScratchDir dir;
    const auto text = dir / "text.xls";
    // A hundred letters are shorter than a compound file header and lack its signature, so the
    // file is rejected on opening.
    writeFile(text, Bytes(100, 'a'));
    std::vector<std::unique_ptr<CompoundEntry>> children;
    // This one is a well-formed compound file without a Workbook stream, so the copy gets past
    // opening and ends with the message about records.
    children.push_back(stream(u"Book", pattern(100, 1)));
    const auto book = dir / "book.xls";
    writeFile(book, spreadsheet::CompoundFileWriter::write(*root(std::move(children))));

    struct Case
    {
        std::string args;
        // A part of the expected line and not all of it, so the last two cases can give just a few
        // words.
        std::string message;
    };
    const std::vector<Case> cases = {
        {"--streams " + quote(text.string()), "The file \"" + text.string() + "\" is invalid"},
        {"--copy " + quote(text.string()) + " " + quote((dir / "out.xls").string()),
         "The file \"" + text.string() + "\" is invalid"},
        {"--copy " + quote(book.string()) + " " + quote((dir / "out.xls").string()),
         "Error reading Excel records. File invalid"},
        {"--streams " + quote((dir / "missing.xls").string()), "is invalid"},
        {"--streams", "usage"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        // The order of the redirections matters: stderr is first pointed at the captured output,
        // then stdout is thrown away. Reversed, both would be discarded and there would be no
        // message to check.
        const CommandResult r = run(quote(XlsdumpPath) + " " + c.args + " 2>&1 >/dev/null");
        EXPECT_EQ(r.status, 1);
        // Exactly one line break means one line of error text, with its ending.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    // Both copy cases name this target, one failing on opening and the other on the records.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xls")) << "a failed copy writes nothing";
}
