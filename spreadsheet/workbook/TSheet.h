// The sheet sections of a workbook: worksheets read into their parts and
// written back in a fixed order, chart sheets and other sheets kept as raw
// records.
#pragma once

#include "spreadsheet/biff/TBaseSection.h"
#include "spreadsheet/core/ValueTypes.h"
#include "spreadsheet/workbook/TColInfoList.h"

#include <array>
#include <memory>
#include <string>

namespace spreadsheet {

// Gives a workbook one interface to its sheets, whatever their kind. Saving, sizing and
// rearranging go through virtual methods whose defaults treat the sheet as a whole or do nothing,
// so a kind overrides only what it supports. The base also keeps an array of pointers to selected
// records, indexed by Kept and filled by matching record ids against KeptIds. The pointers do not
// own the records, so they have to be found again with RelinkRecords when the lists behind them
// are replaced.
class TWorkbookGlobals;
class TWindow2Record;
class TSCLRecord;
class TSetupRecord;
class TWsBoolRecord;
class TGutsRecord;
class TPaneRecord;
class TPlsRecord;
class TMarginRecord;
class TPageHeaderFooterRecord;
class TWordFlagRecord;
class TCodeNameRecord;
struct TSheetInfo;

// The DIMENSIONS of a sheet as read.
struct TDimensionsData
{
    // ReadDimensions fills these members by position from a braced list, so their order must stay
    // as it is. The ends are exclusive: rows 0 to 9 are FirstRow 0 and LastRowPlusOne 10.
    std::uint32_t FirstRow = 0;
    std::uint32_t LastRowPlusOne = 0;
    std::uint16_t FirstColumn = 0;
    std::uint16_t LastColumnPlusOne = 0;
    std::uint16_t Reserved = 0;
};

// The six page margins in inches.
struct TSheetMargins
{
    double Left = 0, Top = 0, Right = 0, Bottom = 0, Header = 0, Footer = 0;
};

class TWorkSheet;

class TSheet : public TBaseSection
{
public:
    // The sheet as a worksheet, or null for a chart or another kind of sheet.
    virtual TWorkSheet *AsWorkSheet() { return nullptr; }
    // The records a sheet remembers, by what they hold.
    enum class Kept : std::uint8_t {
        // The order must match KeptIds entry by entry: Setup has index 8, and KeptIds[8] is
        // 0x00A1.
        Window2,
        Header,
        Footer,
        PrintGridLines,
        LeftMargin,
        RightMargin,
        TopMargin,
        BottomMargin,
        Setup,
        Pls,
        WsBool,
        Scl,
        Guts,
        Pane,
        RefMode,
        // Sizes both KeptIds and kept_, so it has to stay last.
        Count_
    };
    // A new Kept value needs its id at the same position. An initializer that is too short still
    // compiles and leaves ids of 0 at the end.
    static constexpr std::array<std::uint16_t, std::size_t(Kept::Count_)> KeptIds = {
        0x023E, 0x0014, 0x0015, 0x002B, 0x0026, 0x0027, 0x0028, 0x0029,
        0x00A1, 0x004D, 0x0081, 0x00A0, 0x0080, 0x0041, 0x000F};

    explicit TSheet(TWorkbookGlobals &globals);
    // Defined in the source file, where TCodeNameRecord is complete; the unique_ptr to it could
    // not be destroyed with the forward declaration alone.
    ~TSheet() override;

    void Clear() override;
    std::int64_t TotalSize() const override;
    // By default a range is the whole sheet. A class that overrides a range size must override the
    // matching save too, or the size would no longer agree with the bytes written.
    std::int64_t TotalRangeSize(std::int32_t) const override { return TotalSize(); }
    void SaveRangeToStream(Stream &stream, std::int32_t) const override { SaveToStream(stream); }
    virtual std::int64_t TotalCellRangeSize(const TXlsCellRange &) const { return TotalSize(); }
    virtual void SaveCellRangeToStream(Stream &stream, const TXlsCellRange &) const { SaveToStream(stream); }

    // Re-finds the remembered records in the sheet's lists.
    virtual void RelinkRecords() {}
    virtual std::unique_ptr<TSheet> Clone() const = 0;
    virtual void InsertAndCopyRowsAndCols(std::int32_t firstRow, std::int32_t lastRow, std::int32_t destRow,
                                          std::int32_t rowCount, std::int32_t firstCol, std::int32_t lastCol,
                                          std::int32_t destCol, std::int32_t colCount,
                                          const TSheetInfo &sheetInfo, bool onlyFormulas);
    virtual void DeleteRowsAndCols(std::int32_t firstRow, std::int32_t rowCount, std::int32_t firstCol,
                                   std::int32_t colCount, const TSheetInfo &sheetInfo);
    virtual void ArrangeInsert(std::int32_t rowPosition, std::int32_t rowCount, std::int32_t columnPosition,
                               std::int32_t columnCount, const TSheetInfo &sheetInfo);
    virtual void ArrangeSheets(const TSheetInfo &sheetInfo);
    virtual void AddHPageBreak(std::int32_t) {}
    virtual void AddVPageBreak(std::int32_t) {}
    virtual void DeleteHPageBreak(std::int32_t) {}
    virtual void DeleteVPageBreak(std::int32_t) {}
    virtual void FixDrawing() {}

    TWorkbookGlobals &Globals() const { return *globals_; }
    // Null when no record of that kind was remembered, so callers have to test it.
    TBaseRecord *KeptRecord(Kept which) const { return kept_[std::size_t(which)]; }

    bool Selected() const;
    void SetSelected(bool selected);
    std::u16string CodeName() const;
    void SetCodeName(const std::u16string &name);
    // Tells a missing code name from an empty one; CodeName returns an empty string for both.
    bool HasCodeName() const { return codeName_ != nullptr; }
    const TDimensionsData &FileDimensions() const { return dimensions_; }

protected:
    // Offers a record to the remembering rule.
    void Remember(TBaseRecord *record);
    void ForgetAll() { kept_.fill(nullptr); }
    void TakeCodeName(std::unique_ptr<TBaseRecord> record);
    void ReadDimensions(const TBaseRecord &record);
    void CopyFrameTo(TSheet &copy) const;
    std::int64_t FrameSize() const;
    void SaveCodeNameAndEof(Stream &stream) const;

    // Set from a reference in the constructor and not owned: the globals must outlive the sheet.
    TWorkbookGlobals *globals_;
    std::array<TBaseRecord *, std::size_t(Kept::Count_)> kept_{};
    // Owned here rather than in a derived class's list, which is why it is sized and saved
    // separately.
    std::unique_ptr<TCodeNameRecord> codeName_;
    TDimensionsData dimensions_;
};

} // namespace spreadsheet
