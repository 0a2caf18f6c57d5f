#!/usr/bin/python3
"""Writes lo_band_drawings.fods, the flat OpenDocument spreadsheet that
LibreOffice turns into lo_band_drawings.xls:

    /usr/bin/python3 lo_band_drawings.py > lo_band_drawings.fods
    soffice --headless --convert-to xls:"MS Excel 97" lo_band_drawings.fods

Sheet "Date": four labelled numbers. Sheet "Raport": a title, a header, the
band row 3 (taller than the others; quantities shown as "0", prices as
"0.00", values as "#,##0.00"), an empty row 4, totals in row 5 (SUM
over rows 3-4, an array formula, a rounded share, an IF), a comment on the
"Total" cell, three pictures in row 7 and a chart plotting sheet "Date".
Sheet "Grafic": a chart plotting the band's quantities of "Raport".

LibreOffice writes a picture anchored "to cell" with anchor flags 0 (moves and
sizes with the cells), "to page" and "to cell (resize with cell)" both with
flags 3 (neither moves nor sizes); the comment box gets flags 2 (moves, keeps
its size). The picture "Keeps its size" is the one a test turns into flags 2,
which LibreOffice cannot write for a picture."""
import base64
import struct
import zlib


def png(red, green, blue, size=8):
    """A square PNG of one colour."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    rows = b"".join(b"\x00" + bytes([red, green, blue]) * size for _ in range(size))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


def picture(name, colour, x, y, end=None):
    """A picture frame at (x, y): from its cell's corner inside a cell, from the
    sheet's corner among the sheet's shapes; end = (cell, x, y) makes a frame
    in a cell resize with the cells."""
    end_attributes = ""
    if end:
        end_attributes = ' table:end-cell-address="%s" table:end-x="%s" table:end-y="%s"' % end
    data = base64.b64encode(png(*colour)).decode()
    return ('<draw:frame draw:name="%s" draw:z-index="1" svg:width="2cm" svg:height="1.5cm" '
            'svg:x="%s" svg:y="%s"%s><draw:image><office:binary-data>%s</office:binary-data>'
            '</draw:image></draw:frame>' % (name, x, y, end_attributes, data))


def chart(name, ranges, categories, x, y):
    """A bar chart of one series, anchored to its cell."""
    return ('<draw:frame draw:name="%s" draw:z-index="2" svg:width="6cm" svg:height="4cm" '
            'svg:x="%s" svg:y="%s"><draw:object draw:notify-on-update-of-ranges="%s %s">'
            '<office:document office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.chart"><office:body><office:chart>'
            '<chart:chart svg:width="6cm" svg:height="4cm" xlink:href=".." xlink:type="simple" '
            'chart:class="chart:bar">'
            '<chart:plot-area table:cell-range-address="%s">'
            '<chart:axis chart:dimension="x" chart:name="primary-x">'
            '<chart:categories table:cell-range-address="%s"/></chart:axis>'
            '<chart:axis chart:dimension="y" chart:name="primary-y"/>'
            '<chart:series chart:values-cell-range-address="%s" chart:class="chart:bar">'
            '<chart:data-point chart:repeated="4"/></chart:series>'
            '</chart:plot-area></chart:chart></office:chart></office:body></office:document>'
            '</draw:object></draw:frame>' % (name, x, y, categories, ranges, ranges, categories, ranges))


def number(value, style=None):
    return ('<table:table-cell%s office:value-type="float" office:value="%s"><text:p>%s</text:p>'
            '</table:table-cell>' % (styled(style), value, value))


def styled(style):
    return ' table:style-name="%s"' % style if style else ""


def text(value, inside=""):
    return '<table:table-cell office:value-type="string">%s<text:p>%s</text:p></table:table-cell>' % (
        inside, value)


def formula(expression, value, style=None, matrix=False):
    spans = ' table:number-matrix-columns-spanned="1" table:number-matrix-rows-spanned="1"' if matrix else ""
    return ('<table:table-cell%s%s table:formula="of:%s" office:value-type="float" office:value="%s">'
            '<text:p>%s</text:p></table:table-cell>' % (styled(style), spans, expression, value, value))


def row(cells, style="ro1", inside=""):
    return '<table:table-row table:style-name="%s">%s%s</table:table-row>' % (style, inside, "".join(cells))


def empty(count):
    return '<table:table-cell table:number-columns-repeated="%d"/>' % count


COMMENT = ('<office:annotation svg:width="4cm" svg:height="1.2cm" svg:x="3cm" svg:y="2.2cm" '
           'office:display="false"><dc:creator>Casier</dc:creator><text:p>Total verificat</text:p>'
           '</office:annotation>')

def raport():
    rows = [
        row([text("Raport de proba")]),
        row([text("Nume"), text("Cantitate"), text("Pret"), text("Valoare")]),
        row([text("Produs"), number(2, "whole"), number(3.5, "hundredths"),
             formula("=[.B3]*[.C3]", 7, "grouped")], style="ro2"),
        row([empty(4)]),
        row([text("Total", COMMENT), formula("=SUM([.B3:.B4])", 2, "whole"), empty(1),
             formula("=SUM([.D3:.D4])", 7, "grouped"),
             formula("=SUM([.B3:.B4]*[.C3:.C4])", 7, "grouped", matrix=True),
             formula("=ROUND([.D5]/3;2)", 2.33, "hundredths"), formula("=IF([.D5]&gt;0;1;0)", 1)]),
        row([empty(1)]),
        row(['<table:table-cell>%s</table:table-cell>' % picture(
                 "Keeps its size", (200, 30, 30), "0.1cm", "0.1cm", ("Raport.B10", "1.5cm", "0.2cm")),
             empty(1),
             '<table:table-cell>%s</table:table-cell>' % picture("Moves and sizes", (30, 160, 30), "0.1cm", "0.1cm"),
             empty(3),
             '<table:table-cell>%s</table:table-cell>' % chart(
                 "Date chart", "Date.B1:Date.B4", "Date.A1:Date.A4", "0.1cm", "0.1cm")]),
    ]
    shapes = '<table:shapes>%s</table:shapes>' % picture("Stays on the page", (30, 30, 200), "9cm", "4.2cm")
    return ('<table:table table:name="Raport">%s<table:table-column table:number-columns-repeated="8"/>%s'
            '</table:table>' % (shapes, "".join(rows)))


def date():
    rows = [row([text(label), number(value)]) for label, value in
            (("Ianuarie", 10), ("Februarie", 20), ("Martie", 15), ("Aprilie", 25))]
    return ('<table:table table:name="Date"><table:table-column table:number-columns-repeated="2"/>%s'
            '</table:table>' % "".join(rows))


def grafic():
    # Sheets a chart plots come before it: LibreOffice resolves an inline
    # chart's ranges when it reads the chart.
    rows = [row([text("Cantitati")]),
            row([empty(1), '<table:table-cell>%s</table:table-cell>' % chart(
                "Band chart", "Raport.B3:Raport.B4", "Raport.A3:Raport.A4", "0.1cm", "0.1cm")])]
    return ('<table:table table:name="Grafic"><table:table-column table:number-columns-repeated="2"/>%s'
            '</table:table>' % "".join(rows))


def main():
    print('<?xml version="1.0" encoding="UTF-8"?>')
    print('<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
          'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
          'xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:dc="http://purl.org/dc/elements/1.1/" '
          'xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0" '
          'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
          'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" '
          'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.2" '
          'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">')
    print('<office:automatic-styles>'
          '<number:number-style style:name="N0"><number:number number:decimal-places="0" '
          'number:min-integer-digits="1"/></number:number-style>'
          '<number:number-style style:name="N2"><number:number number:decimal-places="2" '
          'number:min-integer-digits="1"/></number:number-style>'
          '<number:number-style style:name="N2G"><number:number number:decimal-places="2" '
          'number:min-integer-digits="1" number:grouping="true"/></number:number-style>'
          '<style:style style:name="whole" style:family="table-cell" style:data-style-name="N0"/>'
          '<style:style style:name="hundredths" style:family="table-cell" style:data-style-name="N2"/>'
          '<style:style style:name="grouped" style:family="table-cell" style:data-style-name="N2G"/>'
          '<style:style style:name="ro1" style:family="table-row"><style:table-row-properties '
          'style:row-height="0.5cm" style:use-optimal-row-height="false"/></style:style>'
          '<style:style style:name="ro2" style:family="table-row"><style:table-row-properties '
          'style:row-height="0.9cm" style:use-optimal-row-height="false"/></style:style>'
          '</office:automatic-styles>')
    print('<office:body><office:spreadsheet>%s%s%s</office:spreadsheet></office:body></office:document>'
          % (date(), raport(), grafic()))


if __name__ == "__main__":
    main()
