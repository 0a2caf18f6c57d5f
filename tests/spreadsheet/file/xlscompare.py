#!/usr/bin/python3
"""Compares two workbooks as python3-xlrd reads them: sheets, cell types and
values, number formats, merged cells, column widths and row heights; with
--streams also the other compound-file streams (byte for byte) and the root
class id (python3-olefile). Prints the differences; exit status 1 when any."""
import sys

import olefile
import xlrd


def describe(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    out = {}
    for sheet in book.sheets():
        cells = {}
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[cell.xf_index]
                fmt = book.format_map[xf.format_key].format_str
                cells[(r, c)] = (cell.ctype, cell.value, fmt)
        widths = {c: info.width for c, info in sheet.colinfo_map.items()}
        heights = {r: info.height for r, info in sheet.rowinfo_map.items() if r < sheet.nrows}
        out[sheet.name] = {
            "cells": cells,
            "merged": sorted(sheet.merged_cells),
            "widths": widths,
            "heights": heights,
        }
    return out


def recalculated(before, after):
    """A formula cell whose result the engine does not compute: it is saved
    with an empty text (or, by older versions, the error #NULL!) and the
    spreadsheet program computes it when it opens the workbook."""
    left_out = after[0] == xlrd.XL_CELL_TEXT and after[1] == "" if part_is_cell(after) else False
    old_mark = after[0] == xlrd.XL_CELL_ERROR and after[1] == 0 if part_is_cell(after) else False
    # A writer that leaves its formulas' results out (python3-xlwt) stores an
    # empty text, which the engine replaces by the result it computes.
    not_cached = before[0] == xlrd.XL_CELL_TEXT and before[1] == "" if part_is_cell(before) else False
    return (part_is_cell(before) and part_is_cell(after) and (left_out or old_mark or not_cached)
            and before[2] == after[2])


def part_is_cell(value):
    return isinstance(value, tuple) and len(value) == 3


def streams(path):
    ole = olefile.OleFileIO(path)
    result = {}
    for entry in ole.listdir(streams=True, storages=False):
        name = "/".join(entry)
        if name.lower() != "workbook":
            result[name] = ole.openstream(entry).read()
    return result, ole.root.clsid


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    first, second = args
    problems = []
    a, b = describe(first), describe(second)
    if list(a) != list(b):
        problems.append("sheets %s != %s" % (list(a), list(b)))
    for name in a:
        if name not in b:
            continue
        for part in ("cells", "merged", "widths", "heights"):
            if a[name][part] != b[name][part]:
                left, right = a[name][part], b[name][part]
                if isinstance(left, dict):
                    keys = sorted(set(left) | set(right))
                    diff = [k for k in keys if left.get(k) != right.get(k) and not recalculated(left.get(k), right.get(k))][:5]
                    if not diff:
                        continue
                    problems.append("%s %s differ at %s: %s / %s" % (
                        name, part, diff, [left.get(k) for k in diff], [right.get(k) for k in diff]))
                else:
                    problems.append("%s %s: %s != %s" % (name, part, left, right))
    if "--streams" in sys.argv:
        sa, ca = streams(first)
        sb, cb = streams(second)
        if sa != sb:
            problems.append("other streams differ: %s / %s" % (sorted(sa), sorted(sb)))
        if ca != cb:
            problems.append("root class id %s != %s" % (ca, cb))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
