/*
 * Builds the SQL behind the consumer list and the list of distribution runs. ConsumerWhere turns a
 * filter into terms with ? marks and a matching list of values; ListConsumers binds those values
 * directly, while BoundConsumerListSql parks them in a temporary table. Column and order texts are
 * pasted into the SQL as given, so they must come from fixed names, such as those
 * ConsumerListOrder lets through.
 */
#include "billing/ConsumerList.h"

namespace billing {

FilterClause ConsumerWhere(const ConsumerFilter &f)
{
    FilterClause clause;
    // Each term must hold exactly one ?, since the term and its value are added together and the
    // nth mark belongs to values[n - 1].
    auto add = [&clause](const char *term, platform::Value value) {
        clause.where += clause.where.empty() ? "" : " AND ";
        clause.where += term;
        clause.values.push_back(std::move(value));
    };
    if (!f.LOC.empty())
        add("LOC=?", f.LOC);
    if (!f.NUMEP.empty())
        add("NUMEP=?", f.NUMEP);
    if (f.TIP != 0 && !f.SERIEC.empty())
        add("SERIEC=?", f.SERIEC);
    if (!f.ROL.empty())
        add("ROL=?", f.ROL);
    add("TIP=?", std::int64_t(f.TIP));
    return clause;
}

std::string ConsumerListSql(const FilterClause &clause, const std::string &columns,
                            const std::string &orderBy)
{
    std::string sql = "SELECT " + columns + " FROM Oameni";
    if (!clause.where.empty())
        sql += " WHERE " + clause.where;
    if (!orderBy.empty())
        sql += " ORDER BY " + orderBy;
    return sql;
}

std::string BoundConsumerListSql(platform::Database &db, const ConsumerFilter &filter,
                                 const std::string &columns, const std::string &orderBy)
{
    FilterClause clause = ConsumerWhere(filter);
    db.execute("CREATE TEMP TABLE IF NOT EXISTS ConsumFilter (N INTEGER PRIMARY KEY, V)");
    // The table is shared by the whole connection, so a statement built by an earlier call reads
    // the new filter's values once this has run.
    db.execute("DELETE FROM temp.ConsumFilter");
    std::string where;
    std::size_t n = 0;
    // Turns "LOC=? AND TIP=?" into two subqueries reading N=1 and N=2. Any ? is taken as a mark,
    // which holds because the terms contain no quoted text.
    for (std::size_t at = 0; at < clause.where.size(); ++at) {
        if (clause.where[at] != '?') {
            where += clause.where[at];
            continue;
        }
        ++n;
        db.execute("INSERT INTO temp.ConsumFilter (N, V) VALUES (?, ?)",
                   {std::int64_t(n), clause.values[n - 1]});
        where += "(SELECT V FROM temp.ConsumFilter WHERE N=" + std::to_string(n) + ")";
    }
    clause.where = where;
    clause.values.clear();
    return ConsumerListSql(clause, columns, orderBy);
}

std::optional<std::string> ConsumerListOrder(const std::string &field)
{
    // As plain text "10" would sort before "9". The second key settles rolls equal as numbers,
    // such as "09" and "9".
    if (field == "ROL")
        return std::string("CAST(ROL AS INTEGER), ROL");
    for (const char *column : {"IDOM", "LOC", "NUMEP", "ADRESA", "SERIEC", "IDX", "COTA", "NRPERS", "CANAL"})
        if (field == column)
            return field;
    return std::nullopt;
}

std::string DistributionRunsSql(const std::string &sortField)
{
    std::string order = "DATAF, SERIEF, NRF";
    if (sortField == "TipC")
        order = "TIP";
    // A field outside this list leaves the default order in place, so no foreign text reaches the
    // ORDER BY.
    for (const char *column :
         {"IDDIS", "LOC", "NUMEP", "ROL", "SERIEC", "CONSUM", "PIERDERE", "DATAF", "SERIEF", "NRF"})
        if (sortField == column)
            order = sortField;
    // The type in words is computed here so that the picker shows it; ties keep the runs' order.
    return "SELECT IDDIS, LOC, NUMEP, ROL, SERIEC, CASE TIP WHEN 0 THEN 'Pausal' WHEN 1 THEN "
           "'Apometru individual' WHEN 2 THEN 'Apometru comun' ELSE '' END AS TipC, CONSUM, PIERDERE, DATAF, "
           "SERIEF, NRF FROM Distrib ORDER BY " +
           order + ", IDDIS";
}

std::vector<ListedConsumer> ListConsumers(platform::Database &db, const ConsumerFilter &filter)
{
    const FilterClause clause = ConsumerWhere(filter);
    platform::Statement st = db.prepare(ConsumerListSql(clause, "IDOM, NUMEP, IDX"));
    for (std::size_t i = 0; i < clause.values.size(); ++i)
        st.bind(static_cast<int>(i + 1), clause.values[i]);
    std::vector<ListedConsumer> rows;
    while (st.step())
        rows.push_back({st.toInt(0), st.toText(1), st.toDouble(2)});
    return rows;
}

} // namespace billing
