#!/usr/bin/python3
"""What python3-xlrd reads from a workbook, in the line formats of
xlsdump --cells and --layout, for the tests to compare.

cells FILE:  Sheet!A1 <tab> type <tab> value <tab> format ("?" when the format
             is a built-in one without a FORMAT record in the file)
layout FILE: Sheet! <tab> merged|hbreak|vbreak|note|link <tab> ...
"""
import sys

import xlrd


def cell_name(row, col):
    letters = ""
    col += 1
    while col > 0:
        col, rest = divmod(col - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return "%s%d" % (letters, row + 1)


def escaped(text):
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ord(ch) < 0x20 or ord(ch) == 0x7F:
            out.append("\\x%02x" % ord(ch))
        else:
            out.append(ch)
    return "".join(out)


def cells(book):
    recorded = {f.format_key for f in book.format_list}
    for sheet in book.sheets():
        for row in range(sheet.nrows):
            for col in range(sheet.row_len(row)):
                cell = sheet.cell(row, col)
                kind = cell.ctype
                if kind == xlrd.XL_CELL_EMPTY:
                    continue
                if kind in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    t, v = "n", repr(float(cell.value))
                elif kind == xlrd.XL_CELL_TEXT:
                    t, v = "s", escaped(cell.value)
                elif kind == xlrd.XL_CELL_BOOLEAN:
                    t, v = "b", "1" if cell.value else "0"
                elif kind == xlrd.XL_CELL_ERROR:
                    t, v = "e", xlrd.error_text_from_code.get(cell.value, "?")
                else:
                    t, v = "blank", ""
                key = book.xf_list[cell.xf_index].format_key
                fmt = escaped(book.format_map[key].format_str) if key in recorded else "?"
                print("%s!%s\t%s\t%s\t%s" % (sheet.name, cell_name(row, col), t, v, fmt))


def layout(book):
    for sheet in book.sheets():
        prefix = sheet.name + "!\t"
        for rlo, rhi, clo, chi in sheet.merged_cells:
            print(prefix + "merged\t%s:%s" % (cell_name(rlo, clo), cell_name(rhi - 1, chi - 1)))
        for row, _, _ in sheet.horizontal_page_breaks:
            print(prefix + "hbreak\t%d" % (row + 1))
        for col, _, _ in sheet.vertical_page_breaks:
            print(prefix + "vbreak\t%d" % (col + 1))
        for (row, col), note in sorted(sheet.cell_note_map.items()):
            print(prefix + "note\t%s\t%s" % (cell_name(row, col), escaped(note.text)))
        for link in sheet.hyperlink_list:
            target = link.url_or_path or ""
            if link.textmark:
                target += "#" + link.textmark
            print(prefix + "link\t%s:%s\t%s" % (cell_name(link.frowx, link.fcolx),
                                                cell_name(link.lrowx, link.lcolx), escaped(target)))


def blips(path):
    """The picture types the corpus JSON's BIFF walk found in the drawing group."""
    import gzip
    import json
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8") as f:
        data = json.load(f)
    names = {"JPEG": "jpeg", "PNG": "png", "DIB": "dib", "EMF": "emf", "WMF": "wmf", "PICT": "pict"}
    for blip in data["biff"].get("drawing_group_blips", []):
        print("%s\t%d" % (names.get(blip["blip_type"], blip["blip_type"].lower()), blip["size"]))


if __name__ == "__main__":
    mode, path = sys.argv[1], sys.argv[2]
    sys.stdout.reconfigure(encoding="utf-8")
    if mode == "blips":
        blips(path)
    else:
        book = xlrd.open_workbook(path, formatting_info=True, on_demand=False)
        {"cells": cells, "layout": layout}[mode](book)
