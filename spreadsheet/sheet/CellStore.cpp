// The compact cell store of a worksheet.
#include "spreadsheet/sheet/CellStore.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/SheetRecords.h"
#include "spreadsheet/biff/TLabelSSTRecord.h"
#include "spreadsheet/biff/TSST.h"
#include "spreadsheet/biff/TSheetInfo.h"
#include "spreadsheet/core/BlockPool.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/Stream.h"
#include "spreadsheet/formula/FormulaShift.h"
#include "spreadsheet/formula/TFormulaRecord.h"
#include "spreadsheet/sheet/CellRecords.h"
#include "spreadsheet/sheet/SpilledCells.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace spreadsheet {

namespace {

// Rows and columns count from zero, so a sheet holds 65536 rows of 256 columns. LastColumn is also
// the largest value the one-byte column of a packed cell can hold, which is why larger columns are
// cut down to it and TrueColumn exists.
constexpr std::int64_t LastRow = 65535;
constexpr std::int64_t LastColumn = 255;
// The arena is laid out again once this many places lie unused, and they are
// more than half of it.
constexpr std::size_t CompactAbove = 65536;

// Puts a little-endian 16-bit value together byte by byte, so p needs no alignment: the bytes 34
// 12 (hex) give 0x1234.
std::uint16_t Word(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t LongWord(const std::uint8_t *p)
{
    // The bytes are widened to unsigned before the shift, because a top byte of 0x80 or more
    // shifted by 24 would not fit a signed int.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// True when the rows or columns being moved are those of this very store. Then the cells have to
// move as well as the references to them; otherwise the stored records only have their references
// arranged. An InsertedSheet below zero counts as not this sheet.
bool IsOwnSheet(const TSheetInfo &info)
{
    return info.InsertedSheet >= 0 && info.InsertedSheet == info.FormulaSheet;
}

} // namespace

// CellArena

CellArena::~CellArena()
{
    // The pool is told the size in bytes, which is worked out from capacity_, so capacity_ must
    // match the block that data_ points to at every moment.
    BlockPool::Give(data_, capacity_ * sizeof(PackedCell));
}

void CellArena::Swap(CellArena &other) noexcept
{
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
}

// Picks the largest of the count needed, one and a half times the present capacity, and 64. With a
// capacity of 64 and a count of 65 the choice is 96; an empty arena that needs 3 places gets 64.
void CellArena::Grow(std::size_t count)
{
    // Half as much again each time, so that appending stays cheap.
    Reallocate(std::max({count, capacity_ + capacity_ / 2, std::size_t(64)}));
}

// Moves the cells to a block of at least the given capacity. The members change only after the
// pool has delivered, so a bad_alloc leaves the arena as it was. Pointers and references into the
// arena must be fetched again after a call.
void CellArena::Reallocate(std::size_t capacity)
{
    std::size_t bytes = capacity_ * sizeof(PackedCell);
    // The variable bytes goes in as the old block size and is read back as the new one, so
    // capacity_ follows what the pool gave and not what was asked for. The last argument limits
    // what has to be carried over to the places in use.
    void *grown = BlockPool::Grow(data_, bytes, capacity * sizeof(PackedCell), size_ * sizeof(PackedCell));
    if (!grown)
        throw std::bad_alloc();
    data_ = static_cast<PackedCell *>(grown);
    capacity_ = bytes / sizeof(PackedCell);
}

// Takes the count as it is, without the extra half that Grow adds, for callers that know the final
// size beforehand. It does not change size_.
void CellArena::reserve(std::size_t count)
{
    if (count > capacity_)
        Reallocate(count);
}

// Moves the end of the arena and writes nothing into the places gained, so the caller must fill
// them before they are read. Shrinking keeps the block.
void CellArena::resize(std::size_t count)
{
    if (count > capacity_)
        Grow(count);
    size_ = count;
}

// The source must not lie inside this arena, since growing may move the block before the copy is
// made.
void CellArena::append(const PackedCell *cells, std::size_t count)
{
    if (size_ + count > capacity_)
        Grow(size_ + count);
    std::copy_n(cells, count, data_ + size_);
    size_ += count;
}

// Hands the block back to the pool at once, so the next append starts again from an empty arena.
void CellArena::clear()
{
    BlockPool::Give(data_, capacity_ * sizeof(PackedCell));
    data_ = nullptr;
    size_ = capacity_ = 0;
}

// CellStore

CellStore::CellStore(TSST &sst) : sst_(sst), sstToken_(sst.LifeToken()) {}

CellStore::~CellStore()
{
    // A sheet may outlive its workbook's string table (a tool's sheets): the
    // references go back only to a table that still exists.
    if (!sstToken_.expired())
        for (const RowSlot &slot : rows_)
            for (std::uint32_t i = 0; i < slot.Count; ++i)
                if (arena_[slot.First + i].Kind == CellKind::Text)
                    sst_.Release(arena_[slot.First + i].Value);
}

// Rows

CellStore::RowSlot *CellStore::SlotOrNull(std::int64_t row) const
{
    // A row past the end of rows_ is an ordinary case, not an error: rows_ reaches only as far as
    // the last row that was touched, and callers treat a missing slot as an empty row.
    if (row < 0 || row >= static_cast<std::int64_t>(rows_.size()))
        return nullptr;
    return const_cast<RowSlot *>(&rows_[static_cast<std::size_t>(row)]);
}

// Gives the slot of a row and makes the rows up to it when they are missing. The row must not be
// negative. A call that lengthens rows_ may move the slots, so a reference from an earlier call
// must not be used after it.
CellStore::RowSlot &CellStore::Slot(std::int64_t row)
{
    if (row >= static_cast<std::int64_t>(rows_.size())) {
        // A sheet that grows past a few thousand rows gets room for every row
        // at once: doubling would copy the slots and touch twice their memory,
        // while room never written takes none.
        constexpr std::size_t ManyRows = 4096;
        // Both conditions matter: the row lies outside the room already taken, and the sheet is
        // past the small sizes. A first write to row 5000 reserves 65536 slots, while row 100
        // leaves the growth to resize.
        if (static_cast<std::size_t>(row) >= rows_.capacity() && row >= static_cast<std::int64_t>(ManyRows))
            rows_.reserve(std::max(static_cast<std::size_t>(row) + 1, static_cast<std::size_t>(LastRow + 1)));
        rows_.resize(static_cast<std::size_t>(row) + 1);
    }
    return rows_[static_cast<std::size_t>(row)];
}

// A row's fields live in one of two places: in the slot itself for a packed row, or in the data of
// a kept ROW record. Callers go through here so that they need not know which, and what they write
// lands in the row itself. The slot must have a row, that is, a state other than None.
std::uint8_t *CellStore::RowBytes(const RowSlot &slot) const
{
    if (slot.State == RowState::Record)
        return records_[slot.RecordIndex]->Data().data();
    return const_cast<std::uint8_t *>(slot.Data.data());
}

// Counts up to the last row that has cells. Trailing rows with nothing but a ROW record are left
// out, and empty rows in between are counted.
std::size_t CellStore::CellRowCount() const
{
    std::size_t count = rows_.size();
    while (count > 0 && rows_[count - 1].Count == 0)
        --count;
    return count;
}

bool CellStore::HasRow(std::int64_t row) const
{
    const RowSlot *slot = SlotOrNull(row);
    // A slot may exist because of its cells, or because a later row was touched, without there
    // being a ROW record. The state tells, not the presence of the slot.
    return slot && slot->State != RowState::None;
}

RowFields CellStore::GetRow(std::int64_t row) const
{
    const RowSlot *slot = SlotOrNull(row);
    if (!slot || slot->State == RowState::None)
        RaiseMessage(MessageId::MissingRowRecord, {row});
    // The fields work on the row's own bytes, so the result must not be kept across a call that
    // may move or remove the slot.
    RowFields fields(RowBytes(*slot));
    // The row word follows the slot (rows move by whole slots).
    fields.SetRow(static_cast<std::uint16_t>(row));
    return fields;
}

// Gives the row a standard ROW record unless it has one already, in which case nothing is changed.
// This lets FixRows call it for rows without looking first.
void CellStore::AddRow(std::int64_t row)
{
    if (row < 0 || row > LastRow)
        RaiseMessage(MessageId::InvalidRow, {row});
    RowSlot &slot = Slot(row);
    if (slot.State != RowState::None)
        return;
    RowFields::FillStandard(slot.Data.data(), static_cast<std::uint16_t>(row));
    slot.State = RowState::Packed;
}

// Takes the row number from the first word of the data. As many bytes as the slot holds are copied
// without a check here, so callers test the size of the record first.
void CellStore::AddRowData(const std::uint8_t *data)
{
    // A second ROW record for a row replaces the first, as a second record
    // for a cell does.
    DropRow(Word(data));
    RowSlot &slot = Slot(Word(data));
    std::memcpy(slot.Data.data(), data, slot.Data.size());
    slot.Data[8] = slot.Data[9] = 0; // a word with no meaning for readers
    slot.State = RowState::Packed;
}

// An ordinary ROW record is reduced to its bytes in the slot. One with more data, a continuation
// or attached records is kept as an object, so that nothing of it is lost. Fewer bytes than a ROW
// record needs raise an error before the row number is read.
void CellStore::AddRowRecord(std::unique_ptr<TBaseRecord> record)
{
    if (record->DataSize() < TRowRecord::Size)
        RaiseMessage(MessageId::InvalidRecordId, {std::int64_t{record->Id()}});
    if (record->DataSize() == TRowRecord::Size && !record->Continue() && record->AttachedRecords().empty()) {
        AddRowData(record->Data().data());
        return;
    }
    DropRow(Word(record->Data().data()));
    RowSlot &slot = Slot(Word(record->Data().data()));
    record->Data()[8] = record->Data()[9] = 0;
    // DropRow has just freed the index of a replaced record, so Keep may use it again. Keep does
    // not touch rows_, which is why the slot reference still holds here.
    slot.RecordIndex = Keep(std::move(record));
    slot.State = RowState::Record;
}

// Removes the ROW record and leaves the cells of the row alone; ReleaseSlot is the one that lets
// go of both.
void CellStore::DropRow(std::int64_t row)
{
    RowSlot *slot = SlotOrNull(row);
    if (!slot)
        return;
    if (slot->State == RowState::Record)
        Forget(slot->RecordIndex);
    slot->State = RowState::None;
}

// Gives -1 both for a row without a ROW record and for one whose record carries no format, so 0
// remains a real XF index.
std::int32_t CellStore::RowXF(std::int64_t row) const
{
    const RowSlot *slot = SlotOrNull(row);
    if (!slot || slot->State == RowState::None)
        return -1;
    const RowFields fields(RowBytes(*slot));
    return fields.IsFormatted() ? fields.XF() : -1;
}

std::uint16_t CellStore::RowHeight(std::int64_t row) const
{
    return RowHeightIn(*this, row);
}

void CellStore::SetRowHeight(std::int64_t row, std::uint16_t height)
{
    SetRowHeightIn(*this, row, height);
}

bool CellStore::IsAutoRowHeight(std::int64_t row) const
{
    return IsAutoRowHeightIn(*this, row);
}

void CellStore::SetAutoRowHeight(std::int64_t row, bool automatic)
{
    SetAutoRowHeightIn(*this, row, automatic);
}

// Finds the deepest outline level among the rows that have a ROW record; 0 when there is none.
void CellStore::CalcGuts(TGutsRecord &guts) const
{
    std::int32_t level = 0;
    for (const RowSlot &slot : rows_)
        if (slot.State != RowState::None)
            level = std::max<std::int32_t>(level, RowFields(RowBytes(slot)).OutlineLevel());
    guts.SetRowLevel(level);
}

// The result is one past the last used column, as CellSpan counts: 0 for a sheet without cells,
// and 256 when column 255 is used.
std::int32_t CellStore::MaxRowColumn() const
{
    // From the cells, not from the spans the ROW records declare: other
    // writers declare (0, 0) for rows full of cells.
    std::int32_t result = 0;
    for (const RowSlot &slot : rows_)
        if (slot.Count > 0)
            result = std::max<std::int32_t>(result, CellSpan(slot).second);
    return result;
}

// The span is half open: cells in columns 2 and 5 give (2, 6), and a row without cells gives (0,
// 0). It looks at each cell rather than at the two ends, so the row need not be sorted and clamped
// columns are seen at their true value.
std::pair<std::uint16_t, std::uint16_t> CellStore::CellSpan(const RowSlot &slot) const
{
    if (slot.Count == 0)
        return {0, 0};
    std::int64_t first = LastColumn + 1, last = -1;
    for (std::uint32_t i = 0; i < slot.Count; ++i) {
        const std::int64_t column = TrueColumn(arena_[slot.First + i]);
        first = std::min(first, column);
        last = std::max(last, column);
    }
    return {static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last + 1)};
}

// Gives a ROW record to the rows that have cells, and to the last slot even when it has none, so
// that the length of rows_ is reflected in a record.
void CellStore::FixRows()
{
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (rows_[row].Count > 0)
            AddRow(static_cast<std::int64_t>(row));
    if (!rows_.empty())
        AddRow(static_cast<std::int64_t>(rows_.size() - 1));
}

// Brings the spans in the ROW records into line with the cells. The column operations end with it
// because they change which columns a row uses.
void CellStore::FixRowSpans()
{
    for (RowSlot &slot : rows_) {
        if (slot.State == RowState::None)
            continue;
        const auto [first, lastPlusOne] = CellSpan(slot);
        RowFields fields(RowBytes(slot));
        fields.SetMinCol(first);
        fields.SetMaxCol(lastPlusOne);
    }
}

// Drops empty rows from the end, stopping at the first that has cells or a ROW record that reports
// itself as modified. Rows up to keepRow stay in any case; a negative keepRow sets no such limit.
void CellStore::TrimEnd(std::int64_t keepRow)
{
    while (!rows_.empty()) {
        const std::size_t last = rows_.size() - 1;
        if (keepRow >= 0 && static_cast<std::int64_t>(last) <= keepRow)
            break;
        RowSlot &slot = rows_.back();
        if (slot.Count > 0 || (slot.State != RowState::None && RowFields(RowBytes(slot)).IsModified()))
            break;
        ReleaseSlot(slot);
        rows_.pop_back();
    }
}

// Cells

PackedCell *CellStore::CellsOf(const RowSlot &slot) const
{
    return arena_.data() + slot.First;
}

// Sorts a row by column and drops the earlier of two cells for one place. It is put off until the
// row is looked at, so that loading can append freely. Columns 3, 1, 3 become 1, 3 with the second
// 3 kept, and Count falls from 3 to 2. It moves cells, so indexes taken before it no longer hold.
void CellStore::SortRow(const RowSlot &slot) const
{
    if (!slot.Unsorted)
        return;
    slot.Unsorted = false;
    // Stable: cells of one column keep the order they came in, so that of two
    // records a file holds for one cell the later is the one kept.
    PackedCell *cells = CellsOf(slot);
    std::stable_sort(cells, cells + slot.Count,
                     [](const PackedCell &a, const PackedCell &b) { return a.Column < b.Column; });
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < slot.Count; ++i) {
        // The true columns are compared because the packed byte is cut down to 255: two records
        // for columns 256 and 300 both carry 255 there, yet are different cells and must both
        // survive.
        if (kept > 0 && TrueColumn(cells[kept - 1]) == TrueColumn(cells[i])) {
            // The store itself is never const: only the lookups that meet an
            // unsorted row are.
            const_cast<CellStore *>(this)->Release(cells[kept - 1]);
            cells[kept - 1] = cells[i];
            continue;
        }
        cells[kept++] = cells[i];
    }
    const_cast<RowSlot &>(slot).Count = kept;
}

// Sorting comes first because it may drop duplicates and so lower the count.
std::size_t CellStore::CellCount(std::int64_t row) const
{
    const RowSlot *slot = SlotOrNull(row);
    if (!slot)
        return 0;
    SortRow(*slot);
    return slot->Count;
}

// The pointer leads into the arena and holds until the arena grows or the row changes. It must be
// used together with CellCount, as nothing marks the end of the row.
const PackedCell *CellStore::Cells(std::int64_t row) const
{
    const RowSlot *slot = SlotOrNull(row);
    if (!slot)
        return nullptr;
    SortRow(*slot);
    return CellsOf(*slot);
}

// Looks a column up by binary search. When it is not there, index is the place where it has to go
// in to keep the row sorted, which is what Put and Insert rely on; for a row without cells that is
// 0. With columns 1, 4, 9, looking for 4 gives true and 1, looking for 5 gives false and 2.
bool CellStore::FindIndex(std::int64_t row, std::int64_t column, std::size_t &index) const
{
    index = 0;
    const RowSlot *slot = SlotOrNull(row);
    if (!slot || slot->Count == 0)
        return false;
    SortRow(*slot);
    const PackedCell *begin = CellsOf(*slot), *end = begin + slot->Count;
    // Sequential writes go to the end of a row: look there first.
    if (end[-1].Column < column) {
        index = slot->Count;
        return false;
    }
    const PackedCell *at = std::lower_bound(
        begin, end, column, [](const PackedCell &cell, std::int64_t c) { return cell.Column < c; });
    index = static_cast<std::size_t>(at - begin);
    return at != end && at->Column == column;
}

const PackedCell *CellStore::Find(std::int64_t row, std::int64_t column) const
{
    std::size_t index;
    if (!FindIndex(row, column, index))
        return nullptr;
    return CellsOf(rows_[static_cast<std::size_t>(row)]) + index;
}

// A kept record knows its own column as a 16-bit word, while the packed byte beside it stops at
// 255. Code that decides whether a cell is inside a range or equal to another has to ask here.
std::int64_t CellStore::TrueColumn(const PackedCell &cell) const
{
    if (cell.Kind == CellKind::Record)
        return static_cast<const TCellRecord &>(*records_[cell.Value]).Column();
    return cell.Column;
}

// For a kept record the XF in the packed cell is a plain 0; the real one is in the record, so
// cell.XF must not be read directly for such a cell.
std::uint16_t CellStore::XF(const PackedCell &cell) const
{
    if (cell.Kind == CellKind::Record)
        return Record(cell)->XF();
    return cell.XF;
}

// Numbers lie in numbers_ as their 64 bits and the cell holds the index. Copying the bytes gives
// back the same double, bit for bit.
double CellStore::Number(const PackedCell &cell) const
{
    double value;
    std::memcpy(&value, &numbers_[cell.Value], sizeof value);
    return value;
}

Variant CellStore::Value(const PackedCell &cell) const
{
    switch (cell.Kind) {
    case CellKind::Blank: return {};
    case CellKind::RK: return DecodeRK(cell.Value);
    case CellKind::Number: return Number(cell);
    case CellKind::BoolErr: {
        const auto code = static_cast<std::uint8_t>(cell.Value);
        // The low byte is the value and the next byte the error flag, in the order the BOOLERR
        // record has them at 6 and 7. So 0x0001 is the boolean true, 0x0000 is false, and 0x0107
        // is the error with code 7.
        if (((cell.Value >> 8) & 0xFF) == 1)
            return CellErrorText(code);
        return code != 0;
    }
    case CellKind::Text: return sst_.Text(cell.Value);
    case CellKind::Record: return Record(cell)->GetValue();
    }
    return {};
}

bool CellStore::IsFormula(const PackedCell &cell) const
{
    return cell.Kind == CellKind::Record && dynamic_cast<const TFormulaRecord *>(Record(cell)) != nullptr;
}

// The pointer still belongs to the store and is gone once the cell is replaced or removed. Cells
// of the packed kinds give null, which callers use as the test for a kept record.
TCellRecord *CellStore::Record(const PackedCell &cell) const
{
    if (cell.Kind != CellKind::Record)
        return nullptr;
    return static_cast<TCellRecord *>(records_[cell.Value].get());
}

// Builds a free-standing record that the caller owns; the store itself is not changed. The row has
// to be given because a packed cell does not know it. A kept record is cloned with the row it
// already carries, and the argument plays no part.
std::unique_ptr<TCellRecord> CellStore::MakeRecord(std::int64_t row, const PackedCell &cell) const
{
    const auto r = static_cast<std::uint16_t>(row);
    switch (cell.Kind) {
    case CellKind::Blank: return std::make_unique<TBlankRecord>(r, cell.Column, cell.XF);
    case CellKind::RK: return std::make_unique<TRKRecord>(r, cell.Column, cell.XF, cell.Value);
    case CellKind::Number: {
        auto record = std::make_unique<TNumberRecord>(r, cell.Column, cell.XF);
        std::memcpy(record->Data().data() + 6, &numbers_[cell.Value], 8);
        return record;
    }
    case CellKind::BoolErr: {
        auto record = std::make_unique<TBoolErrRecord>(r, cell.Column, cell.XF);
        record->Data()[6] = static_cast<std::uint8_t>(cell.Value);
        record->Data()[7] = static_cast<std::uint8_t>(cell.Value >> 8);
        return record;
    }
    case CellKind::Text: {
        auto record = TLabelSSTRecord::CreateNew(r, cell.Column, cell.XF, sst_);
        record->AttachEntry(cell.Value);
        return record;
    }
    case CellKind::Record: {
        // Clone gives the base type, so the pointer is released and wrapped again as a cell
        // record. The cast holds because a cell of this kind is made from a cell record.
        std::unique_ptr<TBaseRecord> clone = Record(cell)->Clone();
        return std::unique_ptr<TCellRecord>(static_cast<TCellRecord *>(clone.release()));
    }
    }
    return nullptr;
}

void CellStore::ForEachRecord(const std::function<void(TCellRecord &)> &f) const
{
    // f may change what the records name.
    reachKnown_ = false;
    // Rows sorted first: a lookup that f makes must not drop a record (the earlier of two for
    // one cell) while the walk stands on it.
    for (const RowSlot &slot : rows_)
        SortRow(slot);
    for (const RowSlot &slot : rows_)
        for (std::uint32_t i = 0; i < slot.Count; ++i)
            if (TCellRecord *record = Record(arena_[slot.First + i]))
                f(*record);
}

// Prefers the RK form, which fits into the cell, and EncodeRK gives one only when it returns
// exactly the same double. Other numbers take a new entry in numbers_. Release does not give such
// an entry back, so the indexes of the remaining cells stay valid.
PackedCell CellStore::MakeNumber(std::uint8_t column, std::uint16_t xf, double value)
{
    if (const auto rk = EncodeRK(value))
        return {column, CellKind::RK, xf, *rk};
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    numbers_.push_back(bits);
    return {column, CellKind::Number, xf, static_cast<std::uint32_t>(numbers_.size() - 1)};
}

PackedCell CellStore::MakeText(std::uint8_t column, std::uint16_t xf, const std::u16string &text,
                               const TRTFRunList &runs)
{
    return {column, CellKind::Text, xf, sst_.Item(sst_.AddString(text, runs))};
}

// The XF is left at 0 and the column is cut down to 255, since XF and TrueColumn read both from
// the record. The column is read before the record is moved away.
PackedCell CellStore::MakeRecordCell(std::unique_ptr<TCellRecord> record)
{
    const auto column = static_cast<std::uint8_t>(std::min<std::int64_t>(record->Column(), LastColumn));
    return {column, CellKind::Record, 0, Keep(std::move(record))};
}

// Takes ownership and returns the index by which a cell or slot names the record. Freed indexes
// are used first. While the reach is known, the new record has to be counted into it, or a later
// row move could skip a reference that it holds.
std::uint32_t CellStore::Keep(std::unique_ptr<TBaseRecord> record)
{
    if (reachKnown_)
        Reaches(*record);
    if (!freeRecords_.empty()) {
        const std::uint32_t index = freeRecords_.back();
        freeRecords_.pop_back();
        records_[index] = std::move(record);
        return index;
    }
    records_.push_back(std::move(record));
    return static_cast<std::uint32_t>(records_.size() - 1);
}

// The index stays in place as a null entry until Keep uses it again, because removing it would
// shift the indexes that other cells hold. Code that walks records_ must therefore expect nulls.
void CellStore::Forget(std::uint32_t index)
{
    records_[index].reset();
    freeRecords_.push_back(index);
}

// Gives up what a cell stands for: its reference in the string table, or its record. The packed
// cell itself is not changed, so the caller has to overwrite or drop it at once; a second call
// would release the same thing twice.
void CellStore::Release(const PackedCell &cell)
{
    if (cell.Kind == CellKind::Text)
        sst_.Release(cell.Value);
    else if (cell.Kind == CellKind::Record)
        Forget(cell.Value);
}

// Empties a row for good, cells and ROW record. Its places in the arena are not filled but counted
// as waste, which CompactIfWasteful uses later. With Capacity at 0, Reserve will not take the
// stale First for the last row of the arena.
void CellStore::ReleaseSlot(RowSlot &slot)
{
    for (std::uint32_t i = 0; i < slot.Count; ++i)
        Release(arena_[slot.First + i]);
    waste_ += slot.Capacity;
    slot.Count = slot.Capacity = 0;
    if (slot.State == RowState::Record)
        Forget(slot.RecordIndex);
    slot.State = RowState::None;
}

// Makes a cell that can be released independently of the first: a text gains a reference and a
// record is cloned. A number shares its entry in numbers_, which is not changed after it is
// written.
PackedCell CellStore::Duplicate(const PackedCell &cell)
{
    PackedCell copy = cell;
    if (cell.Kind == CellKind::Text)
        sst_.AddRef(cell.Value);
    else if (cell.Kind == CellKind::Record)
        copy.Value = Keep(records_[cell.Value]->Clone());
    return copy;
}

// Makes sure that the row has room for count cells side by side in the arena. It may move the row
// or the whole arena, so pointers from CellsOf have to be fetched after it and not before. Count
// itself is left to the caller.
void CellStore::Reserve(RowSlot &slot, std::size_t count)
{
    if (count <= slot.Capacity)
        return;
    if (count > UINT32_MAX / 2)
        RaiseMessage(MessageId::LogicalError);
    if (slot.Capacity > 0 && slot.First + slot.Capacity == arena_.size()) {
        // The last row of the arena grows where it stands: rows filled one
        // after the other take no more than their cells.
        arena_.resize(slot.First + count);
        slot.Capacity = static_cast<std::uint32_t>(count);
        return;
    }
    // A row that has to move goes to the end of the arena with some room to spare: 4 cells that
    // need a fifth place get max(5, 4 + 2 + 2) = 8.
    const std::size_t capacity = std::max<std::size_t>(count, slot.Count + slot.Count / 2 + 2);
    const std::size_t first = arena_.size();
    if (first + capacity > UINT32_MAX)
        RaiseMessage(MessageId::LogicalError);
    arena_.resize(first + capacity);
    // The address of the old cells is taken after the resize, because the resize may have moved
    // the block. The old places then count as waste.
    std::copy_n(arena_.data() + slot.First, slot.Count, arena_.data() + first);
    waste_ += slot.Capacity;
    slot.First = static_cast<std::uint32_t>(first);
    slot.Capacity = static_cast<std::uint32_t>(capacity);
}

// Adds a cell at the end without searching, which keeps loading fast. It takes over the reference
// or record that the cell names, and an out-of-order cell just marks the row for SortRow.
void CellStore::AppendTo(RowSlot &slot, const PackedCell &cell)
{
    // A cell at or before the row's last column: the row is sorted (and a
    // second record for one cell given its place) before it is next looked at.
    if (slot.Count > 0 && cell.Column <= arena_[slot.First + slot.Count - 1].Column)
        slot.Unsorted = true;
    if (slot.Count == slot.Capacity && slot.Capacity > 0 && slot.First + slot.Capacity == arena_.size()) {
        // The last row of the arena, full: it grows by the cell.
        arena_.push_back(cell);
        ++slot.Capacity;
    } else {
        Reserve(slot, slot.Count + 1);
        arena_[slot.First + slot.Count] = cell;
    }
    ++slot.Count;
}

void CellStore::Append(std::size_t row, const PackedCell &cell)
{
    AppendTo(Slot(static_cast<std::int64_t>(row)), cell);
}

// Puts a cell in at its sorted place and shifts the later ones right. It does not look whether the
// column is already taken; InsertAndCopyCols tests that first, and Put is the one that replaces.
void CellStore::Insert(std::int64_t row, const PackedCell &cell)
{
    RowSlot &slot = Slot(row);
    std::size_t index;
    FindIndex(row, cell.Column, index);
    Reserve(slot, slot.Count + 1);
    // The pointer is taken after Reserve, which may have moved the row. The shift then runs from
    // the back so that no cell is overwritten before it has been copied.
    PackedCell *cells = CellsOf(slot);
    std::copy_backward(cells + index, cells + slot.Count, cells + slot.Count + 1);
    cells[index] = cell;
    ++slot.Count;
}

// Sets the cell of a column, replacing and releasing the one that was there. The new cell must
// already hold its own text reference or record, since no reference is added here.
void CellStore::Put(std::int64_t row, const PackedCell &cell)
{
    std::size_t index;
    if (FindIndex(row, cell.Column, index)) {
        PackedCell &old = CellsOf(rows_[static_cast<std::size_t>(row)])[index];
        Release(old);
        old = cell;
        return;
    }
    RowSlot &slot = Slot(row);
    Reserve(slot, slot.Count + 1);
    PackedCell *cells = CellsOf(slot);
    std::copy_backward(cells + index, cells + slot.Count, cells + slot.Count + 1);
    cells[index] = cell;
    ++slot.Count;
}

// Closes the gap inside the row. The place gained stays within the row's capacity, so it is not
// counted as waste and the next cell of the row can use it.
bool CellStore::Remove(std::int64_t row, std::int64_t column)
{
    std::size_t index;
    if (!FindIndex(row, column, index))
        return false;
    RowSlot &slot = rows_[static_cast<std::size_t>(row)];
    PackedCell *cells = CellsOf(slot);
    Release(cells[index]);
    std::copy(cells + index + 1, cells + slot.Count, cells + index);
    --slot.Count;
    return true;
}

// Changes the format where XF will read it: in the record for a kept record, in the packed cell
// otherwise. A cell that does not exist is passed over and not created.
void CellStore::SetXF(std::int64_t row, std::int64_t column, std::uint16_t xf)
{
    std::size_t index;
    if (!FindIndex(row, column, index))
        return;
    PackedCell &cell = CellsOf(rows_[static_cast<std::size_t>(row)])[index];
    if (cell.Kind == CellKind::Record)
        Record(cell)->SetXF(xf);
    else
        cell.XF = xf;
}

// Records from a file

bool CellStore::Pack(const TCellRecord &record, PackedCell &cell)
{
    const std::size_t size = record.DataSize();
    if (record.Continue() || !record.AttachedRecords().empty() || record.Column() > LastColumn)
        return false;
    const std::uint8_t *data = record.Data().data();
    cell = {static_cast<std::uint8_t>(record.Column()), CellKind::Blank, record.XF(), 0};
    switch (record.Id()) {
    case BlankId: return size == 6;
    case RKId:
        cell.Kind = CellKind::RK;
        cell.Value = size == 10 ? LongWord(data + 6) : 0;
        return size == 10;
    case NumberId:
        if (size != 14)
            return false;
        cell.Kind = CellKind::Number;
        numbers_.push_back(std::uint64_t(LongWord(data + 6)) | std::uint64_t(LongWord(data + 10)) << 32);
        cell.Value = static_cast<std::uint32_t>(numbers_.size() - 1);
        return true;
    case BoolErrId:
        cell.Kind = CellKind::BoolErr;
        cell.Value = size == 8 ? Word(data + 6) : 0;
        return size == 8;
    case LabelSstId: {
        // The entry number means something only in the table it came from, so a label tied to
        // another string table is not packed.
        const auto *label = dynamic_cast<const TLabelSSTRecord *>(&record);
        if (size != 10 || !label || label->SST() != &sst_ || label->Entry() < 0)
            return false;
        cell.Kind = CellKind::Text;
        cell.Value = static_cast<std::uint32_t>(label->Entry());
        sst_.AddRef(cell.Value);
        return true;
    }
    default: return false;
    }
}

// Sorts a loaded record into the store: multiple-cell records are split, ROW records go to the
// row, and other cells are packed where possible or kept whole. A record that is not a cell at all
// raises a logical error.
void CellStore::AddRecord(std::unique_ptr<TBaseRecord> record)
{
    const std::uint16_t id = record->Id();
    if (id == MulBlankId || id == MulRKId) {
        if (auto *multiple = dynamic_cast<TMultipleValueRecord *>(record.get())) {
            // The record checked its pieces when it was made.
            const std::size_t size = multiple->DataSize();
            if (!AddCellData(id, multiple->Data().data(), size))
                RaiseMessage(MessageId::InvalidRecordId, {std::int64_t{id}});
            return;
        }
    }
    if (id == RowId && dynamic_cast<TRowRecord *>(record.get())) {
        AddRowRecord(std::move(record));
        return;
    }
    auto *cell = dynamic_cast<TCellRecord *>(record.get());
    if (!cell)
        RaiseMessage(MessageId::LogicalError);
    const std::size_t row = cell->Row();
    PackedCell packed;
    if (!Pack(*cell, packed)) {
        // Ownership passes from the base pointer to one of the cell type. Releasing first makes
        // sure that just one of them owns the record.
        record.release();
        packed = MakeRecordCell(std::unique_ptr<TCellRecord>(cell));
    }
    Append(row, packed);
}

// Builds cells straight from the bytes of a record, without making a record object. False means
// that the data does not have the plain form and nothing was stored, so the caller can go the
// longer way.
bool CellStore::AddCellData(std::uint16_t id, const std::uint8_t *data, std::size_t size)
{
    if (size < 6)
        return false;
    const std::uint16_t row = Word(data), column = Word(data + 2);
    if (id == MulBlankId || id == MulRKId) {
        const std::size_t piece = id == MulBlankId ? 2 : 6;
        // Besides the pieces the data has 6 bytes: row, first column and last column. A MULRK of
        // 24 bytes thus has (24 - 6) / 6 = 3 pieces, and when it starts at column 2 its last word
        // must be 4.
        if (size < 6 + piece || (size - 6) % piece != 0)
            return false;
        const std::size_t pieces = (size - 6) / piece;
        const std::size_t last = Word(data + size - 2);
        if (last != column + pieces - 1 || last > LastColumn)
            return false;
        RowSlot &slot = Slot(row);
        // Room for the whole run is made once, so that the row does not move several times while
        // the pieces are appended.
        Reserve(slot, slot.Count + pieces);
        for (std::size_t i = 0; i < pieces; ++i) {
            const std::uint8_t *at = data + 4 + piece * i;
            PackedCell cell{static_cast<std::uint8_t>(column + i), CellKind::Blank, Word(at), 0};
            if (id == MulRKId) {
                cell.Kind = CellKind::RK;
                cell.Value = LongWord(at + 2);
            }
            AppendTo(slot, cell);
        }
        return true;
    }
    if (column > LastColumn)
        return false;
    PackedCell cell{static_cast<std::uint8_t>(column), CellKind::Blank, Word(data + 4), 0};
    switch (id) {
    case BlankId:
        if (size != 6)
            return false;
        break;
    case RKId:
        if (size != 10)
            return false;
        cell.Kind = CellKind::RK;
        cell.Value = LongWord(data + 6);
        break;
    case NumberId:
        if (size != 14)
            return false;
        cell.Kind = CellKind::Number;
        numbers_.push_back(std::uint64_t(LongWord(data + 6)) | std::uint64_t(LongWord(data + 10)) << 32);
        cell.Value = static_cast<std::uint32_t>(numbers_.size() - 1);
        break;
    case BoolErrId:
        if (size != 8)
            return false;
        cell.Kind = CellKind::BoolErr;
        cell.Value = Word(data + 6);
        break;
    case LabelSstId: {
        if (size != 10)
            return false;
        const std::uint32_t index = LongWord(data + 6);
        // The index comes from the file and is tested before the table is asked for the entry. An
        // index past the end means that the file is invalid, so this raises an error instead of
        // returning false.
        if (index >= sst_.Count())
            RaiseMessage(MessageId::FileInvalid);
        cell.Kind = CellKind::Text;
        cell.Value = sst_.Item(index);
        sst_.AddRef(cell.Value);
        break;
    }
    default: return false;
    }
    Append(row, cell);
    return true;
}

namespace {

// The store's records, and the records after which the store may not take a
// record itself (they belong to it, or may only follow a formula).
bool IsStoreId(std::uint16_t id)
{
    switch (id) {
    case CellStore::BlankId:
    case CellStore::NumberId:
    case CellStore::BoolErrId:
    case CellStore::RKId:
    case CellStore::LabelSstId:
    case CellStore::MulRKId:
    case CellStore::MulBlankId:
    case CellStore::RowId: return true;
    default: return false;
    }
}

// These records belong to the one just before them. If the store packed that record, they would
// have nothing to attach to, so it has to go through the ordinary reader.
bool MustStayWithTheRecordBefore(std::uint16_t id)
{
    switch (id) {
    case RecordId::Continue:
    case RecordId::Table:
    case RecordId::Array:
    case RecordId::HLinkTooltip:
    case RecordId::String: return true;
    default: return false;
    }
}

} // namespace

// Takes one record when its size fits and nothing after it depends on it. The parameter after
// tells how many bytes can be read past the record; with fewer than 4 there is no further header
// and the test is left out.
bool CellStore::TakeData(std::uint16_t id, const std::uint8_t *data, std::size_t size, std::size_t after)
{
    // What follows the record, when a header's worth of it is there.
    if (after >= 4 && MustStayWithTheRecordBefore(Word(data + size)))
        return false;
    if (id == RowId) {
        if (size != TRowRecord::Size)
            return false;
        AddRowData(data);
        return true;
    }
    return AddCellData(id, data, size);
}

// Expects the stream just behind the record header. On success it stands behind the record's data,
// so the up to 4 bytes looked at beyond it are still there for the next header.
bool CellStore::TakeFromStream(Stream &stream, std::uint16_t id, std::uint16_t size)
{
    if (!IsStoreId(id))
        return false;
    const std::uint64_t start = stream.Position();
    const std::uint64_t left = stream.Remaining();
    if (left < size)
        return false;
    const std::size_t after = static_cast<std::size_t>(std::min<std::uint64_t>(left - size, 4));
    const std::size_t want = size + after;
    const std::uint8_t *bytes = stream.Peek(want);
    // Without a direct view of the bytes they are read into a buffer that is kept between calls.
    // The position is set back afterwards, so both ways go on from the same place.
    if (!bytes) {
        scratch_.resize(want);
        if (stream.Read(scratch_.data(), want) != want) {
            stream.Seek(start);
            return false;
        }
        stream.Seek(start);
        bytes = scratch_.data();
    }
    if (!TakeData(id, bytes, size, after))
        return false;
    stream.Seek(start + size);
    return true;
}

// Takes records from a buffer for as long as it can and returns the bytes used, which end at a
// record boundary. The caller goes on from there with the record that was not taken.
std::size_t CellStore::TakeRecords(const std::uint8_t *bytes, std::size_t available, bool toTheEnd)
{
    std::size_t at = 0;
    while (available - at >= 4) {
        const std::uint16_t id = Word(bytes + at), size = Word(bytes + at + 2);
        if (!IsStoreId(id) || available - at - 4 < size)
            break;
        const std::size_t after = std::min<std::size_t>(available - at - 4 - size, 4);
        // In a partial buffer the next header may still be to come, so the last record waits. An
        // RK record takes 4 + 10 bytes and is accepted once 18 are there, or at 14 when the buffer
        // is the end of the data.
        if (after < 4 && !toTheEnd)
            break;
        if (!TakeData(id, bytes + at + 4, size, after))
            break;
        at += 4 + std::size_t(size);
    }
    return at;
}

// Row and column blocks

void CellStore::CheckRowsMove(std::int64_t position, std::int64_t count) const
{
    if (count <= 0)
        return;
    // The first row, in the order the rows are walked, that would pass the
    // last row: its cells are met before any ROW record.
    const std::int64_t from = std::max(position, LastRow + 1 - count);
    for (std::int64_t row = std::max<std::int64_t>(from, 0); row < static_cast<std::int64_t>(rows_.size());
         ++row)
        if (rows_[static_cast<std::size_t>(row)].Count > 0)
            RaiseMessage(MessageId::TooManyEntries, {row + count, LastRow});
    for (std::int64_t row = std::max<std::int64_t>(from, 0); row < static_cast<std::int64_t>(rows_.size());
         ++row)
        if (rows_[static_cast<std::size_t>(row)].State != RowState::None)
            RaiseMessage(MessageId::TooManyEntries, {row + count, LastRow});
}

// The same test for columns: a cell in column 250 may move by 5 but not by 6. Duplicates are
// dropped first, so that a cell about to be replaced cannot refuse the move.
void CellStore::CheckColumnsMove(std::int64_t position, std::int64_t count) const
{
    if (count <= 0)
        return;
    for (const RowSlot &slot : rows_) {
        SortRow(slot);
        for (std::uint32_t i = 0; i < slot.Count; ++i) {
            const std::int64_t column = TrueColumn(arena_[slot.First + i]);
            if (column >= position && column + count > LastColumn)
                RaiseMessage(MessageId::TooManyEntries, {column + count, LastColumn});
        }
    }
}

// Raises the two limits that let ArrangeRecords skip rows: the last row that a stored formula
// refers to, counted for all references and for those that name sheets. The limits only go up
// here, so they may be too high, which costs time but misses nothing.
void CellStore::Reaches(const TBaseRecord &record)
{
    RowReach reach;
    const auto *placed = dynamic_cast<const TBaseRowColRecord *>(&record);
    // A record that any move of this sheet's rows refuses is always visited, so that it does.
    if (record.DataSize() < 4 || (placed && placed->Column() > LastColumn))
        reach = {int(LastRow), int(LastRow)};
    else if (const auto *formula = dynamic_cast<const TFormulaRecord *>(&record))
        reach = formula->ReferenceReach();
    reachAnySheet_ = std::max(reachAnySheet_, reach.AnySheet);
    reachThroughSheets_ = std::max(reachThroughSheets_, reach.ThroughSheets);
}

// Tells the kept records about a move of rows or columns so that they adjust their own place and
// their references. Packed cells are passed over: their row follows from the slot and their column
// from ShiftColumns. The slots themselves are moved by the callers.
void CellStore::ArrangeRecords(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                               std::int64_t columnCount, const TSheetInfo &sheetInfo)
{
    // References to this sheet's rows move when the rows are this sheet's (or no sheet is
    // named); on another sheet only 3-D references can name them.
    const std::int32_t reach =
        sheetInfo.InsertedSheet == sheetInfo.FormulaSheet ? reachAnySheet_ : reachThroughSheets_;
    std::size_t from = 0;
    // With a reach of 120 and rows inserted at 500, no reference changes, and only the records
    // from row 500 on have to learn their new row. For a move on another sheet there is then
    // nothing to visit. An insertion at row 100 walks the whole store.
    if (reachKnown_ && columnCount == 0 && rowPosition > reach)
        from = IsOwnSheet(sheetInfo)
                   ? static_cast<std::size_t>(std::clamp<std::int64_t>(rowPosition, 0, std::int64_t(rows_.size())))
                   : rows_.size();
    // A walk from the first row measures the reach afresh. A partial walk keeps the old figures,
    // since the rows it skips still count towards them.
    if (from == 0)
        reachAnySheet_ = reachThroughSheets_ = -1;
    // Unknown while the walk may stop half way.
    reachKnown_ = false;
    for (std::size_t row = from; row < rows_.size(); ++row) {
        RowSlot &slot = rows_[row];
        for (std::uint32_t i = 0; i < slot.Count; ++i) {
            PackedCell &cell = arena_[slot.First + i];
            if (cell.Kind != CellKind::Record)
                continue;
            auto &record = static_cast<TCellRecord &>(*records_[cell.Value]);
            record.ArrangeInsert(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
            // The record has moved itself, so the packed copy of its column has to follow, or
            // lookups would search by the old one.
            cell.Column = static_cast<std::uint8_t>(std::min<std::int64_t>(record.Column(), LastColumn));
            Reaches(record);
        }
        // A ROW record's second word is its first column, not a cell's: it
        // follows row moves only.
        if (slot.State == RowState::Record) {
            if (rowCount != 0)
                static_cast<TBaseRowColRecord &>(*records_[slot.RecordIndex])
                    .ArrangeInsert(rowPosition, rowCount, 0, 0, sheetInfo);
            Reaches(*records_[slot.RecordIndex]);
        }
    }
    reachKnown_ = true;
}

// Moves the packed cells and leaves out kept records, whose column ArrangeRecords has already
// brought up to date. The result goes into one byte, so callers make sure beforehand that no
// column passes 255.
void CellStore::ShiftColumns(std::int64_t position, std::int64_t count)
{
    for (RowSlot &slot : rows_)
        for (std::uint32_t i = 0; i < slot.Count; ++i) {
            PackedCell &cell = arena_[slot.First + i];
            if (cell.Kind != CellKind::Record && cell.Column >= position)
                cell.Column = static_cast<std::uint8_t>(cell.Column + count);
        }
}

// Inserts count copies of a block of rows before destRow. The order matters: the limit is tested
// while nothing has changed, then the references are arranged, then the copies are made while
// rows_ still has its old numbering, and the slots go in last.
void CellStore::InsertAndCopyRows(std::int64_t firstRow, std::int64_t lastRow, std::int64_t destRow,
                                  std::int64_t count, bool onlyFormulas, const TSheetInfo &sheetInfo)
{
    if (firstRow < 0 || lastRow < firstRow || destRow < 0 || count <= 0)
        return;
    const std::int64_t height = lastRow - firstRow + 1;
    if (IsOwnSheet(sheetInfo))
        CheckRowsMove(destRow, height * count);
    ArrangeRecords(destRow, height * count, 0, 0, sheetInfo);

    // The copies are made from the rows as they stand, then go in at once.
    std::vector<RowSlot> copies(static_cast<std::size_t>(height * count));
    std::size_t next = 0;
    for (std::int64_t copy = 0; copy < count; ++copy)
        for (std::int64_t r = firstRow; r <= lastRow; ++r, ++next) {
            const std::int64_t destination = destRow + static_cast<std::int64_t>(next);
            RowSlot &target = copies[next];
            // A source row past the end of rows_ gives an empty slot in the copy, so that the
            // block keeps its full height.
            if (r >= static_cast<std::int64_t>(rows_.size()))
                continue;
            const RowSlot &source = rows_[static_cast<std::size_t>(r)];
            if (source.State == RowState::Packed) {
                target.State = RowState::Packed;
                target.Data = source.Data;
            } else if (source.State == RowState::Record) {
                std::unique_ptr<TBaseRecord> clone = records_[source.RecordIndex]->Clone();
                static_cast<TBaseRowColRecord &>(*clone).SetRow(static_cast<std::uint16_t>(destination));
                target.RecordIndex = Keep(std::move(clone));
                target.State = RowState::Record;
            }
            SortRow(source);
            const std::uint32_t first = source.First, cells = source.Count;
            Reserve(target, cells);
            for (std::uint32_t i = 0; i < cells; ++i) {
                // The cell is copied by value because appending to the target may move the arena.
                const PackedCell cell = arena_[first + i];
                if (onlyFormulas && !IsFormula(cell))
                    continue;
                PackedCell copied = Duplicate(cell);
                if (TCellRecord *record = Record(copied)) {
                    // The record's row was already moved by ArrangeRecords, so the distance is
                    // measured from where it will be. Copying row 5 to row 2 of the same sheet,
                    // the record already says 6 and the distance is 2 - 6 = -4.
                    record->ArrangeCopy(destination - record->Row(), 0);
                    // Duplicate counted the references as they were in the source. The copy may
                    // have shifted them further down, so they are counted again.
                    if (reachKnown_)
                        Reaches(*record);
                }
                AppendTo(target, copied);
            }
        }
    // Inserting needs a position within rows_, so a shorter list is first filled with empty rows
    // up to destRow.
    if (destRow > static_cast<std::int64_t>(rows_.size()))
        rows_.resize(static_cast<std::size_t>(destRow));
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(destRow), copies.begin(), copies.end());
}

// The rows are released and erased before the records are arranged. The slot at firstRow is then
// the first that has to move up, which is where ArrangeRecords may begin its walk.
void CellStore::DeleteRows(std::int64_t firstRow, std::int64_t count, const TSheetInfo &sheetInfo)
{
    if (firstRow < 0 || count <= 0)
        return;
    const std::int64_t end =
        std::min<std::int64_t>(firstRow + count, static_cast<std::int64_t>(rows_.size()));
    if (end > firstRow) {
        for (std::int64_t row = firstRow; row < end; ++row)
            ReleaseSlot(rows_[static_cast<std::size_t>(row)]);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(firstRow),
                    rows_.begin() + static_cast<std::ptrdiff_t>(end));
    }
    ArrangeRecords(firstRow, -count, 0, 0, sheetInfo);
    CompactIfWasteful();
}

// Inserts copies of a block of columns. Unlike the row version it first opens the gap and then
// fills it cell by cell, reading the source from where it now stands. Columns 2 to 3 copied twice
// before column 1 make 4 new columns, so the source is read from columns 6 and 7.
void CellStore::InsertAndCopyCols(std::int64_t firstCol, std::int64_t lastCol, std::int64_t destCol,
                                  std::int64_t count, bool onlyFormulas, const TSheetInfo &sheetInfo)
{
    if (firstCol < 0 || lastCol < firstCol || destCol < 0 || count <= 0)
        return;
    const std::int64_t width = lastCol - firstCol + 1;
    const std::int64_t inserted = width * count;
    const bool own = IsOwnSheet(sheetInfo);
    if (own)
        CheckColumnsMove(destCol, inserted);
    ArrangeRecords(0, 0, destCol, inserted, sheetInfo);
    if (own)
        ShiftColumns(destCol, inserted);
    // The block has moved right when the copies go in before it.
    const std::int64_t offset = destCol > firstCol ? 0 : inserted;
    std::int64_t destination = destCol;
    for (std::int64_t copy = 0; copy < count; ++copy)
        for (std::int64_t c = firstCol; c <= lastCol; ++c, ++destination)
            for (std::size_t row = 0; row < rows_.size(); ++row) {
                std::size_t at;
                if (!FindIndex(static_cast<std::int64_t>(row), c + offset, at))
                    continue;
                // Taken by value, since Insert further down may move the row or the whole arena.
                const PackedCell cell = arena_[rows_[row].First + at];
                if (onlyFormulas && !IsFormula(cell))
                    continue;
                PackedCell copied = Duplicate(cell);
                if (TCellRecord *record = Record(copied)) {
                    record->ArrangeCopy(0, destination - record->Column());
                    if (reachKnown_)
                        Reaches(*record);
                    copied.Column =
                        static_cast<std::uint8_t>(std::min<std::int64_t>(record->Column(), LastColumn));
                } else {
                    copied.Column = static_cast<std::uint8_t>(destination);
                }
                // Looked up again for the destination, because the index found above belongs to
                // the source column. A cell already there is released and replaced, so that the
                // row keeps one cell for a column.
                std::size_t place;
                if (FindIndex(static_cast<std::int64_t>(row), copied.Column, place)) {
                    PackedCell &old = arena_[rows_[row].First + place];
                    Release(old);
                    old = copied;
                } else {
                    Insert(static_cast<std::int64_t>(row), copied);
                }
            }
    FixRowSpans();
}

void CellStore::DeleteCols(std::int64_t firstCol, std::int64_t count, const TSheetInfo &sheetInfo)
{
    if (firstCol < 0 || count <= 0)
        return;
    // The cells that stay are moved together in their old order, so a row marked as unsorted can
    // still be sorted later with the right one of two duplicates winning.
    for (RowSlot &slot : rows_) {
        PackedCell *cells = CellsOf(slot);
        std::uint32_t kept = 0;
        for (std::uint32_t i = 0; i < slot.Count; ++i) {
            const std::int64_t column = TrueColumn(cells[i]);
            if (column >= firstCol && column < firstCol + count)
                Release(cells[i]);
            else
                cells[kept++] = cells[i];
        }
        slot.Count = kept;
    }
    ArrangeRecords(0, 0, firstCol, -count, sheetInfo);
    if (IsOwnSheet(sheetInfo))
        ShiftColumns(firstCol, -count);
    FixRowSpans();
}

// Carries out a move that was decided elsewhere. For another sheet only references change. For
// this one both limits are tested before the first change, so a refused move leaves the cells
// where they were.
void CellStore::ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                              std::int64_t columnCount, const TSheetInfo &sheetInfo)
{
    if (!IsOwnSheet(sheetInfo)) {
        ArrangeRecords(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
        return;
    }
    CheckRowsMove(rowPosition, rowCount);
    CheckColumnsMove(columnPosition, columnCount);
    ArrangeRecords(rowPosition, rowCount, columnPosition, columnCount, sheetInfo);
    if (columnCount != 0)
        ShiftColumns(columnPosition, columnCount);
    // New rows are empty slots without a ROW record. Past the end of rows_ there is nothing to
    // push down, so no slots are made.
    if (rowCount > 0 && rowPosition < static_cast<std::int64_t>(rows_.size())) {
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(std::max<std::int64_t>(rowPosition, 0)),
                     static_cast<std::size_t>(rowCount), RowSlot{});
    } else if (rowCount < 0) {
        // The rows from the position on take the places of the rows before it.
        const std::int64_t to =
            std::clamp<std::int64_t>(rowPosition + rowCount, 0, std::int64_t(rows_.size()));
        // Both ends are held within rows_. A position of 10 with a count of -3 releases and erases
        // rows 7, 8 and 9, and row 10 becomes row 7.
        const std::int64_t from = std::clamp<std::int64_t>(rowPosition, to, std::int64_t(rows_.size()));
        for (std::int64_t row = to; row < from; ++row)
            ReleaseSlot(rows_[static_cast<std::size_t>(row)]);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(to),
                    rows_.begin() + static_cast<std::ptrdiff_t>(from));
    }
}

// Copying, clearing, compacting

void CellStore::ReserveFor(std::size_t rows, std::size_t cells)
{
    rows_.reserve(std::min<std::size_t>(rows, LastRow + 1));
    arena_.reserve(std::min<std::size_t>(cells, (LastRow + 1) * (LastColumn + 1)));
}

void CellStore::CopyFrom(const CellStore &other)
{
    // Spilled cells are no longer here to be copied.
    if (other.spilled_)
        RaiseMessage(MessageId::LogicalError);
    Clear();
    // The numbers are copied as a whole, so the indexes in the number cells stay right without
    // being translated.
    numbers_ = other.numbers_;
    rows_.resize(other.rows_.size());
    std::size_t cells = 0;
    for (const RowSlot &slot : other.rows_)
        cells += slot.Count;
    arena_.reserve(cells);
    for (std::size_t row = 0; row < other.rows_.size(); ++row) {
        const RowSlot &source = other.rows_[row];
        RowSlot &target = rows_[row];
        target.State = source.State;
        target.Data = source.Data;
        if (source.State == RowState::Record)
            target.RecordIndex = Keep(other.records_[source.RecordIndex]->Clone());
        // Sorting the source first drops its duplicates, so the copy starts sorted. The number of
        // cells reserved above may therefore be a little high.
        other.SortRow(source);
        target.First = static_cast<std::uint32_t>(arena_.size());
        for (std::uint32_t i = 0; i < source.Count; ++i) {
            PackedCell cell = other.arena_[source.First + i];
            // The value is taken over as it stands and gains a reference, so it has to name an
            // entry of this store's string table.
            if (cell.Kind == CellKind::Text)
                sst_.AddRef(cell.Value);
            else if (cell.Kind == CellKind::Record)
                cell.Value = Keep(other.records_[cell.Value]->Clone());
            arena_.push_back(cell);
        }
        target.Count = target.Capacity = source.Count;
    }
    // Clear set the reach to unknown, so Keep did not measure the clones. They hold the same
    // references as the originals, and the figures can be taken over.
    reachKnown_ = other.reachKnown_;
    reachAnySheet_ = other.reachAnySheet_;
    reachThroughSheets_ = other.reachThroughSheets_;
}

void CellStore::Clear()
{
    // The string references go back first, while the rows and the arena can still say which cells
    // are texts.
    if (!sstToken_.expired())
        for (const RowSlot &slot : rows_)
            for (std::uint32_t i = 0; i < slot.Count; ++i)
                if (arena_[slot.First + i].Kind == CellKind::Text)
                    sst_.Release(arena_[slot.First + i].Value);
    spilled_.reset();
    rows_.clear();
    arena_.clear();
    numbers_.clear();
    records_.clear();
    freeRecords_.clear();
    waste_ = 0;
    reachKnown_ = false;
    reachAnySheet_ = reachThroughSheets_ = -1;
}

// Moves the cells out to a file and frees their memory. It returns false when a kept label record
// or a formula with references through sheets stands in the way, and true at once when the cells
// are already out.
bool CellStore::Spill(const std::string &path)
{
    if (spilled_)
        return true;
    for (const auto &record : records_) {
        if (!record)
            continue;
        if (dynamic_cast<const TLabelSSTRecord *>(record.get()))
            return false;
        if (const auto *formula = dynamic_cast<const TFormulaRecord *>(record.get()))
            if (formula->ReferenceReach().ThroughSheets >= 0)
                return false;
    }
    FixForSave();
    auto file = std::make_unique<SpilledCells>(path);
    class Out : public Stream
    {
    public:
        // A stream that can only be appended to: its position is the size of the file, a read
        // gives nothing, and a seek raises an error.
        explicit Out(SpilledCells &file) : file_(file) {}
        std::size_t Read(void *, std::size_t) override { return 0; }
        std::size_t Write(const void *source, std::size_t count) override
        {
            file_.Append(source, count);
            return count;
        }
        std::uint64_t Position() const override { return std::uint64_t(file_.Size()); }
        void Seek(std::uint64_t) override { RaiseMessage(MessageId::LogicalError); }
        std::uint64_t Size() const override { return std::uint64_t(file_.Size()); }

    private:
        SpilledCells &file_;
    } out(*file);
    WriteRecords(&out, Dimensions(), true);
    // The file is completed before the cells are dropped, so an error while writing leaves them in
    // memory.
    file->Finish();
    // The records in the file hold the strings' references now: nothing is released.
    // Swapped out, so that their memory goes back too.
    std::vector<RowSlot>().swap(rows_);
    arena_.clear();
    std::vector<std::uint64_t>().swap(numbers_);
    std::vector<std::unique_ptr<TBaseRecord>>().swap(records_);
    std::vector<std::uint32_t>().swap(freeRecords_);
    std::vector<std::uint8_t>().swap(scratch_);
    waste_ = 0;
    reachKnown_ = false;
    reachAnySheet_ = reachThroughSheets_ = -1;
    // Set last: from here on Spill returns early and CopyFrom refuses this store as a source,
    // until Clear resets it.
    spilled_ = std::move(file);
    return true;
}

void CellStore::CompactIfWasteful()
{
    // Both limits must be reached. With 200000 places of which 90000 are waste nothing happens,
    // because that is less than half; at 100000 the arena is laid out again.
    if (waste_ < CompactAbove || waste_ < arena_.size() / 2)
        return;
    CellArena arena;
    arena.reserve(arena_.size() - waste_);
    for (RowSlot &slot : rows_) {
        const auto first = static_cast<std::uint32_t>(arena.size());
        // Rows are laid down in row order without spare room, so First and Capacity change
        // together. Count and the order of the cells stay, and an unsorted row remains marked as
        // such.
        arena.append(arena_.data() + slot.First, slot.Count);
        slot.First = first;
        slot.Capacity = slot.Count;
    }
    arena_ = std::move(arena);
    waste_ = 0;
}

} // namespace spreadsheet
