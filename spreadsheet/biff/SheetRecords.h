// The small records of a worksheet that the engine reads and writes in place:
// DIMENSIONS, WINDOW2, SCL, default widths and height, HEADER/FOOTER,
// PRINTGRIDLINES, margins, SETUP, PLS, WSBOOL, REFMODE, GUTS, PANE, OBJ, TXO.
// Every accessor checks its offset against the data really there ("Error
// reading record" otherwise); the record itself is kept as read.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"
#include "spreadsheet/biff/WorkbookRecords.h"

#include <string>

namespace spreadsheet {

// DIMENSIONS (0x0200): u32 first row, u32 last row + 1, u16 first column,
// u16 last column + 1, u16 reserved.
class TDimensionsRecord : public RecordClass<TDimensionsRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
    std::uint32_t FirstRow() const;
    std::uint32_t LastRowPlusOne() const;
    std::uint16_t FirstColumn() const;
    std::uint16_t LastColumnPlusOne() const;
    void SetDimensions(std::uint32_t firstRow, std::uint32_t lastRowPlusOne, std::uint16_t firstColumn,
                       std::uint16_t lastColumnPlusOne);
};

// WINDOW2 (0x023E): options at 0, top row at 2.
class TWindow2Record : public RecordClass<TWindow2Record, TBaseRecord>
{
public:
    static constexpr std::uint16_t ShowGridLines = 0x0002;
    static constexpr std::uint16_t ShowHeaders = 0x0004;
    static constexpr std::uint16_t FrozenPanes = 0x0008;
    static constexpr std::uint16_t FrozenNoSplit = 0x0100;
    static constexpr std::uint16_t Selected = 0x0200;
    static constexpr std::uint16_t Paged = 0x0400; // the sheet is shown in the window
    using RecordClass::RecordClass;
    // A cloned WINDOW2 is never selected: a copied sheet must not become a
    // second selected tab.
    std::unique_ptr<TBaseRecord> Clone() const override;
    std::uint16_t Options() const;
    void SetOptions(std::uint16_t options);
    std::uint16_t TopRow() const;
    bool IsSelected() const;
    // Sets or clears the selected and shown bits together.
    void SetSelected(bool selected);
};

// SCL (0x00A0): zoom as numerator / denominator.
class TSCLRecord : public RecordClass<TSCLRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
    // A new 4-byte SCL holding the zoom (limited to 10..400) over 100.
    static std::unique_ptr<TSCLRecord> CreateNew(std::int32_t zoom);
    // numerator * 100 / denominator, halves to even; 100 when the denominator is 0.
    std::int32_t Zoom() const;
    void SetZoom(std::int32_t zoom);
};

// DEFCOLWIDTH (0x0055), STANDARDWIDTH (0x0099), DEFAULTROWHEIGHT (0x0225):
// kept as read; the worksheet reads the u16 at 0.
class TWordValueRecord : public RecordClass<TWordValueRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
    std::uint16_t Value() const;
};
class TDefColWidthRecord : public RecordClass<TDefColWidthRecord, TWordValueRecord>
{
public:
    using RecordClass::RecordClass;
};
class TStandardWidthRecord : public RecordClass<TStandardWidthRecord, TWordValueRecord>
{
public:
    using RecordClass::RecordClass;
};
class TDefRowHeightRecord : public RecordClass<TDefRowHeightRecord, TWordValueRecord>
{
public:
    using RecordClass::RecordClass;
};

// HEADER (0x0014) and FOOTER (0x0015): empty without data, else a BIFF8
// string with a 16-bit count.
class TPageHeaderFooterRecord : public RecordClass<TPageHeaderFooterRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
    std::u16string Text() const;
    // Replaces the data by the encoded text.
    void SetText(const std::u16string &text);
};
class TPageHeaderRecord : public RecordClass<TPageHeaderRecord, TPageHeaderFooterRecord>
{
public:
    using RecordClass::RecordClass;
};
class TPageFooterRecord : public RecordClass<TPageFooterRecord, TPageHeaderFooterRecord>
{
public:
    using RecordClass::RecordClass;
};

// PRINTGRIDLINES (0x002B): 1 = print grid lines.
class TPrintGridLinesRecord : public RecordClass<TPrintGridLinesRecord, TWordFlagRecord>
{
public:
    using RecordClass::RecordClass;
};

// REFMODE (0x000F): 1 = A1 references, anything else R1C1.
class TRefModeRecord : public RecordClass<TRefModeRecord, TWordFlagRecord>
{
public:
    using RecordClass::RecordClass;
    bool IsA1() const { return Value() == 1; }
};

// LEFTMARGIN..BOTTOMMARGIN (0x0026-0x0029): one double in inches.
class TMarginRecord : public RecordClass<TMarginRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
    double Value() const;
    // A margin record holds exactly 8 bytes; anything else is an internal error
    // ("Error in Margin Record").
    void SetValue(double inches);
};

// SETUP (0x00A1).
class TSetupRecord : public RecordClass<TSetupRecord, TBaseRecord>
{
public:
    // Option 0x0004: paper size, scale, resolutions and copies are not set.
    static constexpr std::uint16_t NoPrinterSettings = 0x0004;
    using RecordClass::RecordClass;
    std::uint16_t PaperSize() const;
    void SetPaperSize(std::uint16_t value);
    std::uint16_t Scale() const;
    void SetScale(std::uint16_t value);
    std::uint16_t FirstPageNumber() const;
    std::uint16_t FitWidth() const;
    void SetFitWidth(std::uint16_t value);
    std::uint16_t FitHeight() const;
    void SetFitHeight(std::uint16_t value);
    std::uint16_t Options() const;
    // Stores only the low byte of the options (the high byte becomes 0).
    void SetOptions(std::uint16_t options);
    std::uint16_t HResolution() const;
    void SetHResolution(std::uint16_t value);
    std::uint16_t VResolution() const;
    void SetVResolution(std::uint16_t value);
    double HeaderMargin() const;
    void SetHeaderMargin(double inches);
    double FooterMargin() const;
    void SetFooterMargin(double inches);
    std::uint16_t Copies() const;
    void SetCopies(std::uint16_t value);

private:
    bool NotSet() const { return Options() & NoPrinterSettings; }
    void StorePrinterWord(std::size_t offset, std::uint16_t value);
};

// PLS (0x004D): u16 environment, then the printer driver's bytes.
class TPlsRecord : public RecordClass<TPlsRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
    static std::unique_ptr<TPlsRecord> CreateNew(std::uint16_t environment,
                                                 const std::vector<std::uint8_t> &driverData);
    std::uint16_t Environment() const;
    std::vector<std::uint8_t> DriverData() const;
};

// WSBOOL (0x0081).
class TWsBoolRecord : public RecordClass<TWsBoolRecord, TBaseRecord>
{
public:
    static constexpr std::uint16_t AutoOutlineStyles = 0x0020;
    static constexpr std::uint16_t RowSumsBelow = 0x0040;
    static constexpr std::uint16_t ColSumsRight = 0x0080;
    static constexpr std::uint16_t FitToPage = 0x0100;
    using RecordClass::RecordClass;
    std::uint16_t Options() const;
    bool Flag(std::uint16_t bit) const { return Options() & bit; }
    // Changes one bit, leaving the others as they are.
    void SetFlag(std::uint16_t bit, bool on);
};

// GUTS (0x0080): gutter widths and outline levels of rows and columns.
class TGutsRecord : public RecordClass<TGutsRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
    std::unique_ptr<TBaseRecord> Clone() const override;
    bool Recalc() const { return recalc_; }
    void SetRecalc(bool value) { recalc_ = value; }
    std::uint16_t RowGutter() const;
    std::uint16_t ColGutter() const;
    std::uint16_t RowLevels() const;
    std::uint16_t ColLevels() const;
    // <= 0: gutter 0, 0 levels; 1..7: gutter 17 + 12 x (level + 1), level + 1
    // levels; >= 8: gutter 113, 8 levels.
    void SetRowLevel(std::int32_t level);
    void SetColLevel(std::int32_t level);

private:
    bool recalc_ = false;
};

// PANE (0x0041).
class TPaneRecord : public RecordClass<TPaneRecord, TBaseRecord>
{
public:
    enum Pane : std::uint16_t { LowerRight = 0, UpperRight = 1, LowerLeft = 2, UpperLeft = 3 };
    using RecordClass::RecordClass;
    std::uint16_t SplitColumn() const;
    void SetSplitColumn(std::uint16_t value);
    std::uint16_t SplitRow() const;
    void SetSplitRow(std::uint16_t value);
    std::uint16_t FirstVisibleRow() const;
    void SetFirstVisibleRow(std::uint16_t value);
    std::uint16_t FirstVisibleColumn() const;
    void SetFirstVisibleColumn(std::uint16_t value);
    std::uint16_t ActivePane() const;
    void SetActivePane(std::uint16_t value);
    // Points the active pane at a pane that exists for the present split.
    void FixActivePane();
};

// OBJ (0x005D): the first sub-record's type and, for common object data
// (0x15), the object type.
class TObjRecord : public RecordClass<TObjRecord, TBaseRecord>
{
public:
    TObjRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    std::uint16_t FirstSubRecordType() const { return firstType_; }
    std::uint16_t ObjectType() const { return objectType_; }

private:
    std::uint16_t firstType_ = 0;
    std::uint16_t objectType_ = 0;
};

// TXO (0x01B6).
class TTXORecord : public RecordClass<TTXORecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
    // 18 zero bytes with 0x0212 at 0.
    static std::unique_ptr<TTXORecord> CreateNew();
};

} // namespace spreadsheet
