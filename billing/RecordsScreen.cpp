// The records screen's statements.
#include "billing/RecordsScreen.h"

#include "billing/ListParameters.h"
#include "billing/Receipts.h"

namespace billing {

void SetRecordsName(platform::Database &db, const std::string &prefix)
{
    SetListParameter(db, "NAME", prefix);
}

void SetRecordsConsumer(platform::Database &db, std::int64_t idom)
{
    SetListParameter(db, "IDOM", idom);
}

const char *const RecordsConsumerColumns[] = {
    "IDOM",     "NUMEP",      "LOC",  "ADRESA", "NRPERS",  "CSTOP", "CONNR",
    "CONDATAS", "CDATASTOPS", "ROL",  "CNP",    "CISERIA", "CINR",  "SERIEC",
    "IDX",      "COTA",       "TIPC", "CANAL",  "REST",    "TIP",   "CDATASTOP"};

std::optional<std::string> SortKeyOfField(const std::string &field)
{
    if (field == "ROL")
        return std::string("ROLN");
    if (field == "CONDATAS")
        return std::string("CONDATA");
    if (field == "CDATASTOPS")
        return std::string("CDATASTOP");
    if (field == "TIPC")
        return std::nullopt;
    for (const char *column : RecordsConsumerColumns)
        if (field == column)
            return field;
    return std::nullopt;
}

namespace {

// The consumer list's columns, the computed ones made from their stored fields.
const char *const ConsumerColumnsSql =
    "IDOM, NUMEP, LOC, ADRESA, NRPERS, CSTOP, CONNR, "
    "CASE WHEN trim(COALESCE(CONNR, ''))<>'' THEN strftime('%d.%m.%Y', CONDATA) ELSE '' END AS "
    "CONDATAS, "
    "CASE WHEN CSTOP='X' THEN strftime('%d.%m.%Y', CDATASTOP) ELSE '-' END AS CDATASTOPS, "
    "ROL, CNP, CISERIA, CINR, SERIEC, IDX, COTA, "
    "CASE TIP WHEN 1 THEN 'apometru individual' WHEN 2 THEN 'apometru comun' ELSE 'pausal' END AS "
    "TIPC, "
    "CANAL, REST, TIP, CDATASTOP, CAST(ROL AS INTEGER) AS ROLN";

// Which consumers, in which order: `columns` are the ones the statement gives; ROLN is there for
// the order by roll number.
std::string consumersListed(const std::string &columns, const std::string &sortKey)
{
    const std::string key = SortKeyOfField(sortKey).value_or("NUMEP");
    // Both temp values are read once per statement. The prefix is compared under the tables'
    // Romanian collation, so case and the cedilla or comma-below spelling of ş and ţ do not count;
    // substr counts characters, and % and _ are plain characters.
    return "SELECT " + columns + " FROM Oameni A, (SELECT COALESCE(" +
           ListParameter("NAME") +
           ", '') AS P) F "
           "WHERE F.P='' OR substr(A.NUMEP, 1, length(F.P))=F.P COLLATE ROMANIAN ORDER BY " +
           key + ", IDOM";
}

} // namespace

std::string RecordsConsumerSql(const std::string &sortKey)
{
    return consumersListed(ConsumerColumnsSql, sortKey);
}

std::string RecordsConsumerKeysSql(const std::string &sortKey)
{
    return consumersListed("A.rowid AS K, IDOM, CAST(ROL AS INTEGER) AS ROLN", sortKey);
}

std::string RecordsConsumerRowSql()
{
    // By the record the keys were read from while it still holds the same consumer; another
    // workstation's pack moves the records, and the consumer is then found by his IDOM.
    const std::string columns = std::string("SELECT ") + ConsumerColumnsSql + " FROM Oameni A WHERE ";
    return columns + "A.rowid=?1 AND A.IDOM=?2 UNION ALL " + columns + "A.IDOM=?2 LIMIT 1";
}

std::string RecordsInvoicesSql()
{
    return "SELECT IDFACT, DATAF, SERIEF, NRF, ABONAMENT, IDX1, CONSUMA, PIERDERE, PRETUA, PRETUC, TOTAL, "
           "NRLUNI "
           "FROM Facturi WHERE IDOM=" +
           ListParameter("IDOM") + " ORDER BY DATAF, NRF";
}

std::string RecordsReceiptsSql()
{
    return std::string("SELECT IDCHIT, ") + ReceiptDocumentSql +
           " AS DOCJUS, DATAC, SERIEC, NRC, PLATITOR, RESTANTA, SUMA, PENAL, "
           "printf('%.2f', COALESCE(SUMA, 0)+COALESCE(PENAL, 0)+COALESCE(RESTANTA, 0)) AS TOTAL, TIP "
           "FROM Chitante WHERE IDOM=" +
           ListParameter("IDOM") + " ORDER BY DATAC, IDCHIT";
}

} // namespace billing
