#!/usr/bin/python3
"""What LibreOffice and python3-xlrd read of a workbook with drawings, one
fact per line, for the end-to-end tests:

  drawcheck.py show BOOK.xls BOOK.ods
      frame SHEET NAME X Y WIDTH HEIGHT   every picture and chart where
                                         LibreOffice places it (cm from the
                                         sheet's corner, 2 decimals)
      note SHEET ROW COL DX DY WIDTH HEIGHT  a comment box and its distance
                                         from its cell's corner (cm)
      series SHEET NAME RANGE            the values a chart plots
      lo SHEET ROW COL VALUE             a value LibreOffice computed (or
                                         "error")
      condition SHEET RANGE VALUE        a conditional format's cells and
                                         condition as LibreOffice reads them
      xlrd SHEET ROW COL KIND VALUE      every cell python3-xlrd reads
                                         (KIND: number, text, error, ...)
      link SHEET ROW COL LASTROW URL TIP a hyperlink and its screen tip (xlrd)
  drawcheck.py flags IN.xls OUT.xls NAME FLAGS
      a copy of IN whose picture NAME has its anchor flags set to FLAGS
      (what Excel writes and LibreOffice cannot, for a picture that moves
      with its cells but keeps its size)

Rows and columns are counted from 1."""
import re
import shutil
import struct
import sys
import xml.etree.ElementTree as ET
import zipfile

import olefile
import xlrd

NS = {
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
    "chart": "urn:oasis:names:tc:opendocument:xmlns:chart:1.0",
    "xlink": "http://www.w3.org/1999/xlink",
    "calcext": "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0",
}


def q(name):
    prefix, local = name.split(":")
    return "{%s}%s" % (NS[prefix], local)


def cm(length):
    """A length of the form 1.5cm, 0.59in, 12mm or 10pt in centimetres."""
    match = re.fullmatch(r"(-?[0-9.]+)(cm|mm|in|pt)", length or "0cm")
    value, unit = float(match.group(1)), match.group(2)
    return value * {"cm": 1, "mm": 0.1, "in": 2.54, "pt": 2.54 / 72}[unit]


def sizes(root):
    columns, rows = {}, {}
    for style in root.iter(q("style:style")):
        name = style.get(q("style:name"))
        for props in style.iter(q("style:table-column-properties")):
            columns[name] = cm(props.get(q("style:column-width")))
        for props in style.iter(q("style:table-row-properties")):
            rows[name] = cm(props.get(q("style:row-height")))
    return columns, rows


def direct(element, tag, groups):
    """The children of element with this tag, looking through the grouping elements."""
    for child in element:
        if child.tag == q(tag):
            yield child
        elif child.tag in [q(group) for group in groups]:
            yield from direct(child, tag, groups)


def show_lo(path):
    # LibreOffice's flat export leaves the comments out; its zipped one keeps them.
    with zipfile.ZipFile(path) as ods:
        root = ET.fromstring(ods.read("content.xml"))
        # A chart is an object of its own in the package.
        objects = {}
        for name in ods.namelist():
            if name.endswith("/content.xml"):
                objects[name[:-len("/content.xml")]] = ET.fromstring(ods.read(name))
    column_styles, row_styles = sizes(root)
    for table in root.iter(q("table:table")):
        if table.get(q("table:name")) == "local-table":
            continue
        sheet = table.get(q("table:name"))
        widths = []
        for column in direct(table, "table:table-column",
                             ("table:table-columns", "table:table-header-columns", "table:table-column-group")):
            repeat = int(column.get(q("table:number-columns-repeated"), "1"))
            widths += [column_styles.get(column.get(q("table:style-name")), 2.258)] * min(repeat, 1024)
        for conditional in table.iter(q("calcext:conditional-format")):
            for condition in conditional.findall(q("calcext:condition")):
                print("condition", sheet, conditional.get(q("calcext:target-range-address")),
                      condition.get(q("calcext:value")))
        shapes = table.find(q("table:shapes"))
        if shapes is not None:
            for frame in shapes.findall(q("draw:frame")):
                show_frame(sheet, frame, 0.0, 0.0, objects)
        top = 0.0
        row_number = 0
        for row in direct(table, "table:table-row",
                          ("table:table-rows", "table:table-header-rows", "table:table-row-group")):
            height = row_styles.get(row.get(q("table:style-name")), 0.452)
            repeat = int(row.get(q("table:number-rows-repeated"), "1"))
            left, column_number = 0.0, 0
            for cell in row:
                span = int(cell.get(q("table:number-columns-repeated"), "1"))
                for frame in cell.findall(q("draw:frame")):
                    show_frame(sheet, frame, left, top, objects)
                for note in cell.findall(q("office:annotation")):
                    print("note", sheet, row_number + 1, column_number + 1,
                          "%.2f" % (cm(note.get(q("svg:x"))) - left), "%.2f" % (cm(note.get(q("svg:y"))) - top),
                          "%.2f" % cm(note.get(q("svg:width"))), "%.2f" % cm(note.get(q("svg:height"))))
                value = cell.get(q("office:value"))
                if cell.get(q("calcext:value-type")) == "error":
                    value = "error"
                if value is not None:
                    print("lo", sheet, row_number + 1, column_number + 1, value)
                left += sum(widths[column_number:column_number + span]) if span < 1024 else 0
                column_number += span
            top += height * min(repeat, 1024)
            row_number += repeat


def show_frame(sheet, frame, left, top, objects):
    name = frame.get(q("draw:name"))
    print("frame", sheet, name.replace(" ", "_"), "%.2f" % (left + cm(frame.get(q("svg:x")))),
          "%.2f" % (top + cm(frame.get(q("svg:y")))), "%.2f" % cm(frame.get(q("svg:width"))),
          "%.2f" % cm(frame.get(q("svg:height"))))
    for embedded in frame.findall(q("draw:object")):
        chart = objects.get(embedded.get(q("xlink:href"), "").lstrip("./"))
        for series in chart.iter(q("chart:series")) if chart is not None else ():
            print("series", sheet, name.replace(" ", "_"), series.get(q("chart:values-cell-range-address")))


def show_xlrd(path):
    book = xlrd.open_workbook(path)
    kinds = {xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_ERROR: "error",
             xlrd.XL_CELL_BOOLEAN: "boolean", xlrd.XL_CELL_DATE: "date", xlrd.XL_CELL_BLANK: "blank"}
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                value = xlrd.error_text_from_code.get(cell.value) if cell.ctype == xlrd.XL_CELL_ERROR \
                    else cell.value
                print("xlrd", sheet.name, r + 1, c + 1, kinds[cell.ctype], repr(value))
        for link in sheet.hyperlink_list:
            print("link", sheet.name, link.frowx + 1, link.fcolx + 1, link.lrowx + 1, link.url_or_path,
                  repr(link.quicktip))


def set_flags(source, target, name, flags):
    """Finds the shape whose name property (0x0380) is NAME and sets the flags
    word of its client anchor (0xF010) in the MSODRAWING records."""
    shutil.copyfile(source, target)
    ole = olefile.OleFileIO(target, write_mode=True)
    data = bytearray(ole.openstream("Workbook").read())
    wanted = name.encode("utf-16-le") + b"\0\0"
    at, found = 0, False
    while at + 4 <= len(data):
        rid, size = struct.unpack_from("<HH", data, at)
        if rid == 0x00EC:
            body = data[at + 4:at + 4 + size]
            if wanted in body:
                anchor = body.find(b"\x00\x00\x10\xf0", body.find(wanted))
                if anchor >= 0:
                    struct.pack_into("<H", data, at + 4 + anchor + 8, flags)
                    found = True
        at += 4 + size
    if not found:
        sys.exit("no picture named %s with its anchor in the same record" % name)
    ole.write_stream("Workbook", bytes(data))
    ole.close()


def main():
    if sys.argv[1] == "show":
        show_lo(sys.argv[3])
        show_xlrd(sys.argv[2])
    elif sys.argv[1] == "flags":
        set_flags(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))


if __name__ == "__main__":
    main()
