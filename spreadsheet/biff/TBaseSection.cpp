// The section base.
#include "spreadsheet/biff/TBaseSection.h"

#include "spreadsheet/core/EngineMessages.h"

namespace spreadsheet {

// Holds the BOF and EOF records that bracket a section; an absent one counts as zero bytes in the
// size, and CheckLoaded raises unless both are present.
void TBaseSection::Clear()
{
    bof_.reset();
    eof_.reset();
}

std::int64_t TBaseSection::TotalSize() const
{
    return (bof_ ? bof_->TotalSize() : 0) + (eof_ ? eof_->TotalSize() : 0);
}

std::int64_t TBaseSection::TotalRangeSize(std::int32_t) const
{
    return TotalSize();
}

void TBaseSection::CheckLoaded() const
{
    if (!bof_ || !eof_)
        RaiseMessage(MessageId::SectionNotLoaded);
}

} // namespace spreadsheet
