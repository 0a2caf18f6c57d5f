// OBJ and TXO client data.
#include "spreadsheet/drawing/ClientData.h"

#include "spreadsheet/biff/BiffStrings.h"
#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/Stream.h"

namespace spreadsheet {

namespace {

// Loads, edits, copies and saves the records attached to a drawn object: TMsObj keeps an OBJ
// record with an optional chart or picture record, TTXO a text record whose characters and runs
// sit in CONTINUE records. Each load first clears the object, then takes over the record it is
// given and sets aside the CONTINUE records it has no use for. TakeDrawingContinuation collects
// those after a load when they hold Escher bytes; saving and cloning leave them out. Row, column
// and sheet moves reach only the chart.
constexpr std::uint16_t ImDataId = 0x007F;
constexpr std::size_t MaxContinueData = MaxRecordDataSize; // 8,224

// Takes over a record that already is a TObjRecord as it stands; any other kind is rebuilt as one
// from its id and data, with its CONTINUE chain moved along.
std::unique_ptr<TObjRecord> ObjFrom(std::unique_ptr<TBaseRecord> record)
{
    if (!record)
        RaiseMessage(MessageId::FileInvalid);
    if (auto *obj = dynamic_cast<TObjRecord *>(record.get())) {
        record.release();
        return std::unique_ptr<TObjRecord>(obj);
    }
    auto obj = std::make_unique<TObjRecord>(record->Id(), record->Data());
    if (record->Continue())
        obj->AttachContinue(std::unique_ptr<TContinueRecord>(
            static_cast<TContinueRecord *>(record->TakeContinue().release())));
    return obj;
}

} // namespace

// Builds the first sub-record in 22 bytes, a 4-byte head and 0x12 = 18 bytes of data: type at 4,
// id at 6, options at 8. The tail must be whole sub-records, as the 4 zero bytes after it end the
// list.
std::unique_ptr<TMsObj> TMsObj::NewObject(std::uint16_t objectType, std::uint16_t options,
                                          const std::vector<std::uint8_t> &tail, std::uint16_t &maxObjId)
{
    std::vector<std::uint8_t> data(22, 0);
    SetWord(data, 0, 0x0015);
    SetWord(data, 2, 0x12);
    SetWord(data, 4, objectType);
    SetWord(data, 8, options);
    data.insert(data.end(), tail.begin(), tail.end());
    data.insert(data.end(), 4, 0); // end sub-record
    auto object = std::make_unique<TMsObj>();
    object->obj_ = std::make_unique<TObjRecord>(0x005D, std::move(data));
    // The id is set last, since SetObjectId works on obj_; the raised counter goes back to the
    // caller for the next object.
    std::int32_t id = maxObjId;
    object->ArrangeId(id);
    maxObjId = static_cast<std::uint16_t>(id);
    return object;
}

// TMsObj

std::unique_ptr<TMsObj> TMsObj::CreateForPicture(std::uint16_t &maxObjId)
{
    return NewObject(ObjectType::Picture, 0x6011, {0x07, 0, 2, 0, 0xFF, 0xFF, 0x08, 0, 2, 0, 1, 0}, maxObjId);
}

std::unique_ptr<TMsObj> TMsObj::CreateForComment(std::uint16_t &maxObjId)
{
    std::vector<std::uint8_t> note{0x0D, 0,    0x16, 0,    0x00, 0x12, 0x23, 0x8C, 0x6C,
                                   0x50, 0x8B, 0x4D, 0xA8, 0xC5, 0x7B, 0x64, 0xFF, 0xA8,
                                   0xC5, 0xA3, 0,    0,    0x10, 0,    0,    0};
    return NewObject(ObjectType::Comment, 0x4011, note, maxObjId);
}

std::int32_t TMsObj::ObjectId() const
{
    return obj_ && obj_->ObjectType() != 0 && obj_->DataSize() >= 8 ? GetWord(obj_->Data(), 6) : 0;
}

// Leaves the record unchanged unless it begins with sub-record 0x15 and has at least 8 bytes; the
// id is stored in 16 bits.
void TMsObj::SetObjectId(std::int32_t id)
{
    if (obj_ && obj_->FirstSubRecordType() == 0x15 && obj_->DataSize() >= 8)
        SetWord(obj_->Data(), 6, static_cast<std::uint16_t>(id));
}

void TMsObj::ArrangeId(std::int32_t &maxObjId)
{
    // Raised before use: a counter at 7 gives this object id 8 and stays at 8.
    ++maxObjId;
    SetObjectId(maxObjId);
}

std::uint16_t TMsObj::ObjType() const
{
    return obj_ ? obj_->ObjectType() : 0;
}

void TMsObj::Clear()
{
    asideContinues_.clear();
    obj_.reset();
    chart_.reset();
    imData_.reset();
    embeddedOle_ = false;
}

// Copies each held record except the CONTINUE records set aside; an object with embedded OLE data
// raises instead.
std::unique_ptr<TBaseClientData> TMsObj::Clone() const
{
    if (embeddedOle_)
        RaiseMessage(MessageId::CantCopyOleObjects);
    auto copy = std::make_unique<TMsObj>();
    if (obj_)
        copy->obj_ = std::unique_ptr<TObjRecord>(static_cast<TObjRecord *>(obj_->Clone().release()));
    if (chart_) {
        copy->chart_ = std::make_unique<TChartRecordList>();
        copy->chart_->CopyFrom(*chart_);
    }
    if (imData_)
        copy->imData_ = imData_->Clone();
    return copy;
}

void TMsObj::Scan()
{
    // Sub-records: type, length, data; a type 0 ends the list.
    const auto &data = obj_->Data();
    std::size_t at = 0;
    // Four bytes must be left for a type and a length. A length that runs past the data just ends
    // the walk; a first sub-record of length 18 puts the next at 22.
    while (at + 4 <= data.size()) {
        const std::uint16_t type = GetWord(data, at), length = GetWord(data, at + 2);
        if (type == 0)
            break;
        if (type == 0x0009)
            embeddedOle_ = true;
        at += 4 + length;
    }
}

void TMsObj::LoadFromStream(Stream &stream, std::unique_ptr<TBaseRecord> first)
{
    Clear();
    obj_ = ObjFrom(std::move(first));
    if (obj_->ObjectType() == ObjectType::Chart) {
        std::uint32_t header;
        // A chart object must be followed by its substream; its BOF is loaded here because the
        // list expects one already read.
        if (!ReadRecordHeader(stream, header) || HeaderId(header) != RecordId::Bof)
            RaiseMessage(MessageId::FileInvalid);
        chart_ = std::make_unique<TChartRecordList>();
        chart_->LoadFromStream(stream, LoadRecord(stream, header));
    } else if (obj_->ObjectType() == ObjectType::Picture) {
        std::uint32_t header;
        // The picture data is optional, so the header is read to see what follows. For another
        // record the 4 header bytes are given back, and the caller's next read finds it whole.
        if (ReadRecordHeader(stream, header)) {
            if (HeaderId(header) == ImDataId)
                imData_ = LoadRecord(stream, header);
            else
                stream.Seek(stream.Position() - 4);
        }
    }
    Scan();
    // Unlinks each piece from its successor before storing it, so the vector holds single records
    // and not a chain.
    for (auto piece = obj_->TakeContinue(); piece;) {
        auto next = piece->TakeContinue();
        asideContinues_.push_back(std::move(piece));
        piece = std::move(next);
    }
}

namespace {

// The CONTINUE records an object did not use, when they hold Escher records
// (the first begins with an Escher header): their bytes, and the records gone.
std::vector<std::uint8_t> EscherBytesOf(std::vector<std::unique_ptr<TBaseRecord>> &pieces)
{
    std::vector<std::uint8_t> bytes;
    // The word at 2 is the Escher record type, 0xF000 or above. Only the first piece is tested; if
    // it fails, the pieces stay where they are.
    if (pieces.empty() || !pieces.front() || pieces.front()->DataSize() < 8 ||
        GetWord(pieces.front()->Data(), 2) < 0xF000)
        return bytes;
    for (const auto &piece : pieces)
        if (piece)
            bytes.insert(bytes.end(), piece->Data().begin(), piece->Data().end());
    pieces.clear();
    return bytes;
}

} // namespace

std::vector<std::uint8_t> TMsObj::TakeDrawingContinuation()
{
    return EscherBytesOf(asideContinues_);
}

std::vector<std::uint8_t> TTXO::TakeDrawingContinuation()
{
    return EscherBytesOf(asideContinues_);
}

void TMsObj::SaveToStream(Stream &stream) const
{
    if (!obj_)
        RaiseMessage(MessageId::FileInvalid);
    // Written in the order LoadFromStream reads: OBJ, then picture data or chart.
    obj_->SaveToStream(stream);
    if (imData_)
        imData_->SaveToStream(stream);
    if (chart_)
        chart_->SaveToStream(stream);
}

// Counts the same three parts SaveToStream writes, so the two must change together.
std::int64_t TMsObj::TotalSize() const
{
    return (obj_ ? obj_->TotalSize() : 0) + (imData_ ? imData_->TotalSize() : 0) +
           (chart_ ? chart_->TotalSize() : 0);
}

void TMsObj::ArrangeCopy(std::int64_t rowOffset, std::int64_t columnOffset)
{
    if (chart_)
        chart_->ArrangeCopyRowsAndCols(rowOffset, columnOffset);
}

void TMsObj::ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                           std::int64_t columnCount, bool, const TSheetInfo &sheetInfo)
{
    if (chart_)
        chart_->ArrangeInsertRowsAndCols(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
}

void TMsObj::ArrangeInsertSheets(const TSheetInfo &sheetInfo)
{
    if (chart_)
        chart_->ArrangeInsertSheets(sheetInfo);
}

// TTXO

std::unique_ptr<TTXO> TTXO::CreateEmpty()
{
    auto txo = std::make_unique<TTXO>();
    txo->txo_ = TTXORecord::CreateNew();
    return txo;
}

void TTXO::Clear()
{
    asideContinues_.clear();
    txo_.reset();
}

std::unique_ptr<TBaseClientData> TTXO::Clone() const
{
    auto copy = std::make_unique<TTXO>();
    if (txo_)
        copy->txo_ = std::unique_ptr<TTXORecord>(static_cast<TTXORecord *>(txo_->Clone().release()));
    return copy;
}

std::u16string TTXO::GetText(TRTFRunList *runs) const
{
    if (runs)
        runs->clear();
    if (!txo_ || txo_->DataSize() < 14 || !txo_->Continue())
        return {};
    const std::size_t length = GetWord(txo_->Data(), 10);
    const std::size_t runBytes = GetWord(txo_->Data(), 12);
    if (length == 0)
        return {};
    // Characters: each CONTINUE piece starts with its option byte.
    const TBaseRecord *piece = txo_->Continue();
    std::u16string text;
    while (text.size() < length) {
        if (!piece || piece->DataSize() < 1)
            RaiseMessage(MessageId::ErrorReadingRecord);
        const bool wide = piece->Data()[0] & 1;
        const std::size_t width = wide ? 2 : 1;
        // The option byte is not text: a 21-byte piece holds 20 narrow or 10 wide characters. The
        // width may differ from piece to piece.
        const std::size_t available = (piece->DataSize() - 1u) / width;
        const std::size_t take = std::min(available, length - text.size());
        for (std::size_t i = 0; i < take; ++i)
            text.push_back(wide ? GetWord(piece->Data(), 1 + 2 * i) : piece->Data()[1 + i]);
        if (take == 0)
            RaiseMessage(MessageId::ErrorReadingRecord);
        piece = piece->Continue();
    }
    if (runs) {
        std::vector<std::uint8_t> bytes(runBytes);
        // Runs begin in the piece after the last one that gave text, never in the rest of that
        // piece.
        const TBaseRecord *at = piece;
        std::size_t position = 0;
        if (runBytes > 0) {
            if (!at || ContinuedBytesLeft(at, 0) < static_cast<std::int64_t>(runBytes))
                RaiseMessage(MessageId::ErrorReadingRecord);
            ReadContinuedBytes(at, position, runBytes, bytes.data());
        }
        // Each run takes 8 bytes, of which the first two words are kept; 16 run bytes give two
        // runs.
        for (std::size_t i = 0; i + 8 <= runBytes; i += 8)
            runs->push_back({GetWord(bytes, i), GetWord(bytes, i + 2)});
    }
    return text;
}

void TTXO::SetAside()
{
    if (!txo_)
        return;
    const std::size_t length = txo_->DataSize() >= 14 ? GetWord(txo_->Data(), 10) : 0;
    const std::size_t runBytes = txo_->DataSize() >= 14 ? GetWord(txo_->Data(), 12) : 0;
    // Walk the pieces the text and runs take; the rest goes aside.
    TBaseRecord *keepLast = nullptr;
    // Follows the same walk as GetText but only counts: keepLast ends on the last piece in use.
    // Without text it stays null and the whole chain goes aside.
    if (length > 0) {
        std::size_t chars = 0;
        TBaseRecord *piece = txo_->Continue();
        while (piece && chars < length) {
            const std::size_t width = piece->DataSize() > 0 && (piece->Data()[0] & 1) ? 2 : 1;
            chars += piece->DataSize() > 0 ? (piece->DataSize() - 1u) / width : 0;
            keepLast = piece;
            piece = piece->Continue();
        }
        std::size_t bytes = 0;
        while (piece && bytes < runBytes) {
            bytes += piece->DataSize();
            keepLast = piece;
            piece = piece->Continue();
        }
    }
    std::unique_ptr<TBaseRecord> rest = keepLast ? keepLast->TakeContinue() : txo_->TakeContinue();
    while (rest) {
        auto next = rest->TakeContinue();
        asideContinues_.push_back(std::move(rest));
        rest = std::move(next);
    }
}

// The stream is not read: the CONTINUE records already hang on the record passed in.
void TTXO::LoadFromStream(Stream &, std::unique_ptr<TBaseRecord> first)
{
    Clear();
    if (!first)
        RaiseMessage(MessageId::FileInvalid);
    if (auto *txo = dynamic_cast<TTXORecord *>(first.get())) {
        first.release();
        txo_.reset(txo);
    } else {
        txo_ = std::make_unique<TTXORecord>(first->Id(), first->Data());
        if (first->Continue())
            txo_->AttachContinue(std::unique_ptr<TContinueRecord>(
                static_cast<TContinueRecord *>(first->TakeContinue().release())));
    }
    SetAside();
}

void TTXO::SetText(const std::u16string &text)
{
    if (!txo_)
        txo_ = TTXORecord::CreateNew();
    if (txo_->DataSize() < 14)
        txo_->Data().resize(18, 0);
    SetWord(txo_->Data(), 10, static_cast<std::uint16_t>(text.size()));
    // 16 bytes are the two runs appended at the end; an empty text has none.
    SetWord(txo_->Data(), 12, text.empty() ? 0 : 16);
    // Drops the old text and runs; new pieces would otherwise be appended behind them.
    txo_->TakeContinue();
    asideContinues_.clear();
    if (text.empty())
        return;
    const bool wide = IsWide(text);
    const std::size_t width = wide ? 2 : 1;
    // One byte of each piece goes to the option byte, leaving 8,223 narrow or 4,111 wide
    // characters; 10,000 narrow ones split into 8,223 and 1,777.
    const std::size_t perPiece = (MaxContinueData - 1) / width;
    for (std::size_t start = 0; start < text.size(); start += perPiece) {
        const std::size_t n = std::min(perPiece, text.size() - start);
        std::vector<std::uint8_t> piece(1 + n * width, 0);
        piece[0] = wide ? 1 : 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (wide)
                SetWord(piece, 1 + 2 * i, text[start + i]);
            else
                piece[1 + i] = static_cast<std::uint8_t>(text[start + i]);
        }
        txo_->AppendContinue(std::make_unique<TContinueRecord>(std::move(piece)));
    }
    // Two runs: the first at character 0 with font 0, the second at the text's length, closing the
    // list.
    std::vector<std::uint8_t> runs(16, 0);
    SetWord(runs, 8, static_cast<std::uint16_t>(text.size()));
    txo_->AppendContinue(std::make_unique<TContinueRecord>(std::move(runs)));
}

void TTXO::SaveToStream(Stream &stream) const
{
    // An object without a record writes nothing and counts 0 bytes, where TMsObj raises on saving.
    if (txo_)
        txo_->SaveToStream(stream);
}

std::int64_t TTXO::TotalSize() const
{
    return txo_ ? txo_->TotalSize() : 0;
}

} // namespace spreadsheet
