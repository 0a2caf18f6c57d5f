// Drawing group and sheet drawings.
#include "spreadsheet/drawing/TDrawing.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/drawing/ClientData.h"
#include "spreadsheet/drawing/TMd5Stream.h"

#include <algorithm>

namespace spreadsheet {

namespace {

// Visits depth first, a parent before its children and the children in order. The visitor is
// passed on by reference, so state it captures is shared through the whole tree. Count() is read
// again on each pass, but a visitor must not remove records from a container that is still being
// walked, or a sibling would be skipped.
template <class F> void Walk(TEscherRecord &record, F &&visit)
{
    visit(record);
    if (auto *container = dynamic_cast<TEscherContainerRecord *>(&record))
        for (std::size_t i = 0; i < container->Count(); ++i)
            Walk(*container->Child(i), visit);
}

// Returns the first match in walk order, the root itself included, or null. The walk is not cut
// short; later matches are ignored because found is already set.
template <class T> T *FirstOf(TEscherRecord &root)
{
    T *found = nullptr;
    Walk(root, [&](TEscherRecord &r) {
        if (!found)
            found = dynamic_cast<T *>(&r);
    });
    return found;
}

// The low four bits of pre are the record's version and the bits above them its instance, which is
// why callers build it by shifting left by 4.
std::unique_ptr<TEscherDataRecord> DataRecord(std::uint16_t pre, std::uint16_t id,
                                              std::vector<std::uint8_t> data)
{
    return std::make_unique<TEscherDataRecord>(pre, id, std::move(data));
}

// Packs each value into four bytes in the order given, so Words32({id, 5}) yields 8 bytes with the
// id at offset 0 and 5 at offset 4.
std::vector<std::uint8_t> Words32(std::initializer_list<std::uint32_t> values)
{
    std::vector<std::uint8_t> data(4 * values.size());
    std::size_t at = 0;
    for (std::uint32_t v : values) {
        SetLongWord(data, at, v);
        at += 4;
    }
    return data;
}

// A property table: (id, value) pairs, then the complex data.
std::vector<std::uint8_t>
PropertyTable(std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> properties,
              const std::vector<std::uint8_t> &complex = {})
{
    // Each pair takes six bytes, the id at 0 and the value at 2, so four pairs fill 24 bytes and
    // the complex data begins at offset 24.
    std::vector<std::uint8_t> data(6 * properties.size());
    std::size_t at = 0;
    for (const auto &[id, value] : properties) {
        SetWord(data, at, id);
        SetLongWord(data, at + 2, value);
        at += 6;
    }
    // Complex data follows the whole table and not its own pair. The value in that pair is the
    // length of the data, as AddImage does for the file name.
    data.insert(data.end(), complex.begin(), complex.end());
    return data;
}

// The numbers a stored picture needs: Type goes into the store entry and its instance, while
// RecordId and Instance form the header of the picture record embedded in that entry.
struct BlipKind
{
    std::uint8_t Type;
    std::uint16_t RecordId;
    std::uint16_t Instance;
};

// Covers just the kinds that can be added. Any other kind raises, so a call made purely for this
// check can reject a picture before the drawing is touched.
BlipKind KindOf(TXlsImgTypes kind)
{
    switch (kind) {
    case TXlsImgTypes::Jpeg: return {5, 0xF01D, 0x46A};
    case TXlsImgTypes::Png: return {6, 0xF01E, 0x6E0};
    case TXlsImgTypes::Bmp: return {7, 0xF01F, 0x7A8};
    default: RaiseMessage(MessageId::MetafilesNotSupported);
    }
}

// Reads more kinds than KindOf can write: metafiles found in a loaded workbook are recognised
// here, although adding one is refused.
TXlsImgTypes KindOfBlipType(std::uint8_t type)
{
    switch (type) {
    case 2: return TXlsImgTypes::Emf;
    case 3: return TXlsImgTypes::Wmf;
    case 5: return TXlsImgTypes::Jpeg;
    case 6: return TXlsImgTypes::Png;
    case 7: return TXlsImgTypes::Bmp;
    default: return TXlsImgTypes::Unknown;
    }
}

// Looks through the whole subtree, so a group counts as a comment as soon as one object inside it
// is one.
bool IsComment(const TEscherRecord &shape)
{
    bool comment = false;
    // The cast is there because Walk takes a mutable record; this visitor only reads.
    Walk(const_cast<TEscherRecord &>(shape), [&](TEscherRecord &r) {
        if (const auto *object = dynamic_cast<const TMsObj *>(r.ClientData()))
            comment = comment || object->ObjType() == ObjectType::Comment;
    });
    return comment;
}

TEscherClientAnchorRecord *AnchorOf(TEscherRecord &shape)
{
    return FirstOf<TEscherClientAnchorRecord>(shape);
}

// Word indexes inside the anchor record. Word 0 holds the flags, so the corners start at 1, and
// the byte offset of a word is twice its index: Row1 lies at byte 6.
constexpr int Col1 = 1, Dx1 = 2, Row1 = 3, Dy1 = 4, Col2 = 5, Dx2 = 6, Row2 = 7, Dy2 = 8;

void SetAnchorCorners(TEscherClientAnchorRecord &anchor, const TImageProperties &p)
{
    // The order must match the index constants, since the loop writes element i to word i + 1.
    const std::int32_t values[] = {p.Col1, p.Dx1, p.Row1, p.Dy1, p.Col2, p.Dx2, p.Row2, p.Dy2};
    for (int i = 0; i < 8; ++i)
        anchor.SetWord(i + 1, static_cast<std::uint16_t>(values[i]));
}

// One corner coordinate moved for an insertion (count > 0) or deletion at position.
void MoveCorner(TEscherClientAnchorRecord &anchor, int index, int offsetIndex, std::int64_t position,
                std::int64_t count, std::int64_t limit)
{
    // Inserting 3 rows at row 5 takes a corner in row 7 to row 10 and leaves one in row 4 alone.
    // The position must not exceed the limit, as std::clamp requires.
    const std::int64_t value = anchor.Word(index);
    if (value < position)
        return;
    // The corner's own cell is being deleted, so its offset inside that cell has lost its meaning.
    // Deleting 3 rows at row 5 covers rows 5 to 7: a corner in row 6 goes to the top edge of row
    // 5, while one in row 8 also lands in row 5 but keeps its offset.
    if (count < 0 && value < position - count)
        anchor.SetWord(offsetIndex, 0);
    // The lower bound keeps a corner from being pulled above the place of the deletion, and the
    // upper one keeps it on the sheet.
    anchor.SetWord(index, static_cast<std::uint16_t>(std::clamp(value + count, position, limit)));
}

// Both corners moved by the move of the first one.
void MoveWhole(TEscherClientAnchorRecord &anchor, int first, int second, std::int64_t position,
               std::int64_t count, std::int64_t limit)
{
    const std::int64_t value = anchor.Word(first);
    if (value < position)
        return;
    // The distance is taken after clamping, so that the second corner follows the real move of the
    // first. For a shape in rows 4 to 9 and 3 rows deleted at row 3, the first corner goes to 3
    // and not 1, the delta is -1 and the second corner goes to 8.
    const std::int64_t delta = std::clamp(value + count, position, limit) - value;
    anchor.SetWord(first, static_cast<std::uint16_t>(value + delta));
    // At the end of the sheet this corner is clamped on its own, so the shape can shrink there.
    anchor.SetWord(
        second, static_cast<std::uint16_t>(std::clamp<std::int64_t>(anchor.Word(second) + delta, 0, limit)));
}

// The two low flag bits decide how a shape follows the cells. With 0 each corner moves by itself,
// so an insertion between them stretches the shape; with 1 or 2 the shape moves as a whole; with 3
// it keeps its cells. The forced case behaves as 2 whatever the flags say, which is how a comment
// box follows its note.
void ArrangeAnchor(TEscherClientAnchorRecord &anchor, std::int64_t row, std::int64_t rowCount,
                   std::int64_t column, std::int64_t columnCount, bool forced)
{
    const std::uint16_t flags = forced ? 2 : anchor.Flags() & 3;
    if (flags == 0) {
        // A zero count means that this direction does not change, so its words are left untouched.
        if (rowCount != 0) {
            MoveCorner(anchor, Row1, Dy1, row, rowCount, 65535);
            MoveCorner(anchor, Row2, Dy2, row, rowCount, 65535);
        }
        if (columnCount != 0) {
            MoveCorner(anchor, Col1, Dx1, column, columnCount, 255);
            MoveCorner(anchor, Col2, Dx2, column, columnCount, 255);
        }
    } else if (flags != 3) {
        if (rowCount != 0)
            MoveWhole(anchor, Row1, Row2, row, rowCount, 65535);
        if (columnCount != 0)
            MoveWhole(anchor, Col1, Col2, column, columnCount, 255);
    }
}

// A corner's distance from the sheet's origin: the cells before it and the
// part of its own cell (Dx in 1/1024 of the width, Dy in 1/255 of the height).
std::int64_t Offset(std::int32_t cell, std::int32_t part, std::int32_t scale,
                    std::int64_t (*size)(const TSheetGrid &, std::int32_t), const TSheetGrid &grid)
{
    std::int64_t total = 0;
    for (std::int32_t i = 0; i < cell; ++i)
        total += size(grid, i);
    // Half the scale is added to round to the nearest unit. With cells 2000 wide, cell 1 and part
    // 512 of 1024 give 2000 + (1024000 + 512) / 1024 = 3000.
    return total + (size(grid, cell) * part + scale / 2) / scale;
}

// The cell and part where a distance falls.
void Corner(std::int64_t distance, std::int32_t last, std::int32_t scale,
            std::int64_t (*size)(const TSheetGrid &, std::int32_t), const TSheetGrid &grid,
            std::uint16_t &cell, std::uint16_t &part)
{
    std::int64_t start = 0;
    for (std::int32_t i = 0; i <= last; ++i) {
        const std::int64_t width = size(grid, i);
        // The strict comparison sends a distance on a border to the start of the next cell and
        // steps over cells of zero size. With cells 100 wide, a distance of 100 gives cell 1, part
        // 0, and 250 gives cell 2, part 512. The last cell takes whatever lies beyond the end.
        if (start + width > distance || i == last) {
            cell = static_cast<std::uint16_t>(i);
            // A last cell of zero size would otherwise divide by zero. The minimum caps the part
            // when the distance lies past the end of the last cell.
            part = width <= 0 ? 0
                              : static_cast<std::uint16_t>(std::min<std::int64_t>(
                                    scale, ((distance - start) * scale + width / 2) / width));
            return;
        }
        start += width;
    }
}

// Negative sizes count as zero, so distances cannot decrease from one cell to the next, which the
// search in Corner relies on.
std::int64_t ColumnSize(const TSheetGrid &grid, std::int32_t column)
{
    return std::max<std::int64_t>(0, grid.ColumnWidth(column));
}
std::int64_t RowSize(const TSheetGrid &grid, std::int32_t row)
{
    return std::max<std::int64_t>(0, grid.RowHeight(row));
}

// The fields are ordered left, right, top, bottom, unlike the anchor's words, which go corner by
// corner. PlaceAnchor builds its target in the same order.
TEscherClientAnchorRecord::Position PositionOf(const TEscherClientAnchorRecord &anchor,
                                               const TSheetGrid &grid)
{
    return {Offset(anchor.Word(Col1), anchor.Word(Dx1), 1024, ColumnSize, grid),
            Offset(anchor.Word(Col2), anchor.Word(Dx2), 1024, ColumnSize, grid),
            Offset(anchor.Word(Row1), anchor.Word(Dy1), 255, RowSize, grid),
            Offset(anchor.Word(Row2), anchor.Word(Dy2), 255, RowSize, grid)};
}

// How an anchor follows the cells: its flags, or, for a comment box, as a
// shape that moves with its cell and keeps its size (its note moves it).
std::uint16_t FollowFlags(const TEscherClientAnchorRecord &anchor, bool comment)
{
    return comment ? 2 : anchor.Flags() & 3;
}

// Turns a saved position back into cells and parts after row or column sizes have changed. Anchors
// with flags 0 are skipped because their corners are bound to the cells, and those without a saved
// position have nothing to restore. The saved position itself is not updated here.
void PlaceAnchor(TEscherClientAnchorRecord &anchor, const TSheetGrid &grid, std::uint16_t flags)
{
    if (!anchor.HasPosition() || flags == 0)
        return;
    // For flags 3 this saved position is the target as it stands, so the shape keeps its distance
    // from the sheet's origin while its cell numbers change.
    TEscherClientAnchorRecord::Position to = anchor.SavedPosition();
    if (flags != 3) {
        // The top-left corner stays where the cells put it; the size is kept.
        const TEscherClientAnchorRecord::Position now = PositionOf(anchor, grid);
        // With a saved left of 1000 and right of 3000, a corner that the cells now put at 1500
        // gives a right edge of 3500. The current position has to be read before the words are
        // overwritten below.
        to = {now.Left, now.Left + (to.Right - to.Left), now.Top, now.Top + (to.Bottom - to.Top)};
    }
    // Corner writes its result into these two variables and set copies them into the anchor, so
    // each Corner call must be followed by its own set before the next one.
    std::uint16_t cell = 0, part = 0;
    const auto set = [&](int cellIndex, int partIndex) {
        anchor.SetWord(cellIndex, cell);
        anchor.SetWord(partIndex, part);
    };
    Corner(to.Left, 255, 1024, ColumnSize, grid, cell, part);
    set(Col1, Dx1);
    Corner(to.Right, 255, 1024, ColumnSize, grid, cell, part);
    set(Col2, Dx2);
    Corner(to.Top, 65535, 255, RowSize, grid, cell, part);
    set(Row1, Dy1);
    Corner(to.Bottom, 65535, 255, RowSize, grid, cell, part);
    set(Row2, Dy2);
}

} // namespace

// Builds a one-pixel bitmap without a file header, the form in which bitmaps are stored. It has a
// 40-byte header, two palette entries at 40 and 44, and zero pixel data, which selects entry 0,
// the white one. The colour count at 32 stays zero, so GetImage derives 1 << 1 = 2 colours from
// the bit depth.
std::vector<std::uint8_t> DefaultPicture()
{
    std::vector<std::uint8_t> bitmap(54, 0);
    SetLongWord(bitmap, 0, 40); // header size
    SetLongWord(bitmap, 4, 1);  // width
    SetLongWord(bitmap, 8, 1);  // height
    SetWord(bitmap, 12, 1);     // planes
    SetWord(bitmap, 14, 1);     // bits per pixel
    // Horizontal and vertical resolution in pixels per metre, about 72 per inch.
    SetLongWord(bitmap, 24, 2834);
    SetLongWord(bitmap, 28, 2834);
    SetLongWord(bitmap, 40, 0x00FFFFFF); // white, then black
    return bitmap;
}

// Also names types that KindOfBlipType reports as Unknown, such as 4 and 0x11. Bitmaps are called
// dib because the store holds them without a file header.
std::string BlipTypeName(std::uint8_t blipType)
{
    switch (blipType) {
    case 2: return "emf";
    case 3: return "wmf";
    case 4: return "pict";
    case 5: return "jpeg";
    case 6: return "png";
    case 7: return "dib";
    case 0x11: return "tiff";
    default: return "unknown";
    }
}

// TDrawingGroup

void TDrawingGroup::LoadFromStream(Stream &stream, const TBaseRecord &first)
{
    // A group is loaded once per object; a second one would replace records that drawings already
    // point into.
    if (root_)
        RaiseMessage(MessageId::FileInvalid);
    auto tree = LoadEscherTree(stream, first, DrawingRecordId::DrawingGroup, false);
    // The type is checked while tree still owns the records, so they are freed if this raises.
    // Ownership passes to root_ only afterwards, when the static cast is known to hold.
    if (!dynamic_cast<TEscherContainerRecord *>(tree.get()))
        RaiseMessage(MessageId::ErrorLoadingEscher);
    root_.reset(static_cast<TEscherContainerRecord *>(tree.release()));
}

void TDrawingGroup::SaveToStream(Stream &stream) const
{
    if (root_)
        SaveEscherTree(&stream, *root_, DrawingRecordId::DrawingGroup, false);
}

std::int64_t TDrawingGroup::TotalSize() const
{
    // A null stream makes the save routine only measure. The id and the flag must stay equal to
    // those in SaveToStream, or the size would not match the bytes written.
    return root_ ? SaveEscherTree(nullptr, *root_, DrawingRecordId::DrawingGroup, false) : 0;
}

// Adds only the pieces that are missing, so it can be called repeatedly and leaves loaded records
// as they are. It has to run before AddBlip, which raises without a picture store, and before
// CreateBasicDrawing, which raises without a group.
void TDrawingGroup::EnsureDwgGroup()
{
    if (!root_)
        root_ = std::make_unique<TEscherContainerRecord>(0x000F, EscherId::DggContainer);
    // Six values make 24 bytes, which leaves room for the counter at offset 12 that CountDrawing
    // raises.
    if (!root_->Find(EscherId::Dgg))
        root_->Add(DataRecord(0x0000, EscherId::Dgg, Words32({1, 2, 1, 1, 1, 1})));
    if (!root_->Find(EscherId::BStoreContainer))
        root_->Add(std::make_unique<TEscherContainerRecord>(0x002F, EscherId::BStoreContainer));
    // The instance in 0x0033 is 3, the number of pairs in the table, so adding or dropping a pair
    // means changing it too. The same holds for 0x0043 and 0x0093 further down.
    if (!root_->Find(EscherId::Opt))
        root_->Add(std::make_unique<TEscherOPTRecord>(
            0x0033, EscherId::Opt,
            PropertyTable({{0x00BF, 0x00080008}, {0x0181, 0x08000009}, {0x01C0, 0x08000040}})));
    if (!root_->Find(EscherId::SplitMenuColors))
        root_->Add(DataRecord(0x0040, EscherId::SplitMenuColors,
                              Words32({0x0800000D, 0x0800000C, 0x08000017, 0x100000F7})));
}

TEscherContainerRecord *TDrawingGroup::BStore() const
{
    return root_ ? dynamic_cast<TEscherContainerRecord *>(root_->Find(EscherId::BStoreContainer)) : nullptr;
}

TEscherDataRecord *TDrawingGroup::Dgg() const
{
    return root_ ? dynamic_cast<TEscherDataRecord *>(root_->Find(EscherId::Dgg)) : nullptr;
}

std::size_t TDrawingGroup::BlipCount() const
{
    return BStore() ? BStore()->Count() : 0;
}

// Takes a zero-based index, while property tables store one-based positions in which 0 means no
// picture. An index past the end gives null.
TEscherBSERecord *TDrawingGroup::Blip(std::size_t index) const
{
    return BStore() && index < BStore()->Count() ? dynamic_cast<TEscherBSERecord *>(BStore()->Child(index))
                                                 : nullptr;
}

// Returns the one-based position that is written to the file, or 0 if the picture is not in the
// store. Because of that 0 it also serves as a membership test.
std::uint32_t TDrawingGroup::PositionOf(const TEscherBSERecord *blip) const
{
    for (std::size_t i = 0; i < BlipCount(); ++i)
        if (BStore()->Child(i) == blip)
            return static_cast<std::uint32_t>(i + 1);
    return 0;
}

// Builds a complete store entry: 36 bytes of its own fields, the 8-byte header of the embedded
// picture record, then the digest, a tag byte and the picture. A picture of 100 bytes gives 117
// bytes of embedded data and an entry of 161.
std::unique_ptr<TEscherBSERecord> TDrawingGroup::MakeBSE(const std::vector<std::uint8_t> &data,
                                                         TXlsImgTypes kind)
{
    const BlipKind blip = KindOf(kind);
    TMd5Stream md5;
    md5.Write(data.data(), data.size());
    const auto uid = md5.Finish();
    // The 16 digest bytes and the tag come before the picture, and these 17 bytes are what
    // GetImage skips when it reads the picture back.
    std::vector<std::uint8_t> blipData(uid.begin(), uid.end());
    blipData.push_back(0xFF);
    blipData.insert(blipData.end(), data.begin(), data.end());

    std::vector<std::uint8_t> bse(44, 0);
    bse[0] = blip.Type;
    bse[1] = 4;
    // This second copy of the digest, at bytes 2 to 17, is the one AddBlip compares to find
    // duplicates.
    std::copy(uid.begin(), uid.end(), bse.begin() + 2);
    SetWord(bse, 18, 0x00FF);
    // The size stored in the entry includes the embedded record's 8-byte header, while the length
    // at offset 40 does not: 125 against 117 for a picture of 100 bytes.
    SetLongWord(bse, 20, static_cast<std::uint32_t>(blipData.size() + 8));
    // The instance sits above four version bits, here zero, so a PNG's 0x6E0 is written as 0x6E00.
    // GetImage shifts it back to learn how many digests precede the picture.
    SetWord(bse, 36, static_cast<std::uint16_t>(blip.Instance << 4));
    SetWord(bse, 38, blip.RecordId);
    SetLongWord(bse, 40, static_cast<std::uint32_t>(blipData.size()));
    bse.insert(bse.end(), blipData.begin(), blipData.end());
    if (bse.size() != 44 + blipData.size())
        RaiseMessage(MessageId::LogicalError);
    // Version 2 in the low four bits and the picture type as the instance, so a PNG gives 6 * 16 +
    // 2 = 0x62.
    return std::make_unique<TEscherBSERecord>(static_cast<std::uint16_t>(blip.Type * 16 + 2), EscherId::BSE,
                                              std::move(bse));
}

// Returns the entry for this picture, shared if the store already has it, and takes one reference
// for the caller. The pointer stays owned by the group, and each call must be matched by one
// ReleaseBlip.
TEscherBSERecord *TDrawingGroup::AddBlip(const std::vector<std::uint8_t> &data, TXlsImgTypes kind)
{
    auto made = MakeBSE(data, kind);
    TEscherContainerRecord *store = BStore();
    if (!store)
        RaiseMessage(MessageId::LogicalError);
    TEscherBSERecord *found = nullptr;
    for (std::size_t i = 0; i < store->Count() && !found; ++i) {
        // Sizes are compared before digests. A new entry has more than 18 bytes, so an equal size
        // guarantees that the compared range exists in the stored one.
        auto *blip = dynamic_cast<TEscherBSERecord *>(store->Child(i));
        // Same length and the same digest: the same picture.
        if (blip && blip->Data().size() == made->Data().size() &&
            std::equal(blip->Data().begin() + 2, blip->Data().begin() + 18, made->Data().begin() + 2))
            found = blip;
    }
    if (!found) {
        found = static_cast<TEscherBSERecord *>(store->Add(std::move(made)));
        // The store's instance carries the number of entries, so it is renewed here and again when
        // ReleaseBlip takes one out.
        store->SetInstance(static_cast<std::uint16_t>(store->Count()));
    }
    // Reached for new and shared entries alike, so the count grows with each use.
    found->SetRefCount(found->RefCount() + 1);
    return found;
}

// Gives back one reference; null or an entry already at zero is ignored. At zero the entry leaves
// the store and the positions of later pictures drop by one. That is why shapes hold pointers and
// write their positions only on saving.
void TDrawingGroup::ReleaseBlip(TEscherBSERecord *blip)
{
    if (!blip || blip->RefCount() == 0)
        return;
    blip->SetRefCount(blip->RefCount() - 1);
    if (blip->RefCount() == 0)
        if (TEscherContainerRecord *store = BStore(); store && PositionOf(blip)) {
            // Kept alive: a shape of another sheet loaded with a short count
            // may still point at it.
            auto taken = store->Extract(blip);
            store->SetInstance(static_cast<std::uint16_t>(store->Count()));
            released_.push_back(std::move(taken));
        }
}

void TDrawingGroup::CountDrawing()
{
    // The counter takes bytes 12 to 15, hence the minimum of 16. Without a group nothing is
    // counted.
    if (TEscherDataRecord *dgg = Dgg(); dgg && dgg->Data().size() >= 16)
        IncLongWord(dgg->Data(), 12, 1);
}

// TDrawing

TDrawing::~TDrawing() = default;

// The group must be loaded first, because the picture numbers in the shapes are resolved against
// its store at the end of this method.
void TDrawing::LoadFromStream(Stream &stream, const TBaseRecord &first)
{
    if (root_)
        RaiseMessage(MessageId::FileInvalid);
    auto tree = LoadEscherTree(stream, first, DrawingRecordId::Drawing, true);
    if (!dynamic_cast<TEscherContainerRecord *>(tree.get()))
        RaiseMessage(MessageId::ErrorLoadingEscher);
    root_.reset(static_cast<TEscherContainerRecord *>(tree.release()));
    // Finds the highest object id in use, so that objects made or copied later can be numbered
    // after it.
    maxObjId_ = 0;
    Walk(*root_, [&](TEscherRecord &r) {
        if (const TBaseClientData *client = r.ClientData())
            maxObjId_ = std::max<std::uint16_t>(maxObjId_, static_cast<std::uint16_t>(client->ObjectId()));
    });
    ResolveBlips();
}

// Replaces the picture numbers of the property tables with pointers into the group's store.
// Reference counts are not changed, since the loaded entries bring their own.
void TDrawing::ResolveBlips()
{
    Walk(*root_, [&](TEscherRecord &r) {
        auto *opt = dynamic_cast<TEscherOPTRecord *>(&r);
        if (!opt)
            return;
        opt->Blips().clear();
        for (std::size_t offset : opt->BlipOffsets()) {
            const std::uint32_t position = GetLongWord(opt->Data(), offset);
            // A zero or out-of-range number yields null and is still pushed, so that the list
            // stays parallel to BlipOffsets; SaveToStream raises if the two differ in length.
            opt->Blips().push_back(position >= 1 ? group_.Blip(position - 1) : nullptr);
        }
    });
}

// Pictures may have moved within the store since loading, so each number is written anew from its
// pointer before the tree is saved. The store must not change between saving the group and saving
// its drawings, or the numbers would no longer fit.
void TDrawing::SaveToStream(Stream &stream)
{
    if (!root_)
        return;
    Walk(*root_, [&](TEscherRecord &r) {
        auto *opt = dynamic_cast<TEscherOPTRecord *>(&r);
        if (!opt)
            return;
        const auto offsets = opt->BlipOffsets();
        if (offsets.size() != opt->Blips().size())
            RaiseMessage(MessageId::LogicalError);
        // A null pointer leaves the number as it was loaded. A picture that has left the store is
        // written as 0.
        for (std::size_t i = 0; i < offsets.size(); ++i)
            if (opt->Blips()[i])
                SetLongWord(opt->Data(), offsets[i], group_.PositionOf(opt->Blips()[i]));
    });
    SaveEscherTree(&stream, *root_, DrawingRecordId::Drawing, true);
}

std::int64_t TDrawing::TotalSize() const
{
    // The numbers need no refresh here, because SaveToStream overwrites them in place and the
    // length stays the same.
    return root_ ? SaveEscherTree(nullptr, *root_, DrawingRecordId::Drawing, true) : 0;
}

// Gives back one reference for each picture pointer in the shape. The pointers are not cleared, so
// it must run just once per shape, right before the shape is destroyed or taken out.
void TDrawing::ReleaseShape(TEscherRecord &shape)
{
    Walk(shape, [&](TEscherRecord &r) {
        if (auto *opt = dynamic_cast<TEscherOPTRecord *>(&r))
            for (TEscherBSERecord *blip : opt->Blips())
                group_.ReleaseBlip(blip);
    });
}

// The counterpart of ReleaseShape for copies, whose pointers are not yet counted. Pictures that
// are no longer in the store are passed over, since their count has already run out.
void TDrawing::AddShapeRefs(TEscherRecord &shape)
{
    Walk(shape, [&](TEscherRecord &r) {
        if (auto *opt = dynamic_cast<TEscherOPTRecord *>(&r))
            for (TEscherBSERecord *blip : opt->Blips())
                if (blip && group_.PositionOf(blip))
                    blip->SetRefCount(blip->RefCount() + 1);
    });
}

void TDrawing::Clear()
{
    // References are given back while the tree still exists, because they are found by walking it.
    if (root_)
        ReleaseShape(*root_);
    root_.reset();
    maxObjId_ = 0;
}

// The other drawing must be a different object, since this one is emptied first. Object ids are
// kept as they are, so the highest id is taken over with them.
void TDrawing::CopyFrom(const TDrawing &other)
{
    Clear();
    if (!other.root_)
        return;
    auto copy = other.root_->CopyDwg();
    root_.reset(static_cast<TEscherContainerRecord *>(copy.release()));
    AddShapeRefs(*root_);
    maxObjId_ = other.maxObjId_;
    group_.CountDrawing();
}

// Builds the smallest valid tree: the drawing's counters, the container for shapes and, as its
// first child, the shape that stands for the container itself. Loops over real shapes therefore
// start at child 1.
void TDrawing::CreateBasicDrawing()
{
    if (!group_.HasGroup())
        RaiseMessage(MessageId::LogicalError);
    root_ = std::make_unique<TEscherContainerRecord>(0x000F, EscherId::DgContainer);
    group_.CountDrawing();
    // Holds the number of shapes and the last shape id. It must be in the tree before NewShapeId
    // is called below, which looks it up there and hands out 1026 first.
    root_->Add(DataRecord(0x0010, EscherId::Dg, Words32({0, 1025})));
    auto *patriarch = static_cast<TEscherContainerRecord *>(
        root_->Add(std::make_unique<TEscherContainerRecord>(0x000F, EscherId::SpgrContainer)));
    auto *own = static_cast<TEscherContainerRecord *>(
        patriarch->Add(std::make_unique<TEscherContainerRecord>(0x000F, EscherId::SpContainer)));
    own->Add(DataRecord(0x0001, EscherId::Spgr, std::vector<std::uint8_t>(16, 0)));
    own->Add(DataRecord(0x0002, EscherId::Sp, Words32({NewShapeId(), 5})));
}

TEscherContainerRecord *TDrawing::Patriarch() const
{
    return root_ ? dynamic_cast<TEscherContainerRecord *>(root_->Find(EscherId::SpgrContainer)) : nullptr;
}

// Raises the shape count at offset 0 and the last id at offset 4 together, so both stay in step
// with the shapes made. After 1025 the next ids are 1026 and 1027.
std::uint32_t TDrawing::NewShapeId()
{
    auto *dg = root_ ? dynamic_cast<TEscherDataRecord *>(root_->Find(EscherId::Dg)) : nullptr;
    if (!dg || dg->Data().size() < 8)
        RaiseMessage(MessageId::ErrorLoadingEscher);
    const std::uint32_t id = GetLongWord(dg->Data(), 4) + 1;
    SetLongWord(dg->Data(), 0, GetLongWord(dg->Data(), 0) + 1);
    SetLongWord(dg->Data(), 4, id);
    return id;
}

// Considers only client data that holds a TMsObj, so text boxes are passed over. The first match
// wins if an id occurs twice, and null means none.
TEscherClientDataRecord *TDrawing::FindObjId(std::int32_t id) const
{
    TEscherClientDataRecord *found = nullptr;
    if (root_)
        Walk(*root_, [&](TEscherRecord &r) {
            auto *client = dynamic_cast<TEscherClientDataRecord *>(&r);
            if (!found && client && dynamic_cast<TMsObj *>(client->ClientData()) &&
                client->ClientData()->ObjectId() == id)
                found = client;
        });
    return found;
}

// Fixes what an image index means: the place in walk order among property tables with at least one
// picture entry, null entries included. Removing or replacing shapes can shift the indexes, so
// they should not be kept across such changes.
std::vector<TEscherOPTRecord *> TDrawing::PictureOpts() const
{
    std::vector<TEscherOPTRecord *> opts;
    if (root_)
        Walk(*root_, [&](TEscherRecord &r) {
            if (auto *opt = dynamic_cast<TEscherOPTRecord *>(&r); opt && !opt->Blips().empty())
                opts.push_back(opt);
        });
    return opts;
}

TEscherOPTRecord &TDrawing::PictureOpt(std::size_t index) const
{
    const auto opts = PictureOpts();
    if (index >= opts.size())
        RaiseMessage(MessageId::LogicalError);
    return *opts[index];
}

std::size_t TDrawing::ObjectCount() const
{
    return PictureOpts().size();
}

// Climbs from a record to the direct child of the shape container, so a picture inside a group
// gives the outermost group. A record outside that container climbs past the root and gives null.
TEscherContainerRecord *TDrawing::TopShapeOf(const TEscherRecord &record) const
{
    const TEscherContainerRecord *patriarch = Patriarch();
    const TEscherRecord *at = &record;
    while (at && at->Parent() != patriarch)
        at = at->Parent();
    return at ? const_cast<TEscherContainerRecord *>(dynamic_cast<const TEscherContainerRecord *>(at))
              : nullptr;
}

// Builds a shape with its id, properties and anchor, in that order; the caller then adds the
// client data. The returned pointer is owned by the shape container.
TEscherContainerRecord *TDrawing::AddShape(std::uint16_t shapeType, std::unique_ptr<TEscherOPTRecord> opt,
                                           std::uint16_t anchorFlags, const TImageProperties &anchor)
{
    group_.EnsureDwgGroup();
    if (!root_)
        CreateBasicDrawing();
    TEscherContainerRecord *patriarch = Patriarch();
    if (!patriarch)
        RaiseMessage(MessageId::ErrorLoadingEscher);
    auto shape = std::make_unique<TEscherContainerRecord>(0x000F, EscherId::SpContainer);
    // The shape type is stored as the instance above version 2, so type 75 gives 0x4B2 and type
    // 202 gives 0xCA2.
    shape->Add(DataRecord(static_cast<std::uint16_t>(shapeType << 4 | 2), EscherId::Sp,
                          Words32({NewShapeId(), 0x0A00})));
    shape->Add(std::move(opt));
    auto anchorRecord = std::make_unique<TEscherClientAnchorRecord>(0x0000, EscherId::ClientAnchor,
                                                                    std::vector<std::uint8_t>(18, 0));
    anchorRecord->SetWord(0, anchorFlags);
    SetAnchorCorners(*anchorRecord, anchor);
    // A shape with flags 0 is bound to its cells and is not placed by distance, so it needs no
    // saved position.
    if (grid_ && anchorFlags != 0)
        anchorRecord->SavePosition(PositionOf(*anchorRecord, *grid_));
    shape->Add(std::move(anchorRecord));
    return static_cast<TEscherContainerRecord *>(patriarch->Add(std::move(shape)));
}

void TDrawing::AddImage(const std::vector<std::uint8_t> &data, TXlsImgTypes kind, TAnchorType anchorType,
                        const TImageProperties &properties)
{
    std::vector<std::uint8_t> bytes = data;
    // Empty data is replaced by the placeholder, and the kind is changed with it to match the new
    // bytes.
    if (bytes.empty()) {
        bytes = DefaultPicture();
        kind = TXlsImgTypes::Bmp;
    } else if (kind == TXlsImgTypes::Bmp && bytes.size() > 14 && bytes[0] == 'B' && bytes[1] == 'M') {
        bytes.erase(bytes.begin(), bytes.begin() + 14); // stored without its file header
    }
    KindOf(kind); // refuses metafiles before anything changes
    group_.EnsureDwgGroup();
    // This takes the reference that the new shape holds from here on.
    TEscherBSERecord *blip = group_.AddBlip(bytes, kind);

    const std::u16string &name = properties.FileName;
    // Two bytes per character plus a two-byte terminator: a name of 5 characters takes 12 bytes
    // and an empty one takes 2.
    std::vector<std::uint8_t> complex(2 * name.size() + 2, 0);
    for (std::size_t i = 0; i < name.size(); ++i)
        SetWord(complex, 2 * i, name[i]);
    // The first value is the picture's position for now and is renewed on saving; the second is
    // the length of the name that follows the table.
    auto opt = std::make_unique<TEscherOPTRecord>(
        0x0043, EscherId::Opt,
        PropertyTable({{0x4104, group_.PositionOf(blip)},
                       {0xC105, static_cast<std::uint32_t>(complex.size())},
                       {0x01BF, 0x00010000},
                       {0x03BF, 0x00080000}},
                      complex));
    // Numbers are resolved to pointers only on loading, so a new shape must add its pointer
    // itself. Without it, saving would find one picture property but no pointer and raise.
    opt->Blips().push_back(blip);
    const std::uint16_t flags = anchorType == TAnchorType::MoveAndResize ? 0
                                : anchorType == TAnchorType::Move        ? 2
                                                                         : 3;
    TEscherContainerRecord *shape = AddShape(75, std::move(opt), flags, properties);
    auto client =
        std::make_unique<TEscherClientDataRecord>(0x0000, EscherId::ClientData, std::vector<std::uint8_t>{});
    client->SetClientData(TMsObj::CreateForPicture(maxObjId_));
    shape->Add(std::move(client));
}

// Insists on exactly one resolved picture, so GetImage can use the result without a null check.
const TEscherBSERecord *TDrawing::ImageBlip(std::size_t index) const
{
    const TEscherOPTRecord &opt = PictureOpt(index);
    if (opt.Blips().size() != 1 || !opt.Blips()[0])
        RaiseMessage(MessageId::ErrorProcessingEscher);
    return opt.Blips()[0];
}

std::vector<std::uint8_t> TDrawing::GetImage(std::size_t index, TXlsImgTypes &kind) const
{
    const TEscherBSERecord *blip = ImageBlip(index);
    kind = KindOfBlipType(blip->BlipTypeWin32());
    const auto blipData = blip->BlipData();
    // The uid (two for an odd instance), then a tag byte for bitmaps.
    const std::uint16_t instance = blip->Data().size() >= 38 ? GetWord(blip->Data(), 36) >> 4 : 0;
    // A PNG with instance 0x6E0 skips 16 + 1 = 17 bytes, one with 0x6E1 skips 33. Metafiles have
    // no tag byte.
    std::size_t skip = 16 + ((instance & 1) ? 16 : 0);
    if (kind == TXlsImgTypes::Jpeg || kind == TXlsImgTypes::Png || kind == TXlsImgTypes::Bmp)
        skip += 1;
    if (blipData.size() < skip)
        RaiseMessage(MessageId::ErrorProcessingEscher);
    std::vector<std::uint8_t> image;
    if (kind == TXlsImgTypes::Bmp) {
        // File header: "BM", file size, reserved, offset of the pixels (after
        // the information header and the palette).
        const std::size_t dibSize = blipData.size() - skip;
        std::size_t pixels = 14;
        if (dibSize >= 40) {
            const auto dib = blipData.subspan(skip);
            const std::uint32_t header = GetLongWord(dib, 0);
            const std::uint16_t bits = GetWord(dib, 14);
            std::uint32_t colors = GetLongWord(dib, 32);
            // Zero colours means a full palette, but only up to 8 bits per pixel; deeper bitmaps
            // have none.
            if (colors == 0 && bits <= 8)
                colors = 1u << bits;
            // With a 40-byte header, 8 bits per pixel and no colour count, the pixels start at 14
            // + 40 + 4 * 256 = 1078. With 24 bits they start at 54.
            pixels += header + 4 * colors;
        }
        image.resize(14, 0);
        image[0] = 'B';
        image[1] = 'M';
        SetLongWord(image, 2, static_cast<std::uint32_t>(14 + dibSize));
        SetLongWord(image, 10, static_cast<std::uint32_t>(pixels));
    }
    image.insert(image.end(), blipData.begin() + static_cast<std::ptrdiff_t>(skip), blipData.end());
    return image;
}

// Changes only the picture of the shape; its name, anchor and object stay.
void TDrawing::AssignImage(std::size_t index, const std::vector<std::uint8_t> &data, TXlsImgTypes kind)
{
    TEscherOPTRecord &opt = PictureOpt(index);
    if (opt.Blips().size() != 1)
        RaiseMessage(MessageId::ErrorProcessingEscher);
    std::vector<std::uint8_t> bytes = data;
    if (kind == TXlsImgTypes::Bmp && bytes.size() > 14 && bytes[0] == 'B' && bytes[1] == 'M')
        bytes.erase(bytes.begin(), bytes.begin() + 14);
    // The new picture is added before the old one is released. If both are the same, the count
    // goes from 1 to 2 and back to 1; in the other order it would reach zero and the entry would
    // leave the store. An unsupported kind also raises here, before the shape has changed.
    TEscherBSERecord *blip = group_.AddBlip(bytes, kind);
    TEscherBSERecord *old = opt.Blips()[0];
    opt.Blips()[0] = blip;
    group_.ReleaseBlip(old);
}

// The shape stays and shows a single white pixel, so the image count and the indexes of the other
// images do not change.
void TDrawing::DeleteImage(std::size_t index)
{
    AssignImage(index, DefaultPicture(), TXlsImgTypes::Bmp);
}

std::u16string TDrawing::ImageName(std::size_t index) const
{
    return PictureOpt(index).ShapeName();
}

// Row 0 is also the answer when the shape has no anchor.
std::int32_t TDrawing::ImageRow(std::size_t index) const
{
    TEscherContainerRecord *shape = TopShapeOf(PictureOpt(index));
    TEscherClientAnchorRecord *anchor = shape ? AnchorOf(*shape) : nullptr;
    return anchor ? anchor->Word(Row1) : 0;
}

// The 18 bytes are the flags word and the eight corner words. All zeros are returned when there is
// no anchor.
std::vector<std::uint8_t> TDrawing::GetAnchor(std::size_t index) const
{
    TEscherContainerRecord *shape = TopShapeOf(PictureOpt(index));
    TEscherClientAnchorRecord *anchor = shape ? AnchorOf(*shape) : nullptr;
    if (!anchor)
        return std::vector<std::uint8_t>(18, 0);
    return std::vector<std::uint8_t>(anchor->Data().begin(), anchor->Data().begin() + 18);
}

void TDrawing::SetAnchor(std::size_t index, const std::vector<std::uint8_t> &bytes)
{
    TEscherContainerRecord *shape = TopShapeOf(PictureOpt(index));
    TEscherClientAnchorRecord *anchor = shape ? AnchorOf(*shape) : nullptr;
    // Shorter input, or a shape without an anchor, leaves everything as it was.
    if (anchor && bytes.size() >= 18) {
        std::copy_n(bytes.begin(), 18, anchor->Data().begin());
        // Without this the next RecalcCoords would work from the old position and undo the change,
        // or restore the old size.
        if (grid_ && (anchor->Flags() & 3) != 0)
            anchor->SavePosition(PositionOf(*anchor, *grid_));
    }
}

// The returned client data identifies the box in later calls such as CopyShapeOf and
// RemoveShapeOf. It belongs to the shape and lives only as long as the shape does.
TEscherClientDataRecord *TDrawing::AddNewComment(const TImageProperties &anchor)
{
    group_.EnsureDwgGroup();
    auto opt = std::make_unique<TEscherOPTRecord>(0x0093, EscherId::Opt,
                                                  PropertyTable({{0x0080, 0},
                                                                 {0x00BF, 0x00080008},
                                                                 {0x0158, 0},
                                                                 {0x0181, 0x08000050},
                                                                 {0x0183, 0x08000050},
                                                                 {0x01BF, 0x00110010},
                                                                 {0x0201, 0},
                                                                 {0x023F, 0x00030003},
                                                                 {0x03BF, 0x000A0002}}));
    // The anchor gets flags 3, but FollowFlags and the forced path treat a comment box as 2, so it
    // moves with its cell and keeps its size.
    TEscherContainerRecord *shape = AddShape(202, std::move(opt), 3, anchor);
    auto client =
        std::make_unique<TEscherClientDataRecord>(0x0000, EscherId::ClientData, std::vector<std::uint8_t>{});
    client->SetClientData(TMsObj::CreateForComment(maxObjId_));
    auto *made = static_cast<TEscherClientDataRecord *>(shape->Add(std::move(client)));
    auto text = std::make_unique<TEscherClientDataRecord>(0x0000, EscherId::ClientTextbox,
                                                          std::vector<std::uint8_t>{});
    text->SetClientData(TTXO::CreateEmpty());
    shape->Add(std::move(text));
    return made;
}

// Duplicates a whole shape and then gives the copy its own identity: new shape ids, new object
// ids, shifted anchors and its own picture references. The copy is appended last, so existing
// image indexes stay valid.
TEscherContainerRecord *TDrawing::CopyTopShape(TEscherContainerRecord &shape, std::int64_t rowOffset,
                                               std::int64_t columnOffset)
{
    auto copy = shape.CopyDwg();
    Walk(*copy, [&](TEscherRecord &r) {
        if (r.Id() == EscherId::Sp) {
            auto &sp = static_cast<TEscherDataRecord &>(r);
            if (sp.Data().size() >= 4)
                SetLongWord(sp.Data(), 0, NewShapeId());
        }
        if (auto *object = dynamic_cast<TMsObj *>(r.ClientData())) {
            // ArrangeId works on a 32-bit counter, while the drawing keeps 16 bits, so the value
            // passes through a local and is written back for the next object.
            std::int32_t id = maxObjId_;
            object->ArrangeId(id);
            maxObjId_ = static_cast<std::uint16_t>(id);
            object->ArrangeCopy(rowOffset, columnOffset);
        }
        if (auto *anchor = dynamic_cast<TEscherClientAnchorRecord *>(&r)) {
            // Only the cell words move; the offsets inside the cells stay. The last argument is
            // the highest row or column a corner may have.
            for (int index : {Row1, Row2})
                IncWord(anchor->Data(), 2 * static_cast<std::size_t>(index), rowOffset, 65535);
            for (int index : {Col1, Col2})
                IncWord(anchor->Data(), 2 * static_cast<std::size_t>(index), columnOffset, 255);
        }
    });
    AddShapeRefs(*copy);
    return static_cast<TEscherContainerRecord *>(Patriarch()->Add(std::move(copy)));
}

TEscherClientDataRecord *TDrawing::CopyShapeOf(const TEscherClientDataRecord &clientData,
                                               std::int64_t rowOffset, std::int64_t columnOffset)
{
    TEscherContainerRecord *shape = TopShapeOf(clientData);
    if (!shape)
        RaiseMessage(MessageId::ErrorLoadingEscher);
    TEscherContainerRecord *copy = CopyTopShape(*shape, rowOffset, columnOffset);
    return dynamic_cast<TEscherClientDataRecord *>(copy->Find(EscherId::ClientData));
}

// The shape is destroyed together with the client data passed in, so the caller must not use that
// reference afterwards.
void TDrawing::RemoveShapeOf(const TEscherClientDataRecord &clientData)
{
    TEscherContainerRecord *patriarch = Patriarch();
    if (!patriarch)
        RaiseMessage(MessageId::ErrorLoadingEscher);
    if (TEscherContainerRecord *shape = TopShapeOf(clientData)) {
        // Picture references are given back first, because Extract's result is dropped and the
        // shape goes with it.
        ReleaseShape(*shape);
        patriarch->Extract(shape);
    }
}

bool TDrawing::IsCommentAnchor(const TEscherClientAnchorRecord &anchor) const
{
    const TEscherContainerRecord *shape = TopShapeOf(anchor);
    return shape && IsComment(*shape);
}

void TDrawing::ArrangeAnchors(std::int64_t row, std::int64_t rowCount, std::int64_t column,
                              std::int64_t columnCount, bool forced, TEscherRecord *only,
                              const TSheetInfo &sheetInfo)
{
    if (!root_)
        return;
    // Shapes stay where they are when another sheet changes; the formulas of
    // their objects (a chart's series) follow whatever sheet they name.
    const bool ownSheet = sheetInfo.InsertedSheet == sheetInfo.FormulaSheet;
    // With only set, the walk is limited to that shape; otherwise it covers the drawing.
    Walk(only ? *only : *root_, [&](TEscherRecord &r) {
        if (auto *anchor = dynamic_cast<TEscherClientAnchorRecord *>(&r); anchor && ownSheet) {
            // A comment box is moved by its note alone (once, with forced).
            if (forced || !IsCommentAnchor(*anchor)) {
                ArrangeAnchor(*anchor, row, rowCount, column, columnCount, forced);
                // Moving the cells can change the shape's size where the new rows or columns
                // differ in size, so the anchor is placed again from its saved position.
                if (grid_)
                    PlaceAnchor(*anchor, *grid_, forced ? 2 : anchor->Flags() & 3);
            }
        }
        // Runs even when the anchors stay put, since an object's formulas may refer to the sheet
        // that changed.
        if (TBaseClientData *client = r.ClientData())
            client->ArrangeInsert(row, rowCount, column, columnCount, forced, sheetInfo);
    });
}

void TDrawing::ArrangeShapeOf(const TEscherClientDataRecord &clientData, std::int64_t row,
                              std::int64_t rowCount, std::int64_t column, std::int64_t columnCount)
{
    if (TEscherContainerRecord *shape = TopShapeOf(clientData)) {
        TSheetInfo own;
        // Equal sheet numbers make ArrangeAnchors treat the change as one on this drawing's own
        // sheet; otherwise the anchor would not move.
        own.InsertedSheet = own.FormulaSheet = 0;
        ArrangeAnchors(row, rowCount, column, columnCount, true, shape, own);
    }
}

// To be called before row or column sizes change, with RecalcCoords after. Between the two calls
// the saved distances are the only record of where a shape was and how large.
void TDrawing::SaveCoords(const TSheetGrid &grid)
{
    if (root_)
        Walk(*root_, [&](TEscherRecord &r) {
            if (auto *anchor = dynamic_cast<TEscherClientAnchorRecord *>(&r);
                anchor && FollowFlags(*anchor, IsCommentAnchor(*anchor)) != 0)
                anchor->SavePosition(PositionOf(*anchor, grid));
        });
}

void TDrawing::RecalcCoords(const TSheetGrid &grid)
{
    if (root_)
        Walk(*root_, [&](TEscherRecord &r) {
            if (auto *anchor = dynamic_cast<TEscherClientAnchorRecord *>(&r))
                PlaceAnchor(*anchor, grid, FollowFlags(*anchor, IsCommentAnchor(*anchor)));
        });
}

void TDrawing::ArrangeInsertRowsAndCols(std::int64_t row, std::int64_t rowCount, std::int64_t column,
                                        std::int64_t columnCount, const TSheetInfo &sheetInfo)
{
    ArrangeAnchors(row, rowCount, column, columnCount, false, nullptr, sheetInfo);
}

void TDrawing::ArrangeInsertSheets(const TSheetInfo &sheetInfo)
{
    // Anchors hold no sheet numbers, so only the client data has to follow.
    if (root_)
        Walk(*root_, [&](TEscherRecord &r) {
            if (TBaseClientData *client = r.ClientData())
                client->ArrangeInsertSheets(sheetInfo);
        });
}

void TDrawing::RemoveShapesWithin(bool columns, std::int64_t position, std::int64_t count)
{
    TEscherContainerRecord *patriarch = Patriarch();
    if (!patriarch)
        return;
    // Shapes sized with the cells that lie wholly in the band go; comment
    // boxes go with their notes.
    for (std::size_t i = patriarch->Count(); i-- > 1;) {
        // The loop runs from the end, so taking a shape out does not shift those still to be
        // examined, and it stops before child 0, the container's own shape.
        TEscherRecord *shape = patriarch->Child(i);
        TEscherClientAnchorRecord *anchor = AnchorOf(*shape);
        // Deleting 3 rows at row 5 removes a shape in rows 5 to 7, while one in rows 5 to 8 stays
        // and is shrunk by the later move.
        if (anchor && (anchor->Flags() & 3) == 0 && !IsComment(*shape) &&
            anchor->Word(columns ? Col1 : Row1) >= position &&
            anchor->Word(columns ? Col2 : Row2) < position + count) {
            ReleaseShape(*shape);
            patriarch->Extract(shape);
        }
    }
}

void TDrawing::DeleteRows(std::int64_t row, std::int64_t count, const TSheetInfo &sheetInfo)
{
    // Shapes are removed while the anchors still hold the old rows. After the move, corners from
    // inside the band lie on its first row and could not be told apart.
    RemoveShapesWithin(false, row, count);
    ArrangeInsertRowsAndCols(row, -count, 0, 0, sheetInfo);
}

void TDrawing::DeleteCols(std::int64_t column, std::int64_t count, const TSheetInfo &sheetInfo)
{
    RemoveShapesWithin(true, column, count);
    ArrangeInsertRowsAndCols(0, 0, column, -count, sheetInfo);
}

void TDrawing::InsertAndCopyRowsAndCols(std::int64_t firstRow, std::int64_t lastRow, std::int64_t destRow,
                                        std::int64_t rowCount, std::int64_t firstCol, std::int64_t lastCol,
                                        std::int64_t destCol, std::int64_t colCount,
                                        const TSheetInfo &sheetInfo)
{
    const std::int64_t height = lastRow - firstRow + 1, width = lastCol - firstCol + 1;
    // Room is made first, so the copies below are placed in the new cells and the anchors already
    // show the shifted positions.
    ArrangeInsertRowsAndCols(destRow, rowCount > 0 ? height * rowCount : 0, destCol,
                             colCount > 0 ? width * colCount : 0, sheetInfo);
    TEscherContainerRecord *patriarch = Patriarch();
    if (!patriarch)
        return;
    const auto copyBand = [&](bool columns, std::int64_t first, std::int64_t size, std::int64_t dest,
                              std::int64_t copies) {
        if (copies <= 0)
            return;
        // When the destination lies at or before the source, the insertion has pushed the source
        // away. Copying rows 10 to 12 twice to row 5 puts the source in rows 16 to 18.
        const std::int64_t sourceFirst = first + (dest <= first ? size * copies : 0);
        const std::int64_t sourceLast = sourceFirst + size - 1;
        // Sources are gathered before copying, because each copy is appended to the same container
        // and could otherwise be picked up again.
        std::vector<TEscherContainerRecord *> sources;
        for (std::size_t i = 1; i < patriarch->Count(); ++i) {
            auto *shape = dynamic_cast<TEscherContainerRecord *>(patriarch->Child(i));
            TEscherClientAnchorRecord *anchor = shape ? AnchorOf(*shape) : nullptr;
            // Comment boxes are left out here; CopyShapeOf duplicates a single box from its client
            // data.
            if (!anchor || IsComment(*shape))
                continue;
            const std::uint16_t flags = anchor->Flags() & 3;
            const std::int64_t low = anchor->Word(columns ? Col1 : Row1),
                               high = anchor->Word(columns ? Col2 : Row2);
            // Only shapes with flags 0 or 2 that lie wholly inside the source band are copied.
            if ((flags == 0 || flags == 2) && low >= sourceFirst && high <= sourceLast)
                sources.push_back(shape);
        }
        for (std::int64_t k = 0; k < copies; ++k)
            for (TEscherContainerRecord *shape : sources) {
                // In the example above the second copy has offset 5 + 3 * 1 - 16 = -11 + 3 = -8,
                // which takes row 16 to row 8.
                const std::int64_t offset = dest + size * k - sourceFirst;
                CopyTopShape(*shape, columns ? 0 : offset, columns ? offset : 0);
            }
    };
    copyBand(false, firstRow, height, destRow, rowCount);
    // Row copies are already in the container at this point, so they can serve as sources for the
    // column copies when both counts are positive.
    copyBand(true, firstCol, width, destCol, colCount);
}

} // namespace spreadsheet
