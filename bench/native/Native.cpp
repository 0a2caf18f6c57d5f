// Native SQLite over the same rows: the reference every figure of the data layer is set against.
#include "Native.h"

#include "platform/dbase/DbfTable.h"
#include "platform/sql/Database.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace bench::native {

namespace {

// Owns one SQLite handle for the length of a scope. The functions below each open their own, so a
// caller that times one of them also times the opening. Closing a connection inside an open
// transaction rolls it back, which is what undoes a half-done distribute() when a statement
// throws.
class Connection
{
public:
    // Reads open the file read-only, so that the copies may stand beside a folder that must not
    // be written (linked to the originals).
    enum class Mode { Read, Write, Create };
    explicit Connection(const std::string &file, Mode mode = Mode::Read)
    {
        const int flags = mode == Mode::Read    ? SQLITE_OPEN_READONLY
                          : mode == Mode::Write ? SQLITE_OPEN_READWRITE
                                                : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file);
    }
    // sqlite3_close_v2 accepts statements that are still alive and frees the handle after the last
    // of them. A Query is still useless without its Connection, so declare it after the
    // connection.
    ~Connection() { sqlite3_close_v2(m_db); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Runs every statement in the semicolon-separated text and stops at the first that fails; the
    // earlier ones stay done unless a transaction surrounds them. SQLite allocates the error text,
    // so it is copied and freed before the throw.
    void exec(const std::string &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message + ": " + sql);
        }
    }
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// One prepared statement, finalized with its scope. Parameters count from 1 and columns from 0. To
// run it again, call reset(), then bind(), then step(): SQLite refuses a bind on a statement that
// stands on a row, and the bind results are not looked at here.
class Query
{
public:
    Query(Connection &db, const std::string &sql) : m_db(db.handle())
    {
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(m_db)) + ": " + sql);
    }
    ~Query() { sqlite3_finalize(m_stmt); }
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    Query &bind(int i, std::int64_t v)
    {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    Query &bind(int i, double v)
    {
        sqlite3_bind_double(m_stmt, i, v);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text at once. Callers pass temporaries such as year +
    // "-01-01", which are gone before step() runs.
    Query &bind(int i, const std::string &v)
    {
        sqlite3_bind_text(m_stmt, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while there is a row to read, false at the end; anything else throws, so a failed
    // insert is noticed even where the caller ignores the result.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return false;
    }
    // Rewinds the statement but keeps its bound values, so a parameter that is not bound again
    // carries the previous row's value.
    void reset() { sqlite3_reset(m_stmt); }
    int columns() const { return sqlite3_column_count(m_stmt); }
    std::int64_t integer(int c) const { return sqlite3_column_int64(m_stmt, c); }
    double real(int c) const { return sqlite3_column_double(m_stmt, c); }
    // Reads a column as the program reads its values: text as text, numbers as numbers.
    void touch(int c, std::size_t &bytes) const
    {
        if (sqlite3_column_type(m_stmt, c) == SQLITE_TEXT)
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, c));
        else
            bytes += static_cast<std::size_t>(sqlite3_column_double(m_stmt, c) != 0);
    }
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

const char *const kTables[] = {"Oameni", "Facturi", "Chitante", "Distrib", "Plati"};

// A numeric field without decimals becomes INTEGER, one with decimals REAL, a logical one INTEGER.
// Everything else is TEXT, dates included, so the period conditions below compare dates as strings
// and need them as YYYY-MM-DD.
std::string columnType(const platform::DbfField &field)
{
    switch (field.type) {
    case 'N':
    case 'F': return field.decimals == 0 ? "INTEGER" : "REAL";
    case 'L': return "INTEGER";
    default: return "TEXT";
    }
}

// A missing table throws when the query is prepared; importFolder() relies on that to recognise an
// incomplete copy.
std::int64_t countOf(Connection &db, const std::string &table)
{
    Query q(db, "SELECT COUNT(*) FROM " + table);
    return q.step() ? q.integer(0) : -1;
}

} // namespace

// Copies the five tables of the folder into a SQLite file. A file already there is kept when its
// Facturi and Chitante have as many rows as the source; that is the whole test, so delete the file
// to force a new copy, for instance with another value of indexed.
void importFolder(const std::string &folder, const std::string &file, bool indexed)
{
    platform::Database source(folder);
    auto count = [&](const char *table) {
        platform::Statement st = source.prepare(std::string("SELECT COUNT(*) FROM ") + table);
        st.step();
        return st.toInt(0);
    };
    if (std::filesystem::exists(file)) {
        // Opened only after the existence check, since a read-only open cannot create the file.
        // Its scope closes it before the file is removed below.
        Connection existing(file);
        try {
            if (countOf(existing, "Facturi") == count("Facturi") &&
                countOf(existing, "Chitante") == count("Chitante"))
                return;
        } catch (const std::exception &) {
            // Not a whole copy: made again below.
        }
    }
    std::filesystem::remove(file);
    Connection db(file, Connection::Mode::Create);
    db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN");
    for (const char *table : kTables) {
        const auto fields =
            platform::DbfTable::open(source.tablePath(table), platform::DbfTable::Mode::ReadOnly)->fields();
        std::string create = std::string("CREATE TABLE ") + table + " (";
        std::string insert = std::string("INSERT INTO ") + table + " VALUES (";
        // Both texts grow together and stay open until the closing bracket is added on use. Fields
        // IDOM without decimals and TOTAL with two give "IDOM INTEGER, TOTAL REAL" and "?, ?".
        for (size_t i = 0; i < fields.size(); ++i) {
            create += (i ? ", " : "") + fields[i].name + " " + columnType(fields[i]);
            insert += i ? ", ?" : "?";
        }
        db.exec(create + ")");
        Query put(db, insert + ")");
        platform::Statement rows = source.prepare(std::string("SELECT * FROM ") + table);
        while (rows.step()) {
            put.reset();
            for (int c = 0; c < int(fields.size()); ++c) {
                // Every column is bound for every row, an empty value explicitly as NULL;
                // otherwise the value of the row before would be stored again.
                const platform::Value v = rows.value(c);
                if (auto i = std::get_if<std::int64_t>(&v))
                    put.bind(c + 1, *i);
                else if (auto r = std::get_if<double>(&v))
                    put.bind(c + 1, *r);
                else if (auto t = std::get_if<std::string>(&v))
                    put.bind(c + 1, *t);
                else
                    sqlite3_bind_null(put.handle(), c + 1);
            }
            put.step();
        }
    }
    // Built after the rows are in, which costs less than keeping nine indexes up to date at each
    // insert. Without them the same queries have to scan the tables.
    if (indexed) {
        db.exec(
            "CREATE INDEX FacturiIdfact ON Facturi (IDFACT); CREATE INDEX FacturiIdom ON Facturi (IDOM); "
            "CREATE INDEX FacturiDataf ON Facturi (DATAF); CREATE INDEX FacturiNumber ON Facturi (SERIEF, "
            "NRF); "
            "CREATE INDEX ChitanteIdchit ON Chitante (IDCHIT); CREATE INDEX ChitanteIdom ON Chitante (IDOM); "
            "CREATE INDEX ChitanteDatac ON Chitante (DATAC); CREATE INDEX OameniIdom ON Oameni (IDOM); "
            "CREATE INDEX PlatiDatar ON Plati (DATAR)");
    }
    // ANALYZE needs the filled tables and finished indexes: its statistics guide the planner's
    // choice of index.
    db.exec("COMMIT; ANALYZE");
}

// The cold case: each call opens the file, reads the schema and prepares the statement again. The
// table and column become part of the SQL text, so they must be plain names; only the id is bound.
void lookup(const std::string &file, const std::string &table, const std::string &column, std::int64_t id)
{
    Connection db(file);
    Query q(db, "SELECT * FROM " + table + " WHERE " + column + " = ?");
    q.bind(1, id);
    std::size_t bytes = 0;
    while (q.step())
        for (int c = 0; c < q.columns(); ++c)
            q.touch(c, bytes);
}

// Mean microseconds per lookup on a connection already in use. ids must not be empty: its first
// element warms up the statement and the division is by its size. 1000 lookups in 5 ms give 5.
double laterLookups(const std::string &file, const std::vector<std::int64_t> &ids)
{
    Connection db(file);
    Query q(db, "SELECT * FROM Facturi WHERE IDFACT = ?");
    std::size_t bytes = 0;
    // Run once before the clock starts, so that opening the file and loading the schema are not
    // counted.
    q.bind(1, ids.front());
    while (q.step()) {
    }
    q.reset();
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t id : ids) {
        q.reset();
        q.bind(1, id);
        while (q.step())
            for (int c = 0; c < q.columns(); ++c)
                q.touch(c, bytes);
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
           double(ids.size());
}

// Seconds of the second of two rounds; the first only fills the caches. Preparing the statement is
// inside the measured time, and a zero total is taken as a table without invoices.
double aggregate(const std::string &file)
{
    Connection db(file);
    double seconds = 0;
    for (int round = 0; round < 2; ++round) {
        const auto start = std::chrono::steady_clock::now();
        Query q(db, "SELECT IDOM, SUM(TOTAL) FROM Facturi GROUP BY IDOM");
        double total = 0;
        while (q.step())
            total += q.real(1);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (total == 0)
            throw std::runtime_error("no invoices");
    }
    return seconds;
}

// Bills every consumer once in a single transaction: the checks, the run's row in Distrib, the
// invoices built in a temporary table, then the new indexes and the invoices written from it.
// Oameni must have at least one row. The run carries IDDIS 999999, by which undoDistribution()
// finds it again.
void distribute(const std::string &file, const std::string &series, std::int64_t first,
                const std::string &date)
{
    Connection db(file, Connection::Mode::Write);
    db.exec("BEGIN");
    const std::string year = date.substr(0, 4);
    // Only the number of consumers and the first id are used later; the sorted list is read for
    // its cost.
    std::vector<std::int64_t> ids;
    {
        Query list(db, "SELECT IDOM, NUMEP, IDX FROM Oameni ORDER BY LOC, NUMEP");
        while (list.step())
            ids.push_back(list.integer(0));
    }
    const auto n = static_cast<std::int64_t>(ids.size());
    {
        // Looks for a number of the run already used in that year. With first 101 and three
        // consumers the range is 101 to 103. The rows found by these checks are not acted on, only
        // the work of finding them counts.
        Query used(
            db, "SELECT A.NRF, A.DATAF, B.NUMEP FROM Facturi A JOIN Oameni B ON A.IDOM=B.IDOM WHERE "
                "A.SERIEF=? AND A.NRF>=? AND A.NRF<? AND A.DATAF>=? AND A.DATAF<=? ORDER BY A.NRF LIMIT 1");
        used.bind(1, series)
            .bind(2, first)
            .bind(3, first + n)
            .bind(4, year + "-01-01")
            .bind(5, year + "-12-31");
        used.step();
        // Looks for an invoice that breaks the order of numbers and dates. For number 101 on
        // 2024-05-10, number 90 of 2024-05-20 matches, and so does number 200 of 2024-05-01.
        Query order(db, "SELECT SERIEF, NRF, DATAF FROM Facturi WHERE SERIEF=? AND DATAF>=? AND DATAF<=? AND "
                        "((NRF<? AND DATAF>?) OR (NRF>? AND DATAF<?)) LIMIT 1");
        order.bind(1, series).bind(2, year + "-01-01").bind(3, year + "-12-31").bind(4, first).bind(5, date);
        order.bind(6, first).bind(7, date);
        order.step();
        Query month(db,
                    "SELECT SERIEF, NRF, DATAF FROM Facturi WHERE IDOM=? AND DATAF>=? AND DATAF<? LIMIT 1");
        month.bind(1, ids.front()).bind(2, date.substr(0, 8) + "01").bind(3, date.substr(0, 8) + "31");
        month.step();
    }
    {
        Query run(
            db, "INSERT INTO Distrib (IDDIS, LOC, NUMEP, ROL, SERIEC, TIP, CONSUM, PIERDERE, NRLUNI, DATAF, "
                "SERIEF, NRF) VALUES (?, ' * indiferent *', ' * indiferent *', ' * indiferent *', "
                "'* indiferent *', 0, 0, 0, 1, ?, ?, ?)");
        // The braces make the literal an int64: a plain int would fit the integer and the double
        // overload equally well and not compile.
        run.bind(1, std::int64_t{999999}).bind(2, date).bind(3, series).bind(4, first);
        run.step();
    }
    struct Billed
    {
        std::int64_t idom;
        double idx, cota;
    };
    // Read whole into memory, so that no SELECT on Oameni is still open when the table is updated.
    std::vector<Billed> billed;
    {
        Query all(db, "SELECT IDOM, IDX, COTA, NRPERS, CANAL FROM Oameni");
        while (all.step())
            billed.push_back({all.integer(0), all.real(1), all.real(2)});
    }
    // Shared by both inserts and the SELECT between them, so their columns cannot drift apart. The
    // VALUES list below follows this order too; change them together.
    const char *columns = "IDOM, IDFACT, IDDIS, CONSUMA, PIERDERE, PRETUA, PRETUC, TOTAL, NRLUNI, ABONAMENT, "
                          "SERIEF, NRF, DATAF, IDX0, IDX1, OBS1, OBS2";
    db.exec("CREATE TEMP TABLE RunFacturi (IDOM INTEGER, IDFACT INTEGER, IDDIS INTEGER, CONSUMA REAL, "
            "PIERDERE REAL, PRETUA REAL, PRETUC REAL, TOTAL REAL, NRLUNI REAL, ABONAMENT REAL, SERIEF TEXT, "
            "NRF INTEGER, DATAF TEXT, IDX0 INTEGER, IDX1 INTEGER, OBS1 TEXT, OBS2 TEXT)");
    {
        Query put(
            db,
            std::string("INSERT INTO temp.RunFacturi (") + columns +
                ") VALUES (?, ?, 999999, ?, 0, 2.5, 1, ?, 1, 0, ?, ?, ?, ?, ?, 'Distribuire de proba', '')");
        std::int64_t i = 0;
        for (const Billed &b : billed) {
            put.reset();
            // TOTAL is the quantity times 3.5, the two prices 2.5 and 1 together. With COTA 10 and
            // IDX 120 the invoice gets TOTAL 35, IDX0 120 and IDX1 130.
            put.bind(1, b.idom).bind(2, std::int64_t{1000000} + i).bind(3, b.cota).bind(4, b.cota * 3.5);
            put.bind(5, series).bind(6, first + i).bind(7, date).bind(8, std::int64_t(b.idx));
            put.bind(9, std::int64_t(b.idx + b.cota));
            put.step();
            ++i;
        }
    }
    // The update below looks up one row here per consumer; without the index each lookup would
    // scan the table.
    db.exec("CREATE INDEX temp.RunFacturiIdom ON RunFacturi (IDOM)");
    // The IN condition keeps consumers outside the run untouched; for them the subquery finds no
    // row and would set IDX to NULL.
    db.exec("UPDATE Oameni SET IDX=(SELECT R.IDX1 FROM temp.RunFacturi R WHERE R.IDOM=Oameni.IDOM) "
            "WHERE IDOM IN (SELECT IDOM FROM temp.RunFacturi)");
    db.exec(std::string("INSERT INTO Facturi (") + columns + ") SELECT " + columns + " FROM temp.RunFacturi");
    // SQLite refuses to drop a table while a SELECT is still pending on the connection, which is
    // why the queries above sit in blocks that finalize them early.
    db.exec("DROP TABLE temp.RunFacturi; COMMIT");
}

// Puts IDX back from the IDX0 of the run's invoices, so the update must come before the invoices
// are deleted. Without a run marked 999999 it changes nothing.
void undoDistribution(const std::string &file)
{
    Connection db(file, Connection::Mode::Write);
    db.exec("BEGIN; UPDATE Oameni SET IDX=(SELECT F.IDX0 FROM Facturi F WHERE F.IDDIS=999999 AND "
            "F.IDOM=Oameni.IDOM) "
            "WHERE IDOM IN (SELECT IDOM FROM Facturi WHERE IDDIS=999999); DELETE FROM Facturi WHERE "
            "IDDIS=999999; "
            "DELETE FROM Distrib WHERE IDDIS=999999; COMMIT");
}

// Reads every cell of the period's invoices, both end dates included, and returns their number.
// The LEFT JOIN keeps invoices whose consumer is missing.
std::int64_t periodRows(const std::string &file, const std::string &from, const std::string &to)
{
    Connection db(file);
    Query q(db,
            "SELECT F.IDOM, F.CONSUMA, F.PIERDERE, F.PRETUA, F.PRETUC, F.TOTAL, F.SERIEF, F.NRF, F.DATAF, "
            "F.IDX0, F.IDX1, F.OBS1, F.OBS2, F.NRLUNI, F.ABONAMENT, O.LOC, O.ROL, O.NRPERS, O.ADRESA, "
            "O.NUMEP, O.CNP, O.CISERIA, O.CINR, O.CSTOP, O.CDATASTOP, O.TIP, O.SERIEC, O.COTA, O.IDX, O.REST "
            "FROM Facturi F LEFT JOIN Oameni O ON F.IDOM=O.IDOM WHERE F.DATAF>=? AND F.DATAF<=? "
            "ORDER BY F.DATAF, F.SERIEF, F.NRF");
    q.bind(1, from).bind(2, to);
    std::int64_t rows = 0;
    std::size_t bytes = 0;
    while (q.step()) {
        ++rows;
        for (int c = 0; c < q.columns(); ++c)
            q.touch(c, bytes);
    }
    return rows;
}

void balances(const std::string &file, const std::string &date, const std::string &dueLimit)
{
    Connection db(file);
    double total = 0;
    // ?1 is the due limit and ?2 the closing date. With 2024-05-10 and 2024-05-31, an invoice of
    // 05-01 goes to the first sum, one of 05-20 to the second, and one of 06-02 is left out.
    Query invoices(
        db, "SELECT IDOM, SUM(CASE WHEN DATAF<=?1 THEN TOTAL ELSE 0 END), "
            "SUM(CASE WHEN DATAF>?1 THEN TOTAL ELSE 0 END) FROM Facturi WHERE DATAF<=?2 GROUP BY IDOM");
    invoices.bind(1, dueLimit).bind(2, date);
    while (invoices.step())
        total += invoices.real(1) + invoices.real(2);
    // NULL plus a number is NULL in SQL, so without COALESCE a receipt with one amount empty would
    // drop out of the sum.
    Query receipts(db, "SELECT IDOM, SUM(COALESCE(SUMA,0)+COALESCE(RESTANTA,0)) FROM Chitante WHERE DATAC<=? "
                       "GROUP BY IDOM");
    receipts.bind(1, date);
    while (receipts.step())
        total -= receipts.real(1);
    Query consumers(db, "SELECT IDOM, LOC, ROL, ADRESA, NUMEP, REST FROM Oameni WHERE IDOM>=0 "
                        "ORDER BY LOC, NUMEP, IDOM");
    std::size_t bytes = 0;
    while (consumers.step())
        for (int c = 0; c < consumers.columns(); ++c)
            consumers.touch(c, bytes);
    // Gives the reads a use, and stops a run on an empty copy from passing as a very fast one.
    if (bytes == 0 || total == 0)
        throw std::runtime_error("no balances");
}

std::int64_t countPeriod(const std::string &file, const std::string &table, const std::string &column,
                         const std::string &from, const std::string &to)
{
    Connection db(file);
    Query q(db, "SELECT COUNT(*) FROM " + table + " WHERE " + column + ">=? AND " + column + "<=?");
    q.bind(1, from).bind(2, to);
    return q.step() ? q.integer(0) : 0;
}

std::int64_t readAll(const std::string &file, const std::string &sql)
{
    Connection db(file);
    Query q(db, sql);
    std::int64_t rows = 0;
    std::size_t bytes = 0;
    while (q.step()) {
        for (int c = 0; c < q.columns(); ++c)
            q.touch(c, bytes);
        ++rows;
    }
    return rows;
}

// Values are bound as text from parameter 1 on. Compared with a column declared INTEGER or REAL,
// SQLite turns such a text into a number first. No row and a NULL both come back as 0.
std::int64_t scalar(const std::string &file, const std::string &sql, const std::vector<std::string> &values)
{
    Connection db(file);
    Query q(db, sql);
    for (std::size_t i = 0; i < values.size(); ++i)
        q.bind(static_cast<int>(i + 1), values[i]);
    return q.step() ? q.integer(0) : 0;
}

} // namespace bench::native
