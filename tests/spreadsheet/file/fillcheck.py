#!/usr/bin/python3
"""Reads a filled workbook back for the end-to-end test and prints what it
finds, one fact per line: the values of given cells (xlrd), merged ranges,
horizontal page breaks, the BOUNDSHEET positions of the "Workbook" stream,
and, with --fods FILE, the values LibreOffice computed in its own export."""
import struct
import sys
import xml.etree.ElementTree as ET

import olefile
import xlrd


def boundsheet_positions(path):
    data = olefile.OleFileIO(path).openstream("Workbook").read()
    positions, at = [], 0
    while at + 4 <= len(data):
        rid, size = struct.unpack_from("<HH", data, at)
        if rid == 0x0085:
            positions.append(struct.unpack_from("<I", data, at + 4)[0])
        if rid == 0x000A and positions:
            break
        at += 4 + size
    return positions


def fods_values(path):
    ns = {"table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
          "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0"}
    t = "{%s}" % ns["table"]
    o = "{%s}" % ns["office"]
    result = {}
    for table in ET.parse(path).getroot().iter(t + "table"):
        name = table.get(t + "name")
        row = 0
        for r in table.iter(t + "table-row"):
            repeat_rows = int(r.get(t + "number-rows-repeated", "1"))
            col = 0
            for cell in r:
                repeat = int(cell.get(t + "number-columns-repeated", "1"))
                value = cell.get(o + "value")
                if value is not None:
                    result[(name, row, col)] = value
                col += repeat
            row += repeat_rows
    return result


def main():
    path = sys.argv[1]
    book = xlrd.open_workbook(path, formatting_info=True)
    for sheet in book.sheets():
        print("sheet", sheet.name, sheet.nrows)
        for crange in sheet.merged_cells:
            print("merged", sheet.name, *crange)
        for brk in sheet.horizontal_page_breaks:
            print("hbreak", sheet.name, brk[0])
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_TEXT, xlrd.XL_CELL_NUMBER):
                    print("cell", sheet.name, r + 1, c + 1, repr(cell.value))
                if "--styles" in sys.argv and cell.ctype != xlrd.XL_CELL_EMPTY:
                    xf = book.xf_list[cell.xf_index]
                    font = book.font_list[xf.font_index]
                    print("style", sheet.name, r + 1, c + 1,
                          repr(book.format_map[xf.format_key].format_str),
                          font.weight, font.height)
        if "--styles" in sys.argv:
            for c, info in sorted(sheet.colinfo_map.items()):
                print("width", sheet.name, c + 1, info.width)
    print("boundsheets", *boundsheet_positions(path))
    if "--fods" in sys.argv:
        fods = sys.argv[sys.argv.index("--fods") + 1]
        for (name, r, c), value in sorted(fods_values(fods).items()):
            print("lo", name, r + 1, c + 1, value)


if __name__ == "__main__":
    main()
