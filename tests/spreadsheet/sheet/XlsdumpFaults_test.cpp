// Faults of the record reader and the formula layers, tried from outside with
// xlsdump on damaged and hand-made workbooks: a failing mode says why on
// standard error, --copy keeps every byte of ROW records (a save writes their
// unused word 0), parser messages show
// what the user typed, spaces render where they stood, and --parse knows the
// sheets it is given.
#include "Sheet_fixture.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TOle2Stream.h"
#include "spreadsheet/cfb/TXlsStorageList.h"
#include "spreadsheet/cfb/WorkbookStorage.h"
#include "spreadsheet/core/MemoryStream.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace spreadsheet;
using namespace sheet_test;

namespace {

// Returns the bytes of the workbook stream alone. WriteChanged gives the list that Open received
// here to Save, so a caller that writes the file again must hold on to the same kept.
std::vector<std::uint8_t> WorkbookOf(const std::string &file, TXlsStorageList &kept)
{
    TOle2Storage storage(file, false, TOle2Storage::Mode::Read);
    return WorkbookStorage::Open(storage, kept);
}

// A corpus workbook with its records changed by edit, written to path.
template <class Edit> void WriteChanged(const std::string &source, const std::string &path, Edit edit)
{
    TXlsStorageList kept;
    MemoryStream in(WorkbookOf(source, kept));
    RecordStreamContents contents = ReadRecordStream(in); // base classes: bytes as read
    // The edit runs on the loaded records before the output storage is created, and nothing is
    // parsed again afterwards. It can therefore leave records that the engine itself would refuse,
    // which the damage tests rely on.
    edit(contents);
    TOle2Storage out(path, true, TOle2Storage::Mode::Write);
    WorkbookStorage::Save(out, kept, [&](TOle2Stream &stream) { WriteRecordStream(contents, stream); });
    out.Close();
}

// Ends in a slash, so a file name is appended to it directly.
const std::string Corpus = QUENTA_CORPUS_DIR "/xls/";

TEST(XlsdumpFaults, ADamagedFormulaIsReportedOnStandardError)
{
    // The directory and the files in it are removed when this object goes, so it has to outlive
    // the xlsdump run.
    QTemporaryDir dir;
    const std::string damaged = dir.filePath("damaged.xls").toStdString();
    WriteChanged(Corpus + "xlwt_formulas.xls", damaged, [](RecordStreamContents &contents) {
        // Only the first FORMULA record is damaged: the word at offset 20 becomes 32767, far more
        // token bytes than the record holds.
        for (auto &record : contents.Records)
            if (record->Id() == RecordId::Formula) {
                // A token count past the record's data.
                SetWord(record->Data(), 20, 0x7FFF);
                break;
            }
    });
    const ToolRun run = Xlsdump({"--formulas", QString::fromStdString(damaged)});
    EXPECT_EQ(run.status, 1);
    // The failure shows twice: beside the cell in the normal output, and as a single line on
    // standard error that names the sheet and the cell it begins with.
    EXPECT_TRUE(run.out.contains("\terror: ")) << run.out.left(400).toStdString();
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith("xlsdump: Calcul!")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Error reading record")) << run.err.toStdString();
}

// Marks the unused word of each ROW record with a value a writer would not produce by itself,
// copies the file with xlsdump and compares the two workbook streams.
TEST(XlsdumpFaults, CopyKeepsEveryByteOfRowRecords)
{
    QTemporaryDir dir;
    const std::string marked = dir.filePath("marked.xls").toStdString();
    const std::string copy = dir.filePath("copy.xls").toStdString();
    int rows = 0;
    WriteChanged(Corpus + "lo_simple.xls", marked, [&rows](RecordStreamContents &contents) {
        for (auto &record : contents.Records)
            if (record->Id() == RecordId::Row) {
                // The word covers bytes 8 and 9 of the record's data. Being non-zero, it would
                // show up as a difference if the copy cleared it.
                SetWord(record->Data(), 8, 0x1234);
                ++rows;
            }
    });
    // Without a ROW record in the source nothing would be marked, and equal streams would prove
    // nothing about rows.
    ASSERT_GT(rows, 0);
    const ToolRun run = Xlsdump({"--copy", QString::fromStdString(marked), QString::fromStdString(copy)});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    TXlsStorageList keptIn, keptOut;
    // The whole streams are compared, so a change in a record of another kind fails the test too.
    // Each open gets a list of its own.
    EXPECT_EQ(WorkbookOf(copy, keptOut), WorkbookOf(marked, keptIn));
}

TEST(XlsdumpFaults, ASaveWritesTheUnusedWordOfRowRecordsAsZero)
{
    // The record copy keeps the word; the workbook model writes its own ROW
    // records, and nothing a file held there goes on.
    QTemporaryDir dir;
    const std::string marked = dir.filePath("marked.xls").toStdString();
    const QString saved = dir.filePath("saved.xls");
    WriteChanged(Corpus + "lo_simple.xls", marked, [](RecordStreamContents &contents) {
        for (auto &record : contents.Records)
            if (record->Id() == RecordId::Row)
                SetWord(record->Data(), 8, 0x1234);
    });
    // The command text is empty, so the workbook is loaded into the model and saved with no edit
    // asked for.
    const ToolRun run = XlsdumpFill(QString::fromStdString(marked), saved, "");
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    TXlsStorageList kept;
    MemoryStream in(WorkbookOf(saved.toStdString(), kept));
    // Rows are counted in the saved file: a save that lost them all would otherwise pass, as there
    // would be no word to check.
    int rows = 0;
    for (const auto &record : ReadRecordStream(in).Records)
        if (record->Id() == RecordId::Row) {
            EXPECT_EQ(GetWord(record->Data(), 8), 0);
            ++rows;
        }
    EXPECT_GT(rows, 0);
}

// Each message must quote the identifier with its sheet, quotes and column letters as typed,
// followed by the whole formula.
TEST(XlsdumpFaults, ParserMessagesShowWhatWasTyped)
{
    const struct
    {
        const char *Formula;
        const char *Message;
    } cases[] = {
        {"=Sheet1!", "Unexpected Identifier: \"Sheet1!\" on formula \"=Sheet1!\""},
        {"=SUM(Sheet1!A:A)", "Unexpected Identifier: \"Sheet1!A:A\" on formula \"=SUM(Sheet1!A:A)\""},
        {"='Sheet1'!$A", "Unexpected Identifier: \"'Sheet1'!$A\" on formula \"='Sheet1'!$A\""},
        {"=1.2.3", "Unexpected Identifier: \"1.2.3\" on formula \"=1.2.3\""},
        {"=2+1..5", "Unexpected Identifier: \"1..5\" on formula \"=2+1..5\""},
    };
    for (const auto &c : cases) {
        const ToolRun run = Xlsdump({"--parse", c.Formula});
        EXPECT_EQ(run.status, 1) << c.Formula;
        // The full error text is compared, prefix and closing newline included, so extra output on
        // standard error fails the case.
        EXPECT_EQ(run.err, QString("xlsdump: ") + c.Message + "\n") << c.Formula;
    }
}

// Parses a formula, then parses the text it was rendered as. In the output of --parse the first
// line is compared as the tokens and the second as the rendered formula. "=SUM( A1 , B1 )" comes
// back as "=SUM( A1, B1 )", and parsing that must give the first line again, so the dropped space
// was in no token.
TEST(XlsdumpFaults, SpacesRenderWhereTheyStoodAndParseBackToTheSameTokens)
{
    const struct
    {
        const char *Formula;
        const char *Rendered;
    } cases[] = {
        // No token holds a space before a comma: the parser drops it.
        {"=SUM( A1 , B1 )", "=SUM( A1, B1 )"},
        {"=SUM(A1 )", "=SUM(A1 )"},
        {"=ROUND( 1.5 ,  0 )", "=ROUND( 1.5,  0 )"},
        {"=( 1 )", "=( 1 )"},
        {"=1 +2", "=1 +2"},
    };
    for (const auto &c : cases) {
        const ToolRun first = Xlsdump({"--parse", c.Formula});
        ASSERT_EQ(first.status, 0) << c.Formula << first.err.toStdString();
        const QStringList lines = first.out.split('\n');
        // A missing second line reads as an empty string, which fails the comparison instead of
        // indexing past the list.
        EXPECT_EQ(lines.value(1), QString(c.Rendered)) << c.Formula;
        const ToolRun again = Xlsdump({"--parse", lines.value(1)});
        EXPECT_EQ(again.out.split('\n').value(0), lines.value(0)) << c.Formula;
    }
}

TEST(XlsdumpFaults, ParseKnowsTheSheetsItIsGiven)
{
    // The names are separated by commas. They hold letters outside Latin-1, so they and the
    // formulas are converted as UTF-8 explicitly.
    const QString sheets = QString::fromUtf8("Date,Situație lunară,It's");
    const struct
    {
        const char *Formula;
        const char *Rendered; // empty: an error
        const char *Error;
    } cases[] = {
        {"=Date!A1", "='Date'!A1", ""},
        {"='Situație lunară'!$I$9*2", "='Situație lunară'!$I$9*2", ""},
        {"='Date:Situație lunară'!B2:C3", "='Date:Situație lunară'!B2:C3", ""},
        {"='It''s'!A1", "='It''s'!A1", ""},
        {"=Sheet1!A1", "", "xlsdump: Invalid sheet: Sheet1\n"},
    };
    for (const auto &c : cases) {
        const ToolRun run = Xlsdump({"--parse", QString::fromUtf8(c.Formula), "--sheets", sheets});
        // An empty Rendered selects the error branch. In the other cases a sheet name comes back
        // quoted even where it was typed bare, as in "=Date!A1", and an apostrophe within a name
        // stays doubled.
        if (*c.Rendered) {
            ASSERT_EQ(run.status, 0) << c.Formula << run.err.toStdString();
            EXPECT_EQ(run.out.split('\n').value(1), QString::fromUtf8(c.Rendered)) << c.Formula;
        } else {
            EXPECT_EQ(run.status, 1) << c.Formula;
            EXPECT_EQ(run.err, QString::fromUtf8(c.Error)) << c.Formula;
        }
    }
    // The option here is --sheet, not --sheets: an option that is not known must end in an error,
    // even though the formula "=A1" needs no sheet list.
    EXPECT_EQ(Xlsdump({"--parse", "=A1", "--sheet", "X"}).status, 1);
}

} // namespace
