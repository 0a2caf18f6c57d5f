// The substring filler on the engine: markers inside longer texts, whole-cell markers
// keeping the value's type, values holding their marker, and band fills of 0, 1 and 3 rows.
#include "documents/reports/TExpXLSOLE.h"

#include "Xls_fixture.h"
#include "documents/xls/TExportXLSModel.h"
#include "frame/core/Folders.h"
#include "spreadsheet/file/TZuzImport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace documents;
using documents_test::MakeWorkbook;

namespace {

// One row of either table below: the input text, the marker, the value put in its place and the
// expected result, all as UTF-8 literals. The test with several markers leaves marker and value
// empty, because its markers come from a shared list.
struct Occurrence
{
    const char *text, *marker, *value, *expected;
};

TEST(ReplaceEveryOccurrence, OnePassOverTheOriginalText)
{
    // Matching ignores case, and an inserted value is not searched again, so "a[X]b" keeps its own
    // "[X]". Matches are taken from the left without overlap: in "aaa" the marker "aa" takes the
    // first two letters, the scan goes on after them, and "b" plus the remaining "a" gives "ba".
    // An empty marker matches nowhere and leaves the text as it was.
    const Occurrence cases[] = {
        {"Total [nume] lei", "[NUME]", "Ion", "Total Ion lei"},
        {"[X] si [x]", "[X]", "a[X]b", "a[X]b si a[X]b"},
        {"[X][X]", "[X]", "", ""},
        {"nimic", "[X]", "v", "nimic"},
        {"[X]", "", "v", "[X]"},
        {"", "", "", ""},
        {"aaa", "aa", "b", "ba"},
        {"Ştefan [Nume]", "[NUME]", "Ţară", "Ştefan Ţară"},
    };
    for (const Occurrence &c : cases)
        EXPECT_EQ(ReplaceEveryOccurrence(QString::fromUtf8(c.text), QString::fromUtf8(c.marker),
                                         QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.expected))
            << c.text << " / " << c.marker;
}

TEST(ReplaceEveryOccurrence, SeveralMarkersInOnePass)
{
    // The value of "[NUME]" holds another marker of the list on purpose. Replacing the markers one
    // after the other would turn "[Nume], [adresa]" into "Ion Str. 1, Str. 1"; a single pass over
    // the original text keeps "Ion [Adresa]". The entry with an empty marker must never be
    // inserted.
    const std::vector<std::pair<QString, QString>> markers{
        {QStringLiteral("[NUME]"), QStringLiteral("Ion [Adresa]")},
        {QStringLiteral("[ADRESA]"), QStringLiteral("Str. 1")},
        {QStringLiteral("[A]"), QStringLiteral("x")},
        {QString(), QStringLiteral("never")},
    };
    const Occurrence cases[] = {
        {"[Nume], [adresa]", "", "", "Ion [Adresa], Str. 1"},
        {"[Adresa][Nume]", "", "", "Str. 1Ion [Adresa]"},
        {"fara", "", "", "fara"},
        {"[A][A]", "", "", "xx"},
    };
    for (const Occurrence &c : cases)
        EXPECT_EQ(ReplaceEveryOccurrence(QString::fromUtf8(c.text), markers), QString::fromUtf8(c.expected))
            << c.text;
}

class Filler : public ::testing::Test
{
protected:
    Filler() : folders(frame::Folders::ForProgram(dir.path())) {}

    spreadsheet::Variant cell(int row, int col) { return filler.Cells().GetCellValue(row, col); }
    // Tells an empty cell from one holding something other than text. The empty cell gives a null
    // string, which compares equal to an empty one, while a number gives "<not text>", so a check
    // for emptiness can't pass on a leftover number.
    QString text(int row, int col)
    {
        const spreadsheet::Variant value = cell(row, col);
        if (std::holds_alternative<std::monostate>(value))
            return QString();
        const auto *t = std::get_if<std::u16string>(&value);
        return t ? QString::fromStdU16String(*t) : QStringLiteral("<not text>");
    }

    // The order of these members matters: the folders are built from the path of dir, and the
    // filler from the folders.
    QTemporaryDir dir;
    frame::Folders folders;
    TExpXLSOLE filler{folders};
};

TEST_F(Filler, MarkersInsideTextsAndWholeCells)
{
    const QString path = dir.path() + QStringLiteral("/t.xls");
    // The cells cover a marker within a text, a marker that is the whole cell, one repeated in
    // another case, and one with spaces around it, which counts as part of a longer text. "n:7"
    // makes a numeric cell that no replacement may touch.
    MakeWorkbook(path, {{1, 1, "Balanta [perioada]"},
                        {2, 3, "[Sold0]"},
                        {3, 1, "[X] si [x]"},
                        {4, 2, "  [Sold0]  "},
                        {5, 1, "n:7"}});
    // A missing template is reported by the return value, and the same filler can still open
    // another one afterwards.
    EXPECT_FALSE(filler.OpenTemplate(dir.path() + QStringLiteral("/missing.xls"), true));
    ASSERT_TRUE(filler.OpenTemplate(path, true));
    EXPECT_TRUE(filler.WorkFile().endsWith(QStringLiteral("/Temp/XLSTmp1.xls")));

    filler.ReplaceText(QStringLiteral("[PERIOADA]"), std::u16string(u"perioada 01.03.2026 - 31.03.2026"));
    // A number is passed as a number, so the cell that is nothing but the marker becomes numeric
    // -12.5 and can still be summed.
    filler.ReplaceText(QStringLiteral("[SOLD0]"), -12.5);
    filler.ReplaceText(QStringLiteral("[X]"), std::u16string(u"a[X]b"));
    filler.ReplaceText(QString(), std::u16string(u"nimic"));
    EXPECT_EQ(text(1, 1), QStringLiteral("Balanta perioada 01.03.2026 - 31.03.2026"));
    EXPECT_EQ(cell(2, 3), spreadsheet::Variant(-12.5));
    EXPECT_EQ(text(3, 1), QStringLiteral("a[X]b si a[X]b"));
    // Inside a longer text the number goes in as its text.
    EXPECT_EQ(text(4, 2), QStringLiteral("  -12.5  "));
    EXPECT_EQ(cell(5, 1), spreadsheet::Variant(7.0));
}

// A template of a title, a band row and a totals row under it.
class Band : public Filler
{
protected:
    void SetUp() override
    {
        path = dir.path() + QStringLiteral("/band.xls");
        // Row 2 is the band, marked by "#DBF". "#tip" and " #Suma " differ from the field names in
        // case and spaces and must still match; "#ALTUL" names no field of the records. The sum in
        // row 3 ends at the band row, which shows whether it grows with the rows.
        MakeWorkbook(path, {{1, 1, "Lista [TITLU]"},
                            {2, 1, "%NRCRT"},
                            {2, 2, "#NUME"},
                            {2, 3, "#tip"},
                            {2, 4, " #Suma "},
                            {2, 5, "#DBF"},
                            {2, 6, "#ALTUL"},
                            {3, 4, "=SUM(D1:D2)"}});
        ASSERT_TRUE(filler.OpenTemplate(path, false));
    }

    // Each record gives its values in the order NUME, TIP, SUMA. The result is the number of
    // records filled in.
    int fill(std::vector<std::vector<platform::Value>> rows)
    {
        MemoryRows band({QStringLiteral("NUME"), QStringLiteral("TIP"), QStringLiteral("SUMA")},
                        std::move(rows));
        return filler.FillFromDataSet(band);
    }

    QString path;
};

// An empty band prints empty: the row stays (its borders, the sums over it) without a marker.
TEST_F(Band, NoRecordLeavesTheBandRowEmpty)
{
    // Without records even "#ALTUL" is cleared, although it stays in place when there is a record.
    // The "[TITLU]" marker is left for ReplaceText.
    EXPECT_EQ(fill({}), 0);
    EXPECT_EQ(filler.Cells().MaxRow(), 3);
    for (int col = 1; col <= 6; ++col)
        EXPECT_EQ(text(2, col), QString()) << col;
    EXPECT_EQ(text(1, 1), QStringLiteral("Lista [TITLU]"));
}

TEST_F(Band, OneAndThreeRecords)
{
    // The first record uses the band row itself, so one record leaves 3 rows and three records add
    // two: 3 + 2 = 5.
    EXPECT_EQ(fill({{std::string("Ana"), std::int64_t(2), 10.5}}), 1);
    EXPECT_EQ(filler.Cells().MaxRow(), 3);
    EXPECT_EQ(cell(2, 1), spreadsheet::Variant(1.0));
    EXPECT_EQ(text(2, 2), QStringLiteral("Ana"));
    // No meter-kind words here: the number itself.
    EXPECT_EQ(cell(2, 3), spreadsheet::Variant(2.0));
    EXPECT_EQ(cell(2, 4), spreadsheet::Variant(10.5));
    EXPECT_EQ(text(2, 6), QStringLiteral("#ALTUL"));

    // Opening the template again starts from its unfilled band, so the second fill doesn't build
    // on the first.
    ASSERT_TRUE(filler.OpenTemplate(path, false));
    EXPECT_EQ(fill({{std::string("Ana"), std::int64_t(0), 1.0},
                    {std::string("Ion \"Nea\""), std::int64_t(1), 0.0},
                    {std::string("Ştefan"), std::int64_t(2), 2.0}}),
              3);
    EXPECT_EQ(filler.Cells().MaxRow(), 5);
    // "%NRCRT" numbers the records from 1, so the third record, in row 4, gets 3.
    EXPECT_EQ(cell(4, 1), spreadsheet::Variant(3.0));
    EXPECT_EQ(text(3, 2), QStringLiteral("Ion \"Nea\""));
    EXPECT_EQ(text(4, 2), QStringLiteral("Ştefan"));
    // A number 0 is an empty cell.
    EXPECT_EQ(text(3, 4), QString());
    EXPECT_EQ(text(1, 1), QStringLiteral("Lista [TITLU]"));
}

// Two rows hold "#DBF": this filler takes the first and leaves the second alone; the
// spreadsheet template filler clears both and takes the last.
TEST_F(Filler, TheBandRowOfEachFillerWhenTwoRowsHoldTheMarker)
{
    const QString path = dir.path() + QStringLiteral("/two.xls");
    MakeWorkbook(path, {{1, 2, "#NUME"}, {1, 5, "#DBF"}, {2, 2, "#NUME"}, {2, 5, "#dbf"}});
    const std::vector<std::vector<platform::Value>> records{{std::string("Ana")}, {std::string("Ion")}};

    ASSERT_TRUE(filler.OpenTemplate(path, false));
    MemoryRows first({QStringLiteral("NUME")}, records);
    // Row 1 is the band here. Its two records take rows 1 and 2 and push the other marked row,
    // with both its markers intact, down to row 3.
    EXPECT_EQ(filler.FillFromDataSet(first), 2);
    EXPECT_EQ(text(1, 2), QStringLiteral("Ana"));
    EXPECT_EQ(text(2, 2), QStringLiteral("Ion"));
    EXPECT_EQ(text(3, 2), QStringLiteral("#NUME"));
    EXPECT_EQ(text(3, 5), QStringLiteral("#dbf"));
    filler.Close();

    TExportXLSModel model;
    ASSERT_TRUE(model.OpenTemplate(path));
    MemoryRows last({QStringLiteral("NUME")}, records);
    // Now row 2 is the band: the records take rows 2 and 3, and row 1 keeps "#NUME" but loses its
    // "#DBF". The names read back through MarkerText are in capitals.
    EXPECT_EQ(model.FillFromDataSet(last), 2);
    const auto at = [&](int row, int col) { return MarkerText(model.Cells().GetCellValue(row, col)); };
    EXPECT_EQ(at(1, 2), QStringLiteral("#NUME"));
    EXPECT_EQ(at(1, 5), QString());
    EXPECT_EQ(at(2, 2), QStringLiteral("ANA"));
    EXPECT_EQ(at(3, 2), QStringLiteral("ION"));
    EXPECT_EQ(model.Cells().MaxRow(), 3);
    model.Close();
}

TEST_F(Band, CopyRowOfNothingChangesNothing)
{
    // A count of zero or less inserts no row. A count of 2 puts two copies under row 2, markers
    // included, and moves the totals from row 3 to row 5.
    filler.CopyRow(2, 0);
    filler.CopyRow(2, -3);
    EXPECT_EQ(filler.Cells().MaxRow(), 3);
    filler.CopyRow(2, 2);
    EXPECT_EQ(filler.Cells().MaxRow(), 5);
    EXPECT_EQ(text(4, 2), QStringLiteral("#NUME"));
}

TEST_F(Band, SavedUnderTheWorkFileAndRead)
{
    // Two records fill rows 2 and 3, so the totals move down to row 4.
    fill({{std::string("Ana"), std::int64_t(2), 10.5}, {std::string("Ion"), std::int64_t(1), 4.5}});
    const QString written = filler.SaveAndShow(false).path;
    EXPECT_EQ(written, folders.TempFolder + QStringLiteral("/XLSTmp1.xls"));
    EXPECT_FALSE(filler.Loaded());
    QProcess dump;
    // The saved file is read by a separate script rather than by the filler, so the check covers
    // what was really written. If python3 can't start or takes over 30 seconds, the assertion
    // stops the test before any output is read.
    dump.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(QUENTA_SOURCE_DIR "/tests/documents/xls_cells.py"), written});
    ASSERT_TRUE(dump.waitForFinished(30000));
    const QString cells = QString::fromUtf8(dump.readAllStandardOutput());
    EXPECT_TRUE(cells.contains(QStringLiteral("!B3\ttext\tIon\t"))) << cells.toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("!D3\tnumber\t4.5\t"))) << cells.toStdString();
    // The totals under the band cover every filled row.
    QProcess formulas;
    // The row inserted for the second record stretches the template's SUM(D1:D2) to D1:D3 and
    // moves it from D3 to D4.
    formulas.start(QStringLiteral(QUENTA_BINARY_DIR "/bin/xlsdump"), {QStringLiteral("--formulas"), written});
    ASSERT_TRUE(formulas.waitForFinished(30000));
    EXPECT_TRUE(
        QString::fromUtf8(formulas.readAllStandardOutput()).contains(QStringLiteral("!D4\t=SUM(D1:D3)")));
    // Nothing left open: a second save writes nothing.
    EXPECT_TRUE(filler.SaveAndShow(false).path.isEmpty());
}

} // namespace
