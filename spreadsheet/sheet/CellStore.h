// A worksheet's cells and ROW records kept compact: one slot per row, each
// row's cells a run of 8-byte packed cells (column, kind, XF and the value or
// a string-table entry inline) in one arena shared by the sheet. The value
// cells the engine writes itself (BLANK, RK, NUMBER, BOOLERR, LABELSST) hold
// no object of their own; formulas and every other cell record stay whole,
// out of line, and the packed cell points at them. A row's cells are written
// back as the records they stand for, runs joined into MULBLANK and MULRK.
#pragma once

#include "spreadsheet/biff/TRowRecord.h"
#include "spreadsheet/core/ValueTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace spreadsheet {

class SpilledCells;
class Stream;
class TBaseRecord;
class TCellRecord;
class TGutsRecord;
class TSST;
struct TSheetInfo;

// What a packed cell holds in its value word.
enum class CellKind : std::uint8_t {
    Blank,   // BLANK: only the format
    RK,      // RK: the RK word
    Number,  // NUMBER: the index of the double's bits in the store's pool
    BoolErr, // BOOLERR: the value byte, and the error flag in the next byte
    Text,    // LABELSST: the offset of its entry in the shared-string table
    Record,  // any other cell record, kept whole: its index among the store's records
};

struct PackedCell
{
    std::uint8_t Column = 0;
    CellKind Kind = CellKind::Blank;
    std::uint16_t XF = 0; // for a Record, the record's own XF is the one that counts
    std::uint32_t Value = 0;
};
static_assert(sizeof(PackedCell) == 8, "a packed cell is 8 bytes");

// The cells of all the rows of a sheet in one block, grown in place where the
// system can (realloc): a large store that grows is neither copied nor has
// its pages touched again. Places past the cells written hold nothing useful.
class CellArena
{
public:
    CellArena() = default;
    ~CellArena();
    CellArena(const CellArena &) = delete;
    CellArena &operator=(const CellArena &) = delete;
    CellArena(CellArena &&other) noexcept { Swap(other); }
    CellArena &operator=(CellArena &&other) noexcept
    {
        Swap(other);
        return *this;
    }

    std::size_t size() const { return size_; }
    PackedCell *data() const { return data_; }
    PackedCell &operator[](std::size_t index) const { return data_[index]; }
    void reserve(std::size_t count);
    void resize(std::size_t count);
    void push_back(const PackedCell &cell)
    {
        if (size_ == capacity_)
            Grow(size_ + 1);
        data_[size_++] = cell;
    }
    void append(const PackedCell *cells, std::size_t count);
    // Gives the block back.
    void clear();

private:
    void Grow(std::size_t count);
    void Reallocate(std::size_t capacity);
    void Swap(CellArena &other) noexcept;

    PackedCell *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

class CellStore
{
public:
    // The record ids the store packs.
    static constexpr std::uint16_t BlankId = 0x0201;
    static constexpr std::uint16_t NumberId = 0x0203;
    static constexpr std::uint16_t BoolErrId = 0x0205;
    static constexpr std::uint16_t RKId = 0x027E;
    static constexpr std::uint16_t LabelSstId = 0x00FD;
    static constexpr std::uint16_t MulRKId = 0x00BD;
    static constexpr std::uint16_t MulBlankId = 0x00BE;
    static constexpr std::uint16_t RowId = 0x0208;

    explicit CellStore(TSST &sst);
    ~CellStore();
    CellStore(const CellStore &) = delete;
    CellStore &operator=(const CellStore &) = delete;

    TSST &SST() const { return sst_; }

    // Rows. Count is the number of row slots: the last row that has a ROW
    // record or cells, + 1.
    std::size_t Count() const { return rows_.size(); }
    // The last row that has cells, + 1.
    std::size_t CellRowCount() const;
    bool HasRow(std::int64_t row) const;
    // The ROW record's fields; a row without one raises "Missing ROW Record for row %d".
    RowFields GetRow(std::int64_t row) const;
    // Adds a default ROW record when the row has none ("Invalid Row (%d)"
    // outside 0..65535).
    void AddRow(std::int64_t row);
    // A ROW record read from a file: packed when it is a plain 16-byte one,
    // else kept whole. It replaces a record the row already has.
    void AddRowRecord(std::unique_ptr<TBaseRecord> record);
    // A 16-byte ROW record straight from its bytes, the same way.
    void AddRowData(const std::uint8_t *data);
    // The row has no ROW record any more.
    void DropRow(std::int64_t row);
    // The XF of a formatted row, else -1.
    std::int32_t RowXF(std::int64_t row) const;
    std::uint16_t RowHeight(std::int64_t row) const;
    // Adds the row when missing, stores the height and marks it set by hand.
    void SetRowHeight(std::int64_t row, std::uint16_t height);
    bool IsAutoRowHeight(std::int64_t row) const;
    void SetAutoRowHeight(std::int64_t row, bool automatic);
    // The largest outline level of the rows goes into the GUTS record.
    void CalcGuts(TGutsRecord &guts) const;
    // The largest last column + 1 over the rows' cells.
    std::int32_t MaxRowColumn() const;
    // Every row with cells, and the last row, get a ROW record.
    void FixRows();
    // Each ROW record's column span from the cells of its row (0 and 0 without cells).
    void FixRowSpans();
    // Before a save: FixRows, then FixRowSpans, so that a row's span (and the
    // DIMENSIONS built from the spans) holds every cell, whatever span the
    // file read declared.
    void FixForSave()
    {
        FixRows();
        FixRowSpans();
    }
    // Drops trailing rows that have neither cells nor a ROW record beyond the
    // defaults, stopping above keepRow when it is 0 or more.
    void TrimEnd(std::int64_t keepRow);

    // Cells of a row, in column order.
    std::size_t CellCount(std::int64_t row) const;
    const PackedCell *Cells(std::int64_t row) const;
    // The first cell at the column, or null.
    const PackedCell *Find(std::int64_t row, std::int64_t column) const;
    // Index of the first cell at the column or where it would go; true when found.
    bool FindIndex(std::int64_t row, std::int64_t column, std::size_t &index) const;

    // What a packed cell stands for.
    std::uint16_t XF(const PackedCell &cell) const;
    Variant Value(const PackedCell &cell) const;
    bool IsFormula(const PackedCell &cell) const;
    // The kept record of a Record cell, else null.
    TCellRecord *Record(const PackedCell &cell) const;
    double Number(const PackedCell &cell) const;
    // A new record object with the bytes the cell stands for (a view: changing
    // it changes nothing in the store).
    std::unique_ptr<TCellRecord> MakeRecord(std::int64_t row, const PackedCell &cell) const;
    // Calls f(record) for every kept cell record, row by row.
    void ForEachRecord(const std::function<void(TCellRecord &)> &f) const;

    // Packed cells for values: a number (RK when exact, else NUMBER), a text
    // (one more reference to its shared string), a record kept whole.
    PackedCell MakeNumber(std::uint8_t column, std::uint16_t xf, double value);
    PackedCell MakeText(std::uint8_t column, std::uint16_t xf, const std::u16string &text,
                        const TRTFRunList &runs);
    PackedCell MakeRecordCell(std::unique_ptr<TCellRecord> record);

    // Puts the cell at its sorted place in the row, before any cell of the
    // same column.
    void Insert(std::int64_t row, const PackedCell &cell);
    // Puts the cell in the place of the first cell at its column, giving back
    // what that one held, or at its sorted place when there is none.
    void Put(std::int64_t row, const PackedCell &cell);
    // Removes the first cell at the column and gives back what it held; true
    // when there was one.
    bool Remove(std::int64_t row, std::int64_t column);
    void SetXF(std::int64_t row, std::int64_t column, std::uint16_t xf);

    // A cell, ROW record, MULBLANK or MULRK record read from a file, or a cell
    // record made elsewhere: packed when it is one of the plain value cells,
    // kept whole otherwise. A LABELSST must already point into this store's
    // table to be packed.
    void AddRecord(std::unique_ptr<TBaseRecord> record);
    // A cell record straight from its bytes: true when it was packed (BLANK,
    // RK, NUMBER, BOOLERR, LABELSST of their usual sizes, MULBLANK and MULRK);
    // false leaves it to the record classes. A LABELSST index past the table
    // raises "Error reading Excel records. File invalid".
    bool AddCellData(std::uint16_t id, const std::uint8_t *data, std::size_t size);
    // The record whose header was just read, straight from the stream when it
    // is a value cell, MULBLANK, MULRK or ROW record that the store packs: true
    // when it was taken. Anything else (another size, a CONTINUE coming next,
    // or a record that may only follow a formula) is left on the stream for
    // the record classes, which keep it or refuse the file as they do.
    bool TakeFromStream(Stream &stream, std::uint16_t id, std::uint16_t size);
    // The same for the records at the start of bytes (headers included), one
    // after the other, up to the first the store does not take; returns the
    // bytes taken. With toTheEnd false the stream goes on past the bytes, and
    // a record is taken only with the header after it in view.
    std::size_t TakeRecords(const std::uint8_t *bytes, std::size_t available, bool toTheEnd = true);

    // Row and column blocks (the checks on the arguments are the workbook's).
    // Count copies of firstRow..lastRow go in at destRow (only the formulas
    // when onlyFormulas); every row from destRow on moves down.
    void InsertAndCopyRows(std::int64_t firstRow, std::int64_t lastRow, std::int64_t destRow,
                           std::int64_t count, bool onlyFormulas, const TSheetInfo &sheetInfo);
    void InsertAndCopyCols(std::int64_t firstCol, std::int64_t lastCol, std::int64_t destCol,
                           std::int64_t count, bool onlyFormulas, const TSheetInfo &sheetInfo);
    void DeleteRows(std::int64_t firstRow, std::int64_t count, const TSheetInfo &sheetInfo);
    void DeleteCols(std::int64_t firstCol, std::int64_t count, const TSheetInfo &sheetInfo);
    // Rows or columns inserted (positive counts) or deleted (negative) at a
    // position: on the store's own sheet the rows and columns move; the kept
    // records' formulas follow in any case.
    void ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                       std::int64_t columnCount, const TSheetInfo &sheetInfo);

    // Room for the rows and cells a sheet being read is expected to hold;
    // room never written takes no memory.
    void ReserveFor(std::size_t rows, std::size_t cells);

    void CopyFrom(const CellStore &other);
    void Clear();

    // Writes the finished sheet's records to a new scratch file at `path` and lets go of the
    // cells: the save copies them from there, and nothing may change the cells in between.
    // The strings they show stay referenced. False, with nothing written, for cells whose
    // records a later change elsewhere could still move (3-D references) or that the store
    // keeps as records holding a string index; a refused write raises EExcelWriteRefused and
    // leaves no file.
    bool Spill(const std::string &path);
    bool Spilled() const { return spilled_ != nullptr; }

    // DIMENSIONS from the range, then the rows in blocks of 32: the blocks' ROW
    // records narrowed to the range's columns, then their cells. Without a
    // stream only the size is counted.
    std::int64_t Write(Stream *stream, const TXlsCellRange &range) const;
    // The range DIMENSIONS gives for the whole sheet.
    TXlsCellRange Dimensions() const;

private:
    // With entries, a text cell's LABELSST holds its string's entry instead of the index of the
    // table's last save (SpilledCells puts the index in).
    std::int64_t WriteRecords(Stream *stream, const TXlsCellRange &range, bool entries) const;

    enum class RowState : std::uint8_t { None, Packed, Record };
    struct RowSlot
    {
        std::uint32_t First = 0;    // the row's first cell in the arena
        std::uint32_t Count = 0;    // its cells
        std::uint32_t Capacity = 0; // places the arena keeps for it
        RowState State = RowState::None;
        mutable bool Unsorted = false;       // cells appended out of column order
        std::array<std::uint8_t, 16> Data{}; // the ROW record's bytes (Packed)
        std::uint32_t RecordIndex = 0;       // the kept ROW record (Record)
    };

    RowSlot &Slot(std::int64_t row);
    RowSlot *SlotOrNull(std::int64_t row) const;
    PackedCell *CellsOf(const RowSlot &slot) const;
    void SortRow(const RowSlot &slot) const;
    // Room for one more cell in the row (it may move to the arena's end).
    void Reserve(RowSlot &slot, std::size_t count);
    void AppendTo(RowSlot &slot, const PackedCell &cell);
    void Append(std::size_t row, const PackedCell &cell);
    // A cell record as a packed cell, when it is one of the plain value cells.
    bool Pack(const TCellRecord &record, PackedCell &cell);
    // The column a cell really has (a kept record's own, which may pass 255).
    std::int64_t TrueColumn(const PackedCell &cell) const;
    // The first column and the last + 1 of the row's cells; (0, 0) without cells.
    std::pair<std::uint16_t, std::uint16_t> CellSpan(const RowSlot &slot) const;
    // A copy of the cell for another row or column: a new reference to a
    // string, a clone of a record.
    PackedCell Duplicate(const PackedCell &cell);
    // Gives back what the cell holds: its string's reference, its record.
    void Release(const PackedCell &cell);
    void ReleaseSlot(RowSlot &slot);
    std::uint32_t Keep(std::unique_ptr<TBaseRecord> record);
    void Forget(std::uint32_t index);
    std::uint8_t *RowBytes(const RowSlot &slot) const;
    // A record the store packs, given its data and how many bytes of what
    // follows it are there to look at: true when taken.
    bool TakeData(std::uint16_t id, const std::uint8_t *data, std::size_t size, std::size_t after);
    void CompactIfWasteful();
    // Raises "Too many entries" when a row or column moved by the counts would
    // leave the sheet.
    void CheckRowsMove(std::int64_t position, std::int64_t count) const;
    void CheckColumnsMove(std::int64_t position, std::int64_t count) const;
    // Every record a move changes follows it. A move of rows visits only the rows it moves when
    // no record above them reaches down to them, so that a band added at the foot of a long
    // sheet costs the band, not the sheet.
    void ArrangeRecords(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                        std::int64_t columnCount, const TSheetInfo &sheetInfo);
    // Takes the record's references into the reach below.
    void Reaches(const TBaseRecord &record);
    void ShiftColumns(std::int64_t position, std::int64_t count);

    TSST &sst_;
    std::weak_ptr<TSST *> sstToken_;
    std::vector<RowSlot> rows_;
    CellArena arena_;
    std::size_t waste_ = 0; // arena places no row uses any more
    std::vector<std::uint64_t> numbers_;
    std::vector<std::unique_ptr<TBaseRecord>> records_;
    std::vector<std::uint32_t> freeRecords_;
    std::vector<std::uint8_t> scratch_;
    std::unique_ptr<SpilledCells> spilled_;
    // How far down the kept records reach: the largest row any of them names (the last row for
    // one a move must always visit), and the largest named through a 3-D reference, the only
    // kind a move on another sheet changes. Known after a walk over every record and kept up as
    // records come; unknown again once the records are handed out to be changed elsewhere.
    mutable bool reachKnown_ = false;
    std::int32_t reachAnySheet_ = -1;
    std::int32_t reachThroughSheets_ = -1;
};

} // namespace spreadsheet
