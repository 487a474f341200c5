#!/usr/bin/env python3
"""The workbook benchmark's peer: openpyxl in write-only mode writing the same cells.

    openpyxl_peer.py WORKBOOK OUTPUT

Reads every sheet of WORKBOOK (the program's export) first, untimed: each cell's value with its
number format, font and fill, and each sheet's column widths, frozen pane and filter. Then writes
them all into OUTPUT as a user of openpyxl would (write-only mode, each distinct style made once),
and prints the seconds the writing took, the save included.
"""
import sys
import time

import openpyxl
from openpyxl.cell import WriteOnlyCell
from openpyxl.styles import Font, PatternFill


def rgb(color):
    """The colour as "AARRGGBB", or None where there is none or it is a theme's."""
    value = color.rgb if color is not None else None
    return value if isinstance(value, str) else None


def read_sheets(path):
    book = openpyxl.load_workbook(path)  # the full reader: frozen panes and filters are not in read-only
    sheets = []
    for sheet in book.worksheets:
        widths = {letter: d.width for letter, d in sheet.column_dimensions.items() if d.width}
        rows = []
        for row in sheet.iter_rows():
            cells = []
            for cell in row:
                style = None
                if cell.has_style:
                    fill = rgb(cell.fill.fgColor) if cell.fill.fill_type == "solid" else None
                    style = (cell.number_format, bool(cell.font.b), rgb(cell.font.color), fill)
                cells.append((cell.value, style))
            rows.append(cells)
        sheets.append((sheet.title, widths, sheet.freeze_panes, sheet.auto_filter.ref, rows))
    return sheets


def write_sheets(sheets, path):
    book = openpyxl.Workbook(write_only=True)
    styles = {}
    for title, widths, freeze, auto_filter, rows in sheets:
        sheet = book.create_sheet(title)
        for letter, width in widths.items():
            sheet.column_dimensions[letter].width = width
        if freeze:
            sheet.freeze_panes = freeze
        if auto_filter:
            sheet.auto_filter.ref = auto_filter
        for cells in rows:
            out = []
            for value, style in cells:
                if style is None:
                    out.append(value)
                    continue
                cell = WriteOnlyCell(sheet, value)
                number_format, bold, color, fill = style
                if style not in styles:
                    styles[style] = (Font(b=bold, color=color), PatternFill("solid", fgColor=fill) if fill else None)
                font, pattern = styles[style]
                cell.font = font
                if pattern is not None:
                    cell.fill = pattern
                cell.number_format = number_format
                out.append(cell)
            sheet.append(out)
    book.save(path)


def main(source, output):
    sheets = read_sheets(source)
    start = time.perf_counter()
    write_sheets(sheets, output)
    print("%.6f" % (time.perf_counter() - start))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
