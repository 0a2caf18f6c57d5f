// The column layouts of the program's eight tables, as the generator writes them.
#pragma once

#include "platform/dbase/DbfTypes.h"

#include <string>
#include <vector>

namespace bench {

struct TableLayout
{
    std::string fileName; // e.g. "Facturi.dbf"
    std::vector<platform::DbfField> fields;
};

const TableLayout &oameniLayout();
const TableLayout &facturiLayout();
const TableLayout &chitanteLayout();
const TableLayout &distribLayout();
const TableLayout &platiLayout();
const TableLayout &furnizLayout();
const TableLayout &conturiLayout();
const TableLayout &logLayout();

} // namespace bench
