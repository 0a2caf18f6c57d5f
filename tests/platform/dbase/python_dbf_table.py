# Writes a table with python3-dbf, the way other programs write them: the tests' fixtures of
# types, memo files and code pages the program's own tables never hold.
#   python_dbf_table.py PATH KIND LAYOUT CODEPAGE ROWS
# KIND is python3-dbf's table type (db3, fp, vfp), LAYOUT its field list, ROWS a Python list of
# tuples (datetime is imported for them).
import datetime  # noqa: F401 (used by the rows' text)
import sys

import dbf

path, kind, layout, codepage, rows = sys.argv[1:6]
table = dbf.Table(path, layout, dbf_type=kind, codepage=codepage)
table.open(dbf.READ_WRITE)
for row in eval(rows):
    table.append(row)
table.close()
