// Text cells: LABELSST and LABEL.
#include "spreadsheet/biff/TLabelSSTRecord.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/TExcelString.h"
#include "spreadsheet/biff/TSST.h"
#include "spreadsheet/core/EngineMessages.h"

namespace spreadsheet {

namespace {

// Ties text cells to counted entries of a shared string table. AttachToSST, AttachEntry and
// SetRichValue give a record its entry, Clone takes a further reference for the copy, and the
// destructor releases the one held. A negative entry_ means there is no entry, and SST() gives
// null once the table's token has expired. In memory entry_ identifies the string; the index in
// the data is read on attaching and refreshed on saving. A LABEL cell instead carries its text in
// its own data.
std::vector<std::uint8_t> RequireSize(std::uint16_t id, std::vector<std::uint8_t> data)
{
    if (data.size() < 10)
        RaiseMessage(MessageId::InvalidRecordId, {std::int64_t{id}});
    return data;
}

} // namespace

TLabelSSTRecord::TLabelSSTRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, RequireSize(id, std::move(data)))
{
}

std::unique_ptr<TLabelSSTRecord> TLabelSSTRecord::CreateNew(std::uint16_t row, std::uint16_t column,
                                                            std::uint16_t xf, TSST &sst)
{
    // Six bytes of cell header plus a four-byte string index, the size RequireSize demands. The
    // index stays zero until a save with an entry fills it in.
    std::vector<std::uint8_t> data(10, 0);
    SetWord(data, 0, row);
    SetWord(data, 2, column);
    SetWord(data, 4, xf);
    auto record = std::make_unique<TLabelSSTRecord>(RecordId::LabelSst, std::move(data));
    record->Bind(sst);
    return record;
}

TLabelSSTRecord::~TLabelSSTRecord()
{
    if (TSST *sst = SST(); sst && entry_ >= 0)
        sst->Release(static_cast<std::uint32_t>(entry_));
}

TSST *TLabelSSTRecord::SST() const
{
    const auto token = sst_.lock();
    return token ? *token : nullptr;
}

void TLabelSSTRecord::Bind(TSST &sst)
{
    sst_ = sst.LifeToken();
}

std::uint32_t TLabelSSTRecord::SSTIndex() const
{
    return GetLongWord(Data(), 6);
}

void TLabelSSTRecord::AttachToSST(TSST &sst)
{
    const std::uint32_t index = SSTIndex();
    // Tested before anything changes, so a bad index raises with the record still attached as it
    // was.
    if (index >= sst.Count())
        RaiseMessage(MessageId::FileInvalid);
    // Has to come before Bind, which replaces the only link to the previous table.
    if (TSST *previous = SST(); previous && entry_ >= 0)
        previous->Release(static_cast<std::uint32_t>(entry_));
    Bind(sst);
    entry_ = sst.Item(index);
    sst.AddRef(static_cast<std::uint32_t>(entry_));
}

void TLabelSSTRecord::AttachEntry(std::uint32_t entry)
{
    TSST *sst = SST();
    if (!sst)
        RaiseMessage(MessageId::LogicalError);
    // Taking the new reference first means that attaching the entry already held never gives up
    // its last reference in between.
    sst->AddRef(entry);
    if (entry_ >= 0)
        sst->Release(static_cast<std::uint32_t>(entry_));
    entry_ = entry;
}

Variant TLabelSSTRecord::GetValue() const
{
    const TSST *sst = SST();
    if (!sst || entry_ < 0)
        return std::u16string();
    return sst->Text(static_cast<std::uint32_t>(entry_));
}

TRTFRunList TLabelSSTRecord::GetRuns() const
{
    const TSST *sst = SST();
    if (!sst || entry_ < 0)
        return {};
    return sst->Runs(static_cast<std::uint32_t>(entry_));
}

void TLabelSSTRecord::SetRichValue(const std::u16string &text, const TRTFRunList &runs)
{
    TSST *sst = SST();
    if (!sst)
        RaiseMessage(MessageId::LogicalError);
    const std::size_t index = sst->AddString(text, runs);
    // The old entry is released only at the end, so if AddString raises, the cell keeps its old
    // text.
    const std::int64_t previous = entry_;
    entry_ = sst->Item(index);
    if (previous >= 0)
        sst->Release(static_cast<std::uint32_t>(previous));
}

void TLabelSSTRecord::SetValue(const Variant &value)
{
    const auto *text = std::get_if<std::u16string>(&value);
    if (!text)
        RaiseMessage(MessageId::InvalidCellValue, {std::string()});
    SetRichValue(*text, {});
}

std::unique_ptr<TBaseRecord> TLabelSSTRecord::Clone() const
{
    auto copy = TBaseRecord::Clone();
    auto &label = static_cast<TLabelSSTRecord &>(*copy);
    label.sst_ = sst_;
    label.entry_ = entry_;
    // Both records release the entry when destroyed, so the copy needs a reference of its own.
    if (TSST *sst = SST(); sst && entry_ >= 0)
        sst->AddRef(static_cast<std::uint32_t>(entry_));
    return copy;
}

void TLabelSSTRecord::SaveToStream(Stream &stream) const
{
    // The table must be saved before its cells, or SavedIndex reports places from an earlier save.
    if (const TSST *sst = SST(); sst && entry_ >= 0) {
        // The index is the entry's place at the table's last save; the record's
        // bytes are otherwise written as they are.
        auto &self = const_cast<TLabelSSTRecord &>(*this);
        SetLongWord(self.Data(), 6, sst->SavedIndex(static_cast<std::uint32_t>(entry_)));
    }
    TCellRecord::SaveToStream(stream);
}

Variant TLabelRecord::GetValue() const
{
    const TBaseRecord *record = this;
    // The text follows the row, column and XF words, two bytes each.
    std::size_t offset = 6;
    return TExcelString(2, record, offset).Value();
}

} // namespace spreadsheet
