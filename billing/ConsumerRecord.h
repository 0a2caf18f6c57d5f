// The consumer record: its checks, and the add, change and delete of a consumer with its
// invoices and receipts.
#pragma once

#include "billing/Rounding.h"

#include <QDate>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {
class Database;
}
namespace frame {
class SettingsStore;
class AuditLog;
} // namespace frame

namespace billing {

// One row of Oameni as the consumer dialog edits it.
struct ConsumerRecord
{
    std::int64_t IDOM = 0; // 0 for a new consumer
    std::string NUMEP, CNP, CISERIA, CINR, LOC, ROL = "0", ADRESA, SERIEC, CONNR;
    std::int64_t NRPERS = 1;
    int TIP = 0; // 0 PAUSAL, 1 APOMETRU INDIVIDUAL, 2 APOMETRU COMUN
    std::int64_t IDX = 0;
    Money COTA = Money::fromLei(1);
    bool CANAL = true;
    Money REST;
    QDate CONDATA;
    bool CSTOP = false;
    QDate CDATASTOP;
};

// The dialog's edits, each with the width of its column.
enum class ConsumerField {
    NumeL,   // 40
    CNPL,    // 13
    CISeria, // 4
    CINr,    // 10
    LocL,    // 32
    ROLL,    // 9
    AdresaL, // 40
    SerieCL, // 40
    IdxL,
    CotaL,
    ConNr, // 16
    CDataStop,
};
int ConsumerFieldWidth(ConsumerField field);

struct ConsumerProblem
{
    ConsumerField field;
    std::string text;
};

// A write refused by the checks; what() is the message.
class ConsumerRefused : public std::runtime_error
{
public:
    explicit ConsumerRefused(ConsumerProblem problem);
    const ConsumerProblem &problem() const { return m_problem; }

private:
    ConsumerProblem m_problem;
};

// Which meter fields a screen shows: the meter's series and index ("Serie apometru", "Index
// curent") and the share ("Consum (mc)" in the dialog, "Cota de consum" on the records screen).
// A hidden field keeps its value.
struct MeterFieldsShown
{
    bool meter = true;
    bool share = true;

    bool operator==(const MeterFieldsShown &) const = default;
};
// The consumer dialog: a flat rate ("PAUSAL") shows its share only, a meter its series and index.
MeterFieldsShown DialogMeterFields(int tip);
// The records screen's details on a move to a consumer of this TIP (0 for an empty list): a flat
// rate shows the share, an individual meter the series and index; a common meter leaves the
// details as they stand (nothing).
std::optional<MeterFieldsShown> PanelMeterFields(int tip);

// "Memoreaza": texts collapsed and blanks taken out of the code (in place), then every check in
// the dialog's order, the meter rules on the consumers in db included. The first failure.
std::optional<ConsumerProblem> CheckConsumer(platform::Database &db, ConsumerRecord &c);

// The index of the first consumer with this meter series (the dialog's known-meter lookup).
std::optional<std::int64_t> KnownMeterIndex(platform::Database &db, const std::string &series);

std::optional<ConsumerRecord> LoadConsumer(platform::Database &db, std::int64_t idom);

// Each checks first (throwing ConsumerRefused with nothing written) and writes its audit record.
// A new consumer takes its IDOM from the counter and, without penalty stop, stores CDATASTOP one
// day before the contract date; a change stores the contract date itself.
std::int64_t AddConsumer(platform::Database &db, frame::SettingsStore &store, frame::AuditLog &log,
                         ConsumerRecord c);
void ChangeConsumer(platform::Database &db, frame::AuditLog &log, ConsumerRecord c);
// The consumer, its invoices and its receipts, in one transaction: all go or none. The audit
// record is written first, as the operation is asked for.
void DeleteConsumer(platform::Database &db, frame::AuditLog &log, std::int64_t idom);

} // namespace billing
