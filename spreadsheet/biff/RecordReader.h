// Reading records from a "Workbook" stream: the record factory LoadRecord, the
// readers that walk bytes and string characters across CONTINUE records, and a
// whole-stream read and verbatim write for copying.
//
// Registration hook: the factory builds the engine's own record classes by id;
// other layers add theirs with RegisterRecordClass before loading (the formula
// layer registers FORMULA 0x0006, NAME 0x0018, ARRAY 0x0221, TABLE 0x0236,
// SHRFMLA 0x04BC and STRING 0x0207, e.g. from a registerFormulaRecords() that
// the workbook calls once). Until a class is registered its records load as the
// base class of this layer (FORMULA as a TCellRecord, the others as
// TBaseRecord) and are written back byte for byte.
#pragma once

#include "spreadsheet/biff/TBaseRecord.h"

#include <memory>
#include <string>
#include <vector>

namespace spreadsheet {

class Stream;

// Builds the record object for an id from its data (the constructor checks the
// data it relies on and raises the engine's errors).
using RecordCreator = std::unique_ptr<TBaseRecord> (*)(std::uint16_t id, std::vector<std::uint8_t> data);

// The creator of a record class with an (id, data) constructor, for
// RegisterRecordClass(id, &CreateRecordOf<TFooRecord>).
template <class T>
std::unique_ptr<TBaseRecord> CreateRecordOf(std::uint16_t id, std::vector<std::uint8_t> data)
{
    return std::make_unique<T>(id, std::move(data));
}

// Makes LoadRecord build records of this id with creator (replacing the
// built-in class, if any). Not thread-safe: register before loading.
void RegisterRecordClass(std::uint16_t id, RecordCreator creator);
// Removes a registration; the id falls back to the built-in class.
void UnregisterRecordClass(std::uint16_t id);
// Builds a record object of the class registered or built in for the id.
std::unique_ptr<TBaseRecord> CreateRecord(std::uint16_t id, std::vector<std::uint8_t> data);

// Reads the 4-byte header at the stream's position: false (position kept) when
// fewer than 4 bytes remain.
bool ReadRecordHeader(Stream &stream, std::uint32_t &header);
inline std::uint16_t HeaderId(std::uint32_t header)
{
    return static_cast<std::uint16_t>(header);
}
inline std::uint16_t HeaderSize(std::uint32_t header)
{
    return static_cast<std::uint16_t>(header >> 16);
}
// The header a sheet's reader goes by: a FORMULA under the id of the files
// before BIFF8 (which some writers still put in BIFF8 sheets, with the BIFF8
// layout) is read as the FORMULA it is, and saved so.
inline std::uint32_t SheetRecordHeader(std::uint32_t header)
{
    return HeaderId(header) == RecordId::OldFormula ? (header & 0xFFFF0000u) | RecordId::Formula : header;
}

// Reads one record whose header (id in the low 16 bits, size in the high 16)
// has been read: its data (a record that claims more bytes than remain raises
// "Error reading Excel records. File invalid"), its object by id (FILEPASS
// raises "File is password protected"), the CONTINUE records after it, and a
// TABLE or ARRAY after a FORMULA or a HLINKTOOLTIP after a HLINK, attached to
// it. A STRING may follow only a FORMULA, SHRFMLA, ARRAY or TABLE and is left
// on the stream for the next call; a TABLE, ARRAY, HLINKTOOLTIP or STRING
// anywhere else raises "Error reading Excel records. File invalid".
std::unique_ptr<TBaseRecord> LoadRecord(Stream &stream, std::uint32_t header);

// Refuses an enciphered workbook as such before anything else of it is read,
// whatever else is wrong with it ("File is password protected"): its FILEPASS
// stands among the opening records of the globals, before the first
// BOUNDSHEET, and record headers are never enciphered, so the walk over them
// holds for any BIFF version. The stream is left where it was.
void RefuseEnciphered(Stream &stream);

// A record whose header has been read, with the CONTINUE records after it,
// measured where it stands on the stream without being read: the size of its
// data with the pieces', and the stream position after the last piece. It is
// checked as LoadRecord checks a record that takes nothing after it (a piece
// that claims more bytes than remain, or a TABLE, ARRAY, HLINKTOOLTIP or
// STRING after the chain, raise "Error reading Excel records. File invalid").
// The stream stays at the record's data.
struct ContinuedExtent
{
    std::uint64_t DataSize = 0;
    std::uint64_t End = 0;
};
ContinuedExtent MeasureContinued(Stream &stream, std::uint32_t header);

// Copies count bytes of record data from position on, stepping into the
// CONTINUE chain where a piece ends; destination may be null (skip). On return
// record and position name the place after the last byte. Reading past the
// last piece raises "Error reading record".
void ReadContinuedBytes(const TBaseRecord *&record, std::size_t &position, std::size_t count,
                        std::uint8_t *destination);

// The bytes left from position to the end of the chain.
std::int64_t ContinuedBytesLeft(const TBaseRecord *record, std::size_t position);

// Reads the characters of one BIFF8 string that may continue in CONTINUE
// records. Each CONTINUE piece begins with an option byte (bit 0: 16-bit
// characters). The text is kept 8-bit in shortText until a 16-bit piece comes
// (or from the start when wide is true on entry): then what was read is widened
// into wideText and wide becomes true. optionFlags bit 0 gives the width of the
// current piece and is updated from each CONTINUE. charsRead counts up to
// charCount. Reading past the last piece raises "Error reading record".
void ReadContinuedChars(const TBaseRecord *&record, std::size_t &position, std::string &shortText,
                        std::size_t charCount, std::size_t &charsRead, std::uint8_t &optionFlags, bool &wide,
                        std::u16string &wideText);

// A whole "Workbook" stream read through LoadRecord: the records in order and
// whatever follows them (a header of four zero bytes ends the records; writers
// pad the stream with zeros, and a stream ending inside a header leaves those
// bytes as the tail).
struct RecordStreamContents
{
    std::vector<std::unique_ptr<TBaseRecord>> Records;
    std::vector<std::uint8_t> Tail;
};

RecordStreamContents ReadRecordStream(Stream &stream);
// Writes every record verbatim (dropped and unwritten classes included), then
// the tail: the stream comes back byte for byte.
void WriteRecordStream(const RecordStreamContents &contents, Stream &stream);

} // namespace spreadsheet
