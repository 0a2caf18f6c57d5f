// The plain BIFF list writer, byte for byte, and read back by xlrd.
#include "documents/biff/TBiffListWriter.h"

#include "FullDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using documents::BlwFont;
using documents::TBiffListWriter;
using documents::TBlwAlignment;
using documents::TBlwBIFFVersion;
using documents::TBlwMoveAfterEnter;

namespace {

std::string hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toStdString();
}

const std::string kCodePage = "42 00 02 00 e2 04";
const std::string kDimensions5 = "00 02 0a 00 00 00 ff ff 00 00 00 01 00 00";
const std::string kEof = "0a 00 00 00";

struct Record
{
    int id;
    QByteArray data;
};

// An independent walk of the stream: every record's header and the bytes it claims.
std::vector<Record> records(const QByteArray &bytes)
{
    std::vector<Record> out;
    qsizetype at = 0;
    while (at + 4 <= bytes.size()) {
        const auto u = [&](qsizetype i) { return static_cast<unsigned char>(bytes[at + i]); };
        const int id = u(0) | u(1) << 8;
        const int length = u(2) | u(3) << 8;
        EXPECT_LE(at + 4 + length, bytes.size());
        out.push_back({id, bytes.mid(at + 4, length)});
        at += 4 + length;
    }
    EXPECT_EQ(at, bytes.size());
    return out;
}

TEST(BiffListWriter, EmptyFileIsBofCodePageDimensionsEof)
{
    TBiffListWriter w;
    w.EndFile();
    EXPECT_EQ(hex(w.bytes()), "09 08 06 00 00 02 10 00 00 00 " + kCodePage + " " + kDimensions5 + " " + kEof);
}

TEST(BiffListWriter, Biff2HasShortBofAndDimensions)
{
    TBiffListWriter w;
    w.WriteLabel(QStringLiteral("dropped"));
    w.setBIFF(TBlwBIFFVersion::bvBIFF2);
    EXPECT_EQ(hex(w.bytes()),
              "09 00 04 00 00 02 10 00 " + kCodePage + " 00 00 08 00 00 00 ff ff 00 00 00 01");
    const std::vector<Record> r = records(w.bytes());
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].data.size() + 4, 8);
    EXPECT_EQ(r[2].data.size() + 4, 12);
}

TEST(BiffListWriter, LongTextsAreCutTo255)
{
    TBiffListWriter w;
    w.WriteLabel(QString(300, u'x'));
    w.SetHeader(QString(300, u'h'));
    const std::vector<Record> r = records(w.bytes());
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[6].id, 0x0004);
    EXPECT_EQ(r[6].data.size(), 263);
    EXPECT_EQ(static_cast<unsigned char>(r[6].data[7]), 255);
    EXPECT_EQ(r[7].id, 0x0014);
    EXPECT_EQ(r[7].data.size(), 256);
}

TEST(BiffListWriter, CellRecordsAndAttributeBytes)
{
    TBiffListWriter w;
    const BlwFont arial{QStringLiteral("Arial"), 10, true};
    w.AddFont(&arial);
    w.setActiveFont(1);
    w.Alignment = TBlwAlignment::eaRight;
    w.Borders = documents::ebTop | documents::ebLeft;
    w.Shading = true;
    w.Hidden = true;
    w.NumberFormat = documents::BlwNumberFormat::TwoDecimals;
    w.WriteNumberAt(3, 2, 1.5);
    w.Locked = false;
    w.Hidden = false;
    w.Shading = false;
    w.Borders = documents::ebBottom | documents::ebRight;
    w.Alignment = TBlwAlignment::eaMultiPlan;
    w.setActiveFont(0);
    w.WriteLabel(QStringLiteral("ab"));
    const std::vector<Record> r = records(w.bytes());
    ASSERT_EQ(r.size(), 10u);
    EXPECT_EQ(hex(r[3].data), "c8 00 01 00 05 41 72 69 61 6c");
    // The number formats the XFs name by their place: "General" and "0.00".
    EXPECT_EQ(r[4].id, 0x001E);
    EXPECT_EQ(hex(r[4].data), "07 47 65 6e 65 72 61 6c");
    EXPECT_EQ(r[5].id, 0x001E);
    EXPECT_EQ(hex(r[5].data), "04 30 2e 30 30");
    // Each look's XF before the first cell: the font, the number format with the locked and
    // hidden bits, the alignment, borders and shading; the cell names its XF in the low bits of
    // its first byte and its number format in those of its second. A label keeps "General".
    EXPECT_EQ(r[6].id, 0x0043);
    EXPECT_EQ(hex(r[6].data), "01 00 c1 ab");
    EXPECT_EQ(r[7].id, 0x0043);
    EXPECT_EQ(hex(r[7].data), "00 00 00 57");
    EXPECT_EQ(r[8].id, 0x0003);
    EXPECT_EQ(hex(r[8].data), "02 00 01 00 c0 41 ab 00 00 00 00 00 00 f8 3f");
    EXPECT_EQ(r[9].id, 0x0004);
    EXPECT_EQ(hex(r[9].data), "02 00 02 00 01 00 57 02 61 62");
}

// A look seen before names its XF again; the looks past the 63 a cell can name take the first.
TEST(BiffListWriter, EachLookHasOneXfBeforeTheFirstCell)
{
    TBiffListWriter w;
    const auto cell = [&w](TBlwAlignment alignment, documents::TBlwBorderSet borders) {
        w.Alignment = alignment;
        w.Borders = borders;
        w.WriteLabel(QStringLiteral("x"));
    };
    cell(TBlwAlignment::eaLeft, 0);
    cell(TBlwAlignment::eaRight, 0);
    w.SetFooter(QString());
    cell(TBlwAlignment::eaLeft, 0);
    // 61 looks more make 63.
    const TBlwAlignment more[] = {TBlwAlignment::eaCenter, TBlwAlignment::eaFill, TBlwAlignment::eaMultiPlan,
                                  TBlwAlignment::eaGeneral};
    for (int look = 0; look < 61; ++look)
        cell(more[look / 16], static_cast<std::uint8_t>(look % 16));
    cell(TBlwAlignment::eaLeft, documents::ebTop);
    std::vector<int> ids, named;
    for (const Record &r : records(w.bytes())) {
        ids.push_back(r.id);
        if (r.id == 0x0004)
            named.push_back(static_cast<unsigned char>(r.data[4]) & 0x3F);
    }
    const std::vector<int> head{0x0809, 0x0042, 0x0200, 0x001E, 0x001E};
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 5), head);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x001E), 2);
    EXPECT_EQ(std::count(ids.begin() + 5, ids.begin() + 5 + 63, 0x0043), 63);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x0043), 63);
    EXPECT_EQ(ids.at(5 + 63 + 2), 0x0015); // the footer where it was written, after two cells
    ASSERT_EQ(named.size(), 65u);
    EXPECT_EQ(std::vector<int>(named.begin(), named.begin() + 4), std::vector<int>({0, 1, 0, 2}));
    EXPECT_EQ(named[63], 62);
    EXPECT_EQ(named[64], 0); // the 64th look
}

TEST(BiffListWriter, SetupRecords)
{
    TBiffListWriter w;
    w.SetColWidths(2, 4, 11);
    w.SetColWidth(1, 4);
    w.SetMargin(0, 0.7);
    w.SetMargin(3, 0.2);
    w.SetFooter(QString());
    const std::vector<Record> r = records(w.bytes());
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[3].id, 0x0024);
    EXPECT_EQ(hex(r[3].data), "01 03 00 0b");
    EXPECT_EQ(hex(r[4].data), "00 00 00 04");
    EXPECT_EQ(r[5].id, 0x0026);
    EXPECT_EQ(hex(r[5].data), "66 66 66 66 66 66 e6 3f");
    EXPECT_EQ(r[6].id, 0x0029);
    EXPECT_EQ(r[7].id, 0x0015);
    EXPECT_EQ(hex(r[7].data), "00");
}

TEST(BiffListWriter, CursorMovesAtTheSheetEdges)
{
    using M = TBlwMoveAfterEnter;
    constexpr int R = TBiffListWriter::MaxRow, C = TBiffListWriter::MaxCol;
    struct Case
    {
        M move;
        int row, column, toRow, toColumn;
    } cases[] = {
        {M::maNone, 5, 5, 5, 5},  {M::maUp, 5, 5, 4, 5},   {M::maUp, 1, 5, R, 4},    {M::maUp, 1, 1, 1, 1},
        {M::maDown, 5, 5, 6, 5},  {M::maDown, R, 5, 1, 6}, {M::maDown, R, C, R, C},  {M::maLeft, 5, 5, 5, 4},
        {M::maLeft, 5, 1, 4, C},  {M::maLeft, 1, 1, 1, 1}, {M::maRight, 5, 5, 5, 6}, {M::maRight, 5, C, 6, 1},
        {M::maRight, R, C, R, C},
    };
    for (const Case &c : cases) {
        TBiffListWriter w;
        w.MoveAfterEnter = c.move;
        w.WriteNumberAt(c.row, c.column, 1);
        EXPECT_EQ(w.Row(), c.toRow) << int(c.move) << " from " << c.row << "," << c.column;
        EXPECT_EQ(w.Column(), c.toColumn) << int(c.move) << " from " << c.row << "," << c.column;
    }
}

TEST(BiffListWriter, InvalidCursorAndFontValuesAreIgnored)
{
    TBiffListWriter w;
    w.setColumn(7);
    w.WriteNumberAt(2, 0, 4); // column 0: the current column
    const std::vector<Record> r = records(w.bytes());
    EXPECT_EQ(hex(r.back().data.left(4)), "01 00 06 00");
    w.setRow(0);
    w.setColumn(TBiffListWriter::MaxCol + 1);
    EXPECT_EQ(w.Row(), 2);
    EXPECT_EQ(w.Column(), 8);

    const BlwFont font{QStringLiteral("Arial"), 10};
    w.AddFont(nullptr);
    w.AddFont(&font);
    w.setActiveFont(2); // only one font added
    EXPECT_EQ(w.ActiveFont(), 0);
    w.setActiveFont(1); // one past the last font, as the component always allowed
    EXPECT_EQ(w.ActiveFont(), 1);
    for (int i = 0; i < 4; ++i)
        w.AddFont(&font);
    EXPECT_EQ(w.fontCount(), 4);
    int fonts = 0;
    for (const Record &rec : records(w.bytes()))
        fonts += rec.id == 0x0031;
    EXPECT_EQ(fonts, 4); // the fifth is dropped
}

TEST(BiffListWriter, FileNameAlwaysEndsInXls)
{
    struct Case
    {
        const char *given, *kept;
    } cases[] = {{"/t/list.txt", "/t/list.XLS"}, {"/t/list.xls", "/t/list.xls"}, {"/t/list", "/t/list.XLS"}};
    for (const Case &c : cases) {
        TBiffListWriter w;
        w.setFileName(QString::fromLatin1(c.given));
        EXPECT_EQ(w.FileName().toStdString(), c.kept);
    }
}

TEST(BiffListWriter, WritingAfterEndFileStartsAFreshFile)
{
    TBiffListWriter w;
    w.WriteLabel(QStringLiteral("old"));
    w.EndFile();
    w.WriteNumber(2);
    const std::vector<Record> r = records(w.bytes());
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[3].id, 0x001E);
    EXPECT_EQ(r[5].id, 0x0043);
    EXPECT_EQ(r[6].id, 0x0003);
    EXPECT_EQ(w.Column(), 3); // the cursor keeps its place across files
}

// The texts reach a reader in their own letters (the CODEPAGE record names cp1250), and each
// cell's look in its XF: a reader that takes the look from there, as LibreOffice does, prints the
// bold, right-aligned label and the amount with two decimals as they were written.
TEST(BiffListWriter, XlrdReadsRomanianLettersAndEachCellsLook)
{
    for (TBlwBIFFVersion version : {TBlwBIFFVersion::bvBIFF2, TBlwBIFFVersion::bvBIFF5}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        TBiffListWriter w;
        w.setBIFF(version);
        w.setFileName(dir.filePath(QStringLiteral("lista.xls")));
        const BlwFont regular{QStringLiteral("Arial"), 10};
        BlwFont bold = regular;
        bold.bold = true;
        w.AddFont(&regular);
        w.AddFont(&bold);
        w.setActiveFont(1);
        w.Alignment = TBlwAlignment::eaRight;
        w.Borders = documents::ebTop | documents::ebBottom;
        w.WriteLabel(QStringLiteral("ăşţ Ș \"ț\""));
        w.setActiveFont(0);
        w.Alignment = TBlwAlignment::eaGeneral;
        w.Borders = 0;
        w.NumberFormat = documents::BlwNumberFormat::TwoDecimals;
        w.WriteNumber(12.5);
        w.EndFile();
        w.SaveToFile();
        QProcess py;
        py.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import sys, xlrd\n"
                 "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                 "s = b.sheet_by_index(0)\n"
                 "def look(c):\n"
                 "    xf = b.xf_list[s.cell_xf_index(0, c)]\n"
                 "    return '%d %d %d%d %s' % (b.font_list[xf.font_index].bold,\n"
                 "        xf.alignment.hor_align, xf.border.top_line_style, xf.border.bottom_line_style,\n"
                 "        b.format_map[xf.format_key].format_str)\n"
                 "sys.stdout.buffer.write(('%d|%s|%s|%s|%s' % (b.biff_version, s.cell_value(0, 0),\n"
                 "    s.cell_value(0, 1), look(0), look(1))).encode('utf-8'))\n"),
             w.FileName()});
        py.waitForFinished(30000);
        ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        // 21: xlrd reads the sheet as one whose cells name XF records (20 without them).
        EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).toStdString(),
                  "21|ăşţ Ş \"ţ\"|12.5|1 3 11 General|0 0 00 0.00");
    }
}

// A full disk: the list is not written, the file there before stays, and the error names
// the file and the cause.
TEST(BiffListWriter, AFullDiskKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Rap1.xls"));
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("the earlier list");
    earlier.close();
    TBiffListWriter w;
    w.setFileName(path);
    w.BeginFile();
    for (int row = 1; row <= 50; ++row)
        w.WriteLabelAt(row, 1, QStringLiteral("Consumatorul %1").arg(row));
    w.EndFile();
    const int code = quenta_test::runWithFileLimit(100, [&] {
        try {
            w.SaveToFile();
            return 0;
        } catch (const std::runtime_error &e) {
            return e.what() == "Fisierul " + path.toStdString() +
                                   " nu a putut fi scris: fisierul depaseste marimea permisa"
                       ? 1
                       : 2;
        }
    });
    EXPECT_EQ(code, 1);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("the earlier list"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Rap1.xls"}));
}

} // namespace
