// Loading and saving the globals substream and the workbook-wide operations
// on sheets, names and the palette.
#include "spreadsheet/workbook/TWorkbookGlobals.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TIgnoreRecord.h"
#include "spreadsheet/biff/TSSTRecord.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/biff/TSubListRecord.h"
#include "spreadsheet/biff/WorkbookRecords.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/Stream.h"
#include "spreadsheet/formula/NameListNames.h"
#include "spreadsheet/formula/ShiftContextFrom.h"
#include "spreadsheet/formula/TNameRecord.h"
#include "spreadsheet/workbook/TPaletteRecord.h"

#include <QString>

#include <vector>

namespace spreadsheet {

namespace {

void CheckSheet(std::int32_t index, std::int32_t count)
{
    if (index < 0 || index >= count)
        RaiseMessage(MessageId::InvalidSheetNumber,
                     {std::int64_t{index}, std::int64_t{0}, std::int64_t{count} - 1});
}

TNameRecord *NameAt(const TNameRecordList &names, std::size_t index)
{
    return dynamic_cast<TNameRecord *>(names.Item(index));
}

} // namespace

TWorkbookGlobals::TWorkbookGlobals()
{
    References.SetSheetCount([this] { return SheetCount(); });
}
TWorkbookGlobals::~TWorkbookGlobals() = default;

void TWorkbookGlobals::Clear()
{
    TBaseSection::Clear();
    // Names and cells may still hold strings: free the records that point into
    // the table before the table forgets its entries.
    OtherRecords.Clear();
    Names.Clear();
    References.Clear();
    BoundSheets.Clear();
    DrawingGroup.Clear();
    XFList.Clear();
    FontList.Clear();
    FormatList.Clear();
    window1_ = nullptr;
    rec1904_ = bookBool_ = precision_ = nullptr;
    palette_ = nullptr;
    palettePos_ = 0;
    hasMacros_ = false;
    codeName_.clear();
}

void TWorkbookGlobals::Remember(TBaseRecord *record)
{
    if (auto *window = dynamic_cast<TWindow1Record *>(record))
        window1_ = window;
    else if (auto *flag1904 = dynamic_cast<T1904Record *>(record))
        rec1904_ = flag1904;
    else if (auto *precision = dynamic_cast<TPrecisionRecord *>(record))
        precision_ = precision;
    else if (auto *bookBool = dynamic_cast<TBookBoolRecord *>(record))
        bookBool_ = bookBool;
}

void TWorkbookGlobals::LoadFromStream(Stream &stream, std::unique_ptr<TBOFRecord> first, TSST &)
{
    Clear();
    bool xfSeen = false, fontSeen = false, formatSeen = false;
    for (;;) {
        std::uint32_t header = 0;
        if (!ReadRecordHeader(stream, header))
            RaiseMessage(MessageId::FileInvalid);
        if (HeaderId(header) == RecordId::Sst) {
            // The strings go into the table as they come, without the record
            // and its chain being copied first.
            SST.LoadFromStream(stream, header);
            continue;
        }
        std::unique_ptr<TBaseRecord> record = LoadRecord(stream, header);
        const std::uint16_t id = record->Id();

        if (id == XFId && !xfSeen) {
            // A workbook without FORMAT records (only built-in number formats) still
            // needs their place, before the XFs, for the formats added to it.
            if (!formatSeen) {
                OtherRecords.Add(std::make_unique<TSubListRecord>(&FormatList));
                formatSeen = true;
            }
            OtherRecords.Add(std::make_unique<TSubListRecord>(&XFList));
            xfSeen = true;
        } else if (id == FontId && !fontSeen) {
            OtherRecords.Add(std::make_unique<TSubListRecord>(&FontList));
            fontSeen = true;
        } else if (id == FormatId && !formatSeen) {
            OtherRecords.Add(std::make_unique<TSubListRecord>(&FormatList));
            formatSeen = true;
        }
        if (id == TPaletteRecord::RecordIdPalette) {
            // The palette is kept as a palette record whatever class read it.
            record = std::make_unique<TPaletteRecord>(id, record->Data());
            palette_ = static_cast<TPaletteRecord *>(record.get());
        }
        if (id == XFId || id == StyleId)
            palettePos_ = OtherRecords.Count();
        if (dynamic_cast<TObProjRecord *>(record.get()))
            hasMacros_ = true;
        if (auto *codeName = dynamic_cast<TCodeNameRecord *>(record.get()))
            codeName_ = codeName->Name();
        if (id == RecordId::Bof)
            RaiseMessage(MessageId::FileInvalid);
        if (dynamic_cast<TIgnoreRecord *>(record.get()))
            continue;

        if (dynamic_cast<TBoundSheetRecord *>(record.get())) {
            BoundSheets.Add(std::move(record));
        } else if (dynamic_cast<TNameRecord *>(record.get()) || id == TNameRecord::RecordIdName) {
            Names.Add(std::move(record));
        } else if (id == XFId) {
            XFList.Add(std::move(record));
        } else if (id == FontId) {
            FontList.Add(std::move(record));
        } else if (id == FormatId) {
            FormatList.Add(std::move(record));
        } else if (auto *eof = dynamic_cast<TEOFRecord *>(record.get())) {
            record.release();
            SetEOF(std::unique_ptr<TEOFRecord>(eof));
            break;
        } else if (auto *sstRecord = dynamic_cast<TSSTRecord *>(record.get())) {
            SST.LoadFromSSTRecord(*sstRecord);
        } else if (auto *supBook = dynamic_cast<TSupBookRecord *>(record.get())) {
            record.release();
            References.AddSupBook(std::unique_ptr<TSupBookRecord>(supBook));
        } else if (id == ReferenceRecordId::ExternName || id == ReferenceRecordId::ExternName2) {
            References.AddExternName(std::move(record));
        } else if (id == ReferenceRecordId::ExternSheet) {
            References.LoadExternSheet(*record);
        } else if (id == DrawingGroupId) {
            DrawingGroup.LoadFromStream(stream, *record);
        } else {
            Remember(record.get());
            OtherRecords.Add(std::move(record));
        }
    }
    SetBOF(std::move(first));
}

std::int64_t TWorkbookGlobals::TotalSize() const
{
    return TBaseSection::TotalSize() + OtherRecords.TotalSize() + SST.TotalSize() + References.TotalSize() +
           BoundSheets.TotalSize() + Names.TotalSize() + DrawingGroup.TotalSize() + XFList.TotalSize() +
           FontList.TotalSize() + FormatList.TotalSize();
}

std::int64_t TWorkbookGlobals::TotalRangeSize(std::int32_t sheetIndex) const
{
    return TBaseSection::TotalSize() + OtherRecords.TotalSize() + SST.TotalSize() + References.TotalSize() +
           BoundSheets.TotalRangeSize(sheetIndex) + Names.TotalSize() + XFList.TotalSize() +
           FontList.TotalSize() + FormatList.TotalSize();
}

void TWorkbookGlobals::SaveToStream(Stream &stream) const
{
    CheckLoaded();
    BOFRecord()->SaveToStream(stream);
    OtherRecords.SaveToStream(stream);
    boundSheetsPosition_ = stream.Position();
    BoundSheets.SaveToStream(stream);
    References.SaveToStream(stream);
    Names.SaveToStream(stream);
    DrawingGroup.SaveToStream(stream);
    const_cast<TSST &>(SST).SaveToStream(stream);
    EOFRecord()->SaveToStream(stream);
}

void TWorkbookGlobals::SaveRangeToStream(Stream &stream, std::int32_t sheetIndex) const
{
    CheckLoaded();
    BOFRecord()->SaveToStream(stream);
    OtherRecords.SaveToStream(stream);
    BoundSheets.SaveRangeToStream(stream, sheetIndex);
    References.SaveToStream(stream);
    Names.SaveToStream(stream);
    const_cast<TSST &>(SST).SaveToStream(stream);
    EOFRecord()->SaveToStream(stream);
}

std::u16string TWorkbookGlobals::GetSheetName(std::int32_t index) const
{
    CheckSheet(index, SheetCount());
    return BoundSheets.BoundSheets.GetSheetName(std::size_t(index));
}

void TWorkbookGlobals::SetSheetName(std::int32_t index, const std::u16string &name)
{
    CheckSheet(index, SheetCount());
    const std::u16string clean = TSheetNameList::MakeValidSheetName(name);
    BoundSheets.SheetNames.Rename(GetSheetName(index), clean);
    BoundSheets.BoundSheets.SetSheetName(std::size_t(index), clean);
}

std::uint16_t TWorkbookGlobals::GetSheetOptionFlags(std::int32_t index) const
{
    CheckSheet(index, SheetCount());
    return BoundSheets.BoundSheets.Sheet(std::size_t(index)).OptionFlags();
}

std::uint8_t TWorkbookGlobals::GetSheetVisible(std::int32_t index) const
{
    CheckSheet(index, SheetCount());
    return BoundSheets.BoundSheets.GetVisible(std::size_t(index));
}

void TWorkbookGlobals::SetSheetVisible(std::int32_t index, std::uint8_t visibility)
{
    CheckSheet(index, SheetCount());
    BoundSheets.BoundSheets.SetVisible(std::size_t(index), visibility);
}

void TWorkbookGlobals::SetSheetOffset(std::int32_t index, std::uint32_t position)
{
    CheckSheet(index, SheetCount());
    BoundSheets.BoundSheets.Sheet(std::size_t(index)).SetStreamPosition(position);
}

void TWorkbookGlobals::InsertSheets(std::int32_t copyFrom, std::int32_t beforeSheet, std::int32_t count,
                                    const std::u16string &name, std::uint16_t optionFlags,
                                    TSheetInfo &sheetInfo)
{
    for (std::int32_t i = 0; i < count; ++i)
        BoundSheets.InsertSheet(std::size_t(beforeSheet), optionFlags, name);
    References.InsertSheets(beforeSheet, count);
    // Sheet-local names follow their sheets.
    for (std::size_t i = 0; i < Names.Count(); ++i)
        if (TNameRecord *nameRecord = NameAt(Names, i))
            nameRecord->ShiftSheet(beforeSheet, count);
    if (copyFrom < 0)
        return;
    const std::int32_t source = copyFrom + (beforeSheet <= copyFrom ? count : 0);
    // The copies of the names local to the copied sheet, and of the workbook
    // names that point into it, one set per new sheet, each local to its sheet.
    const auto sheetOf = [this](int externSheet) {
        return externSheet >= 0 && std::size_t(externSheet) < References.Count()
                   ? int(References.GetSheetOfExternSheet(externSheet))
                   : -1;
    };
    const std::size_t existing = Names.Count();
    std::vector<bool> copied(existing, false);
    for (std::size_t i = 0; i < existing; ++i)
        if (const TNameRecord *nameRecord = NameAt(Names, i))
            copied[i] = nameRecord->Sheet() == source ||
                        (nameRecord->Sheet() < 0 && nameRecord->RangeSheet(sheetOf) == source);
    for (std::int32_t copy = 0; copy < count; ++copy) {
        for (std::size_t i = 0; i < existing; ++i) {
            TNameRecord *nameRecord = NameAt(Names, i);
            if (!nameRecord || !copied[i])
                continue;
            auto clone =
                std::unique_ptr<TNameRecord>(static_cast<TNameRecord *>(nameRecord->Clone().release()));
            TSheetInfo info = sheetInfo;
            info.InsertedSheet = beforeSheet + copy;
            info.FormulaSheet = source;
            NameListNames names(Names);
            ShiftContext context = ShiftContextFrom(info, &names);
            context.TargetSheet = beforeSheet + copy;
            context.OwnSheet = source;
            clone->CopyToSheet(context);
            Names.Add(std::move(clone));
        }
    }
}

void TWorkbookGlobals::DeleteSheets(std::int32_t sheet, std::int32_t count)
{
    if (hasMacros_)
        RaiseMessage(MessageId::CantDeleteSheetWithMacros);
    for (std::int32_t i = 0; i < count && sheet < SheetCount(); ++i)
        BoundSheets.DeleteSheet(std::size_t(sheet));
    References.InsertSheets(sheet, -count);
    for (std::size_t i = Names.Count(); i-- > 0;) {
        TNameRecord *nameRecord = NameAt(Names, i);
        if (!nameRecord)
            continue;
        const int local = nameRecord->Sheet();
        if (local >= sheet && local < sheet + count)
            Names.Delete(i);
        else
            nameRecord->ShiftSheet(sheet, -count);
    }
}

void TWorkbookGlobals::InsertAndCopyRowsAndCols(std::int32_t firstRow, std::int32_t lastRow,
                                                std::int32_t destRow, std::int32_t rowCount,
                                                std::int32_t firstCol, std::int32_t lastCol,
                                                std::int32_t destCol, std::int32_t colCount,
                                                const TSheetInfo &sheetInfo)
{
    for (std::size_t i = 0; i < Names.Count(); ++i)
        if (TNameRecord *nameRecord = NameAt(Names, i))
            nameRecord->ArrangeInsert(destRow, std::int64_t(lastRow - firstRow + 1) * rowCount, destCol,
                                      std::int64_t(lastCol - firstCol + 1) * colCount, sheetInfo);
}

void TWorkbookGlobals::DeleteRowsAndCols(std::int32_t firstRow, std::int32_t rowCount, std::int32_t firstCol,
                                         std::int32_t colCount, const TSheetInfo &sheetInfo)
{
    for (std::size_t i = 0; i < Names.Count(); ++i)
        if (TNameRecord *nameRecord = NameAt(Names, i))
            nameRecord->ArrangeInsert(firstRow, -rowCount, firstCol, -colCount, sheetInfo);
}

std::int32_t TWorkbookGlobals::ActiveSheet() const
{
    return window1_ ? window1_->ActiveSheet() : 0;
}

void TWorkbookGlobals::SetActiveSheet(std::int32_t index)
{
    if (window1_)
        window1_->SetActiveSheet(std::uint16_t(index));
}

void TWorkbookGlobals::SetFirstVisibleTab(std::int32_t index)
{
    if (window1_)
        window1_->SetFirstSheetVisible(std::uint16_t(index));
}

bool TWorkbookGlobals::Dates1904() const
{
    return rec1904_ && rec1904_->Value() == 1;
}
void TWorkbookGlobals::SetDates1904(bool value)
{
    if (rec1904_)
        rec1904_->SetValue(value ? 1 : 0);
}
bool TWorkbookGlobals::PrecisionAsDisplayed() const
{
    return precision_ && precision_->Value() == 0;
}
void TWorkbookGlobals::SetPrecisionAsDisplayed(bool value)
{
    if (precision_)
        precision_->SetValue(value ? 0 : 1);
}
bool TWorkbookGlobals::BookBool() const
{
    return bookBool_ && bookBool_->Value() != 1;
}
void TWorkbookGlobals::SetBookBool(bool value)
{
    if (bookBool_)
        bookBool_->SetValue(value ? 0 : 1);
}

std::uint32_t TWorkbookGlobals::GetPaletteColor(std::int32_t index) const
{
    return palette_ ? palette_->GetColor(index) : TPaletteRecord::StandardColor(index);
}

void TWorkbookGlobals::SetPaletteColor(std::int32_t index, std::uint32_t color)
{
    if (!palette_) {
        auto palette = TPaletteRecord::CreateStandard();
        palette_ = palette.get();
        OtherRecords.Insert(std::min(palettePos_, OtherRecords.Count()), std::move(palette));
    }
    const std::int64_t before = palette_->TotalSize();
    palette_->SetColor(index, color);
    OtherRecords.AdaptSize(palette_->TotalSize() - before);
}

void TWorkbookGlobals::AddName(const std::u16string &text, std::uint16_t optionFlags, std::int32_t sheet,
                               const std::function<std::unique_ptr<TBaseRecord>(std::uint16_t)> &build)
{
    const bool valid = ValidName(text, optionFlags);
    std::unique_ptr<TBaseRecord> name = build(optionFlags);
    const QString upper = QString::fromStdU16String(text).toUpper();
    for (std::size_t i = 0; i < Names.Count(); ++i) {
        TNameRecord *existing = NameAt(Names, i);
        if (existing && existing->Sheet() == sheet && existing->GetName().toUpper() == upper) {
            Names.SetItem(i, std::move(name));
            return;
        }
    }
    if (!valid)
        RaiseMessage(MessageId::InvalidNamedRange, {QString::fromStdU16String(text).toStdString()});
    Names.Add(std::move(name));
    if (optionFlags & 0x20) {
        for (std::size_t i = OtherRecords.Count(); i-- > 0;)
            if (OtherRecords.Item(i) && OtherRecords.Item(i)->Id() == CountryId) {
                OtherRecords.Delete(i);
                break;
            }
    }
}

} // namespace spreadsheet
