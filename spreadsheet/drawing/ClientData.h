// The records that ride outside the Escher stream with a shape: the OBJ
// record of every object (with an embedded chart or an IMDATA picture) and
// the TXO record of text boxes and comments, with its text in CONTINUE records.
#pragma once

#include "spreadsheet/biff/SheetRecords.h"
#include "spreadsheet/biff/TBaseSection.h"
#include "spreadsheet/core/ValueTypes.h"
#include "spreadsheet/drawing/ChartRecords.h"

#include <memory>
#include <string>
#include <vector>

namespace spreadsheet {

namespace ObjectType {
inline constexpr std::uint16_t Chart = 5;
inline constexpr std::uint16_t Picture = 8;
inline constexpr std::uint16_t Comment = 0x19;
} // namespace ObjectType

class TMsObj : public TBaseClientData
{
public:
    TMsObj() = default;
    // A new picture or comment object whose id is maxObjId + 1 (maxObjId is
    // raised to it).
    static std::unique_ptr<TMsObj> CreateForPicture(std::uint16_t &maxObjId);
    static std::unique_ptr<TMsObj> CreateForComment(std::uint16_t &maxObjId);

    std::int32_t ObjectId() const override;
    void SetObjectId(std::int32_t id) override;
    void ArrangeId(std::int32_t &maxObjId) override;
    std::uint16_t ObjType() const;
    bool IsEmbeddedOle() const { return embeddedOle_; }
    const TObjRecord *Obj() const { return obj_.get(); }
    const TChartRecordList *Chart() const { return chart_.get(); }

    void Clear() override;
    // An embedded OLE object raises "Can't copy OLE objects embedded on a sheet".
    std::unique_ptr<TBaseClientData> Clone() const override;
    // first: the OBJ record; a chart's substream or a picture's IMDATA is read
    // from the stream after it.
    void LoadFromStream(Stream &stream, std::unique_ptr<TBaseRecord> first) override;
    void SaveToStream(Stream &stream) const override;
    std::int64_t TotalSize() const override;
    // An embedded chart's series formulas follow the shape and the cells.
    void ArrangeCopy(std::int64_t rowOffset, std::int64_t columnOffset) override;
    void ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                       std::int64_t columnCount, bool forced, const TSheetInfo &sheetInfo) override;
    void ArrangeInsertSheets(const TSheetInfo &sheetInfo) override;
    std::uint16_t RecordIdOf() const override { return 0x005D; }
    std::vector<std::uint8_t> TakeDrawingContinuation() override;

private:
    static std::unique_ptr<TMsObj> NewObject(std::uint16_t objectType, std::uint16_t options,
                                             const std::vector<std::uint8_t> &tail, std::uint16_t &maxObjId);
    void Scan();
    std::vector<std::unique_ptr<TBaseRecord>> asideContinues_;
    std::unique_ptr<TObjRecord> obj_;
    std::unique_ptr<TChartRecordList> chart_;
    std::unique_ptr<TBaseRecord> imData_;
    bool embeddedOle_ = false;
};

class TTXO : public TBaseClientData
{
public:
    TTXO() = default;
    static std::unique_ptr<TTXO> CreateEmpty();

    // The text and its runs (first character, font index). A text or runs
    // length past the CONTINUE records raises "Error reading record".
    std::u16string GetText(TRTFRunList *runs = nullptr) const;
    // Text length, runs, and new CONTINUE records: the characters (8-bit when
    // they fit, else 16-bit; split over as many records as needed, each with
    // its option byte), then two runs.
    void SetText(const std::u16string &text);

    void Clear() override;
    std::unique_ptr<TBaseClientData> Clone() const override;
    void LoadFromStream(Stream &stream, std::unique_ptr<TBaseRecord> first) override;
    void SaveToStream(Stream &stream) const override;
    std::int64_t TotalSize() const override;
    void ArrangeInsert(std::int64_t, std::int64_t, std::int64_t, std::int64_t, bool,
                       const TSheetInfo &) override
    {
    }
    void ArrangeInsertSheets(const TSheetInfo &) override {}
    std::uint16_t RecordIdOf() const override { return 0x01B6; }
    std::vector<std::uint8_t> TakeDrawingContinuation() override;

private:
    // Moves the CONTINUE records past the text and runs aside.
    void SetAside();
    std::vector<std::unique_ptr<TBaseRecord>> asideContinues_;
    std::unique_ptr<TTXORecord> txo_;
};

} // namespace spreadsheet
