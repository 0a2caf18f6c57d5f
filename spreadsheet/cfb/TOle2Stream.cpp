// One stream of a compound file's current storage.
#include "spreadsheet/cfb/TOle2Stream.h"

#include "spreadsheet/cfb/CompoundEntry.h"
#include "spreadsheet/cfb/CompoundName.h"
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/core/EngineMessages.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace spreadsheet {

// Moves bytes between a caller's buffer and the data of one entry in the storage's tree, with a
// position kept per stream object. The constructor picks the entry: found among the current
// storage's children in read mode, appended to them in write mode. Written bytes gather in that
// entry until the storage is closed, unless Reserve, called before the first Write, gets the
// storage to take them straight to its file. From then on the position doubles as the size and may
// only advance by writing.
TOle2Stream::TOle2Stream(TOle2Storage &storage, const std::u16string &name) : storage_(storage)
{
    CompoundEntry &parent = storage.CurrentStorage();
    CompoundEntry *existing = parent.findChild(name);
    if (storage.GetMode() == TOle2Storage::Mode::Read) {
        if (!existing || existing->isStorage())
            RaiseMessage(MessageId::FileInvalid);
        // Must come before any read: Read, Size and Bytes look only at the entry's data.
        storage.LoadLeftStream(*existing);
        entry_ = existing;
        return;
    }
    if (storage.WritingThrough())
        throw TOle2Storage::SizeUnforeseen();
    const std::string problem = CompoundName::problem(name);
    if (!problem.empty())
        throw EExcelException("Can't create the stream: " + problem);
    if (existing)
        throw EExcelException("Can't create the stream \"" + CompoundName::toUtf8(name) +
                              "\": the name is in use");
    auto created = std::make_unique<CompoundEntry>();
    created->kind = CompoundEntry::Kind::Stream;
    created->name = name;
    // The pointer stays good after the move below and when children grows, because the entry
    // itself stays where it is on the heap.
    entry_ = created.get();
    parent.children.push_back(std::move(created));
}

std::size_t TOle2Stream::Read(void *buffer, std::size_t count)
{
    const std::vector<std::uint8_t> &data = entry_->data;
    // Also keeps the subtraction below from wrapping: with 10 bytes, position 8 and count 5 give
    // 2, position 12 gives 0.
    if (count == 0 || position_ >= data.size())
        return 0;
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, data.size() - position_));
    std::memcpy(buffer, data.data() + position_, take);
    position_ += take;
    return take;
}

std::size_t TOle2Stream::Write(const void *buffer, std::size_t count)
{
    if (storage_.GetMode() != TOle2Storage::Mode::Write)
        RaiseMessage(MessageId::ErrorWritingFile);
    if (count == 0)
        return 0;
    std::vector<std::uint8_t> &data = entry_->data;
    // A version 3 compound file cannot hold a stream of 4 GiB or more.
    constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
    // Compared by subtraction so that no sum can overflow; the first test keeps limit - position_
    // from wrapping. At limit - 10, 10 bytes pass and 11 are refused.
    if (position_ > limit || count > limit - position_)
        RaiseMessage(MessageId::ErrorWritingFile);
    if (through_) {
        storage_.WriteThrough(buffer, count);
        position_ += count;
        storage_.AddWritten(count);
        return count;
    }
    const std::size_t end = static_cast<std::size_t>(position_ + count);
    const auto *bytes = static_cast<const std::uint8_t *>(buffer);
    if (position_ == data.size()) {
        // Appending, as a save does record after record: no zero-filling first.
        data.insert(data.end(), bytes, bytes + count);
    } else {
        // Grows only when the write passes the end: 4 bytes, position 6 and count 3 give 9 bytes,
        // with 4 and 5 zero. A write inside keeps the tail.
        if (end > data.size())
            data.resize(end);
        std::memcpy(data.data() + position_, buffer, count);
    }
    position_ = end;
    storage_.AddWritten(count);
    return count;
}

std::int64_t TOle2Stream::Seek(std::int64_t offset, std::uint16_t origin)
{
    std::int64_t base = 0;
    switch (origin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = static_cast<std::int64_t>(position_); break;
    case soEnd: base = static_cast<std::int64_t>(Size()); break;
    default: throw EExcelException("Invalid seek origin " + std::to_string(origin));
    }
    // Checked before adding, so the sum cannot overflow: from base 10, -10 leads to 0 and -11
    // throws. Positions past the end pass.
    if ((offset < 0 && -offset > base) ||
        (offset > 0 && offset > std::numeric_limits<std::int64_t>::max() - base))
        throw EExcelException("Seek outside the stream");
    Seek(static_cast<std::uint64_t>(base + offset));
    return base + offset;
}

void TOle2Stream::Seek(std::uint64_t position)
{
    // Bytes gone to the file stay as they are.
    if (through_ && position != position_)
        throw TOle2Storage::SizeUnforeseen();
    position_ = position;
}

std::uint64_t TOle2Stream::Size() const
{
    return through_ ? position_ : entry_->data.size();
}

const std::vector<std::uint8_t> &TOle2Stream::Bytes() const
{
    return entry_->data;
}

std::vector<std::uint8_t> TOle2Stream::TakeBytes()
{
    position_ = 0;
    // The entry stays in the tree without its bytes, so a stream opened on it later finds it
    // empty.
    return std::move(entry_->data);
}

void TOle2Stream::Reserve(std::uint64_t size)
{
    if (storage_.GetMode() != TOle2Storage::Mode::Write || size > std::numeric_limits<std::uint32_t>::max())
        return;
    // If the storage declines, the stream is held in memory and the size only saves reallocations.
    if (position_ == 0 && !through_ && storage_.BeginWriteThrough(*entry_, size)) {
        through_ = true;
        return;
    }
    if (!through_)
        entry_->data.reserve(static_cast<std::size_t>(size));
}

} // namespace spreadsheet
