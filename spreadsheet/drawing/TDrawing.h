// The workbook's drawing group (its picture store) and a worksheet's drawing:
// loading and writing their Escher trees, pictures, comment boxes, and the
// shape anchors that follow rows and columns.
#pragma once

#include "spreadsheet/drawing/EscherRecords.h"

#include <memory>
#include <string>
#include <vector>

namespace spreadsheet {

class Stream;
struct TSheetInfo;

namespace DrawingRecordId {
inline constexpr std::uint16_t DrawingGroup = 0x00EB;
inline constexpr std::uint16_t Drawing = 0x00EC;
} // namespace DrawingRecordId

// MSODRAWINGGROUP (0x00EB) and MSODRAWING (0x00EC), with their CONTINUE records.
class TXlsEscherRecord : public RecordClass<TXlsEscherRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
};
class TDrawingGroupRecord : public RecordClass<TDrawingGroupRecord, TXlsEscherRecord>
{
public:
    using RecordClass::RecordClass;
};
class TDrawingRecord : public RecordClass<TDrawingRecord, TXlsEscherRecord>
{
public:
    using RecordClass::RecordClass;
};

// Picture kinds as callers name them.
enum class TXlsImgTypes : std::int32_t { Emf = 0, Wmf = 1, Jpeg = 2, Png = 3, Bmp = 4, Unknown = 5 };

// Where a new picture sits, in cell corners (Dx in 1/1024 of the column
// width, Dy in 1/255 of the row height), and its name.
struct TImageProperties
{
    std::int32_t Col1 = 0, Dx1 = 0, Row1 = 0, Dy1 = 0, Col2 = 0, Dx2 = 0, Row2 = 0, Dy2 = 0;
    std::u16string FileName;
};

// How a new picture follows the cells: 0 moves and sizes with them, 1 moves
// only, 2 neither.
enum class TAnchorType : std::int32_t { MoveAndResize = 0, Move = 1, DontMoveAndResize = 2 };

// The 54-byte 1 x 1 bitmap (information header, two-colour palette, pixels)
// shown for a picture without data.
std::vector<std::uint8_t> DefaultPicture();
// The blip type name of a BSE's Windows blip type ("jpeg", "png", "dib",
// "emf", "wmf", "pict", "unknown").
std::string BlipTypeName(std::uint8_t blipType);

// The sizes of a sheet's columns and rows (hidden ones 0), in any one unit
// per direction, for placing anchors that keep their place or size.
class TSheetGrid
{
public:
    virtual ~TSheetGrid() = default;
    virtual std::int64_t ColumnWidth(std::int32_t column) const = 0;
    virtual std::int64_t RowHeight(std::int32_t row) const = 0;
};

class TDrawingGroup
{
public:
    TDrawingGroup() = default;
    TDrawingGroup(const TDrawingGroup &) = delete;
    TDrawingGroup &operator=(const TDrawingGroup &) = delete;

    bool HasGroup() const { return root_ != nullptr; }
    // first: the MSODRAWINGGROUP record; further MSODRAWINGGROUP records are
    // read from the stream while the tree is incomplete. A second group raises
    // "Error reading Excel records. File invalid".
    void LoadFromStream(Stream &stream, const TBaseRecord &first);
    void SaveToStream(Stream &stream) const;
    std::int64_t TotalSize() const;
    void Clear() { root_.reset(); }
    // Builds the minimal group (Dgg, picture store, default properties and
    // split-menu colours) where parts are missing.
    void EnsureDwgGroup();

    TEscherContainerRecord *Root() const { return root_.get(); }
    TEscherContainerRecord *BStore() const;
    TEscherDataRecord *Dgg() const;
    std::size_t BlipCount() const;
    TEscherBSERecord *Blip(std::size_t index) const;
    // 1-based position of a stored picture, 0 when it is not stored.
    std::uint32_t PositionOf(const TEscherBSERecord *blip) const;
    // Finds or stores a picture; counts one more reference.
    TEscherBSERecord *AddBlip(const std::vector<std::uint8_t> &data, TXlsImgTypes kind);
    // One reference less; the picture goes when none is left.
    void ReleaseBlip(TEscherBSERecord *blip);
    // The picture record for data of a kind (metafiles and unknown kinds raise
    // "Metafile pictures are not supported").
    static std::unique_ptr<TEscherBSERecord> MakeBSE(const std::vector<std::uint8_t> &data,
                                                     TXlsImgTypes kind);
    // Raises the drawings-saved count of the Dgg.
    void CountDrawing();

private:
    std::unique_ptr<TEscherContainerRecord> root_;
    // Pictures no shape counts any more; kept alive for shapes of sheets
    // loaded with short reference counts that may still point at them.
    std::vector<std::unique_ptr<TEscherRecord>> released_;
};

class TDrawing
{
public:
    explicit TDrawing(TDrawingGroup &group) : group_(group) {}
    TDrawing(const TDrawing &) = delete;
    TDrawing &operator=(const TDrawing &) = delete;
    ~TDrawing();

    bool HasDrawing() const { return root_ != nullptr; }
    TEscherContainerRecord *Root() const { return root_.get(); }
    TDrawingGroup &Group() const { return group_; }
    // first: the first MSODRAWING record; the rest of the drawing and the OBJ
    // and TXO records between its pieces are read from the stream.
    void LoadFromStream(Stream &stream, const TBaseRecord &first);
    // Writes the drawing (picture references brought up to date first).
    void SaveToStream(Stream &stream);
    std::int64_t TotalSize() const;
    void Clear();
    // A copy of another sheet's drawing, counted as a new drawing of the group.
    void CopyFrom(const TDrawing &other);
    // The drawing container, its Dg, the patriarch group and its own shape.
    void CreateBasicDrawing();
    TEscherContainerRecord *Patriarch() const;

    std::uint16_t MaxObjId() const { return maxObjId_; }
    // The client data record whose object has this id, or null.
    TEscherClientDataRecord *FindObjId(std::int32_t id) const;

    // Pictures: shapes whose properties reference a stored picture, in tree order.
    std::size_t ObjectCount() const;
    void AddImage(const std::vector<std::uint8_t> &data, TXlsImgTypes kind, TAnchorType anchorType,
                  const TImageProperties &properties);
    // The picture's bytes (a BMP gets its 14-byte file header back) and kind.
    std::vector<std::uint8_t> GetImage(std::size_t index, TXlsImgTypes &kind) const;
    void AssignImage(std::size_t index, const std::vector<std::uint8_t> &data, TXlsImgTypes kind);
    // Shows the default picture in the shape.
    void DeleteImage(std::size_t index);
    std::u16string ImageName(std::size_t index) const;
    std::int32_t ImageRow(std::size_t index) const;
    std::vector<std::uint8_t> GetAnchor(std::size_t index) const;
    void SetAnchor(std::size_t index, const std::vector<std::uint8_t> &anchor);
    // The stored picture of a picture shape.
    const TEscherBSERecord *ImageBlip(std::size_t index) const;

    // A new comment box at the anchor (flags 3); returns its client data.
    TEscherClientDataRecord *AddNewComment(const TImageProperties &anchor);
    // Copies the top shape holding a client data record, moved by the offsets;
    // returns the copy's client data record.
    TEscherClientDataRecord *CopyShapeOf(const TEscherClientDataRecord &clientData, std::int64_t rowOffset,
                                         std::int64_t columnOffset);
    // Moves the shape of a client data record as one that moves without sizing.
    void ArrangeShapeOf(const TEscherClientDataRecord &clientData, std::int64_t row, std::int64_t rowCount,
                        std::int64_t column, std::int64_t columnCount);
    // Removes the top shape holding a client data record.
    void RemoveShapeOf(const TEscherClientDataRecord &clientData);

    // The sheet's grid: with one, anchors that do not size with the cells are
    // placed again from their saved positions after rows or columns move.
    void SetGrid(const TSheetGrid *grid) { grid_ = grid; }
    // Stores where each anchor that does not size with the cells stands
    // (flags other than 0, and every comment box), and rebuilds its corners
    // from there: flags 1 and 2, and comment boxes, keep the top-left corner
    // the cells give and their size, flags 3 their place.
    void SaveCoords(const TSheetGrid &grid);
    void RecalcCoords(const TSheetGrid &grid);

    // Anchors and objects follow inserted (count > 0) or deleted rows and
    // columns; forced treats the anchor as moving without sizing.
    // Anchors move only for a change of their own sheet (sheetInfo's changed
    // and formula sheets equal); comment boxes are left to their notes.
    void ArrangeInsertRowsAndCols(std::int64_t row, std::int64_t rowCount, std::int64_t column,
                                  std::int64_t columnCount, const TSheetInfo &sheetInfo);
    // Sheets inserted, deleted or copied: the objects' formulas follow.
    void ArrangeInsertSheets(const TSheetInfo &sheetInfo);
    void DeleteRows(std::int64_t row, std::int64_t count, const TSheetInfo &sheetInfo);
    void DeleteCols(std::int64_t column, std::int64_t count, const TSheetInfo &sheetInfo);
    // Inserts the band and copies the shapes (anchored to move) that lie in
    // the source rows into each copy.
    void InsertAndCopyRowsAndCols(std::int64_t firstRow, std::int64_t lastRow, std::int64_t destRow,
                                  std::int64_t rowCount, std::int64_t firstCol, std::int64_t lastCol,
                                  std::int64_t destCol, std::int64_t colCount, const TSheetInfo &sheetInfo);

private:
    std::vector<TEscherOPTRecord *> PictureOpts() const;
    TEscherOPTRecord &PictureOpt(std::size_t index) const;
    TEscherContainerRecord *TopShapeOf(const TEscherRecord &record) const;
    TEscherContainerRecord *AddShape(std::uint16_t shapeType, std::unique_ptr<TEscherOPTRecord> opt,
                                     std::uint16_t anchorFlags, const TImageProperties &anchor);
    std::uint32_t NewShapeId();
    void ResolveBlips();
    void ReleaseShape(TEscherRecord &shape);
    void RemoveShapesWithin(bool columns, std::int64_t position, std::int64_t count);
    void AddShapeRefs(TEscherRecord &shape);
    void ArrangeAnchors(std::int64_t row, std::int64_t rowCount, std::int64_t column,
                        std::int64_t columnCount, bool forced, TEscherRecord *only,
                        const TSheetInfo &sheetInfo);
    bool IsCommentAnchor(const TEscherClientAnchorRecord &anchor) const;
    TEscherContainerRecord *CopyTopShape(TEscherContainerRecord &shape, std::int64_t rowOffset,
                                         std::int64_t columnOffset);

    TDrawingGroup &group_;
    std::unique_ptr<TEscherContainerRecord> root_;
    std::uint16_t maxObjId_ = 0;
    const TSheetGrid *grid_ = nullptr;
};

} // namespace spreadsheet
