// What every sheet section shares: the remembered records, the code name,
// the selection flag.
#include "spreadsheet/workbook/TSheet.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/SheetRecords.h"
#include "spreadsheet/biff/WorkbookRecords.h"
#include "spreadsheet/core/Stream.h"
#include "spreadsheet/workbook/TWorkbookGlobals.h"

namespace spreadsheet {

// Keeps the state common to all sheet kinds: plain pointers to selected records, the owned code
// name and the dimensions read from the file. Loading code in derived classes feeds Remember,
// TakeCodeName and ReadDimensions, and saving ends with SaveCodeNameAndEof. The methods for
// inserting, deleting and rearranging do nothing here and are meant for overriding. Selection is
// read and set through the remembered window record.
TSheet::TSheet(TWorkbookGlobals &globals) : globals_(&globals) {}
TSheet::~TSheet() = default;

void TSheet::Clear()
{
    TBaseSection::Clear();
    ForgetAll();
    codeName_.reset();
    dimensions_ = {};
}

std::int64_t TSheet::FrameSize() const
{
    return TBaseSection::TotalSize() + (codeName_ ? codeName_->TotalSize() : 0);
}

std::int64_t TSheet::TotalSize() const
{
    return FrameSize();
}

void TSheet::InsertAndCopyRowsAndCols(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t, std::int32_t, std::int32_t, const TSheetInfo &, bool)
{
}

void TSheet::DeleteRowsAndCols(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const TSheetInfo &) {}

void TSheet::ArrangeInsert(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const TSheetInfo &) {}

void TSheet::ArrangeSheets(const TSheetInfo &) {}

// Stores the pointer without taking ownership. A later record with the same id replaces the
// earlier one, and an id outside KeptIds is passed over: 0x023E matches entry 0 and lands in the
// Window2 slot.
void TSheet::Remember(TBaseRecord *record)
{
    for (std::size_t i = 0; i < KeptIds.size(); ++i)
        if (record->Id() == KeptIds[i])
            kept_[i] = record;
}

void TSheet::TakeCodeName(std::unique_ptr<TBaseRecord> record)
{
    auto *codeName = dynamic_cast<TCodeNameRecord *>(record.get());
    // A record that was loaded as another class is rebuilt from its id and bytes, so codeName_ can
    // be used with its own type everywhere.
    if (!codeName) {
        codeName_ = std::make_unique<TCodeNameRecord>(record->Id(), record->Data());
        return;
    }
    record.release();
    codeName_.reset(codeName);
}

void TSheet::ReadDimensions(const TBaseRecord &record)
{
    const auto &data = record.Data();
    // Two four-byte rows and three two-byte words make 14 bytes; a shorter record leaves the
    // dimensions as they were.
    if (data.size() < 14)
        return;
    dimensions_ = {GetLongWord(data, 0), GetLongWord(data, 4), GetWord(data, 8), GetWord(data, 10),
                   GetWord(data, 12)};
}

// Copies the BOF, the EOF and the dimensions only. The casts rely on a clone having the class of
// its original.
void TSheet::CopyFrameTo(TSheet &copy) const
{
    if (BOFRecord())
        copy.SetBOF(std::unique_ptr<TBOFRecord>(static_cast<TBOFRecord *>(BOFRecord()->Clone().release())));
    if (EOFRecord())
        copy.SetEOF(std::unique_ptr<TEOFRecord>(static_cast<TEOFRecord *>(EOFRecord()->Clone().release())));
    copy.dimensions_ = dimensions_;
}

void TSheet::SaveCodeNameAndEof(Stream &stream) const
{
    if (codeName_)
        codeName_->SaveToStream(stream);
    EOFRecord()->SaveToStream(stream);
}

bool TSheet::Selected() const
{
    const auto *window = dynamic_cast<const TWindow2Record *>(KeptRecord(Kept::Window2));
    // Without a remembered Window2 record the sheet counts as not selected, and SetSelected has no
    // effect.
    return window && window->IsSelected();
}

void TSheet::SetSelected(bool selected)
{
    if (auto *window = dynamic_cast<TWindow2Record *>(KeptRecord(Kept::Window2)))
        window->SetSelected(selected);
}

std::u16string TSheet::CodeName() const
{
    return codeName_ ? codeName_->Name() : std::u16string();
}

void TSheet::SetCodeName(const std::u16string &name)
{
    codeName_ = TCodeNameRecord::CreateNew(name);
}

} // namespace spreadsheet
