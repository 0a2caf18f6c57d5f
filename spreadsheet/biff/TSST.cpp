// The shared-string table.
#include "spreadsheet/biff/TSST.h"

#include "spreadsheet/biff/BiffStrings.h"
#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TBaseRecord.h"
#include "spreadsheet/biff/TSSTRecord.h"
#include "spreadsheet/core/BlockPool.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/Stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace spreadsheet {

namespace {

constexpr std::size_t RefCountAt = 0;
constexpr std::size_t SavedIndexAt = 4;

std::uint32_t StringsPerBucket(std::size_t count)
{
    const std::size_t perBucket = count / 128 + 1;
    return static_cast<std::uint32_t>(perBucket < 8 ? 8 : perBucket);
}

std::size_t BucketCount(std::size_t count)
{
    return count == 0 ? 0 : (count - 1) / StringsPerBucket(count) + 1;
}

// Unchecked little-endian access to the table's own entries, which the table
// packed itself.
inline std::uint16_t Word16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t Word32(const std::uint8_t *p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void PutWord32(std::uint8_t *p, std::uint32_t value)
{
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
    p[3] = static_cast<std::uint8_t>(value >> 24);
}

// The size of a packed string (16-bit count first) from its header.
inline std::size_t PackedSize(const std::uint8_t *p)
{
    const std::uint8_t options = p[2];
    std::size_t size = 3 + (static_cast<std::size_t>(Word16(p)) << (options & StringOption::Wide));
    std::size_t at = 3;
    if (options & StringOption::RichText) {
        size += 2 + 4 * static_cast<std::size_t>(Word16(p + at));
        at += 2;
    }
    if (options & StringOption::FarEast)
        size += 4 + Word32(p + at);
    return size;
}

// The pieces of an SST record and its CONTINUE records, in order, as read
// into records.
class RecordPieces
{
public:
    explicit RecordPieces(const TBaseRecord &record) : piece_(&record) {}
    const std::uint8_t *Data() const { return piece_->Data().data(); }
    std::size_t Size() const { return piece_->DataSize(); }
    // Steps to the next piece; false at the end of the chain.
    bool Next()
    {
        const TBaseRecord *next = piece_->Continue();
        if (!next)
            return false;
        piece_ = next;
        return true;
    }

private:
    const TBaseRecord *piece_;
};

// The same pieces straight from the stream, which holds them where it can (a
// table of a few megabytes is then never copied whole); the chain has been
// measured, so every piece is there.
class StreamPieces
{
public:
    StreamPieces(Stream &stream, std::uint16_t size) : stream_(stream) { Take(size); }
    const std::uint8_t *Data() const { return data_; }
    std::size_t Size() const { return size_; }
    bool Next()
    {
        std::uint32_t header = 0;
        const std::uint64_t at = stream_.Position();
        if (!ReadRecordHeader(stream_, header) || HeaderId(header) != RecordId::Continue) {
            stream_.Seek(at);
            return false;
        }
        Take(HeaderSize(header));
        return true;
    }

private:
    void Take(std::uint16_t size)
    {
        size_ = size;
        data_ = stream_.Peek(size);
        if (data_) {
            stream_.Seek(stream_.Position() + size);
            return;
        }
        copy_.resize(size);
        if (stream_.Read(copy_.data(), size) != size)
            RaiseMessage(MessageId::FileInvalid);
        data_ = copy_.data();
    }

    Stream &stream_;
    const std::uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
    std::vector<std::uint8_t> copy_;
};

// The strings of an SST record and its CONTINUE records, read in order. A
// piece that ends inside a string's characters is followed by one that opens
// with an option byte giving the width of the characters it holds.
template <class Pieces> class SstReader
{
public:
    // The pieces start at the SST's data, whose total size is dataSize.
    SstReader(Pieces &pieces, std::uint64_t dataSize) : pieces_(pieces), position_(8), left_(dataSize - 8) {}

    // Appends the next string to packed, in the table's form: the count, the
    // option byte, the run count and far-east size, the characters all of one
    // width, the runs and the far-east data.
    void Next(std::vector<std::uint8_t> &packed)
    {
        packed.clear();
        std::uint8_t header[4];
        Bytes(header, 3);
        const std::uint16_t count = Word16(header);
        std::uint8_t options = header[2];
        packed.insert(packed.end(), header, header + 3);
        std::uint16_t runs = 0;
        std::uint32_t farEast = 0;
        if (options & StringOption::RichText) {
            Bytes(header, 2);
            runs = Word16(header);
            packed.insert(packed.end(), header, header + 2);
        }
        if (options & StringOption::FarEast) {
            Bytes(header, 4);
            farEast = Word32(header);
            packed.insert(packed.end(), header, header + 4);
        }
        const std::size_t charsAt = packed.size();
        bool wide = options & StringOption::Wide;
        std::uint8_t pieceFlags = options;
        std::size_t read = 0;
        while (read < count) {
            const std::size_t size = pieces_.Size();
            if (position_ == size) {
                if (!pieces_.Next() || pieces_.Size() == 0)
                    RaiseMessage(MessageId::ErrorReadingRecord);
                pieceFlags = pieces_.Data()[0];
                position_ = 1;
                --left_;
                if ((pieceFlags & StringOption::Wide) && !wide) {
                    // Widen what was read so far.
                    packed.resize(charsAt + 2 * read);
                    for (std::size_t i = read; i-- > 0;) {
                        packed[charsAt + 2 * i] = packed[charsAt + i];
                        packed[charsAt + 2 * i + 1] = 0;
                    }
                    wide = true;
                }
                continue;
            }
            const std::size_t charSize = (pieceFlags & StringOption::Wide) ? 2 : 1;
            const std::size_t available = (size - position_) / charSize;
            if (available == 0) // half a 16-bit character at the end of a piece: the data is cut
                RaiseMessage(MessageId::ErrorReadingRecord);
            const std::size_t n = std::min<std::size_t>(available, count - read);
            const std::uint8_t *bytes = pieces_.Data() + position_;
            if (charSize == 2 || !wide) {
                packed.insert(packed.end(), bytes, bytes + n * charSize);
            } else {
                for (std::size_t i = 0; i < n; ++i) {
                    packed.push_back(bytes[i]);
                    packed.push_back(0);
                }
            }
            position_ += n * charSize;
            left_ -= n * charSize;
            read += n;
        }
        if (wide)
            packed[2] = static_cast<std::uint8_t>(options | StringOption::Wide);
        // Runs and far-east data are sized by the file: they must be there
        // before anything is made for them.
        const std::uint64_t tail = 4ull * runs + farEast;
        if (left_ < tail)
            RaiseMessage(MessageId::ErrorReadingRecord);
        const std::size_t at = packed.size();
        packed.resize(at + static_cast<std::size_t>(tail));
        Bytes(packed.data() + at, static_cast<std::size_t>(tail));
    }

private:
    // Bytes that may run on into the next piece (with no option byte).
    void Bytes(std::uint8_t *destination, std::size_t count)
    {
        while (count > 0) {
            const std::size_t size = pieces_.Size();
            if (position_ == size) {
                if (!pieces_.Next())
                    RaiseMessage(MessageId::ErrorReadingRecord);
                position_ = 0;
                continue;
            }
            const std::size_t n = std::min(count, size - position_);
            std::memcpy(destination, pieces_.Data() + position_, n);
            destination += n;
            position_ += n;
            left_ -= n;
            count -= n;
        }
    }

    Pieces &pieces_;
    std::size_t position_;
    std::uint64_t left_; // bytes from the position to the end of the chain
};

} // namespace

TSST::TSST(std::size_t bufferStep)
    : self_(std::make_shared<TSST *>(this)), bufferStep_(bufferStep == 0 ? 1 : bufferStep)
{
    capacity_ = std::min<std::size_t>(bufferStep_, 0x10000);
    buffer_.reset(static_cast<std::uint8_t *>(std::malloc(capacity_)));
    if (!buffer_)
        throw std::bad_alloc();
}

TSST::~TSST()
{
    // The large blocks serve the next workbook.
    BlockPool::Give(buffer_.release(), capacity_);
    BlockPool::Give(index_.release(), indexBytes_);
}

void TSST::Free::operator()(std::uint8_t *bytes) const
{
    std::free(bytes);
}

void TSST::Reserve(std::size_t bytes)
{
    // Grow before anything is packed: the buffer always holds the bytes about
    // to be written (packing first and growing afterwards would write past it).
    if (bytes > UINT32_MAX - used_)
        RaiseMessage(MessageId::LogicalError);
    if (used_ + bytes < capacity_)
        return;
    // A small table (a template's few strings) starts small and doubles; a
    // large one grows by whole steps.
    std::size_t size = capacity_;
    while (used_ + bytes >= size)
        size += std::min(bufferStep_, std::max<std::size_t>(size, 0x10000));
    void *grown = BlockPool::Grow(buffer_.get(), capacity_, size, used_);
    if (!grown)
        throw std::bad_alloc();
    buffer_.release();
    buffer_.reset(static_cast<std::uint8_t *>(grown));
}

std::size_t TSST::StringSize(std::uint32_t entry) const
{
    return PackedSize(StringAt(entry));
}

int TSST::Compare(std::uint32_t entry, const std::uint8_t *string, std::size_t size) const
{
    const std::size_t own = StringSize(entry);
    if (own != size)
        return own < size ? -1 : 1;
    return std::memcmp(StringAt(entry), string, size);
}

bool TSST::Find(const std::uint8_t *entryString, std::size_t size, std::size_t &index) const
{
    EnsureSorted();
    std::ptrdiff_t low = 0, high = static_cast<std::ptrdiff_t>(items_.size()) - 1;
    bool found = false;
    while (low <= high) {
        const std::ptrdiff_t middle = (low + high) / 2;
        const int order = Compare(items_[middle], entryString, size);
        if (order >= 0) {
            // Keep searching to the left: the result is the first equal item.
            high = middle - 1;
            found = found || order == 0;
        } else {
            low = middle + 1;
        }
    }
    index = static_cast<std::size_t>(low);
    return found;
}

std::uint32_t TSST::Hash(const std::uint8_t *bytes, std::size_t size)
{
    // Eight bytes at a time, mixed by multiplication (the strings are short).
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ size;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, size - i);
    hash = (hash ^ word) * 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 29;
    return static_cast<std::uint32_t>(hash);
}

namespace {

// A slot's tag: a byte of the hash that the slot index does not use, never 0
// (0 marks a free slot).
inline std::uint8_t TagOf(std::uint32_t hash)
{
    const auto tag = static_cast<std::uint8_t>(hash >> 24);
    return tag == 0 ? 1 : tag;
}

} // namespace

std::uint8_t *TSST::IndexBlock(std::size_t bytes) const
{
    if (bytes > indexBytes_) {
        // Grown in place where the system can: the pages already touched serve
        // again, and what they held is not needed.
        void *grown = BlockPool::Grow(index_.get(), indexBytes_, bytes, 0);
        if (!grown)
            throw std::bad_alloc();
        index_.release();
        index_.reset(static_cast<std::uint8_t *>(grown));
    }
    return index_.get();
}

void TSST::IndexItem(std::uint32_t hash, std::size_t position)
{
    std::uint8_t *tags = Tags();
    std::uint32_t *slots = Slots();
    const std::size_t mask = slotCount_ - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask)
        if (tags[slot] == 0) {
            tags[slot] = TagOf(hash);
            slots[slot] = static_cast<std::uint32_t>(position);
            return;
        }
}

std::int64_t TSST::FindHashed(const std::uint8_t *packed, std::size_t size, std::uint32_t hash)
{
    // At most half the slots in use, so that probes stay short; made again
    // with a quarter in use.
    if (!indexed_ || slotCount_ < 2 * (items_.size() + 1)) {
        std::size_t slots = 64;
        while (slots < 4 * (items_.size() + 1))
            slots *= 2;
        IndexBlock(slots * (1 + sizeof(std::uint32_t)));
        slotCount_ = slots;
        std::memset(Tags(), 0, slots);
        // The items go in a batch at a time: each batch's slots are asked
        // for before any is written, so that the waits for memory overlap.
        constexpr std::size_t Batch = 64;
        std::uint32_t hashes[Batch];
        const std::size_t mask = slots - 1;
        for (std::size_t first = 0; first < items_.size(); first += Batch) {
            const std::size_t count = std::min(Batch, items_.size() - first);
            for (std::size_t k = 0; k < count; ++k) {
                const std::uint32_t entry = items_[first + k];
                hashes[k] = Hash(StringAt(entry), StringSize(entry));
                __builtin_prefetch(Tags() + (hashes[k] & mask), 1);
                __builtin_prefetch(Slots() + (hashes[k] & mask), 1);
            }
            for (std::size_t k = 0; k < count; ++k)
                IndexItem(hashes[k], first + k);
        }
        indexed_ = true;
    }
    // The tags, a byte a slot, are searched first: a new string is known to
    // be new without a look at the slots, which are four times as large.
    const std::uint8_t *tags = Tags();
    const std::uint32_t *slots = Slots();
    const std::size_t mask = slotCount_ - 1;
    const std::uint8_t tag = TagOf(hash);
    for (std::size_t slot = hash & mask; tags[slot] != 0; slot = (slot + 1) & mask) {
        if (tags[slot] != tag)
            continue;
        const std::size_t position = slots[slot];
        if (Compare(items_[position], packed, size) == 0)
            return std::int64_t(position);
    }
    return -1;
}

std::uint32_t TSST::AppendEntry(const std::uint8_t *packed, std::size_t size)
{
    Reserve(EntryHeaderSize + size);
    const auto entry = static_cast<std::uint32_t>(used_);
    std::memset(buffer_.get() + used_, 0, EntryHeaderSize);
    std::memcpy(buffer_.get() + used_ + EntryHeaderSize, packed, size);
    used_ += EntryHeaderSize + size;
    return entry;
}

std::size_t TSST::AddString(const std::u16string &text, const TRTFRunList &runs)
{
    if (text.size() > 0xFFFF || runs.size() > 0xFFFF)
        RaiseMessage(MessageId::InvalidStringRecord);
    const bool wide = IsWide(text);
    std::vector<std::uint8_t> &packed = packed_;
    const std::size_t size = 3 + (runs.empty() ? 0 : 2) + text.size() * (wide ? 2 : 1) + 4 * runs.size();
    packed.resize(size);
    std::uint8_t *p = packed.data();
    *p++ = static_cast<std::uint8_t>(text.size());
    *p++ = static_cast<std::uint8_t>(text.size() >> 8);
    *p++ = static_cast<std::uint8_t>((wide ? StringOption::Wide : 0) |
                                     (runs.empty() ? 0 : StringOption::RichText));
    if (!runs.empty()) {
        *p++ = static_cast<std::uint8_t>(runs.size());
        *p++ = static_cast<std::uint8_t>(runs.size() >> 8);
    }
    if (wide) {
        for (char16_t c : text) {
            *p++ = static_cast<std::uint8_t>(c);
            *p++ = static_cast<std::uint8_t>(c >> 8);
        }
    } else {
        for (char16_t c : text)
            *p++ = static_cast<std::uint8_t>(c);
    }
    for (const TRTFRun &run : runs) {
        *p++ = static_cast<std::uint8_t>(run.FirstChar);
        *p++ = static_cast<std::uint8_t>(run.FirstChar >> 8);
        *p++ = static_cast<std::uint8_t>(run.FontIndex);
        *p++ = static_cast<std::uint8_t>(run.FontIndex >> 8);
    }

    const std::uint32_t hash = Hash(packed.data(), packed.size());
    if (const std::int64_t found = FindHashed(packed.data(), packed.size(), hash); found >= 0) {
        AddRef(items_[std::size_t(found)]);
        return std::size_t(found);
    }
    const std::uint32_t entry = AppendEntry(packed.data(), packed.size());
    items_.push_back(entry);
    sorted_ = false;
    IndexItem(hash, items_.size() - 1);
    PutWord32(buffer_.get() + entry + RefCountAt, 1);
    return items_.size() - 1;
}

template <class Pieces> void TSST::LoadStrings(Pieces &pieces, std::uint32_t count, std::uint64_t dataSize)
{
    // Every string takes at least 3 bytes: a count claiming more strings than
    // the data can hold fails while reading, before memory is reserved for it.
    const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(count, dataSize / 3));
    items_.reserve(items_.size() + most);
    // Room for every string as it stands, and for its characters widened:
    // what is not written is never touched.
    if (most > 0)
        Reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
            EntryHeaderSize * std::uint64_t(most) + 2 * dataSize, UINT32_MAX - used_ - 1)));
    SstReader<Pieces> reader(pieces, dataSize);
    for (std::uint32_t i = 0; i < count; ++i) {
        reader.Next(packed_);
        items_.push_back(AppendEntry(packed_.data(), packed_.size()));
    }
    sorted_ = false;
    indexed_ = false;
}

void TSST::LoadFromSSTRecord(const TSSTRecord &record)
{
    RecordPieces pieces(record);
    LoadStrings(pieces, record.Count(), static_cast<std::uint64_t>(record.TotalSizeNoHeaders()));
}

void TSST::LoadFromStream(Stream &stream, std::uint32_t header)
{
    // Checked whole first, as a record read with its chain is: a file cut
    // short or out of order is refused before any string is taken from it.
    const ContinuedExtent extent = MeasureContinued(stream, header);
    if (HeaderSize(header) < 8)
        RaiseMessage(MessageId::FileInvalid);
    StreamPieces pieces(stream, HeaderSize(header));
    LoadStrings(pieces, GetLongWord(std::span(pieces.Data(), pieces.Size()), 4), extent.DataSize);
    stream.Seek(extent.End);
}

void TSST::Sort()
{
    EnsureSorted();
}

void TSST::EnsureSorted() const
{
    if (sorted_)
        return;
    sorted_ = true;
    indexed_ = false;
    // By size, then by the bytes; the first sixteen bytes, read as two
    // big-endian numbers, decide most comparisons without touching the
    // strings, and equal strings keep the order they came in, which is the
    // order of their entries (the table only ever appends entries, and no
    // step reorders equal strings).
    struct Key
    {
        std::uint64_t High;
        std::uint64_t Low;
        std::uint32_t Size;
        std::uint32_t Entry;
    };
    constexpr std::size_t Prefix = 16;
    const std::size_t count = items_.size();
    Key *keys = reinterpret_cast<Key *>(IndexBlock(count * sizeof(Key)));
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t *p = StringAt(items_[i]);
        const std::size_t size = PackedSize(p);
        std::uint64_t high = 0, low = 0;
        for (std::size_t b = 0; b < 8; ++b)
            high = high << 8 | (b < size ? p[b] : 0);
        for (std::size_t b = 8; b < Prefix; ++b)
            low = low << 8 | (b < size ? p[b] : 0);
        keys[i] = {high, low, static_cast<std::uint32_t>(size), items_[i]};
    }
    std::sort(keys, keys + count, [this](const Key &a, const Key &b) {
        if (a.Size != b.Size)
            return a.Size < b.Size;
        if (a.High != b.High)
            return a.High < b.High;
        if (a.Low != b.Low)
            return a.Low < b.Low;
        if (a.Size > Prefix) {
            const int order =
                std::memcmp(StringAt(a.Entry) + Prefix, StringAt(b.Entry) + Prefix, a.Size - Prefix);
            if (order != 0)
                return order < 0;
        }
        return a.Entry < b.Entry;
    });
    for (std::size_t i = 0; i < count; ++i)
        items_[i] = keys[i].Entry;
}

void TSST::DropUnused()
{
    EnsureSorted();
    indexed_ = false;
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [this](std::uint32_t entry) { return RefCount(entry) == 0; }),
                 items_.end());
}

void TSST::AddRef(std::uint32_t entry)
{
    const std::uint32_t count = RefCount(entry);
    if (count == UINT32_MAX)
        RaiseMessage(MessageId::LogicalError);
    PutWord32(buffer_.get() + entry + RefCountAt, count + 1);
}

void TSST::Release(std::uint32_t entry)
{
    const std::uint32_t count = RefCount(entry);
    if (count > 0)
        PutWord32(buffer_.get() + entry + RefCountAt, count - 1);
}

std::uint32_t TSST::RefCount(std::uint32_t entry) const
{
    if (std::size_t(entry) + EntryHeaderSize > used_)
        RaiseMessage(MessageId::ErrorReadingRecord);
    return Word32(buffer_.get() + entry + RefCountAt);
}
std::uint32_t TSST::SavedIndex(std::uint32_t entry) const
{
    return GetLongWord(std::span(buffer_.get(), used_), entry + SavedIndexAt);
}

std::uint32_t TSST::SavedStreamPosition(std::uint32_t entry) const
{
    const std::uint32_t index = SavedIndex(entry);
    return index < savedPositions_.size() ? savedPositions_[index] : 0;
}

std::uint16_t TSST::SavedRecordOffset(std::uint32_t entry) const
{
    const std::uint32_t index = SavedIndex(entry);
    return index < savedOffsets_.size() ? savedOffsets_[index] : 0;
}

std::u16string TSST::Text(std::uint32_t entry) const
{
    if (std::size_t(entry) + EntryHeaderSize + 3 > used_)
        RaiseMessage(MessageId::ErrorReadingRecord);
    const std::uint8_t *p = StringAt(entry);
    const std::uint16_t length = Word16(p);
    const std::uint8_t options = p[2];
    const std::uint8_t *chars =
        p + 3 + ((options & StringOption::RichText) ? 2 : 0) + ((options & StringOption::FarEast) ? 4 : 0);
    std::u16string text(length, u'\0');
    if (options & StringOption::Wide) {
        for (std::size_t i = 0; i < length; ++i)
            text[i] = static_cast<char16_t>(chars[2 * i] | chars[2 * i + 1] << 8);
    } else {
        for (std::size_t i = 0; i < length; ++i)
            text[i] = chars[i];
    }
    return text;
}

TRTFRunList TSST::Runs(std::uint32_t entry) const
{
    const std::span<const std::uint8_t> data(buffer_.get(), used_);
    const std::size_t at = entry + EntryHeaderSize;
    const std::uint8_t options = GetByte(data, at + 2);
    TRTFRunList runs;
    if (!(options & StringOption::RichText))
        return runs;
    const std::uint16_t count = GetWord(data, at + 3);
    const std::size_t header = 5 + ((options & StringOption::FarEast) ? 4 : 0);
    const std::size_t runsAt =
        at + header + (static_cast<std::size_t>(GetWord(data, at)) << (options & StringOption::Wide));
    for (std::uint16_t i = 0; i < count; ++i)
        runs.push_back({GetWord(data, runsAt + 4 * i), GetWord(data, runsAt + 4 * i + 2)});
    return runs;
}

// The record being filled while the table is written: one SST or CONTINUE
// record of at most 8,228 bytes with its header.
struct TSST::Writer
{
    Stream *stream;
    std::uint8_t buffer[MaxRecordBytes];
    std::size_t position = 0;
    std::uint64_t recordStart = 0;
    std::int64_t total = 0;

    std::size_t Free() const { return MaxRecordBytes - position; }

    void Begin(std::uint16_t id)
    {
        buffer[0] = static_cast<std::uint8_t>(id);
        buffer[1] = static_cast<std::uint8_t>(id >> 8);
        buffer[4] = buffer[5] = 0;
        position = 4;
    }

    void End()
    {
        const std::size_t size = position - 4;
        buffer[2] = static_cast<std::uint8_t>(size);
        buffer[3] = static_cast<std::uint8_t>(size >> 8);
        if (stream)
            WriteExactly(*stream, buffer, position);
        total += static_cast<std::int64_t>(position);
        recordStart += position;
    }

    void Put(std::uint8_t byte) { buffer[position++] = byte; }
};

std::int64_t TSST::Write(Stream *stream, std::uint32_t *positions, std::uint16_t *offsets) const
{
    // Written in the table's order, so that a saved file saved again gives
    // the same bytes.
    EnsureSorted();
    // The total of the references goes into the header; a count of the size
    // only does not need it.
    std::uint64_t references = 0;
    if (stream)
        for (const std::uint32_t entry : items_)
            references += RefCount(entry);

    auto writer = std::make_unique<Writer>();
    Writer &w = *writer;
    w.stream = stream;
    w.recordStart = stream ? stream->Position() : 0;
    w.Begin(RecordId::Sst);
    const auto put32 = [&w](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w.Put(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(static_cast<std::uint32_t>(std::min<std::uint64_t>(references, UINT32_MAX)));
    put32(static_cast<std::uint32_t>(items_.size()));

    const std::span<const std::uint8_t> data(buffer_.get(), used_);
    for (std::size_t item = 0; item < items_.size(); ++item) {
        const std::uint32_t entry = items_[item];
        if (w.Free() < MinFreeForString) {
            w.End();
            w.Begin(RecordId::Continue);
        }
        if (positions) {
            // Where the string is written, for EXTSST.
            positions[item] = static_cast<std::uint32_t>(w.recordStart + w.position);
            offsets[item] = static_cast<std::uint16_t>(w.position);
        }
        std::size_t at = entry + EntryHeaderSize;
        const std::uint8_t *header = data.data() + at;
        const std::uint16_t length = Word16(header);
        const std::uint8_t options = header[2];
        const std::uint16_t runCount = (options & StringOption::RichText) ? Word16(header + 3) : 0;
        const std::size_t headerSize =
            3 + ((options & StringOption::RichText) ? 2 : 0) + ((options & StringOption::FarEast) ? 4 : 0);
        const std::uint32_t farEast = (options & StringOption::FarEast) ? Word32(header + headerSize - 4) : 0;
        std::size_t optionAt = w.position + 2;
        std::memcpy(w.buffer + w.position, data.data() + at, headerSize);
        w.position += headerSize;
        at += headerSize;

        const bool wide = options & StringOption::Wide;
        const std::size_t charSize = wide ? 2 : 1;
        if (static_cast<std::size_t>(length) * charSize + 4ull * runCount + farEast > used_ - at)
            RaiseMessage(MessageId::LogicalError);
        std::size_t remaining = length;
        while (remaining > 0) {
            const std::size_t free = w.Free();
            std::size_t fit8 = std::min(remaining, free);
            const std::size_t fit16 = std::min(remaining, free / 2);
            if (wide) {
                for (std::size_t i = 0; i < fit8; ++i)
                    if (data[at + 2 * i + 1] != 0) {
                        fit8 = i;
                        break;
                    }
            }
            if (fit8 < fit16) {
                if (stream)
                    std::memcpy(w.buffer + w.position, data.data() + at, 2 * fit16);
                w.position += 2 * fit16;
                at += 2 * fit16;
                w.buffer[optionAt] |= StringOption::Wide;
                remaining -= fit16;
            } else {
                if (!stream) {
                    w.position += fit8;
                } else if (!wide) {
                    std::memcpy(w.buffer + w.position, data.data() + at, fit8);
                    w.position += fit8;
                } else {
                    for (std::size_t i = 0; i < fit8; ++i)
                        w.Put(data[at + i * charSize]);
                }
                at += fit8 * charSize;
                w.buffer[optionAt] &= static_cast<std::uint8_t>(~StringOption::Wide);
                remaining -= fit8;
            }
            if (remaining > 0) {
                // The characters go on in a CONTINUE whose first byte announces
                // the width of the next piece.
                w.End();
                w.Begin(RecordId::Continue);
                optionAt = w.position;
                w.Put(0);
            }
        }

        // Runs and far-east data follow in pieces of whole runs, with no option byte.
        std::size_t tail = 4ull * runCount + farEast;
        while (tail > 0) {
            const std::size_t piece = w.Free() / 4 * 4;
            if (piece == 0) {
                w.End();
                w.Begin(RecordId::Continue);
                continue;
            }
            const std::size_t n = std::min(tail, piece);
            if (stream)
                std::memcpy(w.buffer + w.position, data.data() + at, n);
            w.position += n;
            at += n;
            tail -= n;
            if (tail > 0) {
                w.End();
                w.Begin(RecordId::Continue);
            }
        }
    }
    w.End();
    return w.total;
}

std::int64_t TSST::ExtSSTSize() const
{
    return 6 + 8 * static_cast<std::int64_t>(BucketCount(items_.size()));
}

std::int64_t TSST::TotalSize() const
{
    return Write(nullptr) + ExtSSTSize();
}

void TSST::SaveToStream(Stream &stream)
{
    // Every entry is referenced: the workbook drops the unused ones first.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (RefCount(items_[i]) == 0)
            RaiseMessage(MessageId::LogicalError);
        PutWord32(buffer_.get() + items_[i] + SavedIndexAt, static_cast<std::uint32_t>(i));
    }
    savedPositions_.resize(items_.size());
    savedOffsets_.resize(items_.size());
    Write(&stream, savedPositions_.data(), savedOffsets_.data());
    const std::size_t perBucket = StringsPerBucket(items_.size());
    const std::size_t buckets = BucketCount(items_.size());
    std::vector<std::uint8_t> record(4 + 2 + 8 * buckets, 0);
    SetWord(record, 0, RecordId::ExtSst);
    SetWord(record, 2, static_cast<std::uint16_t>(record.size() - 4));
    SetWord(record, 4, static_cast<std::uint16_t>(perBucket));
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::uint32_t entry = items_[b * perBucket];
        SetLongWord(record, 6 + 8 * b, SavedStreamPosition(entry));
        SetWord(record, 6 + 8 * b + 4, SavedRecordOffset(entry));
    }
    WriteExactly(stream, record.data(), record.size());
}

} // namespace spreadsheet
