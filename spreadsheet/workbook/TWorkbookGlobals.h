// The globals substream of a workbook: fonts, number formats and cell
// formats, the palette, the sheet directory, defined names, external
// references, the drawing group and the shared strings, with every other
// record kept in read order and written back around the lists it manages.
#pragma once

#include "spreadsheet/biff/TBaseSection.h"
#include "spreadsheet/biff/TSST.h"
#include "spreadsheet/drawing/TDrawing.h"
#include "spreadsheet/sheet/CellFormats.h"
#include "spreadsheet/sheet/TReferences.h"
#include "spreadsheet/workbook/TSheetNameList.h"

#include <functional>
#include <memory>
#include <string>

namespace spreadsheet {

class TPaletteRecord;
class TWindow1Record;
class TWordFlagRecord;
struct TSheetInfo;

class TWorkbookGlobals : public TBaseSection
{
public:
    static constexpr std::uint16_t XFId = 0x00E0;
    static constexpr std::uint16_t FontId = 0x0031;
    static constexpr std::uint16_t FormatId = 0x041E;
    static constexpr std::uint16_t StyleId = 0x0293;
    static constexpr std::uint16_t DrawingGroupId = 0x00EB;
    static constexpr std::uint16_t CountryId = 0x008C;

    TSST SST;
    TReferences References;
    TBoundSheetList BoundSheets;
    TBaseRecordList OtherRecords;
    TNameRecordList Names;
    TDrawingGroup DrawingGroup;
    TXFRecordList XFList;
    TFontRecordList FontList;
    TFormatRecordList FormatList;

    TWorkbookGlobals();
    ~TWorkbookGlobals() override;

    void Clear() override;
    std::int64_t TotalSize() const override;
    std::int64_t TotalRangeSize(std::int32_t sheetIndex) const override;
    void LoadFromStream(Stream &stream, std::unique_ptr<TBOFRecord> first, TSST &sst) override;
    void SaveToStream(Stream &stream) const override;
    void SaveRangeToStream(Stream &stream, std::int32_t sheetIndex) const override;

    std::int32_t SheetCount() const { return std::int32_t(BoundSheets.Count()); }
    std::u16string GetSheetName(std::int32_t index) const;
    void SetSheetName(std::int32_t index, const std::u16string &name);
    std::uint16_t GetSheetOptionFlags(std::int32_t index) const;
    std::uint8_t GetSheetVisible(std::int32_t index) const;
    void SetSheetVisible(std::int32_t index, std::uint8_t visibility);
    void SetSheetOffset(std::int32_t index, std::uint32_t position);

    // Count new BOUNDSHEET records named after name ("Sheet", "Sheet1"...)
    // inserted at beforeSheet; references and names follow. copyFrom is the
    // copied sheet (-1 for new empty sheets) counted before the insertion.
    void InsertSheets(std::int32_t copyFrom, std::int32_t beforeSheet, std::int32_t count,
                      const std::u16string &name, std::uint16_t optionFlags, TSheetInfo &sheetInfo);
    void DeleteSheets(std::int32_t sheet, std::int32_t count);
    void InsertAndCopyRowsAndCols(std::int32_t firstRow, std::int32_t lastRow, std::int32_t destRow,
                                  std::int32_t rowCount, std::int32_t firstCol, std::int32_t lastCol,
                                  std::int32_t destCol, std::int32_t colCount, const TSheetInfo &sheetInfo);
    void DeleteRowsAndCols(std::int32_t firstRow, std::int32_t rowCount, std::int32_t firstCol,
                           std::int32_t colCount, const TSheetInfo &sheetInfo);

    std::int32_t ActiveSheet() const;
    void SetActiveSheet(std::int32_t index);
    void SetFirstVisibleTab(std::int32_t index);

    bool Dates1904() const;
    void SetDates1904(bool value);
    bool PrecisionAsDisplayed() const;
    void SetPrecisionAsDisplayed(bool value);
    bool BookBool() const;
    void SetBookBool(bool value);
    bool Has1904Record() const { return rec1904_ != nullptr; }
    bool HasPrecisionRecord() const { return precision_ != nullptr; }
    bool HasBookBoolRecord() const { return bookBool_ != nullptr; }

    std::uint32_t GetPaletteColor(std::int32_t index) const;
    void SetPaletteColor(std::int32_t index, std::uint32_t color);

    // Where the last save wrote the first BOUNDSHEET record, from the start
    // of the stream.
    std::uint64_t BoundSheetsPosition() const { return boundSheetsPosition_; }

    bool HasMacros() const { return hasMacros_; }
    const std::u16string &CodeName() const { return codeName_; }

    // Adds a defined name (or replaces the one of the same sheet and name);
    // "Invalid named range: "%s"" for a name that cannot be stored. The NAME
    // record is built from the option flags as the name's check leaves them
    // (a built-in name gains its flag).
    void AddName(const std::u16string &text, std::uint16_t optionFlags, std::int32_t sheet,
                 const std::function<std::unique_ptr<TBaseRecord>(std::uint16_t optionFlags)> &build);

private:
    void Remember(TBaseRecord *record);

    TWindow1Record *window1_ = nullptr;
    TWordFlagRecord *rec1904_ = nullptr;
    TWordFlagRecord *bookBool_ = nullptr;
    TWordFlagRecord *precision_ = nullptr;
    TPaletteRecord *palette_ = nullptr;
    std::size_t palettePos_ = 0;
    bool hasMacros_ = false;
    std::u16string codeName_;
    mutable std::uint64_t boundSheetsPosition_ = 0;
};

} // namespace spreadsheet
