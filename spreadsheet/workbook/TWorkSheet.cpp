// Worksheet load and save, the empty worksheet, and the page setup, window
// and column properties.
#include "spreadsheet/workbook/TWorkSheet.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/RecordBuilder.h"
#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/SheetRecords.h"
#include "spreadsheet/biff/TIgnoreRecord.h"
#include "spreadsheet/biff/TLabelSSTRecord.h"
#include "spreadsheet/biff/TRowRecord.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/MemoryStream.h"
#include "spreadsheet/formula/NameListNames.h"
#include "spreadsheet/formula/ShiftContextFrom.h"
#include "spreadsheet/formula/TFormulaRecord.h"
#include "spreadsheet/formula/TShrFmlaRecord.h"
#include "spreadsheet/formula/TStringRecord.h"
#include "spreadsheet/sheet/CellRecords.h"
#include "spreadsheet/sheet/TCondFmt.h"
#include "spreadsheet/workbook/TWorkbookGlobals.h"

#include <algorithm>

namespace spreadsheet {

namespace {

constexpr std::uint16_t DimensionsId = 0x0200;
constexpr std::uint16_t ColInfoId = 0x007D;
constexpr std::uint16_t CodeNameId = 0x01BA;
constexpr std::uint16_t DefColWidthId = 0x0055;
constexpr std::uint16_t StandardWidthId = 0x0099;
constexpr std::uint16_t DefRowHeightId = 0x0225;
constexpr std::uint16_t Window2Id = 0x023E;
constexpr std::uint16_t GutsId = 0x0080;
constexpr std::uint16_t VCenterId = 0x0084;
constexpr std::uint16_t ObjId = 0x005D;
constexpr std::uint16_t DrawingId = 0x00EC;
constexpr std::int32_t LastRow = 65535;
constexpr std::int32_t LastColumn = 255;

// The records of an embedded substream up to its EOF, nested ones included.
void LoadEmbedded(Stream &stream, TBaseRecordList &list, TSST &sst)
{
    for (;;) {
        std::uint32_t header = 0;
        if (!ReadRecordHeader(stream, header))
            RaiseMessage(MessageId::FileInvalid);
        std::unique_ptr<TBaseRecord> record = LoadRecord(stream, header);
        if (auto *label = dynamic_cast<TLabelSSTRecord *>(record.get()))
            label->AttachToSST(sst);
        const std::uint16_t id = record->Id();
        if (dynamic_cast<TIgnoreRecord *>(record.get()))
            continue;
        list.Add(std::move(record));
        if (id == RecordId::Bof)
            LoadEmbedded(stream, list, sst);
        else if (id == RecordId::Eof)
            return;
    }
}

// The ids of the records the cells usually take.
bool IsCellId(std::uint16_t id)
{
    switch (id) {
    case 0x0006: // FORMULA
    case 0x00BD: // MULRK
    case 0x00BE: // MULBLANK
    case 0x00FD: // LABELSST
    case 0x0201: // BLANK
    case 0x0203: // NUMBER
    case 0x0204: // LABEL
    case 0x0205: // BOOLERR
    case 0x0208: // ROW
    case 0x027E: // RK
        return true;
    default: return false;
    }
}

// Records the cells take: cells, ROW records, MULBLANK and MULRK.
bool IsCellRecord(const TBaseRecord *record)
{
    return dynamic_cast<const TCellRecord *>(record) || dynamic_cast<const TRowRecord *>(record) ||
           dynamic_cast<const TMultipleValueRecord *>(record);
}

// The records of the empty worksheet, built once.
std::vector<std::uint8_t> BuildEmptyWorksheet()
{
    RecordBuilder out;
    const auto words = RecordBuilder::Words;
    out.Add(0x0809, RecordBuilder::BofData(0x0010));
    out.Add(0x000D, words({1}));   // CALCMODE
    out.Add(0x000C, words({100})); // CALCCOUNT
    out.Add(0x000F, words({1}));   // REFMODE
    out.Add(0x0011, words({0}));   // ITERATION
    std::vector<std::uint8_t> delta(8);
    SetDouble(delta, 0, 0.001);
    out.Add(0x0010, delta);                        // DELTA
    out.Add(0x005F, words({1}));                   // SAVERECALC
    out.Add(0x002A, words({0}));                   // PRINTHEADERS
    out.Add(0x002B, words({0}));                   // PRINTGRIDLINES
    out.Add(0x0082, words({1}));                   // GRIDSET
    out.Add(0x0080, std::vector<std::uint8_t>(8)); // GUTS
    out.Add(0x0225, words({0, 255}));              // DEFAULTROWHEIGHT
    out.Add(0x0081, words({0x04C1}));              // WSBOOL
    out.Add(0x0014, {});                           // HEADER
    out.Add(0x0015, {});                           // FOOTER
    out.Add(0x0083, words({0}));                   // HCENTER
    out.Add(0x0084, words({0}));                   // VCENTER
    std::vector<std::uint8_t> setup = words({0, 255, 1, 1, 1, 0x0004, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    SetDouble(setup, 16, 0.5);
    SetDouble(setup, 24, 0.5);
    out.Add(0x00A1, setup);                                         // SETUP
    out.Add(0x0055, words({8}));                                    // DEFCOLWIDTH
    out.Add(0x0200, std::vector<std::uint8_t>(14));                 // DIMENSIONS
    out.Add(0x023E, words({0x00B6, 0, 0, 64, 0, 0, 0, 0, 0}));      // WINDOW2
    out.Add(0x001D, {3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}); // SELECTION
    out.Add(0x00EF, {0x00, 0x00, 0x37, 0x00, 0x00, 0x00});
    out.Add(0x000A, {}); // EOF
    return out.TakeBytes();
}

} // namespace

const std::vector<std::uint8_t> &EmptyWorksheetResource()
{
    static const std::vector<std::uint8_t> resource = BuildEmptyWorksheet();
    return resource;
}

TWorkSheet::TWorkSheet(TWorkbookGlobals &globals)
    : TSheet(globals), cells_(std::make_unique<TCells>(globals.SST)),
      drawing_(std::make_unique<TDrawing>(globals.DrawingGroup)), hlinks_(std::make_unique<THLinkList>())
{
    cells_->CellList().SetColumnXF([this](std::int32_t column) { return GetColXF(column); });
    drawing_->SetGrid(&grid_);
}

std::int64_t TWorkSheet::Grid::ColumnWidth(std::int32_t column) const
{
    return column >= 0 && column <= 255 ? sheet_.GetColWidth(column, true) : sheet_.DefColWidth();
}

std::int64_t TWorkSheet::Grid::RowHeight(std::int32_t row) const
{
    const CellStore &rows = sheet_.Cells().RowRecords();
    if (row < 0 || !rows.HasRow(row))
        return sheet_.DefRowHeight();
    return rows.GetRow(row).IsHidden() ? 0 : rows.RowHeight(row);
}

void TWorkSheet::FixDrawing()
{
    drawing_->RecalcCoords(grid_);
}
TWorkSheet::~TWorkSheet() = default;

std::unique_ptr<TWorkSheet> TWorkSheet::CreateEmpty(TWorkbookGlobals &globals)
{
    auto sheet = std::make_unique<TWorkSheet>(globals);
    sheet->ResetToEmpty();
    return sheet;
}

void TWorkSheet::ResetToEmpty()
{
    Clear();
    const std::vector<std::uint8_t> &resource = EmptyWorksheetResource();
    constexpr std::size_t bofDataSize = 16;
    auto bof = std::make_unique<TBOFRecord>(
        RecordId::Bof, std::vector<std::uint8_t>(resource.begin() + 4, resource.begin() + 4 + bofDataSize));
    MemoryStream stream(resource);
    stream.Seek(4 + bofDataSize);
    LoadFromStream(stream, std::move(bof), Globals().SST);
}

void TWorkSheet::Clear()
{
    TSheet::Clear();
    head_.Clear();
    tail_.Clear();
    cells_->Clear();
    hBreaks_.Clear();
    vBreaks_.Clear();
    ranges_.Clear();
    colInfo_.Clear();
    drawing_->Clear();
    notes_.Clear();
    hlinks_->Clear();
    defRowHeight_ = StandardRowHeight;
    defColWidth_ = 10 * ColumnWidthFactor;
}

std::int64_t TWorkSheet::TotalSize() const
{
    return FrameSize() + head_.TotalSize() + hBreaks_.TotalSize() + vBreaks_.TotalSize() +
           colInfo_.TotalSize() + cells_->TotalSize() + drawing_->TotalSize() + notes_.TotalSize() +
           tail_.TotalSize() + ranges_.TotalSize() + hlinks_->TotalSize();
}

void TWorkSheet::LoadFromStream(Stream &stream, std::unique_ptr<TBOFRecord> first, TSST &sst)
{
    Clear();
    TBaseRecordList *current = &head_;
    bool standardWidthSeen = false;
    std::int32_t widthInChars = 8;
    TFormulaRecord *lastFormula = nullptr;
    TShrFmlaRecordList shared(&TShrFmlaRecord::KeyOf);
    CellStore &store = cells_->Store();
    for (;;) {
        // Cells first: they are nearly every record of a sheet, and a stream
        // hands over what it holds in memory a run at a time (a record with
        // the header after it at least).
        constexpr std::size_t RecordWithNextHeader = 4 + MaxRecordDataSize + 4;
        std::size_t available = 0;
        if (const std::uint8_t *bytes = stream.PeekAhead(RecordWithNextHeader, available))
            if (const std::size_t taken = store.TakeRecords(bytes, available, available == stream.Remaining()))
                stream.Seek(stream.Position() + taken);
        std::uint32_t header = 0;
        if (!ReadRecordHeader(stream, header))
            RaiseMessage(MessageId::FileInvalid);
        if (store.TakeFromStream(stream, HeaderId(header), HeaderSize(header)))
            continue;
        header = SheetRecordHeader(header);
        std::unique_ptr<TBaseRecord> record = LoadRecord(stream, header);
        const std::uint16_t id = record->Id();
        if (id == Window2Id)
            current = &tail_;
        Remember(record.get());
        if (id == RecordId::Formula)
            if (auto *formula = dynamic_cast<TFormulaRecord *>(record.get()))
                lastFormula = formula;
        if (id == DefColWidthId && record->DataSize() >= 2) {
            const std::int32_t value = GetWord(record->Data(), 0);
            if (!standardWidthSeen || value != 8) {
                widthInChars = value;
                defColWidth_ = value * ColumnWidthFactor;
            }
        } else if (id == StandardWidthId && record->DataSize() >= 2) {
            if (widthInChars == 8) {
                standardWidthSeen = true;
                defColWidth_ = GetWord(record->Data(), 0);
            }
        } else if (id == DefRowHeightId && record->DataSize() >= 4) {
            defRowHeight_ = GetWord(record->Data(), 2);
        }
        if (id == RecordId::LabelSst)
            if (auto *label = dynamic_cast<TLabelSSTRecord *>(record.get()))
                label->AttachToSST(sst);
        if (IsCellId(id) && IsCellRecord(record.get())) {
            cells_->AddRecord(std::move(record));
            continue;
        }

        if (id == RecordId::Bof) {
            // A chart embedded in a drawing object: its substream follows the
            // object's OBJ record and is kept with it.
            const TBaseRecord *previous = current->Count() ? current->Item(current->Count() - 1) : nullptr;
            if (!previous || (previous->Id() != ObjId && previous->Id() != DrawingId))
                RaiseMessage(MessageId::FileInvalid);
            current->Add(std::move(record));
            LoadEmbedded(stream, *current, sst);
            continue;
        }
        if (dynamic_cast<TIgnoreRecord *>(record.get()))
            continue;
        if (id == DimensionsId) {
            ReadDimensions(*record);
            // A cell takes at least 2 bytes of the stream (a MULBLANK piece).
            const TDimensionsData &area = FileDimensions();
            const std::uint64_t rows =
                area.LastRowPlusOne > area.FirstRow ? area.LastRowPlusOne - area.FirstRow : 0;
            const std::uint64_t columns =
                area.LastColumnPlusOne > area.FirstColumn ? area.LastColumnPlusOne - area.FirstColumn : 0;
            cells_->Store().ReserveFor(std::size_t(area.LastRowPlusOne),
                                       std::size_t(std::min(rows * columns, stream.Remaining() / 2)));
            continue;
        }
        if (id == ColInfoId) {
            colInfo_.AddRecord(*record);
            continue;
        }
        if (id == PageBreakRecordId::Horizontal) {
            hBreaks_.LoadFromRecord(*record);
            continue;
        }
        if (id == PageBreakRecordId::Vertical) {
            vBreaks_.LoadFromRecord(*record);
            continue;
        }
        if (id == DrawingRecordId::Drawing) {
            drawing_->LoadFromStream(stream, *record);
            continue;
        }
        if (dynamic_cast<TNoteRecord *>(record.get())) {
            notes_.AddRecord(std::unique_ptr<TNoteRecord>(static_cast<TNoteRecord *>(record.release())));
            continue;
        }
        if (dynamic_cast<THLinkRecord *>(record.get())) {
            hlinks_->Add(std::unique_ptr<THLinkRecord>(static_cast<THLinkRecord *>(record.release())));
            continue;
        }
        if (id == CondFmtRecordId::CondFmt) {
            auto condFmt = std::make_unique<TCondFmt>();
            condFmt->LoadFromStream(stream, *record);
            ranges_.Add(std::move(condFmt));
            continue;
        }
        if (id == RangeRecordId::MergedCells) {
            auto merged = std::make_unique<TMergedCells>();
            merged->LoadFromRecord(*record);
            ranges_.Add(std::move(merged));
            continue;
        }
        if (IsCellRecord(record.get())) {
            cells_->AddRecord(std::move(record));
            continue;
        }
        if (id == RecordId::ShrFmla || id == RecordId::String || id == RecordId::Array) {
            if (!lastFormula)
                RaiseMessage(MessageId::FileInvalid);
            if (id == RecordId::ShrFmla) {
                if (auto *shrFmla = dynamic_cast<TShrFmlaRecord *>(record.get()))
                    shrFmla->Key = TShrFmlaRecord::MakeKey(lastFormula->Row(), lastFormula->Column());
                shared.Add(std::move(record));
            } else if (id == RecordId::String) {
                if (auto *string = dynamic_cast<TStringRecord *>(record.get()))
                    lastFormula->SetValue(string->Text());
            } else {
                lastFormula->SetArrayRecord(std::move(record));
            }
            continue;
        }
        if (auto *eof = dynamic_cast<TEOFRecord *>(record.get())) {
            record.release();
            SetEOF(std::unique_ptr<TEOFRecord>(eof));
            break;
        }
        if (id == CodeNameId) {
            TakeCodeName(std::move(record));
            continue;
        }
        current->Add(std::move(record));
    }
    cells_->CellList().ExpandSharedFormulas([&shared](std::uint32_t key) -> const TBaseRecord * {
        std::size_t index = 0;
        return shared.Find(key, index) ? shared.Item(index) : nullptr;
    });
    cells_->FixRows();
    drawing_->SaveCoords(grid_);
    SetBOF(std::move(first));
}

void TWorkSheet::SaveToStream(Stream &stream) const
{
    CheckLoaded();
    BOFRecord()->SaveToStream(stream);
    if (auto *guts = dynamic_cast<TGutsRecord *>(KeptRecord(Kept::Guts)); guts && guts->Recalc()) {
        guts->SetColLevel(colInfo_.MaxOutlineLevel());
        cells_->RowRecords().CalcGuts(*guts);
        guts->SetRecalc(false);
    }
    head_.SaveToStream(stream);
    hBreaks_.SaveToStream(stream);
    vBreaks_.SaveToStream(stream);
    colInfo_.SaveToStream(stream);
    cells_->SaveToStream(stream);
    drawing_->SaveToStream(stream);
    notes_.SaveToStream(stream);
    tail_.SaveToStream(stream);
    ranges_.SaveToStream(stream);
    hlinks_->SaveToStream(stream);
    SaveCodeNameAndEof(stream);
}

void TWorkSheet::SaveCellRangeToStream(Stream &stream, const TXlsCellRange &range) const
{
    CheckLoaded();
    BOFRecord()->SaveToStream(stream);
    head_.SaveToStream(stream);
    hBreaks_.SaveRangeToStream(stream, range);
    vBreaks_.SaveRangeToStream(stream, range);
    colInfo_.SaveRangeToStream(stream, range.Left, range.Right);
    cells_->SaveRangeToStream(stream, range);
    // No drawing: the notes stay without their boxes.
    notes_.SaveRangeToStream(stream, range);
    tail_.SaveToStream(stream);
    ranges_.SaveRangeToStream(stream, range);
    hlinks_->SaveRangeToStream(stream, range);
    SaveCodeNameAndEof(stream);
}

std::int64_t TWorkSheet::TotalCellRangeSize(const TXlsCellRange &range) const
{
    MemoryStream counted;
    SaveCellRangeToStream(counted, range);
    return std::int64_t(counted.Bytes().size());
}

void TWorkSheet::RelinkRecords()
{
    ForgetAll();
    for (const TBaseRecordList *list : {&head_, &tail_})
        for (std::size_t i = 0; i < list->Count(); ++i)
            if (list->Item(i))
                Remember(list->Item(i));
}

std::unique_ptr<TSheet> TWorkSheet::Clone() const
{
    auto copy = std::make_unique<TWorkSheet>(Globals());
    CopyFrameTo(*copy);
    copy->head_.CopyFrom(head_);
    copy->tail_.CopyFrom(tail_);
    copy->cells_->CopyFrom(*cells_);
    copy->colInfo_.CopyFrom(colInfo_);
    copy->hBreaks_.CopyFrom(hBreaks_);
    copy->vBreaks_.CopyFrom(vBreaks_);
    copy->ranges_.CopyFrom(ranges_);
    copy->drawing_->CopyFrom(*drawing_);
    copy->notes_.CopyFrom(notes_);
    copy->hlinks_->CopyFrom(*hlinks_);
    copy->defRowHeight_ = defRowHeight_;
    copy->defColWidth_ = defColWidth_;
    copy->RelinkRecords();
    return copy;
}

TBaseRecordList &TWorkSheet::ListHolding(const TBaseRecord *record)
{
    for (std::size_t i = 0; i < tail_.Count(); ++i)
        if (tail_.Item(i) == record)
            return tail_;
    return head_;
}

// Panes.

void TWorkSheet::SetPaneRecord(bool on)
{
    TBaseRecord *pane = KeptRecord(Kept::Pane);
    if (!on) {
        if (!pane)
            return;
        TBaseRecordList &list = ListHolding(pane);
        for (std::size_t i = 0; i < list.Count(); ++i)
            if (list.Item(i) == pane) {
                list.Delete(i);
                break;
            }
        RelinkRecords();
        return;
    }
    if (pane || tail_.Count() < 2)
        return;
    auto created = std::make_unique<TPaneRecord>(std::uint16_t(0x0041), std::vector<std::uint8_t>(10, 0));
    Remember(created.get());
    tail_.Insert(1, std::move(created));
}

void TWorkSheet::SetFrozenPanes(std::int32_t row, std::int32_t column)
{
    const bool on = row > 0 || column > 0;
    if (auto *window = dynamic_cast<TWindow2Record *>(KeptRecord(Kept::Window2))) {
        const std::uint16_t bits = TWindow2Record::FrozenPanes | TWindow2Record::FrozenNoSplit;
        window->SetOptions(on ? window->Options() | bits : window->Options() & ~bits);
    }
    SetPaneRecord(on);
    if (auto *pane = dynamic_cast<TPaneRecord *>(KeptRecord(Kept::Pane))) {
        pane->SetSplitRow(std::uint16_t(row));
        pane->SetFirstVisibleRow(
            std::uint16_t(std::max<std::int32_t>(pane->FirstVisibleRow(), std::max(row, 1))));
        pane->SetSplitColumn(std::uint16_t(column));
        pane->SetFirstVisibleColumn(
            std::uint16_t(std::max<std::int32_t>(pane->FirstVisibleColumn(), std::max(column, 1))));
        pane->FixActivePane();
    }
}

std::pair<std::int32_t, std::int32_t> TWorkSheet::FrozenPanes() const
{
    const auto *pane = dynamic_cast<const TPaneRecord *>(KeptRecord(Kept::Pane));
    const auto *window = dynamic_cast<const TWindow2Record *>(KeptRecord(Kept::Window2));
    if (pane && (!window || (window->Options() & TWindow2Record::FrozenPanes)))
        return {pane->SplitRow(), pane->SplitColumn()};
    return {0, 0};
}

void TWorkSheet::SetSplit(std::int32_t x, std::int32_t y)
{
    if (auto *window = dynamic_cast<TWindow2Record *>(KeptRecord(Kept::Window2)))
        window->SetOptions(window->Options() &
                           ~(TWindow2Record::FrozenPanes | TWindow2Record::FrozenNoSplit));
    SetPaneRecord(x > 0 || y > 0);
    if (auto *pane = dynamic_cast<TPaneRecord *>(KeptRecord(Kept::Pane))) {
        pane->SetSplitColumn(std::uint16_t(x));
        pane->SetSplitRow(std::uint16_t(y));
        pane->SetFirstVisibleRow(std::max<std::uint16_t>(pane->FirstVisibleRow(), 1));
        pane->SetFirstVisibleColumn(std::max<std::uint16_t>(pane->FirstVisibleColumn(), 1));
        pane->FixActivePane();
    }
}

std::pair<std::int32_t, std::int32_t> TWorkSheet::Split() const
{
    const auto *pane = dynamic_cast<const TPaneRecord *>(KeptRecord(Kept::Pane));
    const auto *window = dynamic_cast<const TWindow2Record *>(KeptRecord(Kept::Window2));
    const bool frozen = !window || (window->Options() & TWindow2Record::FrozenPanes);
    if (pane && !frozen)
        return {pane->SplitColumn(), pane->SplitRow()};
    return {0, 0};
}

// Printer driver settings.

std::vector<std::uint8_t> TWorkSheet::PrinterDriverData(std::uint16_t &environment) const
{
    const auto *pls = dynamic_cast<const TPlsRecord *>(KeptRecord(Kept::Pls));
    environment = pls ? pls->Environment() : 0;
    return pls ? pls->DriverData() : std::vector<std::uint8_t>();
}

void TWorkSheet::SetPrinterDriverData(std::uint16_t environment, const std::vector<std::uint8_t> &data)
{
    for (std::size_t i = head_.Count(); i-- > 0;)
        if (head_.Item(i) && head_.Item(i)->Id() == 0x004D)
            head_.Delete(i);
    RelinkRecords();
    if (data.empty())
        return;
    auto pls = TPlsRecord::CreateNew(environment, data);
    Remember(pls.get());
    std::size_t at = head_.Count();
    for (std::size_t i = 0; i < head_.Count(); ++i)
        if (head_.Item(i) && head_.Item(i) == KeptRecord(Kept::Setup)) {
            at = i;
            break;
        }
    head_.Insert(at, std::move(pls));
    if (TSetupRecord *setup = Setup())
        setup->SetOptions(setup->Options() & ~TSetupRecord::NoPrinterSettings);
}

// Window and print options.

bool TWorkSheet::ShowGridLines() const
{
    const auto *window = dynamic_cast<const TWindow2Record *>(KeptRecord(Kept::Window2));
    return !window || (window->Options() & TWindow2Record::ShowGridLines);
}

void TWorkSheet::SetShowGridLines(bool value)
{
    if (auto *window = dynamic_cast<TWindow2Record *>(KeptRecord(Kept::Window2)))
        window->SetOptions(value ? window->Options() | TWindow2Record::ShowGridLines
                                 : window->Options() & ~TWindow2Record::ShowGridLines);
}

bool TWorkSheet::ShowRowColHeaders() const
{
    const auto *window = dynamic_cast<const TWindow2Record *>(KeptRecord(Kept::Window2));
    return !window || (window->Options() & TWindow2Record::ShowHeaders);
}

void TWorkSheet::SetShowRowColHeaders(bool value)
{
    if (auto *window = dynamic_cast<TWindow2Record *>(KeptRecord(Kept::Window2)))
        window->SetOptions(value ? window->Options() | TWindow2Record::ShowHeaders
                                 : window->Options() & ~TWindow2Record::ShowHeaders);
}

bool TWorkSheet::PrintGridLines() const
{
    const auto *record = dynamic_cast<const TWordFlagRecord *>(KeptRecord(Kept::PrintGridLines));
    return !record || record->Value() == 1;
}

void TWorkSheet::SetPrintGridLines(bool value)
{
    if (auto *record = dynamic_cast<TWordFlagRecord *>(KeptRecord(Kept::PrintGridLines)))
        record->SetValue(value ? 1 : 0);
}

bool TWorkSheet::R1C1() const
{
    const auto *record = dynamic_cast<const TWordFlagRecord *>(KeptRecord(Kept::RefMode));
    return record && record->Value() != 1;
}

void TWorkSheet::SetR1C1(bool value)
{
    if (auto *record = dynamic_cast<TWordFlagRecord *>(KeptRecord(Kept::RefMode)))
        record->SetValue(value ? 0 : 1);
}

// A page header or footer holds at most 255 characters: longer text would
// make a record that desktop spreadsheets refuse and that the writer cannot
// store, so it is refused here, while the sheet still holds the old text.
void TWorkSheet::CheckHeaderFooterLength(const std::u16string &text, const char *property)
{
    constexpr std::int64_t MaxLength = 255;
    if (std::int64_t(text.size()) > MaxLength)
        RaiseMessage(MessageId::PropertyIndexOutOfRange,
                     {std::int64_t(text.size()), std::string(property), std::int64_t{0}, MaxLength});
}

std::u16string TWorkSheet::PageHeader() const
{
    const auto *record = dynamic_cast<const TPageHeaderFooterRecord *>(KeptRecord(Kept::Header));
    return record ? record->Text() : std::u16string();
}

void TWorkSheet::SetPageHeader(const std::u16string &text)
{
    CheckHeaderFooterLength(text, "PageHeader");
    if (auto *record = dynamic_cast<TPageHeaderFooterRecord *>(KeptRecord(Kept::Header))) {
        const std::int64_t before = record->TotalSize();
        record->SetText(text);
        ListHolding(record).AdaptSize(record->TotalSize() - before);
    }
}

std::u16string TWorkSheet::PageFooter() const
{
    const auto *record = dynamic_cast<const TPageHeaderFooterRecord *>(KeptRecord(Kept::Footer));
    return record ? record->Text() : std::u16string();
}

void TWorkSheet::SetPageFooter(const std::u16string &text)
{
    CheckHeaderFooterLength(text, "PageFooter");
    if (auto *record = dynamic_cast<TPageHeaderFooterRecord *>(KeptRecord(Kept::Footer))) {
        const std::int64_t before = record->TotalSize();
        record->SetText(text);
        ListHolding(record).AdaptSize(record->TotalSize() - before);
    }
}

TSheetMargins TWorkSheet::Margins() const
{
    // Without margin records the sheet prints with 1.9 cm left and right and
    // 2.5 cm top and bottom.
    constexpr double sideDefault = 0.7480314960629921;
    constexpr double topDefault = 0.984251968503937;
    auto margin = [&](Kept which, double absent) {
        const auto *record = dynamic_cast<const TMarginRecord *>(KeptRecord(which));
        return record ? record->Value() : absent;
    };
    TSheetMargins margins;
    margins.Left = margin(Kept::LeftMargin, sideDefault);
    margins.Right = margin(Kept::RightMargin, sideDefault);
    margins.Top = margin(Kept::TopMargin, topDefault);
    margins.Bottom = margin(Kept::BottomMargin, topDefault);
    if (const TSetupRecord *setup = Setup()) {
        margins.Header = setup->HeaderMargin();
        margins.Footer = setup->FooterMargin();
    }
    return margins;
}

void TWorkSheet::InsertMargin(std::uint16_t id, double value)
{
    std::vector<std::uint8_t> data(8);
    SetDouble(data, 0, value);
    auto record = std::make_unique<TMarginRecord>(id, std::move(data));
    TBaseRecord *raw = record.get();
    std::size_t at = head_.Count();
    for (std::size_t i = head_.Count(); i-- > 0;) {
        const TBaseRecord *item = head_.Item(i);
        if (item && ((item->Id() >= 0x0026 && item->Id() <= 0x0029) || item->Id() == VCenterId ||
                     item->Id() == DefRowHeightId)) {
            at = i + 1;
            break;
        }
    }
    head_.Insert(at, std::move(record));
    Remember(raw);
}

void TWorkSheet::SetMargins(const TSheetMargins &margins)
{
    const std::pair<Kept, double> values[] = {{Kept::LeftMargin, margins.Left},
                                              {Kept::RightMargin, margins.Right},
                                              {Kept::TopMargin, margins.Top},
                                              {Kept::BottomMargin, margins.Bottom}};
    for (const auto &[which, value] : values) {
        if (auto *record = dynamic_cast<TMarginRecord *>(KeptRecord(which)))
            record->SetValue(value);
        else
            InsertMargin(KeptIds[std::size_t(which)], value);
    }
    if (TSetupRecord *setup = Setup()) {
        setup->SetHeaderMargin(margins.Header);
        setup->SetFooterMargin(margins.Footer);
    }
}

std::int32_t TWorkSheet::Zoom() const
{
    const auto *scl = dynamic_cast<const TSCLRecord *>(KeptRecord(Kept::Scl));
    return scl ? scl->Zoom() : 100;
}

void TWorkSheet::SetZoom(std::int32_t zoom)
{
    if (!KeptRecord(Kept::Scl) && tail_.Count() > 1) {
        auto scl = TSCLRecord::CreateNew(100);
        Remember(scl.get());
        tail_.Insert(1, std::move(scl));
    }
    if (auto *scl = dynamic_cast<TSCLRecord *>(KeptRecord(Kept::Scl)))
        scl->SetZoom(zoom);
}

TSetupRecord *TWorkSheet::Setup() const
{
    return dynamic_cast<TSetupRecord *>(KeptRecord(Kept::Setup));
}

void TWorkSheet::CheckSetupValue(std::int32_t value, const char *property) const
{
    if (value < 0 || value > 65535)
        RaiseMessage(MessageId::PropertyIndexOutOfRange,
                     {std::int64_t{value}, std::string(property), std::int64_t{0}, std::int64_t{65535}});
}

namespace {
bool NoPrinterSettings(const TSetupRecord &setup)
{
    return setup.Options() & TSetupRecord::NoPrinterSettings;
}
void ClearNoPrinterSettings(TSetupRecord &setup)
{
    setup.SetOptions(setup.Options() & ~TSetupRecord::NoPrinterSettings);
}
} // namespace

std::int32_t TWorkSheet::PrintScale() const
{
    const TSetupRecord *setup = Setup();
    return !setup || NoPrinterSettings(*setup) ? 100 : setup->Scale();
}

void TWorkSheet::SetPrintScale(std::int32_t value)
{
    CheckSetupValue(value, "PrintScale");
    if (TSetupRecord *setup = Setup()) {
        ClearNoPrinterSettings(*setup);
        setup->SetScale(std::uint16_t(value));
    }
}

std::int32_t TWorkSheet::PrintFitWidth() const
{
    const TSetupRecord *setup = Setup();
    return setup ? setup->FitWidth() : 1;
}

void TWorkSheet::SetPrintFitWidth(std::int32_t value)
{
    if (TSetupRecord *setup = Setup())
        setup->SetFitWidth(std::uint16_t(value));
}

std::int32_t TWorkSheet::PrintFitHeight() const
{
    const TSetupRecord *setup = Setup();
    return setup ? setup->FitHeight() : 1;
}

void TWorkSheet::SetPrintFitHeight(std::int32_t value)
{
    if (TSetupRecord *setup = Setup())
        setup->SetFitHeight(std::uint16_t(value));
}

std::int32_t TWorkSheet::PrintPaperSize() const
{
    const TSetupRecord *setup = Setup();
    if (!setup)
        return 1;
    return NoPrinterSettings(*setup) ? 0 : setup->PaperSize();
}

void TWorkSheet::SetPrintPaperSize(std::int32_t value)
{
    CheckSetupValue(value, "PrintPaperSize");
    if (TSetupRecord *setup = Setup()) {
        ClearNoPrinterSettings(*setup);
        setup->SetPaperSize(std::uint16_t(value));
    }
}

std::int32_t TWorkSheet::PrintCopies() const
{
    const TSetupRecord *setup = Setup();
    return !setup || NoPrinterSettings(*setup) ? 1 : setup->Copies();
}

void TWorkSheet::SetPrintCopies(std::int32_t value)
{
    CheckSetupValue(value, "PrintCopies");
    if (TSetupRecord *setup = Setup()) {
        ClearNoPrinterSettings(*setup);
        setup->SetCopies(std::uint16_t(value));
    }
}

std::int32_t TWorkSheet::PrintXResolution() const
{
    const TSetupRecord *setup = Setup();
    if (!setup)
        return 600;
    return NoPrinterSettings(*setup) ? 100 : setup->HResolution();
}

void TWorkSheet::SetPrintXResolution(std::int32_t value)
{
    CheckSetupValue(value, "PrintXResolution");
    if (TSetupRecord *setup = Setup()) {
        ClearNoPrinterSettings(*setup);
        setup->SetHResolution(std::uint16_t(value));
    }
}

std::int32_t TWorkSheet::PrintYResolution() const
{
    const TSetupRecord *setup = Setup();
    if (!setup)
        return 600;
    return NoPrinterSettings(*setup) ? 100 : setup->VResolution();
}

void TWorkSheet::SetPrintYResolution(std::int32_t value)
{
    CheckSetupValue(value, "PrintYResolution");
    if (TSetupRecord *setup = Setup()) {
        ClearNoPrinterSettings(*setup);
        setup->SetVResolution(std::uint16_t(value));
    }
}

std::int32_t TWorkSheet::PrintOptions() const
{
    const TSetupRecord *setup = Setup();
    return setup ? setup->Options() : 0;
}

void TWorkSheet::SetPrintOptions(std::int32_t value)
{
    if (TSetupRecord *setup = Setup())
        setup->SetOptions(std::uint16_t(value));
}

bool TWorkSheet::WsBoolFlag(std::uint16_t bit, bool absent) const
{
    const auto *wsBool = dynamic_cast<const TWsBoolRecord *>(KeptRecord(Kept::WsBool));
    return wsBool ? wsBool->Flag(bit) : absent;
}

void TWorkSheet::SetWsBoolFlag(std::uint16_t bit, bool value)
{
    if (auto *wsBool = dynamic_cast<TWsBoolRecord *>(KeptRecord(Kept::WsBool)))
        wsBool->SetFlag(bit, value);
}

// Columns.

std::int32_t TWorkSheet::GetColWidth(std::int32_t column, bool hiddenGivesZero) const
{
    const TColInfo *info = colInfo_.Find(column);
    if (!info)
        return defColWidth_;
    if (hiddenGivesZero && (info->Options & 1))
        return 0;
    return info->Width;
}

void TWorkSheet::SetColWidth(std::int32_t column, std::int32_t width)
{
    colInfo_.Ensure(column, std::uint16_t(width), 15, 0).Width = std::uint16_t(width);
}

bool TWorkSheet::GetColHidden(std::int32_t column) const
{
    const TColInfo *info = colInfo_.Find(column);
    return info && (info->Options & 1);
}

void TWorkSheet::SetColHidden(std::int32_t column, bool hidden)
{
    // A column shown again needs a width, or it would stay invisible.
    constexpr std::uint16_t shownWidth = 10;
    if (TColInfo *info = colInfo_.Find(column)) {
        if (hidden) {
            info->Options |= 1;
        } else {
            if (info->Width == 0)
                info->Width = shownWidth;
            info->Options &= ~1;
        }
    } else if (hidden) {
        colInfo_.Ensure(column, shownWidth, 15, 1);
    }
}

std::int32_t TWorkSheet::GetColXF(std::int32_t column) const
{
    return colInfo_.XFOf(column);
}

void TWorkSheet::SetColXF(std::int32_t column, std::int32_t xf)
{
    TColInfo &info = colInfo_.Ensure(column, std::uint16_t(defColWidth_), std::uint16_t(xf), 0);
    info.XF = std::uint16_t(xf);
    CellStore &store = cells_->Store();
    for (std::size_t row = 0; row < store.Count(); ++row)
        if (store.Find(std::int64_t(row), column))
            store.SetXF(std::int64_t(row), column, std::uint16_t(xf));
}

void TWorkSheet::SetRowXF(std::int32_t row, std::int32_t xf)
{
    CellStore &rows = cells_->RowRecords();
    rows.AddRow(row);
    rows.GetRow(row).SetXF(std::uint16_t(xf));
    std::vector<std::int32_t> columns;
    const TCellList &cells = cells_->CellList();
    for (std::size_t i = 0; i < cells.CellCount(row); ++i)
        columns.push_back(cells.CellColumnAt(row, i));
    for (std::int32_t column : columns)
        cells_->CellList().SetXF(row, column, xf);
}

std::int32_t TWorkSheet::GetRowOutlineLevel(std::int32_t row) const
{
    const CellStore &rows = cells_->RowRecords();
    return row >= 0 && rows.HasRow(row) ? rows.GetRow(row).OutlineLevel() : 0;
}

void TWorkSheet::SetRowOutlineLevel(std::int32_t row, std::int32_t level)
{
    EnsureGuts();
    static_cast<TGutsRecord *>(KeptRecord(Kept::Guts))->SetRecalc(true);
    CellStore &rows = cells_->RowRecords();
    rows.AddRow(row);
    rows.GetRow(row).SetOutlineLevel(level & 7);
}

std::int32_t TWorkSheet::GetColOutlineLevel(std::int32_t column) const
{
    const TColInfo *info = colInfo_.Find(column);
    return info ? (info->Options >> 8) & 7 : 0;
}

void TWorkSheet::EnsureGuts()
{
    if (KeptRecord(Kept::Guts))
        return;
    auto guts = std::make_unique<TGutsRecord>(GutsId, std::vector<std::uint8_t>(8));
    Remember(guts.get());
    std::size_t at = head_.Count();
    for (std::size_t i = 0; i < head_.Count(); ++i)
        if (head_.Item(i) && head_.Item(i)->Id() == DefRowHeightId) {
            at = i;
            break;
        }
    head_.Insert(at, std::move(guts));
}

void TWorkSheet::SetColOutlineLevel(std::int32_t column, std::int32_t level)
{
    EnsureGuts();
    static_cast<TGutsRecord *>(KeptRecord(Kept::Guts))->SetRecalc(true);
    TColInfo &info = colInfo_.Ensure(column, std::uint16_t(defColWidth_), 15, 0);
    info.Options = std::uint16_t((info.Options & ~0x0700) | ((level & 7) << 8));
}

// The drawing follows once the rows, columns and their sizes have moved, so
// that shapes that keep their size or place are placed on the new grid;
// comment boxes move with their notes alone. Every shape that keeps its size
// or place is then placed once more on the finished grid (the notes move
// their boxes before the column widths have followed), and every anchor's
// place is taken again, so that a later change of sizes starts from where
// the shapes now stand.

void TWorkSheet::InsertAndCopyRowsAndCols(std::int32_t firstRow, std::int32_t lastRow, std::int32_t destRow,
                                          std::int32_t rowCount, std::int32_t firstCol, std::int32_t lastCol,
                                          std::int32_t destCol, std::int32_t colCount,
                                          const TSheetInfo &sheetInfo, bool onlyFormulas)
{
    if (rowCount > 0) {
        cells_->CellList().InsertAndCopyRows(firstRow, lastRow, onlyFormulas, sheetInfo, rowCount, destRow);
        ranges_.InsertAndCopy(firstRow, lastRow, destRow, rowCount, false, sheetInfo);
        notes_.InsertAndCopyRows(firstRow, lastRow, destRow, rowCount, sheetInfo, *drawing_);
        hBreaks_.InsertRows(destRow, (lastRow - firstRow + 1) * rowCount);
        hlinks_->InsertAndCopyRange({0, firstRow, LastColumn, lastRow}, destRow, 0, rowCount, 0);
    }
    if (colCount > 0) {
        const std::int32_t inserted = (lastCol - firstCol + 1) * colCount;
        cells_->CellList().InsertAndCopyCols(firstCol, lastCol, onlyFormulas, sheetInfo, colCount, destCol);
        ranges_.InsertAndCopy(firstCol, lastCol, destCol, colCount, true, sheetInfo);
        // Comments move with copied columns; they are copied with rows only.
        notes_.ArrangeInsert(0, 0, destCol, inserted, sheetInfo, *drawing_);
        vBreaks_.InsertRows(destCol, inserted);
        hlinks_->InsertAndCopyRange({firstCol, 0, lastCol, LastRow}, 0, destCol, 0, colCount);
        colInfo_.InsertColumns(destCol, inserted);
        colInfo_.CopyColumns(firstCol, lastCol, destCol, colCount);
    }
    drawing_->InsertAndCopyRowsAndCols(firstRow, lastRow, destRow, rowCount, firstCol, lastCol, destCol,
                                       colCount, sheetInfo);
    drawing_->RecalcCoords(grid_);
    drawing_->SaveCoords(grid_);
}

void TWorkSheet::DeleteRowsAndCols(std::int32_t firstRow, std::int32_t rowCount, std::int32_t firstCol,
                                   std::int32_t colCount, const TSheetInfo &sheetInfo)
{
    if (rowCount != 0) {
        cells_->CellList().DeleteRows(firstRow, rowCount, sheetInfo);
        ranges_.DeleteRowsOrCols(firstRow, rowCount, false, sheetInfo);
        notes_.DeleteRows(firstRow, rowCount, sheetInfo, *drawing_);
        hBreaks_.DeleteRows(firstRow, rowCount);
        hlinks_->DeleteRange({0, firstRow, LastColumn, firstRow}, rowCount, 0);
        drawing_->DeleteRows(firstRow, rowCount, sheetInfo);
    }
    if (colCount != 0) {
        cells_->CellList().DeleteCols(firstCol, colCount, sheetInfo);
        ranges_.DeleteRowsOrCols(firstCol, colCount, true, sheetInfo);
        for (TNoteRecord *note : notes_.Notes())
            if (note->Column() >= firstCol && note->Column() < firstCol + colCount)
                notes_.DeleteNote(note->Row(), note->Column(), *drawing_);
        notes_.ArrangeInsert(0, 0, firstCol, -colCount, sheetInfo, *drawing_);
        vBreaks_.DeleteRows(firstCol, colCount);
        hlinks_->DeleteRange({firstCol, 0, firstCol, LastRow}, 0, colCount);
        colInfo_.DeleteColumns(firstCol, colCount);
        drawing_->DeleteCols(firstCol, colCount, sheetInfo);
    }
    drawing_->RecalcCoords(grid_);
    drawing_->SaveCoords(grid_);
}

void TWorkSheet::ArrangeInsert(std::int32_t rowPosition, std::int32_t rowCount, std::int32_t columnPosition,
                               std::int32_t columnCount, const TSheetInfo &sheetInfo)
{
    // Rows of another sheet changed: only references to that sheet follow,
    // in the cells and in the series of charts. Merged ranges, conditional
    // formats (whose formulas cannot name another sheet) and shapes stay
    // where they are.
    cells_->ArrangeInsert(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
    drawing_->ArrangeInsertRowsAndCols(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
}

void TWorkSheet::ArrangeSheets(const TSheetInfo &sheetInfo)
{
    // A copied sheet: its formulas' references to the sheet it was copied
    // from now mean the copy.
    NameListNames names(Globals().Names);
    ShiftContext context = ShiftContextFrom(sheetInfo, &names);
    cells_->Store().ForEachRecord([&context](TCellRecord &record) {
        if (auto *formula = dynamic_cast<TFormulaRecord *>(&record))
            formula->ArrangeSheetCopy(context);
    });
    drawing_->ArrangeInsertSheets(sheetInfo);
}

} // namespace spreadsheet
