// Raw-record sheets: load to EOF, keep, write back.
#include "spreadsheet/workbook/TRecordSheet.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TIgnoreRecord.h"
#include "spreadsheet/biff/TLabelSSTRecord.h"
#include "spreadsheet/biff/WorkbookRecords.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/drawing/ChartRecords.h"

namespace spreadsheet {

namespace {

// Reads a sheet record by record up to its EOF and keeps most records in one flat list in the
// order read. The BOF, EOF and code name go to the base class instead, so saving writes the BOF,
// the list, the code name and the EOF in turn. Embedded substreams are read by recursion into the
// same list. The base class also points at some of the listed records, so a copy has to find its
// own again.
constexpr std::uint16_t DimensionsId = 0x0200;
constexpr std::uint16_t CodeNameId = 0x01BA;

std::unique_ptr<TBaseRecord> NextRecord(Stream &stream)
{
    std::uint32_t header = 0;
    // A stream that yields no further header is refused, so the loading loops end only at an EOF
    // record or with an error.
    if (!ReadRecordHeader(stream, header))
        RaiseMessage(MessageId::FileInvalid);
    return LoadRecord(stream, header);
}

} // namespace

void TRecordSheet::Clear()
{
    // The base goes first: it drops the remembered pointers while the records they point to still
    // exist.
    TSheet::Clear();
    records_.Clear();
}

std::int64_t TRecordSheet::TotalSize() const
{
    // Has to count what SaveToStream writes: the frame gives the BOF, EOF and code name, the list
    // the rest.
    return FrameSize() + records_.TotalSize();
}

// Reads one substream whose BOF is already in the list, up to and including its own EOF, which
// stays an ordinary list entry.
void TRecordSheet::LoadEmbedded(Stream &stream, TSST &sst)
{
    for (;;) {
        std::unique_ptr<TBaseRecord> record = NextRecord(stream);
        if (auto *label = dynamic_cast<TLabelSSTRecord *>(record.get()))
            label->AttachToSST(sst);
        // The id is taken now because record is null once it has been moved into the list.
        const std::uint16_t id = record->Id();
        if (dynamic_cast<TIgnoreRecord *>(record.get()))
            continue;
        records_.Add(std::move(record));
        // Each level consumes its own EOF: for BOF a, BOF b, EOF b, EOF a, the inner call returns
        // at EOF b and this loop goes on to EOF a.
        if (id == RecordId::Bof)
            LoadEmbedded(stream, sst);
        else if (id == RecordId::Eof)
            return;
    }
}

void TRecordSheet::LoadFromStream(Stream &stream, std::unique_ptr<TBOFRecord> first, TSST &sst)
{
    Clear();
    for (;;) {
        std::unique_ptr<TBaseRecord> record = NextRecord(stream);
        Remember(record.get());
        if (auto *label = dynamic_cast<TLabelSSTRecord *>(record.get()))
            label->AttachToSST(sst);
        const std::uint16_t id = record->Id();
        if (id == RecordId::Bof) {
            // Only a sheet constructed with embeddedAllowed, such as a chart, may contain another
            // BOF.
            if (!embeddedAllowed_)
                RaiseMessage(MessageId::FileInvalid);
            records_.Add(std::move(record));
            LoadEmbedded(stream, sst);
            continue;
        }
        if (dynamic_cast<TIgnoreRecord *>(record.get()))
            continue;
        if (id == DimensionsId) {
            ReadDimensions(*record);
            continue;
        }
        if (auto *eof = dynamic_cast<TEOFRecord *>(record.get())) {
            // eof and record point to the same object, so record must give it up before SetEOF
            // takes it; otherwise it would be deleted twice.
            record.release();
            SetEOF(std::unique_ptr<TEOFRecord>(eof));
            break;
        }
        if (id == CodeNameId) {
            TakeCodeName(std::move(record));
            continue;
        }
        records_.Add(std::move(record));
    }
    // Stored only after the EOF was reached, so a load that fails midway never sets the new BOF.
    SetBOF(std::move(first));
}

void TRecordSheet::SaveToStream(Stream &stream) const
{
    CheckLoaded();
    BOFRecord()->SaveToStream(stream);
    records_.SaveToStream(stream);
    SaveCodeNameAndEof(stream);
}

void TRecordSheet::RelinkRecords()
{
    ForgetAll();
    for (std::size_t i = 0; i < records_.Count(); ++i)
        if (records_.Item(i))
            Remember(records_.Item(i));
}

void TRecordSheet::CopyTo(TRecordSheet &copy) const
{
    CopyFrameTo(copy);
    copy.records_.CopyFrom(records_);
    // CopyFrameTo leaves the remembered pointers out, so they are looked up in the copy's own
    // list.
    copy.RelinkRecords();
}

void TZuzChart::ArrangeInsert(std::int32_t rowPosition, std::int32_t rowCount, std::int32_t columnPosition,
                              std::int32_t columnCount, const TSheetInfo &sheetInfo)
{
    TBaseRecordList &records = Records();
    // The flat list also holds the records of embedded substreams, so their references are
    // adjusted in the same pass.
    for (std::size_t i = 0; i < records.Count(); ++i)
        if (auto *ai = dynamic_cast<TChartAIRecord *>(records.Item(i)))
            ai->ArrangeInsert(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
}

std::unique_ptr<TSheet> TZuzChart::Clone() const
{
    auto copy = std::make_unique<TZuzChart>(Globals());
    CopyTo(*copy);
    return copy;
}

std::unique_ptr<TSheet> TZuzUnsupportedSheet::Clone() const
{
    auto copy = std::make_unique<TZuzUnsupportedSheet>(Globals());
    CopyTo(*copy);
    return copy;
}

} // namespace spreadsheet
