#!/usr/bin/env python3
"""Prints what an independent reader, openpyxl, finds in a workbook, one fact a line, tab-separated:

sheet   NAME  freeze=CELL  filter=RANGE
width   SHEET COLUMN WIDTH
cell    SHEET CELL TYPE VALUE [format=NUMBER_FORMAT] [fill=RGB]
rule    SHEET RANGE TYPE OPERATOR FORMULA font=RGB fill=RGB
formulas N   (the number of formula elements in the sheets' XML, which must stay 0)

Texts are printed as JSON strings, so that line breaks and quotes stay visible, and as Excel reads
them: Office Open XML writes a character that XML cannot hold as _xHHHH_ (and the "_" of a literal
"_xHHHH_" as _x005F_), which this version of openpyxl leaves undecoded.
"""
import json
import re
import sys
import zipfile

import openpyxl


ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")


def text(value):
    return ESCAPE.sub(lambda match: chr(int(match.group(1), 16)), value)


def number(value):
    return "%.15g" % value


def main(path):
    book = openpyxl.load_workbook(path)
    out = []
    for sheet in book.worksheets:
        out.append("\t".join(["sheet", sheet.title, "freeze=%s" % sheet.freeze_panes,
                              "filter=%s" % sheet.auto_filter.ref]))
        for letter, dimension in sorted(sheet.column_dimensions.items()):
            if dimension.width:
                out.append("\t".join(["width", sheet.title, letter, "%.2f" % dimension.width]))
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                value = json.dumps(text(cell.value), ensure_ascii=False) if cell.data_type == "s" else number(cell.value)
                fields = ["cell", sheet.title, cell.coordinate, cell.data_type, value]
                if cell.number_format != "General":
                    fields.append("format=" + cell.number_format)
                if cell.fill.fill_type:
                    fields.append("fill=" + str(cell.fill.fgColor.rgb))
                out.append("\t".join(fields))
        for ranges in sheet.conditional_formatting:
            for rule in ranges.rules:
                out.append("\t".join(["rule", sheet.title, str(ranges.sqref), rule.type, str(rule.operator),
                                      ";".join(rule.formula), "font=" + str(rule.dxf.font.color.rgb),
                                      "fill=" + str(rule.dxf.fill.bgColor.rgb)]))
    with zipfile.ZipFile(path) as archive:
        formulas = sum(archive.read(name).count(b"<f>") + archive.read(name).count(b"<f ")
                       for name in archive.namelist() if name.startswith("xl/worksheets/"))
    out.append("formulas\t%d" % formulas)
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
