// The cells of one row and their run-joining save.
#include "spreadsheet/biff/TCellRecordList.h"

#include "spreadsheet/biff/TCellRecord.h"
#include "spreadsheet/core/EngineMessages.h"

namespace spreadsheet {

namespace {

// Measures and writes the cells of one row with a single walk, so the reported size and the saved
// records follow the same run decisions. Walk skips cells outside the column range, gathers
// neighbours accepted by CanJoinNext into a run and handles the others singly. Without a stream it
// only measures.
const TCellRecord *AsCell(const TBaseRecord *record)
{
    if (!record)
        return nullptr;
    const auto *cell = dynamic_cast<const TCellRecord *>(record);
    if (!cell)
        RaiseMessage(MessageId::LogicalError);
    return cell;
}

} // namespace

std::int64_t TCellRecordList::Walk(Stream *stream, const TXlsCellRange &range) const
{
    if (items_.empty())
        return 0;
    const TCellRecord *first = AsCell(items_.front().get());
    // The first cell's row stands for the whole list, so the row range is tested just once.
    if (!first || first->Row() < range.Top || first->Row() > range.Bottom)
        return 0;

    std::int64_t total = 0;
    const auto inColumns = [&range](const TCellRecord *cell) {
        return cell && cell->Column() >= range.Left && cell->Column() <= range.Right;
    };
    std::size_t i = 0;
    while (i < items_.size()) {
        const TCellRecord *cell = AsCell(items_[i].get());
        if (!inColumns(cell)) {
            ++i;
            continue;
        }
        const TCellRecord *next = i + 1 < items_.size() ? AsCell(items_[i + 1].get()) : nullptr;
        // The next cell does not go through inColumns; the right limit is passed to CanJoinNext
        // instead.
        if (next && cell->CanJoinNext(next, range.Right)) {
            // A run: the first, the middle ones that still join their
            // successor, and the last.
            std::size_t last = i + 1;
            std::int64_t runSize = cell->RunFirstSize();
            // The cell at last already belongs to the run and counts as a middle one only if it
            // joins its successor too. If columns 3, 4 and 5 join but 6 does not, 3 is first, 4 is
            // middle and 5 is last.
            while (last + 1 < items_.size()) {
                const TCellRecord *current = AsCell(items_[last].get());
                const TCellRecord *after = AsCell(items_[last + 1].get());
                if (!after || !current->CanJoinNext(after, range.Right))
                    break;
                runSize += current->RunMiddleSize();
                ++last;
            }
            runSize += AsCell(items_[last].get())->RunLastSize();
            // Writing waits until the run's end is known, because SaveFirstOfRun needs the size of
            // the whole run.
            if (stream) {
                cell->SaveFirstOfRun(*stream, runSize);
                for (std::size_t m = i + 1; m < last; ++m)
                    AsCell(items_[m].get())->SaveMiddleOfRun(*stream);
                AsCell(items_[last].get())->SaveLastOfRun(*stream);
            }
            total += runSize;
            i = last + 1;
        } else {
            if (stream)
                cell->SaveToStream(*stream);
            total += cell->TotalSize();
            ++i;
        }
    }
    return total;
}

void TCellRecordList::SaveRangeToStream(Stream &stream, const TXlsCellRange &range) const
{
    Walk(&stream, range);
}

std::int64_t TCellRecordList::TotalRangeSize(const TXlsCellRange &range) const
{
    return Walk(nullptr, range);
}

} // namespace spreadsheet
