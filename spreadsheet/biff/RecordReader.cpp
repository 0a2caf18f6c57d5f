// The record factory and the continue-aware readers.
#include "spreadsheet/biff/RecordReader.h"

#include "spreadsheet/biff/RecordClasses.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/Stream.h"

#include <algorithm>
#include <array>

namespace spreadsheet {

namespace {

// One slot per possible id: the registered creators of other layers.
std::array<RecordCreator, 0x10000> &Registered()
{
    // A local static is built on first use, so a registration made during start-up of another unit
    // finds the table ready. The braces set the slots to null, which means no creator, and 0x10000
    // slots cover every 16-bit id without a range check.
    static std::array<RecordCreator, 0x10000> table{};
    return table;
}

std::vector<std::uint8_t> ReadData(Stream &stream, std::uint16_t size)
{
    // Testing the remaining bytes first refuses a false size before memory is taken for it. The
    // test after the read catches a stream that still delivers less.
    if (stream.Remaining() < size)
        RaiseMessage(MessageId::FileInvalid);
    std::vector<std::uint8_t> data(size);
    if (size > 0 && stream.Read(data.data(), size) != size)
        RaiseMessage(MessageId::FileInvalid);
    return data;
}

bool IsFormulaBearing(std::uint16_t id)
{
    return id == RecordId::Formula || id == RecordId::ShrFmla || id == RecordId::Array ||
           id == RecordId::Table;
}

// The records that may only come after a record of another kind, which keeps them.
bool MustFollowAnother(std::uint16_t id)
{
    // MeasureContinued uses this for a record that takes nothing after it, so there any of the
    // four ids is an error.
    return id == RecordId::Table || id == RecordId::Array || id == RecordId::HLinkTooltip ||
           id == RecordId::String;
}

} // namespace

void RegisterRecordClass(std::uint16_t id, RecordCreator creator)
{
    // A second registration for an id replaces the first, and a null creator does the same as
    // UnregisterRecordClass.
    Registered()[id] = creator;
}

void UnregisterRecordClass(std::uint16_t id)
{
    Registered()[id] = nullptr;
}

std::unique_ptr<TBaseRecord> CreateRecord(std::uint16_t id, std::vector<std::uint8_t> data)
{
    // The registered creator comes first, so it replaces a built-in case entirely, even the one
    // for FILEPASS.
    if (const RecordCreator creator = Registered()[id])
        return creator(id, std::move(data));
    return CreateBuiltInRecord(id, std::move(data));
}

bool ReadRecordHeader(Stream &stream, std::uint32_t &header)
{
    const std::uint64_t start = stream.Position();
    std::uint8_t bytes[4];
    if (stream.Read(bytes, 4) != 4) {
        // A short read may have consumed up to three bytes; going back lets ReadRecordStream keep
        // them in the tail.
        stream.Seek(start);
        return false;
    }
    // The first byte is the lowest: 09 08 10 00 gives 0x00100809, which is id 0x0809 and size 16.
    header = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
             static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return true;
}

// Builds the record, then reads headers ahead to see what belongs to it. On return the stream
// stands at the first header not taken, or at the few bytes left at the end.
std::unique_ptr<TBaseRecord> LoadRecord(Stream &stream, std::uint32_t header)
{
    const std::uint16_t id = HeaderId(header);
    auto record = CreateRecord(id, ReadData(stream, HeaderSize(header)));

    // The CONTINUE records after it, gathered in a loop (a chain may be long).
    std::uint32_t next = 0;
    std::uint64_t peekedAt = stream.Position();
    TBaseRecord *tail = record.get();
    while (ReadRecordHeader(stream, next) && HeaderId(next) == RecordId::Continue) {
        auto piece = std::make_unique<TContinueRecord>(ReadData(stream, HeaderSize(next)));
        TBaseRecord *added = piece.get();
        // Each piece hangs on the one before it, not on the record, so Continue() leads from piece
        // to piece. The plain pointer is taken before the move because ownership goes to the
        // chain.
        tail->AttachContinue(std::move(piece));
        tail = added;
        peekedAt = stream.Position();
    }
    // A failed header read puts the position back, while a successful one leaves it 4 bytes
    // further. Equality therefore means there is no header in next to look at.
    if (stream.Position() == peekedAt) // fewer than 4 bytes were left
        return record;

    switch (HeaderId(next)) {
    case RecordId::Table:
    case RecordId::Array:
        if (id != RecordId::Formula)
            RaiseMessage(MessageId::FileInvalid);
        // The header of the attached record is already consumed, so no seek is needed. The inner
        // call gathers that record's own CONTINUE pieces and leaves a STRING after it on the
        // stream.
        record->AttachRecord(LoadRecord(stream, next));
        break;
    case RecordId::HLinkTooltip:
        if (id != RecordId::HLink)
            RaiseMessage(MessageId::FileInvalid);
        record->AttachRecord(LoadRecord(stream, next));
        break;
    case RecordId::String:
        if (!IsFormulaBearing(id))
            RaiseMessage(MessageId::FileInvalid);
        stream.Seek(peekedAt);
        break;
    default:
        stream.Seek(peekedAt);
        break;
    }
    return record;
}

void RefuseEnciphered(Stream &stream)
{
    constexpr std::uint16_t BoundSheetId = 0x0085;
    const std::uint64_t start = stream.Position();
    std::uint32_t header = 0;
    bool enciphered = false;
    if (ReadRecordHeader(stream, header) && HeaderId(header) == RecordId::Bof) {
        // At each turn header describes the data at the current position. A size beyond the end
        // just stops the walk without an error.
        while (stream.Remaining() >= HeaderSize(header)) {
            stream.Seek(stream.Position() + HeaderSize(header));
            if (!ReadRecordHeader(stream, header))
                break;
            const std::uint16_t id = HeaderId(header);
            if (id == RecordId::FilePass) {
                enciphered = true;
                break;
            }
            if (id == BoundSheetId || id == RecordId::Eof || id == RecordId::Bof)
                break;
        }
    }
    // The position is restored before raising, so the caller finds the stream unmoved in both
    // outcomes.
    stream.Seek(start);
    if (enciphered)
        RaiseMessage(MessageId::PasswordProtected);
}

ContinuedExtent MeasureContinued(Stream &stream, std::uint32_t header)
{
    const std::uint64_t start = stream.Position();
    ContinuedExtent extent;
    std::uint64_t at = start;
    std::uint16_t size = HeaderSize(header);
    for (;;) {
        // The first comparison keeps the unsigned subtraction from wrapping when at lies past the
        // end.
        if (stream.Size() < at || stream.Size() - at < size)
            RaiseMessage(MessageId::FileInvalid);
        extent.DataSize += size;
        at += size;
        stream.Seek(at);
        std::uint32_t next = 0;
        if (!ReadRecordHeader(stream, next))
            break;
        if (HeaderId(next) != RecordId::Continue) {
            if (MustFollowAnother(HeaderId(next)))
                RaiseMessage(MessageId::FileInvalid);
            break;
        }
        // Steps over the CONTINUE header, which counts towards End but not DataSize. With 8224
        // bytes of data at position 100 and a CONTINUE of 10, DataSize is 8234 and End is 8338.
        at += 4;
        size = HeaderSize(next);
    }
    extent.End = at;
    stream.Seek(start);
    return extent;
}

std::int64_t ContinuedBytesLeft(const TBaseRecord *record, std::size_t position)
{
    // Signed arithmetic makes a position past the piece lower the count, perhaps below zero, where
    // unsigned values would wrap to a huge one.
    std::int64_t left = static_cast<std::int64_t>(record->DataSize()) - static_cast<std::int64_t>(position);
    for (const TBaseRecord *piece = record->Continue(); piece; piece = piece->Continue())
        left += piece->DataSize();
    return left;
}

void ReadContinuedBytes(const TBaseRecord *&record, std::size_t &position, std::size_t count,
                        std::uint8_t *destination)
{
    while (true) {
        if (position > record->DataSize())
            RaiseMessage(MessageId::ErrorReadingRecord);
        std::size_t left = record->DataSize() - position;
        // Moves to the next piece only while bytes are still wanted. A read that ends exactly at a
        // piece's end stays there, and ReadContinuedChars depends on that to find the option byte
        // of the next piece. Empty pieces are passed over by the loop.
        if (left == 0 && count > 0) {
            const TBaseRecord *next = record->Continue();
            if (!next)
                RaiseMessage(MessageId::ErrorReadingRecord);
            record = next;
            position = 0;
            continue;
        }
        const std::size_t n = left < count ? left : count;
        if (destination && n > 0) {
            std::copy_n(record->Data().data() + position, n, destination);
            destination += n;
        }
        position += n;
        count -= n;
        if (count == 0)
            return;
    }
}

void ReadContinuedChars(const TBaseRecord *&record, std::size_t &position, std::string &shortText,
                        std::size_t charCount, std::size_t &charsRead, std::uint8_t &optionFlags, bool &wide,
                        std::u16string &wideText)
{
    while (charsRead < charCount) {
        if (position > record->DataSize())
            RaiseMessage(MessageId::ErrorReadingRecord);
        if (position == record->DataSize()) {
            const TBaseRecord *next = record->Continue();
            // An empty piece is refused here, unlike in ReadContinuedBytes, because it lacks the
            // option byte.
            if (!next || next->DataSize() == 0)
                RaiseMessage(MessageId::ErrorReadingRecord);
            record = next;
            optionFlags = record->Data()[0];
            position = 1;
            if ((optionFlags & 1) && !wide) {
                wideText.assign(shortText.begin(), shortText.end());
                // Overwrites the assigned values by way of unsigned bytes. Where char is signed,
                // 0xE9 would otherwise have become 0xFFE9 instead of 0x00E9.
                for (std::size_t i = 0; i < shortText.size(); ++i)
                    wideText[i] = static_cast<std::uint8_t>(shortText[i]);
                shortText.clear();
                wide = true;
            }
            // Going round again covers a piece that holds nothing but its option byte: position 1
            // is then already its end.
            continue;
        }
        // The width belongs to the piece, not to the string. An 8-bit piece after a 16-bit one is
        // read by single bytes but still goes into wideText.
        const std::size_t charSize = (optionFlags & 1) ? 2 : 1;
        // Rounds down to whole characters: 5 bytes of 16-bit text give 2, and the odd byte raises
        // on the next turn if more characters are wanted.
        const std::size_t available = (record->DataSize() - position) / charSize;
        if (available == 0) {
            // Half a 16-bit character at the end of a piece: the data is cut.
            RaiseMessage(MessageId::ErrorReadingRecord);
        }
        const std::size_t wanted = charCount - charsRead;
        const std::size_t n = available < wanted ? available : wanted;
        const std::uint8_t *bytes = record->Data().data() + position;
        if (charSize == 2) {
            for (std::size_t i = 0; i < n; ++i)
                wideText.push_back(static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
        } else if (wide) {
            for (std::size_t i = 0; i < n; ++i)
                wideText.push_back(bytes[i]);
        } else {
            shortText.append(reinterpret_cast<const char *>(bytes), n);
        }
        position += n * charSize;
        charsRead += n;
    }
}

RecordStreamContents ReadRecordStream(Stream &stream)
{
    RecordStreamContents contents;
    std::uint32_t header = 0;
    while (true) {
        const std::uint64_t start = stream.Position();
        // The zero header has been consumed by now, so the seek puts its four bytes back for the
        // tail. An id of 0 with a size other than 0 is still loaded as a record.
        if (!ReadRecordHeader(stream, header) || header == 0) {
            stream.Seek(start);
            break;
        }
        contents.Records.push_back(LoadRecord(stream, header));
    }
    const std::uint64_t left = stream.Remaining();
    contents.Tail.resize(static_cast<std::size_t>(left));
    if (left > 0)
        stream.Read(contents.Tail.data(), contents.Tail.size());
    return contents;
}

void WriteRecordStream(const RecordStreamContents &contents, Stream &stream)
{
    for (const auto &record : contents.Records)
        record->SaveVerbatim(stream);
    WriteExactly(stream, contents.Tail.data(), contents.Tail.size());
}

} // namespace spreadsheet
