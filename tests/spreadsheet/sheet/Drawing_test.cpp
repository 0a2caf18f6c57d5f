// Drawings: the drawing group split over records, pictures stored once and
// kept through row copies, comment boxes and notes, hyperlinks and their
// moves, and the records that claim more than they hold.
#include "Sheet_fixture.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/MemoryStream.h"
#include "spreadsheet/drawing/ClientData.h"
#include "spreadsheet/drawing/SheetRecordClasses.h"
#include "spreadsheet/drawing/TDrawing.h"
#include "spreadsheet/drawing/THLinkRecord.h"
#include "spreadsheet/drawing/TMd5Stream.h"
#include "spreadsheet/drawing/TNoteRecord.h"
#include "spreadsheet/sheet/TCondFmt.h"

#include <gtest/gtest.h>

#include <QString>

#include <fstream>
#include <iterator>
#include <set>

using namespace spreadsheet;
using namespace sheet_test;

namespace {

// Reads a picture from the corpus folder. An unreadable or empty file adds a non-fatal failure and
// returns no bytes, so callers that need the data assert on it themselves.
Bytes Source(const char *name)
{
    const std::string path = std::string(QUENTA_CORPUS_DIR "/sources/") + name;
    std::ifstream file(path, std::ios::binary);
    Bytes bytes(std::istreambuf_iterator<char>(file), {});
    if (bytes.empty())
        ADD_FAILURE() << "cannot read " << path;
    return bytes;
}

// Columns are fixed at 1 to 3, so the tests vary just the rows and the name.
TImageProperties At(int row1, int row2, const char16_t *name = u"p")
{
    TImageProperties p;
    p.Row1 = row1;
    p.Row2 = row2;
    p.Col1 = 1;
    p.Col2 = 3;
    p.FileName = name;
    return p;
}

// Both sheet indexes are 0, so a row operation applies to the sheet that the formulas belong to.
TSheetInfo OwnSheet()
{
    TSheetInfo info;
    info.InsertedSheet = info.FormulaSheet = 0;
    return info;
}

// Writes a sheet drawing and loads it back into another drawing of the group.
void RoundTrip(TDrawing &drawing, TDrawing &into)
{
    // The ASSERT in this helper returns from the helper alone; the calling test runs on and has to
    // check what it got in the second drawing.
    MemoryStream out;
    drawing.SaveToStream(out);
    EXPECT_EQ(std::int64_t(out.Bytes().size()), drawing.TotalSize());
    out.Seek(0);
    std::uint32_t header;
    ASSERT_TRUE(ReadRecordHeader(out, header));
    // LoadRecord takes the first record's body off the stream before the drawing reads on from
    // there. The temporary record lives just until the call returns.
    into.LoadFromStream(out, *LoadRecord(out, header));
    // The loader has to stop exactly at the end of the drawing: leftover bytes would be taken for
    // the sheet's next records.
    EXPECT_EQ(out.Remaining(), 0u);
}

TEST(Md5Stream, PiecesGiveTheDigestOfTheWhole)
{
    const Bytes data = Source("lo_features.png");
    ASSERT_FALSE(data.empty());
    TMd5Stream whole, pieces;
    whole.Write(data.data(), data.size());
    // MD5 works on blocks of 64 bytes and 777 is 12 * 64 + 9, so the pieces end inside blocks and
    // the stream must carry the rest over to the next Write. The last piece is cut to what
    // remains.
    for (std::size_t at = 0; at < data.size(); at += 777)
        pieces.Write(data.data() + at, std::min<std::size_t>(777, data.size() - at));
    EXPECT_EQ(whole.Finish(), pieces.Finish());
    TMd5Stream empty;
    const auto digest = empty.Finish(); // d41d8cd98f00b204e9800998ecf8427e
    EXPECT_EQ(digest[0], 0xD4);
    EXPECT_EQ(digest[15], 0x7E);
}

TEST(DrawingGroup, LargerThanOneRecordIsSplitAndReadBack)
{
    TDrawingGroup group;
    group.EnsureDwgGroup();
    // 20000 bytes exceed two full records of 8224 (16448 together), so a third one is needed. The
    // pattern repeats every 256 bytes and 8224 is not a multiple of that, so a lost or repeated
    // piece shows up in the comparison.
    Bytes big(20000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = std::uint8_t(i * 7);
    group.AddBlip(big, TXlsImgTypes::Png);
    MemoryStream out;
    group.SaveToStream(out);
    EXPECT_EQ(std::int64_t(out.Bytes().size()), group.TotalSize());
    const auto records = Split(out.Bytes());
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Id, 0x00EB);
    EXPECT_EQ(records[0].Data.size(), 8224u);
    EXPECT_EQ(records[1].Id, 0x003C);
    EXPECT_EQ(records[1].Data.size(), 8224u);
    EXPECT_EQ(records[2].Id, 0x003C);

    out.Seek(0);
    std::uint32_t header;
    ASSERT_TRUE(ReadRecordHeader(out, header));
    TDrawingGroup again;
    again.LoadFromStream(out, *LoadRecord(out, header));
    ASSERT_EQ(again.BlipCount(), 1u);
    EXPECT_EQ(again.Blip(0)->Data(), group.Blip(0)->Data());
    MemoryStream second;
    again.SaveToStream(second);
    // Saving what was loaded must reproduce the same bytes, including the places where the records
    // are split.
    EXPECT_EQ(second.Bytes(), out.Bytes());
}

TEST(Pictures, JpegAndPngAreStoredOnceAndKeptThroughCopiedRows)
{
    const Bytes jpeg = Source("lo_features.jpg"), png = Source("lo_features.png");
    ASSERT_FALSE(jpeg.empty());
    TDrawingGroup group;
    TDrawing sheet(group), other(group);
    // The JPEG goes into both drawings and the PNG into one: three objects, but two stored
    // pictures. The JPEG is added first and becomes blip 0 with two references.
    sheet.AddImage(jpeg, TXlsImgTypes::Jpeg, TAnchorType::MoveAndResize, At(2, 4, u"poza.jpg"));
    sheet.AddImage(png, TXlsImgTypes::Png, TAnchorType::Move, At(3, 3));
    other.AddImage(jpeg, TXlsImgTypes::Jpeg, TAnchorType::MoveAndResize, At(0, 1));
    ASSERT_EQ(group.BlipCount(), 2u);
    EXPECT_EQ(group.Blip(0)->RefCount(), 2u);
    EXPECT_EQ(sheet.ImageName(0), u"poza.jpg");

    // Two copies of rows 2..4 inserted before row 10: both pictures twice more.
    sheet.InsertAndCopyRowsAndCols(2, 4, 10, 2, 0, 0, 0, 0, OwnSheet());
    // The two originals plus 2 * 2 copies make 6. Two of the copies are JPEGs, which takes blip 0
    // from 2 references to 4 without storing the picture again.
    ASSERT_EQ(sheet.ObjectCount(), 6u);
    EXPECT_EQ(group.Blip(0)->RefCount(), 4u);
    std::vector<int> rows;
    for (std::size_t i = 0; i < sheet.ObjectCount(); ++i)
        rows.push_back(sheet.ImageRow(i));
    // The band is 3 rows high, so its copies start at 10 and 13. The JPEG from row 2 lands on 10
    // and 13, the PNG from row 3 on 11 and 14. Copies are appended after the originals, one band
    // at a time; the indexes used below depend on that order.
    EXPECT_EQ(rows, (std::vector<int>{2, 3, 10, 11, 13, 14}));
    TXlsImgTypes kind;
    EXPECT_EQ(sheet.GetImage(4, kind), jpeg);
    EXPECT_EQ(kind, TXlsImgTypes::Jpeg);
    EXPECT_EQ(sheet.GetImage(3, kind), png);
    EXPECT_EQ(kind, TXlsImgTypes::Png);

    // Written and read back, the copies still show their pictures.
    TDrawing reread(group);
    // The second drawing belongs to the same group, because a sheet drawing refers to its pictures
    // there and does not carry them itself.
    RoundTrip(sheet, reread);
    ASSERT_EQ(reread.ObjectCount(), 6u);
    EXPECT_EQ(reread.GetImage(5, kind), png);
    // Six objects with distinct ids counted from 1 need a highest id of at least 6.
    EXPECT_GT(reread.MaxObjId(), 5);

    // Deleting the rows of a picture anchored to the cells removes it.
    sheet.DeleteRows(10, 3, OwnSheet());
    // Rows 10 to 12 go. The first JPEG copy spans exactly these rows (2 to 4 shifted by 8) and is
    // removed with its reference, 4 to 3. The drawing that was read back has not changed this
    // count.
    EXPECT_EQ(sheet.ObjectCount(), 5u); // the moving-only PNG copy stays
    EXPECT_EQ(group.Blip(0)->RefCount(), 3u);
}

TEST(Pictures, DefaultPictureMetafilesAndReleasedPictures)
{
    TDrawingGroup group;
    TDrawing sheet(group);
    // Without image bytes a built-in bitmap is used, and the type passed in is ignored: GetImage
    // reports Bmp although Jpeg was given.
    sheet.AddImage({}, TXlsImgTypes::Jpeg, TAnchorType::MoveAndResize, At(0, 0));
    TXlsImgTypes kind;
    const Bytes image = sheet.GetImage(0, kind);
    EXPECT_EQ(kind, TXlsImgTypes::Bmp);
    // A 14-byte file header is put before the 54 stored bytes: 40 of info header, 8 of palette and
    // 6 of pixels.
    ASSERT_EQ(image.size(), 14u + 54u);
    EXPECT_EQ(image[0], 'B');
    EXPECT_EQ(image[1], 'M');
    EXPECT_EQ(GetLongWord(image, 2), 68u);  // file size
    EXPECT_EQ(GetLongWord(image, 10), 62u); // pixels after headers and the two-colour palette

    EXPECT_EQ(
        MessageOf([&] { sheet.AddImage(Bytes(10, 1), TXlsImgTypes::Wmf, TAnchorType::Move, At(0, 0)); }),
        "Metafile pictures are not supported");
    // The refused metafile must leave no half-made object behind.
    EXPECT_EQ(sheet.ObjectCount(), 1u);

    const Bytes jpeg = Source("lo_features.jpg");
    sheet.AssignImage(0, jpeg, TXlsImgTypes::Jpeg);
    EXPECT_EQ(group.BlipCount(), 1u); // the default picture had no other user
    EXPECT_EQ(sheet.GetImage(0, kind), jpeg);
    // Deleting the image keeps the object and gives it the default picture again, so index 0 stays
    // valid and returns the 68 bytes.
    sheet.DeleteImage(0);
    EXPECT_EQ(sheet.GetImage(0, kind).size(), 68u);
}

// Rows of 100 units, and whatever the test changes.
class Grid : public TSheetGrid
{
public:
    // Public, so that a test can insert or resize rows between two calls on the drawing.
    std::vector<std::int64_t> Rows = std::vector<std::int64_t>(300, 100);
    std::int64_t ColumnWidth(std::int32_t) const override { return 1000; }
    // A row beyond the list throws, so a wrong row computed by the drawing fails the test instead
    // of reading past the end.
    std::int64_t RowHeight(std::int32_t row) const override { return Rows.at(std::size_t(row)); }
};

TEST(Pictures, AnchorsFollowInsertedRowsByTheirFlags)
{
    TDrawingGroup group;
    TDrawing sheet(group);
    Grid grid;
    sheet.SetGrid(&grid);
    sheet.AddImage({}, TXlsImgTypes::Bmp, TAnchorType::MoveAndResize, At(5, 7));
    sheet.AddImage({}, TXlsImgTypes::Bmp, TAnchorType::Move, At(5, 7));
    sheet.AddImage({}, TXlsImgTypes::Bmp, TAnchorType::DontMoveAndResize, At(5, 7));
    // Three rows of 50 units inserted at row 1.
    grid.Rows.insert(grid.Rows.begin() + 1, 3, 50);
    // The grid must already hold the inserted rows here: the place of the third picture is worked
    // out from their 50 units.
    sheet.ArrangeInsertRowsAndCols(1, 3, 0, 0, OwnSheet());
    // Picks the top row, its offset, the bottom row and its offset out of the anchor. Offsets are
    // in 1/256 of the row's height, so 128 is half a row.
    const auto corners = [&](std::size_t index) {
        const Bytes anchor = sheet.GetAnchor(index);
        return std::vector<int>{GetWord(anchor, 6), GetWord(anchor, 8), GetWord(anchor, 14),
                                GetWord(anchor, 16)};
    };
    EXPECT_EQ(corners(0), (std::vector<int>{8, 0, 10, 0}));    // sized with the cells: both corners move by 3
    EXPECT_EQ(corners(1), (std::vector<int>{8, 0, 10, 0}));    // moves with its top, keeps its 200 units
    // Row 6 now starts at 100 + 3 * 50 + 2 * 100 = 450, so 500 is halfway into it. Row 8 starts at
    // 650, and 700 is halfway into that.
    EXPECT_EQ(corners(2), (std::vector<int>{6, 128, 8, 128})); // keeps its place: 500 to 700
}

TEST(Notes, TextsMoveWithTheirCellsAndAreWrittenBesideTheirBoxes)
{
    TDrawingGroup group;
    TDrawing drawing(group);
    TNoteList notes;
    const std::u16string letters(300, u'a');
    notes.AddNewComment(4, 2, letters, drawing, At(3, 7));
    notes.AddNewComment(6, 1, u"Ţara", drawing, At(5, 9));
    // Column 255 is the last one. The refused comment must not leave a box either, which the
    // record list below confirms by holding two boxes.
    EXPECT_EQ(MessageOf([&] { notes.AddNewComment(0, 256, u"x", drawing, At(0, 1)); }),
              "The index \"256\" of the property \"Column\" is not in the range 0-255");

    MemoryStream out;
    drawing.SaveToStream(out);
    const auto records = Split(out.Bytes());
    std::vector<std::uint16_t> ids;
    for (const auto &r : records)
        ids.push_back(r.Id);
    // Six records for each box: drawing data, OBJ, drawing data, TXO, then one CONTINUE with the
    // text and one with the formatting runs.
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{0x00EC, 0x005D, 0x00EC, 0x01B6, 0x003C, 0x003C, 0x00EC, 0x005D,
                                               0x00EC, 0x01B6, 0x003C, 0x003C}));
    EXPECT_EQ(records[4].Data.size(), 301u); // option byte 0, 300 letters
    EXPECT_EQ(records[4].Data[0], 0);
    // Two formatting runs of 8 bytes each.
    EXPECT_EQ(records[5].Data.size(), 16u);
    EXPECT_EQ(records[10].Data[0], 1); // "Ţ" needs 16-bit characters
    EXPECT_EQ(records[10].Data.size(), 1u + 2 * 4);

    // Copying row 4 twice below it: two more boxes with new ids and the text.
    notes.InsertAndCopyRows(4, 4, 5, 2, OwnSheet(), drawing);
    std::vector<std::string> seen;
    std::set<int> objectIds;
    for (const TNoteRecord *note : notes.Notes()) {
        seen.push_back(std::to_string(note->Row()) + "," + std::to_string(note->Column()) + ":" +
                       std::to_string(note->GetText(drawing).size()));
        objectIds.insert(note->ObjectId());
    }
    // The copies fill rows 5 and 6, and the note that was on row 6 moves down by the two inserted
    // rows to 8.
    EXPECT_EQ(seen, (std::vector<std::string>{"4,2:300", "5,2:300", "6,2:300", "8,1:4"}));
    // A copied note must not share an object id, or two notes would lead to the same box.
    EXPECT_EQ(objectIds.size(), 4u);

    // Deleting rows 5..6 takes their notes and boxes; the last one moves up.
    notes.DeleteRows(5, 2, OwnSheet(), drawing);
    seen.clear();
    for (const TNoteRecord *note : notes.Notes())
        seen.push_back(std::to_string(note->Row()) + ":" +
                       QString::fromStdU16String(note->GetText(drawing)).left(2).toStdString());
    // Row 8 lies below the two deleted rows and becomes 6. The first two letters are enough to
    // tell the texts apart.
    EXPECT_EQ(seen, (std::vector<std::string>{"4:aa", "6:Ţa"}));

    // Written and read back, the notes find their texts by object id.
    TDrawing reread(group);
    RoundTrip(drawing, reread);
    EXPECT_EQ(notes.Notes()[1]->GetText(reread), u"Ţara");
}

TEST(Notes, EmptyAndLongTexts)
{
    auto txo = TTXO::CreateEmpty();
    txo->SetText(u"");
    MemoryStream empty;
    txo->SaveToStream(empty);
    // An empty text has neither a text nor a runs CONTINUE, just the TXO with a character count of
    // 0 at offset 10.
    EXPECT_EQ(Split(empty.Bytes()).size(), 1u);
    EXPECT_EQ(GetWord(Split(empty.Bytes())[0].Data, 10), 0);

    // Longer than one CONTINUE can hold: several, each with its option byte.
    const std::u16string longText(9000, u'b');
    txo->SetText(longText);
    MemoryStream out;
    txo->SaveToStream(out);
    const auto records = Split(out.Bytes());
    // The TXO, two pieces of text and the runs. The first piece holds the option byte and 8223
    // letters, the second its own option byte and the remaining 777.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].Data.size(), 8224u);
    EXPECT_EQ(records[2].Data.size(), 1u + 9000 - 8223);
    EXPECT_EQ(records[2].Data[0], 0);
    EXPECT_EQ(txo->GetText(), longText);
    // 10000 bytes of 16-bit characters also need two pieces. After the option byte 8223 bytes are
    // left, an odd number, so a piece filled to the brim would cut a character in half.
    const std::u16string wide(5000, u'ş');
    txo->SetText(wide);
    EXPECT_EQ(txo->GetText(), wide);
}

TEST(HyperLinks, EveryKindRoundTrips)
{
    const THyperLink cases[] = {
        {THyperLinkType::URL, u"Site", u"", u"", u"http://a.b", u"Sfat"},
        {THyperLinkType::LocalFile, u"", u"_blank", u"Foaie!A1", u"..\\..\\date\\raport.xls", u""},
        {THyperLinkType::LocalFile, u"", u"", u"", u"C:\\Documente\\situaţie.xls", u""},
        {THyperLinkType::UNC, u"", u"", u"", u"\\\\server\\share\\a.xls", u""},
        {THyperLinkType::CurrentWorkbook, u"Salt", u"", u"Date!B2", u"", u""},
    };
    for (const THyperLink &link : cases) {
        // The range is given as left, top, right, bottom, counted from 0: C10:D12.
        auto record = THLinkRecord::CreateNew(TXlsCellRange{2, 9, 3, 11}, link);
        // Checks the encoding in memory first, so that a failure here can be told from one in
        // saving or loading.
        EXPECT_EQ(record->GetHyperLink(), link) << int(link.LinkType);
        MemoryStream out;
        record->SaveToStream(out);
        EXPECT_EQ(std::int64_t(out.Bytes().size()), record->TotalSize());
        out.Seek(0);
        // Must come before LoadRecord, so that the id is built as a THLinkRecord and the cast
        // below succeeds. It runs once for every link, so repeated registration has to be
        // harmless.
        RegisterSheetRecords();
        std::uint32_t header;
        ASSERT_TRUE(ReadRecordHeader(out, header));
        const auto read = LoadRecord(out, header);
        const auto *again = dynamic_cast<const THLinkRecord *>(read.get());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetHyperLink(), link);
    }
    // A URL of 10 characters has a length field of 22 bytes.
    const auto url = THLinkRecord::CreateNew(TXlsCellRange{}, cases[0]);
    // The offset skips the 32 fixed bytes, the description's length field, "Site" with its
    // terminator in 16-bit characters (10) and the 16-byte class id. The value is (10 + 1) * 2,
    // terminator included.
    EXPECT_EQ(GetLongWord(url->Data(), 32 + 4 + 10 + 16), 22u);
    // Two up-level steps, and no Unicode part for an 8-bit path.
    const auto file = THLinkRecord::CreateNew(TXlsCellRange{}, cases[1]);
    // "_blank" and its terminator are 7 characters of 2 bytes, after a 4-byte length.
    const std::size_t moniker = 32 + 4 + 2 * 7; // after the target frame
    EXPECT_EQ(GetWord(file->Data(), moniker + 16), 2);
    // Counted from the end: the text mark is a 4-byte length and "Foaie!A1" with its terminator, 9
    // characters. The 4 bytes before it are the size of the Unicode part.
    EXPECT_EQ(GetLongWord(file->Data(), file->Data().size() - 4 - (4 + 2 * 9)), 0u); // before the text mark
}

TEST(HyperLinks, MoveWithInsertedCopiedAndDeletedRows)
{
    THLinkList links;
    THyperLink link{THyperLinkType::URL, u"", u"", u"", u"http://x", u""};
    links.Add(THLinkRecord::CreateNew(TXlsCellRange{0, 9, 0, 11}, link)); // A10:A12
    links.Add(THLinkRecord::CreateNew(TXlsCellRange{1, 1, 1, 1}, link));  // B2
    // Two copies of the 3-row band 2..4 inserted after it: A10:A12 goes to
    // 16..18, and the link of the band is copied into each copy.
    links.InsertAndCopyRange(TXlsCellRange{0, 1, 255, 3}, 4, 0, 2, 0);
    std::vector<std::string> ranges;
    const auto collect = [&] {
        ranges.clear();
        for (std::size_t i = 0; i < links.Count(); ++i) {
            const TXlsCellRange r = links.Item(i)->GetRange();
            ranges.push_back(std::to_string(r.Top) + ".." + std::to_string(r.Bottom));
        }
    };
    collect();
    // Counted from 0: two copies of 3 rows push 9..11 down by 6 to 15..17. B2 on row 1 is copied
    // to 1 + 3 and 1 + 6, and the copies go to the end of the list.
    EXPECT_EQ(ranges, (std::vector<std::string>{"15..17", "1..1", "4..4", "7..7"}));

    // Rows 1..4 of a link with rows 3..5 deleted: 1..2 (0-based 0..3 minus 2..4).
    THLinkList shrink;
    shrink.Add(THLinkRecord::CreateNew(TXlsCellRange{0, 0, 0, 3}, link));
    shrink.Add(THLinkRecord::CreateNew(TXlsCellRange{0, 3, 0, 4}, link)); // wholly inside: goes
    // The range is one row high and the count is 3, so rows 2 to 4 are deleted.
    shrink.DeleteRange(TXlsCellRange{0, 2, 255, 2}, 3, 0);
    ASSERT_EQ(shrink.Count(), 1u);
    EXPECT_EQ(shrink.Item(0)->GetRange().Bottom, 1);
}

TEST(SheetRecords, RecordsThatClaimMoreThanTheyHoldGiveTheEngineMessage)
{
    RegisterSheetRecords();
    // Escher trees inside an MSODRAWINGGROUP record.
    const auto escher = [](std::uint16_t pre, std::uint16_t id, std::uint32_t length, const Bytes &data) {
        // Builds the 8-byte Escher header and its data. The length is passed separately, so it can
        // disagree with the data that follows.
        Bytes bytes;
        PutWord(bytes, pre);
        PutWord(bytes, id);
        PutLongWord(bytes, length);
        bytes.insert(bytes.end(), data.begin(), data.end());
        return bytes;
    };
    // Every container made in the loop claims 8 bytes more than it holds: the innermost claims 8
    // and is empty, the last claims 800 and holds 792. The container wrapped around them states
    // its true 800.
    Bytes nested;
    for (int i = 0; i < 100; ++i)
        nested = escher(0x000F, 0xF000, std::uint32_t(nested.size() + 8), nested);
    nested = escher(0x000F, 0xF000, std::uint32_t(nested.size()), nested);
    // The lengths agree with each other here; the fault is that 20 bytes cannot hold the 36 bytes
    // of fixed BSE fields.
    Bytes bseShort = escher(0x000F, 0xF000, 8 + 20, escher(0x0052, 0xF007, 20, Bytes(20, 0)));
    // 36 bytes of BSE fields and the 8-byte header of the picture inside. Offset 40 is the length
    // in that inner header, which claims 1000 bytes where none follow.
    Bytes bseBlip(44, 0);
    SetLongWord(bseBlip, 40, 1000);
    Bytes bseLong = escher(0x000F, 0xF000, 8 + 44, escher(0x0052, 0xF007, 44, bseBlip));
    const struct
    {
        const char *Name;
        Bytes Group;
        const char *Message;
    } trees[] = {
        {"container longer than the stream", escher(0x000F, 0xF000, 5000, Bytes(16, 0)),
         "Error loading Escher record"},
        {"child longer than its container", escher(0x000F, 0xF000, 8, escher(0x0000, 0xF006, 4, Bytes(4, 0))),
         "Error loading Escher record"},
        {"nesting without end", nested, "Error loading Escher record"},
        {"BSE shorter than its fields", bseShort, "Error loading Escher record"},
        {"BSE blip past its data", bseLong, "Error loading Escher record"},
        {"align rule", escher(0x000F, 0xF000, 8, escher(0x0000, 0xF013, 0, {})),
         "This file has a not implemented kind of record: Align Rule"},
    };
    for (const auto &c : trees) {
        SCOPED_TRACE(c.Name);
        MemoryStream stream(Record(0x00EB, c.Group));
        std::uint32_t header;
        ASSERT_TRUE(ReadRecordHeader(stream, header));
        // A new group for each case, so that nothing from a tree that failed halfway reaches the
        // next one.
        TDrawingGroup group;
        EXPECT_EQ(MessageOf([&] { group.LoadFromStream(stream, *LoadRecord(stream, header)); }), c.Message);
    }

    // TXO text and runs past their CONTINUE records.
    const auto txoWith = [](std::uint16_t length, std::uint16_t runs, const std::vector<Bytes> &continues) {
        // The 18-byte TXO body has the character count at offset 10 and the byte length of the
        // formatting runs at 12. The pieces are attached as given, whatever those two fields say.
        auto txo = std::make_unique<TTXORecord>(0x01B6, Bytes(18, 0));
        SetWord(txo->Data(), 10, length);
        SetWord(txo->Data(), 12, runs);
        for (const Bytes &piece : continues)
            txo->AppendContinue(std::make_unique<TContinueRecord>(piece));
        return txo;
    };
    const struct
    {
        const char *Name;
        std::unique_ptr<TTXORecord> Record;
    } texts[] = {
        {"text longer than its pieces", txoWith(10, 0, {Bytes{0, 'a', 'b'}})},
        {"runs past the last piece", txoWith(2, 16, {Bytes{0, 'a', 'b'}, Bytes(8, 0)})},
        {"empty piece", txoWith(2, 16, {Bytes{}})},
    };
    for (auto &c : texts) {
        SCOPED_TRACE(c.Name);
        TTXO txo;
        // The stream can be empty because the CONTINUE records already hang on the TXO.
        MemoryStream none;
        txo.LoadFromStream(none, std::unique_ptr<TBaseRecord>(
                                     const_cast<std::unique_ptr<TTXORecord> &>(c.Record).release()));
        TRTFRunList runs;
        // Loading happens outside the check and has to succeed: the lengths are tested when the
        // text is asked for. The run list is passed so that the runs are read too.
        EXPECT_EQ(MessageOf([&] { txo.GetText(&runs); }), "Error reading record");
    }

    // HLINK strings and monikers past the record.
    Bytes hlink(32, 0);
    // The flags at offset 28 tell which parts follow the 32 fixed bytes; this value announces a
    // description.
    SetLongWord(hlink, 28, 0x14);
    Bytes description = hlink;
    PutLongWord(description, 50); // 50 characters promised, none there
    Bytes moniker = hlink;
    SetLongWord(moniker, 28, 0x03);
    const Bytes url{0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                    0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
    moniker.insert(moniker.end(), url.begin(), url.end());
    PutLongWord(moniker, 1000);
    Bytes file = hlink;
    SetLongWord(file, 28, 0x01);
    const Bytes fileClass{0x03, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    file.insert(file.end(), fileClass.begin(), fileClass.end());
    // An up-level count of 0, then a path length of 400 with no path behind it.
    PutWord(file, 0);
    PutLongWord(file, 400);
    for (const Bytes &data : {description, moniker, file}) {
        // Building the record succeeds with these bodies; the error comes when the link is
        // decoded.
        THLinkRecord record(0x01B8, data);
        EXPECT_EQ(MessageOf([&] { record.GetHyperLink(); }), "Error reading record");
    }
    // One byte short of the fixed part is refused already when the record is created.
    EXPECT_EQ(MessageOf([&] { CreateRecord(0x01B8, Bytes(31, 0)); }), "Record with ID 0x1B8 is invalid");

    // CONDFMT range count and CF formula lengths.
    Bytes condFmt(14, 0);
    // Three ranges of 8 bytes would need 24 bytes after the count, and the record ends there.
    SetWord(condFmt, 12, 3);
    EXPECT_EQ(MessageOf([&] { CreateRecord(0x01B0, condFmt); }), "Record with ID 0x1B0 is invalid");
    Bytes cf(12, 0);
    // Two formulas of 4 bytes each need 8 bytes, but just 6 follow the length fields at offsets 2
    // and 4.
    SetWord(cf, 2, 4);
    SetWord(cf, 4, 4);
    EXPECT_EQ(MessageOf([&] { CreateRecord(0x01B1, cf); }), "Record with ID 0x1B1 is invalid");
    // A CONDFMT followed by something else than CF.
    Bytes good(14 + 8, 0);
    SetWord(good, 0, 1);
    SetWord(good, 12, 1);
    MemoryStream rest(Record(0x0201, Bytes(6, 0)));
    TCondFmt entry;
    EXPECT_EQ(MessageOf([&] { entry.LoadFromStream(rest, TCondFmtRecord(0x01B0, good)); }),
              "Invalid conditional format record");
}

} // namespace
