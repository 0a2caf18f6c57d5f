// The value-carrying cell records: BLANK, NUMBER, BOOLERR and RK, and the
// multiple-cell records MULBLANK and MULRK that a sheet splits into single
// cells on load. Runs of BLANK and RK cells join again into MULBLANK and MULRK
// when a row is written.
#pragma once

#include "spreadsheet/biff/TCellRecord.h"

#include <optional>
#include <string>

namespace spreadsheet {

namespace CellRecordId {
inline constexpr std::uint16_t MulRK = 0x00BD;
inline constexpr std::uint16_t MulBlank = 0x00BE;
inline constexpr std::uint16_t Blank = 0x0201;
inline constexpr std::uint16_t Number = 0x0203;
inline constexpr std::uint16_t BoolErr = 0x0205;
inline constexpr std::uint16_t RK = 0x027E;
} // namespace CellRecordId

// The value of an RK word.
double DecodeRK(std::uint32_t rk);
// The RK word of a number, or none when no RK form gives back exactly the
// same double (such a number is stored as a NUMBER).
std::optional<std::uint32_t> EncodeRK(double value);

// The text of a BOOLERR error code ("#NULL!" for a code it does not know).
std::u16string CellErrorText(std::uint8_t code);
// The code of an error text (exact, case-sensitive); none when unknown.
std::optional<std::uint8_t> CellErrorCode(const std::u16string &text);

// BLANK (0x0201, 6 bytes): a cell with a format and no value.
class TBlankRecord : public RecordClass<TBlankRecord, TCellRecord>
{
public:
    using RecordClass::RecordClass;
    TBlankRecord(std::uint16_t row, std::uint16_t column, std::uint16_t xf);

    bool CanJoinNext(const TCellRecord *next, std::int32_t lastColumn) const override;
    void SaveFirstOfRun(Stream &stream, std::int64_t runSize) const override;
    void SaveMiddleOfRun(Stream &stream) const override;
    void SaveLastOfRun(Stream &stream) const override;
    std::int64_t RunFirstSize() const override { return 10; }
    std::int64_t RunMiddleSize() const override { return 2; }
    std::int64_t RunLastSize() const override { return 4; }
};

// BOOLERR (0x0205, 8 bytes): value at 6, is-error flag at 7.
class TBoolErrRecord : public RecordClass<TBoolErrRecord, TCellRecord>
{
public:
    // Fewer than 8 data bytes raise "Record with ID 0x%x is invalid".
    TBoolErrRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    TBoolErrRecord(std::uint16_t row, std::uint16_t column, std::uint16_t xf);

    bool IsError() const;
    std::uint8_t Code() const;
    // A boolean, or the error text.
    Variant GetValue() const override;
    // A boolean; an error (TCellError, or its text); anything else raises
    // "Invalid cell value" (an unknown error text "Invalid cell error code").
    void SetValue(const Variant &value) override;
};

// NUMBER (0x0203, 14 bytes): an IEEE double at 6.
class TNumberRecord : public RecordClass<TNumberRecord, TCellRecord>
{
public:
    // Fewer than 14 data bytes raise "Record with ID 0x%x is invalid".
    TNumberRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    TNumberRecord(std::uint16_t row, std::uint16_t column, std::uint16_t xf);

    Variant GetValue() const override;
    // A number; anything else raises "Invalid cell value".
    void SetValue(const Variant &value) override;
};

// RK (0x027E, 10 bytes): an RK word at 6.
class TRKRecord : public RecordClass<TRKRecord, TCellRecord>
{
public:
    // Fewer than 10 data bytes raise "Record with ID 0x%x is invalid".
    TRKRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    TRKRecord(std::uint16_t row, std::uint16_t column, std::uint16_t xf, std::uint32_t rk = 0);

    std::uint32_t RK() const;
    Variant GetValue() const override;
    // A number that has an exact RK form; anything else raises "Invalid cell value".
    void SetValue(const Variant &value) override;

    bool CanJoinNext(const TCellRecord *next, std::int32_t lastColumn) const override;
    void SaveFirstOfRun(Stream &stream, std::int64_t runSize) const override;
    void SaveMiddleOfRun(Stream &stream) const override;
    void SaveLastOfRun(Stream &stream) const override;
    std::int64_t RunFirstSize() const override { return 14; }
    std::int64_t RunMiddleSize() const override { return 6; }
    std::int64_t RunLastSize() const override { return 8; }
};

// MULBLANK and MULRK as read: row, first column, the pieces, last column. Each
// piece is handed out as a single cell; the record itself is never kept.
class TMultipleValueRecord : public TBaseRecord
{
public:
    // Data that is not row, first column, whole pieces and the last-column word,
    // or whose last column does not match the piece count, raises "Record with
    // ID 0x%x is invalid".
    TMultipleValueRecord(std::uint16_t id, std::vector<std::uint8_t> data, std::size_t pieceSize);
    std::uint16_t Row() const;
    std::uint16_t FirstColumn() const;
    std::size_t PieceCount() const;
    // True when no piece is left.
    bool Eof() const { return next_ >= PieceCount(); }
    // The cell of the next piece; advances.
    virtual std::unique_ptr<TCellRecord> NextCell() = 0;

protected:
    std::size_t next_ = 0;

private:
    std::size_t pieceSize_;
};

// MULBLANK (0x00BE): pieces of XF (u16).
class TMulBlankRecord : public RecordClass<TMulBlankRecord, TMultipleValueRecord>
{
public:
    TMulBlankRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    std::unique_ptr<TCellRecord> NextCell() override;
};

// MULRK (0x00BD): pieces of XF (u16) and RK (u32).
class TMulRKRecord : public RecordClass<TMulRKRecord, TMultipleValueRecord>
{
public:
    TMulRKRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    std::unique_ptr<TCellRecord> NextCell() override;
};

} // namespace spreadsheet
