#!/usr/bin/python3
"""Reads back what the file object's comments, links, names, panes and rich
text put into a workbook, one fact per line, as xlrd sees them."""
import sys

import xlrd


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    for name in book.name_obj_list:
        print("name", name.name, name.formula_text if hasattr(name, "formula_text") else "",
              name.scope, repr(name.result.value[0].coords if name.result else None))
    for sheet in book.sheets():
        for (r, c), note in sorted(sheet.cell_note_map.items()):
            print("note", sheet.name, r + 1, c + 1, repr(note.text))
        for link in sheet.hyperlink_list:
            print("link", sheet.name, link.frowx + 1, link.fcolx + 1, link.lrowx + 1, link.lcolx + 1,
                  repr(link.url_or_path), repr(link.desc))
        if sheet.panes_are_frozen:
            print("frozen", sheet.name, sheet.horz_split_pos, sheet.vert_split_pos)
        for (r, c), runs in sorted(sheet.rich_text_runlist_map.items()):
            print("runs", sheet.name, r + 1, c + 1,
                  *["%d:%d" % (first, book.font_list[font].weight) for first, font in runs])
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_TEXT, xlrd.XL_CELL_NUMBER):
                    fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
                    print("cell", sheet.name, r + 1, c + 1, repr(cell.value), repr(fmt))


if __name__ == "__main__":
    main()
