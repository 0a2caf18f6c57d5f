#!/usr/bin/python3
"""Writes the workbooks that carry records as other programs write them,
each made by python3-xlwt (or taken from a LibreOffice file of this corpus)
and then patched in place, a few bytes at a time, inside its "Workbook"
stream (python3-olefile rewrites the stream at the same size):

    /usr/bin/python3 foreign_records.py ../xls

xlwt_zero_spans.xls      every ROW record declares the column span (0, 0)
xlwt_duplicate_cells.xls a value record moved onto a cell a BLANK or a
                         MULBLANK piece already holds (two records, one cell)
xlwt_formula_0406.xls    the first FORMULA record carries the old id 0x0406
lo_drawing_continue.xls  lo_features.xls with every MSODRAWING that follows
                         an OBJ or a TXO (and its text) turned into CONTINUE
"""
import os
import struct
import sys

import olefile
import xlwt

ROW, FORMULA, NUMBER, RK, LABELSST = 0x0208, 0x0006, 0x0203, 0x027E, 0x00FD
DRAWING, OBJ, TXO, CONTINUE, BOF = 0x00EC, 0x005D, 0x01B6, 0x003C, 0x0809


def records(stream):
    """(offset, id, size) of every record of a Workbook stream."""
    at = 0
    while at + 4 <= len(stream):
        rid, size = struct.unpack_from("<HH", stream, at)
        yield at, rid, size
        at += 4 + size


def patch(path, change):
    """Runs change(bytearray) over the Workbook stream and writes it back."""
    ole = olefile.OleFileIO(path, write_mode=True)
    stream = bytearray(ole.openstream("Workbook").read())
    change(stream)
    ole.write_stream("Workbook", bytes(stream))
    ole.close()


def zero_spans(folder):
    path = os.path.join(folder, "xlwt_zero_spans.xls")
    book = xlwt.Workbook()
    sheet = book.add_sheet("Date")
    for c, title in enumerate(["Cod", "Nume", "Cantitate", "Pret", "Valoare"]):
        sheet.write(0, c, title)
    for r in range(1, 41):
        sheet.write(r, 0, r)
        sheet.write(r, 1, "Consumator %d" % r)
        sheet.write(r, 2, r * 1.5)
        sheet.write(r, 3, 4.25)
        sheet.write(r, 4, xlwt.Formula("C%d*D%d" % (r + 1, r + 1)))
    sheet.write(42, 7, "departe")
    sheet.write(43, 200, 200)
    # A sheet without a cell in column A loses every cell when the spans are
    # believed.
    other = book.add_sheet("Fara coloana A")
    for r in range(0, 12):
        for c in range(2, 6):
            other.write(r, c, r * 10 + c)
    book.save(path)

    def change(stream):
        for at, rid, size in records(stream):
            if rid == ROW and size == 16:
                stream[at + 6:at + 10] = b"\0\0\0\0"
    patch(path, change)


def duplicate_cells(folder):
    path = os.path.join(folder, "xlwt_duplicate_cells.xls")
    book = xlwt.Workbook()
    sheet = book.add_sheet("Foaie")
    grey = xlwt.easyxf("pattern: pattern solid, fore_colour gray25")
    # Row 0: a BLANK in A1, a number in D1 that becomes A1's second record.
    sheet.write(0, 0, None, grey)
    sheet.write(0, 3, 123.5)
    # Row 1: a MULBLANK over A2:C2, a text in F2 that becomes B2's.
    for c in range(3):
        sheet.write(1, c, None, grey)
    sheet.write(1, 5, "valoarea")
    # Row 2: a number with no second record, to show nothing else moves.
    sheet.write(2, 0, 7)
    book.save(path)

    def change(stream):
        for at, rid, size in records(stream):
            row, col = struct.unpack_from("<HH", stream, at + 4) if size >= 4 else (None, None)
            if rid in (NUMBER, RK) and (row, col) == (0, 3):
                struct.pack_into("<H", stream, at + 6, 0)
            if rid == LABELSST and (row, col) == (1, 5):
                struct.pack_into("<H", stream, at + 6, 1)
    patch(path, change)


def formula_0406(folder):
    path = os.path.join(folder, "xlwt_formula_0406.xls")
    book = xlwt.Workbook()
    sheet = book.add_sheet("Foaie")
    sheet.write(0, 0, 2)
    sheet.write(0, 1, 3)
    sheet.write(1, 0, xlwt.Formula("A1+B1"))
    sheet.write(1, 1, xlwt.Formula("SUM(A1:B1)*2"))
    book.save(path)

    def change(stream):
        for at, rid, size in records(stream):
            if rid == FORMULA:
                struct.pack_into("<H", stream, at, 0x0406)
                return
    patch(path, change)


def drawing_continue(folder):
    path = os.path.join(folder, "lo_drawing_continue.xls")
    with open(os.path.join(folder, "lo_features.xls"), "rb") as source:
        data = source.read()
    with open(path, "wb") as target:
        target.write(data)

    def change(stream):
        previous = None  # the record before, CONTINUE records of a TXO skipped
        for at, rid, size in records(stream):
            if rid == DRAWING and previous in (OBJ, TXO):
                struct.pack_into("<H", stream, at, CONTINUE)
                previous = DRAWING
                continue
            if rid == CONTINUE and previous == TXO:
                continue
            previous = rid
    patch(path, change)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "../xls"
    zero_spans(folder)
    duplicate_cells(folder)
    formula_0406(folder)
    drawing_continue(folder)


if __name__ == "__main__":
    main()
