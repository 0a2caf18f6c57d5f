// Ids are N(10,0), money N(10,2), document numbers N(12,0), as the program creates them.
#include "bench/datagen/Layouts.h"

namespace bench {

namespace {

// Describes the columns of eight dBASE tables for code that creates those tables and fills them
// record by record. Three small helpers build character, numeric and date fields, and each layout
// function joins a list of them to a file name. A layout is a function-local static, built at the
// first call and handed out by const reference, so callers share one object and may keep the
// reference. Column order is a contract: the generator passes its values by position, so a column
// added, moved or removed here needs the same change in the matching add call.
platform::DbfField C(const char *name, int length)
{
    return {name, 'C', length, 0, 0};
}

// The length covers the whole field, with sign and decimal point: N("SUMA", 10, 2) can hold
// 9999999.99 but no more than -999999.99 on the negative side.
platform::DbfField N(const char *name, int length, int decimals)
{
    return {name, 'N', length, decimals, 0};
}

// A dBASE date is stored as eight digits, YYYYMMDD, so the length is fixed here and not left to
// the caller.
platform::DbfField D(const char *name)
{
    return {name, 'D', 8, 0, 0};
}

} // namespace

const TableLayout &logLayout()
{
    static const TableLayout layout{
        "Log.dbf", {N("IDLOG", 10, 0), D("DATAL"), C("ORA", 12), C("ACTIUNE", 120), C("UTILIZATOR", 16)}};
    return layout;
}

const TableLayout &oameniLayout()
{
    static const TableLayout layout{"Oameni.dbf",
                                    {N("IDOM", 10, 0), C("LOC", 32), C("ROL", 9), C("ADRESA", 40),
                                     C("NUMEP", 40), C("CNP", 13), C("CISERIA", 4), C("CINR", 10),
                                     N("TIP", 6, 0), C("SERIEC", 40), N("IDX", 10, 0), N("COTA", 10, 2),
                                     N("NRPERS", 6, 0), C("CANAL", 2), N("REST", 10, 2), C("CONNR", 16),
                                     D("CONDATA"), C("CSTOP", 1), D("CDATASTOP")}};
    return layout;
}

const TableLayout &facturiLayout()
{
    // IDDIS carries the key of a Distrib.dbf row; the generator writes month + 1 into both tables,
    // so the two columns need the same width.
    static const TableLayout layout{"Facturi.dbf",
                                    {N("IDOM", 10, 0), N("IDFACT", 10, 0), N("IDDIS", 10, 0),
                                     N("CONSUMA", 10, 2), N("PIERDERE", 10, 2), N("PRETUA", 10, 2),
                                     N("PRETUC", 10, 2), N("ABONAMENT", 10, 2), N("TOTAL", 10, 2),
                                     N("NRLUNI", 6, 2), C("SERIEF", 24), N("NRF", 12, 0), D("DATAF"),
                                     N("IDX0", 10, 0), N("IDX1", 10, 0), C("OBS1", 160), C("OBS2", 160)}};
    return layout;
}

const TableLayout &furnizLayout()
{
    static const TableLayout layout{"Furniz.dbf",
                                    {N("IDFF", 10, 0), C("SERIEF", 24), N("NRF", 12, 0), D("DATAF"),
                                     C("NUME", 60), C("CUI", 16), C("ADRESA", 100), N("BAZA", 10, 2),
                                     N("TVA", 10, 2), N("TVAP", 6, 0), N("TOTAL", 10, 2), C("OBS", 120)}};
    return layout;
}

const TableLayout &platiLayout()
{
    static const TableLayout layout{"Plati.dbf",
                                    {N("IDRC", 10, 0), D("DATAR"), C("DOCJUS", 24), C("SERIE", 24),
                                     N("NR", 12, 0), C("REPREZ", 60), N("INCASAT", 10, 2),
                                     N("PLATIT", 10, 2)}};
    return layout;
}

const TableLayout &chitanteLayout()
{
    static const TableLayout layout{"Chitante.dbf",
                                    {N("IDOM", 10, 0), N("IDCHIT", 10, 0), C("TIP", 1), N("NRC", 12, 0),
                                     C("SERIEC", 24), D("DATAC"), C("PLATITOR", 24), N("PENAL", 10, 2),
                                     N("SUMA", 10, 2), N("RESTANTA", 10, 2)}};
    return layout;
}

const TableLayout &distribLayout()
{
    static const TableLayout layout{"Distrib.dbf",
                                    {N("IDDIS", 10, 0), C("LOC", 32), C("NUMEP", 40), C("ROL", 9),
                                     C("SERIEC", 40), N("TIP", 6, 0), N("CONSUM", 10, 2),
                                     N("PIERDERE", 10, 2), N("NRLUNI", 6, 2), D("DATAF"), C("SERIEF", 24),
                                     N("NRF", 12, 0)}};
    return layout;
}

const TableLayout &conturiLayout()
{
    // The only table whose file name the program writes with an upper-case extension.
    static const TableLayout layout{"Conturi.DBF", {N("IDCONT", 10, 0), C("CONT", 24), C("BANCA", 80)}};
    return layout;
}

} // namespace bench
