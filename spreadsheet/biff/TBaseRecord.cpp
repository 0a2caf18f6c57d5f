// The record object: data, CONTINUE chain and attached records. Chains are
// walked in loops, not by recursion, so that a stream of a million CONTINUE
// records cannot exhaust the stack.
#include "spreadsheet/biff/TBaseRecord.h"

#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/Stream.h"

namespace spreadsheet {

// Holds one record's bytes and owns two kinds of followers: a linked chain of CONTINUE pieces and
// a list of attached records. Saving and sizing take the same path, first this record and its
// chain, then the attached records, so the counted bytes match the written ones. Cloning builds an
// object through the virtual CreateLike and then copies the followers into it. The data must fit
// the u16 size field, which is checked at construction and again at writing.
TBaseRecord::TBaseRecord(std::uint16_t id, std::vector<std::uint8_t> data) : id_(id), data_(std::move(data))
{
    if (data_.size() > 0xFFFF)
        RaiseMessage(MessageId::LogicalError);
}

TBaseRecord::~TBaseRecord()
{
    // Unlink the chain piece by piece so that its destruction does not recurse.
    std::unique_ptr<TBaseRecord> next = std::move(continue_);
    // The assignment empties the piece's own link before freeing the piece, so its destructor
    // finds no chain to follow.
    while (next)
        next = std::move(next->continue_);
}

TContinueRecord *TBaseRecord::Continue() const
{
    // The cast holds because AttachContinue, AppendContinue and CopyChainFrom put nothing but
    // TContinueRecord objects in the link.
    return static_cast<TContinueRecord *>(continue_.get());
}

void TBaseRecord::AttachContinue(std::unique_ptr<TContinueRecord> record)
{
    if (continue_)
        RaiseMessage(MessageId::MoreThanOneContinue);
    continue_ = std::move(record);
}

void TBaseRecord::AppendContinue(std::unique_ptr<TContinueRecord> record)
{
    TBaseRecord *last = this;
    while (last->continue_)
        last = last->continue_.get();
    last->continue_ = std::move(record);
}

std::unique_ptr<TContinueRecord> TBaseRecord::TakeContinue()
{
    return std::unique_ptr<TContinueRecord>(static_cast<TContinueRecord *>(continue_.release()));
}

void TBaseRecord::AttachRecord(std::unique_ptr<TBaseRecord> record)
{
    attached_.push_back(std::move(record));
}

std::unique_ptr<TBaseRecord> TBaseRecord::CreateLike(std::uint16_t id, std::vector<std::uint8_t> data) const
{
    return std::make_unique<TBaseRecord>(id, std::move(data));
}

std::unique_ptr<TBaseRecord> TContinueRecord::CreateLike(std::uint16_t, std::vector<std::uint8_t> data) const
{
    return std::make_unique<TContinueRecord>(std::move(data));
}

void TBaseRecord::CopyChainFrom(const TBaseRecord &other)
{
    TBaseRecord *tail = this;
    while (tail->continue_)
        tail = tail->continue_.get();
    for (const TBaseRecord *piece = other.continue_.get(); piece; piece = piece->continue_.get()) {
        tail->continue_ = std::make_unique<TContinueRecord>(piece->data_);
        tail = tail->continue_.get();
    }
    for (const auto &record : other.attached_)
        attached_.push_back(record->Clone());
}

std::unique_ptr<TBaseRecord> TBaseRecord::Clone() const
{
    auto copy = CreateLike(id_, data_);
    copy->CopyChainFrom(*this);
    return copy;
}

void WriteExactly(Stream &stream, const void *bytes, std::size_t count)
{
    // An empty record has no bytes to write and its data pointer may be null, so a zero count
    // skips the stream.
    if (count > 0 && stream.Write(bytes, count) != count)
        RaiseMessage(MessageId::ErrorWritingFile);
}

void TBaseRecord::WriteOwnBytes(Stream &stream) const
{
    for (const TBaseRecord *piece = this; piece; piece = piece->continue_.get()) {
        const std::size_t size = piece->data_.size();
        // Checked again because the non-const Data() lets a record grow after construction, and a
        // larger size would be cut to 16 bits in the header.
        if (size > 0xFFFF)
            RaiseMessage(MessageId::LogicalError);
        // Low byte first: id 0x0809 with 16 data bytes gives 09 08 10 00.
        const std::uint8_t header[4] = {
            static_cast<std::uint8_t>(piece->id_), static_cast<std::uint8_t>(piece->id_ >> 8),
            static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8)};
        WriteExactly(stream, header, sizeof header);
        WriteExactly(stream, piece->data_.data(), size);
    }
}

void TBaseRecord::SaveToStream(Stream &stream) const
{
    WriteOwnBytes(stream);
    for (const auto &record : attached_)
        record->SaveToStream(stream);
}

std::int64_t TBaseRecord::TotalSizeNoHeaders() const
{
    std::int64_t total = 0;
    for (const TBaseRecord *piece = this; piece; piece = piece->continue_.get())
        total += static_cast<std::int64_t>(piece->data_.size());
    return total;
}

std::int64_t TBaseRecord::TotalSize() const
{
    std::int64_t total = 0;
    // A record of 10 bytes with one CONTINUE of 6 counts 14 + 10 = 24 here, but 16 in
    // TotalSizeNoHeaders.
    for (const TBaseRecord *piece = this; piece; piece = piece->continue_.get())
        total += static_cast<std::int64_t>(piece->data_.size()) + static_cast<std::int64_t>(RecordHeaderSize);
    for (const auto &record : attached_)
        total += record->TotalSize();
    return total;
}

// Not virtual, so a class that overrides SaveToStream is still written from its stored bytes, and
// so are the attached records.
void TBaseRecord::SaveVerbatim(Stream &stream) const
{
    WriteOwnBytes(stream);
    for (const auto &record : attached_)
        record->SaveVerbatim(stream);
}

std::int64_t TBaseRecord::VerbatimSize() const
{
    std::int64_t total = 0;
    for (const TBaseRecord *piece = this; piece; piece = piece->continue_.get())
        total += static_cast<std::int64_t>(piece->data_.size()) + static_cast<std::int64_t>(RecordHeaderSize);
    for (const auto &record : attached_)
        total += record->VerbatimSize();
    return total;
}

} // namespace spreadsheet
