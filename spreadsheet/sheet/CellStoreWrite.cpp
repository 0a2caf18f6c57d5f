// Saving the compact cell store: DIMENSIONS, then the rows in blocks of 32,
// each block's ROW records and then its cells, runs of BLANK and RK cells
// joined into MULBLANK and MULRK.
#include "spreadsheet/sheet/CellStore.h"

#include "spreadsheet/biff/TBaseRecord.h"
#include "spreadsheet/biff/TSST.h"
#include "spreadsheet/core/Stream.h"
#include "spreadsheet/sheet/CellRecords.h"
#include "spreadsheet/sheet/SpilledCells.h"

#include <algorithm>
#include <cstring>

namespace spreadsheet {

namespace {

// Rows are written in blocks: the block's ROW records, then its cells.
constexpr std::int64_t BlockRows = 32;
constexpr std::uint16_t DimensionsId = 0x0200;

std::uint16_t Word(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void PutWord(std::uint8_t *p, std::uint16_t value)
{
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLongWord(std::uint8_t *p, std::uint32_t value)
{
    PutWord(p, static_cast<std::uint16_t>(value));
    PutWord(p + 2, static_cast<std::uint16_t>(value >> 16));
}

// Bytes written through a buffer, so that a row of cells is not one call of
// the stream per field; without a stream only counted.
class Writer
{
public:
    explicit Writer(Stream *stream) : stream_(stream)
    {
        if (stream_)
            buffer_.reserve(Capacity);
    }
    ~Writer() = default;

    std::uint8_t *Take(std::size_t count)
    {
        total_ += static_cast<std::int64_t>(count);
        if (!stream_) {
            scratch_.resize(std::max(scratch_.size(), count));
            return scratch_.data();
        }
        if (buffer_.size() + count > Capacity)
            Flush();
        const std::size_t at = buffer_.size();
        buffer_.resize(at + count);
        return buffer_.data() + at;
    }
    // A whole record written by its own class.
    void Record(const TBaseRecord &record)
    {
        total_ += record.TotalSize();
        if (stream_) {
            Flush();
            record.SaveToStream(*stream_);
        }
    }
    void Flush()
    {
        if (stream_ && !buffer_.empty())
            WriteExactly(*stream_, buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    std::int64_t Total() const { return total_; }
    // Bytes counted but not written.
    void Count(std::int64_t count) { total_ += count; }

private:
    static constexpr std::size_t Capacity = 1 << 16;
    Stream *stream_;
    std::vector<std::uint8_t> buffer_;
    std::vector<std::uint8_t> scratch_;
    std::int64_t total_ = 0;
};

// What a cell is as a member of a MULBLANK or MULRK run.
enum class RunKind { None, Blank, RK };

// Room for one cell record of `size` bytes after its header, the header and the cell's row,
// column and format written; the caller writes the value at p + 10.
template <typename Cell>
std::uint8_t *cellHeader(Writer &out, std::uint16_t id, std::uint16_t size, std::uint16_t row,
                         const Cell &cell)
{
    std::uint8_t *p = out.Take(4u + size);
    PutWord(p, id);
    PutWord(p + 2, size);
    PutWord(p + 4, row);
    PutWord(p + 6, cell.Column);
    PutWord(p + 8, cell.XF);
    return p;
}

} // namespace

// Saving

TXlsCellRange CellStore::Dimensions() const
{
    TXlsCellRange range{0, 0, 0, -1};
    bool first = true, firstColumn = true;
    std::int32_t maxPlusOne = 0;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (rows_[row].State == RowState::None)
            continue;
        const RowFields fields(RowBytes(rows_[row]));
        if (first) {
            range.Top = static_cast<std::int32_t>(row);
            first = false;
        }
        // A row spanning no column (no cells) says nothing of the columns.
        if (fields.MaxCol() <= fields.MinCol())
            continue;
        range.Left = firstColumn ? fields.MinCol() : std::min<std::int32_t>(range.Left, fields.MinCol());
        firstColumn = false;
        maxPlusOne = std::max<std::int32_t>(maxPlusOne, fields.MaxCol());
    }
    range.Bottom = static_cast<std::int32_t>(rows_.size()) - 1;
    range.Right = maxPlusOne == 0 ? 0 : maxPlusOne - 1;
    return range;
}

std::int64_t CellStore::Write(Stream *stream, const TXlsCellRange &range) const
{
    if (spilled_) {
        if (stream)
            spilled_->CopyTo(*stream, sst_);
        return spilled_->Size();
    }
    return WriteRecords(stream, range, false);
}

std::int64_t CellStore::WriteRecords(Stream *stream, const TXlsCellRange &range, bool entries) const
{
    Writer out(stream);
    std::uint8_t *dimensions = out.Take(18);
    PutWord(dimensions, DimensionsId);
    PutWord(dimensions + 2, 14);
    PutLongWord(dimensions + 4, static_cast<std::uint32_t>(range.Bottom < range.Top ? 0 : range.Top));
    PutLongWord(dimensions + 8, static_cast<std::uint32_t>(range.Bottom + 1));
    PutWord(dimensions + 12, static_cast<std::uint16_t>(range.Left));
    PutWord(dimensions + 14, static_cast<std::uint16_t>(range.Right + 1));
    PutWord(dimensions + 16, 0);

    // What a cell is in a run, with its XF and RK word there.
    const auto runKind = [this](const PackedCell &cell, std::uint16_t &xf, std::uint32_t &rk) {
        switch (cell.Kind) {
        case CellKind::Blank: xf = cell.XF; return RunKind::Blank;
        case CellKind::RK:
            xf = cell.XF;
            rk = cell.Value;
            return RunKind::RK;
        case CellKind::Record:
            // A kept BLANK or RK of another size still joins a run, as its
            // class does.
            if (const auto *blank = dynamic_cast<const TBlankRecord *>(Record(cell))) {
                xf = blank->XF();
                return RunKind::Blank;
            }
            if (const auto *record = dynamic_cast<const TRKRecord *>(Record(cell))) {
                xf = record->XF();
                rk = record->RK();
                return RunKind::RK;
            }
            return RunKind::None;
        default: return RunKind::None;
        }
    };

    const std::int64_t rowCount = static_cast<std::int64_t>(rows_.size());
    for (std::int64_t block = range.Top; block <= range.Bottom; block += BlockRows) {
        const std::int64_t end = std::min<std::int64_t>(block + BlockRows - 1, range.Bottom);
        for (std::int64_t row = std::max<std::int64_t>(block, 0); row <= end && row < rowCount; ++row) {
            const RowSlot &slot = rows_[static_cast<std::size_t>(row)];
            if (slot.State == RowState::None)
                continue;
            // Written with its span narrowed to the range, for this write only.
            const std::uint8_t *bytes = RowBytes(slot);
            const std::size_t size =
                slot.State == RowState::Record ? records_[slot.RecordIndex]->DataSize() : 16;
            std::uint8_t *p = out.Take(4 + size);
            PutWord(p, RowId);
            PutWord(p + 2, static_cast<std::uint16_t>(size));
            std::memcpy(p + 4, bytes, size);
            PutWord(p + 4, static_cast<std::uint16_t>(row));
            // The word at 8 means nothing to a reader; what a file held there
            // is not carried on.
            PutWord(p + 12, 0);
            // A row without cells spans nothing and keeps saying so.
            const bool spans = Word(bytes + 4) > Word(bytes + 2);
            if (spans && range.Left > Word(bytes + 2))
                PutWord(p + 6, static_cast<std::uint16_t>(range.Left));
            if (spans && range.Right + 1 < Word(bytes + 4))
                PutWord(p + 8, static_cast<std::uint16_t>(range.Right + 1));
            if (slot.State == RowState::Record) {
                // Its CONTINUE records are not written with it, but counted, as
                // the ROW record's class does.
                out.Count(records_[slot.RecordIndex]->TotalSize() - static_cast<std::int64_t>(4 + size));
            }
        }
        for (std::int64_t row = std::max<std::int64_t>(block, 0); row <= end && row < rowCount; ++row) {
            const RowSlot &slot = rows_[static_cast<std::size_t>(row)];
            if (slot.Count == 0)
                continue;
            SortRow(slot);
            const PackedCell *cells = CellsOf(slot);
            const auto r = static_cast<std::uint16_t>(row);
            std::size_t i = 0;
            while (i < slot.Count) {
                const PackedCell &cell = cells[i];
                const std::int64_t column = TrueColumn(cell);
                if (column < range.Left || column > range.Right) {
                    ++i;
                    continue;
                }
                std::uint16_t xf = 0;
                std::uint32_t rk = 0;
                const RunKind kind = runKind(cell, xf, rk);
                std::size_t last = i;
                if (kind != RunKind::None) {
                    std::uint16_t nextXF;
                    std::uint32_t nextRK;
                    while (last + 1 < slot.Count &&
                           TrueColumn(cells[last + 1]) == TrueColumn(cells[last]) + 1 &&
                           TrueColumn(cells[last + 1]) <= range.Right &&
                           runKind(cells[last + 1], nextXF, nextRK) == kind)
                        ++last;
                }
                if (last > i) {
                    // One MULBLANK or MULRK: row, first column, the pieces, last column.
                    const std::size_t pieces = last - i + 1;
                    const std::size_t piece = kind == RunKind::Blank ? 2 : 6;
                    std::uint8_t *p = out.Take(4 + 6 + piece * pieces);
                    PutWord(p, kind == RunKind::Blank ? MulBlankId : MulRKId);
                    PutWord(p + 2, static_cast<std::uint16_t>(6 + piece * pieces));
                    PutWord(p + 4, r);
                    PutWord(p + 6, static_cast<std::uint16_t>(column));
                    std::uint8_t *at = p + 8;
                    for (std::size_t k = i; k <= last; ++k) {
                        runKind(cells[k], xf, rk);
                        PutWord(at, xf);
                        if (kind == RunKind::RK)
                            PutLongWord(at + 2, rk);
                        at += piece;
                    }
                    PutWord(at, static_cast<std::uint16_t>(TrueColumn(cells[last])));
                    i = last + 1;
                    continue;
                }
                switch (cell.Kind) {
                case CellKind::Blank: cellHeader(out, BlankId, 6, r, cell); break;
                case CellKind::RK: {
                    std::uint8_t *p = cellHeader(out, RKId, 10, r, cell);
                    PutLongWord(p + 10, cell.Value);
                    break;
                }
                case CellKind::Number: {
                    std::uint8_t *p = cellHeader(out, NumberId, 14, r, cell);
                    const std::uint64_t bits = numbers_[cell.Value];
                    PutLongWord(p + 10, static_cast<std::uint32_t>(bits));
                    PutLongWord(p + 14, static_cast<std::uint32_t>(bits >> 32));
                    break;
                }
                case CellKind::BoolErr: {
                    std::uint8_t *p = cellHeader(out, BoolErrId, 8, r, cell);
                    PutWord(p + 10, static_cast<std::uint16_t>(cell.Value));
                    break;
                }
                case CellKind::Text: {
                    std::uint8_t *p = cellHeader(out, LabelSstId, 10, r, cell);
                    // The entry's index at the table's last save: the table is saved first.
                    PutLongWord(p + 10, entries ? cell.Value : sst_.SavedIndex(cell.Value));
                    break;
                }
                case CellKind::Record: out.Record(*Record(cell)); break;
                }
                ++i;
            }
        }
    }
    out.Flush();
    return out.Total();
}

} // namespace spreadsheet
