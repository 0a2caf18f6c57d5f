// One BIFF8 record kept as an object: its id, its data bytes, the CONTINUE
// records that follow it and the records attached to it (TABLE or ARRAY after
// a FORMULA, the tooltip after a hyperlink). Records the engine does not know
// are kept in this class and written back byte for byte.
//
// Deriving a record class: give it a constructor (id, data) that checks the
// data it relies on, and override CreateLike so that Clone makes the same
// class (the RecordClass helper below does both in one line). Register the
// class with the reader (RegisterRecordClass, RecordReader.h) so that
// LoadRecord builds it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace spreadsheet {

class Stream;
class TContinueRecord;

// The BIFF8 record ids the reader and the writers name.
namespace RecordId {
inline constexpr std::uint16_t Formula = 0x0006;
inline constexpr std::uint16_t Eof = 0x000A;
inline constexpr std::uint16_t FilePass = 0x002F;
inline constexpr std::uint16_t Continue = 0x003C;
inline constexpr std::uint16_t Sst = 0x00FC;
inline constexpr std::uint16_t LabelSst = 0x00FD;
inline constexpr std::uint16_t ExtSst = 0x00FF;
inline constexpr std::uint16_t HLink = 0x01B8;
inline constexpr std::uint16_t String = 0x0207;
inline constexpr std::uint16_t Row = 0x0208;
inline constexpr std::uint16_t Array = 0x0221;
inline constexpr std::uint16_t Table = 0x0236;
inline constexpr std::uint16_t ShrFmla = 0x04BC;
// The FORMULA id of the files before BIFF8, which some writers still put in
// BIFF8 sheets with the BIFF8 layout.
inline constexpr std::uint16_t OldFormula = 0x0406;
inline constexpr std::uint16_t HLinkTooltip = 0x0800;
inline constexpr std::uint16_t Bof = 0x0809;
} // namespace RecordId

// A record's data may not exceed what its u16 size field can say; writers that
// split their data start a CONTINUE before a record would hold more than 8,224
// data bytes (8,228 with the header), the limit readers of the format expect.
inline constexpr std::size_t MaxRecordDataSize = 8224;
inline constexpr std::size_t RecordHeaderSize = 4;

class TBaseRecord
{
public:
    TBaseRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    virtual ~TBaseRecord();
    TBaseRecord(const TBaseRecord &) = delete;
    TBaseRecord &operator=(const TBaseRecord &) = delete;

    std::uint16_t Id() const { return id_; }
    std::uint16_t DataSize() const { return static_cast<std::uint16_t>(data_.size()); }
    const std::vector<std::uint8_t> &Data() const { return data_; }
    // The data for changes in place; a class that resizes it keeps it within
    // 65,535 bytes (SaveToStream refuses more).
    std::vector<std::uint8_t> &Data() { return data_; }

    // The first CONTINUE record of the chain, or none.
    TContinueRecord *Continue() const;
    // Attaches a CONTINUE record; a record that already has one raises
    // "Trying to add more than one CONTINUE record to the same record".
    void AttachContinue(std::unique_ptr<TContinueRecord> record);
    // Appends a CONTINUE record at the end of the chain.
    void AppendContinue(std::unique_ptr<TContinueRecord> record);
    // Removes and returns the chain.
    std::unique_ptr<TContinueRecord> TakeContinue();

    // Records read right after this one and kept with it: TABLE or ARRAY after a
    // FORMULA, HLINKTOOLTIP after HLINK. The base keeps them in read order and
    // writes them after its own CONTINUE chain; a class that takes them over
    // overrides AttachRecord and writes them itself.
    virtual void AttachRecord(std::unique_ptr<TBaseRecord> record);
    const std::vector<std::unique_ptr<TBaseRecord>> &AttachedRecords() const { return attached_; }
    std::vector<std::unique_ptr<TBaseRecord>> &AttachedRecords() { return attached_; }

    // A new record of the same class with a copy of the data, the CONTINUE chain
    // and the attached records.
    virtual std::unique_ptr<TBaseRecord> Clone() const;
    // Header, data, the CONTINUE chain, then the attached records; a short write
    // raises "Error writing output file".
    virtual void SaveToStream(Stream &stream) const;
    // The bytes SaveToStream writes: data size + 4 + the chain's total size
    // (+ the attached records).
    virtual std::int64_t TotalSize() const;
    // The data sizes of this record and its CONTINUE chain.
    std::int64_t TotalSizeNoHeaders() const;

    // Writes the record exactly as it was read (header, data, chain, attached),
    // whatever its class writes on a save: for copying a stream unchanged.
    void SaveVerbatim(Stream &stream) const;
    std::int64_t VerbatimSize() const;

protected:
    // The virtual constructor: a new object of this class from id and data.
    virtual std::unique_ptr<TBaseRecord> CreateLike(std::uint16_t id, std::vector<std::uint8_t> data) const;
    // Writes the header, data and the CONTINUE chain.
    void WriteOwnBytes(Stream &stream) const;
    // Copies the CONTINUE chain and the attached records of another record.
    void CopyChainFrom(const TBaseRecord &other);

private:
    std::uint16_t id_;
    std::vector<std::uint8_t> data_;
    std::unique_ptr<TBaseRecord> continue_; // always a TContinueRecord
    std::vector<std::unique_ptr<TBaseRecord>> attached_;
};

// A CONTINUE record (0x003C): the rest of the data of the record before it. Its
// own Continue links the next piece.
class TContinueRecord : public TBaseRecord
{
public:
    explicit TContinueRecord(std::vector<std::uint8_t> data)
        : TBaseRecord(RecordId::Continue, std::move(data))
    {
    }
    TContinueRecord(std::uint16_t, std::vector<std::uint8_t> data) : TContinueRecord(std::move(data)) {}

protected:
    std::unique_ptr<TBaseRecord> CreateLike(std::uint16_t id, std::vector<std::uint8_t> data) const override;
};

// Writes exactly count bytes or raises "Error writing output file".
void WriteExactly(Stream &stream, const void *bytes, std::size_t count);

// Implements CreateLike for a record class with a (id, data) constructor:
//   class TFooRecord : public RecordClass<TFooRecord, TBaseRecord> { ... };
template <class Derived, class Base> class RecordClass : public Base
{
public:
    using Base::Base;

protected:
    std::unique_ptr<TBaseRecord> CreateLike(std::uint16_t id, std::vector<std::uint8_t> data) const override
    {
        return std::make_unique<Derived>(id, std::move(data));
    }
};

} // namespace spreadsheet
