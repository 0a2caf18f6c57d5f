#!/usr/bin/python3
"""Prints each non-empty cell of an Excel 97 workbook as xlrd reads it:
SHEET!A1<TAB>type<TAB>value<TAB>format, one line a cell, sheets in order.
Numbers print as %.15g; a text cell holding nothing counts as empty."""
import sys

import xlrd

TYPES = {
    xlrd.XL_CELL_TEXT: "text",
    xlrd.XL_CELL_NUMBER: "number",
    xlrd.XL_CELL_DATE: "date",
    xlrd.XL_CELL_BOOLEAN: "boolean",
    xlrd.XL_CELL_ERROR: "error",
}


def value_text(cell):
    if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
        return "%.15g" % cell.value
    if cell.ctype == xlrd.XL_CELL_BOOLEAN:
        return "TRUE" if cell.value else "FALSE"
    if cell.ctype == xlrd.XL_CELL_ERROR:
        return xlrd.error_text_from_code.get(cell.value, str(cell.value))
    return str(cell.value).replace("\t", "\\t").replace("\n", "\\n")


def main():
    if len(sys.argv) != 2:
        print("usage: xls_cells.py FILE", file=sys.stderr)
        return 2
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    out = []
    for sheet in book.sheets():
        for row in range(sheet.nrows):
            for col in range(sheet.ncols):
                cell = sheet.cell(row, col)
                if cell.ctype not in TYPES or (cell.ctype == xlrd.XL_CELL_TEXT and cell.value == ""):
                    continue
                xf = book.xf_list[cell.xf_index]
                fmt = book.format_map[xf.format_key].format_str if xf.format_key in book.format_map else ""
                out.append("%s!%s\t%s\t%s\t%s" % (sheet.name, xlrd.cellname(row, col), TYPES[cell.ctype],
                                                  value_text(cell), fmt))
    sys.stdout.write("".join(line + "\n" for line in out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
