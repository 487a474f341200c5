#!/usr/bin/env python3
"""Prints what an independent reader, python-docx, finds in a Word document, one fact a line,
tab-separated; texts as JSON strings, so that line breaks, tabs and quotes stay visible:

paragraph STYLE TEXT          every paragraph of the body outside tables, in order (empty ones left out)
after     N TEXT              the same paragraphs with the number of the table before them (0: none)
table     N ROWS COLUMNS      every table of the body, counted from 1
cell      N ROW COLUMN TEXT   every cell, rows and columns counted from 1
shaded    N ROW FILL          a row whose cells are shaded
heading   N ROW               a row that repeats at the top of each page
pictures  COUNT               pictures in the body
header    TEXT / footer TEXT  the text of the page header and footer
field     PART INSTRUCTION    each field instruction in the header or footer
page      WIDTH HEIGHT LEFT RIGHT TOP BOTTOM HEADER FOOTER   in millimetres, one decimal
font      KIND NAME           the document's default fonts (ascii, eastAsia ...)
"""
import json
import sys

import docx
import docx.text.paragraph
from docx.oxml.ns import qn


def text(value):
    return json.dumps(value, ensure_ascii=False)


def mm(length):
    return "%.1f" % length.mm


def fields(part, element):
    return ["\t".join(["field", part, node.text.strip()]) for node in element.iter(qn("w:instrText"))]


def main(path):
    document = docx.Document(path)
    out = []
    for paragraph in document.paragraphs:
        if paragraph.text:
            out.append("\t".join(["paragraph", paragraph.style.name, text(paragraph.text)]))
    tables = 0
    for block in document.element.body.iterchildren():
        if block.tag == qn("w:tbl"):
            tables += 1
        elif block.tag == qn("w:p"):
            shown = docx.text.paragraph.Paragraph(block, document).text
            if shown:
                out.append("\t".join(["after", str(tables), text(shown)]))
    for number, table in enumerate(document.tables, 1):
        out.append("\t".join(["table", str(number), str(len(table.rows)), str(len(table.columns))]))
        for r, row in enumerate(table.rows, 1):
            if row._tr.find(qn("w:trPr")) is not None and row._tr.trPr.find(qn("w:tblHeader")) is not None:
                out.append("\t".join(["heading", str(number), str(r)]))
            fills = {shd.get(qn("w:fill")) for shd in row._tr.iter(qn("w:shd"))}
            if fills:
                out.append("\t".join(["shaded", str(number), str(r), ",".join(sorted(fills))]))
            for c, cell in enumerate(row.cells, 1):
                out.append("\t".join(["cell", str(number), str(r), str(c), text(cell.text)]))
    out.append("pictures\t%d" % len(document.inline_shapes))
    section = document.sections[0]
    out.append("\t".join(["header", text("\n".join(p.text for p in section.header.paragraphs))]))
    out.append("\t".join(["footer", text("\n".join(p.text for p in section.footer.paragraphs))]))
    out += fields("header", section.header._element) + fields("footer", section.footer._element)
    out.append("\t".join(["page"] + [mm(x) for x in (section.page_width, section.page_height, section.left_margin,
                                                      section.right_margin, section.top_margin, section.bottom_margin,
                                                      section.header_distance, section.footer_distance)]))
    fonts = document.styles.element.find(qn("w:docDefaults")).find(qn("w:rPrDefault")).find(qn("w:rPr")).find(qn("w:rFonts"))
    for kind in ("ascii", "eastAsia", "hAnsi"):
        out.append("\t".join(["font", kind, fonts.get(qn("w:" + kind))]))
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
