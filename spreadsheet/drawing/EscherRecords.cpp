// Escher records, and reading and writing their trees.
#include "spreadsheet/drawing/EscherRecords.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/Stream.h"
#include "spreadsheet/drawing/ClientData.h"

#include <algorithm>
#include <deque>

namespace spreadsheet {

namespace {

constexpr std::uint16_t ObjId = 0x005D;
constexpr std::uint16_t TxoId = 0x01B6;
// Containers nest a few levels deep; anything far deeper is damage.
constexpr int MaxDepth = 64;

// Joins a record and its CONTINUE chain into one byte run, so the reader never has to care where
// an Escher record was cut between them. The bytes are copied, so the source record may be freed
// afterwards.
std::vector<std::uint8_t> Concatenated(const TBaseRecord &record)
{
    std::vector<std::uint8_t> bytes;
    for (const TBaseRecord *piece = &record; piece; piece = piece->Continue())
        bytes.insert(bytes.end(), piece->Data().begin(), piece->Data().end());
    return bytes;
}

// The Escher bytes of consecutive BIFF records, and, in a sheet, the OBJ and
// TXO records of the client data records read from them.
class PieceReader
{
public:
    // The first record is copied into bytes_ here. The stream must already stand just after that
    // record and its CONTINUE chain, because the next header is read from there.
    PieceReader(Stream &stream, const TBaseRecord &first, std::uint16_t pieceId)
        : stream_(stream), pieceId_(pieceId), bytes_(Concatenated(first))
    {
    }
    bool Exhausted() const { return position_ == bytes_.size(); }
    // What can still come: the rest of this piece and of the stream.
    std::uint64_t Available() const { return bytes_.size() - position_ + stream_.Remaining(); }
    // Fills the whole request or raises, crossing pieces as needed. With 3 bytes left and 8
    // wanted, it copies 3, fetches the next piece and copies 5 from that. A count of 0 leaves the
    // stream untouched, and an empty piece just makes the loop fetch another.
    void Read(std::uint8_t *destination, std::size_t count)
    {
        while (count > 0) {
            if (Exhausted())
                Next();
            const std::size_t take = std::min(count, bytes_.size() - position_);
            std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), take, destination);
            destination += take;
            position_ += take;
            count -= take;
        }
    }
    // A client data record whose OBJ or TXO follows the piece that holds it.
    // Excel ends a piece with each client data record; other writers put
    // several in one piece, their objects after it in the same order.
    void Expect(TEscherClientDataRecord &record) { pending_.push_back(&record); }
    // The objects of the client data records read so far, from the stream.
    // Drawing bytes found in CONTINUE records after an object, instead of in
    // a new piece, become the piece; the objects still expected then come
    // after it.
    void LoadObjects()
    {
        while (!pending_.empty()) {
            TEscherClientDataRecord &record = *pending_.front();
            pending_.pop_front();
            // Client data is followed by an OBJ record, a client text box by a TXO; a different
            // record at this point raises, since pairing depends purely on order.
            const std::uint16_t wanted = record.Id() == EscherId::ClientData ? ObjId : TxoId;
            std::uint32_t header;
            if (!ReadRecordHeader(stream_, header))
                RaiseMessage(MessageId::FileInvalid);
            if (HeaderId(header) != wanted)
                RaiseMessage(MessageId::UnsupportedDrawingRecord);
            std::unique_ptr<TBaseClientData> client;
            if (wanted == ObjId)
                client = std::make_unique<TMsObj>();
            else
                client = std::make_unique<TTXO>();
            client->LoadFromStream(stream_, LoadRecord(stream_, header));
            // Taken before the client is moved into the record, as the local pointer is null
            // afterwards.
            std::vector<std::uint8_t> continued = client->TakeDrawingContinuation();
            record.SetClientData(std::move(client));
            if (!continued.empty()) {
                // During parsing this replaces a piece that Next found used up, so no unread bytes
                // are lost. Records still in pending_ stay queued and are served when the new
                // bytes run out.
                bytes_ = std::move(continued);
                position_ = 0;
                return;
            }
        }
    }

private:
    void Next()
    {
        // The objects stand in the stream between this piece and the next one, so they have to be
        // consumed before another piece header can be read.
        LoadObjects();
        // An object's CONTINUE records may have refilled bytes_; reading a further header now
        // would skip those bytes.
        if (!Exhausted())
            return;
        std::uint32_t header;
        if (!ReadRecordHeader(stream_, header) || HeaderId(header) != pieceId_)
            RaiseMessage(MessageId::FileInvalid);
        // bytes_ gets its own copy because the loaded record is a temporary that ends with this
        // statement.
        bytes_ = Concatenated(*LoadRecord(stream_, header));
        position_ = 0;
    }
    Stream &stream_;
    std::uint16_t pieceId_;
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    // Non-owning, in reading order. The records belong to the tree being built; moving their
    // unique_ptr into a parent leaves their address unchanged, so the pointers hold until the
    // object is attached.
    std::deque<TEscherClientDataRecord *> pending_;
};

// One instance is passed by reference through the whole recursion, so the counts cover the entire
// tree: a second BStore container raises even under another parent.
struct LoadState
{
    bool sheet;
    int bstores = 0, dggs = 0, dgs = 0, solvers = 0;
};

// The containers of the format, which some writers mark with a version other
// than 15; any other record marked 15 is a container too.
bool IsContainer(std::uint16_t pre, std::uint16_t id)
{
    // The low four bits of pre are the version. A record with pre 0x0000 and id 0xF004 is
    // therefore still read as a container, by its id.
    return (pre & 15) == 15 || (id >= EscherId::DggContainer && id <= EscherId::SolverContainer);
}

// Picks the class by id, so later code can reach typed accessors with a cast. The BSE and client
// anchor constructors check their minimum size and raise on short data.
std::unique_ptr<TEscherRecord> MakeData(std::uint16_t pre, std::uint16_t id, std::vector<std::uint8_t> data)
{
    switch (id) {
    case EscherId::BSE: return std::make_unique<TEscherBSERecord>(pre, id, std::move(data));
    case EscherId::Opt: return std::make_unique<TEscherOPTRecord>(pre, id, std::move(data));
    case EscherId::ClientAnchor: return std::make_unique<TEscherClientAnchorRecord>(pre, id, std::move(data));
    case EscherId::ClientData:
    case EscherId::ClientTextbox: return std::make_unique<TEscherClientDataRecord>(pre, id, std::move(data));
    default: return std::make_unique<TEscherDataRecord>(pre, id, std::move(data));
    }
}

// Reads one record and, for a container, its children by recursion. The caller sets the parent
// through Add, so a record has none while it is being parsed.
std::unique_ptr<TEscherRecord> Parse(PieceReader &reader, LoadState &state, int depth)
{
    if (depth > MaxDepth)
        RaiseMessage(MessageId::ErrorLoadingEscher);
    std::uint8_t header[8];
    reader.Read(header, 8);
    // Header fields are little-endian: bytes 0F 00 02 F0 give pre 0x000F and id 0xF002. The next
    // four bytes are the length, without these 8.
    const std::uint16_t pre = static_cast<std::uint16_t>(header[0] | header[1] << 8);
    const std::uint16_t id = static_cast<std::uint16_t>(header[2] | header[3] << 8);
    const std::uint32_t length = GetLongWord(std::span<const std::uint8_t>(header, 8), 4);
    // Checked before the data vector is sized, so a damaged length cannot ask for gigabytes. This
    // is an upper bound, since the stream's remainder also counts BIFF headers and unrelated
    // records.
    if (length > reader.Available())
        RaiseMessage(MessageId::ErrorLoadingEscher);
    if (id == EscherId::AlignRule)
        RaiseMessage(MessageId::NotImplementedRecord, {std::string("Align Rule")});
    const auto once = [](int &count, MessageId message) {
        if (++count > 1)
            RaiseMessage(message);
    };
    switch (id) {
    case EscherId::BStoreContainer: once(state.bstores, MessageId::DuplicatedBStore); break;
    case EscherId::Dgg: once(state.dggs, MessageId::DuplicatedDgg); break;
    case EscherId::Dg: once(state.dgs, MessageId::DuplicatedDg); break;
    case EscherId::SolverContainer: once(state.solvers, MessageId::DuplicatedSolverContainer); break;
    default: break;
    }

    std::unique_ptr<TEscherRecord> record;
    if (IsContainer(pre, id)) {
        auto container = std::make_unique<TEscherContainerRecord>(pre, id);
        // Counts children with their 8-byte headers. A length of 40 is met by children of 16 and
        // 24 bytes; a last child that overshoots leaves loaded above length and raises below. A
        // length of 0 gives an empty container.
        std::uint64_t loaded = 0;
        while (loaded < length) {
            auto child = Parse(reader, state, depth + 1);
            loaded += static_cast<std::uint64_t>(child->TotalSizeNoSplit());
            container->Add(std::move(child));
        }
        if (loaded != length)
            RaiseMessage(MessageId::ErrorLoadingEscher);
        record = std::move(container);
    } else {
        std::vector<std::uint8_t> data(length);
        reader.Read(data.data(), data.size());
        record = MakeData(pre, id, std::move(data));
    }
    record->AfterCreate();

    if (state.sheet && (id == EscherId::ClientData || id == EscherId::ClientTextbox)) {
        // The cast fails when such an id carries version 15, because the record was then built as
        // a container, which cannot hold an object.
        auto *client = dynamic_cast<TEscherClientDataRecord *>(record.get());
        if (!client)
            RaiseMessage(MessageId::ErrorLoadingEscher);
        // The object is merely queued here, so ClientData() stays null until the reader runs out
        // of the current piece or the load finishes.
        reader.Expect(*client);
    }
    return record;
}

// Escher bytes cut into BIFF records.
class PieceWriter
{
public:
    // A null stream makes a counting pass: the same splitting is done and total_ grows, but
    // nothing is written.
    PieceWriter(Stream *stream, std::uint16_t pieceId, bool sheet)
        : stream_(stream), pieceId_(pieceId), sheet_(sheet)
    {
    }
    void Bytes(const std::uint8_t *bytes, std::size_t count)
    {
        buffer_.insert(buffer_.end(), bytes, bytes + count);
    }
    // Cuts the buffer into records of at most MaxRecordDataSize bytes. With the 8,224 limit,
    // 10,000 buffered bytes become records of 8,224 and 1,776, adding 10,008 to the total with
    // their 4-byte headers. An empty buffer produces no record.
    void Flush()
    {
        for (std::size_t start = 0; start < buffer_.size(); start += MaxRecordDataSize) {
            const std::size_t n = std::min(MaxRecordDataSize, buffer_.size() - start);
            // In a sheet each flush begins a new pieceId record, as an object record has come
            // between. Elsewhere just the first record of the tree has that id, and the rest are
            // CONTINUE.
            const bool opens = start == 0 && (sheet_ || first_);
            const std::uint16_t id = opens ? pieceId_ : RecordId::Continue;
            if (stream_) {
                const std::uint8_t header[4] = {std::uint8_t(id), std::uint8_t(id >> 8), std::uint8_t(n),
                                                std::uint8_t(n >> 8)};
                WriteExactly(*stream_, header, 4);
                WriteExactly(*stream_, buffer_.data() + start, n);
            }
            total_ += static_cast<std::int64_t>(4 + n);
            first_ = false;
        }
        buffer_.clear();
    }
    void Client(const TBaseClientData &client)
    {
        // The drawing bytes up to and including the client data record must precede its object in
        // the stream, which is the order PieceReader expects.
        Flush();
        if (stream_)
            client.SaveToStream(*stream_);
        total_ += client.TotalSize();
    }
    void Write(const TEscherRecord &record)
    {
        std::uint8_t header[8];
        // The stored length leaves out the record's own header. For a container it spans children
        // that may land in later pieces, and it excludes the BIFF headers and the OBJ or TXO
        // records between them.
        const std::uint32_t length = static_cast<std::uint32_t>(record.TotalSizeNoSplit() - 8);
        const std::uint16_t pre = record.Pre(), id = record.Id();
        header[0] = std::uint8_t(pre);
        header[1] = std::uint8_t(pre >> 8);
        header[2] = std::uint8_t(id);
        header[3] = std::uint8_t(id >> 8);
        for (int i = 0; i < 4; ++i)
            header[4 + i] = std::uint8_t(length >> (8 * i));
        Bytes(header, 8);
        if (const auto *container = dynamic_cast<const TEscherContainerRecord *>(&record)) {
            for (std::size_t i = 0; i < container->Count(); ++i)
                Write(*container->Child(i));
        } else if (const auto *data = dynamic_cast<const TEscherDataRecord *>(&record)) {
            Bytes(data->Data().data(), data->Data().size());
        }
        // Done after the record's own bytes and before its next sibling, so the sibling opens a
        // new piece. Outside a sheet the attached object is not written.
        if (sheet_)
            if (const TBaseClientData *client = record.ClientData())
                Client(*client);
    }
    std::int64_t Total() const { return total_; }

private:
    Stream *stream_;
    std::uint16_t pieceId_;
    bool sheet_;
    bool first_ = true;
    std::vector<std::uint8_t> buffer_;
    std::int64_t total_ = 0;
};

} // namespace

std::unique_ptr<TEscherRecord> TEscherDataRecord::CopyDwg() const
{
    return CopyAs<TEscherDataRecord>();
}

// Takes ownership and returns a plain pointer that is valid while the container keeps the child.
TEscherRecord *TEscherContainerRecord::Add(std::unique_ptr<TEscherRecord> child)
{
    child->SetParent(this);
    children_.push_back(std::move(child));
    return children_.back().get();
}

std::unique_ptr<TEscherRecord> TEscherContainerRecord::Extract(TEscherRecord *child)
{
    for (auto it = children_.begin(); it != children_.end(); ++it)
        if (it->get() == child) {
            // Ownership is moved out before the erase, which would otherwise destroy the child. A
            // pointer that is not a direct child changes nothing and yields null.
            auto taken = std::move(*it);
            children_.erase(it);
            taken->SetParent(nullptr);
            return taken;
        }
    return nullptr;
}

TEscherRecord *TEscherContainerRecord::Find(std::uint16_t id) const
{
    for (const auto &child : children_)
        if (child->Id() == id)
            return child.get();
    return nullptr;
}

std::int64_t TEscherContainerRecord::TotalSizeNoSplit() const
{
    // Starts with the container's own header and recurses. The size is computed on each call, so
    // edits to children need no stored length updated.
    std::int64_t total = 8;
    for (const auto &child : children_)
        total += child->TotalSizeNoSplit();
    return total;
}

std::unique_ptr<TEscherRecord> TEscherContainerRecord::CopyDwg() const
{
    auto copy = std::make_unique<TEscherContainerRecord>(Pre(), Id());
    // Going through Add makes the copied children point at the new container as parent rather than
    // the old one.
    for (const auto &child : children_)
        copy->Add(child->CopyDwg());
    return copy;
}

// BSE

TEscherBSERecord::TEscherBSERecord(std::uint16_t pre, std::uint16_t id, std::vector<std::uint8_t> data)
    : TEscherDataRecord(pre, id, std::move(data))
{
    // Guarantees that the reference count at bytes 24 to 27 exists, so its accessors do no check
    // of their own.
    if (Data().size() < 36)
        RaiseMessage(MessageId::ErrorLoadingEscher);
    // The blip header occupies bytes 36 to 43, its length the last four. The sum is 64-bit because
    // 44 + 0xFFFFFFFF would wrap to 43 in 32 bits and pass. Data of 36 to 43 bytes is accepted as
    // having no blip.
    if (Data().size() >= 44 && 44 + std::uint64_t{GetLongWord(Data(), 40)} > Data().size())
        RaiseMessage(MessageId::ErrorLoadingEscher);
}

std::uint32_t TEscherBSERecord::RefCount() const
{
    return GetLongWord(Data(), 24);
}

void TEscherBSERecord::SetRefCount(std::uint32_t count)
{
    SetLongWord(Data(), 24, count);
}

std::span<const std::uint8_t> TEscherBSERecord::BlipData() const
{
    if (Data().size() < 44)
        return {};
    // A view into the record's bytes, not a copy: it becomes invalid if the data is resized or the
    // record destroyed. Its length relies on the constructor's check.
    return std::span<const std::uint8_t>(Data()).subspan(44, GetLongWord(Data(), 40));
}

// OPT

std::vector<TEscherOPTRecord::Property> TEscherOPTRecord::Properties() const
{
    std::vector<Property> properties;
    // The instance, the upper 12 bits of pre, holds the number of entries. Each takes 6 bytes, a
    // 16-bit id and a 32-bit value, so entry 2 has its id at 12 and its value at 14.
    const std::size_t count = Instance();
    if (6 * count > Data().size())
        RaiseMessage(MessageId::ErrorLoadingEscher);
    for (std::size_t i = 0; i < count; ++i)
        properties.push_back({GetWord(Data(), 6 * i), GetLongWord(Data(), 6 * i + 2), 6 * i + 2});
    return properties;
}

std::vector<std::size_t> TEscherOPTRecord::BlipOffsets() const
{
    std::vector<std::size_t> offsets;
    for (const Property &p : Properties())
        if ((p.Id & 0x4000) && !(p.Id & 0x8000))
            offsets.push_back(p.ValueOffset);
    return offsets;
}

std::u16string TEscherOPTRecord::ShapeName() const
{
    // The shape's name, else the file name of its picture.
    std::u16string name = ComplexText(0x0380);
    // An empty shape name counts as absent, so it also falls back to the file name.
    return name.empty() ? ComplexText(0x0105) : name;
}

std::u16string TEscherOPTRecord::ComplexText(std::uint16_t number) const
{
    const auto properties = Properties();
    // Complex data follows the table in table order, so its position is found by adding up the
    // lengths before it. With three properties it starts at 18; if the first complex one has value
    // 10, the second starts at 28.
    std::size_t complex = 6 * properties.size();
    for (const Property &p : properties) {
        // The mask drops the two flag bits from the id. A property with the right number but
        // without bit 15 has no text and is passed over.
        if ((p.Id & 0x3FFF) == number && (p.Id & 0x8000)) {
            std::u16string name;
            // Reads whole 16-bit characters within both the stated length and the data. A length
            // of 7 gives at most three, and a length past the end shortens the text instead of
            // raising.
            for (std::size_t i = 0; i + 1 < p.Value && complex + i + 1 < Data().size(); i += 2) {
                const char16_t c = GetWord(Data(), complex + i);
                if (c == 0)
                    break;
                name.push_back(c);
            }
            return name;
        }
        if (p.Id & 0x8000)
            complex += p.Value;
    }
    return {};
}

std::unique_ptr<TEscherRecord> TEscherOPTRecord::CopyDwg() const
{
    auto copy = std::make_unique<TEscherOPTRecord>(Pre(), Id(), Data());
    // The pointers are shared, not the pictures; the copy neither owns them nor changes their
    // reference counts.
    copy->blips_ = blips_;
    return copy;
}

// Client anchor

TEscherClientAnchorRecord::TEscherClientAnchorRecord(std::uint16_t pre, std::uint16_t id,
                                                     std::vector<std::uint8_t> data)
    : TEscherDataRecord(pre, id, std::move(data))
{
    // Nine 16-bit words, which is what lets Word and SetWord take indexes 0 to 8 without a check
    // here.
    if (Data().size() < 18)
        RaiseMessage(MessageId::ErrorLoadingEscher);
}

std::uint16_t TEscherClientAnchorRecord::Flags() const
{
    return Word(0);
}

std::uint16_t TEscherClientAnchorRecord::Word(int index) const
{
    return GetWord(Data(), 2 * static_cast<std::size_t>(index));
}

void TEscherClientAnchorRecord::SetWord(int index, std::uint16_t value)
{
    // The qualification is needed: inside the class, the plain name finds this member and hides
    // the byte routine.
    spreadsheet::SetWord(Data(), 2 * static_cast<std::size_t>(index), value);
}

std::unique_ptr<TEscherRecord> TEscherClientAnchorRecord::CopyDwg() const
{
    auto copy = std::make_unique<TEscherClientAnchorRecord>(Pre(), Id(), Data());
    // The saved position lives outside the record bytes, so copying the data alone would lose it.
    copy->position_ = position_;
    copy->hasPosition_ = hasPosition_;
    return copy;
}

std::unique_ptr<TEscherRecord> TEscherClientDataRecord::CopyDwg() const
{
    auto copy = std::make_unique<TEscherClientDataRecord>(Pre(), Id(), Data());
    // A record without an object copies to one without. Clone raises for an embedded OLE object,
    // and the unfinished copy is then released.
    if (client_)
        copy->client_ = client_->Clone();
    return copy;
}

std::unique_ptr<TEscherRecord> LoadEscherTree(Stream &stream, const TBaseRecord &first, std::uint16_t pieceId,
                                              bool sheet)
{
    PieceReader reader(stream, first, pieceId);
    LoadState state{sheet};
    auto root = Parse(reader, state, 0);
    // No further piece is requested after the last one, so its objects are still waiting. Outside
    // a sheet nothing was queued and this does nothing.
    reader.LoadObjects();
    return root;
}

std::int64_t SaveEscherTree(Stream *stream, const TEscherRecord &root, std::uint16_t pieceId, bool sheet)
{
    PieceWriter writer(stream, pieceId, sheet);
    writer.Write(root);
    // Write leaves the bytes since the last object in the buffer, or the whole tree outside a
    // sheet; they must go out before the total is taken.
    writer.Flush();
    return writer.Total();
}

} // namespace spreadsheet
