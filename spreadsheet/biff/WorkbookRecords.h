// The small records of the workbook globals and of every substream's frame:
// BOF, EOF, BOUNDSHEET, CODENAME, OBPROJ, WINDOW1, 1904, PRECISION, BOOKBOOL.
// Accessors read and write the record data in place; every offset is checked
// against the data really there ("Error reading record" otherwise).
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"

#include <string>

namespace spreadsheet {

// BOF (0x0809): the BIFF version (u16 at 0) must be 0x0600 (BIFF8), else
// "Template file is saved with an invalid Excel version"; the substream type
// is the u16 at 2.
class TBOFRecord : public RecordClass<TBOFRecord, TBaseRecord>
{
public:
    static constexpr std::uint16_t Biff8Version = 0x0600;
    enum class Kind : std::uint16_t {
        Globals = 0x0005,
        Worksheet = 0x0010,
        Chart = 0x0020,
    };
    TBOFRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    std::uint16_t BofType() const;
};

class TEOFRecord : public RecordClass<TEOFRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
    static std::unique_ptr<TEOFRecord> CreateNew();
};

// BOUNDSHEET (0x0085): u32 stream position of the sheet's BOF, u16 options
// (bits 0-1 visibility), the sheet name with an 8-bit length at 6.
class TBoundSheetRecord : public RecordClass<TBoundSheetRecord, TBaseRecord>
{
public:
    enum class Visibility : std::uint8_t { Visible = 0, Hidden = 1, VeryHidden = 2 };
    using RecordClass::RecordClass;
    // A name over 255 characters raises "Invalid String record".
    static std::unique_ptr<TBoundSheetRecord> CreateNew(std::uint16_t optionFlags,
                                                        const std::u16string &name);

    std::uint32_t StreamPosition() const;
    void SetStreamPosition(std::uint32_t position);
    std::uint16_t OptionFlags() const;
    std::uint8_t Visibility() const;
    void SetVisibility(std::uint8_t visibility);
    std::u16string SheetName() const;
    // Rebuilds the name and resizes the data to 6 + the string's size.
    void SetSheetName(const std::u16string &name);
};

// CODENAME (0x01BA): the code name with a 16-bit length at 0.
class TCodeNameRecord : public RecordClass<TCodeNameRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
    static std::unique_ptr<TCodeNameRecord> CreateNew(const std::u16string &name);
    std::u16string Name() const;
};

// OBPROJ (0x00D3): no data; its presence marks a workbook with macros.
class TObProjRecord : public RecordClass<TObProjRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
};

// WINDOW1 (0x003D): active sheet at 10, first visible tab at 12, selected count at 14.
class TWindow1Record : public RecordClass<TWindow1Record, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
    std::uint16_t ActiveSheet() const;
    // Also makes the first tab visible (0 at 12) and one sheet selected (1 at 14).
    void SetActiveSheet(std::uint16_t sheet);
    std::uint16_t FirstSheetVisible() const;
    void SetFirstSheetVisible(std::uint16_t sheet);
    std::uint16_t SelectedCount() const;
};

// A record holding one u16 flag at 0.
class TWordFlagRecord : public RecordClass<TWordFlagRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
    std::uint16_t Value() const;
    void SetValue(std::uint16_t value);
};

// 1904 (0x0022): 1 = dates count from 1904.
class T1904Record : public RecordClass<T1904Record, TWordFlagRecord>
{
public:
    using RecordClass::RecordClass;
    bool Is1904() const { return Value() == 1; }
};

// PRECISION (0x000E): 1 = full precision, else precision as displayed.
class TPrecisionRecord : public RecordClass<TPrecisionRecord, TWordFlagRecord>
{
public:
    using RecordClass::RecordClass;
    bool FullPrecision() const { return Value() == 1; }
};

// BOOKBOOL (0x00DA): 0 = external link values are saved.
class TBookBoolRecord : public RecordClass<TBookBoolRecord, TWordFlagRecord>
{
public:
    using RecordClass::RecordClass;
    bool SavesExternalValues() const { return Value() == 0; }
};

} // namespace spreadsheet
