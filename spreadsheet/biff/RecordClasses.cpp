// The factory's table: record id -> the class that keeps it.
#include "spreadsheet/biff/RecordClasses.h"

#include "spreadsheet/biff/TCellRecord.h"
#include "spreadsheet/biff/TIgnoreRecord.h"
#include "spreadsheet/biff/TRowRecord.h"
#include "spreadsheet/core/EngineMessages.h"

namespace spreadsheet {

namespace {

template <class T>
std::unique_ptr<TBaseRecord> Make(std::uint16_t id, std::vector<std::uint8_t> data)
{
    return std::make_unique<T>(id, std::move(data));
}

} // namespace

std::unique_ptr<TBaseRecord> CreateBuiltInRecord(std::uint16_t id, std::vector<std::uint8_t> data)
{
    switch (id) {
    case RecordId::FilePass:
        RaiseMessage(MessageId::PasswordProtected);
    case RecordId::Continue:
        return Make<TContinueRecord>(id, std::move(data));
    // Cells whose own classes live in other layers: until those register, the
    // cell base keeps them and checks that row, column and XF are there.
    case RecordId::Formula: // FORMULA
    case 0x0201:            // BLANK
    case 0x0203:            // NUMBER
    case 0x0205:            // BOOLERR
    case 0x027E:            // RK
        return Make<TCellRecord>(id, std::move(data));
    case 0x001C: // NOTE
        return Make<TBaseRowColRecord>(id, std::move(data));
    case RecordId::Row:
        return Make<TRowRecord>(id, std::move(data));
    case 0x0059: // XCT
    case 0x005A: // CRN
    case 0x00D7: // DBCELL
    case 0x00ED: // MSODRAWINGSELECTION
    case RecordId::ExtSst:
    case 0x01C1: // RECALCID
    case 0x020B: // INDEX
        return Make<TIgnoreRecord>(id, std::move(data));
    default:
        return Make<TBaseRecord>(id, std::move(data));
    }
}

} // namespace spreadsheet
